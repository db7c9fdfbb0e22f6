// Unit damage and destruction: every hit through `CUnit::TakeDamage`, the
// damage states of environmental objects, the kill rewards, destruction
// with its effects, the three detonations of the "kill" command and the
// removal of a unit a craft recycles.

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/damageSource.h"
#include "game/units/splashDamage.h"
#include "game/units/unit.h"
#include "game/units/unitCombat.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Damage kinds this file treats apart.
constexpr int kDamageMelee        = 0;
// The kind travels unchanged through `TakeDamage`: it decides what is ignored there, which kill
// stat is counted and whether a number floats up. Kinds without a case in the switches below still
// do damage but earn no stat by kind.
constexpr int kDamageArtillery    = 3;
constexpr int kDamageRocket       = 6;
constexpr int kDamageBomb         = 7;
constexpr int kDamageUnitBomb     = 8;
constexpr int kDamageWeaponAbility = 10;
constexpr int kDamageSword        = 11;
constexpr int kDamageBomberMelee  = 12;
constexpr int kDamageMine         = 13;
constexpr int kDamageKamikaze     = 14;
constexpr int kDamageSelfDestruct = 15;
constexpr int kDamageStasis       = 16;

// Stats counted here.
enum : int {
    kStatGroundShotHitEnemyUnit = 30,
    kStatUnitAssist             = 32,
    kStatTeamDestroyedAnyUnit   = 76,
    kStatDamageDealt            = 88,
    kStatKillTanks              = 95,
    kStatKillTanksWA            = 96,
    kStatKillTurrets            = 98,
    kStatKillAAs                = 101,
    kStatKillMMs                = 102,
    kStatKillVaults             = 103,
    kStatRocketKills            = 105,
    kStatBombKills              = 106,
    kStatBombTurretKills        = 107,
    kStatMineKills              = 108,
    kStatBoomerKills            = 109,
    kStatGrinderKills           = 110,
    kStatArtilleryKills         = 111,
    kStatBomberMeleeKills       = 112,
    kStatStrikerSwordKills      = 113,
    kStatKillCreep              = 129,
    kStatKillCreepWA            = 130,
};

constexpr int   kDefendChannel        = 4;
// The share that still gets through, not the share that is blocked: a hit of 50 becomes 5.
constexpr float kDefendShare          = 0.1f;
constexpr int   kDefendHighlight      = 2;
constexpr int   kHitHighlightFrames   = 8;
constexpr float kFirstAttackerTimer   = 0.4f;
constexpr float kFirstAttackerHold    = 1.5f;
constexpr int   kFloatingNumberFont   = 11;
constexpr int   kDamageNumberChannel  = 1;
constexpr uint32_t kSignalDestroyed   = 1;
constexpr int   kDropHoldTicks        = 4;     // a unit set down stands still this long
// The highlight code of a zone result: critical 1, protected 2, both 1.
constexpr int kZoneHighlight[4] = {0, 1, 2, 1};

// The players' share of a kill reward (see unitCombat.h).
int shareOf(const CUnit& unit, int slot, int amount) {
    // Book and total hold damage after armour and resistance, as `TakeDamage` entered it. The
    // killing hit is in there at its full size, even where it exceeds the hit points that were
    // left.
    return damageShareOf(unit.damageByPlayer, unit.damageByPlayers, slot, amount);
}

// Guards every `playerAt` call on a slot or team number here. The range is tested first, so a
// negative number never reaches `playerExists`.
bool isPlayerSlot(int slot) {
    return slot >= 0 && slot < playerCount() && playerExists(slot);
}

int truncatedInt(float value) {
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int>(value);
}

// The defend animation plays on channel 4 of the unit's model.
bool defendPlaying(CUnit& unit) {
    CModelInstance* instance = unit.GetModelInstance();
    if (instance == nullptr || unit.DefendAnim == nullptr)
        return false;
    // Both tests count: the channel must hold the defend animation and still be running it. Once
    // it has finished, hits do their normal damage again.
    return instance->GetChannelAnim(kDefendChannel) == unit.DefendAnim && !instance->IsChannelFinished(kDefendChannel);
}

