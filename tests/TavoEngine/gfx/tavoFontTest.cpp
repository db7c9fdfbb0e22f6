// Font files, the font table and the language's font substitution.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace font_fixtures;

// Each test mounts its own pack of fixture files, loads fonts from it and checks the fields they
// end up with. The language, the mounted packs and the font table outlive a single test, so the
// fixture puts them back between tests. Fonts from createFont belong to the test, which deletes
// them, while fonts from getFont stay in the table and are left to the teardown.
class FontTest : public testing::Test {
protected:
    void SetUp() override { localizationTable().language = 0; }
    void TearDown() override {
        destroyFonts();
        unmountAllPacks();
        localizationTable().language = 0;
    }
};

// Rebuilds the pen advance from its stored parts. The reader keeps only what xadvance adds beyond
// the width, so width 8 and xadvance 9 are held as 8 and 1.
float advanceOf(const FontGlyph& g) { return g.xOffset + g.width + g.extraAdvance; }

TEST_F(FontTest, ReadsTheFixtureFont) {
    // A fatal assertion inside a helper only leaves that helper; the wrapper makes the test stop
    // too, instead of going on without its files.
    ASSERT_NO_FATAL_FAILURE(mountFontFixture());
    CFont* font = createFont("TestFont");
    ASSERT_NE(font, nullptr) << lastFontError();
    EXPECT_EQ(font->name, "TestFont");
    EXPECT_EQ(font->lineHeight, kLineHeight);
    EXPECT_EQ(font->spaceAdvance, kSpace);
    EXPECT_EQ(font->glyphs.size(), 26u * 2 + 12);
    const FontGlyph* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 10.0f);   // 65 % 16 = 1
    EXPECT_EQ(a->y, 72.0f);   // 65 / 16 = 4
    EXPECT_EQ(a->width, 8.0f);
    EXPECT_EQ(a->height, 16.0f);
    EXPECT_EQ(a->yOffset, 2.0f);
    EXPECT_EQ(a->extraAdvance, 1.0f);
    EXPECT_EQ(advanceOf(*a), kAdvance);
    ASSERT_NE(font->page, nullptr);
    // Compares pointers, not contents: asking for the same texture name again must give the very
    // object the font holds.
    EXPECT_EQ(font->page, getTexture("fonts/test_0.dds", false, 0));
    ASSERT_NE(font->material2D, nullptr);
    ASSERT_NE(font->material3D, nullptr);
    EXPECT_EQ(font->material2D->name, "TestFont");
    EXPECT_EQ(font->material2D->textures[kSlotColor], font->page);
    EXPECT_EQ(font->material3D->textures[kSlotColor], font->page);
    delete font;
}

// Small font files, each showing one rule of the reader.
struct FileCase {
    const char* name;
    const char* text;
    // Numeric code, even where the file gives the id as a letter: id=A is looked up as 65.
    uint32_t    code;            // the glyph looked at
    float       width;
    // What is left of xadvance after the width known at that moment is taken off. It therefore
    // depends on the order of the keys: 9 - 8 = 1 with width first, but 9 when xadvance comes
    // first.
    float       extraAdvance;
    // Comes from the common line if there is one, otherwise from the height of the first glyph. In
    // the second case below the later glyph of height 40 leaves it at 16.
    float       lineHeight;
    // Taken from base on the common line, 7 in the first case below, and 30 when the file has no
    // such line.
    float       spaceAdvance;
};

