#include "TavoEngine/gfx/tavoGfxServices.h"

#include <algorithm>
#include <memory>
#include <string>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoObjectRef.h"

namespace {

// One queued deferred draw; it drops its object when the object goes away.
struct DeferredDraw {
    CObjectRef<CDrawableObject> object;
    Matrix4                     transform;
};

struct GfxState {
    CGfxStandInLog   log;
    std::vector<std::unique_ptr<DeferredDraw>> deferred;
};

GfxState g_gfx;

CLevelClearRegistrar g_clearRendering(kLevelClearRendering, gfxClearLevel);

}  // namespace

void queueDeferredDraw(CDrawableObject* object, const Matrix4& transform) {
    if (object == nullptr) return;
    auto entry       = std::make_unique<DeferredDraw>();
    entry->object    = object;
    entry->transform = transform;
    g_gfx.deferred.push_back(std::move(entry));
}

int deferredDrawCount() {
    return static_cast<int>(g_gfx.deferred.size());
}

void initGroundProbes()      { ++g_gfx.log.resourceSetups; }

void loadParticleRecords()                          { g_gfx.log.particleRecordsLoaded = true; }
void loadDecalTypes()                               { g_gfx.log.decalTypesLoaded = true; }

void particlesUpdate(float dt) {
    ++g_gfx.log.particleUpdates;
    g_gfx.log.lastParticleDt = dt;
}

void particlesPausedPass() {
    ++g_gfx.log.pausedParticlePasses;
}

void cameraEffectsUpdate(float dt) {
    updateCameraShakes(dt);
}

void decalsUpdate(float dt) {
    g_gfx.log.lastDecalDt = dt;
}

void worldTextUpdate(float dt) {
    updateFloatingTexts(dt);
}

void worldTextReset() {
    ++g_gfx.log.worldTextResets;
    clearFloatingTexts();
}
void postFilterUpdate(float) {}

void renderFrame() {
    ++g_gfx.log.framesRendered;
    drawProps();
    // A deferred draw may queue further draws: they wait for the next frame.
    std::vector<std::unique_ptr<DeferredDraw>> queued;
    queued.swap(g_gfx.deferred);
    for (const std::unique_ptr<DeferredDraw>& entry : queued) {
        if (entry->object == nullptr) continue;
        entry->object->DrawQueued(&entry->transform);
        ++g_gfx.log.deferredDraws;
    }
    screenTextsEndFrame();
    endFrame();
}

void gfxClearLevel() {
    deleteFreeStandingParticleEmitters();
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
    g_gfx.deferred.clear();
    g_gfx.log        = CGfxStandInLog();
}
