// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

float canvasHeight() { return 1080.0f; }

void menusPendingResetForTest() {
    uiInputTimersResetForTest();
    localizedTextResetForTest();
}
