/*
 * Hooks the rendering step into the level clear: a static registrar passes on gfxClearLevel during
 * static initialisation, and that function then empties the per-level effect lists one after
 * another.
 */
#include "TavoEngine/gfx/tavoGfxServices.h"

#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

CLevelClearRegistrar g_clearRendering(kLevelClearRendering, gfxClearLevel);

}  // namespace

void gfxClearLevel() {
    clearParticleEmitters();
    clearDecals();
    clearProps();
    clearCameraShakes();
    clearRumbles();
    clearPlayerInputPause();
}
