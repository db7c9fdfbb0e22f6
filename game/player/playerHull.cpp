// The player's hull and energy: repairs and recharges, spending energy, the
// HUD values, the spoken and scripted warnings, and the loss of the craft.
//
// The hull is the player's (`hullPoints`, one value for both crafts); the
// energy lives in each craft's control block. Everything here runs in the
// lockstep tick except the HUD symbols and the triggers, which only show
// and sound: a "_Me" trigger fires only on the client whose local (or
// watched) player owns the craft, so nothing it runs may change the match
// (the craft controller's data is checked against the match-changing
// commands, game/match/matchCommands.h).

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/match/matchState.h"
#include "game/match/spectatorCamera.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

constexpr float kHealthWarnFraction = 0.2f;    // the hull warnings cross 20 percent
constexpr float kLowEnergyFraction  = 0.1f;    // low energy below 10 percent
constexpr int   kEnergyLow          = 0;       // `energyWarningState`
constexpr int   kEnergyOk           = 1;
constexpr int   kEnergyOut          = 2;
constexpr int   kPassThroughDamage  = -1;      // plain damage kind of the guardians' share
constexpr float kTickSeconds        = kEngineTickLength;

bool isSecond(const CPlayer& player, const CVarnTitan* target) {
    if (target == nullptr)
        return false;
    if (target->control != nullptr)
        return target->control->isSecondCraft != 0;
    return target == player.secondCraft;
}

// Fires a "<name>_Me" (when `mine`) and "<name>_All" pair on the craft.
void firePair(CVarnTitan* target, const char* me, const char* all, bool mine) {
    if (target == nullptr)
        return;
    if (mine)
        target->Trigger(me, nullptr);
    target->Trigger(all, nullptr);
}

// The float-symbol keys of a per-player HUD value: the prefix and the
// player's index as one name, hashed as floatSymSet hashes it. Published
// many times a second, so each index's key is made once (for the first
// kKeptIndices indices; any other is made every time).
class CPlayerFloatSymKeys {
public:
    explicit CPlayerFloatSymKeys(const char* prefix) : prefix_(prefix) {}

    uint32_t Of(int index) {
        if (index < 0 || index >= kKeptIndices)
            return Make(index);
        const size_t i = static_cast<size_t>(index);
        if (!made_[i]) {
            keys_[i] = Make(index);
            made_[i] = true;
        }
        return keys_[i];
    }

private:
    static constexpr int kKeptIndices = 16;

    uint32_t Make(int index) const {
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", prefix_, index);
        return nameHashNoCase(name);
    }

    const char* prefix_;
    uint32_t    keys_[kKeptIndices] = {};
    bool        made_[kKeptIndices] = {};
};

CPlayerFloatSymKeys g_fuelKeys("pFuel");
CPlayerFloatSymKeys g_armorKeys("pArmor");

}  // namespace

// ---------------------------------------------------------------------------
// HUD values

void CPlayer::PublishFuel(const CVarnTitan* target) const {
    if (isSecond(*this, target))
        return;
    floatSymSet(g_fuelKeys.Of(index), 1.0f - control[0].energy / MaxFuel());
}

void CPlayer::PublishArmor(const CVarnTitan* target) const {
    if (isSecond(*this, target))
        return;
    floatSymSet(g_armorKeys.Of(index), 1.0f - hullPoints / MaxHull());
}

// ---------------------------------------------------------------------------
// Hull

void CPlayer::HealthOkCrossing(float before) {
    const float threshold = kHealthWarnFraction * MaxHull();
    if (before < threshold && hullPoints >= threshold)
        firePair(GetActiveCraft(), "HealthOk_Me", "HealthOk_All", IsLocal());
}

float CPlayer::RepairHull(CVarnTitan* target, float amount) {
    const float most = MaxHull();
    if (isSecond(*this, target) || hullPoints >= most)
        return 0.0f;
    const float before = hullPoints;
    hullPoints += totalStats.hullRepairBonus * amount;
    if (hullPoints > most)
        hullPoints = most;
    const float gain = hullPoints - before;
    CountRestoredHull(gain);
    PublishArmor(target);
    HealthOkCrossing(before);
    return gain;
}

float CPlayer::RepairHullPercent(CVarnTitan* target, float time, float flat, float percent) {
    return RepairHull(target, (MaxHull() * 0.01f * percent + flat) * time);
}

