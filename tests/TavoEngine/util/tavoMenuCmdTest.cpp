#include "TavoEngine/util/tavoMenuCmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "consoleTestCommands.h"
#include "scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

using script_test::Pending;
using script_test::pendingLines;
using script_test::ScriptTest;
using script_test::sym;

constexpr ConsoleOrigin kLocal = ConsoleOrigin::local;
constexpr int kLocalSlot = 3;

// Reloads the scripts from inside a run ("tc_menucmd_reload").
CConsoleRegistrar reloadReg("tc_menucmd_reload",
                            [](CConsoleArgs&, CBaseObject*) { reloadMenuCmdScripts(); }, false,
                            "tc_menucmd_reload: reloads the menucmd scripts");

class MenuCmd : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        clearMenuCmdScripts();
        clearMenuCmdFrameBlocks();
        stepCounter  = 0;
        frameCounter = 0;
        setNetLocalPlayerIndex(kLocalSlot);
        setCurrentBinding(0);
        recordedLines().clear();
    }
    void TearDown() override {
        clearMenuCmdScripts();
        clearMenuCmdFrameBlocks();
        stepCounter  = 0;
        frameCounter = 0;
        setNetLocalPlayerIndex(0);
        setCurrentBinding(0);
        recordedLines().clear();
        ScriptTest::TearDown();
    }

    // Mounts one base file and loads it.
    static void loadBase(const std::string& text) {
        script_test::mountScripts({{kMenuCmdBaseFile, text}});
        ASSERT_TRUE(loadMenuCmdScripts(kMenuCmdBaseFile));
    }

    // Runs a script once in each of `ticks` ticks; counts accepted runs
    // through the symbol the script increments.
    static std::string runEveryTick(const char* script, int ticks, bool countFrames) {
        symSet("runs", "0");
        for (int i = 0; i < ticks; ++i) {
            runMenuCmdScript(script, 0);
            if (countFrames)
                ++frameCounter;
            else
                ++stepCounter;
        }
        return sym("runs");
    }
};

// ---------------------------------------------------------------------------
// Reading script files

const char kBaseFile[] =
    "// base menu commands\n"
    "Script Open {\n"
    "\tcmd \"tc_rec open now\"\n"
    "\trcmd \"tc_rec open later\"\n"
    "\tcmd \"tc_rec open second\"   # a comment\n"
    "\trcmd \"tc_rec open last\"\n"
    "}\n"
    "cmd \"tc_rec open after-brace\"\n"
    "Script Typo {\n"
    "\tcmd tc_rec too many\n"
    "\tframe_block\n"
    "\tbogus line\n"
    "\tcmd \"tc_rec typo ok\"\n"
    "}\n";

TEST_F(MenuCmd, CmdLinesRunAtOnceAndRcmdLinesAtTheEndOfTheTick) {
    loadBase(kBaseFile);
    ASSERT_TRUE(isMenuCmdScript("open"));   // names ignore case

    runMenuCmdScript("OPEN", 0);
    // The cmd lines ran in order, and a line after the block's '}' still
    // belongs to the script.
    EXPECT_EQ(recordedTexts(),
              (std::vector<std::string>{"open|now", "open|second", "open|after-brace"}));
    // The rcmd lines wait in the queue, in order, with no delay.
    const std::vector<Pending> queued = {{"tc_rec open later", 0.0f, kLocal},
                                         {"tc_rec open last", 0.0f, kLocal}};
    EXPECT_EQ(pendingLines(), queued);

    consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"open|now", "open|second", "open|after-brace",
                                                         "open|later", "open|last"}));
}

