#pragma once
// The lobby to join once the player is logged in ("+connect_lobby" id).
//
// An invitation from the desktop starts the program with the lobby's
// 64-bit id on the command line; the rooms service joins that lobby when
// the log-in is through, and forgets the request. 0 means none.
//
// Stand-in for the rooms service until it is built: it keeps the request.
//
// Main thread only.

#include <cstdint>

void     setLobbyToJoin(uint64_t lobbyId);
uint64_t lobbyToJoin();            // 0 when none
