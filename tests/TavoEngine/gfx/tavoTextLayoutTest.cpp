// Markup tags, measuring and word wrap on the test font (every glyph 10
// texels, a space 12, line height 20).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/util/tavoConsole.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace font_fixtures;

class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        initTextTags();
        ASSERT_NO_FATAL_FAILURE(mountFontFixture());
        font = createFont("TestFont");
        upper = createFont("TestUpper");
        ASSERT_NE(font, nullptr) << lastFontError();
        ASSERT_NE(upper, nullptr) << lastFontError();
    }
    void TearDown() override {
        delete font;
        delete upper;
        unmountAllPacks();
        initTextTags();
    }
    // Measures with the usual font unless another is given, and drops the height, which the
    // Measures test checks by itself.
    float Width(const char* text, float scale = 1.0f, const CFont* f = nullptr) const {
        float width, height;
        (f ? f : font)->MeasureText(text, scale, width, height);
        return width;
    }
    float WidthW(const char16_t* text, float scale = 1.0f) const {
        float width, height;
        font->MeasureTextW(text, scale, width, height);
        return width;
    }
    // Starts from an empty list each time, because the wrapping functions append to the list they
    // are given.
    std::vector<std::string> Wrap(const char* text, float maxWidth) const {
        std::vector<std::string> lines;
        wrapTextNarrow(*font, text, 1.0f, maxWidth, lines);
        return lines;
    }

    CFont* font = nullptr;
    CFont* upper = nullptr;
};

struct TagCase {
    const char* text;
    int         id;       // 0: no tag
    int         length;   // characters consumed
};

const TagCase kTagCases[] = {
    {"<R>", 35, 3},   {"<h>x", 2, 3},   {"<6>", 7, 3},     {"<f>", 8, 3},   {"</>", 9, 3},
    {"<.u>", 10, 4},  {"<.l>", 22, 4},  {"<.P>", 24, 4},   {"<.h>", 27, 4}, {"<.b>", 28, 4},
    {"<.U>", 29, 4},  {"<.W>", 30, 4},  {"<.>", 31, 3},    {"<W>", 32, 3},  {"<G8>", 38, 4},
    {"<Gr>", 41, 4},  {"<BG>", 42, 4},  {"<NM>", 47, 4},   {"<Gd>", 50, 4}, {"<P>", 52, 3},
    {"<~a>", 53, 4},  {"<!x>", 54, 4},  {"<Q>", 1, 3},     {"<ZZ>", 1, 4},  {"<.z>", 1, 4},
    {"<>>", 1, 3},    {"<~>", 1, 3},    {"<", 0, 0},       {"<R", 0, 0},    {"<ab", 0, 0},
    {"<abc>", 0, 0},  {"a<R>", 0, 0},   {"", 0, 0},
};

TEST_F(TextLayoutTest, ParsesTags) {
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.text);
        // The id starts at -1 to show that the parser writes 0 when there is no tag. The position
        // must then stay at 0, so that the caller can read the "<" as a character.
        int pos = 0, id = -1;
        char tagText[kTagTextSize] = "?";
        EXPECT_EQ(parseTextTag(c.text, pos, id, tagText), c.id != 0);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(pos, c.length);
        if (c.id != 0) {
            // The tag text is the whole tag with its brackets, so its length equals the characters
            // consumed.
            EXPECT_EQ(std::string(tagText), std::string(c.text, c.length));
        }

        // Widens character by character, which is enough because the cases are plain ASCII. Both
        // parsers must agree on every case.
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        int posW = 0, idW = -1;
        char16_t tagTextW[kTagTextSize];
        EXPECT_EQ(parseTextTagW(wide.c_str(), posW, idW, tagTextW), c.id != 0);
        EXPECT_EQ(idW, c.id);
        EXPECT_EQ(posW, c.length);
    }
    // 16-bit: the symbol tag takes any unit; other units make unknown tags.
    int pos = 0, id = 0;
    EXPECT_TRUE(parseTextTagW(u"<~\u4e00>", pos, id));
    EXPECT_EQ(id, kTagSymbol);
    // The parser moved the position past the first tag, so it has to go back to 0 for the next
    // text.
    pos = 0;
    EXPECT_TRUE(parseTextTagW(u"<\u0152>", pos, id));
    EXPECT_EQ(id, kTagOther);
}

