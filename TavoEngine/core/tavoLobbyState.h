#pragma once
// What the engine needs to know of the lobby.
//
// The in-match chat line (tavoChatLine.h) opens on Enter only while the
// lobby is not taking typed commands (the network game's host menu, or the
// match is over), and a submitted line goes to the match-making group's chat
// when there is no game-server connection but the player is in a group. The
// lobby belongs to the game, which installs its answers at start-up:
//
//   TakesLobbyCommands   the player types lobby commands: Enter belongs to
//                        the menu
//   InMatchmakingGroup   the player is in a match-making group
//
// and, when the game-server connection drops, what the lobby puts back:
//
//   ApplyPendingTeamColor      the player's own team colour, when the match
//                              saved it
//   NotifySpectatorDisconnect  the spectator's menus learn the game is gone
//
// Without an installation neither holds and a dropped connection changes
// nothing in the lobby.
//
// Main thread only.

class ILobbyState {
public:
    virtual ~ILobbyState() = default;
    virtual bool TakesLobbyCommands() const { return false; }
    virtual bool InMatchmakingGroup() const { return false; }
    virtual void ApplyPendingTeamColor()     {}
    virtual void NotifySpectatorDisconnect() {}
};

void         installLobbyState(ILobbyState* state);   // null: none
ILobbyState& lobbyState();
