#pragma once
// Item predicates and tree setters the layout and draw code use.
//
//   conditionalValue(value)   0 without a symbol; else the value for true
//                             while the symbol is true (a missing symbol
//                             counts as true), the other otherwise
//   isItemDisabled(item)      the disabled flag, `DisabledSym` true or
//                             `DisabledSymInv` not true
//   isItemHidden(item)        the hidden flag and the item's hidden checks
//   itemDisplaysAsFocused     shown focused, or `DisplayAsFocusedIfParentFocused`
//                             with a parent that displays as focused
//   isItemPressed(item)       pressed in this or the previous frame (with a
//                             pressed rectangle), or through its parent
//   effectiveScale(item)      the average scale, times the focused one
//                             while the item displays as focused
//   canDrawChildren(item)     false only with `NoDrawChildrenOnMissingTexture`
//                             and no material
//   bindItemMaterial(item)    applies the alpha-test symbol, binds
//   setFadeInTree / setFadeOutTree(item, seconds)
//                             the fade on the item, its subtree and its
//                             sub-items
//
// Main thread only.

#include "TavoEngine/menus/tavoMenuItem.h"

float conditionalValue(const MenuSymCondValue& value);
bool  isItemDisabled(const CMenuItem* item);
bool  isItemHidden(const CMenuItem* item);
bool  itemDisplaysAsFocused(const CMenuItem* item);
bool  isItemPressed(const CMenuItem* item);
float effectiveScale(const CMenuItem* item);
bool  canDrawChildren(const CMenuItem* item);
void  bindItemMaterial(CMenuItem* item);
void  setFadeInTree(CMenuItem* item, float seconds);
void  setFadeOutTree(CMenuItem* item, float seconds);
