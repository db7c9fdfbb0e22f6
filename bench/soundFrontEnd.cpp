// The sound front end during the arena's all-computer match (ArenaAI.lvl),
// played in this process with sound on and the null output, so that the
// blocks are pulled here, one every 2048 frames of sound (2.79 ticks of the
// match at 60 ticks a second), as the audio thread pulls them from a device.
//
// BM_AudioBlock/arena    the audio callback's work for one 2048-frame block
//                        (the mixer with the match's voices, the music
//                        stream's decoding, the compressor), timed alone
//                        while the match is played between blocks untimed.
//                        "blockShare" is that time as a fraction of the
//                        block's 46.4 ms of sound (printed as a time with
//                        SI prefixes: "3.5ms" is 0.35 %).
// BM_AudioBlock/music    the same block with the music alone and no voice,
//                        no match: the obvious floor of the callback.
// BM_ArenaTick/soundOn   one tick of the match (frame driver, drawing to
//                        the null renderer) with the sound front end on:
//                        plays, loops, the listener, the sound commands and
//                        their voices; the blocks are pumped untimed.
// BM_ArenaTick/soundOff  the same minute after the front end is switched
//                        off as "/nosound" leaves it (silent commands, no
//                        output, no music). The difference of the two
//                        "perTick" counters (wall-clock time of one tick)
//                        is the main thread's cost of the sound front end
//                        per tick.
//
// Both tick benchmarks play the same first minute of the match from its
// start, so they see the same shots.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/platform/tavoSoundOutput.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoMusic.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "game/player/playerInput.h"
#include "bench/benchCheck.h"

namespace {

constexpr int    kTicks          = 3600;   // the match's first minute
constexpr double kBlockSeconds   = static_cast<double>(kMixerBlockFrames) / 44100.0;
constexpr double kTicksPerBlock  = kBlockSeconds * 60.0;

std::vector<int16_t> g_block(2 * kMixerBlockFrames);

// The game data loaded as the program loads it once logged in, sound on
// (the boot script's volumes), then the device given up for the null
// output that the benchmarks pump.
bool prepared() {
    static CGameSettings settings;
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state != 0) return state == 1;
    state = 2;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    settings.SetBaseFolder(QUORVEL_BINARY_DIR);
    if (!settings.Load()) {
        std::fprintf(stderr, "soundFrontEnd: cannot read the engine configuration\n");
        return false;
    }
    CGameApp& app = theGameApp();
    app.options.soundEnabled = true;
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"SoundVol", "80"},
                                      {"MusicVol", "60"}, {"MenuVol", "80"}, {"AnnouncerVol", "80"}})
        symSet(name, value);
    app.GetVersionString();
    loadKeyBindings();
    initPlayerInputActions();
    app.LoadData();
    if (gameDataRoot() == nullptr || !soundFrontState().outputRunning) {
        std::fprintf(stderr, "soundFrontEnd: the game data or the sound output did not start\n");
        return false;
    }
    soundOutputStartNull(mixerRead);
    state = 1;
    return true;
}

// The arena loaded afresh, no tick run.
bool loadArena(benchmark::State& state) {
    SSimBenchConfig config = arenaBenchConfig(kTicks);
    config.loadOptions = "nowait";
    config.ticks = 0;
    std::vector<uint32_t> none;
    std::string error;
    if (!simBenchRun(theGameApp(), config, none, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void blockShare(benchmark::State& state) {
    state.counters["blockShare"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block pulled as the device's callback would, timed.
double pumpTimed() {
    const auto start = std::chrono::steady_clock::now();
    soundOutputPump(g_block.data(), kMixerBlockFrames);
    benchmark::DoNotOptimize(g_block.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AudioBlockArena(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data or the sound output did not start");
        return;
    }
    if (!loadArena(state)) return;
    const uint32_t first = stepCounter;
    double due = 0.0;   // ticks of the match a block lasts, carried over
    for (auto _ : state) {
        due += kTicksPerBlock;
        for (; due >= 1.0; due -= 1.0) {
            if (static_cast<int>(stepCounter - first) >= kTicks && !loadArena(state)) return;
            theGameApp().Frame();
        }
        state.SetIterationTime(pumpTimed());
    }
    blockShare(state);
}
BENCHMARK(BM_AudioBlockArena)->Name("BM_AudioBlock/arena")->UseManualTime()->Iterations(benchIterations(1290));

void BM_AudioBlockMusic(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data or the sound output did not start");
        return;
    }
    mixerResetForTest();
    mixerInit(44100, musicMix);
    mixerSetMasterVolume(1.0f);
    mixerSetMusicVolume(0.6f);
    if (!musicStart("MatchTheme")) {
        state.SkipWithError("the match's music did not start");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(pumpTimed());
    blockShare(state);
    musicStop();
    updateSoundVolumes();
}
BENCHMARK(BM_AudioBlockMusic)->Name("BM_AudioBlock/music")->UseManualTime()->Iterations(benchIterations(1290));

// A minute of the match; the blocks its sound makes are pumped untimed
// while the output runs.
void arenaTicks(benchmark::State& state) {
    int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = loadArena(state);
        state.ResumeTiming();
        if (!loaded) return;
        double due = 0.0;
        const int run = benchWork(kTicks, 120);
        for (int tick = 0; tick < run; ++tick) {
            theGameApp().Frame();
            due += 1.0;
            if (due >= kTicksPerBlock && soundOutputRunning()) {
                due -= kTicksPerBlock;
                state.PauseTiming();
                soundOutputPump(g_block.data(), kMixerBlockFrames);
                state.ResumeTiming();
            }
        }
        ticks += run;
    }
    state.counters["perTick"] = benchmark::Counter(static_cast<double>(ticks),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ArenaTickSoundOn(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data or the sound output did not start");
        return;
    }
    mixerResetForTest();
    mixerInit(44100, musicMix);
    updateSoundVolumes();
    arenaTicks(state);
}
BENCHMARK(BM_ArenaTickSoundOn)->Name("BM_ArenaTick/soundOn")->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2));

void BM_ArenaTickSoundOff(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("the game data or the sound output did not start");
        return;
    }
    // As "/nosound" leaves it; there is no way back in this process, so
    // this runs last.
    musicStop();
    soundStop();
    soundStartDisabled();
    arenaTicks(state);
}
BENCHMARK(BM_ArenaTickSoundOff)->Name("BM_ArenaTick/soundOff")->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2));

}  // namespace
