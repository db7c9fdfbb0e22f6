#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRendererBackEnd.h"
#include "TavoEngine/platform/tavoRendererRedraw.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace {

using namespace renderer;

std::vector<int> g_fatalCodes;
void recordFatal(int code, const char*) { g_fatalCodes.push_back(code); }

Matrix4 tagMatrix(float tag) {
    Matrix4 m = matIdentity();
    m.m[12] = tag;
    return m;
}

bool sameMatrix(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

Matrix4 product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    matMultiply(out, a, b);
    return out;
}

CVertexLayout uiLayout() {
    CVertexLayout l;
    l.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    return l;
}

const Memory* containerMemory(ShaderKind kind, const std::string& source) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, source, bytes, error)) << error;
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

ProgramHandle makeProgram(const std::string& name) {
    const ShaderHandle vs = createVertexShader(containerMemory(ShaderKind::vertex, "#version 330 core\n// vs " + name));
    const ShaderHandle fs = createFragmentShader(containerMemory(ShaderKind::fragment, "#version 330 core\n// fs " + name));
    return createProgram(vs, fs);
}

struct CPixels {
    std::vector<uint8_t> bytes;
    CTextureDesc         desc;
};

CPixels rgbaTexture(uint32_t w, uint32_t h, uint8_t seed) {
    CPixels p;
    p.bytes.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = static_cast<uint8_t>(seed + i * 7);
    p.desc.format = TextureFormat::rgba8;
    p.desc.width = w;
    p.desc.height = h;
    p.desc.surfaces.push_back({p.bytes.data(), static_cast<uint32_t>(p.bytes.size())});
    return p;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatalCodes.clear();
        ASSERT_TRUE(init(backEndForWindow(true), recordFatal, nullptr));
        ASSERT_TRUE(reset(1280, 720, 0));
        setRecording(true);
        program = makeProgram("test");
        ASSERT_TRUE(isValid(program));
    }
    void TearDown() override { shutdown(); }

    // One draw with a tag in its transform, so tests can tell draws apart.
    void tagged(int view, float tag) {
        setProgram(program);
        const Matrix4 m = tagMatrix(tag);
        setTransform(&m, 1);
        submit(view);
    }

    static const CLogView* findView(const CFrameLog& log, int id) {
        for (const CLogView& v : log.views)
            if (v.id == id) return &v;
        return nullptr;
    }

    static std::vector<float> tags(const CLogView& v) {
        std::vector<float> out;
        for (const CLogDraw& d : v.draws) out.push_back(d.transforms.empty() ? -1.0f : d.transforms[0].m[12]);
        return out;
    }

    ProgramHandle program;
};

TEST_F(RendererTest, ViewsRunInIdOrderAndDrawsInSubmissionOrder) {
    tagged(20, 1);
    tagged(2, 2);
    tagged(20, 3);
    tagged(2, 4);
    tagged(31, 5);
    tagged(2, 6);
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 3u);
    EXPECT_EQ(log.views[0].id, 2);
    EXPECT_EQ(log.views[1].id, 20);
    EXPECT_EQ(log.views[2].id, 31);
    EXPECT_EQ(tags(log.views[0]), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(tags(log.views[1]), (std::vector<float>{1, 3}));
    EXPECT_EQ(stats().drawsLastFrame, 6u);
}

TEST_F(RendererTest, SubmitMaskDrawsIntoEveryViewOfTheMask) {
    setProgram(program);
    submitMask((1u << 11) | (1u << 13));
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 2u);
    EXPECT_EQ(log.views[0].draws.size(), 1u);
    EXPECT_EQ(log.views[1].draws.size(), 1u);
}

// Particles are submitted before the camera is set up: the view settings
// made later in the frame apply to them, and so does the other view's
// matrix as it stands at frame.
TEST_F(RendererTest, LateViewSettingsReachEarlierDraws) {
    tagged(2, 1);
    const Matrix4 view = matLookAt({0, -10, 5}, {0, 0, 0}, {0, 0, 1});
    const Matrix4 proj = matPerspective(60.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    setViewTransform(2, &view, &proj, 1);
    setViewRect(2, 10, 20, 300, 200);
    const Matrix4 shadowView = matLookAt({50, 50, 100}, {0, 0, 0}, {0, 0, 1});
    const Matrix4 shadowProj = matOrtho(-100, 100, -100, 100, 1, 500);
    setViewTransform(1, &shadowView, &shadowProj);
    frame();

    const CLogView* v2 = findView(lastFrameLog(), 2);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(findView(lastFrameLog(), 1), nullptr);     // set up but never submitted to
    ASSERT_EQ(v2->draws.size(), 1u);
    EXPECT_EQ(v2->rect[0], 10);
    EXPECT_EQ(v2->rect[3], 200);
    const CPredefinedUniforms u = predefinedUniforms(*v2, v2->draws[0]);
    EXPECT_TRUE(sameMatrix(u.view, view));
    EXPECT_TRUE(sameMatrix(u.viewProj, product(view, proj)));
    EXPECT_TRUE(sameMatrix(u.viewProjX, product(shadowView, shadowProj)));
    EXPECT_TRUE(sameMatrix(u.modelViewProj, product(tagMatrix(1), product(view, proj))));
}

TEST_F(RendererTest, ViewSettingsLastAcrossFrames) {
    setViewRect(8, 1, 2, 3, 4);
    setViewSeq(8, true);
    setViewClear(8, kClearDepth, 0, 0.5f);
    frame();
    tagged(8, 1);
    frame();
    const CLogView* v = findView(lastFrameLog(), 8);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->rect[2], 3);
    EXPECT_TRUE(v->sequential);
    EXPECT_EQ(v->clearFlags, kClearDepth);
    EXPECT_EQ(v->clearDepth, 0.5f);
}

TEST_F(RendererTest, AnEmptySubmitTouchesAndClearsItsView) {
    setViewClear(0, kClearColor | kClearDepth, 0x808080FF, 1.0f);
    setViewClear(5, kClearColor, 0x11223344);
    submit(0);
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 1u);              // view 5 has a clear but no submit
    EXPECT_EQ(log.views[0].id, 0);
    EXPECT_EQ(log.views[0].clearFlags, kClearColor | kClearDepth);
    EXPECT_EQ(log.views[0].clearRgba, 0x808080FFu);
    EXPECT_TRUE(log.views[0].draws.empty());
}

