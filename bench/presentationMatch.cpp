// The whole presentation on one match, per frame, and what it costs the
// undrawn simulation.
//
// BM_PresentationFrame: the arena as a player sees it (Arena.lvl, the human
// seat at slot 0 against the computer at slot 1), with everything the
// presentation runs: the start-up list of the graphics, sound and input
// modules, sound output on SDL's silent device with the mixer and music,
// the case lighting driven through a device that opens (so its frame
// update does its whole work), and every frame drawn at 640 x 360,
// quality "Medium", from the follow camera. Loaded and settled for 60
// frames (not timed), then 600 frames timed:
//   BM_PresentationFrame/openGl:0  the null window and back ends
//   BM_PresentationFrame/openGl:1  a desktop window with the OpenGL back
//                                  end (under `xvfb-run -a`); skipped
//                                  without a display
// Counter "msPerFrame": wall-clock milliseconds per frame.
//
// BM_UndrawnArenaTicks: the arena's all-computer match (ArenaAI.lvl) for
// 3,600 ticks without drawing or pacing, as the headless program plays
// it:
//   BM_UndrawnArenaTicks/presentation:0  nothing of the presentation
//                                        started (the figure of
//                                        bench_headlessMatch's
//                                        BM_ArenaMatch/3600)
//   BM_UndrawnArenaTicks/presentation:1  the start-up list built, sound
//                                        output and the lighting running
// Counter "ticks": simulated ticks per second of wall-clock time; the two
// rows should agree within noise.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupModules.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoLighting.h"
#include "TavoEngine/platform/tavoLightingDevice.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "bench/benchArena.h"
#include "bench/benchCheck.h"
#include "bench/benchWindow.h"

namespace {

namespace fs = std::filesystem;

// Lights that open and take every word, so the lighting does all its work.
class CBenchLights final : public ILightingDevice {
public:
    bool Open() override { return true; }
    void Light(uint32_t, uint32_t word) override { last = word; }
    void Update() override { ++updates; }
    void Release() override {}
    uint32_t last = 0;
    int      updates = 0;
};
CBenchLights g_lights;

bool prepared() { return arenaDataPrepared("presentationMatch"); }

// The presentation's modules as the program starts them.
void startPresentation() {
    startupModulesBuild();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    soundStart();
    setLightingDevice(&g_lights);
    lightingStart();
    symSet("TeamColor", "blue");
}

void BM_PresentationFrame(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    const bool desktop = state.range(0) != 0;
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "presentationMatch.work";
    fs::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    std::string error;
    if (!openBenchWindow(desktop, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    startPresentation();
    SSimBenchConfig config;
    config.mapName = "Arena.lvl";
    config.ticks = 0;   // load only
    config.loadOptions = "nowait";
    std::vector<uint32_t> checksums;
    int64_t frames = 0;
    double  seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = simBenchRun(theGameApp(), config, checksums, error);
        if (loaded)
            for (int i = 0; i < benchWork(60, 2); ++i) theGameApp().Frame();
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const uint32_t first = renderer::stats().frame;
        for (int i = 0; i < benchWork(600, 20) && !matchOver; ++i) theGameApp().Frame();
        frames += static_cast<int64_t>(renderer::stats().frame - first);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    theGameApp().ClearMap(true);
    destroyGameWindow();
    setGameWindowForceNull(false);
    if (frames > 0) state.counters["msPerFrame"] = 1000.0 * seconds / static_cast<double>(frames);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentationFrame)->ArgName("openGl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(benchIterations(2));

void BM_UndrawnArenaTicks(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data did not load");
        return;
    }
    if (state.range(0) != 0) startPresentation();
    SSimBenchConfig config;
    config.mapName = kArenaBenchMap;
    config.ticks = 0;   // load only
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
        const uint32_t first = stepCounter;
        while (static_cast<int>(stepCounter - first) < benchWork(3600, 120)) theGameApp().Frame();
        ticks += static_cast<int64_t>(stepCounter - first);
    }
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UndrawnArenaTicks)->ArgName("presentation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(benchIterations(2));

}  // namespace
