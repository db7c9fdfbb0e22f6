// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

#include "TavoEngine/menus/tavoGameUi.h"

// The "gameui set canvasDY" height (1080 until a line sets it).
float canvasHeight() { return gameUi().canvasHeightF; }

void menusPendingResetForTest() {
    uiInputTimersResetForTest();
    localizedTextResetForTest();
}
