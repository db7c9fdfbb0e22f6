#pragma once
// The item operations the menu drawing code calls while it draws one item.
//
//   setMouseRect (item, x0, y0, x1, y1)
//       the item's mouse rectangle := the given rectangle (screen pixels,
//       y down) plus its zone expansion (`MouseInteractZoneExpand`, left,
//       top, right, bottom) scaled by screen height / canvas height
//   isItemDisabled (item)
//       the disabled flag; or `DisabledSym` set and that symbol true under
//       the symbol table's truth test (a missing symbol counts as true); or
//       `DisabledSymInv` set and that symbol not true
//   bindItemMaterial (item)
//       with an alpha-test symbol: flushes the quad batch and sets the
//       float symbol's value (1 when missing) as the material's alpha
//       reference; then binds the item's material (none: nothing bound)
//
// `CMenuItem::DisplaysAsFocused` (tavoMenuItem.h) is defined beside them:
// the item holds the focus (its focused flag, or it is the focused item),
// or it shows as focused with its parent (`DisplayAsFocusedIfParentFocused`
// up the parent chain).
//
// Main thread only.

class CMenuItem;

void setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1);
bool isItemDisabled(const CMenuItem* item);
void bindItemMaterial(CMenuItem* item);
