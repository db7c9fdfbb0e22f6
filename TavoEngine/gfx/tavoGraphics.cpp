/*
 * Keeps the renderer's global state in one context, g_gfx, and rebuilds it when the window, size
 * or quality changes. resetGraphics is the main path: it starts the render layer through
 * initGraphics when needed, picks a quality row, resets the back buffer, then recreates the render
 * targets and view set-up. cycleGraphicsQuality goes through it again with the stored size and
 * flags, while toggleFullscreen resets only the back buffer. The getters read g_gfx directly, so
 * target handles taken from them hold only until the next resetGraphics.
 */
#include "TavoEngine/gfx/tavoGraphics.h"

#include <algorithm>
#include <cstdio>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaderCache.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoGlobalLight.h"

namespace {

using renderer::RenderTargetHandle;

// A row's position is the quality index that callers pass around, so moving rows changes what a
// given number selects. getGraphicsQuality also relies on the order, as it reports index 3 as 0.
const CGraphicsQuality kQualities[kGraphicsQualityCount] = {
    {"High", 0, 2048, true, true, 80},
    {"Medium", 1, 2048, true, false, 64},
    {"Low", 2, 0, false, false, 48},
    {"Unused", 0, 2048, true, false, 64},
};

// Lies outside the valid indices, so the first resetGraphics after a start sees a change of
// quality and loads the shaders.
constexpr uint8_t  kNoQuality          = 0xFF;
constexpr int      kMinWidth           = 320;
constexpr int      kMinHeight          = 180;
constexpr int      kHudScaleWidth      = 1280;
// Clamping makes a filter that samples past the edge of a screen target read the edge texel again
// instead of wrapping to the opposite side.
constexpr uint32_t kTargetClamp        = renderer::kTextureClampU | renderer::kTextureClampV;
constexpr uint32_t kTargetPoint        = renderer::kTextureMinPoint | renderer::kTextureMagPoint;

// The defaults matter: initGraphics assigns a fresh context, so any field it does not save or fill
// falls back to the value given here. The row pointer starts at the first quality, which keeps the
// row getters usable before a quality is chosen.
struct GraphicsContext {
    bool               started       = false;
    float              width         = 1280.0f;
    float              height        = 720.0f;
    uint32_t           resetFlags    = 0;
    uint32_t           debug         = 0;
    uint8_t            quality       = kNoQuality;
    const CGraphicsQuality* row      = &kQualities[0];
    const char*        shaderDirectory = "";
    bool               texelOriginTopLeft = false;
    float              hudTextScale  = 1.0f;
    float              renderScale   = 1.0f;
    float              maxRenderScale = 1.0f;
    float              blurZoomStrength = 0.0f;
    float              blurCenter[2] = {0.5f, 0.5f};
    RenderTargetHandle shadowMap;
    RenderTargetHandle scene;
    RenderTargetHandle sceneCopy;
    RenderTargetHandle glow[2];
    renderer::CVertexLayout uiLayout;
    renderer::CVertexLayout meshLayout;
    SGlobalLightFrame  light = {};
};

GraphicsContext g_gfx;

// Leaves a default handle behind, so a target that is not created again, such as glow on a row
// without it, does not keep a destroyed handle.
void destroyTarget(RenderTargetHandle& target) {
    if (renderer::isValid(target)) renderer::destroyRenderTarget(target);
    target = RenderTargetHandle{};
}

// View rectangles take 16-bit sides; without the limit a side of 65536 would wrap to 0.
uint16_t extent(float v) {
    return static_cast<uint16_t>(std::min(v, 65535.0f));
}

void refreshLight() {
    g_gfx.light = globalLightForFrame();
}

// The back end the game window calls for: OpenGL on a desktop window, the
// null one on the null window or without a window.
bool desktopWindow() {
    return appWindow() != nullptr && !appWindowIsNull();
}

renderer::BackEnd wantedBackEnd() {
    return renderer::backEndForWindow(!desktopWindow());
}

}  // namespace

