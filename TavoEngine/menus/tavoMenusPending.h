#pragma once
// Menu-layer operations that the graphics layer calls before their modules
// exist: the reference canvas. Their bodies (tavoMenusPending.cpp) stand in
// until the "gameui" command is built; each line goes when its module
// lands.
//
//   canvasHeight()          the height of the reference canvas that menu
//                           pixel values are given on (1080)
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

// Tests: the stand-ins' state, the text caches and their call count reset.
void menusPendingResetForTest();
