// Frame cost over a long drawn match: the arena's all-computer match
// (ArenaAI.lvl, both seats played by the computer) drawn every tick in this
// process on the null window and back end, at 640 x 360, quality "Medium",
// from a fixed view over the whole arena (the free camera above its south
// edge), for 30 minutes: 108,000 frames, one tick each. The match is
// decided within its first ten minutes (from this view after about 6:20 of
// match time; without the free camera at 9:11, as the headless program
// plays it: where the camera looks changes the match, see "decided"); the
// frames after that keep drawing the arena as a player who stays on the
// end-of-match screen sees it, so whatever a long session gathers
// (particles, decals, debris, text entries, draw lists, sounds) shows in
// the frame cost.
//
// BM_LongDrawnMatch reports, per minute of play, the mean wall-clock cost
// of a frame in microseconds ("min01" .. "min30") and the draws of the
// minute's last frame ("draws01" .. "draws30"), the ticks run ("ticks",
// one a frame), the minute in which the match was decided ("decided"), and
// "lastOverFirst", the
// last minute's frame cost over the first's (the figure asked of it: at
// most 1.2). The loading is not timed; the manual time is the whole run.
//
// The machine is often shared: compare "lastOverFirst" of runs made side
// by side, and read a single minute's jump with care.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSettings.h"
#include "bench/benchWindow.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/gameApp.h"
#include "game/match/headlessMatch.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "bench/benchArena.h"
#include "bench/benchCheck.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFramesPerMinute = 60 * 60;
constexpr int kMinutes         = 30;

bool prepared() { return arenaDataPrepared("longDrawnMatch"); }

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
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "longDrawnMatch.work";
    fs::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);   // the window keeps its place there
    std::string error;
    if (!openBenchWindow(false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SSimBenchConfig config;
    config.mapName     = kArenaBenchMap;
    config.ticks       = 0;   // load only
    config.loadOptions = "nowait";
    std::vector<uint32_t> checksums;
    const int             minutes = benchWork(kMinutes, 2);
    const int             framesPerMinute = benchWork(kFramesPerMinute, 30);
    std::vector<double>   perFrameMicros(static_cast<size_t>(minutes), 0.0);
    std::vector<uint32_t> draws(static_cast<size_t>(minutes), 0);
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
            perFrameMicros[static_cast<size_t>(minute)] = seconds * 1e6 / framesPerMinute;
            draws[static_cast<size_t>(minute)] = renderer::stats().drawsLastFrame;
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
        char name[16];
        std::snprintf(name, sizeof name, "min%02d", minute + 1);
        state.counters[name] = perFrameMicros[static_cast<size_t>(minute)];
        std::snprintf(name, sizeof name, "draws%02d", minute + 1);
        state.counters[name] = draws[static_cast<size_t>(minute)];
    }
    state.counters["ticks"]   = static_cast<double>(ticks);
    state.counters["decided"] = decidedInMinute;   // 0 while undecided
    if (perFrameMicros.front() > 0.0)
        state.counters["lastOverFirst"] = perFrameMicros.back() / perFrameMicros.front();
}
const bool g_undecided = (benchCounterMayBeZero("decided"), true);

BENCHMARK(BM_LongDrawnMatch)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
