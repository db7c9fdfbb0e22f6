#pragma once
// The menus' UI input state and the focus-by-name attempt, as the "gameui"
// command sets and calls them, until the menus' input layer (focus, pad
// navigation, mouse, tool-tips, drag) is built; that layer owns them under
// these names and replaces this file.
//
//   ignoreInputTime      seconds during which the UI ignores all input
//   ignoreActivateTime   seconds during which the pad's activate and cancel
//                        buttons are ignored
//   stickHold            stick steps wait until the stick returns inside
//                        the direction threshold
//   directionThreshold   stick deflection that steps the focus
//   directionDelay       seconds before the first repeat of a held step
//   directionRepeat      seconds between further repeats
//   canvas size          the reference canvas menu pixel values are given on
//   waitMouseMove        the mouse update waits for the mouse to move
//   textLinkBlock        text links take clicks only while this is 0
//
// `tryFocusMenuItemByName` focuses the first item of that name when it is
// enabled, visible (no hidden item on its way up) and has a focus id.
//
// Main thread only.

class CMenuItem;

struct GameUiState {
    float ignoreInputTime    = 0.0f;
    float ignoreActivateTime = 0.0f;
    bool  stickHold          = false;
    int   directionThreshold = 20000;
    float directionDelay     = 1.0f;
    float directionRepeat    = 0.2f;
    int   canvasWidth        = 1920;
    int   canvasHeight       = 1080;
    float canvasWidthF       = 1920.0f;
    float canvasHeightF      = 1080.0f;
    bool  waitMouseMove      = false;
    int   textLinkBlock      = 0;
};

GameUiState& gameUi();
void         gameUiResetForTest();

bool tryFocusMenuItemByName(const char* name);
