/*
 * Drives the pending command queue through test commands that record what ran, then compares the
 * recorded texts, their order and the records still queued. A line goes in through consoleQueue,
 * consoleQueueRaw or a pcmd command, waits while consoleRunPending counts its delay down, and ends
 * up in recordedLines. The queue, the symbol table, the exit lists and the record are global, so
 * the fixture empties them before and after each test. The groups cover timing, cancelling, target
 * objects, level exit and the origin of a line.
 */
#include "TavoEngine/util/tavoPendingCmd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "consoleTestCommands.h"

namespace {

// One tick at 60 per second; the run counts expected below follow from it.
constexpr float kStep = 1.0f / 60.0f;

// Test state is global, so cleaning happens on both sides: SetUp guards against leftovers from
// other tests, and TearDown keeps a failed test from passing its lines on.
class PendingTest : public ::testing::Test {
protected:
    void SetUp() override { Drain(); }
    void TearDown() override {
        Drain();
        // A test may point an origin at its own allow list, so each origin is set back to nullptr
        // here and the next test does not inherit that list.
        for (int i = 0; i < kConsoleOriginCount; ++i)
            consoleSetAllowListForTesting(static_cast<ConsoleOrigin>(i), nullptr);
    }
    // Empties the queue and the level's exit lists left by a test.
    static void Drain() {
        // Cancelled lines are followed by a run with no elapsed time, so the queue is cleared out
        // before the level exit.
        consoleCancelAll();
        consoleRunPending(0.0f);
        // Level exit uses up the exit lists, but it runs some of those lines at once and queues
        // the others. That is why the cancel and the run are repeated after it, and why the
        // recorded lines are cleared last.
        consoleLevelExit();
        consoleCancelAll();
        consoleRunPending(0.0f);
        symTableReset();
        recordedLines().clear();
        clearConsoleReports();
    }
    // Runs until something is recorded; the number of runs, or -1.
    static int RunsUntilRecorded(float dt, int limit) {
        // Runs are counted from 1, so a line recorded by the very first run gives 1. The limit
        // keeps a line that never runs from looping for ever.
        for (int run = 1; run <= limit; ++run) {
            consoleRunPending(dt);
            if (!recordedLines().empty()) return run;
        }
        return -1;
    }
};

// ---------------------------------------------------------------- timing

TEST_F(PendingTest, DelayZeroRunsInTheSameRun) {
    consoleQueue("tc_rec a");
    EXPECT_TRUE(recordedLines().empty());
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"a"});
    EXPECT_EQ(consolePendingLiveCount(), 0);
}

// A run works on the lines it started with. The pcmd line runs first and queues its text with
// delay 0, yet that text is left for the second run.
TEST_F(PendingTest, LineQueuedDuringARunWaitsForTheNext) {
    consoleQueue("pcmd 0 tc_rec a");
    consoleRunPending(kStep);
    EXPECT_TRUE(recordedLines().empty());
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"a"});
}

// One second is 60 ticks of 1/60, or 30 of double length. The upper bound leaves three runs for
// float rounding and for the line running one run after its delay is used up.
TEST_F(PendingTest, DelayCountsDownInSeconds) {
    const struct {
        const char* name;
        float       dt;
        int         fewest;
        int         most;
    } cases[] = {
        {"one tick per run", kStep, 60, 63},
        {"tick multiplier 2", 2.0f * kStep, 30, 33},
    };
    for (const auto& c : cases) {
        recordedLines().clear();
        consoleExecute("pcmd 1.0 tc_rec x");
        const int runs = RunsUntilRecorded(c.dt, 200);
        EXPECT_GE(runs, c.fewest) << c.name;
        EXPECT_LE(runs, c.most) << c.name;
    }
}

// The limit a flush applies lies between the two delays: 0.2 s runs at once without any time
// passing, while 0.3 s stays queued and live.
TEST_F(PendingTest, FlushRunsShortDelaysOnly) {
    consoleQueue("tc_rec short", 0.2f);
    consoleQueue("tc_rec long", 0.3f);
    consoleFlushPending();
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"short"});
    EXPECT_EQ(consolePendingLiveCount(), 1);
}

