/*
 * Draws menu backgrounds from up to nine rectangles of an item's texture, and for the text boxes
 * the localised text on top. The box functions describe their pieces in a Grid, and drawGrid turns
 * it into quads, sets the mouse zone and records the drawn width. In the one-row and one-column
 * boxes the item's state selects three of the rectangles; in the nine-piece boxes the same
 * rectangles form the frame whatever the state. The text boxes measure first, size the frame from
 * that and draw the text last.
 */
#include "TavoEngine/menus/tavoMenuBoxes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// One box: which rectangles, how many columns and rows, and per column
// and row the extra size and the scale.
struct Grid {
    // Piece numbers for menuPieceRect, row after row with a stride of `columns`, so a one-column
    // grid uses slots 0 to 2.
    int   rects[9]     = {};
    int   columns      = 3;
    int   rows         = 3;
    // Added to the piece's size before the scale: (size + extra) x scale. With scale 1 the extra
    // is therefore in screen pixels.
    float colExtra[3]  = {};
    float colScale[3]  = {1, 1, 1};
    float rowExtra[3]  = {};
    float rowScale[3]  = {1, 1, 1};
    Vec3  rgb          = {1, 1, 1};
};

void screenSize(float& width, float& height) {
    int w = 0, h = 0;
    getScreenSize(w, h);
    width  = static_cast<float>(w);
    height = static_cast<float>(h);
}

// At most hi, then at least lo (lo wins when the range is empty).
float clampTo(float v, float lo, float hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// The first rectangle of the row the item's state picks.
int stateRow(const CMenuItem& item) {
    // Tested before focus, so a disabled item looks disabled even while focused.
    if (isItemDisabled(&item))
        return 6;
    if (item.DisplaysAsFocused())
        return 3;
    return 0;
}

// Lays the pieces out from (x, y), left to right and top to bottom. Without an item there is no
// texture or mouse zone to use, and nothing is drawn.
void drawGrid(float x, float y, MenuTextBlock& block, const Grid& grid) {
    CMenuItem* item = block.item;
    if (item == nullptr)
        return;
    float sw = 0.0f, sh = 0.0f;
    screenSize(sw, sh);
    const CTexture* texture = item->texture;
    const float iw = texture != nullptr ? texture->invWidth : 0.0f;
    const float ih = texture != nullptr ? texture->invHeight : 0.0f;

    float right = x, bottom = y;
    float top   = y;
    for (int r = 0; r < grid.rows; ++r) {
        float left = x;
        float rowHeight = 0.0f;
        for (int c = 0; c < grid.columns; ++c) {
            const MenuRect rect = menuPieceRect(*item, grid.rects[r * grid.columns + c]);
            const float    pw   = (rect.w + grid.colExtra[c]) * grid.colScale[c];
            const float    ph   = (rect.h + grid.rowExtra[r]) * grid.rowScale[r];
            // The first column sets the row's step; a taller piece further right does not push the
            // next row down.
            if (c == 0)
                rowHeight = ph;
            // Both edges move by half a texel, so the span stays rect.w texels: x 10 and width 16
            // at invWidth 1/64 give 10.5/64 to 26.5/64.
            const Vec4 uv = {(rect.x + 0.5f) * iw, (rect.y + 0.5f) * ih, (rect.x + rect.w + 0.5f) * iw,
                             (rect.y + rect.h + 0.5f) * ih};
            bindItemMaterial(item);
            // Menu y runs down and quad y runs up: on a screen 1080 high, a piece at top 100 and
            // 20 high spans 960 to 980.
            addQuad(Vec3{left, sh - (top + ph), 0.0f}, Vec3{left + pw, sh - top, 0.0f}, grid.rgb, block.alpha, uv);
            noteMenuBoxPiece({left, top, left + pw, top + ph, uv, grid.rgb, block.alpha});
            left += pw;
            right  = left;
            bottom = top + ph;
        }
        top += rowHeight;
    }
    if (item->MouseInteract != 0)
        setMouseRect(item, x, y, right, bottom);
    item->drawWidth = right - x;
}

// The nine-piece grids of the two plain boxes; false when nothing is drawn.
bool nineGrid(const MenuTextBlock& block, bool inset, Grid& grid) {
    // The scales are divisors just below, so zero or negative ones end here.
    if (block.item == nullptr || block.scaleX <= 0.0f || block.scaleY <= 0.0f)
        return false;
    const CMenuItem& item = *block.item;
    // The box size before scaling: a block 300 wide at scale 2 gives U = 150. The pieces are
    // scaled back up in drawGrid.
    const float U = block.width / block.scaleX;
    const float V = block.height / block.scaleY;
    if (U <= 0.0f)
        return false;
    const MenuRect corner = menuPieceRect(item, 0);
    const MenuRect centre = menuPieceRect(item, 4);
    // The centre keeps its size and the spare space is split between the outer pieces by the
    // special position. With U 200, outer pieces of 20, a centre of 40 and a = 0.25, L is 120 and
    // the columns become 50, 40 and 110.
    if (inset) {
        const MenuRect last = menuPieceRect(item, 8);
        const float    L = U - (last.w + corner.w + centre.w);
        const float    M = V - (last.h + corner.h + centre.h);
        const float    a = block.specialPosX, b = block.specialPosY;
        grid.colExtra[0] = a * L;
        grid.colExtra[2] = (1.0f - a) * L;
        grid.rowExtra[0] = b * M;
        grid.rowExtra[2] = (1.0f - b) * M;
    } else {
        // Here the centre takes all the spare space: U 200 with corners of 20 and a centre of 40
        // adds 120, giving 20, 160 and 20. This counts the right column as wide as the left.
        grid.colExtra[1] = U - (2.0f * corner.w + centre.w);
        grid.rowExtra[1] = V - (2.0f * corner.h + centre.h);
    }
    for (int i = 0; i < 3; ++i) {
        grid.colScale[i] = block.scaleX;
        grid.rowScale[i] = block.scaleY;
    }
    grid.rgb = block.itemColor;
    if (U <= corner.w) {
        // Narrower than the corner: one column, exactly as wide as the box.
        grid.columns = 1;
        grid.rects[0] = 0;
        grid.rects[1] = 3;
        grid.rects[2] = 6;
        // A box of U 12 with a corner of 20 gets an extra of -8, which brings the column down to
        // 12.
        if (U < corner.w)
            grid.colExtra[0] = U - corner.w;
    } else {
        for (int i = 0; i < 9; ++i) grid.rects[i] = i;
    }
    return true;
}

// The text is capitalised before measuring, so that the box fits the letters that are drawn.
// Characters outside a-z stay.
void upperCaseW(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
}

// Lines a bubble of text width w assumes in the box; one line in a box
// without width.
float bubbleLines(float w, float factor, float boxWidth) {
    return boxWidth > 0.0f ? std::ceil(w * factor / boxWidth) : 1.0f;
}

}  // namespace

