#pragma once
// Whether the lobby commands are allowed, and the lobby's answers to a
// dropped game-server connection.
//
// While the network game's host menu is the current menu, and once the
// match is over, the player types lobby commands (and Enter belongs to the
// menu): the in-match chat line does not open on Enter then
// (menus/tavoChatLine.h).
//
// When the game-server connection drops ("net disconnect"), the lobby puts
// back what the match changed:
//   applyPendingTeamColor      the player's own team colour, which the
//                              player list saved when a match gave the
//                              player another one: "TeamColor" takes it
//                              again, the menu items named "Customize" are
//                              rebuilt and the saved colour is forgotten;
//                              nothing while none is saved
//   notifySpectatorDisconnect  the spectator's menus learn that the game is
//                              gone: "menuCmd OnSpectatorGameDisconnect" is
//                              queued
// The engine's network code reaches both through the lobby state it sees
// (core/tavoLobbyState.h).
//
// This is the front-end's stand-in until the lobby menus are built: it
// keeps a flag, which starts cleared (no host menu, no match over), and the
// saved team colour. The setters are what the front-end will update when
// the menu changes, when the match ends and when the player list saves the
// colour.
//
// Main thread only.

#include <string>

bool               lobbyCommandsAllowed();
void               setLobbyCommandsAllowed(bool allowed);

void               savePendingTeamColor(const char* color);   // null or "": none saved
const std::string& pendingTeamColor();                        // "" when none is saved
void               applyPendingTeamColor();
void               notifySpectatorDisconnect();
