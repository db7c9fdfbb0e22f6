// The shipped headless match against real time: the built program is run
// without a display (it plays the arena with computer players on both
// seats until a fortress falls or twenty minutes of play have passed) and
// the simulated time it reports is divided by the wall-clock time of the
// whole run, start-up included. The counter "xRealTime" is that ratio.
//
// Each run gets a scratch folder in the build folder with the program
// and its packs linked in and private settings folders, so replays and
// settings land there and are removed after the run.
//
// Set QUORVEL_BENCH_OTHER_PROGRAM to the path of another built quorvel (its
// packs beside it) to measure it in the same run, next to this build's: for
// comparing two versions on the same machine under the same load.
//
// BM_MatchTicks measures the simulation alone, in this process: the shipped
// map (Simple.lvl) loaded through the match bench (not timed), then 3,600
// ticks through the real frame driver, no drawing and no pacing.
//   BM_MatchTicks/1   the map's own computer player (slot 1) against an
//                     idle slot 0
//   BM_MatchTicks/2   slot 0 played by the computer as well
// BM_ArenaMatch measures the arena's all-computer match (ArenaAI.lvl), as
// the headless program plays it (unseen), in this process:
//   BM_ArenaMatch/3600  its first minute
//   BM_ArenaMatch/0     the whole match, to its fallen fortress
// Counters: "ticks" simulated ticks per second of wall-clock time, and
// "xRealTime" the same over the match's own 60 ticks a second.
// BM_ArenaDrawnFrames: the same match with every tick's frame drawn at
// 640 x 360, quality "Medium", from a fixed view over the whole arena (the
// free camera above its south edge), 600 frames, in the program's own
// window:
//   BM_ArenaDrawnFrames/openGl:0  the null window and back end: the scene
//                                 gathered, culled and submitted with its
//                                 shadow pass, nothing drawn
//   BM_ArenaDrawnFrames/openGl:1  a desktop window with the OpenGL back end
//                                 (under `xvfb-run -a`, Mesa's software
//                                 rasteriser); skipped without a display
// "frames" per second of wall-clock time and "xRealTime" over real time's
// 60 frames a second.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "bench/benchChildEnv.h"
#include "bench/benchArena.h"
#include "bench/benchCheck.h"
#include "bench/benchWindow.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program with its packs and symbol file, linked (or copied) into `folder`.
bool placeProgram(const fs::path& program, const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<fs::path> files = {program};
    for (const char* pack : {"varnBase.tpk", "varn.tpk", "varnPrivate.tpk", "quorvel.sym"})
        if (fs::exists(program.parent_path() / pack))
            files.push_back(program.parent_path() / pack);
    for (const fs::path& file : files) {
        std::error_code ec;
        fs::create_hard_link(file, folder / file.filename(), ec);
        if (ec && !fs::copy_file(file, folder / file.filename(), ec))
            return false;
    }
    return true;
}

// Runs the placed program from its folder with output to a file; answers
// the exit status (-1 when it could not be started).
int runPlaced(const fs::path& folder, const fs::path& scratch, const fs::path& output) {
    const std::string programPath = (folder / "quorvel").string();
    const std::string outputPath = output.string();
    std::vector<std::string> env = benchChildEnvironment(scratch, scratch);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program's folder is its working folder, as when it is started normally.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(programPath.c_str()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The simulated time of the result line ("after mm:ss.hh"), in seconds.
bool simulatedSeconds(const fs::path& output, double& seconds) {
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::smatch m;
    if (!std::regex_search(s, m, std::regex("match (stopped|over).* after ([0-9]+):([0-9]+)\\.([0-9]+)")))
        return false;
    seconds = std::stod(m[2]) * 60.0 + std::stod(m[3]) + std::stod(m[4]) / 100.0;
    return true;
}

void headlessMatch(benchmark::State& state, const fs::path& program, const char* label) {
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "headlessMatch.work" / label;
    const fs::path folder = scratch / "program";
    if (!fs::exists(program) || !placeProgram(program, folder)) {
        state.SkipWithError(("cannot place " + program.string()).c_str());
        return;
    }
    double simulated = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        for (const char* sub : {".debug", "config", "data", "cache"})
            fs::remove_all(scratch / sub);
        const fs::path output = scratch / "output.txt";
        const auto start = std::chrono::steady_clock::now();
        const int code = runPlaced(folder, scratch, output);
        const auto end = std::chrono::steady_clock::now();
        double seconds = 0.0;
        if (code != 0 || !simulatedSeconds(output, seconds)) {
            state.SkipWithError(("the headless run failed; see " + output.string()).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        simulated += seconds;
        wall += std::chrono::duration<double>(end - start).count();
    }
    fs::remove_all(scratch);
    if (wall > 0.0)
        state.counters["xRealTime"] = simulated / wall;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_HeadlessMatch/thisBuild", headlessMatch,
                                 fs::path(QUORVEL_BINARY_DIR) / "quorvel", "thisBuild")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchIterations(5));
    if (const char* other = std::getenv("QUORVEL_BENCH_OTHER_PROGRAM"))
        benchmark::RegisterBenchmark("BM_HeadlessMatch/otherProgram", headlessMatch, fs::path(other),
                                     "otherProgram")
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(benchIterations(5));
    return true;
}();

