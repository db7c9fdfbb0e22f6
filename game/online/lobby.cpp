/*
 * Holds one lobby id in memory; a later set replaces it.
 */
#include "game/online/lobby.h"

namespace {
uint64_t gLobbyToJoin = 0;
}  // namespace

void setLobbyToJoin(uint64_t lobbyId) {
    gLobbyToJoin = lobbyId;
}

uint64_t lobbyToJoin() {
    return gLobbyToJoin;
}
