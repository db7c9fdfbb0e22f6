#pragma once
// Auto-sizers: sets of texture rectangles of one look in several widths,
// from which an item whose `AutoSizing` names the set picks the narrowest
// one its text fits.
//
// A set (`CMenuAutoSizer`) has two lists of rectangles (x, y, width,
// height in texture pixels): list 0 for the normal look, list 2 for the
// focused one; and `sizeXMod`, the margin added to a text's width.
//
//   autoSizerPick(set, text width, list, rectangle in/out) -> bool
//       false for another list or an empty list; else the rectangle of the
//       smallest width that is at least text width + sizeXMod (the first
//       of equal ones), or, when none is wide enough, the widest (width
//       above 0, the first of equal ones); true
//   findAutoSizerSet(name hash)   the set of that case-folded name hash,
//                                 or null
//
// The sets come from "data/gameScripts/MenuAutoSizers.txt". Until that
// file is read here the map is a stand-in filled through `addAutoSizerSet`
// (tests).
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"

struct CMenuAutoSizer {
    uint32_t              nameHash = 0;    // nameHashNoCase of the set's name
    float                 sizeXMod = 0.0f;
    std::vector<MenuRect> normal;          // list 0
    std::vector<MenuRect> focused;         // list 2
};

bool                  autoSizerPick(const CMenuAutoSizer& set, float textWidth, int list, MenuRect& rect);
const CMenuAutoSizer* findAutoSizerSet(uint32_t nameHash);
void                  addAutoSizerSet(const CMenuAutoSizer& set);   // replaces a set of the same hash
void                  autoSizerSetsResetForTest();
