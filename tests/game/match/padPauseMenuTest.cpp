// The pad's pause menu and the input pause, in the arena drawn in a window
// on a private X server through the program's own start-up. The local
// player's pad is a scripted one (the null pad back end, installed before
// the start-up so that the program keeps it). Once the arena plays, the
// pad switches to pad mode and presses Start: the game's controller
// bindings pause the game and show the pause menu over the arena; B closes
// it and the game runs on. Then, with "playerinputpause 1", the move key
// is held and the craft stays where it was; after "playerinputpause 0" the
// same key moves it. Without a display the case skips.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/player/player.h"
#include "tests/support/programWindowTest.h"

namespace {

constexpr int kHold          = 60;      // ticks the move key is held
// The script, in probe ticks from the arena's start.
constexpr int kStartDown = 10, kStartUp = 13, kMenuCheck = 30;
constexpr int kBDown = 40, kBUp = 43, kClosedCheck = 60;
constexpr int kPausedKeys = 80;                          // W held [80, 80 + kHold) with the input paused
constexpr int kFreeKeys   = kPausedKeys + kHold + 30;    // W held again with it free
constexpr int kEnd        = kFreeKeys + kHold + 5;

struct SRun : program_window::SRunEnd {
    CNullPads*  pads = nullptr;
    int         ticks = 0;
    int         script = -1;
    bool        menuOpened = false, pausedByStart = false;
    bool        menuClosed = false, runningAfterB = false;
    Vec3        pausedFrom{}, pausedTo{}, freeFrom{}, freeTo{};
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->PauseLevel() > 0;
}

void pad(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    g_run->pads->Set(0, s);
}

Vec3 craftAt() {
    return playerAt(0)->craft.Get()->Position();
}

void moveKey(bool down) {
    onKeyEvent(keyCodeByName("W"), !down);
}

void padPauseMenuStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.script < 0) {
        if (program_window::keepWaitingForArena(!program_window::arenaMatchPlaying() || !playerExists(0) || playerAt(0)->craft == nullptr, run.ticks, "padPauseMenuStep", finish)) return;
        setInputMode(false);
        run.script = 0;
    }
    const int t = run.script++;
    if (t == kStartDown) pad({kOsPadStart});
    if (t == kStartUp) pad({});
    if (t == kMenuCheck) {
        run.menuOpened = isMenuLoaded("pauseMenu");
        run.pausedByStart = gamePaused();
    }
    if (t == kBDown) pad({kOsPadB});
    if (t == kBUp) pad({});
    if (t == kClosedCheck) {
        run.menuClosed = !isMenuLoaded("pauseMenu");
        run.runningAfterB = !gamePaused();
        setInputMode(true);
        consoleExecute("playerinputpause 1");
    }
    if (t == kPausedKeys) {
        run.pausedFrom = craftAt();
        moveKey(true);
    }
    if (t == kPausedKeys + kHold) {
        run.pausedTo = craftAt();
        moveKey(false);
        consoleExecute("playerinputpause 0");
    }
    if (t == kFreeKeys) {
        run.freeFrom = craftAt();
        moveKey(true);
    }
    if (t == kFreeKeys + kHold) {
        run.freeTo = craftAt();
        moveKey(false);
    }
    if (t >= kEnd) {
        finish("");
        return;
    }
    consoleQueue("padPauseMenuStep");
}

CConsoleRegistrar g_stepReg("padPauseMenuStep", padPauseMenuStep, false,
                            "padPauseMenuStep: the pad pause menu test's driver", ConsoleGate::localOnly);

float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

class PadPauseMenu : public program_window::PadProgramWindowTest {
protected:
    PadPauseMenu() : PadProgramWindowTest("padPauseMenu") {}
    void TearDown() override {
        g_run = nullptr;
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(PadPauseMenu, StartPausesWithTheMenuBClosesItAndPausedInputKeepsTheCraftStill) {
    SRun run;
    run.pads = &pads_;
    g_run = &run;
    consoleQueue("padPauseMenuStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");

    EXPECT_TRUE(run.menuOpened) << "Start showed the pause menu";
    EXPECT_TRUE(run.pausedByStart) << "Start paused the game";
    EXPECT_TRUE(run.menuClosed) << "B closed the pause menu";
    EXPECT_TRUE(run.runningAfterB) << "B let the game run on";
    EXPECT_LT(flatDistance(run.pausedFrom, run.pausedTo), 0.5f) << "the paused input moved the craft";
    EXPECT_GT(flatDistance(run.freeFrom, run.freeTo), 2.0f) << "the move key moves the craft once free";
}

}  // namespace
