#pragma once
// The session flags of the running map session.
//
// Each map session is started with a word of flags taken from the map
// loader's load options (a replay that is played back brings its own):
//
//   0x01  network game ("netgame")        0x10  pre-game time given ("prep")
//   0x02  frames not paced ("nowait")     0x20  frames being skipped
//   0x04  no drawing ("nodraw")           0x40  no replay recorded
//   0x08  two sides by slot parity        0x80  challenge won
//   bits 24-31: player slot i (0-7) is present in the match
//
// This is the session record's stand-in until the session start is built:
// `setSessionFlags` is what the session start will update; no flags are set
// before the first session.
//
// Main thread only.

#include <cstdint>

constexpr uint32_t kSessionNetGame      = 0x01u;
constexpr uint32_t kSessionNoWait       = 0x02u;
constexpr uint32_t kSessionNoDraw       = 0x04u;
constexpr uint32_t kSessionCoop         = 0x08u;
constexpr uint32_t kSessionPrep         = 0x10u;
constexpr uint32_t kSessionSkipping     = 0x20u;
constexpr uint32_t kSessionNoReplay     = 0x40u;
constexpr uint32_t kSessionWinChallenge = 0x80u;

uint32_t getSessionFlags();
bool     isNetGame();                     // flag 0x01
void     setSessionFlags(uint32_t flags);
