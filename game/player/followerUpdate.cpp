// How pets follow, perch, animate, switch models and draw (follower.h).
// Everything here only looks at the craft and the owner; what it writes
// (the pets themselves, the craft's hat bone scale, emitters) is seen only.

#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/player/craftControl.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"

namespace {

constexpr float kCloakFollowDecay = 0.96f;   // follow rate kept per tick while cloaked
constexpr float kFollowRateEase   = 0.03f;   // share of the gap to moveSlew closed per tick
constexpr float kPerchRate        = 1.5f;    // hat blend per second
constexpr float kPerchSnap        = 0.97f;   // from here the hat blend is complete
constexpr float kChannelRest      = 0.01f;   // blend of a channel that is "off"
constexpr float kTicksPerSecond   = 60.0f;
// Bit 7 is clear for 128 ticks and set for the next 128, so at 60 ticks a second each model shows
// for about 2.1 seconds.
constexpr uint32_t kCycleBit      = 0x80u;   // "cycle" shows the alternative while this tick bit is set

// Directions of the second and third pet, on the craft's forward and right
// axes (about 24 degrees off straight behind).
constexpr float kSideBack  = 0.406f;
constexpr float kSideRight = 0.913f;

// Ramps a channel's blend toward `target` over `seconds`, unless it is
// already there or on its way.
void blendChannel(CModelInstance* instance, int channel, float target, float seconds) {
    AnimChannel* c = instance != nullptr ? instance->Channel(channel) : nullptr;
    if (c == nullptr)
        return;
    // Judges a running ramp by the value it will end on: 0.2 rising at 2 per second with 0.4 s
    // left counts as 1.0. Callers ask again every tick, and comparing the current value would
    // request a new ramp each time.
    const float heading = c->weight.remaining > 0.0f ? c->weight.value + c->weight.rate * c->weight.remaining
                                                     : c->weight.value;
    if (mAbs(heading - target) > 0.0001f)
        c->weight.RampTo(target, seconds);
}

void setBoneScale(CModelInstance* instance, uint32_t hash, float scale) {
    if (instance == nullptr || hash == 0)
        return;
    if (ModelNode* node = instance->FindNodeByHash(hash)) {
        node->boneScale = scale;
        instance->skinningDirty = true;
    }
}

// The offset of pet `index` from its craft (forward f, right r).
Vec3 followOffset(int index, const Vec3& f, const Vec3& r, float distance) {
    // With distance 10 the first pet is 10 behind, the second 4.06 behind and 9.13 to the left,
    // the third 4.06 behind and 9.13 to the right. Further pets aim for the craft's own position.
    switch (index) {
    case 0:  return f * -distance;
    case 1:  return (f * kSideBack + r * kSideRight) * -distance;
    case 2:  return (f * -kSideBack + r * kSideRight) * distance;
    default: return {0.0f, 0.0f, 0.0f};
    }
}

}  // namespace

// ---------------------------------------------------------------- the pet

bool CFollower::AltModelWanted() const {
    switch (altToggle) {
    case kFollowerAltMiser:
        if (owner == nullptr)
            return false;
        // The alternative is wanted once altToggleSeconds have passed since the owner's
        // lastSpendTick: 30 seconds need 1800 ticks. The 64-bit casts keep the subtraction and the
        // product from wrapping.
        return static_cast<int64_t>(stepCounter) - owner->lastSpendTick >=
               static_cast<int64_t>(altToggleSeconds) * static_cast<int64_t>(kTicksPerSecond);
    case kFollowerAltCycle:
        return (stepCounter & kCycleBit) != 0;
    default:
        return false;
    }
}

void CFollower::AnimateParts(float dt) {
    for (CFollowerSpin& spin : spinNodes) {
        // The remainder keeps its sign, so backward spins need the correction below to stay within
        // 0 to 360: 10 degrees at -90 per second for 0.25 s gives -12.5, stored as 347.5.
        spin.angle = mFmod(spin.angle + spin.speed * dt, 360.0f);
        if (spin.angle < 0.0f)
            spin.angle += 360.0f;
        if (instance != nullptr && spin.node != nullptr) {
            Matrix4 local;
            // Built from the rest pose and the full angle each tick, so rounding doesn't pile up
            // in the node. Both models share the angle and stay in step across a switch.
            matMultiply(local, matRotationZ(spin.angle), spin.node->rest);
            instance->SetNodeTransform(spin.node, local);
        }
        if (altInstance != nullptr && spin.altNode != nullptr) {
            Matrix4 local;
            matMultiply(local, matRotationZ(spin.angle), spin.altNode->rest);
            altInstance->SetNodeTransform(spin.altNode, local);
        }
    }

    CBoneScoreTracker& tracker = boneScoreTracker;
    if (tracker.count <= 0 || tracker.prefix.empty())
        return;
    if (tracker.fade.size() != static_cast<size_t>(tracker.count))
        tracker.fade.assign(static_cast<size_t>(tracker.count), 0.0f);
    for (int i = 0; i < tracker.count; ++i) {
        float& fade = tracker.fade[static_cast<size_t>(i)];
        // The fade moves by dt, so a bone takes one second to grow or shrink. With 2 of 3 shown,
        // the bones numbered 1 and 2 grow while 3 shrinks.
        fade += i < tracker.shown ? dt : -dt;
        fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
        char name[96];
        std::snprintf(name, sizeof(name), "%s%d", tracker.prefix.c_str(), i + 1);
        const uint32_t hash = nameHash(name);
        setBoneScale(instance, hash, fade);
        setBoneScale(altInstance, hash, fade);
    }
}