// Wraps in both directions: the second addition and modulo turn the negative remainder of -1 into
// the last row.
const CGraphicsQuality& graphicsQualityRow(int index) {
    return kQualities[((index % kGraphicsQualityCount) + kGraphicsQualityCount) % kGraphicsQualityCount];
}

void initGraphics() {
    // Handles of an earlier run of the render layer died with it.
    const float renderScale = g_gfx.renderScale;
    // Both scales survive the wipe below, so a limit set before a restart still holds. The blur
    // values, debug bits and reset flags return to their defaults.
    const float maxRenderScale = g_gfx.maxRenderScale;
    g_gfx = GraphicsContext();
    g_gfx.renderScale = renderScale;
    g_gfx.maxRenderScale = maxRenderScale;
    forgetShaders();
    forgetCorePrograms();

    // A layer started for another kind of window (the null one before a
    // desktop window opened) makes way.
    if (renderer::isInitialized() && renderer::getBackEnd() != wantedBackEnd()) renderer::shutdown();
    // A layer already running with the wanted back end is kept, and only this module's state is
    // built again.
    if (!renderer::isInitialized()) {
        const bool windowed = desktopWindow();
        if (!renderer::init(wantedBackEnd(), graphicsFatal, renderShaderCache, windowed ? appWindow() : nullptr))
            std::fprintf(stderr, "graphics: the render layer did not start\n");
    }
    // The directory must match the shader format of the back end that actually runs, so it follows
    // getRendererType rather than the kind of window.
    switch (renderer::getRendererType()) {
    case renderer::RendererType::direct3d9:
        g_gfx.shaderDirectory = "data/shaders/win32/";
        break;
    case renderer::RendererType::openGlEs:
        g_gfx.shaderDirectory = "data/shaders/gles/";
        g_gfx.texelOriginTopLeft = true;
        break;
    case renderer::RendererType::openGl:
        g_gfx.shaderDirectory = "data/shaders/glsl/";
        g_gfx.texelOriginTopLeft = true;
        break;
    case renderer::RendererType::noop:
        break;
    }
    g_gfx.started = true;

    using renderer::Attrib;
    using renderer::AttribType;
    // Position, colour and texture coordinates make 12 + 4 + 8 = 24 bytes of data per vertex; the
    // mesh layout's normal brings that to 36. Code that fills vertices must keep the same order
    // and types.
    g_gfx.uiLayout.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    g_gfx.meshLayout.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::normal, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();

    createShaderUniforms();
    setDefaultCoreMaterial();
    getMaterial("blur");
    getMaterial("blurzoom");
    getMaterial("interlace");
}

// Needs both conditions: the context can be marked started while the layer failed to start or was
// shut down since. A false result makes the next resetGraphics run initGraphics again.
bool graphicsStarted() {
    return g_gfx.started && renderer::isInitialized();
}

