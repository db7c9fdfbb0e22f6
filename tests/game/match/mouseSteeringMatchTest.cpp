// The arena played with the mouse: a scripted pointer transforms the
// human's craft (a right click on it), aims and fires toward the pointer
// (left button), holds its special (right button) and hovers units.
// All of it reaches the match as the local player's commands and injected
// actions, so two runs of the script agree tick for tick, the recorded
// replay plays back with the same checksums without any pointer, and the
// order-hover stamps written on every unit change nothing the checksum
// reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/mouseSteering.h"
#include "game/match/playerCommand.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/playerNet.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTicks     = 600;
// (The pre-game countdown takes the first 180 ticks.)
constexpr int kTakeOff   = 200;   // the right button pressed on the own craft here ...
constexpr int kTakeOffTo = 201;   // ... and let go at once (a flying craft transforms
constexpr int kOnCraftTo = 204;   // on the release: the pointer stays on it till here)
constexpr int kSteerFrom = 240;   // the left button held from here ...
constexpr int kSteerTo   = 450;   // ... to here
constexpr int kFireFrom  = 480;   // the right button held from here ...
constexpr int kFireTo    = 520;   // ... to here

struct SRun {
    std::vector<uint32_t> checksums;
    std::string           replay;
    bool                  transformed = false;   // the craft changed its form
    bool                  fired = false;    // its guns fired
    int                   hovers = 0;       // ticks the pointer lay on a unit
};

class MouseSteeringMatch : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        mouseSteerResetForTest();
        menuMouseResetForTest();
        inputActionsResetForTest();
        initPlayerInputActions();
        std::error_code ec;
        fs::remove_all(replayFolder(), ec);
        ShippedMapTest::TearDown();
    }

    // The first listed unit of another slot, or none.
    static CUnit* someUnit() {
        for (int slot = 1; slot < kUnitListCount; ++slot)
            if (unitListSize(slot) > 0)
                return unitListAt(slot, 0);
        return nullptr;
    }

    void play(bool stampEveryUnit, SRun& out) {
        mouseSteerResetForTest();
        menuMouseResetForTest();
        setInputUsingMouseKeyboard(true);
        SSimBenchConfig config;
        config.mapName = "Arena.lvl";
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        ASSERT_TRUE(playerExists(0));
        CPlayer& human = *playerAt(0);
        ASSERT_FALSE(human.computerPlayer);
        ASSERT_NE(human.craft, nullptr);
        const int startForm = human.craft->flying;

        const std::vector<uint32_t> more = runFrames(kTicks - 1, [&](size_t ran) {
            const int tick = static_cast<int>(ran) + 2;
            const CVarnTitan* craft = human.GetActiveCraft();
            SSelectionRingState& pointer = selectionRingState();
            // The pointer circles 12 units round the craft; every 50 ticks it
            // lies on a unit for 20 ticks.
            const float a = 0.01f * static_cast<float>(tick);
            const Vec3 at = craft != nullptr ? craft->Position() : Vec3{0.0f, 0.0f, 0.0f};
            pointer.overGround = true;
            pointer.groundPoint = Vec3{at.x + 12.0f * mCos(a), at.y + 12.0f * mSin(a), 0.0f};
            pointer.pointerObject = tick % 50 < 20 ? someUnit() : nullptr;
            if (tick >= kTakeOff && tick < kOnCraftTo)
                pointer.pointerObject = human.craft.Get();
            else if (pointer.pointerObject != nullptr)
                ++out.hovers;
            setMenuMouseButton(0, tick >= kSteerFrom && tick < kSteerTo ? 0 : 1);
            const bool right = (tick >= kTakeOff && tick < kTakeOffTo) || (tick >= kFireFrom && tick < kFireTo);
            setMenuMouseButton(2, right ? 0 : 1);
            out.transformed = out.transformed || human.craft->flying != startForm;
            out.fired = out.fired || human.control[0].fireHeld != 0;
            if (stampEveryUnit)
                for (int slot = 0; slot < kUnitListCount; ++slot)
                    for (int i = 0; i < unitListSize(slot); ++i)
                        markUnitOrderHovered(*unitListAt(slot, i), stepCounter);
        });
        out.checksums.insert(out.checksums.end(), more.begin(), more.end());
        out.replay = replayFilePath();
        selectionRingState() = SSelectionRingState();
        menuMouseResetForTest();
    }
};

TEST_F(MouseSteeringMatch, ThePointerSteersAlikeTwiceAndTheReplayNeedsNoPointer) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ASSERT_TRUE(loadInputActions(kBindingsFile));
    initPlayerInputActions();
    registerPlayerNetHandlers();

    SRun first;
    ASSERT_NO_FATAL_FAILURE(play(false, first));
    ASSERT_EQ(static_cast<int>(first.checksums.size()), kTicks);
    EXPECT_TRUE(first.transformed) << "a right click on the craft transformed it";
    EXPECT_TRUE(first.fired) << "the left button fired toward the pointer";
    EXPECT_GT(first.hovers, 0) << "the pointer lay on units";

    SRun second;
    ASSERT_NO_FATAL_FAILURE(play(true, second));
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick])
            << "the run with every unit stamped as hovered parts at tick " << tick + 1;

    // The first run's replay, without any pointer.
    ASSERT_FALSE(first.replay.empty());
    clearReplayCommandCounters();
    consoleExecute(("loadmap " + fs::path(first.replay).stem().string() + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    const std::vector<uint32_t> playback = runFrames(first.checksums.size());
    ASSERT_EQ(playback.size(), first.checksums.size());
    for (size_t tick = 0; tick < playback.size(); ++tick)
        ASSERT_EQ(playback[tick], first.checksums[tick]) << "playback parts from the recording at tick " << tick + 1;
    EXPECT_GT(replayCommandCount(kCmdAimStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdHoverTarget), 0u);
}

}  // namespace
