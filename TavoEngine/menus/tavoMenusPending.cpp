// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

namespace {

int   g_skipFrames    = 0;
float g_ignoreInput   = 0.0f;

}  // namespace

float canvasHeight() { return 1080.0f; }

int   uiSkipFrames() { return g_skipFrames; }
void  addUiSkipFrames(int frames) { g_skipFrames += frames; }
float uiIgnoreInputTime() { return g_ignoreInput; }
void  raiseUiIgnoreInputTime(float seconds) {
    if (seconds > g_ignoreInput)
        g_ignoreInput = seconds;
}

void menuDragGrabOffset(float& x, float& y) {
    x = 0.0f;
    y = 0.0f;
}

void menusPendingResetForTest() {
    g_skipFrames  = 0;
    g_ignoreInput = 0.0f;
    localizedTextResetForTest();
}
