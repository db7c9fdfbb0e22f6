/*
 * Checks the game clock against a counter that the tests advance by hand, so the gap before a tick
 * is an exact number of steps. A tick turns that gap into measured time and a catch-up count,
 * moves game time when the host is not paused, and watches the backend's log-in state, queuing
 * console lines when it changes. The fixture installs the time source and host before clockInit,
 * which the ticks rely on. Clock, symbols, console queue and backend state are shared by the whole
 * process, so the fixture resets them around each test.
 */
#include "TavoEngine/core/tavoClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// 60000 counter ticks per second: one step is exactly 1000 ticks.
constexpr int64_t kFrequency = 60000;
// One step lasts 1000 / 60000 = 1/60 s, so 30 steps are half a second.
constexpr int64_t kStepTicks = 1000;

// Tests write the fields directly and the clock reads them through the interface. A patch check is
// only counted, which lets a test tell one start from two.
class FakeHost : public CClockHost {
public:
    int   pauseLevel  = 0;
    float speed       = 1.0f;
    int   patchChecks = 0;

    int   PauseLevel() const override { return pauseLevel; }
    float Speed() const override      { return speed; }
    void  StartPatchCheck() override  { ++patchChecks; }
};

using QueuedLine = std::pair<std::string, float>;   // text, delay

class ClockTest : public ::testing::Test {
protected:
    CManualTimeSource time{kFrequency, 5000000};   // an arbitrary counter origin
    FakeHost          host;

    // The source and host go in after the reset and before clockInit, which takes the reading that
    // the first gap is measured from. The backend begins as pending, the state the log-in watch
    // starts from, so a first tick that sees another known state counts as a change.
    void SetUp() override {
        resetClockForTest();
        setClockTimeSource(&time);
        setClockHost(&host);
        setTestBackendAuthState(kBackendAuthPending);
        ClearConsole();
        clockInit();
    }
    void TearDown() override {
        resetClockForTest();
        setTestBackendAuthState(kBackendAuthAuthorized);
        ClearConsole();
    }
    // Cancelling comes first so that the run which empties the queue has no live line left to
    // execute; running the lines would carry out commands such as a menu load.
    static void ClearConsole() {
        consoleCancelAll();
        consoleRunPending(0.0f);
        symTableReset();
        clearConsoleReports();
    }
    // The live lines waiting in the pending queue, oldest first; the queue
    // is emptied.
    static std::vector<QueuedLine> TakeQueued() {
        // Each text is copied by its length into a string of its own before the queue is emptied,
        // so the result doesn't depend on the queue's entries. Cancelled entries can still be in
        // the queue and are skipped.
        std::vector<QueuedLine> lines;
        for (const CPendingCmd* cmd : consolePendingQueue())
            if (cmd->IsLive())
                lines.emplace_back(std::string(cmd->text, cmd->length), cmd->delay);
        consoleCancelAll();
        consoleRunPending(0.0f);
        return lines;
    }
    // One tick after `ticks` counter ticks.
    void TickAfter(int64_t ticks) {
        time.Advance(ticks);
        clockTick();
    }
    // One tick (one step later) with the backend in the given state.
    void TickWithBackend(int backendState) {
        // The state has to be set before the tick, because the watch looks at it only during the
        // tick.
        setTestBackendAuthState(backendState);
        TickAfter(kStepTicks);
    }
};

// ---------------------------------------------------------------- counter

TEST_F(ClockTest, CounterIsRelativeToTheFirstReadingOfItsSource) {
    // SetUp's clockInit has already read the source, so the clock is reset to make the next
    // reading the first one again. The 123 ticks before that reading are therefore not counted.
    resetClockForTest();
    setClockTimeSource(&time);
    time.Advance(123);
    EXPECT_EQ(perfTicks(), 0);            // this reading fixes the start
    time.Advance(kFrequency / 2);
    EXPECT_EQ(perfTicks(), kFrequency / 2);
    EXPECT_DOUBLE_EQ(perfSeconds(), 0.5);
    EXPECT_EQ(perfFrequency(), kFrequency);

    // Another source has its own origin: the next reading is a new start.
    CManualTimeSource other(1000, -77);
    // The new source has its own frequency too: 250 ticks at 1000 per second are 0.25 s, whatever
    // the first source had reached.
    setClockTimeSource(&other);
    EXPECT_EQ(perfTicks(), 0);
    other.Advance(250);
    EXPECT_DOUBLE_EQ(perfSeconds(), 0.25);
}

