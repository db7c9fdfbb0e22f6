// One frame of 2-D screen texts on the null back end: 100 texts of 40
// characters queued in the front queue (two fonts) and drawn, then the
// frame closed. The yardstick writes the same 4,000 glyph quads straight
// into one vertex list per font and submits them, with no queue; the
// counter "xDirect" is the queue's time over the yardstick's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace {

using namespace renderer;

constexpr int kTexts  = 100;
constexpr int kLength = 40;

const Memory* container(ShaderKind kind) {
    std::string bytes, error;
    writeShaderContainer(kind, "#version 330 core\nvoid main() {}\n", bytes, error);
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Two fonts built in memory (printable ASCII, advances of 7 to 13 texels)
// drawing with one program.
struct CScene {
    CCoreMaterial core;
    CFont         fonts[2];
    std::string   texts[kTexts];

    CScene() {
        init(BackEnd::null, nullptr, nullptr);
        resetGraphicsForTest();
        resetGraphics(1920, 1080, 0, 0);
        core.program = createProgram(createVertexShader(container(ShaderKind::vertex)),
                                     createFragmentShader(container(ShaderKind::fragment)));
        for (CFont& font : fonts) {
            font.lineHeight = 20.0f;
            font.spaceAdvance = 6.0f;
            font.material2D = std::make_unique<CMaterial>();
            font.material2D->core = &core;
            for (uint32_t c = 33; c < 127; ++c) {
                FontGlyph g;
                g.code = c;
                g.x = static_cast<float>(c % 16 * 16);
                g.y = static_cast<float>(c / 16 * 16);
                g.width = static_cast<float>(5 + c % 7);
                g.height = 16.0f;
                g.xOffset = 1.0f;
                g.extraAdvance = 1.0f;
                font.glyphs[c] = g;
            }
        }
        const std::string words = "Outpost 4 captured by Blue team: 1200 credits, next wave in 30 s. ";
        for (int i = 0; i < kTexts; ++i) texts[i] = (words + words).substr(static_cast<size_t>(i % 17), kLength);
        createTextPools();
    }
};

CScene& scene() {
    static CScene s;
    return s;
}

void queueAndDraw(CScene& s) {
    for (int i = 0; i < kTexts; ++i)
        queueText2D(&s.fonts[i % 2], text2DFrontQueue(), {10.0f, 1000.0f - 9.0f * i, 0.0f}, 1.0f,
                    {1.0f, 1.0f, 1.0f, 1.0f}, s.texts[i].c_str());
    drawTextBatches(text2DFrontQueue());
    frame();
}

// The same quads with no queue: one list per font, written and submitted.
void writeDirect(CScene& s) {
    const uint32_t rgba = 0xFFFFFFFFu;
    for (int f = 0; f < 2; ++f) {
        const CFont& font = s.fonts[f];
        font.material2D->Bind();
        CVertexBatch list(kTexts / 2 * kLength * 4);
        CUiVertex* out = list.Vertices();
        int written = 0;
        for (int i = f; i < kTexts; i += 2) {
            float penX = 10.0f;
            const float penY = 1000.0f - 9.0f * i;
            for (const char c : s.texts[i]) {
                GlyphMetrics glyph;
                if (!font.GetGlyph(static_cast<uint32_t>(c), 1.0f, glyph)) continue;
                if (!glyph.found) {
                    penX += glyph.xOffset;
                    continue;
                }
                const GlyphQuad quad = glyphQuadUp(glyph, penX, penY);
                writeGlyphQuad(out + written, quad, 0.0f, rgba);
                written += 4;
                penX = quad.nextPenX;
            }
        }
        list.count = written;
        list.SubmitQuads(false);
    }
    frame();
}

double secondsPerFrame(void (*run)(CScene&), CScene& s, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) run(s);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_queueAndDraw100Texts(benchmark::State& state) {
    CScene& s = scene();
    for (auto _ : state) queueAndDraw(s);
    // The yardstick, timed once in the same run.
    const double direct = secondsPerFrame(writeDirect, s, 200);
    const double queued = secondsPerFrame(queueAndDraw, s, 200);
    state.counters["xDirect"] = direct > 0.0 ? queued / direct : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_queueAndDraw100Texts);

void BM_directQuads100Texts(benchmark::State& state) {
    CScene& s = scene();
    for (auto _ : state) writeDirect(s);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_directQuads100Texts);

}  // namespace
