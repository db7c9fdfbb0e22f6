// Turning the body toward a heading, aiming the turret, the idle wander,
// the directional fire animations and the points shots and beams leave
// from.
//
// Angles are degrees. Headings and pitches of vectors come from the maths
// module; skeleton nodes are turned about their rest matrix and written as
// code-controlled nodes. Everything here runs inside the lockstep tick:
// random values come from the lockstep generator only.

#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/fog.h"
#include "game/units/unit.h"

namespace {

constexpr float kFacingTolerance     = 0.5f;    // degrees: a smaller difference counts as faced
constexpr float kThreePointEnd       = 40.0f;   // degrees: a three-point turn ends at or below
constexpr float kThreePointStart     = 85.0f;   // degrees: a moving unit starts one above
constexpr float kThreePointForward   = 0.9f;    // phase 1 lasts this times ThreePointTurn
constexpr float kThreePointReverse   = 1.1f;    // phase 2 lasts this times ThreePointTurn
constexpr float kSteerWheelLimit     = 55.0f;   // degrees
constexpr float kAimTolerance        = 0.25f;   // degrees, yaw and pitch
constexpr float kFireBlendSeconds    = 0.1f;
constexpr int   kAimVerticalChannel  = 5;
constexpr int   kDirectionalEntries  = 4;       // forward, left, right, back
// Local z used when neither the given node nor boneFirePoint exists; it is turned with the unit,
// unlike kFirePointLift, which is added to the world z.
constexpr float kDefaultFireHeight   = 0.85f;
constexpr float kFirePointLift       = 0.05f;


// One wrap step into 0..360.
float wrap360(float a) {
    // A single step suffices from -360 up to, but not including, 720: 370 gives 10 and -30 gives
    // 330. An angle further out stays out of range.
    if (a >= 360.0f)
        return a - 360.0f;
    if (a < 0.0f)
        return a + 360.0f;
    return a;
}

float absf(float a) {
    return a < 0.0f ? -a : a;
}

float clampf(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The rotation applied to the node's rest matrix, written as a
// code-controlled node.
void poseNode(CModelInstance* instance, ModelNode* node, const Matrix4& rotation) {
    // Optional bones may be passed without a check; a null node or instance makes this a no-op,
    // which TurretAim relies on for the spin nodes.
    if (instance == nullptr || node == nullptr)
        return;
    Matrix4 local;
    // The pose is built from the rest matrix, not from the current one, so repeated calls do not
    // add up. Callers pass the whole angle, not this tick's step.
    matMultiply(local, rotation, node->rest);
    setNodeControlled(node);
    instance->SetNodeTransform(node, local);
}

void restNode(CModelInstance* instance, ModelNode* node) {
    if (instance == nullptr || node == nullptr)
        return;
    // The node stays under code control at its rest pose. That differs from clearNodeControlled in
    // TurretAim, which ends the control.
    setNodeControlled(node);
    instance->SetNodeTransform(node, node->rest);
}

// Ramps a channel's weight to the target over the blend time, unless the
// channel's weight is left alone (fading out) or already there.
void blendChannelTo(AnimChannel* channel, float target) {
    if (channel == nullptr || channel->FadingOut() || channel->weight.value == target)
        return;
    channel->weight.remaining = kFireBlendSeconds;
    // The rate is signed: going from 0.2 to 0.8 gives 6 a second for 0.1 seconds, and fading down
    // gives a negative rate.
    channel->weight.rate      = (target - channel->weight.value) / kFireBlendSeconds;
}

}  // namespace

// One step is enough for the difference of two headings in 0..360, which lies between -360 and
// 360: 350 - 10 = 340 becomes -20, the short way round. Exactly 180 and -180 are both left as they
// are.
float wrap180(float a) {
    if (a > 180.0f)
        return a - 360.0f;
    if (a < -180.0f)
        return a + 360.0f;
    return a;
}

// Turns the body by at most one tick's step and returns true once it faces the heading, so a
// caller repeats the call each tick until then. A unit without the aim flag gets false and is not
// turned.
bool CUnit::TurnToward(float heading, float dt) {
    if ((unitFlags & kUnitFlagCanAimToward) == 0)
        return false;
    const float diff = wrap180(heading - vec3HeadingDegrees(matRow(worldMatrix, 1)));
    if (absf(diff) < kFacingTolerance)
        return true;

    // turnState is 0 for a plain turn, 1 for the first phase and 2 for the second; a
    // ThreePointTurn of 0 switches the manoeuvre off. With ThreePointTurn 2 the phases last about
    // 1.8 and 2.2 seconds. In this method the state changes the look of the wheels, not the turn
    // rate of the body.
    if (ThreePointTurn > 0.0f) {
        if (turnState != 0) {
            // The end angle lies well below the start angle of 85, so a difference hovering around
            // one threshold cannot start and stop the manoeuvre tick after tick.
            if (absf(diff) <= kThreePointEnd) {
                turnState = 0;
                turnTimer = 0.0f;
            } else {
                turnTimer += dt;
                if (turnState == 1 && turnTimer > kThreePointForward * ThreePointTurn) {
                    turnState = 2;
                    turnTimer = 0.0f;
                } else if (turnState == 2 && turnTimer > kThreePointReverse * ThreePointTurn) {
                    turnState = 0;
                    turnTimer = 0.0f;
                }
            }
        } else if ((unitFlags & kUnitFlagOnPath) != 0 && absf(diff) > kThreePointStart) {
            turnState = 1;
        }
    }

    float step = UnitTurnRate * dt;
    if (diff < 0.0f)
        step = -step;
    bool faced = false;
    // The last step is cut to the remaining difference, so the body lands on the heading instead
    // of swinging past it and back.
    if (absf(diff) < absf(step)) {
        step  = diff;
        faced = true;
    }
    // The difference is at least the tolerance here, so a zero step means a zero turn rate or tick
    // length. Such a unit counts as faced, and its caller does not wait for a turn that cannot
    // happen.
    if (step == 0.0f)
        return true;

    Matrix4 turned;
    matMultiply(turned, worldMatrix, matRotationZ(step));
    // The position is copied back because multiplying the whole matrix by a rotation can also move
    // its translation row; the unit must turn on the spot.
    turned.m[12] = worldMatrix.m[12];
    turned.m[13] = worldMatrix.m[13];
    turned.m[14] = worldMatrix.m[14];
    SetTransform(turned);

    for (ModelNode* wheel : {steerWheel1, steerWheel2}) {
        if (wheel == nullptr)
            continue;
        // The wheels follow the angle still to turn, so they straighten as the body comes round;
        // in the second phase they are mirrored.
        float a = SteerWheelAngConv * diff;
        if (turnState == 2)
            a = -a;
        a = clampf(a, -kSteerWheelLimit, kSteerWheelLimit);
        // The share of the gap closed is twice the tick length, at most a tenth; the cap takes
        // over from ticks of 0.05 seconds.
        const float ease = 2.0f * dt < 0.1f ? 2.0f * dt : 0.1f;
        steerAngle += (a - steerAngle) * ease;
        poseNode(modelInstance, wheel, matRotationZ(steerAngle));
    }
    return faced;
}

// Gives the goal that TurretAim works toward: yaw relative to the body, and a pitch whose meaning
// depends on whether the unit has a vertical bone or a vertical aim animation. With neither, pitch
// is 0.
void CUnit::AimAngles(const Vec3& direction, float distance, float& yaw, float& pitch) const {
    const Vec3 forward = matRow(worldMatrix, 1);
    const float own = wrap360(vec3HeadingDegrees(forward));
    const float toward = wrap360(vec3HeadingDegrees(direction));
    // With the body at 350 and the target at 10 the difference is -340, which wraps to 20.
    yaw = wrap180(toward - own);

    pitch = 0.0f;
    if (boneAimVertical != nullptr) {
        // Body pitch minus target pitch: a body at 5 and a direction at 25 give -20.
        pitch = vec3Pitch(forward) * kRadToDeg - vec3Pitch(direction) * kRadToDeg;
    } else if (AimVerticalAnim != nullptr) {
        if (distance >= Range) {
            pitch = 35.0f;
        } else {
            const float near = 0.45f * Range;
            // A lob rises as the target gets closer. With Range 10 the near limit is 4.5: a
            // distance of 7.25 gives 50 degrees, and 4.5 or less gives 65. The divisor cannot be
            // zero, since this branch needs a distance below Range.
            pitch = distance >= near ? 65.0f - (distance - near) / (Range - near) * 30.0f : 65.0f;
        }
    }
}

// Moves aimYaw and aimPitch toward the goal and poses the bones, returning true when both arrive.
// The rate scales the turn speeds to this call, so it has to include the tick length, as
// wanderStep does. Units that have no horizontal bone or cannot aim report true, so nothing waits
// on them.
bool CUnit::TurretAim(float yaw, float pitch, float rate, bool release) {
    if (boneAimHorizontal == nullptr)
        return true;
    // Current minus goal, so the steps below are subtracted. From 170 to -170 this is 170 - 190 =
    // -20, and the turret crosses the back instead of going the long way round.
    const float e = wrap180(wrap360(aimYaw) - wrap360(yaw));
    const float f = aimPitch - pitch;
    if (absf(e) <= kAimTolerance && absf(f) <= kAimTolerance) {
        // Control of the bones is given up only once the goal is reached; until then a releasing
        // caller has to keep calling.
        if (release) {
            clearNodeControlled(boneAimHorizontal);
            if (boneAimVertical != nullptr)
                clearNodeControlled(boneAimVertical);
        }
        return true;
    }
    if ((unitFlags & kUnitFlagCanAimToward) == 0)
        return true;

    bool aimed = true;
    float yawStep = e;
    const float yawLimit = AimTurnRate * rate;
    if (absf(yawStep) > yawLimit) {
        yawStep = yawStep < 0.0f ? -yawLimit : yawLimit;
        aimed = false;
    }
    aimYaw -= yawStep;
    float pitchStep = f;
    const float pitchLimit = AimTurnRateVertical * rate;
    if (absf(pitchStep) > pitchLimit) {
        pitchStep = pitchStep < 0.0f ? -pitchLimit : pitchLimit;
        aimed = false;
    }
    aimPitch -= pitchStep;

    // Wrapping must come before the clamp: with a RangeArc of 90, a yaw of 190 means -170 and
    // belongs at -90, but clamped directly it would jump to 90.
    aimYaw = clampf(wrap180(aimYaw), -RangeArc, RangeArc);
    poseNode(modelInstance, boneAimHorizontal, matRotationZ(aimYaw));

    if (aimPitch != 0.0f) {
        if (boneAimVertical != nullptr) {
            poseNode(modelInstance, boneAimVertical, matRotationY(aimPitch));
        } else if (AimVerticalAnim != nullptr && modelInstance != nullptr) {
            AnimChannel* channel = modelInstance->Channel(kAimVerticalChannel);
            if (channel->animation == nullptr) {
                modelInstance->PlayAnim(AimVerticalAnim, kPlayLooping, kAimVerticalChannel);
                channel->speed = 0.0f;
            }
            // The animation's first and last frames show the pitches lo and
            // hi; the channel is scrubbed, not played. Equal angles (the
            // record's default) leave it at its first frame.
            const Vec3 span = sharedDef != nullptr ? sharedDef->AimVerticalAnimPos : Vec3{0.0f, 0.0f, 0.0f};
            const float lo = span.x;
            const float hi = span.z;
            float fraction = 0.0f;
            if (hi != lo) {
                // The record may list its angles in falling order, and clampf needs the lower
                // bound first. With lo 60 and hi 20, a pitch of 30 gives (30 - 60) / (20 - 60) =
                // 0.75.
                const float clamped = lo < hi ? clampf(aimPitch, lo, hi) : clampf(aimPitch, hi, lo);
                fraction = (clamped - lo) / (hi - lo);
            }
            channel->time = fraction * channel->duration;
            channel->ClearFlags();
            if (aimUpSpin != nullptr)
                poseNode(modelInstance, aimUpSpin, matRotationZ(AimZSpinRatio * aimPitch));
        }
    }

    // The two nodes turn in opposite directions: a ratio of 2 and a yaw of 30 give 60 and -60.
    poseNode(modelInstance, aimZSpinP, matRotationZ(AimZSpinRatio * aimYaw));
    poseNode(modelInstance, aimZSpinN, matRotationZ(-AimZSpinRatio * aimYaw));
    return aimed;
}

namespace {

// The wander of an idle turret: when its timer has run out and it has
// reached its goal, the next period and goal come from the lockstep
// generator; a moving unit that looks ahead keeps its turret forward.
void wanderStep(CUnit& unit, float dt, bool lookAheadWhenMoving) {
    unit.rotationResetTimer -= dt;
    if (unit.rotationResetTimer > 0.0f)
        return;
    // Held at zero while the turret is still turning, so the next period starts on arrival and not
    // when the goal was chosen.
    unit.rotationResetTimer = 0.0f;
    if (!unit.TurretAim(unit.wanderYaw, unit.AimUpDefault, unit.AimWanderSpeed * dt, false))
        return;
    unit.rotationResetTimer = lockstepRandomRange(unit.RotationWanderPeriod, 0.25f * unit.RotationWanderPeriod);
    // This branch skips a draw, so the number of values taken from the shared generator depends on
    // the on-path bit. That bit must agree on all clients, or their later random values drift
    // apart.
    if (lookAheadWhenMoving && (unit.unitFlags & kUnitFlagOnPath) != 0)
        unit.wanderYaw = 0.0f;
    else
        unit.wanderYaw = lockstepRandomRange(-unit.RotationWanderMaxArc, 2.0f * unit.RotationWanderMaxArc);
}

}  // namespace

void CUnit::IdleWander(float dt) {
    wanderStep(*this, dt, true);
}

// The Aegis draws a new goal even while it moves.
void CUnit::IdleWanderAegis(float dt) {
    wanderStep(*this, dt, false);
}

void CUnit::PlayFireAnimation(const std::vector<CAnimation*>& list, const Vec3& direction) {
    if (list.empty() || modelInstance == nullptr)
        return;
    if ((unitFlags & kUnitFlagMissileTarget) != 0 && MissileLobFire > 0.0f)
        return;
    // Only a list of exactly four entries is blended by direction; any other length plays its
    // first entry on channel 0.
    if (list.size() != kDirectionalEntries) {
        modelInstance->PlayAnim(list[0], kPlayOnce, 0);
        modelInstance->Channel(0)->speed = FireAnimSpeed;
        return;
    }

    // Entries: 0 forward, 1 left, 2 right, 3 back.
    const float c = wrap180(vec3HeadingDegrees(direction) - vec3HeadingDegrees(matRow(worldMatrix, 1)));
    // The two entries nearest the direction share the weight, adding up to 1. At 120 degrees back
    // gets 1/3 and right 2/3; at -30 left gets 1/3 and forward 2/3.
    int   side;
    int   rest;
    float weight;
    if (c > 90.0f) {
        side = 3; weight = (c - 90.0f) / 90.0f; rest = 2;
    } else if (c < -90.0f) {
        side = 3; weight = (-c - 90.0f) / 90.0f; rest = 1;
    } else if (c > 0.0f) {
        side = 2; weight = c / 90.0f; rest = 0;
    } else {
        side = 1; weight = -c / 90.0f; rest = 0;
    }
    modelInstance->PlayAnim(list[static_cast<size_t>(side)], kPlayStopAndHold, 1);
    modelInstance->PlayAnim(list[static_cast<size_t>(rest)], kPlayStopAndHold, 2);
    AnimChannel* first = modelInstance->Channel(1);
    AnimChannel* second = modelInstance->Channel(2);
    blendChannelTo(first, weight);
    blendChannelTo(second, 1.0f - weight);
    first->speed = FireAnimSpeed;
    second->speed = FireAnimSpeed;
}

void CUnit::FirePoint(Vec3& out, const ModelNode* node) const {
    // The given node comes first, then the unit's own fire bone, then a fixed height above its
    // origin.
    const ModelNode* from = node != nullptr ? node : boneFirePoint;
    const Vec3 offset = from != nullptr ? matRow(from->world, 3) : Vec3{0.0f, 0.0f, kDefaultFireHeight};
    out = matRow(worldMatrix, 3) + offset.x * matRow(worldMatrix, 0) + offset.y * matRow(worldMatrix, 1) +
          offset.z * matRow(worldMatrix, 2);
    out.z += kFirePointLift;
}

void CUnit::ArtilleryDrift(const Vec3& target, Vec3& out) const {
    out = {0.0f, 0.0f, 0.0f};
    // A visible target gets no drift and draws no random value, so visibility for the team has to
    // be the same on all clients to keep the generator in step.
    if (fogIsVisible(target, alliedTeamID))
        return;
    const Vec3 v = target - matRow(worldMatrix, 3);
    const float length = vec3Length(v);
    Vec3 side = vec3Cross(v, Vec3{0.0f, 0.0f, 1.0f}) * lockstepRandomRange(0.5f, 1.0f);
    // The side changes with the parity of the tick, so shots on even and odd ticks stray to
    // opposite sides.
    if ((stepCounter & 1u) != 0)
        side = -side;
    Vec3 drift = v + side;
    drift.z = 0.0f;
    vec3Normalize(drift);
    // The drift grows with distance: at half of Range it is half of FiringConfig.z long.
    out = drift * (length / Range * FiringConfig.z);
}

// Finds where a beam leaves the unit: the bone named by the current state's data, or a fixed point
// beside and ahead of the unit. Index 0 picks the first bone, any other the second. On false, out
// is not written.
bool CUnit::BeamSourcePoint(Vec3& out, int index) {
    static const uint32_t kSupplyBoneKeys[2] = {nameHash("supplyBone0"), nameHash("supplyBone1")};
    const Vec3 position = matRow(worldMatrix, 3);
    if (modelInstance != nullptr && modelInstance->skeleton.NodeCount() > 0) {
        const uint32_t bone = GetStateDataHash(kSupplyBoneKeys[index != 0 ? 1 : 0]);
        // A model with a skeleton whose state names no bone has no beam source. A bone that is
        // named but absent from the skeleton falls through to the fixed point instead.
        if (bone == 0)
            return false;
        if (const ModelNode* node = modelInstance->FindNode(bone)) {
            Vec3 scale;
            GetRenderScale(&scale);
            Matrix4 world = worldMatrix;
            // Only the three axis rows are scaled; the translation row stays, so the bone moves
            // with the drawn size while the unit's origin keeps its place.
            for (int c = 0; c < 3; ++c) {
                world.m[c] *= scale.x;
                world.m[4 + c] *= scale.y;
                world.m[8 + c] *= scale.z;
            }
            out = vec3TransformPoint(matRow(node->world, 3), world);
            return true;
        }
    }
    out = position + 0.3f * matRow(worldMatrix, 0) + matRow(worldMatrix, 1) + 1.1f * matRow(worldMatrix, 2);
    return true;
}

// Snaps the turret forward at once, without the turn limits of TurretAim. A unit without a
// horizontal bone keeps its stored angles too.
void CUnit::ResetAimBones() {
    if (boneAimHorizontal == nullptr)
        return;
    aimYaw = 0.0f;
    // Units that aim by animation keep their pitch, as that pose lives on the animation channel,
    // which is not touched here.
    if (AimVerticalAnim == nullptr)
        aimPitch = AimUpDefault;
    restNode(modelInstance, boneAimHorizontal);
    if (boneAimVertical != nullptr) {
        if (aimPitch == 0.0f)
            restNode(modelInstance, boneAimVertical);
        else
            poseNode(modelInstance, boneAimVertical, matRotationY(aimPitch));
    }
}
