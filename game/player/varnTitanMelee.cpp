// The craft's animation operations: the walking form's melee and taunts,
// the reconstruction model of a respawning craft, and attachments.
//
// The walking instance's channels: 3 taunts, 5 the firing pose, 6 the
// sword transition, 7 attacks and ability poses. Everything here only
// starts, turns or reads channels; their times advance in the per-tick
// model update, so what the tick reads of them (the melee events, the
// reconstruction's end) is the same on every client, drawn or not.
//
// Melee, chained (`QuorvelAnimV` 1): a press with channel 7 empty starts
// the first attack; a press while attack n plays chains on to the next
// only inside its window [`GndMeleeNextTimes` n, `GndMeleeResetTimes` n)
// of channel time; the third chains back to the first; any other press is
// ignored. Looping (`QuorvelAnimV` 2): a press loops the first attack at
// `GndMeleeAnimSpeed`, the release lets it end after the current cycle.
// No attack starts while the special is on or a charge-up plays on
// channel 7.
//
// A channel's weight and fade are always applied here: channels have no
// flag that keeps them from blending.

#include <cstddef>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

constexpr int   kTauntChannel       = 3;
constexpr int   kFiringPoseChannel  = 5;
constexpr int   kSwordChannel       = 6;
constexpr int   kAttackChannel      = 7;
constexpr int   kReconstructChannel = 0;

constexpr float kAttackWeight       = 3.0f;
constexpr float kPoseFadeOutSeconds = 0.1f;   // the firing pose gives way to an attack
constexpr float kPoseFadeInSeconds  = 0.3f;   // and comes back after it
constexpr float kLoopBlendOut       = 0.1f;   // a released loop fades out over this
constexpr float kTauntMovingThrottle = 0.1f;
constexpr float kTauntStartWeight   = 0.1f;
constexpr float kTauntTargetWeight  = 80.0f;  // reached after the fade time
constexpr float kTauntFadeSeconds   = 0.3f;
constexpr float kTauntBlendOut      = 0.4f;
constexpr int   kChainedMelee       = 1;
constexpr int   kLoopingMelee       = 2;

// Plays the animation on the channel at a fixed weight: no ramp, no fade
// at its end.
void playAtWeight(CModelInstance& instance, CAnimation* animation, int playMode, int channel, float weight) {
    instance.PlayAnim(animation, playMode, channel);
    AnimChannel* c = instance.Channel(channel);
    if (c == nullptr)
        return;
    c->weight.frozen = 0;
    c->weight.Start(weight, weight, 0.0f);
    c->blendOutTime = 0.0f;
}

// The channel holds a stop-and-hold animation that has reached its end
// (its start when it plays backwards).
bool heldAtEnd(const AnimChannel& c) {
    if (c.animation == nullptr || c.playMode != kPlayStopAndHold)
        return false;
    return c.reverse != 0 ? c.time <= 0.0f : c.time >= c.duration;
}

bool timeInWindow(float time, float from, float until) {
    return time >= from && time < until;
}

}  // namespace

// ---------------------------------------------------------------------------
// Melee

namespace {

bool playsChargeUp(const CVarnTitan& craft, const CAnimation* playing) {
    if (playing == nullptr)
        return false;
    for (int i = kAnimChargeStart; i <= kAnimChargeCancel; ++i) {
        if (craft.anims[i] != nullptr && craft.anims[i] == playing)
            return true;
    }
    return false;
}

}  // namespace

void CVarnTitan::PlayMeleeAttack() {
    if (groundInstance == nullptr || owner == nullptr)
        return;
    CModelInstance& instance = *groundInstance;
    if (AnimChannel* pose = instance.Channel(kFiringPoseChannel))
        pose->weight.RampTo(0.0f, kPoseFadeOutSeconds);

    AnimChannel& attack = *instance.Channel(kAttackChannel);
    if (specialActive != 0 || playsChargeUp(*this, attack.animation))
        return;

    const CVarnDef& def = owner->def;
    CAnimation* const first = anims[kAnimGndMelee];
    if (def.QuorvelAnimV == kChainedMelee) {
        CAnimation* next = nullptr;
        const float t = attack.time;
        if (attack.animation == nullptr) {
            next = first;
        } else if (attack.animation == first) {
            if (timeInWindow(t, def.GndMeleeNextTimes.x, def.GndMeleeResetTimes.x))
                next = anims[kAnimGndMelee2];
        } else if (attack.animation == anims[kAnimGndMelee2]) {
            if (timeInWindow(t, def.GndMeleeNextTimes.y, def.GndMeleeResetTimes.y))
                next = anims[kAnimGndMelee3];
        } else if (attack.animation == anims[kAnimGndMelee3]) {
            if (timeInWindow(t, def.GndMeleeNextTimes.z, def.GndMeleeResetTimes.z))
                next = first;
        }
        if (next != nullptr)
            playAtWeight(instance, next, kPlayOnce, kAttackChannel, kAttackWeight);
    } else if (def.QuorvelAnimV == kLoopingMelee) {
        if (attack.animation == nullptr && first != nullptr) {
            playAtWeight(instance, first, kPlayLooping, kAttackChannel, kAttackWeight);
            attack.speed = def.GndMeleeAnimSpeed;
        }
    }
}

