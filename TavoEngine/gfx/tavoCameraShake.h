#pragma once
// Camera shake and rumble.
//
// Explosions, destroyed objects, impacts and scripts shake the camera: a
// shake is a point source with a radius, a strength and a duration. Rumble
// records for the pad's motors live beside the shakes. Both lists keep
// insertion order and are emptied when the level is cleared (the rendering
// side's step, tavoGfxServices.h).
//
//   addCameraShake(position, radius, strength, duration)
//       appends a shake (its time left = duration) while camera effects are
//       on and the duration is above 0; otherwise nothing and false
//   addRumble(low, high, duration)   appends a rumble record
//
// Shakes are cosmetic: they never touch simulated state.
//
//   updateCameraShakes(dt)   every drawn frame: each shake's time left runs
//                            down by dt; a shake at 0 or below is removed
//
// This is the camera shake's stand-in until camera effects are built: the
// lists are kept, aged and emptied, nothing shakes the camera, and rumble
// records do not age.
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"

struct CCameraShake {
    Vec3  position = {0.0f, 0.0f, 0.0f};
    float radius   = 0.0f;
    float strength = 0.0f;
    float duration = 0.0f;
    float timeLeft = 0.0f;
};

struct CRumble {
    float low      = 0.0f;
    float high     = 0.0f;
    float duration = 0.0f;
    float timeLeft = 0.0f;
};

bool  addCameraShake(const Vec3& position, float radius, float strength, float duration);
void  addRumble(float low, float high, float duration);
void  updateCameraShakes(float dt);
void  clearCameraShakes();
void  clearRumbles();
const std::vector<CCameraShake>& cameraShakes();
const std::vector<CRumble>&      rumbles();

void  setCameraEffectsEnabled(bool on);      // on at start
bool  cameraEffectsEnabled();
