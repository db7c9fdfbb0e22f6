/*
 * Checks the console "if" command from its condition words to the command it guards. The fixture
 * resets the global engine state, installs a game object with settable answers and marks the
 * symbol "_menucond"; a case then adjusts that state and executes a line. Two results are
 * observed: the lines recorded by the test commands, usually after a queue run, and the answer
 * left in "_menucond". Most conditions go through one table of cases, while separate tests cover
 * the word table, registration, reports, "runNow", and the target and origin handed on to the
 * command.
 */
#include "TavoEngine/util/tavoIfCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoSession.h"
#include "consoleTestCommands.h"
#include "tests/support/testGameApp.h"

namespace {

// A game object whose answers the tests set. While it exists it is the
// application; it gives the registration back when it goes.
class CConditionApp : public CTestGameApp {
public:
    int                   playerCount = 0;
    // Membership is the answer: a slot that is not in the set reads as false, so the empty default
    // denies every slot.
    std::set<int>         inPlay;
    std::set<int>         fortressStanding;
    bool                  matchOver = false;
    bool                  inGame    = false;
    bool                  inMatch   = false;
    std::set<std::string> validConditions;

    int  PlayerCount() const override                     { return playerCount; }
    bool IsPlayerInPlay(int slot) const override          { return inPlay.count(slot) != 0; }
    bool IsPlayerFortressStanding(int slot) const override { return fortressStanding.count(slot) != 0; }
    bool IsMatchOverToo() const override                  { return matchOver; }
    bool CheckGameValidation(const char* c) override      { return validConditions.count(c) != 0; }
    bool IsInGame() const override                        { return inGame; }
    bool IsInMatch() const override                       { return inMatch; }
};

// The setups in the case table capture nothing and reach the object through this pointer, because
// the table is built before any fixture exists. It is valid only between SetUp and TearDown.
CConditionApp* app = nullptr;   // the fixture's game object

// "_menucond" holds this before every case, so "left alone" can be seen.
const char kUntouched[] = "untouched";

// Brings the global state the cases touch back to one baseline. It runs before and after each
// test, so neither an earlier test nor one that stopped halfway shows through.
void resetWorld() {
    symTableReset();
    consoleCancelAll();
    consoleRunPending(0.0f);
    // Cleared after the queue run above, so that anything recorded during that run is dropped too.
    recordedLines().clear();
    clearConsoleReports();
    // The cast needs the origins to be numbered from 0 without gaps.
    for (int i = 0; i < kConsoleOriginCount; ++i)
        consoleSetAllowListForTesting(static_cast<ConsoleOrigin>(i), nullptr);
    inputStateReset();
    keyBindingsResetForTest();
    setCurrentBinding(0);
    menuFocusReset();
    // The list holds plain pointers, and one case puts its own item there; it must not stay a root
    // for the next test.
    menuRoots().clear();
    mapMenuStateReset();
    setSessionFlags(0);
    setNetConnectionState(false, false);
    setNetLocalPlayerIndex(0);
    setTestBackendAuthState(kBackendAuthAuthorized);
    // The "chance" cases depend on the first number drawn after the seed, so each test has to
    // start the sequence anew.
    lockstepRandomReseed();
}

// The bundle lists' token rule, standing in for the wallet that answers
// them in the game: 'bundlesAllLocked n name...' takes n names (a negative
// count reads as 0) and, with no wallet, every bundle is locked.
bool allLockedStandIn(const CConsoleArgs& args, int& consumed) {
    // The 3 stands for "if", the condition word and the count, so consumed is the index of the
    // token after the names: a count of 12 gives 15, and -4 gives 3. Limiting the count first
    // keeps a huge number from overflowing the sum.
    consumed = std::min(std::max(args.ArgInt(2), 0), CConsoleArgs::kMaxTokens) + 3;
    return true;
}

// Built during static initialization, so the word is answered before the first test runs. It stays
// registered for the whole program, and the registration test relies on that.
const CIfConditionRegistrar bundleListStandIn("bundlesAllLocked", 3, allLockedStandIn);

class IfCommand : public testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because it empties the symbol table; the marker in "_menucond" set
        // below would otherwise be lost.
        resetWorld();
        testApp_ = std::make_unique<CConditionApp>();
        app      = testApp_.get();
        symSet("_menucond", kUntouched);
    }
    void TearDown() override {
        resetWorld();
        // The object gives its registration back when destroyed, so it is registered again before
        // it goes, even if a case had set the application to null.
        setGameApp(app);   // a case may have unregistered it
        testApp_.reset();
        app = nullptr;
    }

