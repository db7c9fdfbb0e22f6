// The customisation drawer drawn over the start menu, in the program's own
// 640 x 360 window on a private X server: 30 fixture pets fill its four
// rows of six cells and bring up its scroll bar; the screenshot has every
// cell and the bar drawn where the menu places them, and the pad's d-pad
// moves the focus across the cells. Without a display the case skips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/menuWindowScript.h"
#include "tests/support/petCatalogue.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"
#include "tests/support/windowScript.h"

namespace {

using menu_window::differing;
using menu_window::focusedName;
using menu_window::loadShotFile;
using menu_window::pushPad;
using menu_window::Shot;
using menu_window::startMenuUp;

using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr int kSettleFrames = 30;
constexpr int kPets         = 30;

struct SRun : menu_window::FocusScript {
    std::string fixturePack, shotBefore, shotDrawer;   // focus: after the drawer opened, then after each move
    bool        catalogueMounted = false;
};

void buildScript(SRun& run) {
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [&run] { renderer::saveScreenShot(run.shotBefore.c_str()); }));
    run.steps.push_back(settleThen(5, [&run] {
        run.catalogueMounted = mountPetCatalogue(run.fixturePack, kPets);
        symSet("CustomDrawerList", "pets");
        consoleExecute("customize scrollCfg pets");
        consoleExecute("loadmenu CustomizeDrawer");
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("CustomDrawerCell23") != nullptr; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        renderer::saveScreenShot(run.shotDrawer.c_str());
    }));
    run.steps.push_back(once([] { setInputMode(false); }));
    pushPad(run, kOsPadDpadRight);
    pushPad(run, kOsPadDpadDown);
    pushPad(run, kOsPadDpadDown);
    pushPad(run, kOsPadDpadLeft);
    pushPad(run, kOsPadDpadLeft);
    pushPad(run, kOsPadDpadUp);
}

class CustomizeDrawerWindow : public program_window::PadProgramWindowTest {
protected:
    CustomizeDrawerWindow() : PadProgramWindowTest("customizeDrawerWindow") {}
    void TearDown() override {
        window_script::stop();
        walletFeedReset();
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(CustomizeDrawerWindow, DrawnWithItsRowsAndScrollBarAndCrossedByTheDpad) {
    SRun run;
    run.pads        = &pads_;
    run.fixturePack = scratch_ + "/fixture.tpk";
    run.shotBefore  = scratch_ + "/before.png";
    run.shotDrawer  = scratch_ + "/drawer.png";
    buildScript(run);
    window_script::start(run);

    ASSERT_EQ(runProgram(640, 360, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");
    ASSERT_TRUE(run.catalogueMounted);

    // The panel is 888 x 656 canvas pixels (a third of them here) in the
    // middle of the screen: cells of 40 pixels every 45 1/3 from (180, 79),
    // the bar 8 pixels wide at x 452. Each cell and the bar change most of
    // their middle from the start menu behind them.
    const Shot before = loadShotFile(run.shotBefore);
    const Shot drawer = loadShotFile(run.shotDrawer);
    ASSERT_EQ(drawer.w, 640);
    ASSERT_EQ(drawer.h, 360);
    ASSERT_EQ(before.w, 640);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 6; ++col) {
            const int left = 180 + col * 136 / 3 + 8;
            const int top  = 79 + row * 136 / 3 + 8;
            EXPECT_GT(differing(before, drawer, left, top, 24, 24), 24 * 24 / 4) << "cell " << row * 6 + col;
        }
    }
    EXPECT_GT(differing(before, drawer, 453, 97, 6, 140), 6 * 140 / 4) << "the scroll bar";

    // Focus: the first cell, then right, down twice, left twice (round the
    // row's start to its end) and up.
    const std::vector<std::string> expected = {
        "CustomDrawerCell0",  "CustomDrawerCell1",  "CustomDrawerCell7", "CustomDrawerCell13",
        "CustomDrawerCell12", "CustomDrawerCell17", "CustomDrawerCell11",
    };
    EXPECT_EQ(run.focus, expected);
}

}  // namespace
