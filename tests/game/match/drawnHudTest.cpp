// The player's HUD over the arena, as the program shows it: the game runs in
// this process through the program's own start-up in a desktop window on a
// private X server at 640 x 360. Once the arena plays, the view is fixed by
// the free camera and a screenshot is taken with the HUD ("hudMain.txt",
// which the map load chose for the local player) and an empty event feed;
// then the HUD is switched off as "Toggle Game UI" does, a scripted event
// enters the feed, and once it has slid in a second screenshot is taken.
// Where the HUD's clocks, status panel, craft panel and map lie, and where
// the feed's newest row lies, the two differ; elsewhere the arena looks
// alike. Without
// a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/hudServices.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int kWidth        = 640;
constexpr int kHeight       = 360;
constexpr int kSettleFrames = 30;    // the fixed view before the first shot
constexpr int kFeedFrames   = 40;    // an event's row has slid in and shows fully

struct SRun : program_window::SRunEnd {
    int         ticks = 0;
    uint32_t    fixedStart = 0;
    uint32_t    shownFrame = 0;
    uint32_t    hiddenFrame = 0;
    uint32_t    hiddenShotFrame = 0;
    std::string shown, hidden;
    bool        hudLoaded = false;       // "hudMain" chosen by the map load
    int         hudRoots = 0;            // its roots in the menu list
    bool        hudGone = false;         // no root left after the switch
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

int hudRoots() {
    int roots = 0;
    for (const CMenuItem* root : menuList())
        roots += root->menuFileName == "hudMain.txt" ? 1 : 0;
    return roots;
}

// Runs at the end of every tick (it queues itself again).
void drawnHudStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    const bool playing = program_window::arenaMatchPlaying();
    if (program_window::keepWaitingForArena(!playing, run.ticks, "drawnHudStep", finish)) return;
    const uint32_t building = renderer::stats().frame;
    if (run.fixedStart == 0) {
        program_window::fixArenaFreeCamera();
        run.fixedStart = building;
        run.hudLoaded = isMenuLoaded("hudMain");
        run.hudRoots = hudRoots();
        eventFeedClear();
    } else if (run.shownFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kSettleFrames)) {
            renderer::saveScreenShot(run.shown.c_str());
            run.shownFrame = building;
        }
    } else if (run.hiddenFrame == 0) {
        if (building > run.shownFrame + 1) {
            hudSwitchMenu();
            run.hudGone = hudRoots() == 0;
            consoleExecute("varn addEvent 6 \"The east outpost has fallen to the enemy\" Feed_NoSuchKey");
            run.hiddenFrame = building;
        }
    } else if (run.hiddenShotFrame == 0) {
        if (building - run.hiddenFrame >= static_cast<uint32_t>(kFeedFrames)) {
            renderer::saveScreenShot(run.hidden.c_str());
            run.hiddenShotFrame = building;
        }
    } else if (building > run.hiddenShotFrame) {
        // The shot is written when its frame is done: the window stays
        // open until then, however many ticks a slow frame runs.
        finish("");
        return;
    }
    consoleQueue("drawnHudStep");
}

CConsoleRegistrar g_stepReg("drawnHudStep", drawnHudStep, false, "drawnHudStep: the drawn HUD test's probe",
                            ConsoleGate::localOnly);

// Pixels of the box (canvas pixels of 1920 x 1080) that differ between the
// two shots by more than a little.
int differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int w, int h, int left, int top, int right,
              int bottom) {
    const float sx = static_cast<float>(w) / 1920.0f;
    const float sy = static_cast<float>(h) / 1080.0f;
    int count = 0;
    for (int y = std::max(0, static_cast<int>(top * sy)); y < std::min(h, static_cast<int>(bottom * sy)); ++y)
        for (int x = std::max(0, static_cast<int>(left * sx)); x < std::min(w, static_cast<int>(right * sx)); ++x) {
            const Rgb& p = a[static_cast<size_t>(y) * w + x];
            const Rgb& q = b[static_cast<size_t>(y) * w + x];
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 48) ++count;
        }
    return count;
}

int areaOf(int w, int h, int left, int top, int right, int bottom) {
    return static_cast<int>((right - left) * (w / 1920.0f)) * static_cast<int>((bottom - top) * (h / 1080.0f));
}

class DrawnHud : public program_window::ProgramWindowTest {
protected:
    DrawnHud() : ProgramWindowTest("drawnHud") {}
    void TearDown() override {
        g_run = nullptr;
        ProgramWindowTest::TearDown();
    }
};

TEST_F(DrawnHud, TheMainHudIsDrawnOverTheArena) {
    SRun run;
    run.shown = scratch_ + "/hud.png";
    run.hidden = scratch_ + "/nohud.png";
    g_run = &run;
    consoleQueue("drawnHudStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");
    EXPECT_TRUE(run.hudLoaded);
    EXPECT_EQ(run.hudRoots, 7)
        << "the clock, the quarter clock, the status panel, the craft and its cargo, the map and the frame rate";
    EXPECT_TRUE(run.hudGone) << "Toggle Game UI took the HUD away";

    int w = 0, h = 0;
    const std::vector<Rgb> shown = loadShot(run.shown, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const std::vector<Rgb> hidden = loadShot(run.hidden, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);

    // The status panel (bottom right, 384 x 304), the clock (top centre,
    // 256 x 80) with the quarter clock beside it (192 x 80) and the craft's
    // panel (bottom centre, 448 x 120) are drawn where the second shot shows
    // the arena.
    const int status = differing(shown, hidden, w, h, 1512, 696, 1896, 1000);
    EXPECT_GT(status, areaOf(w, h, 1512, 696, 1896, 1000) / 3) << "the status panel";
    const int clock = differing(shown, hidden, w, h, 832, 16, 1088, 96);
    EXPECT_GT(clock, areaOf(w, h, 832, 16, 1088, 96) / 3) << "the clock";
    const int quarter = differing(shown, hidden, w, h, 1104, 16, 1296, 96);
    EXPECT_GT(quarter, areaOf(w, h, 1104, 16, 1296, 96) / 3) << "the quarter clock";
    const int craft = differing(shown, hidden, w, h, 736, 936, 1184, 1056);
    EXPECT_GT(craft, areaOf(w, h, 736, 936, 1184, 1056) / 3) << "the craft's hull, fuel and experience";
    // The map (bottom left, 320 x 320).
    const int map = differing(shown, hidden, w, h, 24, 736, 344, 1056);
    EXPECT_GT(map, areaOf(w, h, 24, 736, 344, 1056) / 3) << "the map";
    // The feed's newest row (right-aligned 20 from the right edge, its line
    // 210 below the top and the text hanging below it) shows only in the
    // second shot.
    const int feed = differing(shown, hidden, w, h, 1200, 205, 1900, 250);
    EXPECT_GT(feed, areaOf(w, h, 1200, 205, 1900, 250) / 10) << "the event feed";
    // Below the HUD the arena is the same view.
    const int middle = differing(shown, hidden, w, h, 640, 600, 1280, 900);
    EXPECT_LT(middle, areaOf(w, h, 640, 600, 1280, 900) / 4) << "the arena between the shots";
}

}  // namespace
