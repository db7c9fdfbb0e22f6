// Stand-in bodies of menu-layer operations whose modules are being written.
// Each line goes when its module lands.

#include "TavoEngine/menus/tavoMenusPending.h"

namespace {

bool g_noticesShown   = true;
int  g_invalidations  = 0;

}  // namespace

bool toggleFloatingNotices() { g_noticesShown = !g_noticesShown; return g_noticesShown; }
void drawFloatingNotices() {}
void invalidateTextCaches() { ++g_invalidations; }

int  textCacheInvalidations() { return g_invalidations; }
bool floatingNoticesShown() { return g_noticesShown; }
void menusPendingResetForTest() { g_noticesShown = true; g_invalidations = 0; }
