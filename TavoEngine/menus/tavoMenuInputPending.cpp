// Stand-ins for the menus' keyboard and wheel handling until the menu items
// have them: no item takes a key or a character, and the wheel scrolls
// nothing.

#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"

bool CMenuItem::OnKey(int, uint32_t) {
    return false;
}

bool CMenuItem::OnChar(uint8_t) {
    return false;
}

void menuMouseWheel(int) {}
