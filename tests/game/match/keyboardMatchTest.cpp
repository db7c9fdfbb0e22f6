// The arena played with the keyboard: key presses pushed into the null
// window the way the desktop delivers them take the human's craft off, fly
// it, fire, land it again and order a unit; all of it reaches the match
// only as the local player's command records, and the recorded replay
// plays back with the checksum of every tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/playerCommand.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

// Key positions (USB usage ids) of the shipped default keys.
constexpr int kScanF = kScanA + 5;   // "Transform&Command"
constexpr int kScanW = kScanA + 22;  // "Move Up"
constexpr int kScanD = kScanA + 3;   // "Move Right"
constexpr int kScanL = kScanA + 11;  // "Face Right": the aim pushed far, so the craft fires

struct Hold {
    int from;
    int to;        // ticks [from, to)
    int scancode;
};

const Hold kScript[] = {
    {20, 200, kScanW},     // walk
    {240, 246, kScanF},    // take off
    {260, 420, kScanW},    // fly
    {260, 420, kScanD},
    {300, 360, kScanL},    // fire
    {450, 456, kScanF},    // land
    {480, 486, kScan1},    // order the unit of army slot 0
};
constexpr int kTicks = 560;

class KeyboardMatch : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        setGameLoopEventHandler(nullptr);
        clearKeyStates();
        std::error_code ec;
        fs::remove_all(replayFolder(), ec);
        ShippedMapTest::TearDown();
    }

    // The shipped arena started for one ticked frame with the window's key
    // events reaching the game, army slot 0 holding the unit the settings
    // screen would have chosen; `recorded` gets that frame's checksum.
    void StartArena(std::vector<uint32_t>& recorded) {
        ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
        registerPlayerNetHandlers();
        engineInstallEventHandler();
        symSet("ArmySlot0Custom0", "Infantry");
        SSimBenchConfig config;
        config.mapName = "Arena.lvl";
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, recorded, error)) << error;
    }
};

TEST_F(KeyboardMatch, KeysFlyTheArenaCraftAndTheReplayPlaysThemBack) {
    std::vector<uint32_t> recorded;
    ASSERT_NO_FATAL_FAILURE(StartArena(recorded));
    ASSERT_TRUE(playerExists(0));
    CPlayer& human = *playerAt(0);
    ASSERT_FALSE(human.computerPlayer);
    ASSERT_NE(human.craft, nullptr);
    EXPECT_EQ(getKeySlot(), 0) << "the level clear gives the keyboard to the local player";

    CNullWindow window("keys", OsRect{0, 0, 1280, 720}, false);
    const Vec3 start = human.craft->Position();
    const int startForm = human.craft->flying;
    bool fired = false;
    bool formChanged = false;
    bool built = false;
    const std::vector<uint32_t> played = runFrames(kTicks - 1, [&](size_t ran) {
        const int tick = static_cast<int>(ran) + 1;
        for (const Hold& h : kScript) {
            if (tick != h.from && tick != h.to)
                continue;
            OsWindowEvent e;
            e.kind = tick == h.from ? OsEventKind::keyDown : OsEventKind::keyUp;
            e.scancode = h.scancode;
            window.PushEvent(e);
        }
        OsWindowEvent e;
        while (window.PollEvent(e))
            gameWindowProc(e);
        fired = fired || human.control[0].fireHeld != 0;
        formChanged = formChanged || human.craft->flying != startForm;
        built = built || !human.buildQueue.empty();
    });
    recorded.insert(recorded.end(), played.begin(), played.end());
    ASSERT_EQ(static_cast<int>(recorded.size()), kTicks);
    EXPECT_GT(vec3GroundDistSq(human.craft->Position(), start), 4.0f * 4.0f) << "the keys flew the craft";
    EXPECT_TRUE(fired);
    EXPECT_TRUE(formChanged) << "it took off";
    EXPECT_EQ(human.craft->flying, startForm) << "and landed again";
    EXPECT_TRUE(built) << "the build key ordered a unit: " << lastConsoleReport();

    const std::string replay = replayFilePath();
    ASSERT_FALSE(replay.empty());
    clearKeyStates();
    clearReplayCommandCounters();
    consoleExecute(("loadmap " + fs::path(replay).stem().string() + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    const std::vector<uint32_t> playback = runFrames(recorded.size());
    ASSERT_EQ(playback.size(), recorded.size());
    for (size_t tick = 0; tick < recorded.size(); ++tick)
        ASSERT_EQ(playback[tick], recorded[tick]) << "playback parts from the recording at tick " << tick + 1;
    EXPECT_GT(replayCommandCount(kCmdMoveStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdAimStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdFireOn), 0u);
    EXPECT_GE(replayCommandCount(kCmdTransform), 2u);
    EXPECT_GE(replayCommandCount(kCmdBuild), 1u);
}

// A key tapped so quickly that its press and release reach the same frame
// still acts: the action counts as pressed for the next tick and released
// after it. Each tap here goes through the window's event path.
TEST_F(KeyboardMatch, AKeyTappedWithinOneFrameActsOnce) {
    std::vector<uint32_t> recorded;
    ASSERT_NO_FATAL_FAILURE(StartArena(recorded));
    CPlayer& human = *playerAt(0);
    ASSERT_NE(human.craft, nullptr);

    CNullWindow window("taps", OsRect{0, 0, 1280, 720}, false);
    const struct {
        int tick;
        int scancode;
    } taps[] = {{20, kScan1}, {60, kScanF}};
    const int startForm = human.craft->flying;
    size_t builds = 0;
    int formChanges = 0;
    int lastForm = startForm;
    runFrames(200, [&](size_t ran) {
        for (const auto& tap : taps) {
            if (static_cast<int>(ran) + 1 != tap.tick)
                continue;
            for (const OsEventKind kind : {OsEventKind::keyDown, OsEventKind::keyUp}) {
                OsWindowEvent e;
                e.kind = kind;
                e.scancode = tap.scancode;
                window.PushEvent(e);
            }
        }
        OsWindowEvent e;
        while (window.PollEvent(e))
            gameWindowProc(e);
        builds = std::max(builds, human.buildQueue.size());
        if (human.craft->flying != lastForm) {
            lastForm = human.craft->flying;
            ++formChanges;
        }
    });
    EXPECT_EQ(builds, 1u) << "the tapped build key ordered one unit: " << lastConsoleReport();
    EXPECT_NE(human.craft->flying, startForm) << "the tapped transform key changed the form";
    EXPECT_EQ(formChanges, 1) << "once";
    EXPECT_EQ(getPlayerBindingBits(0), 0u) << "nothing stays held";
}

}  // namespace
