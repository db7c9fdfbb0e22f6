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
//
// This is the input layer's stand-in until input devices are built. The
// setters are what the real layer will update: the device switch, the
// "inputBinding" command and the pad poll. `inputStateReset` puts everything
// back to its start: mouse and keyboard, all bindings enabled, no buttons.
//
// Main thread only.

#include <cstdint>

constexpr int kPadCount = 4;

bool inputUsingMouseKeyboard();                                  // false while the pad is the active input
void setInputUsingMouseKeyboard(bool on);

bool isBindingEnabled(int slot, const char* bindingName);        // a null name counts as enabled
void setBindingEnabled(int slot, const char* bindingName, bool enabled);

bool padButtonPressed(int button, int pad);                      // false outside 1..16 or pads 0-3
void setPadButtons(int pad, uint32_t current, uint32_t previous);

void inputStateReset();
