#pragma once
// What the chat line needs to know of the lobby.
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
// Without an installation neither holds.
//
// Main thread only.

class ILobbyState {
public:
    virtual ~ILobbyState() = default;
    virtual bool TakesLobbyCommands() const { return false; }
    virtual bool InMatchmakingGroup() const { return false; }
};

void         installLobbyState(ILobbyState* state);   // null: none
ILobbyState& lobbyState();
