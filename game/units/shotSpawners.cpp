/*
 * Builds and launches the projectiles fired by crafts and units, and works out the launch speed
 * for artillery. Each spawner checks its inputs, creates the projectile, fills in looks, damage
 * and sides, and describes a CShotBody that giveBody turns into the physics body; the two kinds of
 * bomb share dropBomb for that last part. A required pointer that is null ends a spawner with a
 * null result before anything is created. The artillery shell takes its speed from
 * artilleryLaunchSpeed, which calls artilleryRange again and again until the predicted landing
 * distance fits.
 */
#include "game/units/shotSpawners.h"

#include <cstdio>
#include <string>

#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/player/player.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "game/units/projEffects.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float kArtilleryStartSpeed = 500.0f;
constexpr float kArtilleryTolerance  = 0.5f;
constexpr int   kArtilleryMaxSteps   = 100;

constexpr float kArtilleryLife       = 10.0f;
constexpr float kArtilleryMinAngle   = 10.0f;
constexpr float kArtilleryMaxAngle   = 80.0f;
constexpr float kRocketUpwardBias    = 0.08f;
constexpr float kRocketSearchShare   = 0.4f;     // of its life before a rocket looks for a target
constexpr float kBigBombDamage       = 10.0f;
constexpr float kBoosterLife         = 1.0f;
constexpr float kBoosterSpeed        = 16.0f;
constexpr float kBoosterVelPass      = 0.4f;
constexpr int   kBoosterWiggle       = 1400;

// The body every spawner gives its projectile.
struct CShotBody {
    std::string shape;
    Matrix4     transform;
    Vec3        velocity      = {0.0f, 0.0f, 0.0f};
    // Stays 0 except for the units' plain shots, which take it from ShotLinearDamp.
    float       linearDamping = 0.0f;
};

Matrix4 placedAt(const Vec3& point) {
    return matTranslation(point);
}

// One trigger shape in the shooter side's projectile group ("<side>TP"),
// never colliding with the shooter; local-only projectiles in the
// secondary world only.
void giveBody(CProjectile* projectile, const CShotBody& body, int side, CPhysObj* shooter) {
    // The choice was made when the projectile was constructed; exactly one of the two worlds below
    // is switched on from it.
    const bool local = projectile->IsLocalOnly();
    CPhysBodyDesc desc;
    desc.AddShape(body.shape.c_str(), {1.0f, 1.0f, 1.0f});
    desc.transform        = body.transform;
    desc.mass             = 1.0f;
    desc.angularDamping   = 0.5f;
    desc.linearDamping    = body.linearDamping;
    // The velocity goes in with the description, so callers must have finished the body's velocity
    // before they call this function.
    desc.initialVelocity  = body.velocity;
    desc.noGravity        = 1;
    desc.neverSleep       = 0;
    desc.kinematic        = 0;
    desc.inPrimaryWorld   = local ? 0 : 1;
    desc.inSecondaryWorld = local ? 1 : 0;
    // Room for a side of up to five characters plus "TP" and the terminator. Side 1 gives "1TP"; a
    // projectile without an owner has side -1 and gives "-1TP".
    char group[8];
    std::snprintf(group, sizeof group, "%dTP", side);
    desc.group = physGroupIndexByName(group);
    physCreateBodies(desc, projectile);
    // The shooter can be null, as craftOf returns null for a missing owner or craft; the
    // projectile then simply has no collision exception.
    if (shooter != nullptr)
        physIgnoreCollisionsWith(projectile, shooter);
    projectile->RegisterPhysicsSync();
}

// Model and material only when both are named.
void setLooks(CProjectile* projectile, const std::string& model, const std::string& material) {
    // With either name empty the projectile keeps the looks it already has. spawnUnitShot relies
    // on this when it turns null names into empty strings.
    if (model.empty() || material.empty())
        return;
    projectile->model    = getModelByString(model);
    projectile->material = getMaterial(material.c_str());
}

void setSides(CProjectile* projectile, int slot, int side) {
    // Both arguments are plain ints, so swapping them would compile unnoticed: the slot goes to
    // teamID, the side that allies share goes to alliedTeamID.
    projectile->teamID       = slot;
    projectile->alliedTeamID = side;
}

std::string teamColor(const CPlayer* owner) {
    // Stays empty without an owner, so a material name built from it ends at its prefix.
    std::string color;
    if (owner != nullptr)
        owner->TeamColor(color);
    return color;
}

