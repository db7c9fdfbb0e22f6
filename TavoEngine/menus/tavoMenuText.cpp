/*
 * Draws 8-bit menu text and provides the steps other text draws can share: placing and fitting,
 * timed reveal, and shadow or outline copies. drawMenuText builds the string, asks
 * menuTextRevealBudget how much may show, places each line with menuTextX and hands it to
 * drawCopies, which sends every copy through drawRun to the font. Fitting changes the measured
 * size and the scale in place, so drawing must come after menuTextX and use its results. While
 * logging is on, runs and box pieces collect in one log.
 */
#include "TavoEngine/menus/tavoMenuText.h"

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

bool         g_logging = false;
CMenuDrawLog g_log;

constexpr float kShadow[3] = {0.0f, 0.0f, 0.0f};

float screenHeight() {
    int width = 0, height = 0;
    getScreenSize(width, height);
    return static_cast<float>(height);
}

// One run handed to the font, recorded when the log is on.
template <typename Char>
void drawRun(CFont* font, float x, float y, const Char* text, float scale, const float* rgb, float alpha,
             int* budget, bool noColour, float maxWidth, const MenuTextBlock& block) {
    MenuTextRun run;
    if (g_logging) {
        float w = 0.0f, h = 0.0f;
        if constexpr (sizeof(Char) == 1)
            font->MeasureText(text, scale, w, h);
        else
            font->MeasureTextW(text, scale, w, h);
        // A maxWidth of 0 means no limit, so the measured width is logged as it is.
        run.width    = maxWidth > 0.0f ? std::min(w, maxWidth) : w;
        run.height   = h;
        run.boxWidth = block.width;
        run.item     = block.item;
        run.x = x;
        run.y = y;
        // The cast through the unsigned type keeps a byte such as 0xE9 as 0x00E9; a signed char
        // would widen to 0xFFE9.
        for (const Char* p = text; *p != 0; ++p)
            run.text.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(*p)));
        run.scale    = scale;
        run.rgb      = {rgb[0], rgb[1], rgb[2]};
        run.alpha    = alpha;
        run.noColour = noColour;
        // Read before the draw and again after it, so the log shows what the font took from the
        // budget; -1 stands for no budget.
        run.budgetIn = budget != nullptr ? *budget : -1;
        run.maxWidth = maxWidth;
    }
    if constexpr (sizeof(Char) == 1)
        font->DrawText(x, y, text, scale, rgb[0], rgb[1], rgb[2], alpha, 0.0f, budget, noColour, nullptr);
    else
        font->DrawTextW(x, y, text, scale, rgb[0], rgb[1], rgb[2], alpha, 0.0f, budget, maxWidth, noColour,
                        nullptr);
    if (g_logging) {
        run.budgetOut = budget != nullptr ? *budget : -1;
        g_log.runs.push_back(std::move(run));
    }
}

// Step 7: the shadow or outline copies, then the text itself.
template <typename Char>
void drawCopies(CFont* font, float x, float y, const Char* text, float scale, const MenuTextBlock& block,
                int32_t flags, float alpha, int* budget, float maxWidth) {
    const float s = menuTextShadowOffset();
    static const float kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    static const float kAxes[4][2]     = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    auto copy = [&](float dx, float dy) {
        // Each copy spends its own duplicate of the budget, so the shadow reveals as much as the
        // text and leaves the real budget for the final run.
        int  copyBudget = budget != nullptr ? *budget : 0;
        drawRun(font, x + dx * s, y + dy * s, text, scale, kShadow, alpha, budget != nullptr ? &copyBudget : nullptr,
                true, maxWidth, block);
    };
    // Shadowed wins over outlined, and the 8x flag counts only together with outlined: one, four
    // or eight copies lie under the text. They are drawn first so that the text covers them.
    if ((flags & kMenuFlagShadowed) != 0) {
        copy(1, 1);
    } else if ((flags & kMenuFlagOutlined) != 0) {
        for (const auto& d : kDiagonal) copy(d[0], d[1]);
        if ((flags & kMenuFlagOutlined8x) != 0)
            for (const auto& d : kAxes) copy(d[0], d[1]);
    }
    const float rgb[3] = {block.textColor.x, block.textColor.y, block.textColor.z};
    drawRun(font, x, y, text, scale, rgb, alpha, budget, false, maxWidth, block);
}

