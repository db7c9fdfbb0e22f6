#pragma once
// Animation scripts on menu items, as the console's "addUIAnim" reaches
// them.
//
// `startMenuItemAnimScript` finds a menu item by name and starts an
// animation script on it (gfx/tavoAnimation.h, holder kind menu: variables
// from the cosmetic generator, the looping clock from the game clock). Until
// the menu item tree exists, items that can run scripts are known by name in
// a small table here: each entry is the item's script list and its value
// resolver, both owned by the item, which registers itself and leaves the
// table before it goes away.
//
// Main thread only.

#include <vector>

class CAnimScript;
class CAnimVarResolver;

// Starts the script on the named item; false when no item has that name or
// the script cannot be opened.
bool startMenuItemAnimScript(const char* itemName, const char* scriptName, float speed, float startTime);

// The table of named items (names compared without case).
void menuItemAnimRegister(const char* itemName, std::vector<CAnimScript*>* scripts, CAnimVarResolver* resolver);
void menuItemAnimUnregister(const char* itemName);
