// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

namespace {

int   g_invalidations = 0;
int   g_skipFrames    = 0;
float g_ignoreInput   = 0.0f;

}  // namespace

void  invalidateTextCaches() { ++g_invalidations; }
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

int  textCacheInvalidations() { return g_invalidations; }
void menusPendingResetForTest() {
    g_invalidations = 0;
    g_skipFrames    = 0;
    g_ignoreInput   = 0.0f;
}