TEST(ClockSystemSource, MonotonicCounterNeverGoesBack) {
    CTimeSource& src = systemTimeSource();
    EXPECT_GT(src.Frequency(), 0);
    int64_t previous = src.Ticks();
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = src.Ticks();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// ---------------------------------------------------------------- tick

TEST_F(ClockTest, CatchUpAndClampFollowTheMeasuredGap) {
    struct Case {
        const char* name;
        int64_t     gapTicks;      // counter ticks since the previous tick
        float       dt;            // measured seconds, clamped
        int         catchUp;
    };
    // The catch-up count never falls below 1, and an exact multiple of the step lands one below
    // it: 3 steps give 2 and 5 give 4, while 2.3 steps give 2. A gap below zero counts as no time,
    // and one above a second is cut to a second, so a 10 s break gives the same 59 as a gap of 60
    // steps.
    const Case cases[] = {
        {"one step",               1000,      1.0f / 60.0f, 1},
        {"1.2 steps",              1200,      0.02f,        1},
        {"1.5 steps",              1500,      0.025f,       1},
        {"2.3 steps",              2300,      2.3f / 60.0f, 2},
        {"3 steps",                3000,      0.05f,        2},
        {"5 steps",                5000,      5.0f / 60.0f, 4},
        {"no time at all",         0,         0.0f,         1},
        {"counter went back",      -4000,     0.0f,         1},
        {"exactly one second",     60000,     1.0f,         59},
        {"debugger break of 10 s", 600000,    1.0f,         59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reading for each row keeps the previous row's gap out of this one. The real
        // total runs on over the rows, so only its growth is compared.
        clockInit();
        const float realBefore = clockRealTotal();
        TickAfter(c.gapTicks);
        EXPECT_NEAR(clockDt(), c.dt, 1e-6f);
        EXPECT_EQ(clockCatchUp(), c.catchUp);
        EXPECT_NEAR(clockRealTotal() - realBefore, c.dt, 1e-5f);
    }
}

TEST_F(ClockTest, GapIsMeasuredFromThePreviousTickNotFromInit) {
    // The first gap of 3 steps gives a catch-up of 2. If the second were still measured from
    // clockInit it would be 4 steps long and not 1.
    TickAfter(3 * kStepTicks);
    EXPECT_EQ(clockCatchUp(), 2);
    TickAfter(kStepTicks);              // on time again
    EXPECT_EQ(clockCatchUp(), 1);
    EXPECT_NEAR(clockDt(), 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(clockRealTotal(), 4.0f / 60.0f, 1e-6f);
}

TEST_F(ClockTest, GameTimeAdvancesBySpeedTimesStepOnlyWhileNotPaused) {
    // Three ticks of two steps each measure 6/60 s of real time, but game time moves by 3 ticks x
    // speed 2 x one step, which is also 6/60 s. The step counter rises once a tick, whatever the
    // gap.
    host.speed = 2.0f;
    for (int i = 0; i < 3; ++i)
        TickAfter(2 * kStepTicks);      // slow frames: game time still moves by the step
    EXPECT_EQ(stepCounter, 3u);
    EXPECT_NEAR(clockGameTime(), 3 * 2.0f * clockStep(), 1e-6f);
    EXPECT_NEAR(clockUnpausedRealTime(), 6.0f / 60.0f, 1e-6f);

    // A paused tick still counts as a step and still adds to the real total (6 + 1 = 7 steps);
    // only game time and unpaused real time stand still. They are compared exactly, since nothing
    // may be added to them.
    host.pauseLevel = 1;
    const float game = clockGameTime();
    const float unpaused = clockUnpausedRealTime();
    TickAfter(kStepTicks);
    EXPECT_EQ(stepCounter, 4u);
    EXPECT_EQ(clockGameTime(), game);
    EXPECT_EQ(clockUnpausedRealTime(), unpaused);
    EXPECT_NEAR(clockRealTotal(), 7.0f / 60.0f, 1e-6f);

    host.pauseLevel = -1;               // "0 or less" runs
    TickAfter(kStepTicks);
    EXPECT_GT(clockGameTime(), game);
}

// Authorized is a change from pending and would start the patch check on the host, so this tick
// covers both uses of a missing host: the speed and the call.
TEST_F(ClockTest, WithoutAHostTheGameRunsAtSpeedOne) {
    setClockHost(nullptr);
    setTestBackendAuthState(kBackendAuthAuthorized);
    TickAfter(kStepTicks);              // the log-in start has nobody to call
    EXPECT_NEAR(clockGameTime(), clockStep(), 1e-7f);
}

// Both ticks and counted frames come first, so that every value checked after the reset had moved
// away from its starting value.
TEST_F(ClockTest, ResetStartsASessionButKeepsTheRealTotal) {
    TickAfter(30 * kStepTicks);
    TickAfter(kStepTicks);
    countFrame();
    countFrame();
    TickAfter(5 * kStepTicks);
    const float realTotal = clockRealTotal();

    resetClock(true);
    EXPECT_TRUE(isNetworkSession());
    EXPECT_EQ(stepCounter, 0u);
    EXPECT_EQ(frameCounter, 0u);
    EXPECT_EQ(clockGameTime(), 0.0f);
    EXPECT_EQ(clockUnpausedRealTime(), 0.0f);
    EXPECT_EQ(clockFrameTime(), 0.0f);
    EXPECT_EQ(clockDt(), 0.0f);
    EXPECT_EQ(clockCatchUp(), 1);
    EXPECT_EQ(clockRealTotal(), realTotal);

    // The last reading stays: the next gap is measured from it.
    TickAfter(kStepTicks);
    // Had the reset dropped the last reading, this gap would not come out as one step.
    EXPECT_NEAR(clockDt(), 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(stepCounter, 1u);

    resetClock(false);
    EXPECT_FALSE(isNetworkSession());
}

// 90 frames of 1/60 s make 1.5 s of frame time, while the step counter stays at 0 because no tick
// ran.
TEST_F(ClockTest, CountFrameAddsAStepOfFrameTimeWithoutTicking) {
    for (int i = 0; i < 90; ++i)
        countFrame();
    EXPECT_EQ(frameCounter, 90u);
    EXPECT_EQ(stepCounter, 0u);
    EXPECT_NEAR(clockFrameTime(), 1.5f, 1e-4f);
}

// ---------------------------------------------------------------- switches

TEST_F(ClockTest, CommandDelayIsTheLeadPlusOneOnlyWithLatency) {
    struct Case {
        bool     network;
        bool     spLatency;
        uint32_t ticks;
    };
    // Either switch alone brings in the lead of 20 ticks, giving 20 + 1 = 21; both together do not
    // add it twice. With neither, a command waits a single tick.
    const Case cases[] = {
        {false, false, 1},
        {false, true,  21},
        {true,  false, 21},
        {true,  true,  21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("network ") + (c.network ? "on" : "off") + ", spLatency " +
                     (c.spLatency ? "on" : "off"));
        resetClock(c.network);
        setSpLatency(c.spLatency);
        EXPECT_EQ(getCommandDelayTicks(), c.ticks);
    }
}

// The defaults are read before anything is set, and each setter then gets the opposite value, so a
// setter without effect would fail the test.
TEST_F(ClockTest, LatencySwitchesStartAsTheCommandLineDefaults) {
    EXPECT_TRUE(isVisLatency());
    EXPECT_FALSE(isShowLocalSim());
    setVisLatency(false);
    setShowLocalSim(true);
    EXPECT_FALSE(isVisLatency());
    EXPECT_TRUE(isShowLocalSim());
}

TEST(ClockTuning, DivisorsOfZeroOrLessUseTheDefault) {
    struct Case {
        int64_t value, defaultValue, expected;
    };
    // A positive value is used as it is, otherwise a positive default, otherwise 1: -5 with
    // default 10 gives 10, and -3 with default -7 gives 1.
    const Case cases[] = {
        {10, 20, 10},
        {1, 20, 1},
        {0, 20, 20},
        {-5, 10, 10},
        {0, 0, 1},      // a broken default still never divides by zero
        {-3, -7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tuningDivisor(c.value, c.defaultValue), c.expected)
            << c.value << " with default " << c.defaultValue;
}

// ---------------------------------------------------------------- log-in watch

TEST_F(ClockTest, BackendStateChangesQueueTheirLines) {
    struct Case {
        const char*             name;
        std::vector<int>        states;       // one tick each, from pending (0)
        const char*             cltLogout;    // "_CltLogout_" before, or null
        std::vector<QueuedLine> lines;        // queued by the last tick
        const char*             srvDisconnect;  // "_SrvDisconnect_" after, or null = unset
        int                     patchChecks;  // over all the ticks
    };
    // States are 0 pending, 1 authorized, 2 not authorized and 3 not available. Leaving 1 for 2
    // queues more lines than leaving 0 for 2, because a session was running. "_CltLogout_" tells
    // who ended it: "0" makes "_SrvDisconnect_" "1", and "1" makes it "0". An unknown state such
    // as 7 is ignored, so 1, 7, 1 starts one patch check, while 1, 0, 1 starts two.
    const Case cases[] = {
        {"authorized starts the patch check", {1}, nullptr, {}, nullptr, 1},
        {"staying authorized does nothing more", {1, 1, 1}, nullptr, {}, nullptr, 1},
        {"pending to not authorized", {2}, nullptr,
         {{"net disconnect", 0.0f}, {"clearmenu AsyncNoticeDialog.txt", 2.0f}}, nullptr, 0},
        {"server ends an authorized session", {1, 2}, "0",
         {{"net disconnect", 0.0f},
          {"clearmenu AsyncNoticeDialog.txt", 2.0f},
          {"timer clearAsyncWait", 2.0f},
          {"menucmd MP_LoadLogin", 2.0f}},
         "1", 1},
        {"player logged out", {1, 2}, "1",
         {{"net disconnect", 0.0f},
          {"clearmenu AsyncNoticeDialog.txt", 2.0f},
          {"timer clearAsyncWait", 2.0f},
          {"menucmd MP_LoadLogin", 2.0f}},
         "0", 1},
        {"backend not available", {3}, nullptr, {{"loadmenu Singleton NetFailDialog.txt", 0.0f}}, nullptr, 0},
        {"re-login clears the notice when it is over", {1, 0, 1}, nullptr,
         {{"clearmenu AsyncNoticeDialog.txt", 0.0f}}, nullptr, 2},
        {"a state outside 0-3 is no change", {1, 7, 1}, nullptr, {}, nullptr, 1},
        {"a state outside 0-3 from pending", {-1}, nullptr, {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClockForTest();
        setClockTimeSource(&time);
        setClockHost(&host);
        host.patchChecks = 0;
        ClearConsole();
        clockInit();
        if (c.cltLogout)
            symSet("_CltLogout_", c.cltLogout);

        // All states but the last only lead up to the change under test. What they queued is
        // thrown away, so the row lists the lines of the last tick alone, whereas patch checks are
        // counted over all of them.
        for (size_t i = 0; i + 1 < c.states.size(); ++i)
            TickWithBackend(c.states[i]);
        TakeQueued();
        TickWithBackend(c.states.back());

        EXPECT_EQ(TakeQueued(), c.lines);
        EXPECT_EQ(host.patchChecks, c.patchChecks);
        // The logout mark is used up by the change: it is back at "0" afterwards, so it can't
        // colour the next disconnect. Rows without an expected value require the symbol not to
        // exist at all.
        if (c.srvDisconnect) {
            EXPECT_STREQ(symGetPtr("_SrvDisconnect_"), c.srvDisconnect);
            EXPECT_STREQ(symGetPtr("_CltLogout_"), "0");
        } else {
            EXPECT_FALSE(symExists("_SrvDisconnect_"));
        }
    }
}

// No wait is set by command here, so the log-in state alone decides the answer, and only pending
// counts as waiting.
TEST_F(ClockTest, PendingLogInKeepsTheAsyncWaitActive) {
    TickWithBackend(kBackendAuthPending);
    EXPECT_TRUE(isAsyncWaitActive());
    TickWithBackend(kBackendAuthAuthorized);
    EXPECT_FALSE(isAsyncWaitActive());
    TickWithBackend(kBackendAuthNotAvailable);
    EXPECT_FALSE(isAsyncWaitActive());
}

TEST_F(ClockTest, NoticeIsClearedOnceBothTheWaitAndTheReloginAreOver) {
    TickWithBackend(kBackendAuthAuthorized);
    // The command sets the symbol at once, but the wait is asked for after a further tick.
    ASSERT_TRUE(consoleExecute("timer setAsyncWait 1"));
    EXPECT_STREQ(symGetPtr("_AsyncWait_"), "1");
    TickWithBackend(kBackendAuthAuthorized);
    EXPECT_TRUE(isAsyncWaitActive());

    // Going back to authorized would normally queue the line that closes the notice. The wait set
    // by command holds it back, so the queue must be empty here.
    TickWithBackend(kBackendAuthPending);     // a re-login starts
    TickWithBackend(kBackendAuthAuthorized);  // and ends, but the wait is still set
    EXPECT_TRUE(isAsyncWaitActive());
    EXPECT_EQ(TakeQueued(), std::vector<QueuedLine>{});

    // With the log-in already back, clearing the wait removes the last reason for the notice, and
    // the next tick queues the line without any change of state.
    ASSERT_TRUE(consoleExecute("timer clearAsyncWait"));
    EXPECT_STREQ(symGetPtr("_AsyncWait_"), "0");
    TickWithBackend(kBackendAuthAuthorized);
    EXPECT_FALSE(isAsyncWaitActive());
    EXPECT_EQ(TakeQueued(), (std::vector<QueuedLine>{{"clearmenu AsyncNoticeDialog.txt", 0.0f}}));

    TickWithBackend(kBackendAuthAuthorized);  // once only
    EXPECT_EQ(TakeQueued(), std::vector<QueuedLine>{});
}

TEST_F(ClockTest, PausedFramesDoNotRunTheWatcher) {
    // The frame driver does not tick while paused, so a state change is
    // seen only at the next tick.
    setTestBackendAuthState(kBackendAuthNotAvailable);
    EXPECT_EQ(TakeQueued(), std::vector<QueuedLine>{});
    TickAfter(kStepTicks);
    EXPECT_EQ(TakeQueued(), (std::vector<QueuedLine>{{"loadmenu Singleton NetFailDialog.txt", 0.0f}}));
}

// ---------------------------------------------------------------- "timer"

TEST_F(ClockTest, TimerCommand) {
    struct Case {
        const char* name;
        const char* line;
        const char* symbol;     // symbol to look at after the line, or null
        const char* value;      // its expected value, or null = absent
        int         asyncWait;  // expected isAsyncWaitActive after a tick (0/1)
        const char* report;     // expected debug-log report, or null = none
    };
    // Any value other than 0 is stored as "1", as the row with 3 shows. A sub-command without its
    // argument leaves the symbol unset and reports nothing; only an unknown or absent sub-command
    // gives a report, with the word in the second brackets, empty when there is none.
    const Case cases[] = {
        {"set wait", "timer setAsyncWait 3", "_AsyncWait_", "1", 1, nullptr},
        {"set wait to 0", "timer setAsyncWait 0", "_AsyncWait_", "0", 0, nullptr},
        {"set wait needs a value", "timer setAsyncWait", "_AsyncWait_", nullptr, 0, nullptr},
        {"sub-commands ignore case", "TIMER SETASYNCWAIT 1", "_AsyncWait_", "1", 1, nullptr},
        {"clear wait", "timer clearAsyncWait", "_AsyncWait_", "0", 0, nullptr},
        {"store needs a symbol", "timer storeGameTime", "T", nullptr, 0, nullptr},
        {"unknown sub-command", "timer bogus 1", nullptr, nullptr, 0, " - unknown Arg [1], [bogus]"},
        {"no sub-command", "timer", nullptr, nullptr, 0, " - unknown Arg [1], []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearConsole();
        // A pending log-in would keep the wait active by itself and hide what the row's line did,
        // so the backend is authorized first.
        setTestBackendAuthState(kBackendAuthAuthorized);
        // This ends a wait left by the row before, but it also writes "_AsyncWait_", so the
        // symbols and reports are cleared after it and not before.
        consoleExecute("timer clearAsyncWait");
        symTableReset();
        clearConsoleReports();

        EXPECT_TRUE(consoleExecute(c.line));
        if (c.symbol) {
            if (c.value)
                EXPECT_STREQ(symGetPtr(c.symbol), c.value);
            else
                EXPECT_FALSE(symExists(c.symbol));
        }
        if (c.report)
            EXPECT_EQ(lastConsoleReport(), c.report);
        else
            EXPECT_EQ(consoleReportCount(), 0);
        TickAfter(kStepTicks);
        EXPECT_EQ(isAsyncWaitActive(), c.asyncWait != 0);
    }
}

TEST_F(ClockTest, TimerStoresTheUnpausedRealTime) {
    // Each gap stays below the one-second clamp, so all of it is measured: 0.5 s, then 0.5 s
    // paused, then 0.25 s, leaving 0.75 s unpaused.
    TickAfter(30 * kStepTicks);   // 0.5 s
    host.pauseLevel = 1;
    TickAfter(30 * kStepTicks);   // paused: not counted
    host.pauseLevel = 0;
    TickAfter(15 * kStepTicks);   // 0.25 s

    ASSERT_TRUE(consoleExecute("timer storeGameTime T_Stored"));
    // The stored text is compared with the clock's own value in the same "%f" form, and that text
    // is then pinned to "0.750000", so a wrong clock can't agree with itself unnoticed.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f", clockUnpausedRealTime());
    EXPECT_STREQ(symGetPtr("T_Stored"), expected);
    EXPECT_STREQ(expected, "0.750000");
}

}  // namespace
