#pragma once
// The game-server client's per-match state.
//
// `netMatchReset` runs once after every map load: the client forgets what
// it kept about the previous match (the highest command tick received, the
// sync frames, the desync notice).
//
// This is the client's stand-in until the game-server client is built: it
// keeps no match state yet, so the reset is only counted.
//
// Main thread only.

void netMatchReset();
int  netMatchResetCount();
void netMatchResetForTest();
