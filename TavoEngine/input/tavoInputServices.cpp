#include "TavoEngine/input/tavoInputServices.h"

namespace {
CNullInputLog g_input;
}

void loadPadLibrary()               { g_input.padLibraryLoaded = true; }
void loadKeyBindings()              { g_input.keyBindingsLoaded = true; }
void updatePads()                   { ++g_input.padPolls; }
void inputDeviceUpdate(float)       { ++g_input.deviceUpdates; }
void addInputModeActivity(float a)  { g_input.mouseActivity += a; }

void keyEvent(int code, bool released) {
    ++g_input.keyEvents;
    g_input.lastKeyCode = code;
    g_input.lastKeyReleased = released;
}

void charEvent(uint8_t) {
    ++g_input.charEvents;
}

void lightingFrame() {
    if (g_input.lightingStarted)
        ++g_input.lightingFrames;
}

void startLighting()   { g_input.lightingStarted = true; }
void releaseLighting() { g_input.lightingStarted = false; }

const CNullInputLog& nullInputLog() {
    return g_input;
}

void nullInputResetForTest() {
    g_input = CNullInputLog();
}