TEST_F(RendererTest, ASubmitClearsTheDrawState) {
    setProgram(program);
    setState(kStateRgbWrite);
    submit(3);
    submit(3);                                    // no program: touches only
    setProgram(program);
    submit(3);
    frame();
    const CLogView* v = findView(lastFrameLog(), 3);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->draws.size(), 2u);
    EXPECT_EQ(v->draws[0].state, kStateRgbWrite);
    EXPECT_EQ(v->draws[1].state, kStateDefault);
}

TEST_F(RendererTest, UniformValuesInForceAtSubmit) {
    const UniformHandle time = createUniform("u_time", UniformType::vec1);
    const UniformHandle fog = createUniform("u_fogColor", UniformType::vec4);
    const float t1 = 1.5f;
    setUniform(time, &t1);
    tagged(2, 1);
    tagged(20, 2);
    frame();
    const float t2 = 2.5f;
    const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    tagged(2, 3);
    setUniform(fog, colour);
    setUniform(time, &t2);
    tagged(2, 4);
    const std::vector<CLogUniform> first = findView(lastFrameLog(), 2)->draws[0].uniforms;
    const std::vector<CLogUniform> second = findView(lastFrameLog(), 20)->draws[0].uniforms;
    frame();
    const CLogView* v = findView(lastFrameLog(), 2);
    ASSERT_EQ(v->draws.size(), 2u);

    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "u_time");
    EXPECT_EQ(first[0].values, std::vector<float>{1.5f});
    EXPECT_EQ(second[0].values, std::vector<float>{1.5f});
    ASSERT_EQ(v->draws[0].uniforms.size(), 1u);          // next frame, value kept
    EXPECT_EQ(v->draws[0].uniforms[0].values, std::vector<float>{1.5f});
    ASSERT_EQ(v->draws[1].uniforms.size(), 2u);          // by name: u_fogColor, u_time
    EXPECT_EQ(v->draws[1].uniforms[0].name, "u_fogColor");
    EXPECT_EQ(v->draws[1].uniforms[1].values, std::vector<float>{2.5f});
    for (const CLogDraw& d : v->draws) EXPECT_EQ(d.uniformDigest, uniformDigest(d.uniforms));
}

TEST_F(RendererTest, UniformsByNameAndType) {
    const UniformHandle a = createUniform("u_center", UniformType::vec2);
    EXPECT_EQ(createUniform("u_center", UniformType::vec2).idx, a.idx);
    EXPECT_FALSE(isValid(createUniform("u_center", UniformType::vec4)));
    EXPECT_FALSE(isValid(createUniform("u_modelViewProj", UniformType::vec4)));
    EXPECT_FALSE(isValid(createUniform("", UniformType::vec4)));
    EXPECT_FALSE(isValid(createUniform("u_big", UniformType::vec4, 257)));
    EXPECT_TRUE(isValid(createUniform("u_texColor", UniformType::sampler)));
}

TEST_F(RendererTest, TransformCacheLivesForOneFrame) {
    const Matrix4 palette[3] = {tagMatrix(1), tagMatrix(2), tagMatrix(3)};
    const Matrix4 single = tagMatrix(9);
    setProgram(program);
    const uint32_t first = setTransform(palette, 3);
    submit(2);
    setProgram(program);
    EXPECT_EQ(setTransform(&single, 1), 3u);
    submit(2);
    setProgram(program);
    setTransform(first, 3);                       // the shadow draw reuses the palette
    submit(1);
    EXPECT_EQ(first, 0u);
    frame();
    const CLogView* shadow = findView(lastFrameLog(), 1);
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(shadow->draws.size(), 1u);
    ASSERT_EQ(shadow->draws[0].transforms.size(), 3u);
    EXPECT_EQ(shadow->draws[0].transforms[2].m[12], 3.0f);
    EXPECT_EQ(predefinedUniforms(*shadow, shadow->draws[0]).model.size(), 3u);

    setProgram(program);
    setTransform(first, 1);                       // gone with the last frame
    submit(2);
    frame();
    const CLogView* v = findView(lastFrameLog(), 2);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->draws.empty());
    EXPECT_EQ(stats().droppedLastFrame, 1u);
}

TEST_F(RendererTest, TransientBuffersFailWhenFullAndComeBackNextFrame) {
    const CVertexLayout layout = uiLayout();
    ASSERT_EQ(layout.Stride(), 24);
    const uint32_t fit = kTransientBufferSize / 24;
    TransientVertexBuffer tvb;
    EXPECT_FALSE(checkAvailTransientVertexBuffer(fit + 1, layout));
    ASSERT_TRUE(allocTransientVertexBuffer(&tvb, fit - 1, layout));
    EXPECT_TRUE(checkAvailTransientVertexBuffer(1, layout));
    EXPECT_FALSE(allocTransientVertexBuffer(&tvb, 2, layout));
    EXPECT_EQ(tvb.data, nullptr);
    ASSERT_TRUE(allocTransientVertexBuffer(&tvb, 1, layout));
    EXPECT_FALSE(checkAvailTransientVertexBuffer(1, layout));

    TransientIndexBuffer tib;
    ASSERT_TRUE(allocTransientIndexBuffer(&tib, kTransientBufferSize / 2));
    EXPECT_FALSE(allocTransientIndexBuffer(&tib, 1));
    frame();
    EXPECT_TRUE(allocTransientVertexBuffer(&tvb, fit, layout));
    EXPECT_TRUE(allocTransientIndexBuffer(&tib, 6));
    EXPECT_FALSE(allocTransientIndexBuffer(&tib, 0));
}