// Sides below the minimum are raised, so 100 x 100 becomes 320 x 180, and quality is clamped, not
// wrapped. The start check has to come first, because initGraphics replaces the whole context,
// including the size and flags stored here.
void resetGraphics(int width, int height, int quality, uint32_t flags) {
    if (!graphicsStarted() || renderer::getBackEnd() != wantedBackEnd()) initGraphics();

    width = std::max(width, kMinWidth);
    height = std::max(height, kMinHeight);
    g_gfx.width = static_cast<float>(width);
    g_gfx.height = static_cast<float>(height);
    // The stored flags keep the multisampling bits that the back buffer reset below leaves out, so
    // cycleGraphicsQuality can hand them back unchanged.
    g_gfx.resetFlags = flags | kGraphicsVsync;
    g_gfx.hudTextScale = width > kHudScaleWidth ? 2.0f : 1.0f;

    const int index = std::clamp(quality, 0, kGraphicsQualityCount - 1);
    // Shaders are reloaded only on a change of quality; a plain resize skips this. The new row is
    // in place before the reload, so code reading the quality meanwhile sees the new one.
    if (index != g_gfx.quality) {
        g_gfx.quality = static_cast<uint8_t>(index);
        g_gfx.row = &kQualities[index];
        reloadShaders();
    }

    // Multisampling is masked out here because the scene is drawn into its own target, which
    // receives the sample bits further down.
    if (!renderer::reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height), flags & ~kGraphicsMsaaMask))
        std::fprintf(stderr, "graphics: the back buffer refused %d x %d (flags 0x%x)\n", width, height,
                     static_cast<unsigned>(flags));

    destroyTarget(g_gfx.shadowMap);
    destroyTarget(g_gfx.scene);
    destroyTarget(g_gfx.sceneCopy);
    // Whatever the new row: glow targets of the row before are at the old
    // size, and a row without glow has none.
    destroyTarget(g_gfx.glow[0]);
    destroyTarget(g_gfx.glow[1]);

    // The shadow map is square and sized by the quality row, not by the window. A size of 0, as in
    // the "Low" row, leaves the handle at its default.
    const uint16_t s = g_gfx.row->shadowMapSize;
    if (s != 0) {
        g_gfx.shadowMap = renderer::createRenderTarget(s, s, renderer::kTargetColorRgba8 | renderer::kTargetDepthD24S8,
                                                       kTargetPoint);
        renderer::setViewRect(kViewShadow, 0, 0, s, s);
        renderer::setViewClear(kViewShadow, renderer::kClearColor | renderer::kClearDepth, kShadowMapClearRgba, 1.0f);
        renderer::setViewRenderTarget(kViewShadow, g_gfx.shadowMap);
    }

    // Moves the multisample field from its position in the reset flags to its position in the
    // target flags. Only the scene target gets it; the copy is single-sampled.
    const uint32_t msaa = ((flags & kGraphicsMsaaMask) >> renderer::kResetMsaaShift) << renderer::kTargetMsaaShift;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    g_gfx.scene = renderer::createRenderTarget(w, h, renderer::kTargetColorRgba8 | renderer::kTargetDepthD24S8 | msaa,
                                               kTargetClamp);
    g_gfx.sceneCopy = renderer::createRenderTarget(w, h, renderer::kTargetColorRgba8, kTargetClamp);

    if (g_gfx.row->glowPasses) {
        // Glow runs at half size, rounded down: 1280 x 720 gives 640 x 360. Both targets share
        // that size, and so do the two glow views.
        const uint32_t hw = w / 2;
        const uint32_t hh = h / 2;
        g_gfx.glow[0] = renderer::createRenderTarget(hw, hh, renderer::kTargetColorRgba8, kTargetClamp);
        g_gfx.glow[1] = renderer::createRenderTarget(hw, hh, renderer::kTargetColorRgba8, kTargetClamp);
        for (int view : {kViewGlowFirst, kViewGlowSecond}) {
            renderer::setViewRect(view, 0, 0, static_cast<uint16_t>(hw), static_cast<uint16_t>(hh));
            renderer::setViewClear(view, 0);
        }
    }

    // One bit per view, so the view numbers used here must stay below 32. The shadow and glow
    // views are left out since they have rectangles of their own.
    uint32_t full = 1u << kViewClear;
    for (int v = kViewScene; v <= kViewOverlay3D; ++v) full |= 1u << v;
    for (int v = kViewPostFirst; v <= kViewPostLast; ++v) full |= 1u << v;
    for (int v = kView2D; v <= kViewSceneOnTop; ++v) full |= 1u << v;
    full |= (1u << kViewCamera) | (1u << kViewScreen);
    renderer::setViewRectMask(full, 0, 0, extent(g_gfx.width), extent(g_gfx.height));
    renderer::setViewClear(kViewClear, renderer::kClearColor | renderer::kClearDepth, kViewClearRgba, 1.0f, 0);
    renderer::setViewClear(kViewSceneOnTop, renderer::kClearDepth, 0, 1.0f);
    // These views draw over what earlier ones left, so they must not clear. The loop starts one
    // past kViewScene, whose clear setting is not touched here.
    uint32_t noClear = 0;
    for (int v = kViewScene + 1; v <= kViewOverlay3D; ++v) noClear |= 1u << v;
    for (int v = kViewPostFirst; v <= kViewPostLast; ++v) noClear |= 1u << v;
    renderer::setViewClearMask(noClear, 0);
    renderer::setViewSeqMask((1u << kViewOverlay3D) | (1u << kView2D) | (1u << kView2DTop), true);
}

