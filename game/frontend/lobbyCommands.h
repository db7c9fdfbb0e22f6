#pragma once
// Whether the lobby commands are allowed.
//
// While the network game's host menu is the current menu, and once the
// match is over, the player types lobby commands (and Enter belongs to the
// menu): the in-match chat line does not open on Enter then
// (menus/tavoChatLine.h).
//
// This is the front-end's stand-in until the lobby menus are built: it
// keeps a flag, which starts cleared (no host menu, no match over). The
// setter is what the front-end will update when the menu changes and when
// the match ends.
//
// Main thread only.

bool lobbyCommandsAllowed();
void setLobbyCommandsAllowed(bool allowed);
