/*
 * Draws the scene through a chain of full-screen passes to the back buffer and animates the values
 * that steer those passes. Script-facing parameters and running lerps live in one global state,
 * which the lerp update writes and the frame functions read. At the start of a frame
 * beginPostFilters uploads the shared uniforms, chooses the passes and submits their quads;
 * endFrame then sets the clear, scene rects and projections those views need and hands the frame
 * to the renderer. Pass 0 has to run before any other pass, because it picks the two intermediate
 * targets the rest alternate between.
 */
#include "TavoEngine/gfx/tavoPostFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

using renderer::ProgramHandle;
using renderer::RenderTargetHandle;

// Compared only in beginPostFilters, so a fade that leaves a tiny remainder does not by itself
// keep the filter chain running.
constexpr float    kBlurThreshold   = 0.0001f;
constexpr uint32_t kWhite           = 0xFFFFFFFF;
constexpr uint64_t kQuadState       = renderer::kStateRgbWrite | renderer::kStateAlphaWrite;
constexpr int      kViewPassFirst   = kViewPostFirst + 1;   // 12: pass 0
// With views 12 to 15 this is 4, exactly the longest chain runFilterChain can build: two blur
// passes, one screen filter and one interlace pass.
constexpr int      kMaxPasses       = kViewPostLast - kViewPassFirst + 1;

// One running animation. The target points into the static kParams table, so it stays valid for as
// long as the lerp runs and the caller's name string need not outlive the start call.
struct PostEffectLerp {
    const CPostEffectParam* target;
    float                   start;
    float                   end;
    float                   duration;
    float                   elapsed;
};

struct PostFilterState {
    CSceneUniforms              uniforms;
    std::vector<PostEffectLerp> lerps;
    bool                        clockStarted = false;
    double                      firstFrame   = 0.0;
};

PostFilterState g_post;

// Plain functions rather than member pointers, so that these values and the blur-zoom strength,
// which is kept outside this state, fit the same get/set table.
float getInterlace()          { return g_post.uniforms.interlace; }
float getRgbDisplacement()    { return g_post.uniforms.rgbDisplacement; }
float getZoom()               { return g_post.uniforms.zoom; }
float getBlur()               { return g_post.uniforms.blur; }
void  setInterlace(float v)   { g_post.uniforms.interlace = v; }
void  setRgbDisplacement(float v) { g_post.uniforms.rgbDisplacement = v; }
void  setZoom(float v)        { g_post.uniforms.zoom = v; }
void  setBlur(float v)        { g_post.uniforms.blur = v; }

const CPostEffectParam kParams[] = {
    {"interlace", getInterlace, setInterlace},
    {"rgbdisplacement", getRgbDisplacement, setRgbDisplacement},
    {"zoom", getZoom, setZoom},
    {"blur", getBlur, setBlur},
    {"blurzoom", getBlurZoomStrength, setBlurZoomStrength},
};

// Seconds since the first frame that asked.
float frameSeconds() {
    // The first call starts the clock and returns 0. Both frameUniforms and endFrame read it, so
    // fog and u_time share one origin.
    const double now = perfSeconds();
    if (!g_post.clockStarted) {
        g_post.clockStarted = true;
        g_post.firstFrame = now;
    }
    // The subtraction is done in double and only the small difference is narrowed, so a large
    // clock value costs no precision.
    return static_cast<float>(now - g_post.firstFrame);
}

void setUniform4(ShaderUniform which, float a, float b, float c, float d) {
    const float values[4] = {a, b, c, d};
    setShaderUniform(which, values, 4);
}

void setUniform2(ShaderUniform which, float a, float b) {
    const float values[2] = {a, b};
    setShaderUniform(which, values, 2);
}

void setUniform1(ShaderUniform which, float a) {
    setShaderUniform(which, &a, 1);
}

// One bit per view from kViewScene to kViewOverlay3D inclusive, so target and rect changes reach
// these views together.
uint32_t sceneViewMask() {
    uint32_t mask = 0;
    for (int v = kViewScene; v <= kViewOverlay3D; ++v) mask |= 1u << v;
    return mask;
}

