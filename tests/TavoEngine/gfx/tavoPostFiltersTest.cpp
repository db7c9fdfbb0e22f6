// The post-filter chain and the timed post effects, read back from the null
// back end's frame log: which passes run on which views into which targets,
// the full-screen quads' corners and texture coordinates, and what the end
// of the frame sets.

#include "TavoEngine/gfx/tavoPostFilters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGfxCommand.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

using namespace renderer;

constexpr int kW = 1280;
constexpr int kH = 720;

// ---------------------------------------------------------------------------
// Timed post effects

class PostEffects : public testing::Test {
protected:
    // The uniforms and the list of running effects are global, so they are cleared on both sides
    // of a test.
    void SetUp() override { gfxCommandResetForTest(); }
    void TearDown() override { gfxCommandResetForTest(); }
};

TEST_F(PostEffects, ALerpStepsToItsEndAndLeavesTheList) {
    ASSERT_TRUE(consoleExecute("gfx lerp interlace 1.0 0.0 0.5"));
    EXPECT_EQ(sceneUniforms().interlace, 1.0f) << "the start value at once";
    // Steps of 0.1 out of 0.5 seconds cover a fifth of the way from 1 to 0 each, hence 0.2 less
    // per update.
    const float want[] = {0.8f, 0.6f, 0.4f, 0.2f};
    for (float w : want) {
        updatePostEffects(0.1f);
        EXPECT_NEAR(sceneUniforms().interlace, w, 1e-5f);
        EXPECT_EQ(postEffectLerpCount(), 1);
    }
    updatePostEffects(0.1f);
    // Compared exactly, because the last step must set the end value itself and not a sum of
    // rounded steps.
    EXPECT_EQ(sceneUniforms().interlace, 0.0f);
    EXPECT_EQ(postEffectLerpCount(), 0);
}

