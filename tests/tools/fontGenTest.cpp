// The font generator on DejaVu Sans: every glyph lies on the page inside its
// padding and clear of the others, with plausible advances and offsets and
// its ink where its rectangle says; the line height and "base" follow the
// face; the font file reads back through the engine's font reader; broken
// descriptions and missing or damaged faces are refused with a message and
// the tool then writes nothing.

#include "tools/fontGen/fontGen.h"

#include <gtest/gtest.h>

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "tests/support/fontFixtures.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

// The default argument lets `make` use the regular face; the fault test below takes the same bytes
// and damages copies of them.
std::vector<uint8_t> faceBytes(const char* file = "DejaVuSans.ttf") {
    return test_packs::readFile(fs::path(defaultFontFaceFolder()) / file);
}

// ASCII, a Latin-1 letter and a symbol on a letter outside ASCII's range
// of the description ('~' is taken, so the star goes on nothing else).
constexpr const char* kDescription =
    "face DejaVuSans.ttf\n"
    "size 24\n"
    "page 256 256\n"
    "padding 2\n"
    "chars U+0020-U+007D U+00C5   // printable ASCII but the tilde, and A with a ring\n"
    "map ~ U+2605\n";

// The two are kept together because checks on the generated font also need the page size and
// padding, which they read from the description.
struct Made {
    FontDescription description;
    GeneratedFont   font;
};

// Returns void and fills `made`, because gtest's ASSERT macros need a void function. A failed
// ASSERT leaves just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE; without
// that a test would go on with a half-filled `Made`. The page name given here is the one the font
// text refers to, so a test that mounts the font must store the page as Made_0.dds.
void make(const std::string& text, Made& made, const std::vector<uint8_t>& face = faceBytes()) {
    std::string error;
    ASSERT_TRUE(parseFontDescription(text, made.description, error)) << error;
    ASSERT_TRUE(generateFont(made.description, face, "Made_0.dds", made.font, error)) << error;
}

// Searches by the stored code, not by the symbol drawn: the star is found under '~', not under
// U+2605. The result points into `font`, which must outlive it.
const GeneratedGlyph& glyphOf(const GeneratedFont& font, uint32_t code) {
    for (const GeneratedGlyph& g : font.glyphs)
        if (g.code == code) return g;
    // Static, so that the reference returned for a missing glyph stays valid. The failure is not
    // fatal: the caller goes on with this default glyph, and its own checks may then fail as well.
    static const GeneratedGlyph none;
    ADD_FAILURE() << "no glyph " << code;
    return none;
}

// TrueType numbers are big-endian: the bytes 0x01 0x02 give 0x0102, or 258. `at` throws on an
// offset past the end instead of reading beyond the vector.
uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint32_t>(b.at(at) << 8 | b.at(at + 1)); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }

