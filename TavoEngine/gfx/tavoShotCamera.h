#pragma once
// The renderer's shot camera: the framing used for close-up shots of one
// object (portraits, store pictures).
//
// It keeps an offset vector from the object to the eye, two pan values and
// a distance value, read when the view is set up. The "spawn" console
// command's "/rshot" option fits it to the object it spawned
// (world/tavoDestructionEffect.h).
//
// The record is the renderer's own and stays with it. The frame's camera
// set-up (tavoView.h `setupCamera`) frames the game's camera and does not
// read it: no close-up shot is drawn with it today.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

struct CShotCamera {
    Vec3  offset   = {0.0f, -1.0f, 1.0f};
    float pan[2]   = {0.0f, 0.0f};
    float distance = 0.0f;
};

CShotCamera& shotCamera();
void         shotCameraResetForTest();
