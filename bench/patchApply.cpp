// Applying a patch that replaces one entry of a 400-entry pack, against
// copying the same pack file.
//
// The setup builds a pack of 400 deflated members (text-like data, 4 KiB to
// 64 KiB each) with the project's pack writer, and a patch that replaces one
// member, with the patch maker, in "bench-scratch/patchApply" of the build
// folder. Both run in process, through the file layer's handles and the
// same 1 MiB buffer, and both commit their output to disk and rename it into
// place:
//   BM_PatchApplyReplaceOne   patchApply: read the directory, stage the
//                             rewritten pack (399 entries copied in stored
//                             form, one from the patch), check it mounts,
//                             swap it in
//   BM_CopyPackFile           copy the pack file to a temporary beside it and
//                             rename it over the original
// Bytes per second count the pack's size; the applier's overhead over a
// plain copy is the first figure against the second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "game/online/patchApply.h"
#include "tools/patchMaker/patchMaker.h"
#include "bench/benchPacks.h"

namespace {

constexpr int kMembers = 400;

struct CBenchInstall {
    std::string folder;
    std::string packPath;
    std::string patchPath;
    int64_t     packBytes = 0;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "patchApply benchmark: %s\n", what.c_str());
    std::abort();
}

const CBenchInstall& benchInstall() {
    static CBenchInstall install = [] {
        CBenchInstall b;
        b.folder = std::string(QUORVEL_BINARY_DIR) + "/bench-scratch/patchApply";
        std::filesystem::remove_all(b.folder);
        std::filesystem::create_directories(b.folder);
        b.packPath = b.folder + "/varn.tpk";
        b.patchPath = b.folder + "/../patchApply.patch";

        std::vector<CPackSource> sources;
        for (int i = 0; i < kMembers; ++i) {
            const size_t size = 4096 + (static_cast<size_t>(i) * 7919) % (60 * 1024);
            char name[64];
            std::snprintf(name, sizeof(name), "data/bench/member%03d.txt", i);
            sources.push_back({name, textLike(size, static_cast<uint32_t>(i))});
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!buildPack(sources, bytes, error))
            fail(error);
        FILE* f = std::fopen(b.packPath.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            fail("cannot write " + b.packPath);
        std::fclose(f);
        b.packBytes = static_cast<int64_t>(bytes.size());

        CPatchMaker maker;
        if (!maker.AddEntryContent("varn.tpk", "data/bench/member200.txt", textLike(20000, 9999), error) ||
            !maker.WriteTo(b.patchPath, error))
            fail(error);
        return b;
    }();
    return install;
}

void BM_PatchApplyReplaceOne(benchmark::State& state) {
    const CBenchInstall& b = benchInstall();
    std::vector<uint8_t> buffer(kPatchCopyBufferSize);
    for (auto _ : state) {
        PatchRestart restart;
        if (!patchApply(b.patchPath.c_str(), buffer.data(), buffer.size(), &restart, b.folder.c_str())) {
            state.SkipWithError("the patch did not apply");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.packBytes);
}

void BM_CopyPackFile(benchmark::State& state) {
    const CBenchInstall& b = benchInstall();
    std::vector<uint8_t> buffer(kPatchCopyBufferSize);
    const std::string temp = b.packPath + ".copy";
    for (auto _ : state) {
        const uint16_t source = fileOpenRead(b.packPath.c_str());
        const int slot = fileOpenWrite(temp.c_str(), "wbc");
        const int64_t size = fileSize(source);
        const bool copied = size >= 0 && copyFileBytes(static_cast<uint64_t>(size), slot, source, buffer.data(),
                                                       buffer.size());
        fileClose(source);
        if (!fileCloseWrite(slot) || !copied || !osRenameFile(temp, b.packPath)) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.packBytes);
}

}  // namespace

BENCHMARK(BM_PatchApplyReplaceOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPackFile)->Unit(benchmark::kMillisecond);
