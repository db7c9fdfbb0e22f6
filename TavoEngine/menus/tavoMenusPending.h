#pragma once
// Menu-layer operations that the graphics layer calls before their modules
// exist: the reference canvas. Their bodies (tavoMenusPending.cpp) stand in
// until the "gameui" command is built; each line goes when its module
// lands.
//
//   canvasHeight()          the height of the reference canvas that menu
//                           pixel values are given on (1080)
//
// The reset of the HUD's text caches, `invalidateTextCaches`, is the wrap
// cache's (tavoLocalizedText.h).
//
// Main thread only.

#include "TavoEngine/menus/tavoLocalizedText.h"

float canvasHeight();

// Tests: the text caches reset and their call count back to 0.
void menusPendingResetForTest();
