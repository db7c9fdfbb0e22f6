#pragma once
// Player queries that engine conditions ask of the player code.
//
//   isChallengeMode  the game mode (game/match/matchState.h) is one of the
//                    five challenges, modes 3 to 7
//   leftMouseHeld    the player input's two mouse-button masks both have
//                    bit 0 set: the left button is held
//   statCounterName  the name of stat counter 0..282, null otherwise; the
//                    store keeps the account's counters under these names
//
// This is the player module's stand-in until players are built: the mouse
// masks are two plain words, and `setPlayerMouseButtonMasks` is what the
// player input sampling will update. `playerServicesReset` clears them.
// Until the player records are built the stat counter names hold only the
// counter the item rules ask for, 141 "MMWon" (matches won by match-making);
// every other counter answers null.
//
// Main thread only.

#include <cstdint>

bool isChallengeMode();
bool leftMouseHeld();
constexpr int kStatMatchmakingWins = 141;
const char* statCounterName(int index);
void setPlayerMouseButtonMasks(uint32_t first, uint32_t second);
void playerServicesReset();