// Clamps first, because converting an out-of-range float to a byte is undefined, then rounds to
// nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
uint8_t colourByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Red ends up in the top byte and alpha in the lowest: (1, 0.5, 0, 1) packs to 0xFF8000FF. The
// casts to 32 bits unsigned come before the shifts so that red cannot run into a sign bit.
uint32_t packRgba(const Vec4& c) {
    return (static_cast<uint32_t>(colourByte(c.x)) << 24) | (static_cast<uint32_t>(colourByte(c.y)) << 16) |
           (static_cast<uint32_t>(colourByte(c.z)) << 8) | colourByte(c.w);
}

void frameUniforms() {
    const Vec3* ambient = getLightAmbient();
    const Vec3* diffuse = getLightDiffuse();
    const Vec3* direction = getLightDirection();
    setUniform4(kUniformLightAmbient, ambient->x, ambient->y, ambient->z, 1.0f);
    setUniform4(kUniformLightDiffuse, diffuse->x, diffuse->y, diffuse->z, 1.0f);
    setUniform4(kUniformLightDir, direction->x, direction->y, direction->z, 0.0f);

    const CLevelViewSettings& level = levelViewSettings();
    const CSceneUniforms& u = g_post.uniforms;
    setUniform4(kUniformFogColor, level.fogColor.x, level.fogColor.y, level.fogColor.z, level.fogColor.w);
    setShaderUniform(kUniformShadowColor, u.shadowColor, 4);
    setUniform4(kUniformStealthArgs, 0.0f, 1.0f, 1.0f, 0.0f);
    const float t = frameSeconds();
    // The swing is added to the level's own value: a base of 100 with fogMods[1] = 10 moves
    // between 90 and 110. With the modulation at 0 the sine term vanishes and the level's
    // arguments pass through unchanged.
    setUniform4(kUniformFogArgs, mSin(t * u.fogMods[0]) * u.fogMods[1] + level.fogArgs[0],
                mSin(t * u.fogMods[2]) * u.fogMods[3] + level.fogArgs[1], 0.0f, 0.0f);
}

// The chain's two intermediate targets: pass 0 reads A, later passes
// alternate between B and A.
struct PassTargets {
    RenderTargetHandle a;
    RenderTargetHandle b;
};

// A material pass binds the material (its textures, program and state)
// right before its own quad.
void bindForPass(CMaterial* material) {
    if (material != nullptr) material->Bind();
}

void runFirstPass(ProgramHandle program, CMaterial* material, PassTargets& targets) {
    const float w = getScreenWidth();
    const float h = getScreenHeight();
    const float s = getRenderScale();
    // An empty handle means the back buffer. If a pass 1 follows, runPass redirects this view to
    // target B.
    renderer::setViewRenderTarget(kViewPassFirst, RenderTargetHandle{});
    renderer::setViewRenderTargetMask(sceneViewMask(), getSceneTarget());
    renderer::setViewRenderTarget(kViewPostFirst, getSceneCopyTarget());
    if (getGraphicsQualityRow().glowPasses) {
        renderer::setViewRenderTarget(kViewGlowFirst, getGlowTarget(0));
        renderer::setViewRenderTarget(kViewGlowSecond, getGlowTarget(1));
        // The scene fills the top-left s x s of its target; the glow keeps
        // to the same part of the half-size targets and of the copy.
        const float hw = w * 0.5f;
        const float hh = h * 0.5f;
        // Quad y counts upward, so the top-left part starts at hh * (1 - s). For h = 1080 and s =
        // 0.5, hh is 540 and the quad covers y from 270 to 540, the upper half of the glow target.
        drawFullscreenQuad(1u << kViewGlowFirst, getFixedProgram(kProgramDownsample), getSceneTarget(), 0.0f,
                           hh * (1.0f - s), hw * s, hh * s, 0.0f, 0.0f, s, s);
        drawFullscreenQuad(1u << kViewGlowSecond, getFixedProgram(kProgramGlowBlur), getGlowTarget(0), 0.0f,
                           hh * (1.0f - s), hw * s, hh * s, 0.0f, 0.0f, s, s);
        drawFullscreenQuad(1u << kViewPostFirst, getFixedProgram(kProgramGlowCombine), getSceneTarget(),
                           getGlowTarget(1), 0.0f, h * (1.0f - s), w * s, h * s, 0.0f, 0.0f, s, s);
        // The glow result lies in the copy, so pass 0 must read that. The scene target has been
        // consumed by the glow views by then and can serve as the second intermediate.
        targets.a = getSceneCopyTarget();
        targets.b = getSceneTarget();
    } else {
        targets.a = getSceneTarget();
        targets.b = getSceneCopyTarget();
    }
    bindForPass(material);
    // This is where the render scale is undone: the s x s part of the source is stretched over the
    // whole screen. Later passes therefore read their source at full size.
    drawFullscreenQuad(1u << kViewPassFirst, program, targets.a, 0.0f, 0.0f, w, h, 0.0f, 0.0f, s, s);
    renderer::submit(kViewClear);
}

