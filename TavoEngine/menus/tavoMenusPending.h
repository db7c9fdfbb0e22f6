#pragma once
// Menu-layer operations the graphics layer calls without knowing the menu
// input layer (tavoMenusPending.cpp):
//
//   canvasHeight()          the height of the reference canvas that menu
//                           pixel values are given on (the UI input state's,
//                           "gameui set canvasDY"; 1080 by default)
//   UI input state          the frames the focus and pad code skips (one
//                           per menu file loaded) and the time it ignores
//                           input (raised by a menu fade-out): kept here
//                           until the focus and pad code owns them
//
// The reset of the HUD's text caches, `invalidateTextCaches`, is the wrap
// cache's (tavoLocalizedText.h).
//
// Main thread only.

#include "TavoEngine/menus/tavoLocalizedText.h"

float canvasHeight();

int   uiSkipFrames();
void  addUiSkipFrames(int frames);
float uiIgnoreInputTime();
void  raiseUiIgnoreInputTime(float seconds);   // to seconds when that is larger
// Where the dragged item was grabbed, in pixels from its corner.
void  menuDragGrabOffset(float& x, float& y);
// (These four are kept by the UI input state, tavoGameUi.cpp.)
void  uiInputTimersResetForTest();

// Tests: the UI input timers, the text caches and their call count reset.
void menusPendingResetForTest();