// Lines take effect in file order, so a later one wins. In the first case the glyph sets the line
// height to 16 and the common line then makes it 24; in the repeated-code case the second line
// leaves width 4 and 9 - 4 = 5 extra.
const FileCase kFileCases[] = {
    {"common after the chars overwrites the line height",
     "page id=0 file=test_0.dds\nchar id=65 width=8 height=16 xadvance=9\ncommon lineHeight=24 base=7\n",
     65, 8, 1, 24, 7},
    {"first glyph sets the line height, space 30 without common",
     "page id=0 file=test_0.dds\nchar id=65 width=8 height=16 xadvance=9\nchar id=66 width=8 height=40\n",
     65, 8, 1, 16, 30},
    {"a letter as the id is its code", "page id=0 file=test_0.dds\nchar id=A width=8 height=16 xadvance=9\n",
     65, 8, 1, 16, 30},
    {"xadvance before width is kept whole", "page id=0 file=test_0.dds\nchar id=65 xadvance=9 width=8 height=16\n",
     65, 8, 9, 16, 30},
    {"a later line replaces the code",
     "page id=0 file=test_0.dds\nchar id=65 width=8 height=16 xadvance=9\nchar id=65 width=4 height=16 xadvance=9\n",
     65, 4, 5, 16, 30},
    {"short char and page lines are ignored",
     "page id=0 file\npage id=0 file=test_0.dds\nchar id\nchar id=65 width=8 height=16 xadvance=9\n", 65, 8, 1, 16,
     30},
    {"comma does not split, comments are dropped",
     "page id=0 file=test_0.dds // pages,\nchar id=65 width=8 height=16 xadvance=9 // xadvance=1\n", 65, 8, 1, 16,
     30},
    {"keys ignore case, tabs separate", "page id=0 file=test_0.dds\nCHAR\tid=65\tWIDTH=8\tHeight=16\tXAdvance=9\n", 65,
     8, 1, 16, 30},
};

TEST_F(FontTest, FileRules) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.name);
        // Every pass mounts another Case.fnt under the same path, so the expected values hold only
        // if createFont reads the newest one and does not reuse an earlier result.
        ASSERT_NO_FATAL_FAILURE(mountFontFixture({{"data/obj/fonts/Case.fnt", c.text}}));
        CFont* font = createFont("Case");
        ASSERT_NE(font, nullptr) << lastFontError();
        const FontGlyph* g = font->FindGlyph(c.code);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->extraAdvance, c.extraAdvance);
        EXPECT_EQ(font->lineHeight, c.lineHeight);
        EXPECT_EQ(font->spaceAdvance, c.spaceAdvance);
        delete font;
    }
}

TEST_F(FontTest, NameWithAndWithoutExtensionIsOneFile) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture({{"data/obj/fonts/Roboto.fnt",
                                               fontText(page(0, "test_0.dds"), codesOf("AB"))}}));
    for (const char* name : {"Roboto", "Roboto.fnt"}) {
        SCOPED_TRACE(name);
        CFont* font = createFont(name);
        ASSERT_NE(font, nullptr) << lastFontError();
        EXPECT_EQ(font->glyphs.size(), 2u);
        delete font;
    }
}

TEST_F(FontTest, LoadFailures) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture({{"data/obj/fonts/NoPage.fnt", "common lineHeight=20\nchar id=65\n"}}));
    EXPECT_EQ(createFont("Missing"), nullptr);
    EXPECT_EQ(createFont("NoPage"), nullptr);
    // Checked before the next createFont call, since another failure may replace the message. The
    // file has a glyph and a line height, so the missing page alone makes the load fail.
    EXPECT_NE(lastFontError().find("no usable page"), std::string::npos) << lastFontError();
    // The path would lead back to the fixture font that loads under its plain name, so the null
    // result comes from the form of the name and not from an absent file.
    EXPECT_EQ(createFont("../fonts/TestFont"), nullptr);
    EXPECT_EQ(createFont(nullptr), nullptr);
}

TEST_F(FontTest, KerningHasNoEffect) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture(
        {{"data/obj/fonts/Kerned.fnt", fontText(page(0, "test_0.dds"), codesOf("AB")) +
                                           "kernings count=1\nkerning first=65 second=66 amount=-5\n"}}));
    CFont* kerned = createFont("Kerned");
    ASSERT_NE(kerned, nullptr);
    float width, height;
    kerned->MeasureText("AB", 1.0f, width, height);
    // Were the kerning pair applied, the width would be 5 less than two plain advances.
    EXPECT_EQ(width, 2 * kAdvance);
    delete kerned;
}