// The file offset of a table of a TrueType face.
size_t tableOffset(const std::vector<uint8_t>& face, const char* tag) {
    // The table count is the 16-bit number at byte 4 of the face. The directory starts at byte 12
    // with 16 bytes a record: tag, checksum, offset, length. The offset is therefore 8 bytes into
    // the record, and the third record starts at 12 + 16 * 2 = 44.
    for (uint32_t i = 0; i < u16(face, 4); ++i) {
        const size_t record = 12 + 16u * i;
        if (std::memcmp(&face.at(record), tag, 4) == 0) return u32(face, record + 8);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// Pixels are four bytes each, row by row, with alpha last. On a page 256 wide, the alpha of x = 3,
// y = 2 is at (2 * 256 + 3) * 4 + 3 = 2063. The page width is passed in from the description, and
// x and y must lie on the page.
uint8_t alphaAt(const GeneratedFont& font, int pageWidth, int x, int y) {
    return font.pixels[(static_cast<size_t>(y) * static_cast<size_t>(pageWidth) + static_cast<size_t>(x)) * 4 + 3];
}

}  // namespace

TEST(FontGenLayout, GlyphsLieOnThePageInsideTheirPaddingAndApart) {
    Made m;
    ASSERT_NO_FATAL_FAILURE(make(kDescription, m));
    const FontDescription& d = m.description;
    // One glyph per described code: U+0020 to U+007D gives 94, U+00C5 and the mapped '~' one more
    // each, so 96.
    ASSERT_EQ(m.font.glyphs.size(), d.chars.size());
    const int pad = d.padding;
    std::vector<const GeneratedGlyph*> inked;
    for (const GeneratedGlyph& g : m.font.glyphs) {
        SCOPED_TRACE(g.code);
        // Blanks leave the loop here. Their x and y are expected to be 0, which would fail the
        // padding checks below, and an empty rectangle has nothing to keep apart from its
        // neighbours.
        if (g.width == 0 || g.height == 0) {
            EXPECT_EQ(g.width + g.height + g.x + g.y, 0) << "a blank has an empty rectangle";
            continue;
        }
        EXPECT_GE(g.x, pad);
        EXPECT_GE(g.y, pad);
        // With padding 2 on a page 256 wide, an image may cover columns 2 to 253, so its right
        // edge, x + width, is at most 254.
        EXPECT_LE(g.x + g.width + pad, d.pageWidth);
        EXPECT_LE(g.y + g.height + pad, d.pageHeight);
        inked.push_back(&g);
    }
    // Only the blank has no ink.
    EXPECT_EQ(inked.size(), m.font.glyphs.size() - 1);
    // Starting j at i + 1 compares each pair once and keeps a glyph from being compared with
    // itself.
    for (size_t i = 0; i < inked.size(); ++i)
        for (size_t j = i + 1; j < inked.size(); ++j) {
            const GeneratedGlyph& a = *inked[i];
            const GeneratedGlyph& b = *inked[j];
            // A gap along one axis is enough. The gap needed is one padding, not two, so
            // neighbours may share it: an image at x = 2 that is 10 wide lets the next one on the
            // same rows start at x = 14.
            const bool apart = a.x + a.width + pad <= b.x || b.x + b.width + pad <= a.x ||
                               a.y + a.height + pad <= b.y || b.y + b.height + pad <= a.y;
            EXPECT_TRUE(apart) << a.code << " and " << b.code << " are closer than the padding";
        }
}

TEST(FontGenLayout, InkLiesInsideTheRectanglesOnly) {
    Made m;
    ASSERT_NO_FATAL_FAILURE(make(kDescription, m));
    const int w = m.description.pageWidth, h = m.description.pageHeight;
    // One flag per page pixel, set for the pixels inside some glyph's rectangle. The second pass
    // uses it to find ink that belongs to no glyph.
    std::vector<bool> covered(static_cast<size_t>(w) * static_cast<size_t>(h), false);
    for (const GeneratedGlyph& g : m.font.glyphs) {
        // Holds the strongest alpha in the rectangle, not a sum, so one nearly opaque pixel is
        // enough to pass. A blank's loops do not run and leave it at 0, hence the width test
        // before the check.
        int ink = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                covered[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = true;
                ink = std::max<int>(ink, alphaAt(m.font, w, x, y));
            }
        if (g.width > 0) {
            EXPECT_GT(ink, 200) << "glyph " << g.code << " has no solid ink";
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!covered[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) {
                // ASSERT rather than EXPECT: a misplaced image would otherwise report a failure
                // for each of its stray pixels.
                ASSERT_EQ(alphaAt(m.font, w, x, y), 0) << "ink outside every glyph at " << x << "," << y;
            }
    // Colour is checked over the whole page, also where alpha is 0, so glyph shapes may exist in
    // the alpha channel alone.
    for (size_t i = 0; i < m.font.pixels.size(); i += 4)
        ASSERT_TRUE(m.font.pixels[i] == 255 && m.font.pixels[i + 1] == 255 && m.font.pixels[i + 2] == 255)
            << "the page is white under the alpha";
}

TEST(FontGenMetrics, AdvancesOffsetsLineHeightAndBase) {
    Made m;
    ASSERT_NO_FATAL_FAILURE(make(kDescription, m));
    const GeneratedFont& f = m.font;
    // DejaVu Sans has no line gap: the line is the size asked for, the
    // baseline about four fifths down it.
    EXPECT_EQ(f.lineHeight, 24);
    // Four fifths of 24 is about 19; the bounds allow two pixels of rounding either way.
    EXPECT_GE(f.ascent, 17);
    EXPECT_LE(f.ascent, 21);
    // "base" is the blank's advance, about a third of the size.
    EXPECT_EQ(f.spaceAdvance, glyphOf(f, ' ').xAdvance);
    EXPECT_GE(f.spaceAdvance, 6);
    EXPECT_LE(f.spaceAdvance, 9);

    // The range leaves out the blank, which has no image, and '~', which holds the star: neither
    // has to meet these limits for ordinary letters and signs.
    for (char c = '!'; c <= '}'; ++c) {
        const GeneratedGlyph& g = glyphOf(f, static_cast<uint32_t>(c));
        SCOPED_TRACE(std::string(1, c));
        EXPECT_GT(g.xAdvance, 0);
        EXPECT_LE(g.xAdvance, 24);
        EXPECT_GE(g.xOffset, -3);
        // Offsets are measured from the pen, so xOffset + width is the image's right edge. Slanted
        // or overhanging shapes may pass the advance, here by up to 3 pixels, just as xOffset may
        // go down to -3.
        EXPECT_LE(g.xOffset + g.width, g.xAdvance + 3) << "the image runs far past the pen's next position";
        EXPECT_GE(g.yOffset, 0) << "above the top of the line";
        EXPECT_LE(g.yOffset + g.height, f.lineHeight) << "below the bottom of the line";
    }
    // Letters sit on the baseline; x-height letters start lower than
    // capitals; descenders go below it.
    const GeneratedGlyph& X = glyphOf(f, 'X');
    // yOffset counts downwards from the top of the line, so yOffset + height is the image's bottom
    // edge, and it equals the ascent when the letter stands on the baseline. X and x are used
    // because their feet are flat; round letters usually dip slightly below the baseline.
    const GeneratedGlyph& x = glyphOf(f, 'x');
    const GeneratedGlyph& p = glyphOf(f, 'p');
    EXPECT_EQ(X.yOffset + X.height, f.ascent);
    EXPECT_EQ(x.yOffset + x.height, f.ascent);
    EXPECT_GT(x.yOffset, X.yOffset + 3);
    EXPECT_GT(p.yOffset + p.height, f.ascent + 3);
    // Proportional widths; the ring of the A reaches above the capital.
    EXPECT_LT(glyphOf(f, 'i').xAdvance * 2, glyphOf(f, 'M').xAdvance);
    // A smaller yOffset means higher up, since offsets grow downwards.
    EXPECT_LT(glyphOf(f, 0xC5).yOffset, glyphOf(f, 'A').yOffset);
    // The star stored under '~' is the star's image, not the tilde's.
    const GeneratedGlyph& star = glyphOf(f, '~');
    // A hyphen is a thin bar, so an image more than four times as high cannot be another flat
    // stroke such as a tilde.
    EXPECT_GT(star.height, glyphOf(f, '-').height * 4);
}

TEST(FontGenFile, ReadsBackThroughTheFontReaderAndTheDdsReader) {
    Made m;
    ASSERT_NO_FATAL_FAILURE(make(kDescription, m));
    // Copied by iterator range, which keeps the zero bytes of the binary page; building the string
    // from a character pointer would stop at the first of them.
    const std::string page(m.font.page.begin(), m.font.page.end());
    ASSERT_NO_FATAL_FAILURE(font_fixtures::mountFontFixture(
        {{"data/obj/fonts/Made.fnt", m.font.fontText}, {"data/obj/fonts/Made_0.dds", page}}));
    CFont* font = createFont("Made");
    ASSERT_NE(font, nullptr) << lastFontError();
    EXPECT_EQ(font->lineHeight, 24.0f);
    EXPECT_EQ(font->spaceAdvance, static_cast<float>(m.font.spaceAdvance));
    EXPECT_EQ(font->glyphs.size(), m.font.glyphs.size());
    ASSERT_NE(font->page, nullptr);
    EXPECT_EQ(font->page->width, 256);
    EXPECT_EQ(font->page->height, 256);
    for (const GeneratedGlyph& g : m.font.glyphs) {
        const FontGlyph* read = font->FindGlyph(g.code);
        ASSERT_NE(read, nullptr) << g.code;
        EXPECT_EQ(read->x, g.x);
        EXPECT_EQ(read->y, g.y);
        EXPECT_EQ(read->width, g.width);
        EXPECT_EQ(read->height, g.height);
        EXPECT_EQ(read->xOffset, g.xOffset);
        EXPECT_EQ(read->yOffset, g.yOffset);
        // The font read back has no full advance to compare but an `extraAdvance`, the part beyond
        // the image's width. With width 14 and advance 16 it must be 2; at xOffset 1 both sides
        // then come to 17.
        EXPECT_EQ(read->xOffset + read->width + read->extraAdvance, g.xOffset + g.xAdvance) << g.code;
    }
    // A word measures as its pens' advances, a blank as "base".
    float width = 0, height = 0;
    font->MeasureText("AV A", 1.0f, width, height);
    // The distance one character adds to a measured line is its xOffset plus its advance, not the
    // advance alone. "AV A" is thus two pens of A, one of V and one blank, with no kerning between
    // A and V.
    const auto pen = [&](char c) { return glyphOf(m.font, static_cast<uint32_t>(c)).xOffset + glyphOf(m.font, static_cast<uint32_t>(c)).xAdvance; };
    EXPECT_EQ(width, static_cast<float>(pen('A') * 2 + pen('V') + m.font.spaceAdvance));
    EXPECT_EQ(height, 24.0f);
    // The font made by `createFont` is deleted by the test itself, before the font and pack
    // clean-up that follows.
    delete font;
    destroyFonts();
    unmountAllPacks();

    // The page is also read directly from memory, without packs or the font reader. The
    // description has no mips statement, so one level is expected.
    renderer::CTextureDesc desc;
    std::string error;
    ASSERT_TRUE(readDds(m.font.page.data(), m.font.page.size(), desc, error)) << error;
    EXPECT_EQ(desc.format, renderer::TextureFormat::rgba8);
    EXPECT_EQ(desc.mipCount, 1u);

    // With mips the whole chain; the same inputs give the same bytes.
    Made mipped, again;
    // `kDescription` ends with a line break, so the added text becomes a statement of its own.
    ASSERT_NO_FATAL_FAILURE(make(std::string(kDescription) + "mips on\n", mipped));
    ASSERT_NO_FATAL_FAILURE(make(std::string(kDescription) + "mips on\n", again));
    ASSERT_TRUE(readDds(mipped.font.page.data(), mipped.font.page.size(), desc, error)) << error;
    // A full chain halves 256 down to 1: 256, 128, 64, 32, 16, 8, 4, 2, 1, which is nine levels.
    EXPECT_EQ(desc.mipCount, 9u);
    EXPECT_EQ(mipped.font.page, again.font.page);
    EXPECT_EQ(mipped.font.fontText, again.font.fontText);
}

TEST(FontGenDescription, StatementsAndTheirDefaults) {
    FontDescription d;
    std::string error;
    // The text also covers a leading tab, a trailing blank, lower-case hex digits and a trailing
    // comment. It leaves out padding and mips, so the values checked for those two are the
    // defaults.
    ASSERT_TRUE(parseFontDescription("face DejaVuSansMono.ttf\n\tsize 20 \npage 128 64\nchars U+0041-U+0043 U+00e9\n"
                                     "map s U+2605\nmap t U+2605   // two letters may share a symbol\n",
                                     d, error))
        << error;
    EXPECT_EQ(d.face, "DejaVuSansMono.ttf");
    EXPECT_EQ(d.size, 20);
    EXPECT_EQ(d.pageWidth, 128);
    EXPECT_EQ(d.pageHeight, 64);
    EXPECT_EQ(d.padding, 2);
    EXPECT_FALSE(d.mips);
    // Pairs of stored code and the code point drawn for it, in the order of the statements.
    // `chars` gives the same value twice, while `map` keeps the letter as the code and takes the
    // symbol as the code point.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {'A', 'A'}, {'B', 'B'}, {'C', 'C'}, {0xE9, 0xE9}, {'s', 0x2605}, {'t', 0x2605}};
    ASSERT_EQ(d.chars.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d.chars[i].code, want[i].first);
        EXPECT_EQ(d.chars[i].codepoint, want[i].second);
    }
}

TEST(FontGenDescription, BrokenDescriptionsNameTheirLine) {
    const std::string head = "face DejaVuSans.ttf\nsize 24\npage 256 256\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The last two cases have no bad line, so their messages carry no line number. Cases such as
    // "page 256" lack other statements too, yet must report the bad line and not what is missing.
    // The range in "too many glyphs" holds 0x0600 - 0x0100 + 1 = 1281 codes, over the limit of
    // 1024.
    const Case cases[] = {
        {"unknown statement", head + "chars U+0041\nbold on\n", "line 5: unknown statement \"bold\""},
        {"size too large", "face DejaVuSans.ttf\nsize 400\n", "line 2: size needs a whole number from 6 to 160"},
        {"page too small", "page 8 256\n", "line 1: page width needs a whole number from 16 to 4096"},
        {"page without height", "page 256\n", "line 1: \"page\" takes a width and a height"},
        {"code given twice", head + "chars U+0041-U+0043\nmap B U+2605\n", "line 5: U+0042 given twice"},
        {"range backwards", head + "chars U+0043-U+0041\n", "line 4: the range U+0043-U+0041 runs backwards"},
        {"code past 16 bits", head + "chars U+10000\n", "line 4: U+10000 is past U+FFFF"},
        {"not a code", head + "chars 65\n", "line 4: \"65\" is not a code"},
        {"map of two characters", head + "map ab U+2605\n", "line 4: \"ab\" is not one printable character"},
        {"face in a folder", "face ../x.ttf\n", "line 1: the face \"../x.ttf\" must be a plain file name"},
        {"face given twice", "face a.ttf\nface b.ttf\n", "line 2: \"face\" given twice"},
        {"too many glyphs", head + "chars U+0100-U+0600\n", "line 4: more than 1024 glyphs"},
        {"mips word", head + "mips yes\n", "line 4: mips \"yes\" is not on or off"},
        {"no page", "face DejaVuSans.ttf\nsize 24\nchars U+0041\n", "the description has no page"},
        {"no glyph", head, "the description has no glyph (chars or map)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontDescription d;
        // A marker that no case's text contains. If it is still there after the call, the parser
        // did not write the size of a refused description to the output.
        d.size = 99;
        std::string error;
        EXPECT_FALSE(parseFontDescription(c.text, d, error));
        // `rfind` with position 0 matches at the start alone, so the message must begin with the
        // expected text but may go on after it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(d.size, 99) << "the output is left alone";
    }
}

// Faces that are not there, not TrueType, cut short or damaged inside, and
// faces or pages that cannot hold what the description asks for.
TEST(FontGenFaces, MissingOrDamagedFacesAreRefusedAndNothingIsWritten) {
    const std::vector<uint8_t> good = faceBytes();
    // Makes sure that the cut below really drops most of the face.
    ASSERT_GT(good.size(), 100000u);
    // 4000 bytes keep the header and the table directory, so the face still looks like TrueType
    // but its directory points past the end. That sets this case apart from the garbage one, which
    // must fail on the file type.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 4000);
    std::vector<uint8_t> garbage(4000, 0x5A);
    // maxp's glyph count raised past what loca holds.
    std::vector<uint8_t> moreGlyphs = good;
    const size_t maxp = tableOffset(good, "maxp");
    // The glyph count follows maxp's 4-byte version. Set to 65535, it calls for 65536 entries in
    // loca, one more than there are glyphs, because each glyph's end is the next one's start.
    moreGlyphs[maxp + 4] = 0xFF;
    moreGlyphs[maxp + 5] = 0xFF;
    // A glyph location past the end of the glyph table.
    std::vector<uint8_t> farGlyph = good;
    const size_t loca = tableOffset(good, "loca");
    // The 16-bit field at byte 50 of head tells the size of loca's entries: 1 means 32-bit byte
    // offsets, 0 means 16-bit offsets stored halved.
    const bool longLoca = u16(good, tableOffset(good, "head") + 50) == 1;
    // Overwrites entry 1 of loca, the end of glyph 0 and the start of glyph 1: bytes 4 to 7 in the
    // long form, bytes 2 and 3 in the short one.
    for (size_t i = 0; i < (longLoca ? 4u : 2u); ++i) farGlyph[loca + (longLoca ? 4u : 2u) + i] = 0xFF;
    // The outline of "A" claiming far more points than its record holds.
    std::vector<uint8_t> longOutline = good;
    {
        // stb_truetype is used just to find which glyph stands for 'A'. `info` keeps a pointer
        // into `good` rather than a copy, so `good` must stay unchanged while it is in use.
        stbtt_fontinfo info;
        ASSERT_TRUE(stbtt_InitFont(&info, good.data(), 0));
        const int glyph = stbtt_FindGlyphIndex(&info, 'A');
        const size_t at = longLoca ? u32(good, loca + 4u * static_cast<size_t>(glyph))
                                   : 2u * u16(good, loca + 2u * static_cast<size_t>(glyph));
        const size_t record = tableOffset(good, "glyf") + at;
        // Signed, because a negative count marks a glyph composed of others, which has no
        // end-point list here. The ASSERT makes sure there is such a list to damage.
        const int contours = static_cast<int16_t>(u16(good, record));
        ASSERT_GT(contours, 0);
        // The end points follow a 10-byte header, two bytes per contour. With two contours the
        // last one is at record + 12. It is the index of the outline's last point, so 0x7FFF
        // claims 32768 points.
        const size_t lastEnd = record + 10 + 2u * static_cast<size_t>(contours - 1);
        longOutline[lastEnd] = 0x7F;
        longOutline[lastEnd + 1] = 0xFF;
    }

    const std::string base = "face F.ttf\nsize 24\npage 256 256\n";
    struct Case {
        const char*          name;
        std::vector<uint8_t> face;   // empty: no face file at all
        std::string          description;
        const char*          message;
    };
    // The messages are fragments, looked for anywhere in the output. In the last case 26 capitals
    // share 64 x 64 = 4096 pixels, about 157 each or a square of 12 to 13 pixels, too little at
    // size 24.
    const Case cases[] = {
        {"missing face", {}, base + "chars U+0041\n", "cannot read the face"},
        {"not TrueType", garbage, base + "chars U+0041\n", "the face is not a TrueType file"},
        {"cut short", cut, base + "chars U+0041\n", "runs past its end"},
        {"glyph count past the locations", moreGlyphs, base + "chars U+0041\n", "the face's \"loca\" table is too short"},
        {"glyph past the glyph table", farGlyph, base + "chars U+0041\n", "the face's glyph locations are damaged"},
        {"outline past its record", longOutline, base + "chars U+0041\n", "is damaged"},
        {"no such glyph", good, base + "chars U+4E00\n", "the face has no glyph for U+4E00"},
        {"page too small", good, "face F.ttf\nsize 24\npage 64 64\nchars U+0041-U+005A\n",
         "the glyphs do not fit on the 64 x 64 page"},
    };

    // Runs the tool in this process and returns its exit code. `args` is taken by value because
    // `argv` points into its strings, which must live and be writable until the tool returns.
    auto run = [](std::vector<std::string> args, std::string& errText) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        const int code = runFontGenTool(static_cast<int>(argv.size()), argv.data(), out, err);
        // The tool leaves the file position at the end of what it wrote; without the rewind the
        // read would yield nothing. Messages longer than 1023 bytes are cut.
        std::rewind(err);
        char buffer[1024] = {};
        errText = std::string(buffer, std::fread(buffer, 1, sizeof buffer - 1, err));
        std::fclose(out);
        std::fclose(err);
        return code;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = test_packs::scratchFolder(c.name);
        const fs::path faces = dir / "faces";
        fs::create_directories(faces);
        // For the missing face the folder exists but stays empty, so it is the file that cannot be
        // read, not the folder.
        if (!c.face.empty()) test_packs::writeFile(faces / "F.ttf", c.face);
        test_packs::writeTextFile(dir / "F.fnt.fdesc", c.description);
        const fs::path out = dir / "out";
        fs::create_directories(out);

        std::string message;
        EXPECT_EQ(run({"fontGen", (dir / "F.fnt.fdesc").string(), faces.string(), (out / "F.fnt").string()}, message), 1);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(fs::is_empty(out)) << "no font, page or temporary file is left";

        // The same fault is put to `generateFont` directly, to show that it refuses the face
        // itself and leaves its output empty. The missing face is left out, as it has no bytes to
        // pass.
        if (!c.face.empty()) {
            FontDescription d;
            GeneratedFont font;
            std::string error;
            ASSERT_TRUE(parseFontDescription(c.description, d, error)) << error;
            EXPECT_FALSE(generateFont(d, c.face, "F_0.dds", font, error));
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_TRUE(font.fontText.empty() && font.page.empty());
        }
    }
}

TEST(FontGenTool, WritesTheFontAndItsPageAndKeepsThemOnAFault) {
    const fs::path dir = test_packs::scratchFolder();
    test_packs::writeTextFile(dir / "good.fdesc", kDescription);
    test_packs::writeTextFile(dir / "bad.fdesc", std::string(kDescription) + "size 30\n");
    std::string message;
    auto run = [&](const std::string& description, const std::string& output) {
        std::vector<std::string> args = {"fontGen", (dir / description).string(), defaultFontFaceFolder(), output};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        const int code = runFontGenTool(static_cast<int>(argv.size()), argv.data(), out, err);
        std::rewind(err);
        char buffer[512] = {};
        message = std::string(buffer, std::fread(buffer, 1, sizeof buffer - 1, err));
        std::fclose(out);
        std::fclose(err);
        return code;
    };
    const std::string font = (dir / "My_Font.fnt").string();
    ASSERT_EQ(run("good.fdesc", font), 0) << message;
    Made m;
    ASSERT_NO_FATAL_FAILURE(make(kDescription, m));
    const std::string text = test_packs::readTextFile(font);
    // The page is named after the output file: My_Font.fnt refers to My_Font_0.dds, written next
    // to it.
    EXPECT_NE(text.find("page id=0 file=\"My_Font_0.dds\"\n"), std::string::npos) << text.substr(0, 300);
    // The bytes match although `make` named its page Made_0.dds, because the page's name goes into
    // the font text and not into the image.
    EXPECT_EQ(test_packs::readFile(dir / "My_Font_0.dds"), m.font.page);

    // The faulty description is run on the same output path, so a tool that wrote before it had
    // checked the description would damage the earlier pair.
    EXPECT_EQ(run("bad.fdesc", font), 1);
    EXPECT_NE(message.find("line 7: \"size\" given twice"), std::string::npos) << message;
    EXPECT_EQ(test_packs::readTextFile(font), text) << "an earlier font is kept";
    EXPECT_EQ(test_packs::readFile(dir / "My_Font_0.dds"), m.font.page);

    // A wrong extension, a blank and a quote. The description is the good one, so the refusal can
    // come from the output name alone, and its exit code is 2 where a fault in the description
    // gives 1. A quote would also end the quoted page name in the font text early.
    for (const char* output : {"Font.dds", "My Font.fnt", "\".fnt"}) {
        EXPECT_EQ(run("good.fdesc", (dir / output).string()), 2) << output;
        EXPECT_FALSE(fs::exists(dir / output));
    }
}
