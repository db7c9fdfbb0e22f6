#pragma once
// Game pads and the switch between mouse-and-keyboard and pad.
//
// Pad slots. There are 32 pad slots, one per player slot. Each keeps the
// pad frame of this frame and of the frame before, a staged frame and the
// computer-driven flag (`setPadInUse`: set while a computer player drives
// that player slot). A pad frame is the engine's button word (bit n while
// button n of core/tavoPadButtons.h is held) and the two sticks
// (-32768..32767, x to the right, y upwards, dead zone applied). Every slot
// reads the pad user of its user index (`setPadUserIndex`; slot i reads
// user i after `loadPadLibrary`, and the level clear gives pad user 0 to
// the local player's slot); a pad user is the n-th connected game
// controller (platform/tavoPadSdl.h).
//
// `readPad` (slot, frame): 0 with the slot's pad in the frame, else
// kPadNotConnected and the frame as it was. While the game window has no
// keyboard focus every pad reads neutral (0, no buttons, sticks at rest).
// The controller's state becomes the frame so:
//   buttons   A B X Y, the d-pad, the shoulders, the stick clicks, back and
//             start set their engine buttons (the guide button none); a
//             trigger (0..32767 scaled to 0..255) above 200 holds LTrigger
//             (15) or RTrigger (16)
//   sticks    x as it is, y turned upwards: y = -(controller y), where
//             -32768 gives 32767; then the dead zones, squares: when both
//             |x| and |y| of the left stick are below 7849 both become 0,
//             of the right stick below 8689
//
// `updatePads`, once a frame (paused and idle frames too), with L the
// local player's slot (net/tavoNetServices.h):
//   1. the pad back end is brought up to date; when L is a slot, its frame
//      moves to previous and the new current frame is read: in pad mode
//      the pad as read (neutral when it cannot be); in mouse-and-keyboard
//      mode neutral, the pad being read into a scratch frame for activity
//      only: any button held adds -50 to the activity score, otherwise a
//      stick beyond 9000 in any direction adds -2; when that switches the
//      mode to the pad, the pad as read is this frame's already, so the
//      press that made the switch counts, once, in this frame. A button
//      held while the pad loses the input to the mouse and keyboard has
//      had its press: it stays out of the pad frames (no second press
//      when the pad takes over again) until it is let go;
//   2. the local slot's sticks go to the free camera (gfx/tavoFreeCamera.h);
//   3. for every slot: the local slot, unless computer-driven, becomes the
//      key slot and its button changes go to `onKeyEvent`
//      (input/tavoKeyBindings.h) as the button's pad key code (PadA 113 ..
//      PadRight 128), released when the bit cleared, in the order A, B, X,
//      Y, start, back, LShoulder, RShoulder, LTrigger, RTrigger, LStick,
//      RStick, DPadUp, DPadDown, DPadLeft, DPadRight; then its controller
//      bindings run (`controllerBindingsUpdate`). A computer-driven local
//      slot loses its flag and raises nothing this frame. Any other
//      computer-driven slot steps: previous takes current, current the
//      staged frame, the staged frame becomes neutral;
//   4. the key slot is what it was before.
// Key slots beyond the key states' 8 (input/tavoKeyStates.h) take no key
// state: the edges of such a local slot still reach the menus and the
// free camera through `onKeyEvent`, which holds no key for them.
//
// Input mode (`inputUsingMouseKeyboard`; mouse and keyboard at start). The
// activity score (0 at start) gathers `addInputModeActivity`: the window's
// mouse moves and button events add +1 each, pad activity the negative
// amounts above. In mouse-and-keyboard mode a score below -30 switches to
// the pad: "menucmd SwitchToPad" is queued, "InputMK" = "0", "InputPad" =
// "1", and the menus' focus returns to the saved pad focus id (any id the
// menus saved, 0 included; none is saved at start: kNoSavedPadFocus, and
// the focus then stays as it is); in pad mode a score above 30 switches back ("menucmd
// SwitchToMouseKB", "InputMK" = "1", "InputPad" = "0"). A switch does not
// reset the score. `setInputMode` ("input set preferMouseKeyboard")
// switches at once, queueing the line only when the mode changes, setting
// the two symbols always and returning the focus whenever the mode is pad.
//
// `inputFrameUpdate`, once a frame before `updatePads`:
//   1. the cursor: wanted ("input set cursor") while the mouse is inside
//      the window, shown otherwise; the platform is told only of a change;
//   2. the activity score is multiplied by 0.98;
//   3. UI replays (menus/tavoUiReplay.h): while one plays, the frame's
//      record (x / screen width, y / screen height as floats, the held and
//      the changed button bits) is taken from it and becomes the menu
//      cursor and the mouse-button words; once it has ended the cursor
//      follows the mouse again.
//
// The pad back end: `loadPadLibrary` opens the desktop's game controllers;
// when that fails the game runs without pads (the null back end, nothing
// connected) and says so once in the debug log. Without a display
// (platform/tavoSdlWindow.h `osDisplayNamed`) it takes the null back end
// at once: nobody is there to hold a pad. Tests install the null
// back end with scripted pads (`setPadBackEnd`). Pads never rumble.
//
// Main thread only.

