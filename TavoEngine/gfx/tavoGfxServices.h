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
// The view, the screen size and the free camera have their own modules
// (tavoView.h, tavoFreeCamera.h), included here for the callers of these
// services.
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
// per-frame times it passed on). The screen-effect list does not exist
// yet.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoView.h"

class CDrawableObject;

// Deferred draws (see above).
void  queueDeferredDraw(CDrawableObject* object, const Matrix4& transform);
int   deferredDrawCount();                          // queued and not yet drawn

// Drawing resources.
void  createFrameVertexRing();                      // tavoVertexRing.h
void  initGroundProbes();
void  createTextPools();
void  loadParticleRecords();
void  loadDecalTypes();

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

// The level clear's rendering step.
void  gfxClearLevel();

// What the stand-ins were asked.
struct CGfxStandInLog {
    int      framesRendered    = 0;    // renderFrame calls
    int      deferredDraws     = 0;    // DrawQueued calls made by frames
    int      particleUpdates   = 0;
    int      pausedParticlePasses = 0;
    float    lastParticleDt    = 0.0f;
    float    lastDecalDt       = 0.0f;
    int      worldTextResets   = 0;
    int      resourceSetups    = 0;    // ground probes, text pools
    bool     coreMaterialsPreloaded = false;
    bool     particleRecordsLoaded  = false;
    bool     decalTypesLoaded       = false;
};
const CGfxStandInLog& gfxStandInLog();
void  gfxStandInResetForTest();
