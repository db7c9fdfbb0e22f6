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
// The sets come from "data/gameScripts/MenuAutoSizers.txt" (console
// script lines):
//   Set <name> {                      begins a set
//   add x1 y1 w1 h1 x2 y2 w2 h2       a normal and a focused rectangle
//   sizeXMod <value>                  the margin
//   }                                 ends the set
// Other lines are reported and skipped; a second set of a name already
// read is dropped (the first definition wins).
//
//   loadMenuAutoSizers()              reads the file into the map; false
//                                     when it cannot be opened
//   menuAutoSizerApply(name hash, text width, list, rectangle in/out)
//       0 does nothing; the first call loads the file (once, found or
//       not); an unknown set does nothing; else `autoSizerPick`
//
// `addAutoSizerSet` puts a set into the map directly (tests).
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
bool                  loadMenuAutoSizers();
bool                  menuAutoSizerApply(uint32_t nameHash, float textWidth, int list, MenuRect& rect);
void                  addAutoSizerSet(const CMenuAutoSizer& set);   // replaces a set of the same hash
void                  autoSizerSetsResetForTest();                  // empty, not loaded