private:
    std::unique_ptr<CConditionApp> testApp_;

protected:

    // Runs the line, then one run of the queue; what "tc_rec" recorded.
    static std::vector<std::string> runAndFlush(const char* line, CBaseObject* target = nullptr,
                                                ConsoleOrigin origin = ConsoleOrigin::local) {
        // A command behind a condition that holds is normally only queued, so the queue run is
        // what makes it visible. The result holds everything recorded since the last clear; a test
        // that calls this repeatedly clears recordedLines() in between.
        consoleExecute(line, target, origin);
        consoleRunPending(0.0f);
        return recordedTexts();
    }
    static std::string menucond() { return symGetPtr("_menucond"); }
};

using Strings = std::vector<std::string>;
using Setup   = std::function<void()>;

// One line of the "if" command with the state it needs and both of its visible results. The setup
// is run by the test, not while the table is built.
struct ConditionCase {
    const char* name;
    Setup       setup;
    const char* line;
    const char* menucond;   // expected "_menucond" ("untouched": left alone)
    Strings     ran;        // tokens of the "tc_rec" lines that ran, joined by '|'
};

// GoogleTest finds this by argument lookup and prints a failing case as its name and line instead
// of raw bytes.
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

const Setup none = [] {};
// The returned function keeps only the pointer and reads it when the case runs, so the value must
// live that long, as a string literal does.
Setup sym(const char* value) { return [value] { symSet("x", value); }; }

const char* const U = kUntouched;

