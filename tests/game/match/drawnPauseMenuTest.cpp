// The pause menu drawn over the arena, as the program shows it: the game
// runs in this process through the program's own start-up in a desktop
// window on a private X server, once at 1280 x 720 and once at 1024 x 768.
// Once the arena plays, the view is fixed by the free camera and a first
// screenshot is taken; then "loadmenu pauseMenu" and, a few frames later, a
// second one. In it the screen outside the panel is darkened by the
// backdrop, the panel's dark fill lies where the layout puts the centred
// panel, the buttons' light borders (Resume's in the focus colour) and the
// slider's bright groove where the layout puts them inside it. Without a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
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

struct SRun : program_window::SRunEnd {
    std::string resize;   // a console line that sets the screen size ("" none)
    int         ticks = 0;
    uint32_t    fixedStart = 0, beforeFrame = 0, loadedFrame = 0;
    std::string before, after;
    size_t      roots = 0;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

void drawnPauseMenuStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (program_window::keepWaitingForArena(!program_window::arenaMatchPlaying(), run.ticks, "drawnPauseMenuStep", finish)) return;
    const uint32_t building = renderer::stats().frame;
    if (run.fixedStart == 0) {
        if (!run.resize.empty()) consoleExecute(run.resize.c_str());
        program_window::fixArenaFreeCamera();
        run.fixedStart = building;
    } else if (run.beforeFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kSettleFrames)) {
            renderer::saveScreenShot(run.before.c_str());
            run.beforeFrame = building;
        }
    } else if (run.loadedFrame == 0) {
        if (building > run.beforeFrame) {
            consoleExecute("loadmenu pauseMenu");
            // (the arena's HUD stays loaded beneath it)
            for (const CMenuItem* root : menuList())
                run.roots += root->menuFileName == "pauseMenu.txt" ? 1u : 0u;
            run.loadedFrame = building;
        }
    } else if (building - run.loadedFrame == static_cast<uint32_t>(kMenuFrames)) {
        renderer::saveScreenShot(run.after.c_str());
    } else if (building - run.loadedFrame > static_cast<uint32_t>(kMenuFrames)) {
        finish("");
        return;
    }
    consoleQueue("drawnPauseMenuStep");
}

CConsoleRegistrar g_stepReg("drawnPauseMenuStep", drawnPauseMenuStep, false,
                            "drawnPauseMenuStep: the drawn pause menu test's probe", ConsoleGate::localOnly);

// A rectangle on the screen, y downwards.
struct Box {
    float left, top, w, h;
};

// Where the layout puts a piece of the pause menu on a screen of w x h:
// the panel (576 x 640 canvas pixels) centred, the pieces at their canvas
// positions inside it, everything scaled by the menu canvas' screen scale.
struct Layout {
    float sx, sy;
    Box   panel, resume, options, leave, quit, slider;
};

Layout layoutFor(int w, int h) {
    Layout l;
    l.sy = static_cast<float>(h) / 1080.0f;
    l.sx = (static_cast<float>(w) / static_cast<float>(h)) / 1.7777778f * l.sy;
    const float pw = 576 * l.sx, ph = 640 * l.sy;
    l.panel = {(w - pw) / 2, (h - ph) / 2, pw, ph};
    auto inside = [&](float x, float y, float cw, float ch) {
        return Box{l.panel.left + x * l.sx, l.panel.top + y * l.sy, cw * l.sx, ch * l.sy};
    };
    l.resume  = inside(64, 104, 448, 64);
    l.options = inside(64, 176, 448, 64);
    l.leave   = inside(64, 248, 448, 64);
    l.quit    = inside(64, 320, 448, 64);
    l.slider  = inside(64, 412, 448, 16);
    return l;
}

const Rgb& at(const std::vector<Rgb>& pixels, int w, float x, float y) {
    return pixels[static_cast<size_t>(std::lround(y)) * static_cast<size_t>(w) + static_cast<size_t>(std::lround(x))];
}

int brightness(const Rgb& c) { return c.r + c.g + c.b; }

// The panels' dark blue fill (0x20 0x2a 0x40, nearly opaque).
bool isPanelFill(const Rgb& c) { return c.b > c.r + 12 && c.r < 70 && c.g < 80 && c.b < 110; }
// The square panel's light border (0xc8 0xd2 0xe6).
bool isLightBorder(const Rgb& c) { return c.r > 140 && c.g > 150 && c.b > 170; }

class DrawnPauseMenu : public program_window::ProgramWindowTest,
                       public testing::WithParamInterface<std::pair<int, int>> {
protected:
    DrawnPauseMenu() : ProgramWindowTest("drawnPauseMenu") {}
    void TearDown() override {
        g_run = nullptr;
        unloadAllMenus();
        ProgramWindowTest::TearDown();
    }
};

