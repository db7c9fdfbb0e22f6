// The craft's ground contact, run once per tick by the world's attachment
// walk (`worldUpdateObjects`) with the tick's step, never per drawn frame:
// what it writes (the support under the craft, the time without it, where
// carried units are kept, the idle channel, velocity and speed) is
// simulation state that the flight update and the fall rule read on every
// client alike. Also the body-facing smoother the flight update steps.
//
// The steps, with p the craft's position:
//  1. Sounds and emitters follow; dead units leave the carried chain (the
//     carry display is refreshed when any did).
//  2. Carried units (not on a second craft, which carries only copies) are
//     parked above the craft, out of the playing field: at (p.x, p.y, 1000),
//     the next 5 higher, and so on.
//  3. A walking craft that is neither transforming nor in a melee or
//     charge-up animation counts its idle time; from 0.25 s on, with the
//     action channel free, the idle animation comes in on channel 5 (a
//     nearly silent one starts over), otherwise channel 5 fades out.
//  4. The support probe runs from 3 above to 20 below p. Flying, or with a
//     hit, `supportHeight` is the probed height (kept when a flying craft's
//     probe finds nothing) and `unsupportedTime` 0; a walking craft without
//     a hit has no support (-500) and counts `unsupportedTime`.
//  5. `supportProbeHeight`, the flight update's ground: the probed height,
//     moved toward the sample map's height at p by the control block's
//     `cameraBlend` (0 walking, 1 flying). A walking or transforming craft
//     never drops faster than 9.8 units a second, so it walks off an edge
//     or over a hole in a fall rather than a jump. `belowTransformPlane`:
//     the transform plane at p lies above it.
//  6. Velocity and speed from the body; the flying form's hover and flight
//     channels hold at their ends.
//  7. A flying craft that is not inactive: slow (at most
//     `HoverParticlesMaxSpeed`) and not locked in the flying form, it hovers
//     (the dust of the surface under it, within 8 below, shows; the hover
//     animation comes in), else it flies (flight animation looping, no
//     dust). Its engines burn unless it is cloaked. Walking or inactive:
//     engines and dust off. What is only seen is switched on the shown
//     craft only.

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/gameValidation.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/directionSmoother.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

constexpr float kParkHeight        = 1000.0f;
constexpr float kParkSpacing       = 5.0f;
constexpr float kIdleAfter         = 0.25f;
constexpr float kIdleWeight        = 5.0f;
constexpr float kIdleRampIn        = 0.35f;
constexpr float kIdleRampOut       = 0.2f;
constexpr float kSilentIdle        = 0.01f;
constexpr int   kIdleChannel       = 5;
constexpr int   kAttackChannel     = 7;
constexpr float kSupportAbove      = 3.0f;
constexpr float kSupportBelow      = -20.0f;
constexpr float kHoverAbove        = 2.0f;
constexpr float kHoverBelow        = -8.0f;
constexpr float kNoSupport         = -500.0f;
constexpr float kGravity           = 9.8f;
constexpr int   kDefaultSurface    = 4;
constexpr int   kHoverChannel      = 0;
constexpr int   kFlightChannel     = 1;
constexpr float kAirBlendSeconds   = 0.3f;
constexpr float kTick              = kEngineTickLength;
constexpr float kBehindDot         = -0.9f;
constexpr float kBehindRate        = 8.0f;
constexpr float kOppositeRate      = 6.0f;
constexpr float kFollowRate        = 4.0f;

}  // namespace

Vec3 CDirectionSmoother::Step() {
    if (!gameTimeRunning())
        return current;
    const float g = vec3Dot(target, current);
    if (g < kBehindDot) {
        current += (vec3Cross(current, Vec3{0.0f, 0.0f, 1.0f}) - current) * (kBehindRate * kTick);
    } else {
        const float rate = g < 0.0f ? kOppositeRate : kFollowRate;
        current += (target - current) * (rate * kTick);
    }
    vec3Normalize(current);
    return current;
}

