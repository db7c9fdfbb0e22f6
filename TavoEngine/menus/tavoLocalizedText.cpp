/*
 * Draws localised menu text and the scrolling FAQ, patch notes, chat and general panes. A block is
 * resolved to a key and its text, symbols are expanded, and the result is drawn as one line or
 * wrapped into several. Wrapped lines are kept in a cache by key. A pane first refreshes its cache
 * entry if its content changed, then works out its scroll position from the cached line count, and
 * last draws through drawLocalizedText, so that order matters. Invalidation drops the cache and
 * marks the pane contents for rebuilding.
 */
#include "TavoEngine/menus/tavoLocalizedText.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// References to entries stay valid while other keys are added, since map nodes do not move, but
// end when the cache is cleared.
std::map<uint32_t, CWrappedText> g_cache;
// The key whose content drawScrollablePane built last; setting it to 0 makes the pane build again.
uint32_t                         g_scrollableKey = 0;
int                              g_invalidations = 0;

constexpr float kPosFsUncachedHeight = 200.0f;
constexpr float kFadeMargin          = 25.0f;
constexpr float kFadeMarginSmall     = 8.0f;
constexpr float kSmallBoxHeight      = 150.0f;

// "/cache" and "/posFS" of the options: keyword and value pairs.
struct PaneOptions {
    uint32_t cacheKey = 0;   // 0: none
    uint32_t posFs    = 0;   // 0: none
};

// Reads tokens two at a time, so "/cache A /posFS B" is handled at i = 0 and i = 2. A last keyword
// without a value is ignored, and a repeated keyword takes its last value.
PaneOptions readOptions(const std::string& options) {
    PaneOptions out;
    if (options.empty())
        return out;
    CConsoleArgs args(options);
    for (int i = 0; i + 1 < args.tokenCount; i += 2) {
        if (args.ArgIs(i, "/cache"))
            out.cacheKey = nameHashNoCase(args.Arg(i + 1));
        else if (args.ArgIs(i, "/posFS"))
            out.posFs = nameHashNoCase(args.Arg(i + 1));
    }
    return out;
}

void upperCaseW(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
}

// A symbol of that name wins over a localised text. Its value gets digit grouping unless the flag
// forbids it; when neither exists, "<Ref_NA>" shows the gap on screen. An empty name adds nothing.
void appendSymbolOrReference(const char* name, int32_t flags, std::u16string& out) {
    if (name[0] == '\0')
        return;
    std::string value;
    if (symGet(name, value)) {
        if ((flags & kMenuFlagNoCommaSep) == 0)
            groupDigitsInPlace(value);
        out += widenText(value);
        return;
    }
    std::u16string referenced;
    if (getLocalizedString(nameHash(name), referenced))
        out += referenced;
    else
        out += u"<Ref_NA>";
}

// Clears the old result first, so a missing font leaves no lines and a height of 0. Spacing is
// added after the last line too: three lines of 20 with spacing 4 give 72.
void wrapLines(const std::u16string& text, const MenuTextBlock& block, CWrappedText& out) {
    out.lines.clear();
    out.widest = 0.0f;
    out.height = 0.0f;
    float  scale = block.textScale;
    CFont* font  = getFont(block.font, &scale);
    if (font == nullptr)
        return;
    wrapText(*font, text.c_str(), scale, block.width, out.lines);
    const float spacing = menuTextLineSpacing();
    for (const std::u16string& line : out.lines) {
        float w = 0.0f, h = 0.0f;
        font->MeasureTextW(line.c_str(), scale, w, h);
        out.widest = std::max(out.widest, w);
        out.height += h + spacing;
    }
}

