// The lobby as the engine sees it (core/tavoLobbyState.h): whether the
// player types lobby commands, whether the player is in a match-making
// group, and what the lobby puts back when the game-server connection
// drops. Installed statically, at start-up.

#include "TavoEngine/core/tavoLobbyState.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/matching.h"

namespace {

class CGameLobbyState : public ILobbyState {
public:
    bool TakesLobbyCommands() const override { return lobbyCommandsAllowed(); }
    bool InMatchmakingGroup() const override { return inMatchmakingGroup(); }
    void ApplyPendingTeamColor() override    { applyPendingTeamColor(); }
    void NotifySpectatorDisconnect() override { notifySpectatorDisconnect(); }
};

CGameLobbyState g_lobbyState;

const bool g_installed = [] {
    installLobbyState(&g_lobbyState);
    return true;
}();

}  // namespace
