// The graphics front end and the shaders, read back from the null back end's
// frame log: resets, quality rows, targets, views, the program table, the
// shader search, the shader-binary cache and the fatal callback.

#include "TavoEngine/gfx/tavoGraphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/testPacks.h"

namespace {

using namespace renderer;

// Resets the graphics front end on the null back end and reads the result from the getters, the
// resource counts and the log of a closed frame. The helpers touch the views a test needs, close
// the frame and look the views up in the log. Targets and programs are compared by the hash the
// log gives them, because two handles to equal things differ while their hashes agree. The shader
// tests mount small packs of tagged shaders before the reset, so that the hash tells which file
// was loaded. Fatal codes collect in g_fatalCodes, which the fixture empties for each test.
std::vector<int> g_fatalCodes;
// Returns to its caller, so a fatal report does not end the test program and the code can be
// checked afterwards.
void recordFatal(int code, const char*) { g_fatalCodes.push_back(code); }

std::string containerText(ShaderKind kind, const std::string& source) {
    std::string bytes, error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(writeShaderContainer(kind, source, bytes, error)) << error;
    return bytes;
}

std::string vsText(const char* tag) {
    // The tag sits in a shader comment: it changes nothing the shader does, but it makes the bytes
    // differ, and with them the hash that programHash() compares.
    return containerText(ShaderKind::vertex, std::string("#version 330 core\n// ") + tag + "\nvoid main() {}\n");
}

std::string fsText(const char* tag) {
    return containerText(ShaderKind::fragment, std::string("#version 330 core\n// ") + tag + "\nvoid main() {}\n");
}

class Graphics : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts with no pack mounted. Those that need shaders mount their own, and one
        // test relies on there being none.
        unmountAllPacks();
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, recordFatal, nullptr));
        setRecording(true);
        resetGraphicsForTest();
        // Cleared after the start-up, so only codes raised by the test itself are counted.
        g_fatalCodes.clear();
    }
    // The start-up of the graphics loads materials (and their textures)
    // that hold resources of this run of the render layer: they go with it.
    void TearDown() override {
        // The fonts and the queued screen texts hold 2-D materials.
        screenTextsResetForTest();
        // Fonts and texts go before the materials, the materials before the textures, and all of
        // them before shutdown(), while their handles still mean something.
        destroyFonts();
        clearMaterialCache();
        coreMaterialCacheResetForTest();
        clearTextureCache();
        resetGraphicsForTest();
        shutdown();
        unmountAllPacks();
    }

    // Touches the views of the mask, closes the frame and returns its log.
    static const CFrameLog& frameTouching(uint32_t mask) {
        submitMask(mask);
        frame();
        return lastFrameLog();
    }

    // Null when the frame did not log that view, so callers check the result unless they touched
    // every view.
    static const CLogView* viewOf(const CFrameLog& log, int id) {
        for (const CLogView& v : log.views)
            if (v.id == id) return &v;
        return nullptr;
    }

    // The log's hash of a render target: drawn into by view 5.
    static uint64_t targetHash(RenderTargetHandle target) {
        setViewRenderTarget(5, target);
        const CFrameLog& log = frameTouching(1u << 5);
        const CLogView* v = viewOf(log, 5);
        // The view is released again, so later frames do not go on drawing into the caller's
        // target.
        setViewRenderTarget(5, RenderTargetHandle{});
        return v != nullptr ? v->target : 0;
    }

    // The log's hash of a program built from the two named shaders.
    static uint64_t programHash(ShaderHandle vs, ShaderHandle fs) {
        // The program is built from the two shaders and set before the view is touched, so that
        // the view's first draw carries it. The result is 0 if the view logged no draw.
        const ProgramHandle p = createProgram(vs, fs);
        setProgram(p);
        const CFrameLog& log = frameTouching(1u << 6);
        const CLogView* v = viewOf(log, 6);
        return v != nullptr && !v->draws.empty() ? v->draws[0].program : 0;
    }
};

// --------------------------------------------------------------- resets

