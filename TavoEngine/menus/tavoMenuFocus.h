#pragma once
// Menu focus and floating notices: what console conditions ask of the menu
// layer.
//
//   focus     at most one menu item, in any loaded menu, holds the focus;
//             `getFocusedMenuItem` gives it, or null when none does
//   notices   short floating notices, each of a small integer kind, shown
//             over the game; `removeNoticesOfKind` takes every notice of one
//             kind off the screen at once
//
// This is the menu layer's stand-in until menus are built. A menu item here
// is only its name. The setters are what the real layer will update: the
// focus moves (`setFocusedMenuItem`, null = no focus) and notices are
// raised (`addFloatingNotice`). `menuFocusReset` forgets both.
//
// Main thread only.

#include <string>
#include <utility>

class CMenuItem {
public:
    explicit CMenuItem(std::string itemName) : name(std::move(itemName)) {}
    std::string name;
};

CMenuItem* getFocusedMenuItem();
void       setFocusedMenuItem(CMenuItem* item);

void       addFloatingNotice(int kind);
void       removeNoticesOfKind(int kind);
int        floatingNoticeCount(int kind);

void       menuFocusReset();