#include <cstdint>

class COsPads;

constexpr int      kPadCount          = 32;
constexpr int      kPadUserSlots      = 32;
constexpr int      kPadNotConnected   = 1167;    // readPad: no pad for the slot
constexpr int      kPadDeadZoneLeft   = 7849;
constexpr int      kPadDeadZoneRight  = 8689;
constexpr int      kPadTriggerPress   = 200;     // of 255
constexpr int      kPadActiveStick    = 9000;
constexpr float    kPadButtonActivity = -50.0f;
constexpr float    kPadStickActivity  = -2.0f;
constexpr float    kInputModeSwitch   = 30.0f;
constexpr float    kInputActivityDecay = 0.98f;

struct CPadFrame {
    uint32_t buttons = 0;
    int16_t  lx = 0, ly = 0, rx = 0, ry = 0;
};

// Start-up and the frame.
void     loadPadLibrary();
int      readPad(int slot, CPadFrame& out);
void     updatePads();
void     inputFrameUpdate();

// Queries: false / 0 for slots outside 0..31 and buttons outside 1..16.
bool     padButtonDown(int button, int slot);
bool     padButtonPressed(int button, int slot);
bool     padButtonReleased(int button, int slot);
int16_t  getPadThumbLX(int slot);
int16_t  getPadThumbLY(int slot);
int16_t  getPadThumbRX(int slot);
int16_t  getPadThumbRY(int slot);
bool     isPadSlot(int slot);                     // 0..31
bool     padSlotUsable(int slot);                 // the menus' pad focus: every pad slot
int      padKeyCode(int button);                  // the key code of a button's edges; 0 outside 1..16

// Slots.
void     setPadInUse(int slot, bool computerDriven);   // ignored outside 0..31
bool     isPadInUse(int slot);
void     stagePadFrame(int slot, const CPadFrame& frame);   // a computer-driven slot's next frame
void     resetPads();                             // every slot's flag and frames to zero
void     setPadUserIndex(int slot, int user);     // ignored outside 0..31
int      padUserIndex(int slot);                  // -1 outside 0..31

// Input mode.
bool     inputUsingMouseKeyboard();               // false while the pad is the active input
void     addInputModeActivity(float amount);
void     setInputMode(bool mouseKeyboard);
float    inputActivityScore();
constexpr int kNoSavedPadFocus = -3;              // the saved pad focus id before the menus save one
void     setSavedPadFocusId(int id);              // the menus' item to focus on a switch to the pad
int      savedPadFocusId();

// The back end: the one installed (null before `loadPadLibrary`), or a
// test's own (null: back to none). The layer does not own a test's.
COsPads* padBackEnd();
void     setPadBackEnd(COsPads* pads);
// Tests: the window focus the pads see (default: the game window's
// keyboard focus, focused when no window is open); null restores it.
void     setPadFocusQuery(bool (*hasFocus)());

// Tests and set-up: the state without going through a pad or telling the
// menus. `setInputUsingMouseKeyboard` sets the mode flag only.
void     setInputUsingMouseKeyboard(bool on);
void     setPadButtons(int slot, uint32_t current, uint32_t previous);
void     setPadThumbs(int slot, int16_t lx, int16_t ly, int16_t rx, int16_t ry);
void     padsResetForTest();                      // the start state, no back end, default focus query
