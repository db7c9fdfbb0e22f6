// Loading a record database from a record script, against only reading and
// tokenising the same lines.
//
// The setup generates record scripts of 10,000 records (a template of 14
// typed properties with a value map, then per record an "add" line and three
// "set" lines setting eight fields, one of them twice so it keeps an earlier
// value) and packs them with the project's pack writer in the temporary
// folder. In the first script every tenth record is an "initFrom" copy of the
// record before it; the second has plain "add" lines only.
//   BM_RecordScriptLoad/1   loadRecordScript into a fresh root, then the
//                           quick-lookup index by Name (the game's load)
//   BM_RecordScriptLoad/0   the same without "initFrom" (each one is a
//                           where-query over the whole tree so far)
//   BM_ScriptLinesOnly      CScriptFile reading and tokenising every line
// Items per second count records; the record language's cost is the first
// figures against the last.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

constexpr int         kRecords    = 10000;
constexpr const char* kScriptPath      = "data/gameScripts/rdb_bench.txt";
constexpr const char* kPlainScriptPath = "data/gameScripts/rdb_benchPlain.txt";

std::string generatedScript(bool withInitFrom) {
    std::string s =
        "valueMap BenchGroup = Top, Default, Decals, MeshTerrain, FX\n"
        "template Obj\n"
        "property Name type string, flag keyfield\n"
        "property SpecialType type string\n"
        "property Model type string\n"
        "property Material type string\n"
        "property RenderScale type vector3, default 1\n"
        "property RenderGroup type enum, valueMap BenchGroup, default Default\n"
        "property OptBSphereMod type vector4, default 0\n"
        "property Mass type float, default 10.0\n"
        "property AngularDamp type float, default 0.6\n"
        "property HitPoints type int, default 100\n"
        "property Flags type uint\n"
        "property IsDetail type bool, default 0\n"
        "property DestructionCmd type string\n"
        "property Collision type string\n";
    char line[512];
    for (int i = 0; i < kRecords; ++i) {
        if (withInitFrom && i % 10 == 9)
            std::snprintf(line, sizeof(line), "add Obj initFrom Obj%05d\n", i - 1);
        else
            std::snprintf(line, sizeof(line), "add Obj\n");
        s += line;
        std::snprintf(line, sizeof(line),
                      "set Name Obj%05d Model structures/bench/Obj%d.amf Material \"mat_Bench%d mat_Glass<\"\n", i,
                      i % 97, i % 13);
        s += line;
        std::snprintf(line, sizeof(line), "set RenderScale \"1 %d.5 2\" RenderGroup %s Mass %d.25 HitPoints %d\n",
                      i % 4, (i % 3) ? "default" : "FX", i % 50, 100 + i % 400);
        s += line;
        std::snprintf(line, sizeof(line),
                      "set DestructionCmd \"spawnDestructionEffect small\" DestructionCmd \"sound play crash%d\"\n",
                      i % 5);
        s += line;
    }
    return s;
}

// Outlives the handler that removes the pack at exit.
std::string gPackPathToRemove;

// Builds, writes and mounts the pack once.
bool mountBenchPack() {
    static const bool mounted = [] {
        char temp[512];
        getTempFolder(temp, sizeof(temp));
        std::string folder = temp;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        const std::string path = folder + "quorvel_bench_recordLoad.tpk";

        const std::string    text  = generatedScript(true);
        const std::string    plain = generatedScript(false);
        std::vector<uint8_t> bytes;
        std::string          error;
        if (!buildPack({{kScriptPath, std::vector<uint8_t>(text.begin(), text.end())},
                        {kPlainScriptPath, std::vector<uint8_t>(plain.begin(), plain.end())}},
                       bytes, error)) {
            std::fprintf(stderr, "cannot build the benchmark pack: %s\n", error.c_str());
            return false;
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            if (f)
                std::fclose(f);
            return false;
        }
        std::fclose(f);
        gPackPathToRemove = path;
        std::atexit([] { std::remove(gPackPathToRemove.c_str()); });
        unmountAllPacks();
        return mountPack(path.c_str());
    }();
    return mounted;
}

void BM_RecordScriptLoad(benchmark::State& state) {
    if (!mountBenchPack()) {
        state.SkipWithError("pack not mounted");
        return;
    }
    const char* path = state.range(0) != 0 ? kScriptPath : kPlainScriptPath;
    for (auto _ : state) {
        recordScriptReset();
        CRecord* root = new CRecord();
        if (!loadRecordScript(root, path)) {
            state.SkipWithError("script not loaded");
            delete root;
            return;
        }
        root->BuildQuickRecordLookup("Obj", "Name");
        if (root->quickLookup.size() != static_cast<size_t>(kRecords)) {
            state.SkipWithError("wrong record count");
            delete root;
            return;
        }
        state.PauseTiming();
        recordScriptReset();
        delete root;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

void BM_ScriptLinesOnly(benchmark::State& state) {
    if (!mountBenchPack()) {
        state.SkipWithError("pack not mounted");
        return;
    }
    for (auto _ : state) {
        CScriptFile file;
        if (!file.Open(kScriptPath, kFileNoCache)) {
            state.SkipWithError("script not opened");
            return;
        }
        int tokens = 0;
        while (file.NextLine())
            tokens += file.args.tokenCount;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}

}  // namespace

BENCHMARK(BM_RecordScriptLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLinesOnly)->Unit(benchmark::kMillisecond);
