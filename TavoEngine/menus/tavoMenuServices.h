#pragma once
// The menu layer's services that start-up and the frame driver call, and
// the mouse state the menus keep.
//
// Start-up selects the language (`setLanguage`, tavoLocalization.h). Every
// drawn frame updates the menus with the
// frame's time (the chat log and the floating notices have their own
// updates, tavoChatWindow.h and tavoFloatingNotices.h); every tick updates
// the UI focus and input (`gameUiUpdate`, tavoGameUi.cpp) and the 3-D menu
// elements (`menu3dUpdate`, tavoMenu3D.cpp). Chat needs no routing step of
// its own: received lines reach the chat window as they arrive (the
// "gamemsg" chat commands, tavoChatCommands.cpp), and those stamped with a
// later tick wait in its delayed queue, drained once a frame
// (tavoChatWindow.h).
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
// Menu events. `menuEvent` tells the menus that something happened to the
// program ("EndGame" when a match ends): the menucmd script of the event's
// name runs (util/tavoMenuCmd.h, for this client's local slot) when the
// loaded scripts have one; an event no script listens to does nothing and
// reports nothing.
//
// Main thread only.

#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuMouse.h"

// Per tick.
void     gameUiUpdate(float dt);      // tavoGameUi.cpp
void     menu3dUpdate(float dt);
// A named menu event (above).
void     menuEvent(const char* name);

// Focus.
bool     setFocusId(int id);
int      getFocusId();
void     resetFocusId();

// The 3-D menu elements' draw, first in the scene pass (gfx/tavoFrameRenderer.h);
// both are tavoMenu3D.cpp.
void     menu3dDraw();

// Tests: the focus id back to 0 and the menu mouse state to its start.
void     menuServicesResetForTest();
