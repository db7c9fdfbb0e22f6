// Unit targeting and engagement: the target and link pointers, the engage
// step of fighting units, the Aegis' anti-missile step, the driller's hold
// scan, the retarget timer and firing one shot.
//
// The wide scan that proposes a target is targetQuery.h; turning, aiming,
// fire animations and fire points are unitAiming.cpp; the projectiles come
// from the spawners (shotSpawners.h). Everything here runs inside the
// lockstep tick: random numbers come from the lockstep generator only, and
// what is drawn (muzzle flashes, beams, sounds) never feeds back into the
// simulated state.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/frontend/hudServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/projectile.h"
#include "game/units/shotSpawners.h"
#include "game/units/targetQuery.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int   kScanIntervalTicks     = 45;     // an engaging unit scans at most this often
constexpr int   kHoldScanIntervalTicks = 240;    // a holding driller looks for a better target
constexpr float kRetargetSeconds       = 2.0f;
constexpr float kCaptureOutpostFocus   = 0.1f;   // outposts look this much nearer to capturers
constexpr float kChaseRadius           = 4.0f;
constexpr float kHoldMoveRadius        = 0.4f;
constexpr int   kStanceChannel         = 3;
constexpr float kArtilleryAngle        = 45.0f;  // without a vertical aim animation
constexpr float kLobLaunchLift         = 0.4f;   // without a "bone_rocket" node
constexpr float kAegisDamage           = 10.0f;
constexpr float kBeamLift              = 0.1f;
constexpr float kBeamPull              = 0.4f;   // each end moves this far toward the other
constexpr int16_t kBeamFrames          = 3;

bool isCarriedUnit(CPhysObj* object) {
    return object->GetKind() == kUnitKind && (static_cast<CUnit*>(object)->unitFlags & kUnitFlagCarried) != 0;
}

// A target that went away as far as fighting goes: inactive, or a unit a
// craft or another unit carries.
bool isLostTarget(CPhysObj* object) {
    return object->IsInactive() || isCarriedUnit(object);
}

bool scanDue(int32_t lastScan, int interval) {
    return static_cast<int64_t>(stepCounter) > static_cast<int64_t>(lastScan) + interval;
}

}  // namespace

// ---------------------------------------------------------------------------
// Target and link

void CUnit::SetTarget(CPhysObj* object) {
    // The watch unsubscribes from the former target's destroy notice and
    // subscribes to the new one's; a deleted target clears the field.
    target = object;
}

void CUnit::SetLinkTarget(CUnit* unit) {
    linkTarget = unit;
    if (unit != nullptr)
        unit->linkRingTimer = 1.0f;
}

void CUnit::RetargetStep(float dt) {
    retargetTimer -= dt;
    if (retargetTimer > 0.0f)
        return;
    retargetTimer += kRetargetSeconds;
    SetTarget(nullptr);
    lastScanTick = 0;
}

// ---------------------------------------------------------------------------
// Engagement

