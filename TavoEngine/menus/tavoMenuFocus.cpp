#include "TavoEngine/menus/tavoMenuFocus.h"

#include <algorithm>
#include <vector>

namespace {

struct MenuFocusState {
    CMenuItem*       focused = nullptr;
    std::vector<int> notices;   // the kind of each notice on screen, oldest first
    std::string      toolTipText;
    bool             overClickable = false;
    int              statsRow      = 0;
};

MenuFocusState& state() {
    static MenuFocusState s;
    return s;
}

}  // namespace

CMenuItem* getFocusedMenuItem() {
    return state().focused;
}

void setFocusedMenuItem(CMenuItem* item) {
    state().focused = item;
}

void addFloatingNotice(int kind) {
    state().notices.push_back(kind);
}

void removeNoticesOfKind(int kind) {
    std::vector<int>& notices = state().notices;
    notices.erase(std::remove(notices.begin(), notices.end(), kind), notices.end());
}

int floatingNoticeCount(int kind) {
    const std::vector<int>& notices = state().notices;
    return static_cast<int>(std::count(notices.begin(), notices.end(), kind));
}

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
