// 8-bit menu text drawn from a text block: the text from a symbol with its
// digit grouping, the typewriter reveal and its budget across copies and
// lines, horizontal and vertical placement, "/fitX", the copies, the mouse
// zone and the width metric. Runs are read from the menu draw log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuText.h"
#include "tests/support/menuTextFixtures.h"

namespace {

using namespace menu_text;

// Checks drawMenuText by what it leaves behind: the runs in the menu draw log, the block's
// fittedScale, the item's mouse rectangle and the published width symbol. The table tests build a
// fresh block for each case, draw it once and read the results back. Runs add up in the log across
// draws, so the tables that count them clear it before each case. The expected numbers rest on
// letters 10 pixels wide and 20 high and on a box of 200 by 40 pixels unless a test sets its own
// width.
class MenuTextTest : public CMenuTextTest {};

// The block's floatArg is the speed in characters per second, and the time already shown is kept
// in the float symbol that the block names. After 0.1 seconds the budget is 30 x 0.1 = 3 of the
// five letters.
TEST_F(MenuTextTest, TypewriterRevealsByFrameTimeAndSharesTheBudgetWithCopies) {
    floatSymSet("_reveal", 0.0f);
    MenuTextBlock block = TextBlock("HELLO");
    block.floatArg = 30.0f;
    std::snprintf(block.floatSymbol, sizeof block.floatSymbol, "%s", "_reveal");

    // The first frame took no time: 30 x 0 characters, nothing drawn.
    drawMenuText(10, 10, block, kMenuFlagShadowed);
    EXPECT_TRUE(Log().runs.empty());

    Frame(0.1);
    drawMenuText(10, 10, block, kMenuFlagShadowed);
    // The shadow and the text are each handed the full 3, so both show the same three letters. A
    // budget used up by the shadow would leave the text itself blank.
    ASSERT_EQ(Log().runs.size(), 2u);
    for (const MenuTextRun& run : Log().runs) {
        EXPECT_EQ(run.budgetIn, 3) << (run.noColour ? "shadow" : "text");
        EXPECT_EQ(run.budgetOut, 0) << "three characters used";
    }
    float value = 0.0f;
    ASSERT_TRUE(floatSymGet("_reveal", value));
    // The symbol stands at 0.1 and not 0.2: the frame time is added once for the draw, not once
    // for each copy.
    EXPECT_FLOAT_EQ(value, 0.1f);
}

// A 45-pixel line holds CDEF (40) but not AB CDEF (70), so the text breaks into AB, CDEF and GH.
// Of the 50 x 0.1 = 5 characters, AB takes 2 and CDEF the other 3, which leaves none for GH.
TEST_F(MenuTextTest, TypewriterBudgetCarriesFromLineToLine) {
    floatSymSet("_reveal", 0.0f);
    MenuTextBlock block = TextBlock("AB CDEF GH");
    block.width    = 45.0f;    // one word a line
    block.boolArg  = 1;
    block.floatArg = 50.0f;
    std::snprintf(block.floatSymbol, sizeof block.floatSymbol, "%s", "_reveal");
    Frame(0.1);   // 5 characters
    drawMenuText(0, 0, block, 0);
    const std::vector<MenuTextRun> runs = TextRuns();
    ASSERT_EQ(runs.size(), 2u) << "the third line is never started";
    EXPECT_EQ(Narrow(runs[0].text), "AB");
    EXPECT_EQ(runs[0].budgetIn, 5);
    EXPECT_EQ(runs[1].budgetIn, 3);
    EXPECT_EQ(runs[1].budgetOut, 0);
}

// Naming a symbol is what turns the grouping on, not finding one: with a missing symbol the block
// falls back to its fixed text and still groups it, while the same text without a symbol name
// stays as written.
TEST_F(MenuTextTest, SymbolValuesAreGroupedUnlessNoCommaSep) {
    symSet("Credits", "12345");
    struct Case {
        const char* name;
        const char* text;
        const char* symbol;
        int32_t     flags;
        const char* shown;
    } cases[] = {
        {"symbol value grouped", "", "Credits", 0, "12,345"},
        {"symbol value with /noCommaSep", "", "Credits", kMenuFlagNoCommaSep, "12345"},
        {"fixed text without a symbol name", "12345", "", 0, "12345"},
        {"missing symbol groups the fixed text", "12345", "NoSuchCredits", 0, "12,345"},
        {"small numbers unchanged", "999", "NoSuchCredits", 0, "999"},
    };
    for (const Case& c : cases) {
        // Without this the runs of the earlier cases would still be in the log and the count of
        // one would fail from the second case on.
        ClearLog();
        MenuTextBlock block = TextBlock(c.text);
        block.SetSymbol(c.symbol);
        drawMenuText(0, 0, block, c.flags);
        const std::vector<MenuTextRun> runs = TextRuns();
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(Narrow(runs[0].text), c.shown) << c.name;
    }
}

// The capitals reach the expanded text as well: the symbol holds small letters and is still drawn
// as WORLD.
TEST_F(MenuTextTest, EmbeddedSymbolsAndCapitals) {
    symSet("who", "world");
    MenuTextBlock block = TextBlock("hello @who@");
    drawMenuText(0, 0, block, kMenuFlagEmbeddedSymCheck | kMenuFlagAllCaps);
    ASSERT_EQ(TextRuns().size(), 1u);
    EXPECT_EQ(Narrow(TextRuns()[0].text), "HELLO WORLD");

    ClearLog();
    drawMenuText(0, 0, block, 0);
    EXPECT_EQ(Narrow(TextRuns()[0].text), "hello @who@") << "no expansion without the flag";
}

// ABCD is 40 pixels wide and leaves 160 of the box: centre moves it by half of that, right by all
// of it. The wide line set right would start at 50 + 200 - 300 = -50, so its x is held at 50.
// Fitting scales 300 pixels to 200, a factor of 2/3, and the shrunk line then fills the box, which
// is why even the centred one starts at x.
TEST_F(MenuTextTest, HorizontalJustificationAndFitX) {
    const std::string wide(30, 'W');   // 300 pixels
    struct Case {
        const char* name;
        std::string text;
        int         justify;
        int32_t     flags;
        // The value fitted is what the block reports back after the draw; 0 says that the line was
        // not shrunk, not that its scale is zero.
        float       x, scale, fitted;
    } cases[] = {
        {"left", "ABCD", 0, 0, 50, 1, 0},
        {"centre", "ABCD", 1, 0, 50 + 80, 1, 0},
        {"right", "ABCD", 2, 0, 50 + 160, 1, 0},
        {"right never left of x", wide, 2, 0, 50, 1, 0},
        {"fitX shrinks a wide left line", wide, 0, kMenuFlagFitX, 50, 2.0f / 3.0f, 2.0f / 3.0f},
        {"fitX centres the shrunk line at x", wide, 1, kMenuFlagFitX, 50, 2.0f / 3.0f, 2.0f / 3.0f},
        {"fitX leaves right-justified text", wide, 2, kMenuFlagFitX, 50, 1, 0},
        {"fitX leaves a line that fits", "ABCD", 0, kMenuFlagFitX, 50, 1, 0},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock(c.text.c_str());
        block.justify = c.justify;
        drawMenuText(50, 0, block, c.flags);
        const std::vector<MenuTextRun> runs = TextRuns();
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(runs[0].x, c.x) << c.name;
        EXPECT_FLOAT_EQ(runs[0].scale, c.scale) << c.name;
        EXPECT_FLOAT_EQ(block.fittedScale, c.fitted) << c.name;
    }
}

// One 20-pixel line leaves 20 pixels of the box free: centre lowers it by 10, bottom by 20.
TEST_F(MenuTextTest, VerticalPlacement) {
    struct Case {
        const char* name;
        int         justifyVertical;
        bool        multiLine;
        std::vector<float> ys;
    } cases[] = {
        {"single line, none", 0, false, {100}},
        {"single line, centre", 1, false, {110}},
        {"single line, centre multi-line", 2, false, {110}},
        {"single line, top", 3, false, {100}},
        {"single line, bottom", 4, false, {120}},
        // Three 20-pixel lines in a 40-pixel box start 3 x (40 - 20) / 2
        // lower; lines are 20 + 2 apart.
        {"three lines, centre multi-line", 2, true, {130, 152, 174}},
        {"three lines, none", 0, true, {100, 122, 144}},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock(c.multiLine ? "AAAA BBBB CCCC" : "AAAA");
        // One four-letter word takes 40 pixels and two do not fit into 50, so with boolArg set
        // each word gets its own line.
        block.width           = 50.0f;
        block.boolArg         = c.multiLine ? 1 : 0;
        block.justifyVertical = c.justifyVertical;
        drawMenuText(0, 100, block, 0);
        const std::vector<MenuTextRun> runs = TextRuns();
        ASSERT_EQ(runs.size(), c.ys.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_FLOAT_EQ(runs[i].y, c.ys[i]) << c.name << " line " << i;
    }
}

// Copies are logged before the text, so the text covers them and is the last run. The eight-way
// outline adds the four straight neighbours after the four diagonal ones.
TEST_F(MenuTextTest, ShadowAndOutlineCopies) {
    struct Case {
        const char* name;
        int32_t     flags;
        std::vector<std::pair<float, float>> offsets;
    } cases[] = {
        {"plain", 0, {}},
        {"shadowed", kMenuFlagShadowed, {{1, 1}}},
        {"outlined", kMenuFlagOutlined, {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}},
        {"outlined 8x", kMenuFlagOutlined | kMenuFlagOutlined8x,
         {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
        {"shadow wins over outlines", kMenuFlagShadowed | kMenuFlagOutlined | kMenuFlagOutlined8x, {{1, 1}}},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock("AB");
        block.textColor = {1.0f, 0.5f, 0.25f};
        block.alpha     = 0.75f;
        drawMenuText(20, 30, block, c.flags);
        const std::vector<MenuTextRun>& runs = Log().runs;
        ASSERT_EQ(runs.size(), c.offsets.size() + 1) << c.name;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(runs[i].x, 20 + c.offsets[i].first) << c.name << " copy " << i;
            EXPECT_FLOAT_EQ(runs[i].y, 30 + c.offsets[i].second) << c.name << " copy " << i;
            EXPECT_TRUE(runs[i].noColour) << c.name;
            // The copies are black whatever the text colour is, but they take over its alpha and
            // so fade together with it.
            EXPECT_FLOAT_EQ(runs[i].rgb.x + runs[i].rgb.y + runs[i].rgb.z, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(runs[i].alpha, 0.75f) << c.name;
        }
        const MenuTextRun& text = runs.back();
        EXPECT_FALSE(text.noColour) << c.name;
        EXPECT_FLOAT_EQ(text.x, 20) << c.name;
        EXPECT_FLOAT_EQ(text.rgb.y, 0.5f) << c.name;
        EXPECT_FLOAT_EQ(text.alpha, 0.75f) << c.name;
    }
}

// Centred both ways, the text starts at 50 + 80 = 130 and 100 + 10 = 110. The plain zone keeps the
// full 200 by 40 box and only moves down to the text's y; the narrow zone is the text's own 40 by
// 20.
TEST_F(MenuTextTest, MouseZoneOfSingleLineText) {
    struct Case {
        const char* name;
        uint8_t     mouseInteract;
        int32_t     flags;
        float       rect[4];
    } cases[] = {
        {"the box at the text's height", 1, 0, {50, 110, 250, 150}},
        {"the text's own extent", 1, kMenuFlagTextWidthMIZone, {130, 110, 170, 130}},
        {"/nmi leaves it", 1, kMenuFlagNmi, {-1, -1, -1, -1}},
        {"an item without mouse input keeps it", 0, 0, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // The value -1 marks a rectangle that the draw left alone, which the last two cases rely
        // on.
        for (float& v : item_->mouseRect) v = -1.0f;
        item_->MouseInteract = c.mouseInteract;
        MenuTextBlock block = TextBlock("ABCD");
        block.justify         = 1;
        block.justifyVertical = 1;
        drawMenuText(50, 100, block, c.flags);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(item_->mouseRect[i], c.rect[i]) << c.name << " value " << i;
    }
}

// Nineteen letters at half size make 19 x 10 x 0.5 = 95 pixels, published as 105. With scaleX at
// 0.5 the width is divided first and the 10 is added afterwards: 95 / 0.5 + 10 = 200. The single
// letter of 0.4 pixels gives a plain 0 with nothing added.
TEST_F(MenuTextTest, WidthMetricPublishedWithMetrics) {
    struct Case {
        const char* name;
        const char* text;
        float       textScale, scaleX;
        const char* published;
    } cases[] = {
        {"under a pixel", "A", 0.04f, 1.0f, "0"},
        {"95 pixels", "ABCDEFGHIJKLMNOPQRS", 0.5f, 1.0f, "105"},
        {"95 pixels at scale x 0.5", "ABCDEFGHIJKLMNOPQRS", 0.5f, 0.5f, "200"},
        {"nothing to measure", "", 1.0f, 1.0f, "0"},
    };
    for (const Case& c : cases) {
        // Resetting the symbol keeps a draw that publishes nothing from passing on the result of
        // the case before.
        symSet("_tdx_", "unset");
        MenuTextBlock block = TextBlock(c.text);
        block.textScale = c.textScale;
        block.scaleX    = c.scaleX;
        drawMenuText(0, 0, block, kMenuFlagWithMetrics);
        EXPECT_STREQ(symGetPtr("_tdx_"), c.published) << c.name;
    }
    symSet("_tdx_", "unset");
    MenuTextBlock block = TextBlock("ABC");
    drawMenuText(0, 0, block, 0);
    EXPECT_STREQ(symGetPtr("_tdx_"), "unset") << "only with /withMetrics";
}

}  // namespace