namespace {

// What the engage step and the Aegis share: the geometry toward the target.
struct SAim {
    Vec3  direction  = {0.0f, 0.0f, 0.0f};   // three-dimensional, normalised
    Vec3  flat       = {0.0f, 0.0f, 0.0f};   // ground plane, normalised
    float distance   = 0.0f;                 // ground plane
    float cosine     = 1.0f;                 // flat against the unit's ground-plane facing
};

SAim aimToward(const CUnit& unit, const CPhysObj& target) {
    SAim aim;
    const Vec3 here = unit.Position();
    const Vec3 there = target.Position();
    aim.direction = there - here;
    vec3Normalize(aim.direction);
    aim.flat = {there.x - here.x, there.y - here.y, 0.0f};
    aim.distance = vec3NormalizeLen(aim.flat);
    Vec3 forward = matRow(unit.worldMatrix, 1);
    forward.z = 0.0f;
    vec3Normalize(forward);
    aim.cosine = vec3Dot(aim.flat, forward);
    return aim;
}

// The stance animation on channel 3; a missing animation keeps the bit.
void playStance(CUnit& unit, bool engaged) {
    const bool inStance = (unit.unitFlags & kUnitFlagAttackStance) != 0;
    if (engaged == inStance)
        return;
    CAnimation* animation = engaged ? unit.AttackPrepareAnim : unit.AttackRelaxAnim;
    if (animation == nullptr || unit.modelInstance == nullptr)
        return;
    unit.modelInstance->PlayAnim(animation, engaged ? kPlayStopAndHold : kPlayOnce, kStanceChannel);
    unit.SetUnitFlag(kUnitFlagAttackStance, engaged);
}

// A new random pause before the turret wanders again, once it engages.
void holdRotation(CUnit& unit) {
    if (unit.rotationResetTimer > 0.0f)
        return;
    unit.rotationResetTimer = lockstepRandomRange(unit.RotationResetDelay, unit.RotationResetDelayRandom);
    unit.wanderTimer = 0.0f;
}

// The turret's aim toward the target; true when it points at it.
bool aimTurret(CUnit& unit, const SAim& aim, float dt) {
    if (unit.boneAimHorizontal == nullptr)
        return true;
    float yaw = 0.0f;
    float pitch = 0.0f;
    unit.AimAngles(aim.direction, aim.distance, yaw, pitch);
    unit.idleTime = 0.0f;
    return unit.TurretAim(yaw, pitch, dt, false);
}

// Sustained fire cools down while the unit does not fire.
void coolSustainedFire(CUnit& unit, float dt) {
    if (unit.ReloadTime <= 0.0f) {
        unit.sustainLoad = 0.0f;
        return;
    }
    unit.sustainLoad -= unit.SustainFireTime / unit.ReloadTime * dt;
    if (unit.sustainLoad < 0.0f) {
        unit.sustainLoad = 0.0f;
        unit.unitFlags &= ~kUnitFlagFireLocked;
    }
}

// The scan's weights and flags for the unit's weapons.
CTargetQuery engageQuery(CUnit& unit) {
    CTargetQuery query;
    query.unit = &unit;
    if (const CUnitSharedDef* shared = unit.sharedDef) {
        query.infantryWeight = shared->TgtD_Infantry;
        query.turretWeight   = shared->TgtD_Turrets;
        query.outpostWeight  = shared->TgtD_Outposts;
    }
    if (unit.order == kOrderCaptureOutpost && query.outpostWeight <= 1.0f)
        query.outpostWeight *= kCaptureOutpostFocus;
    const uint32_t flags   = unit.unitFlags;
    query.canHitGround       = (flags & kUnitFlagCanHitGround) != 0;
    query.canHitCraftAnyForm = (flags & kUnitFlagCanHitAny) != 0;
    query.canHitAir          = (flags & kUnitFlagCanHitAir) != 0;
    query.hasMissiles        = (flags & kUnitFlagMissiles) != 0;
    query.hasRegularShot     = (flags & kUnitFlagRegularShot) != 0;
    query.lob                = unit.MissileLobFire > 0.0f;
    query.considerCrafts     = true;
    query.includeMines       = false;
    return query;
}

}  // namespace

