// The offensive special abilities of a craft: the sword, the missile salvo,
// the air-to-air volley, the EMP blast, bombing, the charged shot and the
// gun spray. The dispatch (craftAbilities.cpp) calls their switch, tick and
// fire operations; this file holds what each kind does.
//
// Every tick begins with the wait timers: the leave wait after a switch-off,
// then the enter wait after a switch-on; while either runs, the kind's
// effect waits. The missiles and the bombs send their enter and exit events
// when the waits run out.
//
// Lockstep. Everything that changes the match runs on every client alike:
// the tick counter picks the missile ticks and the air-to-air and EMP
// cooldowns, the enemy search walks the player slots in order, and bombs
// fall on the accepted "BombTickLvl<level>" triggers of the craft's state
// controller, whose time blocks run on game time. The sword's "smelee"
// blows and the charged shot's "sfire" are queued words of the walking
// model's animations, advanced in the tick (varnTitanUpdate.cpp). A second
// craft (the local echo) sends no event, publishes nothing and launches
// nothing; it only keeps its timers and animations in step.
//
// Channels of the walking instance used here: 0 and 1 (and 2, 3 with the
// chained melee) are stopped when the sword comes out or goes away, 3 is
// faded out under a sword attack, 5 (the firing pose) gives way to the
// charge-up, 6 plays the sword transition, 7 the attacks, the charge-up and
// the ability poses. Channels have no flag that keeps them from blending:
// weights and fades are always applied.
//
// Main thread only.

#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/varnTitan.h"
#include "game/units/projectile.h"
#include "game/units/shotSpawners.h"
#include "game/units/splashDamage.h"