// "Trigger Sphere %f" or "Trigger Capsule %f %f", six decimals.
std::string shapeText(const char* format, float a, float b = 0.0f) {
    // Both numbers are handed over even for a sphere; printf-style formatting ignores surplus
    // arguments. A sphere of 0.5 becomes "Trigger Sphere 0.500000".
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(a), static_cast<double>(b));
    return text;
}

// The bomb's start: the drop direction at the bomb speed, jittered, plus
// the craft's share.
Vec3 bombVelocity(const CVarnDef& def, const Vec3& direction, const Vec3& craftVelocity) {
    // The jitter is applied before the craft's share is added, so it changes only the bomb's own
    // speed. With BombVelocity 30, BombVelPass 0.5 and a craft moving at 20 along the drop
    // direction, the bomb starts at 30 + 10 = 40, give or take the jitter.
    Vec3 velocity = direction * def.BombVelocity;
    vec3JitterSynced(velocity, def.BombWiggle);
    return velocity + craftVelocity * def.BombVelPass;
}

int sideOf(const CPlayer* owner) {
    // -1 marks "no owner" here and in slotOf. It is passed on as an ordinary value, both to
    // setSides and into the collision group name.
    return owner != nullptr ? owner->team : -1;
}

int slotOf(const CPlayer* owner) {
    return owner != nullptr ? owner->index : -1;
}

CPhysObj* craftOf(const CPlayer* owner) {
    return owner != nullptr ? owner->craft.Get() : nullptr;
}

// What a bomb and a big bomb share: no steering, dropped at the bomb speed,
// no direct damage on a flying craft, a decal on the ground.
void dropBomb(CProjectileMissile* bomb, const Vec3& point, const Vec3& direction, const Vec3& craftVelocity,
              CPlayer* owner) {
    // The owner is used without a check, so callers must have ruled out null. They also set
    // damage, splash and decal type themselves, before calling, because the bomb is launched at
    // the end of this function.
    const CVarnDef& def = owner->def;
    bomb->SetTarget(nullptr);
    bomb->wiggle          = 0;
    bomb->interceptable   = 1;
    // The reference speed is the drop speed alone, without the jitter or the craft's share that
    // the real velocity includes.
    bomb->fullDamageSpeed = def.BombVelocity;
    bomb->slowDamageLoss  = 0.0f;
    bomb->fortReduced     = 1;
    bomb->flyingCraftMult = 0.0f;
    bomb->decalOnGround   = 1;
    setSides(bomb, slotOf(owner), sideOf(owner));

    CShotBody body;
    body.shape     = "Trigger Sphere 0.4";
    body.transform = placedAt(point);
    body.velocity  = bombVelocity(def, direction, craftVelocity);
    giveBody(bomb, body, owner->team, craftOf(owner));
}

}  // namespace

// ---------------------------------------------------------------- the craft's weapons

