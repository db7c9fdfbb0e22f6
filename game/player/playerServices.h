#pragma once
// Player queries that engine conditions ask of the player code.
//
//   isChallengeMode  the game mode (game/match/matchState.h) is one of the
//                    five challenges, modes 3 to 7
//   leftMouseHeld    the two mouse-button masks of the input layer (this
//                    frame's and the one before, input/tavoInputState.h)
//                    both have bit 0 set: the left button is held
//
// This is the player module's stand-in until players are built.
//
// Main thread only.

bool isChallengeMode();
bool leftMouseHeld();
