// The pause menu worked with the pad, the keyboard and the mouse, in the
// arena drawn at 1280 x 720 in a window on a private X server through the
// program's own start-up (the pad is a scripted one installed before the
// start-up). Once the arena plays, "loadmenu pauseMenu" in pad mode shows
// the menu with the focus on Resume and a first screenshot is taken. Then, one step per
// drawn frame: the mouse, through the window layer's mouse hand-over,
// drags the marker onto its slot; the pad's d-pad moves the focus down the
// chain (from the slot round to Resume, then Options); Tab moves it on
// past Leave Match and Quit to the name field, which shows the pilot's name, where "Rook7" is typed; Shift+Tab takes it back to Quit.
// The second screenshot shows Quit focused (its fill tinted with the focus
// colour, Resume's no longer), the typed name in the field and the marker
// in the slot. Without a display the case skips.

#include <gtest/gtest.h>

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
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/programWindowTest.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int kWidth = 1280, kHeight = 720;

// A screen rectangle, y downwards.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Cx() const { return (x0 + x1) / 2; }
    float Cy() const { return (y0 + y1) / 2; }
};

struct SRun : program_window::SRunEnd {
    CNullPads*  pads = nullptr;
    int         ticks = 0;
    int         step = -1;            // script steps, one per drawn frame
    uint32_t    lastFrame = 0;
    std::string emptyShot, finalShot;
    Box         resume, quit, field, slot;
    int         focusLoaded = 0, focusAfterDrop = 0, focusPadWrap = 0, focusPadDown = 0;
    int         focusTabbed = 0, focusBack = 0;
    std::string slotHolds, typed, pilot;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

Box rectOf(const char* name) {
    Box b;
    if (const CMenuItem* item = findMenuItemByName(name)) {
        b.x0 = item->mouseRect[0];
        b.y0 = item->mouseRect[1];
        b.x1 = item->mouseRect[2];
        b.y1 = item->mouseRect[3];
    }
    return b;
}

void mouse(float x, float y, bool left) {
    theGameApp().OnMouse(left, false, false, false, false, static_cast<int>(x), static_cast<int>(y));
}

void pad(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    g_run->pads->Set(0, s);
}

void key(int code, bool down) {
    onKeyEvent(code, !down);
}

// The script: what happens at each step (drawn frame) once the menu is up.
void runStep(SRun& run, int t) {
    switch (t) {
    case 0:
        // Opened from the pad, as its Start does.
        setInputMode(false);
        consoleExecute("loadmenu pauseMenu");
        break;
    case 30:
        run.focusLoaded = getFocusId();
        run.resume = rectOf("PauseResume");
        run.quit = rectOf("PauseQuit");
        run.field = rectOf("PauseNameField");
        run.slot = rectOf("PauseSlot");
        renderer::saveScreenShot(run.emptyShot.c_str());
        break;
    // The mouse drags the marker into the slot.
    case 33: setInputMode(true); break;
    case 34: {
        const Box marker = rectOf("PauseMarker");
        mouse(marker.Cx(), marker.Cy(), false);
        break;
    }
    case 36: mouse(rectOf("PauseMarker").Cx(), rectOf("PauseMarker").Cy(), true); break;
    case 38: mouse(rectOf("PauseMarker").Cx() + 20, rectOf("PauseMarker").Cy(), true); break;
    case 40: mouse(run.slot.Cx(), run.slot.Cy(), true); break;
    case 42: mouse(run.slot.Cx(), run.slot.Cy(), false); break;
    case 46:
        // Out of the way, over the backdrop, which takes no focus.
        mouse(4, 4, false);
        run.focusAfterDrop = getFocusId();
        run.slotHolds = symGetPtr("PauseSlotHolds") != nullptr ? symGetPtr("PauseSlotHolds") : "";
        setInputMode(false);
        break;
    // The pad's d-pad: down from the slot wraps to Resume, then Options.
    case 50: pad({kOsPadDpadDown}); break;
    case 53: pad({}); break;
    case 56:
        run.focusPadWrap = getFocusId();
        pad({kOsPadDpadDown});
        break;
    case 59: pad({}); break;
    case 61: run.focusPadDown = getFocusId(); break;
    // Tab four times: Leave Match, Quit, the slider, the name field.
    case 62: case 64: case 66: case 68: key(kKeyTab, true); break;
    case 63: case 65: case 67: case 69: key(kKeyTab, false); break;
    case 72: {
        run.focusTabbed = getFocusId();
        const std::string name = "Rook7";
        for (char c : name) onCharEvent(static_cast<uint8_t>(c));
        break;
    }
    case 74: run.typed = symGetPtr("PauseNameEdit") != nullptr ? symGetPtr("PauseNameEdit") : ""; break;
    case 75: run.pilot = symGetPtr("P_Name") != nullptr ? symGetPtr("P_Name") : ""; break;
    // Shift+Tab twice: the slider, Quit.
    case 76: key(kKeyLeftShift, true); break;
    case 77: case 79: key(kKeyTab, true); break;
    case 78: case 80: key(kKeyTab, false); break;
    case 81: key(kKeyLeftShift, false); break;
    case 84: run.focusBack = getFocusId(); break;
    case 100: renderer::saveScreenShot(run.finalShot.c_str()); break;
    default: break;
    }
}

void pauseMenuInputStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.step < 0) {
        if (program_window::keepWaitingForArena(!program_window::arenaMatchPlaying(), run.ticks, "pauseMenuInputStep", finish)) return;
        run.step = 0;
        run.lastFrame = renderer::stats().frame;
        runStep(run, run.step);
    } else if (renderer::stats().frame != run.lastFrame) {
        run.lastFrame = renderer::stats().frame;
        runStep(run, ++run.step);
        if (run.step >= 110) {
            finish("");
            return;
        }
    }
    consoleQueue("pauseMenuInputStep");
}

