// Drawing a text run glyph by glyph into the immediate quad batch, with
// markup tags, text links, symbols and badges (tavoFont.h `CFont::DrawText`).

#include "TavoEngine/gfx/tavoFont.h"

#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

// Glyphs this far off the canvas are not drawn (the pen still moves).
constexpr float kOffCanvasMargin = 16.0f;
// The badge drawn inside a 16-bit run is given this maximum width.
constexpr float kBadgeMaxWidth   = 128.0f;

// Going through unsigned char keeps bytes 128..255 positive: 0xE9 becomes 233, where a signed char
// would widen to 0xFFFFFFE9.
inline uint32_t codeOf(char c)     { return static_cast<unsigned char>(c); }
inline uint32_t codeOf(char16_t c) { return static_cast<uint32_t>(c); }

inline bool parseTag(const char* text, int& pos, int& id)     { return parseTextTag(text, pos, id); }
inline bool parseTag(const char16_t* text, int& pos, int& id) { return parseTextTagW(text, pos, id); }

// The invitation tags carry their key before a ':': "<.P>key:Shown<.>".
// Every ':' met before the next tag or the end makes the characters since
// the tag (or since the previous ':') the key; drawing goes on after it.
template <typename Ch>
void scanLinkKey(const Ch* text, int& pos, CTextLink& link) {
    // For "a:b:Shown" the first ':' gives the key "a", the second gives "b", and pos ends on the
    // 'S'. Without a ':' pos stays where it was and no key is set.
    int start = pos;
    for (int i = pos; text[i] != Ch(0) && text[i] != Ch('<'); ++i) {
        if (text[i] != Ch(':')) continue;
        char key[kTextLinkChars];
        const int length = i - start < kTextLinkChars ? i - start : kTextLinkChars;
        // Of a 16-bit unit only the low byte is kept. No terminator is written, so the length has
        // to go along with the key.
        for (int k = 0; k < length; ++k) key[k] = static_cast<char>(codeOf(text[start + k]) & 0xFFu);
        link.SetKey(key, length);
        start = i + 1;
        pos = i + 1;
    }
}

// The one character of a symbol or badge tag, drawn by another font.
bool drawTagGlyph(CFont& font, float x, float y, char16_t c, bool wide, float scale, float nested, float maxWidth,
                  CTextLink* link) {
    // The character becomes a string of its own and runs through the other font's whole text draw,
    // in opaque white and without a budget, so it costs the calling run nothing.
    if (wide) {
        const char16_t one[2] = {c, 0};
        return font.DrawTextW(x, y, one, scale, 1.0f, 1.0f, 1.0f, 1.0f, nested, nullptr, maxWidth, false, link);
    }
    const char one[2] = {static_cast<char>(c), 0};
    return font.DrawText(x, y, one, scale, 1.0f, 1.0f, 1.0f, 1.0f, nested, nullptr, false, link);
}

// Counts a character against the budget: true when the run ends here.
bool spend(int* budget) {
    // A null budget, or one of 0 or less, means no limit. A budget of 3 gives false, false, then
    // true; the caller asks after drawing, so the third character still appears.
    if (budget == nullptr || *budget <= 0) return false;
    return --*budget == 0;
}