// Changes ASCII letters only; other bytes pass through.
void upperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared values

float menuTextShadowOffset() { return getHudTextScale(); }

// Screen pixels per canvas unit: a 1080-pixel screen over a canvas 480 high gives 2.25, and so a
// line spacing of 4.5 pixels. Without a canvas height the factor is 1, which avoids a division by
// zero.
float menuScreenToCanvas() {
    const float canvas = canvasHeight();
    return canvas > 0.0f ? screenHeight() / canvas : 1.0f;
}

float menuTextLineSpacing() { return 2.0f * menuScreenToCanvas(); }

float menuFrameTime() { return clockDt(); }

// Turns each byte into one code unit without decoding multi-byte sequences; null gives an empty
// string.
std::u16string widenText(const char* text) {
    std::u16string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

std::u16string widenText(const std::string& text) { return widenText(text.c_str()); }

float menuTextX(float x, MenuTextBlock& block, int32_t flags, float& w, float& h, float& scale) {
    const bool right = block.justify == 2;
    // Shrinks text that is too wide, never enlarges it, and leaves right-justified text alone. A
    // width of 200 in a block of 100 gives ratio 0.5, halving scale, w and h; the caller's
    // variables change, and the block remembers the scale.
    if ((flags & kMenuFlagFitX) != 0 && !right && w > block.width && w > 0.0f) {
        const float ratio = block.width / w;
        scale *= ratio;
        w = block.width;
        h *= ratio;
        block.fittedScale = scale;
    }
    switch (block.justify) {
    case 1:
        return x + (block.width - w) * 0.5f;
    case 2: {
        const float rx = x + block.width - w;
        // Text wider than the block starts at x and runs over on the right: x 10, block 100, text
        // 120 would give -10, so 10 is returned.
        return rx < x ? x : rx;
    }
    default:
        return x;
    }
}

// False means no reveal is active and the text shows whole. Otherwise each call advances the
// symbol by the frame time, so blocks sharing one symbol advance it together. With floatArg 20 and
// a value of 0.5 after the step, the budget is 10.
bool menuTextRevealBudget(const MenuTextBlock& block, int& budget) {
    if (block.floatSymbol[0] == '\0')
        return false;
    float value = 0.0f;
    if (!floatSymGet(block.floatSymbol, value))
        return false;
    value += menuFrameTime();
    floatSymSet(block.floatSymbol, value);
    budget = static_cast<int>(block.floatArg * value);
    return true;
}

void drawMenuTextCopies(CFont* font, float x, float y, const char* text, float scale, const MenuTextBlock& block,
                        int32_t flags, float alpha, int* budget) {
    if (font != nullptr && text != nullptr)
        drawCopies(font, x, y, text, scale, block, flags, alpha, budget, 0.0f);
}

void drawMenuTextCopiesW(CFont* font, float x, float y, const char16_t* text, float scale, const MenuTextBlock& block,
                         int32_t flags, float alpha, int* budget, float maxWidth) {
    if (font != nullptr && text != nullptr)
        drawCopies(font, x, y, text, scale, block, flags, alpha, budget, maxWidth);
}

// ---------------------------------------------------------------------------
// drawMenuText

void drawMenuText(float x, float y, MenuTextBlock& block, int32_t flags) {
    float  scale = block.textScale;
    // getFont receives the scale by pointer, so measuring and drawing below use the value it
    // leaves.
    CFont* font  = getFont(block.font, &scale);
    if (font == nullptr)
        return;

    // A copy, so that expansion and capitals do not alter the block's own text.
    std::string text = block.text;
    if (block.symbol[0] != '\0') {
        symGet(block.symbol, text);
        // Only text read from a symbol gets digit grouping; literal text does not.
        if ((flags & kMenuFlagNoCommaSep) == 0)
            groupDigitsInPlace(text);
    }
    if ((flags & kMenuFlagEmbeddedSymCheck) != 0)
        symExpand(text, false);
    // Capitals come last, so that substituted text is changed too and symbol names are still
    // intact during the expansion.
    if ((flags & kMenuFlagAllCaps) != 0)
        upperCase(text);

    int        budget   = 0;
    const bool revealed = menuTextRevealBudget(block, budget);
    // Nothing is revealed yet, so the mouse rectangle and "_tdx_" are not updated either.
    if (revealed && budget < 1)
        return;
    // One budget serves all wrapped lines, so a later line starts only with what the earlier ones
    // left.
    int* budgetRef = revealed ? &budget : nullptr;

    if (block.boolArg != 0) {
        std::vector<std::string> lines;
        wrapTextNarrow(*font, text.c_str(), scale, block.width, lines);
        const float spacing = menuTextLineSpacing();
        for (size_t i = 0; i < lines.size(); ++i) {
            float w = 0.0f, h = 0.0f;
            font->MeasureText(lines[i].c_str(), scale, w, h);
            const float lineX = menuTextX(x, block, flags, w, h, scale);
            if (i == 0 && block.justifyVertical == 2)
                y += static_cast<float>(lines.size()) * (block.height - h) * 0.5f;
            drawCopies(font, lineX, y, lines[i].c_str(), scale, block, flags, block.alpha, budgetRef, 0.0f);
            if (revealed && budget < 1)
                break;
            y += h + spacing;
        }
        // Wrapped text sets neither a mouse rectangle nor "_tdx_".
        return;
    }

    float w = 0.0f, h = 0.0f;
    font->MeasureText(text.c_str(), scale, w, h);
    const float textX = menuTextX(x, block, flags, w, h, scale);
    float       textY = y;
    // Modes 1 and 2 both centre a single line, 4 puts it at the bottom, and others keep the top:
    // height 40 and text 20 move it by 10 or 20.
    if (block.justifyVertical == 1 || block.justifyVertical == 2)
        textY = y + (block.height - h) * 0.5f;
    else if (block.justifyVertical == 4)
        textY = y + block.height - h;
    drawCopies(font, textX, textY, text.c_str(), scale, block, flags, block.alpha, budgetRef, 0.0f);

    CMenuItem* item = block.item;
    if ((flags & kMenuFlagNmi) == 0 && item != nullptr && item->MouseInteract != 0) {
        // With this flag the mouse zone hugs the drawn text, using the size after fitting.
        if ((flags & kMenuFlagTextWidthMIZone) != 0)
            setMouseRect(item, textX, textY, textX + w, textY + h);
        else
            setMouseRect(item, x, textY, x + block.width, textY + block.height);
    }
    if ((flags & kMenuFlagWithMetrics) != 0) {
        // Width in unscaled units plus a margin of 10: w 225 at scaleX 2.25 gives 100, stored as
        // 110. Empty text or a zero scale stores 0, without the margin.
        int k = block.scaleX != 0.0f ? static_cast<int>(w / block.scaleX) : 0;
        if (k > 0)
            k += 10;
        symSetInt("_tdx_", k);
    }
}

// ---------------------------------------------------------------------------
// The draw log

void setMenuDrawLogging(bool on) {
    g_logging = on;
    // Switching in either direction empties the log, so read it before turning logging off.
    g_log     = CMenuDrawLog();
}

CMenuDrawLog& menuDrawLog() { return g_log; }

bool menuDrawLogging() { return g_logging; }

void noteMenuBoxPiece(const MenuBoxPiece& piece) {
    if (g_logging)
        g_log.pieces.push_back(piece);
}
