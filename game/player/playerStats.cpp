// The player's side of the match record: awarding stats with their gates
// and consequences, losses, the fractional counters and the per-level
// values.

#include <cstdint>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/ai/aiController.h"
#include "game/match/matchState.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerRecord.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float kLevelUpRefill     = 10000.0f;
constexpr float kHullRestoreStep   = 5.0f;
constexpr float kFuelStep          = 1.0f;
constexpr int   kFloatingNumberFont        = 11;
constexpr int   kFloatingChannelExperience = 2;

// In the pre-game countdown only building and transforming count.
bool countsInPreGame(int id) {
    return id == kStatBuiltTanks || id == kStatBuiltTurrets || id == kStatBuiltBoosters || id == kStatTForm;
}

// Stricter than the gate in AwardStat: during the countdown nothing passes here, not even the
// building ids.
bool countingOpen() {
    return matchRunning() && !preGameRunning();
}

}  // namespace

// The record does the counting and answers with flags; a gained level is handled before the number
// is shown. OnLevelGained awards a stat of its own, so this method is entered again from within
// that call.
void CPlayer::AwardStat(int id, const Vec3& at, int score, int xp) {
    if (!matchRunning())
        return;
    if (preGameRunning() && !countsInPreGame(id))
        return;
    const int flags = record.CountStat(id, score, xp);
    if ((flags & kStatFlagLevelGained) != 0)
        OnLevelGained();
    if (IsLocal() && (flags & kStatFlagExpGiven) != 0 && symIsTrue("GameShowXPNumbers"))
        addFloatingNumber(kFloatingNumberFont, kFloatingChannelExperience, at, record.ExpForDisplay(id, xp));
}

void CPlayer::OnLevelGained() {
    if (CVarnTitan* shown = GetActiveCraft()) {
        if (IsLocal())
            shown->Trigger("LevelUp_Me", nullptr);
        shown->TriggerForPlayer("LevelUp", index, nullptr);
    }
    AddAbilityPoint();
    if (craft != nullptr) {
        // The frame is read before the refill and written back after it, so the refill leaves no
        // trace in energyChangeFrame. Both calls have to stay between the two lines.
        const int frame = control[0].energyChangeFrame;
        RepairHull(craft, kLevelUpRefill);
        RechargeEnergy(craft, kLevelUpRefill);
        control[0].energyChangeFrame = frame;
    }
    // The second craft gets energy only; its hull is not repaired here.
    if (secondCraft != nullptr) {
        const int frame = control[1].energyChangeFrame;
        RechargeEnergy(secondCraft, kLevelUpRefill);
        control[1].energyChangeFrame = frame;
    }
    AwardStatAtCraft(kStatQuorvelLevelUp);
    PublishMaxGuardians();
}

void CPlayer::AwardStatAtCraft(int id, int score, int xp) {
    // Without a craft the award still goes ahead, placed at the world origin.
    const Vec3 at = craft != nullptr ? craft->Position() : Vec3{0.0f, 0.0f, 0.0f};
    AwardStat(id, at, score, xp);
}

void CPlayer::AddStatCount(int id, int n) {
    if (countingOpen())
        record.CountStatN(id, n);
}

void CPlayer::OnUnitLost(const Vec3& at, int unitTypeId, int kind, int armySlot) {
    if (aiController != nullptr)
        aiController->NoteUnitAt(at, unitTypeId, kind);
    AwardStat(kStatLostAnyUnit, at);
    // The general loss has already gone to AwardStat, so a type of -1 or one without type info
    // only skips the category award.
    if (unitTypeId != -1) {
        if (const CUnitTypeInfo* type = unitTypeByIndex(unitTypeId)) {
            AwardStat(statForUnitCategory(kStatFamilyLosses, type->category), at, type->scoreValues[2], type->expValues[2]);
        }
    }
    // The ids of the army slots have to follow kStatLostUnit0 without a gap: slot 2 is awarded as
    // kStatLostUnit0 + 2.
    if (armySlot >= 0 && armySlot < kArmySlots)
        AwardStatAtCraft(kStatLostUnit0 + armySlot);
}

// Counts at most one step of 5 per call and keeps the rest: 3 held plus 4 restored makes 7, so 5
// are counted and 2 remain.
void CPlayer::CountRestoredHull(float amount) {
    hpRestoreCounter += amount;
    if (hpRestoreCounter < kHullRestoreStep)
        return;
    // The step is taken off before the gate is asked, so a full step reached while counting is
    // closed is dropped, not counted later.
    hpRestoreCounter -= kHullRestoreStep;
    if (countingOpen())
        record.CountStatN(kStatVarnHPRestore, 5);
}

void CPlayer::CountRestoredFuel(float amount) {
    fuelRestoreCounter += amount;
    if (fuelRestoreCounter < kFuelStep)
        return;
    fuelRestoreCounter -= kFuelStep;
    if (countingOpen())
        record.CountStat(kStatVarnFuelRestore);
}

void CPlayer::CountUsedFuel(float amount) {
    fuelUsedCounter += amount;
    if (fuelUsedCounter < kFuelStep)
        return;
    fuelUsedCounter -= kFuelStep;
    if (countingOpen())
        record.CountStat(kStatVarnFuelUsed);
}

// Each receiver goes through its own AwardStat, so the match gates apply and a level gained is
// handled per player. A player without a craft gets nothing.
void CPlayer::AwardTeamStat(int id, int awardTeam) {
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer& player = *playerAt(slot);
        if (player.exists && player.team == awardTeam && player.craft != nullptr)
            player.AwardStat(id, player.craft->Position());
    }
}

float CPlayer::ScaleDamage(float base, bool special) const {
    float damage = static_cast<float>(totalStats.damageBonus * base) *
                   record.LevelValue(special ? def.LvlDamageMultSpecial : def.LvlDamageMult);
    // Works on the finished product through a reference, so it has to stay the last step before
    // the return.
    scaleDamageAfterMatch(damage, team);
    return damage;
}

float CPlayer::MaxFuel() const {
    return def.FuelCapacity * record.LevelValue(def.LvlFuelMult);
}

float CPlayer::MaxHull() const {
    return def.HullMaxStrength * record.LevelValue(def.LvlHullStrengthMult);
}

void CPlayer::PublishMaxGuardians() const {
    symSetIndexedInt("R%d_MaxGuardians", index, MaxGuardians());
}

void CPlayer::OnCraftKill() {
    killStreak.OnKill(stepCounter);
    // Each kill raises every follower's shown value by one, up to its count; OnCraftLost lowers it
    // by one, down to 0. With count 3 and shown 2, two kills give 3 and a loss then gives 2.
    for (auto& follower : followers) {
        if (follower->boneScoreTracker.shown < follower->boneScoreTracker.count)
            ++follower->boneScoreTracker.shown;
    }
}

void CPlayer::OnCraftLost() {
    killStreak.OnCraftLost();
    for (auto& follower : followers) {
        if (follower->boneScoreTracker.shown > 0)
            --follower->boneScoreTracker.shown;
    }
}
