// The arena played with the keyboard and then with a game pad, in a window
// on a private X server, through the program's own start-up (the settings
// pointed at the build's packs). The start menu's Play loads the arena with
// the human at slot 0, its craft arriving in the air; once the test has
// given the window the input focus it lands the craft, then it pushes key
// events into the window system's queue the way the desktop
// delivers them, and drives a virtual game controller: first the keys take
// the craft off, fly it forward, fire, land it and order a unit; then the
// pad does the same (right shoulder, left stick to the right, right stick
// pushed for the aim, right shoulder, left trigger for the first army
// slot). The craft moves the way each device pushed it, its gun shoots,
// the pad switched the input mode, and a screenshot from a fixed view
// shows the craft away from where the first one showed it. Last, the
// replay the run recorded is played back without a window and gives the
// checksum of every tick the run had. Without a display the case skips.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/sdlPushedInput.h"
#include "tests/support/testPacks.h"

namespace {

using namespace sdl_input;

using program_window::Rgb;
using program_window::loadShot;

namespace fs = std::filesystem;

constexpr int   kWidth         = 640;
constexpr int   kHeight        = 360;
constexpr int   kFocusTickLimit = 5 * 60;    // ticks to wait for the focus
constexpr int   kShotSettle    = 6;          // drawn frames of the fixed view before its shot
// Above the south of the human's side of the arena, looking north over
// where the script flies (east from the start, then south).
constexpr float kViewPos[3]    = {-50.0f, -60.0f, 40.0f};
constexpr float kViewDir[3]    = {0.0f, 64.0f, -55.0f};

// Key positions (USB usage ids) of the shipped default keys.
constexpr int kScanF = kScanA + 5;    // "Transform&Command"
constexpr int kScanW = kScanA + 22;   // "Move Up"
constexpr int kScanL = kScanA + 11;   // "Face Right": the aim pushed far, so the craft fires

// The keys' part, then the pad's. Each flies for kFly ticks.
constexpr int kFly        = 120;
constexpr int kKeysStart  = 0;
constexpr int kPadStart   = 300;
constexpr int kScriptEnd  = 600;

const SKeyHold kKeys[] = {
    {10, 16, kScanF},                 // take off
    {40, 40 + kFly, kScanW},          // fly forward
    {80, 140, kScanL},                // fire
    {190, 196, kScanF},               // land
    {230, 236, kScan1},               // order the unit of army slot 0
};

const SPadHold kPad[] = {
    {kPadStart + 10, kPadStart + 16, PadInput::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, 0},   // take off
    {kPadStart + 40, kPadStart + 40 + kFly, PadInput::axis, SDL_CONTROLLER_AXIS_LEFTX, 32767, 0},    // fly right
    {kPadStart + 80, kPadStart + 140, PadInput::axis, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},         // fire
    {kPadStart + 190, kPadStart + 196, PadInput::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, 0}, // land
    {kPadStart + 230, kPadStart + 236, PadInput::axis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, -32768},  // build
};

// What one device's part did.
struct SPart {
    Vec3 flyFrom = {0.0f, 0.0f, 0.0f};
    Vec3 flyTo   = {0.0f, 0.0f, 0.0f};
    bool tookOff = false;
    bool landed  = false;
    bool fired   = false;
    int  shotsBefore = -1; // the human's gun shots when the part began
    int  shots   = 0;      // the shots the part fired
    bool built   = false;
    bool mouseKeyboardMode = false;   // the input mode while it played
};

struct SShot {
    std::string path;
    uint32_t    frame = 0;    // the render layer's frame it was asked in
    Vec3        craft = {0.0f, 0.0f, 0.0f};
    float       x = 0.0f, y = 0.0f;
    bool        onScreen = false;
};

struct SRun {
    int          ticks = 0;
    int          scriptTick = -1;           // -1: not started
    bool         focusAsked = false;
    int          focusWait = 0;
    SDL_Window*  window = nullptr;
    int          padDevice = -1;
    SDL_Joystick* pad = nullptr;
    // Shots: 0 the one before the script, 1 the one after.
    SShot        shots[2];
    int          shooting = -1;             // the shot being taken
    uint32_t     fixedFrom = 0;
    bool         shotAsked = false;
    bool         hudOff = false;      // the HUD was switched off for the shot
    SPart        keys, pads;
    size_t       queueBefore = 0;
    int          startForm = 0;
    int          padReady = -1;             // the tick the pad was attached
    int          walking = 0;               // ticks the craft has walked before the script
    std::map<uint32_t, uint32_t> checksums; // tick -> the checksum taken before it
    std::string  replay;
    std::string  failure;
    bool         done = false;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    SRun& run = *g_run;
    run.failure = failure;
    run.done = true;
    releaseVirtualPad(run.pad, run.padDevice);
    program_window::closeProgramWindow();
}

Vec3 centreOf(CPhysObj* object) {
    Vec4 sphere = {0.0f, 0.0f, 0.0f, 0.0f};
    object->GetWorldBoundingSphere(&sphere, &object->renderMatrix);
    if (sphere.w > 0.0f) return {sphere.x, sphere.y, sphere.z};
    return matTranslationOf(object->renderMatrix);
}

// The stat that counts the flying gun's shots.
constexpr int kStatAirShotFired = 24;

// The fixed view over the arena, its shot (with the HUD switched off, so
// that neither its map nor its panels cover the craft), and back to the
// follow camera and the HUD. True while the shot is being taken.
bool shootStep(SRun& run, CPlayer& human) {
    if (run.shooting < 0) return false;
    SShot& shot = run.shots[run.shooting];
    const uint32_t building = renderer::stats().frame;
    if (run.fixedFrom == 0) {
        char line[128];
        consoleExecute("freecamera toggle");
        std::snprintf(line, sizeof(line), "freecamera setPos %g %g %g", kViewPos[0], kViewPos[1], kViewPos[2]);
        consoleExecute(line);
        std::snprintf(line, sizeof(line), "freecamera setDir %g %g %g", kViewDir[0], kViewDir[1], kViewDir[2]);
        consoleExecute(line);
        run.hudOff = isMenuLoaded("hudMain");
        if (run.hudOff) hudSwitchMenu();
        run.fixedFrom = building;
    } else if (!run.shotAsked) {
        if (building - run.fixedFrom >= static_cast<uint32_t>(kShotSettle)) {
            shot.craft = centreOf(human.craft.Get());
            shot.onScreen = worldToScreen(shot.craft, shot.x, shot.y);
            renderer::saveScreenShot(shot.path.c_str());
            shot.frame = building;
            run.shotAsked = true;
        }
    } else if (building > shot.frame) {
        consoleExecute("freecamera off");
        if (run.hudOff) hudSwitchMenu();
        run.hudOff = false;
        run.shooting = -1;
        run.fixedFrom = 0;
        run.shotAsked = false;
        return false;
    }
    return true;
}

void notePart(SPart& part, CPlayer& human, int t, int start, int flyFrom) {
    CVarnTitan* craft = human.craft.Get();
    if (t == start + flyFrom) part.flyFrom = craft->Position();
    if (t == start + flyFrom + kFly + 10) part.flyTo = craft->Position();
    if (craft->flying != g_run->startForm) part.tookOff = true;
    if (part.tookOff && craft->flying == g_run->startForm) part.landed = true;
    part.fired = part.fired || human.control[0].fireHeld != 0;
    const int fired = human.record.counters[kStatAirShotFired];
    if (part.shotsBefore < 0) part.shotsBefore = fired;
    part.shots = fired - part.shotsBefore;
    if (human.buildQueue.size() > g_run->queueBefore) part.built = true;
    g_run->queueBefore = human.buildQueue.size();
    if (t == start + 100) part.mouseKeyboardMode = inputUsingMouseKeyboard();
}

// Runs at the end of every tick (it queues itself again).
void keysAndPadStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.ticks == 1) symSet("ArmySlot0Custom0", "Infantry");   // the army the settings screen would have chosen
    const bool playing = program_window::arenaMatchPlaying();
    if (program_window::keepWaitingForArena(!playing || !playerExists(0) || playerAt(0)->craft == nullptr, run.ticks, "keysAndPadStep", finish)) return;
    run.checksums[stepCounter] = frameDriverState().sendValue;
    if (run.replay.empty()) run.replay = replayFilePath();
    CPlayer& human = *playerAt(0);

    if (run.scriptTick < 0) {
        // The window takes the input focus; the script starts once it has it.
        if (!run.focusAsked) {
            run.window = SDL_GL_GetCurrentWindow();
            if (run.window == nullptr) {
                finish("no window to focus");
                return;
            }
            SDL_AddEventWatch(focusWatch, nullptr);
            askForFocus(run.window);
            run.focusAsked = true;
        } else if (g_focusGained || gameWindow()->HasKeyboardFocus()) {
            if (!gameWindow()->HasKeyboardFocus()) {
                consoleQueue("keysAndPadStep");
                return;
            }
            if (run.pad == nullptr) {
                run.padDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                          SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
                run.pad = run.padDevice >= 0 ? SDL_JoystickOpen(run.padDevice) : nullptr;
                if (run.pad == nullptr) {
                    finish(std::string("no virtual game controller: ") + SDL_GetError());
                    return;
                }
                run.padReady = run.ticks;
            }
            // The craft arrives in the air: it lands first, so that the
            // script starts from the ground.
            const int since = run.ticks - run.padReady;
            if (since == 1 && human.craft->flying) pushKey(run.window, kScanF, true);
            if (since == 7) pushKey(run.window, kScanF, false);
            run.walking = human.craft->flying ? 0 : run.walking + 1;
            if (since > 7 && run.walking >= 30) {
                run.startForm = human.craft->flying;
                run.queueBefore = human.buildQueue.size();
                run.scriptTick = 0;
                run.shooting = 0;
            } else if (since > 600) {
                finish("the craft did not come down");
                return;
            }
        } else if (++run.focusWait > kFocusTickLimit) {
            finish("the window never got the input focus");
            return;
        } else if (run.focusWait % 10 == 0) {
            // Asked before the window was on the screen, the request is
            // dropped: ask again.
            askForFocus(run.window);
        }
        consoleQueue("keysAndPadStep");
        return;
    }

    if (shootStep(run, human)) {
        consoleQueue("keysAndPadStep");
        return;
    }
    if (run.scriptTick > kScriptEnd) {
        finish("");
        return;
    }

    const int t = run.scriptTick;
    for (const SKeyHold& h : kKeys) {
        if (t == kKeysStart + h.from) pushKey(run.window, h.scancode, true);
        if (t == kKeysStart + h.to) pushKey(run.window, h.scancode, false);
    }
    for (const SPadHold& h : kPad) {
        if (t == h.from) setPad(run.pad, h, true);
        if (t == h.to) setPad(run.pad, h, false);
    }
    if (t < kPadStart)
        notePart(run.keys, human, t, kKeysStart, 40);
    else
        notePart(run.pads, human, t, kPadStart, 40);
    if (t == kScriptEnd) run.shooting = 1;
    ++run.scriptTick;
    consoleQueue("keysAndPadStep");
}

