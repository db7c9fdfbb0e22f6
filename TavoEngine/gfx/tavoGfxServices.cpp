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
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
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
    CViewInfo        view;
    CViewProjection  projection;
    std::vector<std::unique_ptr<DeferredDraw>> deferred;
    int              screenWidth  = 1280;
    int              screenHeight = 720;
    bool             freeCam = false;
    Vec3             freeCamPosition  = {0.0f, 0.0f, 0.0f};
    Vec3             freeCamDirection = {0.0f, 0.0f, 0.0f};
};

GfxState g_gfx;

// "freecamera" <sub-command> ...
void freeCameraCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "toggle")) {
        g_gfx.freeCam = !g_gfx.freeCam;
        // It starts where the view is, looking where the view looks.
        if (g_gfx.freeCam) {
            g_gfx.freeCamPosition  = g_gfx.view.cameraPosition;
            g_gfx.freeCamDirection = g_gfx.view.forward;
        }
    } else if (args.ArgIs(1, "off")) {
        g_gfx.freeCam = false;
    } else if (args.ArgIs(1, "setPos") && args.HasArgs(5)) {
        g_gfx.freeCamPosition = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
    } else if (args.ArgIs(1, "setDir") && args.HasArgs(5)) {
        // Stored as given, not normalised.
        g_gfx.freeCamDirection = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
    }
}

CConsoleRegistrar g_freeCameraReg("freecamera", freeCameraCommand, false,
                                  "freecamera toggle|off|setMoveSpeed s|setRotSpeed s|setPos x y z|setDir x y z");

CLevelClearRegistrar g_clearRendering(kLevelClearRendering, gfxClearLevel);

}  // namespace

void setScreenSize(int width, int height) {
    g_gfx.screenWidth = width;
    g_gfx.screenHeight = height;
    g_gfx.log.screenWidth = width;
    g_gfx.log.screenHeight = height;
}

void getScreenSize(int& width, int& height) {
    width = g_gfx.screenWidth;
    height = g_gfx.screenHeight;
}

void setViewDefaults(float fieldOfView, float nearPlane, float farPlane) {
    g_gfx.log.fieldOfView = fieldOfView;
    g_gfx.log.nearPlane = nearPlane;
    g_gfx.log.farPlane = farPlane;
    g_gfx.projection = {fieldOfView, nearPlane, farPlane};
}

const CViewInfo& getView() {
    return g_gfx.view;
}

void setView(const CViewInfo& view) {
    g_gfx.view = view;
}

const CViewProjection& getViewProjection() {
    return g_gfx.projection;
}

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
void createTextPools()       { ++g_gfx.log.resourceSetups; }

bool loadMaterial(const char* fileName, int /*flags*/) {
    g_gfx.log.lastMaterial = fileName ? fileName : "";
    const std::string path = std::string("data/materials/") + g_gfx.log.lastMaterial;
    return fileExistsInPacks(path.c_str());
}

void loadParticleRecords()                          { g_gfx.log.particleRecordsLoaded = true; }
void loadDecalTypes()                               { g_gfx.log.decalTypesLoaded = true; }
void clearTextureCache()                            { ++g_gfx.log.texturesCleared; }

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
    if (graphicsStarted()) {
        renderer::submit(kViewClear);
        renderer::submit(kViewScreen);
        renderer::frame();
    }
}


bool isFreeCam()          { return g_gfx.freeCam; }
void setFreeCam(bool on)  { g_gfx.freeCam = on; }
const Vec3& freeCameraPosition()  { return g_gfx.freeCamPosition; }
const Vec3& freeCameraDirection() { return g_gfx.freeCamDirection; }
void updateFreeCamera()   { ++g_gfx.log.freeCameraUpdates; }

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
    g_gfx.view       = CViewInfo();
    g_gfx.projection = CViewProjection();
    g_gfx.screenWidth     = 1280;
    g_gfx.screenHeight    = 720;
    g_gfx.freeCam         = false;
    g_gfx.freeCamPosition  = {0.0f, 0.0f, 0.0f};
    g_gfx.freeCamDirection = {0.0f, 0.0f, 0.0f};
}