TEST_F(Graphics, ASmallResetGrowsToTheMinimumSize) {
    // Both sides lie below the minimum, so 200 by 100 becomes 320 by 180. The views that cover the
    // screen take this size and the glow views half of it, 160 by 90.
    resetGraphics(200, 100, 0, 0);
    EXPECT_EQ(getScreenWidth(), 320.0f);
    EXPECT_EQ(getScreenHeight(), 180.0f);
    const CFrameLog& log = frameTouching((1u << kViewClear) | (1u << kViewScene) | (1u << kViewGlowFirst) |
                                         (1u << kViewScreen));
    EXPECT_EQ(log.width, 320u);
    EXPECT_EQ(log.height, 180u);
    for (int id : {kViewClear, kViewScene, kViewScreen}) {
        const CLogView* v = viewOf(log, id);
        ASSERT_NE(v, nullptr) << id;
        EXPECT_EQ(v->rect[2], 320) << id;
        EXPECT_EQ(v->rect[3], 180) << id;
    }
    const CLogView* glow = viewOf(log, kViewGlowFirst);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->rect[2], 160);
    EXPECT_EQ(glow->rect[3], 90);

    // The scene target is the size of the back buffer.
    const uint64_t scene = targetHash(getSceneTarget());
    // A target made by hand with the expected size, formats and clamping must hash like the scene
    // target did. That checks all of its properties at once, without a getter for each.
    destroyRenderTarget(getSceneTarget());
    frame();
    const RenderTargetHandle same =
        createRenderTarget(320, 180, kTargetColorRgba8 | kTargetDepthD24S8, kTextureClampU | kTextureClampV);
    EXPECT_EQ(targetHash(same), scene);
}

TEST_F(Graphics, TheFixedViewsAfterAReset) {
    resetGraphics(1280, 720, 0, 0);
    // All 32 bits are set, so every view can be looked up below, and the lookups in the loops need
    // no null check.
    const CFrameLog& log = frameTouching(0xFFFFFFFFu);
    const CLogView* clear = viewOf(log, kViewClear);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->clearFlags, kClearColor | kClearDepth);
    EXPECT_EQ(clear->clearRgba, kViewClearRgba);
    EXPECT_EQ(clear->clearDepth, 1.0f);
    const CLogView* onTop = viewOf(log, kViewSceneOnTop);
    ASSERT_NE(onTop, nullptr);
    EXPECT_EQ(onTop->clearFlags, kClearDepth);
    const CLogView* shadow = viewOf(log, kViewShadow);
    ASSERT_NE(shadow, nullptr);
    // The shadow view has the size of its map, 2048, and not that of the window.
    EXPECT_EQ(shadow->rect[2], 2048);
    EXPECT_EQ(shadow->clearRgba, kShadowMapClearRgba);
    EXPECT_NE(shadow->target, 0u);
    for (int id : {3, 8, 11, 15}) EXPECT_EQ(viewOf(log, id)->clearFlags, 0) << id;
    for (int id : {kViewOverlay3D, kView2D, kView2DTop}) EXPECT_TRUE(viewOf(log, id)->sequential) << id;
    EXPECT_FALSE(viewOf(log, kViewScene)->sequential);
    EXPECT_EQ(viewOf(log, kViewPostLast)->rect[2], 1280);
    EXPECT_EQ(viewOf(log, kViewCamera)->rect[3], 720);
}

struct QualityCase {
    const char* name;
    int         quality;
    bool        shadowMap;
    bool        glow;
    // The quality the getter reports, which is not always the row's index: row 3 reports 0.
    int         reported;
    int         grid;
};

