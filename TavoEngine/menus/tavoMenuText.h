#pragma once
// Menu text: drawing a `MenuTextBlock` (tavoMenuItem.h) as 8-bit text, and
// the layout rules the localised text (tavoLocalizedText.h) shares.
//
// A block is rebuilt by the item code for every draw; the drawing code
// reads it and writes back only the fitted scale (`/fitX`). Its flags word
// holds the RenderCB flags (kMenuFlag...); a callback may add bits for one
// draw.
//
// `drawMenuText` (x, y, block, flags), (x, y) in screen pixels, y down:
//   1. font: `getFont` of the block's font id;
//   2. text: the block's text, or the value of its symbol when the symbol
//      name is set and the symbol exists; with a symbol name (found or not)
//      the text gets thousands separators unless `/noCommaSep` (only an
//      integer of magnitude 1000 or more changes);
//   3. `/embeddedSymCheck` expands references (`symExpand`); `/allCaps`
//      upper-cases a-z;
//   4. typewriter reveal: when the float symbol exists, the frame time is
//      added to it and the budget is rate x value glyphs and blanks;
//      nothing is drawn while it is below 1. Every copy of a line is drawn
//      with the same budget; what the text itself leaves goes to the next
//      line;
//   5. multi-line blocks wrap with `wrapTextNarrow` to the box width and
//      draw line under line (line height + the line spacing); with
//      JustifyYCenterMultiLine the first line moves down by lines x (box
//      height - line height) / 2;
//   6. single-line blocks are placed vertically in the box (centre, or
//      bottom), set the item's mouse zone unless `/nmi` (the box, or the
//      text with `/useTextWidthForMIZone`) and with `/withMetrics` publish
//      the width in "_tdx_" (integer part of width / scale X, plus 10 when
//      positive);
//   7. copies first, in black with the block's alpha and without colour
//      tags: a shadow at (+s, +s) with `/shadowed`, else with `/outlined`
//      four diagonal copies (and four on the axes with `/outlined8x`).
//
// Horizontal placement (`menuTextX`): left x, centre x + (box - w) / 2,
// right x + box - w but never left of x. `/fitX` shrinks the scale of a
// left or centred line wider than the box to the box width and stores the
// reduced scale in the block.
//
// Shared values: shadow offset s = the HUD text scale (1 up to 1280 pixels
// wide, else 2); line spacing 2 x screen height / canvas height; the frame
// time is the measured length of the last frame (`clockDt`).
//
// The draw log: when switched on (tests) every text run and box piece the
// menu drawing hands on is recorded as well as drawn.
//
// Main thread only, during the frame's draw.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/menus/tavoMenuItem.h"

class CFont;

void  drawMenuText(float x, float y, MenuTextBlock& block, int32_t flags);

// Shared values.
float menuTextShadowOffset();
float menuTextLineSpacing();          // 2 x screen height / canvas height
float menuScreenToCanvas();           // screen height / canvas height
float menuFrameTime();

// Horizontal placement of a line of width w (possibly shrunk by `/fitX`:
// w, h and scale are then updated and the block's fitted scale set).
float menuTextX(float x, MenuTextBlock& block, int32_t flags, float& w, float& h, float& scale);

// The reveal budget of the block: false when the block has no reveal (no
// float symbol); else advances the float symbol by the frame time and
// gives the budget.
bool  menuTextRevealBudget(const MenuTextBlock& block, int& budget);

// One text run with its copies (step 7), 8-bit or 16-bit; the budget (null
// without a reveal) is consumed by the text itself.
void  drawMenuTextCopies(CFont* font, float x, float y, const char* text, float scale,
                         const MenuTextBlock& block, int32_t flags, float alpha, int* budget);
void  drawMenuTextCopiesW(CFont* font, float x, float y, const char16_t* text, float scale,
                          const MenuTextBlock& block, int32_t flags, float alpha, int* budget,
                          float maxWidth);

// Widening of 8-bit text: each byte becomes the code of the same value.
std::u16string widenText(const char* text);
std::u16string widenText(const std::string& text);

// --- The draw log ------------------------------------------------------
struct MenuTextRun {
    float          x = 0.0f, y = 0.0f;
    std::u16string text;
    float          scale = 1.0f;
    Vec3           rgb = {0, 0, 0};
    float          alpha = 0.0f;
    bool           noColour = false;
    int            budgetIn = -1;      // -1: no budget
    int            budgetOut = -1;
    float          maxWidth = 0.0f;
    // The run's own size as the font measures it at its scale, the width
    // of the draw area its item gave it (0: none) and that item.
    float             width = 0.0f, height = 0.0f;
    float             boxWidth = 0.0f;
    const CMenuItem*  item = nullptr;
};
struct MenuBoxPiece {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;   // screen pixels, y down
    Vec4  uv = {0, 0, 0, 0};
    Vec3  rgb = {0, 0, 0};
    float alpha = 0.0f;
};
// An item's own textured quad as drawn (not a fully transparent one), its
// rectangle on the screen.
struct MenuItemPlaced {
    const CMenuItem* item = nullptr;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;   // screen pixels, y down
};
struct CMenuDrawLog {
    std::vector<MenuTextRun>    runs;
    std::vector<MenuBoxPiece>   pieces;
    std::vector<MenuItemPlaced> items;
};
bool                menuDrawLogging();
void                setMenuDrawLogging(bool on);   // off: nothing recorded (the default)
CMenuDrawLog&       menuDrawLog();
void                noteMenuBoxPiece(const MenuBoxPiece& piece);
