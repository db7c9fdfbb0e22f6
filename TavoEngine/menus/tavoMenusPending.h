#pragma once
// Menu-layer operations that the graphics layer calls before their modules
// exist: the floating notices' display switch and draw, and the reset of
// the HUD's text caches. Their bodies (tavoMenusPending.cpp) stand in until
// the floating notices and the HUD text panes are built; each line goes
// when its module lands.
//
//   toggleFloatingNotices() -> the new state of the display switch (on at
//                           start)
//   drawFloatingNotices()   draws the notices while the switch is on (the
//                           stand-in has none to draw)
//   invalidateTextCaches()  the wrapped-text cache emptied, every chat
//                           window marked for a new layout (the stand-in
//                           counts the calls)
//
// Main thread only.

bool toggleFloatingNotices();
void drawFloatingNotices();
void invalidateTextCaches();

// What the stand-ins were asked.
int  textCacheInvalidations();
bool floatingNoticesShown();
void menusPendingResetForTest();
