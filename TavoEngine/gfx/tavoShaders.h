#pragma once
// Shaders and programs: the shader caches, the fixed program table and the
// uniforms the drawing code sets.
//
//   getVertexShader(name), getFragmentShader(name)
//                         the cached shader of that name, loaded on a miss
//                         (quality variants first, then the plain binary,
//                         then the kind's default); always some shader
//   buildProgram(slot, vs, fs)
//                         (re)builds the program in the slot from the two
//                         named shaders
//   reloadShaders()       empties both caches, rebuilds the core materials'
//                         programs and then the fixed table
//
// Loading a binary: the name (at most 259 characters) is lower-cased; with
// v the quality row's shader variant, the shader directory's
// "<name>.<v>.bin" down to "<name>.1.bin" are tried, then "<name>.bin",
// then "<default>.bin" ("vs_default" or "fs_default"). The caches are keyed
// by the name as asked, so "fs_particleStd" and "fs_particlestd" are two
// entries of one file.
//
// The fixed programs, by slot: the copy and the six screen filters
// ("vs_ui" with "fs_ui", "fs_sepia", "fs_luma", "fs_consatbri",
// "fs_posterize", "fs_filmic", "fs_cubiclens"), highlight (static and
// skinned), the four shadow passes, and the three glow passes.
//
// The uniforms: created once by the graphics front end, one element each.
// `setShaderUniform` hands the values to the render layer and keeps a copy,
// so that a draw that changes one for itself can put the old value back.
//
// Main thread only.

#include <cstddef>

#include "TavoEngine/platform/tavoRenderer.h"

renderer::ShaderHandle getVertexShader(const char* name);
renderer::ShaderHandle getFragmentShader(const char* name);
void buildProgram(renderer::ProgramHandle& slot, const char* vertexName, const char* fragmentName);
void reloadShaders();

// The fixed program table.
enum FixedProgram : int {
    kProgramCopy, kProgramFilter1, kProgramFilter2, kProgramFilter3, kProgramFilter4, kProgramFilter5,
    kProgramFilter6, kProgramHighlight, kProgramHighlightSkinned, kProgramShadow, kProgramShadowSkinned,
    kProgramShadowAlpha, kProgramShadowAlphaWiggle, kProgramDownsample, kProgramGlowBlur,
    kProgramGlowCombine,
    kFixedProgramCount
};
struct CFixedProgramRow {
    const char* vertexShader;
    const char* fragmentShader;
};
const CFixedProgramRow& fixedProgramRow(FixedProgram which);
renderer::ProgramHandle getFixedProgram(FixedProgram which);
renderer::ProgramHandle getFilterProgram(int filterType);   // 0 the copy, 1..6; invalid otherwise

// The uniforms.
enum ShaderUniform : int {
    kUniformMatDiffuse, kUniformHighlightColor, kUniformLightDir, kUniformLightAmbient,
    kUniformLightDiffuse, kUniformLightSpecular, kUniformMeshTileUV, kUniformTexColor, kUniformTexTiled,
    kUniformTexColorRemap, kUniformTexSpecular, kUniformTexShadowMap, kUniformTexCube,
    kUniformRgbDisplacement, kUniformInterlace, kUniformZoom, kUniformTime, kUniformPan, kUniformFogColor,
    kUniformFogArgs, kUniformStealthArgs, kUniformEyePos, kUniformStrength, kUniformCenter,
    kUniformShadowColor, kUniformFilterArgs, kUniformContourArgs,
    kShaderUniformCount
};
constexpr int kShaderUniformMaxValues = 4;

void                    createShaderUniforms();             // the front end's start-up
renderer::UniformHandle getShaderUniform(ShaderUniform which);
const char*             shaderUniformName(ShaderUniform which);
renderer::UniformType   shaderUniformType(ShaderUniform which);
// count floats (at most the uniform's components; samplers take none).
void                    setShaderUniform(ShaderUniform which, const float* values, int count);
const float*            shaderUniformValues(ShaderUniform which);   // four floats; zeros until set

// The caches, for the gfx command and tests.
size_t vertexShaderCacheSize();
size_t fragmentShaderCacheSize();
bool   vertexShaderCached(const char* name, renderer::ShaderHandle& out);
bool   fragmentShaderCached(const char* name, renderer::ShaderHandle& out);
// The render layer went down with every handle: forget them all (nothing is
// destroyed), including the uniforms.
void   forgetShaders();
