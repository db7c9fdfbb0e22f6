/*
 * Tests the commands that run console scripts, manage the pending queue or end the program, and
 * the functions that split blocks of text into console lines. Scripts are mounted under their full
 * path, started through the console or directly, and judged by the lines they leave in the queue
 * and the symbols they set once the queue runs. The later part sends text with remote origins,
 * where allow lists and local-only commands decide what runs, and hands downloaded bodies to the
 * queue. Where the program has to end, that happens in a child process.
 */
#include "TavoEngine/util/tavoExec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "scriptTestUtil.h"
#include "tests/support/testEngineServices.h"

namespace {

using script_test::Pending;
using script_test::pendingLines;
using script_test::ScriptTest;
using script_test::sym;

constexpr ConsoleOrigin kLocal = ConsoleOrigin::local;

// ---------------------------------------------------------------------------
// Script names

TEST(ExecScriptPath, NamesFromDataAreCheckedBeforeAnyPathIsBuilt) {
    // A name without an extension gets .txt, one with an extension keeps it, and folders below the
    // script folder are allowed. The refused rows are absolute paths, a drive letter, steps
    // through .., control characters and the empty name.
    const struct {
        const char* name;
        const char* path;   // "" = refused
    } cases[] = {
        {"foo",          "data/gameScripts/console/foo.txt"},
        {"foo.cfg",      "data/gameScripts/console/foo.cfg"},
        {"sub/foo",      "data/gameScripts/console/sub/foo.txt"},
        {"/etc/passwd",  ""},
        {"\\windows",    ""},
        {"C:boot",       ""},
        {"../secret",    ""},
        {"a/../../b",    ""},
        {"a\tb",         ""},
        {"bell\a",       ""},
        {"",             ""},
    };
    for (const auto& c : cases) {
        // The buffer starts with junk, so a refusal must be seen to empty it and not merely to
        // return false.
        char path[260] = "junk";
        EXPECT_EQ(execScriptPath(c.name, path, sizeof(path)), c.path[0] != '\0') << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
    }
    char small[8];
    EXPECT_FALSE(execScriptPath("foo", small, sizeof(small)));   // does not fit: refused, not cut
    EXPECT_STREQ(small, "");
}

// ---------------------------------------------------------------------------
// Running scripts

class Exec : public ScriptTest {};

// A boot script with every directive, read from a pack.
const char kBootScript[] =
    "// boot script\n"
    "#time 2\n"
    "sym set first 1\n"
    "#time 0\n"
    "sym set second #@_Arg1_@\n"
    "#runNow\n"
    "// a comment between the directive and its line\n"
    "sym set now 1\n"
    "#if flag == on {\n"
    "\tsym set ifTrue 1\n"
    "}\n"
    "#if flag == off {\n"
    "sym set ifFalse 1\n"
    "}\n"
    "#if nosuch == 1 {\n"
    "sym set ifMissing 1\n"
    "}\n"
    "!finalretail {\n"
    "sym set retail 1\n"
    "}\n"
    "#TIME 0.5\n"
    "sym set last $$_Arg2_";   // last line without a newline

TEST_F(Exec, PackedBootScriptRunsWithItsDirectives) {
    script_test::mountScripts({{"data/gameScripts/console/boot.txt", kBootScript}});
    symSet("flag", "on");

    // The words after the script name become _Arg1_ and _Arg2_ before the script's lines are
    // handled: its fifth line needs _Arg1_ at the moment it is queued.
    ASSERT_TRUE(consoleExecute("exec boot a b"));
    EXPECT_EQ(sym("_Arg1_"), "a");
    EXPECT_EQ(sym("_Arg2_"), "b");

    // The #runNow line ran at once; the missing symbol of the third #if was
    // reported with the script's name and line.
    EXPECT_EQ(sym("now"), "1");
    // The 15 counts the lines of the text itself, with comments, directives and skipped blocks
    // included.
    EXPECT_EQ(lastConsoleReport(),
              "Parser Error: unknown console symbol: nosuch on 'DoIfSymCheck' in file "
              "data/gameScripts/console/boot.txt line 15");

    // Everything else was queued with the delay in force, the #if true
    // block's line included; the doubled '$' waits for the line's run.
    const std::vector<Pending> expected = {
        {"sym set first 1", 2.0f, kLocal},
        {"sym set second a", 0.0f, kLocal},
        {" sym set ifTrue 1", 0.0f, kLocal},
        {"sym set last $$_Arg2_", 0.5f, kLocal},
    };
    // The queue keeps the order of the script, not that of the due times: the line with 2 seconds
    // stays first. #@_Arg1_@ has already become a, while $$_Arg2_ is still written out, and the
    // tab before the ifTrue line has turned into one blank.
    EXPECT_EQ(pendingLines(), expected);

    // Three runs of one second each carry the queue past the longest delay, which is 2 seconds.
    for (int run = 0; run < 3; ++run)
        consoleRunPending(1.0f);
    EXPECT_EQ(sym("first"), "1");
    EXPECT_EQ(sym("second"), "a");
    EXPECT_EQ(sym("ifTrue"), "1");
    EXPECT_EQ(sym("last"), "b");
    // sym() shows a symbol that does not exist as <missing>, so the lines in these blocks never
    // ran.
    EXPECT_EQ(sym("ifFalse"), "<missing>");
    EXPECT_EQ(sym("ifMissing"), "<missing>");
    EXPECT_EQ(sym("retail"), "<missing>");
    EXPECT_TRUE(pendingLines().empty());
}

TEST_F(Exec, ArgumentsOfEarlierCallsKeepTheirHigherNumbers) {
    script_test::mountScripts({{"data/gameScripts/console/s.txt", "sym set ran 1\n"}});
    ASSERT_TRUE(consoleExecute("exec s a b"));
    ASSERT_TRUE(consoleExecute("exec s"));
    // The second call has no arguments: _Arg1_ is emptied, but _Arg2_ keeps b from the first call.
    // A script that reads higher numbers can therefore see values its own call did not give.
    EXPECT_EQ(sym("_Arg1_"), "");
    EXPECT_EQ(sym("_Arg2_"), "b");
    EXPECT_EQ(pendingLines().size(), 2u);
}

TEST_F(Exec, MalformedDirectivesNeverRunAsCommands) {
    script_test::mountScripts({{"data/gameScripts/console/bad.txt",
                                "#time\n"
                                "#time 1 2\n"
                                "sym set a 1\n"
                                "#if {\n"
                                "sym set skipped 1\n"
                                "}\n"
                                "sym set b 1\n"}});
    // Neither #time line changes the delay, which stays 0: one has no value and the other has two.
    // An #if without a condition skips its block, and reading goes on normally after the closing
    // brace.
    ASSERT_TRUE(consoleExecScript("bad"));
    const std::vector<Pending> expected = {
        {"sym set a 1", 0.0f, kLocal},
        {"sym set b 1", 0.0f, kLocal},
    };
    EXPECT_EQ(pendingLines(), expected);
}

TEST_F(Exec, MissingAndRefusedScriptsRunNothing) {
    script_test::mountScripts({{"data/gameScripts/console/there.txt", "sym set a 1\n"}});

    // The report gives the full path that was tried, with the added .txt.
    EXPECT_FALSE(consoleExecScript("nothere"));
    EXPECT_EQ(lastConsoleReport(), "couldn't find exec script: data/gameScripts/console/nothere.txt");

    // A name from data that leaves the script folder is refused before the
    // arguments are touched.
    ASSERT_TRUE(consoleExecute("exec ../console/there x"));
    // The line itself answered true, because exec was found and run. The refusal shows in the
    // report and in the argument symbol that was never set.
    EXPECT_EQ(sym("_Arg1_"), "<missing>");
    EXPECT_EQ(lastConsoleReport(), "exec: refused script name '../console/there'");
    EXPECT_FALSE(consoleExecScript("/data/gameScripts/console/there"));
    EXPECT_TRUE(pendingLines().empty());

    // "exec" alone does nothing.
    clearConsoleReports();
    ASSERT_TRUE(consoleExecute("exec"));
    EXPECT_EQ(consoleReportCount(), 0);
}

TEST_F(Exec, SelfStartingScriptsStopAtTheNestingLimit) {
    script_test::mountScripts({
        {"data/gameScripts/console/self.txt", "#runNow\nsym inc depth\n#runNow\nexec self\n"},
        {"data/gameScripts/console/ping.txt", "#runNow\nsym inc pings\n#runNow\nexec pong\n"},
        {"data/gameScripts/console/pong.txt", "#runNow\nexec ping\n"},
    });

    // The script counts and then starts itself at once through #runNow, so each level is still
    // open when the next begins. 16 levels run and the 17th is refused, yet the outermost call
    // succeeds.
    symSet("depth", "0");
    EXPECT_TRUE(consoleExecScript("self"));
    EXPECT_EQ(sym("depth"), std::to_string(kExecMaxNesting));
    EXPECT_EQ(lastConsoleReport(), "exec: 'self' refused, 16 scripts already running");
    // Each level has to give its place back, or scripts started later would meet the limit too
    // early.
    EXPECT_EQ(consoleExecNesting(), 0);

    // A cycle through two scripts is stopped the same way.
    symSet("pings", "0");
    EXPECT_TRUE(consoleExecScript("ping"));
    // Both scripts use up levels but only ping counts, so 16 levels give 8 pings.
    EXPECT_EQ(sym("pings"), std::to_string(kExecMaxNesting / 2));
    EXPECT_EQ(consoleExecNesting(), 0);
}

TEST_F(Exec, OneCallRunsAtMostItsBudgetOfScripts) {
    // fan starts 20 x fan2, each starting 20 x leaf: 421 runs unbounded.
    std::string fan, fan2;
    for (int i = 0; i < 20; ++i) {
        fan += "#runNow\nexec fan2\n";
        fan2 += "#runNow\nexec leaf\n";
    }
    script_test::mountScripts({
        {"data/gameScripts/console/fan.txt", fan},
        {"data/gameScripts/console/fan2.txt", fan2},
        {"data/gameScripts/console/leaf.txt", "#runNow\nsym inc leaves\n"},
    });

    symSet("leaves", "0");
    // Scripts are at most 3 deep here, so the nesting limit cannot be what stops them.
    EXPECT_TRUE(consoleExecScript("fan"));
    // 256 runs: fan, then 12 x (fan2 + 20 leaves), then fan2 + 2 leaves.
    EXPECT_EQ(sym("leaves"), "242");
    // A refusal does not stop the scripts that are already running: the 13th fan2 still goes
    // through its other 18 leaf lines and fan through its last 7 lines, which is why the last name
    // reported is fan2.
    EXPECT_EQ(lastConsoleReport(), "exec: 'fan2' refused, 256 scripts already run in this call");

    // The budget belongs to one outermost call.
    EXPECT_TRUE(consoleExecScript("leaf"));
    EXPECT_EQ(sym("leaves"), "243");
}

TEST_F(Exec, AQueuedSelfExecRunsOncePerQueueRun) {
    script_test::mountScripts({{"data/gameScripts/console/loop.txt", "sym inc ticks\nexec loop\n"}});
    symSet("ticks", "0");
    ASSERT_TRUE(consoleExecScript("loop"));
    // Lines that a run adds to the queue wait for the next run, so each run gives one tick. If
    // they ran within the same run, the first one would never end.
    for (int run = 0; run < 5; ++run)
        consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(sym("ticks"), "5");
    EXPECT_EQ(pendingLines().size(), 2u);   // the loop's next round, no more
}

// ---------------------------------------------------------------------------
// exec_lvl

TEST_F(Exec, ExecLvlDrawsFromTheLockstepGenerator) {
    script_test::mountScripts({{"data/gameScripts/console/lvl.txt", "#runNow\nsym inc runs\n"}});

    // Every percent against 200 draws: the script runs exactly when the
    // percent is at least the draw mod 100, and exactly one number is drawn.
    for (const int percent : {100, 50, 1, 0, -1}) {
        // Each percent starts from the seed, so all five meet the same 200 draws.
        lockstepRandomReseed();
        for (int i = 0; i < 200; ++i) {
            // Stepping a copy of the lanes foretells the draw without using it up. The mask clears
            // the top bit, so r is not negative and r % 100 lies between 0 and 99.
            LockstepLanes next = lockstepRandomLanes();
            const int32_t r = static_cast<int32_t>(lockstepLanesStep(next) & 0x7FFFFFFFu);
            symSet("runs", "0");
            const std::string line = "exec_lvl lvl " + std::to_string(percent);
            ASSERT_TRUE(consoleExecute(line.c_str()));
            // Equality counts as a hit: 50 runs the script for the remainders 0 to 50, which are
            // 51 of the 100. A percent of 100 covers them all and -1 covers none.
            ASSERT_EQ(sym("runs"), percent >= r % 100 ? "1" : "0") << line << " r=" << r;
            const LockstepLanes after = lockstepRandomLanes();
            // The generator must stand exactly where the copy stands after one step, so a second
            // draw, or none at all, would show here.
            ASSERT_EQ(after.z, next.z);
            ASSERT_EQ(after.w, next.w);
        }
    }

    // 0 runs the script when the draw is a multiple of 100.
    LockstepLanes lanes = {kLockstepSeedZ, kLockstepSeedW};
    for (;;) {
        // The probe takes the step while lanes stays just before it, so that exec_lvl makes the
        // matching draw itself.
        LockstepLanes probe = lanes;
        if ((lockstepLanesStep(probe) & 0x7FFFFFFFu) % 100 == 0)
            break;
        lanes = probe;
    }
    lockstepRandomSetLanes(lanes);
    symSet("runs", "0");
    ASSERT_TRUE(consoleExecute("exec_lvl lvl 0"));
    EXPECT_EQ(sym("runs"), "1");

    // Without a percent it always runs and draws nothing; no _Arg%d_ is set.
    lockstepRandomReseed();
    symSet("runs", "0");
    ASSERT_TRUE(consoleExecute("exec_lvl lvl"));
    EXPECT_EQ(sym("runs"), "1");
    EXPECT_EQ(lockstepRandomLanes().z, kLockstepSeedZ);
    EXPECT_EQ(sym("_Arg1_"), "<missing>");
    // Leaves the generator at its seed for the tests that follow, since its state is global.
    lockstepRandomReseed();
}

// ---------------------------------------------------------------------------
// exit

// What a child process that ends through "exit" leaves behind: the quit
// steps run last, so this one reports on standard error what ran before
// the end.
void reportAtTheEnd() {
    // Written to standard error because that is the stream EXPECT_EXIT compares with its pattern.
    std::fprintf(stderr, "after=%s\n", sym("after").c_str());
}

// Runs the lines in a child process: queued at once in order, then one run
// of the queue. The child must end inside that run (exit code 91 if not).
void runUntilTheEnd(const std::vector<const char*>& lines) {
    // The quit guard fails a test that ends the program, so it is lifted first. EXPECT_EXIT runs
    // this function in the child, so neither the guard nor the quit steps of the test process
    // change.
    quit_guard::allow();
    registerQuitStep(reportAtTheEnd);
    for (const char* line : lines)
        consoleQueue(line, 0.0f, nullptr, 0);
    consoleRunPending(1.0f);
    // Reached when exit did not end the program. _Exit leaves without the normal exit handlers,
    // and 91 cannot be mistaken for the expected 0.
    std::_Exit(91);
}

TEST_F(Exec, ExitEndsTheProgramAtOnce) {
    struct Case {
        const char*              name;
        std::vector<const char*> lines;
        const char*              stderrPattern;   // what the end reports
    };
    // The patterns run from ^ to $ and so cover the whole output: a second report or other text on
    // standard error would fail the case as well.
    const Case cases[] = {
        {"exit: no line after it runs", {"exit", "sym set after 1"}, "^after=<missing>\n$"},
        {"any other argument is a plain exit", {"exit later", "sym set after 1"}, "^after=<missing>\n$"},
        {"lines before it have run", {"sym set after 1", "exit"}, "^after=1\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(runUntilTheEnd(c.lines), testing::ExitedWithCode(0), c.stderrPattern);
    }

    // "exit restart" asks the installation to start the program again; what
    // this run does next depends on the outcome.
    CTestInstallation                installation;
    // installation is declared first and therefore destroyed last, so it is still alive when this
    // object goes away.
    CInstalledForTest<IInstallation> installed(installInstallation, &installation);
    installation.relaunch = RelaunchResult::noInstallation;   // ends like a plain exit
    // The argument is accepted in capitals too, and the line queued after it must not run, as with
    // a plain exit.
    EXPECT_EXIT(runUntilTheEnd({"exit RESTART", "sym set after 1"}), testing::ExitedWithCode(0),
                "^after=<missing>\n$");
    for (RelaunchResult outcome : {RelaunchResult::notStarted, RelaunchResult::started}) {
        // Not started: this run goes on. Started: a real installation has
        // ended this run inside the relaunch; the test's returns.
        installation.steps.clear();
        installation.relaunch = outcome;
        // Runs in the test process and not in a child: with both outcomes the command has to
        // return here without ending the program.
        ASSERT_TRUE(consoleExecute("exit restart"));
        EXPECT_EQ(installation.steps, std::vector<std::string>{"relaunch"});
    }
}

// ---------------------------------------------------------------------------
// msg

TEST_F(Exec, MsgWritesToTheDebugLog) {
    // The quotes make the two words one argument. The word after it is not written.
    ASSERT_TRUE(consoleExecute("msg \"hello there\" ignored"));
    EXPECT_EQ(lastConsoleReport(), "hello there");
    clearConsoleReports();
    ASSERT_TRUE(consoleExecute("msg"));
    EXPECT_EQ(consoleReportCount(), 0);
}

// ---------------------------------------------------------------------------
// console sub-commands

struct ConsoleSubCase {
    const char*                  name;
    std::function<void()>        setUp;
    const char*                  line;
    // Runs after the line and holds the expectations. It may run the queue or further console
    // lines itself.
    std::function<void()>        check;
};

// Queues a marker: if the line survives the sub-command, the next run of the queue sets a to 1.
// The flags can place it in a numbered sequence.
void queueSetA(uint32_t flags = 0) { consoleQueue("sym set a 1", 0.0f, nullptr, flags); }
// A value of 1 means that the marker was still queued, <missing> that it had been cancelled.
void runAndExpectA(const char* value) {
    consoleRunPending(1.0f);
    EXPECT_EQ(sym("a"), value);
}

// Where a sub-command has a fixed form, the count includes the word console: console
// flushAllPendingSeq 3 is three tokens, and with two or four nothing is cancelled. doClear drops
// the line with a leading bar and leaves the plain one, and flushing sequence 3 leaves sequence 4
// alone.
const ConsoleSubCase kConsoleSubCases[] = {
    {"too few tokens do nothing", [] { queueSetA(); }, "console",
     [] { EXPECT_EQ(consoleReportCount(), 0); runAndExpectA("1"); }},
    {"unknown word is reported", [] {}, "console bogus x",
     [] { EXPECT_EQ(lastConsoleReport(), " - unknown Arg [1], [bogus]"); }},
    {"doClear drops level lines", [] { consoleQueue("|sym set a 1"); consoleQueue("sym set b 1"); },
     "console doClear",
     [] { runAndExpectA("<missing>"); EXPECT_EQ(sym("b"), "1"); }},
    {"flushAllPending cancels every line", [] { queueSetA(); queueSetA(pendingSequenceFlags(3)); },
     "console FLUSHALLPENDING", [] { runAndExpectA("<missing>"); }},
    {"flushAllPendingSeq cancels its sequence",
     [] { queueSetA(pendingSequenceFlags(3)); consoleQueue("sym set b 1", 0.0f, nullptr, pendingSequenceFlags(4)); },
     "console flushAllPendingSeq 3", [] { runAndExpectA("<missing>"); EXPECT_EQ(sym("b"), "1"); }},
    {"flushAllPendingSeq needs exactly 3 tokens", [] { queueSetA(pendingSequenceFlags(3)); },
     "console flushAllPendingSeq", [] { runAndExpectA("1"); }},
    {"flushAllPendingSeq with 4 tokens does nothing", [] { queueSetA(pendingSequenceFlags(3)); },
     "console flushAllPendingSeq 3 3", [] { runAndExpectA("1"); }},
    {"addRegSyms persists every name", [] {}, "console addRegSyms TestVolA TestVolB",
     [] { EXPECT_TRUE(symIsPersisted("TestVolA")); EXPECT_TRUE(symIsPersisted("TestVolB")); }},
    {"regSave stores and regQuery reads back",
     [] { addRegSym("TestVolC"); symSet("TestVolC", "7"); },
     "console regSave TestVolC",
     [] {
         // The live value is changed after saving, so the 7 that reaches dest comes from the
         // stored copy.
         symSet("TestVolC", "3");
         ASSERT_TRUE(consoleExecute("console regQuery TestVolC dest"));
         EXPECT_EQ(sym("dest"), "7");
     }},
    {"regQuery needs exactly 4 tokens", [] { addRegSym("TestVolD"); symSet("TestVolD", "5"); },
     "console regQuery TestVolD", [] { EXPECT_EQ(sym("TestVolD"), "5"); EXPECT_EQ(sym("dest"), "<missing>"); }},
    {"submitChat empties the symbol", [] { symSet("chat", "hello"); }, "console submitChat chat",
     [] { EXPECT_EQ(sym("chat"), ""); }},
    {"submitChat needs its symbol", [] { symSet("chat", "hello"); }, "console submitChat",
     [] { EXPECT_EQ(sym("chat"), "hello"); }},
    {"journal sub-commands run", [] {}, "console addJRsyms a b",
     [] { EXPECT_TRUE(consoleExecute("console clearJRSyms")); EXPECT_EQ(consoleReportCount(), 0); }},
};

// Google Test calls this to show a case in its messages; otherwise it would print the raw bytes of
// the struct.
void PrintTo(const ConsoleSubCase& c, std::ostream* os) { *os << c.name; }

class ConsoleSub : public ScriptTest, public testing::WithParamInterface<ConsoleSubCase> {};

TEST_P(ConsoleSub, Runs) {
    const ConsoleSubCase& c = GetParam();
    c.setUp();
    // Cleared between set-up and line, so that a report count in check speaks about the line and
    // not about its preparation.
    clearConsoleReports();
    // The answer says that console was found and run, not that the sub-command did something: an
    // unknown word or a wrong token count answers true as well.
    ASSERT_TRUE(consoleExecute(c.line));
    c.check();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleSub, testing::ValuesIn(kConsoleSubCases),
                         [](const testing::TestParamInfo<ConsoleSubCase>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // other characters are replaced. Two cases must differ in more than
                             // those characters, or their names collide. The cast is needed
                             // because isalnum is undefined for negative char values other than
                             // EOF.
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// ---------------------------------------------------------------------------
// Text blocks and remote origins

TEST_F(Exec, TextBlocksSplitAtEveryLineBreak) {
    // Mixes a two-character line break, an empty line, a lone carriage return and a lone newline.
    // The second argument asks for the lines to run at once, so the symbols are checked without
    // running the queue.
    consoleExecText("sym set a 1\r\n\r\nsym set b 2\rsym set c 3\n", true, kLocal);
    EXPECT_EQ(sym("a"), "1");
    EXPECT_EQ(sym("b"), "2");
    EXPECT_EQ(sym("c"), "3");

    consoleQueueText("\n\nsym set d 4\r\nsym set e 5", ConsoleOrigin::gameServer);
    const std::vector<Pending> expected = {
        {"sym set d 4", 0.0f, ConsoleOrigin::gameServer},
        {"sym set e 5", 0.0f, ConsoleOrigin::gameServer},
    };
    // The two empty lines at the front leave no entries, the last line counts although no break
    // follows it, and both entries carry the origin given for the block.
    EXPECT_EQ(pendingLines(), expected);
    consoleExecText(nullptr, true, kLocal);   // nothing, no crash
}

class RemoteText : public ScriptTest {
protected:
    void SetUp() override {
        // The base fixture is set up first here and taken down last in TearDown, so what this
        // class adds lies within its lifetime.
        ScriptTest::SetUp();
        // A list that names even what must never run for a peer: the
        // local-only registrations still refuse those.
        static const char* const kConsoleSubs[] = {"flushAllPending", "regSave", "submitChat", nullptr};
        static const ConsoleAllowRule kRules[] = {
            {"sym", nullptr}, {"exec", nullptr}, {"exec_lvl", nullptr}, {"exit", nullptr},
            {"console", kConsoleSubs},
        };
        // The 5 is the number of rules above and has to follow when one is added or removed.
        static const ConsoleAllowList kList = {kRules, 5};
        list_ = &kList;
        for (ConsoleOrigin o : {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news})
            consoleSetAllowListForTesting(o, list_);
        // The script exists, so a missing booted symbol later on means that exec was refused and
        // not that there was nothing to run.
        script_test::mountScripts({{"data/gameScripts/console/boot.txt", "sym set booted 1\n"}});
    }
    void TearDown() override {
        // The lists are global, so the three origins changed in SetUp are given null again before
        // the next test.
        for (ConsoleOrigin o : {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news})
            consoleSetAllowListForTesting(o, nullptr);
        ScriptTest::TearDown();
    }
    const ConsoleAllowList* list_ = nullptr;
};

// For a remote origin the first line is the one that may run. Several of the others would leave a
// trace if they ran: exec through the booted symbol, exit by ending the program, submitChat by
// emptying chat.
const char kHostileText[] =
    "sym set a 1\n"
    "exec boot\n"
    "exec_lvl boot\n"
    "exit\n"
    "console regSave\n"
    "console submitChat chat\n"
    "menucmd Anything\n";

TEST_F(RemoteText, RemoteLinesRunOnlyWhatTheirOriginMay) {
    for (const bool immediate : {true, false}) {
        for (ConsoleOrigin origin : {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news}) {
            // Each pass needs a fresh table, because a value of 1 left in a by the previous origin
            // would hide a line that did not run.
            symTableReset();
            symSet("chat", "hi");
            consoleExecText(kHostileText, immediate, origin);   // "exit" would fail the test (quit guard)
            // More than one run is needed, since an exec taken from the queue would first queue
            // the line of its script, and booted would appear a run later.
            for (int run = 0; run < 3; ++run)
                consoleRunPending(1.0f);
            SCOPED_TRACE(std::string(consoleOriginName(origin)) + (immediate ? " immediate" : " queued"));
            EXPECT_EQ(sym("a"), "1");
            EXPECT_EQ(sym("_Arg1_"), "<missing>");
            EXPECT_EQ(sym("booted"), "<missing>");
            EXPECT_EQ(sym("chat"), "hi");
        }
    }
    // The same text from our own data runs every line up to "exit", which
    // ends the program: the lines after it never run.
    EXPECT_EXIT(
        {
            quit_guard::allow();
            registerQuitStep([] {
                // In the text exit stands after the line that sets a and before submitChat, so the
                // child must report a as 1 and chat still as hi.
                std::fprintf(stderr, "a=%s chat=%s\n", sym("a").c_str(), sym("chat").c_str());
            });
            symTableReset();
            symSet("chat", "hi");
            consoleExecText(kHostileText, true, kLocal);
            std::_Exit(91);
        },
        testing::ExitedWithCode(0), "^a=1 chat=hi\n$");
}

TEST_F(RemoteText, RemoteLinesAreExpandedOnceOnly) {
    // Here x holds a reference to y. Queueing turns $x into $y in both lines. At the run the local
    // line is expanded again and gets deep, while the remote one keeps $y as text.
    symSet("x", "$y");
    symSet("y", "deep");
    consoleQueueText("sym set remote $x", ConsoleOrigin::backend);
    consoleQueueText("sym set local $x", kLocal);
    consoleRunPending(1.0f);
    EXPECT_EQ(sym("remote"), "$y");
    EXPECT_EQ(sym("local"), "deep");
}

TEST_F(RemoteText, ConsoleSubCommandsOfTheListRunForAPeer) {
    consoleQueue("sym set a 1");
    // The pending line was queued locally, yet a backend line that the list admits can cancel it.
    consoleExecText("console flushAllPending", true, ConsoleOrigin::backend);
    consoleRunPending(1.0f);
    EXPECT_EQ(sym("a"), "<missing>");
    consoleExecText("console regSave", true, ConsoleOrigin::backend);
    // regSave is on the list too, but its local-only registration wins. The report gives both
    // words, since it is the sub-command that was refused and not console itself.
    EXPECT_EQ(lastConsoleReport(), "console: refused 'console regSave' from backend");
}

// ---------------------------------------------------------------------------
// News downloads

struct NewsCase {
    const char*          name;
    const char*          body;
    // Tells how far body may be read, as body need not end with a zero.
    int                  length;
    const char*          scheme;
    bool                 verified;
    // Left empty where the whole body has to be dropped.
    std::vector<Pending> queued;
};

const ConsoleOrigin kNews = ConsoleOrigin::news;

// In the zero byte row the zero lies at index 21, inside the 33 bytes given: its line is cut to
// sym set b, and what follows is dropped, the line for c included. In the unterminated row the
// length stops at 11, before the four X characters.
const NewsCase kNewsCases[] = {
    {"https verified queues both lines in order", "sym set a 1\r\nsym set b 2", 25, "https", true,
     {{"sym set a 1", 0.0f, kNews}, {"sym set b 2", 0.0f, kNews}}},
    {"scheme ignores case", "sym set a 1", 11, "HTTPS", true, {{"sym set a 1", 0.0f, kNews}}},
    {"http is dropped whole", "sym set a 1\r\nsym set b 2", 25, "http", true, {}},
    {"unverified https is dropped", "sym set a 1", 11, "https", false, {}},
    {"no scheme is dropped", "sym set a 1", 11, nullptr, true, {}},
    {"failed download", nullptr, 0, "https", true, {}},
    {"empty body", "", 0, "https", true, {}},
    {"zero byte ends the body", "sym set a 1\nsym set b\0 2\nsym set c 3", 33, "https", true,
     {{"sym set a 1", 0.0f, kNews}, {"sym set b", 0.0f, kNews}}},
    {"body is not terminated", "sym set a 1XXXX", 11, "https", true, {{"sym set a 1", 0.0f, kNews}}},
};

void PrintTo(const NewsCase& c, std::ostream* os) { *os << c.name; }

class News : public ScriptTest, public testing::WithParamInterface<NewsCase> {};

TEST_P(News, QueuesOnlyVerifiedHttpsBodies) {
    const NewsCase& c = GetParam();
    newsDownloadDone(c.body, c.length, c.scheme, c.verified);
    // The queue is not run here, so the comparison sees the lines as they were queued, with their
    // order, delay and origin.
    EXPECT_EQ(pendingLines(), c.queued);
}

INSTANTIATE_TEST_SUITE_P(Cases, News, testing::ValuesIn(kNewsCases),
                         [](const testing::TestParamInfo<NewsCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
