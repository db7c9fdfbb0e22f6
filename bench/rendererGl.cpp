// The frame time of 5,000 textured quads on the OpenGL back end, against
// the same frame on the null back end (submission, validation, checksum
// and nothing drawn). Each quad is one draw of a static quad with its own
// transform, a texture, a program and a state word, into a 640 x 360 back
// buffer; the frame is presented (no vertical sync). The OpenGL case needs
// an X display: run under `xvfb-run -a` (Mesa's llvmpipe) or on a desktop;
// without one it is skipped. Compare the two cases of one run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "bench/benchCheck.h"

namespace {

using namespace renderer;

constexpr int kQuads = 5000;
constexpr int kW = 640;
constexpr int kH = 360;


const char* const kVs =
    "#version 330 core\n"
    "in vec3 a_position; in vec4 a_color0; in vec2 a_texcoord0;\n"
    "uniform mat4 u_modelViewProj;\n"
    "out vec4 v_color; out vec2 v_uv;\n"
    "void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0);\n"
    "  v_color = a_color0 * (1.0 / 255.0); v_uv = a_texcoord0; }\n";
const char* const kFs =
    "#version 330 core\n"
    "in vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
    "uniform sampler2D u_texColor;\n"
    "void main() { o_color = texture(u_texColor, v_uv) * v_color; }\n";

const Memory* container(ShaderKind kind, const char* source) {
    std::string bytes, error;
    writeShaderContainer(kind, source, bytes, error);
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

struct CScene {
    VertexBufferHandle vb;
    IndexBufferHandle  ib;
    TextureHandle      texture;
    ProgramHandle      program;
    UniformHandle      sampler;
};

struct Vertex {
    float   x, y, z;
    uint8_t rgba[4];
    float   u, v;
};

CScene makeScene() {
    reset(kW, kH, 0);
    CScene s;
    CVertexLayout layout;
    layout.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    const Vertex quad[4] = {{0, 0, 0.5f, {255, 255, 255, 255}, 0, 0},
                            {8, 0, 0.5f, {255, 255, 255, 255}, 1, 0},
                            {8, 8, 0.5f, {255, 255, 255, 255}, 1, 1},
                            {0, 8, 0.5f, {255, 255, 255, 255}, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    s.vb = createVertexBuffer(copy(quad, sizeof quad), layout);
    s.ib = createIndexBuffer(copy(indices, sizeof indices));
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    CTextureDesc desc;
    desc.width = desc.height = 64;
    desc.surfaces.push_back({pixels.data(), static_cast<uint32_t>(pixels.size())});
    s.texture = createTexture(desc, kTextureClampU | kTextureClampV);
    s.program = createProgram(createVertexShader(container(ShaderKind::vertex, kVs)),
                              createFragmentShader(container(ShaderKind::fragment, kFs)));
    s.sampler = createUniform("u_texColor", UniformType::sampler);
    const Matrix4 ortho = matOrtho(0.0f, kW, kH, 0.0f, -1.0f, 1.0f);
    setViewRect(2, 0, 0, kW, kH);
    setViewClear(2, kClearColor | kClearDepth, 0x000000FF);
    setViewTransform(2, nullptr, &ortho);
    return s;
}

void submitFrame(const CScene& s) {
    Matrix4 m = matIdentity();
    for (int i = 0; i < kQuads; ++i) {
        m.m[12] = static_cast<float>((i * 8) % kW);
        m.m[13] = static_cast<float>((i * 8 / kW * 8) % kH);
        setTransform(&m, 1);
        setVertexBuffer(s.vb);
        setIndexBuffer(s.ib);
        setTexture(0, s.sampler, s.texture);
        setProgram(s.program);
        setState(kStateRgbWrite | kStateAlphaWrite | stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha));
        submit(2);
    }
    frame();
}

void BM_QuadsNull(benchmark::State& state) {
    init(BackEnd::null, nullptr, nullptr);
    const CScene s = makeScene();
    for (auto _ : state) submitFrame(s);
    shutdown();
}
BENCHMARK(BM_QuadsNull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuadsOpenGl(benchmark::State& state) {
    if (!benchPrivateDisplay() || !osDisplayAvailable()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    std::string error;
    std::unique_ptr<COsWindow> window = osCreateWindow("Quorvel", OsRect{0, 0, kW, kH}, false, error);
    if (!window || !init(BackEnd::openGl, nullptr, nullptr, window.get())) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    const CScene s = makeScene();
    submitFrame(s);   // the driver's first-use work
    for (auto _ : state) submitFrame(s);
    state.counters["drawn"] = backEndInfo().drawsLastFrame;
    shutdown();
    window.reset();
}
BENCHMARK(BM_QuadsOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
