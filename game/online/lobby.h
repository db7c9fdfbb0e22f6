#pragma once
// The lobby to join once the player is logged in ("+connect_lobby" id).
//
// An invitation from the desktop starts the program with the lobby's
// 64-bit id on the command line; this keeps it. The game's data load
// queues "steam joinlobby <id>" with it (`CGameApp::JoinLobbyFromCommandLine`,
// game/match/gameApp.h); the store client's "steam" command does nothing
// in this build, so the request goes no further. 0 means none.
//
// Main thread only.

#include <cstdint>

void     setLobbyToJoin(uint64_t lobbyId);
uint64_t lobbyToJoin();            // 0 when none