void CUnit::Engage(float dt, bool mayScan) {
    // 1. Scan while there is no target.
    bool scanned = false;
    if (target == nullptr && mayScan && scanDue(lastScanTick, kScanIntervalTicks)) {
        lastScanTick = static_cast<int32_t>(stepCounter);
        scanned = true;
        CTargetResult result;
        scanTargetsWithLOS(engageQuery(*this), result);
        if (result.target != nullptr && result.target->GetKind() == kUnitKind)
            static_cast<CUnit*>(result.target)->unitFlags |= kUnitFlagPickedThisTick;
        SetUnitFlag(kUnitFlagMissileTarget, result.useMissiles);
        SetUnitFlag(kUnitFlagScanResult, result.airTarget);
        SetTarget(result.target);
    }

    // 2. A target that went away is dropped.
    if (target != nullptr && isLostTarget(target))
        SetTarget(nullptr);

    // 3. The stance follows the scans.
    if (scanned)
        playStance(*this, target != nullptr);

    // 4. Nothing to fight: the turret wanders.
    CPhysObj* const foe = target;
    if (foe == nullptr || !mayScan) {
        IdleWander(dt);
        coolSustainedFire(*this, dt);
        return;
    }

    // 5. Engaged: the wander waits.
    holdRotation(*this);

    // 6. The craft of the player that hit the unit first is fought at any
    // range.
    bool retaliating = false;
    if (firstAttackerTimer <= 0.0f && firstAttacker >= 0 && playerExists(firstAttacker))
        retaliating = static_cast<CPhysObj*>(playerAt(firstAttacker)->craft.Get()) == foe;

    // 7. Geometry.
    const SAim aim = aimToward(*this, *foe);

    // 8. Units defending an area chase a target beyond their range, on a
    // lasso around their guard point.
    if (!retaliating && aim.distance > Range && (unitFlags & kUnitFlagOnPath) == 0 &&
        order == kOrderActiveDefense) {
        if ((unitFlags & kUnitFlagReturningToGuard) != 0) {
            MoveTo(guardPoint, kChaseRadius);
        } else if (vec3Length(Position() - guardPoint) > DefendLassoRange) {
            MoveTo(guardPoint, kChaseRadius);
            unitFlags |= kUnitFlagReturningToGuard;
        } else {
            MoveTo(foe->Position(), kChaseRadius);
        }
    }

    // 9. Aim: missiles that need no aiming leave at once.
    const bool freeMissiles =
        (unitFlags & kUnitFlagMissileTarget) != 0 && (unitFlags & kUnitFlagAimForMissiles) == 0;
    const bool aimed = freeMissiles || aimTurret(*this, aim, dt);

    // 10. The sustained-fire gate (the shot that locks still goes).
    const bool ready = aimed && AddSustainLoad(dt);

    // 11. Fire.
    if (ready) {
        if (fireCooldown > 0.0f) {
            // The alternate point fires once per cycle, `FireAltDelay`
            // seconds after the main shot.
            if (boneFirePointAlt != nullptr && FireAltDelay != 0.0f) {
                const float due = FireDelay - FireAltDelay;
                if (due > fireCooldown - dt && due <= fireCooldown && Fire(boneFirePointAlt, aim.direction))
                    PlayFireAnimation(FireAnimationAlt, aim.direction);
            }
            fireCooldown -= FireRateFactor(dt);
            return;
        }
        if (retaliating || (MinRange <= aim.distance && aim.distance <= Range)) {
            if (aim.cosine >= rangeArcCos) {
                fireCooldown = FireDelay + fireCooldown;   // the overshoot carries over
                const ModelNode* point = boneFirePoint;
                const std::vector<CAnimation*>* animations = &FireAnimation;
                if (boneFirePointAlt != nullptr && FireAltDelay == 0.0f) {
                    if (altFireToggle != 0) {
                        altFireToggle = 0;
                        point = boneFirePointAlt;
                        if (!FireAnimationAlt.empty())
                            animations = &FireAnimationAlt;
                    } else {
                        altFireToggle = 1;
                    }
                }
                if (Fire(point, aim.direction))
                    PlayFireAnimation(*animations, aim.direction);
                return;
            }
            TurnToward(vec3HeadingDegrees(aim.flat), dt);
        }
        // Out of range, too near, or outside the arc: let go; a later scan
        // may take it again.
        SetTarget(nullptr);
    }

    // 12. No shot this tick: sustained fire cools down.
    coolSustainedFire(*this, dt);
}

