/*
 * Holds two floats for the mesh draws; the pulse is also sent on as a shader uniform, but only
 * while the renderer is initialized.
 */
#include "TavoEngine/gfx/tavoShaderUniform.h"

#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

float g_meshPan     = 0.0f;
float g_shieldPulse = 0.0f;

}  // namespace

void setMeshPan(float pan) {
    g_meshPan = pan;
}

float meshPan() {
    return g_meshPan;
}

void setShieldPulse(float pulse) {
    g_shieldPulse = pulse;
    if (renderer::isInitialized()) setShaderUniform(kUniformStrength, &pulse, 1);
}

float shieldPulse() {
    return g_shieldPulse;
}
