// The pause menu without a pad in the way: the arena drawn at 1280 x 720 in
// a window on a private X server through the program's own start-up, one
// script step per frame once the arena plays. Escape opens the pause menu
// and pauses the game, Escape again closes it and the game runs on; opened
// again, a click on Resume closes it; opened with the Pause key, Tab twice
// takes the focus from Resume to "Leave Match" and Return leaves the match
// for the start screen. The start screen's Play starts a fresh arena match, where
// the pad's Start opens the menu, the d-pad walks down to Quit and A ends
// the program with exit code 0. Quit ends the process, so the script runs
// in a child process that reports what it saw on its error stream just
// before the press. Without a display the case skips.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/player.h"
#include "tests/support/programWindowTest.h"

namespace {

enum class EPhase { firstMatch, startScreen, secondMatch };

struct SRun : program_window::SRunEnd {
    CNullPads*  pads = nullptr;
    EPhase      phase = EPhase::firstMatch;
    int         ticks = 0;
    int         step = 0;                 // frames into the phase's script
    // What each action did: menu shown, game paused.
    bool        escOpened = false, escPaused = false;
    bool        escClosed = false, escRunning = false;
    bool        clickResumed = false;
    bool        pauseKeyOpened = false;
    int         focusOnLeave = 0;
    bool        leftToStart = false, startMenuUp = false;
    float       secondMatchClock = -1.0f;
    bool        padOpened = false;
    int         focusOnQuit = 0;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

bool gamePaused() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->PauseLevel() > 0;
}

bool pauseMenuUp() {
    return isMenuLoaded("pauseMenu");
}

void key(int code, bool down) {
    onKeyEvent(code, !down);
}

void pad(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    g_run->pads->Set(0, s);
}

void mouse(float x, float y, bool left) {
    theGameApp().OnMouse(left, false, false, false, false, static_cast<int>(x), static_cast<int>(y));
}

void mouseOnto(const char* name, bool left) {
    if (const CMenuItem* item = findMenuItemByName(name))
        mouse((item->mouseRect[0] + item->mouseRect[2]) / 2, (item->mouseRect[1] + item->mouseRect[3]) / 2, left);
}

bool matchReady() {
    return program_window::arenaMatchPlaying() && playerExists(0) && playerAt(0)->craft != nullptr;
}

// The first match: Escape, Escape, Escape + a click on Resume, Escape + Tab
// Tab Return.
void firstMatchStep(SRun& run, int t) {
    switch (t) {
    case 0: setInputMode(true); mouse(4, 4, false); break;
    case 10: key(kKeyEscape, true); break;
    case 12: key(kKeyEscape, false); break;
    case 40: run.escOpened = pauseMenuUp(); run.escPaused = gamePaused(); break;
    case 50: key(kKeyEscape, true); break;
    case 52: key(kKeyEscape, false); break;
    case 70: run.escClosed = !pauseMenuUp(); run.escRunning = !gamePaused(); break;
    case 80: key(kKeyEscape, true); break;
    case 82: key(kKeyEscape, false); break;
    case 110: mouseOnto("PauseResume", false); break;
    case 114: mouseOnto("PauseResume", true); break;
    case 118: mouseOnto("PauseResume", false); break;
    case 140:
        run.clickResumed = !pauseMenuUp() && !gamePaused();
        mouse(4, 4, false);
        break;
    case 150: key(kKeyPause, true); break;
    case 152: key(kKeyPause, false); break;
    case 175: run.pauseKeyOpened = pauseMenuUp() && gamePaused(); break;
    case 180: key(kKeyTab, true); break;
    case 182: key(kKeyTab, false); break;
    case 186: key(kKeyTab, true); break;
    case 188: key(kKeyTab, false); break;
    case 195:
        run.focusOnLeave = getFocusId();
        key(kKeyReturn, true);
        break;
    case 197: key(kKeyReturn, false); break;
    default: break;
    }
}

// The checks of the script up to Quit: "every step held" or the ones that
// did not.
std::string summary(const SRun& run) {
    struct Check {
        bool        held;
        const char* what;
    };
    const Check checks[] = {
        {run.escOpened, "Escape showed the pause menu"},
        {run.escPaused, "Escape paused the game"},
        {run.escClosed, "Escape again closed the pause menu"},
        {run.escRunning, "Escape again let the game run on"},
        {run.clickResumed, "a click on Resume closed the menu and resumed"},
        {run.pauseKeyOpened, "the Pause key showed the menu and paused"},
        {run.focusOnLeave == 308, "Tab twice from Resume reached Leave Match"},
        {run.leftToStart, "Leave Match cleared the map"},
        {run.startMenuUp, "Leave Match showed the start screen"},
        {run.secondMatchClock >= 0.0f && run.secondMatchClock < 5.0f, "Play started a fresh match"},
        {run.padOpened, "the pad's Start showed the menu in the second match"},
        {run.focusOnQuit == 303, "d-pad down three times from Resume reached Quit"},
    };
    std::string failed;
    for (const Check& c : checks)
        if (!c.held) failed += std::string(failed.empty() ? "" : "; ") + c.what;
    return "pause menu script: " + (failed.empty() ? std::string("every step held") : "failed: " + failed);
}

void keyboardPauseMenuStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.ticks > 6 * program_window::kArenaLoadTickLimit) {
        finish("the script did not end within six minutes of frames");
        return;
    }
    switch (run.phase) {
    case EPhase::firstMatch:
        if (run.step == 0 && !matchReady()) {
            if (program_window::keepWaitingForArena(true, run.ticks, "keyboardPauseMenuStep", finish)) return;
        }
        firstMatchStep(run, run.step++);
        if (run.step > 260) {
            run.leftToStart = !inGame;
            run.startMenuUp = isMenuLoaded("mainMenu");
            if (!run.leftToStart) {
                finish("Leave Match did not leave the match");
                return;
            }
            // The start screen's Play, as its button's press does.
            consoleExecute("menucmd StartPlay");
            run.phase = EPhase::startScreen;
            run.step = 0;
        }
        break;
    case EPhase::startScreen:
        if (++run.step > program_window::kArenaLoadTickLimit) {
            finish("Play did not start a second match");
            return;
        }
        if (matchReady()) {
            run.secondMatchClock = matchTime;
            run.phase = EPhase::secondMatch;
            run.step = 0;
        }
        break;
    case EPhase::secondMatch: {
        const int t = run.step++;
        if (t == 0) setInputMode(false);
        if (t == 10) pad({kOsPadStart});
        if (t == 13) pad({});
        if (t == 40) run.padOpened = pauseMenuUp() && gamePaused();
        // Down three times: Options, Leave Match, Quit.
        if (t == 50 || t == 60 || t == 70) pad({kOsPadDpadDown});
        if (t == 53 || t == 63 || t == 73) pad({});
        if (t == 90) {
            // Quit ends the process inside the press: what the script saw
            // goes to the error stream first, for the parent to read.
            run.focusOnQuit = getFocusId();
            std::fprintf(stderr, "%s\n", summary(run).c_str());
            std::fflush(stderr);
            pad({kOsPadA});
        }
        if (t == 93) pad({});
        if (t > 400) {
            finish("Quit did not end the program");
            return;
        }
        break;
    }
    }
    consoleQueue("keyboardPauseMenuStep");
}

