// Localised text and the render callbacks: the callback table's names,
// appended symbols and references, the scroll panes over the chat windows
// and the text stores, clip fading, the wrap cache and what a language
// change makes the panes do. Runs are read from the menu draw log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "tests/support/menuTextFixtures.h"

namespace {

using namespace menu_text;

// Adds short helpers to the menu text fixture, so the tests can state the drawn lines as plain
// lists of strings.
class LocalizedTextTest : public CMenuTextTest {
protected:
    // Keeps only the wording and order of the text runs. Tests that care about position, alpha or
    // width read the runs themselves.
    std::vector<std::string> TextsDrawn() {
        std::vector<std::string> out;
        for (const MenuTextRun& run : TextRuns()) out.push_back(Narrow(run.text));
        return out;
    }
    // Both ends are included: Numbered("L", 79, 99) gives 21 strings.
    static std::vector<std::string> Numbered(const char* prefix, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    }
    // L0 is the oldest line and the highest number the newest, which the expected ranges below
    // rely on.
    static void Fill(int window, int lines) {
        for (int i = 0; i < lines; ++i) chatWindow(window).AddLine(("L" + std::to_string(i)).c_str());
    }
};

TEST_F(LocalizedTextTest, CallbackNamesMatchWhateverTheirCase) {
    setLocalizedString("Hello", u"Hello");
    const char* spellings[] = {"_DrawUText", "_drawutext", "_DRAWUTEXT", "_DrAwUtExT"};
    for (const char* name : spellings) {
        ClearLog();
        MenuTextBlock block = TextBlock("Hello");
        // The name is hashed in lower case, so all the spellings reach the same entry.
        EXPECT_TRUE(drawRenderCallback(nameHashNoCase(name), 0, 0, block)) << name;
        ASSERT_EQ(TextsDrawn(), std::vector<std::string>{"Hello"}) << name;
    }

    ClearLog();
    MenuTextBlock block = TextBlock("Hello");
    // A longer name that starts with a known one is a different hash and finds nothing.
    EXPECT_FALSE(drawRenderCallback(nameHashNoCase("_DrawUTextSomething"), 0, 0, block));
    EXPECT_FALSE(drawRenderCallback(nameHash("_DrawUText"), 0, 0, block)) << "keyed by the lower-case hash";
    EXPECT_TRUE(Log().runs.empty());
    // Fixes the size of the table, so adding or removing a callback has to change this number as
    // well.
    EXPECT_EQ(renderCallbackCount(), 33);
}

TEST_F(LocalizedTextTest, CallbacksAddTheirFlags) {
    setLocalizedString("Hi", u"Hi");
    struct Case {
        const char* name;
        // A shadowed text is logged as two runs, which is how the flag is recognised here.
        size_t      runs;         // shadow copy and text, or the text alone
        bool        setsZone;
    } cases[] = {
        {"_DrawUText", 1, true},
        {"_DrawUTextShadowed", 2, true},
        {"_DrawUTextShadowedNMI", 2, false},
        {"_DrawText", 1, true},
        {"_DrawTextShadowed", 2, true},
        {"_DrawTextShadowedNMI", 2, false},
        {"_DrawTextShadowedNCS", 2, true},
    };
    // Lets the item take a mouse zone. The callbacks that still leave it alone are the ones whose
    // names end in NMI.
    item_->MouseInteract = 1;
    for (const Case& c : cases) {
        ClearLog();
        // -1 is not a value the draw at 5,5 is expected to write, so any other value afterwards
        // shows that the zone was set.
        for (float& v : item_->mouseRect) v = -1.0f;
        MenuTextBlock block = TextBlock("Hi");
        EXPECT_TRUE(drawRenderCallback(nameHashNoCase(c.name), 5, 5, block)) << c.name;
        EXPECT_EQ(Log().runs.size(), c.runs) << c.name;
        EXPECT_EQ(item_->mouseRect[0] != -1.0f, c.setsZone) << c.name;
    }
}

TEST_F(LocalizedTextTest, AppendedSymbolsAndReferences) {
    setLocalizedString("Score", u"Score");
    setLocalizedString("PointsWord", u" points");
    // The underscored names are symbols with values, while PointsWord exists only as a key. An
    // appended name is tried both ways, and one that is neither shows as <Ref_NA>.
    symSet("_colon", ":");
    symSet("_points", "12345");
    struct Case {
        const char* name;
        const char* symbol2;
        const char* symbol3;
        int32_t     flags;
        const char* shown;
    } cases[] = {
        {"a symbol's value", "_colon", "", 0, "Score:"},
        {"a grouped number", "_points", "", 0, "Score12,345"},
        {"a number with /noCommaSep", "_points", "", kMenuFlagNoCommaSep, "Score12345"},
        {"neither symbol nor key", "NoSuchName", "", 0, "Score<Ref_NA>"},
        {"a localisation key", "PointsWord", "", 0, "Score points"},
        {"both names", "_colon", "PointsWord", 0, "Score: points"},
        {"capitals", "PointsWord", "", kMenuFlagAllCaps, "SCORE POINTS"},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock("Score");
        block.SetSymbol2(c.symbol2);
        // symbol3 is a plain character array without a setter here, so the copy is bounded by its
        // size.
        std::snprintf(block.symbol3, sizeof block.symbol3, "%s", c.symbol3);
        EXPECT_TRUE(drawLocalizedText(0, 0, block, c.flags)) << c.name;
        EXPECT_EQ(TextsDrawn(), std::vector<std::string>{c.shown}) << c.name;
    }
}

TEST_F(LocalizedTextTest, KeyFromHashTextOrSymbol) {
    setLocalizedString("Fixed", u"fixed text");
    setLocalizedString("FromSymbol", u"symbol's key");
    // The symbol's value is itself a key: _which leads to FromSymbol, and that key's text is
    // drawn.
    symSet("_which", "FromSymbol");
    // The cases set out the order of precedence: a key hash that is not 0, then the value of the
    // symbol, then the block's own text. A symbol that does not exist falls through to the text.
    struct Case {
        const char* name;
        const char* text;
        const char* symbol;
        uint32_t    keyHash;
        const char* shown;     // null: nothing, false
    } cases[] = {
        {"the text as key", "Fixed", "", 0, "fixed text"},
        {"the symbol's value as key", "Fixed", "_which", 0, "symbol's key"},
        {"a missing symbol keeps the text", "Fixed", "_noSuchSymbol", 0, "fixed text"},
        {"the key hash wins", "Nothing", "_which", nameHash("Fixed"), "fixed text"},
        {"no text for the key", "Unknown", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock(c.text);
        block.SetSymbol(c.symbol);
        block.keyHash = c.keyHash;
        // The return value tells whether a text was found. When it is false, nothing may have been
        // drawn either.
        EXPECT_EQ(drawLocalizedText(0, 0, block, 0), c.shown != nullptr) << c.name;
        if (c.shown != nullptr)
            EXPECT_EQ(TextsDrawn(), std::vector<std::string>{c.shown}) << c.name;
        else
            EXPECT_TRUE(Log().runs.empty()) << c.name;
    }
}

TEST_F(LocalizedTextTest, ChatPaneShowsTheLinesItsPositionPicks) {
    setLocalizedString("_chat_", u"Chat");
    struct Case {
        const char* name;
        int         lines;
        float       position;   // < 0: the symbol left unset
        // The first line shown is the position times the lines that do not fit. With 100 lines and
        // 21 rows, position 1 gives 79, so L79 to L99, and position 0 gives L0 to L20.
        std::vector<std::string> drawn;
        const char* hidden;
    } cases[] = {
        {"position 1 shows the newest", 100, 1.0f, Numbered("L", 79, 99), "0"},
        {"position 0 shows the oldest", 100, 0.0f, Numbered("L", 0, 20), "0"},
        {"no position symbol: the newest", 100, -1.0f, Numbered("L", 79, 99), "0"},
        {"fewer lines than rows: all, scroll bar hidden", 15, 1.0f, Numbered("L", 0, 14), "1"},
    };
    for (const Case& c : cases) {
        ClearLog();
        chatLogResetForTest();
        // The third case needs the position symbol to be missing, so the value set by the case
        // before has to go.
        floatSymResetForTest();
        Fill(kChatWindowGlobal, c.lines);
        if (c.position >= 0.0f) floatSymSet("GChatPos", c.position);
        MenuTextBlock block = TextBlock("_chat_");
        block.boolArg = 1;
        // The number of rows in the pane.
        block.intArg  = 21;
        // Tall enough for all rows: 21 lines of 22 pixels take 462, so no line is lost to the box.
        block.height  = 500.0f;
        ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawTextListGlobalChat"), 0, 0, block)) << c.name;
        EXPECT_EQ(TextsDrawn(), c.drawn) << c.name;
        EXPECT_STREQ(symGetPtr("GChatScrollBarHidden"), c.hidden) << c.name;
    }
}

TEST_F(LocalizedTextTest, EveryChatPaneReadsItsOwnWindowAndSymbols) {
    setLocalizedString("_pane_", u"Pane");
    struct Case {
        const char* callback;
        int         window;
        const char* position;
        const char* hidden;
    } cases[] = {
        {"_DrawTextListChat", kChatWindowMain, "PChatPos", "PChatScrollBarHidden"},
        {"_DrawTextListGlobalChat", kChatWindowGlobal, "GChatPos", "GChatScrollBarHidden"},
        {"_DrawTextListFactionChat", kChatWindowFaction, "FChatPos", "FChatScrollBarHidden"},
        {"_DrawTextListGameLog", kChatWindowGameLog, "LChatPos", "GameLogScrollBarHidden"},
    };
    for (const Case& c : cases) {
        ClearLog();
        chatLogResetForTest();
        // All four panes use the same text key, so state kept from the previous pane must not
        // answer for this one.
        localizedTextResetForTest();
        // Only this window gets lines, so a pane that read another window could not show L0 to L3.
        Fill(c.window, 10);
        // Position 0 asks for the oldest lines. If the pane read a different symbol it would show
        // the newest, L6 to L9, instead.
        floatSymSet(c.position, 0.0f);
        MenuTextBlock block = TextBlock("_pane_");
        block.boolArg = 1;
        block.intArg  = 4;
        block.height  = 500.0f;
        ASSERT_TRUE(drawRenderCallback(nameHashNoCase(c.callback), 0, 0, block)) << c.callback;
        EXPECT_EQ(TextsDrawn(), Numbered("L", 0, 3)) << c.callback;
        // Ten lines do not fit into four rows, so the scroll bar must be visible.
        EXPECT_STREQ(symGetPtr(c.hidden), "0") << c.callback;
    }
}

TEST_F(LocalizedTextTest, ClippedLinesFadeAtTheEdges) {
    setLocalizedString("Clip", u"AAAA BBBB CCCC");   // three lines, 22 apart
    struct Case {
        const char* name;
        float       boxHeight;
        float       current;
        std::vector<float> alphas;   // of the lines drawn, in order
        float       firstY;
    } cases[] = {
        // The fade margin is 25 pixels from a box of 150 up, else 8.
        {"10 above the top", 200, -10, {0.6f, 1.0f, 1.0f}, -10},
        {"30 above the top: not drawn", 200, -30, {1.0f - 8.0f / 25.0f, 1.0f}, -8},
        {"small box: 10 above is beyond its margin", 140, -10, {1.0f, 1.0f}, 12},
        {"small box: 5 above the top", 140, -5, {1.0f - 5.0f / 8.0f, 1.0f, 1.0f}, -5},
        {"2 below the bottom", 50, 52, {1.0f - 2.0f / 8.0f}, 52},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock("Clip");
        // Wide enough for one four-letter word, so the text wraps into three lines.
        block.width   = 50.0f;
        block.boolArg = 1;
        block.height  = c.boxHeight;
        // The scroll offset, which moves the first line to this y.
        block.clip[3] = c.current;
        ASSERT_TRUE(drawLocalizedText(0, 0, block, 0)) << c.name;
        const std::vector<MenuTextRun> runs = TextRuns();
        // The sizes must match before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(runs.size(), c.alphas.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_NEAR(runs[i].alpha, c.alphas[i], 1e-5) << c.name << " " << i;
        EXPECT_FLOAT_EQ(runs[0].y, c.firstY) << c.name;
    }
}

TEST_F(LocalizedTextTest, ScrollFractionOfPosFs) {
    setLocalizedString("Long", u"AAAA BBBB CCCC DDDD");   // four lines of 22: height 88
    struct Case {
        const char* name;
        float       clipMin, clipMax, current;
        bool        cached;
        float       fraction;
    } cases[] = {
        {"within the range", 20, 20, -30, true, (30.0f - 20.0f) / (88.0f - 40.0f)},
        {"content no taller than the extents", 44, 44, -30, true, 0.0f},
        {"content shorter than the extents", 60, 60, -30, true, 0.0f},
        {"uncached text counts as 200 high", 20, 20, -30, false, (30.0f - 20.0f) / (200.0f - 40.0f)},
    };
    for (const Case& c : cases) {
        localizedTextResetForTest();
        // Outside the expected results, so a draw that never wrote the symbol would be noticed.
        floatSymSet("_scrollFrac", -1.0f);
        MenuTextBlock block = TextBlock("Long");
        block.width    = 50.0f;
        block.height   = 200.0f;
        block.boolArg  = 1;
        // Key 0 means that no wrapped layout is kept, so the real height of 88 is not known to the
        // calculation.
        block.cacheKey = c.cached ? 77 : 0;
        block.clip[0]  = c.clipMin;
        block.clip[1]  = c.clipMax;
        block.clip[3]  = c.current;
        block.options  = "/posFS _scrollFrac";
        ASSERT_TRUE(drawLocalizedText(0, 0, block, 0)) << c.name;
        float fraction = -1.0f;
        // Read back in capitals to show that float symbol names ignore case.
        ASSERT_TRUE(floatSymGet("_SCROLLFRAC", fraction)) << c.name;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
    }
}

TEST_F(LocalizedTextTest, MultiLineSpacingOptionsAndCacheOption) {
    setLocalizedString("Two", u"AAAA BBBB");
    // The options add to the line height of 22: one pixel for the first, two for the second, and
    // three when both are set.
    struct Case {
        const char* name;
        int32_t     flags;
        float       secondY;
    } cases[] = {
        {"default", 0, 22},
        {"/mlo1", kMenuFlagMlo1, 23},
        {"/mlo2", kMenuFlagMlo2, 24},
        {"both", kMenuFlagMlo1 | kMenuFlagMlo2, 25},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock("Two");
        block.width   = 50.0f;
        block.boolArg = 1;
        ASSERT_TRUE(drawLocalizedText(0, 0, block, c.flags)) << c.name;
        ASSERT_EQ(TextRuns().size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(TextRuns()[1].y, c.secondY) << c.name;
    }

    // "/cache" names the entry: wrapped once, then read from the cache even
    // when the text changes.
    localizedTextResetForTest();
    MenuTextBlock block = TextBlock("Two");
    block.width   = 50.0f;
    block.boolArg = 1;
    // Option and entry name are written in mixed case here, and the entry is found below under its
    // lower-case hash.
    block.options = "/CACHE twoLines";
    ASSERT_TRUE(drawLocalizedText(0, 0, block, 0));
    ASSERT_NE(findWrapCache(nameHashNoCase("twolines")), nullptr);
    // A named entry does not notice that its text has changed. Code that changes such a text has
    // to drop the entry or go on showing the old lines.
    setLocalizedString("Two", u"CCCC");
    ClearLog();
    ASSERT_TRUE(drawLocalizedText(0, 0, block, 0));
    EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"AAAA", "BBBB"}));
}

