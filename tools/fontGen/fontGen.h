#pragma once
// The font generator: a bitmap font (a ".fnt" text file and its DDS page)
// from a TrueType face, rasterised with stb_truetype and packed with
// stb_rect_pack.
//
// A font description is read line by line; "//" starts a comment, blank
// lines are skipped, tokens are separated by blanks or tabs:
//
//   face <file>              the TrueType file, a plain name looked up in
//                            the faces folder given to the tool
//   size <pixels>            6..160: the face's ascent to descent in pixels
//   page <width> <height>    16..4096 each: the page every glyph must fit on
//   chars <range>...         the glyphs stored under their own code: U+0041
//                            or a range U+0020-U+007E (codes up to U+FFFF)
//   map <character> <U+code> the glyph of a code stored under the code of
//                            one printable character (symbols on letters)
//   padding <texels>         0..8 clear texels around every glyph (2)
//   mips on|off              the page's whole mip chain, or the top level
//                            only (off)
//
// "face", "size" and "page" are needed once each; "chars" and "map" may be
// repeated. A code given twice, more than 1024 glyphs, or no glyph at all is
// refused.
//
// The font file is the text form of the BMFont format as the engine's font
// reader takes it (TavoEngine/gfx/tavoFont.h):
//   info face="<face>" size=<size> ...
//   common lineHeight=<ascent - descent + line gap> base=<space advance> ...
//   page id=0 file="<font name>_0.dds"
//   chars count=<n>
//   char id=<code> x y width height xoffset yoffset xadvance page=0 chnl=15
// all in whole texels: "base" is what the engine takes as the width of a
// blank, so it holds the face's advance of U+0020 at the size; "yoffset" is
// from the top of the line (the ascent above the baseline) to the top of
// the glyph's image. Glyphs without ink (blanks) have an empty rectangle.
// The page is RGBA8: white everywhere, the glyphs' coverage in alpha.
//
// Faces are checked before stb_truetype reads them: the table directory,
// the tables the rasteriser needs, and the outlines of the glyphs used must
// lie inside the file, so a truncated or damaged face is refused with a
// message, never read past its end.
//
// Nothing here throws; a fault gives false and a message ("line N: ..."
// for the description).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One glyph to make: the code it is stored under and the face's character.
struct FontCharSpec {
    uint32_t code      = 0;
    uint32_t codepoint = 0;
};

struct FontDescription {
    std::string               face;
    int                       size       = 0;
    int                       pageWidth  = 0;
    int                       pageHeight = 0;
    int                       padding    = 2;
    bool                      mips       = false;
    std::vector<FontCharSpec> chars;   // in the order given
};

constexpr int      kFontMinSize    = 6;
constexpr int      kFontMaxSize    = 160;
constexpr int      kFontMinPage    = 16;
constexpr int      kFontMaxPage    = 4096;
constexpr int      kFontMaxPadding = 8;
constexpr size_t   kFontMaxGlyphs  = 1024;
constexpr uint32_t kFontMaxCode    = 0xFFFF;

bool parseFontDescription(const std::string& text, FontDescription& out, std::string& error);

// A glyph as written into the font file (whole texels).
struct GeneratedGlyph {
    uint32_t code     = 0;
    int      x        = 0, y = 0;
    int      width    = 0, height = 0;
    int      xOffset  = 0, yOffset = 0;
    int      xAdvance = 0;
};

struct GeneratedFont {
    int                         lineHeight   = 0;
    int                         spaceAdvance = 0;   // the file's "base"
    int                         ascent       = 0;   // top of the line to the baseline
    std::vector<GeneratedGlyph> glyphs;             // in the description's order
    std::vector<uint8_t>        pixels;             // RGBA8, page width x height
    std::string                 fontText;           // the ".fnt" file
    std::vector<uint8_t>        page;               // the DDS file
};

// Checks a face file's structure (see above) and finds the glyph of every
// code point given (through the face's Unicode character map), checking
// its outline; false with a message when the face is damaged or lacks one.
bool checkTrueTypeFace(const std::vector<uint8_t>& face, const std::vector<uint32_t>& codepoints,
                       std::vector<int>& glyphIndices, std::string& error);

// The font of a description from the face's bytes. pageFile is the name the
// page line gives ("Roboto_0.dds").
bool generateFont(const FontDescription& description, const std::vector<uint8_t>& face,
                  const std::string& pageFile, GeneratedFont& out, std::string& error);

// The folder the build takes the faces from (Debian's fonts-dejavu-core).
const char* defaultFontFaceFolder();

// fontGen <description> <faces folder> <output.fnt>: writes the font file
// and its page "<name>_0.dds" beside it, each under a temporary name and
// renamed once both are made, so a fault leaves no output (and any earlier
// output as it was). Exit code 0 on success.
int runFontGenTool(int argc, char** argv, FILE* out, FILE* err);