bool CPlayer::RechargeHull(CVarnTitan* target, float hullRate, float extraHull, float unitRate) {
    const float most = MaxHull();
    if (hullPoints < most && target != nullptr && target->control != nullptr)
        target->control->energyChangeFrame = static_cast<int32_t>(frameCounter);
    if (isSecond(*this, target))
        return false;

    const float before = hullPoints;
    hullPoints += (hullRate + extraHull) * totalStats.rechargeRateBonus * powerMult;
    if (hullPoints > most)
        hullPoints = most;
    CountRestoredHull(hullPoints - before);
    PublishArmor(target);

    // Carried units of the player's side regain hit points too.
    if (target != nullptr) {
        const float scalar = def.RechargeHeldUnitScalar;
        for (CUnit* unit = target->carriedHead; unit != nullptr; unit = unit->carryNext[0]) {
            if (unit->alliedTeamID != team)
                continue;
            if (unitRate != 0.0f)
                unit->AddHitPointsPercent(scalar * unitRate);
            unit->AddHitPoints(scalar * hullRate);
        }
    }
    // Guardians heal at the base as well.
    for (CObjectRef<CUnit>& ref : guardians) {
        if (CUnit* guardian = ref)
            guardian->Heal(kTickSeconds, hullRate, unitRate);
    }
    HealthOkCrossing(before);
    return true;
}

// ---------------------------------------------------------------------------
// Energy

bool CPlayer::RechargeEnergy(CVarnTitan* target, float amount) {
    if (target == nullptr || target->control == nullptr)
        return false;
    CCraftControl& block = *target->control;
    const float most = MaxFuel();
    if (block.energy >= most)
        return false;
    block.energyChangeFrame = static_cast<int32_t>(frameCounter);
    const float before = block.energy;
    block.energy += totalStats.rechargeRateBonus * amount * powerMult * energyUseMult *
                    totalStats.energyCapacityBonus;
    if (block.energy > most)
        block.energy = most;
    if (!isSecond(*this, target))
        CountRestoredFuel(block.energy - before);
    PublishFuel(target);
    return true;
}

void CPlayer::CheckFullyRecharged(CVarnTitan* target) {
    if (target == nullptr || target->control == nullptr || isSecond(*this, target) || !IsLocal())
        return;
    if (hullPoints >= MaxHull() && target->control->energy >= MaxFuel())
        firePair(target, "FullyRecharged_Me", "FullyRecharged_All", true);
}

float CPlayer::EnergyCost(float amount) const {
    return energyUseMult * totalStats.energyCapacityBonus * amount;
}

void CPlayer::SpendEnergy(CVarnTitan* target, float amount) {
    if (target == nullptr || target->control == nullptr)
        return;
    CCraftControl& block = *target->control;
    const float before = block.energy;
    block.energy -= EnergyCost(amount);
    if (block.energy < 0.0f)
        block.energy = 0.0f;
    if (!isSecond(*this, target))
        CountUsedFuel(before - block.energy);
}

void CPlayer::DrainEnergy(float amount) {
    const float cost = EnergyCost(amount);
    if (craft != nullptr && craft->control != nullptr) {
        CCraftControl& block = *craft->control;
        const float before = block.energy;
        block.energy -= cost;
        if (block.energy < 0.0f)
            block.energy = 0.0f;
        CountUsedFuel(before - block.energy);
    }
    if (secondCraft != nullptr && secondCraft->control != nullptr) {
        CCraftControl& echo = *secondCraft->control;
        echo.energy -= cost;
        if (echo.energy < 0.0f)
            echo.energy = 0.0f;
    }
}

bool CPlayer::TrySpendEnergy(CVarnTitan* target, float amount) {
    if (target == nullptr || target->control == nullptr)
        return false;
    CCraftControl& block = *target->control;
    const float cost = EnergyCost(amount);
    if (cost > block.energy)
        return false;
    const float before = block.energy;
    block.energy -= cost;
    if (block.energy < 0.0f)
        block.energy = 0.0f;
    if (!isSecond(*this, target))
        CountUsedFuel(before - block.energy);
    return true;
}

void CPlayer::UpdateEnergyWarnings(CVarnTitan* target) {
    if (target == nullptr || target->control == nullptr || target != GetActiveCraft())
        return;
    const float energy = target->control->energy;
    const bool mine = IsLocal();
    if (energy <= 0.0f) {
        if (energyWarningState != kEnergyOut) {
            firePair(target, "OutOfEnergy_Me", "OutOfEnergy_All", mine);
            energyWarningState = kEnergyOut;
        }
    } else if (energy < kLowEnergyFraction * MaxFuel()) {
        if (energyWarningState != kEnergyLow) {
            firePair(target, "LowEnergy_Me", "LowEnergy_All", mine);
            energyWarningState = kEnergyLow;
        }
    } else if (energyWarningState != kEnergyOk) {
        firePair(target, "EnergyOk_Me", "EnergyOk_All", mine);
        energyWarningState = kEnergyOk;
    }
}