TEST_F(TextLayoutTest, AppliesTags) {
    TextStyle style;
    // The arguments are red, green, blue, alpha and scale. These are the base values that the size
    // and reset tags return to.
    style.Begin(0.5f, 0.5f, 0.5f, 0.8f, 2.0f);
    applyTextTag(kTagRed, style, false);
    EXPECT_EQ(style.r, 0.9f);
    EXPECT_EQ(style.g, 0.2f);
    applyTextTag(22, style, false);                      // a coloured link saves the red
    EXPECT_EQ(style.r, 0.95f);
    EXPECT_EQ(style.savedR, 0.9f);
    applyTextTag(kTagEndLink, style, false);             // and gives it back
    EXPECT_EQ(style.r, 0.9f);
    applyTextTag(kTagHalf, style, false);
    applyTextTag(kTagHalf, style, false);
    EXPECT_EQ(style.scaleX, 0.5f);                       // 2 x 0.5 x 0.5
    EXPECT_EQ(style.scaleY, 0.5f);
    applyTextTag(kTagBaseSize, style, false);
    // The base-size tag undoes both halvings at once but leaves the colour red; the reset tag
    // further down restores size and colour together.
    EXPECT_EQ(style.scaleX, 2.0f);
    EXPECT_EQ(style.r, 0.9f);
    applyTextTag(kTagHalf, style, false);
    applyTextTag(kTagReset, style, false);
    EXPECT_EQ(style.scaleX, 2.0f);
    EXPECT_EQ(style.r, 0.5f);
    EXPECT_EQ(style.alpha, 0.8f);

    // Without colour only sizes change, and only three link kinds open.
    applyTextTag(kTagRed, style, true);
    EXPECT_EQ(style.r, 0.5f);
    CTextLink link;
    // Kind 22 is a link that opens in the normal mode, but with the no-colour flag it is ignored
    // and the link keeps recording at 0.
    applyTextTag(22, style, true, &link);
    EXPECT_EQ(link.recording, 0);
    applyTextTag(kTagLinkP, style, true, &link);
    EXPECT_EQ(link.recording, 1);
    EXPECT_EQ(link.kind, kTagLinkP);

    CTextLink badge;
    applyTextTag(kTagBadge, style, false, &badge);
    EXPECT_EQ(badge.kind, kTagBadge);
    applyTextTag(kTagEndLink, style, false, &badge);
    EXPECT_EQ(badge.recording, 0);
}

struct MeasureCase {
    const char* text;
    float       scale;
    float       width;
};

const MeasureCase kMeasureCases[] = {
    {"AB", 1, 20},
    {"AB", 2, 40},
    {"A<R>B", 1, 20},                 // tags take no room
    {"A<Q>B", 1, 20},                 // unknown tags too
    {"a<b", 1, 30},                   // no tag: "<" is a character
    {"A B", 1, 32},
    {"<h>AB", 1, 10},                 // the size at the end scales everything
    {"AB<h>", 1, 10},
    {"A<h>B<f>", 1, 20},
    {"<h><h>AB", 2, 10},
    {"AB_", 1, 20},                   // a final "_" is the input cursor
    {"A_B", 1, 30},
    {"A\x01\xe9" "B", 1, 20},         // no glyph: nothing
    {"", 1, 0},
};

// The height is the line height times the call's scale in every case. <h> halves the width but not
// the height.
TEST_F(TextLayoutTest, Measures) {
    for (const MeasureCase& c : kMeasureCases) {
        SCOPED_TRACE(c.text);
        float width, height;
        font->MeasureText(c.text, c.scale, width, height);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_EQ(height, kLineHeight * c.scale);
    }
    EXPECT_EQ(Width("abc", 1, upper), 30.0f);         // the upper-case glyphs stand in
    EXPECT_EQ(Width("ab1", 1, upper), 20.0f);         // no digit glyphs
    EXPECT_EQ(WidthW(u"A\u00a0B"), 32.0f);            // no-break space
    EXPECT_EQ(WidthW(u"AB_"), 30.0f);                 // no cursor rule
    // The tag's size applies to the whole text: (10 + 10) x 0.5.
    EXPECT_EQ(WidthW(u"<h>A<R>B"), 10.0f);
    EXPECT_EQ(WidthW(u"A\u4e00B"), 20.0f);
}

using Lines = std::vector<std::string>;

struct WrapCase {
    const char* name;
    const char* text;
    float       maxWidth;
    Lines       lines;
};

// "aaa bbb" is 30 + 12 + 30 = 72 wide and so breaks at 65. At 35, three letters fit and a fourth
// would make 40. A colour tag still in force is written again at the start of each wrapped line,
// which lets each line be drawn by itself. In "<.l>a<.> bb cc" the closed link's two tags are
// carried as an empty pair.
const WrapCase kWrapCases[] = {
    {"two words at six characters", "aaa bbb", 65, {"aaa", "bbb"}},
    {"fits", "aaa bbb", 200, {"aaa bbb"}},
    {"long word split", "abcdefgh", 35, {"abc", "def", "gh"}},
    {"long word carries its tags", "<R>abcdefgh", 35, {"<R>abc", "<R>def", "<R>gh"}},
    {"red on every wrapped line", "<R>aaa bbb ccc", 35, {"<R>aaa", "<R>bbb", "<R>ccc"}},
    {"tag after the blank carried once", "aaa <R>bbb", 65, {"aaa", "<R>bbb"}},
    {"reset tag ends the carrying", "<R>aaa</> bbb", 65, {"<R>aaa</>", "bbb"}},
    {"newline does not repeat tags", "x\n<R>y", 200, {"x", "<R>y"}},
    {"tags before a newline stay behind", "<R>x\ny", 200, {"<R>x", "y"}},
    {"empty lines kept", "a\n\nb", 200, {"a", "", "b"}},
    {"blank inside a link never breaks", "xx <.l>aa bb<.>", 70, {"xx", "<.l>aa bb<.>"}},
    {"link closed, blanks break again", "<.l>a<.> bb cc", 60, {"<.l>a<.> bb", "<.l><.>cc"}},
    {"leading blank dropped", " aa", 200, {"aa"}},
    {"tab is four blanks", "a\tb", 200, {"a    b"}},
    {"tag later in the word is read again", "aaa bbb<R>ccc", 95, {"aaa", "bbb<R>ccc"}},
    {"symbols are not carried", "<~a>abcdef", 35, {"<~a>abc", "def"}},
};