// The first run records "first", takes 0.02 s off "old" and queues "new" behind it. In the second
// run both are due, and "old" goes first because it was queued earlier.
TEST_F(PendingTest, DueLinesRunInQueueOrderAheadOfNewOnes) {
    consoleQueue("tc_rec old", 0.02f);     // not due in the first run
    consoleQueue("pcmd 0 tc_rec new");     // queues during the first run
    consoleQueue("tc_rec first");
    consoleRunPending(0.02f);
    consoleRunPending(0.02f);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"first", "old", "new"}));
}

// Ten paused ticks are about 0.167 s, well past 0.04 s, so the real-time line runs while the one
// flagged kPendingGameTime does not count down.
TEST_F(PendingTest, PausedRunsHoldGameTimeLines) {
    consoleQueue("tc_rec game", 0.04f, nullptr, kPendingGameTime);
    consoleQueue("tc_rec real", 0.04f, nullptr, 0);
    for (int i = 0; i < 10; ++i) consoleRunPendingPaused(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"real"});
    recordedLines().clear();
    // The game-time line kept its whole delay: three more ticks, then it runs.
    for (int i = 0; i < 3; ++i) consoleRunPending(kStep);
    // Three ticks make 0.05 s and use up the 0.04 s, but a delay is tested before the tick is
    // taken off it, so the line runs in the fourth run.
    EXPECT_TRUE(recordedLines().empty());
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"game"});
}

// Lengths sit on both sides of the inline buffer's limit: 255 characters still fit in inlineText,
// while 256 and 300 need other storage. Both kinds must keep the text whole and run it.
TEST_F(PendingTest, LongLinesAreQueuedWhole) {
    for (size_t total : {size_t(255), size_t(256), size_t(300)}) {
        recordedLines().clear();
        // "tc_rec " takes 7 characters, so the word fills the line up to exactly total: 248, 249
        // or 293 letters.
        const std::string word(total - 7, 'w');
        const std::string line = "tc_rec " + word;
        consoleQueue(line.c_str());
        ASSERT_EQ(consolePendingQueue().size(), 1u);
        const CPendingCmd* cmd = consolePendingQueue()[0];
        EXPECT_EQ(std::string(cmd->text, cmd->length), line);
        // The text pointer aims at the record's own buffer for short lines, so comparing the two
        // addresses tells which storage was used.
        EXPECT_EQ(cmd->text == cmd->inlineText, total <= 255) << total;
        consoleRunPending(kStep);
        ASSERT_EQ(recordedLines().size(), 1u);
        EXPECT_EQ(recordedLines()[0].tokens[0], word);
    }
}

// ---------------------------------------------------------------- cancel

TEST_F(PendingTest, SequenceCancel) {
    consoleExecute("pcmd_seq 5 3 tc_rec three");
    consoleExecute("pcmd_seq 5 4 tc_rec four");
    consoleExecute("pcmd 5 tc_rec plain");
    consoleCancelSequence(3);
    // Cut down to 8 bits, 256 would become 0 and could hit lines of sequence 0, so the number has
    // to be compared uncut.
    consoleCancelSequence(256);   // outside the 8 bits: matches nothing
    // 400 ticks are about 6.7 s, enough for the 5 s delays to pass.
    for (int i = 0; i < 400; ++i) consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"four", "plain"}));
}

// A sequence number is held in 8 bits above bit 16 of the flags, so larger input is cut to its low
// byte: 32768 and 256 give 0, 511 and -1 give 255. Each line must still run, which a stray
// cancelled bit would prevent.
TEST_F(PendingTest, SequenceNumbersNeverSetTheCancelledBit) {
    // 32768 << 16 would be bit 31, the cancelled flag.
    const struct {
        const char* line;
        int         sequence;
    } cases[] = {{"pcmd_seq 0 32768 tc_rec a", 0}, {"pcmd_seq 0 256 tc_rec b", 0},
                 {"pcmd_seq 0 511 tc_rec c", 255}, {"pcmd_seq 0 -1 tc_rec d", 255}};
    for (const auto& c : cases) {
        recordedLines().clear();
        consoleExecute(c.line);
        ASSERT_EQ(consolePendingQueue().size(), 1u) << c.line;
        const CPendingCmd* cmd = consolePendingQueue()[0];
        EXPECT_EQ(cmd->flags & kPendingCancelled, 0u) << c.line;
        EXPECT_EQ(cmd->Sequence(), c.sequence) << c.line;
        consoleRunPending(kStep);
        EXPECT_EQ(recordedLines().size(), 1u) << c.line;
    }
}

