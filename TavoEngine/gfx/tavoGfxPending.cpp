// Stand-ins for the shader and core material operations until their
// modules land; each module removes its own lines here.
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"

renderer::ShaderHandle getVertexShader(const char*) { return {}; }
renderer::ShaderHandle getFragmentShader(const char*) { return {}; }
void buildProgram(renderer::ProgramHandle&, const char*, const char*) {}
void reloadShaders() {}


