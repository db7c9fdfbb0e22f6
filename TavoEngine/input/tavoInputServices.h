#pragma once
// The input layer's services that start-up and the frame driver call.
//
// Start-up loads the pad library and the key bindings (`loadKeyBindings`:
// the action table and the match's chord bindings from
// "data/gameScripts/keyBindings/bindings.txt", the global chord bindings
// from "bindingsGlobal.txt"; input/tavoKeyBindings.h, whose `onKeyEvent`
// and `onCharEvent` take the game-loop event queue's key and character
// events); every
// tick updates the cursor and the input mode (`inputFrameUpdate`) and polls
// the pads (`updatePads`); the pads, the input mode and the activity that
// switches it are the pad layer's (input/tavoPads.h). The keyboard and
// case lighting runs once per frame while it is started.
//
// The console command "alienfx" drives the lighting; the lighting is
// released when the program ends, also through `quitNow`.
//
// The lighting is the null lighting device: starting it succeeds with
// nothing attached, "alienfx" lines are noted (their arguments) and drive
// nothing, and every call is recorded in `nullInputLog`.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyBindings.h"   // the key and character events
#include "TavoEngine/input/tavoPads.h"          // pads and the input mode

void loadKeyBindings();                    // actions and chords (tavoKeyBindings.h)

void lightingFrame();                      // per frame
void startLighting();
void releaseLighting();

struct CNullInputLog {
    int   lightingFrames    = 0;
    bool  lightingStarted   = false;
    std::vector<std::string> lightingCommands;   // "alienfx" arguments, in order
};
const CNullInputLog& nullInputLog();
void nullInputResetForTest();
