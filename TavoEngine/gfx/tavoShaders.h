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
// Main thread only.

#include "TavoEngine/platform/tavoRenderer.h"

renderer::ShaderHandle getVertexShader(const char* name);
renderer::ShaderHandle getFragmentShader(const char* name);
void buildProgram(renderer::ProgramHandle& slot, const char* vertexName, const char* fragmentName);
void reloadShaders();
