// The pause menu's open and close presses at the edges of a frame, in the
// arena drawn in a window on a private X server through the program's own
// start-up (the pad is a scripted one installed before the start-up). Each
// row of the table is a short script, in ticks from the moment the arena
// plays, of key and pad changes (a held key's auto-repeat among them, as
// the desktop sends it) and bursts of mouse moves (which make the
// mouse and keyboard the input again); several changes in one tick arrive
// within one frame. After the script the row's check reads how many copies of the
// pause menu are up, whether the game is paused and where the focus is.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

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
#include "game/player/player.h"
#include "tests/support/programWindowTest.h"

namespace {

// One input change at one script tick.
enum class EInput { keyDown, keyRepeat, keyUp, padDown, padUp, mouseMoves };
struct SChange {
    int    tick;
    EInput what;
    int    code;   // scancode, controller button (OsPadButton) or number of moves
                   // (keyRepeat: the desktop's auto-repeat of a held key)
};

// What the row expects once its script has run.
struct SExpect {
    int  copies;   // pause menus up (roots of the menu's panel)
    bool paused;
    int  focus;    // -1: not checked
};

struct SRow {
    const char*          name;
    bool                 padMode;   // the input mode when the script starts
    std::vector<SChange> changes;
    int                  checkAt;
    SExpect              expect;
};

void PrintTo(const SRow& row, std::ostream* out) { *out << row.name; }

constexpr int kOptions = 302;   // the second button of the focus chain

const SRow kRows[] = {
    {"Escape pressed and released in one frame opens one menu", false,
     {{10, EInput::keyDown, kScanEscape}, {10, EInput::keyUp, kScanEscape}}, 40, {1, true, -1}},
    {"Escape tapped in single frames opens and closes it", false,
     {{10, EInput::keyDown, kScanEscape}, {10, EInput::keyUp, kScanEscape},
      {40, EInput::keyDown, kScanEscape}, {40, EInput::keyUp, kScanEscape}}, 70, {0, false, -1}},
    {"Escape and Start in one frame open one menu", true,
     {{10, EInput::keyDown, kScanEscape}, {10, EInput::keyUp, kScanEscape},
      {10, EInput::padDown, kOsPadStart}, {12, EInput::padUp, kOsPadStart}}, 40, {1, true, -1}},
    {"Escape and Start in one frame close an open menu", true,
     {{10, EInput::keyDown, kScanEscape}, {10, EInput::keyUp, kScanEscape},
      {40, EInput::keyDown, kScanEscape}, {40, EInput::keyUp, kScanEscape},
      {40, EInput::padDown, kOsPadStart}, {42, EInput::padUp, kOsPadStart}}, 70, {0, false, -1}},
    {"Escape held under the desktop's key repeat opens one menu and leaves it open", false,
     {{10, EInput::keyDown, kScanEscape}, {25, EInput::keyRepeat, kScanEscape},
      {26, EInput::keyRepeat, kScanEscape}, {40, EInput::keyRepeat, kScanEscape},
      {50, EInput::keyUp, kScanEscape}}, 70, {1, true, -1}},
    {"Start held over two frames opens and closes it", true,
     {{10, EInput::padDown, kOsPadStart}, {12, EInput::padUp, kOsPadStart},
      {40, EInput::padDown, kOsPadStart}, {42, EInput::padUp, kOsPadStart}}, 70, {0, false, -1}},
    {"Start held over two frames right after the mouse closes it", false,
     {{10, EInput::keyDown, kScanEscape}, {10, EInput::keyUp, kScanEscape},
      {39, EInput::mouseMoves, 40}, {40, EInput::padDown, kOsPadStart}, {42, EInput::padUp, kOsPadStart}},
     70, {0, false, -1}},
    {"Tab in the first frame of the menu Start opened moves the focus on", true,
     {{10, EInput::padDown, kOsPadStart}, {11, EInput::keyDown, kScanTab}, {12, EInput::keyUp, kScanTab},
      {40, EInput::padUp, kOsPadStart}}, 50, {1, true, kOptions}},
    {"Start held while the mouse takes over and gives back presses once", true,
     {{10, EInput::padDown, kOsPadStart}, {20, EInput::mouseMoves, 40},
      {30, EInput::keyDown, kScanTab}, {32, EInput::keyUp, kScanTab}, {40, EInput::padUp, kOsPadStart}},
     50, {1, true, kOptions}},
};

struct SRun : program_window::SRunEnd {
    const SRow* row = nullptr;
    CNullPads*  pads = nullptr;
    uint32_t    padButtons = 0;
    int         ticks = 0;
    int         script = -1;
    int         copies = -1, focus = -1;
    bool        paused = false;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

int pauseMenuCopies() {
    int n = 0;
    for (const CMenuItem* root : menuRoots())
        if (root != nullptr && root->Name == "PausePanel") ++n;
    return n;
}

// A key message of the window, as the platform layer delivers it: the
// frame's event drain hands it to the key bindings.
void windowKey(int scancode, bool down, bool repeat = false) {
    OsWindowEvent e;
    e.kind = down ? OsEventKind::keyDown : OsEventKind::keyUp;
    e.scancode = scancode;
    e.repeat = repeat;
    gameWindowProc(e);
}

void apply(SRun& run, const SChange& c) {
    switch (c.what) {
    case EInput::keyDown: windowKey(c.code, true); break;
    case EInput::keyRepeat: windowKey(c.code, true, true); break;
    case EInput::keyUp:   windowKey(c.code, false); break;
    case EInput::padDown: run.padButtons |= 1u << c.code; break;
    case EInput::padUp:   run.padButtons &= ~(1u << c.code); break;
    case EInput::mouseMoves:
        for (int i = 0; i < c.code; ++i)
            theGameApp().OnMouse(false, false, false, false, false, 4 + (i % 2), 4);
        break;
    }
    OsPadState s;
    s.buttons = run.padButtons;
    run.pads->Set(0, s);
}

void pauseEdgesStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.script < 0) {
        if (program_window::keepWaitingForArena(
                !program_window::arenaMatchPlaying() || !playerExists(0) || playerAt(0)->craft == nullptr, run.ticks,
                "pauseEdgesStep", finish))
            return;
        setInputMode(!run.row->padMode);
        run.script = 0;
    }
    const int t = run.script++;
    for (const SChange& c : run.row->changes)
        if (c.tick == t) apply(run, c);
    if (t == run.row->checkAt) {
        run.copies = pauseMenuCopies();
        const CGameAppBase* app = getGameApp();
        run.paused = app != nullptr && app->PauseLevel() > 0;
        run.focus = getFocusId();
        finish("");
        return;
    }
    consoleQueue("pauseEdgesStep");
}

CConsoleRegistrar g_stepReg("pauseEdgesStep", pauseEdgesStep, false,
                            "pauseEdgesStep: the pause menu press edge test's driver", ConsoleGate::localOnly);

class PauseMenuPressEdges : public program_window::PadProgramWindowTest,
                            public testing::WithParamInterface<SRow> {
protected:
    PauseMenuPressEdges() : PadProgramWindowTest("pauseMenuPressEdges") {}
    void TearDown() override {
        g_run = nullptr;
        PadProgramWindowTest::TearDown();
    }
};

TEST_P(PauseMenuPressEdges, OnePressOneToggle) {
    SRun run;
    run.row = &GetParam();
    run.pads = &pads_;
    g_run = &run;
    consoleQueue("pauseEdgesStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.copies, run.row->expect.copies) << "pause menus up";
    EXPECT_EQ(run.paused, run.row->expect.paused) << "game paused";
    if (run.row->expect.focus >= 0) {
        EXPECT_EQ(run.focus, run.row->expect.focus) << "focus";
    }
}

std::string rowName(const testing::TestParamInfo<SRow>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, PauseMenuPressEdges, testing::ValuesIn(kRows), rowName);

}  // namespace