TEST_F(LocalizedTextTest, SingleLineIsCutAtTheBoxWidth) {
    setLocalizedString("One", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    MenuTextBlock block = TextBlock("One");
    // boolArg stays unset, so the text is one line and is not wrapped. The box width is handed on
    // with each run as its limit, for the shadow copy as well.
    block.width = 100.0f;
    ASSERT_TRUE(drawLocalizedText(0, 0, block, kMenuFlagShadowed));
    for (const MenuTextRun& run : Log().runs) EXPECT_FLOAT_EQ(run.maxWidth, 100.0f);
}

TEST_F(LocalizedTextTest, LanguageChangeReWrapsEveryPane) {
    const int   windows[]  = {kChatWindowMain, kChatWindowGlobal, kChatWindowFaction, kChatWindowGameLog};
    const char* callbacks[] = {"_DrawTextListChat", "_DrawTextListGlobalChat", "_DrawTextListFactionChat",
                               "_DrawTextListGameLog", "_DrawPatchNotes", "_DrawFAQ"};
    // Each callback name also serves as a text key, so each pane has a key of its own and none can
    // draw another's cached layout.
    for (const char* cb : callbacks) setLocalizedString(cb, u"placeholder");
    for (int w : windows) chatWindow(w).AddLine("AAAA BBBB");
    // The length is passed separately: 4 + 1 + 4 = 9 characters.
    textPageParseText(patchNotesPage(), "AAAA BBBB", 9);
    textPageParseText(faqPage(), "AAAA BBBB", 9);

    // Each pane is laid out in a wide box: one line.
    auto drawAll = [&](float width) {
        std::vector<size_t> lines;
        for (const char* cb : callbacks) {
            ClearLog();
            MenuTextBlock block = TextBlock(cb);   // each pane its own key
            block.width   = width;
            block.boolArg = 1;
            block.height  = 300.0f;
            EXPECT_TRUE(drawRenderCallback(nameHashNoCase(cb), 0, 0, block)) << cb;
            lines.push_back(TextRuns().size());
        }
        return lines;
    };
    EXPECT_EQ(drawAll(200.0f), std::vector<size_t>(6, 1));
    // Nothing changed: the cached layout stays whatever the box.
    EXPECT_EQ(drawAll(50.0f), std::vector<size_t>(6, 1));

    // The text caches at a language change: every pane lays its content out
    // again, now two lines in the narrow box. The FAQ pane included.
    setLanguage(0);
    // Exactly one round of invalidation per switch.
    EXPECT_EQ(textCacheInvalidations(), 1);
    EXPECT_EQ(drawAll(50.0f), std::vector<size_t>(6, 2));
    EXPECT_STREQ(symGetPtr("_pchat_d_"), "0") << "the pane took the window's change";
}

TEST_F(LocalizedTextTest, ScrollablePaneRebuildsOnlyForANewKey) {
    setLocalizedString("_help_", u"First ");
    setLocalizedString("HelpPage", u"page");
    // In this pane the symbol names a second key directly. Its text is appended to the first,
    // giving "First page".
    MenuTextBlock block = TextBlock("_help_");
    block.SetSymbol("HelpPage");
    block.boolArg = 1;
    block.intArg  = 5;
    block.width   = 400.0f;

    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawUTextScrollable0"), 0, 0, block));
    // The remembered key is made from the names of both keys and not from their texts, which is
    // why changed wording goes unnoticed further down.
    const uint32_t key = nameHash("_help_") ^ nameHash("HelpPage");
    EXPECT_EQ(scrollableDrawKey(), key);
    EXPECT_EQ(static_cast<uint32_t>(block.cacheKey), key);
    EXPECT_EQ(TextsDrawn(), std::vector<std::string>{"First page"});
    // One line fits into the five rows, so there is nothing to scroll.
    EXPECT_STREQ(symGetPtr("Scrollable0ScrollBarHidden"), "1");

    // Same key: the cached content stays.
    setLocalizedString("HelpPage", u"changed");
    ClearLog();
    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawUTextScrollable0"), 0, 0, block));
    EXPECT_EQ(TextsDrawn(), std::vector<std::string>{"First page"});

    // Forgetting the remembered key builds it again.
    clearScrollableDrawKey();
    ClearLog();
    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawUTextScrollable0"), 0, 0, block));
    EXPECT_EQ(TextsDrawn(), std::vector<std::string>{"First changed"});
}

TEST_F(LocalizedTextTest, PagePanesTakeTheirContentOnce) {
    setLocalizedString("_notes_", u"Loading");
    // Three lines of four characters and two breaks make 14. Unlike a wrapped text, the page is
    // split at its own line ends.
    textPageParseText(patchNotesPage(), "AAAA\nBBBB\nCCCC", 14);
    MenuTextBlock block = TextBlock("_notes_");
    block.boolArg = 1;
    block.intArg  = 2;
    block.height  = 300.0f;
    // Position 0 shows the page from its top, so the first two of the three lines are expected.
    floatSymSet("PatchNotesPos", 0.0f);
    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawPatchNotes"), 0, 0, block));
    // The draw takes the page's content and clears the flag, so later draws can use the layout
    // stored under the cache key.
    EXPECT_FALSE(patchNotesPage().changed);
    // The pane derives its cache key from the text key's lower-case hash plus one, which keeps it
    // apart from an entry stored under the hash itself.
    EXPECT_EQ(static_cast<uint32_t>(block.cacheKey), nameHashNoCase("_notes_") + 1u);
    EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"AAAA", "BBBB"}));
    EXPECT_STREQ(symGetPtr("PatchNotesScrollBarHidden"), "0");

    // Without content the pane shows its key's text.
    ClearLog();
    // The same text key as above, but the FAQ page was given no content. The pane must fall back
    // to the key's text and must not show the patch notes.
    MenuTextBlock faq = TextBlock("_notes_");
    faq.boolArg = 1;
    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawFAQ"), 0, 0, faq));
    EXPECT_EQ(TextsDrawn(), std::vector<std::string>{"Loading"});
    EXPECT_STREQ(symGetPtr("FAQScrollBarHidden"), "1");
}

}  // namespace