bool drawMultiLine(CFont* font, float scale, float x, float y, MenuTextBlock& block, int32_t flags,
                   const std::u16string& text, int* budget) {
    // The gap is 2 units, 3 with kMenuFlagMlo1, and 2 more with kMenuFlagMlo2, so from 2 to 5
    // before scaling to the canvas.
    const float spacing = static_cast<float>(((flags & kMenuFlagMlo1) != 0 ? 3 : 2) +
                                             ((flags & kMenuFlagMlo2) != 0 ? 2 : 0)) *
                          menuScreenToCanvas();
    const PaneOptions options = readOptions(block.options);
    // A "/cache" option takes precedence over the key that a pane put in the block.
    const uint32_t    key = options.cacheKey != 0 ? options.cacheKey : static_cast<uint32_t>(block.cacheKey);

    CWrappedText        local;
    const CWrappedText* wrapped = nullptr;
    float               height  = kPosFsUncachedHeight;
    if (key != 0) {
        // A cached entry is used without comparing its text with the one passed in. Code whose
        // text changes under the same key must call wrapToCache or invalidate first, or the old
        // lines stay on screen.
        wrapped = findWrapCache(key);
        if (wrapped == nullptr)
            wrapped = &wrapToCache(text, key, block);
        height = wrapped->height;
    } else {
        wrapLines(text, block, local);
        wrapped = &local;
    }

    const float* clip       = block.clip;
    // Four zeros mean no clipping. Otherwise clip[3] moves the first line, and a negative value
    // scrolls the content up.
    const bool   clipActive = clip[0] != 0.0f || clip[1] != 0.0f || clip[2] != 0.0f || clip[3] != 0.0f;
    float        offset     = clip[3];
    if (options.posFs != 0) {
        // A content no taller than the clip's extents has no scroll range.
        const float range = height - clip[0] - clip[1];
        // Publishes the scroll position as a fraction: height 500, clip[0] 100 and clip[1] 0 give
        // a range of 400, so clip[3] at -200 yields 0.5.
        floatSymSet(options.posFs, range > 0.0f ? (-clip[3] - clip[1]) / range : 0.0f);
    }
    const float fade = block.height < kSmallBoxHeight ? kFadeMarginSmall : kFadeMargin;

    const int n     = static_cast<int>(wrapped->lines.size());
    const int v     = block.intArg;
    const int skip  = block.scrollSkip;
    const int first = v == 0 ? 0 : std::max(0, n - skip - v);
    const int end   = v == 0 ? n : std::min(n, first + v);
    for (int i = first; i < end; ++i) {
        const std::u16string& line  = wrapped->lines[static_cast<size_t>(i)];
        float                 alpha = block.alpha;
        float                 lineScale = scale;
        float                 w = 0.0f, h = 0.0f;
        font->MeasureTextW(line.c_str(), lineScale, w, h);
        if (clipActive) {
            // Lines beyond the fade margin are not drawn but still advance the offset, so later
            // lines keep their place. Inside the margin alpha falls linearly: at offset -10 with a
            // fade of 25, 0.6 of it remains.
            if (offset < -fade || offset > block.height + fade) {
                offset += h + spacing;
                continue;
            }
            if (offset < 0.0f)
                alpha *= 1.0f - (-offset) / fade;
            else if (offset > block.height)
                alpha *= 1.0f - (offset - block.height) / fade;
        }
        const float lineX = menuTextX(x, block, flags, w, h, lineScale);
        if (i == first) {
            // Counts the unfilled rows of the window: 6 lines in a window of 10 leave 4, so bottom
            // alignment moves the text down 4 rows and centring 2. A full window gives 0.
            const float shift = static_cast<float>(skip + v + first - n) * (h + spacing);
            if (block.justifyVertical == 2)
                offset += shift * 0.5f;
            else if (block.justifyVertical == 4)
                offset += shift;
        }
        drawMenuTextCopiesW(font, lineX, y + offset, line.c_str(), lineScale, block, flags, alpha, budget, 0.0f);
        // The lines share one reveal budget, so drawing ends when it drops below 1. A null pointer
        // means the text is not being revealed gradually.
        if (budget != nullptr && *budget < 1)
            break;
        offset += h + spacing;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text of a block

uint32_t localizedKeyOf(const MenuTextBlock& block) {
    // A ready hash is used directly. Otherwise the block's text names the key, with the value of
    // the block's symbol read over it before hashing.
    if (block.keyHash != 0)
        return block.keyHash;
    std::string text = block.text;
    if (block.symbol[0] != '\0')
        symGet(block.symbol, text);
    return nameHash(text.c_str());
}

bool localizedTextOf(const MenuTextBlock& block, int32_t flags, bool withSymbol3, std::u16string& out) {
    out.clear();
    // Only the main key decides success; a missing symbol2 or symbol3 reference merely adds its
    // placeholder.
    if (!getLocalizedString(localizedKeyOf(block), out))
        return false;
    appendSymbolOrReference(block.symbol2, flags, out);
    if (withSymbol3)
        appendSymbolOrReference(block.symbol3, flags, out);
    return true;
}

// False means the key has no text. A missing font or an empty reveal budget draws nothing yet
// returns true.
bool drawLocalizedText(float x, float y, MenuTextBlock& block, int32_t flags) {
    std::u16string text;
    if (!localizedTextOf(block, flags, true, text))
        return false;
    // Symbols are expanded before the capitals are applied, so the inserted values are capitalised
    // too.
    symExpandWide(text);
    if ((flags & kMenuFlagAllCaps) != 0)
        upperCaseW(text);

    float  scale = block.textScale;
    CFont* font  = getFont(block.font, &scale);
    if (font == nullptr)
        return true;

    int        budget   = 0;
    const bool revealed = menuTextRevealBudget(block, budget);
    if (revealed && budget < 1)
        return true;
    int* budgetRef = revealed ? &budget : nullptr;

    if (block.boolArg != 0)
        return drawMultiLine(font, scale, x, y, block, flags, text, budgetRef);

    float w = 0.0f, h = 0.0f;
    font->MeasureTextW(text.c_str(), scale, w, h);
    const float textX = menuTextX(x, block, flags, w, h, scale);
    float       textY = y;
    // With y 100, a box height of 60 and a text height of 20, centring gives 120 and bottom
    // alignment 140.
    if (block.justifyVertical == 1 || block.justifyVertical == 2)
        textY = y + (block.height - h) * 0.5f;
    else if (block.justifyVertical == 4)
        textY = y + block.height - h;
    drawMenuTextCopiesW(font, textX, textY, text.c_str(), scale, block, flags, block.alpha, budgetRef, block.width);

    CMenuItem* item = block.item;
    if ((flags & kMenuFlagNmi) == 0 && item != nullptr && item->MouseInteract != 0)
        setMouseRect(item, textX, textY, textX + block.width, textY + block.height);
    return true;
}

// ---------------------------------------------------------------------------
// The wrap cache

CWrappedText& wrapToCache(const std::u16string& text, uint32_t key, const MenuTextBlock& block) {
    // Creates the entry or refills it in place. It is stored even when no font was found, so that
    // empty result is reused until the key is wrapped again or the cache is cleared.
    CWrappedText& entry = g_cache[key];
    wrapLines(text, block, entry);
    return entry;
}

CWrappedText* findWrapCache(uint32_t key) {
    auto it = g_cache.find(key);
    return it != g_cache.end() ? &it->second : nullptr;
}

// Clearing the cache alone is not enough: drawMultiLine would then wrap the block's own localised
// text under the pane's key. Each pane's source is therefore marked as changed too. A chat
// window's symbol is written only when the window goes from clean to dirty.
void invalidateTextCaches() {
    ++g_invalidations;
    g_cache.clear();
    for (int i = 0; i < kChatWindowCount; ++i) {
        CChatWindow& window = chatWindow(i);
        if (!window.dirty) {
            window.dirty = true;
            symSet(window.dirtySymbol, "1");
        }
    }
    patchNotesPage().changed = true;
    // The FAQ pane would otherwise show its placeholder until the FAQ
    // changes again.
    faqPage().changed = true;
    // The scrollable pane builds its content again as well.
    g_scrollableKey = 0;
}

int    textCacheInvalidations() { return g_invalidations; }
size_t wrapCacheSize() { return g_cache.size(); }

// ---------------------------------------------------------------------------
// Scroll panes

void updateScrollPane(const char* positionSymbol, MenuTextBlock& block, float defaultPosition,
                      const char* hiddenSymbol, uint32_t key, int lineCount) {
    float position = defaultPosition;
    floatSymGet(positionSymbol, position);
    const CWrappedText* cached  = findWrapCache(key);
    // Prefers the number of wrapped lines, which is what gets drawn; lineCount serves only while
    // the key has no entry.
    const int           total   = cached != nullptr ? static_cast<int>(cached->lines.size()) : lineCount;
    const int           visible = block.intArg;
    if (total - visible <= 0) {
        symSet(hiddenSymbol, "1");
        block.scrollSkip = 0;
        return;
    }
    block.scrollSkip = static_cast<int32_t>((1.0f - position) * static_cast<float>(total - visible));
    symSet(hiddenSymbol, "0");
}

namespace {

bool drawPagePane(float x, float y, MenuTextBlock& block, TextPage& page, uint32_t key,
                  const char* positionSymbol, const char* hiddenSymbol) {
    block.cacheKey = static_cast<int32_t>(key);
    // Wrapping comes before updateScrollPane, which needs the new line count, and before the draw,
    // which would otherwise find the old lines.
    if (page.changed) {
        std::u16string text;
        textPageText(page, text);
        wrapToCache(text, key, block);
        page.changed = false;
    }
    updateScrollPane(positionSymbol, block, 0.0f, hiddenSymbol, key, static_cast<int>(page.lines.size()));
    // The block must still resolve to a known key and have boolArg set: drawLocalizedText gives up
    // on an unknown key, and without boolArg it draws the localised text instead of the cached
    // lines.
    return drawLocalizedText(x, y, block, block.flags);
}

struct ChatPane {
    const char* position;
    const char* hidden;
};
// Indexed by chat window number, so the rows must keep the order that chatWindow uses.
constexpr ChatPane kChatPanes[kChatWindowCount] = {
    {"PChatPos", "PChatScrollBarHidden"},
    {"GChatPos", "GChatScrollBarHidden"},
    {"FChatPos", "FChatScrollBarHidden"},
    {"LChatPos", "GameLogScrollBarHidden"},
};

}  // namespace

bool drawFaqPane(float x, float y, MenuTextBlock& block) {
    return drawPagePane(x, y, block, faqPage(), nameHashNoCase(block.text), "FAQPos", "FAQScrollBarHidden");
}

bool drawPatchNotesPane(float x, float y, MenuTextBlock& block) {
    // Adding 1 keeps this entry apart from the FAQ pane's even when both blocks hold the same
    // text.
    return drawPagePane(x, y, block, patchNotesPage(), nameHashNoCase(block.text) + 1u, "PatchNotesPos",
                         "PatchNotesScrollBarHidden");
}

bool drawScrollablePane(float x, float y, MenuTextBlock& block) {
    const uint32_t key = nameHash(block.text) ^ (block.symbol[0] != '\0' ? nameHash(block.symbol) : 0u);
    block.cacheKey = static_cast<int32_t>(key);
    if (key != g_scrollableKey) {
        std::u16string text, more;
        getLocalizedString(nameHash(block.text), text);
        // Here the symbol's name is itself looked up as a text key and its text appended; its
        // value is not read.
        if (block.symbol[0] != '\0' && getLocalizedString(nameHash(block.symbol), more))
            text += more;
        symExpandWide(text);
        wrapToCache(text, key, block);
        g_scrollableKey = key;
    }
    updateScrollPane("Scrollable0Pos", block, 0.0f, "Scrollable0ScrollBarHidden", key, 32);
    return drawLocalizedText(x, y, block, block.flags);
}

// An index out of range draws window 0. The default position of 1 starts a chat at its last lines,
// while the other panes start at the top with 0.
bool drawChatPane(int index, float x, float y, MenuTextBlock& block) {
    if (index < 0 || index >= kChatWindowCount)
        index = 0;
    CChatWindow&   window = chatWindow(index);
    const uint32_t key    = nameHashNoCase(block.text);
    block.cacheKey = static_cast<int32_t>(key);
    if (window.TakeDirty())
        wrapToCache(window.BuildText(), key, block);
    updateScrollPane(kChatPanes[index].position, block, 1.0f, kChatPanes[index].hidden, key,
                     static_cast<int>(window.lines.size()));
    return drawLocalizedText(x, y, block, block.flags);
}

uint32_t scrollableDrawKey() { return g_scrollableKey; }
void     clearScrollableDrawKey() { g_scrollableKey = 0; }

// Unlike invalidateTextCaches, this leaves the pages and chat windows unmarked and sets the
// counter back to 0.
void localizedTextResetForTest() {
    g_cache.clear();
    g_scrollableKey = 0;
    g_invalidations = 0;
}
