// The start screen as the program shows it, and a match played from it to
// its end and back: the game runs in this process through the program's own
// start-up in a 640 x 360 desktop window on a private X server. The local
// player's pad is a scripted one (the null pad back end, installed before
// the start-up so that the program keeps it).
//
//   1. the start screen: the station (a 3-D menu element) on the
//      right, the title at the top left, the start menu's name field and
//      its Play and Quit buttons, the news ticker along the bottom; the
//      screenshot has each where the layout puts it;
//   2. pushed keys clear the name field and type a pilot name: the field's
//      symbol holds it and the field's pixels change;
//   3. Tab moves the focus from the field to Play; the pad's d-pad goes
//      down to Quit and up to Play again; the screenshot shows Play lit;
//   4. Return presses Play: the backdrop goes, the arena loads with the
//      typed name as the local player's, and the next screenshot shows the
//      match (no start menu on it);
//   5. the match goes on with the pad; the enemy fortress is felled by the
//      test: the end-of-match screen says "Victory" with Back focused, and
//      its rewards (none offline) finish showing; the pad's A presses Back, the map is cleared and the start screen is back
//      with its backdrop.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/menus/tavoMenu3D.h"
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
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/windowScript.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

using window_script::drawnFrames;
using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr int kSettleFrames = 30;

// What the run saw, read by the test once the program has ended.
struct SRun : window_script::Script {
    CNullPads*  pads = nullptr;
    std::string shotStart, shotNamed, shotFocused, shotMatch, shotEnd, shotBack;
    std::string focusAtStart, focusAfterTab, focusAfterDown, focusAfterUp, focusOnEnd;
    std::string typedName, localName, endTitle, winnerTeam, kudosTotal, expTotal;
    bool        backdropAtStart = false, backdropInMatch = true, startMenuInMatch = true;
    bool        humanAtSlot0 = false, backdropBack = false, startMenuBack = false, mapCleared = false;
    float       backdropX = 0.0f, backdropY = 0.0f;
    bool        backdropOnScreen = false;

    std::string focusTrail;   // each change of the focus, with the step it happened in
    std::string lastFocus;
};

SRun* g_run = nullptr;


std::string symValue(const char* name) {
    const char* v = symGetPtr(name);
    return v != nullptr ? v : "";
}

std::string focusedName() {
    const CMenuItem* item = getFocusedMenuItem();
    return item != nullptr ? item->Name : std::string("(none)");
}

bool startScreenUp() {
    return findMenuItemByName("StartPlay") != nullptr && findMenuItemByName("StartNewsTicker") != nullptr &&
           findMenu3DElement("LoginBackdrop") != nullptr && !inGame && !loadingMap;
}

void key(int code, bool down) { onKeyEvent(code, !down); }

void pad(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    g_run->pads->Set(0, s);
}

// Where the backdrop's centre is on the screen now.
void noteBackdrop(SRun& run) {
    const CMenu3DElement* e = findMenu3DElement("LoginBackdrop");
    if (e == nullptr) return;
    Matrix4 world;
    matMultiply(world, e->LocalMatrix(matIdentity()), menu3dCameraFrame());
    run.backdropOnScreen = worldToScreen(matTranslationOf(world), run.backdropX, run.backdropY);
}

// Each change of the focus, with the step it happened in.
void noteFocus() {
    SRun& run = *g_run;
    const std::string focus = focusedName();
    if (focus != run.lastFocus) {
        run.lastFocus = focus;
        run.focusTrail += " " + std::to_string(run.step) + ":" + focus;
    }
}

std::string stallReport() {
    return " (in game " + std::to_string(inGame) + ", real match " + std::to_string(inRealMatch) + ", loading " +
           std::to_string(loadingMap) + ", map " + getCurrentMapName() + ", name " + symValue("P_Name") + ")";
}