TEST_F(MenuCmd, MalformedScriptLinesAreReportedAndSkipped) {
    loadBase(kBaseFile);
    const CMenuCmdScript* typo = findMenuCmdScript("Typo");
    ASSERT_NE(typo, nullptr);
    EXPECT_EQ(typo->cmdLines, std::vector<std::string>{"tc_rec typo ok"});
    EXPECT_EQ(typo->frameBlockKey, 0u);
    EXPECT_EQ(lastConsoleReport(),
              " - unknown Arg [0], [bogus] [msg: menuCmd doesn't know WTF this is] in file "
              "data/gameScripts/MenuCmdsBase.txt line 12");

    // A script line before any "Script" line has no script to go to.
    clearMenuCmdScripts();
    loadBase("cmd \"tc_rec orphan\"\nScript A {\n}\n");
    EXPECT_EQ(menuCmdScriptCount(), 1);
    EXPECT_EQ(lastConsoleReport(),
              " - unknown Arg [0], [cmd] [msg: unknown command to menucmd script with no active "
              "menucmd] in file data/gameScripts/MenuCmdsBase.txt line 1");
}

TEST_F(MenuCmd, IncludeStopParseAndTheFirstDefinitionWins) {
    script_test::mountScripts({
        {kMenuCmdBaseFile,
         "Script A {\n"
         "cmd \"tc_rec A base\"\n"
         "}\n"
         "Include MenuCmdsMore.txt\n"
         "Include NoSuchFile.txt\n"
         "cmd \"tc_rec A after include\"\n"   // A is still the current script
         "Script A {\n"
         "cmd \"tc_rec A again\"\n"
         "}\n"
         "Script B {\n"
         "cmd \"tc_rec B base\"\n"
         "}\n"
         "Script Open {\n"
         "cmd \"tc_rec open\"\n"
         "stopParse\n"
         "cmd \"tc_rec not read\"\n"
         "Script Later {\n"
         "}\n"},
        {"data/gameScripts/MenuCmdsMore.txt",
         "Script B {\n"
         "cmd \"tc_rec B included\"\n"
         "}\n"
         "Script C {\n"
         "cmd \"tc_rec C included\"\n"
         "stopParse\n"
         "Script D {\n"},
    });
    ASSERT_TRUE(loadMenuCmdScripts(kMenuCmdBaseFile));

    const struct {
        const char*              name;
        std::vector<std::string> cmdLines;   // empty = not registered
    } cases[] = {
        {"A",     {"tc_rec A base", "tc_rec A after include"}},   // the second "Script A" is dropped
        {"B",     {"tc_rec B included"}},                         // the include is read first
        {"C",     {"tc_rec C included"}},                         // open at the include's stopParse
        {"D",     {}},
        {"Open",  {"tc_rec open"}},                               // open at stopParse
        {"Later", {}},
    };
    for (const auto& c : cases) {
        const CMenuCmdScript* script = findMenuCmdScript(c.name);
        if (c.cmdLines.empty()) {
            EXPECT_EQ(script, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(script, nullptr) << c.name;
        EXPECT_EQ(script->cmdLines, c.cmdLines) << c.name;
    }
    EXPECT_EQ(menuCmdScriptCount(), 4);

    // A missing or refused top file loads nothing.
    EXPECT_FALSE(loadMenuCmdScripts("data/gameScripts/NoSuch.txt"));
    EXPECT_FALSE(loadMenuCmdScripts("../data/gameScripts/MenuCmdsBase.txt"));
    EXPECT_EQ(menuCmdScriptCount(), 4);
}

TEST_F(MenuCmd, IncludeCyclesAndFanOutEnd) {
    // Self.txt includes itself twice before its script: unbounded this
    // would read 2^n files; a cycle through two files never ends.
    script_test::mountScripts({
        {"data/gameScripts/Self.txt", "Include Self.txt\nInclude Self.txt\nScript S {\ncmd \"x\"\n}\n"},
        {"data/gameScripts/Ping.txt", "Script P {\n}\nInclude Pong.txt\n"},
        {"data/gameScripts/Pong.txt", "Script Q {\n}\nInclude Ping.txt\n"},
        {"data/gameScripts/Escape.txt", "Include ../secret.txt\nInclude /etc/passwd\nScript E {\n}\n"},
    });

    EXPECT_TRUE(loadMenuCmdScripts("data/gameScripts/Self.txt"));
    EXPECT_TRUE(isMenuCmdScript("S"));
    EXPECT_EQ(lastConsoleReport(), "menucmd: 'data/gameScripts/Self.txt' not read, 256 files already read");

    EXPECT_TRUE(loadMenuCmdScripts("data/gameScripts/Ping.txt"));
    EXPECT_TRUE(isMenuCmdScript("P"));
    EXPECT_TRUE(isMenuCmdScript("Q"));
    EXPECT_EQ(lastConsoleReport(), "menucmd: 'data/gameScripts/Ping.txt' not read, includes nest 16 deep");

    // Included names come from data: they may not leave the script folder.
    EXPECT_TRUE(loadMenuCmdScripts("data/gameScripts/Escape.txt"));
    EXPECT_TRUE(isMenuCmdScript("E"));
    EXPECT_EQ(lastConsoleReport(),
              "Parser Error: menucmd: refused include '/etc/passwd' in file data/gameScripts/Escape.txt "
              "line 2");
}

TEST_F(MenuCmd, ReloadReadsBaseThenGameFile) {
    script_test::mountScripts({
        {kMenuCmdBaseFile, "Script Shared {\ncmd \"tc_rec base\"\n}\n"},
        {kMenuCmdGameFile, "Script Shared {\ncmd \"tc_rec game\"\n}\nScript GameOnly {\n}\n"},
    });
    ASSERT_TRUE(loadMenuCmdScripts(kMenuCmdGameFile));
    ASSERT_EQ(findMenuCmdScript("Shared")->cmdLines, std::vector<std::string>{"tc_rec game"});

    reloadMenuCmdScripts();   // forgets the earlier load first
    EXPECT_EQ(findMenuCmdScript("Shared")->cmdLines, std::vector<std::string>{"tc_rec base"});
    EXPECT_TRUE(isMenuCmdScript("GameOnly"));

    clearMenuCmdScripts();
    EXPECT_EQ(menuCmdScriptCount(), 0);
    runMenuCmdScript("Shared", 0);   // an unknown script does nothing
    EXPECT_TRUE(recordedLines().empty());
}

// ---------------------------------------------------------------------------
// Blocks

const char kBlockFile[] =
    "Script Once {\n"
    "frame_block MenuCommand\n"
    "cmd \"sym inc runs\"\n"
    "}\n"
    "Script AlsoOnce {\n"
    "frame_block menucommand\n"   // the same key: keys ignore case
    "cmd \"sym inc runs\"\n"
    "}\n"
    "Script Slow {\n"
    "frame_blockN SlowKey 30\n"
    "cmd \"sym inc runs\"\n"
    "}\n"
    "Script Vis {\n"
    "vis_frame_blockN VisKey 5\n"
    "cmd \"sym inc runs\"\n"
    "}\n"
    "Script Negative {\n"
    "frame_blockN NegKey -5\n"
    "cmd \"sym inc runs\"\n"
    "}\n"
    "Script Free {\n"
    "cmd \"sym inc runs\"\n"
    "}\n";

TEST_F(MenuCmd, BlocksRefuseRunsWithinTheirCount) {
    loadBase(kBlockFile);

    // frame_block: once per tick.
    symSet("runs", "0");
    for (int i = 0; i < 3; ++i)
        runMenuCmdScript("Once", 0);
    EXPECT_EQ(sym("runs"), "1");
    runMenuCmdScript("AlsoOnce", 0);   // a script sharing the key is refused too
    EXPECT_EQ(sym("runs"), "1");
    ++stepCounter;
    runMenuCmdScript("AlsoOnce", 0);
    runMenuCmdScript("Once", 0);
    EXPECT_EQ(sym("runs"), "2");

    const struct {
        const char* script;
        int         ticks;
        bool        countFrames;   // advance frameCounter instead of stepCounter
        const char* runs;
    } cases[] = {
        {"Once",     10, false, "10"},   // one run per tick
        {"Slow",     62, false, "2"},    // refused for 30 ticks after each run: ticks 0 and 31
        {"Slow",     63, false, "3"},    // ... and 62
        {"Vis",      12, true,  "2"},    // counted in drawn frames: frames 0 and 6
        {"Vis",      12, false, "1"},    // ticks do not lift a display block
        {"Negative", 4,  false, "4"},    // a negative count never blocks, even at 0
        {"Free",     3,  false, "3"},
    };
    for (const auto& c : cases) {
        clearMenuCmdFrameBlocks();
        stepCounter  = 0;
        frameCounter = 0;
        EXPECT_EQ(runEveryTick(c.script, c.ticks, c.countFrames), c.runs)
            << c.script << " over " << c.ticks << (c.countFrames ? " frames" : " ticks");
    }
}

TEST_F(MenuCmd, ANewSessionOrMatchLiftsBlocks) {
    loadBase(kBlockFile);
    symSet("runs", "0");
    stepCounter = 500;
    runMenuCmdScript("Slow", 0);
    runMenuCmdScript("Slow", 0);
    EXPECT_EQ(sym("runs"), "1");

    // The match start forgets every key.
    clearMenuCmdFrameBlocks();
    runMenuCmdScript("Slow", 0);
    EXPECT_EQ(sym("runs"), "2");

    // The counter went back to 0 (a new session): the earlier run at 500
    // must not hold the key for 530 ticks.
    stepCounter = 0;
    runMenuCmdScript("Slow", 0);
    EXPECT_EQ(sym("runs"), "3");
    runMenuCmdScript("Slow", 0);
    EXPECT_EQ(sym("runs"), "3");
}

// ---------------------------------------------------------------------------
// The menucmd command

TEST_F(MenuCmd, CommandSlotAndArguments) {
    loadBase("Script S {\ncmd \"tc_rec $C_BINDING #@_MArg1_@ #@_MArg2_@\"\n}\n");

    const struct {
        const char*              line;
        int                      binding;
        std::vector<std::string> margs;   // _MArg1_, _MArg2_ after the run
    } cases[] = {
        {"menucmd S local x",    kLocalSlot, {"x", "<missing>"}},
        {"menucmd S LOCAL x",    kLocalSlot, {"x", "<missing>"}},
        {"menucmd S 2 x",        2,          {"x", "<missing>"}},
        {"menucmd S x y",        kLocalSlot, {"x", "y"}},
        {"menucmd S -1 x",       kLocalSlot, {"x", "<missing>"}},   // 0 or less: the local slot
        {"menucmd S 0",          kLocalSlot, {"<missing>", "<missing>"}},
        {"menucmd s 5 \"a b\" c", 5,         {"a b", "c"}},
        {"menucmd S 4x y",       kLocalSlot, {"4x", "y"}},          // not only digits: an argument
    };
    for (const auto& c : cases) {
        symTableReset();
        setCurrentBinding(0);
        symSet("C_BINDING", "0");
        recordedLines().clear();
        ASSERT_TRUE(consoleExecute(c.line)) << c.line;
        EXPECT_EQ(getCurrentBinding(), c.binding) << c.line;
        EXPECT_EQ(sym("C_BINDING"), std::to_string(c.binding)) << c.line;
        EXPECT_EQ(sym("_MArg1_"), c.margs[0]) << c.line;
        EXPECT_EQ(sym("_MArg2_"), c.margs[1]) << c.line;
        ASSERT_EQ(recordedLines().size(), 1u) << c.line;
        EXPECT_EQ(recordedLines()[0].tokens[0], std::to_string(c.binding)) << c.line;
    }

    // Higher arguments of an earlier run keep their values.
    ASSERT_TRUE(consoleExecute("menucmd S a b c"));
    ASSERT_TRUE(consoleExecute("menucmd S z"));
    EXPECT_EQ(sym("_MArg1_"), "z");
    EXPECT_EQ(sym("_MArg3_"), "c");

    // "menucmd" alone runs nothing; an unknown script still takes its
    // arguments.
    recordedLines().clear();
    ASSERT_TRUE(consoleExecute("menucmd"));
    ASSERT_TRUE(consoleExecute("menucmd NoSuch q"));
    EXPECT_EQ(sym("_MArg1_"), "q");
    EXPECT_TRUE(recordedLines().empty());
}

// ---------------------------------------------------------------------------
// Scripts that run scripts

TEST_F(MenuCmd, SelfRunningScriptsEnd) {
    std::string fan = "Script Fan {\n", fan2 = "Script Fan2 {\n";
    for (int i = 0; i < 40; ++i) {
        fan += "cmd \"menucmd Fan2\"\n";
        fan2 += "cmd \"menucmd Leaf\"\n";
    }
    loadBase("Script Self {\ncmd \"sym inc depth\"\ncmd \"menucmd Self\"\n}\n"
             "Script Ping {\ncmd \"sym inc pings\"\ncmd \"menucmd Pong\"\n}\n"
             "Script Pong {\ncmd \"menucmd Ping\"\n}\n"
             "Script Leaf {\ncmd \"sym inc leaves\"\n}\n" +
             fan + "}\n" + fan2 + "}\n");

    symSet("depth", "0");
    runMenuCmdScript("Self", 0);
    EXPECT_EQ(sym("depth"), std::to_string(kMenuCmdMaxNesting));
    EXPECT_EQ(lastConsoleReport(), "menucmd: 'Self' refused, 16 scripts already running");

    symSet("pings", "0");
    runMenuCmdScript("Ping", 0);
    EXPECT_EQ(sym("pings"), std::to_string(kMenuCmdMaxNesting / 2));

    // 40 x 40 leaves would be 1641 runs: one call runs 1024 at most
    // (Fan, then 24 x (Fan2 + 40 leaves), then Fan2 + 38 leaves); the
    // rest of Fan's lines are refused as well.
    symSet("leaves", "0");
    runMenuCmdScript("Fan", 0);
    EXPECT_EQ(sym("leaves"), "998");
    EXPECT_EQ(lastConsoleReport(), "menucmd: 'Fan2' refused, 1024 scripts already run in this call");

    // The budget belongs to one outermost call.
    runMenuCmdScript("Leaf", 0);
    EXPECT_EQ(sym("leaves"), "999");
}

// A script's queued lines wait at most once at a time: nested runs of a
// script that queues itself add no second waiting line, so the queue stays
// as it is from tick to tick, and a script that queues itself once per
// tick runs once per tick.
TEST_F(MenuCmd, ScriptsThatQueueThemselvesKeepOneSetOfLinesWaiting) {
    loadBase(test_packs::readTextFile(std::string(QUORVEL_FIXTURE_DIR) + "/fuzz/menuCmd/selfQueueing.txt"));
    struct Case {
        const char* script;
        const char* counter;
        int         waiting;   // lines waiting after every tick
        const char* total;     // the counter after the first run and six ticks
    };
    // Grow nests 16 deep per run; Ping and Pong 8 Pongs per run, and three
    // runs from the queue per tick.
    const Case cases[] = {
        {"Grow", "grows", 1, "112"},
        {"Ping", "pongs", 3, "152"},
        {"Tick", "ticks", 1, "7"},
    };
    constexpr int kTicks = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        script_test::drainPending();
        symSet(c.counter, "0");
        runMenuCmdScript(c.script, 0);
        EXPECT_EQ(consolePendingLiveCount(), c.waiting);
        for (int tick = 0; tick < kTicks; ++tick) {
            consoleRunPending(1.0f / 60.0f);
            ASSERT_EQ(consolePendingLiveCount(), c.waiting) << "tick " << tick;
        }
        EXPECT_EQ(sym(c.counter), c.total);
    }

    // Two runs before the queue runs queue the lines once; the next tick
    // queues them again.
    script_test::drainPending();
    runMenuCmdScript("Tick", 0);
    runMenuCmdScript("Tick", 0);
    EXPECT_EQ(pendingLines(), (std::vector<Pending>{{"menucmd Tick", 0.0f, kLocal}}));
    consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(pendingLines(), (std::vector<Pending>{{"menucmd Tick", 0.0f, kLocal}}));
}

TEST_F(MenuCmd, AScriptThatReloadsTheScriptsFinishesItsOwnLines) {
    loadBase("Script R {\n"
             "cmd \"tc_rec before\"\n"
             "cmd \"tc_menucmd_reload\"\n"
             "cmd \"tc_rec after\"\n"
             "rcmd \"tc_rec queued\"\n"
             "}\n"
             "Script Other {\n}\n");
    runMenuCmdScript("R", 0);
    consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"before", "after", "queued"}));
    EXPECT_TRUE(isMenuCmdScript("Other"));   // the reload read the base file again
}

}  // namespace
