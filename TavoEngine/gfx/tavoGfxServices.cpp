#include "TavoEngine/gfx/tavoGfxServices.h"

#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

struct GfxState {
    CGfxStandInLog   log;
};

GfxState g_gfx;

CLevelClearRegistrar g_clearRendering(kLevelClearRendering, gfxClearLevel);

}  // namespace

void initGroundProbes()      { ++g_gfx.log.resourceSetups; }

void particlesFrameUpdate(float dt, bool paused) {
    if (paused) {
        ++g_gfx.log.pausedParticlePasses;
        drawPausedParticleEmitters();
        return;
    }
    ++g_gfx.log.particleUpdates;
    g_gfx.log.lastParticleDt = dt;
    updateParticleEmitters(dt);
}

void worldTextReset() {
    ++g_gfx.log.worldTextResets;
    clearFloatingTexts();
}
void gfxClearLevel() {
    clearParticleEmitters();
    clearDecals();
    clearProps();
    clearCameraShakes();
    clearRumbles();
    clearPlayerInputPause();
}

const CGfxStandInLog& gfxStandInLog() {
    return g_gfx.log;
}

void gfxStandInResetForTest() {
    g_gfx.log = CGfxStandInLog();
    frameRendererResetForTest();
}