TEST_F(PostEffects, StartValuesTimesAndNames) {
    struct Case {
        const char* name;
        const char* line;
        float       dt;
        // Judged by the number of running effects, because the console accepts a line that starts
        // nothing.
        bool        started;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"$current takes the present value and a time of 0 ends at the next update",
         "gfx lerp interlace $current 0.0 0.0", 0.1f, true,
         [] { EXPECT_EQ(sceneUniforms().interlace, 0.0f); }},
        {"a time of 0 on a frame of 0 sets the end value, not 0 / 0", "gfx lerp zoom 2 5 0", 0.0f, true,
         [] { EXPECT_EQ(sceneUniforms().zoom, 5.0f); }},
        {"blurzoom reaches the graphics front end's strength", "gfx lerp blurzoom 0 1 1", 0.25f, true,
         [] { EXPECT_FLOAT_EQ(getBlurZoomStrength(), 0.25f); }},
        {"names are case-sensitive", "gfx lerp Interlace 0 1 1", 0.1f, false,
         [] { EXPECT_EQ(sceneUniforms().interlace, 0.7f); }},
        {"an unknown name starts nothing", "gfx lerp fog 0 1 1", 0.1f, false, [] {}},
        {"not exactly six tokens", "gfx lerp interlace 0 1 1 extra", 0.1f, false,
         [] { EXPECT_EQ(sceneUniforms().interlace, 0.7f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfxCommandResetForTest();
        // Set after the reset, which would otherwise be free to overwrite it. A line that starts
        // nothing must leave this 0.7 in place.
        sceneUniforms().interlace = 0.7f;
        ASSERT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(postEffectLerpCount(), c.started ? 1 : 0);
        updatePostEffects(c.dt);
        c.expect();
    }
}

TEST_F(PostEffects, TheLastEffectOnAParameterWins) {
    ASSERT_TRUE(startPostEffectLerp("blur", "0", 1.0f, 1.0f));
    // Both effects are kept. Half way through, the first gives 0.5 and the second 10 + (20 - 10) *
    // 0.5 = 15, and the one started later is applied last.
    ASSERT_TRUE(startPostEffectLerp("blur", "10", 20.0f, 1.0f));
    updatePostEffects(0.5f);
    EXPECT_FLOAT_EQ(sceneUniforms().blur, 15.0f);
    EXPECT_EQ(findPostEffectParam("rgbdisplacement")->get(), 0.0f);
    EXPECT_EQ(findPostEffectParam(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// The chain on the null back end

// What one pass drew: its view, the view's target, the stage-0 source.
struct Pass {
    int      view;
    // Zero stands for the back buffer.
    uint64_t target;
    uint64_t program;
    uint64_t source;
    // Points into the frame log, so a Pass must be read before a later frame replaces that log.
    const CLogDraw* draw;
};

// Runs the chain without a window: the null back end records what would be drawn, and the helpers
// pick views, passes and uniforms out of that record.
class PostFilterFrames : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        if (!std::filesystem::exists(pack)) GTEST_SKIP() << "base pack not built: " << pack;
        unmountAllPacks();
        ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
        // The renderer is one for the whole program, so an instance left running by another test
        // is closed before the null one is started.
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
        // The tests read the frame log, so recording must be on before the first frame.
        setRecording(true);
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        clearTextureCache();   // textures of an earlier run of the layer
        resetGraphicsForTest();
        gfxCommandResetForTest();
    }
    void TearDown() override {
        gfxCommandResetForTest();
        // The caches are emptied while the renderer that their materials and textures belong to is
        // still running.
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
        resetGraphicsForTest();
        if (isInitialized()) shutdown();
        unmountAllPacks();
    }

    void Start(int quality) {
        resetGraphics(kW, kH, quality, 0);
        // This stops Start alone, so the tests call it inside ASSERT_NO_FATAL_FAILURE to be
        // stopped as well.
        ASSERT_NE(findMaterial("blur"), nullptr);
        frame();   // the reset's own view set-up out of the way
    }

    // The log hash of a program, from a quad drawn into a view of its own.
    uint64_t ProgramHash(ProgramHandle program) {
        // The first argument is a mask with one bit per view, so bit 29 picks view 29, far from
        // the pass views 12 to 15. The call uses up a frame and replaces the last log, so hashes
        // are collected before the frame under test.
        drawFullscreenQuad(1u << 29, program, RenderTargetHandle{}, 0, 0, 1, 1, 0, 0, 1, 1);
        frame();
        for (const CLogView& v : lastFrameLog().views)
            if (v.id == 29 && !v.draws.empty()) return v.draws[0].program;
        ADD_FAILURE() << "no quad in view 29";
        return 0;
    }

    // The material is used without a null check, so the name must be one that the base pack holds.
    uint64_t MaterialProgram(const char* name) { return ProgramHash(findMaterial(name)->core->program); }

    // One frame: the filters begin, the frame ends.
    const CFrameLog& Frame() {
        // Nothing is drawn between the two calls, so what the log shows comes from the chain
        // itself. The reference returned is good until the next frame.
        beginPostFilters();
        endFrame();
        return lastFrameLog();
    }

    // Null means that the frame did not touch the view, which is a normal outcome for the glow
    // views at lower qualities.
    static const CLogView* View(const CFrameLog& log, int id) {
        for (const CLogView& v : log.views)
            if (v.id == id) return &v;
        return nullptr;
    }

    static std::vector<Pass> Passes(const CFrameLog& log) {
        std::vector<Pass> out;
        for (const CLogView& v : log.views) {
            if (v.id < 12 || v.id > 15) continue;
            // The loop variable must be a reference: its address is stored in the Pass, and a copy
            // would be gone after the iteration.
            for (const CLogDraw& d : v.draws) out.push_back({v.id, v.target, d.program, d.stages[0].texture, &d});
        }
        return out;
    }

    static const CLogUniform* Uniform(const CLogDraw& draw, const char* name) {
        for (const CLogUniform& u : draw.uniforms)
            if (u.name == name) return &u;
        return nullptr;
    }
};

TEST_F(PostFilterFrames, ThePassesChosenAndWhereTheyDraw) {
    ASSERT_NO_FATAL_FAILURE(Start(1));   // "Medium": post filters, no glow
    const uint64_t copy = ProgramHash(getFixedProgram(kProgramCopy));
    // Filter type 2 is the one that "filterargs 2" selects in the cases below.
    const uint64_t luma = ProgramHash(getFilterProgram(2));
    const uint64_t blur = MaterialProgram("blur");
    const uint64_t blurZoom = MaterialProgram("blurzoom");
    const uint64_t interlace = MaterialProgram("interlace");

    struct Case {
        const char*           name;
        std::vector<const char*> lines;
        std::vector<uint64_t> programs;   // views 12, 13, ... in order
    };
    const Case cases[] = {
        {"nothing set: the copy", {}, {copy}},
        {"blur equal to blurzoom runs the blur-zoom",
         {"gfx set uniform blur 0.3", "gfx set uniform blurzoom 0.3"}, {blurZoom}},
        {"blur above blurzoom: two blur passes", {"gfx set uniform blur 0.31", "gfx set uniform blurzoom 0.3"},
         {blur, blur}},
        {"blur, a filter and interlace: four passes",
         {"gfx set uniform blur 2", "gfx set uniform filterargs 2 0.5", "gfx set uniform interlace 0.5"},
         {blur, blur, luma, interlace}},
        {"an unknown filter type runs no filter: the copy", {"gfx set uniform filterargs 9 0.5"}, {copy}},
        {"a tiny blur alone is nothing to do", {"gfx set uniform blur 0.00005"}, {copy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfxCommandResetForTest();
        // Set by hand because this strength is kept by the graphics front end and not among the
        // scene uniforms.
        setBlurZoomStrength(0.0f);
        for (const char* line : c.lines) ASSERT_TRUE(consoleExecute(line));
        const CFrameLog& log = Frame();
        const std::vector<Pass> passes = Passes(log);
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(passes.size(), c.programs.size());
        for (size_t k = 0; k < passes.size(); ++k) {
            SCOPED_TRACE("pass " + std::to_string(k));
            // Passes take views from 12 upward without gaps, whichever of them are chosen: blur
            // twice, luma and interlace fill 12 to 15.
            EXPECT_EQ(passes[k].view, 12 + static_cast<int>(k));
            EXPECT_EQ(passes[k].program, c.programs[k]);
            const bool last = k + 1 == passes.size();
            // The last pass draws to the back buffer, each earlier one into
            // the target that the next one reads.
            if (last)
                EXPECT_EQ(passes[k].target, 0u);
            else
                EXPECT_EQ(passes[k].target, passes[k + 1].source);
            EXPECT_NE(passes[k].source, 0u);
        }
        // The scene views draw into the scene target, which pass 0 reads.
        const CLogView* scene = View(log, kViewScene);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->target, passes[0].source);
    }
}

TEST_F(PostFilterFrames, TheUniformsEachPassDrawsWith) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    ASSERT_TRUE(consoleExecute("gfx set uniform blur 2"));
    ASSERT_TRUE(consoleExecute("gfx set uniform filterargs 2 0.33"));
    // The passes point into this frame's log, and no further frame runs before they are read.
    const std::vector<Pass> passes = Passes(Frame());
    ASSERT_EQ(passes.size(), 3u);
    const struct {
        // The two blur passes carry the strength on one axis each, (2, 0) and then (0, 2). In the
        // filter pass the type 2 is not among the arguments: 0.33 comes first and the three left
        // out are 1.
        size_t      pass;
        const char* uniform;
        std::vector<float> want;
    } rows[] = {
        {0, "u_center", {2.0f, 0.0f}},
        {1, "u_center", {0.0f, 2.0f}},
        {2, "u_center", {0.5f, 0.5f}},
        {2, "u_filterArgs", {0.33f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.uniform) + " of pass " + std::to_string(r.pass));
        const CLogUniform* u = Uniform(*passes[r.pass].draw, r.uniform);
        ASSERT_NE(u, nullptr);
        // The log may hold more values than a row lists, so just the leading ones are compared.
        ASSERT_GE(u->values.size(), r.want.size());
        for (size_t i = 0; i < r.want.size(); ++i) EXPECT_FLOAT_EQ(u->values[i], r.want[i]);
    }
}

TEST_F(PostFilterFrames, QualityRowsAndTheWireframeBypass) {
    struct Case {
        const char* name;
        int         quality;
        bool        wireframe;
        // The lines set both a filter and interlace, so 2 means that both ran and 1 that the plain
        // copy took their place.
        size_t      passes;          // on views 12 to 15
        bool        glow;            // views 9, 10 and 11 drew
        bool        sceneToBackBuffer;
    };
    const Case cases[] = {
        {"High: glow and the filters", 0, false, 2, true, false},
        {"Medium: the filters without glow", 1, false, 2, false, false},
        {"Low: no filter even with interlace", 2, false, 1, false, false},
        {"wireframe: the scene straight to the back buffer", 1, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGraphicsForTest();
        gfxCommandResetForTest();
        ASSERT_NO_FATAL_FAILURE(Start(c.quality));
        // A toggle flips the present state, so the same call at the end of the loop body is needed
        // to leave the next case without wireframe.
        if (c.wireframe) toggleRendererDebug(kDebugWireframe);
        ASSERT_TRUE(consoleExecute("gfx set uniform interlace 0.5"));
        ASSERT_TRUE(consoleExecute("gfx set uniform filterargs 1"));
        const CFrameLog& log = Frame();
        EXPECT_EQ(Passes(log).size(), c.passes);
        for (int view : {9, 10, 11}) {
            const CLogView* v = View(log, view);
            // A view can be logged for being set up without drawing, so its draws are looked at as
            // well.
            EXPECT_EQ(v != nullptr && !v->draws.empty(), c.glow) << "view " << view;
        }
        const CLogView* scene = View(log, kViewScene);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->target == 0u, c.sceneToBackBuffer);
        if (c.glow) {
            // The glow's copy of the scene is what pass 0 reads.
            EXPECT_EQ(Passes(log)[0].source, View(log, 11)->target);
            EXPECT_NE(View(log, 11)->draws[0].stages[1].texture, 0u) << "the glow on stage 1";
        }
        if (c.wireframe) toggleRendererDebug(kDebugWireframe);
    }
}

TEST_F(PostFilterFrames, TheFullscreenQuadReadsTheScaledSceneTheRightWayUp) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // With no effect set, the copy is the single pass, and it alone has to stretch the half-size
    // scene over the full screen.
    setMaxRenderScale(0.5f);
    const std::vector<Pass> passes = Passes(Frame());
    ASSERT_EQ(passes.size(), 1u);
    const CLogDraw& d = *passes[0].draw;
    // Checked before the copy below, which takes exactly four vertices out of the recorded bytes.
    ASSERT_EQ(d.transientVertexBytes.size(), 4 * sizeof(CUiVertex));
    ASSERT_EQ(d.transientIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    CUiVertex v[4];
    std::memcpy(v, d.transientVertexBytes.data(), sizeof(v));
    // Corners from the bottom-left, counter-clockwise; on OpenGL the scene
    // (the top-left half of its target) is v 0.5 .. 1.
    const struct {
        float x, y, u, v;
    } want[4] = {{0, 0, 0, 0.5f}, {kW, 0, 0.5f, 0.5f}, {kW, kH, 0.5f, 1.0f}, {0, kH, 0, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, want[i].x);
        EXPECT_EQ(v[i].y, want[i].y);
        EXPECT_EQ(v[i].u, want[i].u);
        EXPECT_EQ(v[i].v, want[i].v);
        EXPECT_EQ(v[i].rgba, 0xFFFFFFFFu);
    }
    // Equality also shows that no further state, such as blending or a depth test, is switched on
    // for the quad.
    EXPECT_EQ(d.state, kStateRgbWrite | kStateAlphaWrite);
}

TEST_F(PostFilterFrames, TheEndOfTheFrame) {
    // Quality 0 is needed because view 9, checked below, belongs to the glow.
    ASSERT_NO_FATAL_FAILURE(Start(0));
    setMaxRenderScale(0.5f);
    ASSERT_TRUE(consoleExecute("gfx set clearColor 1 0.5 0 1"));
    const CFrameLog& log = Frame();

    const CLogView* scene = View(log, kViewScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->clearFlags, kClearColor | kClearDepth);
    // The bytes are red, green, blue and alpha from the top: 1 gives FF, 0.5 * 255 rounds to 128
    // or 80 in hex, 0 gives 00 and the alpha of 1 gives FF.
    EXPECT_EQ(scene->clearRgba, 0xFF8000FFu);
    for (int view = kViewScene; view <= kViewOverlay3D; ++view) {
        const CLogView* v = View(log, view);
        if (v == nullptr) continue;   // only the touched views are logged
        EXPECT_EQ(v->rect[2], kW / 2) << "view " << view;
        EXPECT_EQ(v->rect[3], kH / 2) << "view " << view;
    }
    const CLogView* shadow = View(log, kViewShadow);
    ASSERT_NE(shadow, nullptr) << "the shadow map is cleared without casters";
    EXPECT_NE(shadow->target, 0u);
    ASSERT_NE(View(log, kViewScreen), nullptr);
    // The pass views and the glow views get pixel projections.
    const Matrix4 full = matOrtho(0, kW, 0, kH, -1, 1);
    // View 12 keeps the full 1280 by 720 although the scene is drawn at half scale, while the glow
    // view 9 works in 640 by 360.
    const Matrix4 half = matOrtho(0, kW / 2, 0, kH / 2, -1, 1);
    EXPECT_EQ(std::memcmp(View(log, 12)->proj.m, full.m, sizeof(full.m)), 0);
    EXPECT_EQ(std::memcmp(View(log, 9)->proj.m, half.m, sizeof(half.m)), 0);

    const float contour[4] = {1024.0f, 512.0f, 1.0f / 1024.0f, 1.0f / 512.0f};
    // The reciprocals of 1024 and 512 are exact in floats, so a comparison byte for byte holds.
    EXPECT_EQ(std::memcmp(shaderUniformValues(kUniformContourArgs), contour, sizeof(contour)), 0);
}

TEST_F(PostFilterFrames, TimeRunsFromTheFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    resetClockForTest();
    CManualTimeSource clock;
    // The manual source moves only when told to, so the second frame is exactly 1.5 seconds after
    // the first.
    setClockTimeSource(&clock);
    ASSERT_TRUE(consoleExecute("gfx set uniform fogargs 10 7"));
    ASSERT_TRUE(consoleExecute("gfx set uniform fogmods 1 2 3 0.5"));
    Frame();
    EXPECT_EQ(shaderUniformValues(kUniformTime)[0], 0.0f);
    clock.AdvanceSeconds(1.5);
    const std::vector<Pass> passes = Passes(Frame());
    ASSERT_EQ(passes.size(), 1u);
    // The fog arguments swing with the time; "u_time" is latched for the
    // frame after.
    const CLogUniform* fog = Uniform(*passes[0].draw, "u_fogArgs");
    ASSERT_NE(fog, nullptr);
    // The mods work in pairs of speed and swing. The first value is sin(1.5 * 1) * 2 + 10, about
    // 11.99, and the second is sin(1.5 * 3) * 0.5 + 7, about 6.51.
    EXPECT_FLOAT_EQ(fog->values[0], mSin(1.5f) * 2.0f + 10.0f);
    EXPECT_FLOAT_EQ(fog->values[1], mSin(4.5f) * 0.5f + 7.0f);
    const CLogUniform* time = Uniform(*passes[0].draw, "u_time");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->values[0], 0.0f);
    EXPECT_EQ(shaderUniformValues(kUniformTime)[0], 1.5f);
    // The source is a local variable, so the clock must let go of it before the test returns.
    setClockTimeSource(nullptr);
    resetClockForTest();
}

}  // namespace
