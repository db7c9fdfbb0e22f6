// Hits on the player's craft and the kills they make.
//
// Every hit on a craft comes through its `TakeDamage` (slot 51):
// projectiles, splash, unit weapons, melee, falls and the kill plane. The
// craft scales the amount (armour, the special's soak, the damage kind,
// the owner's item factor, the Armor passive), hands what is left to the
// owner's hull (`CPlayer::ApplyHullDamage`, the only way the hull loses
// points) and, when that lost the craft, attributes the kill. Only the
// primary craft takes damage: a second craft is the local echo and never
// changes the match.
//
// The attribution is lockstep state (stats, kill streak) except for the
// event feed, the floating number and the spectator camera lines, which
// only show.

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerStatRules.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitCombat.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Stats the craft's damage counts.
enum : int {
    kStatKilledCraft         = 10,
    kStatKilledCraftInAir    = 11,
    kStatKilledCraftOnGround = 12,
    kStatSwordDeflected      = 31,
    kStatDiedToHuman         = 77,
    kStatDiedToComputer      = 78,
    kStatDiedToMine          = 79,
    kStatDiedToUnit          = 80,
    kStatDiedBySelf          = 81,
    kStatDamageDealt         = 88,
    kStatMissileKillCraft    = 104,
    kStatSwordKillCraft      = 114,
    kStatKillComputer        = 115,
    kStatKillHuman           = 116,
    kStatKillHumanEarly      = 117,
    kStatKillHumanInjured    = 118,
    kStatKillHumanCarrying   = 119,
    kStatKillHumanStaff      = 120,
    kStatKillHumanHardcore   = 121,
    kStatSprayKillWalking    = 122,
    kStatSprayKillFlying     = 123,
    kStatMissileKill         = 124,
    kStatA2AKillComputer     = 125,
    kStatA2AKillHuman        = 126,
    kStatCarryKillComputer   = 127,
    kStatCarryKillHuman      = 128,
    kStatCoreCarrierKill     = 171,
};

// Event feed kinds.
constexpr int   kFeedCraftKill    = 0;
constexpr int   kFeedUnitKill     = 1;
constexpr int   kFeedMineKill     = 3;
constexpr int   kFeedSelfDestruct = 4;

constexpr int   kSwordChannel          = 7;       // the walking form's sword swing
constexpr int   kFloatingNumberFont    = 11;
constexpr int   kDamageNumberChannel   = 1;
constexpr int   kDefaultWeaponClass    = 1;       // a hit from nobody in particular
constexpr float kEarlyKillSeconds      = 180.0f;
constexpr float kInjuredHullFraction   = 0.05f;
constexpr float kNearestEnemyCameraDelay = 1.5f;

std::string playerName(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "P_Name%d", slot);
    const char* text = symGetPtr(name);
    return text != nullptr ? text : "";
}

// The spectator's camera follows the action: while a replay plays, or
// while spectating (`requireFixedCamera`: with the free camera off).
bool cameraFollowsKills(bool requireFixedCamera) {
    if (replayIsPlaying())
        return true;
    return netIsSpectating() && !(requireFixedCamera && isFreeCam());
}

bool isSecondCraft(const CVarnTitan& craft) {
    return craft.control != nullptr && craft.control->isSecondCraft != 0;
}

// The weapon class a hit is dealt with: the attacking player's craft's,
// else the dealing unit's, else the default.
int weaponClassOf(const CPlayer* attacker, CPhysObj* object) {
    if (attacker != nullptr)
        return attacker->def.WeaponType;
    if (object != nullptr && object->GetKind() == kUnitKind)
        return static_cast<CUnit*>(object)->WeaponType;
    return kDefaultWeaponClass;
}

