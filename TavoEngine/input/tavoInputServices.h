#pragma once
// The input layer's services that start-up and the frame driver call.
//
// Start-up loads the pad library and the key bindings (`loadKeyBindings`:
// the action table and the match's chord bindings from
// "data/gameScripts/keyBindings/bindings.txt", the global chord bindings
// from "bindingsGlobal.txt"; input/tavoKeyBindings.h, whose `onKeyEvent`
// and `onCharEvent` take the game-loop event queue's key and character
// events); every
// tick updates the cursor and input devices and polls the pads; mouse and
// key activity is added to the input-mode measure (`addInputModeActivity`)
// that switches between mouse-and-keyboard and pad. The keyboard and case
// lighting runs once per frame while it is started.
//
// The input mode (input/tavoInputState.h) follows a decaying activity
// score: mouse moves and button events add +1, pad activity (the pad poll)
// adds negative amounts. In mouse-and-keyboard mode a score below -30
// switches to the pad: "menucmd SwitchToPad" is queued and the symbols
// "InputMK" "0" and "InputPad" "1" are set; in pad mode a score above 30
// switches back ("menucmd SwitchToMouseKB", "InputMK" "1", "InputPad"
// "0"). The score is not reset on a switch; every frame multiplies it by
// 0.98 (`inputFrameUpdate`). `setInputMode` switches directly, queueing
// the line only when the mode changes and setting the symbols always.
//
// The console command "alienfx" drives the lighting; the lighting is
// released when the program ends, also through `quitNow`.
//
// This is the null input back end, the input layer's stand-in until input
// devices are built: there are no pads and no lighting device (loading them
// succeeds with nothing attached), "alienfx" lines are noted (their arguments) and drive nothing, and every
// call is recorded in `nullInputLog`.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyBindings.h"   // the key and character events

void loadPadLibrary();                     // no pads attached
void loadKeyBindings();                    // actions and chords (tavoKeyBindings.h)
void updatePads();                         // pad poll with binding events
void inputDeviceUpdate(float dt);          // cursor and input devices, per tick
void addInputModeActivity(float amount);
void setInputMode(bool mouseKeyboard);
void inputFrameUpdate();                   // per frame
float inputActivityScore();

void lightingFrame();                      // per frame
void startLighting();
void releaseLighting();

struct CNullInputLog {
    bool  padLibraryLoaded  = false;
    int   padPolls          = 0;
    int   deviceUpdates     = 0;
    float mouseActivity     = 0.0f;        // sum of addInputModeActivity
    int   lightingFrames    = 0;
    bool  lightingStarted   = false;
    std::vector<std::string> lightingCommands;   // "alienfx" arguments, in order
};
const CNullInputLog& nullInputLog();
void nullInputResetForTest();
