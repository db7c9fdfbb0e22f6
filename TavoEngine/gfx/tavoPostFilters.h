#pragma once
// Post filters and timed post effects: the first and last steps of a drawn
// frame, and the values scripts set or animate to colour the picture.
//
// The scene is drawn into the scene colour target. A chain of up to four
// full-screen passes (views 12 to 15) then makes the picture on the back
// buffer: a two-pass blur or a radial blur-zoom, one of the six screen
// filters, and the interlace / RGB-displacement effect. Each pass after the
// first pushes the previous last pass into an intermediate target and reads
// it, so the last pass is always the one on the back buffer. With the glow
// passes of the quality row, views 9 to 11 first add the glow to a copy of
// the scene. With nothing to do (or a quality row without post filters) one
// plain copy pass brings the scene to the back buffer; while the renderer's
// wireframe bit is on the scene views draw straight to the back buffer.
//
// The five post-effect parameters (all 0 at start):
//   "interlace"        scan-line strength of the interlace pass
//   "rgbdisplacement"  red and blue pulled apart, in texels
//   "zoom"             the interlace pass's zoom
//   "blur"             blur distance
//   "blurzoom"         blur-zoom strength (kept by the graphics front end,
//                      tavoGraphics.h, with the blur-zoom centre)
// A timed effect (`startPostEffectLerp`) moves one of them from a start to
// an end value over a time; `updatePostEffects` advances every running one
// once per frame, in the order they were started (the last one on a
// parameter wins), and drops the finished ones. An effect whose time has
// run out (a time of 0 included) sets its end value exactly.
//
// The scene values that every frame hands to the shaders: fog modulation
// (m0..m3: the fog arguments swing by sin(t x m0) x m1 and sin(t x m2) x m3,
// t in seconds since the first frame), stealth arguments (read by the unit
// and craft draws), shadow colour, screen filter type (1..6; other values
// run no filter) and its four arguments. The fog colour, the fog arguments
// and the clear colour are the level's (world/tavoLevelRecords.h
// `levelViewSettings`), which the level file and the "gfx" command set.
//
//   beginPostFilters()   the frame's uniforms and the routing of views
//                        2 to 15; the passes' quads are submitted here
//   endFrame()           clear colour, scene rects, projections of the
//                        pass views, the empty submits, the renderer's
//                        frame, "u_time", the frame counter
//
// Full-screen quads (`drawFullscreenQuad`): four UI vertices from the
// transient buffers (skipped when they do not fit), (x, y) the bottom-left
// corner in the view's pixels (y up), u from uStart to uStart + uScale left
// to right. Render targets have v = 0 at their bottom row while views are
// laid out from the top-left, so on the OpenGL renderers the quad reads v
// from 1 - vScale + vStart (bottom) to 1 + vStart (top): the top-left
// uScale x vScale of the source. Without that texel-origin rule v runs from
// vStart + vScale (bottom) to vStart (top), every coordinate moved by half a
// texel. The source goes to stage 0 ("u_texColor"), the second source of
// the two-source form to stage 1 ("u_texTiled"); the state writes colour and
// alpha only.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/platform/tavoRenderer.h"

struct CSceneUniforms {
    float interlace       = 0.0f;
    float rgbDisplacement = 0.0f;
    float zoom            = 0.0f;
    float blur            = 0.0f;
    float fogMods[4]      = {0.0f, 0.0f, 0.0f, 0.0f};
    float stealthArgs[3]  = {1.0f, 0.5f, 1.0f};
    float shadowColor[4]  = {0.0f, 0.0f, 0.0f, 0.5f};
    int   filterType      = 0;
    float filterArgs[4]   = {1.0f, 1.0f, 1.0f, 1.0f};
};

CSceneUniforms& sceneUniforms();

// One post-effect parameter by name.
struct CPostEffectParam {
    const char* name;
    float     (*get)();
    void      (*set)(float value);
};

// Exact, case-sensitive names; null for any other.
const CPostEffectParam* findPostEffectParam(const char* name);

// start: a number, or "$current" for the parameter's present value. The
// parameter takes the start value at once. False (and nothing starts) for
// an unknown name.
bool startPostEffectLerp(const char* name, const char* start, float end, float seconds);
void updatePostEffects(float dt);
int  postEffectLerpCount();

void beginPostFilters();
void endFrame();

void drawFullscreenQuad(uint32_t viewMask, renderer::ProgramHandle program, renderer::RenderTargetHandle source,
                        float x, float y, float width, float height, float uStart, float vStart, float uScale,
                        float vScale);
void drawFullscreenQuad(uint32_t viewMask, renderer::ProgramHandle program, renderer::RenderTargetHandle source,
                        renderer::RenderTargetHandle second, float x, float y, float width, float height,
                        float uStart, float vStart, float uScale, float vScale);

// Tests: parameters, scene values, running effects and the first frame's
// time back to their start.
void postFiltersResetForTest();