// Wraps from the last row to the first; with no quality chosen yet it counts from 0 and so picks
// 1. The arguments are passed by value, so they outlast a context wipe inside resetGraphics.
void cycleGraphicsQuality() {
    const int next = (static_cast<int>(g_gfx.quality == kNoQuality ? 0 : g_gfx.quality) + 1) % kGraphicsQualityCount;
    resetGraphics(static_cast<int>(g_gfx.width), static_cast<int>(g_gfx.height), next, g_gfx.resetFlags);
}

// Flips the stored flag first, as everything after it follows from that flag. "GameWindowed" holds
// the opposite sense: going full screen stores "false". The size is unchanged, so the render
// targets are kept.
void toggleFullscreen() {
    g_gfx.resetFlags ^= kGraphicsFullscreen;
    const bool fullscreen = (g_gfx.resetFlags & kGraphicsFullscreen) != 0;
    symSet("GameWindowed", fullscreen ? "false" : "true");
    regSyncSettings(true, "GameWindowed");
    // The OpenGL back end applies the flag to its window itself; the null
    // window follows here.
    if (COsWindow* window = appWindow())
        window->SetFullscreen(fullscreen);
    if (renderer::isInitialized())
        renderer::reset(static_cast<uint32_t>(g_gfx.width), static_cast<uint32_t>(g_gfx.height), g_gfx.resetFlags);
    appApplyMouseLock();
}

// Flips the given bits and leaves the others alone: with 1 set, passing 8 gives 9, and passing 1
// then leaves 8.
void toggleRendererDebug(uint32_t bits) {
    g_gfx.debug ^= bits;
    renderer::setDebug(g_gfx.debug);
}

