#pragma once
// Camera shake and rumble.
//
// Explosions, destroyed objects, impacts and scripts shake the camera: a
// shake is a point source with a radius, a strength and a duration. The
// closer the camera and the younger the shake, the stronger a random tilt
// of the camera for the frame; the strongest shake that lies on the screen
// also drives the blur-zoom post filter toward its screen position. Rumble
// records for the pad's motors live beside the shakes, but nothing here
// ever drives a pad: the records only age.
//
//   addCameraShake(position, radius, strength, duration)
//       appends a shake (time left = duration) while camera effects are on
//       ("gfx set camerafx") and the duration is above 0; else false
//   addRumble(low, high, duration)    appends a rumble record
//
//   updateCameraShake(dt)   every drawn frame, after the particles and
//                           before the decals:
//     - the shake matrix starts as the identity;
//     - with both lists empty, or the free camera on: blur-zoom strength 0,
//       done;
//     - each shake within its radius of the view's eye has
//       a = (1 - d / radius) x strength x (time left / duration) and adds
//       lehmerRandRange(-a, 2a) degrees to the tilt about X, then to the
//       tilt about Z (the cosmetic Lehmer generator); the largest a whose
//       position projects strictly inside the screen sets the blur-zoom
//       strength to a x 0.2 and its centre to that point (fractions of the
//       screen); with none, the blur-zoom keeps its last values;
//     - the shake matrix turns by the tilts (X, then Z);
//     - every shake ages by dt and goes at 0 or below;
//     - a rumble whose time left is already 0 or below goes, the others
//       age by dt.
//   getCameraShakeMatrix()  this frame's rotation; the camera set-up turns
//                           the look direction by it (tavoView.h)
//
// Shakes are cosmetic: they read the view and never touch simulated state.
//
// Console commands:
//   camShake radius strength duration   a shake at the line's target when
//                                       it is a placed object, else at the
//                                       view's eye
//   rumble stop | rumble low high duration
//
// The level clear empties both lists (the rendering side's step,
// tavoGfxServices.h).
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr float kShakeBlurZoomScale = 0.2f;

struct CCameraShake {
    Vec3  position = {0.0f, 0.0f, 0.0f};
    float radius   = 0.0f;
    float strength = 0.0f;
    float duration = 0.0f;
    float timeLeft = 0.0f;
};

struct CRumble {
    float low      = 0.0f;   // strength of the low-frequency motor
    float high     = 0.0f;   // of the high-frequency motor
    float duration = 0.0f;
    float timeLeft = 0.0f;
};

bool           addCameraShake(const Vec3& position, float radius, float strength, float duration);
void           addRumble(float low, float high, float duration);
void           updateCameraShake(float dt);
const Matrix4* getCameraShakeMatrix();
void           clearCameraShakes();
void           clearRumbles();
const std::vector<CCameraShake>& cameraShakes();
const std::vector<CRumble>&      rumbles();

// The tilt of the last update, degrees about X and Z (y stays 0).
Vec3           cameraShakeTilt();
// True while motor values have been sent to a pad; nothing sends them, so
// it stays false.
bool           rumbleMotorsOn();

void           setCameraEffectsEnabled(bool on);      // on at start
bool           cameraEffectsEnabled();

// Tests: empty lists, identity matrix, effects on.
void           cameraShakeResetForTest();
