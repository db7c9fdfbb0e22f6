#pragma once
// Render callbacks: the named draw functions a menu item's `RenderCB`
// selects (text, panes, sliced boxes, readouts), keyed by the lower-case
// name hash of the name.
//
//   drawRenderCallback(name hash, x, y, block) -> bool
//       draws the block with the named callback and returns true; false at
//       once for a name that is not in the table (the item draw then offers
//       the name to the game's own callbacks). (x, y) is the item's draw
//       position in screen pixels, y downwards.
//
// The table is empty for now: every name answers false.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/menus/tavoMenuItem.h"

bool drawRenderCallback(uint32_t nameHash, float x, float y, MenuTextBlock& block);
