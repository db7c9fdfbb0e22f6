#pragma once
// The graphics layer's services that start-up and the frame driver call.
//
// Start-up sizes the screen, hands the settings' view values to the camera,
// starts the renderer (through the game window) and creates the drawing
// resources. Every drawn frame the frame driver then runs, in order, the
// particle emitters (tavoParticleEmitter.h `updateParticleEmitters`, or
// `drawPausedParticleEmitters` while paused), the camera shakes
// (tavoCameraShake.h `updateCameraShake`), the decals (tavoDecals.h
// `updateDecals`),
// the floating texts (tavoFloatingText.h `updateFloatingTexts`), the timed
// post effects (tavoPostFilters.h `updatePostEffects`) and the frame
// itself (tavoFrameRenderer.h `renderFrame`, which also runs the deferred
// draws); every tick advances model animation and props (`updateProps`,
// tavoProps.h). Pacing sets the render resolution scale from the measured
// frame rate.
//
// The level clear's rendering step (`gfxClearLevel`, registered with the
// level clear, world/tavoLevel.h), in order: every particle emitter
// deleted (tavoParticleEmitter.h `clearParticleEmitters`), decals (tavoDecals.h) and props
// (tavoProps.h) removed, the camera-shake and rumble lists emptied
// (tavoCameraShake.h), every player's input pause cleared
// (input/tavoInputState.h). The end of a match empties the floating texts
// (tavoFloatingText.h `clearFloatingTexts`).
//
// The view, the screen size, the free camera and the frame renderer have
// their own modules (tavoView.h, tavoFreeCamera.h, tavoFrameRenderer.h),
// included here for the callers of these services.
//
// The drawing resources that start-up creates are the frame vertex ring
// (tavoVertexRing.h `createFrameVertexRing`) and the screen text pools
// (tavoText2D.h `createTextPools`); the ground probes need no set-up of
// their own (world/tavoPhysQueries.h looks their masks up on first use).
//
// The particle emitters live in tavoParticleEmitter.h (loaded by the
// engine's first-time data load, tavoParticleDefs.h); the decals in
// tavoDecals.h.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoView.h"

// The level clear's rendering step.
void  gfxClearLevel();
