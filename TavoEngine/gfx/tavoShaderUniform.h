#pragma once
// Shader uniforms that game code sets directly.
//
// Most uniforms belong to materials and passes; a few are set by the
// objects that draw themselves (the power-shield pulse of world objects is
// one). A uniform is found once by name (`shaderUniformHandle`, the same
// handle for the same name, ignoring case) and then set with up to four
// floats; a draw uses the values current when it is queued.
//
// Uniforms game code sets by name: "u_eyePos" (3 floats, the craft draw),
// "u_stealthArgs" (4 floats; the fourth scales the stealth look).
//
// The pan value is one float that the craft and unit draws set (a unit
// sets its tread scroll, `wheelPhase`) and every mesh draw passes as
// "u_pan" while it draws that object's model (`setMeshPan`, `meshPan`).
//
// This is the renderer's stand-in until the renderer is built: the values
// are kept per handle so that draws (tavoModel.h) can record the value in
// force and tests can read it back.
//
// Main thread only.

#include <cstdint>

constexpr int kShaderUniformMaxValues = 4;

uint16_t     shaderUniformHandle(const char* name);                  // created on first use
void         setShaderUniform(uint16_t handle, const float* values, int count);   // count clamped to 0..4
const float* shaderUniformValues(uint16_t handle);                   // four floats; zeros until set

constexpr char kUniformEyePos[]       = "u_eyePos";
constexpr char kUniformStealthArgs[]  = "u_stealthArgs";

void         setMeshPan(float pan);                                  // 0 at start
float        meshPan();
