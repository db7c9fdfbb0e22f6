#pragma once
// Player queries that engine conditions ask of the player code.
//
//   isChallengeMode  the game mode (game/match/matchState.h) is one of the
//                    five challenges, modes 3 to 7
//   leftMouseHeld    the player input's two mouse-button masks both have
//                    bit 0 set: the left button is held
//
// This is the player module's stand-in until players are built: the mouse
// masks are two plain words, and `setPlayerMouseButtonMasks` is what the
// player input sampling will update. `playerServicesReset` clears them.
//
// Main thread only.

#include <cstdint>

bool isChallengeMode();
bool leftMouseHeld();
void setPlayerMouseButtonMasks(uint32_t first, uint32_t second);
void playerServicesReset();