TEST_F(Graphics, EachQualityRowMakesItsTargets) {
    const QualityCase cases[] = {
        {"High", 0, true, true, 0, 80},
        {"Medium", 1, true, false, 1, 64},
        {"Low", 2, false, false, 2, 48},
        {"Unused", 3, true, false, 0, 64},
    };
    for (const QualityCase& c : cases) {
        // The renderer is restarted for each row so that the target count covers this row alone,
        // with nothing left from the one before.
        resetGraphicsForTest();
        shutdown();
        ASSERT_TRUE(init(BackEnd::null, recordFatal, nullptr));
        setRecording(true);
        resetGraphics(1280, 720, c.quality, 0);
        EXPECT_EQ(isValid(getShadowMapTarget()), c.shadowMap) << c.name;
        EXPECT_EQ(isValid(getGlowTarget(0)) && isValid(getGlowTarget(1)), c.glow) << c.name;
        EXPECT_TRUE(isValid(getSceneTarget()) && isValid(getSceneCopyTarget())) << c.name;
        // The scene and its copy are always made; the shadow map adds one and glow adds two. That
        // gives 5 for High, 3 for Medium, 2 for Low and 3 for Unused.
        EXPECT_EQ(stats().renderTargets, 2u + (c.shadowMap ? 1u : 0u) + (c.glow ? 2u : 0u)) << c.name;
        EXPECT_EQ(getGraphicsQuality(), c.reported) << c.name;
        EXPECT_EQ(getOverlayGridSize(), c.grid) << c.name;
        // Without a shadow map the shadow view draws into nothing of ours.
        const CFrameLog& log = frameTouching(1u << kViewShadow);
        ASSERT_NE(viewOf(log, kViewShadow), nullptr) << c.name;
        EXPECT_EQ(viewOf(log, kViewShadow)->target != 0, c.shadowMap) << c.name;
    }
}

TEST_F(Graphics, CyclingGoesFromLowToUnusedAndThenHigh) {
    // Starts at Low, so the first step goes to row 3 and the second wraps round to row 0.
    resetGraphics(1280, 720, 2, 0x02);
    EXPECT_FALSE(isValid(getShadowMapTarget()));
    cycleGraphicsQuality();
    EXPECT_EQ(getGraphicsQualityIndex(), 3);
    EXPECT_EQ(getGraphicsQuality(), 0);
    EXPECT_TRUE(isValid(getShadowMapTarget()));
    EXPECT_FALSE(isValid(getGlowTarget(0)));
    // The stored flags carry vertical sync into the cycle's reset.
    EXPECT_EQ(frameTouching(1u << kViewClear).resetFlags, kGraphicsFullscreen | kGraphicsVsync);
    cycleGraphicsQuality();
    EXPECT_EQ(getGraphicsQualityIndex(), 0);
    EXPECT_TRUE(isValid(getGlowTarget(0)));
    EXPECT_EQ(getScreenWidth(), 1280.0f);
}

// A reset to a row without glow releases the glow targets of the row
// before (they would stay at the old size); a later row with glow makes
// them again.
TEST_F(Graphics, AResetWithoutGlowReleasesTheGlowTargets) {
    resetGraphics(1280, 720, 0, 0);
    ASSERT_TRUE(isValid(getGlowTarget(0)) && isValid(getGlowTarget(1)));
    const struct {
        const char* name;
        int         quality;
        uint32_t    targets;   // scene, scene copy and the shadow map
    } cases[] = {{"Medium", 1, 3}, {"Low", 2, 2}, {"Unused", 3, 3}};
    for (const auto& c : cases) {
        // Each row starts again from High, so there are glow targets to release. The second reset
        // also changes the size, so a target that was kept would be an outdated one.
        resetGraphics(1280, 720, 0, 0);
        resetGraphics(1920, 1080, c.quality, 0);
        EXPECT_FALSE(isValid(getGlowTarget(0))) << c.name;
        EXPECT_FALSE(isValid(getGlowTarget(1))) << c.name;
        EXPECT_EQ(stats().renderTargets, c.targets) << c.name;
    }
    resetGraphics(1920, 1080, 0, 0);
    EXPECT_TRUE(isValid(getGlowTarget(0)) && isValid(getGlowTarget(1)));
    // All five are back: scene, scene copy, shadow map and the two glow targets.
    EXPECT_EQ(stats().renderTargets, 5u);
}