void CFollower::MountTransform(Matrix4& m, CVarnTitan* c) const {
    m = matIdentity();
    if (selected && c != nullptr && !c->flying && !c->transforming && !c->IsCloaked()) {
        for (int r = 0; r < 3; ++r)
            matSetRow(m, r, {perchRotation.m[3 * r], perchRotation.m[3 * r + 1], perchRotation.m[3 * r + 2]});
    } else if (rotX != 0.0f || rotY != 0.0f || heading != 0.0f) {
        // A heading of exactly 0 counts as unset and takes the camera yaw of the owner's slot.
        // With heading 0 this branch is reached only when rotX or rotY is nonzero.
        const float z = heading != 0.0f ? heading : levelCameraYaw(ownerSlot);
        if (reverseRot)
            matrixRotateEulerXZY(m, rotX, rotY, z);
        else
            matrixRotateEulerDeg(m, rotX, rotY, z);
    }
    matSetRow(m, 0, matRow(m, 0) * scale.x);
    matSetRow(m, 1, matRow(m, 1) * scale.y);
    matSetRow(m, 2, matRow(m, 2) * scale.z);
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
}

void CFollower::UpdateEffects(float /*dt*/) {
    CVarnTitan* c = owner != nullptr ? owner->GetActiveCraft() : nullptr;
    Matrix4 mount;
    MountTransform(mount, c);

    const bool alt = AltModelWanted();
    // altShown remembers the last state, so the burst emitters are created once per switch and not
    // on each tick.
    if (alt != (altShown != 0)) {
        for (const uint32_t hash : alt ? pfxToAlt : pfxFromAlt)
            if (CParticleEmitter* burst = createParticleEmitter(hash))
                burst->SetPosition(position);
        altShown = alt ? 1 : 0;
    }

    for (CFollowerEmitter& e : pfx) {
        if (e.emitter == nullptr || e.node == nullptr)
            continue;
        Matrix4 at;
        matMultiply(at, e.node->world, mount);
        const Vec3 now = {at.m[12], at.m[13], at.m[14]};
        // Carries live particles along with the pet by the share e.scale: at 0.5 a move of 2 units
        // shifts them by 1. The first tick has no earlier position to measure from.
        if (e.scale > 0.0f && e.hasLast)
            e.emitter->TranslateParticles((now - e.lastPosition) * e.scale);
        e.emitter->SetPosition(now);
        e.lastPosition = now;
        e.hasLast = 1;
        // An emitter shows with its own model: a main-model effect while the
        // main model is shown, an alternative-model one while that is.
        const bool suspend = (e.onAlt != 0) != alt;
        if (e.emitter->paused != suspend)
            e.emitter->SetEnabled(suspend);
    }
}

void CFollower::Draw() {
    CVarnTitan* c = owner != nullptr ? owner->GetActiveCraft() : nullptr;
    const bool alt = AltModelWanted() && altModel != nullptr;
    CModel* shown = alt ? altModel : model;
    if (shown == nullptr)
        return;
    Matrix4 mount;
    MountTransform(mount, c);
    shown->DrawInstance(materials, mount, alt ? altInstance : instance, 0);
}

// ---------------------------------------------------------------- the owner

