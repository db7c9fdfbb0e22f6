// The store's unlock dialog drawn over the start menu, in the program's own
// 640 x 360 window on a private X server: a faction tag on sale (kudos,
// diamonds and money) opens its dialog; the screenshot has the dialog's
// panel in the middle of the screen with its prices and its four buttons,
// and Tab and the pad's d-pad move the focus round the buttons. Without a
// display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/walletFeed.h"
#include "tests/support/windowScript.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

using window_script::drawnFrames;
using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr int kSettleFrames = 30;

struct SRun : window_script::Script {
    CNullPads*               pads = nullptr;
    std::string              shotBefore, shotDialog;
    std::vector<std::string> focus;      // after the dialog opened, then after each move
    std::string              priceDiamonds, sale, cash;
};

SRun* g_run = nullptr;

std::string focusedName() {
    const CMenuItem* item = getFocusedMenuItem();
    return item != nullptr ? item->Name : std::string("(none)");
}

void pushKey(SRun& run, int code) {
    run.steps.push_back(once([code] { onKeyEvent(code, false); }));
    run.steps.push_back(once([code] { onKeyEvent(code, true); }));
    run.steps.push_back(once([&run] { run.focus.push_back(focusedName()); }));
}
void pushPad(SRun& run, int button) {
    run.steps.push_back(once([button] {
        OsPadState s;
        s.buttons = 1u << button;
        g_run->pads->Set(0, s);
    }));
    run.steps.push_back(once([] {}));
    run.steps.push_back(once([] { g_run->pads->Set(0, OsPadState()); }));
    run.steps.push_back(once([] {}));
    run.steps.push_back(once([&run] { run.focus.push_back(focusedName()); }));
}

bool startMenuUp() { return findMenuItemByName("StartPlay") != nullptr && !inGame && !loadingMap; }

std::string symValue(const char* name) {
    const char* v = symGetPtr(name);
    return v != nullptr ? v : "";
}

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
    run.steps.push_back(settleThen(5, [] {}));
    pushKey(run, kKeyTab);
    pushKey(run, kKeyTab);
    run.steps.push_back(once([] { setInputMode(false); }));
    pushPad(run, kOsPadDpadRight);
    pushPad(run, kOsPadDpadRight);
    pushPad(run, kOsPadDpadLeft);
}

struct Shot {
    std::vector<Rgb> pixels;
    int              w = 0, h = 0;
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

Shot load(const std::string& path) {
    Shot s;
    s.pixels = loadShot(path, s.w, s.h);
    return s;
}

// Pixels of a box that changed by more than a shade.
int differing(const Shot& a, const Shot& b, int left, int top, int w, int h) {
    int n = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const Rgb& p = a.At(x, y);
            const Rgb& q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
        }
    return n;
}

class UnlockDialogWindow : public program_window::PadProgramWindowTest {
protected:
    UnlockDialogWindow() : PadProgramWindowTest("unlockDialogWindow") {}
    void TearDown() override {
        g_run = nullptr;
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
    g_run = &run;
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
    const Shot before = load(run.shotBefore);
    const Shot dialog = load(run.shotDialog);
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
