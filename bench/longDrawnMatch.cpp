// Frame cost and memory over a long drawn match: the arena's all-computer
// match (ArenaAI.lvl, both seats played by the computer) drawn every tick
// in this process at 640 x 360, quality "Medium", from a fixed view over
// the whole arena (the free camera above its south edge), one tick a
// frame. The match is decided within its first ten minutes (from this view
// after about 6:20 of match time; without the free camera at 9:11, as the
// headless program plays it: where the camera looks changes the match, see
// "decided"); the frames after that keep drawing the arena as a player who
// stays on the end-of-match screen sees it, so whatever a long session
// gathers (particles, decals, debris, text entries, draw lists, sounds,
// the back end's objects) shows in the frame cost and the memory.
//
//   BM_LongDrawnMatch/openGl:0/minutes:30  the null window and back end,
//                                          30 minutes (108,000 frames)
//   BM_LongDrawnMatch/openGl:1/minutes:10  a desktop window with the
//                                          OpenGL back end (under
//                                          `xvfb-run -a`, Mesa's software
//                                          rasteriser), 10 minutes;
//                                          skipped without a display
//
// Reported per minute of play: the mean wall-clock cost of a frame in
// microseconds ("min01" ..), the draws of the minute's last frame
// ("draws01" ..) and the process's peak resident memory at the minute's
// end in MiB ("peakMiB01" ..); then the ticks run ("ticks"), the minute in
// which the match was decided ("decided", 0 while undecided), the last
// minute's frame cost over the first's ("lastOverFirst") and over the
// second's ("lastOverSecond"), and how far the peak memory rose from the
// second minute's end to the last's ("peakGrowthMiB"). What is asked of a
// long match: frame cost and memory flat after the first minute (the last
// minute within 1.1 of the second, the peak within 5 MiB). The loading is
// not timed; the manual time is the whole run.
//
// The machine is often shared: compare runs made side by side, and read a
// single minute's jump with care.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "bench/benchArena.h"
#include "bench/benchCheck.h"
#include "bench/benchWindow.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFramesPerMinute = 60 * 60;

bool prepared() { return arenaDataPrepared("longDrawnMatch"); }

// The process's peak resident memory (VmHWM) in MiB; 0 when unknown.
double peakResidentMiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return kib / 1024.0;
}

// The fixed view: the free camera above the arena's south edge, looking at
// its centre, both fortresses in sight.
void fixArenaView() {
    consoleExecute("freecamera off");
    consoleExecute("freecamera toggle");
    consoleExecute("freecamera setPos 0 -120 90");
    consoleExecute("freecamera setDir 0 120 -90");
}

void BM_LongDrawnMatch(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    const bool desktop = state.range(0) != 0;
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "longDrawnMatch.work";
    fs::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);   // the window keeps its place there
    std::string error;
    if (!openBenchWindow(desktop, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SSimBenchConfig config;
    config.mapName     = kArenaBenchMap;
    config.ticks       = 0;   // load only
    config.loadOptions = "nowait";
    std::vector<uint32_t> checksums;
    const int             minutes = benchWork(static_cast<int>(state.range(1)), 3);
    const int             framesPerMinute = benchWork(kFramesPerMinute, 20);
    std::vector<double>   perFrameMicros(static_cast<size_t>(minutes), 0.0);
    std::vector<uint32_t> draws(static_cast<size_t>(minutes), 0);
    std::vector<double>   peakMiB(static_cast<size_t>(minutes), 0.0);
    int64_t               ticks = 0;
    int                   decidedInMinute = 0;
    for (auto _ : state) {
        if (!simBenchRun(theGameApp(), config, checksums, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        fixArenaView();
        const uint32_t firstTick = stepCounter;
        double total = 0.0;
        for (int minute = 0; minute < minutes; ++minute) {
            const auto start = Clock::now();
            for (int i = 0; i < framesPerMinute; ++i)
                theGameApp().Frame();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            total += seconds;
            const size_t at = static_cast<size_t>(minute);
            perFrameMicros[at] = seconds * 1e6 / framesPerMinute;
            draws[at] = renderer::stats().drawsLastFrame;
            peakMiB[at] = peakResidentMiB();
            if (matchOver && decidedInMinute == 0)
                decidedInMinute = minute + 1;
        }
        ticks = static_cast<int64_t>(stepCounter - firstTick);
        state.SetIterationTime(total);
    }
    consoleExecute("freecamera off");
    theGameApp().ClearMap(true);
    destroyGameWindow();
    setGameWindowForceNull(false);
    fs::remove_all(scratch);
    for (int minute = 0; minute < minutes; ++minute) {
        const size_t at = static_cast<size_t>(minute);
        char name[24];
        std::snprintf(name, sizeof name, "min%02d", minute + 1);
        state.counters[name] = perFrameMicros[at];
        std::snprintf(name, sizeof name, "draws%02d", minute + 1);
        state.counters[name] = draws[at];
        std::snprintf(name, sizeof name, "peakMiB%02d", minute + 1);
        state.counters[name] = peakMiB[at];
    }
    state.counters["ticks"]   = static_cast<double>(ticks);
    state.counters["decided"] = decidedInMinute;
    if (perFrameMicros.front() > 0.0)
        state.counters["lastOverFirst"] = perFrameMicros.back() / perFrameMicros.front();
    if (minutes >= 2 && perFrameMicros[1] > 0.0) {
        state.counters["lastOverSecond"] = perFrameMicros.back() / perFrameMicros[1];
        state.counters["peakGrowthMiB"] = peakMiB.back() - peakMiB[1];
    }
}

const bool g_mayBeZero = (benchCounterMayBeZero("decided"), benchCounterMayBeZero("peakGrowthMiB"), true);

BENCHMARK(BM_LongDrawnMatch)->ArgNames({"openGl", "minutes"})->Args({0, 30})->Args({1, 10})
    ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
