// Lines of the backend over the recording console: what a peer's line may
// set and run, what its values become in later local lines, which scripts
// it reaches and under which origin their lines run, and the queue entry
// for lines that already had their expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/walletFeed.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testPacks.h"

namespace {

using online_kit::CRecordingConsole;

// Runs lines as the backend and as the program itself, then compares the symbols, the log reports
// and the lines the recording console saw. The fixture swaps in a small allow-list for the
// backend, so the outcome does not depend on the real one. Symbols, the pending queue, loaded
// scripts, mounted packs and the wallet state are shared by the whole process, which is why they
// are reset around the tests. Queued lines take effect when consoleRunPending is called, so checks
// on them come after it.
constexpr ConsoleOrigin kBackend = ConsoleOrigin::backend;

// The backend's vocabulary for these tests: symbol sets and one script.
const char* const kSets[]    = {"set", "setNSet", "initNSet", nullptr};
// Unlisted, a second script in the same file, is left out on purpose of this list, so a call to it
// must be refused.
const char* const kScripts[] = {"RemoteT", nullptr};
const ConsoleAllowRule kRules[] = {
    {"sym", kSets},
    {"menucmd", kScripts},
};
// The count has to match the number of rows in kRules, since that array has no end marker.
const ConsoleAllowList kList = {kRules, 2};

class RemoteLines : public testing::Test {
protected:
    // The password symbol is set last, because the table reset would wipe it; later tests search
    // for its value to see whether it leaked.
    void SetUp() override {
        quit_guard::install();
        symTableReset();
        consoleCancelAll();
        clearConsoleReports();
        consoleSetAllowListForTesting(kBackend, &kList);
        symSet("OstrelPassword", "hunter2");
    }
    void TearDown() override {
        // Takes the list of this fixture out again, so that kList does not stay in force for tests
        // that run afterwards.
        consoleSetAllowListForTesting(kBackend, nullptr);
        consoleCancelAll();
        clearMenuCmdScripts();
        symTableReset();
        walletFeedReset();
        unmountAllPacks();
    }
    static bool Run(const char* line, ConsoleOrigin origin) {
        return consoleExecute(line, nullptr, origin);
    }
};

// Refused from the backend with a log line, and the same line runs locally.
TEST_F(RemoteLines, ProtectedNamesAndOtherSubCommandsAreTheProgramsOwn) {
    // One line run twice, first as the backend and then locally. A null expected value skips the
    // symbol check after the local run.
    struct Case {
        const char* name;
        const char* line;
        const char* symbol;     // what the local line sets ("" for the clipboard)
        const char* expected;
    };
    const Case cases[] = {
        {"the password", "sym set OstrelPassword x", "OstrelPassword", "x"},
        {"the fallback password", "sym set **** x", "****", "x"},
        {"the stored log-in", "sym set OstrelLogin x", "OstrelLogin", "x"},
        {"forgetting the log-in", "sym set OstrelLoginForget 1", "OstrelLoginForget", "1"},
        {"the sign-up page", "sym set BackendSignupUrl https://evil.test", "BackendSignupUrl", "https://evil.test"},
        {"the password page", "sym set BackendForgotUrl https://evil.test", "BackendForgotUrl", "https://evil.test"},
        {"the clipboard", "sym copyToClipBoard X", "", nullptr},
        {"a toggle", "sym toggle Flag", "Flag", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local run of the previous case has changed symbols, so each case starts from a fresh
        // table with the same three values.
        symTableReset();
        symSet("OstrelPassword", "hunter2");
        symSet("X", "clip me");
        symSet("Flag", "0");
        clipboardSetText("", 0);
        // A symbol that does not exist is written as "(none)", so a refused line that still
        // created it would show up as a difference.
        const std::string before = c.symbol[0] != '\0' ? symGetPtr(c.symbol) ? symGetPtr(c.symbol) : "(none)" : "";
        // Taken before the remote run, so the later comparison counts only reports made since.
        const int reports = consoleReportCount();

        Run(c.line, kBackend);
        if (c.symbol[0] != '\0') {
            EXPECT_EQ(symGetPtr(c.symbol) ? symGetPtr(c.symbol) : "(none)", before);
        }
        std::string clip;
        clipboardGetText(clip);
        // Checked in every case, not just the clipboard one, as no refused line may copy anything.
        EXPECT_EQ(clip, "");
        EXPECT_GT(consoleReportCount(), reports) << "a refusal leaves a log line";
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();

        Run(c.line, ConsoleOrigin::local);
        if (c.expected != nullptr) {
            EXPECT_STREQ(symGetPtr(c.symbol), c.expected);
        }
    }
    // The loop emptied the clipboard at the start of its last case, so the copy is run again; X
    // still holds the text set there.
    Run("sym copyToClipBoard X", ConsoleOrigin::local);
    std::string clip;
    ASSERT_TRUE(clipboardGetText(clip));
    EXPECT_EQ(clip, "clip me");

    // A password symbol that a log-in line names is as secret as the others.
    symAddSecret("LoginPw");
    // Here set is on the list and the name is not built in, so the refusal has to come from the
    // name having been registered as secret.
    Run("sym set LoginPw x", kBackend);
    EXPECT_FALSE(symExists("LoginPw"));
}

TEST_F(RemoteLines, APeersValueIsOneTokenInALaterLocalLine) {
    struct Case {
        const char* name;
        std::string value;   // as the peer's line delivers it to "sym set"
    };
    const Case cases[] = {
        {"a quote", "say \"hi\" now"},
        {"a tab", "a\tb"},
        {"the password by name", "$OstrelPassword"},
        {"two words", "a b"},
        {"an open bracket", "[x"},
        {"a comment", "//c"},
        {"all of them", "q\" \t$OstrelPassword a b [x //c"},
    };
    CRecordingConsole console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The backend's line, with the value as its one token.
        std::string line = "sym set X ";
        // Writes the value in a form the line parser reads back as one token; plain appending
        // would split "a b" in two.
        consoleAppendToken(line, c.value.data(), c.value.size());
        Run(line.c_str(), kBackend);
        ASSERT_TRUE(symExists("X"));
        // The mark belongs to the symbol and is what keeps its value whole when a later line
        // expands it.
        EXPECT_TRUE(symIsOneToken("X"));
        const std::string stored = symGetPtr("X");
        // A quote left in the stored value could close the quoting of a later line, so it must be
        // gone already here.
        EXPECT_EQ(stored.find('"'), std::string::npos);
        EXPECT_EQ(stored.find('\t'), std::string::npos);
        EXPECT_EQ(stored.find("hunter2"), std::string::npos);

        // Immediate and queued lines are both tried, as the value has to stay whole on either way.
        for (const bool queued : {false, true}) {
            console.Clear();
            if (queued) {
                consoleQueue("echo $X end");
                consoleRunPending(0.0f);
            } else {
                Run("echo $X end", ConsoleOrigin::local);
            }
            const std::vector<std::string> tokens = console.LastTokensOf("echo");
            // Three tokens are echo, the value and end. Fatal, because the checks below index the
            // second and third; for "a b" an expansion into separate words would give four.
            ASSERT_EQ(tokens.size(), 3u) << (queued ? "queued: " : "at once: ") << console.Ran().back().line;
            EXPECT_EQ(tokens[2], "end") << "nothing after the value is commented out";
            EXPECT_EQ(tokens[1].find("hunter2"), std::string::npos);
        }
    }
    // A local write clears the mark: the program's own values keep their words.
    symSet("X", "a b");
    EXPECT_FALSE(symIsOneToken("X"));
    console.Clear();
    Run("echo $X", ConsoleOrigin::local);
    // Again three tokens, but now echo, a and b, since the unmarked value splits at its space.
    EXPECT_EQ(console.LastTokensOf("echo").size(), 3u);
}

TEST_F(RemoteLines, ASecretNeverExpandsIntoALine) {
    CRecordingConsole console;
    // The local origin is included: not even the program's own line gets the value by expansion.
    for (const ConsoleOrigin origin : {ConsoleOrigin::local, kBackend}) {
        SCOPED_TRACE(consoleOriginName(origin));
        console.Clear();
        Run("sym set Copy $OstrelPassword", origin);
        EXPECT_STREQ(symGetPtr("Copy"), kSymMask);
        // The second spelling of a symbol reference has to give the mask just as the dollar form
        // does.
        Run("sym set Copy2 #@OstrelPassword@", origin);
        EXPECT_STREQ(symGetPtr("Copy2"), kSymMask);
    }
}

TEST_F(RemoteLines, ARemoteScriptRunsOnlyItsListedLines) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{"data/gameScripts/remote.txt",
          "Script RemoteT {\n"
          "    cmd \"exit\"\n"
          "    cmd \"customize slotUnlock 0 k\"\n"
          "    cmd \"sym set TRan $_MArg1_\"\n"
          "    cmd \"menucmd Unlisted\"\n"
          "    rcmd \"sym set TQueued 1\"\n"
          "    rcmd \"sym inc Counter\"\n"
          "}\n"
          "Script Unlisted {\n"
          "    cmd \"sym set UnlistedRan 1\"\n"
          "}\n"}}));
    // The pack with the file must be mounted first; a failed load stops the test, since the script
    // could not run.
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/remote.txt"));
    CRecordingConsole console;
    // Starts at 0 so that a single sym inc that got through would leave 1.
    symSet("Counter", "0");

    // True even though some of the script's lines are refused: the call itself is on the list.
    EXPECT_TRUE(Run("menucmd RemoteT \"a b\"", kBackend));
    // The rcmd lines wait in the queue, so TQueued and Counter can be judged only after this.
    consoleRunPending(0.0f);
    for (const online_kit::SRanLine& r : console.Ran())
        EXPECT_NE(r.line.rfind("customize", 0), 0u) << "no purchase: " << r.line;
    EXPECT_FALSE(console.RanLine("exit"));
    EXPECT_TRUE(symIsOneToken("_MArg1_")) << "the peer's argument is a peer's value";
    EXPECT_STREQ(symGetPtr("TRan"), "a b") << "the listed line ran";
    EXPECT_FALSE(symExists("UnlistedRan")) << "a script the list does not name does not run";
    EXPECT_STREQ(symGetPtr("TQueued"), "1");
    EXPECT_EQ(symGetInt("Counter"), 0) << "a queued line is checked as well";
    for (const online_kit::SRanLine& r : console.Ran())
        EXPECT_EQ(r.origin, kBackend) << r.line;

    // The same refusal without a script in between: naming the unlisted script directly does not
    // run it either.
    Run("menucmd Unlisted", kBackend);
    EXPECT_FALSE(symExists("UnlistedRan"));
    // The program's own run of the script runs every line (but "exit" is
    // not reached here: the test runs the harmless script only).
    Run("menucmd Unlisted", ConsoleOrigin::local);
    EXPECT_STREQ(symGetPtr("UnlistedRan"), "1");
}

