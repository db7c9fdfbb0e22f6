// Weapon fire control: a held fire input becomes shots of the craft's gun.
//
// Each form has its own hit-scan gun. The flying gun picks its target in a
// cone in front of the craft (enemy crafts that fly, then enemy units, slot
// by slot); the walking gun follows the view direction with a physics ray.
// Both deal their damage at once, may shoot down an enemy missile, and hand
// a flying visual shot (a tracer, shotSpawners.h) to the shot-effect pool.
// GunSpray swaps the guns: a flying craft fires the walking gun and a
// walking craft the flying one. Ready Blaster guardians fire through the
// same gun code while fire is held.
//
// Lockstep. Damage, stats and every number that changes a hit (the spread
// jitter, the pull towards a struck enemy, the shoot-down roll) belong to
// the primary craft and come from the lockstep generator. The second craft
// (the local echo) runs the same code for its visual shot only, with the
// local generator, and never changes the match. The visual shot itself,
// its particles, sounds and muzzle flash, and the shot-colour rotation are
// presentation.
//
// Main thread only, inside the tick.

#include <cfloat>

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/match/gameValidation.h"
#include "game/match/matchState.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/projectile.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Stat counters of the guns.
constexpr int kStatVarnAirShotFired        = 24;
constexpr int kStatGrdAirShots             = 25;
constexpr int kStatVarnAirShotHitEnemyVarn = 26;
constexpr int kStatVarnKillMissile         = 27;
constexpr int kStatVarnGroundShotFired     = 28;
constexpr int kStatGrdGndShots             = 29;

constexpr int kDamageKindGunSpray = 10;    // a GunSpray shot; a plain gun shot is kDamageKindQuorvelShot
constexpr int kSceneryKind        = 6;

// Half-angles of the cones, in radians: the flying gun's search (27
// degrees, 36 for the locked craft), the walking gun's missile scan (24.5)
// and aim assist (8).
constexpr float kAirConeAngle        = 0.47123888f;
constexpr float kAirLockedConeAngle  = 0.62831855f;
constexpr float kGndMissileConeAngle = 0.42760566f;
constexpr float kGndAssistConeAngle  = 0.13962634f;
constexpr float kSprayAssistCos      = 0.945f;    // the walking gun fired by a flying craft

bool isSecondCraft(const CVarnTitan* craft) {
    return craft->control != nullptr && craft->control->isSecondCraft != 0;
}

// The ability kinds whose special leaves the gun working.
bool specialKeepsGun(int kind) {
    return kind == kAbilityAirToAir || kind == kAbilityShield || kind == kAbilityGunSpray;
}

// The ability cooldown or a special's enter or leave wait runs.
bool specialWaitRunning(const CVarnTitan* craft) {
    return craft->abilityCooldown > 0.0f || craft->specialEnterTimer > 0.0f || craft->specialLeaveTimer > 0.0f;
}

bool gunSprayOn(const CVarnTitan* craft) {
    return craft->specialActive != 0 && craft->FormAbility() == kAbilityGunSpray;
}

float horizontalDot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y;
}

void jitter(Vec3& v, int32_t wiggle, bool synced) {
    if (wiggle == 0)
        return;
    if (synced)
        vec3JitterSynced(v, wiggle);
    else
        vec3JitterLocal(v, wiggle);
    vec3Normalize(v);
}

// Number in 0..1 for the pull towards a struck enemy.
float pullFraction(bool synced) {
    if (synced)
        return lockstepRandomRange(0.0f, 1.0f);
    return static_cast<float>(mwcRand() & 0x7FFF) / 32767.0f;
}

// The ray of both guns skips the shooter's primary craft, crafts in the
// other form than the firing craft and mines that hold no unit.
struct SShotRayFilter {
    const CPhysObj*   shooterPrimary;
    const CVarnTitan* firing;
};

bool shotRayAccepts(CPhysObj* object, void* data) {
    const auto* filter = static_cast<const SShotRayFilter*>(data);
    if (object == filter->shooterPrimary)
        return false;
    if (object->GetKind() == kCraftKind)
        return static_cast<const CVarnTitan*>(object)->flying == filter->firing->flying;
    if (object->GetKind() == kUnitKind) {
        const CUnit* unit = static_cast<const CUnit*>(object);
        return !(unit->Category() == kUnitCategoryMine && unit->heldUnit.Get() == nullptr);
    }
    return true;
}

