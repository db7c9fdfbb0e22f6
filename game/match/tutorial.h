#pragma once
// Tutorial steps: the scripted lessons of the tutorial maps.
//
//   tutorialLoad      (script name) after every map load: resets, then, for
//                     a name that is not empty, reads the step script
//                     "data/gameScripts/Tutorial/<name>" (".txt" added when
//                     the name has no '.') and builds its steps
//   tutorialReset     empties the steps (also the end of a game)
//   tutorialIsActive  the tutorial has steps
//   tutorialTick      once per game tick: the current step's checks
//
// This is the tutorial's stand-in until tutorial steps are built: no script
// is read and no step is built, so the tutorial is never active; the calls
// and the last script name asked for are recorded (`tutorialLog`).
//
// Main thread only.

#include <string>

void tutorialLoad(const char* scriptName);
void tutorialReset();
bool tutorialIsActive();
void tutorialTick();

struct CTutorialLog {
    int         loads  = 0;
    int         resets = 0;
    int         ticks  = 0;
    std::string lastScript;
};
const CTutorialLog& tutorialLog();
void tutorialResetForTest();
