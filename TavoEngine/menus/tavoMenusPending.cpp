// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

namespace {

int g_invalidations = 0;

}  // namespace

void  invalidateTextCaches() { ++g_invalidations; }
float canvasHeight() { return 1080.0f; }

int  textCacheInvalidations() { return g_invalidations; }
void menusPendingResetForTest() { g_invalidations = 0; }