// A ray hit on another player's primary craft while that player flies a
// second craft shows on the second craft: the point moves by the offset
// between the two. True when it moved.
bool moveOntoShownCraft(CPhysObj* hit, Vec3& point) {
    if (hit == nullptr || hit->GetKind() != kCraftKind)
        return false;
    const CVarnTitan* struck = static_cast<const CVarnTitan*>(hit);
    CPlayer* owner = struck->owner;
    if (owner == nullptr || owner->craft != struck || owner->secondCraft == nullptr)
        return false;
    point += owner->secondCraft->Position() - struck->Position();
    return true;
}

// The last missile of the list (list order, distance does not matter) of
// another side that may be intercepted, within the range and inside the
// horizontal cone around the direction.
CProjectileMissile* findMissileToShootDown(const Vec3& from, const Vec3& direction, float rangeSq, float coneCos,
                                           int team) {
    CProjectileMissile* found = nullptr;
    for (CProjectileMissile* missile : missileList) {
        if (missile == nullptr || missile->IsDead() || missile->IsLocalOnly() || missile->interceptable == 0)
            continue;
        if (missile->GetAlliedTeam() == team)
            continue;
        Vec3 v = missile->Position() - from;
        if (vec3LengthSq(v) > rangeSq)
            continue;
        vec3Normalize(v);
        if (horizontalDot(v, direction) > coneCos)
            found = missile;
    }
    return found;
}

// Emitters of the list at the point, each moved by a local random offset
// (x and y within +-spread, z within 0..height).
void impactParticlesAt(const std::vector<uint32_t>& hashes, const Vec3& at, float spread, float height) {
    for (const uint32_t hash : hashes) {
        CParticleEmitter* emitter = createParticleEmitter(hash);
        if (emitter == nullptr)
            continue;
        const Vec3 offset = {mwcRandRange(-spread, 2.0f * spread), mwcRandRange(-spread, 2.0f * spread),
                             mwcRandRange(0.0f, height)};
        emitter->SetPosition(at + offset);
    }
}

void playImpactSound(const std::string& sounds, const Vec3& at) {
    if (!sounds.empty())
        playSound3D(getRandomSound(sounds.c_str()), at);
}

// Hands the damage of one shot to the struck object.
void dealShotDamage(CPlayer& player, CPhysObj* target, float amount, const Vec3& at, const Vec3& direction,
                    int damageKind, CUnit* guardian) {
    CDamageInfo info;
    info.vector = direction;
    target->TakeDamage(amount, &at, &info, damageKind, damageSourceOf(&player), guardian);
}

// The tracer's bursts: a guardian's own burst at scale 1, the current
// shot-colour variant's for an own shot while the player has variants, else
// the definition's.
struct SBurst {
    uint32_t hash     = 0;
    float    scale[2] = {1.0f, 1.0f};
};

SBurst shotBurst(const CPlayer& player, const CUnit* guardian, const CShotColorSlot* variant, uint32_t defHash) {
    SBurst burst;
    if (guardian != nullptr) {
        burst.hash = guardian->shotFFParticles;
        return burst;
    }
    burst.hash     = variant != nullptr ? variant->value : defHash;
    burst.scale[0] = player.def.ProjParticlesFAFScalars.x;
    burst.scale[1] = player.def.ProjParticlesFAFScalars.y;
    return burst;
}

// The tracer's trail and burst, and off it goes from the start along the
// direction.
void launchTracer(const CPlayer& player, CShotSpec& spec, const std::string& trail, uint32_t defBurst,
                  const CUnit* guardian, const CShotColorSlot* variant, const Vec3& start, const Vec3& direction,
                  float speed) {
    if (!trail.empty()) {
        spec.trailNames = &trail;
        spec.trailCount = 1;
    }
    const SBurst burst = shotBurst(player, guardian, variant, defBurst);
    spec.burstHashes = &burst.hash;
    spec.burstCount  = burst.hash != 0 ? 1 : 0;
    spec.burstScale  = burst.scale;
    spawnShotEffect(start, direction, speed, spec);
}