// A kill nobody's craft made: the feed entry and the owner's stat by kind.
void attributeUnownedKill(CPlayer& victim, int kind) {
    int feed = -1;
    int value = 0;
    int stat = -1;
    const int sideValue = victim.team == 0 ? 1 : 0;
    if ((kind >= 0 && kind <= 3) || kind == kDamageKindKama) {
        feed = kFeedUnitKill;
        value = sideValue;
        stat = kStatDiedToUnit;
    } else if (kind == kDamageKindMine) {
        feed = kFeedMineKill;
        value = sideValue;
        stat = kStatDiedToMine;
    } else if (kind == kDamageKindSelfDestruct) {
        feed = kFeedSelfDestruct;
        value = victim.team;
        stat = kStatDiedBySelf;
    }
    if (feed >= 0) {
        eventFeedAdd(feed, value, "", playerName(victim.index).c_str());
        victim.AwardStatAtCraft(stat);
    }
    if (cameraFollowsKills(true) && victim.index == watchedPlayer)
        consoleQueue("camera watch nearestEnemy", kNearestEnemyCameraDelay);
}

// What the victim's craft was doing when the hit came.
struct SVictimState {
    bool carrying  = false;
    bool carryCore = false;
    bool flying    = false;
    int  killValue = 0;
};

void attributeKill(CPlayer& killer, CPlayer& victim, const SVictimState& state, const Vec3& at, int kind) {
    const bool humanVictim = victim.aiController == nullptr;
    killer.OnCraftKill();

    killer.AwardStat(kStatKilledCraft, at);
    for (int i = 0; i < state.killValue; ++i)
        killer.AwardStat(humanVictim ? kStatCarryKillHuman : kStatCarryKillComputer, at);
    killer.AwardStat(state.flying ? kStatKilledCraftInAir : kStatKilledCraftOnGround, at);

    killer.AwardStatAtCraft(humanVictim ? kStatKillHuman : kStatKillComputer);
    const CVarnTitan* killerCraft = killer.craft;
    if (killerCraft != nullptr && killerCraft->specialActive != 0 && killerCraft->FormAbility() == kAbilityGunSpray)
        killer.AwardStatAtCraft(state.flying ? kStatSprayKillFlying : kStatSprayKillWalking);
    if (state.carryCore)
        killer.AwardStatAtCraft(kStatCoreCarrierKill);

    if (humanVictim) {
        if (matchTime < kEarlyKillSeconds)
            killer.AwardStatAtCraft(kStatKillHumanEarly);
        if (killer.hullPoints < kInjuredHullFraction * killer.MaxHull())
            killer.AwardStatAtCraft(kStatKillHumanInjured);
        if (state.carrying)
            killer.AwardStatAtCraft(kStatKillHumanCarrying);
        if (victim.staffName && !killer.staffName)
            killer.AwardStatAtCraft(kStatKillHumanStaff);
        if (killer.totalStats.hardcore > 0.0f)
            killer.AwardStatAtCraft(kStatKillHumanHardcore);
    }

    victim.AwardStatAtCraft(killer.aiController == nullptr ? kStatDiedToHuman : kStatDiedToComputer);
    eventFeedAdd(kFeedCraftKill, killer.team, playerName(killer.index).c_str(), playerName(victim.index).c_str());

    if (kind == kDamageKindMissile) {
        killer.AwardStatAtCraft(kStatMissileKill);
    } else if (kind == kDamageKindMissileA2A) {
        killer.AwardStatAtCraft(kStatMissileKillCraft);
        killer.AwardStatAtCraft(humanVictim ? kStatA2AKillHuman : kStatA2AKillComputer);
    } else if (kind == kDamageKindPowerSword) {
        killer.AwardStatAtCraft(kStatSwordKillCraft);
    }

    if (cameraFollowsKills(false) && victim.index == watchedPlayer) {
        char line[48];
        std::snprintf(line, sizeof line, "camera watch %d", killer.index);
        consoleQueue(line);
    }
}

}  // namespace

int CVarnTitan::CarriedKillValue() const {
    int sum = 0;
    for (const CUnit* unit = carriedHead; unit != nullptr; unit = unit->carryNext[0]) {
        const CUnitTypeInfo* type = unit->typeInfo != nullptr ? unit->typeInfo : unitTypeByIndex(unit->typeId);
        if (type != nullptr)
            sum += type->killValue;
    }
    return sum;
}

