// The frame driver on a hand-driven counter: one tick per frame, catching up
// by leaving out drawn frames (at most 10), pacing and its adjustments, the
// paused, stalled and no-draw frames, the slow-frame score, the mouse
// hand-over, the engine's data step and conditions, and the commands that
// steer the driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "tests/support/testPacks.h"
#include "TavoEngine/net/tavoGameData.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/particleFixtures.h"
#include "tests/support/fakeLightingDevice.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/tuningKeyWords.h"

namespace {

// 6000 counter ticks a second: a period of 100 ticks, a frame budget of
// 6000 / 62 = 96 ticks.
constexpr int64_t kFrequency = 6000;
// This has to stay kFrequency / 60, because the tables below give their work, waits and
// adjustments as fractions of it in integer arithmetic. For example, kPeriod / 7 is 14, not 14.3.
constexpr int64_t kPeriod    = 100;

// Points at the running fixture's time source. SetUp installs it before any frame can run and
// TearDown clears it, so `Tick` and the yield callback may only run between the two.
CManualTimeSource* g_source = nullptr;

// A pacing wait moves the counter on by one tick per yield.
void advanceOneTick() {
    // One tick per yield is the finest step the counter has, so a wait made of yields ends exactly
    // on its deadline and the tests can compare times with EXPECT_EQ.
    g_source->Advance(1);
}

// The game side of the driver: counts what the engine asks of it. A tick
// may take time (`tickWork` counter ticks).
class CFakeApp : public CGameAppBase {
public:
    // The counters run on for the whole test: `SetUp` does not clear them when a table test calls
    // it again. Tests therefore compare with a value taken just before the frames they look at.
    int                ticks = 0;
    std::vector<float> tickDts;
    int                drawn = 0;          // UpdateObjects: once per drawn frame
    std::vector<float> objectDts;
    int                paused = 0;
    int                idle = 0;
    int                preTicks = 0;
    int                postTicks = 0;
    int                mapLoadChecks = 0;
    int                contactRegistrations = 0;
    // This is the only way a tick costs time here, since the counter stands still unless it is
    // advanced. It stays in force for each later tick until a test sets it back to 0.
    int64_t            tickWork = 0;
    bool               inMatch = false;
    uint32_t           checksum = 0;
    std::vector<std::vector<int>> rawMoves;   // x, flipped y, dx, dy
    std::vector<std::pair<int, int>> moves;
    bool               cameraFollows = false;
    bool               craftKnown = false;
    Vec3               craft = {0.0f, 0.0f, 0.0f};

    void UpdateObjects(float dt) override { ++drawn; objectDts.push_back(dt); }
    // Advances the counter first, so the tick's work lies inside the frame the driver measures,
    // then runs the two engine halves a real game tick calls. Without those calls the match clock,
    // placed objects, pads and sound listener would stand still in these tests.
    void Tick(float dt) override {
        ++ticks;
        tickDts.push_back(dt);
        g_source->Advance(tickWork);
        engineWorldTick(dt);
        engineTickEnd(dt);
    }
    // Counts the call and passes it on, so the engine's own paused work, such as running queued
    // console lines, still happens under the fake.
    void PausedFrame() override { ++paused; enginePausedFrame(); }
    void IdleFrame() override { ++idle; engineIdleFrame(); }
    void RegisterContactCallbacks() override { ++contactRegistrations; }
    void UpdatePendingMapLoad() override { ++mapLoadChecks; }
    // Answers false so that the event goes on to `OnMouseMove`; the mouse tests find the same move
    // in both `rawMoves` and `moves`.
    bool OnMouseMoveRaw(int x, int fy, int dx, int dy) override {
        rawMoves.push_back({x, fy, dx, dy});
        return false;
    }
    void OnMouseMove(int x, int y) override { moves.emplace_back(x, y); }
    void PreTick() override { ++preTicks; }
    void PostTick() override { ++postTicks; }
    uint32_t ComputeSyncChecksum() override { return checksum; }
    int  PlayerCount() const override { return 0; }
    bool IsPlayerInPlay(int) const override { return false; }
    bool IsPlayerFortressStanding(int) const override { return false; }
    bool IsMatchOverToo() const override { return false; }
    bool CameraFollowsGame() override { return cameraFollows; }
    // Only slot -1 is answered, and only while `craftKnown` is set. On false `out` is left as it
    // was, so the caller needs its own fallback.
    bool GetPlayerCraftPosition(int slot, Vec3& out) override {
        if (slot != -1 || !craftKnown)
            return false;
        out = craft;
        return true;
    }
    // One flag answers both questions, so a test cannot set up a game that is not a match.
    bool IsInGame() const override { return inMatch; }
    bool IsInMatch() const override { return inMatch; }
};

// Puts the driver and the engine services it touches back to a known state around each test. Table
// tests also call `SetUp` directly between cases, so each step in it must be repeatable. The
// counter itself is not rewound, which is why times are compared as differences or against a
// deadline read in the same case.
class FrameDriver : public testing::Test {
protected:
    CManualTimeSource source{kFrequency, 1000};
    CFakeApp          app;
    CNullPads         pads;

    void SetUp() override {
        // Table tests start each case afresh on the same application.
        app.ClearFrameSkips();
        app.pauseLevel = 0;
        app.speed = 1.0f;
        app.slowFrameScore = 0;
        app.tickWork = 0;
        symTableReset();
        g_source = &source;
        // The order matters here: the clock is reset, given the manual source and its host, and
        // only then initialised, so that its starting point comes from the hand-driven counter and
        // not from real time.
        resetClockForTest();
        setClockTimeSource(&source);
        setClockHost(&app);
        clockInit();
        resetFrameDriverForTest();
        // Without this callback a pacing wait would never end, since nothing else moves the
        // counter while the driver yields.
        setFrameYield(advanceOneTick);
        netPumpResetForTest();
        serverGameDataResetForTest();
        frameRendererResetForTest();
        menuServicesResetForTest();
        lightingResetForTest();
        inputStateReset();
        setPadBackEnd(&pads);
        soundFrontResetForTest();
        deleteAllPending();
        matchTime = 0.0f;
        setNetConnectionState(false, false);
        setSessionFlags(0);
        consoleCancelAll();
        consoleRunPending(0.0f);
        // Comes last so that a report made by any of the resets above is not counted by tests that
        // look at `consoleReportCount`.
        clearConsoleReports();
    }

