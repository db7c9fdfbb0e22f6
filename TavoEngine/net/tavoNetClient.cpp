/*
 * Keeps three local-player values behind plain getters and setters; only the player count depends
 * on the connection state.
 */
#include "TavoEngine/net/tavoNetClient.h"

#include "TavoEngine/net/tavoNetConnection.h"

namespace {
int gLocalPlayerIndex = 0;
int gLocalPlayerCount = 1;
bool gSyncSeen = true;
}  // namespace

int netCommandDelay() {
    return kNetCommandLead;
}

int netLocalPlayerIndex() {
    return gLocalPlayerIndex;
}

void setNetLocalPlayerIndex(int slot) {
    gLocalPlayerIndex = slot;
}

int netLocalPlayerCount() {
    return gLocalPlayerCount;
}

// Spectating requires an open connection, so a call made before setNetConnectionState(true, true)
// leaves the count unchanged.
void netSetLocalPlayerCount(int count) {
    if (netIsSpectating())
        gLocalPlayerCount = count;
}

bool netSyncSeen() {
    return gSyncSeen;
}

void netSetSyncSeenForTest(bool seen) {
    gSyncSeen = seen;
}