CProjectileMissile* spawnMiniRocket(CVarnTitan* craft, const Vec3& point, const Vec3& aim, const Vec3& craftVelocity,
                                    CPlayer* owner, CPhysObj* target, int damageKind) {
    if (craft == nullptr || owner == nullptr)
        return nullptr;
    const CVarnDef& def = owner->def;
    const int level = craft->SpecialAbilityLevel();
    // A flying craft fires with the homing values even when it has no target. A craft on the
    // ground does so only with a target.
    const bool homing = target != nullptr || craft->IsFlying();
    Vec3 direction = aim;
    float speed = 0.0f;
    float baseDamage = 0.0f;
    if (homing) {
        speed      = def.MissilesHomingVelocity;
        baseDamage = varnAbilityScalar(def.AbilityMissilesScalars, level) * def.MissilesHomingDamage;
    } else {
        // A level aim of (1, 0, 0) becomes (1, 0, 0.08), about 4.6 degrees upward. Normalizing
        // afterwards keeps the bias from also raising the speed. The homing branch uses the aim as
        // given, so callers should pass a unit vector.
        direction.z += kRocketUpwardBias;
        vec3Normalize(direction);
        speed      = def.MissilesVelocity;
        baseDamage = varnAbilityScalar(def.AbilityRocketsScalars, level) * def.MissilesDamage;
    }
    // Scaled before it is used as both launch speed and fullDamageSpeed, so the two stay in step.
    // The craft's share, added later, is not scaled.
    speed *= owner->totalStats.MissileSpeedMod;

    auto* rocket = new CProjectileMissile(def.MissilesLifespan, owner, nullptr, point, false);
    setLooks(rocket, "effects/RocketMini.amf", "mat_Booster" + craft->SkinSuffix());
    // Chosen by flight alone, not by homing: a grounded craft with a target fires a homing rocket
    // that wears the ground effects.
    const std::vector<uint32_t>& effects = craft->IsFlying() ? def.MissilesAirPfx : def.MissilesGndPfx;
    rocket->AttachEmittersByHash(effects, owner->cosmetics.missileEffect[0], owner->cosmetics.missileEffect[1],
                                 point);
    rocket->SetTarget(target);
    rocket->wiggle          = def.MissilesWiggle;
    rocket->effectIndex     = kProjEffectQuorvelMissle;
    rocket->damage          = owner->ScaleDamage(baseDamage, true);
    rocket->fullDamageSpeed = speed;
    rocket->slowDamageLoss  = 0.0f;
    rocket->fortReduced     = 1;
    rocket->shotKind        = damageKind;
    rocket->aaOnly          = homing ? 1 : 0;
    // Only the unguided rocket gets this delay; with a lifespan of 2 seconds it is 0.8 seconds. A
    // homing rocket keeps the timer its constructor gave it.
    if (!homing)
        rocket->retargetTimer = kRocketSearchShare * def.MissilesLifespan;
    setSides(rocket, craft->GetTeam(), owner->team);

    CShotBody body;
    body.shape     = "Trigger Sphere 0.6";
    body.transform = placedAt(point);
    body.velocity  = direction * speed + craftVelocity * def.MissilesVelPass;
    giveBody(rocket, body, owner->team, craft);
    return rocket;
}

CProjectileMissile* spawnChargeShot(CVarnTitan* craft, const Vec3& point, const Vec3& aim, const Vec3& craftVelocity,
                                    CPlayer* owner, CPhysObj* target) {
    if (craft == nullptr || owner == nullptr)
        return nullptr;
    const CVarnDef& def = owner->def;
    // The range bonus lengthens the life and leaves the speed alone: 2 seconds with a bonus of 1.5
    // become 3 seconds, which carries the shot half as far again.
    const float life  = def.ChargeUpShotLifespan * owner->totalStats.chargeShotRangeBonus;
    const float speed = def.ChargeUpShotVelocity;
    const float baseDamage = varnAbilityScalar(def.AbilityChargeUpShotScalars, craft->SpecialAbilityLevel()) *
                             def.ChargeUpShotDamage * owner->totalStats.chargeShotDamageBonus;

    // No model: the emitter below is what shows it.
    auto* shot = new CProjectileMissile(life, owner, nullptr, point, false);
    shot->SetTarget(target);
    shot->wiggle          = 0;
    shot->interceptable   = 0;
    shot->effectIndex     = kProjEffectQuorvelMissle;
    shot->damage          = owner->ScaleDamage(baseDamage, true);
    shot->fullDamageSpeed = speed;
    shot->slowDamageLoss  = 0.0f;
    shot->fortReduced     = 1;
    // The same shot counts as a missile or as a rocket for damage purposes, depending only on
    // whether it was given a target.
    shot->shotKind        = target != nullptr ? kDamageKindMissile : kDamageKindRocket;
    setSides(shot, craft->GetTeam(), owner->team);

    CShotBody body;
    body.shape     = "Trigger Sphere 0.75";
    body.transform = placedAt(point);
    body.velocity  = aim * speed + craftVelocity * def.ChargeUpShotVelPass;
    giveBody(shot, body, owner->team, craft);

    CParticleEmitter* glow = createParticleEmitter(def.GndProjParticlesFAF);
    // The emitter may fail to be created; the shot is then returned all the same, with its body
    // and damage intact.
    if (glow != nullptr) {
        glow->SetPosition(point);
        glow->SetOffset(aim);
        glow->SetOwner(shot);
    }
    return shot;
}