// Numbers run by state, then by start, mid and end, which is why stateRow returns 0, 3 or 6. Read
// as a 3x3 grid, the focused rectangles are the middle row and the disabled ones the bottom row.
// Other numbers give a default rectangle.
MenuRect menuPieceRect(const CMenuItem& item, int index) {
    switch (index) {
    case 0: return item.CoordsStart;
    case 1: return item.CoordsMid;
    case 2: return item.CoordsEnd;
    case 3: return item.CoordsStartFocused;
    case 4: return item.CoordsMidFocused;
    case 5: return item.CoordsEndFocused;
    case 6: return item.CoordsStartDisabled;
    case 7: return item.CoordsMidDisabled;
    case 8: return item.CoordsEndDisabled;
    default: return MenuRect();
    }
}

void drawBox1x3(float x, float y, MenuTextBlock& block) {
    if (block.item == nullptr)
        return;
    const float k    = menuScreenToCanvas();
    const int   base = stateRow(*block.item);
    Grid grid;
    grid.columns = 1;
    grid.rows    = 3;
    for (int i = 0; i < 3; ++i) grid.rects[i] = base + i;
    grid.colScale[0] = k;
    // The middle row has scale 1, so this extra is in screen pixels. With a block height of 100,
    // pieces 16 high and k = 0.5, the rows are 8, 108 and 8 high.
    grid.rowExtra[1] = block.height - menuPieceRect(*block.item, base).h * k;
    grid.rowScale[0] = k;
    grid.rowScale[1] = 1.0f;
    grid.rowScale[2] = k;
    drawGrid(x, y, block, grid);
}

void drawBox3x3(float x, float y, MenuTextBlock& block) {
    Grid grid;
    if (nineGrid(block, false, grid))
        drawGrid(x, y, block, grid);
}

void drawBox3x3Inset(float x, float y, MenuTextBlock& block) {
    Grid grid;
    if (nineGrid(block, true, grid))
        drawGrid(x, y, block, grid);
}