TEST_F(RendererTest, AlphaFieldReachesAlphaRef) {
    setProgram(program);
    setState(kStateDefault | stateAlphaRef(127));
    submit(2);
    frame();
    const CLogView* v = findView(lastFrameLog(), 2);
    ASSERT_EQ(v->draws.size(), 1u);
    EXPECT_FLOAT_EQ(predefinedUniforms(*v, v->draws[0]).alphaRef, 127.0f / 255.0f);
}

// Each case spoils one draw into view 2; the view is still touched, the
// draw does not run, and a sound draw after it in the same view does.
TEST_F(RendererTest, BadInputDrawsNothing) {
    const CVertexLayout layout = uiLayout();
    std::vector<uint8_t> vertices(4 * 24, 0);
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices.data(), 96), layout);
    const uint16_t sixIndices[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t pastEnd[3] = {0, 1, 4};
    const IndexBufferHandle ib = createIndexBuffer(copy(sixIndices, sizeof sixIndices));
    const IndexBufferHandle ibPast = createIndexBuffer(copy(pastEnd, sizeof pastEnd));
    const UniformHandle sampler = createUniform("u_texColor", UniformType::sampler);
    const UniformHandle vector = createUniform("u_pan", UniformType::vec1);
    CPixels pixels = rgbaTexture(4, 4, 1);
    const TextureHandle texture = createTexture(pixels.desc, 0);
    ASSERT_TRUE(isValid(vb) && isValid(ib) && isValid(ibPast) && isValid(texture));

    const ProgramHandle dead = makeProgram("dead");
    destroyProgram(dead);
    const TextureHandle deadTexture = createTexture(pixels.desc, 0);
    destroyTexture(deadTexture);
    const Matrix4 many[33] = {};

    struct Case {
        const char*           name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"destroyed program", [&] { setProgram(dead); }},
        {"never-made vertex buffer", [&] { setVertexBuffer(VertexBufferHandle{77}); }},
        {"destroyed texture", [&] { setTexture(0, sampler, deadTexture); }},
        {"stage 6", [&] { setTexture(6, sampler, texture); }},
        {"negative stage", [&] { setTexture(-1, sampler, texture); }},
        {"sampler that is no sampler", [&] { setTexture(0, vector, texture); }},
        {"33 transforms", [&] { setTransform(many, 33); }},
        {"cache index outside the cache", [&] { setTransform(uint32_t{1000}, 1); }},
        {"undefined depth test", [&] { setState(kStateDefault | (uint64_t{15} << kStateDepthTestShift)); }},
        {"blend with one factor", [&] { setState(kStateDefault | (uint64_t{2} << kStateBlendSrcShift)); }},
        {"unknown state bit", [&] { setState(kStateDefault | (uint64_t{1} << 60)); }},
        {"vertex range past the buffer", [&] { setVertexBuffer(vb, 2, 3); }},
        {"index range past the buffer", [&] { setVertexBuffer(vb); setIndexBuffer(ib, 4, 3); }},
        {"indices past the vertices", [&] { setVertexBuffer(vb); setIndexBuffer(ibPast); }},
        {"indices past a vertex range", [&] { setVertexBuffer(vb, 0, 2); setIndexBuffer(ib); }},
        {"indices without vertices", [&] { setIndexBuffer(ib); }},
    };
    for (const Case& c : cases) {
        setProgram(program);
        c.spoil();
        submit(2);
        setProgram(program);
        setVertexBuffer(vb);
        setIndexBuffer(ib);
        setTexture(0, sampler, texture);
        submit(2);
        frame();
        const CLogView* v = findView(lastFrameLog(), 2);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->draws.size(), 1u) << c.name;
        EXPECT_EQ(stats().droppedLastFrame, 1u) << c.name;
    }
}

TEST_F(RendererTest, BadViewIdsAndStaleTransientsAreDropped) {
    const CVertexLayout layout = uiLayout();
    TransientVertexBuffer old;
    ASSERT_TRUE(allocTransientVertexBuffer(&old, 4, layout));
    tagged(32, 1);
    tagged(-1, 2);
    setViewRect(40, 0, 0, 10, 10);
    frame();
    EXPECT_TRUE(lastFrameLog().views.empty());
    EXPECT_EQ(stats().droppedLastFrame, 2u);

    setProgram(program);
    setVertexBuffer(&old);                        // last frame's memory
    submit(2);
    frame();
    EXPECT_TRUE(findView(lastFrameLog(), 2)->draws.empty());
}

TEST_F(RendererTest, DestructionWaitsForTheEndOfTheFrame) {
    const ProgramHandle doomed = makeProgram("doomed");
    setProgram(doomed);
    submit(4);
    destroyProgram(doomed);
    setProgram(doomed);                           // refused at once
    submit(4);
    frame();
    const CLogView* v = findView(lastFrameLog(), 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->draws.size(), 1u);               // the draw made before the destroy ran
    const ProgramHandle next = makeProgram("next");
    EXPECT_NE(next.idx, doomed.idx);              // free slots are reused last
    EXPECT_FALSE(isValid(createProgram(ShaderHandle{}, ShaderHandle{})));
}

