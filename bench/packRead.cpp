// Reading every member of a pack through the file layer, against inflating
// the same streams with zlib directly.
//
// The setup builds a pack of 400 deflated members (text-like data, 4 KiB to
// 64 KiB each) with the project's pack writer in the temporary folder.
//   BM_PackReadWholeCopy   fileOpen of every member, pack copied whole (the default)
//   BM_PackReadFromDisk    the same with the pack cache off (each read opens the pack)
//   BM_ZlibInflateDirect   malloc + uncompress + free of the same streams
// Bytes per second count the inflated bytes; the file layer's overhead is
// the first figure against the last.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "bench/benchPacks.h"

namespace {

constexpr int kMembers = 400;

struct CBenchPack {
    std::string                       packPath;
    std::vector<std::string>          paths;       // as callers spell them
    std::vector<std::vector<uint8_t>> streams;     // each member's deflated bytes
    std::vector<uint32_t>             sizes;
    uint64_t                          totalBytes = 0;
};

// Outlives the handler that removes the pack at exit.
std::string gPackPathToRemove;

const CBenchPack& benchPack() {
    static CBenchPack pack = [] {
        CBenchPack p;
        char temp[512];
        getTempFolder(temp, sizeof(temp));
        std::string folder = temp;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        p.packPath = folder + "quorvel_bench_packRead.tpk";

        std::vector<CPackSource> sources;
        for (int i = 0; i < kMembers; ++i) {
            const size_t size = 4096 + (static_cast<size_t>(i) * 7919) % (60 * 1024);
            char name[64];
            std::snprintf(name, sizeof(name), "data/Bench/Member%03d.txt", i);
            sources.push_back({name, textLike(size, static_cast<uint32_t>(i))});
            p.paths.push_back(name);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!buildPack(sources, bytes, error)) {
            std::fprintf(stderr, "cannot build the benchmark pack: %s\n", error.c_str());
            std::abort();
        }
        FILE* f = std::fopen(p.packPath.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", p.packPath.c_str());
            std::abort();
        }
        std::fclose(f);
        gPackPathToRemove = p.packPath;
        std::atexit([] { std::remove(gPackPathToRemove.c_str()); });

        // The same streams, kept aside for the direct inflate.
        for (const CPackSource& s : sources) {
            uLongf packedSize = compressBound(static_cast<uLong>(s.bytes.size()));
            std::vector<uint8_t> stream(packedSize);
            compress2(stream.data(), &packedSize, s.bytes.data(), static_cast<uLong>(s.bytes.size()),
                      Z_DEFAULT_COMPRESSION);
            stream.resize(packedSize);
            p.streams.push_back(std::move(stream));
            p.sizes.push_back(static_cast<uint32_t>(s.bytes.size()));
            p.totalBytes += s.bytes.size();
        }
        return p;
    }();
    return pack;
}

void readAll(benchmark::State& state, bool wholeCopy) {
    const CBenchPack& p = benchPack();
    unmountAllPacks();
    setPackCacheEnabled(wholeCopy);
    if (!mountPack(p.packPath.c_str())) {
        state.SkipWithError("mount failed");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : p.paths) {
            CMemReader reader;
            if (!fileOpen(path.c_str(), reader, kFileNoCache)) {
                state.SkipWithError("member missing");
                return;
            }
            benchmark::DoNotOptimize(reader.Data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.totalBytes));
    unmountAllPacks();
    setPackCacheEnabled(true);
}

void BM_PackReadWholeCopy(benchmark::State& state) { readAll(state, true); }
void BM_PackReadFromDisk(benchmark::State& state) { readAll(state, false); }

void BM_ZlibInflateDirect(benchmark::State& state) {
    const CBenchPack& p = benchPack();
    for (auto _ : state) {
        for (size_t i = 0; i < p.streams.size(); ++i) {
            auto* out = static_cast<Bytef*>(std::malloc(p.sizes[i]));
            uLongf destLen = p.sizes[i];
            if (uncompress(out, &destLen, p.streams[i].data(), static_cast<uLong>(p.streams[i].size())) != Z_OK) {
                std::free(out);
                state.SkipWithError("inflate failed");
                return;
            }
            benchmark::DoNotOptimize(out);
            std::free(out);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.totalBytes));
}

}  // namespace

BENCHMARK(BM_PackReadWholeCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackReadFromDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateDirect)->Unit(benchmark::kMillisecond);
