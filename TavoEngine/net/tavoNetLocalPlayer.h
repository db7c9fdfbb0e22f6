#pragma once
// The network client's local player slot: which player slot of the match is
// this client's own (first) local player.
//
// The game server's player-slot message sets it when a match is joined; it
// is 0 after entering the lobby and outside a networked match. Menus, menu
// command scripts, bindings and the state-controller runtime ask it when a
// line runs "for the local player".
//
// This is the client's stand-in until the game-server client is built: the
// slot is a plain value that the client (and tests) set.
//
// Main thread only.

int  netLocalPlayerIndex();             // this client's local player slot (0 by default)
void setNetLocalPlayerIndex(int slot);  // the player-slot message; tests
