#pragma once
// Player queries that engine conditions ask of the player code.
//
//   isChallengeMode  the game mode (game/match/matchState.h) is one of the
//                    five challenges, modes 3 to 7
//   leftMouseHeld    the two mouse-button masks of the input layer (this
//                    frame's and the one before, input/tavoInputState.h)
//                    both have bit 0 set: the left button is held
//   mouseButtonJustPressed  every bit of the mask is set in this frame's
//                    mask and clear in the one before
//   mouseButtonHeld  every bit of the mask is set in both
//
// Main thread only.

#include <cstdint>

bool isChallengeMode();
bool leftMouseHeld();
bool mouseButtonJustPressed(uint32_t mask);
bool mouseButtonHeld(uint32_t mask);