// A player's craft or ability killed the unit: the kill, its share of the
// unit's reward, the assists of the other players that hurt it, the kill
// stats by type and by damage kind.
void awardPlayerKill(CUnit& unit, CPlayer& killer, const Vec3& at, int kind) {
    // Runs after the killing hit is booked and before the unit is destroyed, since it reads the
    // unit's type and damage book.
    killer.AwardStat(kStatVarnDestroyedAnyUnit, at);
    killer.AwardStat(kStatTeamDestroyedAnyUnit, at);
    const CUnitTypeInfo* type = unitTypeByIndex(unit.typeId);
    if (unit.typeId != -1 && type != nullptr) {
        // Index 0 pays for kills by a player's craft or ability; `awardObjectKill` pays from index
        // 1.
        const int score = type->scoreValues[0];
        const int xp = type->expValues[0];
        const int stat = statForUnitCategory(kStatFamilyCraftKills, type->category);
        if (stat >= 0)
            killer.AwardStat(stat, at, shareOf(unit, killer.index, score), shareOf(unit, killer.index, xp));
        for (int slot = 0; slot < kDamageBookSlots; ++slot) {
            // The killer is skipped because its own share was handled above. Other slots need both
            // an existing player and booked damage; their side is not compared.
            if (slot == killer.index || !isPlayerSlot(slot) || !hasDamageShare(unit.damageByPlayer, slot))
                continue;
            playerAt(slot)->AwardStat(kStatUnitAssist, at, shareOf(unit, slot, score), shareOf(unit, slot, xp));
        }
    }
    if (type != nullptr) {
        // The first match wins, so a type marked as both tank and turret counts as a tank only.
        // The AA test stands outside the chain, so an AA turret counts in both stats.
        if (type->isTank) {
            killer.AwardStatAtCraft(kStatKillTanks);
            if (kind == kDamageWeaponAbility)
                killer.AwardStatAtCraft(kStatKillTanksWA);
        } else if (type->isTurret) {
            killer.AwardStatAtCraft(kStatKillTurrets);
            if (kind == kDamageBomb || kind == kDamageUnitBomb)
                killer.AwardStatAtCraft(kStatBombTurretKills);
        } else if (type->ability == kUnitAbilityGenerateMoney) {
            killer.AwardStatAtCraft(kStatKillMMs);
        } else if (type->ability == kUnitAbilityGenerateInterest) {
            killer.AwardStatAtCraft(kStatKillVaults);
        } else if (type->category == kUnitCategoryCreep) {
            killer.AwardStatAtCraft(kStatKillCreep);
            if (kind == kDamageWeaponAbility)
                killer.AwardStatAtCraft(kStatKillCreepWA);
        }
        if (type->isAA)
            killer.AwardStatAtCraft(kStatKillAAs);
    }
    // Counted on top of the type stats: a turret killed by a bomb raises the turret, bomb-turret
    // and bomb kills.
    switch (kind) {
    case kDamageRocket: killer.AwardStatAtCraft(kStatRocketKills); break;
    case kDamageBomb:
    case kDamageUnitBomb: killer.AwardStatAtCraft(kStatBombKills); break;
    case kDamageSword: killer.AwardStatAtCraft(kStatStrikerSwordKills); break;
    case kDamageBomberMelee: killer.AwardStatAtCraft(kStatBomberMeleeKills); break;
    default: break;
    }
}