TEST_F(Graphics, MultisamplingGoesToTheSceneTargetOnly) {
    resetGraphics(1280, 720, 0, 0x30);
    // The stored flags keep the multisampling bits and gain vertical sync, while the flags of the
    // frame itself are 0: the back buffer gets no multisampling.
    EXPECT_EQ(getResetFlags(), 0x30u | kGraphicsVsync);
    EXPECT_EQ(frameTouching(1u << kViewClear).resetFlags, 0u);
    const uint64_t scene = targetHash(getSceneTarget());
    resetGraphicsForTest();
    shutdown();
    ASSERT_TRUE(init(BackEnd::null, recordFatal, nullptr));
    setRecording(true);
    // The 3 matches the request: 0x30 shifted down by four bits is 3. The hash depends on the
    // target's properties, so it can be compared across a restart of the renderer.
    const RenderTargetHandle x8 = createRenderTarget(1280, 720, kTargetColorRgba8 | kTargetDepthD24S8 |
                                                                    (3u << kTargetMsaaShift),
                                                     kTextureClampU | kTextureClampV);
    EXPECT_EQ(targetHash(x8), scene);
}

TEST_F(Graphics, HudTextScaleFollowsTheWidth) {
    // The scale is a step and not a ratio: 1280 still gives 1 and one pixel more gives 2. A width
    // of 200 is grown to the minimum first, and that is still in the lower step.
    const std::pair<int, float> cases[] = {{1280, 1.0f}, {1281, 2.0f}, {200, 1.0f}, {1920, 2.0f}};
    for (const auto& [width, scale] : cases) {
        resetGraphics(width, 720, 0, 0);
        EXPECT_EQ(getHudTextScale(), scale) << width;
    }
}

TEST_F(Graphics, ShaderDirectoryAndLayouts) {
    resetGraphics(1280, 720, 0, 0);
    EXPECT_STREQ(getShaderDirectory(), "data/shaders/glsl/");
    EXPECT_TRUE(getTexelOriginTopLeft());
    // Sizes in bytes per vertex. The transient buffer test counts on the 24.
    EXPECT_EQ(getUiVertexLayout().Stride(), 24);
    EXPECT_EQ(getMeshVertexLayout().Stride(), 36);
    EXPECT_TRUE(getMeshVertexLayout().Has(Attrib::normal));
    EXPECT_FALSE(getUiVertexLayout().Has(Attrib::normal));
    // One renderer uniform for each entry of the uniform table, none missing and none made twice.
    EXPECT_EQ(stats().uniforms, static_cast<uint32_t>(kShaderUniformCount));
}

