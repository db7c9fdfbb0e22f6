#pragma once
// Animation scripts on menu items, as the console's "addUIAnim" reaches
// them.
//
// `startMenuItemAnimScript` finds the menu item of that name in the loaded
// menus (`findMenuItemByName`, tavoMenuTree.h; the name compares exactly)
// and starts an animation script on its script list (gfx/tavoAnimation.h,
// holder kind menu: variables from the cosmetic generator, the looping
// clock from the game clock). The script reads the item's values through
// `menuItemAnimVar` while it is loaded.
//
// Main thread only.

// Starts the script on the named item; false when no item has that name or
// the script cannot be opened.
bool startMenuItemAnimScript(const char* itemName, const char* scriptName, float speed, float startTime);