// The run has already taken up all five lines when the cancels happen, so a cancel must reach the
// running set as well as the waiting queue. Sequence 7 drops "seven", and the later cancel-all
// drops "after".
TEST_F(PendingTest, CancelFromInsideARun) {
    // A command in the middle of a run cancels lines of the same run.
    consoleQueue("tc_rec before");
    consoleQueue("tc_cancelseq 7");
    consoleQueue("tc_rec seven", 0.0f, nullptr, pendingSequenceFlags(7));
    consoleQueue("tc_cancelall");
    consoleQueue("tc_rec after");
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"before"});
    EXPECT_EQ(consolePendingLiveCount(), 0);
}

// The inner flush works on the queue while the outer run is halfway through its own lines.
// "nested" runs inside the flush, the outer run then goes on to "after", and the 0.5 s line is too
// long for the flush and must still be queued once.
TEST_F(PendingTest, RunInsideARunKeepsBothSets) {
    consoleQueue("tc_rec waiting", 0.5f);
    consoleQueue("pcmd 0 tc_rec nested");   // queued during the run...
    consoleQueue("tc_flush");               // ...and run by the flush inside it
    consoleQueue("tc_rec after");
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"nested", "after"}));
    ASSERT_EQ(consolePendingQueue().size(), 1u);
    EXPECT_EQ(std::string(consolePendingQueue()[0]->text), "tc_rec waiting");
}

// ---------------------------------------------------------------- targets

TEST_F(PendingTest, LineRunsForItsTarget) {
    auto object = std::make_unique<CBaseObject>();
    consoleQueue("tc_rec x", 0.0f, object.get());
    // Queuing for a target enters the record in that object's release notifier, which is how the
    // queue learns that the object is gone.
    EXPECT_EQ(object->releaseNotifier.Count(), 1);
    consoleRunPending(kStep);
    ASSERT_EQ(recordedLines().size(), 1u);
    EXPECT_EQ(recordedLines()[0].target, object.get());
    // The recycled record left the object's list: destroying it is harmless.
    EXPECT_EQ(object->releaseNotifier.Count(), 0);
    object.reset();
}

// Destroying the target cancels its waiting line through the release notifier, so no command is
// run with a dangling pointer. The line without a target is left alone.
TEST_F(PendingTest, LineOfADestroyedTargetNeverRuns) {
    auto object = std::make_unique<CBaseObject>();
    consoleExecute("pcmd 0.1 tc_rec orphan", object.get());   // pcmd passes its target on
    consoleQueue("tc_rec kept", 0.1f);
    // One tick uses about 0.017 s of the 0.1 s delays, so both lines are still waiting when the
    // object goes.
    consoleRunPending(kStep);
    ASSERT_EQ(consolePendingLiveCount(), 2);
    object.reset();
    EXPECT_EQ(consolePendingLiveCount(), 1);
    for (int i = 0; i < 10; ++i) consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"kept"});
}

// ---------------------------------------------------------------- level

TEST_F(PendingTest, LevelClearDropsLevelLines) {
    CBaseObject object;
    consoleQueue("tc_rec targeted", 1.0f, &object);
    consoleQueue("|tc_rec barred", 1.0f);
    consoleQueue("nosuchcommand x", 1.0f);
    consoleQueue("tc_lvl bound", 1.0f);
    consoleQueue("pcmd_lvl 0 tc_rec viaLvl", 1.0f);
    consoleExecute("pcmd 1 tc_rec viaPcmd");   // the pcmd line itself is not level-bound...
    consoleQueue("tc_rec stays", 1.0f);
    consoleQueue("pcmd 1 tc_rec alsoStays", 1.0f);
    consoleLevelExit();
    EXPECT_EQ(object.releaseNotifier.Count(), 0);
    // 200 ticks are about 3.3 s. "alsoStays" needs about two of them, one second for its pcmd line
    // and one more for the text that line queues, so it comes last.
    for (int i = 0; i < 200; ++i) consoleRunPending(kStep);
    // ...but its queued line is plain: it stays too.
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"viaPcmd", "stays", "alsoStays"}));
}