void CPlayer::UpdateFollowers(float dt) {
    // The order per pet matters: the follow step moves it, the perch pull then adjusts that
    // position, animation and turning read the follow step, and the effects come last to use the
    // finished pose. Without an active craft the pets stay as they were.
    CVarnTitan* c = GetActiveCraft();
    if (c == nullptr || followers.empty())
        return;
    const Matrix4& world = c->worldMatrix;
    const Vec3 right   = matRow(world, 0);
    const Vec3 forward = matRow(world, 1);
    const Vec3 craftAt = c->Position();
    const float walkBlend = c->control != nullptr ? c->control->walkBlend : 0.0f;
    const bool cloaked  = c->IsCloaked();
    const bool walking  = !c->flying;
    const bool firing   = c->control != nullptr && c->control->fireHeld != 0;
    const bool canPerch = walking && !c->IsInactive() && !cloaked;

    int i = 0;
    for (const std::unique_ptr<CFollower>& owned : followers) {
        // Counted before the null test, so an empty slot still uses up its place and the other
        // pets keep their side.
        const int index = i++;
        if (owned == nullptr)
            continue;
        CFollower& q = *owned;
        q.owner = this;
        q.AnimateParts(dt);

        // Follow.
        const Vec3 target = craftAt + followOffset(index, forward, right, q.followDist) +
                            Vec3{0.0f, 0.0f, walkBlend * q.zOffRobot};
        // Both rates apply per call, not per dt. Cloaked, 60 ticks leave about 9% of the follow
        // rate, so the pet drifts to a stop; uncloaked, the gap to moveSlew halves in about 23
        // ticks.
        if (cloaked)
            q.followRate *= kCloakFollowDecay;
        else
            q.followRate += (q.moveSlew - q.followRate) * kFollowRateEase;
        const Vec3 step = (target - q.position) * q.followRate;
        q.position += step;

        // Perch as the craft's hat.
        const ModelNode* head = q.hat && q.selected && canPerch && c->groundInstance != nullptr && def.HatBone != 0
                                    ? c->groundInstance->FindNode(def.HatBone)
                                    : nullptr;
        const uint32_t scaledHat = def.HatBoneScaled;
        if (head == nullptr) {
            // Runs once on leaving the perch: the scaled hat bone returns to full size, and the
            // next perch blends in from 0 again.
            if (q.hatBlend > 0.0f) {
                setBoneScale(c->groundInstance, scaledHat, 1.0f);
                q.hatBlend = 0.0f;
            }
        } else {
            Matrix4 perch = head->world;
            if (def.HatZRot != 0.0f)
                matMultiply(perch, matRotationZ(def.HatZRot), head->world);
            // Takes the head from the craft's model space to world space. The hat rotation has to
            // come before this to turn about the head's own axis.
            matMultiplyInPlace(perch, world);
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    q.perchRotation.m[3 * r + k] = perch.m[4 * r + k];
            // At 60 ticks a second the blend grows 0.025 per tick, reaches 0.975 on tick 39 and
            // snaps to 1, about 0.65 s after it starts.
            q.hatBlend += dt * kPerchRate;
            if (q.hatBlend >= kPerchSnap)
                q.hatBlend = 1.0f;
            const Vec3 point = matRow(perch, 3) + matRow(perch, 0) * def.HatOffset.x + matRow(perch, 1) * def.HatOffset.y +
                               matRow(perch, 2) * def.HatOffset.z;
            // At blend 1 the pet sits exactly on the hat point, whatever the follow step did.
            // Until then it is pulled part of the way while the scaled hat bone shrinks to match.
            q.position += (point - q.position) * q.hatBlend;
            setBoneScale(c->groundInstance, scaledHat, 1.0f - q.hatBlend);
        }

        // Animation channels.
        const float speed = vec3Length(step) * kTicksPerSecond;
        const bool moving = speed > q.moveVelThresh;
        if (head != nullptr) {
            blendChannel(q.instance, q.moveChannel, kChannelRest, q.animEaseTime);
            blendChannel(q.instance, q.idleChannel, kChannelRest, q.animEaseTime);
            blendChannel(q.instance, q.headChannel, 1.0f, q.animEaseTime);
        } else {
            blendChannel(q.instance, q.moveChannel, moving ? 1.0f : kChannelRest, q.animEaseTime);
            blendChannel(q.instance, q.idleChannel, moving ? kChannelRest : 1.0f, q.animEaseTime);
            blendChannel(q.instance, q.headChannel, kChannelRest, q.animEaseTime);
        }

        // Turning (a pet sitting on its target has no direction to turn to).
        bool turn = false;
        Vec3 toward = {0.0f, 0.0f, 0.0f};
        // movieCam pets turn even at rest: toward the craft, or along its forward axis while it
        // fires. turnToMove still limits them, so at 0 they don't turn.
        if (q.movieCam) {
            toward = firing ? forward : craftAt - q.position;
            turn = true;
        } else if (speed > q.turnVelThresh && q.turnToMove > 0.0f) {
            toward = step;
            turn = true;
        }
        if (turn && !vec3IsZero(toward)) {
            const float wanted = vec3HeadingDegrees(toward);
            const float most = q.turnToMove * dt;
            // Takes the short way round: from 350 to a wanted 10 the change is 20, not -340. With
            // turnToMove 180 and a 1/60 s tick it is cut to 3, giving 353.
            float change = wrap180(wanted - q.heading);
            change = change > most ? most : (change < -most ? -most : change);
            q.heading = mFmod(q.heading + change, 360.0f);
            if (q.heading < 0.0f)
                q.heading += 360.0f;
        }

        q.UpdateEffects(dt);
    }
}

// Passes the selection to the next hat pet in list order and wraps at the end: with A, B and C and
// C selected, A is next. With nothing selected the first hat pet gets it, and a lone hat pet is
// cleared and picked again. Pets without the hat flag are passed over.
void CPlayer::CycleActivePet() {
    CFollower* first = nullptr;
    CFollower* next = nullptr;
    bool passed = false;
    for (const std::unique_ptr<CFollower>& pet : followers) {
        if (pet == nullptr || !pet->hat)
            continue;
        if (first == nullptr)
            first = pet.get();
        if (pet->selected) {
            pet->selected = 0;
            passed = true;
        } else if (passed && next == nullptr) {
            next = pet.get();
        }
    }
    if (next == nullptr)
        next = first;
    if (next != nullptr)
        next->selected = 1;
}