// Pass k: view 12 + k draws to the back buffer; the view before it now
// draws into an intermediate target, which this pass reads.
void runPass(int k, ProgramHandle program, CMaterial* material, PassTargets& targets) {
    if (k == 0) {
        runFirstPass(program, material, targets);
        return;
    }
    // Nothing has been rerouted at this point, so a pass beyond the limit is dropped and the one
    // before it stays on the back buffer.
    if (k >= kMaxPasses) return;
    const int view = kViewPassFirst + k;
    // For k = 1, view 13 takes the back buffer, view 12 is turned to B and this pass reads B; for
    // k = 2, view 13 is turned to A and A is read. The alternation keeps a pass from reading the
    // target it draws into.
    const RenderTargetHandle source = (k % 2 == 1) ? targets.b : targets.a;
    renderer::setViewRenderTarget(view, RenderTargetHandle{});
    renderer::setViewRenderTarget(view - 1, source);
    bindForPass(material);
    drawFullscreenQuad(1u << view, program, source, 0.0f, 0.0f, getScreenWidth(), getScreenHeight(), 0.0f, 0.0f,
                       1.0f, 1.0f);
}

// A post material that exists and can draw.
CMaterial* postMaterial(const char* name) {
    CMaterial* material = findMaterial(name);
    return material != nullptr && material->core != nullptr ? material : nullptr;
}

// The chosen passes; 0 when none ran.
int runFilterChain() {
    // Uniforms are set before each runPass because that call submits the quad. kUniformCenter is
    // reused with a different meaning by the blur, the blur-zoom and the screen filter, so each
    // must write it afresh.
    const CSceneUniforms& u = g_post.uniforms;
    const float blurZoom = getBlurZoomStrength();
    PassTargets targets;
    int n = 0;
    CMaterial* blur = postMaterial("blur");
    CMaterial* zoom = postMaterial("blurzoom");
    // Blur and blur-zoom exclude each other and the stronger wins: blur 0.3 against blur-zoom 0.5
    // runs the zoom, as does a tie above 0. A missing blur material also falls through to the
    // zoom.
    if (u.blur > blurZoom && blur != nullptr) {
        // The two passes split the blur by axis: the first carries the distance in x, the second
        // in y.
        setUniform2(kUniformCenter, u.blur, 0.0f);
        runPass(0, blur->core->program, blur, targets);
        setUniform2(kUniformCenter, 0.0f, u.blur);
        runPass(1, blur->core->program, blur, targets);
        n = 2;
    } else if (blurZoom > 0.0f && zoom != nullptr) {
        float cx = 0.0f, cy = 0.0f;
        getBlurCenter(cx, cy);
        setUniform1(kUniformStrength, blurZoom);
        setUniform2(kUniformCenter, cx, cy);
        runPass(0, zoom->core->program, zoom, targets);
        n = 1;
    }
    if (u.filterType >= 1 && u.filterType <= 6) {
        const float s = getRenderScale();
        setUniform2(kUniformCenter, s * 0.5f, s * 0.5f);
        setShaderUniform(kUniformFilterArgs, u.filterArgs, 4);
        // n is the next free pass index, so without a blur the filter becomes pass 0 and sets up
        // the targets itself.
        runPass(n, getFilterProgram(u.filterType), nullptr, targets);
        ++n;
    }
    // RGB displacement and zoom are inputs of this pass alone, so they have no visible effect
    // while interlace is 0.
    if (u.interlace > 0.0f) {
        setUniform1(kUniformInterlace, u.interlace);
        setUniform1(kUniformRgbDisplacement, u.rgbDisplacement);
        setUniform1(kUniformZoom, u.zoom);
        // n grows only when the material exists, so the returned count matches the passes really
        // submitted.
        if (CMaterial* interlace = postMaterial("interlace")) {
            runPass(n, interlace->core->program, interlace, targets);
            ++n;
        }
    }
    return n;
}

}  // namespace