// With a command behind it, a condition decides only whether that command is queued and
// "_menucond" is left alone. Without one, many conditions answer "1" or "0" there, but some stay
// silent: "chance 60" fails on the draw of 60 and writes nothing, and "playerAlive 1" does nothing
// at all. For "isEmpty", a failed test takes the next token as its operand, so with x set to "a"
// the line "if sym x isEmpty _" has no command and answers "0".
const ConditionCase kConditionCases[] = {
    // Symbols: text for == and !=, integers for the order operators.
    {"sym holds and queues", sym("1"), "if sym x == 1 tc_rec a", U, {"a"}},
    {"sym fails with a command", sym("2"), "if sym x == 1 tc_rec a", U, {}},
    {"sym alone holds", sym("1"), "if sym x == 1", "1", {}},
    {"sym alone fails", sym("2"), "if sym x == 1", "0", {}},
    {"sym greater is numeric", sym("10"), "if sym x > 9", "1", {}},
    {"sym equal is text", sym("010"), "if sym x == 10", "0", {}},
    {"sym isEmpty holds, command after it", sym(""), "if sym x isEmpty tc_rec a", U, {"a"}},
    {"sym failed isEmpty counts its operand", sym("a"), "if sym x isEmpty _", "0", {}},
    {"sym missing symbol fails", none, "if sym x == 1", "0", {}},
    {"sym short line", sym(""), "if sym x isEmpty", U, {}},

    {"backend is authorized", none, "if backend auth == authorized", "1", {}},
    {"backend is not pending", none, "if backend AUTH != pending", "1", {}},
    {"backend is not unavailable", none, "if backend auth == notavailable", "0", {}},
    {"backend order operator", none, "if backend auth >= authorized", "0", {}},
    {"backend unknown word is notauthorized",
     [] { setTestBackendAuthState(kBackendAuthNotAuthorized); }, "if backend auth == bogus", "1", {}},
    {"backend other subject", none, "if backend login == authorized", "0", {}},

    // The first lockstep number after the seed is 339454260: 60 mod 100.
    {"chance holds", none, "if chance 61", "1", {}},
    {"chance fails silently", none, "if chance 60", U, {}},
    {"chance 0 never holds", none, "if chance 0 tc_rec a", U, {}},
    {"chance 100 always holds", none, "if chance 100 tc_rec a", U, {"a"}},

    {"localvis holds", [] { setNetLocalPlayerIndex(1); }, "if localvis 1", "1", {}},
    {"localvis fails silently", [] { setNetLocalPlayerIndex(1); }, "if localvis 0", U, {}},


    {"map equal", [] { setCurrentMapName("Duel.lvl"); }, "if map == Duel.lvl", "1", {}},
    {"map compares exactly", [] { setCurrentMapName("Duel.lvl"); }, "if map == duel.lvl", "0", {}},
    {"map differs", [] { setCurrentMapName("Duel.lvl"); }, "if map != Vale.lvl", "1", {}},
    {"map without a name", none, "if map ==", U, {}},


    {"tickmult running", none, "if tickmult tc_rec a", U, {"a"}},
    {"!tickmult stopped", [] { app->speed = 0.0f; }, "if !tickmult tc_rec a", U, {"a"}},
    {"tickmult stopped", [] { app->speed = 0.0f; }, "if tickmult tc_rec a", U, {}},

    {"menuLoaded by file name", [] { setMenuLoaded("Main", true); }, "if menuLoaded main.txt", "1", {}},
    {"!menuLoaded of a loaded menu", [] { setMenuLoaded("Main", true); }, "if !menuLoaded Main", "0", {}},
    {"menuLoaded other menu", [] { setMenuLoaded("Main", true); }, "if menuLoaded Other", "0", {}},

    {"maploaded in game", [] { app->inGame = true; }, "if maploaded tc_rec a", U, {"a"}},
    {"maploaded without a game object", [] { setGameApp(nullptr); }, "if maploaded tc_rec a", U, {}},
    {"!maploaded without a game object", [] { setGameApp(nullptr); }, "if !maploaded tc_rec a", U, {"a"}},

    {"usingMouse", none, "if usingMouse tc_rec a", U, {"a"}},
    {"usingPad", [] { setInputUsingMouseKeyboard(false); }, "if usingPad tc_rec a", U, {"a"}},
    {"usingMouse on the pad", [] { setInputUsingMouseKeyboard(false); }, "if usingMouse tc_rec a", U, {}},

    {"gameValidation holds", [] { app->validConditions = {"hasCredits"}; },
     "if gameValidation hasCredits", "1", {}},
    {"gameValidation fails", none, "if gameValidation hasCredits", "0", {}},
    {"gameValidation without a game object", [] { setGameApp(nullptr); },
     "if gameValidation hasCredits", "0", {}},

    {"noFocus", none, "if noFocus tc_rec a", U, {"a"}},
    {"noFocus with a focused item",
     [] {
         // Static because the menu roots keep its address after this setup has returned.
         static CMenuItem item(nullptr, "ok", 0, 0, 0);
         item.Focus = 5;
         menuRoots() = {&item};
         // The id must equal the item's Focus value above, so that the focus belongs to an item
         // that is really in the menu tree.
         setFocusId(5);
     },
     "if noFocus tc_rec a", U, {}},

    {"netgame", [] { setSessionFlags(kSessionNetGame | kSessionCoop); }, "if netgame tc_rec a", U, {"a"}},
    {"!netgame", [] { setSessionFlags(kSessionCoop); }, "if !netgame tc_rec a", U, {"a"}},

    {"players at least", [] { app->playerCount = 3; }, "if players >= 2", "1", {}},
    {"players count on the left", [] { app->playerCount = 3; }, "if players < 3", "0", {}},
    {"players empty test", [] { app->playerCount = 3; }, "if players isEmpty 3", "0", {}},
    {"players queues", [] { app->playerCount = 3; }, "if players >= 2 tc_rec x", U, {"x"}},

    {"playerAlive", [] { app->inPlay = {1}; }, "if playerAlive 1 tc_rec a", U, {"a"}},
    {"playerAlive eliminated", [] { app->inPlay = {1}; }, "if playerAlive 2 tc_rec a", U, {}},
    {"playerAlive needs a command", [] { app->inPlay = {1}; }, "if playerAlive 1", U, {}},
    {"teamAlive", [] { app->fortressStanding = {3}; }, "if teamAlive 3 tc_rec a", U, {"a"}},
    {"teamAlive fortress down", none, "if teamAlive 3 tc_rec a", U, {}},

    {"inputBinding enabled", [] { setBindingEnabled(1, "Fire", false); }, "if inputBinding fire tc_rec a",
     U, {"a"}},
    {"inputBinding disabled for the running slot",
     [] {
         // The binding is disabled for slot 1 only. The case before this one leaves slot 0 current
         // and still holds; making slot 1 current is what turns the answer around.
         setBindingEnabled(1, "Fire", false);
         setCurrentBinding(1);
     },
     "if inputBinding fire tc_rec a", U, {}},

    {"paused", [] { app->pauseLevel = 1; }, "if paused tc_rec a", U, {"a"}},
    {"notPaused while paused", [] { app->pauseLevel = 1; }, "if notPaused tc_rec a", U, {}},
    {"notPaused", none, "if notPaused tc_rec a", U, {"a"}},


    {"spectator", [] { setNetConnectionState(true, true); }, "if spectator tc_rec a", U, {"a"}},
    {"!spectator as a player", [] { setNetConnectionState(true, false); }, "if !spectator tc_rec a", U,
     {"a"}},
    {"gameover", [] { app->matchOver = true; }, "if gameover tc_rec a", U, {"a"}},
    {"!gameover", none, "if !gameover tc_rec a", U, {"a"}},


    // The line itself.
    {"too few tokens", none, "if sym", U, {}},
    {"unknown condition", none, "if bogus tc_rec a", U, {}},
    {"condition word in any case", none, "if RETAIL tc_rec a", U, {"a"}},
    {"quoted command tokens", none, "if retail tc_rec \"a b\" c", U, {"a b|c"}},
};

