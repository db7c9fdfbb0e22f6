/*
 * Keeps the connection flags and the values that hang on them, with setNetConnectionState clearing
 * those that no longer apply. The ping and pause setters ignore calls that come before a fitting
 * connection state.
 */
#include "TavoEngine/net/tavoNetConnection.h"

namespace {
bool gConnected = false;
bool gSpectator = false;
float gPingMs = 0.0f;
bool gMatchmakingConnecting = false;
bool gSpectatorPaused = false;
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
    if (!connected)
        gPingMs = 0.0f;
    // Tests the stored flag, so going from spectator to player with (true, false) ends the pause
    // but keeps the ping.
    if (!gSpectator)
        gSpectatorPaused = false;
}

bool netSpectatorPaused() {
    return gSpectator && gSpectatorPaused;
}

void netToggleSpectatorPause() {
    if (netIsSpectating())
        gSpectatorPaused = !gSpectatorPaused;
}

float netPingMs() {
    return gConnected ? gPingMs : 0.0f;
}

void setNetPingMs(float ms) {
    if (gConnected)
        gPingMs = ms;
}

bool isMatchmakingConnecting() {
    return gMatchmakingConnecting;
}

void setMatchmakingConnecting(bool connecting) {
    gMatchmakingConnecting = connecting;
}
