// The whole presentation on one match: the program's own start-up in a
// 640 x 360 window on a private X server, with sound on a silent device,
// opens on the start screen; keys pushed into the window system's queue
// move the focus to "Play" and press it, and the arena (shadows, particles,
// decals, props, floating numbers, texts, notices, post effects, music and
// sounds all running) is played for 3,600 ticks with pushed keys and a
// virtual game controller. Screenshots are written at the start screen, at
// mid-match and at the last tick. The replay the run recorded, played back
// headless and played back drawn on the null back ends, gives the run's
// checksum at every one of those ticks. Without a display the case skips.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoLighting.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/sdlPushedInput.h"

namespace {

using namespace sdl_input;

using program_window::Rgb;
using program_window::loadShot;

namespace fs = std::filesystem;

constexpr int kWidth          = 640;
constexpr int kHeight         = 360;
constexpr int kMatchTicks     = 3600;
constexpr int kMidTick        = kMatchTicks / 2;
constexpr int kLoadTickLimit  = 60 * 60;   // ticks to wait for the arena
constexpr int kFocusTickLimit = 5 * 60;    // ticks to wait for the focus

constexpr int kScanF = kScanA + 5;    // "Transform&Command"
constexpr int kScanW = kScanA + 22;   // "Move Up"
constexpr int kScanL = kScanA + 11;   // "Face Right": aim pushed far, the craft fires

// Inputs by match tick: the keys first, then the pad, each taking off,
// flying, firing, landing and ordering a unit; then the craft is blown up
// by its own self-destruct (both keys held), which shakes the camera and
// brings the post effects in; the rest of the match plays on
// with what they started.
const SKeyHold kKeys[] = {
    {60, 66, kScanF},         {90, 210, kScanW},      {130, 190, kScanL}, {240, 246, kScanF},
    {280, 286, kScan1},       {800, 1400, kScanDelete}, {800, 1400, kScanEnd},
};

const SPadHold kPad[] = {
    {400, 406, PadInput::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, 0},
    {430, 550, PadInput::axis, SDL_CONTROLLER_AXIS_LEFTX, 32767, 0},
    {470, 530, PadInput::axis, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
    {580, 586, PadInput::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, 0},
    {620, 626, PadInput::axis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, -32768},
};

struct SShot {
    std::string path;
    uint32_t    frame = 0;   // the render layer's frame it was asked in
    bool        asked = false;
};

// What the run saw of the presentation.
struct SSeen {
    size_t emitters = 0, shakes = 0;
    bool   soundOn = false;
    bool   padMode = false;   // the pad switched the input mode
    bool   keysMode = false;
    int    craftGoneTicks = 0;
};

struct SRun {
    int           ticks = 0;       // driver calls
    int           matchTick = 0;   // ticks of the match seen, from 1
    bool          focusAsked = false;
    int           pressed = -1;      // key events pushed on the start screen; -1 before its picture
    uint32_t      settleFrom = 0;    // the drawn frame the start screen had the focus from
    std::string   focusOnPlay;       // the focused item after Tab
    int           focusWait = 0;
    SDL_Window*   window = nullptr;
    int           padDevice = -1;
    SDL_Joystick* pad = nullptr;
    SShot         start, mid, last;
    std::vector<uint32_t> checksums;   // match ticks 1.., the checksum taken before each
    uint32_t      firstStep = 0;
    std::string   replay;
    SSeen         seen;
    std::string   failure;
    bool          done = false;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    SRun& run = *g_run;
    run.failure = failure;
    run.done = true;
    releaseVirtualPad(run.pad, run.padDevice);
    program_window::closeProgramWindow();
}

void takeShot(SShot& shot) {
    renderer::saveScreenShot(shot.path.c_str());
    shot.frame = renderer::stats().frame;
    shot.asked = true;
}

void noteSeen(SSeen& seen) {
    seen.emitters = std::max(seen.emitters, liveParticleEmitters().size());
    seen.shakes = std::max(seen.shakes, cameraShakes().size());
    seen.soundOn = seen.soundOn || soundFrontState().outputRunning;
}

std::string focusedName() {
    const CMenuItem* item = getFocusedMenuItem();
    return item != nullptr ? item->Name : std::string("(none)");
}

bool startScreenUp() {
    return findMenuItemByName("StartPlay") != nullptr && !inGame && !loadingMap;
}

// The window takes the input focus (asked again while it has not); true
// once it has it.
bool holdFocus(SRun& run) {
    if (!run.focusAsked) {
        run.window = SDL_GL_GetCurrentWindow();
        if (run.window == nullptr) return false;
        SDL_AddEventWatch(focusWatch, nullptr);
        askForFocus(run.window);
        run.focusAsked = true;
        return false;
    }
    if ((g_focusGained || gameWindow()->HasKeyboardFocus()) && gameWindow()->HasKeyboardFocus()) return true;
    if (++run.focusWait % 10 == 0) askForFocus(run.window);
    return false;
}

// Runs at the end of every tick (it queues itself again).
void presentationStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (run.ticks == 1) symSet("ArmySlot0Custom0", "Infantry");   // the army the settings screen would have chosen

    // The start screen: focus, its picture once it has settled, then Tab
    // to "Play" and Return presses it.
    if (run.pressed < 0) {
        if (run.ticks > kLoadTickLimit) return finish("the start screen did not come up and take the focus");
        if (run.window == nullptr && !startScreenUp()) {
            consoleQueue("presentationStep");
            return;
        }
        if (!holdFocus(run)) {
            if (run.focusWait > kFocusTickLimit) return finish("the window never got the input focus");
            consoleQueue("presentationStep");
            return;
        }
        if (run.settleFrom == 0) run.settleFrom = renderer::stats().frame;
        if (!run.start.asked && renderer::stats().frame - run.settleFrom >= 30) takeShot(run.start);
        if (run.start.asked && renderer::stats().frame > run.start.frame + 1) run.pressed = 0;
        consoleQueue("presentationStep");
        return;
    }
    if (run.pressed < 4) {
        // Keys pushed into the window system's queue, one event a tick: Tab
        // down and up (the focus goes from the name field to Play), then
        // Return down and up on Play.
        const int codes[] = {SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN};
        if (run.pressed == 2) run.focusOnPlay = focusedName();
        pushKey(run.window, codes[run.pressed], run.pressed % 2 == 0);
        ++run.pressed;
        run.ticks = 0;
        consoleQueue("presentationStep");
        return;
    }

    const bool playing = program_window::arenaMatchPlaying();
    if (!playing || !playerExists(0) || playerAt(0)->craft == nullptr) {
        if (run.ticks > kLoadTickLimit) return finish("Play did not start the arena within a minute of play");
        consoleQueue("presentationStep");
        return;
    }
    CPlayer& human = *playerAt(0);

    if (run.pad == nullptr) {
        // The pad is plugged in; the match ticks are counted from there.
        run.padDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                  SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
        run.pad = run.padDevice >= 0 ? SDL_JoystickOpen(run.padDevice) : nullptr;
        if (run.pad == nullptr) return finish(std::string("no virtual game controller: ") + SDL_GetError());
        run.replay = replayFilePath();
        consoleQueue("presentationStep");
        return;
    }

    if (run.matchTick >= kMatchTicks) {
        // The last shot is written once the frame it was asked in is done.
        if (!run.last.asked) takeShot(run.last);
        else if (renderer::stats().frame > run.last.frame + 1) return finish("");
        consoleQueue("presentationStep");
        return;
    }

    ++run.matchTick;
    if (run.matchTick == 1) run.firstStep = stepCounter;
    run.checksums.push_back(frameDriverState().sendValue);
    const int t = run.matchTick;
    for (const SKeyHold& h : kKeys) {
        if (t == h.from) pushKey(run.window, h.scancode, true);
        if (t == h.to) pushKey(run.window, h.scancode, false);
    }
    for (const SPadHold& h : kPad) {
        if (t == h.from) setPad(run.pad, h, true);
        if (t == h.to) setPad(run.pad, h, false);
    }
    if (t == 200) run.seen.keysMode = inputUsingMouseKeyboard();
    if (t == 500) run.seen.padMode = !inputUsingMouseKeyboard();
    if (t == kMidTick) takeShot(run.mid);
    if (human.dead) ++run.seen.craftGoneTicks;
    noteSeen(run.seen);
    consoleQueue("presentationStep");
}

CConsoleRegistrar g_stepReg("presentationStep", presentationStep, false,
                            "presentationStep: the whole-presentation test's driver", ConsoleGate::localOnly);

// A picture that is not one flat colour.
bool showsSomething(const std::vector<Rgb>& picture) {
    if (picture.empty()) return false;
    int differing = 0;
    for (const Rgb& c : picture)
        differing += (c.r != picture[0].r || c.g != picture[0].g || c.b != picture[0].b);
    return differing > static_cast<int>(picture.size() / 20);
}

class PresentationMatch : public program_window::ProgramWindowTest {
protected:
    PresentationMatch() : ProgramWindowTest("presentationMatch") {}
    void SetUp() override {
        ProgramWindowTest::SetUp();
        if (IsSkipped()) return;
        const char* audio = std::getenv("SDL_AUDIODRIVER");
        audioDriver_ = audio != nullptr ? audio : "";
        setenv("SDL_AUDIODRIVER", "dummy", 1);   // sound runs, silently
        g_focusGained = false;
    }
    void TearDown() override {
        g_run = nullptr;
        SDL_DelEventWatch(focusWatch, nullptr);
        soundStop();
        if (!audioDriver_.empty()) setenv("SDL_AUDIODRIVER", audioDriver_.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
        ProgramWindowTest::TearDown();
    }

    // The program as a player starts it, sound on.
    static int runWithSound() {
        const char* argv[] = {"quorvel", "/res", "640", "360", "/gfx", "Medium"};
        const int argc = static_cast<int>(sizeof(argv) / sizeof(argv[0]));
        startupServices().PrepareGameTables();
        auto* settings = new CGameSettings();   // like the program's: kept to the end
        settings->SetBaseFolder(QUORVEL_BINARY_DIR);
        CGameApp& app = theGameApp();
        app.ParseCommandLine(argc, argv);
        return app.Run(argc, argv, settings);
    }

    // The recorded replay played back for the run's ticks: the checksum
    // taken before each tick from the run's first one on.
    static std::vector<uint32_t> playBack(const std::string& replay, const char* options, uint32_t firstStep,
                                          size_t ticks, std::string& error) {
        match_test::resetMatchState();
        unmountAllPacks();
        CGameApp& app = theGameApp();
        CGameSettings playback;
        std::vector<uint32_t> out;
        if (!simBenchPrepare(app, playback, QUORVEL_BINARY_DIR, error)) return out;
        clearKeyStates();
        clearReplayCommandCounters();
        consoleExecute(("loadmap " + fs::path(replay).stem().string() + " " + options).c_str());
        app.UpdatePendingMapLoad();
        if (!replayIsPlaying()) {
            error = "the replay did not start";
            return out;
        }
        const size_t want = firstStep + ticks;
        std::vector<uint32_t> all;
        for (size_t frames = 0; all.size() < want && frames < 4 * want; ++frames) {
            const uint32_t before = stepCounter;
            app.Frame();
            if (stepCounter != before) all.push_back(frameDriverState().sendValue);
        }
        // all[k] is the checksum before tick k + 1.
        for (size_t tick = firstStep; tick < firstStep + ticks && tick - 1 < all.size(); ++tick)
            out.push_back(all[tick - 1]);
        return out;
    }

    std::string audioDriver_;
};

TEST_F(PresentationMatch, TheWholePresentationPlaysOneMatchAndEveryRunAgrees) {
    const auto began = std::chrono::steady_clock::now();
    SRun run;
    run.start.path = scratch_ + "/start.png";
    run.mid.path = scratch_ + "/mid.png";
    run.last.path = scratch_ + "/last.png";
    g_run = &run;
    consoleQueue("presentationStep");

    ASSERT_EQ(runWithSound(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the match was played";
    EXPECT_EQ(run.focusOnPlay, "StartPlay") << "Tab went from the name field to Play";
    ASSERT_EQ(run.failure, "");
    ASSERT_EQ(run.checksums.size(), static_cast<size_t>(kMatchTicks));

    // The presentation ran: effects, marks, shakes, sound, both devices.
    EXPECT_GT(run.seen.emitters, 0u) << "particle effects were made";
    // (Marks on the ground come from shots that strike it; the all-computer
    // arena's presentation test sees them, this short match may not.)
    EXPECT_GT(run.seen.craftGoneTicks, 0) << "the self-destruct blew the craft up";
    EXPECT_GT(run.seen.shakes, 0u) << "the camera shook";
    EXPECT_TRUE(run.seen.soundOn) << "sound output ran";
    EXPECT_TRUE(run.seen.keysMode) << "the keys played in the keyboard mode";
    EXPECT_TRUE(run.seen.padMode) << "the pad switched the input mode";
    EXPECT_FALSE(lightingState().available) << "no lighting device here: lighting stays inert";

    for (const SShot* shot : {&run.start, &run.mid, &run.last}) {
        SCOPED_TRACE(shot->path);
        int w = 0, h = 0;
        const std::vector<Rgb> picture = loadShot(shot->path, w, h);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        EXPECT_TRUE(showsSomething(picture)) << "a drawn screen, not one flat colour";
    }
    const double playedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // The same ticks from the recorded replay, headless and drawn on the
    // null back ends.
    ASSERT_FALSE(run.replay.empty());
    struct Playback {
        const char* name;
        const char* options;
    };
    for (const Playback& p : {Playback{"headless", "nowait nodraw"}, Playback{"drawn", "nowait"}}) {
        SCOPED_TRACE(p.name);
        std::string error;
        const std::vector<uint32_t> played = playBack(run.replay, p.options, run.firstStep, kMatchTicks, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(played.size(), run.checksums.size());
        EXPECT_EQ(simBenchFirstDifference(run.checksums, played), 0) << "the first tick where the runs part";
    }
    EXPECT_GT(replayCommandCount(kCmdMoveStick), 0u);
    EXPECT_GE(replayCommandCount(kCmdTransform), 4u);
    std::printf("[ wall time ] drawn match %.1f s, with both playbacks %.1f s\n", playedSeconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

}  // namespace
