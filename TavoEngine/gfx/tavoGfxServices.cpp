#include "TavoEngine/gfx/tavoGfxServices.h"

#include <algorithm>
#include <string>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

struct GfxState {
    CNullRendererLog log;
    CViewInfo        view;
    int              screenWidth  = 1280;
    int              screenHeight = 720;
    float            resolutionScale = kMaxResolutionScale;
    bool             freeCam = false;
};

GfxState g_gfx;

// "freecamera" <sub-command> ...
void freeCameraCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "toggle"))
        g_gfx.freeCam = !g_gfx.freeCam;
    else if (args.ArgIs(1, "off"))
        g_gfx.freeCam = false;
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
}

const CViewInfo& getView() {
    return g_gfx.view;
}

int startRenderer(int width, int height, int detailPreset, uint32_t flags) {
    ++g_gfx.log.rendererStarts;
    g_gfx.log.width = std::max(width, kMinRenderWidth);
    g_gfx.log.height = std::max(height, kMinRenderHeight);
    g_gfx.log.detailPreset = detailPreset;
    g_gfx.log.flags = flags;
    return 0;
}

void createFrameVertexRing() { ++g_gfx.log.resourceSetups; }
void initGroundProbes()      { ++g_gfx.log.resourceSetups; }
void createTextPools()       { ++g_gfx.log.resourceSetups; }

bool loadMaterial(const char* fileName, int /*flags*/) {
    g_gfx.log.lastMaterial = fileName ? fileName : "";
    const std::string path = std::string("data/materials/") + g_gfx.log.lastMaterial;
    return fileExistsInPacks(path.c_str());
}

void preloadCoreMaterials(const char* /*listFile*/) { g_gfx.log.coreMaterialsPreloaded = true; }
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

void cameraEffectsUpdate(float) {}

void decalsUpdate(float dt) {
    g_gfx.log.lastDecalDt = dt;
}

void worldTextUpdate(float) {}
void worldTextReset()       { ++g_gfx.log.worldTextResets; }
void postFilterUpdate(float) {}

void renderFrame() {
    ++g_gfx.log.framesRendered;
}

void setRenderResolutionScale(float scale) {
    g_gfx.resolutionScale = std::min(std::max(scale, kMinResolutionScale), kMaxResolutionScale);
}

float renderResolutionScale() {
    return g_gfx.resolutionScale;
}

void modelAnimationUpdate(float) { ++g_gfx.log.animationTicks; }
void propsTick(float) {}

bool isFreeCam()          { return g_gfx.freeCam; }
void setFreeCam(bool on)  { g_gfx.freeCam = on; }
void updateFreeCamera()   { ++g_gfx.log.freeCameraUpdates; }

void gfxClearLevel() {
    deleteFreeStandingParticleEmitters();
    clearDecals();
    clearProps();
    clearCameraShakes();
    clearRumbles();
    clearPlayerInputPause();
}

const CNullRendererLog& nullRendererLog() {
    return g_gfx.log;
}

void nullRendererResetForTest() {
    g_gfx = GfxState();
}