TEST_F(FontTest, TwoPagesDrawWithTheLast) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture());
    CFont* font = createFont("TestTwoPages");
    ASSERT_NE(font, nullptr) << lastFontError();
    CTexture* first = getTexture("fonts/test_0.dds", false, 0);
    CTexture* last = getTexture("fonts/test_1.dds", false, 0);
    // With one texture for both names, the checks on page and previousPage below could not tell
    // the two apart.
    ASSERT_NE(first, last);
    EXPECT_EQ(font->page, last);
    EXPECT_EQ(font->previousPage, first);
    ASSERT_NE(font->material2D, nullptr);
    ASSERT_NE(font->previousMaterial2D, nullptr);
    EXPECT_EQ(font->material2D->textures[kSlotColor], last);
    EXPECT_EQ(font->previousMaterial2D->textures[kSlotColor], first);
    EXPECT_EQ(font->material3D->textures[kSlotColor], last);
    GlyphMetrics m;
    ASSERT_TRUE(font->GetGlyph('A', 1.0f, m));
    // The rectangle is divided by the width of the last page, the one drawn with. The left edge is
    // the glyph's x of 10 plus half a texel, and a page of width 0 gives 0 instead of a division
    // by zero.
    EXPECT_EQ(m.u0, last->width > 0 ? 10.5f / static_cast<float>(last->width) : 0.0f);
    delete font;
}

// Page names come from data: they must stay inside the fonts folder and
// within the name buffer.
TEST_F(FontTest, PageNamesAreCheckedAndCut) {
    const std::string stem(121, 'p');   // "fonts/" + 121 = the 127 characters the buffer holds
    // Everything from the first q on, the extension included, falls outside the buffer. The page
    // is then requested by the stem alone, while the pack member carries the .dds ending.
    const std::string longName = stem + "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.dds";
    ASSERT_NO_FATAL_FAILURE(mountFontFixture({
        {"data/obj/fonts/" + stem + ".dds", ddsPage(16, 16)},
        {"data/obj/fonts/Long.fnt", fontText(page(0, longName), codesOf("A"))},
        {"data/obj/fonts/Up.fnt", fontText(page(0, "../textures/test_0.dds"), codesOf("A"))},
        {"data/obj/fonts/Abs.fnt", fontText(page(0, "/etc/test_0.dds"), codesOf("A"))},
        {"data/obj/fonts/Back.fnt", fontText(page(0, "\\\\server\\test_0.dds"), codesOf("A"))},
        {"data/obj/fonts/Ctrl.fnt", fontText(page(0, "te\001st_0.dds"), codesOf("A"))},
        {"data/obj/fonts/Mixed.fnt", fontText(page(0, "test_0.dds") + page(1, "../x.dds"), codesOf("A"))},
    }));

    CFont* font = createFont("Long");
    ASSERT_NE(font, nullptr) << lastFontError();
    EXPECT_EQ(font->page, getTexture(("fonts/" + stem).c_str(), false, 0));
    delete font;

    // One name each for a parent folder, a leading slash, backslashes and a control character. The
    // refused page is the only one in its file, so the whole font fails to load.
    for (const char* name : {"Up", "Abs", "Back", "Ctrl"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(createFont(name), nullptr);
        EXPECT_NE(lastFontError().find("refused"), std::string::npos) << lastFontError();
    }
    // A refused second page leaves the first one in place.
    font = createFont("Mixed");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->page, getTexture("fonts/test_0.dds", false, 0));
    // The refused page must not push the first one into the previous slot either.
    EXPECT_EQ(font->previousPage, nullptr);
    delete font;
}

