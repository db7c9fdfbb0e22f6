// The string tables: the game's main table as the build packs it into the
// base pack, read into the localisation table, against the same bytes read
// without parsing.
//   BM_LoadStringTables   loadStringTables of the main file (English): the
//                         file read through the file layer, its lines, rows
//                         and texts, the language's own files looked for
//   BM_LanguageSwitch     setLanguage between English and German: the load
//                         plus the registered texts applied again, the
//                         script queued and the text caches dropped
//   BM_PackFileRead       the same file only read through the file layer
//   BM_PlainFileRead      the generated file read from disk with stdio
// All in this process, on the null back end; bytes per second count the
// main file's bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

constexpr const char* kGeneratedTable = QUORVEL_BINARY_DIR "/generated/data/Local/uberSymbols.txt";

size_t tableBytes() {
    static size_t bytes = 0;
    static bool   ready = false;
    if (!ready) {
        ready = true;
        if (!mountPack(QUORVEL_BINARY_DIR "/varnBase.tpk")) return 0;
        CMemReader reader;
        if (fileOpen(kStringTableFile, reader, 0)) bytes = reader.Size();
    }
    return bytes;
}

void BM_LoadStringTables(benchmark::State& state) {
    const size_t bytes = tableBytes();
    if (bytes == 0) {
        state.SkipWithError("no string table in the base pack");
        return;
    }
    localizationResetForTest();
    for (auto _ : state) benchmark::DoNotOptimize(loadStringTables(kStringTableFile));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["keys"] = static_cast<double>(localizationTable().texts.size());
}
BENCHMARK(BM_LoadStringTables);

void BM_LanguageSwitch(benchmark::State& state) {
    const size_t bytes = tableBytes();
    if (bytes == 0) {
        state.SkipWithError("no string table in the base pack");
        return;
    }
    localizationResetForTest();
    localizeText("BenchDynamic", u"registered by code");
    int language = 0;
    for (auto _ : state) {
        language ^= 1;
        setLanguage(language);
        consoleCancelAll();   // the queued "exec LangSwitch.txt"
        consoleRunPending(0.0f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LanguageSwitch);

void BM_PackFileRead(benchmark::State& state) {
    const size_t bytes = tableBytes();
    for (auto _ : state) {
        CMemReader reader;
        benchmark::DoNotOptimize(fileOpen(kStringTableFile, reader, 0));
        benchmark::DoNotOptimize(reader.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PackFileRead);

void BM_PlainFileRead(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    size_t            bytes = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(kGeneratedTable, "rb");
        if (f == nullptr) {
            state.SkipWithError("no generated string table");
            return;
        }
        bytes = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PlainFileRead);

}  // namespace
