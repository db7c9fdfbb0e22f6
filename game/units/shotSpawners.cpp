#include "game/units/shotSpawners.h"

namespace {

constexpr float kArtilleryGravity    = 70.0f;
constexpr float kArtilleryStartSpeed = 500.0f;
constexpr float kArtilleryTolerance  = 0.5f;
constexpr int   kArtilleryMaxSteps   = 100;

}  // namespace

float artilleryRange(float speed, float drop, float angleDegrees) {
    const float angle = angleDegrees * kDegToRad;
    const float s     = mSin(angle);
    const float c     = mCos(angle);
    const float rise  = speed * s;
    // Beyond the speed's reach the root has no value: count it as 0, which
    // makes the range short and sends the search to faster speeds.
    float under = rise * rise + 2.0f * kArtilleryGravity * drop;
    if (!(under > 0.0f))
        under = 0.0f;
    return (mSqrt(under) + rise) * speed * c / kArtilleryGravity;
}

float artilleryLaunchSpeed(float range, float drop, float angleDegrees, int* steps) {
    float speed = kArtilleryStartSpeed;
    float step  = kArtilleryStartSpeed;
    float reach = artilleryRange(speed, drop, angleDegrees);
    int   made  = 0;
    while (mAbs(range - reach) > kArtilleryTolerance && made < kArtilleryMaxSteps) {
        step *= 0.5f;
        speed = reach > range ? speed - step : speed + step;
        reach = artilleryRange(speed, drop, angleDegrees);
        ++made;
    }
    if (steps != nullptr)
        *steps = made;
    return speed;
}
