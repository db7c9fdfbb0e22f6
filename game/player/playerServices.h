#pragma once
// Player queries that engine conditions ask of the player code.
//
//   isChallengeMode  the game mode (game/match/matchState.h) is one of the
//                    five challenges, modes 3 to 7
//   leftMouseHeld    the two mouse-button masks of the input layer (this
//                    frame's and the one before, input/tavoInputState.h)
//                    both have bit 0 set: the left button is held
//   statCounterName  the name of stat counter 0..282, null otherwise; the
//                    store keeps the account's counters under these names
//
// This is the player module's stand-in until players are built. Until the
// player records are built the stat counter names hold only the counter the
// item rules ask for, 141 "MMWon" (matches won by match-making); every other
// counter answers null.
//
// Main thread only.

bool isChallengeMode();
bool leftMouseHeld();
constexpr int kStatMatchmakingWins = 141;
const char* statCounterName(int index);