CConsoleRegistrar g_stepReg("pauseMenuInputStep", pauseMenuInputStep, false,
                            "pauseMenuInputStep: the pause menu input test's driver", ConsoleGate::localOnly);

// The mean of red - blue over the left part of a box (clear of a centred
// label), inset from its border.
double warmth(const std::vector<Rgb>& pixels, int w, const Box& b) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(b.y0 + 8); y < static_cast<int>(b.y1 - 8); ++y)
        for (int x = static_cast<int>(b.x0 + 8); x < static_cast<int>(b.x0 + (b.x1 - b.x0) / 8); ++x, ++n)
            sum += pixels[static_cast<size_t>(y) * w + x].r - pixels[static_cast<size_t>(y) * w + x].b;
    return n > 0 ? sum / n : 0.0;
}

// Pixels of the box (inset from its border) whose brightness differs by
// more than 120 between the two shots.
int changedPixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int w, const Box& box) {
    int n = 0;
    for (int y = static_cast<int>(box.y0 + 6); y < static_cast<int>(box.y1 - 6); ++y)
        for (int x = static_cast<int>(box.x0 + 6); x < static_cast<int>(box.x1 - 6); ++x) {
            const Rgb& p = a[static_cast<size_t>(y) * w + x];
            const Rgb& q = b[static_cast<size_t>(y) * w + x];
            const int d = (p.r + p.g + p.b) - (q.r + q.g + q.b);
            if (d > 120 || d < -120) ++n;
        }
    return n;
}

class PauseMenuInput : public program_window::PadProgramWindowTest {
protected:
    PauseMenuInput() : PadProgramWindowTest("pauseMenuInput") {}
    void TearDown() override {
        g_run = nullptr;
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(PauseMenuInput, PadTabTypingAndADragWorkTheMenuAndShowOnScreen) {
    SRun run;
    run.pads = &pads_;
    run.emptyShot = scratch_ + "/loaded.png";
    run.finalShot = scratch_ + "/worked.png";
    g_run = &run;
    consoleQueue("pauseMenuInputStep");

    ASSERT_EQ(runProgram(kWidth, kHeight), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");

    EXPECT_EQ(run.focusLoaded, 301) << "the menu opens on Resume";
    EXPECT_EQ(run.slotHolds, "1") << "the marker was dropped into its slot";
    EXPECT_EQ(run.focusAfterDrop, 307) << "the drop's release focused the slot";
    EXPECT_EQ(run.focusPadWrap, 301) << "d-pad down from the slot wraps to Resume";
    EXPECT_EQ(run.focusPadDown, 302) << "and on to Options";
    EXPECT_EQ(run.focusTabbed, 305) << "Tab four times: Leave Match, Quit, the slider, the name field";
    EXPECT_FALSE(run.pilot.empty());
    EXPECT_EQ(run.typed, run.pilot + "Rook7") << "typed after the pilot's name the field shows";
    EXPECT_EQ(run.focusBack, 303) << "Shift+Tab twice: back to Quit";

    int w = 0, h = 0;
    const std::vector<Rgb> before = loadShot(run.emptyShot, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const std::vector<Rgb> after = loadShot(run.finalShot, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    for (const Box* b : {&run.resume, &run.quit, &run.field, &run.slot}) {
        ASSERT_GT(b->x1 - b->x0, 40.0f);
        ASSERT_LT(b->x1, static_cast<float>(kWidth));
        ASSERT_LT(b->y1, static_cast<float>(kHeight));
    }

    // The focus colour moved from Resume to Quit.
    EXPECT_GT(warmth(after, w, run.quit), warmth(before, w, run.quit) + 12) << "Quit shows focused";
    EXPECT_GT(warmth(before, w, run.resume), warmth(after, w, run.resume) + 12) << "Resume no longer";
    // The name field shows the typed text after the pilot's name (neither
    // shot has it focused, so no caret either).
    EXPECT_GT(changedPixels(before, after, w, run.field), 60) << "the typed name";
    // The marker sits in the slot.
    const Box slotInside{run.slot.Cx() - 10, run.slot.Cy() - 10, run.slot.Cx() + 10, run.slot.Cy() + 10};
    EXPECT_GT(changedPixels(before, after, w, slotInside), 20) << "the marker in the slot";
}

}  // namespace
