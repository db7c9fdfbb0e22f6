#pragma once
// The item operations the menu drawing code calls while it draws one item.
//
//   setMouseRect (item, x0, y0, x1, y1)
//       the item's mouse rectangle := the given rectangle (screen pixels,
//       y down) grown by its zone expansion (`MouseInteractZoneExpand`:
//       left, top, right, bottom) scaled by screen height / canvas height
//
// `CMenuItem::DisplaysAsFocused` (tavoMenuItem.h) is defined beside it:
// the item holds the focus (its focused flag, or it is the focused item),
// or it shows as focused with its parent (`DisplayAsFocusedIfParentFocused`
// up the parent chain). The item state's `itemDisplaysAsFocused` asks it.
// `isItemDisabled` and `bindItemMaterial` are the item state's
// (tavoMenuItemState.h).
//
// Main thread only.

class CMenuItem;

void setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1);
