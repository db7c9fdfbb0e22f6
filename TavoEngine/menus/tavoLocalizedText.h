#pragma once
// Localised rich text, the wrap cache and the scrolling text panes.
//
// `drawLocalizedText` (x, y, block, flags) draws 16-bit text from the
// localisation table (tavoLocalization.h):
//   1. the key: the block's key hash, else the exact name hash of its text
//      (the value of its symbol when the symbol name is set and exists);
//   2. no text for the key: nothing drawn, false;
//   3. symbol names 2 and 3 append: a symbol's value (thousands separators
//      unless `/noCommaSep`), else the name's own localised text, else
//      "<Ref_NA>";
//   4. `symExpandWide`, then `/allCaps` (a-z only);
//   5. the typewriter reveal of the 8-bit text (tavoMenuText.h);
//   6. multi-line blocks: the lines of the wrap cache entry of the block's
//      cache key (or of "/cache" name), wrapped and stored when absent, or
//      wrapped for this draw without a key. Line spacing (3 with `/mlo1`,
//      else 2, plus 2 with `/mlo2`) x screen height / canvas height. With a
//      clip (any of its four values set) the offset starts at the clip's
//      current scroll; lines more than the fade margin (25 pixels, 8 in a
//      box below 150 high) outside the box are skipped, lines partly out
//      fade. An int argument v > 0 draws at most v lines from max(0, lines
//      - scroll skip - v). "/posFS" name receives the scroll fraction
//      (-current - max) / (height - min - max), 0 when that height is not
//      positive;
//   7. single-line blocks: placed as 8-bit text, drawn at most the box
//      width wide; the mouse zone (unless `/nmi`) is the box at the text.
//
// The wrap cache maps a 32-bit key to a `CWrappedText` (lines, the widest
// line's width, the height: sum of line height + 2 x screen height /
// canvas height). Entries are replaced, never removed singly;
// `invalidateTextCaches` (a language change, a resolution change) empties
// it, marks the four chat windows for a new layout and the FAQ and patch-
// notes pages changed (tavoTextPages.h), and forgets the scrollable pane's key, so every pane
// lays its content out again on its next draw.
//
// Scroll panes (`updateScrollPane`): position p in the float symbol (1 the
// newest lines, 0 the oldest), total t lines (the cached wrap, else the
// given count), v visible (the int argument). t - v <= 0: the hidden symbol
// is "1" and nothing is skipped; else skip = int((1 - p) x (t - v)) and the
// hidden symbol is "0".
//
// The pane callbacks (FAQ, patch notes, the scrollable pane, the four chat
// panes) put their content into the cache under their key when their
// source reports a change, update the scroll state and draw the block. The
// block's text is a localisation key shown until the cache holds content.
//
// Main thread only, during the frame's draw.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"

struct CWrappedText {
    std::vector<std::u16string> lines;
    float                       widest = 0.0f;
    float                       height = 0.0f;
};

bool          drawLocalizedText(float x, float y, MenuTextBlock& block, int32_t flags);

// The wrap cache.
CWrappedText& wrapToCache(const std::u16string& text, uint32_t key, const MenuTextBlock& block);
CWrappedText* findWrapCache(uint32_t key);
void          invalidateTextCaches();
int           textCacheInvalidations();          // calls so far
size_t        wrapCacheSize();

// Scroll panes.
void          updateScrollPane(const char* positionSymbol, MenuTextBlock& block, float defaultPosition,
                               const char* hiddenSymbol, uint32_t key, int lineCount);

// The pane callbacks.
bool          drawFaqPane(float x, float y, MenuTextBlock& block);
bool          drawPatchNotesPane(float x, float y, MenuTextBlock& block);
bool          drawScrollablePane(float x, float y, MenuTextBlock& block);
bool          drawChatPane(int window, float x, float y, MenuTextBlock& block);

// The scrollable pane's remembered key (0: build on the next draw);
// "gameui clearScrollableDrawHashes" forgets it.
uint32_t      scrollableDrawKey();
void          clearScrollableDrawKey();

// The key of a block (step 1) and its text with the appended symbols
// (step 3); false when the key has no text.
uint32_t      localizedKeyOf(const MenuTextBlock& block);
bool          localizedTextOf(const MenuTextBlock& block, int32_t flags, bool withSymbol3, std::u16string& out);

// Tests: cache emptied, key forgotten, the call count 0.
void          localizedTextResetForTest();
