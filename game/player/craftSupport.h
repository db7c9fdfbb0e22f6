#pragma once
// Craft support operations of the player: the free helpers.
//
// The player's own operations (`CPlayer::GetFirePoint`, `FortressLeash`,
// the guardian repair and the others) are declared with the player
// (player.h) and defined in craftSupport.cpp; what is here needs no player.
//
//   angleDelta(a, b, half)   a - b in a period of 2 x half: a and b are
//                            first brought into 0..2 x half by one addition
//                            or subtraction of the period, then the
//                            difference into -half..half the same way
//   jitterPoint(point, r)    moves a point by a random angle at radius r in
//                            the ground plane and up by 0..r; the local
//                            (cosmetic) generator: visuals only
//   stickResponse(value, thresholds, out)   m = |value|; below the first
//                            threshold false (out 0); else out 0 below the
//                            second, otherwise (m - second) / (third -
//                            second) with the sign of value; true
//   fortressLeashForce       the pre-game pull toward the own fortress: none
//                            within 55 units, else toward it with
//                            (distance - 55) x 2
//   fortressPushForce        an enemy fortress's push: none unless the range
//                            (squared) is above the squared distance d2,
//                            else away from the point with
//                            max(0.5, range - d2) x 0.125
//   carryDamping             the linear damping of a craft carrying a load
//   gameTimeRunning          the game's time scale is above 0 (or there is
//                            no game application): the craft's per-tick
//                            smoothing steps only while it runs
//
// Main thread only; everything but `jitterPoint` is simulation code.

#include "TavoEngine/core/tavoMath.h"

class CVarnDef;

// The three kinds of fire point of a walking craft.
enum EFirePointKind : int {
    kFirePointGun      = 0,
    kFirePointMissile  = 1,
    kFirePointHealBeam = 2,
};

float angleDelta(float a, float b, float half);
void  jitterPoint(Vec3& point, float r);
bool  stickResponse(float value, const float thresholds[3], float& out);
bool  fortressLeashForce(const Vec3& craftPos, const Vec3& fortressPos, Vec3& force);
bool  fortressPushForce(const Vec3& craftPos, const Vec3& point, float rangeSq, Vec3& force);
float carryDamping(const CVarnDef& def, float carriedLoad);
bool  gameTimeRunning();