// Hands out the live state, not a copy: writes are picked up by the next beginPostFilters.
CSceneUniforms& sceneUniforms() {
    return g_post.uniforms;
}

// The result points into a static table, so callers may keep it.
const CPostEffectParam* findPostEffectParam(const char* name) {
    if (name == nullptr) return nullptr;
    for (const CPostEffectParam& p : kParams)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// Adds a lerp without cancelling others on the same parameter. If an older one lasts 5 seconds and
// a newer one 2, the newer wins while it runs, then the older takes the parameter back.
bool startPostEffectLerp(const char* name, const char* start, float end, float seconds) {
    const CPostEffectParam* param = findPostEffectParam(name);
    if (param == nullptr) return false;
    float from = 0.0f;
    if (start != nullptr && std::strcmp(start, "$current") == 0)
        from = param->get();
    else if (start != nullptr)
        from = std::strtof(start, nullptr);
    param->set(from);
    g_post.lerps.push_back(PostEffectLerp{param, from, end, seconds, 0.0f});
    return true;
}

void updatePostEffects(float dt) {
    // Compacts in place: out marks the next slot to keep and never passes the element being read.
    // If the second of three lerps finishes, the third moves into its slot and the order of
    // starting is preserved.
    auto out = g_post.lerps.begin();
    for (PostEffectLerp& lerp : g_post.lerps) {
        lerp.elapsed += dt;
        // An effect whose time is up (a time of 0 on a frame of 0 included)
        // lands exactly on its end value.
        if (lerp.elapsed >= lerp.duration) {
            lerp.target->set(lerp.end);
            continue;
        }
        // Reached only while elapsed is below duration, so with time not running backwards the
        // divisor is above 0. From 0 to 1 over 2 seconds, an elapsed 0.5 gives 0.25.
        lerp.target->set(lerp.start + (lerp.end - lerp.start) * lerp.elapsed / lerp.duration);
        *out++ = lerp;
    }
    // Drops the leftover tail once the kept lerps have moved forward.
    g_post.lerps.erase(out, g_post.lerps.end());
}

int postEffectLerpCount() {
    return static_cast<int>(g_post.lerps.size());
}

void beginPostFilters() {
    if (!renderer::isInitialized()) return;
    frameUniforms();

    // No pass runs in wireframe, so nothing would stretch a scaled scene; endFrame matches this by
    // using a scale of 1 for the scene rects.
    if ((getRendererDebug() & renderer::kDebugWireframe) != 0) {
        renderer::setViewRenderTargetMask(sceneViewMask(), RenderTargetHandle{});
        return;
    }

    const CSceneUniforms& u = g_post.uniforms;
    const bool wanted = u.interlace > 0.0f || u.blur > kBlurThreshold || getBlurZoomStrength() > kBlurThreshold ||
                        u.filterType != 0;
    // The count is checked because a wish for filters may still yield no pass, for example filter
    // type 9 or a missing material. The plain copy below then keeps the scene from being lost in
    // its offscreen target.
    if (getGraphicsQualityRow().postFilters && wanted && runFilterChain() > 0) return;

    setUniform4(kUniformMatDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
    PassTargets targets;
    runPass(0, getFixedProgram(kProgramCopy), nullptr, targets);
}

void endFrame() {
    if (renderer::isInitialized()) {
        setUniform4(kUniformContourArgs, 1024.0f, 512.0f, 1.0f / 1024.0f, 1.0f / 512.0f);
        renderer::setViewClear(kViewScene, renderer::kClearColor | renderer::kClearDepth,
                               packRgba(levelViewSettings().canvasColor), 1.0f);

        const float w = getScreenWidth();
        const float h = getScreenHeight();
        const float s = (getRendererDebug() & renderer::kDebugWireframe) != 0 ? 1.0f : getRenderScale();
        // The view rect takes 16-bit sizes, so the product is capped before the cast to avoid an
        // out-of-range conversion.
        renderer::setViewRectMask(sceneViewMask(), 0, 0, static_cast<uint16_t>(std::min(w * s, 65535.0f)),
                                  static_cast<uint16_t>(std::min(h * s, 65535.0f)));

        if (renderer::isValid(getShadowMapTarget())) {
            renderer::setViewRenderTarget(kViewShadow, getShadowMapTarget());
            renderer::submit(kViewShadow);
        }

        // One unit is one pixel with the origin at the bottom left, which is the space the pass
        // quads are given in. These projections must be in place before frame() below.
        const Matrix4 full = matOrtho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
        uint32_t fullMask = (1u << kViewClear) | (1u << kViewScreen);
        for (int v = kViewPostFirst; v <= kViewPostLast; ++v) fullMask |= 1u << v;
        renderer::setViewTransformMask(fullMask, nullptr, &full);
        // The glow quads are laid out in half-size pixels, so their two views need a projection of
        // half the extent. The combine view is in the full-size mask.
        const Matrix4 half = matOrtho(0.0f, w * 0.5f, 0.0f, h * 0.5f, -1.0f, 1.0f);
        renderer::setViewTransformMask((1u << kViewGlowFirst) | (1u << kViewGlowSecond), nullptr, &half);

        renderer::submit(kViewScene);
        renderer::submit(kViewScreen);
        renderer::frame();
    }
    // For the next frame's draws.
    setUniform1(kUniformTime, frameSeconds());
}

void drawFullscreenQuad(uint32_t viewMask, ProgramHandle program, RenderTargetHandle source, float x, float y,
                        float width, float height, float uStart, float vStart, float uScale, float vScale) {
    drawFullscreenQuad(viewMask, program, source, RenderTargetHandle{}, x, y, width, height, uStart, vStart, uScale,
                       vScale);
}

// Returns before touching any renderer state when the transient buffers are full, so the quad is
// simply left out.
void drawFullscreenQuad(uint32_t viewMask, ProgramHandle program, RenderTargetHandle source,
                        RenderTargetHandle second, float x, float y, float width, float height, float uStart,
                        float vStart, float uScale, float vScale) {
    renderer::TransientVertexBuffer vertices;
    renderer::TransientIndexBuffer indices;
    if (!allocTransientBuffers(getUiVertexLayout(), 4, 6, &vertices, &indices)) return;

    float u0 = uStart;
    float u1 = uStart + uScale;
    float vBottom = 0.0f;
    float vTop = 0.0f;
    if (getTexelOriginTopLeft()) {
        // With s = 0.5 and vStart = 0, v runs from 0.5 at the bottom to 1 at the top, which is the
        // upper half of a target whose row 0 is at the bottom.
        vBottom = 1.0f - vScale + vStart;
        vTop = 1.0f + vStart;
    } else {
        const float du = 0.5f / getScreenWidth();
        const float dv = 0.5f / getScreenHeight();
        u0 += du;
        u1 += du;
        vBottom = vStart + vScale + dv;
        vTop = vStart + dv;
    }
    CUiVertex* v = reinterpret_cast<CUiVertex*>(vertices.data);
    v[0] = CUiVertex{x, y, 0.0f, kWhite, u0, vBottom};
    v[1] = CUiVertex{x + width, y, 0.0f, kWhite, u1, vBottom};
    v[2] = CUiVertex{x + width, y + height, 0.0f, kWhite, u1, vTop};
    v[3] = CUiVertex{x, y + height, 0.0f, kWhite, u0, vTop};
    uint16_t* index = reinterpret_cast<uint16_t*>(indices.data);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(index, order, sizeof(order));

    // These calls come after a material pass has bound its material, so the program, state and
    // stage 0 source set here are the ones the quad is drawn with.
    renderer::setProgram(program);
    renderer::setState(kQuadState);
    renderer::setTexture(0, getShaderUniform(kUniformTexColor), source);
    // An empty second handle, as the one-source overload passes, leaves stage 1 as it was.
    if (renderer::isValid(second)) renderer::setTexture(1, getShaderUniform(kUniformTexTiled), second);
    renderer::setVertexBuffer(&vertices);
    renderer::setIndexBuffer(&indices);
    renderer::submitMask(viewMask);
}

void postFiltersResetForTest() {
    // Running lerps go too, and the next frameSeconds call starts again from 0. The state is
    // assigned in place, so references from sceneUniforms stay valid.
    g_post = PostFilterState();
}
