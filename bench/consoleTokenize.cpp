// Tokenizing typical console and script lines into the argument record.
// Items are lines, so the items/s figure reads as lines tokenised a second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

const std::string kConsoleLine = "sym set P_Name1 \"Some Player\" 12 // note";
const std::string kRecordLine  = "Units [Tank, Jeep, \"Heavy Walker\"], 3, [], 0.75, [a [b c]]";
const std::string kLongLine    = [] {
    std::string s = "menucmd";
    for (int i = 0; i < 40; ++i) s += " arg" + std::to_string(i);
    return s;
}();

// One record reused for line after line, as the script readers do.
void BM_tokenizeConsoleLine(benchmark::State& state) {
    CConsoleArgs args;
    for (auto _ : state) {
        args.TokenizeString(kConsoleLine);
        benchmark::DoNotOptimize(args.tokenCount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kConsoleLine.size()));
}
BENCHMARK(BM_tokenizeConsoleLine);

void BM_tokenizeRecordLine(benchmark::State& state) {
    CConsoleArgs args;
    args.bracketGroups   = true;
    args.keepEmptyTokens = true;
    for (auto _ : state) {
        args.TokenizeString(kRecordLine);
        benchmark::DoNotOptimize(args.tokenCount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRecordLine.size()));
}
BENCHMARK(BM_tokenizeRecordLine);

void BM_tokenizeLongLine(benchmark::State& state) {
    CConsoleArgs args;
    for (auto _ : state) {
        args.TokenizeString(kLongLine);
        benchmark::DoNotOptimize(args.tokenCount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLongLine.size()));
}
BENCHMARK(BM_tokenizeLongLine);

// A fresh record per line, as a console command executed at once gets.
void BM_constructConsoleLine(benchmark::State& state) {
    for (auto _ : state) {
        CConsoleArgs args(kConsoleLine);
        benchmark::DoNotOptimize(args.tokenCount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_constructConsoleLine);

}  // namespace