// Draws a one-row box sized to its text. Nothing is drawn and the result is false when the key has
// no text; a block without an item gets its text but no box.
bool drawTextBox3x1(float x, float y, MenuTextBlock& block, int32_t flags) {
    std::u16string text;
    if (!localizedTextOf(block, flags, false, text))
        return false;
    if ((flags & kMenuFlagAllCaps) != 0)
        upperCaseW(text);
    float  scale = block.textScale;
    CFont* font  = getFont(block.font, &scale);
    float  w = 0.0f, h = 0.0f;
    if (font != nullptr)
        font->MeasureTextW(text.c_str(), scale, w, h);
    if (block.item == nullptr)
        return drawLocalizedText(x, y, block, flags | kMenuFlagNmi);

    float sw = 0.0f, sh = 0.0f;
    screenSize(sw, sh);
    const float    k     = menuScreenToCanvas();
    const int      base  = stateRow(*block.item);
    const MenuRect first = menuPieceRect(*block.item, base);
    const bool     multi = block.boolArg != 0;
    float q = 1.0f;
    if (multi) {
        const float lines = bubbleLines(w, 1.6f, block.width);
        // The single row is stretched to hold the assumed lines. A text 500 wide in a box of 300
        // gives ceil(800 / 300) = 3 lines; with h = 20 and a piece 42 high, q = 3 x 28 / 42 = 2.
        q = std::max(lines * (h + 8.0f) / first.h, 0.8f);
        w = std::min(w, block.width);
        // The lower limit wins in clampTo, so a box wider than the screen starts at the left edge.
        x = clampTo(x, 0.0f, sw - w);
        y = clampTo(y, 0.0f, sh - first.h * q);
    }
    Grid grid;
    grid.rows = 1;
    for (int i = 0; i < 3; ++i) grid.rects[i] = base + i;
    // For a text 200 wide, pieces of 16 and k = 0.5 the columns are 8, 208 and 8. The text starts
    // after the first 8 and ends at 208, before the last piece at 216.
    grid.colExtra[1] = w - first.w * k;
    grid.colScale[0] = k;
    grid.colScale[1] = 1.0f;
    grid.colScale[2] = k;
    grid.rowScale[0] = k * q;
    drawGrid(x, y, block, grid);

    const float bottom = y + first.h * k * q;
    // A single line is centred in the row; several lines start half a measured text height below
    // the top.
    const float textY  = multi ? y + h * 0.5f : y + (bottom - y - h) * 0.5f;
    // The nmi flag leaves out the text's own mouse zone, so the zone drawGrid set for the whole
    // box stays.
    drawLocalizedText(x + first.w * k, textY, block, flags | kMenuFlagNmi);
    return true;
}

bool drawTextBox3x3(float x, float y, MenuTextBlock& block, int32_t flags) {
    const uint32_t key = localizedKeyOf(block);
    // Stored in the block so that the text draw at the end uses the same wrap cache entry the
    // frame was sized from.
    block.cacheKey = static_cast<int32_t>(key);
    std::u16string text;
    if (!getLocalizedString(key, text))
        return false;
    // Expanded symbols can give different text under the same key, so the cached lines are
    // replaced before they are used for sizing.
    if (symExpandWide(text))
        wrapToCache(text, key, block);
    float  scale = block.textScale;
    CFont* font  = getFont(block.font, &scale);
    float  textW = 0.0f, textH = 0.0f;
    if (font != nullptr)
        font->MeasureTextW(text.c_str(), scale, textW, textH);
    if (block.item == nullptr)
        return drawLocalizedText(x, y, block, flags | kMenuFlagNmi);

    float sw = 0.0f, sh = 0.0f;
    screenSize(sw, sh);
    const float    k      = menuScreenToCanvas();
    const MenuRect corner = menuPieceRect(*block.item, 0);
    const MenuRect centre = menuPieceRect(*block.item, 4);
    const bool     multi  = block.boolArg != 0;
    float w = textW, h = textH;
    bool  pieces = true;
    if (multi) {
        const float   u       = corner.h * k * 2.0f;
        CWrappedText* wrapped = findWrapCache(key);
        // Key 0 means no cache entry, so such a text goes to the estimate below.
        if (wrapped == nullptr && key != 0)
            wrapped = &wrapToCache(text, key, block);
        if (wrapped != nullptr) {
            // With corners 20 high, k = 1, a widest line of 180 and a wrapped height of 60, u is
            // 40, w is 186 and h is 16 + 60 = 76.
            w = wrapped->widest + 6.0f;
            h = u * 0.4f + wrapped->height;
        } else {
            const float lines = bubbleLines(w, 1.1f, block.width);
            h      = std::max(lines * u, u + 2.0f);
            w      = std::min(w, block.width);
            // Without wrapped lines no frame is drawn; the estimated w and h then serve only to
            // keep the text on the screen.
            pieces = false;
        }
        // Keeps a margin of 4 pixels: on a screen 1280 wide, with a scaled corner of 16 and w =
        // 186, x is at most 1280 - 206 = 1074.
        x = clampTo(x, 4.0f, sw - (corner.w * k + w + 4.0f));
        y = clampTo(y, 4.0f, sh - std::max(h + 8.0f, corner.h * 2.0f + 4.0f));
    }
    float bottom = y + h;
    if (pieces) {
        Grid grid;
        for (int i = 0; i < 9; ++i) grid.rects[i] = i;
        // The centre column comes out exactly w wide, with the scaled corners added on both sides.
        grid.colExtra[1] = w - centre.w;
        grid.colScale[0] = k;
        grid.colScale[2] = k;
        // The middle row becomes h less one scaled corner: h = 76 with corners of 20 gives rows of
        // 20, 56 and 20.
        grid.rowExtra[1] = h - (centre.h + corner.h * k);
        grid.rowScale[0] = k;
        grid.rowScale[2] = k;
        grid.rgb = block.itemColor;
        drawGrid(x, y, block, grid);
        // Repeats the row heights drawGrid uses, and must change with them, or a single line is no
        // longer centred.
        bottom = y + corner.h * k + (centre.h + grid.rowExtra[1]) + menuPieceRect(*block.item, 6).h * k;
    }
    const float textY = y + 4.0f + (multi ? textH * 0.5f : (bottom - y - h) * 0.5f);
    drawLocalizedText(x + corner.w * k + 4.0f, textY, block, flags | kMenuFlagNmi);
    return true;
}
