// The lobby as the engine's chat line sees it (core/tavoLobbyState.h):
// whether the player types lobby commands, and whether the player is in a
// match-making group. Installed statically, at start-up.

#include "TavoEngine/core/tavoLobbyState.h"
#include "game/frontend/lobbyCommands.h"
#include "game/online/matching.h"

namespace {

class CGameLobbyState : public ILobbyState {
public:
    bool TakesLobbyCommands() const override { return lobbyCommandsAllowed(); }
    bool InMatchmakingGroup() const override { return inMatchmakingGroup(); }
};

CGameLobbyState g_lobbyState;

const bool g_installed = [] {
    installLobbyState(&g_lobbyState);
    return true;
}();

}  // namespace
