/*
 * Sets an item's mouse rectangle, grown by its expansion in screen pixels, and decides whether an
 * item shows as focused by climbing its parent chain.
 */
#include "TavoEngine/menus/tavoMenuItemOps.h"

#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuText.h"

void setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1) {
    if (item == nullptr)
        return;
    const float k = menuScreenToCanvas();
    const Vec4& e = item->MouseInteractZoneExpand;
    item->mouseRect[0] = x0 - e.x * k;
    item->mouseRect[1] = y0 - e.y * k;
    item->mouseRect[2] = x1 + e.z * k;
    item->mouseRect[3] = y1 + e.w * k;
}

bool CMenuItem::DisplaysAsFocused() const {
    for (const CMenuItem* item = this; item != nullptr; item = item->parent) {
        if (item->shownFocused != 0 || getFocusedMenuItem() == item)
            return true;
        // An ancestor's focus reaches this item only if every item in between carries the flag.
        if (item->DisplayAsFocusedIfParentFocused == 0)
            return false;
    }
    return false;
}