CProjectileMissile* spawnBomb(const Vec3& point, const Vec3& direction, const Vec3& craftVelocity, CPlayer* owner) {
    if (owner == nullptr)
        return nullptr;
    const CVarnDef& def = owner->def;
    auto* bomb = new CProjectileMissile(def.BombLifespan, owner, nullptr, point, false);
    // Model and material fall back separately, so a definition may name just one of them. Only the
    // fallback material carries the team color.
    setLooks(bomb, def.BombModel.empty() ? std::string("effects/Bomb.amf") : def.BombModel,
             def.BombMaterial.empty() ? "mat_Booster" + teamColor(owner) : def.BombMaterial);
    bomb->effectIndex     = kProjEffectQuorvelBomb;
    // BombDamage packs three values: x is the direct damage, y the splash damage and z the splash
    // radius. The owner's scaling applies to the two damages, not to the radius.
    bomb->damage          = owner->ScaleDamage(def.BombDamage.x, true);
    bomb->splashDamage    = owner->ScaleDamage(def.BombDamage.y, true);
    bomb->splashRadius    = def.BombDamage.z;
    bomb->shotKind        = kDamageKindBomb;
    bomb->decalType       = defaultBlastDecalType();
    dropBomb(bomb, point, direction, craftVelocity, owner);
    return bomb;
}

int bigBombEffectIndex(const CUnit* bomb) {
    const std::string* skin = bomb != nullptr && bomb->typeInfo != nullptr ? &bomb->typeInfo->specialSkin : nullptr;
    if (skin == nullptr || skin->empty())
        return kProjEffectQuorvelUnitBomb;
    // Only the first letter counts, and it must be a capital. A skin with another initial gets the
    // same effect as no skin at all.
    if ((*skin)[0] == 'J')
        return kProjEffectUnitBombJuly4th;
    if ((*skin)[0] == 'H')
        return kProjEffectUnitBombHalloween;
    return kProjEffectQuorvelUnitBomb;
}

CProjectileMissile* spawnBigBomb(const Vec3& point, const Vec3& direction, const Vec3& craftVelocity, CPlayer* owner,
                                 CUnit* unit) {
    if (owner == nullptr || unit == nullptr)
        return nullptr;
    const CVarnDef& def = owner->def;
    const int effect = bigBombEffectIndex(unit);
    const std::string skin = unit->typeInfo != nullptr ? unit->typeInfo->specialSkin : std::string();

    auto* bomb = new CProjectileMissile(def.BombLifespan, owner, nullptr, point, false);
    if (!skin.empty())
        setLooks(bomb, "effects/BombBig" + skin + ".amf", "mat_Booster" + skin);
    else
        setLooks(bomb, "effects/BombBig.amf", "mat_Booster" + teamColor(owner));
    bomb->effectIndex     = effect;
    // The direct hit is a flat value that ignores the owner's damage scaling; the blast's strength
    // and radius come from the carried unit, which is only read here.
    bomb->damage          = kBigBombDamage;
    bomb->splashDamage    = unit->GetWeaponDamage(false, false);
    bomb->splashRadius    = unit->RangeBlast;
    bomb->shotKind        = kDamageKindUnitBomb;
    // An effect whose decal is 0 has none of its own, so the default blast decal stands in.
    const uint32_t decal  = projEffectAt(effect).decal;
    bomb->decalType       = decal != 0 ? decal : defaultBlastDecalType();
    dropBomb(bomb, point, direction, craftVelocity, owner);
    return bomb;
}

CProjectileMissile* spawnBoosterTrail(CVarnTitan* craft, const Vec3& point, const Vec3& direction,
                                      const Vec3& craftVelocity, CPlayer*, const CUnitTypeInfo* part) {
    if (craft == nullptr)
        return nullptr;
    // The owner comes from the craft and the unnamed parameter is ignored. It may be null, which
    // is why the code below goes through sideOf and checks before reading the definition.
    CPlayer* owner = craft->owner;
    // Static because its address is passed to the projectile; the list stays valid after this
    // function returns.
    static const std::vector<std::string> kTrails = {"BoosterTrails", "FireTrailBooster"};
    auto* pod = new CProjectileMissile(kBoosterLife, owner, &kTrails, point, true);
    const std::string skin = part != nullptr ? part->specialSkin : std::string();
    if (!skin.empty()) {
        setLooks(pod, "units/Booster" + skin + "/Booster" + skin + ".amf", "mat_Booster" + skin);
    } else {
        std::string material = "mat_Booster" + craft->SkinSuffix();
        // The color goes after the skin suffix, so the material name reads prefix, suffix, color
        // in that order.
        if (owner != nullptr && owner->def.BoosterMaterialSkinTC)
            material += teamColor(owner);
        setLooks(pod, "units/Booster/Booster.amf", material);
    }
    pod->SetTarget(nullptr);
    pod->wiggle          = kBoosterWiggle;
    pod->interceptable   = 0;
    pod->effectIndex     = kProjEffectQuorvelMissle;
    pod->damage          = 0.0f;
    pod->fullDamageSpeed = kBoosterSpeed;
    pod->slowDamageLoss  = 0.0f;
    pod->fortReduced     = 1;
    pod->shotKind        = kDamageKindRocket;
    setSides(pod, craft->GetTeam(), sideOf(owner));

    CShotBody body;
    body.shape     = "Trigger Sphere 0.6";
    body.transform = placedAt(point);
    // With the craft moving at 50 in the throw direction, the pod starts at 16 + 0.4 * 50 = 36.
    body.velocity  = direction * kBoosterSpeed + craftVelocity * kBoosterVelPass;
    giveBody(pod, body, sideOf(owner), craft);
    return pod;
}