TEST_F(TextLayoutTest, WrapsNarrowText) {
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wrap(c.text, c.maxWidth), c.lines);
    }
}

// The characters of a text that are not tags or blanks, in order.
std::string visible(const std::string& text) {
    std::string out;
    // The loop has no step of its own: the parser moves the position past a tag, and otherwise the
    // character read moves it by one. A "<" that starts no tag counts as a character.
    for (int pos = 0; pos < static_cast<int>(text.size());) {
        int id;
        if (parseTextTag(text.c_str(), pos, id)) continue;
        const char c = text[pos++];
        // Blanks are left out because wrapping drops them at breaks and turns a tab into four, so
        // they cannot be compared one to one.
        if (c != ' ' && c != '\t' && c != '\n') out += c;
    }
    return out;
}

// Texts built from words, blanks, tabs, newlines and tags, wrapped at many
// widths: every character comes out once, in order.
TEST_F(TextLayoutTest, WrapNeverLosesCharacters) {
    // The pieces mix words longer than many widths, tags that change size or keep a link together,
    // a "<" that starts no tag, and the cursor character.
    const char* const pieces[] = {"ab", "abcdefghij", " ", "  ", "\t", "\n", "<R>", "</>", "<h>", "<.l>",
                                  "<.>", "<~a>", "_", "<", "x<y"};
    // A fixed seed with this generator gives the same numbers on every platform, so a failing
    // round can be repeated.
    std::mt19937 generator(20261215);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(generator() % 12);
        for (int i = 0; i < count; ++i) text += pieces[generator() % (sizeof pieces / sizeof pieces[0])];
        // Widths run from 0 to 119. Below 10 not even one glyph fits, and the wrapping must still
        // get through the text without dropping characters.
        const float maxWidth = static_cast<float>(generator() % 120);
        std::string joined;
        for (const std::string& line : Wrap(text.c_str(), maxWidth)) joined += visible(line);
        ASSERT_EQ(joined, visible(text)) << "text '" << text << "' at " << maxWidth;
    }
}

TEST_F(TextLayoutTest, WrapsWideText) {
    std::vector<std::u16string> lines;
    // A no-break space still breaks the line here; it is treated as a blank, just as when
    // measuring.
    wrapText(*font, u"aaa\u00a0bbb", 1.0f, 65, lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"aaa", u"bbb"}));
    lines.clear();
    wrapText(*font, u"<R>aaa bbb\nccc", 1.0f, 65, lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"<R>aaa", u"<R>bbb", u"ccc"}));
    lines = {u"kept"};
    wrapText(*font, u"", 1.0f, 65, lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"kept"}));   // appended to, nothing added
}

TEST_F(TextLayoutTest, FntCommandChangesTags) {
    TextStyle style;
    style.Begin(1, 1, 1, 1, 1);
    // Turns the red tag green. The change is in the shared table, so the next applyTextTag with
    // that tag uses it.
    ASSERT_TRUE(consoleExecute("fnt tagc <R> 0 1 0"));
    applyTextTag(kTagRed, style, false);
    EXPECT_EQ(style.r, 0.0f);
    EXPECT_EQ(style.g, 1.0f);
    EXPECT_EQ(style.b, 0.0f);

    EXPECT_EQ(Width("<h>AB"), 10.0f);
    consoleExecute("fnt tagscl <h> 0.25");
    // AB is 20 wide, and the new scale of 0.25 makes it 5.
    EXPECT_EQ(Width("<h>AB"), 5.0f);

    // Malformed lines change nothing.
    consoleExecute("fnt tagscl R 3");
    consoleExecute("fnt tagscl <R>x 3");
    consoleExecute("fnt tagscl <h> 3 4");
    consoleExecute("fnt tagc <h> 1 1");
    consoleExecute("fnt other <h> 3");
    consoleExecute("fnt");
    EXPECT_EQ(Width("<h>AB"), 5.0f);
    // The red tag kept its scale of 1, so a tag without brackets or with trailing characters was
    // not accepted as <R>.
    EXPECT_EQ(tagScale[kTagRed], 1.0f);

    // Setting the table up again undoes the changes of both commands, the scale and the colour.
    initTextTags();
    EXPECT_EQ(Width("<h>AB"), 10.0f);
    EXPECT_EQ(tagColour[kTagRed].r, 0.9f);
}

}  // namespace