TEST_F(Graphics, FindsQualityRowsByName) {
    // Names match in any letter case, and '?' stands for any one character. The whole name has to
    // match, so both "Lo" and "Lowest" are refused.
    const struct {
        const char* name;
        bool        found;
        int         index;
    } cases[] = {
        {"High", true, 0}, {"medium", true, 1}, {"LOW", true, 2}, {"Unused", true, 3}, {"L?w", true, 2},
        {"Lo", false, 0},  {"Lowest", false, 0}, {"", false, 0},  {"Ultra", false, 0},
    };
    for (const auto& c : cases) {
        // The index is compared only for names that are found; otherwise nothing is assumed about
        // it.
        int index = -1;
        EXPECT_EQ(findGraphicsQuality(c.name, index), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    int index = 0;
    EXPECT_FALSE(findGraphicsQuality(nullptr, index));
}

TEST_F(Graphics, TransientBuffersComeInPairsOrNotAtAll) {
    resetGraphics(1280, 720, 0, 0);
    TransientVertexBuffer tvb;
    TransientIndexBuffer tib;
    EXPECT_TRUE(allocTransientBuffers(getUiVertexLayout(), 4, 6, &tvb, &tib));
    const uint32_t used = stats().transientVertexBytes;
    EXPECT_EQ(used, 4u * 24u);
    // The indices do not fit: the vertices are not taken either.
    EXPECT_FALSE(allocTransientBuffers(getUiVertexLayout(), 4, kTransientBufferSize, &tvb, &tib));
    EXPECT_EQ(stats().transientVertexBytes, used);
    EXPECT_FALSE(allocTransientBuffers(getUiVertexLayout(), kTransientBufferSize, 6, &tvb, &tib));
    // Still the 6 indices of 2 bytes from the first call: a request whose vertices do not fit must
    // not take its indices.
    EXPECT_EQ(stats().transientIndexBytes, 6u * 2u);
}

TEST_F(Graphics, RenderScaleLimits) {
    // The steps run on one state, each starting from what the last one left. Setting 0.9 under a
    // maximum of 0.7 gives 0.7. Setting the maximum moves the current scale with it, up as well as
    // down. Both values stay within 0.1 and 1.
    const struct {
        bool  setMax;
        float value;
        float scale;
        float max;
    } steps[] = {
        {false, 0.5f, 0.5f, 1.0f},  {false, 0.01f, 0.1f, 1.0f}, {false, 3.0f, 1.0f, 1.0f},
        {true, 0.7f, 0.7f, 0.7f},   {false, 0.9f, 0.7f, 0.7f},  {false, 0.6f, 0.6f, 0.7f},
        {true, 5.0f, 1.0f, 1.0f},   {true, 0.0f, 0.1f, 0.1f},
    };
    for (const auto& s : steps) {
        if (s.setMax) setMaxRenderScale(s.value);
        else setRenderScale(s.value);
        EXPECT_FLOAT_EQ(getRenderScale(), s.scale) << s.setMax << " " << s.value;
        EXPECT_FLOAT_EQ(getMaxRenderScale(), s.max) << s.setMax << " " << s.value;
    }
    setMaxRenderScale(0.5f);
    setBlurCenter(100.0f, 40.0f);
    float x = 0.0f, y = 0.0f;
    getBlurCenter(x, y);
    // The centre is kept times the render scale: 100 * 0.5 = 50 and 40 * 0.5 = 20.
    EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
}

TEST_F(Graphics, MatrixProductInRowVectorOrder) {
    // The translation lies in elements 12 to 14. Moving by 1 and then doubling gives x = 2;
    // doubling first and then moving gives x = 1. The two products therefore tell the order of the
    // operands apart.
    const Matrix4 a = matTranslation({1.0f, 2.0f, 3.0f});
    Matrix4 b = matIdentity();
    b.m[0] = 2.0f;    // x doubled
    float out[16];
    mtxMul(out, a.m, b.m);
    // A point moved by a and then scaled by b.
    EXPECT_FLOAT_EQ(out[12], 2.0f);
    EXPECT_FLOAT_EQ(out[13], 2.0f);
    mtxMul(out, b.m, a.m);
    EXPECT_FLOAT_EQ(out[12], 1.0f);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    // The output may be an input.
    float inPlace[16];
    std::memcpy(inPlace, a.m, sizeof(inPlace));
    // A product written straight into the output would overwrite elements of the input that are
    // still to be read.
    mtxMul(inPlace, inPlace, b.m);
    EXPECT_FLOAT_EQ(inPlace[12], 2.0f);
}

TEST_F(Graphics, FatalCodesEndTheRunWithTheirHelpPage) {
    // Set before any fatal call, so that ending the run does not open a help page on the machine
    // running the tests.
    setenv(kNoHelpPagesSwitch, "1", 1);
    const std::pair<int, const char*> cases[] = {
        {1, "/err/err3.html"}, {2, "/err/err0.html"}, {3, "/err/err1.html"}, {4, "/err/err2.html"},
        {6, "/err/err3.html"},
    };
    // Each call runs in a child process, since it ends the run. The page name is matched against
    // what the child writes to its error output. Codes 1 and 6 share a page.
    for (const auto& [code, page] : cases)
        EXPECT_EXIT(graphicsFatal(code, "no device"), testing::ExitedWithCode(kFatalExitCode), page) << code;
    // A texture that cannot be made, and unknown codes, return.
    graphicsFatal(kFatalTexture, "texture");
    // These two run in the test's own process, so if either ended the run the whole test program
    // would stop with it.
    graphicsFatal(42, "unknown");
}

// --------------------------------------------------------------- shaders

class Shaders : public Graphics {
protected:
    // Call it before resetGraphics(), which already loads shaders and would otherwise find none.
    void MountShaders(const test_packs::Members& members) {
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members));
    }
};

