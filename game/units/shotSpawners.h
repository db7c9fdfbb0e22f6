#pragma once
// Shot spawners and flying shot effects.
//
// The spawners create the projectiles (projectile.h) of every weapon: the
// craft's mini rockets, charge shot and bombs, the big bomb a craft drops,
// the spent booster pod it throws off, the units' shells and missiles and
// the artillery shells. Each one builds the projectile, sets its values
// from the craft definition or the unit record, and gives it one
// trigger-shaped body in the collision group "<side>TP" of its shooter
// (mass 1, angular damping 0.5, no gravity, primary world only, never
// colliding with the shooter). Spawners keep no state.
//
//   spawnMiniRocket      (craft, point, aim, craft velocity, owner, target,
//                        damage kind) homing and fliers only when aimed or
//                        flying; else a rocket biased a little upward that
//                        looks for a ground unit after 40% of its life
//   spawnChargeShot      (craft, point, aim, craft velocity, owner, target)
//   spawnBomb            (point, drop direction, craft velocity, owner)
//   spawnBigBomb         (point, drop direction, craft velocity, owner, the
//                        carried bomb unit)
//   spawnBoosterTrail    (craft, point, direction, craft velocity, owner,
//                        fitted booster part or null) local only: the
//                        secondary world, the local generator, no damage,
//                        never in the checksum
//   spawnUnitShot        (unit, point, direction, target, model, material,
//                        air target) a missile at a target, else a shot
//   spawnArtilleryShell  (unit, point, -, aim point, extra acceleration,
//                        launch angle) a lobbed shell under gravity 70
//
// Flying shot effects (tracers) are what the crafts' hit-scan guns show: a
// record that moves in a straight line with its trail emitters, and at the
// end of its life shows its impact (particles, one sound of its list, a
// decal where it ended below the ground). They touch no physics and no
// simulated state; their sounds and particles use the local generator.
//
//   spawnShotEffect      (start, unit direction, speed, spec) one tracer
//   shotEffectsUpdate    (dt) the tick's shot-effect step, after the
//                        projectiles: every tracer moves; spent ones show
//                        their impact and go
//   shotEffectsFree      the end of a game: every tracer goes, its trails
//                        finish
//
// Main thread only, inside the tick.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CParticleEmitter;
class CPhysObj;
class CPlayer;
class CProjectile;
class CProjectileMissile;
class CUnit;
class CVarnTitan;
class CWorldObject;
struct CUnitTypeInfo;

// What fire control hands over for one tracer.
struct CShotSpec {
    float                        life            = 0.0f;      // seconds of flight; also the bursts' lifetime
    const std::string*           trailNames      = nullptr;   // emitters travelling with the tracer
    int                          trailCount      = 0;         // at most two are used
    const uint32_t*              burstHashes     = nullptr;   // emitters fired once at the muzzle
    int                          burstCount      = 0;
    const float*                 burstScale      = nullptr;   // two factors for each burst's sizes; null: 1, 1
    float                        carried[2]      = {0.0f, 0.0f};   // fire control's own, not read here
    uint32_t                     decalType       = 0;         // left at a ground impact; 0 none
    const char*                  impactSounds    = nullptr;   // sound names, one picked at impact
    const std::vector<uint32_t>* impactParticles = nullptr;   // emitters at the impact; may be null
    Vec3                         impactPoint     = {0.0f, 0.0f, 0.0f};   // all zero: where the tracer ends
};

// One flying tracer.
struct CShotEffect {
    float                 life          = 0.0f;
    Vec3                  position      = {0.0f, 0.0f, 0.0f};
    Vec3                  velocity      = {0.0f, 0.0f, 0.0f};
    CParticleEmitter*     trailA        = nullptr;
    CParticleEmitter*     trailB        = nullptr;
    uint32_t              decalType     = 0;
    std::string           impactSounds;
    std::vector<uint32_t> impactParticles;
    Vec3                  impactPoint   = {0.0f, 0.0f, 0.0f};
};

// The projectiles.
CProjectileMissile* spawnMiniRocket(CVarnTitan* craft, const Vec3& point, const Vec3& aim, const Vec3& craftVelocity,
                                    CPlayer* owner, CPhysObj* target, int damageKind);
CProjectileMissile* spawnChargeShot(CVarnTitan* craft, const Vec3& point, const Vec3& aim, const Vec3& craftVelocity,
                                    CPlayer* owner, CPhysObj* target);
CProjectileMissile* spawnBomb(const Vec3& point, const Vec3& direction, const Vec3& craftVelocity, CPlayer* owner);
CProjectileMissile* spawnBigBomb(const Vec3& point, const Vec3& direction, const Vec3& craftVelocity, CPlayer* owner,
                                 CUnit* bomb);
CProjectileMissile* spawnBoosterTrail(CVarnTitan* craft, const Vec3& point, const Vec3& direction,
                                      const Vec3& craftVelocity, CPlayer* owner, const CUnitTypeInfo* part);
CProjectile*        spawnUnitShot(CUnit* unit, const Vec3& point, const Vec3& direction, CWorldObject* target,
                                  const char* model, const char* material, bool airTarget);
CProjectileMissile* spawnArtilleryShell(CUnit* unit, const Vec3& point, float unused, const Vec3& aimPoint,
                                        const Vec3& acceleration, float angleDegrees);
int                 bigBombEffectIndex(const CUnit* bomb);        // 13, 14 or 15

// The artillery's launch speed: the speed at which a shell fired at
// angleDegrees (10..80) lands `range` away and `drop` lower, found by
// halving steps from 500 until it lands within 0.5 (at most 100 steps).
// An aim point the speed cannot reach counts as range 0 under the root, so
// the search climbs toward a speed that reaches it.
float               artilleryLaunchSpeed(float range, float drop, float angleDegrees, int* steps = nullptr);
float               artilleryRange(float speed, float drop, float angleDegrees);

// The tracers.
void                               spawnShotEffect(const Vec3& start, const Vec3& direction, float speed,
                                                   const CShotSpec& spec);
void                               shotEffectsUpdate(float dt);
void                               shotEffectsFree();
const std::vector<CShotEffect>&    shotEffects();
