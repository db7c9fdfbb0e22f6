#include "TavoEngine/net/tavoNetConnection.h"

namespace {
bool gConnected = false;
bool gSpectator = false;
}  // namespace

bool netIsConnected() {
    return gConnected;
}

bool netIsSpectating() {
    return gConnected && gSpectator;
}

void setNetConnectionState(bool connected, bool spectator) {
    gConnected = connected;
    gSpectator = connected && spectator;
}
