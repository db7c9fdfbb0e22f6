// Chat during the arena match, as the program shows it: the game runs in
// this process through the program's own start-up in a desktop window on a
// private X server at 640 x 360. Once the arena plays, the view is fixed by
// the free camera and a first screenshot is taken; then two chat lines and
// a centred notice are posted ("gamemsg") and, once they have typed
// themselves out, a second screenshot is taken. In it the stacked chat notices show their
// colour where the notices are placed and the centred notice its yellow,
// where the first shot showed neither. Without a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"


namespace {

using program_window::Rgb;
using program_window::loadShot;

namespace fs = std::filesystem;

constexpr int kWidth         = 640;
constexpr int kHeight        = 360;
constexpr int kSettleFrames  = 30;            // the fixed view before the first shot
constexpr int kNoticeFrames  = 120;           // at most, for typing out before the second shot

struct SRun : program_window::SRunEnd {
    int                         ticks = 0;
    uint32_t                    fixedStart = 0;
    uint32_t                    beforeFrame = 0;
    uint32_t                    postedFrame = 0;
    uint32_t                    shotFrame = 0;
    std::string                 before, after;
    std::vector<FloatingNotice> notices;     // as the second shot drew them
    std::vector<std::string>    chat;        // the chat window then
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

// Runs at the end of every tick (it queues itself again).
void drawnNoticesStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    const bool playing = program_window::arenaMatchPlaying();
    if (program_window::keepWaitingForArena(!playing, run.ticks, "drawnNoticesStep", finish)) return;
    const uint32_t building = renderer::stats().frame;
    if (run.fixedStart == 0) {
        program_window::fixArenaFreeCamera();
        run.fixedStart = building;
    } else if (run.beforeFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kSettleFrames)) {
            renderer::saveScreenShot(run.before.c_str());
            run.beforeFrame = building;
        }
    } else if (run.postedFrame == 0) {
        if (building > run.beforeFrame) {
            consoleExecute("gamemsg chat Ann:hello there");
            consoleExecute("gamemsg tchat Bo:good luck");
            consoleExecute("gamemsg addTR CENTRE NOTICE");
            run.postedFrame = building;
        }
    } else if (run.shotFrame == 0) {
        // The shot once every notice has typed itself out (well before
        // the first would start to fade).
        bool typed = !floatingNotices().empty();
        for (const FloatingNotice& n : floatingNotices()) typed = typed && n.complete;
        if (building - run.postedFrame >= static_cast<uint32_t>(kNoticeFrames)) {
            finish("the notices were not typed out in time");
            return;
        }
        if (typed) {
            renderer::saveScreenShot(run.after.c_str());
            run.shotFrame = building;
            run.notices = floatingNotices();
            run.chat = chatWindow(kChatWindowMain).lines;
        }
    } else if (building > run.shotFrame) {
        finish("");
        return;
    }
    consoleQueue("drawnNoticesStep");
}

CConsoleRegistrar g_stepReg("drawnNoticesStep", drawnNoticesStep, false,
                            "drawnNoticesStep: the drawn notices test's probe", ConsoleGate::localOnly);

// The chat notices' pale gold (0.95, 0.88, 0.75) and the centred notice's
// yellow, with room for blending at the glyphs' edges.
bool isChatNoticeColour(const Rgb& c) {
    return c.r > 200 && c.g > 180 && c.b > 130 && c.b < 225 && c.r > c.b + 25;
}
bool isCentredColour(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 90; }

// Pixels of a look in the box a notice's text covers: from its pen (the top
// of the line, 2-D y upwards) down one line and across its text.
int countIn(const std::vector<Rgb>& pixels, int w, int h, const FloatingNotice& n, bool (*look)(const Rgb&)) {
    const int left = static_cast<int>(n.position.x);
    const int top = h - static_cast<int>(n.position.y);
    const int right = left + static_cast<int>(n.text.size()) * 14;
    const int bottom = top + 18;
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
        for (int x = std::max(left, 0); x < std::min(right, w); ++x)
            if (look(pixels[static_cast<size_t>(y) * w + x])) ++count;
    return count;
}

class DrawnNotices : public program_window::ProgramWindowTest {
protected:
    DrawnNotices() : ProgramWindowTest("drawnNotices") {}
    void TearDown() override {
        g_run = nullptr;
        ProgramWindowTest::TearDown();
    }
};

TEST_F(DrawnNotices, ChatDuringTheArenaShowsTheNoticeStackAndTheCentredNotice) {
    SRun run;
    run.before = scratch_ + "/before.png";
    run.after = scratch_ + "/notices.png";
    g_run = &run;
    consoleQueue("drawnNoticesStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");

    EXPECT_EQ(run.chat, (std::vector<std::string>{"Ann (all):hello there", "Bo (team):good luck"}));
    ASSERT_EQ(run.notices.size(), 3u);
    const FloatingNotice& first = run.notices[0];
    const FloatingNotice& second = run.notices[1];
    const FloatingNotice& centred = run.notices[2];
    EXPECT_EQ(first.text, "Ann (all):hello there");
    EXPECT_EQ(second.text, "Bo (team):good luck");
    EXPECT_TRUE(first.complete && second.complete);
    EXPECT_LT(second.position.y, first.position.y) << "the stack grows downwards";
    EXPECT_EQ(centred.kind, kNoticeCentred);

    int w = 0, h = 0;
    const std::vector<Rgb> before = loadShot(run.before, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const std::vector<Rgb> after = loadShot(run.after, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    for (const FloatingNotice* n : {&first, &second}) {
        SCOPED_TRACE(n->text);
        const int seen = countIn(after, w, h, *n, isChatNoticeColour);
        EXPECT_GE(seen, 20);
        EXPECT_LT(countIn(before, w, h, *n, isChatNoticeColour), seen / 4);
    }
    const int seen = countIn(after, w, h, centred, isCentredColour);
    EXPECT_GE(seen, 20);
    EXPECT_LT(countIn(before, w, h, centred, isCentredColour), seen / 4);
    EXPECT_GT(centred.position.x, 0.0f);
    EXPECT_LT(centred.position.x, kWidth / 2.0f);
}

}  // namespace