void CVarnTitan::UpdateAttachments(const Vec3* position, float dt) {
    CPhysObj::UpdateAttachments(position, dt);
    if (position == nullptr)
        return;
    const Vec3 p = *position;

    // 1. The carried chain without its dead.
    if (!PruneCarried())
        PublishCarry();

    // 2. Carried units wait out of the field.
    const bool second = control != nullptr && control->isSecondCraft;
    if (!second) {
        float z = kParkHeight;
        for (CUnit* unit = carriedHead; unit != nullptr; unit = unit->carryNext[0]) {
            unit->SetPosition({p.x, p.y, z});
            z += kParkSpacing;
        }
    }

    // 3. Idle.
    if (!flying && !transforming && !IsMeleeAnimPlaying() && !IsChargeAnimPlaying()) {
        idleTime += dt;
        if (groundInstance != nullptr && owner != nullptr) {
            CModelInstance& instance = *groundInstance;
            AnimChannel& idle = *instance.Channel(kIdleChannel);
            if (idleTime >= kIdleAfter && instance.GetChannelAnim(kCraftActionChannel) == nullptr) {
                if (idle.animation == nullptr && instance.GetChannelAnim(kAttackChannel) == nullptr) {
                    const std::string& name =
                        IsSwordActive() ? owner->def.GroundIdleAnimSword : owner->def.GroundIdleAnim;
                    CAnimation* animation = name.empty() ? nullptr : getAnimation(name.c_str());
                    if (animation != nullptr) {
                        instance.PlayAnim(animation, kPlayLooping, kIdleChannel);
                        idle.speed = 1.0f;
                    }
                }
                if (idle.animation != nullptr && idle.weight.value < kSilentIdle) {
                    idle.time = 0.0f;
                    idle.previousTime = 0.0f;
                    idle.ClearFlags();
                }
                idle.weight.RampTo(kIdleWeight, kIdleRampIn);
            } else {
                idle.weight.RampTo(0.0f, kIdleRampOut);
            }
        }
    }

    // 4. Support.
    {
        float height = supportHeight;
        bool hit;
        {
            CSupportSegRange range(kSupportAbove, kSupportBelow);
            hit = probeSupportSeg(p, &height, nullptr, static_cast<uint32_t>(supportMask));
        }
        if (flying || hit) {
            supportHeight = height;
            unsupportedTime = 0.0f;
        } else {
            unsupportedTime += dt;
            supportHeight = kNoSupport;
        }
    }

    // 5. The blended support height.
    const float blend = control != nullptr ? control->cameraBlend : (flying ? 1.0f : 0.0f);
    supportProbeHeight = supportHeight;
    float mapHeight = 0.0f;
    if (sampleMapHeightAt(p, mapHeight))
        supportProbeHeight += (mapHeight - supportProbeHeight) * blend;
    if (blend == 0.0f || transforming) {
        const float lowest = p.z - kGravity * dt;
        if (supportProbeHeight < lowest)
            supportProbeHeight = lowest;
    }
    belowTransformPlane = transformPlaneHeightAt(p) > supportProbeHeight ? 1 : 0;

    // 6. Velocity and speed.
    velocity = physGetLinearVelocity(this);
    speed = vec3Length(velocity);
    AnimChannel* hover = airInstance != nullptr ? airInstance->Channel(kHoverChannel) : nullptr;
    AnimChannel* flight = airInstance != nullptr ? airInstance->Channel(kFlightChannel) : nullptr;
    if (hover != nullptr) {
        hover->playMode = kPlayStopAndHold;
        flight->playMode = kPlayStopAndHold;
    }

    // 7. Hover, flight and engines.
    const bool shown = IsShown();
    if (flying && !IsInactive() && owner != nullptr) {
        const bool locked = control != nullptr && control->transformLock != 0;
        if (smoothedSpeed <= owner->def.HoverParticlesMaxSpeed && !locked) {
            float height = p.z;
            int32_t surface = -1;
            CPhysObj* under = nullptr;
            // The ground under the hover only places its dust: where nothing
            // is drawn, or the craft is not, nobody sees it.
            bool found = false;
            if (shown && !sessionDrawsNothing()) {
                CSupportSegRange range(kHoverAbove, kHoverBelow);
                found = probeSupportSeg(p, &height, nullptr, static_cast<uint32_t>(supportMask), &surface, &under);
            }
            if (found && (surface < 0 || surface >= kCraftHoverLists))
                surface = kDefaultSurface;
            if (shown) {
                for (int kind = 0; kind < kCraftHoverLists; ++kind) {
                    const bool on = found && kind == surface;
                    if (on)
                        setParticleEmittersPos(hoverEmitters[kind], {p.x, p.y, height});
                    enableParticleEmitters(hoverEmitters[kind], on);
                }
            }
            if (hover != nullptr) {
                hover->weight.RampTo(1.0f, kAirBlendSeconds);
                flight->weight.RampTo(0.0f, kAirBlendSeconds);
            }
        } else {
            if (hover != nullptr) {
                flight->playMode = kPlayLooping;
                flight->weight.RampTo(1.0f, kAirBlendSeconds);
                hover->weight.RampTo(0.0f, kAirBlendSeconds);
            }
            if (shown) {
                for (CEmitterList& list : hoverEmitters)
                    enableParticleEmitters(list, false);
            }
        }
        if (shown) {
            const bool cloaked = specialActive != 0 && FormAbility() == kAbilityCloak;
            enableParticleEmitters(engineEmitters[0], !cloaked);
            if (hasSecondEngine)
                enableParticleEmitters(engineEmitters[1], !cloaked);
        }
    } else {
        for (CEmitterList& list : engineEmitters)
            enableParticleEmitters(list, false);
        for (CEmitterList& list : hoverEmitters)
            enableParticleEmitters(list, false);
    }
}
