// The cost of one frame of controller bindings (`controllerBindingsUpdate`)
// with 40 bindings: every button bound plainly, on its press and on its
// release, a few with pause, match and group conditions, and two
// MultiPress pairs. Measured on a frame with no button down (the usual
// frame), and on a frame in which A went down while both shoulders are
// held (its press binding fires; the queued line is dropped outside the
// timing). The baseline is the bare edge reads of the 14 buttons
// (`padButtonDown`, `padButtonPressed`, `padButtonReleased`) without the
// bindings.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPacks.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/input/tavoControllerBindings.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

const char* const kButtons[] = {"A", "B", "X", "Y", "LShoulder", "RShoulder", "LStick", "RStick",
                                "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "Back", "Start"};

std::string bindingsText() {
    std::string text;
    int count = 0;
    auto add = [&](const std::string& header) {
        text += header + " {\n    sym set Bench " + std::to_string(count++) + "\n}\n";
    };
    // 14 presses (B's behind a disabled group), 14 releases, 6 conditioned
    // plain ones on the face buttons and shoulders, 4 paused variants, 2
    // MultiPress pairs: 40.
    for (const char* b : kButtons) add(std::string(b) + " PRESSED" + (std::string(b) == "B" ? " !@menus" : ""));
    for (const char* b : kButtons) add(std::string(b) + " RELEASED");
    for (const char* b : {"X", "Y", "DPadUp", "DPadDown", "LStick", "RStick"}) add(std::string(b) + " +inGame");
    for (const char* b : {"Start", "Back", "A", "Y"}) add(std::string(b) + " PRESSED +paused");
    add("MultiPress LShoulder RShoulder");
    add("MultiPress Back Start");
    return text;
}

void loadOnce() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const std::string b = bindingsText();
    std::vector<CPackSource> members;
    members.push_back({kControllerBindingsFile, std::vector<uint8_t>(b.begin(), b.end())});
    std::vector<uint8_t> bytes;
    std::string error;
    if (!mountBenchPack(members, "controllerBindings")) return;
    loadControllerBindings(kControllerBindingsFile);
}

// The local pad's previous and current frames: `before`, then `now`.
void padFrames(CNullPads& pads, uint32_t before, uint32_t now) {
    inputStateReset();
    keyStatesResetForTest();
    setPadBackEnd(&pads);
    setPadFocusQuery([] { return true; });
    setNetLocalPlayerIndex(0);
    setInputUsingMouseKeyboard(false);
    for (const uint32_t buttons : {before, now}) {
        OsPadState s;
        s.buttons = buttons;
        pads.Set(0, s);
        updatePads();
    }
    consoleCancelAll();
    consoleRunPending(0.0f);
}

constexpr uint32_t kShoulders = (1u << kOsPadLeftShoulder) | (1u << kOsPadRightShoulder);

void BM_controllerBindingsUpdateIdle(benchmark::State& state) {
    loadOnce();
    CNullPads pads;
    padFrames(pads, 0, 0);
    for (auto _ : state) controllerBindingsUpdate(0);
    setPadBackEnd(nullptr);
}
BENCHMARK(BM_controllerBindingsUpdateIdle);

void BM_controllerBindingsUpdatePress(benchmark::State& state) {
    loadOnce();
    CNullPads pads;
    padFrames(pads, kShoulders, kShoulders | (1u << kOsPadA));
    for (auto _ : state) {
        controllerBindingsUpdate(0);
        state.PauseTiming();
        consoleCancelAll();
        consoleRunPending(0.0f);
        state.ResumeTiming();
    }
    setPadBackEnd(nullptr);
}
BENCHMARK(BM_controllerBindingsUpdatePress);

void BM_padEdgeReadsOnly(benchmark::State& state) {
    loadOnce();
    CNullPads pads;
    padFrames(pads, kShoulders, kShoulders | (1u << kOsPadA));
    for (auto _ : state) {
        int edges = 0;
        for (int button = 1; button <= 14; ++button)
            edges += padButtonDown(button, 0) + padButtonPressed(button, 0) + padButtonReleased(button, 0);
        benchmark::DoNotOptimize(edges);
    }
    setPadBackEnd(nullptr);
}
BENCHMARK(BM_padEdgeReadsOnly);

}  // namespace