// The pen runs in canvas pixels with y downwards and is flipped only when a quad is added. False
// means the font has no page; null text, a spent budget and a reached width all return true.
template <typename Ch>
bool drawRun(CFont& font, float x, float y, const Ch* text, float scale, float r, float g, float b, float a,
             float nested, int* budget, float maxWidth, bool noColour, CTextLink* given) {
    if (font.page == nullptr) return false;
    constexpr bool wide = sizeof(Ch) > 1;
    CMaterial* material = font.material2D.get();
    TextStyle style;
    style.Begin(r, g, b, a, scale);
    if (material != nullptr) material->Bind();
    CTextLink local;
    CTextLink& link = given != nullptr ? *given : local;
    if (text == nullptr) return true;

    const CScreenSize& screen = getScreenSizeRecord();
    const float W = screen.width, H = screen.height;
    const float startX = x;

    for (int pos = 0;;) {
        int id;
        // Kept because parseTag moves pos past the tag: in "<~A>" the character to draw sits at
        // tagStart + 2.
        const int tagStart = pos;
        if (parseTag(text, pos, id)) {
            applyTextTag(id, style, noColour, &link, material);
            if (id == kTagLinkP || id == kTagLinkG) {
                scanLinkKey(text, pos, link);
            } else if (id == kTagSymbol && !noColour) {
                // x goes by value, so the symbol does not move the pen. It gets the run's own
                // scale, which size tags do not change.
                if (CFont* symbols = getFont(kFontSpecial))
                    drawTagGlyph(*symbols, x, y, static_cast<char16_t>(codeOf(text[tagStart + 2])), wide, scale,
                                 nested, 0.0f, nullptr);
                // The nested draw binds the other font's material, so this font's must be bound
                // again before its next glyph.
                if (material != nullptr) material->Bind();
            } else if (id == kTagBadge && !noColour) {
                if (CFont* badges = getFont(kFontBadges))
                    drawTagGlyph(*badges, x, y, static_cast<char16_t>(codeOf(text[tagStart + 2])), wide,
                                 2.0f * scale, nested, kBadgeMaxWidth, &link);
                // applyTextTag opened this link for the badge. Closing it here, even when the
                // badge font is not available, keeps the text that follows out of it.
                closeTextLink(&link, material);
                if (material != nullptr) material->Bind();
            }
            continue;
        }

        const uint32_t c = codeOf(text[pos++]);
        if (c == 0) return true;
        // Blanks count against the budget; tags and characters without a glyph do not.
        if (c == 32 || (wide && c == 160)) {
            x += font.spaceAdvance * style.scaleX;
            if (link.recording) link.AddBlank();
            if (spend(budget)) return true;
            continue;
        }
        const FontGlyph* glyph = font.LookupGlyph(c);
        if (glyph == nullptr) continue;

        const float sx = style.scaleX, sy = style.scaleY;
        const float left = x + glyph->xOffset * sx;
        const float top = y + glyph->yOffset * sy;
        const float right = left + glyph->width * sx;
        const float bottom = top + glyph->height * sy;
        const bool offCanvas = left < -kOffCanvasMargin || left > W + kOffCanvasMargin || y < -H ||
                               y > H + kOffCanvasMargin;
        if (!offCanvas) {
            // Only the texture coordinates are used from these metrics, hence the scale of 1; the
            // box above already carries the style's scale.
            const GlyphMetrics m = glyphMetrics(*glyph, 1.0f, font.page->width, font.page->height);
            addQuad(Vec3{left, H - bottom, 0.0f}, Vec3{right, H - top, 0.0f}, Vec3{style.r, style.g, style.b},
                    style.alpha, Vec4{m.u0, m.v0, m.u1, m.v1});
        }
        // Glyphs off the canvas are recorded too, and in y-down coordinates, unlike the quad.
        if (link.recording) link.AddGlyph(c, Vec3{left, top, 0.0f}, Vec3{right, bottom, 0.0f});
        // With the pen at 100, xOffset 1, width 8, extraAdvance 1 and scale 2, left is 102, right
        // 118 and the next pen 120.
        x = right + glyph->extraAdvance * sx;
        if (spend(budget)) return true;
        // The check follows the drawing, so the last glyph may cross the limit: a maxWidth of 128
        // ends the run once the pen has moved 126 or more. Zero means no limit.
        if (wide && maxWidth != 0.0f && x - startX >= maxWidth - 2.0f) return true;
    }
}

}  // namespace

bool CFont::DrawText(float x, float y, const char* text, float scale, float r, float g, float b, float a,
                     float nested, int* budget, bool noColour, CTextLink* link) {
    return drawRun(*this, x, y, text, scale, r, g, b, a, nested, budget, 0.0f, noColour, link);
}

bool CFont::DrawTextW(float x, float y, const char16_t* text, float scale, float r, float g, float b, float a,
                      float nested, int* budget, float maxWidth, bool noColour, CTextLink* link) {
    return drawRun(*this, x, y, text, scale, r, g, b, a, nested, budget, maxWidth, noColour, link);
}