class IfCondition : public IfCommand, public testing::WithParamInterface<ConditionCase> {};

TEST_P(IfCondition, HoldsOrFails) {
    const ConditionCase& c = GetParam();
    // Runs after the fixture's SetUp, so a case states only what differs from the baseline.
    c.setup();
    EXPECT_EQ(runAndFlush(c.line), c.ran);
    EXPECT_EQ(menucond(), c.menucond);
}

INSTANTIATE_TEST_SUITE_P(Cases, IfCondition, testing::ValuesIn(kConditionCases),
                         [](const testing::TestParamInfo<ConditionCase>& i) {
                             std::string n = i.param.name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "!tickmult stopped" becomes "_tickmult_stopped". Names must still
                             // differ after this replacement. The cast is needed because isalnum()
                             // is undefined for negative char values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The conditions of this build that always or never hold.
TEST_F(IfCommand, PlatformAndStoreWords) {
    const struct {
        const char* word;
        bool        holds;
    } cases[] = {
        {"retail", true},         {"!retail", false},        {"backendEnabled", true},
        {"nacl", false},          {"!nacl", true},           {"naclOld", false},
        {"android", false},       {"!android", true},        {"steam", false},
        {"!steam", true},         {"kestoria", false},       {"!kestoria", true},
        {"plimo", false},         {"!plimo", true},          {"ostrelPayment", true},
        {"!ostrelPayment", false},
    };
    for (const auto& c : cases) {
        // runAndFlush() returns all lines since the last clear, so without this a word that fails
        // would still count the line of an earlier one.
        recordedLines().clear();
        const std::string line = std::string("if ") + c.word + " tc_rec a";
        EXPECT_EQ(runAndFlush(line.c_str()).size(), c.holds ? 1u : 0u) << c.word;
    }
}

// Every condition word finds its own value: a typo or a hash collision in
// the table would send a word to another condition.
TEST_F(IfCommand, ConditionWordsAndTheirValues) {
    // The position in this list is the expected value, so the order matters. Too many words do not
    // compile; if the count grows without a new word here, the last entry is null, for which
    // ifConditionOf() gives -1, and the loop below fails.
    const char* const words[kIfConditionCount] = {
        "sym", "backend", "chance", "ssvis", "localvis", "localId", "spectatorOrlocalId", "map",
        "challengemap", "!challengemap", "!tickmult", "tickmult", "menuLoaded", "!menuLoaded",
        "maploaded", "!maploaded", "usingMouse", "usingPad", "gameValidation", "noFocus", "retail",
        "!retail", "backendEnabled", "netgame", "!netgame", "players", "playerAlive", "teamAlive",
        "inputBinding", "paused", "notPaused", "inputnext", "nacl", "!nacl", "naclOld", "android",
        "!android", "steam", "!steam", "kestoria", "!kestoria", "plimo", "!plimo", "ostrelPayment",
        "!ostrelPayment", "spectator", "!spectator", "replay", "!replay", "gameover", "!gameover",
        "frontEndIdle", "walletLocked", "walletUnlocked", "bundleLocked", "bundlesAllLocked",
        "bundleUnlocked", "bundlesAnyUnlocked", "bundleUnlockedDirect", "bundleUnlockedRebuyable",
        "!vip", "vip", "!quorvelPrime", "quorvelPrime", "!doneQuest", "doneQuest",
    };
    for (int i = 0; i < kIfConditionCount; ++i) EXPECT_EQ(ifConditionOf(words[i]), i) << words[i];
    // Upper case finds the same entry: "spectatorOrlocalId" is at index 6, counting from "sym" at
    // 0.
    EXPECT_EQ(ifConditionOf("SPECTATORORLOCALID"), 6);
    EXPECT_EQ(ifConditionOf("isNetGame"), -1);
    EXPECT_EQ(ifConditionOf(nullptr), -1);
}

// The conditions that ask a game service are answered only by what the
// owning module registers: an unanswered word is reported and does nothing,
// and only those words can be registered, once each.
TEST_F(IfCommand, GameConditionsAreAnsweredByTheirRegistrations) {
    clearConsoleReports();
    EXPECT_EQ(runAndFlush("if walletLocked Hat tc_rec a"), Strings{});
    EXPECT_EQ(menucond(), kUntouched);
    EXPECT_EQ(lastConsoleReport(), "if: no service answers the condition walletLocked");
    // Asking whether a word is answered is separate from knowing it: "walletLocked" is in the word
    // table but has no test registered, while "bogus" is not in the table at all. Both give false.
    EXPECT_FALSE(ifConditionAnswered("walletLocked"));
    EXPECT_TRUE(ifConditionAnswered("bundlesAllLocked"));   // this program's stand-in
    EXPECT_TRUE(ifConditionAnswered("retail"));             // the engine's own
    EXPECT_FALSE(ifConditionAnswered("bogus"));

    auto holds = [](const CConsoleArgs&, int&) { return true; };
    EXPECT_FALSE(registerIfCondition("retail", 2, holds)) << "the engine answers it";
    EXPECT_FALSE(registerIfCondition("bogus", 2, holds)) << "no such condition";
    EXPECT_FALSE(registerIfCondition("bundlesAllLocked", 3, holds)) << "answered already";
    EXPECT_FALSE(registerIfCondition("vip", 2, nullptr)) << "no test";
    // A refused registration must leave no trace, so "vip" is still unanswered after the attempt
    // with a null test.
    EXPECT_FALSE(ifConditionAnswered("vip"));
}

TEST_F(IfCommand, ReportsGoToTheDebugLog) {
    // The number in an "unknown Arg" report is the token index with "if" as 0: in "if backend auth
    // == maybe" the word "maybe" is token 4, and in "if players =~ 2" the operator is token 2.
    const struct {
        const char* line;
        const char* report;
    } cases[] = {
        {"if bogus tc_rec a", " - unknown Arg [1], [bogus] [msg: ccmd.if]"},
        {"if sym nope == 1", "Parser Error: unknown console symbol: nope on 'if sym' command"},
        {"if backend login == authorized", "Parser Error: unknown backend state: login on 'if' command"},
        {"if backend auth == maybe", " - unknown Arg [4], [maybe]"},
        {"if players =~ 2", " - unknown Arg [2], [=~]"},
    };
    for (const auto& c : cases) {
        // Without the clear, a line that reports nothing could pass on the report of the line
        // before it.
        clearConsoleReports();
        consoleExecute(c.line);
        EXPECT_EQ(lastConsoleReport(), c.report) << c.line;
    }
}

TEST_F(IfCommand, RunNowExecutesAtOnce) {
    setSessionFlags(kSessionNetGame);
    // Executed without a queue run, so the recorded line can only have come from "runNow" itself.
    // The pending count of 0 shows that it was not queued as well.
    consoleExecute("if netgame runNow tc_rec now");
    EXPECT_EQ(recordedTexts(), Strings{"now"});
    EXPECT_EQ(consolePendingLiveCount(), 0);

    recordedLines().clear();
    consoleExecute("if netgame RUNNOW tc_rec later");   // the word in any case
    consoleExecute("if netgame tc_rec queued");
    // Only the "RUNNOW" line has run; the plain one is the single entry still waiting in the
    // queue.
    EXPECT_EQ(recordedTexts(), Strings{"later"});
    EXPECT_EQ(consolePendingLiveCount(), 1);

    // "runNow" with nothing behind it runs nothing and answers nothing.
    consoleExecute("if netgame runNow");
    EXPECT_EQ(menucond(), kUntouched);
}

TEST_F(IfCommand, CommandRunsForTheTargetOfTheLine) {
    CBaseObject object;
    // Covers the two ways a command can get its target: this line carries it through the queue,
    // the next one hands it on directly. The queue is flushed here, so the queued line is recorded
    // first and the object is still alive when it runs.
    runAndFlush("if retail tc_rec queued", &object);
    consoleExecute("if retail runNow tc_obj now", &object);
    ASSERT_EQ(recordedLines().size(), 2u);
    EXPECT_EQ(recordedLines()[0].target, &object);
    EXPECT_EQ(recordedLines()[1].target, &object);
}

// Columns are recorded for tokens 0-15 only: a command starting later is
// refused instead of being read from a wrong place.
TEST_F(IfCommand, CommandMustStartWithinTheRecordedColumns) {
    // Builds a line whose tail starts at token 3 + names: 12 names fill tokens 3 to 14 and put the
    // tail at 15, the last recorded column. With "runNow" in the tail the command itself starts
    // one token later, so 11 names are the most that fit.
    auto bundleLine = [](int names, const char* tail) {
        std::string line = "if bundlesAllLocked " + std::to_string(names);
        for (int i = 0; i < names; ++i) line += " n" + std::to_string(i);
        return line + tail;
    };
    const struct {
        std::string line;
        bool        runs;
    } cases[] = {
        {bundleLine(12, " tc_rec a"), true},          // command at token 15
        {bundleLine(13, " tc_rec a"), false},         // command at token 16
        {bundleLine(11, " runNow tc_rec a"), true},   // "runNow" at 14, command at 15
        {bundleLine(12, " runNow tc_rec a"), false},  // "runNow" at 15, command at 16
    };
    for (const auto& c : cases) {
        recordedLines().clear();
        clearConsoleReports();
        EXPECT_EQ(runAndFlush(c.line.c_str()).size(), c.runs ? 1u : 0u) << c.line;
        if (!c.runs) {
            // In both refused cases the command would start at token 16, and the report has to
            // name that position.
            EXPECT_NE(lastConsoleReport().find("token 16"), std::string::npos) << c.line;
        }
        // A refused command is not treated as a missing one: the line does not fall back to
        // writing an answer.
        EXPECT_EQ(menucond(), kUntouched) << c.line;
    }
}


// The command of a remote "if" line goes through the gating of that origin.
class IfCommandRemote : public IfCommand {
protected:
    // The base SetUp takes the allow lists of all origins away, so the list has to be installed
    // after it.
    void SetUp() override {
        IfCommand::SetUp();
        consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);
    }
    // "if" is listed so that the line itself gets through and the check falls on its command.
    // "tc_local" is listed to show that its refusal does not come from the list, and "tc_obj" is
    // left out to show one that does.
    static constexpr ConsoleAllowRule kRules[] = {{"if", nullptr}, {"tc_rec", nullptr}, {"tc_local", nullptr}};
    // The count is given by hand and must follow the number of rules above.
    static constexpr ConsoleAllowList kList    = {kRules, 3};
};

TEST_F(IfCommandRemote, CommandKeepsTheOriginAndItsGating) {
    const struct {
        const char* line;
        Strings     ran;
    } cases[] = {
        {"if retail tc_rec queued", {"queued"}},
        {"if retail runNow tc_rec now", {"now"}},
        {"if retail tc_obj listed", {}},               // not on the list
        {"if retail runNow tc_obj listed", {}},
        {"if retail tc_local only", {}},               // local-only beats the list
        {"if retail runNow tc_local only", {}},
    };
    for (const auto& c : cases) {
        recordedLines().clear();
        EXPECT_EQ(runAndFlush(c.line, nullptr, ConsoleOrigin::backend), c.ran) << c.line;
        // The command must not turn local on its way through "if", whether it was queued or run at
        // once.
        for (const RecordedLine& line : recordedLines()) EXPECT_EQ(line.origin, ConsoleOrigin::backend);
    }
}

// A remote line is expanded once: the value "$secret" it received stays as
// it is and is never looked up.
TEST_F(IfCommandRemote, RemoteCommandIsNotExpandedTwice) {
    symSet("x", "$secret");
    symSet("secret", "hidden");
    // Expanding the line turns "$x" into "$secret". With "runNow" the command uses those tokens as
    // they are, so the text is recorded with its dollar sign and "hidden" does not appear.
    consoleExecute("if retail runNow tc_rec $x", nullptr, ConsoleOrigin::backend);
    EXPECT_EQ(recordedTexts(), Strings{"$secret"});

    recordedLines().clear();
    clearConsoleReports();
    // A queued line would be expanded again when it runs, which would turn "$secret" into
    // "hidden". The command is therefore refused with a report instead of being queued.
    EXPECT_EQ(runAndFlush("if retail tc_rec $x", nullptr, ConsoleOrigin::backend), Strings{});
    EXPECT_NE(lastConsoleReport().find("expanded twice"), std::string::npos);

    // Without anything left to expand, queueing is fine.
    EXPECT_EQ(runAndFlush("if retail tc_rec $secret", nullptr, ConsoleOrigin::backend), Strings{"hidden"});
}

}  // namespace