// The first matching row wins, and index is left untouched when nothing matches or the name is
// null.
bool findGraphicsQuality(const char* name, int& index) {
    if (name == nullptr) return false;
    for (int i = 0; i < kGraphicsQualityCount; ++i) {
        if (wildcardCompare(kQualities[i].name, name) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

// Handed to renderer::init as its error callback. The listed codes go on to fatalError with a help
// page; any other code is only printed.
void graphicsFatal(int code, const char* message) {
    int page = -1;
    switch (code) {
    case renderer::kFatalMinimumSpec:
    case renderer::kFatalInternal:
        page = kHelpGraphics + 3;
        break;
    case renderer::kFatalLibraryMissing:
        page = kHelpGraphics + 0;
        break;
    case renderer::kFatalDevice:
        page = kHelpGraphics + 1;
        break;
    case renderer::kFatalRenderTarget:
        page = kHelpGraphics + 2;
        break;
    default:
        // A texture that cannot be made stays invalid; the run goes on.
        std::fprintf(stderr, "graphics: renderer code %d: %s\n", code, message != nullptr ? message : "");
        return;
    }
    fatalError("false", "TavoEngine/gfx/graphics", __LINE__, page, "%s", message != nullptr ? message : "");
}

// Reports just 0 to 2: the "Unused" row, index 3, reads as 0 here, while getGraphicsQualityIndex
// returns the real index.
int getGraphicsQuality() {
    if (g_gfx.quality == kNoQuality || g_gfx.quality >= 3) return 0;
    return g_gfx.quality;
}

int getGraphicsQualityIndex() {
    return g_gfx.quality == kNoQuality ? 0 : g_gfx.quality;
}

const CGraphicsQuality& getGraphicsQualityRow() { return *g_gfx.row; }
uint32_t getResetFlags()        { return g_gfx.resetFlags; }
uint32_t getRendererDebug()     { return g_gfx.debug; }
float    getScreenWidth()       { return g_gfx.width; }
float    getScreenHeight()      { return g_gfx.height; }
float    getHudTextScale()      { return g_gfx.hudTextScale; }
int      getOverlayGridSize()   { return g_gfx.row->overlayGridSize; }
const char* getShaderDirectory() { return g_gfx.shaderDirectory; }
bool     getTexelOriginTopLeft() { return g_gfx.texelOriginTopLeft; }
const renderer::CVertexLayout& getUiVertexLayout()   { return g_gfx.uiLayout; }
const renderer::CVertexLayout& getMeshVertexLayout() { return g_gfx.meshLayout; }

RenderTargetHandle getShadowMapTarget() { return g_gfx.shadowMap; }
RenderTargetHandle getSceneTarget()     { return g_gfx.scene; }
RenderTargetHandle getSceneCopyTarget() { return g_gfx.sceneCopy; }
RenderTargetHandle getGlowTarget(int which) {
    return which == 0 || which == 1 ? g_gfx.glow[which] : RenderTargetHandle{};
}

bool allocTransientBuffers(const renderer::CVertexLayout& layout, uint32_t vertexCount, uint32_t indexCount,
                           renderer::TransientVertexBuffer* vertices, renderer::TransientIndexBuffer* indices) {
    // Room for both buffers is checked before either is taken, so a shortage normally costs no
    // transient memory and the caller can skip the draw.
    if (vertices == nullptr || indices == nullptr) return false;
    if (!renderer::checkAvailTransientVertexBuffer(vertexCount, layout) ||
        !renderer::checkAvailTransientIndexBuffer(indexCount))
        return false;
    if (!renderer::allocTransientVertexBuffer(vertices, vertexCount, layout)) return false;
    // Both fitted a moment ago; an index allocation that still fails leaves
    // the vertices unused until the frame ends.
    return renderer::allocTransientIndexBuffer(indices, indexCount);
}

// The limit is applied last, so with a maximum of 0.5 a request for 0.8 gives 0.5.
void setRenderScale(float scale) {
    g_gfx.renderScale = std::min(std::max(scale, kMinRenderScale), g_gfx.maxRenderScale);
}

// Also moves the current scale to the new limit at once, upwards as well as down. Values above 1
// become 1.
void setMaxRenderScale(float scale) {
    const float s = std::min(std::max(scale, kMinRenderScale), 1.0f);
    g_gfx.maxRenderScale = s;
    g_gfx.renderScale = s;
}

float getRenderScale()    { return g_gfx.renderScale; }
float getMaxRenderScale() { return g_gfx.maxRenderScale; }

void setBlurZoomStrength(float strength) {
    g_gfx.blurZoomStrength = strength;
}

void setBlurCenter(float x, float y) {
    g_gfx.blurCenter[0] = x * g_gfx.renderScale;
    g_gfx.blurCenter[1] = y * g_gfx.renderScale;
}

float getBlurZoomStrength() { return g_gfx.blurZoomStrength; }

void getBlurCenter(float& x, float& y) {
    x = g_gfx.blurCenter[0];
    y = g_gfx.blurCenter[1];
}

// Computes a times b with elements stored row by row. The product is built in a local array first,
// so out may be the same matrix as a or b.
void mtxMul(float* out, const float* a, const float* b) {
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r[row * 4 + col] = a[row * 4 + 0] * b[0 * 4 + col] + a[row * 4 + 1] * b[1 * 4 + col] +
                               a[row * 4 + 2] * b[2 * 4 + col] + a[row * 4 + 3] * b[3 * 4 + col];
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// Each of the three light getters fetches the light again and returns a pointer into g_gfx, so a
// later call to any of them can change the values behind a pointer kept from before.
const Vec3* getLightAmbient() {
    refreshLight();
    return &g_gfx.light.ambient;
}

const Vec3* getLightDiffuse() {
    refreshLight();
    return &g_gfx.light.diffuse;
}

const Vec3* getLightDirection() {
    refreshLight();
    return &g_gfx.light.direction;
}

void resetGraphicsForTest() {
    g_gfx = GraphicsContext();
    forgetShaders();
    forgetCorePrograms();
}