// The current shot-colour variant for an own shot, null for a guardian shot
// or a player without variants.
const CShotColorSlot* currentVariant(const CPlayer& player, const CUnit* guardian) {
    const CPlayerCosmetics& cosmetics = player.cosmetics;
    if (guardian != nullptr || cosmetics.shotColorCount <= 0)
        return nullptr;
    const int count = cosmetics.shotColorCount < kShotColorSlots ? cosmetics.shotColorCount : kShotColorSlots;
    const int next = cosmetics.shotColorNext >= 0 ? cosmetics.shotColorNext % count : 0;
    return &cosmetics.shotColors[next];
}

// Every second own shot moves on to the next variant.
void advanceVariant(CPlayer& player, const CCraftControl& control) {
    CPlayerCosmetics& cosmetics = player.cosmetics;
    if (cosmetics.shotColorCount <= 0 || (control.gunSide & 1) != 0)
        return;
    const int count = cosmetics.shotColorCount < kShotColorSlots ? cosmetics.shotColorCount : kShotColorSlots;
    cosmetics.shotColorNext = (cosmetics.shotColorNext + 1) % count;
}

void muzzleFlash(const std::vector<uint32_t>& hashes, const Vec3& at, const Vec3& direction) {
    for (const uint32_t hash : hashes) {
        CParticleEmitter* emitter = createParticleEmitter(hash);
        if (emitter == nullptr)
            continue;
        emitter->SetPosition(at);
        emitter->SetOffset(direction);
    }
}

float tracerLife(float distance, float speed, float lifespan) {
    return speed > 0.0f ? distance / speed : lifespan;
}

}  // namespace

// ---------------------------------------------------------------------------
// The fire step

void CPlayer::FireWeapons(CVarnTitan* from, float dt) {
    if (from == nullptr || from->control == nullptr)
        return;
    CCraftControl& ctl = *from->control;
    if (from == craft)
        invincibleTime = 0.0f;

    // Specials first.
    const int kind = from->FormAbility();
    const bool waiting = specialWaitRunning(from);
    if (from->specialActive != 0 && !specialKeepsGun(kind)) {
        if (!waiting)
            from->AbilityFire(true);
        from->SetFiringEvent(false);
        return;
    }
    if (waiting && !specialKeepsGun(kind))
        return;
    if (from->specialSpinSpeed < def.ZSpinDef_Sp_FireReq)
        return;

    const bool spray = gunSprayOn(from);
    bool paid = false;
    float rate = 0.0f;
    if (from->flying) {
        paid = TrySpendEnergy(from, def.FuelUseWhenFiringAir * dt);
        if (paid) {
            if (spray) {
                FireGroundWeapon(from, nullptr);
                rate = def.GndProjFireRate;
            } else {
                FireAirWeapon(from, nullptr);
                rate = def.AirProjFireRate;
            }
        }
    } else {
        if (!def.GndMeleeAnimation.empty()) {
            from->PlayMeleeAttack();
            ctl.fireCooldown = 0.0f;
            return;
        }
        paid = TrySpendEnergy(from, def.FuelUseWhenFiringGnd * dt);
        if (paid) {
            if (spray) {
                FireAirWeapon(from, nullptr);
                rate = def.AirProjFireRate;
            } else {
                FireGroundWeapon(from, nullptr);
                rate = def.GndProjFireRate;
            }
        }
    }
    if (!paid) {
        from->SetFiringEvent(false);
        ctl.fireCooldown = 0.0f;
        return;
    }
    // The loaded definition's rates are above 0; a zeroed one fires every
    // tick rather than dividing by it.
    ctl.fireCooldown = rate > 0.0f ? 1.0f / rate : 0.0f;
}

void CPlayer::FireGuardians(CVarnTitan* from, float dt) {
    if (from == nullptr || from->control == nullptr)
        return;
    const bool alternate = isSecondCraft(from);
    for (CObjectRef<CUnit>& ref : guardians) {
        CUnit* guardian = ref;
        if (guardian == nullptr || guardian->IsDead() || !guardian->IsBlasterGuardianReady())
            continue;
        if (!TrySpendEnergy(from, guardian->GuardianEnergyDrain * dt))
            continue;
        if (!guardian->StepGuardianCooldown(dt, alternate))
            continue;
        if (from->flying)
            FireAirWeapon(from, guardian);
        else
            FireGroundWeapon(from, guardian);
    }
}

void CPlayer::ReleaseFire(CVarnTitan* from) {
    if (from == nullptr)
        return;
    from->SetFiringEvent(false);
    const int kind = from->FormAbility();
    if (from->specialActive != 0 && !specialKeepsGun(kind) && !specialWaitRunning(from))
        from->AbilityFire(false);
    if (!from->flying && !def.GndMeleeAnimation.empty())
        from->ReleaseMelee();
}

