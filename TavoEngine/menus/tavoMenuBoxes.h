#pragma once
// Sliced boxes: buttons, bars, tool-tip bubbles and panels drawn from one
// texture cut into three or nine pieces, so that corners keep their size
// while edges and centres stretch.
//
// The pieces are the item's nine texture rectangles, in this order:
//   0 CoordsStart, 1 CoordsMid, 2 CoordsEnd,
//   3 CoordsStartFocused, 4 CoordsMidFocused, 5 CoordsEndFocused,
//   6 CoordsStartDisabled, 7 CoordsMidDisabled, 8 CoordsEndDisabled.
// Three-piece boxes take one row by the item's state: 6-8 while disabled,
// else 3-5 while it shows as focused, else 0-2. Nine-piece boxes use all
// nine as a grid (corner 0, centre 4) whatever the state.
//
// A piece of rectangle (x, y, w, h) samples u from (x + 0.5) / texture
// width to (x + w + 0.5) / texture width, v likewise. Pieces are drawn left
// to right, top to bottom from (x, y) (screen pixels, y down), each after
// `bindItemMaterial`, as one quad of the 2-D views (y up) with the block's
// alpha. A piece is (rectangle size + the column's or row's extra) x its
// scale. Afterwards an item that takes mouse input gets the drawn box as
// its mouse rectangle, and its drawn width is set. k below is screen
// height / canvas height; U, V the box in canvas pixels (box / scale).
//
//   drawBox1x3        one column of the state row's pieces, k wide; the
//                     middle one stretched to the box height (white)
//   drawBox3x3        the grid filling the box (the block's box colour);
//                     nothing when U <= 0; only the first column, exactly
//                     U wide, when U is not more than the corner width
//   drawBox3x3Inset   the grid with a fixed-size centre: the free width L
//                     (U less the widths of rectangles 8, 0 and 4) goes a
//                     (special position X) left of the centre and 1 - a
//                     right of it; rows likewise with special position Y
//   drawTextBox3x1    three pieces sized around the block's localised text
//                     (k high, or as a bubble of ceil(w x 1.6 / box width)
//                     lines with multi-line set), then the text
//   drawTextBox3x3    nine pieces around the text (as a bubble with
//                     multi-line set: the wrapped text's widest line and
//                     height), then the text
// The text boxes draw nothing and answer false when the key has no text. A
// box width of 0 or less counts as one line in a bubble.
//
// Main thread only, during the frame's draw.

#include <cstdint>

#include "TavoEngine/menus/tavoMenuItem.h"

void drawBox1x3(float x, float y, MenuTextBlock& block);
void drawBox3x3(float x, float y, MenuTextBlock& block);
void drawBox3x3Inset(float x, float y, MenuTextBlock& block);
bool drawTextBox3x1(float x, float y, MenuTextBlock& block, int32_t flags);
bool drawTextBox3x3(float x, float y, MenuTextBlock& block, int32_t flags);

// The item's piece rectangle 0..8 (an empty rectangle outside).
MenuRect menuPieceRect(const CMenuItem& item, int index);
