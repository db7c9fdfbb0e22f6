/*
 * Keeps the lobby's answers in one slot, so lobbyState() gives a usable object even before an
 * installation.
 */
#include "TavoEngine/core/tavoLobbyState.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<ILobbyState>& stateSlot() {
    static CInstalled<ILobbyState> slot;
    return slot;
}

}  // namespace

void installLobbyState(ILobbyState* state) {
    stateSlot().Install(state);
}

ILobbyState& lobbyState() {
    return stateSlot().Get();
}