// ---------------------------------------------------------------- the units' weapons

CProjectile* spawnUnitShot(CUnit* unit, const Vec3& point, const Vec3& direction, CWorldObject* target,
                           const char* model, const char* material, bool airTarget) {
    if (unit == nullptr || unit->sharedDef == nullptr)
        return nullptr;
    const CUnitSharedDef& shared = *unit->sharedDef;
    // The target's presence alone picks the missile branch and its speed. Whether the missile then
    // follows that target is decided separately, by the homing flag below.
    const bool missile = target != nullptr;
    const float speed = missile ? unit->MissileSpeed : unit->ShotSpeed;

    CProjectile* shot = nullptr;
    if (missile) {
        // MissileLobFire is both the switch and the lob time. A lobbed missile gets no emitters
        // from the constructor; the names go into trailParticles instead.
        const bool lob = unit->MissileLobFire > 0.0f;
        auto* rocket = new CProjectileMissile(unit->MissileLifespan, nullptr, lob ? nullptr : &shared.MissileParticles,
                                              point, false);
        if (lob) {
            rocket->lobTime        = unit->MissileLobFire;
            rocket->lobHeight      = unit->MissileLobHeight;
            rocket->trailParticles = shared.MissileParticles;
        }
        if ((unit->unitFlags & kUnitFlagMissileHoming) != 0)
            rocket->SetTarget(target);
        rocket->wiggle       = unit->MissileWiggle;
        rocket->missileSpeed = unit->MissileSpeed;
        rocket->shotKind     = kDamageKindUnitMissile;
        rocket->slowDamageLoss = 0.0f;
        rocket->damage       = unit->GetWeaponDamage(true, airTarget);
        rocket->effectIndex  = unit->MissileProjEffects;
        rocket->canDamageFort = (unit->unitFlags & kUnitFlagMissileCanDmgFort) != 0 ? 1 : 0;
        shot = rocket;
    } else {
        shot = new CProjectile(unit->ShotLifespan, nullptr, &shared.ShotParticles, point, false);
        shot->SetDodgeable(shared.ShotDodgeable);
        shot->aaOnly         = shared.ShotIsAAOnly ? 1 : 0;
        shot->slowDamageLoss = unit->ShotDamageVelocityInfluence;
        shot->damage         = unit->GetWeaponDamage(false, airTarget);
        shot->effectIndex    = unit->ShotProjEffects;
        // The fortress permission for shots sits in unitFlags2, while the one for missiles sits in
        // unitFlags.
        shot->canDamageFort  = (unit->unitFlags2 & kUnitFlag2ShotCanDmgFort) != 0 ? 1 : 0;
    }
    setLooks(shot, model != nullptr ? model : "", material != nullptr ? material : "");
    shot->SetShooter(unit);
    shot->fullDamageSpeed = speed;
    setSides(shot, unit->TeamID, unit->alliedTeamID);

    CShotBody body;
    // A positive y selects a capsule, otherwise x alone sizes a sphere. Missiles use ShotSize as
    // well.
    body.shape = unit->ShotSize.y > 0.0f ? shapeText("Trigger Capsule %f %f", unit->ShotSize.x, unit->ShotSize.y)
                                         : shapeText("Trigger Sphere %f", unit->ShotSize.x);
    // The shot's frame: its second axis along the flight.
    Vec3 first = vec3Cross(direction, {0.0f, 0.0f, 1.0f});
    vec3Normalize(first);
    Vec3 third = vec3Cross(first, direction);
    vec3Normalize(third);
    Matrix4& m = body.transform;
    // The identity supplies the elements not written below; 12 to 14 hold the position.
    m = matIdentity();
    m.m[0] = first.x;      m.m[1] = first.y;      m.m[2] = first.z;
    m.m[4] = direction.x;  m.m[5] = direction.y;  m.m[6] = direction.z;
    m.m[8] = third.x;      m.m[9] = third.y;      m.m[10] = third.z;
    m.m[12] = point.x;     m.m[13] = point.y;     m.m[14] = point.z;
    // Unlike the craft's weapons, nothing of the shooter's own motion is added. The direction must
    // be of unit length, as it serves as an axis and as the factor for the speed.
    body.velocity      = direction * speed;
    body.linearDamping = missile ? 0.0f : unit->ShotLinearDamp;
    giveBody(shot, body, unit->alliedTeamID, unit);
    return shot;
}