// An object of another side (a unit, a shooter) killed the unit: its
// owner's allies count the kill; the owner counts the kinds of kill.
void awardObjectKill(CUnit& unit, CPhysObj& killer, int kind) {
    // The killer's team number doubles as a player slot. An object whose team is no existing
    // player earns nobody anything.
    const int owner = killer.GetTeam();
    if (!isPlayerSlot(owner))
        return;
    CPlayer* player = playerAt(owner);
    // Killing a unit of the owner's own side earns nothing.
    if (player->team == unit.alliedTeamID)
        return;
    const CUnitTypeInfo* type = unit.typeId != -1 ? unitTypeByIndex(unit.typeId) : nullptr;
    int allies[kDamageBookSlots];
    const int count = player->GetAllies(allies);
    for (int i = 0; i < count; ++i) {
        if (!isPlayerSlot(allies[i]))
            continue;
        CPlayer* ally = playerAt(allies[i]);
        ally->AwardStatAtCraft(kStatUnitDestroyedAnyUnit);
        ally->AwardStatAtCraft(kStatTeamDestroyedAnyUnit);
        if (type != nullptr) {
            const int stat = statForUnitCategory(kStatFamilyUnitKills, type->category);
            // Each ally gets the full reward; unlike a craft kill, it is not split by the damage
            // book.
            if (stat >= 0)
                ally->AwardStatAtCraft(stat, type->scoreValues[1], type->expValues[1]);
        }
    }
    switch (kind) {
    case kDamageMelee: {
        // The cast is valid only for units, so the object's kind is tested first. Melee kills by
        // other objects, or by units that are no grinders, get no stat by kind.
        const CUnitTypeInfo* killerType =
            killer.GetKind() == kUnitKind ? unitTypeByIndex(static_cast<CUnit&>(killer).typeId) : nullptr;
        if (killerType != nullptr && killerType->isGrinder)
            player->AwardStatAtCraft(kStatGrinderKills);
        break;
    }
    case kDamageArtillery: player->AwardStatAtCraft(kStatArtilleryKills); break;
    case kDamageMine: player->AwardStatAtCraft(kStatMineKills); break;
    case kDamageKamikaze: player->AwardStatAtCraft(kStatBoomerKills); break;
    default: break;
    }
}

// The floating damage number, when the player wants them.
void showDamageNumber(int damageKind, const Vec3& at, float amount) {
    // The amount is negated so that it reads as a loss: 25 damage shows as -25.
    if (damageKind != kDamageSelfDestruct && symIsTrue("GameShowDmgNumbers"))
        addFloatingNumber(kFloatingNumberFont, kDamageNumberChannel, at, -amount);
}

}  // namespace