void CUnit::EngageMissiles(float dt) {
    // 1. Without a target, the first enemy missile in reach, in list order.
    if (target == nullptr) {
        const Vec3 here = Position();
        for (CProjectileMissile* missile : missileList) {
            if (missile == nullptr || missile->IsDead() || missile->GetAlliedTeam() == alliedTeamID ||
                missile->IsSecondary() || !missile->IsInterceptable())
                continue;
            if (vec3LengthSq(missile->Position() - here) < rangeSq) {
                SetTarget(missile);
                break;
            }
        }
        playStance(*this, target != nullptr);
    }

    CPhysObj* const missile = target;
    if (missile == nullptr) {
        // 3. Nothing to shoot down.
        IdleWanderAegis(dt);
        coolSustainedFire(*this, dt);
        return;
    }

    // 2. Aim (missiles always need it), the gate, the cooldown, fire.
    holdRotation(*this);
    const SAim aim = aimToward(*this, *missile);
    const bool ready = aimTurret(*this, aim, dt) && AddSustainLoad(dt);
    if (ready) {
        if (fireCooldown > 0.0f) {
            fireCooldown -= FireRateFactor(dt);
            return;
        }
        if (MinRange <= aim.distance && aim.distance <= Range) {
            if (aim.cosine >= rangeArcCos) {
                fireCooldown = FireDelay + fireCooldown;
                if (Fire(boneFirePoint, aim.direction))
                    PlayFireAnimation(FireAnimation, aim.direction);
                return;
            }
            TurnToward(vec3HeadingDegrees(aim.flat), dt);
        }
        SetTarget(nullptr);
    }
    coolSustainedFire(*this, dt);
}

void CUnit::HoldScan(float) {
    // 1. A target is kept for 240 ticks before a new look; none: look now.
    if (target == nullptr || scanDue(lastScanTick, kHoldScanIntervalTicks)) {
        lastScanTick = static_cast<int32_t>(stepCounter);
        CTargetQuery query;
        query.unit = this;
        if (sharedDef != nullptr) {
            query.infantryWeight = sharedDef->TgtD_Infantry;
            query.turretWeight   = sharedDef->TgtD_Turrets;
            query.outpostWeight  = sharedDef->TgtD_Outposts;
            if (order == kOrderCaptureOutpost)
                query.outpostWeight *= sharedDef->TgtD_OutpostFocused;
        }
        query.canHitGround   = (unitFlags & kUnitFlagCanHitGround) != 0;
        query.hasRegularShot = (unitFlags & kUnitFlagRegularShot) != 0;
        query.includeMines   = (unitFlags2 & kUnitFlag2Steamroller) != 0;
        CTargetResult result;
        scanTargetsWithLOS(query, result);
        SetTarget(result.target);
    }

    // 2. Drive onto it.
    CPhysObj* const foe = target;
    if (foe == nullptr)
        return;
    if (isLostTarget(foe)) {
        SetTarget(nullptr);
        return;
    }
    MoveTo(foe->Position(), kHoldMoveRadius);
}

// ---------------------------------------------------------------------------
// One shot

