// The headless match: the request command, and the result it prints once the
// match is decided or its time runs out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/headlessMatch.h"
#include "game/match/matchClock.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

std::vector<std::string> pendingLines() {
    std::vector<std::string> lines;
    // Entries that are no longer live can still be in the queue, so they are skipped. The texts
    // are copied in queue order and stay valid after a later cancel.
    for (const CPendingCmd* cmd : consolePendingQueue())
        if (cmd->IsLive()) lines.emplace_back(cmd->text);
    return lines;
}

// Requests leave console lines such as "loadmap" and "exit" pending, so the queue is emptied
// around each test. The base fixture is set up first and torn down last.
class HeadlessMatch : public match_test::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        headlessMatchResetForTest();
        consoleCancelAll();
    }
    void TearDown() override {
        consoleCancelAll();
        headlessMatchResetForTest();
        MatchTest::TearDown();
    }
    // A running match at the given time.
    static void runningMatch(float seconds) {
        // These flags and the time are what headlessMatchAfterTick goes by here, so a test needs
        // no loaded map. matchOver is left alone; a test that wants a decided match sets it
        // itself.
        inGame = true;
        inRealMatch = true;
        loadingMap = false;
        matchTime = seconds;
    }
};

TEST_F(HeadlessMatch, TheCommandAsksForTheMapWithoutPacing) {
    consoleExecute("headlessMatch Simple.lvl 90");
    // The line is only queued, not run, so the test can read it without a map being loaded.
    EXPECT_EQ(pendingLines(), std::vector<std::string>{"loadmap Simple.lvl nowait"});
    EXPECT_TRUE(headlessMatchState().requested);
    EXPECT_FLOAT_EQ(headlessMatchState().limit, 90.0f);
    EXPECT_EQ(symGetInt("SYS_HeadlessMatch"), 1);
}

