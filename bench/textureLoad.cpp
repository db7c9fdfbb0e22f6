// Turning DDS files in memory into render textures, against a plain copy of
// the same bytes.
//
// The set: every ".dds" member under "data/textures/" and "data/obj/" of the
// game's packs in the build folder (when they are there), plus textures made
// here with the DDS writer (RGBA8, DXT1 and DXT5, with mips, 64 to 1024
// pixels a side, and one RGBA8 cube map).
//   BM_TextureCreate   createTexture of every file (the DDS reader and the
//                      render layer's call) on the null back end, each
//                      texture destroyed again; a frame closes every pass
//   BM_PlainCopy       memcpy of every file into a buffer of its size
// Bytes per second count the files' bytes, so the first figure against the
// second is the reader's and the layer's cost per megabyte.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

struct CBenchTextures {
    std::vector<std::vector<uint8_t>> files;
    int64_t                           totalBytes = 0;
    int                               fromPacks  = 0;
};

bool hasPrefix(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

void addPackTextures(CBenchTextures& set) {
    unmountAllPacks();
    for (const char* pack : {"varnBase.tpk", "varn.tpk"}) {
        const std::string path = std::string(QUORVEL_BINARY_DIR) + "/" + pack;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            mountPack(path.c_str());
        }
    }
    for (int i = 0; i < mountedPackCount(); ++i) {
        const CPack* pack = mountedPack(i);
        for (const CPack::IndexPair& entry : pack->Index()) {
            const std::string name = pack->PathOf(*entry.second);
            if (!(hasPrefix(name, "data/textures/") || hasPrefix(name, "data/obj/")) || name.size() < 4 ||
                name.compare(name.size() - 4, 4, ".dds") != 0)
                continue;
            CMemReader reader;
            if (!fileOpen(name.c_str(), reader, kFileNoCache)) continue;
            set.files.emplace_back(reader.Data(), reader.Data() + reader.Size());
            ++set.fromPacks;
        }
    }
    unmountAllPacks();
}

// A smooth gradient with a little hash noise, like the generated textures.
std::vector<uint8_t> image(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t col = 0; col < width; ++col) {
            x = x * 1664525u + 1013904223u;
            uint8_t* px = &p[(static_cast<size_t>(row) * width + col) * 4];
            px[0] = static_cast<uint8_t>(col * 255 / width);
            px[1] = static_cast<uint8_t>(row * 255 / height);
            px[2] = static_cast<uint8_t>(x >> 27);
            px[3] = 255;
        }
    return p;
}

void addMadeTextures(CBenchTextures& set) {
    const struct {
        renderer::TextureFormat format;
        uint32_t                size;
        bool                    cube;
    } made[] = {
        {renderer::TextureFormat::rgba8, 64, false},   {renderer::TextureFormat::rgba8, 256, false},
        {renderer::TextureFormat::dxt1, 256, false},   {renderer::TextureFormat::dxt5, 256, false},
        {renderer::TextureFormat::dxt1, 1024, false},  {renderer::TextureFormat::dxt5, 1024, false},
        {renderer::TextureFormat::rgba8, 1024, false}, {renderer::TextureFormat::rgba8, 128, true},
    };
    uint32_t seed = 1;
    for (const auto& m : made) {
        CDdsSource source;
        source.width = m.size;
        source.height = m.size;
        source.cube = m.cube;
        for (int f = 0; f < (m.cube ? 6 : 1); ++f) source.faces.push_back(image(m.size, m.size, seed++));
        std::vector<uint8_t> out;
        std::string error;
        if (!writeDds(source, m.format, true, out, error)) {
            std::fprintf(stderr, "cannot write a benchmark texture: %s\n", error.c_str());
            continue;
        }
        set.files.push_back(std::move(out));
    }
}

const CBenchTextures& benchTextures() {
    static const CBenchTextures set = [] {
        CBenchTextures s;
        addPackTextures(s);
        addMadeTextures(s);
        for (const auto& f : s.files) s.totalBytes += static_cast<int64_t>(f.size());
        return s;
    }();
    return set;
}

void BM_TextureCreate(benchmark::State& state) {
    const CBenchTextures& set = benchTextures();
    if (renderer::isInitialized()) renderer::shutdown();
    if (!renderer::init(renderer::BackEnd::null, nullptr, nullptr)) {
        state.SkipWithError("no null renderer");
        return;
    }
    std::vector<renderer::TextureHandle> made(set.files.size());
    for (auto _ : state) {
        for (size_t i = 0; i < set.files.size(); ++i) {
            int width = 0, height = 0;
            made[i] = createTexture(set.files[i].data(), set.files[i].size(), 0, &width, &height);
            if (!renderer::isValid(made[i])) {
                state.SkipWithError("a texture was refused");
                renderer::shutdown();
                return;
            }
        }
        for (renderer::TextureHandle h : made) renderer::destroyTexture(h);
        renderer::frame();
    }
    renderer::shutdown();
    state.SetBytesProcessed(state.iterations() * set.totalBytes);
    state.counters["files"] = static_cast<double>(set.files.size());
    state.counters["fromPacks"] = static_cast<double>(set.fromPacks);
}

void BM_PlainCopy(benchmark::State& state) {
    const CBenchTextures& set = benchTextures();
    std::vector<std::vector<uint8_t>> copies;
    for (const auto& f : set.files) copies.emplace_back(f.size());
    for (auto _ : state) {
        for (size_t i = 0; i < set.files.size(); ++i) {
            std::memcpy(copies[i].data(), set.files[i].data(), set.files[i].size());
            benchmark::DoNotOptimize(copies[i].data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * set.totalBytes);
}

}  // namespace

BENCHMARK(BM_TextureCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);
