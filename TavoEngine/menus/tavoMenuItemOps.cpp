#include "TavoEngine/menus/tavoMenuItemOps.h"

#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/util/tavoSymbol.h"

void setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1) {
    if (item == nullptr)
        return;
    const float k = menuScreenToCanvas();
    const Vec4& e = item->MouseInteractZoneExpand;
    item->mouseRect[0] = x0 + e.x * k;
    item->mouseRect[1] = y0 + e.y * k;
    item->mouseRect[2] = x1 + e.z * k;
    item->mouseRect[3] = y1 + e.w * k;
}

bool isItemDisabled(const CMenuItem* item) {
    if (item == nullptr)
        return false;
    if (item->disabled != 0)
        return true;
    if (item->DisabledSym != 0 && symIsTrueHash(item->DisabledSym))
        return true;
    if (item->DisabledSymInv != 0 && !symIsTrueHash(item->DisabledSymInv))
        return true;
    return false;
}

void bindItemMaterial(CMenuItem* item) {
    if (item == nullptr || item->material == nullptr)
        return;
    if (item->hasAlphaTestSymbol != 0) {
        flushQuads();
        float ref = 1.0f;
        floatSymGet(item->MatAlphaTestRefSymbol, ref);
        item->material->SetAlphaRef(ref);
    }
    item->material->Bind();
}

bool CMenuItem::DisplaysAsFocused() const {
    for (const CMenuItem* item = this; item != nullptr; item = item->parent) {
        if (item->shownFocused != 0 || getFocusedMenuItem() == item)
            return true;
        if (item->DisplayAsFocusedIfParentFocused == 0)
            return false;
    }
    return false;
}
