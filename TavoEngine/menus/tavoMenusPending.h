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
//   UI input state          the frames the focus and pad code skips (one
//                           per menu file loaded) and the time it ignores
//                           input (raised by a menu fade-out): kept here
//                           until the focus and pad code owns them
//
// Main thread only.

void  invalidateTextCaches();
float canvasHeight();

int   uiSkipFrames();
void  addUiSkipFrames(int frames);
float uiIgnoreInputTime();
void  raiseUiIgnoreInputTime(float seconds);   // to seconds when that is larger
// Where the dragged item was grabbed, in pixels from its corner (0, 0
// until dragging is built).
void  menuDragGrabOffset(float& x, float& y);

// What the stand-ins were asked.
int  textCacheInvalidations();
void menusPendingResetForTest();
