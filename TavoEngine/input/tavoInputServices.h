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
// case lighting (`lightingStart`, `lightingFrameUpdate`, `lightingRelease`
// and the "alienfx" command) is input/tavoLighting.h.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyBindings.h"   // the key and character events
#include "TavoEngine/input/tavoLighting.h"      // the case and keyboard lighting
#include "TavoEngine/input/tavoPads.h"          // pads and the input mode

void loadKeyBindings();                    // actions and chords (tavoKeyBindings.h)

