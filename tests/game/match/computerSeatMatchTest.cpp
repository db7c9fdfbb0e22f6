// The computer seat of the shipped map flies a real craft through its
// commands: it leaves its start, aims and fires, the same in two runs and
// in both replays; and a human's input, recorded to a replay, plays back
// with the checksum of every tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/playerNet.h"
#include "game/units/outpost.h"
#include "tests/game/match/matchTestUtil.h"

// The crafts move only once the intake turns sticks and actions into
// control events (`LocalInputToCommands`) and the craft's input step runs
// them (`ProcessInputEvents`); until both are built these tests stay off.

namespace {

namespace fs = std::filesystem;

constexpr int kComputerSlot = 1;   // the map's computer start

// What the computer seat did, seen whenever its step takes a command.
struct SSeatWatch {
    int   moves = 0;
    int   aims = 0;
    int   fires = 0;
    float farthestSq = 0.0f;   // ground distance of its craft from its start, squared
    bool  aimed = false;       // its craft's aim stick was active
    bool  fired = false;       // its craft's fire button was down
    bool  waitedAtBase = false;   // a finished build waited at the front of its queue
    bool  recharged = false;      // its craft was ever marked recharging at its base
};

void watchSeat(int slot, const CPlayerCommand& command, void* context) {
    if (slot != kComputerSlot)
        return;
    auto* watch = static_cast<SSeatWatch*>(context);
    watch->moves += command.type == kCmdAiMoveToward ? 1 : 0;
    watch->aims += command.type == kCmdAiAimToward ? 1 : 0;
    watch->fires += command.type == kCmdAiFire ? 1 : 0;
    const CPlayer& player = *playerAt(slot);
    if (const CVarnTitan* craft = player.craft) {
        const float d = vec3GroundDistSq(craft->Position(), player.aiStartPosition);
        if (d > watch->farthestSq)
            watch->farthestSq = d;
    }
    watch->aimed = watch->aimed || player.control[0].aimActive != 0;
    watch->fired = watch->fired || player.control[0].fireHeld != 0;
    watch->waitedAtBase = watch->waitedAtBase ||
                          (!player.buildQueue.empty() && player.buildQueue.front().remaining <= 0.0f);
    watch->recharged = watch->recharged || player.control[0].rechargeTicks > 0;
}

// Slot 0 holds the default key of every action in `actions` and releases
// the others', as the keyboard would.
void holdActionKeys(uint64_t actions) {
    for (const EPlayerAction action : {kActTransformAndCommand, kActMoveLeft}) {
        const int key = inputAction(playerActionBit(action))->keys[0];
        const bool held = (actions & playerActionMask(action)) != 0;
        if (held != isKeyDown(0, key))
            setKeyState(0, key, !held);
    }
}

class ComputerSeatMatch : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        setAICommandObserver(nullptr, nullptr);
        clearKeyStates();
        setPadBackEnd(nullptr);
        resetPads();
        setInputUsingMouseKeyboard(true);
        std::error_code ec;
        fs::remove_all(replayFolder(), ec);
        // The message handlers a test registered, as the program's start
        // does, go with it: left in place, the local player's commands come
        // back through the loop in later tests and overrule what a bench
        // sets on the craft itself (the fire button).
        netClient().ResetHandlerTable();
        ShippedMapTest::TearDown();
    }
};

// The human of slot 0 waits near the computer's fortress: the computer
// seat comes to duel it.
TEST_F(ComputerSeatMatch, TheComputerSeatFliesAimsAndFiresTheSameInEveryRun) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSeatWatch watch;
    setAICommandObserver(watchSeat, &watch);
    SSimBenchConfig config;   // Simple.lvl with the computer player it places
    config.ticks = 1800;
    config.afterLoad = [] {
        CVarnTitan* human = playerAt(0)->craft;
        ASSERT_NE(human, nullptr);
        Matrix4 m = human->worldMatrix;
        m.m[12] = 30.0f;   // the computer's fortress stands at (52, 0)
        m.m[13] = 6.0f;
        human->SetTransform(m);
    };
    SMatchBenchResult result;
    std::string error;
    ASSERT_TRUE(matchBenchRun(app, config, result, error)) << error;
    ASSERT_TRUE(playerExists(kComputerSlot));
    ASSERT_TRUE(playerAt(kComputerSlot)->computerPlayer);
    EXPECT_TRUE(result.Agree()) << "runs " << result.runsPart << ", file " << result.filePart << ", memory "
                                << result.memoryPart;

    EXPECT_GT(watch.moves, 0);
    EXPECT_GT(watch.aims, 0);
    EXPECT_GT(watch.fires, 0);
    EXPECT_TRUE(watch.aimed);
    EXPECT_TRUE(watch.fired);
    // A seat with finished units collects them at its base, recharging
    // there; otherwise its craft flies away from its start.
    if (watch.waitedAtBase) {
        EXPECT_TRUE(watch.recharged) << "it waited at its base without recharging";
    } else {
        EXPECT_GT(watch.farthestSq, 10.0f * 10.0f) << "its craft flew away from its start";
    }
}

// The headless match of the shipped data: the computer seat's craft does
// not stay where the map put it.
TEST_F(ComputerSeatMatch, InTheShippedMatchTheComputerSeatsCraftMoves) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 10800;   // its three minutes
    std::vector<uint32_t> checksums;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    ASSERT_TRUE(playerExists(kComputerSlot));
    const CPlayer& computer = *playerAt(kComputerSlot);
    ASSERT_NE(computer.craft, nullptr);
    EXPECT_EQ(computer.aiCraftName, "FighterA");
    EXPECT_GT(vec3GroundDistSq(computer.craft->Position(), computer.aiStartPosition), 2.0f * 2.0f);
}

