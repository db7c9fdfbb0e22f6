#pragma once
// Menu-layer operations that the graphics layer calls before their modules
// exist: the reset of the HUD's text caches and the reference canvas. Their
// bodies (tavoMenusPending.cpp) stand in until the HUD text panes and the
// "gameui" command are built; each line goes when its module lands.
//
//   invalidateTextCaches()  the wrapped-text cache emptied, every chat
//                           window marked for a new layout (the stand-in
//                           counts the calls)
//   canvasHeight()          the height of the reference canvas that menu
//                           pixel values are given on (1080)
//
// Main thread only.

void  invalidateTextCaches();
float canvasHeight();

// What the stand-ins were asked.
int  textCacheInvalidations();
void menusPendingResetForTest();