TEST_F(Shaders, LowQualityTakesTheHighestVariantThatExists) {
    MountShaders({{"data/shaders/glsl/fs_mesh.1.bin", fsText("one")},
                  {"data/shaders/glsl/fs_mesh.bin", fsText("plain")},
                  {"data/shaders/glsl/vs_default.bin", vsText("vs")},
                  {"data/shaders/glsl/fs_default.bin", fsText("default")}});
    // Quality 2 may take a numbered variant. Only ".1" exists here, so that one is chosen over the
    // plain file.
    resetGraphics(1280, 720, 2, 0);
    const ShaderHandle vs = getVertexShader("vs_default");
    const ShaderHandle mesh = getFragmentShader("fs_mesh");
    // The reference shader is built from the same text as the packed file, so equal program hashes
    // prove which file was read.
    const ShaderHandle one = createFragmentShader(
        copy(fsText("one").data(), static_cast<uint32_t>(fsText("one").size())));
    EXPECT_EQ(programHash(vs, mesh), programHash(vs, one));

    // "High" reads the plain file (the reload made every shader anew).
    resetGraphics(1280, 720, 0, 0);
    const ShaderHandle plain = createFragmentShader(
        copy(fsText("plain").data(), static_cast<uint32_t>(fsText("plain").size())));
    // The vertex shader is fetched again because the one from before the reset no longer belongs
    // to the current set.
    const ShaderHandle vsHigh = getVertexShader("vs_default");
    EXPECT_EQ(programHash(vsHigh, getFragmentShader("fs_mesh")), programHash(vsHigh, plain));
    EXPECT_TRUE(g_fatalCodes.empty());
}

TEST_F(Shaders, NamesAreLowerCasedForTheFileButCachedAsAsked) {
    MountShaders({{"data/shaders/glsl/fs_particlestd.bin", fsText("particle")},
                  {"data/shaders/glsl/fs_default.bin", fsText("default")},
                  {"data/shaders/glsl/vs_default.bin", vsText("vs")}});
    resetGraphics(1280, 720, 0, 0);
    // The start-up has already cached shaders of its own, so only the growth is checked: two more,
    // one for each spelling.
    const size_t before = fragmentShaderCacheSize();
    const ShaderHandle upper = getFragmentShader("fs_particleStd");
    ShaderHandle cached;
    EXPECT_TRUE(fragmentShaderCached("fs_particleStd", cached));
    EXPECT_EQ(cached.idx, upper.idx);
    EXPECT_FALSE(fragmentShaderCached("fs_particlestd", cached));
    const ShaderHandle lower = getFragmentShader("fs_particlestd");
    EXPECT_NE(lower.idx, upper.idx);
    EXPECT_EQ(fragmentShaderCacheSize(), before + 2);
    const ShaderHandle vs = getVertexShader("vs_default");
    // Two different handles with one hash: both spellings were read from the same lower-case file.
    // The next check makes sure that this was not the default shader standing in for both.
    EXPECT_EQ(programHash(vs, upper), programHash(vs, lower));
    EXPECT_NE(programHash(vs, upper), programHash(vs, getFragmentShader("fs_default")));
}

TEST_F(Shaders, AMissingShaderIsTheDefaultUnderItsOwnName) {
    MountShaders({{"data/shaders/glsl/fs_default.bin", fsText("default")},
                  {"data/shaders/glsl/vs_default.bin", vsText("vs")}});
    resetGraphics(1280, 720, 0, 0);
    const ShaderHandle missing = getFragmentShader("fs_nowhere");
    // A missing file still gives a usable shader. It is cached under the name asked for, so the
    // next request is answered without another search.
    ASSERT_TRUE(isValid(missing));
    ShaderHandle cached;
    ASSERT_TRUE(fragmentShaderCached("fs_nowhere", cached));
    EXPECT_EQ(cached.idx, missing.idx);
    EXPECT_EQ(getFragmentShader("fs_nowhere").idx, missing.idx);   // the cache answers
    // The vertex shader is missing too and falls back to vs_default in the same way.
    const ShaderHandle vs = getVertexShader("vs_nothing_either");
    EXPECT_EQ(programHash(vs, missing), programHash(vs, getFragmentShader("fs_default")));
}

