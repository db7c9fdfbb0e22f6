/*
 * Computes what a unit deals, absorbs and recovers: armour and hit-zone factors, weapon damage,
 * healing, shields, cooldowns and stasis. The free functions work on numbers passed in, while the
 * CUnit methods read and change the unit's own fields. Time comes in either as a step added to a
 * running timer or as a comparison with stepCounter. Owner bonuses are looked up through
 * unitOwnerStats at each use, so a change in them reaches the next call.
 */
#include "game/units/unitCombat.h"

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/creeps.h"
#include "game/match/matchState.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/units/unit.h"

void applyArmorTable(float& damage, int weaponClass, int armorClass) {
    switch (armorClass - weaponClass) {
    case 1: damage *= 0.5f; break;
    case 2: damage *= 0.1f; break;
    case 3: damage *= 0.0f; break;
    default: break;
    }
}

int damageShareOf(const float (&book)[kDamageBookSlots], float total, int slot, int amount) {
    if (!hasDamageShare(book, slot) || !(total > 0.0f))
        return 0;
    const float share = static_cast<float>(amount) * book[slot] / total;
    if (!(share >= 1.0f))
        return 1;
    // Casting a float of 2^31 or more to int is undefined, so the share becomes INT32_MAX from
    // 2147483520 up, the largest float below 2^31.
    return share >= 2147483520.0f ? INT32_MAX : static_cast<int>(share);
}

bool hasDamageShare(const float (&book)[kDamageBookSlots], int slot) {
    return slot >= 0 && slot < kDamageBookSlots && book[slot] > 0.0f;
}

// ---------------------------------------------------------------------------
// The unit's own combat values

namespace {

// Cosine of about 41 degrees: with a forward axis of length 1, each hit zone is a cone of that
// half-angle behind or ahead of the unit.
constexpr float kZoneCosine        = 0.75f;
constexpr int   kStasisTicks       = 240;
constexpr float kStasisSlowdown    = 0.333f;
constexpr float kShieldChargeTime  = 2.0f;
constexpr float kAgeBoostCap       = 500.0f;
constexpr int   kMineArmDelay      = 2;     // ticks a mine being disarmed cannot go off

// Survival's scaling by the number of player slots: hit points, damage.
struct CoopScale {
    float hp;
    float damage;
};
constexpr CoopScale kCoopScale[] = {{0.70f, 0.85f}, {0.85f, 0.95f}, {1.00f, 1.05f}, {1.15f, 1.15f}};

// The facing of the attacker as the unit sees it: the unit vector toward
// it (left as it is at length 0) dotted with the unit's forward axis.
float facingOf(const CUnit& unit, const Vec3& attacker) {
    const Vec3 position = unit.Position();
    Vec3 d = {attacker.x - position.x, attacker.y - position.y, attacker.z - position.z};
    const float length = vec3Length(d);
    if (length != 0.0f)
        d = {d.x / length, d.y / length, d.z / length};
    const Matrix4& m = unit.worldMatrix;
    return d.x * m.m[4] + d.y * m.m[5] + d.z * m.m[6];
}

float clampBoost(float value) {
    return value < 0.0f ? 0.0f : (value > kAgeBoostCap ? kAgeBoostCap : value);
}

}  // namespace

bool CUnit::CriticalZoneHit(const Vec3& attacker, float& damage) const {
    if (CriticalHitZone != kHitZoneBack || !(facingOf(*this, attacker) < -kZoneCosine))
        return false;
    damage *= 2.0f;
    return true;
}

bool CUnit::ProtectedZoneHit(const Vec3& attacker, float& damage) const {
    if (ProtectedHitZone != kHitZoneFront || !(facingOf(*this, attacker) > kZoneCosine))
        return false;
    damage *= 0.5f;
    return true;
}

float CUnit::GetWeaponDamage(bool missile, bool air) const {
    const CItemStatBlock& stats = unitOwnerStats(*this);
    float factor = stats.unitsDamageBonus;
    if (IsInfantry())
        factor += stats.infantryDamageMod;
    else if (typeInfo != nullptr && typeInfo->isTank)
        factor += stats.tankDamageMod;
    else if (typeInfo != nullptr && typeInfo->isTurret)
        factor += stats.turretDamageMod;
    if (missile)
        return MissileDamage * factor;
    return ShotDamage * factor * (air ? ShotDamageOnAirMult : ShotDamageOnGndMult);
}

// Takes percent of the maximum plus a flat part, both scaled by HealRateMod, the owner's repair
// bonus and factor, and returns only what went in. With all scales 1, a maximum of 200, percent 5
// and flat 10 offer 20, but a unit at 190 gains and returns 10.
float CUnit::Heal(float factor, float flat, float percent) {
    float amount = (HealRateMod * percent * (maxHitPoints * 0.01f) + HealRateMod * flat) *
                   unitOwnerStats(*this).unitsRepairBonus * factor;
    if (hitPoints >= maxHitPoints)
        return 0.0f;
    hitPoints += amount;
    if (hitPoints > maxHitPoints) {
        amount -= hitPoints - maxHitPoints;
        hitPoints = maxHitPoints;
    }
    if (amount > 0.0f)
        flashFrames = 4;
    return amount;
}

float CUnit::AddHitPoints(float amount) {
    if (hitPoints >= maxHitPoints)
        return 0.0f;
    const float before = hitPoints;
    hitPoints += amount;
    if (hitPoints > maxHitPoints)
        hitPoints = maxHitPoints;
    return hitPoints - before;
}

