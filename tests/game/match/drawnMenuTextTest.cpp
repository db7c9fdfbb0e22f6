// The pause menu's texts drawn over the arena, as the program shows them:
// the game runs in this process through the program's own start-up in a
// desktop window on a private X server at 1280 x 720. Once the arena plays
// and the view is fixed, twelve chat lines arrive, "loadmenu pauseMenu" and
// "loadmenu pauseChat" bring up the pause panel with its labelled buttons,
// the chat pane and a tool-tip bubble, and a few frames later a screenshot
// is taken. In it each button's label, the bubble's tip and the chat lines
// are bright text pixels inside their boxes: the buttons' and the bubble's
// dark fill on both sides of every text pixel in a row, and the newest
// eight chat lines in the chat pane's rectangle over the darkened screen.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "tests/support/programWindowTest.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int kSettleFrames  = 20;
constexpr int kMenuFrames    = 10;
constexpr int kWidth = 1280, kHeight = 720;

struct SRun : program_window::SRunEnd {
    int         ticks = 0;
    uint32_t    fixedStart = 0, loadedFrame = 0;
    std::string shot;
    size_t      chatLines = 0;
    bool        chatKey = false;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

void drawnMenuTextStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (program_window::keepWaitingForArena(!program_window::arenaMatchPlaying(), run.ticks, "drawnMenuTextStep", finish)) return;
    const uint32_t building = renderer::stats().frame;
    if (run.fixedStart == 0) {
        program_window::fixArenaFreeCamera();
        run.fixedStart = building;
    } else if (run.loadedFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kSettleFrames)) {
            for (int i = 0; i < 12; ++i) gameMessage(kMsgChatWindow, "Pilot%d: HOLD THE RIDGE %d", i % 3, i);
            consoleExecute("loadmenu pauseMenu");
            consoleExecute("loadmenu pauseChat");
            run.chatLines = chatWindow(kChatWindowMain).lines.size();
            run.chatKey = hasLocalizedName("_chat_");
            run.loadedFrame = building;
        }
    } else if (building - run.loadedFrame == static_cast<uint32_t>(kMenuFrames)) {
        renderer::saveScreenShot(run.shot.c_str());
    } else if (building - run.loadedFrame > static_cast<uint32_t>(kMenuFrames)) {
        finish("");
        return;
    }
    consoleQueue("drawnMenuTextStep");
}

CConsoleRegistrar g_stepReg("drawnMenuTextStep", drawnMenuTextStep, false,
                            "drawnMenuTextStep: the drawn menu text test's probe", ConsoleGate::localOnly);

// A rectangle on the screen, y downwards.
struct Box {
    float left, top, w, h;
};

