#pragma once
// The graphics layer's services that start-up and the frame driver call.
//
// Start-up sizes the screen, hands the settings' view values to the camera,
// starts the renderer (through the game window) and creates the drawing
// resources; every drawn frame then updates particles, camera effects,
// decals, world texts and post filters with the frame's time and renders
// and submits the scene (`renderFrame`); every tick advances model
// animation and props (`updateProps`, tavoProps.h). Pacing sets the render resolution scale from the
// measured frame rate.
//
// The level clear's rendering step (`gfxClearLevel`, registered with the
// level clear, world/tavoLevel.h), in order: every free-standing particle
// emitter deleted (tavoParticleSpawn.h), decals (tavoDecals.h) and props
// (tavoProps.h) removed, the camera-shake and rumble lists emptied
// (tavoCameraShake.h), every player's input pause cleared
// (input/tavoInputState.h). The end of a match resets the world texts
// (`worldTextReset`).
//
// The free camera is switched by the console command "freecamera":
// "toggle" flips it, "off" switches it off (the data's "clearFreecam"
// menucmd script runs "freecamera off" when a match ends).
//
// The view: `getView` answers the camera the scene is drawn from (position
// and axes), which the camera sets with `setView`; `getViewProjection` the
// perspective of `setViewDefaults` (vertical field of view in degrees, near
// and far planes).
//
// Deferred draws: an object that must draw after the scene (the craft's
// overlays) queues itself during its own draw (`queueDeferredDraw`, with a
// transform); each drawn frame then calls `DrawQueued` (slot 13) of every
// queued object in queue order after the scene pass and empties the queue.
// An object that goes away before that is dropped from the queue.
//
// A drawn frame (`renderFrame`), in order: props (tavoProps.h `drawProps`),
// the deferred draws, then the frame's screen texts are taken
// (tavoText2D.h). The frame's world-text step ages the floating texts
// (tavoFloatingText.h) and the end of a match empties them.
//
// These are the graphics layer's stand-ins until the frame renderer and the
// effect modules are built: a drawn frame touches view 0 (cleared to grey)
// and view 31 and closes the render layer's frame (gfx/tavoGraphics.h
// starts it), and every call is recorded in `gfxStandInLog` so that tests
// can see what the program asked for (how many frames it rendered, which
// per-frame times it passed on). The free camera is its switch and its pose:
// "toggle" on starts it at the current view, "setPos" x y z and "setDir"
// x y z place it (the direction as given); it does not move by itself yet
// and the speed sub-commands do nothing; the screen-effect list does not
// exist yet.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

// The current view: camera position and two orientation vectors.
struct CViewInfo {
    Vec3 cameraPosition = {0.0f, 0.0f, 0.0f};
    Vec3 forward        = {0.0f, 1.0f, 0.0f};
    Vec3 up             = {0.0f, 0.0f, 1.0f};
};

struct CViewProjection {
    float fieldOfView = 35.0f;      // vertical, degrees
    float nearPlane   = 0.0f;
    float farPlane    = 0.0f;
};

class CDrawableObject;

// Screen and view.
void  setScreenSize(int width, int height);          // size, aspect ratio, 2-D half extents
void  getScreenSize(int& width, int& height);
void  setViewDefaults(float fieldOfView, float nearPlane, float farPlane);
const CViewInfo& getView();
void  setView(const CViewInfo& view);
const CViewProjection& getViewProjection();

// Deferred draws (see above).
void  queueDeferredDraw(CDrawableObject* object, const Matrix4& transform);
int   deferredDrawCount();                          // queued and not yet drawn

// Drawing resources.
void  createFrameVertexRing();                      // tavoVertexRing.h
void  initGroundProbes();
void  createTextPools();
bool  loadMaterial(const char* fileName, int flags);   // "data/materials/" + name; false when absent
void  loadParticleRecords();
void  loadDecalTypes();
void  clearTextureCache();

// Per drawn frame.
void  particlesUpdate(float dt);
void  particlesPausedPass();
void  cameraEffectsUpdate(float dt);
void  decalsUpdate(float dt);
void  worldTextUpdate(float dt);
void  worldTextReset();                             // floating and world texts gone (end of a match)
void  postFilterUpdate(float dt);
void  renderFrame();

// Per tick: the model instances' update is updateModelInstances (tavoModel.h).

// The free camera.
bool  isFreeCam();
void  setFreeCam(bool on);
const Vec3& freeCameraPosition();                   // the eye the game camera takes while it is on
const Vec3& freeCameraDirection();                  // its view direction, as set
void  updateFreeCamera();

// The level clear's rendering step.
void  gfxClearLevel();

// What the stand-ins were asked.
struct CGfxStandInLog {
    int      screenWidth       = 0;    // setScreenSize
    int      screenHeight      = 0;
    float    fieldOfView       = 0.0f; // setViewDefaults
    float    nearPlane         = 0.0f;
    float    farPlane          = 0.0f;
    int      framesRendered    = 0;    // renderFrame calls
    int      deferredDraws     = 0;    // DrawQueued calls made by frames
    int      particleUpdates   = 0;
    int      pausedParticlePasses = 0;
    float    lastParticleDt    = 0.0f;
    float    lastDecalDt       = 0.0f;
    int      freeCameraUpdates = 0;
    int      texturesCleared   = 0;
    int      worldTextResets   = 0;
    int      resourceSetups    = 0;    // ground probes, text pools
    std::string lastMaterial;          // loadMaterial's name
    bool     coreMaterialsPreloaded = false;
    bool     particleRecordsLoaded  = false;
    bool     decalTypesLoaded       = false;
};
const CGfxStandInLog& gfxStandInLog();
void  gfxStandInResetForTest();