CConsoleRegistrar g_stepReg("keysAndPadStep", keysAndPadStep, false,
                            "keysAndPadStep: the keys-and-pad match test's driver", ConsoleGate::localOnly);

bool teamBlue(const Rgb& c) { return c.b > c.r + 15 && c.b > c.g; }

// The team's blue pixels in a square around a point: the craft is small
// from the fixed view, so the whole square around its centre is searched.
int bluePixels(const std::vector<Rgb>& picture, float fx, float fy) {
    constexpr int kReach = 12;
    int blue = 0;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) continue;
            if (teamBlue(picture[static_cast<size_t>(py) * kWidth + px])) ++blue;
        }
    return blue;
}

class KeysAndPadMatch : public program_window::ProgramWindowTest {
protected:
    KeysAndPadMatch() : ProgramWindowTest("keysAndPadMatch") {}
    void TearDown() override {
        g_run = nullptr;
        SDL_DelEventWatch(focusWatch, nullptr);
        ProgramWindowTest::TearDown();
    }
};

TEST_F(KeysAndPadMatch, KeysAndAPadPlayTheArenaAndTheReplayPlaysItBack) {
    SRun run;
    run.shots[0].path = scratch_ + "/before.png";
    run.shots[1].path = scratch_ + "/after.png";
    g_run = &run;
    consoleQueue("keysAndPadStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    ASSERT_EQ(run.failure, "");

    // The keys flew the craft forward (the view's up: the arena's level
    // camera looks east, +x), the pad to the right (south, -y); each part
    // took off, fired shots, landed and ordered a unit.
    struct Part {
        const char* name;
        const SPart& part;
        Vec3        direction;
        bool        mouseKeyboard;
    };
    const Part parts[] = {
        {"keys", run.keys, {1.0f, 0.0f, 0.0f}, true},
        {"pad", run.pads, {0.0f, -1.0f, 0.0f}, false},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.part.tookOff);
        EXPECT_TRUE(p.part.landed);
        EXPECT_TRUE(p.part.fired);
        EXPECT_GT(p.part.shots, 0) << "the craft's gun shot";
        EXPECT_TRUE(p.part.built) << "a unit was ordered";
        EXPECT_EQ(p.part.mouseKeyboardMode, p.mouseKeyboard);
        const float dx = p.part.flyTo.x - p.part.flyFrom.x;
        const float dy = p.part.flyTo.y - p.part.flyFrom.y;
        const float moved = std::sqrt(dx * dx + dy * dy);
        EXPECT_GT(moved, 8.0f) << "the craft flew";
        EXPECT_GT((dx * p.direction.x + dy * p.direction.y), 0.8f * moved)
            << "the way it was pushed: moved " << dx << ", " << dy;
    }

    // The pictures: the craft shows at its place in each, and where it ended
    // up the later picture differs from the earlier one.
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    const std::vector<Rgb> before = loadShot(run.shots[0].path, w0, h0);
    const std::vector<Rgb> after = loadShot(run.shots[1].path, w1, h1);
    ASSERT_EQ(w0, kWidth);
    ASSERT_EQ(h0, kHeight);
    ASSERT_EQ(w1, kWidth);
    ASSERT_EQ(h1, kHeight);
    const SShot& first = run.shots[0];
    const SShot& last = run.shots[1];
    ASSERT_TRUE(first.onScreen && last.onScreen);
    const float apart = std::hypot(last.x - first.x, last.y - first.y);
    EXPECT_GT(apart, 12.0f) << "the craft's places on the screen are " << apart << " pixels apart";
    // The craft where each picture placed it, and not there in the other.
    constexpr int kShown = 12, kGone = 3;
    SCOPED_TRACE(testing::Message() << "blue around the start " << bluePixels(before, first.x, first.y) << " / "
                                    << bluePixels(after, first.x, first.y) << ", around the end "
                                    << bluePixels(after, last.x, last.y) << " / " << bluePixels(before, last.x, last.y));
    EXPECT_GE(bluePixels(before, first.x, first.y), kShown) << "the craft at its start in the first picture";
    EXPECT_LE(bluePixels(after, first.x, first.y), kGone) << "and no longer there in the later one";
    EXPECT_GE(bluePixels(after, last.x, last.y), kShown) << "the craft at its new place in the later picture";
    EXPECT_LE(bluePixels(before, last.x, last.y), kGone) << "where the first picture did not show it";

    // The recorded replay, played back without a window: every tick's
    // checksum as the run had it, and the commands the two devices gave.
    ASSERT_FALSE(run.replay.empty());
    ASSERT_FALSE(run.checksums.empty());
    const uint32_t firstTick = run.checksums.begin()->first;
    const uint32_t lastTick = run.checksums.rbegin()->first;
    ASSERT_EQ(lastTick - firstTick + 1, run.checksums.size()) << "a tick of the run was not seen";

    match_test::resetMatchState();
    unmountAllPacks();
    CGameApp& app = theGameApp();
    CGameSettings playback;
    std::string error;
    ASSERT_TRUE(simBenchPrepare(app, playback, QUORVEL_BINARY_DIR, error)) << error;
    clearKeyStates();
    clearReplayCommandCounters();
    consoleExecute(("loadmap " + fs::path(run.replay).stem().string() + " nowait nodraw").c_str());
    app.UpdatePendingMapLoad();
    ASSERT_TRUE(replayIsPlaying());
    std::vector<uint32_t> played;
    for (int frames = 0; played.size() < lastTick && frames < 4 * static_cast<int>(lastTick); ++frames) {
        const uint32_t beforeTick = stepCounter;
        app.Frame();
        if (stepCounter != beforeTick) played.push_back(frameDriverState().sendValue);
    }
    ASSERT_GE(played.size(), static_cast<size_t>(lastTick));
    for (uint32_t tick = firstTick; tick <= lastTick; ++tick)
        ASSERT_EQ(played[tick - 1], run.checksums[tick]) << "playback parts from the run at tick " << tick;
    EXPECT_GT(replayCommandCount(kCmdMoveStick), 0u);
    EXPECT_GT(replayCommandCount(kCmdAimStick), 0u);
    EXPECT_GE(replayCommandCount(kCmdFireOn), 2u);
    EXPECT_GE(replayCommandCount(kCmdTransform), 4u);
    EXPECT_GE(replayCommandCount(kCmdBuild), 2u);
}

}  // namespace
