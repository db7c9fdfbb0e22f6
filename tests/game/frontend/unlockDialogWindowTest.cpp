// The store's unlock dialog drawn over the start menu, in the program's own
// 640 x 360 window on a private X server: a faction tag on sale (kudos,
// diamonds and money) opens its dialog; the screenshot has the dialog's
// panel in the middle of the screen with its prices and its four buttons,
// and Tab and the pad's d-pad move the focus round the buttons. Without a
// display the case skips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "tests/support/menuWindowScript.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/walletFeed.h"
#include "tests/support/windowScript.h"

namespace {

using menu_window::differing;
using menu_window::focusedName;
using menu_window::loadShotFile;
using menu_window::pushMoves;
using menu_window::Shot;
using menu_window::startMenuUp;
using menu_window::symValue;

using window_script::settleThen;
using window_script::waitFor;

constexpr int kSettleFrames = 30;

struct SRun : menu_window::FocusScript {
    std::string shotBefore, shotDialog;   // focus: after the dialog opened, then after each move
    std::string priceDiamonds, sale, cash;
};

void buildScript(SRun& run) {
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [&run] { renderer::saveScreenShot(run.shotBefore.c_str()); }));
    run.steps.push_back(settleThen(5, [] {
        FedStoreItem tag;
        tag.kudos     = 5000;
        tag.diamonds  = 100;
        tag.cash      = 499;
        tag.saleValue = 2500;
        feedStoreItem("FactionTag", tag);
        setWalletBalances(8000, 300, 0, false);
        consoleExecute("varn buyFactionTag");
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("UnlockDialogClose") != nullptr; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        run.priceDiamonds = symValue("UnlockDialogDisplayCostDiamonds");
        run.sale          = symValue("UnlockOnSaleCashDiscount");
        run.cash          = symValue("UnlockDialogDisplayCostCash");
        renderer::saveScreenShot(run.shotDialog.c_str());
    }));
    pushMoves(run);
}

class UnlockDialogWindow : public program_window::PadProgramWindowTest {
protected:
    UnlockDialogWindow() : PadProgramWindowTest("unlockDialogWindow") {}
    void TearDown() override {
        window_script::stop();
        walletFeedReset();
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(UnlockDialogWindow, DrawnOverTheStartMenuWithItsFocusMovedByTabAndTheDpad) {
    SRun run;
    run.pads       = &pads_;
    run.shotBefore = scratch_ + "/before.png";
    run.shotDialog = scratch_ + "/dialog.png";
    buildScript(run);
    window_script::start(run);

    ASSERT_EQ(runProgram(640, 360, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");

    EXPECT_EQ(run.priceDiamonds, "75") << "a quarter off 100";
    EXPECT_EQ(run.sale, "-25%");
    EXPECT_FALSE(run.cash.empty());

    // The dialog (720 x 560 canvas pixels, a third of them here) darkens
    // and covers the middle of the screen; the start menu's corner away
    // from it is darkened by the backdrop only.
    const Shot before = loadShotFile(run.shotBefore);
    const Shot dialog = loadShotFile(run.shotDialog);
    ASSERT_EQ(dialog.w, 640);
    ASSERT_EQ(dialog.h, 360);
    EXPECT_GT(differing(before, dialog, 200, 90, 240, 180), 240 * 180 / 4) << "the dialog's panel";

    // Focus: the first buy button, Tab twice, then right twice and left
    // once round kudos, diamonds, cash and Close.
    const std::vector<std::string> expected = {
        "UnlockDialogBuyKudos", "UnlockDialogBuyDiamonds", "UnlockDialogBuyCash",
        "UnlockDialogClose",    "UnlockDialogBuyKudos",    "UnlockDialogClose",
    };
    EXPECT_EQ(run.focus, expected);
}

}  // namespace
