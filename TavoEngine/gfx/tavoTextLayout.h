#pragma once
// Markup tags, the running text style, measuring and word wrap.
//
// Texts shown by the client carry inline markup tags: "<" followed by one
// character and ">" or by two characters and ">". A recognised tag is
// consumed: never drawn, no width. A "<" that starts no such pattern (end of
// text, or no ">" at the third or fourth position) is an ordinary character.
// Tags change the size and colour of what follows, open and close clickable
// links and insert symbol ("<~x>") and badge ("<!x>") glyphs. Every other
// one- or two-character tag has id 1 and does nothing.
//
//   size      "<h>" 2, "<2>" 3, "<3>" 4, "<4>" 5, "<5>" 6, "<6>" 7: the
//             current scales times `tagScale` of the id (they compound)
//   "<f>" 8   back to the base size;  "</>" 9  back to base colour and size
//   links     "<.u>" 10 ... "<.b>" 28 coloured, "<.U>" 29, "<.W>" 30 plain;
//             "<.>" 31 ends the link and restores the colour saved by it
//   colours   "<W>" 32 ... "<P>" 52: the colour `tagColour` of the id
//   symbol 53, badge 54
//
// The tables `tagScale` and `tagColour` (55 entries, by id) hold their
// defaults from start-up (`initTextTags`); the "fnt" console command changes
// entries: "fnt tagc <tag> r g b" and "fnt tagscl <tag> scale".
//
// 8-bit texts take each byte as a character code (0..255); 16-bit texts
// take each unit (0..65535). Glyphs are looked up by code, a missing letter
// retried in the other case, and a character without a glyph is skipped.
//
// Measuring gives width and height in pixels at a scale: the height is the
// font's line height x scale; the width sums the advances and is multiplied
// once by the size in effect at the END of the text (a size tag anywhere
// scales the whole width). A last "_" of an 8-bit text (an input cursor)
// takes no room; in 16-bit text the no-break space (160) is a space.
//
// Word wrap breaks a text into lines no wider than a width: at blanks and
// tabs (a tab is four blanks; in 16-bit text also at no-break spaces),
// never inside a link, inside a word only when the word alone is too wide.
// A continuation line starts with the tags open at the break, so colours
// and sizes carry over; after a hard newline tags are not repeated.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CFont;
class CMaterial;
struct CTextLink;

// Tag ids.
enum TextTagId : int {
    kTagNone      = 0,
    kTagOther     = 1,
    kTagHalf      = 2,     // first size tag
    kTagLastSize  = 7,
    kTagBaseSize  = 8,
    kTagReset     = 9,
    kTagFirstLink = 10,    // first coloured link
    kTagLinkP     = 24,
    kTagLinkG     = 25,
    kTagLinkX     = 26,
    kTagLastColouredLink = 28,
    kTagPlainLinkU = 29,
    kTagPlainLinkW = 30,
    kTagEndLink   = 31,
    kTagRed       = 35,
    kTagFirstColour = 32,
    kTagLastColour  = 52,
    kTagSymbol    = 53,
    kTagBadge     = 54,
};
constexpr int kTextTagCount = 55;
constexpr int kTagTextSize  = 5;   // a tag's text with its terminator

struct TagColour {
    float r = 1.0f, g = 1.0f, b = 1.0f;
};

extern float     tagScale[kTextTagCount];
extern TagColour tagColour[kTextTagCount];

// Fills both tables with their defaults.
void initTextTags();

// A tag at `pos`: true, `pos` moved past it and its id (and its text, when
// asked, in at least 5 characters); false with id 0 otherwise.
bool parseTextTag(const char* text, int& pos, int& id, char* tagText = nullptr);
bool parseTextTagW(const char16_t* text, int& pos, int& id, char16_t* tagText = nullptr);

// The running style of one draw or measure.
struct TextStyle {
    float baseR = 1.0f, baseG = 1.0f, baseB = 1.0f, baseA = 1.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f;              // current colour
    float savedR = 0.0f, savedG = 0.0f, savedB = 0.0f;
    float alpha = 1.0f;
    float baseScaleX = 1.0f, baseScaleY = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;              // current scales

    void  Begin(float red, float green, float blue, float a, float scale);
};

// Applies a tag to a style. With `noColour` only sizes change and only the
// links "<.P>", "<.G>" and "<.x>" open; the link (when given) is opened and
// closed by link tags, the material re-bound after a close.
void applyTextTag(int id, TextStyle& style, bool noColour, CTextLink* link = nullptr,
                  CMaterial* material = nullptr);

// Word wrap: the lines are appended to `lines`.
void wrapTextNarrow(const CFont& font, const char* text, float scale, float maxWidth,
                    std::vector<std::string>& lines);
void wrapText(const CFont& font, const char16_t* text, float scale, float maxWidth,
              std::vector<std::u16string>& lines);

// Glyph quads.
// Where a glyph found at a scale (`CFont::GetGlyph`) lands on the 2-D views
// (y upwards), with the pen at (penX, penY) on the top of its line:
// left = pen x + x offset, top = pen y - y offset, right = left + width,
// bottom = top - height; the pen then moves to right + extra advance. The
// texture rectangle is the glyph's (u0, v0) top-left to (u1, v1)
// bottom-right. The four UI vertices of the quad are written in the order
// (right, bottom), (left, bottom), (left, top), (right, top), which the
// quad indices 0, 1, 2, 0, 2, 3 draw as two triangles.
struct GlyphMetrics;
struct CUiVertex;

struct GlyphQuad {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    float nextPenX = 0.0f;
};

GlyphQuad glyphQuadUp(const GlyphMetrics& glyph, float penX, float penY);
void      writeGlyphQuad(CUiVertex* out, const GlyphQuad& quad, float z, uint32_t rgba);
