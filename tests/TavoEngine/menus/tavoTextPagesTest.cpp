// The FAQ and patch-notes pages: what a text becomes as a page, the "faq"
// and "patchnotes" commands with the update's answer, and the FAQ pane
// showing a page read from the packs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/menuTextFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using Lines = std::vector<std::string>;

// The page starts with a stale line to show that parsing replaces the lines and does not append. A
// final line end opens no further line: "Q: why?\n\nA: because\n" gives three lines, not four. The
// digest is 32 characters long even for an empty text, and a case with a null digest checks only
// that length.
TEST(TextPage, ATextBecomesItsLinesAndItsDigest) {
    struct Case {
        const char* name;
        // A std::string with an explicit length, because one text holds a zero byte: its 5 bytes
        // have to give the lines "a\0b" and "c", where a C string would end after the "a".
        std::string text;
        Lines       lines;
        const char* digest;
    };
    const Case cases[] = {
        {"every empty line is a page line", "Q: why?\n\nA: because\n", {"Q: why?", "", "A: because"},
         "c9d928c567e88c1a4e763caa53bb0f6c"},
        {"comment lines are text; carriage returns go", "# not a comment here\r\n// nor here\r\n",
         {"# not a comment here", "// nor here"}, "f514dfa28f0e350d205e0cb7d7689fd7"},
        {"a last line without a line end", "last line", {"last line"}, "ad167987d4d0ad0c6ae2ab84314c7ab7"},
        {"an empty text fills an empty page", "", {}, "d41d8cd98f00b204e9800998ecf8427e"},
        {"a line past the reader's limit is cut where the reader cuts it", std::string(2047 + 5, 'x'),
         {std::string(2047, 'x'), "xxxxx"}, nullptr},
        {"a zero byte stays inside its line", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page;
        page.lines = {"stale"};
        textPageParseText(page, c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(page.lines, c.lines);
        EXPECT_TRUE(page.changed);
        EXPECT_EQ(std::string(page.digest).size(), 32u);
        if (c.digest != nullptr) {
            EXPECT_STREQ(page.digest, c.digest);
        }
    }
}

// Byte E9 becomes the character U+00E9 with no decoding of byte sequences. The input has no line
// end after its last line, yet the output has one, and the old content of the string is replaced.
TEST(TextPage, TheTextOfAPageIsOneCharacterPerByteAndALineEndPerLine) {
    TextPage page;
    const std::string text = "Q\n\n\xe9t\xe9";
    textPageParseText(page, text.data(), static_cast<int>(text.size()));
    std::u16string out = u"old";
    textPageText(page, out);
    EXPECT_EQ(out, u"Q\n\n\u00e9t\u00e9\n");

    // A cleared page has an empty digest, unlike a page parsed from an empty text, whose digest
    // has 32 characters. An update request can therefore tell the two apart.
    textPageClear(page);
    textPageText(page, out);
    EXPECT_TRUE(out.empty());
    EXPECT_STREQ(page.digest, "");

    // The parse above set the flag, so it is lowered first; otherwise the check could not show
    // that the null text left it alone. The length of 5 must not cause a read through the null
    // pointer.
    page.changed = false;
    textPageParseText(page, nullptr, 5);
    EXPECT_FALSE(page.changed) << "a null text does nothing";
}

TEST(TextPage, AFileThatCannotBeOpenedLeavesThePage) {
    TextPage page;
    textPageParseText(page, "kept", 4);
    // Lowered after the parse, so that a failed load which touched the page would show in the flag
    // as well as in the lines.
    page.changed = false;
    EXPECT_FALSE(textPageLoadFile(page, "data/gameScripts/noSuchPage.txt"));
    EXPECT_FALSE(textPageLoadFile(page, nullptr));
    EXPECT_EQ(page.lines, Lines{"kept"});
    EXPECT_FALSE(page.changed);
}

// The game's backend, as the commands see it: the hashes asked with.
class CRecordingSource : public ITextPageSource {
public:
    // The prefix tells which request was made. The hash is copied into a string, so the record
    // stays as it was when an answer later changes the page's digest.
    void RequestFaq(const char* hash) override        { asked.push_back(std::string("faq ") + hash); }
    void RequestPatchNotes(const char* hash) override { asked.push_back(std::string("patchNotes ") + hash); }
    std::vector<std::string> asked;
};

class TextPageCommands : public testing::Test {
protected:
    // Pages, queued lines, the report count and the installed source are shared by the whole
    // program. The queue is drained and the reports cleared here so that leftovers of an earlier
    // test are not counted as this one's.
    void SetUp() override {
        textPagesResetForTest();
        script_test::drainPending();
        clearConsoleReports();
        installTextPageSource(&source_);
    }
    void TearDown() override {
        // The source is a member of the fixture, so it is uninstalled before the fixture goes
        // away.
        installTextPageSource(nullptr);
        textPagesResetForTest();
        script_test::drainPending();
    }
    // Copies the texts in queue order for comparing. The test drains the queue itself afterwards.
    static std::vector<std::string> Pending() {
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        return out;
    }
    CRecordingSource source_;
};

// Each case plays both halves of an update: the command sends the page's digest to the source,
// then the test hands in the answer as the backend would. Only the answer may change the lines and
// queue the follow-up, which becomes "menucmd " and the word in its original letter case. An empty
// answer keeps "old" but still queues that line.
TEST_F(TextPageCommands, UpdateSendsTheDigestAndItsAnswerFillsThePage) {
    struct Case {
        const char*              name;
        const char*              before;     // the page's text first (null: clear)
        const char*              command;
        const char*              answer;
        std::vector<std::string> asked;
        Lines                    lines;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"a clear page sends an empty hash", nullptr, "faq update", "new text\n", {"faq "}, {"new text"}, {}},
        {"an empty answer keeps the page and still runs the follow-up", "old\n", "faq UPDATE MP_ShowFaq", "",
         {"faq 814fa5ca98406a903e22b43d9b610105"}, {"old"}, {"menucmd MP_ShowFaq"}},
        {"an answer replaces the page, then the follow-up", "old\n", "patchnotes update MP_Notes", "new text\n",
         {"patchNotes 814fa5ca98406a903e22b43d9b610105"}, {"new text"}, {"menucmd MP_Notes"}},
        {"an update without a follow-up forgets the last one", "old\n", "faq update", "", {"faq 814fa5ca98406a903e22b43d9b610105"},
         {"old"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textPagesResetForTest();
        source_.asked.clear();
        // rfind from position 0 is a starts-with test. It picks the page the command is about.
        const bool faq = std::string(c.command).rfind("faq", 0) == 0;
        TextPage& page = faq ? faqPage() : patchNotesPage();
        // A leftover follow-up that the command has to overwrite even when it names none. If it
        // stayed, the cases that expect an empty queue would find "menucmd Stale" in it.
        page.followUp = "Stale";
        // With no text first, the page stays as the reset left it, so the recorded request is "faq
        // " with nothing behind it.
        if (c.before != nullptr) textPageParseText(page, c.before, static_cast<int>(std::string(c.before).size()));
        ASSERT_TRUE(consoleExecute(c.command));
        EXPECT_EQ(source_.asked, c.asked);
        textPageUpdateDone(page, c.answer, static_cast<int>(std::string(c.answer).size()));
        EXPECT_EQ(page.lines, c.lines);
        // For a non-empty answer, a second page parsed from the same text gives the digest to
        // expect, so the next update would ask with the hash of what is shown now.
        if (c.answer[0] != '\0') {
            TextPage expected;
            textPageParseText(expected, c.answer, static_cast<int>(std::string(c.answer).size()));
            EXPECT_STREQ(page.digest, expected.digest) << "the digest is the answer's";
        }
        EXPECT_EQ(Pending(), c.queued);
        // Empties the queue so that the next case sees only its own follow-up.
        script_test::drainPending();
    }
}

TEST_F(TextPageCommands, ClearAndTheWrongWords) {
    struct Case {
        const char* name;
        const char* command;
        bool        cleared;
        int         reports;
    };
    const Case cases[] = {
        {"clear empties the page and marks it changed", "faq Clear", true, 0},
        {"the other page's clear leaves it", "patchnotes clear", false, 0},
        {"one word does nothing", "faq", false, 0},
        {"an unknown sub-command is reported", "faq refresh", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textPageParseText(faqPage(), "kept", 4);
        // Lowered before the command, so that a raised flag can only come from the clear. The
        // expected value for "no lines left" and for "changed" is therefore the same.
        faqPage().changed = false;
        clearConsoleReports();
        consoleExecute(c.command);
        EXPECT_EQ(faqPage().lines.empty(), c.cleared);
        EXPECT_EQ(faqPage().changed, c.cleared);
        EXPECT_EQ(consoleReportCount(), c.reports);
        EXPECT_TRUE(source_.asked.empty());
    }
}

// Nothing but the program's own lines may ask for a page or clear one.
TEST_F(TextPageCommands, RemoteLinesCannotTouchThePages) {
    // The commands below are ones that work from the default origin. Here each remote origin has
    // to get false back, with the text kept and nothing asked of the source.
    textPageParseText(faqPage(), "kept", 4);
    for (ConsoleOrigin origin : {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news,
                                 ConsoleOrigin::replay}) {
        SCOPED_TRACE(consoleOriginName(origin));
        EXPECT_FALSE(consoleExecute("faq clear", nullptr, origin));
        EXPECT_FALSE(consoleExecute("patchnotes update x", nullptr, origin));
    }
    EXPECT_EQ(faqPage().lines, Lines{"kept"});
    EXPECT_TRUE(source_.asked.empty());
}

// The FAQ the data load reads shows in the FAQ pane.
class FaqPane : public menu_text::CMenuTextTest {
protected:
    // Returns the drawn texts in drawing order, so the comparison checks the order of the lines
    // too.
    std::vector<std::string> TextsDrawn() {
        std::vector<std::string> out;
        for (const MenuTextRun& run : TextRuns()) out.push_back(Narrow(run.text));
        return out;
    }
};

TEST_F(FaqPane, TheLoadedFaqShowsInItsPane) {
    // Gives the block's own text a value, so the test can tell the page from it: the drawn runs
    // have to be the FAQ's lines and not "Loading".
    setLocalizedString("_faq_", u"Loading");
    // The pack holds the FAQ alone, so one load succeeds and the other has to fail without
    // disturbing the first.
    test_packs::mountMembers({{kFaqFile, "First question\n\nSecond question\n"}}, "faq");
    ASSERT_TRUE(loadFaqFile());
    EXPECT_FALSE(loadPatchNotesFile()) << "no patch notes in this pack";
    MenuTextBlock block = TextBlock("_faq_");
    block.boolArg = 1;
    block.intArg  = 10;
    block.width   = 1000.0f;
    block.height  = 300.0f;
    ASSERT_TRUE(drawRenderCallback(nameHashNoCase("_DrawFAQ"), 0, 0, block));
    EXPECT_FALSE(faqPage().changed) << "the pane took the page";
    // The empty line gets a run of its own, so three page lines give three runs.
    EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"First question", "", "Second question"}));
}

}  // namespace
