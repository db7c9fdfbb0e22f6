/*
 * Holds the lobby's permission flag and one put-aside team colour, which is written back to
 * "TeamColor" once and then forgotten.
 */
#include "game/frontend/lobbyCommands.h"

#include <cstdint>

#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {
bool        g_allowed = false;
std::string g_savedTeamColor;
}

bool lobbyCommandsAllowed() {
    return g_allowed;
}

void setLobbyCommandsAllowed(bool allowed) {
    g_allowed = allowed;
}

void savePendingTeamColor(const char* color) {
    g_savedTeamColor = color != nullptr ? color : "";
}

const std::string& pendingTeamColor() {
    return g_savedTeamColor;
}

void applyPendingTeamColor() {
    if (g_savedTeamColor.empty())
        return;
    // The symbol is set before the rebuild, so the rebuilt items can read the restored colour;
    // clearing last makes a second call do nothing.
    symSet("TeamColor", g_savedTeamColor.c_str());
    menuRefreshFilterName("Customize", 0);
    g_savedTeamColor.clear();
}

void notifySpectatorDisconnect() {
    consoleQueue("menuCmd OnSpectatorGameDisconnect");
}