// ---------------------------------------------------------------------------
// Hull damage and the loss of the craft

void CPlayer::ApplyHullDamage(float amount) {
    if (dead || invincibleTime > 0.0f)
        return;
    const float before = hullPoints;
    hullPoints -= amount;
    CVarnTitan* both[2] = {craft, secondCraft};
    for (CVarnTitan* each : both) {
        if (each == nullptr)
            continue;
        if (each->control != nullptr)
            each->control->autoRepairTimer = 0.0f;
        each->StampCarryChange();
    }
    PublishArmor(craft);

    if (hullPoints < 0.0f) {
        DestroyCraft();
        return;
    }

    CVarnTitan* shown = GetActiveCraft();
    const bool watched = index == watchedPlayer;
    const float threshold = kHealthWarnFraction * MaxHull();
    if (before > threshold && hullPoints <= threshold)
        firePair(shown, "LowHealth_Me", "LowHealth_All", watched);
    if (watched && craft != nullptr)
        craft->Trigger("VarnDmg_Me", nullptr);

    // Each guardian takes its share by its own chance: one lockstep number
    // per guardian, in list order. A guardian that dies of it may leave
    // the list, so the walk goes over a copy.
    std::list<CObjectRef<CUnit>> shares;
    for (CObjectRef<CUnit>& ref : guardians)
        shares.emplace_back(static_cast<CUnit*>(ref));
    for (const CObjectRef<CUnit>& ref : shares) {
        CUnit* guardian = ref;
        if (guardian == nullptr || guardian->IsDead())
            continue;
        if (!guardian->RollPassThrough())
            continue;
        const Vec3 at = guardian->guardianPos;
        guardian->TakeDamage(amount, &at, nullptr, kPassThroughDamage, nullptr, nullptr);
    }
}

void CPlayer::DestroyCraft() {
    CVarnTitan* shown = GetActiveCraft();
    hullPoints = 0.0f;
    patrolDrawing = false;
    SetDead(true);
    // The kill streak ends, and every pet shows one tracker node fewer.
    OnCraftLost();
    if (craft != nullptr)
        deathPosition = craft->Position();
    const bool wasFlying = craft != nullptr && craft->IsFlying();

    if (craft != nullptr && shown != nullptr) {
        CDestructionEffect request;
        request.transform = shown->worldMatrix;
        request.baseVelocity = craft->GetVelocity() * 0.5f;
        request.modelInstance = craft->groundInstance;
        craft->GetRenderScale(&request.scale);
        request.team = index;
        request.referenceNumber = index;
        request.sourceVisible = shown->WasVisibleRecently() ? 1 : 0;
        const std::vector<std::string>& extras = cosmetics.destructionEffects;
        if (!extras.empty()) {
            request.fxSymbol = extras[destructionFxTurn % extras.size()];
            destructionFxTurn = static_cast<uint32_t>((destructionFxTurn + 1) % extras.size());
        }
        for (const std::string& text : def.DestructionEffects) {
            request.effectText = text;
            CDestructionEffect::Spawn(request);
        }
    }
    if (shown != nullptr) {
        const Vec3& shake = def.CameraShakeOnDestroyed;
        addCameraShake(shown->Position(), shake.x, shake.y, shake.z);
    }
    if (craft != nullptr) {
        const std::string& names = wasFlying ? def.AirVarnDestroyedSounds : def.GroundVarnDestroyedSounds;
        if (const SoundRef* sound = getRandomSound(names.c_str()))
            playSound3D(sound, craft->Position());
    }

    CVarnTitan* both[2] = {craft, secondCraft};
    for (CVarnTitan* each : both) {
        if (each == nullptr)
            continue;
        each->OnLost();
        physSetLinearDamping(each, def.ShipLinearDamping);
    }
    if (craft != nullptr && (totalStats.hardcore > 0.0f || GameMode == kGameModeTutorial))
        physSetCollisionGroup(craft, physGroupIndexByName("Debris"));

    if (craft != nullptr)
        craft->TriggerForPlayer("VarnDestroyed", index, nullptr);
    StartRespawnTimer();
    if (index == watchedPlayer) {
        if (craft != nullptr)
            craft->Trigger("VarnDestroyed_Me", nullptr);
        respawnWaitFollow(index);   // the countdown the timer published
    }

    const Vec3 at = deathPosition;
    AwardStat(kStatLostVarn, at);
    AwardStat(wasFlying ? kStatLostVarnInAir : kStatLostVarnOnGround, at);
    if (GameMode == kGameModeTutorial)
        symSet("TASelfDestroyed", "1");
    DestroyGuardians();
}