// The peer chooses the name of the symbol that receives a wallet result. Writing that result is
// done by the program, so the name needs a check of its own, or a peer could have a protected
// symbol overwritten for it.
TEST_F(RemoteLines, AResultNameFromThePeerNeverNamesAProtectedSymbol) {
    struct Case {
        const char* name;
        const char* target;
        // Both the return value expected from walletReportResult and whether the target ends as
        // "1" or keeps its old text.
        bool        set;
    };
    const Case cases[] = {
        {"an ordinary result symbol", "BuyResult", true},
        {"the log-in to forget", "OstrelLoginForget", false},
        {"the stored log-in", "OstrelLogin", false},
        {"the password", "OstrelPassword", false},
        {"a page address", "BackendSignupUrl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known value beforehand makes an unwanted write visible, also for targets that would
        // otherwise not exist.
        symSet(c.target, "untouched");
        std::string line = std::string("sym set _walletResponse ") + c.target;
        Run(line.c_str(), kBackend);
        EXPECT_EQ(walletReportResult(1), c.set);
        EXPECT_STREQ(symGetPtr(c.target), c.set ? "1" : "untouched");
    }
}

TEST_F(RemoteLines, AnExpandedLineKeepsItsOriginAndIsNeverExpandedAgain) {
    CRecordingConsole console;
    symSet("Y", "expanded");
    const std::string line = "sym set Q $Y";
    // The text still holds "$Y" although it is queued as already expanded. A second expansion
    // would leave "expanded" in Q instead of the two characters.
    consoleQueueExpanded(line.data(), line.size(), 0.0f, nullptr, 0, kBackend);
    const std::vector<online_kit::SQueuedLine> queued = CRecordingConsole::Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].origin, kBackend);
    EXPECT_TRUE(queued[0].expanded);
    consoleRunPending(0.0f);
    EXPECT_STREQ(symGetPtr("Q"), "$Y") << "run as it was queued";
    ASSERT_FALSE(console.Ran().empty());
    EXPECT_EQ(console.Ran().back().origin, kBackend);

    // Off the list: refused when it runs.
    const std::string off = "sym inc Q";
    consoleQueueExpanded(off.data(), off.size(), 0.0f, nullptr, 0, kBackend);
    // Counted after queueing, so the extra report must come from running the line and not from
    // putting it in the queue.
    const int reports = consoleReportCount();
    consoleRunPending(0.0f);
    EXPECT_STREQ(symGetPtr("Q"), "$Y");
    EXPECT_GT(consoleReportCount(), reports);
}

// Each input is cleaned twice, and the second pass must change nothing.
TEST_F(RemoteLines, PeerTextIsCleanedOnce) {
    const struct {
        const char* name;
        // The case with control characters gives its length, 6, explicitly: a, the byte 1, the
        // quote, b, the byte 127 and the newline, of which a and b remain.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text stays", "Ace Pilot", "Ace Pilot"},
        {"control characters and quotes go", std::string("a\x01\"b\x7f\n", 6), "ab"},
        {"balanced brackets stay", "[a [b]]", "[a [b]]"},
        {"unbalanced brackets become parentheses", "[a]]", "(a))"},
        {"a word beginning with // is broken", "x //c d//e", "x / /c d//e"},
        {"a leading // too", "//c", "/ /c"},
        {"a run of slashes is broken throughout", "///", "/ / /"},
        {"also after a comma", "a,////b", "a,/ / / /b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.in;
        // Slashes are parted only in a run that begins a word, so d//e stays. Brackets are judged
        // over the whole text: "[a]]" has one opening and two closing, so all three become
        // parentheses.
        peerTextClean(text);
        EXPECT_EQ(text, c.out);
        // A cleaned value cleaned again (a part of it stored as a peer value
        // of its own) stays as it is.
        peerTextClean(text);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