    void TearDown() override {
        serverGameDataResetForTest();
        setPadBackEnd(nullptr);
        soundFrontResetForTest();
        // The callback and the time source are taken out before `g_source` is cleared and the
        // fixture is destroyed; either would otherwise be left pointing at a `source` that no
        // longer exists.
        setFrameYield(nullptr);
        setClockTimeSource(nullptr);
        setSessionFlags(0);
        setNetConnectionState(false, false);
        g_source = nullptr;
    }

    // Counts frames that reached the renderer. This is the figure that tells a drawn frame from a
    // left-out one, as ticks go on in both.
    int rendered() const { return frameRendererLog().frames; }

    // Runs frames until the driver paces steadily: nothing left to skip
    // and past the first drawn frames of the session.
    void warmUp() {
        // Five frames without work: afterwards the counter stands on the last deadline and the
        // next one is a full period ahead. The lateness sums in the tests below start from that
        // state. The ASSERT macros need a function returning void, so results are read from the
        // driver state and not returned.
        for (int i = 0; i < 5; ++i)
            app.Frame();
        ASSERT_EQ(frameDriverState().framesToSkip, 0);
        ASSERT_GE(frameCounter, 2u);
    }
};

// The slow frame takes 40 periods of work and so ends 39 periods late, yet it runs one tick and
// not 40. The 12 frames after it cover the 10 that are left out of drawing and two ordinary ones,
// giving 13 ticks in all.
TEST_F(FrameDriver, EveryFrameRunsExactlyOneTickHoweverLateItIs) {
    warmUp();
    const int ticks = app.ticks;
    const uint32_t steps = stepCounter;
    app.tickWork = 40 * kPeriod;   // one very slow frame
    app.Frame();
    app.tickWork = 0;
    EXPECT_EQ(app.ticks, ticks + 1);
    EXPECT_EQ(stepCounter, steps + 1);
    for (int i = 0; i < 12; ++i)
        app.Frame();
    EXPECT_EQ(app.ticks, ticks + 13);
    // These compare whole totals, warm-up included: the hooks before and after the tick and the
    // map load check each run once per tick, also in frames that draw nothing.
    EXPECT_EQ(app.preTicks, app.ticks);
    EXPECT_EQ(app.postTicks, app.ticks);
    EXPECT_EQ(app.mapLoadChecks, app.ticks);
}

// A frame that ends late leaves out one drawn frame per period started since
// its deadline, at most 10; the ticks go on in every frame.
TEST_F(FrameDriver, LateFramesLeaveOutDrawingToCatchUp) {
    struct Case {
        const char* name;
        int64_t     work;            // counter ticks the slow frame's tick takes
        int         skipped;         // drawn frames then left out
    };
    // Lateness is the work less the one period the frame had. Work of 450 ticks ends 350 after the
    // deadline, in the fourth period since it, so 4 frames are left out. Ending exactly on the
    // deadline (work 100) already counts as late and costs 1. 1090 ticks are 990 late, which gives
    // 10 without the cap; 1550 are 1450 late and would give 15.
    const Case cases[] = {
        {"on time",                  kPeriod / 2,       0},
        {"just late",                kPeriod,           1},
        {"3.5 periods late",         kPeriod * 9 / 2,   4},
        {"9.9 periods late",         kPeriod * 109 / 10, 10},
        {"14.5 periods late: capped", kPeriod * 31 / 2, 10},
        {"1000 periods late: capped", kPeriod * 1001,    10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        warmUp();
        app.tickWork = c.work;
        app.Frame();
        // Set back to 0 at once, or each catch-up frame would be late as well and the backlog
        // would never shrink.
        app.tickWork = 0;
        EXPECT_EQ(frameDriverState().framesToSkip, c.skipped);
        const int drawnBefore = rendered();
        const int ticksBefore = app.ticks;
        for (int i = 0; i < c.skipped; ++i)
            app.Frame();
        EXPECT_EQ(rendered(), drawnBefore) << "the catch-up frames draw nothing";
        EXPECT_EQ(app.ticks, ticksBefore + c.skipped) << "but each of them ticks";
        app.Frame();
        EXPECT_EQ(rendered(), drawnBefore + 1) << "drawing resumes after the catch-up";
    }
}

TEST_F(FrameDriver, TheBacklogNeverExceedsTenPeriods) {
    warmUp();
    // 2550 ticks of work end 2450 after the deadline. Uncapped, 25 frames would be left out and
    // the old deadline would keep the driver behind for that long.
    app.tickWork = kPeriod * 51 / 2;   // 24.5 periods late
    app.Frame();
    app.tickWork = 0;
    const int64_t now = perfTicks();
    EXPECT_EQ(frameDriverState().framesToSkip, kMaxFramesToSkip);
    // The deadline moved to 10 periods before the frame, then one period on.
    EXPECT_EQ(frameDriverState().deadline, now - 10 * kPeriod + kPeriod);
}

// The frame itself costs nothing here, so the whole period is waited. The next deadline is counted
// from the old deadline and not from the moment the wait ended, so small errors do not add up.
TEST_F(FrameDriver, OnTimeFramesWaitForTheirDeadline) {
    warmUp();
    const int64_t deadline = frameDriverState().deadline;
    ASSERT_LT(perfTicks(), deadline);
    app.Frame();
    EXPECT_EQ(perfTicks(), deadline) << "the wait ends on the deadline";
    EXPECT_EQ(frameDriverState().deadline, deadline + kPeriod);
    EXPECT_EQ(frameDriverState().framesToSkip, 0);
}

// An early frame sleeps for the time left less the scheduler margin (1 ms:
// 6 counter ticks here) and yields only for the rest; a frame with no more
// than the margin left only yields. Either way it ends on the deadline.
TEST_F(FrameDriver, AnEarlyFrameSleepsAllButTheMarginThenYields) {
    constexpr int64_t kMargin = kFrequency / kPacingSleepMarginDivisor;
    struct Case {
        const char* name;
        int64_t     work;        // counter ticks the frame's tick takes
        int64_t     slept;       // counter ticks then slept
    };
    // With a period of 100 and a margin of 6, an idle frame sleeps 94 and yields 6 times, and a
    // frame with 50 left sleeps 44. Work of 93 leaves 7, so 1 is slept; work of 94 leaves exactly
    // the margin and nothing is slept.
    const Case cases[] = {
        {"idle frame", 0, kPeriod - kMargin},
        {"half the period left", kPeriod / 2, kPeriod / 2 - kMargin},
        {"just over the margin left", kPeriod - kMargin - 1, 1},
        {"the margin left", kPeriod - kMargin, 0},
        {"one tick left", kPeriod - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        warmUp();
        const int64_t deadline = frameDriverState().deadline;
        ASSERT_EQ(deadline - perfTicks(), kPeriod);
        // The source's sleep total runs on over the cases, so only the difference belongs to this
        // frame.
        const int64_t sleptBefore = source.Slept();
        app.tickWork = c.work;
        app.Frame();
        EXPECT_EQ(source.Slept() - sleptBefore, c.slept);
        EXPECT_EQ(perfTicks(), deadline) << "the wait ends on the deadline";
        EXPECT_EQ(frameDriverState().framesToSkip, 0);
    }
}

// A free-standing emitter that waits out a long start delay: each update
// takes the time it was given off the delay and changes nothing else.
static CParticleEmitter* waitingEmitter() {
    useTestParticleRecords();
    CParticleEmitter* e = createParticleEmitterByName("AI_Pilot");
    // 100 seconds is far more than the few frames a test runs, so the emitter never starts and
    // `startDelay` shows exactly how much time it was given. Callers check for null before they
    // use the pointer.
    if (e != nullptr) e->startDelay = 100.0f;
    return e;
}

// A paused frame calls `PausedFrame` in place of the tick and leaves the step counter alone, but
// it draws as usual with a time of 0. Two console lines, one bound to game time and one not, show
// which queue goes on.
TEST_F(FrameDriver, PausedFramesTickNothingButStillDrawAndPace) {
    warmUp();
    // Made after the warm-up, so that no unpaused frame has taken time off its delay and the exact
    // comparison with 100 holds.
    CParticleEmitter* emitter = waitingEmitter();
    ASSERT_NE(emitter, nullptr);
    const int ticks = app.ticks;
    const uint32_t steps = stepCounter;
    const int drawn = rendered();
    consoleQueue("sym set PausedLine 1", 0.0f, nullptr, kPendingGameTime);
    consoleQueue("sym set MenuLine 1");
    app.pauseLevel = 1;
    for (int i = 0; i < 3; ++i)
        app.Frame();
    EXPECT_EQ(app.ticks, ticks);
    EXPECT_EQ(stepCounter, steps);
    EXPECT_EQ(app.paused, 3);
    EXPECT_EQ(rendered(), drawn + 3);
    EXPECT_EQ(app.objectDts.back(), 0.0f) << "objects get no time while paused";
    ASSERT_EQ(liveParticleEmitters().size(), 1u) << "paused frames keep the emitters";
    EXPECT_EQ(emitter->startDelay, 100.0f) << "and give them no time";
    // The emitter is dropped before play resumes; `emitter` must not be used after this.
    clearParticleEmitters();
    EXPECT_FALSE(symExists("PausedLine")) << "game-time lines wait while paused";
    EXPECT_TRUE(symExists("MenuLine"));
    // The waiting game-time line is kept through the pause, not lost: it runs in the first frame
    // that ticks again.
    app.pauseLevel = 0;
    app.Frame();
    EXPECT_EQ(app.ticks, ticks + 1);
    EXPECT_TRUE(symExists("PausedLine"));
}

// While the pump has overrun, `IdleFrame` runs in place of the tick. The step counter looks at the
// overrun state left by the frame before, so it still moves in the first stalled frame and stops
// from the second on.
TEST_F(FrameDriver, AStalledNetworkPumpRunsNoTick) {
    warmUp();
    const int ticks = app.ticks;
    const uint32_t steps = stepCounter;
    const int drawn = rendered();
    netSetPumpOverrunForTest(true);
    app.Frame();
    EXPECT_EQ(app.ticks, ticks);
    EXPECT_EQ(app.idle, 1);
    EXPECT_EQ(stepCounter, steps + 1) << "the pump had not overrun before this frame";
    app.Frame();
    EXPECT_EQ(stepCounter, steps + 1) << "no clock tick after an overrun";
    EXPECT_EQ(app.idle, 2);
    EXPECT_EQ(rendered(), drawn + 2) << "stalled frames still draw";
    netSetPumpOverrunForTest(false);
    app.Frame();
    EXPECT_EQ(app.ticks, ticks + 1);
}

// Each frame takes one off `noDrawFrames` and still ticks. The skipping flag is visible to other
// code while such frames remain and is already gone when the fifth frame returns, so the sixth
// draws again.
TEST_F(FrameDriver, NoDrawFramesTickWithoutDrawingOrPacing) {
    warmUp();
    const int drawn = rendered();
    const int64_t before = perfTicks();
    app.noDrawFrames = 5;
    std::vector<bool> skippingFlag;
    for (int i = 0; i < 5; ++i) {
        app.Frame();
        skippingFlag.push_back((getSessionFlags() & kSessionSkipping) != 0);
    }
    EXPECT_EQ(skippingFlag, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(rendered(), drawn);
    // The counter stands still during all five, so a long skip runs as fast as the ticks allow.
    EXPECT_EQ(perfTicks(), before) << "nothing waited";
    EXPECT_EQ(app.noDrawFrames, 0);
    app.Frame();
    EXPECT_EQ(rendered(), drawn + 1);
}

// Either flag alone is enough to stop drawing, whoever set it; the ticks do not depend on them.
TEST_F(FrameDriver, SessionFlagsStopDrawing) {
    warmUp();
    for (uint32_t flag : {kSessionNoDraw, kSessionSkipping}) {
        const int drawn = rendered();
        const int ticks = app.ticks;
        setSessionFlags(flag);
        app.Frame();
        EXPECT_EQ(rendered(), drawn) << flag;
        EXPECT_EQ(app.ticks, ticks + 1) << flag;
        setSessionFlags(0);
    }
}

// Each of the three ways lets frames run back to back while still drawing each of them.
TEST_F(FrameDriver, PacingIsSwitchedOffByNoWaitFastForwardAndTheSessionFlag) {
    struct Case {
        const char* name;
        void (*arrange)(CFakeApp&);
    };
    const Case cases[] = {
        {"no wait",          [](CFakeApp& a) { a.noWait = true; }},
        {"fast-forward",     [](CFakeApp& a) { a.fastForwardFrames = 3; }},
        {"session flag 0x02", [](CFakeApp&) { setSessionFlags(kSessionNoWait); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        warmUp();
        c.arrange(app);
        const int64_t before = perfTicks();
        const int drawn = rendered();
        for (int i = 0; i < 3; ++i)
            app.Frame();
        EXPECT_EQ(perfTicks(), before) << "no frame waited";
        EXPECT_EQ(rendered(), drawn + 3);
        // An unpaced frame pulls the deadline along to the present. If it stayed behind or ran
        // ahead, the first paced frame afterwards would have to catch up or wait for the whole
        // unpaced stretch.
        EXPECT_EQ(frameDriverState().deadline, perfTicks());
    }
    // Fast-forward frames run out; pacing then comes back.
    SetUp();
    warmUp();
    app.fastForwardFrames = 2;
    app.Frame();
    app.Frame();
    EXPECT_EQ(app.fastForwardFrames, 0);
    const int64_t before = perfTicks();
    // Three frames, because the first one only finds itself just late and sets a new deadline; the
    // waits that move the counter come with the frames that follow.
    app.Frame();   // deadline = now after the fast frames: counted as just late
    app.Frame();
    app.Frame();
    EXPECT_GT(perfTicks(), before);
}

// The network lag lengthens (positive) or shortens (negative) the period.
TEST_F(FrameDriver, NetworkLagAdjustsTheFramePeriod) {
    struct Case {
        const char* name;
        bool        spectating;
        int         lag;
        int         lagB;
        std::string data;        // the server's game data
        int64_t     adjustment;
    };
    using tuning_words::rowLine;
    // Both rows would break the division or turn its sign around, so the default divisor 10 is
    // expected in their place.
    const std::string badDivisors = rowLine(kTuningLagDivisor1, "0") + rowLine(kTuningLagDivisor3, "-4");
    // 100 / 1000 is 0 in integer arithmetic. A lengthening of 0 does not count as an answer, so
    // the check for being behind still gets its turn.
    const std::string hugeDivisor = rowLine(kTuningLagDivisor1, "1000");
    // Raising the first threshold to 30 sends a lag of 20 on to the second step, whose divisor 5
    // gives 20 ticks. At the other end a lag of -3 is past the new threshold -2, and divisor 4
    // shortens the period by 25.
    const std::string otherRows = rowLine(kTuningLagAhead1, "30") + rowLine(kTuningLagDivisor2, "5") +
                                  rowLine(kTuningLagBehind4, "-2") + rowLine(kTuningLagDivisor4, "4");
    // Adjustments are in counter ticks: a player far ahead waits 100 / 10 = 10 longer, one a
    // little behind 100 / 20 = 5 less. A spectator's period is never shortened in these cases; it
    // is lengthened most when close (100 / 7 = 14) and by nothing when very far behind, so that
    // the spectator can catch up.
    const Case cases[] = {
        {"player in step",                false, 0,    0,   "",          0},
        {"player far ahead",              false, 15,   0,   "",          kPeriod / 10},
        {"player ahead",                  false, 9,    0,   "",          kPeriod / 20},
        {"player behind",                 false, 0,    -11, "",          -(kPeriod / 10)},
        {"player a little behind",        false, 0,    -6,  "",          -(kPeriod / 20)},
        {"ahead wins over behind",        false, 20,   -20, "",          kPeriod / 10},
        {"a divisor of 0 is the default", false, 15,   0,   badDivisors, kPeriod / 10},
        {"a negative divisor too",        false, 0,    -11, badDivisors, -(kPeriod / 10)},
        {"a lengthening of 0 falls through", false, 15, -11, hugeDivisor, -(kPeriod / 10)},
        {"the server's threshold 1",      false, 20,   0,   otherRows,   kPeriod / 5},
        {"the server's threshold 4",      false, 0,    -3,  otherRows,   -(kPeriod / 4)},
        {"spectator close",               true,  0,    0,   "",          kPeriod / 7},
        {"spectator behind",              true,  -200, 0,   "",          kPeriod / 10},
        {"spectator far behind",          true,  -400, 0,   "",          kPeriod / 20},
        {"spectator very far behind",     true,  -600, 0,   "",          0},
        {"a spectator ignores the rows",  true,  -200, 0,   otherRows,   kPeriod / 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(gameDataParseText(c.data.data(), c.data.size()));
        warmUp();
        // The connection and the lag are set only after the warm-up, so exactly one frame is
        // adjusted and the deadline moves by one period plus one adjustment.
        setNetConnectionState(c.spectating, c.spectating);
        netSetFrameLagForTest(c.lag, c.lagB);
        const int64_t deadline = frameDriverState().deadline;
        app.Frame();
        EXPECT_EQ(frameDriverState().deadline, deadline + kPeriod + c.adjustment);
    }
}

// The steps build on each other, so their order matters: each expected score starts from the one
// before.
TEST_F(FrameDriver, SlowFramesRaiseTheScoreAndFastFramesLowerIt) {
    warmUp();
    struct Step {
        int64_t work;
        int     score;
    };
    // Budget 96 ticks: over it the score grows by (elapsed + 96) / 96, at
    // most 12 a frame and at most 240 in all; within it, it drops by 4.
    const Step steps[] = {
        {96, 0}, {97, 2}, {300, 6}, {50, 2}, {50, 0}, {5000, 12},
    };
    for (const Step& s : steps) {
        app.tickWork = s.work;
        app.Frame();
        EXPECT_EQ(app.slowFrameScore, s.score) << s.work;
    }
    // `tickWork` is still 5000 from the last step, so each frame adds 12. 12 + 30 * 12 would be
    // 372; the score stops at 240.
    for (int i = 0; i < 30; ++i)
        app.Frame();
    app.tickWork = 0;
    EXPECT_EQ(app.slowFrameScore, 240);
    EXPECT_TRUE(app.IsRunningSlow());
    app.slowFrameScore = 120;
    EXPECT_FALSE(app.IsRunningSlow());
}

// The score's rows come from the server: extreme values move the score to
// its ends, never around them.
TEST_F(FrameDriver, ExtremeScoreRowsNeitherWrapNorFlipTheScore) {
    struct Case {
        const char* name;
        std::string data;
        int64_t     work;
        int         startScore;
        int         score;
    };
    using tuning_words::rowLine;
    // Taking away -2147483648 from 0 would give 2147483648, one more than an int32 holds. In the
    // second case 7 is all that fits above 2147483640, so the 12 of a very slow frame ends at the
    // top as well. That case also shows that the upper end of 240 moves with the slow limit.
    const Case cases[] = {
        {"the lowest decrement", rowLine(kTuningScoreDecrement, "-2147483648"), 0, 0, 2147483647},
        {"the highest slow limit", rowLine(kTuningSlowLimit, "2147483647"), 5000, 2147483640, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(gameDataParseText(c.data.data(), c.data.size()));
        warmUp();
        // Set after the warm-up, whose fast frames would have lowered the score again.
        app.slowFrameScore = c.startScore;
        app.tickWork = c.work;
        app.Frame();
        EXPECT_EQ(app.slowFrameScore, c.score);
    }
}

// The comparison is strict: a score equal to the limit is not slow. The score is set directly, so
// no frames are needed, and each case's row replaces the limit of the case before.
TEST_F(FrameDriver, RunningSlowMeansTheScoreIsAboveTheServersSlowLimit) {
    struct Case {
        const char* name;
        int         slowLimit;
        int         score;
        bool        slow;
    };
    const Case cases[] = {
        {"default limit, at it", 120, 120, false},
        {"default limit, one above", 120, 121, true},
        {"lower limit, one below", 30, 29, false},
        {"lower limit, at it", 30, 30, false},
        {"lower limit, one above", 30, 31, true},
        {"nothing counted", 30, 0, false},
    };
    for (const Case& c : cases) {
        const std::string data = tuning_words::rowLine(kTuningSlowLimit, std::to_string(c.slowLimit));
        ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
        app.slowFrameScore = c.score;
        EXPECT_EQ(app.IsRunningSlow(), c.slow) << c.name;
    }
}

TEST_F(FrameDriver, AFrameBudgetDivisorOfZeroOrLessIsTheDefault) {
    // Budget frequency / (60 / D + 60): 96 ticks with the default D = 30.
    // 0 and -1 would divide by zero; they are taken as the default.
    for (const char* divisor : {"0", "-1", "30"}) {
        SCOPED_TRACE(divisor);
        SetUp();
        const std::string data = tuning_words::rowLine(kTuningBudgetDivisor, divisor);
        ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
        warmUp();
        // 96 and 97 ticks lie on the two sides of the default budget. A score of 2 after the
        // second frame shows that exactly this budget is in force.
        app.tickWork = 96;
        app.Frame();
        EXPECT_EQ(app.slowFrameScore, 0);
        app.tickWork = 97;
        app.Frame();
        EXPECT_EQ(app.slowFrameScore, 2);
    }
    // Another divisor moves the budget: D = 60 gives frequency / 61.
    SetUp();
    // 60 / 60 + 60 = 61, and 6000 / 61 = 98, so 97 ticks no longer count as slow.
    const std::string data = tuning_words::rowLine(kTuningBudgetDivisor, "60");
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    warmUp();
    app.tickWork = 97;
    app.Frame();
    EXPECT_EQ(app.slowFrameScore, 0) << "97 ticks are within the budget of " << kFrequency / 61;
}

TEST_F(FrameDriver, TheTickGetsSpeedTimesTheStepAndDrawingTheFrameTime) {
    app.speed = 2.0f;
    warmUp();
    const float step = 1.0f / 60.0f;
    // The product is formed in double and rounded once to float, as the driver does it.
    // Multiplying in float could differ in the last bit, and this comparison is exact.
    EXPECT_EQ(app.tickDts.back(), static_cast<float>(2.0 * static_cast<double>(step)));
    // `speed` scales the game's time only; objects are drawn with the plain frame time, so the
    // display does not speed up with the game.
    EXPECT_EQ(app.objectDts.back(), step);
    EXPECT_EQ(app.ticks, 5) << "twice the game time, not twice the ticks";
    EXPECT_FLOAT_EQ(clockGameTime(), 5 * 2 * step);
}

// Time of frames that are not drawn is saved up and given to the next drawn one. A fading menu and
// a waiting emitter measure it, since both simply count down by the time they get.
TEST_F(FrameDriver, LeftOutFramesHandTheirTimeToTheNextDrawnFrame) {
    // A menu fading in shows the time the menu update was given.
    CRecord noRecords;
    setMenuObjectRecordsForTest(&noRecords);
    test_packs::mountMembers({{"data/menus/probe.txt", "MO Probe {\n}\n"}});
    loadMenu("probe.txt", 1.0f);
    ASSERT_EQ(menuList().size(), 1u);
    const CMenuItem* probe = menuList()[0];

    warmUp();
    CParticleEmitter* emitter = waitingEmitter();
    ASSERT_NE(emitter, nullptr);
    // 250 ticks of work end 150 after the deadline, in the second period since it, so two frames
    // are left out.
    app.tickWork = kPeriod * 5 / 2;   // 1.5 periods late: two frames left out
    app.Frame();
    app.tickWork = 0;
    app.Frame();
    app.Frame();
    const float fadeLeft = probe->fadeInLeft;
    const float delayLeft = emitter->startDelay;
    // The first frame to draw again gets its own step and the two saved ones, 3 / 60 of a second
    // in all.
    app.Frame();
    const float step = 1.0f / 60.0f;
    EXPECT_NEAR(fadeLeft - probe->fadeInLeft, 3 * step, 1e-6f);
    // The tolerance is wider than for the fade because floats near 100 lie about 7.6e-6 apart, so
    // the delay cannot be taken down more finely.
    EXPECT_NEAR(delayLeft - emitter->startDelay, 3 * step, 1e-5f) << "the particles get the same time";
    clearParticleEmitters();
    clearMenuList();
    unmountAllPacks();
    menuRecordsResetForTest();
}

// Drawn frames show the chat lines whose tick has come and age the
// floating notices by the frame's time.
TEST_F(FrameDriver, DrawnFramesShowChatAtItsTickAndAgeTheNotices) {
    warmUp();
    chatLogResetForTest();
    floatingNoticesResetForTest();
    // Counted from the present step, because the warm-up has already moved the counter; the line
    // is due in the third frame from here.
    const int due = static_cast<int>(stepCounter) + 3;
    postChatLine(due, "Ann:hi", kChatPrivate, false);
    addNotice(kNoticeStack, "n");
    int frames = 0;
    while (static_cast<int>(stepCounter) < due) {
        // Checked before each frame, so a line shown even one tick early fails here with the
        // number of the frame.
        EXPECT_TRUE(chatWindow(kChatWindowMain).lines.empty()) << "frame " << frames;
        app.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(chatWindow(kChatWindowMain).lines, std::vector<std::string>{"Ann:hi"});
    ASSERT_EQ(floatingNotices().size(), 1u);
    EXPECT_FLOAT_EQ(floatingNotices()[0].age, 3.0f / 60.0f);
    chatLogResetForTest();
    floatingNoticesResetForTest();
}

// The game's checksum is handed to the pump whether or not a match runs; only the "due" answer
// depends on `inMatch`.
TEST_F(FrameDriver, TheNetworkPumpGetsTheTicksChecksumAndWhetherItIsDue) {
    app.checksum = 0xC0FFEEu;
    app.Frame();
    EXPECT_EQ(netPumpLog().lastSendValue, 0xC0FFEEu);
    EXPECT_FALSE(netPumpLog().lastDue);
    app.inMatch = true;
    app.Frame();
    EXPECT_TRUE(netPumpLog().lastDue);
    EXPECT_EQ(netPumpLog().lastSendValue, 0xC0FFEEu);
}

// A placed object that counts its updates and notes its deletion.
struct CCountingObj : public CPhysObj {
    int*  updates;
    bool* deleted;
    // The two pointers lead to locals of the test, so each object must be deleted before the test
    // function returns: the destructor still writes through `deleted`.
    CCountingObj(int* u, bool* d) : CPhysObj(false), updates(u), deleted(d) {}
    ~CCountingObj() override { *deleted = true; }
    void Update(float dt) override {
        ++*updates;
        CPhysObj::Update(dt);
    }
};

// One frame is checked in detail for each service, then four more for the delayed deletion. There
// is no warm-up here, because the totals are compared with exact counts from the first frame on.
TEST_F(FrameDriver, TheTickServicesRunInOrder) {
    int  updates = 0, killedUpdates = 0;
    bool deleted = false, killedDeleted = false;
    auto* live = new CCountingObj(&updates, &deleted);
    auto* killed = new CCountingObj(&killedUpdates, &killedDeleted);
    live->JoinUpdateList(false);
    killed->JoinUpdateList(false);
    // Destroying only marks the object. It stays in memory, and the update walk passes over it
    // until a later deletion pass frees it.
    destroyPlacedObject(killed);

    const int ticksBefore = modelUpdateTicks();
    uiInputTimersResetForTest();
    // Skip frames give the UI update a visible effect without any menu: one update takes the count
    // from 3 to 2.
    addUiSkipFrames(3);   // the UI update only counts these down
    app.Frame();
    // The session's match clock and the placed objects moved once; the dead
    // object is skipped by the walk and waits for its deletion pass.
    EXPECT_FLOAT_EQ(matchTime, 1.0f / 60.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(killedUpdates, 0);
    EXPECT_FALSE(killedDeleted);
    EXPECT_EQ(pads.Log().updates, 1);
    EXPECT_EQ(modelUpdateTicks(), ticksBefore + 1);
    EXPECT_EQ(uiSkipFrames(), 2) << "the UI updated once";
    for (int i = 0; i < 4; ++i) app.Frame();
    EXPECT_TRUE(killedDeleted);
    EXPECT_EQ(updates, 5);
    destroyPlacedObject(live);
    // Runs the deletion at once, so that `live` is gone while `updates` and `deleted` still exist.
    deleteAllPending();
    EXPECT_TRUE(deleted);
}

// The craft's position is used only if the camera follows the game and the position is known; in
// the other cases the listener stays at the view's eye. `engineTickEnd` is called directly, as it
// alone places the listener.
TEST_F(FrameDriver, TheListenerFollowsTheCraftWhenTheCameraFollowsTheGame) {
    app.craft = {1.0f, 2.0f, 3.0f};
    struct Case {
        bool follows;
        bool known;
        Vec3 expected;
    };
    const Case cases[] = {
        {false, true,  getView().eye},
        {true,  false, getView().eye},
        {true,  true,  {1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        app.cameraFollows = c.follows;
        app.craftKnown = c.known;
        engineTickEnd(1.0f / 60.0f);
        const Vec3 l = soundListener();
        EXPECT_EQ(l.x, c.expected.x);
        EXPECT_EQ(l.y, c.expected.y);
        EXPECT_EQ(l.z, c.expected.z);
    }
}

// ---------------------------------------------------------------------------
// Mouse

TEST_F(FrameDriver, MouseEventsReachTheApplicationThroughTheQueue) {
    engineInstallEventHandler();
    setScreenSize(1280, 720);
    setMouseInsideClient(false);
    GameLoopEvent e;
    e.Init(kGameLoopMouse);
    e.w1 = 100;
    e.w2 = 200;
    // An extra button is sent along to show that it is filtered out: only the left button's bit
    // remains in the held mask.
    e.w3 = kMouseButtonLeft | kMouseButtonExtra1;
    postGameLoopEvent(e);
    app.Frame();
    EXPECT_TRUE(mouseInsideClient());
    ASSERT_EQ(app.moves.size(), 1u);
    // The raw callback gets y counted from the bottom, 720 - 200 = 520, and the move since the
    // start position (0, 0) with y turned around as well, hence -200.
    EXPECT_EQ(app.rawMoves[0], (std::vector<int>{100, 520, 100, -200}));
    EXPECT_EQ(mouseButtonsHeld(), 1u) << "the extra buttons are not used";
    // The change mask belongs to one frame. If it stayed set, the next frame would take the same
    // press for a new one.
    EXPECT_EQ(menuMouse().changedButtons, 0u) << "cleared at the end of the frame";
    resetGameLoopEventsForTest();
}

TEST_F(FrameDriver, OnMouseHandsOverMovesAndButtonChanges) {
    setScreenSize(800, 600);
    struct Step {
        bool     left, right, middle;
        int      x, y;
        size_t   moves;          // OnMouseMove calls so far
        uint32_t held;
        uint32_t moveMask;       // changes since the last move
    };
    // Held buttons use bit 1 for left, and right and middle make up the 6. In the fourth step the
    // move clears the 7 gathered so far, then the release of left is noted, leaving 1. The last
    // step has no move, so its two releases are added: 1 | 6 = 7.
    const Step steps[] = {
        {false, false, false, 0,  0,  0, 0, 0},   // nothing changed
        {true,  false, false, 0,  0,  0, 1, 1},   // left down, no move
        {true,  true,  true,  0,  0,  0, 7, 7},   // right and middle down
        {false, true,  true,  10, 20, 1, 6, 1},   // a move clears the mask first
        {false, false, false, 10, 20, 1, 0, 7},
    };
    for (const Step& s : steps) {
        app.OnMouse(s.left, s.right, s.middle, false, false, s.x, s.y);
        EXPECT_EQ(app.moves.size(), s.moves);
        EXPECT_EQ(mouseButtonsHeld(), s.held);
        EXPECT_EQ(menuMouse().changesSeen, s.moveMask);
    }
    // The position changes only once; steps that repeat it report buttons but no move. The flipped
    // y is 600 - 20 = 580.
    ASSERT_EQ(app.rawMoves.size(), 1u);
    EXPECT_EQ(app.rawMoves[0], (std::vector<int>{10, 580, 10, -20}));
    EXPECT_FLOAT_EQ(inputActivityScore(), 1.0f + 6.0f) << "one move, six button changes";
}

// ---------------------------------------------------------------------------
// The engine's data step

TEST_F(FrameDriver, TheDataStepsFirstTimeWorkRunsOnce) {
    struct Case {
        bool sound;
        bool chat;
        bool lighting;
    };
    for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.sound << c.chat << c.lighting);
        // Each case needs a new application, since the second `LoadData` on the same one must not
        // repeat the first-time work.
        CFakeApp fresh;
        soundFrontResetForTest();
        // Set before `LoadData`, which opens the sound output, so the test also runs on a machine
        // without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);   // SDL's silent device that still pulls
        lightingResetForTest();
        CFakeLightingDevice lights;
        fresh.options.soundEnabled = c.sound;
        fresh.options.chatEnabled = c.chat;
        fresh.options.lightingEnabled = c.lighting;
        fresh.LoadData();
        // The second call is what the test is about: the lights must still have been opened once
        // and the contact callbacks registered once.
        fresh.LoadData();
        EXPECT_EQ(soundFrontState().started, c.sound);
        EXPECT_EQ(soundFrontState().outputRunning, c.sound);
        EXPECT_EQ(soundFrontState().commandsOn, c.sound) << "the sound commands answer only with sound on";
        EXPECT_EQ(lights.opened, c.lighting ? 1 : 0) << "the lights are opened with the switch on, once";
        EXPECT_EQ(lightingState().available, c.lighting);
        // The symbol says the opposite of the option: it is 1 when chat is switched off.
        EXPECT_EQ(symGetInt("_NoChat_"), c.chat ? 0 : 1);
        EXPECT_EQ(fresh.contactRegistrations, 1);
    }
}

// ---------------------------------------------------------------------------
// Conditions

TEST_F(FrameDriver, EngineConditionsAnswerTheirThreeWords) {
    struct Case {
        const char* word;
        uint32_t    flags;
        bool        freeCam;
        bool        answered;
        bool        value;
    };
    const Case cases[] = {
        {"isNetGame",  kSessionNetGame, false, true,  true},
        {"ISNETGAME",  0,               false, true,  false},
        {"notNetGame", 0,               false, true,  true},
        {"notNetGame", kSessionNetGame, false, true,  false},
        {"isFreeCam",  0,               true,  true,  true},
        {"isFreeCam",  0,               false, true,  false},
        {"isTutorial", 0,               false, false, false},
    };
    for (const Case& c : cases) {
        setSessionFlags(c.flags);
        setFreeCam(c.freeCam);
        // Starts as the opposite of the expected answer, so a condition that reports success
        // without writing `value` fails. For a word the engine does not know, only the false
        // return matters and the value is not looked at.
        bool value = !c.value;
        const bool answered = app.CheckEngineCondition(nameHashNoCase(c.word), value);
        EXPECT_EQ(answered, c.answered) << c.word;
        if (c.answered) {
            EXPECT_EQ(value, c.value) << c.word;
        }
    }
    // The free camera setting is not part of `SetUp`, so it is put back here for the tests that
    // follow.
    setFreeCam(false);
}

// The comparison ignores case, needs the same length and lets "?" match any character, so
// "andr?id" is taken for android while "androids" is not. An empty name and null are both answered
// with true.
TEST_F(FrameDriver, OnlyAndroidIsAnotherPlatform) {
    const struct { const char* name; bool platform; } cases[] = {
        {"android", false}, {"ANDROID", false}, {"andr?id", false},
        {"androids", true}, {"pc", true}, {"", true}, {nullptr, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.IsPlatform(c.name), c.platform) << (c.name ? c.name : "(null)");
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(FrameDriver, TickmultSetsTheSpeedOnlyWithAValue) {
    consoleExecute("tickmult 2.5");
    EXPECT_EQ(app.speed, 2.5f);
    // Without a value the command must leave the speed alone; reading a missing value as 0 would
    // stop the game's time.
    consoleExecute("tickmult");
    EXPECT_EQ(app.speed, 2.5f);
}

// When not spectating, the command is ignored without a report. While spectating, a missing value
// is ignored silently too, and only an unknown word with enough tokens is reported.
TEST_F(FrameDriver, SpecActsOnlyWhileSpectating) {
    struct Case {
        const char* line;
        bool        spectating;
        int         fastForward;
        int         noDraw;
        bool        noWait;
        bool        reported;
    };
    const Case cases[] = {
        {"spec fnowait 100", false, 0,   0, false, false},
        {"spec fnowait 100", true,  100, 0, false, false},
        {"spec fnodraw 5",   true,  0,   5, false, false},
        {"spec nowait true", true,  0,   0, true,  false},
        {"spec nowait",      true,  0,   0, false, false},   // too few tokens
        {"spec other 1",     true,  0,   0, false, true},
    };
    for (const Case& c : cases) {
        // Undoes the settings of the case before, so each row shows the effect of its own line
        // only.
        app.ClearFrameSkips();
        clearConsoleReports();
        setNetConnectionState(c.spectating, c.spectating);
        consoleExecute(c.line);
        EXPECT_EQ(app.fastForwardFrames, c.fastForward) << c.line;
        EXPECT_EQ(app.noDrawFrames, c.noDraw) << c.line;
        EXPECT_EQ(app.noWait, c.noWait) << c.line;
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << c.line;
    }
}

// The same words as for `spec`, plus `toggleNoWait`, but tied to a running replay. The first
// command is given before the replay is installed and must change nothing.
TEST_F(FrameDriver, ReplayActsOnlyWhileAReplayPlays) {
    consoleExecute("replay toggleNoWait");
    EXPECT_FALSE(app.noWait) << "no replay plays";

    // A recorded game is played back.
    CTestSessionReplay                replay;
    // Holds the replay installed for the rest of the test. It is declared after `replay` and so
    // destroyed before it, which keeps the installed pointer valid for as long as it is in use.
    CInstalledForTest<ISessionReplay> installed(installSessionReplay, &replay);
    replay.playing = true;

    consoleExecute("replay toggleNoWait");
    EXPECT_TRUE(app.noWait);
    consoleExecute("replay toggleNoWait");
    EXPECT_FALSE(app.noWait) << "twice restores pacing";

    consoleExecute("replay fnowait");
    EXPECT_EQ(app.fastForwardFrames, 0) << "needs its count";
    consoleExecute("replay fnowait 100");
    EXPECT_EQ(app.fastForwardFrames, 100);
    consoleExecute("replay fnodraw 7");
    EXPECT_EQ(app.noDrawFrames, 7);
    consoleExecute("replay nowait 1");
    EXPECT_TRUE(app.noWait);
    clearConsoleReports();
    consoleExecute("replay rewind");
    EXPECT_GT(consoleReportCount(), 0);

    // Clears all three settings together, whichever command set them; `SetUp` relies on this
    // between cases.
    app.ClearFrameSkips();
    EXPECT_EQ(app.fastForwardFrames, 0);
    EXPECT_EQ(app.noDrawFrames, 0);
    EXPECT_FALSE(app.noWait);
}

// Follows the command through to the driver: 100 frames pass with the counter standing still, and
// the count is used up exactly, so the next frame would be paced again.
TEST_F(FrameDriver, SpecFnowaitLetsThatManyFramesRunUnpaced) {
    warmUp();
    setNetConnectionState(true, true);
    consoleExecute("spec fnowait 100");
    const int64_t before = perfTicks();
    for (int i = 0; i < 100; ++i)
        app.Frame();
    EXPECT_EQ(perfTicks(), before);
    EXPECT_EQ(app.fastForwardFrames, 0);
}

}  // namespace