// A human's input script: the pad's sticks and the keys of slot 0, tick by
// tick. Recorded, then played back from the replay: the same checksum at
// every tick, and the commands the input gave were in the replay.
TEST_F(ComputerSeatMatch, AHumanInputScriptPlaysBackFromItsReplayWithTheSameChecksums) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    // The run's start registers the message handlers; the client's own
    // commands come back through them.
    registerPlayerNetHandlers();
    struct Step {
        int      from;
        int      to;        // ticks [from, to)
        int16_t  lx, ly;    // move stick
        int16_t  rx, ry;    // aim stick (pushed far: fire)
        uint64_t keys;
    };
    const Step script[] = {
        {20, 200, 0, 32767, 0, 0, 0},
        {150, 320, 20000, 20000, 32767, 0, 0},
        {340, 350, 0, 0, 0, 0, playerActionMask(kActTransformAndCommand)},
        {400, 520, 0, 0, 0, 0, playerActionMask(kActMoveLeft)},
        {560, 570, 0, 0, 0, 0, playerActionMask(kActTransformAndCommand)},
    };
    constexpr int kTicks = 720;

    SSimBenchConfig config;
    config.ticks = 1;   // the map loaded and its first tick run
    std::vector<uint32_t> recorded;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, recorded, error)) << error;
    const Vec3 start = playerAt(0)->craft->Position();
    // The sticks come from a pad (its y points down), read in pad mode.
    CNullPads pads;
    setPadBackEnd(&pads);
    setInputUsingMouseKeyboard(false);
    auto down = [](int16_t up) { return static_cast<int16_t>(-up); };
    const std::vector<uint32_t> scripted = runFrames(kTicks - 1, [&](size_t ran) {
        const int tick = static_cast<int>(ran) + 1;
        SStick move, aim;
        uint64_t keys = 0;
        for (const Step& s : script) {
            if (tick < s.from || tick >= s.to)
                continue;
            if (s.lx != 0 || s.ly != 0)
                move = {s.lx, s.ly};
            if (s.rx != 0 || s.ry != 0)
                aim = {s.rx, s.ry};
            keys |= s.keys;
        }
        OsPadState pad;
        pad.axes[kOsPadLeftX] = move.x;
        pad.axes[kOsPadLeftY] = down(move.y);
        pad.axes[kOsPadRightX] = aim.x;
        pad.axes[kOsPadRightY] = down(aim.y);
        pads.Set(0, pad);
        holdActionKeys(keys);
    });
    recorded.insert(recorded.end(), scripted.begin(), scripted.end());
    pads.Disconnect(0);
    clearKeyStates();
    ASSERT_EQ(static_cast<int>(recorded.size()), kTicks);
    EXPECT_GT(vec3GroundDistSq(playerAt(0)->craft->Position(), start), 4.0f) << "the input flew the craft";

    const std::string replay = replayFilePath();
    ASSERT_FALSE(replay.empty());
    clearReplayCommandCounters();
    consoleExecute(("loadmap " + fs::path(replay).stem().string() + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    const std::vector<uint32_t> played = runFrames(recorded.size());
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t tick = 0; tick < recorded.size(); ++tick)
        ASSERT_EQ(played[tick], recorded[tick]) << "playback parts from the recording at tick " << tick + 1;
    EXPECT_GT(replayCommandCount(kCmdMoveStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdAimStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdFireOn), 0u);
    EXPECT_GT(replayCommandCount(kCmdTransform), 0u);
}

}  // namespace

namespace {

// The game's arena as a player meets it: slot 0 a human seat that gives no
// input at all, slot 1 the computer. The computer plays as it does against
// a computer seat: it takes an outpost and destroys the idle side's
// fortress well inside twenty minutes of match time.
TEST_F(ComputerSeatMatch, AgainstAnIdleHumanTheComputerTakesOutpostsAndWinsInTwentyMinutes) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.mapName = "Arena.lvl";
    config.ticks = 1;
    std::string error;
    std::vector<uint32_t> checksums;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    ASSERT_TRUE(playerExists(0));
    ASSERT_EQ(playerAt(0)->aiController, nullptr) << "slot 0 is the human's";
    ASSERT_TRUE(playerExists(kComputerSlot));
    ASSERT_NE(playerAt(kComputerSlot)->aiController, nullptr);
    const int computerTeam = playerAt(kComputerSlot)->team;

    bool tookAnOutpost = false;
    for (int tick = 1; tick < kArenaBenchTickLimit && !matchOver; ++tick) {
        ASSERT_EQ(runFrames(1).size(), 1u) << "tick " << tick;
        for (int i = 0; i < outpostCount() && !tookAnOutpost; ++i)
            tookAnOutpost = outpostAt(i)->team == computerTeam;
    }
    ASSERT_TRUE(matchOver) << "no side won within twenty minutes of match time (" << matchTime << " s)";
    EXPECT_LE(matchTime, 20.0f * 60.0f);
    EXPECT_EQ(matchClockState().winnerTeam, computerTeam) << "the computer won";
    EXPECT_TRUE(tookAnOutpost) << "the computer took an outpost on the way";
    EXPECT_EQ(playerAt(0)->aiController, nullptr) << "the human's seat stayed the human's";
}

}  // namespace