TEST_F(RendererTest, RenderTargetsAsViewTargetAndTexture) {
    const uint32_t flags = kTargetColorRgba8 | kTargetDepthD24S8 | (3u << kTargetMsaaShift);
    const RenderTargetHandle a = createRenderTarget(1280, 720, kTargetColorRgba8, kTextureClampU | kTextureClampV);
    const RenderTargetHandle b = createRenderTarget(1280, 720, kTargetColorRgba8, kTextureClampU | kTextureClampV);
    const RenderTargetHandle scene = createRenderTarget(1280, 720, flags, 0);
    ASSERT_TRUE(isValid(a) && isValid(b) && isValid(scene));
    const UniformHandle sampler = createUniform("u_texColor", UniformType::sampler);
    setViewRenderTarget(11, a);
    setViewRenderTarget(12, b);
    setProgram(program);
    setTexture(0, sampler, scene);
    submit(11);
    setProgram(program);
    setTexture(0, sampler, a);
    submit(12);
    submit(13);
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 3u);
    EXPECT_NE(log.views[0].target, 0u);
    EXPECT_NE(log.views[0].target, log.views[1].target);        // same description, told apart
    EXPECT_EQ(log.views[2].target, 0u);                         // the back buffer
    EXPECT_EQ(log.views[1].draws[0].stages[0].texture, log.views[0].target);
    EXPECT_EQ(log.views[1].draws[0].stages[0].sampler, hashName("u_texColor"));

    // A destroyed target keeps its view until the frame ends.
    const uint64_t targetA = log.views[0].target;
    destroyRenderTarget(a);
    submit(11);
    frame();
    EXPECT_EQ(lastFrameLog().views[0].target, targetA);
    submit(11);
    frame();
    EXPECT_EQ(lastFrameLog().views[0].target, 0u);

    struct Bad {
        const char* name;
        uint32_t    w, h, flags;
    };
    const Bad bad[] = {
        {"zero width", 0, 10, kTargetColorRgba8},
        {"too high", 10, 16385, kTargetColorRgba8},
        {"no colour or depth", 10, 10, 0},
        {"unknown colour format", 10, 10, 2},
        {"multisampling x32", 10, 10, kTargetColorRgba8 | (5u << kTargetMsaaShift)},
    };
    for (const Bad& c : bad) {
        g_fatalCodes.clear();
        EXPECT_FALSE(isValid(createRenderTarget(c.w, c.h, c.flags, 0))) << c.name;
        EXPECT_EQ(g_fatalCodes, std::vector<int>{kFatalRenderTarget}) << c.name;
    }
}

TEST_F(RendererTest, TheLayerKeepsWhatItWasGiven) {
    const CVertexLayout layout = uiLayout();
    std::vector<uint8_t> vertices(5 * 24, 2);
    const uint16_t indices[3] = {0, 4, 2};
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices.data(), 120), layout);
    const IndexBufferHandle ib = createIndexBuffer(copy(indices, sizeof indices));
    CPixels pixels = rgbaTexture(8, 2, 5);
    const TextureHandle texture = createTexture(pixels.desc, 0);
    CBufferInfo info;
    ASSERT_TRUE(vertexBufferInfo(vb, info));
    EXPECT_EQ(info.count, 5u);
    EXPECT_EQ(info.stride, 24);
    ASSERT_TRUE(indexBufferInfo(ib, info));
    EXPECT_EQ(info.count, 3u);
    CTextureInfo size;
    ASSERT_TRUE(textureInfo(texture, size));
    EXPECT_EQ(size.width, 8u);
    EXPECT_EQ(size.height, 2u);

    setProgram(program);
    setVertexBuffer(vb);
    setIndexBuffer(ib);
    submit(2);
    destroyVertexBuffer(vb);
    EXPECT_FALSE(vertexBufferInfo(vb, info));
    frame();
    const CLogDraw& d = lastFrameLog().views[0].draws[0];
    ASSERT_TRUE(indexBufferInfo(ib, info));
    EXPECT_EQ(d.indexBuffer, info.hash);
    EXPECT_EQ(d.numVertices, 5u);
    EXPECT_EQ(d.numIndices, 3u);
    EXPECT_EQ(stats().vertexBuffers, 0u);
    EXPECT_EQ(stats().indexBuffers, 1u);
}

TEST_F(RendererTest, MemoryBlocksAreConsumedOnce) {
    const CVertexLayout layout = uiLayout();
    std::vector<uint8_t> bytes(48, 1);
    const Memory* mem = copy(bytes.data(), 48);
    EXPECT_TRUE(isValid(createVertexBuffer(mem, layout)));
    EXPECT_FALSE(isValid(createVertexBuffer(mem, layout)));         // already consumed
    Memory forged{bytes.data(), 48};
    EXPECT_FALSE(isValid(createVertexBuffer(&forged, layout)));
    EXPECT_FALSE(isValid(createVertexBuffer(copy(bytes.data(), 47), layout)));   // not whole vertices
    EXPECT_FALSE(isValid(createIndexBuffer(copy(bytes.data(), 3))));
    EXPECT_FALSE(isValid(createVertexBuffer(alloc(0), layout)));
}

TEST_F(RendererTest, ResetChecksItsInput) {
    EXPECT_TRUE(reset(1920, 1080, kResetFullscreen | (3u << kResetMsaaShift) | kResetVsync));
    EXPECT_FALSE(reset(0, 720, 0));
    EXPECT_FALSE(reset(1280, 16385, 0));
    EXPECT_FALSE(reset(1280, 720, 0x100));
    frame();
    EXPECT_EQ(lastFrameLog().width, 1920u);
    EXPECT_EQ(getRendererType(), RendererType::openGl);
}

TEST_F(RendererTest, ScreenShotWritesTheFrameLog) {
    const std::string path = ::testing::TempDir() + "rendererShot.txt";
    std::remove(path.c_str());
    setRecording(false);
    tagged(2, 1);
    saveScreenShot(path.c_str());
    frame();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("view 2 rect"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("draw program"), std::string::npos);
    EXPECT_TRUE(lastFrameLog().views.empty());   // not recording: only the checksum is kept
    std::remove(path.c_str());
}

TEST(VertexLayout, StridesAndBrokenLayouts) {
    CVertexLayout mesh;
    mesh.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::normal, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    EXPECT_TRUE(mesh.Valid());
    EXPECT_EQ(mesh.Stride(), 36);
    EXPECT_EQ(mesh.ElementAt(3).offset, 28);
    EXPECT_EQ(uiLayout().Stride(), 24);
    EXPECT_NE(mesh.Hash(), uiLayout().Hash());

    CVertexLayout twice, fiveWide, open, unbegun;
    twice.Begin().Add(Attrib::position, 3, AttribType::float32).Add(Attrib::position, 3, AttribType::float32).End();
    fiveWide.Begin().Add(Attrib::texCoord7, 5, AttribType::float32).End();
    open.Begin().Add(Attrib::position, 3, AttribType::float32);
    unbegun.Add(Attrib::position, 3, AttribType::float32).End();
    EXPECT_FALSE(twice.Valid());
    EXPECT_FALSE(fiveWide.Valid());
    EXPECT_FALSE(open.Valid());
    EXPECT_FALSE(unbegun.Valid());
}

