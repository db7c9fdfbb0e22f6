// Flight height, attitude and the echo correction.
//
// The craft's rigid bodies move it only in the ground plane; every tick
// `UpdateFlight` (from the respawn tick, for each craft, alive or dead)
// sets its height, removes any vertical velocity, smooths the bank and
// pitch the drawing uses and writes an upright transform.
//
//  1. A walking or transforming craft has no tilt, bank, pitch or hit roll;
//     alive, it regains energy on the ground (`FuelRegenOnGround`, or
//     `FuelRegenOnGroundNoMoveOrFire` while it neither fires nor has its
//     special on and was last steered more than 60 ticks ago), up to
//     MaxFuel. The gain is not counted as restored fuel.
//  2. The height target is the support height plus the smoothed offset:
//     `smoothedFho` follows `fho` at 0.18 a tick and `fho` (set by the
//     titan command) fades by 0.97 a tick while the craft lives.
//  3. A dead craft is stopped; a dead echo forgets its history.
//  4. A walking craft stands on its target. A flying one above it falls by
//     `VarnAirFallControl` (low speed, factor, high speed, factor: the part
//     of the height above the target kept this tick, by speed); below it,
//     it rises keeping `VarnAirRiseSlew` of the distance. The height change
//     tilts the body toward the movement.
//  5. The echo correction (a second craft while the command delay is more
//     than one tick): the echo records its state each tick in a ring of n
//     records (n = delay - 1); the primary, n ticks behind, is compared
//     with the record from n ticks ago. More than 4 units off, the echo
//     jumps to the primary plus half the delay's worth of its velocity;
//     otherwise it closes 0.8 of the error over n ticks. A form that
//     disagrees for 0.6 s is forced over; an energy more than 0.2 off is
//     taken from the primary. Only the echo ever moves: it is local to
//     this client and outside the sync checksum.
//  6. The vertical velocity is removed.
//  7. Bank and pitch ease toward the tilt targets (with the hit roll) and
//     are clamped.
//  8. The transform: forward flattened, up +Z, the new position. A walking
//     craft steps its body-facing smoother; under the second animation
//     scheme its forward is the smoothed body direction.
//
// While the game's time scale is 0 nothing moves or smooths (the height
// target is the current height), but the upright transform is written.

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/craftSupport.h"
#include "game/player/directionSmoother.h"
#include "game/player/player.h"

namespace {

constexpr float kFhoFollow           = 0.18f;
constexpr float kFhoDecay            = 0.97f;
constexpr int   kIdleRegenTicks      = 60;
constexpr float kEchoJumpDistance    = 4.0f;
constexpr float kEchoPull            = 0.8f;
constexpr float kEchoFormSeconds     = 0.6f;
constexpr float kEchoEnergyTolerance = 0.2f;
constexpr float kTicksPerSecond      = 60.0f;
constexpr float kHitRollDecay        = 0.62f;
constexpr float kRadiansToDegrees    = 57.2957763671875f;
constexpr float kQuarterTurn         = 90.0f;

float absf(float v) {
    return v < 0.0f ? -v : v;
}

float clampAbs(float v, float limit) {
    if (v > limit)
        return limit;
    if (v < -limit)
        return -limit;
    return v;
}

// The part of the height above the target a falling craft keeps this tick.
float fallFactor(const Color& control, float speed) {
    const float s0 = control.r;
    const float k0 = control.g;
    const float s1 = control.b;
    const float k1 = control.a;
    if (speed > s1)
        return k1;
    if (speed > s0)
        return k0 + (speed - s0) / (s1 - s0) * (k1 - k0);
    return k0;
}

// The height change dz tilts the body toward the movement.
void tiltForHeightChange(const CVarnDef& def, const CVarnTitan& craft, CCraftControl& control, float dz) {
    const Vec3 forward = {craft.worldMatrix.m[4], craft.worldMatrix.m[5], craft.worldMatrix.m[6]};
    const float r = angleDelta(vec3Heading(craft.moveDirection), vec3Heading(forward), kPi) * kRadiansToDegrees;
    const float m = def.VarnPitchScalar * dz;
    if (r > kQuarterTurn) {
        const float u = (r - kQuarterTurn) / kQuarterTurn * m;
        control.tiltPitch += -u;
        control.tiltRoll += m - u;
    } else if (r < -kQuarterTurn) {
        const float u = (-r - kQuarterTurn) / kQuarterTurn * m;
        control.tiltPitch += -u;
        control.tiltRoll += -(m - u);
    } else if (r > 0.0f) {
        const float u = r / kQuarterTurn * m;
        control.tiltPitch += m - u;
        control.tiltRoll += u;
    } else {
        const float u = -r / kQuarterTurn * m;
        control.tiltPitch += m - u;
        control.tiltRoll += -u;
    }
}

SEchoRecord echoState(const CVarnTitan& echo, const Vec3& position) {
    SEchoRecord record;
    record.position = position;
    record.energy = echo.control->energy;
    record.carriedLoad = echo.carriedLoad;
    record.firstCarried = echo.carriedHead != nullptr ? echo.carriedHead->objectId : kObjectIdNone;
    record.flying = echo.flying;
    record.carriedCount = echo.carriedCount;
    return record;
}

}  // namespace

