#include "game/frontend/lobbyCommands.h"

namespace {
bool g_allowed = false;
}

bool lobbyCommandsAllowed() {
    return g_allowed;
}

void setLobbyCommandsAllowed(bool allowed) {
    g_allowed = allowed;
}
