#pragma once
// The free camera: a fly-through camera for spectators, replays and
// screenshots. The "freecamera" command switches it on at the current view;
// while it is on the frame driver moves it once per simulated and once per
// paused frame (`updateFreeCamera`), and the game's camera takes its
// position and direction instead of following the craft. Camera shake is
// not applied while it is on.
//
// Inputs, each kept until the next update reads it:
//   freeCameraKey(code, released)   every key event: A (28) left, D (31)
//       right, S (46) back, W (50) forward, PageUp (79) and the pad's right
//       trigger (122) up, PageDown (80) and the left trigger (121) down;
//       set on press, cleared on release
//   freeCameraSticks(left, right)   the local pad's sticks, every frame
//   freeCameraMouseMotion(dx, dy)   the mouse's motion in pixels, x to the
//       right and y upwards; summed until the next update
//
// `updateFreeCamera`, with the fixed step 1/60 s whatever the frame time:
//   1. strafe f = -1 (left held), else +1 (right held), else move stick x /
//      32768; forward g = -1 (back), else +1 (forward), else stick y / 32768;
//   2. mouse and keyboard (the input mode): the frame's motion x 0.11 is
//      the yaw and pitch while button bit 1 is held in this frame's or the
//      last frame's mouse word, and replaces f and g while bit 4 is; dead
//      zone 0. Pad: yaw and pitch from the look stick / 32768; dead zone 0.2;
//   3. when |(pitch, yaw)| exceeds the dead zone the direction turns about
//      up by -yaw x rotate speed x step, then about right by pitch x rotate
//      speed x step, is normalised and the basis rebuilt;
//   4. when |(f, g)| exceeds the dead zone: position += direction x g x
//      move speed x step + right x f x move speed x step;
//   5. down held: position -= up x move speed x step; up held: += likewise.
// `rebuildFreeCameraBasis`: right = normalise(direction x (0, 0, 1)), up =
// normalise(right x direction); a zero-length vector stays unnormalised.
//
// "freecamera" (not bound to a level; at least two tokens):
//   toggle           flips on; switched on, it starts at the view's eye
//                    looking along the view's look point - eye, basis rebuilt
//   off              switches it off (the data's "clearFreecam" menucmd
//                    script runs this when a match ends)
//   setMoveSpeed s   world units per second (default 35)
//   setRotSpeed s    radians per second (default 0.75)
//   setPos x y z     position
//   setDir x y z     direction, kept as given (unnormalised, no new basis)
//   anything else    nothing
//
// Presentation only. Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoTick.h"

struct CFreeCamera {
    bool    on          = false;
    Vec3    position    = {0.0f, 0.0f, 0.0f};
    Vec3    direction   = {0.0f, 0.0f, 0.0f};
    Vec3    up          = {0.0f, 0.0f, 1.0f};
    Vec3    right       = {0.0f, 1.0f, 0.0f};
    float   moveSpeed   = 35.0f;
    float   rotateSpeed = 0.75f;
    bool    left = false, rightKey = false, back = false, forward = false, rise = false, sink = false;
    int16_t moveStick[2] = {0, 0};
    int16_t lookStick[2] = {0, 0};
    float   mouseDx = 0.0f, mouseDy = 0.0f;
};

constexpr float kFreeCameraStep = kEngineTickLength;

const CFreeCamera& freeCamera();
bool        isFreeCam();
void        setFreeCam(bool on);
const Vec3& freeCameraPosition();        // the eye the game camera takes while it is on
const Vec3& freeCameraDirection();       // its view direction

void        freeCameraKey(int keyCode, bool released);
void        freeCameraSticks(int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY);
void        freeCameraMouseMotion(float dx, float dy);
void        rebuildFreeCameraBasis();
const Vec3& updateFreeCamera();

void        freeCameraResetForTest();
