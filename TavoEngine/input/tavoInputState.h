#pragma once
// Input state that console conditions and menus read.
//
//   mouse masks     the mouse-button words of this frame and of the one
//                   before (bit 0 the left button, bit 2 the right one)
//   input pause     per player slot (0-7) a flag that pauses the player's
//                   input ("playerinputpause"); slots outside 0-7 are never
//                   paused. The level clear clears every flag (the rendering
//                   side's step, gfx/tavoGfxServices.h).
//   key slot        the player slot that keyboard events drive (0 at start;
//                   -1 or any other value outside 0..7: none)
//   cursor wish     whether the game wants the mouse cursor shown ("input
//                   set cursor"; shown at start)
//   pad fallback    the name of the menu item the pad focuses when no item
//                   holds the focus ("input set padFocusFallback"; empty at
//                   start)
// The pads, their slots and the input mode are the pad layer's
// (input/tavoPads.h).
// The level clear's player-pad step (`inputClearLevel`, registered with the
// level clear, world/tavoLevel.h) makes the local player's slot
// (net/tavoNetServices.h) the key slot and maps it to pad user 0
// (`setPadUserIndex`).
//
// The setters are what the "playerinputpause" command, the input command
// and the window's mouse buttons update. Reading any of it changes nothing.
// `inputStateReset` puts everything back to its start: no mouse button,
// nothing paused, key slot 0, the cursor wanted, no pad focus fallback,
// and the pad layer's start (`padsResetForTest`). Tests use it.
//
// Main thread only.

#include <cstdint>
#include <string>

constexpr int kInputPauseSlots  = 8;

uint32_t mouseButtonMask();                                      // this frame
uint32_t previousMouseButtonMask();                              // the frame before
void setMouseButtonMasks(uint32_t current, uint32_t previous);

bool isPlayerInputPaused(int slot);                              // false outside 0..7
void setPlayerInputPaused(int slot, bool paused);                // ignored outside 0..7
void clearPlayerInputPause();                                    // every slot unpaused

int  getKeySlot();
void setKeySlot(int slot);

bool cursorWanted();
void setCursorWanted(bool shown);
const std::string& padFocusFallback();
void setPadFocusFallback(const char* name);                      // null empties it

// The level clear's step for the local player's pad (see above).
void inputClearLevel();

void inputStateReset();