// Steps.
// The screenshot is written once its frame is shown, a few frames after it
// was asked for: nothing changes on the screen until then.
void shotThenWait(SRun& run, int settle, std::function<void()> takeShot) {
    run.steps.push_back(settleThen(settle, takeShot));
    run.steps.push_back(settleThen(5, [] {}));
}
void pushKey(SRun& run, int code) {
    run.steps.push_back(once([code] { key(code, true); }));
    run.steps.push_back(once([code] { key(code, false); }));
}
void typeChar(SRun& run, char c) {
    const int code = c >= '0' && c <= '9' ? kKey0 + (c - '0') : kKeyA + (std::toupper(c) - 'A');
    run.steps.push_back(once([code, c] {
        key(code, true);
        onCharEvent(static_cast<uint8_t>(c));
    }));
    run.steps.push_back(once([code] { key(code, false); }));
}
void pushPad(SRun& run, int button) {
    run.steps.push_back(once([button] { pad({button}); }));
    run.steps.push_back(once([] {}));
    run.steps.push_back(once([] { pad({}); }));
    run.steps.push_back(once([] {}));
}

void buildScript(SRun& run) {
    // The ticker enters from the right edge at a sixteenth of the screen a
    // second of real time; the shot is taken with its news across the band
    // whatever the machine's speed.
    // The shipped data brings no news of its own: one as a news page would.
    run.steps.push_back(waitFor(startScreenUp));
    run.steps.push_back(once([] {
        consoleExecute("news addMsg \"Destroy the enemy fortress to win the match\"");
        setNewsScrollPosition(40.0f);
    }));
    shotThenWait(run, kSettleFrames, [&run] {
        run.backdropAtStart = findMenu3DElement("LoginBackdrop") != nullptr;
        run.focusAtStart = focusedName();
        noteBackdrop(run);
        renderer::saveScreenShot(run.shotStart.c_str());
    });
    for (int i = 0; i < 12; ++i) pushKey(run, kKeyBackspace);
    for (const char c : std::string("Ace7")) typeChar(run, c);
    run.steps.push_back(once([] { g_run->mark = drawnFrames(); }));
    shotThenWait(run, 5, [&run] {
        run.typedName = symValue("PlayerNameEdit");
        renderer::saveScreenShot(run.shotNamed.c_str());
    });
    pushKey(run, kKeyTab);
    run.steps.push_back(once([&run] {
        run.focusAfterTab = focusedName();
        setInputMode(false);
    }));
    pushPad(run, kOsPadDpadDown);
    run.steps.push_back(once([&run] { run.focusAfterDown = focusedName(); }));
    pushPad(run, kOsPadDpadUp);
    run.steps.push_back(once([&run] {
        run.focusAfterUp = focusedName();
        g_run->mark = drawnFrames();
    }));
    shotThenWait(run, 10, [&run] { renderer::saveScreenShot(run.shotFocused.c_str()); });
    run.steps.push_back(once([] { setInputMode(true); }));
    pushKey(run, kKeyReturn);
    run.steps.push_back(waitFor(program_window::arenaMatchPlaying));
    shotThenWait(run, 60, [&run] {
        run.backdropInMatch = !menu3dElements().empty();
        run.startMenuInMatch = findMenuItemByName("StartPlay") != nullptr;
        run.localName = symValue("P_Name");
        run.humanAtSlot0 = playerExists(0) && !symGetInt("P_Player0IsAI");
        renderer::saveScreenShot(run.shotMatch.c_str());
        setInputMode(false);   // the match is played with the pad
    });
    // The test's line: the enemy fortress falls.
    run.steps.push_back(once([] {
        CFortress* enemy = fortressOfTeam(1);
        for (int i = 0; i < 100 && enemy != nullptr && enemy->IsAlive(); ++i)
            enemy->TakeDamage(2500.0f, nullptr, nullptr, -1, nullptr, nullptr);
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("EndMatchBack") != nullptr; }));
    // Offline the rewards are none, and the results screen finishes.
    run.steps.push_back(waitFor([] { return symValue("_EgFinishOk_") == "1"; }));
    shotThenWait(run, kSettleFrames, [&run] {
        run.kudosTotal = symValue("MR_KudosTotal");
        run.expTotal = symValue("MR_ExpTotal");
        run.endTitle = symValue("EndMatchTitle");
        run.winnerTeam = symValue("_WinnerTeam");
        run.focusOnEnd = focusedName();
        renderer::saveScreenShot(run.shotEnd.c_str());
    });
    pushPad(run, kOsPadA);
    run.steps.push_back(waitFor(startScreenUp));
    shotThenWait(run, kSettleFrames, [&run] {
        run.backdropBack = findMenu3DElement("LoginBackdrop") != nullptr;
        run.startMenuBack = findMenuItemByName("StartNameField") != nullptr;
        run.mapCleared = !inGame && !program_window::arenaMatchPlaying();
        renderer::saveScreenShot(run.shotBack.c_str());
    });
}