TEST_F(FontTest, GlyphLookupAndMetrics) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture());
    CFont* upper = createFont("TestUpper");
    ASSERT_NE(upper, nullptr);
    GlyphMetrics m;
    EXPECT_FALSE(upper->GetGlyph(0, 1.0f, m));
    EXPECT_TRUE(upper->GetGlyph(32, 2.0f, m));
    // A space succeeds without a glyph: the call returns true, found stays false and the scaled
    // advance is handed back in xOffset. Callers must test found before drawing.
    EXPECT_FALSE(m.found);
    EXPECT_EQ(m.xOffset, 2 * kSpace);
    EXPECT_FALSE(upper->GetGlyph('1', 1.0f, m));      // no digits in this font
    ASSERT_TRUE(upper->GetGlyph('a', 2.0f, m));       // the upper-case glyph
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.width, 16.0f);
    EXPECT_EQ(upper->LookupGlyph('a'), upper->FindGlyph('A'));
    // 'a' + 0x100 is 0x161. Cutting the code to a byte, or flipping the case bit without a range
    // check, could wrongly lead to a letter.
    EXPECT_EQ(upper->LookupGlyph('a' + 0x100), nullptr);   // only A-Z and a-z swap case
    delete upper;

    // The texture rectangle, shifted half a texel on both edges.
    FontGlyph g;
    g.x = 10;
    g.y = 20;
    g.width = 8;
    g.height = 16;
    g.xOffset = 1;
    g.yOffset = 3;
    g.extraAdvance = 2;
    // Scale applies to sizes and offsets but not to texture coordinates: u1 is (10 + 8 + 0.5) /
    // 256 at any scale, while the width becomes 8 * 2 = 16.
    const GlyphMetrics at2 = glyphMetrics(g, 2.0f, 256, 128);
    EXPECT_FLOAT_EQ(at2.u0, 10.5f / 256);
    EXPECT_FLOAT_EQ(at2.u1, 18.5f / 256);
    EXPECT_FLOAT_EQ(at2.v0, 20.5f / 128);
    EXPECT_FLOAT_EQ(at2.v1, 36.5f / 128);
    EXPECT_EQ(at2.width, 16.0f);
    EXPECT_EQ(at2.height, 32.0f);
    EXPECT_EQ(at2.xOffset, 2.0f);
    EXPECT_EQ(at2.yOffset, 6.0f);
    EXPECT_EQ(at2.extraAdvance, 4.0f);
    // A texture size of 0 must give coordinates of 0, not infinity.
    const GlyphMetrics noPage = glyphMetrics(g, 1.0f, 0, 0);
    EXPECT_EQ(noPage.u1, 0.0f);
    EXPECT_EQ(noPage.v1, 0.0f);
}

// The font each id stands for in a language, and the scale factor.
struct ResolveCase {
    const char* language;
    int         id;
    // Index of the font really used, or -1 when the id is out of range.
    int         resolved;
    // Multiplied into the caller's scale; 1 leaves it alone.
    float       factor;
};

// Korean replaces most of the listed ids by 14 but keeps 0, 1, 2, 7 and 8. Czech replaces id 16
// and leaves 9 alone. Id 16 doubles the scale where it goes to a language font, and keeps it where
// it goes to 7. Ids 17 and -1 lie just outside the range.
const ResolveCase kResolveCases[] = {
    {"English", 3, 3, 1},   {"English", 16, 7, 1},  {"English", 9, 9, 1},
    {"korean", 9, 14, 1},   {"korean", 7, 7, 1},    {"korean", 16, 14, 2},  {"korean", 0, 0, 1},
    {"korean", 1, 1, 1},    {"korean", 2, 2, 1},    {"korean", 8, 8, 1},    {"korean", 3, 14, 1},
    {"korean", 11, 14, 1},  {"korean", 15, 14, 1},  {"schinese", 9, 12, 1}, {"japanese", 16, 13, 2},
    {"tchinese", 4, 15, 1}, {"Czech", 16, 11, 2},   {"Czech", 9, 9, 1},     {"Russian", 16, 11, 2},
    {"Serbian", 16, 11, 2}, {"Polish", 16, 7, 1},   {"English", 17, -1, 1}, {"English", -1, -1, 1},
};

TEST_F(FontTest, LanguageSubstitution) {
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(std::string(c.language) + " id " + std::to_string(c.id));
        localizationTable().language = languageIndexByName(c.language);
        // Makes sure the language really was found and set, so that a mistyped name in the table
        // cannot pass as another language.
        ASSERT_STREQ(languageName(currentLanguage()), c.language);
        float scale = 1.5f;
        EXPECT_EQ(resolveFontId(c.id, &scale), c.resolved);
        // Starting from 1.5 shows that the factor is multiplied in, not stored: korean id 16 gives
        // 3.0, not 2.0.
        EXPECT_EQ(scale, 1.5f * c.factor);
        EXPECT_EQ(resolveFontId(c.id, nullptr), c.resolved);
    }
}