// Returns true only when this hit destroyed the unit; ignored, swallowed and survived hits all
// return false. The order of the steps matters: a shield charge is spent before armour is looked
// at, and the owner's resistance applies only to units that are not environmental.
bool CUnit::TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind, CPhysObj* source,
                       CPhysObj* secondSource) {
    // 1. Dead, carried and CTF cores take nothing; a steamroller drives over
    // mines.
    if (IsDead() || (unitFlags & (kUnitFlagCarried | kUnitFlagCore)) != 0)
        return false;
    if (kind == kDamageMine && (unitFlags2 & kUnitFlag2Steamroller) != 0)
        return false;

    // 2. The attacker: its position (for the hit zones) and weapon class.
    CPlayer* sourcePlayer = damageSourcePlayer(source);
    // Stands when there is no attacker, or when the second source is not a unit and so has no
    // weapon class to read.
    int weaponClass = kWeaponMedium;
    bool haveAttacker = false;
    Vec3 attackerAt = {0.0f, 0.0f, 0.0f};
    if (sourcePlayer != nullptr) {
        // Counted before the shield and the zero-damage exit, so a hit that does nothing still
        // counts as a hit.
        sourcePlayer->AwardStatAtCraft(kStatGroundShotHitEnemyUnit);
        // Only a negative value is replaced, so later attackers do not take over the entry or
        // restart its timers.
        if (firstAttacker < 0) {
            firstAttacker = sourcePlayer->index;
            firstAttackerTimer = kFirstAttackerTimer;
            firstAttackerHold = kFirstAttackerHold;
        }
        attackerAt = source->Position();
        weaponClass = sourcePlayer->def.WeaponType;
        haveAttacker = true;
    } else if (secondSource != nullptr) {
        attackerAt = secondSource->Position();
        if (secondSource->GetKind() == kUnitKind)
            weaponClass = static_cast<CUnit*>(secondSource)->WeaponType;
        haveAttacker = true;
    }
    // Built as two bits that index `kZoneHighlight`: critical adds 1, protected adds 2. A hit in
    // both gives 3, which is shown as critical.
    int zone = 0;
    if (haveAttacker) {
        if (CriticalZoneHit(attackerAt, amount))
            zone += 1;
        if (ProtectedZoneHit(attackerAt, amount))
            zone += 2;
    }

    // 3. A charged shield swallows the whole hit.
    if (shieldHits >= 1) {
        // One charge goes per hit, whatever its size: with three charges, three hits do nothing.
        // The last one also clears the shield flag. The early return leaves the damage tick and
        // the flash untouched.
        if (--shieldHits == 0)
            configFlags &= ~kObjCfgPowerShield;
        return false;
    }

    // 4-6. Armour, a latched infantry unit's cover, the defend animation.
    applyArmorTable(amount, weaponClass, ArmorType);
    // The reductions multiply: 40 points left after armour become 20 for a latched infantry unit,
    // and 2 if its defend animation is playing as well.
    if (IsInfantry() && latchMode != 0)
        amount *= 0.5f;
    int highlight = kZoneHighlight[zone];
    if (defendPlaying(*this)) {
        amount *= kDefendShare;
        highlight = kDefendHighlight;
    }

    // 7-8.
    if (!(amount > 0.0f))
        return false;
    // Only a positive amount gets here; NaN fails the test above too. Tick and flash are set
    // before the environmental branch, so both paths share them.
    lastDamageTick = static_cast<int32_t>(stepCounter);
    CPhysObj::flashFrames = kHitHighlightFrames;
    CPhysObj::flashValue = static_cast<uint8_t>(highlight);

    // 9. Environmental objects keep their own account.
    if (Category() == kUnitCategoryEnvironmental)
        return EnvironmentalDamage(amount, at, info, kind, source, secondSource);

    // 10. The owner's resistance.
    const CItemStatBlock& stats = unitOwnerStats(*this);   // neutral without a player
    // The modifiers are subtracted from the bonus, not multiplied with it: a bonus of 1.0 and a
    // tank modifier of 0.2 give 0.8, so 50 damage becomes 40. At most one of the three applies,
    // with infantry tested first.
    float factor = stats.unitsDamageTakenBonus;
    if (IsInfantry())
        factor -= stats.infantryArmorMod;
    else if (typeInfo != nullptr && typeInfo->isTank)
        factor -= stats.tankArmorMod;
    else if (typeInfo != nullptr && typeInfo->isTurret)
        factor -= stats.turretArmorMod;
    amount *= factor;

    // 11-14. The hit itself and its book.
    damageTaken += amount;
    hitPoints -= amount;
    // Only hits traced to a player enter the book. Damage by units lowers the hit points without
    // giving anyone a share.
    if (sourcePlayer != nullptr) {
        sourcePlayer->AddStatCount(kStatDamageDealt, truncatedInt(amount));
        const int slot = sourcePlayer->index;
        if (slot >= 0 && slot < kDamageBookSlots) {
            // Slot and total rise together, because the shares of a reward are worked out from
            // both.
            damageByPlayer[slot] += amount;
            damageByPlayers += amount;
        }
    }
    showDamageNumber(kind, (unitFlags & kUnitFlagGuardian) != 0 ? guardianPos : Position(), amount);
    // A stasis hit that was swallowed by the shield or reduced to nothing has returned by now and
    // does not set the tick.
    if (kind == kDamageStasis)
        stasisTick = static_cast<int32_t>(stepCounter);
    if (hitPoints > 0.0f)
        return false;

    // 16-19. Death.
    const Vec3 where = at != nullptr ? *at : Position();
    const int owner = GetTeam();
    if (isPlayerSlot(owner))
        playerAt(owner)->OnUnitLost(Position(), typeId, order, lostInfo);
    // A player source takes precedence: when both sources are given, only the player's kill is
    // rewarded.
    if (sourcePlayer != nullptr)
        awardPlayerKill(*this, *sourcePlayer, where, kind);
    else if (secondSource != nullptr)
        awardObjectKill(*this, *secondSource, kind);
    // Comes last, because the loss report and the rewards above still read the unit's position,
    // type and damage book.
    DestroyWithEffects();
    return true;
}