TEST(RenderHash, KnownDigests) {
    struct Case {
        std::string text;
        uint64_t    digest;
    };
    const Case cases[] = {
        {"", 0xEF46DB3751D8E999ull},
        {"a", 0xD24EC4F1A98C6E5Bull},
        {"abc", 0x44BC2CF5AD770999ull},
    };
    for (const Case& c : cases) EXPECT_EQ(hash64Bytes(c.text.data(), c.text.size()), c.digest) << c.text;
    // Any split of a block gives the block's hash.
    std::string block(1000, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    CHash64 h;
    for (size_t at = 0, step = 1; at < block.size(); at += step, step = step % 37 + 3)
        h.Update(block.data() + at, std::min(step, block.size() - at));
    EXPECT_EQ(h.Digest(), hash64Bytes(block.data(), block.size()));
}

// --- Textures -----------------------------------------------------------------------

TEST(TextureDesc, DescriptionsAreCheckedAgainstTheirBytes) {
    std::vector<uint8_t> big(64 * 64 * 4, 0);
    const uint8_t* p = big.data();
    auto desc = [&](TextureFormat f, uint32_t w, uint32_t h, uint32_t mips, bool cube, std::vector<uint32_t> sizes) {
        CTextureDesc d;
        d.format = f;
        d.width = w;
        d.height = h;
        d.mipCount = mips;
        d.cube = cube;
        for (uint32_t s : sizes) d.surfaces.push_back({p, s});
        return d;
    };
    struct Case {
        const char*  name;
        CTextureDesc desc;
        bool         ok;
    };
    const Case cases[] = {
        {"rgba 4x4", desc(TextureFormat::rgba8, 4, 4, 1, false, {64}), true},
        {"bgra 4x2 with levels", desc(TextureFormat::bgra8, 4, 2, 3, false, {32, 8, 4}), true},
        {"dxt1 with levels", desc(TextureFormat::dxt1, 8, 8, 4, false, {32, 8, 8, 8}), true},
        {"dxt5 3x3 is one block", desc(TextureFormat::dxt5, 3, 3, 1, false, {16}), true},
        {"cube dxt3", desc(TextureFormat::dxt3, 4, 4, 1, true, {16, 16, 16, 16, 16, 16}), true},
        {"width 0", desc(TextureFormat::rgba8, 0, 4, 1, false, {0}), false},
        {"height above 16384", desc(TextureFormat::dxt1, 4, 16385, 1, false, {8}), false},
        {"level too small", desc(TextureFormat::rgba8, 4, 4, 2, false, {64, 15}), false},
        {"level too large", desc(TextureFormat::rgba8, 4, 4, 1, false, {65}), false},
        {"too many levels", desc(TextureFormat::rgba8, 4, 4, 4, false, {64, 16, 4, 4}), false},
        {"no levels", desc(TextureFormat::rgba8, 4, 4, 0, false, {}), false},
        {"missing level", desc(TextureFormat::rgba8, 4, 4, 3, false, {64, 16}), false},
        {"cube missing a face", desc(TextureFormat::rgba8, 2, 2, 1, true, {16, 16, 16, 16, 16}), false},
        {"cube not square", desc(TextureFormat::rgba8, 4, 2, 1, true, {32, 32, 32, 32, 32, 32}), false},
        {"unknown format", desc(TextureFormat::count, 4, 4, 1, false, {64}), false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(validateTextureDesc(c.desc, error), c.ok) << c.name << ": " << error;
        EXPECT_EQ(error.empty(), c.ok) << c.name;
    }
    CTextureDesc noBytes = desc(TextureFormat::rgba8, 1, 1, 1, false, {4});
    noBytes.surfaces[0].data = nullptr;
    std::string error;
    EXPECT_FALSE(validateTextureDesc(noBytes, error));
}

TEST_F(RendererTest, TexturesReportTheirSizeAndRefuseBadInput) {
    CPixels pixels = rgbaTexture(8, 4, 3);
    CTextureInfo info;
    EXPECT_TRUE(isValid(createTexture(pixels.desc, kTextureClampU | kTextureMinPoint, &info)));
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 4u);
    EXPECT_TRUE(g_fatalCodes.empty());
    EXPECT_FALSE(isValid(createTexture(pixels.desc, 0x4, &info)));          // unknown flag
    pixels.desc.height = 5;
    EXPECT_FALSE(isValid(createTexture(pixels.desc, 0, &info)));
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(g_fatalCodes, (std::vector<int>{kFatalTexture, kFatalTexture}));
}

// --- Checksums ----------------------------------------------------------------------

// A fixed frame: textured quads from static and transient buffers in three
// views, with uniforms, a render target and transforms. order = 1 creates
// the resources in another order (and an unused texture first).
uint64_t buildQuadFrame(int order, bool recordOn, CFrameLog* logOut = nullptr) {
    EXPECT_TRUE(init(BackEnd::null, nullptr, nullptr));
    reset(1280, 720, kResetVsync);
    setRecording(recordOn);
    const CVertexLayout layout = uiLayout();
    struct Vertex {
        float    x, y, z;
        uint32_t rgba;
        float    u, v;
    };
    const Vertex quad[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 1}, {64, 0, 0, 0xFFFFFFFF, 1, 1},
                            {64, 64, 0, 0xFFFFFFFF, 1, 0}, {0, 64, 0, 0xFFFFFFFF, 0, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    CPixels red = rgbaTexture(16, 16, 10), blue = rgbaTexture(32, 8, 99);

    VertexBufferHandle vb;
    IndexBufferHandle ib;
    TextureHandle texRed, texBlue;
    ProgramHandle ui, mesh;
    if (order == 0) {
        vb = createVertexBuffer(copy(quad, sizeof quad), layout);
        ib = createIndexBuffer(copy(indices, sizeof indices));
        texRed = createTexture(red.desc, kTextureClampU | kTextureClampV);
        texBlue = createTexture(blue.desc, 0);
        ui = makeProgram("ui");
        mesh = makeProgram("mesh");
    } else {
        CPixels spare = rgbaTexture(2, 2, 0);
        createTexture(spare.desc, 0);
        mesh = makeProgram("mesh");
        ui = makeProgram("ui");
        texBlue = createTexture(blue.desc, 0);
        texRed = createTexture(red.desc, kTextureClampU | kTextureClampV);
        ib = createIndexBuffer(copy(indices, sizeof indices));
        vb = createVertexBuffer(copy(quad, sizeof quad), layout);
    }
    UniformHandle colour, diffuse;
    RenderTargetHandle target;
    if (order == 0) {
        colour = createUniform("u_texColor", UniformType::sampler);
        diffuse = createUniform("u_matDiffuse", UniformType::vec4);
        const float fog[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        setUniform(createUniform("u_fogColor", UniformType::vec4), fog);
        target = createRenderTarget(1280, 720, kTargetColorRgba8 | kTargetDepthD24S8, 0);
    } else {
        // Other handle numbers, another order of setting, a target that goes.
        const float fog[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        destroyRenderTarget(createRenderTarget(1280, 720, kTargetColorRgba8 | kTargetDepthD24S8, 0));
        createUniform("u_unused", UniformType::vec2);
        diffuse = createUniform("u_matDiffuse", UniformType::vec4);
        setUniform(createUniform("u_fogColor", UniformType::vec4), fog);
        colour = createUniform("u_texColor", UniformType::sampler);
        frame();
        target = createRenderTarget(1280, 720, kTargetColorRgba8 | kTargetDepthD24S8, 0);
    }

    const Matrix4 ortho = matOrtho(0, 1280, 0, 720, -1, 1);
    const Matrix4 view = matLookAt({0, -10, 10}, {0, 0, 0}, {0, 0, 1});
    const Matrix4 proj = matPerspective(60, 16.0f / 9.0f, 1, 1000);
    setViewRenderTarget(2, target);
    setViewClear(2, kClearColor | kClearDepth, 0x203040FF, 1.0f);
    setViewRectMask((1u << 2) | (1u << 12) | (1u << 20), 0, 0, 1280, 720);
    setViewSeq(20, true);

    for (int i = 0; i < 3; ++i) {
        const float d[4] = {1.0f, 0.5f * i, 0.25f, 1.0f};
        setUniform(diffuse, d);
        const Matrix4 m = tagMatrix(100.0f * i);
        setTransform(&m, 1);
        setVertexBuffer(vb);
        setIndexBuffer(ib);
        setTexture(0, colour, i == 1 ? texBlue : texRed);
        setProgram(mesh);
        setState(kStateDefault | stateAlphaRef(static_cast<uint8_t>(i * 40)));
        submit(2);
    }
    for (int i = 0; i < 2; ++i) {
        TransientVertexBuffer tvb;
        TransientIndexBuffer tib;
        EXPECT_TRUE(allocTransientVertexBuffer(&tvb, 4, layout));
        EXPECT_TRUE(allocTransientIndexBuffer(&tib, 6));
        Vertex moved[4];
        for (int k = 0; k < 4; ++k) {
            moved[k] = quad[k];
            moved[k].x += 200.0f * i;
        }
        std::memcpy(tvb.data, moved, sizeof moved);
        std::memcpy(tib.data, indices, sizeof indices);
        setVertexBuffer(&tvb);
        setIndexBuffer(&tib);
        setTexture(0, colour, i == 0 ? texBlue : texRed);
        setProgram(ui);
        setState(kStateRgbWrite | kStateAlphaWrite | stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha));
        submit(20);
    }
    setVertexBuffer(vb);
    setIndexBuffer(ib);
    setTexture(0, colour, target);
    setProgram(ui);
    setState(kStateRgbWrite | kStateAlphaWrite);
    submit(12);
    setViewTransform(2, &view, &proj, 1);
    setViewTransformMask((1u << 12) | (1u << 20), nullptr, &ortho);
    frame();
    const uint64_t sum = lastFrameChecksum();
    if (logOut != nullptr) *logOut = lastFrameLog();
    shutdown();
    return sum;
}

TEST(RendererChecksum, AFixedFrameHasAFixedChecksum) {
    CFrameLog log;
    const uint64_t first = buildQuadFrame(0, true, &log);
    EXPECT_EQ(first, 0xadfeae794e86a06dull) << std::hex << first;
    EXPECT_EQ(buildQuadFrame(0, true), first);            // built twice
    EXPECT_EQ(buildQuadFrame(1, true), first);            // resources made in another order
    EXPECT_EQ(buildQuadFrame(0, false), first);           // recording off
    const std::vector<uint8_t> bytes = frameLogCanonicalBytes(log);
    EXPECT_EQ(hash64Bytes(bytes.data(), bytes.size()), first);
    ASSERT_EQ(log.views.size(), 3u);
    EXPECT_EQ(log.views[0].draws.size(), 3u);
    EXPECT_EQ(log.views[2].draws.size(), 2u);
    EXPECT_NE(log.views[2].draws[0].vertexBuffer, log.views[2].draws[1].vertexBuffer);
}

TEST(RendererSelection, TheNullWindowGetsTheNullBackEnd) {
    EXPECT_EQ(backEndForWindow(true), BackEnd::null);
    EXPECT_EQ(backEndForWindow(false), BackEnd::openGl);
    submit(2);                                                // nothing started: nothing happens
    EXPECT_EQ(frame(), 0u);
}

// OpenGL without a window, or on the null window, has no context: fatal
// code 3, and nothing starts.
TEST(RendererSelection, OpenGlWithoutADesktopWindowIsFatalCodeThree) {
    CNullWindow nullWindow("Quorvel", OsRect{0, 0, 320, 180}, false);
    COsWindow* const windows[] = {nullptr, &nullWindow};
    for (COsWindow* window : windows) {
        g_fatalCodes.clear();
        EXPECT_FALSE(init(BackEnd::openGl, recordFatal, nullptr, window));
        EXPECT_EQ(g_fatalCodes, std::vector<int>{kFatalDevice});
        EXPECT_FALSE(isInitialized());
    }
}

}  // namespace

namespace {

// A back end that notes what the layer hands it.
struct CSpyNotes {
    std::vector<std::string> events;
    std::vector<std::vector<float>> drawValues;   // u_tint as each draw of view 2 sees it, in view order
};
CSpyNotes g_spy;

class CSpyBackEnd : public renderer::CBackEnd {
public:
    bool Init(renderer::FatalFn, renderer::ShaderCacheFn) override { return true; }
    void Shutdown() override {}
    void Reset(uint32_t, uint32_t, uint32_t) override {}
    void SetDebug(uint32_t) override {}
    bool CreateVertexBuffer(uint16_t, const uint8_t*, uint32_t, const renderer::CVertexLayout&) override { return true; }
    bool CreateIndexBuffer(uint16_t, const uint8_t*, uint32_t) override { return true; }
    bool CreateShader(uint16_t, ShaderKind kind, const std::string&) override {
        g_spy.events.push_back(std::string("shader ") + shaderKindName(kind));
        return true;
    }
    bool CreateProgram(uint16_t, uint16_t, uint16_t) override { return true; }
    bool CreateTexture(uint16_t, const renderer::CTextureDesc&, uint32_t) override { return true; }
    bool CreateRenderTarget(uint16_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    void CreateUniform(uint16_t idx, const char* name, renderer::UniformType, uint16_t) override {
        g_spy.events.push_back(std::string("uniform ") + name);
        tint_ = idx;
    }
    void Destroy(renderer::ResourceKind kind, uint16_t) override {
        g_spy.events.push_back(kind == renderer::ResourceKind::program ? "destroy program" : "destroy other");
    }
    void Frame(const renderer::CSubmittedFrame& f) override {
        std::string event = "frame";
        for (int v = 0; v < renderer::kMaxViews; ++v)
            if (f.touched[v] && f.skipped != nullptr && f.skipped[v]) event += " without view " + std::to_string(v);
        g_spy.events.push_back(event);
        // Values in force per draw: the frame's start, then its changes.
        for (uint32_t di : f.viewDraws[2]) {
            std::vector<float> v = values_;
            const renderer::CDrawRecord& d = (*f.draws)[di];
            for (uint32_t c = 0; c < d.uniformChanges; ++c) {
                const renderer::CUniformChange& ch = (*f.uniformChanges)[c];
                if (ch.uniform == tint_) v.assign(f.uniformValues->begin() + ch.offset,
                                                  f.uniformValues->begin() + ch.offset + ch.count);
            }
            g_spy.drawValues.push_back(v);
        }
        for (const renderer::CUniformChange& ch : *f.uniformChanges)
            if (ch.uniform == tint_)
                values_.assign(f.uniformValues->begin() + ch.offset, f.uniformValues->begin() + ch.offset + ch.count);
    }
    void FrameUnchanged(const renderer::CSubmittedFrame& f) override {
        g_spy.events.push_back("unchanged");
        for (const renderer::CUniformChange& ch : *f.uniformChanges)
            if (ch.uniform == tint_)
                values_.assign(f.uniformValues->begin() + ch.offset, f.uniformValues->begin() + ch.offset + ch.count);
    }
    bool SaveScreenShot(const char*, const renderer::CFrameLog&) override { return true; }

private:
    uint16_t           tint_ = renderer::kInvalidHandle;
    std::vector<float> values_;
};

// What a back end is given: uniforms by name, changes it can replay to the
// values each draw saw, and destructions after the frame's draws.
TEST(RendererBackEnd, SeesValuesInForceAndLateDestruction) {
    g_spy = CSpyNotes();
    ASSERT_TRUE(initWithBackEnd(std::make_unique<CSpyBackEnd>(), BackEnd::null, nullptr, nullptr));
    const ProgramHandle program = makeProgram("spy");
    const UniformHandle tint = createUniform("u_tint", UniformType::vec2);
    const float a[2] = {1, 2}, b[2] = {3, 4};
    setUniform(tint, a);
    setProgram(program);
    submit(20);
    setProgram(program);
    submit(2);
    setUniform(tint, b);
    setProgram(program);
    submit(2);
    destroyProgram(program);
    frame();
    setProgram(makeProgram("spy2"));
    submit(2);
    frame();
    shutdown();
    EXPECT_EQ(g_spy.events, (std::vector<std::string>{"shader vs", "shader fs", "uniform u_tint", "frame",
                                                      "destroy program", "shader vs", "shader fs", "frame"}));
    EXPECT_EQ(g_spy.drawValues, (std::vector<std::vector<float>>{{1, 2}, {3, 4}, {3, 4}}));
}

// A frame that would draw what the last drawn one drew is not drawn again
// (the back end keeps its picture and the frame's uniform changes); one
// whose picture depends on earlier frames, one after a reset and one with a
// screenshot asked for are always drawn. In a frame that is drawn, a view
// into a render target that would draw again what the target holds (the
// same draws from sources not drawn again) is left out.
TEST(RendererBackEnd, AFrameLikeTheLastDrawnIsNotDrawnAgain) {
    struct SCase {
        const char* name;
        // Submits one frame's draws; called for two frames in a row.
        std::function<void(int frameIndex)> frameDraws;
        std::function<void()> between;   // after the first frame
        std::vector<std::string> events;
    };
    ProgramHandle program;
    UniformHandle tint, sampler, unread;
    RenderTargetHandle target, second;
    const float a[2] = {1, 2}, b[2] = {3, 4};
    const auto plain = [&](int) {
        setViewClear(0, kClearColor);
        setProgram(program);
        submit(0);
    };
    const SCase cases[] = {
        {"the same draws", plain, [] {}, {"frame", "unchanged"}},
        {"a value a draw uses changes",
         [&](int i) {
             setUniform(tint, i == 0 ? a : b);
             setProgram(program);
             submit(0);
         },
         [] {}, {"frame", "frame"}},
        {"a value no draw's program declares changes",
         [&](int i) {
             setUniform(unread, i == 0 ? a : b);
             setProgram(program);
             submit(0);
         },
         [] {}, {"frame", "unchanged"}},
        {"a screenshot is asked for", plain, [] { saveScreenShot("unused.png"); }, {"frame", "frame"}},
        {"the layer was reset", plain, [] { reset(64, 36, 0); }, {"frame", "frame"}},
        {"a target is sampled before it is drawn into",
         [&](int) {
             setProgram(program);
             setTexture(0, sampler, target);
             submit(0);
             setViewRenderTarget(1, target);
             setViewClear(1, kClearColor);
             setProgram(program);
             submit(1);
         },
         // Drawn again; the target's own view draws what the target holds.
         [] {}, {"frame", "frame without view 1"}},
        {"a target is sampled after it is drawn into",
         [&](int) {
             setViewRenderTarget(0, target);
             setViewClear(0, kClearColor);
             setProgram(program);
             submit(0);
             setProgram(program);
             setTexture(0, sampler, target);
             submit(1);
         },
         [] {}, {"frame", "unchanged"}},
        {"a draw blends over a picture not cleared",
         [&](int) {
             setViewClear(0, 0);
             setProgram(program);
             setState(kStateDefault | stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha));
             submit(0);
         },
         [] {}, {"frame", "frame"}},
        {"a draw blends over a cleared picture",
         [&](int) {
             setViewClear(0, kClearColor);
             setProgram(program);
             setState(kStateDefault | stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha));
             submit(0);
         },
         [] {}, {"frame", "unchanged"}},
    };
    // Into a render target (view 0, the target in `into`), then a picture
    // on the back buffer (view 3) from it with the tint of the frame.
    const auto targetThenBackBuffer = [&](int i, RenderTargetHandle into, bool targetTintChanges, bool readSecond) {
        setViewRenderTarget(0, into);
        setViewClear(0, kClearColor);
        setUniform(tint, targetTintChanges && i == 1 ? b : a);
        setProgram(program);
        submit(0);
        if (readSecond) {
            setViewRenderTarget(1, second);
            setViewClear(1, kClearColor);
            setProgram(program);
            setTexture(0, sampler, into);
            submit(1);
        }
        setViewRenderTarget(3, RenderTargetHandle{});
        setViewClear(3, kClearColor);
        setUniform(tint, i == 1 ? b : a);
        setProgram(program);
        setTexture(0, sampler, readSecond ? second : into);
        submit(3);
    };
    const SCase viewCases[] = {
        {"a target's view draws again what its target holds",
         [&](int i) { targetThenBackBuffer(i, target, false, false); }, [] {},
         {"frame", "frame without view 0"}},
        {"a target's view draws something else",
         [&](int i) { targetThenBackBuffer(i, target, true, false); }, [] {}, {"frame", "frame"}},
        {"a view samples a target drawn again",
         [&](int i) { targetThenBackBuffer(i, target, true, true); }, [] {}, {"frame", "frame"}},
        {"a view samples a target not drawn again",
         [&](int i) { targetThenBackBuffer(i, target, false, true); }, [] {},
         {"frame", "frame without view 0 without view 1"}},
        {"two views draw into one target",
         [&](int i) {
             setViewRenderTarget(2, target);
             setProgram(program);
             submit(2);
             targetThenBackBuffer(i, target, false, false);
         },
         [] {}, {"frame", "frame"}},
    };
    std::vector<SCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(viewCases), std::end(viewCases));
    for (const SCase& c : all) {
        g_spy = CSpyNotes();
        ASSERT_TRUE(initWithBackEnd(std::make_unique<CSpyBackEnd>(), BackEnd::null, nullptr, nullptr));
        ASSERT_TRUE(reset(64, 36, 0));
        // The draws' program reads "u_tint"; "u_unread" no program declares.
        const ShaderHandle vs = createVertexShader(containerMemory(ShaderKind::vertex, "#version 330 core\n"
                                                                   "uniform vec2 u_tint;\nvoid main() {}\n"));
        const ShaderHandle fs = createFragmentShader(containerMemory(ShaderKind::fragment, "#version 330 core\n"
                                                                     "uniform sampler2D s_tex;\nvoid main() {}\n"));
        program = createProgram(vs, fs);
        unread = createUniform("u_unread", UniformType::vec2);
        tint = createUniform("u_tint", UniformType::vec2);
        sampler = createUniform("s_tex", UniformType::sampler);
        target = createRenderTarget(16, 16, kTargetColorRgba8, 0);
        second = createRenderTarget(16, 16, kTargetColorRgba8, 0);
        ASSERT_TRUE(isValid(target) && isValid(second));
        g_spy.events.clear();
        for (int i = 0; i < 2; ++i) {
            c.frameDraws(i);
            frame();
            if (i == 0) c.between();
        }
        EXPECT_EQ(g_spy.events, c.events) << c.name;
        const uint32_t left = c.events.back() == "unchanged" ? 1u : 0u;
        EXPECT_EQ(framesNotDrawn(), left) << c.name;
        shutdown();
    }
}

// A frame that is not drawn again still hands over its uniform changes: the
// next drawn frame's draws see the values in force.
TEST(RendererBackEnd, AFrameNotDrawnAgainKeepsItsUniformChanges) {
    g_spy = CSpyNotes();
    ASSERT_TRUE(initWithBackEnd(std::make_unique<CSpyBackEnd>(), BackEnd::null, nullptr, nullptr));
    ASSERT_TRUE(reset(64, 36, 0));
    const ProgramHandle program = makeProgram("kept");
    const UniformHandle tint = createUniform("u_tint", UniformType::vec2);
    const float a[2] = {1, 2}, b[2] = {3, 4};
    g_spy.events.clear();
    setUniform(tint, a);
    for (int i = 0; i < 2; ++i) {
        setProgram(program);
        submit(2);
        if (i == 1) setUniform(tint, b);   // after the frame's last draw
        frame();
    }
    setProgram(program);
    submit(2);
    setProgram(program);
    submit(3);
    frame();
    shutdown();
    EXPECT_EQ(g_spy.events, (std::vector<std::string>{"frame", "unchanged", "frame"}));
    EXPECT_EQ(g_spy.drawValues, (std::vector<std::vector<float>>{{1, 2}, {3, 4}}));
}

}  // namespace