void CVarnTitan::ReleaseMelee() {
    if (groundInstance == nullptr || owner == nullptr)
        return;
    AnimChannel& attack = *groundInstance->Channel(kAttackChannel);
    if (specialActive != 0 || playsChargeUp(*this, attack.animation) || owner->def.QuorvelAnimV != kLoopingMelee ||
        attack.animation == nullptr)
        return;
    idleTime = 0.0f;
    attack.playMode = kPlayOnce;
    attack.blendOutTime = kLoopBlendOut;
    AnimChannel& pose = *groundInstance->Channel(kFiringPoseChannel);
    if (pose.weight.value != 1.0f)
        pose.weight.RampTo(1.0f, kPoseFadeInSeconds);
}

// ---------------------------------------------------------------------------
// Taunts

void CVarnTitan::PlayTaunt(int tauntIndex) {
    if (groundInstance == nullptr || owner == nullptr)
        return;
    if (flying != 0 || transforming != 0)
        return;
    if (groundSpecialKind == kAbilitySword && specialActive != 0)
        return;
    if (throttle > kTauntMovingThrottle)
        return;
    for (const int busy : {kCraftActionChannel, kSwordChannel, kAttackChannel}) {
        if (groundInstance->GetChannelAnim(busy) != nullptr)
            return;
    }
    if (control != nullptr && control->fireHeld != 0)
        return;
    const std::vector<std::string>& taunts = owner->def.Taunts;
    if (taunts.empty())
        return;
    // A command may carry any index: it is wrapped into the list.
    const int count = static_cast<int>(taunts.size());
    const int pick = count > 1 ? ((tauntIndex % count) + count) % count : 0;
    CAnimation* taunt = getAnimation(taunts[static_cast<size_t>(pick)].c_str());
    if (taunt == nullptr)
        return;
    groundInstance->PlayAnim(taunt, kPlayOnce, kTauntChannel);
    AnimChannel& c = *groundInstance->Channel(kTauntChannel);
    c.weight.frozen = 0;
    c.weight.Start(kTauntStartWeight, kTauntTargetWeight, kTauntFadeSeconds);
    c.blendOutTime = kTauntBlendOut;
}

// ---------------------------------------------------------------------------
// Reconstruction

bool CVarnTitan::IsReconstructionPlaying() const {
    if (respawnModel == nullptr || respawnInstance == nullptr)
        return false;
    const AnimChannel& c = respawnInstance->channels[kReconstructChannel];
    return c.animation != nullptr && !heldAtEnd(c);
}

void CVarnTitan::AdvanceReconstruction(float seconds) {
    if (respawnModel == nullptr || respawnInstance == nullptr)
        return;
    AnimChannel& c = respawnInstance->channels[kReconstructChannel];
    if (c.animation == nullptr || !(c.duration > 0.0f))
        return;
    float fraction = c.time / c.duration + seconds / (c.duration / c.speed);
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    c.time = c.duration * fraction;
    c.previousTime = c.time;
    c.ClearFlags();
}

bool CVarnTitan::IsReconstructionDone() const {
    if (respawnModel == nullptr || respawnInstance == nullptr)
        return true;
    // An idle channel has nothing left to show: a reconstruction animation
    // that could not be loaded must not keep the craft from coming back.
    const AnimChannel& c = respawnInstance->channels[kReconstructChannel];
    return c.animation == nullptr || heldAtEnd(c);
}

// ---------------------------------------------------------------------------
// Attachments

int CVarnTitan::AttachModelAtBone(const char* modelName, const char* materialName, const char* nodeName,
                                  const Vec3& offset, const Vec3& scale, const Vec3& rotation, float lifespan,
                                  int axisMode) {
    if (groundInstance == nullptr || nodeName == nullptr)
        return 0;
    return groundInstance->AttachModelWithMaterial(modelName, materialName, nameHash(nodeName), offset, scale,
                                                   rotation, lifespan, axisMode);
}

void CVarnTitan::AttachEmitters(std::vector<CParticleEmitter*>* added) {
    if (added == nullptr)
        return;
    for (CParticleEmitter* emitter : *added) {
        // Only an emitter that dies with the craft may keep a reference
        // into it.
        if (emitter != nullptr && (emitter->flags & kEmitterKeepToGround) != 0 && emitter->owner == this)
            emitter->groundHeight = &supportHeight;
    }
}