// The layout of the start screen on a 640 x 360 screen: canvas pixels / 3.
struct Box {
    float left, top, w, h;
};
constexpr float kCanvas = 3.0f;
Box canvasBox(float x, float y, float w, float h) { return {x / kCanvas, y / kCanvas, w / kCanvas, h / kCanvas}; }
const Box kTitle     = canvasBox(96, 48, 960, 144);
const Box kNameField = canvasBox(96 + 48, 360 + 88, 416, 48);
const Box kPlay      = canvasBox(96 + 48, 360 + 176, 416, 72);
const Box kQuit      = canvasBox(96 + 48, 360 + 272, 416, 72);
const Box kTicker    = canvasBox(0, 1016, 1920, 64);

struct Shot {
    std::vector<Rgb> pixels;
    int              w = 0, h = 0;
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    // The pixels of a box that satisfy a test.
    int Count(const Box& b, const std::function<bool(const Rgb&)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(b.top); y < static_cast<int>(b.top + b.h) && y < h; ++y)
            for (int x = static_cast<int>(b.left); x < static_cast<int>(b.left + b.w) && x < w; ++x)
                if (test(At(x, y))) ++n;
        return n;
    }
};

Shot load(const std::string& path) {
    Shot s;
    s.pixels = loadShot(path, s.w, s.h);
    return s;
}

int differing(const Shot& a, const Shot& b, const Box& box) {
    int n = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.top + box.h); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.left + box.w); ++x) {
            const Rgb& p = a.At(x, y);
            const Rgb& q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
        }
    return n;
}

// The mean of red less blue over a box: a button lit in the focus colour
// (0xffd890 over the panel) is warm, an unlit one blue-grey.
float warmth(const Shot& s, const Box& b) {
    long sum = 0, n = 0;
    for (int y = static_cast<int>(b.top); y < static_cast<int>(b.top + b.h); ++y)
        for (int x = static_cast<int>(b.left); x < static_cast<int>(b.left + b.w); ++x, ++n)
            sum += s.At(x, y).r - s.At(x, y).b;
    return n > 0 ? static_cast<float>(sum) / static_cast<float>(n) : 0.0f;
}

// The title's warm yellow (0xffd890).
bool isTitle(const Rgb& c) { return c.r > 190 && c.g > 150 && c.b < 170 && c.r > c.b + 50; }
// The ticker's grey text (0.6 of white).
bool isTickerText(const Rgb& c) { return c.r > 110 && c.g > 110 && c.b > 110; }

class StartScreen : public program_window::PadProgramWindowTest {
protected:
    StartScreen() : PadProgramWindowTest("startScreen") {}
    void TearDown() override {
        g_run = nullptr;
        window_script::stop();
        PadProgramWindowTest::TearDown();
    }
};