const Rgb& at(const std::vector<Rgb>& pixels, int w, int x, int y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

int brightness(const Rgb& c) { return c.r + c.g + c.b; }
// Text: white or nearly (the arena under the backdrop is at most half as
// bright as it was).
bool isText(const Rgb& c) { return brightness(c) > 600; }
// The dark blue fills of the buttons (0x20 0x2a 0x40) and of the bubble
// (0x10 0x18 0x28).
bool isDarkFill(const Rgb& c) { return c.b > c.r + 12 && c.r < 70 && c.g < 80 && c.b < 110; }

// Text pixels in the box that have the dark fill on both sides in their
// row (within the box), and text pixels of the box without.
struct TextCount {
    int enclosed = 0, open = 0;
};
TextCount textInside(const std::vector<Rgb>& shot, int w, const Box& b) {
    TextCount n;
    const int x0 = static_cast<int>(b.left), x1 = static_cast<int>(b.left + b.w);
    for (int y = static_cast<int>(b.top); y < static_cast<int>(b.top + b.h); ++y) {
        int firstFill = -1, lastFill = -1;
        for (int x = x0; x < x1; ++x)
            if (isDarkFill(at(shot, w, x, y))) {
                if (firstFill < 0) firstFill = x;
                lastFill = x;
            }
        for (int x = x0; x < x1; ++x) {
            if (!isText(at(shot, w, x, y))) continue;
            if (x > firstFill && x < lastFill) ++n.enclosed;
            else ++n.open;
        }
    }
    return n;
}

int textPixels(const std::vector<Rgb>& shot, int w, const Box& b) {
    int n = 0;
    for (int y = static_cast<int>(b.top); y < static_cast<int>(b.top + b.h); ++y)
        for (int x = static_cast<int>(b.left); x < static_cast<int>(b.left + b.w); ++x)
            if (isText(at(shot, w, x, y))) ++n;
    return n;
}

class DrawnMenuText : public program_window::ProgramWindowTest {
protected:
    DrawnMenuText() : ProgramWindowTest("drawnMenuText") {}
    void TearDown() override {
        g_run = nullptr;
        unloadAllMenus();
        ProgramWindowTest::TearDown();
    }
};

TEST_F(DrawnMenuText, LabelsTipAndChatLinesShowInsideTheirBoxes) {
    SRun run;
    run.shot = scratch_ + "/pauseText.png";
    g_run = &run;
    consoleQueue("drawnMenuTextStep");

    ASSERT_EQ(runProgram(kWidth, kHeight), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.chatLines, 12u);
    EXPECT_TRUE(run.chatKey);

    int w = 0, h = 0;
    const std::vector<Rgb> shot = loadShot(run.shot, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const float s = static_cast<float>(h) / 1080.0f;   // canvas to screen (16:9)

    // The buttons: 448 x 64 at (64, 104 + 72 k) in the centred 576 x 640
    // panel; the label centred, clear of the button's left sixth. (The
    // menu opens with the focus on the first, whose label then takes the
    // focus colours; the other three show the plain look.)
    const float panelLeft = (w - 576 * s) / 2, panelTop = (h - 640 * s) / 2;
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Box button = {panelLeft + 64 * s, panelTop + (104 + 72 * k) * s, 448 * s, 64 * s};
        const Box inner  = {button.left + 24 * s, button.top + 6 * s, button.w - 48 * s, button.h - 12 * s};
        const TextCount label = textInside(shot, w, inner);
        EXPECT_GT(label.enclosed, 40) << "the label's pixels";
        EXPECT_LT(label.open, label.enclosed / 10 + 1) << "text outside the fill";
        EXPECT_EQ(textPixels(shot, w, {inner.left, inner.top, inner.w / 6, inner.h}), 0) << "centred";
    }

    // The bubble: its top-left corner at (1280, 400); the tip is one line.
    const Box bubble = {1280 * s - 2, 400 * s - 2, 420 * s, 90 * s};
    const TextCount tip = textInside(shot, w, bubble);
    EXPECT_GT(tip.enclosed, 40) << "the tip's pixels";
    int fill = 0;
    for (int x = static_cast<int>(bubble.left); x < static_cast<int>(bubble.left + bubble.w); ++x)
        if (isDarkFill(at(shot, w, x, static_cast<int>(400 * s + 12 * s)))) ++fill;
    EXPECT_GT(fill, 60) << "the bubble's fill along its first text row";

    // The chat pane: 600 x 260 at (40, 780); the newest eight lines inside
    // it, nothing below it.
    const Box pane  = {40 * s, 780 * s, 600 * s, 260 * s};
    const Box below = {40 * s, 1045 * s, 600 * s, 30 * s};
    EXPECT_GT(textPixels(shot, w, pane), 8 * 40) << "eight chat lines";
    EXPECT_EQ(textPixels(shot, w, below), 0);
    // The lines: eight runs of rows holding text, one under the other.
    int runs = 0;
    bool inRun = false;
    for (int y = static_cast<int>(pane.top); y < static_cast<int>(pane.top + pane.h); ++y) {
        const bool text = textPixels(shot, w, {pane.left, static_cast<float>(y), pane.w, 1}) > 0;
        if (text && !inRun) ++runs;
        inRun = text;
    }
    EXPECT_EQ(runs, 8);
}

}  // namespace
