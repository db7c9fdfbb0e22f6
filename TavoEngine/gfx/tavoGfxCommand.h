#pragma once
// The "gfx" console command: the scripting interface to the graphics layer
// (debug toggles, camera defaults, resolution and quality, uniforms,
// materials, shaders, screenshots, post effects).
//
// "gfx set uniform <name> <values...>" sets the scene and post-filter
// values that the renderer reads every frame; they keep their values
// across frames and levels until set again:
//   interlace, rgbdisplacement, zoom, blur, blurzoom   value 1     (5 tokens or more)
//   blurcenter                                         values 1-2  (6 or more)
//   fogcolor, shadowcolor                              values 1-4 / 255 (8 or more)
//   fogargs                                            values 1-2  (6 or more)
//   fogmods                                            values 1-4  (8 or more)
//   stealthargs                                        values 1-3  (7 or more)
//   filterargs                                         filter type = integer value 1,
//                                                      then filter arguments 1-4 =
//                                                      values 2-5, each only when given
// Other names, and lines with too few values, change nothing. Names and
// sub-command words compare without regard to case.
//
// This is the command's stand-in until the graphics layer is built: the
// uniform values are kept in `sceneUniforms` for the renderer (and tests) to
// read; every other sub-command is not built yet and only noted in
// `gfxCommandLog` (its whole line).
//
// Main thread only.

#include <string>
#include <vector>

struct CSceneUniforms {
    float interlace       = 0.0f;
    float rgbDisplacement = 0.0f;
    float zoom            = 0.0f;
    float blur            = 0.0f;
    float blurZoom        = 0.0f;
    float blurCenter[2]   = {0.5f, 0.5f};
    float fogColor[4]     = {0.7890625f, 0.828125f, 0.9375f, 1.0f};
    float fogArgs[2]      = {10.0f, 7.0f};
    float fogMods[4]      = {0.0f, 0.0f, 0.0f, 0.0f};
    float stealthArgs[3]  = {1.0f, 0.5f, 1.0f};
    float shadowColor[4]  = {0.0f, 0.0f, 0.0f, 0.5f};
    int   filterType      = 0;
    float filterArgs[4]   = {0.0f, 0.0f, 0.0f, 0.0f};
};

const CSceneUniforms&           sceneUniforms();
const std::vector<std::string>& gfxCommandLog();    // lines of sub-commands not built yet
void                            gfxCommandResetForTest();
