/*
 * Answers the questions layout and drawing ask about an item and starts its fades. Most predicates
 * read the item's fields and the current console symbols on every call and cache nothing, so a
 * changed symbol shows at once. Focus and press states may be inherited from parents. The fade
 * setters only store times; CMenuItem::UpdateTime counts them down.
 */
#include "TavoEngine/menus/tavoMenuItemState.h"

#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/net/tavoNetConnection.h"
#include "TavoEngine/util/tavoSymbol.h"

float conditionalValue(const MenuSymCondValue& value) {
    if (value.symbol == 0)
        return 0.0f;
    return symIsTrueHash(value.symbol) ? value.whenTrue : value.whenFalse;
}

bool isItemDisabled(const CMenuItem* item) {
    if (item->disabled)
        return true;
    if (item->DisabledSym != 0 && symIsTrueHash(item->DisabledSym))
        return true;
    // The inverse check applies only when a symbol is set; otherwise every item without one would
    // be disabled.
    return item->DisabledSymInv != 0 && !symIsTrueHash(item->DisabledSymInv);
}

bool isItemHidden(const CMenuItem* item) {
    if (item->hidden)
        return true;
    const int local = netLocalPlayerIndex();
    // An index of -1 means no check. The first test hides the item from everyone but the given
    // player, the second from that player alone.
    if (item->HiddenCheckByLocalPlayerIndex != -1 && local != item->HiddenCheckByLocalPlayerIndex)
        return true;
    if (item->HiddenCheckByLocalPlayerIndexInv != -1 && local == item->HiddenCheckByLocalPlayerIndexInv)
        return true;
    for (uint32_t symbol : {item->HiddenCheckBySymbol, item->HiddenCheckBySymbol2}) {
        if (symbol == 0)
            continue;
        const char* value = symGetPtrHash(symbol);
        // A symbol without a value hides nothing, here and in the inverse check below.
        if (value != nullptr && textToBool(value))
            return true;
    }
    if (item->HiddenCheckBySymbolInv != 0) {
        const char* value = symGetPtrHash(item->HiddenCheckBySymbolInv);
        if (value != nullptr && !textToBool(value))
            return true;
    }
    if (item->valueCheckSymbol != 0) {
        char value[32];
        if (symGetBufHash(item->valueCheckSymbol, value, sizeof(value))) {
            // A match hides the item: with kMenuValueBelow and a limit of 5, the value "3" hides
            // it and "5" does not. Text that is not a number counts as 0.
            switch (item->valueCheckCompare) {
            case kMenuValueEqual:   if (item->valueCheckText == value) return true; break;
            case kMenuValueDiffers: if (item->valueCheckText != value) return true; break;
            case kMenuValueBelow:   if (std::atoi(value) < item->valueCheckNumber) return true; break;
            case kMenuValueAbove:   if (std::atoi(value) > item->valueCheckNumber) return true; break;
            default: break;
            }
        }
    }
    if (item->HideUnlessParentFocused && item->parent != nullptr && !item->parent->shownFocused)
        return true;
    CGameAppBase* app = getGameApp();
    // Without an app object no match can be running, so items with either match flag are hidden.
    if ((item->RenderCB_Flags & kMenuFlagActiveGame) && (app == nullptr || !app->IsMatchRunning()))
        return true;
    if ((item->RenderCB_Flags & kMenuFlagInGameOnly) && (app == nullptr || !app->IsInMatch()))
        return true;
    return (item->RenderCB_Flags & kMenuFlagNoGssConnection) && netIsConnected();
}

bool itemDisplaysAsFocused(const CMenuItem* item) {
    return item != nullptr && item->DisplaysAsFocused();
}

bool isItemPressed(const CMenuItem* item) {
    for (const CMenuItem* at = item; at != nullptr; at = at->parent) {
        // A press in frame 41 still counts in frame 42 and no longer in 43.
        if (at->hasPressedRect && at->lastPressFrame + 1 >= frameCounter)
            return true;
        if (!at->DisplayAsPressedIfParentPressed)
            return false;
    }
    return false;
}

float effectiveScale(const CMenuItem* item) {
    const float s = (item->ScaleX * item->animScaleX + item->ScaleY * item->animScaleY) * 0.5f;
    if (!itemDisplaysAsFocused(item))
        return s;
    // With both scales 2, both focused scales 1.5 and no animation, the result is 2 * 3 * 0.5 = 3.
    return s * (item->ScaleXFocused * item->animScaleX + item->ScaleYFocused * item->animScaleY) * 0.5f;
}

bool canDrawChildren(const CMenuItem* item) {
    return !(item->NoDrawChildrenOnMissingTexture && item->material == nullptr);
}

void bindItemMaterial(CMenuItem* item) {
    if (item->material == nullptr)
        return;
    if (item->hasAlphaTestSymbol) {
        // Quads already batched must go out before the alpha reference changes, or they would be
        // drawn with the new one.
        flushQuads();
        float value = 1.0f;
        floatSymGet(item->MatAlphaTestRefSymbol, value);
        item->material->SetAlphaRef(value);
    }
    item->material->Bind();
}

namespace {

void fadeTree(CMenuItem* item, float seconds, bool out) {
    if (item == nullptr)
        return;
    if (out) {
        // UpdateTime acts only on a length above zero, so 0 seconds starts no fade.
        item->fadeOutLength = seconds;
        item->fadeOutLeft   = seconds;
    } else {
        item->fadeInLength = seconds;
        item->fadeInLeft   = seconds;
    }
    for (CMenuItem* child : item->children)
        fadeTree(child, seconds, out);
    // Null entries are fine here, as fadeTree returns on them.
    for (CMenuItem* sub : {item->focusItem, item->padFocusItem, item->toolTipItem, item->conditionalItem})
        fadeTree(sub, seconds, out);
}

}  // namespace

void setFadeInTree(CMenuItem* item, float seconds) { fadeTree(item, seconds, false); }
void setFadeOutTree(CMenuItem* item, float seconds) { fadeTree(item, seconds, true); }