bool CUnit::Fire(const ModelNode* firePoint, const Vec3& aimDirection) {
    CPhysObj* const foe = target;
    const bool missiles = (unitFlags & kUnitFlagMissileTarget) != 0;
    Vec3 direction = aimDirection;

    // 1. Leading a moving target.
    if (ShotAimLeadingEffectiveness != 0.0f && foe != nullptr && foe->bodies[0] != nullptr && ShotSpeed != 0.0f) {
        const float distance = vec3Length(foe->Position() - Position());
        direction = direction + foe->GetVelocity() * (distance / ShotSpeed * ShotAimLeadingEffectiveness);
        vec3Normalize(direction);
    }
    // 2. Wiggle.
    if (ShotAimWiggle != 0) {
        vec3JitterSynced(direction, ShotAimWiggle);
        vec3Normalize(direction);
    }
    // 3. Damage dealt to fortresses is kept for the stats.
    if (foe != nullptr && foe->GetKind() == kFortressKind)
        fortDamageDealt += GetWeaponDamage(missiles, false);

    // 4. Where it leaves from.
    Vec3 point;
    if (missiles && MissileLobFire > 0.0f) {
        static const uint32_t kRocketBone = nameHash("bone_rocket");
        const ModelNode* bone = modelInstance != nullptr ? modelInstance->FindNode(kRocketBone) : nullptr;
        if (bone != nullptr) {
            point = vec3TransformPoint(matRow(bone->world, 3), worldMatrix);
        } else {
            point = Position();
            point.z += kLobLaunchLift;
        }
        if (CParticleEmitter* puff = createParticleEmitterByName("LaunchPuff"))
            puff->SetPosition(point);
    } else {
        FirePoint(point, firePoint);
    }

    // 5. The shot's power, its looks.
    std::string model;
    std::string material;
    float cost = 0.0f;
    if (sharedDef != nullptr) {
        model    = missiles ? sharedDef->MissileModel : sharedDef->ShotModel;
        material = missiles ? sharedDef->MissileMaterial : sharedDef->ShotMaterial;
        cost     = missiles ? sharedDef->MissilePowerCost : sharedDef->ShotPowerCost;
    }
    if (!CanPayShotPower(cost))
        return false;
    powerSpent += cost;
    if (missiles && sharedDef != nullptr)
        point.z += sharedDef->MissileSpawnZOffset;
    if (!material.empty()) {
        std::string color;
        teamColorFor(color, TeamID, true);
        material += color;
    }

    // 6. The sound.
    const uint32_t sound = missiles ? missileFireSound : shotFireSound;
    if (sound != 0) {
        if (const SoundRef* ref = findSoundByHash(sound))
            playSound3D(ref, Position());
    }

    // 7. The weapon.
    CProjectile* shot = nullptr;
    if (UnitSpecial == kUnitSpecialArtillery) {
        const Vec3 aimPoint = foe != nullptr ? foe->Position() : point + direction;
        Vec3 drift;
        ArtilleryDrift(aimPoint, drift);
        shot = spawnArtilleryShell(this, point, 0.0f, aimPoint, drift,
                                   AimVerticalAnim != nullptr ? aimPitch : kArtilleryAngle);
    } else if (UnitSpecial == kUnitSpecialAegis) {
        // No projectile: a roll decides the hit.
        if (foe != nullptr) {
            const Vec3 at = foe->Position();
            if (lockstepRandomRange(0.0f, 1.0f) <= ShotChanceRoll)
                foe->TakeDamage(kAegisDamage, &at, nullptr, kDamageKindQuorvelShot, nullptr, this);
            if (WasVisibleRecently() || foe->WasVisibleRecently()) {
                Vec3 from = point;
                Vec3 to = at;
                from.z += kBeamLift;
                to.z += kBeamLift;
                Vec3 along = to - from;
                vec3Normalize(along);
                beamFrom = from + along * kBeamPull;
                beamTo = to - along * kBeamPull;
                beamFrames = kBeamFrames;
            }
        }
        return true;
    } else {
        CWorldObject* homing = nullptr;
        if (missiles && foe != nullptr && foe->IsModelObject())
            homing = static_cast<CWorldObject*>(foe);
        shot = spawnUnitShot(this, point, direction, homing, model.c_str(), material.c_str(),
                             (unitFlags & kUnitFlagScanResult) != 0);
    }

    // 8. What a watching player sees.
    if (WasVisibleRecently()) {
        if (CParticleEmitter* flash = shotMuzzleFlash != 0 ? createParticleEmitter(shotMuzzleFlash) : nullptr)
            flash->SetPosition(point);
        if (!missiles && shot != nullptr && shotFFParticles != 0) {
            if (CParticleEmitter* trail = createParticleEmitter(shotFFParticles)) {
                trail->SetPosition(point);
                trail->SetOwner(shot);
            }
        }
    }
    // 9. The unit's controller hears of the shot, on every client alike; its
    // lines only show (smoke at the weapon's nodes).
    Trigger("Fired", nullptr);
    return true;
}
