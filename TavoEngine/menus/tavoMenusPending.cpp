// The reference canvas height the graphics layer asks the menus for, and
// the tests' reset of the UI input timers and the text caches.

#include "TavoEngine/menus/tavoMenusPending.h"

#include "TavoEngine/menus/tavoGameUi.h"

// The "gameui set canvasDY" height (1080 until a line sets it).
float canvasHeight() { return gameUi().canvasHeightF; }

void menusPendingResetForTest() {
    uiInputTimersResetForTest();
    localizedTextResetForTest();
}
