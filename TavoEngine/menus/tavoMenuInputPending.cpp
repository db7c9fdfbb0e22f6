// Stand-ins for the menus' keyboard handling until the menu items have it:
// no item takes a key or a character. (The wheel is tavoGameUi.cpp's.)

#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"

bool CMenuItem::OnKey(int, uint32_t) {
    return false;
}

bool CMenuItem::OnChar(uint8_t) {
    return false;
}