constexpr int   kTicks         = 3600;
constexpr float kTicksPerSecond = 60.0f;

bool prepared() { return arenaDataPrepared("matchTicks"); }

void BM_MatchTicks(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    SSimBenchConfig config;
    config.ticks = 0;                                      // load only
    config.computerPlayers = state.range(0) >= 2 ? 1 : 0;  // slot 0 too
    std::vector<uint32_t> checksums;
    std::string error;
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        config.ticks = 0;
        const bool loaded = simBenchRun(theGameApp(), config, checksums, error);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(error.c_str());
            return;
        }
        const int run = benchWork(kTicks, 120);
        for (int tick = 0; tick < run; ++tick)
            theGameApp().Frame();
        ticks += run;
    }
    state.counters["ticks"]     = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(ticks) / kTicksPerSecond,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchTicks)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The arena's all-computer match: loaded (not timed), then run through the
// frame driver for the given ticks, or to the end of the match with 0.
void BM_ArenaMatch(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    SSimBenchConfig config;
    config.mapName = kArenaBenchMap;
    config.ticks = 0;   // load only
    const int limit = benchWork(state.range(0) > 0 ? static_cast<int>(state.range(0)) : kArenaBenchTickLimit, 120);
    std::vector<uint32_t> checksums;
    std::string error;
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = simBenchRun(theGameApp(), config, checksums, error);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Unseen, as the headless program plays it.
        setFramesUnseen(true);
        const uint32_t first = stepCounter;
        while (static_cast<int>(stepCounter - first) < limit && !(state.range(0) == 0 && matchOver))
            theGameApp().Frame();
        ticks += static_cast<int64_t>(stepCounter - first);
        setFramesUnseen(false);
    }
    state.counters["ticks"]     = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(ticks) / kTicksPerSecond,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArenaMatch)->Arg(3600)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(benchIterations(2));

// The fixed view of the drawn frames: the free camera above the arena's
// south edge, looking at its centre, both fortresses in sight.
void fixArenaView() {
    consoleExecute("freecamera off");
    consoleExecute("freecamera toggle");
    consoleExecute("freecamera setPos 0 -120 90");
    consoleExecute("freecamera setDir 0 120 -90");
}

// The arena's all-computer match drawn every tick at 640 x 360, quality
// "Medium", from the fixed view: loaded (not timed), 30 frames to settle,
// then 600 frames timed.
void arenaDrawnFrames(benchmark::State& state, bool desktop) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "arenaDrawnFrames.work";
    fs::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);   // the window keeps its place there
    std::string error;
    if (!openBenchWindow(desktop, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SSimBenchConfig config;
    config.mapName = kArenaBenchMap;
    config.ticks = 0;   // load only
    config.loadOptions = "nowait";
    std::vector<uint32_t> checksums;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = simBenchRun(theGameApp(), config, checksums, error);
        if (loaded) {
            fixArenaView();
            for (int i = 0; i < benchWork(30, 2); ++i) theGameApp().Frame();
        }
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(error.c_str());
            break;
        }
        const uint32_t first = renderer::stats().frame;
        for (int i = 0; i < benchWork(600, 20) && !matchOver; ++i)
            theGameApp().Frame();
        frames += static_cast<int64_t>(renderer::stats().frame - first);
    }
    consoleExecute("freecamera off");
    theGameApp().ClearMap(true);
    destroyGameWindow();
    setGameWindowForceNull(false);
    state.counters["frames"]    = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(frames) / kTicksPerSecond,
                                                     benchmark::Counter::kIsRate);
}

void BM_ArenaDrawnFrames(benchmark::State& state) {
    arenaDrawnFrames(state, state.range(0) != 0);
}
BENCHMARK(BM_ArenaDrawnFrames)->ArgName("openGl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(benchIterations(2));

}  // namespace
