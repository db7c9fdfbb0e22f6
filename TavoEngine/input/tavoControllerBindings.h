#pragma once
// Controller bindings: console lines that the local player's pad buttons
// run, read from "data/gameScripts/keyBindings/controllerBindings.txt".
//
// A binding is one block of that file:
//
//   Start PRESSED +paused @pauseMenu {
//       line
//       line
//   }
//
// The header's last token begins with "{"; the tokens before it, in order
// (case-insensitive):
//   @name          the binding's group
//   !@name         the group, and the group starts disabled in every slot
//   PRESSED        fires when the button goes down (else: every frame held)
//   RELEASED       fires when the button comes up
//   +paused -paused             only while the game is (not) paused
//   +inGame -inGame             only while a match is (not) running
//   +gameValidation <condition> only while the game's named condition holds
//   EDITMODE       never fires
//   MultiPress     fires when the last of its buttons goes down while the
//                  others are held (see below)
//   !Retail        the binding is dropped at load
//   A B X Y LShoulder RShoulder LStick RStick DPadUp DPadDown DPadLeft
//   DPadRight Back Start LShoulderAnalog RShoulderAnalog
//                  the button (the last one named counts; up to six are
//                  kept for MultiPress)
// other tokens are ignored. The body runs to a line whose last token begins
// with "}"; each other line with tokens (leading blanks removed) is one
// console line, queued when the binding fires. A line "include <path>"
// outside a block reads that file at that point; an include of a file that
// is already being read, or nested deeper than 8, is skipped with a parser
// report. A missing file gives no bindings.
//
// Key words: the button id in the low bits, plus the flag bits below. The
// registry keeps, per key word, its bindings in file order, the MultiPress
// bindings in file order, and per player slot (0..7) the disabled groups
// (group names compare exactly). It is built on first use (the first pad
// update or firing) and lives until exit; there is no reload.
//
// `controllerBindingsUpdate` (slot), once a frame from the pad layer for
// the local slot: for each button in the order A B X Y LShoulder RShoulder
// LStick RStick DPadUp DPadDown DPadLeft DPadRight Start Back, while held it
// fires its plain key words (id, id|+paused, id|-paused), when it went down
// the PRESSED ones, when it came up the RELEASED ones; then the MultiPress
// bindings.
// `fireControllerBindings` (key word, slot) fires every binding of that key
// word whose group is enabled for the slot and whose conditions hold; the
// binding slot becomes the slot once, before the first one fires; each line
// is queued (no delay, no target). False when none fired or the slot is not
// 0..7.
// A MultiPress binding fires when, walking its buttons in order up to the
// first none or analog one, none is up and at least one went down this
// frame.
//
// Console commands (stay across levels):
//   cbinding enable|disable <group> [slot]   without a slot: all 8 slots
//   playerinputpause <flag> [x]              every slot's input pause flag
//                                            (input/tavoInputState.h), or
//                                            with a third token only the
//                                            local player's
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

constexpr char     kControllerBindingsFile[] = "data/gameScripts/keyBindings/controllerBindings.txt";
constexpr int      kControllerBindingSlots   = 8;
constexpr int      kControllerBindingButtons = 6;
constexpr int      kControllerIncludeDepth   = 8;

constexpr uint32_t kCBindPressed    = 1u << 27;
constexpr uint32_t kCBindReleased   = 1u << 26;
constexpr uint32_t kCBindPaused     = 1u << 25;
constexpr uint32_t kCBindNotPaused  = 1u << 24;
constexpr uint32_t kCBindMultiPress = 1u << 23;
constexpr uint32_t kCBindEditMode   = 1u << 22;

// Binding button ids (as named in the file).
enum ECBindButton : int {
    kCBindNone = 0,
    kCBindA, kCBindB, kCBindX, kCBindY,
    kCBindLShoulder, kCBindRShoulder, kCBindLStick, kCBindRStick,
    kCBindDPadUp, kCBindDPadDown, kCBindDPadLeft, kCBindDPadRight,
    kCBindBack, kCBindStart,
    kCBindLShoulderAnalog, kCBindRShoulderAnalog,   // never fire
};

struct CControllerBinding {
    uint32_t                 keyWord = 0;
    std::vector<std::string> commands;
    std::string              group;                  // empty: none
    bool                     needsPaused        = false;
    bool                     needsNotPaused     = false;
    bool                     needsInMatch       = false;
    bool                     needsNotInMatch    = false;
    bool                     editMode           = false;
    bool                     needsGameCondition = false;
    std::string              gameCondition;
    int                      buttons[kControllerBindingButtons] = {0, 0, 0, 0, 0, 0};
    bool                     retail = true;           // false: "!Retail", dropped
};

void controllerBindingsUpdate(int slot);
bool fireControllerBindings(uint32_t keyWord, int slot);
void disableControllerGroup(const char* group, int slot);   // ignored outside 0..7
void enableControllerGroup(const char* group, int slot);
bool isControllerGroupDisabled(const char* group, int slot);

// The engine pad button a binding button is tested against; 0 for none
// and the analog shoulders.
int  controllerBindingPadButton(int bindingButton);

// The registry as read (for tests and tools): builds it from this file now,
// in place of whatever was there.
void loadControllerBindings(const char* path);
const std::vector<CControllerBinding>& controllerBindingsFor(uint32_t keyWord);   // empty when none
const std::vector<CControllerBinding>& multiPressControllerBindings();

struct CControllerBindingsLog {
    int updates  = 0;      // controllerBindingsUpdate calls
    int lastSlot = -1;
};
const CControllerBindingsLog& controllerBindingsLog();
// Tests: no registry (the next use reads the file again), nothing disabled,
// the log cleared.
void controllerBindingsResetForTest();
