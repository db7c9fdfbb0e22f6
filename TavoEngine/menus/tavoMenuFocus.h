#pragma once
// Menu focus: what console conditions ask of the menu layer.
//
//   focus     the focus id (`getFocusId`, tavoMenuServices.h); the focused
//             item is the first item of the loaded menus whose `Focus`
//             equals it (`getFocusedMenuItem`, tavoMenuTree.h), or null
//             when none does; `isFocusedItemEditable` tells whether that
//             item takes typed text
//
// (Floating notices, which the same conditions clear, are
// tavoFloatingNotices.h.)
//
// The state below is what the mouse update keeps; `menuFocusReset`
// forgets it.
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

CMenuItem* getFocusedMenuItem();          // tavoMenuTree.cpp
bool       isFocusedItemEditable();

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