// Skips the owner's resistance, the damage book and the kill rewards.
bool CUnit::EnvironmentalDamage(float amount, const Vec3* at, const CDamageInfo*, int kind, CPhysObj*, CPhysObj*) {
    // Taken before the subtraction, so an object that was already at zero does not report a second
    // kill.
    const bool hadHitPoints = hitPoints > 0.0f;
    const float before = hitPoints / maxHitPoints;
    hitPoints -= amount;
    showDamageNumber(kind, at != nullptr ? *at : Position(), amount);
    if (hitPoints <= 0.0f) {
        DestroyWithEffects();
        return hadHitPoints;
    }
    const float after = hitPoints / maxHitPoints;
    static const struct {
        float       fraction;
        const char* trigger;
    } kStates[] = {{0.66f, "D66"}, {0.5f, "D50"}, {0.33f, "D33"}};
    // A state fires only on the hit that crosses its fraction, and one hit can cross several. With
    // 100 maximum hit points, falling from 70 to 40 fires D66 and D50; a further fall to 35 fires
    // nothing. A fatal hit has returned above and fires none.
    for (const auto& state : kStates) {
        if (before >= state.fraction && after < state.fraction)
            Trigger(state.trigger, nullptr);
    }
    return false;
}

// Everything that needs the living unit comes first: its transform and model for the effects, its
// position for the stacked units, then the signal. `Destroy` is the last step.
void CUnit::DestroyWithEffects() {
    // Once: a unit that is already dead (a blast of its own that killed it
    // first) is not destroyed again.
    if (IsDead())
        return;
    const bool guardian = (unitFlags & kUnitFlagGuardian) != 0;
    const Vec3 at = guardian ? guardianPos : Position();

    CDestructionEffect effect;
    effect.transform = worldMatrix;
    if (guardian) {
        // Elements 12 to 14 are the matrix's translation; the unit's rotation is kept and only the
        // place moves to the guardian's.
        effect.transform.m[12] = at.x;
        effect.transform.m[13] = at.y;
        effect.transform.m[14] = at.z;
    }
    effect.modelInstance = GetModelInstance();
    GetRenderScale(&effect.scale);
    effect.team = TeamID;
    effect.sourceVisible = WasVisibleRecently() ? 1 : 0;
    if (sharedDef != nullptr) {
        effect.reclaimValue = sharedDef->SalvageValue;
        effect.reclaimDuration = sharedDef->SalvageTime;
        // The same record is spawned once per text; only the text changes between the calls.
        for (const std::string& text : sharedDef->DestructionEffects) {
            effect.effectText = text;
            CDestructionEffect::Spawn(effect);
        }
        if (!sharedDef->UnitSpawnOnDestroy.empty()) {
            SpawnOnDestroy(sharedDef->UnitSpawnOnDestroyChance, Vec3{0.0f, 0.0f, 0.0f});
            SpawnOnDestroy(sharedDef->UnitSpawnOnDestroyChance2, Vec3{0.25f, 0.25f, 0.0f});
        }
    }
    // Must run before `Destroy`: it reads this unit's position and its carried flag to decide what
    // becomes of the stack.
    DropStackedUnits();
    CreditCounterSymbol();

    if (sharedDef != nullptr) {
        if (const SoundRef* sound = sharedDef->destroySound != 0 ? findSoundByHash(sharedDef->destroySound) : nullptr)
            playSound3D(sound, at);
    }
    FireSignal(kSignalDestroyed, this, true);
    if (sharedDef != nullptr) {
        if (sharedDef->destroyDecal != 0)
            spawnDecal(sharedDef->destroyDecal, at);
        const Vec3 shake = sharedDef->CameraShakeOnDestroyed;
        addCameraShake(at, shake.x, shake.y, shake.z);
    }
    Destroy();
}