namespace {

constexpr int   kWeaponChannelA      = 0;
constexpr int   kWeaponChannelB      = 1;
constexpr int   kMeleeChannelA       = 2;
constexpr int   kTauntChannel        = 3;
constexpr int   kFiringPoseChannel   = 5;
constexpr int   kSwordChannel        = 6;
constexpr int   kAttackChannel       = 7;
constexpr int   kAttachmentChannel   = 0;
constexpr int   kChainedMelee        = 1;   // QuorvelAnimV: the melee uses channels 2 and 3 as well

constexpr int   kMissileTicks        = 20;  // one special missile every 20 ticks
constexpr int   kSecondPointTicks    = 40;  // every second one from fire point 1
constexpr int   kAirToAirTicks       = 480; // at most one volley per 8 seconds
constexpr float kEnemyCraftRange     = 40.0f;
constexpr float kEnemyCraftCone      = 0.6f;
constexpr float kAnyDirection        = -1.0f;
constexpr float kMovingThrottle      = 0.1f;
constexpr float kEmpInnerShare       = 0.8f;

constexpr float kTakeOutSpeed        = 3.0f;
constexpr float kAttachmentSpeed     = 1.0f;
constexpr float kTauntFadeSeconds    = 0.08f;
constexpr float kChargeWeight        = 3.0f;
constexpr float kChargeFadeSeconds   = 0.1f;
constexpr float kPoseWeight          = 1000.0f;

constexpr int   kMissileKindTargeted = 4;   // DamageKind Missile
constexpr int   kMissileKindFree     = 6;   // DamageKind Rocket
constexpr int   kMissileKindA2A      = 5;   // DamageKind MissileA2A
constexpr int   kDamageKindEmp       = 16;

bool isSecond(const CVarnTitan& craft) {
    return craft.control != nullptr && craft.control->isSecondCraft != 0;
}

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

Vec3 forwardAxis(const CVarnTitan& craft) {
    const Matrix4& m = craft.worldMatrix;
    return {m.m[4], m.m[5], m.m[6]};
}

// Starts the animation on the channel at a fixed weight: no ramp, no fade
// at its end. Nothing for an animation that is not there.
void playAtWeight(CModelInstance& instance, CAnimation* animation, int playMode, int channel, float weight) {
    if (animation == nullptr)
        return;
    instance.PlayAnim(animation, playMode, channel);
    AnimChannel* c = instance.Channel(channel);
    if (c == nullptr)
        return;
    c->weight.frozen = 0;
    c->weight.Start(weight, weight, 0.0f);
    c->blendOutTime = 0.0f;
}

// A definition's playback values (weight, target weight, fade seconds,
// blend-out) on a channel that has just been started.
void applyPlayback(AnimChannel& c, const Color& values) {
    c.weight.frozen = 0;
    CValueRamp::Set(c, CValueRamp{values.r, values.g, values.b, values.a});
}

// Plays a named animation once with its playback values and speed; an
// empty or missing name plays nothing.
void playOnceWithPlayback(CModelInstance& instance, const std::string& name, int channel, const Color& values,
                          float speed) {
    if (name.empty())
        return;
    CAnimation* animation = getAnimation(name.c_str());
    if (animation == nullptr)
        return;
    instance.PlayAnim(animation, kPlayOnce, channel);
    AnimChannel* c = instance.Channel(channel);
    if (c == nullptr)
        return;
    applyPlayback(*c, values);
    c->speed = speed;
}

// The channel holds an animation that has played out: a play-once one at
// its end, or a stop-and-hold one held at its end.
bool playedOut(const AnimChannel& c) {
    if (c.animation == nullptr || c.playMode == kPlayLooping)
        return false;
    return c.reverse != 0 ? c.time <= 0.0f : c.time >= c.duration;
}

void fadeOut(AnimChannel* c, float seconds) {
    if (c != nullptr)
        c->weight.RampTo(0.0f, seconds);
}

bool isChargeUp(const CVarnTitan& craft, const CAnimation* playing) {
    if (playing == nullptr)
        return false;
    for (int i = kAnimChargeStart; i <= kAnimChargeCancel; ++i)
        if (craft.anims[i] == playing)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces

void CVarnTitan::FiringStop() {
    if (control != nullptr && control->hasSecondCraft)
        return;
    if (firingEventOn == 0)
        return;
    Trigger(flying ? "AirFiringStop" : "GroundFiringStop", nullptr);
    firingEventOn = 0;
}

bool CVarnTitan::SetWeaponSpecialActive(bool /*on*/) {
    if (owner == nullptr)
        return false;
    const CVarnDef& def = owner->def;
    if (specialActive != 0) {
        specialLeaveTimer = def.LeaveSpecialModeWaitStateTimer;
    } else {
        specialEnterTimer = def.EnterSpecialModeWaitStateTimer;
        FiringStop();
    }
    return true;
}

CVarnTitan* CVarnTitan::FindEnemyCraftTarget(float range, float minCos, bool flyingOnly) const {
    if (owner == nullptr)
        return nullptr;
    const Vec3 here = Position();
    const Vec3 forward = forwardAxis(*this);
    float bestSq = range * range;
    CVarnTitan* best = nullptr;
    for (int slot = 0; slot < playerCount(); ++slot) {
        if (slot == owner->index || !playerExists(slot))
            continue;
        CPlayer* other = playerAt(slot);
        CVarnTitan* candidate = other != nullptr ? other->craft.Get() : nullptr;
        if (candidate == nullptr || other->team == owner->team || candidate->IsInactive())
            continue;
        if (flyingOnly && candidate->flying == 0)
            continue;
        const Vec3 toward = candidate->Position() - here;
        const float distSq = vec3LengthSq(toward);
        if (!(distSq < bestSq))
            continue;
        if (vec3Dot(vec3Normalized(toward), forward) < minCos)
            continue;
        bestSq = distSq;
        best = candidate;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Missiles

void CVarnTitan::FireSpecialMissile(bool secondPoint) {
    if (isSecond(*this) || owner == nullptr)
        return;
    Trigger("MissileFired", nullptr);
    CVarnTitan* target = flying ? FindEnemyCraftTarget(kEnemyCraftRange, kEnemyCraftCone, false) : nullptr;
    Vec3 muzzle = {0.0f, 0.0f, 0.0f};
    Vec3 direction = {0.0f, 0.0f, 0.0f};
    owner->GetFirePoint(this, secondPoint ? 1 : 0, muzzle, direction, kFirePointMissile);
    spawnMiniRocket(this, muzzle, direction, velocity, owner, target,
                    target != nullptr ? kMissileKindTargeted : kMissileKindFree);
}

void CVarnTitan::MissilesTick(float dt) {
    if (!TickSpecialWait(dt, "MissilesEnter", "MissilesExit") || specialActive == 0 || owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    if (!def.GndSpecialCycAnim.empty() && groundInstance != nullptr) {
        const AnimChannel& pose = *groundInstance->Channel(kAttackChannel);
        if (pose.animation != nullptr && pose.animation == anims[kAnimGndSpecialOn] && playedOut(pose))
            playAtWeight(*groundInstance, anims[kAnimGndSpecialCyc], kPlayLooping, kAttackChannel, kPoseWeight);
    }
    const int32_t now = tickNow();
    if (!isSecond(*this) && now % kMissileTicks == 0 && gameTimeRunning())
        FireSpecialMissile(now % kSecondPointTicks == 0);
    owner->SpendEnergy(this, def.MissilesFuelToLoad * dt);
}

// ---------------------------------------------------------------------------
// Air-to-air

void CVarnTitan::FireAirToAirVolley() {
    if (isSecond(*this) || owner == nullptr)
        return;
    Trigger("AirToAirMissilesFired", nullptr);
    CVarnTitan* target = FindEnemyCraftTarget(kEnemyCraftRange, kEnemyCraftCone, true);
    for (int point = 0; point < 2; ++point) {
        Vec3 muzzle = {0.0f, 0.0f, 0.0f};
        Vec3 direction = {0.0f, 0.0f, 0.0f};
        owner->GetFirePoint(this, point, muzzle, direction, kFirePointGun);
        spawnMiniRocket(this, muzzle, direction, velocity, owner, target, kMissileKindA2A);
    }
}

void CVarnTitan::AirToAirTick(float dt) {
    const bool second = isSecond(*this);
    if (TickSpecialWait(dt, nullptr, nullptr) && specialActive != 0 && !second &&
        lastAirToAirFrame + kAirToAirTicks < tickNow()) {
        FireAirToAirVolley();
        lastAirToAirFrame = tickNow();
    }
    if (!second && owner != nullptr)
        hudSetAbilityCooldown(owner->index, 0, static_cast<uint32_t>(lastAirToAirFrame), kAirToAirTicks);
}

// ---------------------------------------------------------------------------
// EMP

void CVarnTitan::FireEMP() {
    if (flying != 0 || transforming != 0 || owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    if (!isSecond(*this)) {
        Trigger("EMPFired", nullptr);
        float damage = def.EMPDamage.y;
        const float radius = def.EMPDamage.z;
        scaleDamageAfterMatch(damage, owner->team);
        applySplashDamage(Position(), damage, kEmpInnerShare * radius, radius, owner->team, false, kDamageKindEmp,
                          owner, this, 0.0f, 0);
    }
    activatedStartFrame = tickNow();
    if (groundInstance != nullptr) {
        const std::string& name = throttle > kMovingThrottle ? def.ActivatedAbilityAnimMoving
                                                             : def.ActivatedAbilityAnim;
        if (!name.empty()) {
            groundInstance->PlayAnimByName(name.c_str(), kPlayOnce, kAttackChannel);
            if (AnimChannel* c = groundInstance->Channel(kAttackChannel); c != nullptr && c->animation != nullptr)
                applyPlayback(*c, def.ActivatedAbilityAnimCfg);
        }
    }
}

int32_t CVarnTitan::EMPSpecialCooldownTicks() const {
    if (owner == nullptr)
        return 0;
    const CVarnDef& def = owner->def;
    if (activatedKind == kAbilityEMP && def.AbilityActiveSecondarySlot >= 0)
        return activatedCooldownTicks;
    // Without the activated EMP nothing else paces the blasts: the special's
    // own level does, so that it does not blast on every tick.
    const float ticks = varnAbilityScalar(def.AbilityEMPScalars, SpecialAbilityLevel()) * def.EMPCooldown * 60.0f;
    return static_cast<int32_t>(ticks);
}

void CVarnTitan::EMPTick(float dt) {
    const bool second = isSecond(*this);
    const int32_t cooldown = EMPSpecialCooldownTicks();
    if (TickSpecialWait(dt, nullptr, nullptr) && specialActive != 0 && !second &&
        activatedStartFrame + cooldown < tickNow())
        FireEMP();
    if (!second && owner != nullptr && owner->def.AbilityActiveSecondarySlot >= 0)
        hudSetAbilityCooldown(owner->index, owner->def.AbilityActiveSecondarySlot,
                              static_cast<uint32_t>(activatedStartFrame), cooldown);
}

// ---------------------------------------------------------------------------
// Bombs

void CVarnTitan::BombTick(float dt) {
    if (!TickSpecialWait(dt, "BombEnter", "BombExit") || specialActive == 0 || owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    if (!isSecond(*this)) {
        const int slot = def.AbilityAirSpecialSlot;
        const int level = slot >= 0 && slot < AbilityState::kAbilities ? owner->abilities.level[slot] : 0;
        char trigger[32];
        std::snprintf(trigger, sizeof trigger, "BombTickLvl%d", level);
        // The state controller's time block of the level's trigger sets the
        // cadence: a bomb falls only when the trigger is taken.
        if (TriggerForPlayer(trigger, owner->index, nullptr))
            DropBomb();
    }
    owner->SpendEnergy(this, def.BombFuelToLoad * dt);
}

// ---------------------------------------------------------------------------
// Gun spray

void CVarnTitan::GunSprayTick(float dt) {
    if (!TickSpecialWait(dt, nullptr, nullptr) || specialActive == 0 || owner == nullptr)
        return;
    owner->SpendEnergy(this, owner->def.GunSprayEnergyUse * dt);
}

// ---------------------------------------------------------------------------
// Charged shot

bool CVarnTitan::SetChargeShotActive(bool on) {
    if (owner == nullptr)
        return false;
    const CVarnDef& def = owner->def;
    if (on) {
        specialEnterTimer = def.EnterSpecialModeWaitStateTimer;
        FiringStop();
    } else {
        specialLeaveTimer = def.LeaveSpecialModeWaitStateTimer;
        ReleaseChargeShot();
    }
    return true;
}

void CVarnTitan::ReleaseChargeShot() {
    if (groundInstance == nullptr)
        return;
    CModelInstance& instance = *groundInstance;
    fadeOut(instance.Channel(kFiringPoseChannel), kChargeFadeSeconds);
    AnimChannel& pose = *instance.Channel(kAttackChannel);
    CAnimation* next = nullptr;
    if (pose.animation != nullptr && pose.animation == anims[kAnimChargeLoop]) {
        next = anims[kAnimChargeRelease];
    } else if (anims[kAnimChargeCancel] == nullptr) {
        // Nothing to cancel with: whatever plays ends and fades.
        pose.playMode = kPlayOnce;
        fadeOut(&pose, kChargeFadeSeconds);
        return;
    } else {
        next = anims[kAnimChargeCancel];
    }
    playAtWeight(instance, next, kPlayOnce, kAttackChannel, kChargeWeight);
}

void CVarnTitan::ChargeShotTick(float dt) {
    if (!TickSpecialWait(dt, nullptr, nullptr) || specialActive == 0 || groundInstance == nullptr)
        return;
    CModelInstance& instance = *groundInstance;
    instance.StopChannel(kFiringPoseChannel);
    const AnimChannel& pose = *instance.Channel(kAttackChannel);
    if (!isChargeUp(*this, pose.animation))
        playAtWeight(instance, anims[kAnimChargeStart], kPlayStopAndHold, kAttackChannel, kChargeWeight);
    else if (pose.playMode == kPlayStopAndHold && playedOut(pose))
        playAtWeight(instance, anims[kAnimChargeLoop], kPlayLooping, kAttackChannel, kChargeWeight);
}

void CVarnTitan::FireChargeShot() {
    if (isSecond(*this) || owner == nullptr)
        return;
    CVarnTitan* target = flying ? FindEnemyCraftTarget(kEnemyCraftRange, kAnyDirection, false) : nullptr;
    Vec3 muzzle = {0.0f, 0.0f, 0.0f};
    Vec3 direction = {0.0f, 0.0f, 0.0f};
    owner->GetFirePoint(this, 0, muzzle, direction, kFirePointGun);
    spawnChargeShot(this, muzzle, direction, velocity, owner, target);
}

// ---------------------------------------------------------------------------
// Sword

int CVarnTitan::SwordAttackDirection(float degrees) {
    if (degrees > -45.0f && degrees < 45.0f)
        return kSwordForward;
    if (degrees > 0.0f && degrees < 135.0f)
        return kSwordLeft;
    if (degrees > -135.0f && degrees < 0.0f)
        return kSwordRight;
    return kSwordBack;
}

void CVarnTitan::PlayWeaponAttachmentsAnim(const std::string& name) {
    if (groundInstance == nullptr || name.empty())
        return;
    // The weapons are attachments 1 and 2 when their models were found; a
    // sword or shield that took one of those places keeps its own animation.
    for (int weapon = 1; weapon <= 2; ++weapon) {
        if (weapon == swordAttachments[0] || weapon == swordAttachments[1])
            continue;
        groundInstance->PlayAttachmentAnim(weapon, name.c_str(), kPlayStopAndHold, kAttachmentChannel,
                                           kAttachmentSpeed);
    }
}

bool CVarnTitan::SetSwordActive(bool /*on*/) {
    if (flying != 0 || owner == nullptr)
        return false;
    const CVarnDef& def = owner->def;
    if (groundInstance == nullptr) {
        // No walking model: the timers still run as if it were drawn.
        if (specialActive != 0 && groundSpecialKind == kAbilitySword)
            specialLeaveTimer = def.LeaveSpecialModeWaitStateTimer;
        else
            specialEnterTimer = def.EnterSpecialModeWaitStateTimer;
        return true;
    }
    CModelInstance& instance = *groundInstance;
    instance.StopChannel(kWeaponChannelA);
    instance.StopChannel(kWeaponChannelB);
    if (def.QuorvelAnimV == kChainedMelee) {
        instance.StopChannel(kMeleeChannelA);
        instance.StopChannel(kTauntChannel);
    }
    instance.StopChannel(kFiringPoseChannel);
    if (instance.GetChannelAnim(kTauntChannel) != nullptr)
        fadeOut(instance.Channel(kTauntChannel), kTauntFadeSeconds);

    if (specialActive != 0 && groundSpecialKind == kAbilitySword) {
        // Putting the sword away; the models go when the leave wait is over.
        specialLeaveTimer = def.LeaveSpecialModeWaitStateTimer;
        instance.PlayAttachmentAnim(swordAttachments[0], def.SwordAttachmentAnim_PutAway.c_str(), kPlayStopAndHold,
                                    kAttachmentChannel, kAttachmentSpeed);
        instance.PlayAttachmentAnim(swordAttachments[1], def.ShieldPowerOffAnim.c_str(), kPlayStopAndHold,
                                    kAttachmentChannel, kAttachmentSpeed);
        PlayWeaponAttachmentsAnim(def.GunsExtendAnim);
        playOnceWithPlayback(instance, def.SpecialModeTransitionFromAnim, kSwordChannel,
                             def.SpecialModeTransitionFromPlaybackConfig, def.SpecialModeTransitionAnimSpeed);
        return true;
    }

    // Taking the sword out.
    specialEnterTimer = def.EnterSpecialModeWaitStateTimer;
    const std::string suffix = SkinSuffix();
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    const Vec3 one = {1.0f, 1.0f, 1.0f};
    swordAttachments[0] = static_cast<uint16_t>(
        AttachModelAtBone(def.SwordModel.c_str(), (def.SwordMaterial + suffix).c_str(), def.SwordAttachBone.c_str(),
                          zero, one, zero, 0.0f, 0));
    swordAttachments[1] = static_cast<uint16_t>(
        AttachModelAtBone(def.ShieldModel.c_str(), (def.ShieldMaterial + suffix).c_str(),
                          def.ShieldAttachBone.c_str(), zero, one, zero, 0.0f, 0));
    instance.PlayAttachmentAnim(swordAttachments[0], def.SwordAttachmentAnim_TakeOut.c_str(), kPlayStopAndHold,
                                kAttachmentChannel, kTakeOutSpeed);
    instance.PlayAttachmentAnim(swordAttachments[1], def.ShieldPowerOnAnim.c_str(), kPlayStopAndHold,
                                kAttachmentChannel, kAttachmentSpeed);
    PlayWeaponAttachmentsAnim(def.GunsRetractAnim);
    playOnceWithPlayback(instance, def.SpecialModeTransitionToAnim, kSwordChannel,
                         def.SpecialModeTransitionToPlaybackConfig, def.SpecialModeTransitionAnimSpeed);
    if (vec3IsZero(facingDirection))
        facingDirection = forwardAxis(*this);
    return true;
}

void CVarnTitan::SwordTick(float dt) {
    if (specialLeaveTimer > 0.0f) {
        specialLeaveTimer -= dt;
        if (specialLeaveTimer > 0.0f)
            return;
        specialLeaveTimer = 0.0f;
        if (groundInstance != nullptr && owner != nullptr) {
            groundInstance->RemoveAttachments(owner->def.SwordAttachBone.c_str());
            groundInstance->RemoveAttachments(owner->def.ShieldAttachBone.c_str());
        }
        swordAttachments[0] = 0;
        swordAttachments[1] = 0;
    }
    if (specialEnterTimer > 0.0f) {
        specialEnterTimer -= dt;
        if (specialEnterTimer > 0.0f)
            return;
        specialEnterTimer = 0.0f;
    }
    if (abilityCooldown > 0.0f) {
        abilityCooldown -= dt;
        if (abilityCooldown > 0.0f)
            return;
        abilityCooldown = 0.0f;
        if (groundInstance != nullptr)
            groundInstance->StopChannel(kAttackChannel);
    }
}

void CVarnTitan::SwordAttack() {
    if (abilityCooldown > 0.0f || owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    const std::string* name = &def.SwordAttackAnim_Forward;
    if (!vec3IsZero(moveDirection) && !vec3IsZero(facingDirection)) {
        float d = (vec3Heading(moveDirection) - vec3Heading(facingDirection)) * kRadToDeg;
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        const bool moving = throttle > kMovingThrottle;
        const std::string* standing = nullptr;
        const std::string* walking = nullptr;
        switch (SwordAttackDirection(d)) {
        case kSwordLeft:  standing = &def.SwordAttackAnim_Left;  walking = &def.SwordAttackAnim_LeftMoving;  break;
        case kSwordRight: standing = &def.SwordAttackAnim_Right; walking = &def.SwordAttackAnim_RightMoving; break;
        case kSwordBack:  standing = &def.SwordAttackAnim_Back;  walking = &def.SwordAttackAnim_BackMoving;  break;
        default:          standing = &def.SwordAttackAnim_Forward; walking = &def.SwordAttackAnim_ForwardMoving; break;
        }
        name = moving && !walking->empty() ? walking : standing;
    }
    if (groundInstance != nullptr) {
        CModelInstance& instance = *groundInstance;
        if (instance.GetChannelAnim(kTauntChannel) != nullptr)
            fadeOut(instance.Channel(kTauntChannel), kTauntFadeSeconds);
        playOnceWithPlayback(instance, *name, kAttackChannel, def.SwordAttackPlaybackConfig, def.SwordAttackAnimSpeed);
    }
    abilityCooldown = def.DoSpecialActionWaitStateTimer;
}