void CPlayer::UpdateFlight(float dt, CVarnTitan* target, bool craftDead) {
    if (target == nullptr || target->control == nullptr)
        return;
    CCraftControl& control = *target->control;
    const bool running = gameTimeRunning();
    const bool isEcho = target == secondCraft && target != craft;
    Vec3 position = target->Position();
    const float z = position.z;

    // 1. On the ground.
    if (!target->flying || target->transforming) {
        control.tiltRoll = 0.0f;
        control.tiltPitch = 0.0f;
        control.bank = 0.0f;
        control.pitch = 0.0f;
        target->lastHitSide = 0.0f;
        if (!craftDead) {
            float rate = def.FuelRegenOnGround;
            if (control.fireHeld == 0 && target->specialActive == 0 &&
                static_cast<int32_t>(stepCounter) - control.lastInputFrame > kIdleRegenTicks)
                rate = def.FuelRegenOnGroundNoMoveOrFire;
            const float most = MaxFuel();
            if (control.energy < most) {
                const float energy = control.energy + rate * dt;
                control.energy = energy < most ? energy : most;
            }
        }
    }

    // 2. The height target.
    if (running)
        control.smoothedFho += (control.fho - control.smoothedFho) * kFhoFollow;
    const float targetZ = running ? control.smoothedFho + target->supportProbeHeight : z;

    if (craftDead) {
        // 3. A dead craft stands still.
        physSetLinearVelocity(target, {0.0f, 0.0f, 0.0f});
        if (isEcho) {
            echoHistory.clear();
            echoFormMismatch = 0.0f;
        }
    } else {
        // 4. Height.
        if (targetZ != z) {
            float newZ;
            if (!target->flying || !running) {
                newZ = targetZ;
            } else {
                if (z > targetZ) {
                    const float speed = vec3Length(physGetLinearVelocity(target));
                    newZ = targetZ + (z - targetZ) * fallFactor(def.VarnAirFallControl, speed);
                } else {
                    newZ = targetZ - def.VarnAirRiseSlew * (targetZ - z);
                }
                tiltForHeightChange(def, *target, control, newZ - z);
            }
            position.z = newZ;
        }
        if (running && control.fho != 0.0f)
            control.fho *= kFhoDecay;

        // 5. The echo follows the primary.
        const int delay = static_cast<int>(getCommandDelayTicks());
        if (isEcho && delay > 1) {
            const size_t n = static_cast<size_t>(delay - 1);
            if (echoHistory.size() < n) {
                echoHistory.push_back(echoState(*target, position));
                echoFormMismatch = 0.0f;
            } else {
                SEchoRecord& record = echoHistory[stepCounter % n];
                CVarnTitan* primary = craft;
                if (primary != nullptr && primary->control != nullptr) {
                    const Vec3 primaryPosition = primary->Position();
                    const Vec3 d = primaryPosition - record.position;
                    if (vec3Length(d) > kEchoJumpDistance) {
                        const Vec3 velocity = physGetLinearVelocity(primary);
                        position = primaryPosition +
                                   velocity * (static_cast<float>(n) / kTicksPerSecond) * 0.5f;
                    } else {
                        position += d * (kEchoPull / static_cast<float>(n));
                    }
                    if (record.flying != primary->flying) {
                        echoFormMismatch += dt;
                        if (echoFormMismatch >= kEchoFormSeconds) {
                            Transform(target, true);
                            echoFormMismatch = 0.0f;
                        }
                    } else {
                        echoFormMismatch = 0.0f;
                    }
                    if (absf(record.energy - primary->control->energy) > kEchoEnergyTolerance)
                        control.energy = primary->control->energy;
                    target->CopyCarryState(record, primary);
                }
                record = echoState(*target, position);
            }
        }
    }

    // 6. No vertical velocity.
    const Vec3 velocity = physGetLinearVelocity(target);
    if (velocity.z != 0.0f)
        physSetLinearVelocity(target, {velocity.x, velocity.y, 0.0f});

    // 7. Attitude.
    if (running) {
        const float slew = absf(control.bank) > absf(control.tiltRoll) ? def.ShipBankingAngleSlewDown
                                                                        : def.ShipBankingAngleSlewUp;
        control.bank += (control.tiltRoll - control.bank) * slew;
        control.pitch += (control.tiltPitch - control.pitch) * def.VarnPitchToTargetSlew;
        control.tiltPitch *= def.VarnPitchTargetDecaySlew;
        control.bank += target->lastHitSide;
        target->lastHitSide *= kHitRollDecay;
        control.bank = clampAbs(control.bank, def.ShipBankingAngleClipAbsMax);
        control.pitch = clampAbs(control.pitch, def.VarnPitchAngleClipAbsMax);
    }

    // 8. The upright transform.
    const Matrix4& w = target->worldMatrix;
    Vec3 forward = {w.m[4], w.m[5], 0.0f};
    if (!target->flying) {
        // The walking body turns toward its facing; the second animation
        // scheme takes its forward from it.
        const Vec3 body = CDirectionSmoother{target->bodyDirection, target->bodyFacing}.Step();
        if (def.QuorvelAnimV == 2)
            forward = body;
    }
    forward.z = 0.0f;
    vec3Normalize(forward);
    if (vec3IsZero(forward)) {
        // Pointing straight up or down: the right axis gives the heading.
        forward = {-w.m[1], w.m[0], 0.0f};
        vec3Normalize(forward);
        if (vec3IsZero(forward))
            forward = {0.0f, 1.0f, 0.0f};
    }
    const Vec3 up = {0.0f, 0.0f, 1.0f};
    const Vec3 right = vec3Cross(forward, up);
    Matrix4 m = matIdentity();
    m.m[0] = right.x;    m.m[1] = right.y;    m.m[2] = right.z;
    m.m[4] = forward.x;  m.m[5] = forward.y;  m.m[6] = forward.z;
    m.m[8] = up.x;       m.m[9] = up.y;       m.m[10] = up.z;
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    target->SetTransform(m);
}
