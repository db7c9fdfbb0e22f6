/*
 * Keeps the tool-tip text, hover flag and first stats row in one function-local object that the
 * getters and setters share; the reset assigns a fresh object over it, so references handed out
 * earlier stay bound to the same string.
 */
#include "TavoEngine/menus/tavoMenuFocus.h"

namespace {

struct MenuFocusState {
    std::string      toolTipText;
    bool             overClickable = false;
    int              statsRow      = 0;
};

MenuFocusState& state() {
    static MenuFocusState s;
    return s;
}

}  // namespace

const std::string& activeToolTipText() {
    return state().toolTipText;
}

void setActiveToolTipText(const char* text) {
    state().toolTipText = text != nullptr ? text : "";
}

bool mouseOverClickable() {
    return state().overClickable;
}

void setMouseOverClickable(bool clickable) {
    state().overClickable = clickable;
}

int statsFirstRow() {
    return state().statsRow;
}

void setStatsFirstRow(int row) {
    state().statsRow = row;
}

void menuFocusReset() {
    state() = MenuFocusState();
}
