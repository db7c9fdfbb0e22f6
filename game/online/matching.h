#pragma once
// The match-making group flag.
//
// The "matching" command sets the flag on "joinGroup" and clears it on
// "leaveGroup" and "disconnect"; conditions, the "console" command and the
// game's chat handling read it (`isInMatchmakingGroup`, core/tavoRegistry.h).
//
// Stand-in for the match-making service until it is built: it keeps the
// flag, which starts cleared.
//
// Main thread only.

bool inMatchmakingGroup();
void setInMatchmakingGroup(bool joined);