// ---------------------------------------------------------------------------
// Damage

float CPlayer::ShotDamage(const CVarnTitan* from, bool airGun) const {
    float base = airGun ? def.AirProjDPS / def.SafeAirProjFireRate() : def.GndProjDPS / def.SafeGndProjFireRate();
    int level = 0;
    if (from != nullptr && from->PassiveAbilityLevel(kPassiveGuns, level))
        base *= varnAbilityScalar(def.AbilityGunsScalars, level);
    return ScaleDamage(base, false);
}

float CPlayer::ShotDamageAt(const CVarnTitan* from, const CUnit* guardian, bool airGun, bool gunSpray,
                            const Vec3* targetPos, int targetKind) const {
    float damage = guardian != nullptr ? guardian->GetWeaponDamage(false, airGun) : ShotDamage(from, airGun);
    if (targetKind == kOutpostKind)
        damage *= def.OutpostMultDPS;
    else if (targetKind == kFortressKind)
        damage *= def.FortMultDPS;
    else if (targetKind == kUnitKind)
        damage *= def.UnitMultDPS;
    if (gunSpray) {
        const int level = from != nullptr ? from->SpecialAbilityLevel() : 0;
        damage *= def.GunSprayDmgMult * varnAbilityScalar(def.AbilityGunSprayScalars, level);
    }
    if (guardian == nullptr && from != nullptr && targetPos != nullptr) {
        // Falloff: full damage up to n = fraction x R, then linearly down
        // to 0 at R. At or beyond R nothing is dealt, so a fraction of 1 or
        // a range of 0 never reaches the division.
        const float range = airGun ? def.AirProjSpeed * def.AirProjLifespan : def.GndProjSpeed * def.GndProjLifespan;
        const float start = (airGun ? def.AirDmgFalloffAtRange : def.GndDmgFalloffAtRange) * range;
        const float d = vec3Length(*targetPos - from->Position());
        if (!(d < range))
            return 0.0f;
        if (d > start)
            damage *= 1.0f - (d - start) / (range - start);
    }
    if (from != nullptr && from->control != nullptr && from->control->lockOnAim != 0)
        damage *= def.AutoTargetDmgMult;
    return damage;
}

// ---------------------------------------------------------------------------
// Missiles

bool CPlayer::RollMissileShootDown(const CVarnTitan* from) {
    if (from == nullptr || isSecondCraft(from))
        return false;
    float chance = (from->flying ? def.AirMissileShootDownChance : def.GndMissileShootDownChance) *
                   totalStats.missileShootDownBonus;
    int level = 0;
    if (from->PassiveAbilityLevel(kPassivePhalanx, level))
        chance *= varnAbilityScalar(def.AbilityPhalanxScalars, level);
    if (!(chance > 0.0f))
        return false;
    return lockstepRandomRange(0.0f, 1.0f) <= chance;
}

void CPlayer::ShootDownMissile(CVarnTitan* from, CProjectileMissile* missile, const Vec3* dir, CUnit* guardian) {
    if (missile == nullptr)
        return;
    const Vec3 at = missile->Position();
    playImpactSound(def.LaserImpactSounds_Air, at);
    const CShotColorSlot* variant = currentVariant(*this, guardian);
    impactParticlesAt(variant != nullptr ? variant->impactAir : def.AirProjImpactParticles, at, 0.3f, 0.2f);
    CDamageInfo info;
    if (dir != nullptr)
        info.vector = *dir;
    missile->TakeDamage(ShotDamage(from, true), &at, &info, kDamageKindQuorvelShot, damageSourceOf(this), guardian);
    AwardStat(kStatVarnKillMissile, at);
}

// ---------------------------------------------------------------------------
// The flying gun

