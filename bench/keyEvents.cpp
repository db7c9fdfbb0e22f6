// The cost of one key event through the key bindings with the game's full
// action table (60 actions) and 20 chord bindings: a press and a release of
// a key that holds an action, of a chord's last key (its block is queued,
// then dropped), and of a key nobody bound. The baseline is the bare key
// state update of the same press and release, without the event's other
// steps and without the chords.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPacks.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

std::string actionsText() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "add Action" + std::to_string(i) + " KB_Action" + std::to_string(i) + "\n";
        text += "bind " + std::string(keyCodeName(kKeyA + i % 26)) + " " +
                std::string(keyCodeName(kKeyF1 + i % 15)) + " Action" + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 10; ++i)
        text += "bindcmd control-" + std::string(keyCodeName(kKey0 + i)) + " {\n    sym set Chord " +
                std::to_string(i) + "\n}\n";
    return text;
}

std::string globalText() {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "bindcmd Num" + std::to_string(i) + "-" + std::string(keyCodeName(kKeyA + i)) +
                " {\n    sym set Global " + std::to_string(i) + "\n}\n";
    return text;
}

// The bindings from a pack of the two files, mounted once.
void loadOnce() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::vector<CPackSource> members;
    const std::string a = actionsText();
    const std::string g = globalText();
    members.push_back({kBindingsFile, std::vector<uint8_t>(a.begin(), a.end())});
    members.push_back({kGlobalBindingsFile, std::vector<uint8_t>(g.begin(), g.end())});
    std::vector<uint8_t> bytes;
    std::string error;
    if (!mountBenchPack(members, "keyEvents")) return;
    loadKeyBindings();
    setKeySlot(0);
}

void BM_onKeyEventBoundKey(benchmark::State& state) {
    loadOnce();
    for (auto _ : state) {
        onKeyEvent(kKeyA + 3, false);
        onKeyEvent(kKeyA + 3, true);
    }
    benchmark::DoNotOptimize(getPlayerBindingBits(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_onKeyEventBoundKey);

void BM_onKeyEventUnboundKey(benchmark::State& state) {
    loadOnce();
    for (auto _ : state) {
        onKeyEvent(kKeyInsert, false);
        onKeyEvent(kKeyInsert, true);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_onKeyEventUnboundKey);

void BM_onKeyEventChord(benchmark::State& state) {
    loadOnce();
    onKeyEvent(kKeyNum0 + 4, false);
    for (auto _ : state) {
        onKeyEvent(kKeyA + 4, false);
        onKeyEvent(kKeyA + 4, true);
        state.PauseTiming();
        consoleCancelAll();
        consoleRunPending(0.0f);
        state.ResumeTiming();
    }
    onKeyEvent(kKeyNum0 + 4, true);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_onKeyEventChord);

void BM_keyBitsOnly(benchmark::State& state) {
    loadOnce();
    for (auto _ : state) {
        setKeyBits(0, kKeyA + 3, false);
        setKeyBits(0, kKeyA + 3, true);
    }
    benchmark::DoNotOptimize(getPlayerBindingBits(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_keyBitsOnly);

}  // namespace