TEST_F(HeadlessMatch, OnlyPlainMapNamesAreAccepted) {
    struct Case { const char* name; bool ok; };
    // The name becomes part of a console line, so characters with a meaning there, such as a
    // semicolon, a quote or a dollar sign, are refused, as are path separators. Letters, digits,
    // dots, dashes and underscores pass.
    const Case cases[] = {
        {"Simple.lvl", true},      {"my-map_2.lvl", true}, {"../x.lvl", false}, {"a/b.lvl", false},
        {"x.lvl;exit", false},     {"x\"y", false},        {"$Map", false},     {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the line of the previous accepted name, so the count below belongs to this request
        // alone.
        consoleCancelAll();
        EXPECT_EQ(headlessMatchRequest(c.name, 60.0f), c.ok);
        EXPECT_EQ(pendingLines().size(), c.ok ? 1u : 0u);
    }
}

TEST_F(HeadlessMatch, LimitsOutsideTheRangeAreBroughtIntoIt) {
    struct Case { float asked; float kept; };
    // Zero and negative limits become the default length, not the smallest possible one, while a
    // limit that is too large is cut to the maximum. A later request replaces the limit of the one
    // before.
    for (const Case c : {Case{0.0f, kHeadlessMatchSeconds}, Case{-5.0f, kHeadlessMatchSeconds},
                         Case{1e9f, kHeadlessMatchMaxSeconds}, Case{30.0f, 30.0f}}) {
        ASSERT_TRUE(headlessMatchRequest("Simple.lvl", c.asked));
        EXPECT_FLOAT_EQ(headlessMatchState().limit, c.kept) << c.asked;
    }
}

TEST_F(HeadlessMatch, TheTimeLimitEndsTheRunWithNoWinner) {
    ASSERT_TRUE(headlessMatchRequest("Simple.lvl", 60.0f));
    // Removes the queued "loadmap" so that only "exit" can be found later. The request itself
    // stays in force.
    consoleCancelAll();
    // Just short of the limit nothing is reported; at exactly 60 s the run ends.
    runningMatch(59.9f);
    headlessMatchAfterTick();
    EXPECT_FALSE(headlessMatchState().reported);

    runningMatch(60.0f);
    headlessMatchAfterTick();
    ASSERT_TRUE(headlessMatchState().reported);
    EXPECT_EQ(headlessMatchState().resultLine,
              "match stopped after 01:00.00: no winner within the time limit (0 computer players gave 0 commands)");
    EXPECT_EQ(headlessMatchState().replayLine, "replay: none");
    EXPECT_EQ(pendingLines(), std::vector<std::string>{"exit"});

    // Once only.
    consoleCancelAll();
    // The match is still past its limit, so only the reported flag keeps a second "exit" from
    // being queued.
    headlessMatchAfterTick();
    EXPECT_TRUE(pendingLines().empty());
}

TEST_F(HeadlessMatch, ADecidedMatchReportsTheWinner) {
    ASSERT_TRUE(headlessMatchRequest("Simple.lvl", 600.0f));
    // 75.5 s is well inside the limit of 600, so the report can come only from matchOver. It is
    // written as 01:15.50, minutes, seconds and hundredths.
    runningMatch(75.5f);
    matchOver = true;
    matchClockState().winnerSlot = 1;
    matchClockState().winnerTeam = 1;
    headlessMatchAfterTick();
    EXPECT_EQ(headlessMatchState().resultLine,
              "match over: slot 1 (team 1) won after 01:15.50 (0 computer players gave 0 commands)");
    // The winner was written straight into the clock's state, so it is cleared here.
    matchClockResetForTest();
}

TEST_F(HeadlessMatch, NothingHappensWithoutARequestOrOutsideAMatch) {
    runningMatch(5000.0f);
    headlessMatchAfterTick();
    EXPECT_FALSE(headlessMatchState().reported);

    // The time is still 5000 s, far over this limit of 10, so inRealMatch alone holds the report
    // back.
    ASSERT_TRUE(headlessMatchRequest("Simple.lvl", 10.0f));
    consoleCancelAll();
    inRealMatch = false;   // the menu map
    headlessMatchAfterTick();
    EXPECT_FALSE(headlessMatchState().reported);
    EXPECT_TRUE(pendingLines().empty());
}

// A headless run without a match ends as a failure with its reason once
// nothing can start one: offline after a few looks (the game data did not
// load), with a backend at once for a sign-in that cannot succeed, and
// after the wait for one still under way (or signed in, its game data
// still loading).
TEST(HeadlessNoMatch, TheBackendsStateDecidesHowTheRunEnds) {
    using A = EHeadlessNoMatch;
    // The number of looks is compared directly with this wait. The reasons below spell out 30
    // seconds, so they have to be kept in step with the constant.
    const int last = kHeadlessSignInWaitSeconds;
    const struct {
        const char* name;
        bool        offline;
        int         auth;
        bool        login;
        int         looks;
        A           action;
        const char* reason;
    } cases[] = {
        {"offline, data loading", true, kBackendAuthAuthorized, false, 0, A::lookAgain, ""},
        {"offline, last look", true, kBackendAuthAuthorized, false, kHeadlessDataWaitSeconds - 1, A::lookAgain, ""},
        {"offline, no match came", true, kBackendAuthAuthorized, false, kHeadlessDataWaitSeconds, A::noGameData,
         "the game data did not load or started no match"},
        {"offline, even with /login", true, kBackendAuthAuthorized, true, kHeadlessDataWaitSeconds, A::noGameData,
         "the game data did not load or started no match"},
        {"unreachable", false, kBackendAuthNotAvailable, true, 0, A::signInFailed, "the backend cannot be reached"},
        {"refused", false, kBackendAuthNotAuthorized, true, 0, A::signInFailed,
         "the backend refused the e-mail or password given with /login"},
        {"never tried", false, kBackendAuthNotAuthorized, false, 0, A::signInFailed,
         "not signed in; start with /login <e-mail> <password>"},
        {"under way", false, kBackendAuthPending, true, 0, A::lookAgain, ""},
        {"under way, last look", false, kBackendAuthPending, true, last - 1, A::lookAgain, ""},
        {"under way too long", false, kBackendAuthPending, true, last, A::signInFailed,
         "the backend did not answer the log-in within 30 seconds"},
        {"signed in, data loading", false, kBackendAuthAuthorized, true, 3, A::lookAgain, ""},
        {"signed in, data never came", false, kBackendAuthAuthorized, true, last, A::signInFailed,
         "signed in, but the game data did not load within 30 seconds"},
        {"a state outside the four", false, 9, true, last, A::signInFailed,
         "the backend did not answer the log-in within 30 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The verdict is checked from its four arguments alone, so the cases need no fixture,
        // backend or real waiting.
        const SHeadlessNoMatch verdict = headlessNoMatchVerdict(c.offline, c.auth, c.login, c.looks);
        EXPECT_EQ(verdict.action, c.action);
        EXPECT_EQ(verdict.reason, c.reason);
    }
}

}  // namespace