namespace {

// The damage of a unit's own blast (a mine's or a kamikaze run's): its shot
// with the owner's bonuses, on the ground.
float blastDamage(const CUnit& unit) {
    // The type modifier is added to the general bonus before multiplying: a shot of 200 with bonus
    // 1.0, tank modifier 0.25 and ground multiplier 0.5 gives 125.
    const CItemStatBlock& stats = unitOwnerStats(unit);
    float factor = stats.unitsDamageBonus;
    if (unit.IsInfantry())
        factor += stats.infantryDamageMod;
    else if (unit.typeInfo != nullptr && unit.typeInfo->isTank)
        factor += stats.tankDamageMod;
    else if (unit.typeInfo != nullptr && unit.typeInfo->isTurret)
        factor += stats.turretDamageMod;
    return unit.ShotDamage * factor * unit.ShotDamageOnGndMult;
}

// The blast goes first, while the unit still has its position and stats. If the blast kills the
// unit itself, the call after it finds it dead and does nothing.
void detonate(CUnit& unit, int kind) {
    applySplashDamage(unit.Position(), blastDamage(unit), unit.RangeBlast * unit.RangeFalloff, unit.Range,
                      unit.alliedTeamID, false, kind, nullptr, &unit, 0.0f, 0);
    unit.DestroyWithEffects();
}

}  // namespace

// The test is needed here although `DestroyWithEffects` has its own, because that one comes after
// the splash: a dead mine would otherwise blast again.
void CUnit::DetonateMine() {
    if (IsDead())
        return;
    detonate(*this, kDamageMine);
}

// No splash damage, only the usual destruction with its effects. Calling it on a dead unit does
// nothing.
void CUnit::DestroyCrushed() {
    DestroyWithEffects();
}

// Goes off only during a charge and with none of the unavailable flags set; otherwise the unit
// stays as it is.
void CUnit::DetonateKamikaze() {
    if (IsDead() || (unitFlags & kUnitFlagCharging) == 0 || (unitFlags & kUnitUnavailableMask) != 0)
        return;
    detonate(*this, kDamageKamikaze);
}

void CUnit::DropStackedUnits() {
    const bool carried = (unitFlags & kUnitFlagCarried) != 0;
    // A copy: destroying or ordering a stacked unit may touch the list.
    const auto stacked = stackedUnits;
    // Emptied before the loop, so a nested call finds nothing left to drop a second time.
    stackedUnits.clear();
    for (CUnit* unit : stacked) {
        if (unit == nullptr)
            continue;
        // If this unit is itself being carried, its stack goes with it. `Destroy` is called
        // directly, without effects, so the counter symbol has to be credited here.
        if (carried) {
            unit->CreditCounterSymbol();
            unit->Destroy();
            continue;
        }
        unit->SetPosition(Position());
        // With the carried flag cleared, `TakeDamage` accepts hits on the unit again.
        unit->unitFlags &= ~(kUnitFlagCarried | kUnitFlagPatrolRouteChosen);
        unit->speed = 0.0f;
        unit->moveState = kDropHoldTicks;
        unit->SetOrder(kOrderCaptureOutpost);
    }
}

// Removes the unit without destruction effects, signal or kill rewards. A core is never destroyed
// here; it goes back home instead.
void CUnit::RemoveFromPlay() {
    // Has to come before the carried flag is cleared below, since that flag decides whether the
    // stacked units are set down or destroyed.
    DropStackedUnits();
    if ((unitFlags & kUnitFlagCore) != 0) {
        unitFlags &= ~kUnitFlagCarried;
        ReturnCoreHome();
        return;
    }
    Destroy();
}