void CUnit::AddHitPointsPercent(float percent) {
    if (hitPoints >= maxHitPoints)
        return;
    hitPoints += maxHitPoints * percent * 0.01f;
    if (hitPoints > maxHitPoints)
        hitPoints = maxHitPoints;
}

float CUnit::DisarmTick(float threshold) {
    disarmProgress += mineDisarmFactor * clockStep();
    kamikazeTick = static_cast<int32_t>(stepCounter) + kMineArmDelay;
    if (disarmProgress > threshold) {
        Trigger("Disarmed", nullptr);
        return 1.0f;
    }
    Trigger("Disarming", nullptr);
    return 0.0f;
}

// Survival units of teams 6 and 7 add wave growth to the scale of the player count. Two players at
// wave 60 give hit points 0.85 + 50 x 0.013 + 10 x 0.011 = 1.61 and damage 0.95 + 0.35 + 0.06 =
// 1.36. The fields are multiplied in place, so a second call would compound.
void CUnit::ApplyCoopDifficulty() {
    if (GameMode != kGameModeSurvival || (TeamID != 6 && TeamID != 7) || (unitFlags & kUnitFlagGuardian) != 0)
        return;
    const int players = playerCount();
    CoopScale scale = {1.0f, 1.0f};
    if (players >= 1 && players <= 4)
        scale = kCoopScale[players - 1];
    const int wave = survivalWave();
    if (wave > 10) {
        scale.hp += static_cast<float>(wave - 10) * 0.013f;
        scale.damage += static_cast<float>(wave - 10) * 0.007f;
    }
    if (wave > 50) {
        scale.hp += static_cast<float>(wave - 50) * 0.011f;
        scale.damage += static_cast<float>(wave - 50) * 0.006f;
    }
    hitPoints *= scale.hp;
    maxHitPoints *= scale.hp;
    ShotDamage *= scale.damage;
    MissileDamage *= scale.damage;
}

void CUnit::AgeBoost(int age) {
    if ((unitFlags & kUnitFlagGuardian) != 0)
        return;
    if (static_cast<int64_t>(stepCounter) <= static_cast<int64_t>(spawnTick) + age)
        return;
    MissileDamage = clampBoost(MissileDamage + 1.0f);
    ShotDamage = clampBoost(ShotDamage + 4.0f);
    AbductRes = 0.0f;
}

bool CUnit::ShieldRecharge(float dt) {
    shieldRecharge += dt;
    if (shieldRecharge > kShieldChargeTime) {
        // Subtracting the period instead of zeroing keeps the remainder: 1.9 plus 0.2 leaves 0.1.
        // The timer also runs while a charge is held, but no second charge is added.
        shieldRecharge -= kShieldChargeTime;
        if (shieldHits < 1) {
            ++shieldHits;
            configFlags |= kObjCfgPowerShield;
        }
    }
    return shieldHits < 1;
}

bool CUnit::StepGuardianCooldown(float dt, bool alternate) {
    float& timer = alternate ? fireCooldown2 : fireCooldown;
    if (timer <= 0.0f) {
        // Adding the delay to a timer at or below 0 carries the overshoot into the next wait, so
        // the rate does not drift with the step length.
        timer += FireDelay;
        return true;
    }
    timer -= unitOwnerStats(*this).unitsCooldownRateBonus * dt;
    return false;
}

bool CUnit::IsBlasterGuardianReady() const {
    return GuardianPower == kGuardianPowerBlaster && guardianState == 0;
}

float CUnit::FireRateFactor(float dt) const {
    float rate = unitOwnerStats(*this).unitsFireSpeedBonus * dt;
    if (InStasis())
        rate *= FireDelayStasisMult;
    return rate;
}

bool CUnit::InStasis() const {
    return stasisTick != 0 && static_cast<int64_t>(stepCounter) - stasisTick < kStasisTicks;
}

float CUnit::StasisFactor() const {
    return InStasis() ? kStasisSlowdown : 1.0f;
}

bool CUnit::AddSustainLoad(float dt) {
    if (ReloadTime <= 0.0f)
        return true;
    if ((unitFlags & kUnitFlagFireLocked) != 0)
        return false;
    sustainLoad += dt;
    // The call that fills the load still returns true; the lock it sets makes the next one return
    // false.
    if (sustainLoad >= SustainFireTime) {
        sustainLoad = SustainFireTime;
        unitFlags |= kUnitFlagFireLocked;
    }
    return true;
}

bool CUnit::CanPayShotPower(float cost) {
    if (cost == 0.0f || !playerExists(TeamID) || playerAt(TeamID)->power - cost >= 0.0f)
        return true;
    // Without enough power a unit either holds fire or, with a FireDelayNoPower, shoots at the
    // price of a longer cooldown. Nothing is deducted from the player here.
    if (FireDelayNoPower == 0.0f)
        return false;
    fireCooldown += FireDelayNoPower;
    return true;
}

bool CUnit::RollPassThrough() const {
    // Draws a lockstep number even at chance 0, so skipping the call on one machine would shift
    // the later draws there. The roll is 0..99, so chance 0 fails and chance 100 passes whatever
    // is drawn.
    return static_cast<int>(lockstepRandom() % 100u) < DmgPassThroughChance;
}

void CUnit::AddToSyncChecksum(uint32_t& state, bool& parity) const {
    nameHashAppendFloat(hitPoints, state, parity);
}
