#pragma once
// The tests that play the arena drawn: the program's own start-up (the
// settings reading the build's packs) in a 640 x 360 window on a private X
// server at "Medium" quality without sound (another size when a test asks), each test driving the match
// from a console command the autoexec's queue reaches. The program opens on
// its start menu; unless a test asks to stay there, the start menu's "Play"
// is pressed as soon as it is up (through its menucmd script, as the
// button's press does), so the arena loads. Skipped where no display can be
// had or the packs are not built; every run writes into its own scratch
// folder (program, user, settings and shader-cache folders).
//
// The screenshots come back as pixels, top row first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/testPacks.h"

namespace program_window {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The screenshot's pixels, top row first (none when it cannot be read).
inline std::vector<Rgb> loadShot(const std::string& path, int& w, int& h) {
    int n = 0;
    w = h = 0;
    stbi_uc* p = stbi_load(path.c_str(), &w, &h, &n, 3);
    std::vector<Rgb> out;
    if (p == nullptr) return out;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) out.push_back(Rgb{p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    stbi_image_free(p);
    return out;
}

// Whether the arena match runs (loaded, past the loading screen).
inline bool arenaMatchPlaying() {
    return inGame && inRealMatch && !loadingMap && getCurrentMapName() == "Arena.lvl";
}

// Ticks a probe waits for the arena match before it gives up: a minute of play.
constexpr int kArenaLoadTickLimit = 60 * 60;

// The start of a probe step that waits for the arena: while `waiting` the
// step is queued again for the next tick, or, once `ticks` passed the
// limit, the run fails through `fail`; either way the step is done for this
// tick (true). false: the wait is over.
inline bool keepWaitingForArena(bool waiting, int ticks, const char* step, void (*fail)(const std::string&)) {
    if (!waiting) return false;
    if (ticks > kArenaLoadTickLimit) {
        fail("the arena did not start within a minute of play");
        return true;
    }
    consoleQueue(step);
    return true;
}

// The free camera held at the arena's south edge, looking at its centre
// (both fortresses in sight). Switched on whatever it was before, so a
// second call keeps it on.
inline void fixArenaFreeCamera() {
    consoleExecute("freecamera off");
    consoleExecute("freecamera toggle");
    consoleExecute("freecamera setPos 0 -120 90");
    consoleExecute("freecamera setDir 0 120 -90");
}

// Switches the frame pacing off for the rest of the run, so every tick is
// drawn: a slow machine (a checked build, a loaded one) then shows the same
// frame for the same tick as a fast one, instead of leaving frames out and
// letting seconds of match time pass between two drawn frames, long enough
// for short-lived marks and particles to come and go unseen.
inline void drawEveryTick() {
    if (CGameAppBase* app = getGameApp()) app->noWait = true;
}

// Closes the game window as its close button would: the program's frame
// loop ends and `runProgram` returns.
inline void closeProgramWindow() {
    OsWindowEvent close;
    close.kind = OsEventKind::close;
    gameWindowProc(close);
}

// How a test's drive of the program ended: its failure (empty: none) and
// whether it finished. A test's run record builds on it.
struct SRunEnd {
    std::string failure;
    bool        done = false;
};

// Ends the drive: the failure and the end are recorded, and the window
// closes.
inline void endRun(SRunEnd& run, const std::string& failure) {
    run.failure = failure;
    run.done = true;
    closeProgramWindow();
}

// Presses the start menu's Play once the start menu is up: a queued line
// that queues itself again every tick until then.
inline void playFromStartMenuStep(CConsoleArgs&, CBaseObject*) {
    if (isMenuCmdScript("StartPlay") && findMenuItemByName("StartPlay") != nullptr) {
        consoleExecute("menucmd StartPlay");
        return;
    }
    consoleQueue("programWindowPlay");
}
inline CConsoleRegistrar g_programWindowPlayReg("programWindowPlay", playFromStartMenuStep, false,
                                                "programWindowPlay: presses the start menu's Play once it is up",
                                                ConsoleGate::localOnly);

class ProgramWindowTest : public testing::Test {
protected:
    explicit ProgramWindowTest(const char* scratchName) : scratchName_(scratchName) {}

    void SetUp() override {
        driver_ = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!osDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to run the OpenGL tests)";
        // On the private server the program's window is an X11 one: SDL may
        // not fall back to its off-screen driver, which has no input focus.
        if (privateDisplay()) setenv("SDL_VIDEODRIVER", "x11", 1);
        for (const char* name : {"varnBase.tpk", "varn.tpk"})
            if (!std::filesystem::exists(std::filesystem::path(QUORVEL_BINARY_DIR) / name))
                GTEST_SKIP() << name << " not built";
        scratch_ = test_packs::scratchFolder(scratchName_);
        // The chat windows live as long as the process: a run starts with
        // them empty, as the program does.
        chatLogResetForTest();
        setenv("MESA_SHADER_CACHE_DIR", (scratch_ + "/mesa").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch_ + "/xdg").c_str(), 1);
        osSetProgramFolder((scratch_ + "/prog").c_str());
        osSetUserDataFolder((scratch_ + "/user").c_str());
    }
    void TearDown() override {
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }

    // The program's start-up and frame loop until the window closes (the
    // test's driver quits it) in a window of the given size; the exit code.
    // With playArena the start menu's Play is pressed once it is up.
    static int runProgram(int width = 640, int height = 360, bool playArena = true) {
        if (playArena) consoleQueue("programWindowPlay");
        const std::string w = std::to_string(width), h = std::to_string(height);
        const char* argv[] = {"quorvel", "/res", w.c_str(), h.c_str(), "/gfx", "Medium", "/nosound"};
        const int argc = static_cast<int>(sizeof(argv) / sizeof(argv[0]));
        startupServices().PrepareGameTables();
        auto* settings = new CGameSettings();   // like the program's: kept to the end
        settings->SetBaseFolder(QUORVEL_BINARY_DIR);
        CGameApp& app = theGameApp();
        app.ParseCommandLine(argc, argv);
        return app.Run(argc, argv, settings);
    }

    std::string scratch_;
    std::string driver_;

private:
    const char* scratchName_;
};

// A program run with a scripted pad in slot 0 (centred, nothing pressed)
// that always has the input focus; the menus and 3-D menu elements the run
// left are taken down afterwards.
class PadProgramWindowTest : public ProgramWindowTest {
protected:
    using ProgramWindowTest::ProgramWindowTest;

    void SetUp() override {
        ProgramWindowTest::SetUp();
        pads_.Set(0, OsPadState());
        setPadBackEnd(&pads_);
        setPadFocusQuery([] { return true; });
    }
    void TearDown() override {
        setPadBackEnd(nullptr);
        setPadFocusQuery(nullptr);
        unloadAllMenus();
        removeAllMenu3DElements();
        ProgramWindowTest::TearDown();
    }

    CNullPads pads_;
};

}  // namespace program_window
