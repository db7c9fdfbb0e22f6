// Console line throughput: executing a "sym set" line at once, with and
// without a symbol to expand, and queueing lines and running them through
// the pending queue, against setting the symbol directly.

#include <benchmark/benchmark.h>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

void BM_SymSetDirect(benchmark::State& state) {
    for (auto _ : state) symSet("benchValue", "1");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymSetDirect);

void BM_ExecuteSymSet(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(consoleExecute("sym set benchValue 1"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteSymSet);

void BM_ExecuteSymSetExpanded(benchmark::State& state) {
    symSet("benchSource", "hello");
    for (auto _ : state) benchmark::DoNotOptimize(consoleExecute("sym set benchValue $benchSource"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteSymSetExpanded);

// range(0) lines queued, then one run executes them all.
void BM_QueueAndRun(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i) consoleQueue("sym set benchValue 1");
        consoleRunPending(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_QueueAndRun)->Arg(1)->Arg(100)->Arg(1000);

// Lines that wait: each run walks them and counts them down.
void BM_RunWithWaitingLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; ++i) consoleQueue("sym set benchValue 1", 1.0e9f);
    for (auto _ : state) consoleRunPending(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * lines);
    consoleCancelAll();
    consoleRunPending(0.0f);
}
BENCHMARK(BM_RunWithWaitingLines)->Arg(1000);

}  // namespace
