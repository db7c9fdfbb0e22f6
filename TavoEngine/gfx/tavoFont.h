#pragma once
// Bitmap fonts.
//
// Every text the client draws uses a bitmap font: a texture page holding the
// glyph images and a ".fnt" text file (the text form of the BMFont format)
// giving each glyph's rectangle on the page and its placement metrics. Font
// files lie in "data/obj/fonts/" beside their ".dds" pages.
//
// A `CFont` is created on first use and kept for the whole run; a language
// switch reloads it in place, so pointers held by callers stay valid. The
// font owns three materials cloned under its name ("mat_font2dbase" for 2-D
// text, twice when a file has two pages, and "mat_font3dbase" for world
// texts), each with the page as its colour texture. Pages belong to the
// texture cache; the font only drops them.
//
// The ".fnt" file as read (script reader, "=" also separating tokens, ","
// not; lines recognised by their first word, ignoring case):
//   page ...      at least 5 tokens; token 4 names the page file, asked of
//                 the texture cache as "fonts/<file>" (cut to 127
//                 characters). A page name that would leave the fonts
//                 folder (absolute, "..", control characters) is refused
//                 with a message. A later page line moves the current page
//                 and 2-D material to the "previous" slots: glyphs are drawn
//                 with the last page.
//   common ...    key/value pairs from token 1: "lineHeight" (line height)
//                 and "base" (space advance); other keys ignored
//   char ...      at least 3 tokens; token 2 is the code (an integer text,
//                 else its first character as a signed byte), then
//                 key/value pairs x, y, width, height, xoffset, yoffset,
//                 xadvance; "xadvance" is stored less the width read
//                 before it on the line. The first glyph sets a line height
//                 still 0; a code read again is overwritten.
//   other lines   ignored (kerning is not applied)
// A load succeeds when the font ends with a texture page.
//
// Font ids (0..16): the fixed table of font files menus and code name.
// `getFont` swaps ids for the selected language's fonts
// (menus/tavoLocalization.h): with a language font every id but 0, 1, 2, 7 and
// 8 becomes it, and id 16 becomes it at twice the scale; otherwise id 16 is
// the fallback font at twice the scale, or Gunner (7) when the language has
// none. Id 16 itself has no file and is never loaded.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CMaterial;
class CTexture;

// One glyph, in texels of the page.
struct FontGlyph {
    uint32_t code         = 0;
    float    x            = 0.0f;    // top-left corner on the page
    float    y            = 0.0f;
    float    width        = 0.0f;
    float    height       = 0.0f;
    float    xOffset      = 0.0f;    // pen position to the image's left edge
    float    extraAdvance = 0.0f;    // xadvance less the width
    float    yOffset      = 0.0f;    // top of the line to the image's top edge
};

// A glyph at a scale, as drawing wants it. The texture rectangle is shifted
// by half a texel on both edges: u = (x + 0.5) / page width.
struct GlyphMetrics {
    bool  found        = false;      // a glyph image to draw
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    float width        = 0.0f;
    float height       = 0.0f;
    float xOffset      = 0.0f;
    float extraAdvance = 0.0f;
    float yOffset      = 0.0f;
};

// The texture rectangle and sizes of a glyph at a scale on a page of the
// given size (a page of size 0 gives a rectangle of 0).
GlyphMetrics glyphMetrics(const FontGlyph& glyph, float scale, int pageWidth, int pageHeight);

class CFont {
public:
    static constexpr float kInitialSpaceAdvance = 30.0f;

    std::string name;                                   // the file name given to the loader
    std::unique_ptr<CMaterial> material2D;              // cloned from "mat_font2dbase"
    std::unique_ptr<CMaterial> previousMaterial2D;      // the page read before the current one
    std::unique_ptr<CMaterial> material3D;              // cloned from "mat_font3dbase"
    CTexture*   page         = nullptr;
    CTexture*   previousPage = nullptr;
    float       spaceAdvance = kInitialSpaceAdvance;    // texels
    float       lineHeight   = 0.0f;                    // texels
    std::unordered_map<uint32_t, FontGlyph> glyphs;     // by exact code

                CFont();
                ~CFont();
                CFont(const CFont&) = delete;
    CFont&      operator=(const CFont&) = delete;

    // Reads "data/obj/fonts/" + fileName (".fnt" added when it holds no
    // '.'); true when the font then has a texture page.
    bool        Load(const char* fileName);
    // Drops the pages and materials, forgets every glyph and metric, and
    // loads again.
    bool        Reload(const char* fileName);

    // The glyph of exactly this code, or null.
    const FontGlyph* FindGlyph(uint32_t code) const;
    // The glyph of the code, else of the same letter in the other case
    // (a-z, A-Z only), else null.
    const FontGlyph* LookupGlyph(uint32_t code) const;
    // The glyph looked up at a scale. Code 0: false. Code 32: true, not
    // found, the space advance x scale in `xOffset`. No glyph: false.
    bool        GetGlyph(uint32_t code, float scale, GlyphMetrics& out) const;

    // Width and height of a text in pixels at a scale (tavoTextLayout.cpp).
    void        MeasureText(const char* text, float scale, float& width, float& height) const;
    void        MeasureTextW(const char16_t* text, float scale, float& width, float& height) const;

private:
    void        Clear();
    bool        ReadPageLine(const class CConsoleArgs& line);   // false: name refused

    // Drawing a text run (tavoTextDraw.cpp).
public:
    // One line of text at a pen position on the canvas (pixels, origin
    // top-left, y downwards), glyph by glyph into the immediate quad batch
    // with the 2-D material, tags applied. `nested` is only handed on to
    // the symbol and badge draws. A budget above 0 counts the blanks and
    // glyphs drawn and ends the run when it reaches 0. False only when the
    // font has no page. `DrawTextW` stops after the glyph that takes the
    // pen to `maxWidth` - 2 past its start (0: no limit).
    bool        DrawText(float x, float y, const char* text, float scale, float r, float g, float b, float a,
                         float nested, int* budget, bool noColour, struct CTextLink* link);
    bool        DrawTextW(float x, float y, const char16_t* text, float scale, float r, float g, float b,
                          float a, float nested, int* budget, float maxWidth, bool noColour,
                          struct CTextLink* link);
};

// The font table.
constexpr int kFontIdCount    = 17;
constexpr int kFontSpecial    = 0;     // symbol tag glyphs
constexpr int kFontBadges     = 1;     // badge tag glyphs
constexpr int kFontGunner     = 7;
constexpr int kFontRobotoBold = 11;
constexpr int kFontFallback   = 16;    // resolved at each request, never loaded

const char* fontFileName(int id);          // null outside 0..16
// The id a request stands for in the selected language; the scale (when
// given) is doubled where the substitution says so. -1 outside 0..16.
int         resolveFontId(int id, float* scale);
// The font of an id after substitution, created and loaded on first use;
// null when its file does not load (asked again next time).
CFont*      getFont(int id, float* scale = nullptr);
// A font of that file name, loaded; null (nothing kept) when it fails.
CFont*      createFont(const char* fileName);
// Reloads every created font of the table in place (after a language switch).
void        reloadFonts();
// The font of a table slot as it stands, never loading.
CFont*      fontSlot(int id);
// Deletes every created font (tests and exit).
void        destroyFonts();

// The last refused or failed font file, "" when none (also on stderr).
const std::string& lastFontError();
