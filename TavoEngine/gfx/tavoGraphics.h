#pragma once
// The graphics front end: the one module that starts and resets the
// render-submission layer (platform/tavoRenderer.h) for the rest of the
// graphics layer.
//
// One module context lives from the first reset to the exit: the screen
// size, the stored reset flags, the debug bits, the quality row, the shader
// directory, the render targets, the two vertex layouts and the render
// scale. Everything else in gfx reads it through the getters below.
//
// Quality rows (by index; "Unused" is reachable only by cycling):
//
//   index  name      variant  shadow map  post filters  glow  grid
//   0      "High"    0        2048        on            on    80
//   1      "Medium"  1        2048        on            off   64
//   2      "Low"     2        0           off           off   48
//   3      "Unused"  0        2048        on            off   64
//
// variant: the highest numbered shader binary tried first (tavoShaders.h);
// shadow map: the edge of the square shadow target, 0 = no shadow pass;
// glow: the half-size glow targets and passes exist; grid: vertices per
// side of the HUD's screen-space grid meshes.
//
// Reset flags: 0x02 full screen, 0x10..0x40 multisampling x2..x16, 0x80
// vertical sync. The stored flags always carry vertical sync.
//
// `resetGraphics` (width, height, quality, flags), in order:
//   1. the first call (and the first after the render layer went down)
//      runs `initGraphics`;
//   2. the size is kept at least 320 x 180; the stored flags are the
//      caller's with vertical sync; the HUD text scale is 2.0 above a width
//      of 1280, else 1.0;
//   3. a quality other than the current one becomes current and every
//      program is rebuilt (`reloadShaders`);
//   4. the back buffer is reset to the size with the caller's flags without
//      multisampling: the scene target is the multisampled one;
//   5. the shadow map and both scene targets go, and the glow targets too
//      when the new row has glow passes;
//   6. with a shadow map size s: an s x s shadow map, view 1 drawing into
//      it, cleared to 0x7FFFFFFF and depth 1;
//   7. the scene target (colour, depth, the flags' multisampling) and the
//      scene copy target (colour);
//   8. with glow passes: two half-size glow targets, views 9 and 10 sized
//      to them;
//   9. the full-size views get their rects; view 0 is cleared to grey
//      (0x808080FF, depth 1), view 22 only its depth; views 8, 20 and 21
//      keep submission order.
//
// `initGraphics` picks the shader directory and texel origin by the render
// layer's type (both back ends are OpenGL: "data/shaders/glsl/", origin at
// the top), starts the render layer on the game window (the null back end
// without one) with the fatal and shader-cache callbacks, builds the
// layouts, creates the uniforms (tavoShaders.h), sets the default core
// material and loads the materials "blur", "blurzoom" and "interlace".
//
// The fatal callback (`graphicsFatal`): codes 1 to 4 and 6 end the program
// through the fatal report with the graphics help page of the code (1 and 6
// page 3, 2 page 0, 3 page 1, 4 page 2); 5 (a texture) and unknown codes
// return.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/platform/tavoRenderer.h"

struct CGraphicsQuality {
    const char* name;
    int         shaderVariant;
    uint16_t    shadowMapSize;
    bool        postFilters;
    bool        glowPasses;
    int         overlayGridSize;
};

constexpr int kGraphicsQualityCount = 4;
const CGraphicsQuality& graphicsQualityRow(int index);   // index taken modulo the count

// The renderer's fixed view ids.
enum GraphicsView : int {
    kViewClear       = 0,    // cleared to grey; the post filters' empty submit
    kViewShadow      = 1,    // shadow pass into the shadow map
    kViewScene       = 2,    // opaque scene, 2 to 7 the scene views
    kViewSceneLast   = 7,
    kViewOverlay3D   = 8,    // 3-D overlay batches, in submission order
    kViewGlowFirst   = 9,    // 9, 10: glow passes
    kViewGlowSecond  = 10,
    kViewPostFirst   = 11,   // 11 to 15: post-filter passes
    kViewPostLast    = 15,
    kView2D          = 20,   // 20, 21: the 2-D pass, in submission order
    kView2DTop       = 21,
    kViewSceneOnTop  = 22,   // depth cleared before drawing
    kViewCamera      = 30,
    kViewScreen      = 31,
};

constexpr uint32_t kViewClearRgba       = 0x808080FF;
constexpr uint32_t kShadowMapClearRgba  = 0x7FFFFFFF;
constexpr uint32_t kGraphicsFullscreen  = 0x02;
constexpr uint32_t kGraphicsMsaaMask    = 0x70;
constexpr uint32_t kGraphicsVsync       = 0x80;
constexpr float    kMinRenderScale      = 0.1f;

// Start and reset.
void     initGraphics();
void     resetGraphics(int width, int height, int quality, uint32_t flags);
void     cycleGraphicsQuality();                     // same size and stored flags, quality + 1 (mod 4)
void     toggleFullscreen();                         // flag 0x02, "GameWindowed", reset, mouse lock
void     toggleRendererDebug(uint32_t bits);         // XORed into the debug bits
bool     findGraphicsQuality(const char* name, int& index);   // same length, no case, '?' any
bool     graphicsStarted();

// The renderer's fatal-error callback.
void     graphicsFatal(int code, const char* message);

// Getters.
int      getGraphicsQuality();                       // 0..2 (the "Unused" row reports 0)
int      getGraphicsQualityIndex();                  // 0..3
const CGraphicsQuality& getGraphicsQualityRow();
uint32_t getResetFlags();
uint32_t getRendererDebug();
float    getScreenWidth();
float    getScreenHeight();
float    getHudTextScale();
int      getOverlayGridSize();
const char* getShaderDirectory();
bool     getTexelOriginTopLeft();                    // true: no half-texel offset
const renderer::CVertexLayout& getUiVertexLayout();  // 24 bytes
const renderer::CVertexLayout& getMeshVertexLayout();   // 36 bytes

renderer::RenderTargetHandle getShadowMapTarget();
renderer::RenderTargetHandle getSceneTarget();
renderer::RenderTargetHandle getSceneCopyTarget();
renderer::RenderTargetHandle getGlowTarget(int which);   // 0 or 1

// Both transient buffers or neither (the caller then skips the draw).
bool     allocTransientBuffers(const renderer::CVertexLayout& layout, uint32_t vertexCount,
                               uint32_t indexCount, renderer::TransientVertexBuffer* vertices,
                               renderer::TransientIndexBuffer* indices);

// Render scale: setRenderScale keeps s within 0.1 .. the maximum;
// setMaxRenderScale keeps s within 0.1 .. 1 and sets both.
void     setRenderScale(float scale);
void     setMaxRenderScale(float scale);
float    getRenderScale();
float    getMaxRenderScale();

// Blur-zoom parameters; the centre is stored times the current render scale.
void     setBlurZoomStrength(float strength);
void     setBlurCenter(float x, float y);
float    getBlurZoomStrength();
void     getBlurCenter(float& x, float& y);

// out = a x b for row-major 4x4 matrices (out may be a or b).
void     mtxMul(float* out, const float* a, const float* b);

// The scene's directional light as it stands this frame.
const Vec3* getLightAmbient();
const Vec3* getLightDiffuse();
const Vec3* getLightDirection();

// Tests: forgets the context (the render layer is left as it is).
void     resetGraphicsForTest();