TEST_F(FontTest, GetFontCreatesOnFirstUse) {
    const std::string text = fontText(page(0, "test_0.dds"), codesOf("AB"));
    ASSERT_NO_FATAL_FAILURE(mountFontFixture({{"data/obj/fonts/Dotum_Bold_K.fnt", text},
                                              {"data/obj/fonts/gunner.fnt", text},
                                              {"data/obj/fonts/Roboto_Bold.fnt", text},
                                              {"data/obj/fonts/Roboto.fnt", text}}));
    struct Case {
        const char* language;
        int         id;
        const char* file;
        float       scale;
    };
    // Follows the substitution through to the file: korean id 16 resolves to 14, which loads
    // Dotum_Bold_K.fnt at scale 2, the same file that korean id 9 reaches at scale 1.
    const Case cases[] = {
        {"korean", 9, "Dotum_Bold_K.fnt", 1}, {"korean", 7, "gunner.fnt", 1},
        {"korean", 16, "Dotum_Bold_K.fnt", 2}, {"Czech", 16, "Roboto_Bold.fnt", 2},
        {"English", 16, "gunner.fnt", 1},      {"English", 9, "Roboto.fnt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " id " + std::to_string(c.id));
        localizationTable().language = languageIndexByName(c.language);
        float scale = 1.0f;
        CFont* font = getFont(c.id, &scale);
        ASSERT_NE(font, nullptr) << lastFontError();
        EXPECT_EQ(font->name, c.file);
        EXPECT_EQ(scale, c.scale);
        // The scale argument may be left out, and the second call must return the same object.
        EXPECT_EQ(getFont(c.id), font);   // created once
    }
    EXPECT_EQ(fontSlot(kFontFallback), nullptr);   // never loaded itself
}

TEST_F(FontTest, MissingTableFontIsRetried) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture());
    EXPECT_EQ(getFont(9), nullptr);
    // A failed load leaves the slot empty. That is what lets the later getFont try again once the
    // file has been mounted.
    EXPECT_EQ(fontSlot(9), nullptr);
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/obj/fonts/Roboto.fnt", fontText(page(0, "test_0.dds"), codesOf("A"))}}, "later"));
    CFont* font = getFont(9);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fontSlot(9), font);
}

TEST_F(FontTest, ReloadKeepsTheFontAndReadsAgain) {
    ASSERT_NO_FATAL_FAILURE(mountFontFixture({{"data/obj/fonts/gunner.fnt", fontText(page(0, "test_0.dds") +
                                                                                         page(1, "test_1.dds"),
                                                                                     codesOf("AB"))}}));
    CFont* font = getFont(kFontGunner);
    ASSERT_NE(font, nullptr);
    // Makes sure there is second-page state to clear; without it the null checks after the reload
    // would prove nothing.
    ASSERT_NE(font->previousPage, nullptr);

    // The same name now holds another file: one page, other metrics.
    unmountAllPacks();
    clearMaterialCache();
    test_packs::Members members = baseMembers();
    // Has no common line, so the line height must come from the glyph, 5, and the space advance
    // must return to its initial value instead of keeping that of the old file.
    members.push_back({"data/obj/fonts/gunner.fnt", "page id=0 file=test_0.dds\nchar id=67 width=3 height=5\n"});
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "again"));
    reloadFonts();
    // Reloading fills the existing object again, so pointers handed out earlier by getFont stay
    // valid.
    EXPECT_EQ(getFont(kFontGunner), font);
    EXPECT_EQ(font->name, "gunner.fnt");
    // Only code 67 is left; the old glyphs for A and B must be gone, not merged with the new one.
    EXPECT_EQ(font->glyphs.size(), 1u);
    EXPECT_NE(font->FindGlyph('C'), nullptr);
    EXPECT_EQ(font->lineHeight, 5.0f);
    EXPECT_EQ(font->spaceAdvance, CFont::kInitialSpaceAdvance);
    // A file with a single page has nothing to put here, so the value from the first load has to
    // be reset by the reload itself.
    EXPECT_EQ(font->previousPage, nullptr);
    EXPECT_EQ(font->previousMaterial2D, nullptr);
    EXPECT_EQ(font->page, getTexture("fonts/test_0.dds", false, 0));
}

}  // namespace
