// The idle start screen's processor time: the program's own start-up to the
// start screen in a desktop window with the OpenGL back end at 1280 x 720
// (run the bench under xvfb-run -a, or on a desktop; skipped without a
// display), then nothing pressed: once the screen has stood for two
// seconds, the program's processor time (all its threads, the driver's
// included: getrusage) is read over a fixed five seconds of wall time.
// Each case is one launch in a child process of its own (the program starts
// once per process). Cases:
//   kept      frames the same as the one shown are not drawn again (what
//             the program does);
//   every     every frame drawn whole (renderer::setDrawEveryFrame), as the
//             program drew before.
// The counter "cores" is the processor time over the wall time: 1.0 is
// one core kept busy. The name field's caret blinks three times a second,
// so even the kept case draws a few frames a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRendererRedraw.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "bench/benchCheck.h"
#include "bench/benchLaunch.h"

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// The screen stands this long before the reading starts, then is read this
// long (a moment each in the check run).
double settleSeconds() { return benchWork(2.0, 0.5); }
double measureSeconds() { return benchWork(5.0, 0.5); }

struct SIdle {
    bool              shown = false;
    bool              measuring = false;
    Clock::time_point shownAt, startedAt;
    double            cpuAtStart = 0.0;
    double            cores = -1.0;   // the result
    int               ticks = 0;
};

SIdle* g_idle = nullptr;

double processSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void closeWindow() {
    OsWindowEvent close;
    close.kind = OsEventKind::close;
    gameWindowProc(close);
}

// Runs once a tick (it queues itself again).
void benchIdleStep(CConsoleArgs&, CBaseObject*) {
    if (g_idle == nullptr) return;
    SIdle& s = *g_idle;
    const Clock::time_point now = Clock::now();
    if (!s.shown) {
        if (findMenuItemByName("StartPlay") != nullptr && findMenu3DElement("LoginBackdrop") != nullptr) {
            s.shown = true;
            s.shownAt = now;
        } else if (++s.ticks > 1200) {
            closeWindow();
            return;
        }
    } else if (!s.measuring) {
        if (std::chrono::duration<double>(now - s.shownAt).count() >= settleSeconds()) {
            s.measuring = true;
            s.startedAt = now;
            s.cpuAtStart = processSeconds();
        }
    } else {
        const double wall = std::chrono::duration<double>(now - s.startedAt).count();
        if (wall >= measureSeconds()) {
            s.cores = (processSeconds() - s.cpuAtStart) / wall;
            closeWindow();
            return;
        }
    }
    consoleQueue("benchIdleStep");
}

CConsoleRegistrar g_stepReg("benchIdleStep", benchIdleStep, false, "benchIdleStep: the idle screen bench's probe",
                            ConsoleGate::localOnly);

// One launch in a child process: the cores it kept busy, or below 0.
double idleCoresInChild(bool drawEveryFrame) {
    return valueFromChild([drawEveryFrame] {
        renderer::setDrawEveryFrame(drawEveryFrame);
        SIdle s;
        g_idle = &s;
        consoleQueue("benchIdleStep");
        const bool ran = runBenchProgram({"quorvel", "/res", "1280", "720", "/nosound"});
        g_idle = nullptr;
        return ran ? s.cores : -1.0;
    });
}

void BM_IdleStartScreen(benchmark::State& state) {
    const bool every = state.range(0) != 0;
    unsetenv("SDL_VIDEODRIVER");
    // Only named here: a display opened in this process would be shared
    // with the children it forks.
    if (!benchPrivateDisplay() || !osDisplayNamed()) {
        state.SkipWithError("no display: run the bench under xvfb-run -a (or on a desktop)");
        return;
    }
    if (!startBenchLaunches("idleStartScreen")) {
        state.SkipWithError("the packs are not built");
        return;
    }
    double cores = 0.0;
    for (auto _ : state) {
        cores = idleCoresInChild(every);
        if (cores < 0.0) {
            state.SkipWithError("the start screen was not measured");
            break;
        }
        state.SetIterationTime(measureSeconds());
    }
    state.counters["cores"] = cores;
    state.SetLabel(every ? "every frame drawn whole" : "unchanged frames kept");
    endBenchLaunches();
}
BENCHMARK(BM_IdleStartScreen)->ArgName("every")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

}  // namespace
