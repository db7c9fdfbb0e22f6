#pragma once
// Input state that console conditions and menus read.
//
//   input mode      mouse and keyboard, or the pad, is the active input; the
//                   input layer switches it when the player moves to the
//                   other device (and publishes "InputMK" / "InputPad")
//   binding switch  a named key binding may be disabled for one player slot
//                   ("inputBinding disable"); every binding is enabled until
//                   then. Names compare without regard to case.
//   pad buttons     per pad (0-3) the button word of this frame and of the
//                   previous one; bit n is button n (1-16, tavoPadButtons.h).
//                   A button "went down" this frame when its bit is set now
//                   and was clear before.
//   input pause     per player slot (0-7) a flag that pauses the player's
//                   input ("playerinputpause"); slots outside 0-7 are never
//                   paused. The level clear clears every flag (the rendering
//                   side's step, gfx/tavoGfxServices.h).
//   key slot        the player slot that keyboard events drive (0 at start)
//   pad users       per player slot (0-31) the pad user (XInput user index)
//                   that drives it; -1 for none (the start for every slot)
// The level clear's player-pad step (`inputClearLevel`, registered with the
// level clear, world/tavoLevel.h) makes the local player's slot
// (net/tavoNetClient.h) the key slot and maps it to pad user 0.
//
// This is the input layer's stand-in until input devices are built. The
// setters are what the real layer will update: the device switch, the
// "inputBinding" and "playerinputpause" commands and the pad poll.
// `inputStateReset` puts everything back to its start: mouse and keyboard,
// all bindings enabled, no buttons, nothing paused, key slot 0, no pad users.
//
// Main thread only.

#include <cstdint>

constexpr int kPadCount         = 4;
constexpr int kInputPauseSlots  = 8;
constexpr int kPadUserSlots     = 32;

bool inputUsingMouseKeyboard();                                  // false while the pad is the active input
void setInputUsingMouseKeyboard(bool on);

bool isBindingEnabled(int slot, const char* bindingName);        // a null name counts as enabled
void setBindingEnabled(int slot, const char* bindingName, bool enabled);

bool padButtonPressed(int button, int pad);                      // false outside 1..16 or pads 0-3
void setPadButtons(int pad, uint32_t current, uint32_t previous);

bool isPlayerInputPaused(int slot);                              // false outside 0..7
void setPlayerInputPaused(int slot, bool paused);                // ignored outside 0..7
void clearPlayerInputPause();                                    // every slot unpaused

int  getKeySlot();
void setKeySlot(int slot);
int  padUserIndex(int slot);                                     // -1: none (and outside 0..31)
void setPadUserIndex(int slot, int user);                        // ignored outside 0..31

// The level clear's step for the local player's pad (see above).
void inputClearLevel();

void inputStateReset();
