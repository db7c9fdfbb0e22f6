#pragma once
// The menu layer's services that start-up and the frame driver call, and
// the mouse state the menus keep.
//
// Start-up selects the language (`setLanguage`, tavoLocalization.h). Every
// drawn frame updates the menus with the
// frame's time (the chat log and the floating notices have their own
// updates, tavoChatWindow.h and tavoFloatingNotices.h); every tick updates
// the UI focus, the 3-D menu elements and the chat message routing.
//
// Mouse state: tavoMenuMouse.h (included here for the callers of the
// menu services).
//
// Menu files and the menu list are tavoMenuList.h (included here for the
// callers of the menu services): `loadMenu`, `unloadMenu`, `fadeOutMenu`,
// `unloadAllMenus`, and `updateMenus`, which the frame driver runs every
// drawn frame. `setFocusId` and `focusMenuItemByName` (tavoGameUi.h) give the focus to an item
// of the loaded menus.
//
// Focus id. The items whose `Focus` equals the focus id are the focused
// ones (tavoMenuTree.h). `setFocusId` refuses -1 (false, nothing changes)
// and takes any other id; `getFocusId` reads it (0 at start) and
// `resetFocusId` sets it to -1, so that no item holds the focus.
//
// The per-tick UI update is tavoGameUi.h's (the updates are counted in
// `nullMenuLog`). The chat routing and the
// menu events are stand-ins until they are built: the updates are only
// counted (`nullMenuLog`), the focus and event calls are recorded in order
// in the log's `calls`.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuMouse.h"

// Per tick.
void     gameUiUpdate(float dt);
void     gameUiFrame(float dt);       // the update itself (tavoGameUi.cpp)
void     menu3dUpdate(float dt);
void     chatRoutingUpdate();
// A named menu event to the loaded menus ("EndGame" when a match ends).
void     menuEvent(const char* name);

// Focus.
bool     setFocusId(int id);
int      getFocusId();
void     resetFocusId();
void     noteFocusByName(const char* name);   // the call log only (`focusMenuItemByName`, tavoGameUi.h)

// The 3-D menu elements' draw, first in the scene pass (gfx/tavoFrameRenderer.h);
// both are tavoMenu3D.cpp.
void     menu3dDraw();

struct CNullMenuLog {
    int   uiUpdates       = 0;     // gameUiUpdate calls
    int   routingUpdates  = 0;
    // The calls in order: "focusId <id>", "focusName <name>",
    // "event <name>".
    std::vector<std::string> calls;
};
const CNullMenuLog& nullMenuLog();
void     nullMenuResetForTest();        // the log, the mouse state and the focus id