CProjectileMissile* spawnArtilleryShell(CUnit* unit, const Vec3& point, float, const Vec3& aimPoint,
                                        const Vec3& acceleration, float angleDegrees) {
    if (unit == nullptr || unit->sharedDef == nullptr)
        return nullptr;
    float angle = angleDegrees;
    // Written as a negated comparison so that a NaN angle also ends up at the minimum.
    if (!(angle >= kArtilleryMinAngle)) angle = kArtilleryMinAngle;
    if (angle > kArtilleryMaxAngle) angle = kArtilleryMaxAngle;

    Vec3 horizontal = {aimPoint.x - point.x, aimPoint.y - point.y, 0.0f};
    const float range = vec3Length(horizontal);
    // Skipped when the aim point is straight above or below, which would divide by zero. The
    // horizontal part is then zero and the shell goes straight up.
    if (range > 0.0f)
        horizontal = horizontal * (1.0f / range);
    // Positive when the aim point lies below the muzzle, which is the sign artilleryRange expects.
    const float drop  = point.z - aimPoint.z;
    const float speed = artilleryLaunchSpeed(range, drop, angle);
    // The horizontal part has length 1, so a height of tan(angle) gives exactly the wanted
    // elevation. At 45 degrees both parts are 1, or 0.707 each once normalized.
    Vec3 direction = {horizontal.x, horizontal.y, mTan(angle * kDegToRad)};
    vec3Normalize(direction);

    auto* shell = new CProjectileMissile(kArtilleryLife, nullptr, &unit->sharedDef->ShotParticles, point, false);
    shell->SetTarget(nullptr);
    shell->wiggle          = 0;
    shell->interceptable   = 0;
    shell->shotKind        = kDamageKindUnitArtillery;
    // This acceleration plays no part in the speed search, which reckons with kArtilleryGravity
    // alone.
    shell->acceleration    = acceleration;
    shell->effectIndex     = unit->ShotProjEffects;
    shell->damage          = unit->KineticDamage;
    shell->SetShooter(unit);
    shell->fullDamageSpeed = speed;
    shell->slowDamageLoss  = unit->ShotDamageVelocityInfluence;
    shell->splashDamage    = unit->GetWeaponDamage(false, false);
    shell->splashRadius    = unit->FiringConfig.y;
    shell->decalType       = defaultBlastDecalType();
    setSides(shell, unit->TeamID, unit->alliedTeamID);

    CShotBody body;
    body.shape     = shapeText("Trigger Sphere %f", unit->ShotSize.x);
    body.transform = placedAt(point);
    body.velocity  = direction * speed;
    giveBody(shell, body, unit->alliedTeamID, unit);
    return shell;
}

// ---------------------------------------------------------------- the launch speed

float artilleryRange(float speed, float drop, float angleDegrees) {
    // Solves the flight time down to the landing height and multiplies it by the horizontal speed.
    // On level ground at 45 degrees this comes to speed * speed / gravity: 500 gives 250000 /
    // kArtilleryGravity.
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
    // The cap ends the search even when no speed fits, and the last speed tried is returned
    // without any sign of failure.
    while (mAbs(range - reach) > kArtilleryTolerance && made < kArtilleryMaxSteps) {
        step *= 0.5f;
        // Works because the reach grows with speed at a fixed angle. For a level range of 1000 at
        // 45 degrees and gravity 70, speed 500 reaches 3571, 250 reaches 893, 375 reaches 2009,
        // and the search closes in on about 265.
        speed = reach > range ? speed - step : speed + step;
        reach = artilleryRange(speed, drop, angleDegrees);
        ++made;
    }
    if (steps != nullptr)
        *steps = made;
    return speed;
}