TEST_F(StartScreen, ShownTypedIntoNavigatedPlayedToTheEndAndBack) {
    SRun run;
    run.pads = &pads_;
    run.shotStart   = scratch_ + "/start.png";
    run.shotNamed   = scratch_ + "/named.png";
    run.shotFocused = scratch_ + "/focused.png";
    run.shotMatch   = scratch_ + "/match.png";
    run.shotEnd     = scratch_ + "/end.png";
    run.shotBack    = scratch_ + "/back.png";
    buildScript(run);
    run.beforeStep  = noteFocus;
    run.stallReport = stallReport;
    g_run = &run;
    window_script::start(run);

    ASSERT_EQ(runProgram(640, 360, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "") << "focus: " << run.focusAtStart << ", after Tab " << run.focusAfterTab
                               << ", down " << run.focusAfterDown << ", up " << run.focusAfterUp << "; name '"
                               << run.typedName << "'; trail" << run.focusTrail;

    // 1. The start screen.
    const Shot start = load(run.shotStart);
    ASSERT_EQ(start.w, 640);
    ASSERT_EQ(start.h, 360);
    EXPECT_TRUE(run.backdropAtStart);
    EXPECT_EQ(run.focusAtStart, "StartNameField") << "the name field has the focus first";
    // The clear colour shows in the empty space between title and station.
    const Rgb clear = start.At(600, 80);
    const auto notClear = [&clear](const Rgb& c) {
        return std::abs(c.r - clear.r) + std::abs(c.g - clear.g) + std::abs(c.b - clear.b) > 60;
    };
    const auto area = [](const Box& b) { return static_cast<int>(b.w * b.h); };
    EXPECT_LT(clear.r + clear.g + clear.b, 120) << "a dark clear colour";
    EXPECT_GT(start.Count(kTitle, isTitle), 200) << "the title";
    for (const Box& b : {kNameField, kPlay, kQuit})
        EXPECT_GT(start.Count(b, notClear), area(b) * 3 / 4) << "a panel at " << b.left << "," << b.top;
    EXPECT_GT(start.Count(kTicker, isTickerText), 20) << "the ticker's text";
    ASSERT_TRUE(run.backdropOnScreen);
    EXPECT_GT(run.backdropX, 320.0f) << "the station stands on the right";
    const Box station{run.backdropX - 30.0f, run.backdropY - 30.0f, 60.0f, 60.0f};
    EXPECT_GT(start.Count(station, notClear), 1800) << "the station's model around its centre";
    EXPECT_LT(start.Count(Box{420, 20, 150, 40}, notClear), 20) << "nothing but the clear colour above it";

    // 2. The typed name.
    EXPECT_EQ(run.typedName, "Ace7");
    const Shot named = load(run.shotNamed);
    EXPECT_GT(differing(start, named, kNameField), 20) << "the field shows the new name";

    // 3. Tab, then the d-pad.
    EXPECT_EQ(run.focusAfterTab, "StartPlay");
    EXPECT_EQ(run.focusAfterDown, "StartQuit");
    EXPECT_EQ(run.focusAfterUp, "StartPlay");
    const Shot focused = load(run.shotFocused);
    EXPECT_GT(warmth(focused, kPlay), warmth(start, kPlay) + 20.0f) << "Play is lit";
    EXPECT_NEAR(warmth(focused, kQuit), warmth(start, kQuit), 5.0f) << "Quit is not";
    EXPECT_LT(warmth(focused, kNameField), warmth(start, kNameField) - 20.0f) << "the field no longer is";

    // 4. Return pressed Play.
    EXPECT_FALSE(run.backdropInMatch) << "the backdrop went with the start screen";
    EXPECT_FALSE(run.startMenuInMatch);
    EXPECT_EQ(run.localName, "Ace7") << "the typed name is the local player's";
    EXPECT_TRUE(run.humanAtSlot0);
    const Shot match = load(run.shotMatch);
    EXPECT_GT(differing(start, match, kPlay), 300) << "the match, not the start menu";

    // 5. The end of the match and Back.
    EXPECT_EQ(run.endTitle, "Victory");
    EXPECT_EQ(run.winnerTeam, "0") << "the player's team won";
    EXPECT_EQ(run.focusOnEnd, "EndMatchBack");
    EXPECT_EQ(run.kudosTotal, "0") << "offline the match brings no rewards";
    EXPECT_EQ(run.expTotal, "0");
    const Shot end = load(run.shotEnd);
    EXPECT_GT(differing(match, end, Box{220, 130, 200, 100}), 1000) << "the end-of-match panel in the middle";
    EXPECT_TRUE(run.backdropBack);
    EXPECT_TRUE(run.startMenuBack);
    EXPECT_TRUE(run.mapCleared);
    const Shot back = load(run.shotBack);
    for (const Box& b : {kNameField, kPlay, kQuit})
        EXPECT_GT(back.Count(b, notClear), area(b) * 3 / 4) << "the start menu is back";
    EXPECT_GT(back.Count(station, notClear), 1800) << "and the station";
}

}  // namespace