void CPlayer::FireAirWeapon(CVarnTitan* from, CUnit* guardian) {
    if (dead || from == nullptr || from->control == nullptr)
        return;
    CCraftControl& ctl = *from->control;
    const bool own = guardian == nullptr;
    if (own)
        ctl.gunSide ^= 1;
    const bool primary = !isSecondCraft(from);
    const bool spray = !from->flying;    // a walking craft fires this gun only in GunSpray

    Vec3 muzzle, aim, flash;
    GetFirePoint(from, ctl.gunSide, muzzle, aim, &flash, kFirePointGun);
    Vec3 d = {aim.x, aim.y, aim.z * 0.1f};
    vec3Normalize(d);
    const float range = def.AirProjSpeed * def.AirProjLifespan;
    const float rangeSq = range * range;
    const float coneCos = mCos(kAirConeAngle);
    const float lockedConeCos = mCos(kAirLockedConeAngle);
    jitter(d, spray ? def.GunSprayWiggle : def.AirProjWiggle, primary);

    CVarnTitan* lockedCraft = nullptr;
    CUnit* lockedUnit = nullptr;
    if (ctl.eventValue != 0)
        lookupCraftOrUnit(static_cast<uint16_t>(ctl.eventValue), lockedCraft, lockedUnit);

    // The target: enemy crafts that fly, then the units of slots outside the
    // alliance, slot by slot.
    const Vec3 origin = from->Position();
    float best = FLT_MAX;
    CPhysObj* target = nullptr;
    CUnit* targetUnit = nullptr;
    for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
        if (slot == index)
            continue;
        if (playerExists(slot)) {
            CPlayer* other = playerAt(slot);
            CVarnTitan* enemy = other->craft;
            if (!other->dead && other->team != team && enemy != nullptr && enemy->flying) {
                Vec3 v = enemy->Position() - origin;
                float s = vec3LengthSq(v);
                if (s <= rangeSq) {
                    float cone = coneCos;
                    if (enemy == lockedCraft) {
                        s *= 0.5f;
                        cone = lockedConeCos;
                    }
                    vec3Normalize(v);
                    if (s < best && horizontalDot(v, d) > cone) {
                        target = enemy;
                        targetUnit = nullptr;
                        d = v;
                        best = s;
                    }
                }
            }
        }
        if ((allianceMask & (1u << slot)) != 0)
            continue;
        for (int list = 0; list < 2; ++list) {
            const int count = list == 0 ? unitListSize(slot) : flierListSize(slot);
            for (int i = 0; i < count; ++i) {
                CUnit* unit = list == 0 ? unitListAt(slot, i) : flierListAt(slot, i);
                if (unit == nullptr || unit->IsDead() || (unit->unitFlags & kUnitFlagCarried) != 0)
                    continue;
                Vec3 v = unit->Position() - origin;
                const float s = vec3LengthSq(v);
                if (s > rangeSq)
                    continue;
                const float w = unit == lockedUnit ? s * 0.5f : s;
                if (!(w < best))
                    continue;
                v.z = v.z < 0.0f ? 0.0f : v.z * 0.05f;
                vec3Normalize(v);
                if (horizontalDot(v, d) < coneCos)
                    continue;
                target = unit;
                targetUnit = unit;
                best = w;
                Vec3 aimAt = unit->Position();
                aimAt.z += unit->GetAimHeight();
                d = vec3Normalized(aimAt - origin);
            }
        }
    }

    const CShotColorSlot* variant = currentVariant(*this, guardian);
    if (primary) {
        if (target != nullptr) {
            const Vec3 at = target->Position();
            playImpactSound(def.LaserImpactSounds_Air, at);
            impactParticlesAt(variant != nullptr ? variant->impactAir : def.AirProjImpactParticles, at, 0.7f, 0.3f);
            const float damage = ShotDamageAt(from, guardian, true, spray, &at, target->GetKind());
            dealShotDamage(*this, target, damage, at, d, spray ? kDamageKindGunSpray : kDamageKindQuorvelShot,
                           guardian);
            AwardStatAtCraft(kStatVarnAirShotHitEnemyVarn);
        } else if (RollMissileShootDown(from)) {
            CProjectileMissile* missile = findMissileToShootDown(origin, d, rangeSq, coneCos, team);
            if (missile != nullptr)
                ShootDownMissile(from, missile, &d, guardian);
        }
        AwardStatAtCraft(own ? kStatVarnAirShotFired : kStatGrdAirShots);
    }

    if (from == GetActiveCraft()) {
        const Vec3 start = own ? muzzle : guardian->guardianPos;
        CShotSpec spec;
        Vec3 end;
        bool onUnit = false;      // the ray struck a unit
        bool struck = true;
        if (targetUnit != nullptr) {
            end = targetUnit->Position() + vec3Normalized(targetUnit->Position() - origin);
        } else {
            SShotRayFilter filter = {craft.Get(), from};
            CPhysObj* hit = physRayCastFiltered(muzzle, d, range, static_cast<uint32_t>(projectileCollideMask),
                                                shotRayAccepts, &filter, &end);
            if (hit == nullptr) {
                struck = false;
            } else {
                onUnit = hit->GetKind() == kUnitKind;
                if (moveOntoShownCraft(hit, end)) {
                    d = vec3Normalized(end - muzzle);
                    jitter(d, spray ? def.GunSprayWiggle : def.AirProjWiggle, false);
                }
            }
        }
        if (!struck) {
            spec.life = def.AirProjLifespan;
            if (variant == nullptr)
                spec.impactParticles = &def.AirProjNoImpactParticles;
        } else if (onUnit) {
            spec.life = def.AirProjLifespan;
        } else {
            spec.life = tracerLife(vec3Length(end - start), def.AirProjSpeed, def.AirProjLifespan);
            spec.impactSounds = def.LaserImpactSounds_Air.c_str();
            if (def.AirProjShotsImpactGround)
                spec.decalType = def.AirProjShotsImpactGroundDecal;
        }
        launchTracer(*this, spec, def.AirProjParticles, def.AirProjParticlesFAF, guardian, variant, start, d,
                     def.AirProjSpeed);
    }

    if (own) {
        from->SetFiringEvent(true);
        if (from->WasVisibleRecently())
            muzzleFlash(variant != nullptr ? variant->muzzleAir : def.AirProjMuzzleFlash, flash, d);
        from->PlayWeaponFireAnim(ctl.gunSide);
        advanceVariant(*this, ctl);
    }
}

