// Launch to the start screen: the program's whole start-up (settings and
// packs, window and renderer, boot scripts, the log-in backdrop, the game
// data load with the start menu) until the first frame drawn with the start
// screen complete. On the null window (headless) and on a desktop window
// with the OpenGL back end (run the bench under xvfb-run -a, or on a
// desktop; skipped without a display). Each iteration is one launch at
// 640 x 360, quality "Medium", without sound, in a child process of its own
// (the program starts once per process, as it does for a player): the
// child times its start-up to that frame and hands the time over.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "bench/benchCheck.h"
#include "bench/benchLaunch.h"
#include "game/match/gameApp.h"

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

struct SLaunch {
    Clock::time_point start;
    double   seconds = 0.0;      // from the start to the first complete frame
    bool     shown = false;      // the start screen was complete at the last tick
    uint32_t frameThen = 0;
    bool     drawn = false;      // the frame after it was drawn
    int      ticks = 0;
};

SLaunch* g_launch = nullptr;

void closeWindow() {
    OsWindowEvent close;
    close.kind = OsEventKind::close;
    gameWindowProc(close);
}

void benchStartScreenStep(CConsoleArgs&, CBaseObject*) {
    if (g_launch == nullptr) return;
    SLaunch& l = *g_launch;
    const uint32_t frame = renderer::stats().frame;
    if (l.shown && frame > l.frameThen) {
        l.seconds = std::chrono::duration<double>(Clock::now() - l.start).count();
        l.drawn = true;
        closeWindow();
        return;
    }
    if (!l.shown && findMenuItemByName("StartPlay") != nullptr && findMenu3DElement("LoginBackdrop") != nullptr) {
        l.shown = true;
        l.frameThen = frame;
    }
    if (++l.ticks > 600) {
        closeWindow();
        return;
    }
    consoleQueue("benchStartScreenStep");
}

CConsoleRegistrar g_stepReg("benchStartScreenStep", benchStartScreenStep, false,
                            "benchStartScreenStep: the start screen bench's probe", ConsoleGate::localOnly);

// One launch in a child process; the seconds it took, or below 0 when the
// start screen was not drawn.
double launchInChild() {
    return valueFromChild([] {
        SLaunch l;
        l.start = Clock::now();
        g_launch = &l;
        consoleQueue("benchStartScreenStep");
        const bool ran = runBenchProgram({"quorvel", "/res", "640", "360", "/gfx", "Medium", "/nosound"});
        g_launch = nullptr;
        return ran && l.drawn ? l.seconds : -1.0;
    });
}

void BM_LaunchToStartScreen(benchmark::State& state) {
    const bool desktop = state.range(0) != 0;
    if (desktop) {
        unsetenv("SDL_VIDEODRIVER");
        // Only named here: a display opened in this process would be shared
        // with the children it forks.
        if (!benchPrivateDisplay() || !osDisplayNamed()) {
            state.SkipWithError("no display: run the bench under xvfb-run -a (or on a desktop)");
            return;
        }
    } else {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    if (!startBenchLaunches("startScreen")) {
        state.SkipWithError("the packs are not built");
        return;
    }
    for (auto _ : state) {
        const double seconds = launchInChild();
        if (seconds < 0.0) {
            state.SkipWithError("the start screen was not drawn");
            break;
        }
        state.SetIterationTime(seconds);
    }
    endBenchLaunches();
}
BENCHMARK(BM_LaunchToStartScreen)->ArgName("openGl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(benchIterations(3));

}  // namespace