// The level exit here happens within the run, so the level-bound lines behind tc_clear are already
// in the running set and must be cancelled there. The plain line still runs.
TEST_F(PendingTest, LevelClearInsideARunCancelsTheRunningSet) {
    consoleQueue("tc_clear");
    consoleQueue("|tc_rec barred");
    consoleQueue("tc_lvl bound");
    consoleQueue("tc_rec plain");
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"plain"});
}

// The keywords differ in when their line runs: CONSOLE in the next run, CONSOLE_IMMEDIATE at once,
// CONSOLE_EXIT in the run after level exit, and CONSOLE_EXIT_IMMEDIATE during level exit. Case and
// extra blanks do not matter, and true is returned for CONSOLE alone, even with no text after it.
TEST_F(PendingTest, LevelSectionKeywords) {
    const struct {
        const char* line;
        bool        taken;
    } cases[] = {
        {"CONSOLE tc_rec queued", true},
        {"console", true},
        {"CONSOLE_IMMEDIATE tc_rec now", false},
        {"  CONSOLE_EXIT  tc_rec exit1", false},
        {"CONSOLE_EXIT_IMMEDIATE tc_rec exitNow", false},
        {"CONSOLE_EXIT tc_rec \"exit 2\"", false},
        {"OBJECT foo", false},
    };
    for (const auto& c : cases) {
        CConsoleArgs args(c.line);
        EXPECT_EQ(consoleReadLevelSection(args), c.taken) << c.line;
    }
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"now"});
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"now", "queued"}));

    recordedLines().clear();
    consoleLevelExit();
    EXPECT_EQ(recordedTexts(), std::vector<std::string>{"exitNow"});
    consoleRunPending(kStep);
    // Quotes keep "exit 2" as one token; as two tokens it would be recorded as "exit|2".
    EXPECT_EQ(recordedTexts(), (std::vector<std::string>{"exitNow", "exit1", "exit 2"}));

    // The exit lines are used up.
    recordedLines().clear();
    consoleLevelExit();
    consoleRunPending(kStep);
    EXPECT_TRUE(recordedLines().empty());
}

// ---------------------------------------------------------------- origins

const ConsoleAllowRule kRemoteRules[] = {{"tc_rec", nullptr}, {"pcmd", nullptr}};
// The 2 is the number of entries in kRemoteRules and has to follow it when a rule is added.
const ConsoleAllowList kRemoteList    = {kRemoteRules, 2};

// The value of v is itself a variable reference, so the result shows how often a line was
// expanded: once gives "$w", twice gives "secret". A backend line must stop at once, or text from
// a value would be expanded as if it were part of the command.
TEST_F(PendingTest, RemoteLinesAreExpandedOnce) {
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kRemoteList);
    symSet("v", "$w");
    symSet("w", "secret");

    consoleQueueRaw("tc_rec $v raw");                                      // expanded when it runs
    consoleQueue("tc_rec $v queued", 0.0f, nullptr, 0, ConsoleOrigin::backend);  // expanded now
    consoleExecute("pcmd 0 tc_rec $v viaPcmd", nullptr, ConsoleOrigin::backend);
    consoleQueue("tc_rec $v local");                                       // local: twice, by design
    consoleRunPending(kStep);
    EXPECT_EQ(recordedTexts(),
              (std::vector<std::string>{"$w|raw", "$w|queued", "$w|viaPcmd", "secret|local"}));
    for (const RecordedLine& line : recordedLines()) {
        // The last token names the way the line came in, which makes it possible to check the
        // origin line by line. The pcmd command must hand its own origin on to the line it queues.
        const bool local = line.tokens.back() == "local";
        EXPECT_EQ(line.origin, local ? ConsoleOrigin::local : ConsoleOrigin::backend) << line.tokens.back();
    }
}

// No allow list is installed here, so unlike in the test above tc_rec is not let through either.
// Queuing raises no objection; the refusal comes when the line runs, and the last report names the
// second command.
TEST_F(PendingTest, QueuedRemoteLinesAreRefusedWhenTheyRun) {
    consoleQueueRaw("tc_rec x");
    consoleQueueRaw("tc_local y");
    consoleRunPending(kStep);
    EXPECT_TRUE(recordedLines().empty());
    EXPECT_EQ(lastConsoleReport(), "console: refused 'tc_local' from backend");
}

}  // namespace
