#pragma once
// Menu focus: what console conditions ask of the menu layer.
//
//   focus     at most one menu item, in any loaded menu, holds the focus;
//             `getFocusedMenuItem` gives it, or null when none does
//
// (Floating notices, which the same conditions clear, are
// tavoFloatingNotices.h.)
//
// This is the menu layer's stand-in until menus are built (menu items are
// tavoMenuItem.h's). The setters are what the real layer will update: the
// focus moves (`setFocusedMenuItem`, null = no focus). `menuFocusReset`
// forgets all of it.
//
//   tool-tip    the text of the tool-tip on screen: the mouse update empties
//               it at its start and sets it while a tool-tip is up, so it is
//               non-empty exactly in frames that show one
//   hover       whether the item under the mouse has press or press-alt
//               lines (the mouse is over something clickable); cleared at
//               the start of every mouse update
//   stats row   the first row the stats list shows, set by the stats
//               screen's scrolling and read by the stat readouts
//
// Main thread only.

#include <cstdint>
#include <string>

class CMenuItem;   // tavoMenuItem.h

CMenuItem* getFocusedMenuItem();
void       setFocusedMenuItem(CMenuItem* item);

// Tool-tip text, hover flag and the stats list's first row.
const std::string& activeToolTipText();
void       setActiveToolTipText(const char* text);   // null empties it
bool       mouseOverClickable();
void       setMouseOverClickable(bool clickable);
int        statsFirstRow();
void       setStatsFirstRow(int row);

void       menuFocusReset();

// The mouse wheel, from the input layer: the item under the cursor scrolls
// (delta +1 a notch down, -1 up).
void       menuMouseWheel(int delta);
