#pragma once
// Input state that console conditions and menus read.
//
//   input mode      mouse and keyboard, or the pad, is the active input; the
//                   input layer switches it when the player moves to the
//                   other device (and publishes "InputMK" / "InputPad")
//   pad buttons     per pad slot (0-31, one per player slot) the button
//                   word of this frame and of the previous one; bit n is
//                   button n (1-16, tavoPadButtons.h). A button "went down"
//                   this frame when its bit is set now and was clear before.
//   pad sticks      per pad slot the current left and right stick values
//                   (-32768..32767, dead zone applied); 0 for other slots
//   pad in use      per pad slot the flag a computer player sets while it
//                   drives that player slot (`setPadInUse`)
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
//   pad users       per player slot (0-31) the pad user (XInput user index)
//                   that drives it; -1 for none (the start for every slot)
// The level clear's player-pad step (`inputClearLevel`, registered with the
// level clear, world/tavoLevel.h) makes the local player's slot
// (net/tavoNetClient.h) the key slot and maps it to pad user 0.
//
// This is the input layer's stand-in until input devices are built. The
// setters are what the real layer will update: the device switch, the
// "playerinputpause" command, the pad poll and the window's mouse buttons. Reading any of it changes nothing.
// `inputStateReset` puts everything back to its start: mouse and keyboard,
// no buttons, sticks at rest, no pad in use, no mouse
// button, nothing paused, key slot 0, no pad users.
//
// Main thread only.

#include <cstdint>
#include <string>

constexpr int kPadCount         = 32;
constexpr int kInputPauseSlots  = 8;
constexpr int kPadUserSlots     = 32;

bool inputUsingMouseKeyboard();                                  // false while the pad is the active input
void setInputUsingMouseKeyboard(bool on);

bool padButtonPressed(int button, int pad);                      // false outside 1..16 or pads 0-31
void setPadButtons(int pad, uint32_t current, uint32_t previous);
int16_t getPadThumbLX(int pad);                                  // 0 outside pads 0-31
int16_t getPadThumbLY(int pad);
int16_t getPadThumbRX(int pad);
int16_t getPadThumbRY(int pad);
void setPadThumbs(int pad, int16_t lx, int16_t ly, int16_t rx, int16_t ry);
void setPadInUse(int slot, bool inUse);                          // ignored outside 0..31
bool isPadInUse(int slot);

uint32_t mouseButtonMask();                                      // this frame
uint32_t previousMouseButtonMask();                              // the frame before
void setMouseButtonMasks(uint32_t current, uint32_t previous);

bool isPlayerInputPaused(int slot);                              // false outside 0..7
void setPlayerInputPaused(int slot, bool paused);                // ignored outside 0..7
void clearPlayerInputPause();                                    // every slot unpaused

int  getKeySlot();
void setKeySlot(int slot);
int  padUserIndex(int slot);                                     // -1: none (and outside 0..31)
void setPadUserIndex(int slot, int user);                        // ignored outside 0..31

bool cursorWanted();
void setCursorWanted(bool shown);
const std::string& padFocusFallback();
void setPadFocusFallback(const char* name);                      // null empties it

// The level clear's step for the local player's pad (see above).
void inputClearLevel();

void inputStateReset();