TEST_P(DrawnPauseMenu, PanelsButtonsAndSliderSitWhereTheLayoutPutsThem) {
    const int width = GetParam().first, height = GetParam().second;
    SRun run;
    // The program's window takes 16:9 or 16:10 sizes; other screens are
    // set once the match plays.
    int startHeight = height;
    if (height * 16 != width * 9 && height * 16 != width * 10) {
        startHeight = width * 9 / 16;
        run.resize = "gfx set resolution " + std::to_string(width) + "x" + std::to_string(height) + " none 1";
    }
    run.before = scratch_ + "/before.png";
    run.after  = scratch_ + "/pause.png";
    g_run = &run;
    consoleQueue("drawnPauseMenuStep");

    ASSERT_EQ(runProgram(width, startHeight), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.roots, 2u) << "the backdrop and the panel";

    int w = 0, h = 0;
    const std::vector<Rgb> before = loadShot(run.before, w, h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const std::vector<Rgb> after = loadShot(run.after, w, h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const Layout l = layoutFor(w, h);

    // Outside the panel the arena is darkened by half.
    long sumBefore = 0, sumAfter = 0;
    for (float y = 10; y < h - 10; y += 7)
        for (float x = 6; x < l.panel.left - 6; x += 5) {
            sumBefore += brightness(at(before, w, x, y));
            sumAfter += brightness(at(after, w, x, y));
        }
    ASSERT_GT(sumBefore, 0);
    const double ratio = static_cast<double>(sumAfter) / static_cast<double>(sumBefore);
    EXPECT_GT(ratio, 0.35);
    EXPECT_LT(ratio, 0.65);

    // The panel's fill: inside its left margin, top to bottom; just
    // outside it, none.
    int fill = 0, samples = 0, outside = 0;
    // (The rounded texture's border and corners, stretched nine and ten
    // times, take about 30 and 120 canvas pixels.)
    for (float y = l.panel.top + 130 * l.sy; y < l.panel.top + l.panel.h - 130 * l.sy; y += 6, ++samples) {
        if (isPanelFill(at(after, w, l.panel.left + 45 * l.sx, y))) ++fill;
        if (isPanelFill(at(after, w, l.panel.left - 6, y))) ++outside;
    }
    EXPECT_GT(fill, samples * 9 / 10) << "the panel's left margin";
    EXPECT_LT(outside, samples / 10) << "left of the panel";

    // Each button that does not have the focus: its border at its left
    // edge, its dark fill inside (left of its centred label), the panel's
    // fill just left of it, its light top edge (within a pixel of where the
    // layout puts it) and none above it.
    for (const Box* b : {&l.options, &l.leave, &l.quit}) {
        SCOPED_TRACE(b->top);
        int border = 0, inner = 0, n = 0;
        for (float y = b->top + 6 * l.sy; y < b->top + b->h - 6 * l.sy; y += 2, ++n) {
            if (isLightBorder(at(after, w, b->left + 0.5f, y))) ++border;
            if (isPanelFill(at(after, w, b->left + b->w / 8, y))) ++inner;   // clear of the label
        }
        EXPECT_GT(border, n * 3 / 4);
        EXPECT_GT(inner, n * 3 / 4);
        EXPECT_TRUE(isPanelFill(at(after, w, b->left - 8 * l.sx, b->top + b->h / 2)));
        bool topEdge = false;
        for (float dy = -1.0f; dy <= 1.5f; dy += 0.5f)
            topEdge = topEdge || isLightBorder(at(after, w, b->left + b->w / 2, b->top + dy));
        EXPECT_TRUE(topEdge);
        EXPECT_FALSE(isLightBorder(at(after, w, b->left + b->w / 2, b->top - 6 * l.sy)));
    }
    // Resume keeps the focus the menu opened with (the pointer rests off
    // the panel): its edge takes the warm focus colour.
    int warm = 0;
    for (float x = l.resume.left - 10 * l.sx; x < l.resume.left + 10 * l.sx; x += 1.0f) {
        const Rgb& c = at(after, w, x, l.resume.top + l.resume.h / 2);
        if (c.r > 150 && c.r > c.b + 40) ++warm;
    }
    EXPECT_GT(warm, 0) << "Resume shows the focus";

    // The slider: bright at the left of its groove, the panel's fill above
    // and below it.
    const float grooveY = l.slider.top + l.slider.h / 2;
    EXPECT_GT(brightness(at(after, w, l.slider.left + 4 * l.sx, grooveY)), 600);
    EXPECT_TRUE(isPanelFill(at(after, w, l.slider.left + 4 * l.sx, l.slider.top - 20 * l.sy)));
    EXPECT_TRUE(isPanelFill(at(after, w, l.slider.left + 4 * l.sx, l.slider.top + l.slider.h + 20 * l.sy)));
}

INSTANTIATE_TEST_SUITE_P(Screens, DrawnPauseMenu,
                         testing::Values(std::make_pair(1280, 720), std::make_pair(1024, 768)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
