#pragma once
// Key events, chord bindings and the binding slot.
//
// A key press travels: the window's key message, a game-loop event, then
// `onKeyEvent` (code, released):
//   1. a modifier (99-104) sets its bit in the modifier mask on press and
//      clears it on release (input/tavoKeyStates.h);
//   2. the free camera sees every key (gfx/tavoFreeCamera.h);
//   3. a press of WheelDown or WheelUp sets the integer symbol "_Wheel" to
//      +1 or -1 and scrolls the menu item under the cursor;
//   4. on press: a pending key request captures the key (any key, Escape
//      too): "_RequestKeyResult" becomes its code, the requested menu
//      command script runs for the current binding slot, the request is
//      cleared and nothing else happens; otherwise the open chat line
//      (menus/tavoChatLine.h) and then the focused menu item may take the
//      key, and then nothing else happens;
//   5. `setKeyState` for the key slot (input/tavoInputState.h). With no
//      key slot (outside 0..7: no local player yet) steps 1 to 4 still run
//      and only this one is skipped.
//
// `onKeyRepeat` (code): the desktop's auto-repeat of a key held down. It is
// no new press: no modifier, free camera, key request, key state, chord or
// menu command sees it, so a held Escape or bound key acts once. Only text
// entry takes it: the open chat line (its Backspace repeats), then the
// focused menu item (a text field's editing keys repeat, menus/
// tavoMenuItemInput.cpp). Held letters repeat as typed characters.
//
// `setKeyState` (slot, code, released) sets the key's bits and the action
// bits (input/tavoKeyStates.h); on a press it then tries the chord
// bindings: while a match runs the match list first and, when none of it
// fired, the global list; outside a match only the global list. A chord
// qualifies when its modifier mask equals the held modifiers exactly and
// one of its keys is the one pressed; the first qualifying chord whose
// other keys are all held in that slot fires: the binding slot becomes the
// slot and its command text is queued line by line. At most one chord
// fires per list and press.
//
// Chord blocks, in the binding files:
//
//   bindcmd control-F2 {
//       line
//       line
//   }
//
// The chord's names are split at "-"; modifiers (Shift, Control, Alt and
// their left and right keys) make the mask, other names fill up to three
// keys in order (further keys are ignored; a name that is no key gives 0).
// The block's lines, leading blanks removed, run up to a line whose last
// token begins with "}". The match list is read from
// "data/gameScripts/keyBindings/bindings.txt", the global list from
// "bindingsGlobal.txt" beside it (`loadKeyBindings`, input/
// tavoInputServices.h, at start-up).
//
// `onCharEvent` offers a typed character to the console and chat line,
// then to the focused menu item.
//
// The binding slot: bindings, menus, menu command scripts, animation
// scripts and state controllers run console lines on behalf of one player
// slot. They make that slot current first (`setCurrentBinding`), and lines
// read it back as the integer symbol "C_BINDING", published whenever the
// slot changes (it starts at 0, as the platform symbols set "C_BINDING" to
// 0 at start-up).
//
// Disabled names: scripts switch named bindings off per slot
// ("inputBinding disable <name> [slot]"); the player controller and the
// "if inputBinding" condition ask `isBindingEnabled`. Names compare without
// regard to case; everything is enabled until disabled.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

constexpr char kGlobalBindingsFile[] = "data/gameScripts/keyBindings/bindingsGlobal.txt";
constexpr int  kChordKeys            = 3;

enum class EChordList : int { match = 0, global = 1 };

struct CChordBinding {
    int         keys[kChordKeys] = {0, 0, 0};   // 0: none
    uint32_t    modifiers        = 0;           // 1 shift, 2 alt, 4 control
    std::string command;                        // lines joined by newlines
};

bool  loadChordBindings(EChordList list, const char* path);   // appends; false when the file is absent
const std::vector<CChordBinding>& chordBindings(EChordList list);

void  onKeyEvent(int code, bool released);
void  onKeyRepeat(int code);
void  onCharEvent(uint8_t character);
void  setKeyState(int slot, int code, bool released);

int   getCurrentBinding();             // the slot whose bindings are being run
void  setCurrentBinding(int slot);     // publishes "C_BINDING" when the slot changes

void     requestNextKey(const char* scriptName);   // the next press runs that menu command script
void     clearKeyRequest();
uint32_t pendingKeyRequest();                      // lower-case hash of the script name, or 0

int   getRebindScroll();
void  setRebindScroll(int offset);

bool  isBindingEnabled(int slot, const char* bindingName);      // a null name counts as enabled
void  setBindingEnabled(int slot, const char* bindingName, bool enabled);

// Tests: no chords, no request, scroll 0, nothing disabled, binding slot 0
// (without publishing).
void  keyBindingsResetForTest();