CConsoleRegistrar g_stepReg("keyboardPauseMenuStep", keyboardPauseMenuStep, false,
                            "keyboardPauseMenuStep: the keyboard pause menu test's driver", ConsoleGate::localOnly);

class KeyboardPauseMenu : public program_window::PadProgramWindowTest {
protected:
    KeyboardPauseMenu() : PadProgramWindowTest("keyboardPauseMenu") {}
    void TearDown() override {
        g_run = nullptr;
        PadProgramWindowTest::TearDown();
    }
};

// The script runs in a child process, which Quit ends; the child's error
// stream carries what it saw.
void playTheScript(CNullPads* pads, int (*runProgram)(int, int, bool)) {
    SRun run;
    run.pads = pads;
    g_run = &run;
    consoleQueue("keyboardPauseMenuStep");
    const int code = runProgram(1280, 720, true);
    std::fprintf(stderr, "the program ended without Quit (exit code %d): %s (%s)\n", code, run.failure.c_str(),
                 summary(run).c_str());
}

TEST_F(KeyboardPauseMenu, EscapeTogglesTheMenuLeaveReturnsToTheStartScreenAndQuitEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playTheScript(&pads_, &runProgram), testing::ExitedWithCode(0),
                "pause menu script: every step held");
}

}  // namespace