TEST_F(Shaders, WithoutEvenTheDefaultNothingReachesTheRenderer) {
    // No pack is mounted here, so even the defaults are absent. The handles come back invalid, and
    // this is not treated as fatal.
    resetGraphics(1280, 720, 0, 0);
    EXPECT_FALSE(isValid(getFragmentShader("fs_nowhere")));
    EXPECT_FALSE(isValid(getFixedProgram(kProgramCopy)));
    EXPECT_TRUE(g_fatalCodes.empty());
}

TEST_F(Shaders, ReloadingTwiceKeepsEveryProgramValid) {
    ASSERT_TRUE(mountPack((std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk").c_str()));
    resetGraphics(1280, 720, 0, 0);
    for (int round = 0; round < 2; ++round) {
        reloadShaders();
        for (int i = 0; i < kFixedProgramCount; ++i)
            EXPECT_TRUE(isValid(getFixedProgram(static_cast<FixedProgram>(i)))) << round << " " << i;
        // One entry per name of the table (and whatever the core materials
        // asked for under names of their own).
        for (int i = 0; i < kFixedProgramCount; ++i) {
            const CFixedProgramRow& row = fixedProgramRow(static_cast<FixedProgram>(i));
            ShaderHandle h;
            EXPECT_TRUE(vertexShaderCached(row.vertexShader, h)) << row.vertexShader;
            EXPECT_TRUE(fragmentShaderCached(row.fragmentShader, h)) << row.fragmentShader;
        }
    }
    const size_t vertexShaders = vertexShaderCacheSize();
    const size_t fragmentShaders = fragmentShaderCacheSize();
    // A further reload must not grow the caches, which shows that old entries are replaced and not
    // added to.
    reloadShaders();
    EXPECT_EQ(vertexShaderCacheSize(), vertexShaders);
    EXPECT_EQ(fragmentShaderCacheSize(), fragmentShaders);
    frame();    // the destroyed shaders go at the end of the frame
    // Each cache entry owns exactly one living shader, so a larger count would mean that a reload
    // left some behind.
    EXPECT_EQ(stats().shaders, static_cast<uint32_t>(vertexShaders + fragmentShaders));
    EXPECT_TRUE(g_fatalCodes.empty());
}

TEST_F(Shaders, EveryProgramOfTheTableNamesShadersOfTheGame) {
    // Only the table and the pack's directory are read, so this test needs no graphics reset. The
    // table's names carry neither folder nor extension, and both are added for the lookup.
    ASSERT_TRUE(mountPack((std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk").c_str()));
    for (int i = 0; i < kFixedProgramCount; ++i) {
        const CFixedProgramRow& row = fixedProgramRow(static_cast<FixedProgram>(i));
        for (const char* name : {row.vertexShader, row.fragmentShader})
            EXPECT_TRUE(fileExistsInPacks((std::string("data/shaders/glsl/") + name + ".bin").c_str())) << name;
    }
}

TEST_F(Shaders, UniformsKeepWhatWasSet) {
    resetGraphics(1280, 720, 0, 0);
    const float eye[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // Four values are passed, but this uniform keeps three: the fourth stays 0 although 4.0 was
    // given.
    setShaderUniform(kUniformEyePos, eye, 4);    // three components
    EXPECT_EQ(shaderUniformValues(kUniformEyePos)[2], 3.0f);
    EXPECT_EQ(shaderUniformValues(kUniformEyePos)[3], 0.0f);
    EXPECT_STREQ(shaderUniformName(kUniformContourArgs), "u_contourArgs");
    EXPECT_TRUE(isValid(getShaderUniform(kUniformTexShadowMap)));
}

}  // namespace
