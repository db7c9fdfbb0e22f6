// The cost per draw of the render-submission layer on its null back end:
// 10,000 draws, each with a transform, a uniform, buffers, a texture and a
// state word, submitted over eight views and closed by `frame`, with the
// frame log recorded and without. The yardstick is hashing the frame's
// canonical bytes directly (what the checksum must read at the least); the
// counter "xHash" is the submission's time over that hash's time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace {

using namespace renderer;

constexpr int kDraws = 10000;

struct CScene {
    VertexBufferHandle vb;
    IndexBufferHandle  ib;
    TextureHandle      texture;
    ProgramHandle      program;
    UniformHandle      sampler;
    UniformHandle      tint;
};

const Memory* container(ShaderKind kind) {
    std::string bytes, error;
    writeShaderContainer(kind, "#version 330 core\nvoid main() {}\n", bytes, error);
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

CScene makeScene() {
    init(BackEnd::null, nullptr, nullptr);
    reset(1920, 1080, 0);
    CScene s;
    CVertexLayout layout;
    layout.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::normal, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    std::vector<uint8_t> vertices(36 * 24, 1);
    std::vector<uint16_t> indices(36);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % 24);
    s.vb = createVertexBuffer(copy(vertices.data(), static_cast<uint32_t>(vertices.size())), layout);
    s.ib = createIndexBuffer(copy(indices.data(), static_cast<uint32_t>(indices.size() * 2)));
    std::vector<uint8_t> pixels(64 * 64 * 4, 7);
    CTextureDesc desc;
    desc.width = desc.height = 64;
    desc.surfaces.push_back({pixels.data(), static_cast<uint32_t>(pixels.size())});
    s.texture = createTexture(desc, 0);
    s.program = createProgram(createVertexShader(container(ShaderKind::vertex)),
                              createFragmentShader(container(ShaderKind::fragment)));
    s.sampler = createUniform("u_texColor", UniformType::sampler);
    s.tint = createUniform("u_highlightColor", UniformType::vec4);
    return s;
}

void submitFrame(const CScene& s) {
    Matrix4 m = matIdentity();
    for (int i = 0; i < kDraws; ++i) {
        m.m[12] = static_cast<float>(i);
        const float tint[4] = {1.0f, 0.5f, static_cast<float>(i & 7), 1.0f};
        setUniform(s.tint, tint);
        setTransform(&m, 1);
        setVertexBuffer(s.vb);
        setIndexBuffer(s.ib);
        setTexture(0, s.sampler, s.texture);
        setProgram(s.program);
        setState(kStateDefault);
        submit(2 + (i & 7));
    }
    frame();
}

// Seconds per hash of the frame's canonical bytes.
double hashSeconds(const std::vector<uint8_t>& bytes) {
    const int runs = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(hash64Bytes(bytes.data(), bytes.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

std::vector<uint8_t> canonicalFrame(const CScene& s) {
    setRecording(true);
    submitFrame(s);
    return frameLogCanonicalBytes(lastFrameLog());
}

void BM_submitDraws(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    const CScene scene = makeScene();
    const std::vector<uint8_t> bytes = canonicalFrame(scene);
    setRecording(record);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        submitFrame(scene);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["nsPerDraw"] = perFrame * 1e9 / kDraws;
    state.counters["xHash"] = perFrame / hashSeconds(bytes);
    state.counters["frameBytes"] = static_cast<double>(bytes.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
    shutdown();
}
BENCHMARK(BM_submitDraws)->ArgName("recording")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick alone: the same frame's canonical bytes hashed directly.
void BM_hashFrameBytes(benchmark::State& state) {
    const CScene scene = makeScene();
    const std::vector<uint8_t> bytes = canonicalFrame(scene);
    shutdown();
    for (auto _ : state) benchmark::DoNotOptimize(hash64Bytes(bytes.data(), bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_hashFrameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