bool CVarnTitan::TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind, CPhysObj* source,
                            CPhysObj* secondSource) {
    CPlayer* victim = owner;
    // 1. Who takes no damage.
    if (victim == nullptr || IsInactive() || isSecondCraft(*this))
        return false;
    if (!matchRunning() && victim->team == matchEconomy().winningTeam)
        return false;
    CPlayer* attacker = damageSourcePlayer(source);
    const CVarnDef& def = victim->def;

    // 2. Armour.
    float a = amount;
    applyArmorTable(a, weaponClassOf(attacker, secondSource), def.ArmorType);

    // 3. The special's soak.
    if (specialActive != 0) {
        const int special = FormAbility();
        if (special == kAbilitySword) {
            if (groundInstance == nullptr || groundInstance->GetChannelAnim(kSwordChannel) == nullptr) {
                // Toward where the hit came from: against a shot's flight,
                // or from the craft to a blast's point.
                Vec3 from = {0.0f, 0.0f, 0.0f};
                if (info != nullptr)
                    from = info->isPoint ? info->vector - Position() : info->vector * -1.0f;
                vec3Normalize(from);
                Vec3 facing = facingDirection;
                vec3Normalize(facing);
                if (vec3Dot(from, facing) >= def.ShieldDamageSoak_FacingArcMinDot) {
                    const float before = a;
                    a *= def.ShieldDamageSoak_ConvToDamage;
                    victim->DrainEnergy(def.ShieldDamageSoak_ConvToEnergy * before);
                    victim->AwardStatAtCraft(kStatSwordDeflected);
                }
            }
        } else if (special == kAbilityShield) {
            const float s = varnAbilityScalar(def.AbilityShieldScalars, SpecialAbilityLevel());
            victim->DrainEnergy(def.ShieldEnergySoak * a * s);
            a = def.ShieldDamageSoak * s * a;
        } else if (special == kAbilityCloak) {
            victim->DrainEnergy(def.CloakEnergySoak * a);
        }
        // 4. A charging shot hardens the craft.
        if (special == kAbilityChargeShot)
            a *= varnAbilityScalar(def.AbilityChargeUpArmorScalars, SpecialAbilityLevel());
    }

    // 5. Damage kinds of their own.
    if (kind == kDamageKindPowerSword)
        a *= def.DmgScalarPowerSword;
    else if (kind == kDamageKindEMP && !IsFlying())
        victim->stasisFrame = static_cast<int>(stepCounter);

    // 6. The owner's resistance.
    a *= victim->totalStats.damageReduceBonus;
    int armorLevel = 0;
    if (PassiveAbilityLevel(kPassiveArmor, armorLevel))
        a *= varnAbilityScalar(def.AbilityArmorScalars, armorLevel);

    // 7.
    if (!(a > 0.0f))
        return false;

    // 8. Presentation.
    if (symIsTrue("GameShowDmgNumbers"))
        addFloatingNumber(kFloatingNumberFont, kDamageNumberChannel, Position(), -a);

    // 9. What the craft was doing before the hull changes.
    SVictimState state;
    state.carrying = IsCarrying();
    state.carryCore = FindCarriedCore() != nullptr;
    state.flying = IsFlying();
    if (state.carrying)
        state.killValue = CarriedKillValue();

    // 10. The hull.
    lastHitFrame = static_cast<int32_t>(stepCounter);
    victim->ApplyHullDamage(a);
    if (attacker != nullptr)
        attacker->AddStatCount(kStatDamageDealt, static_cast<int>(a));

    // 11. The kill.
    if (!victim->dead)
        return false;
    countAllDeadStats();
    if (attacker == nullptr) {
        attributeUnownedKill(*victim, kind);
    } else {
        const Vec3 where = at != nullptr ? *at : Position();
        attributeKill(*attacker, *victim, state, where, kind);
    }
    return true;
}
