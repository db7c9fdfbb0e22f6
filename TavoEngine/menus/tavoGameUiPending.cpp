/*
 * Keeps the single state object behind gameUi(), and lets a named item take the focus only after
 * its own flags and its ancestors' have passed.
 */
#include "TavoEngine/menus/tavoGameUiPending.h"

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"

namespace {

GameUiState g_state;

}  // namespace

GameUiState& gameUi() {
    return g_state;
}

void gameUiResetForTest() {
    g_state = GameUiState();
}

bool tryFocusMenuItemByName(const char* name) {
    CMenuItem* item = name != nullptr ? findMenuItemByName(name) : nullptr;
    if (item == nullptr || item->disabled || item->Focus == -1) return false;
    // Begins with the item itself, so its own hidden flag counts.
    for (const CMenuItem* up = item; up != nullptr; up = up->parent)
        if (up->hidden) return false;
    return setFocusId(item->Focus);
}
