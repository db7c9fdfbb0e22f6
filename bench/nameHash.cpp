// Throughput of the engine name hash next to zlib's crc32 on the same bytes.
// The hash runs two CRC-16 registers a byte at a time; crc32 is the obvious
// table-driven (and, in zlib, word-at-a-time) alternative.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"

namespace {

// Printable, NUL-free bytes so the same buffer serves the text form.
std::string makeText(size_t size) {
    std::string s(size, 'a');
    uint32_t x = 0x12345678u;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (x >> 24) % 90);
    }
    return s;
}

void argsSizes(benchmark::internal::Benchmark* b) {
    b->Arg(16)->Arg(256)->Arg(64 * 1024);
}

void BM_nameHash(benchmark::State& state) {
    const std::string text = makeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nameHash(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_nameHash)->Apply(argsSizes);

void BM_nameHashBytes(benchmark::State& state) {
    const std::string text = makeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nameHashBytes(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_nameHashBytes)->Apply(argsSizes);

void BM_zlibCrc32(benchmark::State& state) {
    const std::string text = makeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uLong crc = crc32(0L, Z_NULL, 0);
        benchmark::DoNotOptimize(crc32(crc, reinterpret_cast<const Bytef*>(text.data()),
                                       static_cast<uInt>(text.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_zlibCrc32)->Apply(argsSizes);

// Typical command, symbol and record names, hashed with case folding.
void BM_nameHashNoCase_shortNames(benchmark::State& state) {
    static const char* const names[] = {
        "sym", "exec", "menucmd", "P_Name1", "_menucond", "pQuarter", "WorldObject",
        "MP_LoadLoginBackdrop", "gameUI", "loadmenu", "P_Kudos", "varn",
    };
    constexpr size_t count = sizeof(names) / sizeof(names[0]);
    int64_t bytes = 0;
    for (const char* n : names) bytes += static_cast<int64_t>(std::char_traits<char>::length(n));
    for (auto _ : state) {
        for (const char* n : names) benchmark::DoNotOptimize(nameHashNoCase(n));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_nameHashNoCase_shortNames);

}  // namespace
