#pragma once
// The menu layer's services that start-up and the frame driver call, and
// the mouse state the menus keep.
//
// Start-up selects the language (`setLanguage`: the localisation tables,
// then "exec LangSwitch.txt", then the text caches
// emptied, `invalidateTextCaches`). Every drawn frame updates the menus with the
// frame's time (the chat log and the floating notices have their own
// updates, tavoChatWindow.h and tavoFloatingNotices.h); every tick updates
// the UI focus, the 3-D menu elements and the chat message routing.
//
// Mouse state. The menu layer keeps the mouse position and three button
// masks (bit = 1 << button: 0 left, 1 middle, 2 right):
//   held         the buttons held now
//   frame mask   the buttons that changed this frame (cleared at the end of
//                every frame, `clearMouseButtonMask`)
//   move mask    the buttons that changed since the mouse last moved
//                (cleared by every move, `clearMouseMoveButtonMask`)
// `mouseButtonChange` sets or clears the button's bit in the held mask and
// puts the changed bit into the other two.
//
// Menu files. `loadMenu` loads a menu file by its file name, fading it in
// over the seconds given (0: shown at once); `unloadMenu` removes a loaded
// menu at once and `fadeOutMenu` fades it out and then removes it;
// `unloadAllMenus` removes every menu but those the layer keeps
// permanently. `setFocusId` and `setFocusByName` give the focus to an item
// of the loaded menus.
//
// This is the menu layer's stand-in until menus are built: the language
// switch runs its script, the mouse state is kept as described, and the
// updates are only counted (`nullMenuLog`). No menu file is read: the menu
// calls are recorded in order in the log's `calls`, and `setFocusId`
// answers false (there is no item to focus).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

void     setLanguage(int index);
int      currentLanguage();

// Per drawn frame.
void     menusUpdate(float dt);
// Per tick.
void     gameUiUpdate(float dt);
void     menu3dUpdate(float dt);
void     chatRoutingUpdate();
// A named menu event to the loaded menus ("EndGame" when a match ends).
void     menuEvent(const char* name);

// Menu files and focus.
void     loadMenu(const char* fileName, float fadeInSeconds);
void     unloadMenu(const char* fileName);
void     fadeOutMenu(const char* fileName, float seconds);
void     unloadAllMenus();
bool     setFocusId(int id);
void     setFocusByName(const char* name);

// Mouse state.
void     setMousePosition(int x, int y);
void     getMousePosition(int& x, int& y);
void     mouseButtonChange(int button, bool released);
uint32_t mouseButtonsHeld();
uint32_t mouseFrameChangeMask();
uint32_t mouseMoveChangeMask();
void     clearMouseButtonMask();        // end of every frame
void     clearMouseMoveButtonMask();    // every mouse move

// The 3-D menu elements' draw, first in the scene pass (gfx/tavoFrameRenderer.h):
// nothing to draw until the elements exist.
void     menu3dDraw();

struct CNullMenuLog {
    int   menuUpdates     = 0;
    float lastMenuDt      = 0.0f;
    int   uiUpdates       = 0;     // gameUiUpdate calls
    int   menu3dUpdates   = 0;
    int   routingUpdates  = 0;
    // The menu calls in order: "load <file> <fade-in %g>", "unload <file>",
    // "fadeout <file> <seconds %g>", "unloadAll", "focusId <id>",
    // "focusName <name>", "event <name>".
    std::vector<std::string> calls;
};
const CNullMenuLog& nullMenuLog();
void     nullMenuResetForTest();        // the log, the language and the mouse state