// ---------------------------------------------------------------------------
// The walking gun

void CPlayer::FireGroundWeapon(CVarnTitan* from, CUnit* guardian) {
    if (dead || from == nullptr || from->control == nullptr)
        return;
    CCraftControl& ctl = *from->control;
    const bool own = guardian == nullptr;
    if (own)
        ctl.gunSide ^= 1;
    const bool primary = !isSecondCraft(from);
    const bool spray = from->flying != 0;    // a flying craft fires this gun only in GunSpray

    Vec3 origin = from->Position();
    origin.z += 1.0f;
    const float range = def.GndProjSpeed * def.GndProjLifespan;
    const float rangeSq = range * range;
    float assistCos = mCos(kGndAssistConeAngle);
    int32_t wiggle = def.GndProjWiggle;
    int damageKind = kDamageKindQuorvelShot;
    Vec3 a = ctl.viewDirection;
    Vec3 muzzle, flash;
    if (spray) {
        GetFirePoint(from, ctl.gunSide, muzzle, a, &flash, kFirePointGun);
        origin = from->Position();
        assistCos = kSprayAssistCos;
        wiggle = def.GunSprayWiggle;
        damageKind = kDamageKindGunSpray;
    } else {
        Vec3 unusedDirection;
        GetFirePoint(from, ctl.gunSide, muzzle, unusedDirection, kFirePointGun);
        flash = muzzle;
    }
    vec3Normalize(a);

    // Aim assist: the pitch towards the target, the heading kept.
    Vec3 assisted;
    if (from->FindAimTarget(assisted, origin, a, nullptr, assistCos)) {
        const Vec3 toTarget = vec3Normalized(assisted - origin);
        const float flat = mSqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
        Vec3 heading = {a.x, a.y, 0.0f};
        vec3Normalize(heading);
        if (!vec3IsZero(heading))
            a = {heading.x * flat, heading.y * flat, toTarget.z};
    }

    SShotRayFilter filter = {craft.Get(), from};
    Vec3 hitPoint;
    float hitFactor = 1.0f;
    CPhysObj* hit = physRayCastFiltered(origin, a, range, static_cast<uint32_t>(projectileCollideMask),
                                        shotRayAccepts, &filter, &hitPoint, nullptr, &hitFactor);

    CProjectileMissile* missile = nullptr;
    if (RollMissileShootDown(from))
        missile = findMissileToShootDown(from->Position(), a, rangeSq, mCos(kGndMissileConeAngle), team);

    // A struck enemy pulls the shot towards itself.
    if (hit != nullptr && hit->GetAlliedTeam() != team) {
        const Vec3 u = vec3Normalized(hitPoint - origin);
        const float c = pullFraction(primary);
        a = a + (u - a) * c;
    }
    jitter(a, wiggle, primary);
    vec3Normalize(a);

    if (primary) {
        bool miss = false;
        bool ownOutpost = false;
        const int kind = hit != nullptr ? hit->GetKind() : -1;
        if (hit == nullptr) {
            if (missile != nullptr)
                ShootDownMissile(from, missile, &a, guardian);
            else
                miss = true;
        } else if (kind == kOutpostKind) {
            // The outpost's side (its owner slot is `GetTeam`).
            const int outpostTeam = hit->GetAlliedTeam();
            if (outpostTeam == team || (outpostTeam != 0 && outpostTeam != 1)) {
                ownOutpost = miss = true;
            } else {
                const Vec3 at = hit->Position();
                dealShotDamage(*this, hit, ShotDamageAt(from, guardian, false, spray, &at, kind), hitPoint, a,
                               damageKind, guardian);
            }
        } else if (kind == kUnitKind || kind == kCraftKind) {
            const Vec3 at = hit->Position();
            dealShotDamage(*this, hit, ShotDamageAt(from, guardian, false, spray, &at, kind), hitPoint, a,
                           damageKind, guardian);
        } else if (kind == kFortressKind) {
            if (hit->GetTeam() == team) {
                miss = true;
            } else {
                const Vec3 at = hit->Position();
                const float factor = ctfMode ? 1.0f : hitFactor;
                dealShotDamage(*this, hit, ShotDamageAt(from, guardian, false, spray, &at, kind) * factor, hitPoint,
                               a, damageKind, guardian);
            }
        } else if (kind == kSceneryKind) {
            const Vec3 at = hit->Position();
            dealShotDamage(*this, hit, ShotDamageAt(from, guardian, false, spray, &at, kind), hitPoint, a,
                           damageKind, guardian);
            miss = true;
        } else {
            miss = true;
        }
        missCount = miss ? missCount + 1 : 0;
        ownOutpostHitCount = ownOutpost ? ownOutpostHitCount + 1 : 0;
        AwardStatAtCraft(own ? kStatVarnGroundShotFired : kStatGrdGndShots);
    }

    const CShotColorSlot* variant = currentVariant(*this, guardian);
    if (from == GetActiveCraft()) {
        const Vec3 start = own ? muzzle : guardian->guardianPos;
        CShotSpec spec;
        Vec3 direction = a;
        if (hit != nullptr) {
            Vec3 end = hitPoint;
            moveOntoShownCraft(hit, end);
            Vec3 back = muzzle - end;
            const float length = vec3NormalizeLen(back);
            if (length >= 1.0f)
                end += back * 0.3f;
            jitterPoint(end, 0.2f);
            direction = end - start;
            const float remaining = vec3NormalizeLen(direction);
            spec.life = tracerLife(remaining, def.GndProjSpeed, def.GndProjLifespan);
            spec.impactParticles = variant != nullptr ? &variant->impactGround : &def.GndProjImpactParticles;
        } else {
            spec.life = def.GndProjLifespan;
            spec.impactParticles = &def.GndProjNoImpactParticles;
        }
        spec.impactSounds = def.LaserImpactSounds.c_str();
        if (def.GndProjShotsImpactGround)
            spec.decalType = def.GndProjShotsImpactGroundDecal;
        launchTracer(*this, spec, def.GndProjParticles, def.GndProjParticlesFAF, guardian, variant, start, direction,
                     def.GndProjSpeed);
    }

    if (own) {
        from->SetFiringEvent(true);
        const std::vector<uint32_t>& flashes = variant != nullptr ? variant->muzzleGround : def.GndProjMuzzleFlash;
        if (from->WasVisibleRecently()) {
            if (spray) {
                muzzleFlash(flashes, flash, a);
            } else {
                CEmitterList emitters;
                spawnParticleEmittersByHash(emitters, flashes, from, 0);
                const bool odd = (ctl.gunSide & 1) != 0;
                CModelInstance* rig = from->GetModelInstance();
                ModelNode* bone =
                    rig != nullptr ? rig->FindNodeByHash(odd ? def.GndProjFireBone2 : def.GndProjFireBone1) : nullptr;
                attachParticleEmittersToNode(emitters, from, bone, odd ? def.GndProjFireOffset2 : def.GndProjFireOffset1,
                                             true, nullptr);
            }
        }
        from->PlayWeaponFireAnim(ctl.gunSide);
        advanceVariant(*this, ctl);
    }
}
