// The craft's supporting specials: cloak, shield, heal area, heal beam and
// blink.
//
// Cloak and shield are held states: switching starts the form's enter or
// leave wait, and once no wait runs they cost energy every tick until they
// are switched off. Their switch events ("StealthOn", "StealthOff",
// "ShieldOn", "ShieldOff") go out from whichever craft switches, the second
// craft included, so the state controllers may only show and sound them;
// the per-tick events and the HUD symbols come from the primary only.
//
// The heals act on fire ticks. They run on the primary craft only (the
// dispatch never fires them on the second craft, and they refuse it here as
// well): what they heal, reclaim and disarm, the credits, the stats and the
// energy they cost are match state. The heal beam locks on to what it found
// (`aimTargetId`) and keeps it while it stays within range and a wide cone;
// the lock goes when the target is dead or gone or the special is switched.
// The heal area takes one target per tick straight below the craft.
//
// Blink spends energy for a thrust boost that the steering applies until
// the control block's `blinkEndFrame`; nothing happens while the boost or
// its cooldown runs.
//
// Everything here runs in the lockstep tick; the beams and floating
// numbers only draw.

#include <cfloat>
#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoDebris.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int   kWreckKind            = 1;
constexpr int   kSpecialChannel       = 7;       // the walking instance's special channel
constexpr float kBeamPoseFadeSeconds  = 0.2f;    // the heal-beam pose fades in and out over this
constexpr float kBeamPoseFadeRate     = 100.0f;  // weight per second while it fades in
constexpr float kBeamSearchMinDot     = 0.9f;    // a new heal-beam target lies in this cone
constexpr float kBeamLockMinDot       = -0.1f;   // a locked one may wander out to this
constexpr float kIdleBeamIntensity    = 0.2f;    // the beam's look without a target
constexpr int   kBeamSegments         = 16;
constexpr int   kIdleBeamSegments     = 8;
constexpr int   kAreaBeamSegments     = 20;
constexpr float kBeamWidth            = 0.3f;
constexpr float kBeamWidthPerIntensity = 0.15f;
constexpr float kBeamAlpha            = 0.6f;
constexpr float kBeamAlphaPerIntensity = 0.4f;
constexpr float kIdleBeamReach        = 2.0f;    // along the beam's direction
constexpr float kIdleBeamRise         = 3.0f;    // along the craft's up axis
constexpr float kCraftHitRaise        = 1.0f;    // a craft target is aimed at this far above its origin
constexpr float kShieldChargeHeal     = 200.0f;  // charging an ally's shield counts as this many points a second
constexpr float kAreaRange            = 10.0f;
constexpr int   kAreaCapacity         = 1;
constexpr int   kNumberFont           = 11;
constexpr int   kHealNumberChannel    = 3;
constexpr int   kCreditsNumberChannel = 4;
constexpr int   kPlayerSlots          = 8;
const Vec3      kStraightDown         = {0.0f, 0.0f, -1.0f};

bool isSecondCraft(const CVarnTitan& craft) {
    return craft.control != nullptr && craft.control->isSecondCraft != 0;
}

int slotLevel(const CPlayer& player, int slot) {
    if (slot < 0 || slot >= AbilityState::kAbilities)
        return 0;
    return player.abilities.level[slot];
}

// A unit of the healer's alliance a heal may take: alive, not carried, not
// being abducted (a craft's or flier's abduction stamps it every tick), not
// still mounted, and a mine only while it holds a unit. With `skipFull`, a
// unit at full health is skipped, by the beam only once its shield is
// charged as well.
bool healableAlly(const CUnit& unit, bool skipFull, bool shieldCounts) {
    if (unit.IsDead() || (unit.unitFlags & (kUnitFlagKilled | kUnitFlagCarried)) != 0)
        return false;
    const int32_t now = static_cast<int32_t>(stepCounter);
    if (unit.abductTick != 0 && unit.abductTick >= now - 1)
        return false;
    if (unit.mountTime > 0.0f)
        return false;
    if (unit.Category() == kUnitCategoryMine && unit.heldUnit.Get() == nullptr)
        return false;
    if (skipFull && unit.hitPoints >= unit.maxHitPoints && (!shieldCounts || unit.shieldHits > 0))
        return false;
    return true;
}

bool liveCraft(CVarnTitan& craft) {
    return !craft.IsDead() && !craft.IsInactive();
}

// What a heal may still work on: a live craft, unit or wreck; null for
// anything else (a freed id, or one handed on to an object of another kind).
CPhysObj* healTargetById(uint16_t id) {
    CBaseObject* object = objectById(id);
    if (object == nullptr)
        return nullptr;
    switch (object->GetKind()) {
    case kCraftKind: {
        auto* craft = static_cast<CVarnTitan*>(object);
        return liveCraft(*craft) ? craft : nullptr;
    }
    case kUnitKind: {
        auto* unit = static_cast<CUnit*>(object);
        return !unit->IsDead() && (unit->unitFlags & kUnitFlagKilled) == 0 ? unit : nullptr;
    }
    case kWreckKind: {
        auto* wreck = static_cast<CPhysObjSimple*>(object);
        return !wreck->IsDead() ? wreck : nullptr;
    }
    default:
        return nullptr;
    }
}

// The rates of one heal on one target.
struct SHealRates {
    float flat     = 0.0f;   // points a second
    float percent  = 0.0f;   // of the target's maximum a second
    float salvage  = 0.0f;   // wreck reclaim rate
    float disarm   = 0.0f;   // enemy mine disarm threshold
    bool  shields  = false;  // a full ally's shield is charged (the beam)
};

// What one heal did.
struct SHealResult {
    float healed    = 0.0f;   // points restored (and shield charge); what the energy pays for
    float intensity = 1.0f;   // the heal's weight, for the beam's look
    int   credits   = 0;      // reclaimed from a wreck
    bool  showHeal  = true;   // the healed amount may be shown
};

}  // namespace

// ---------------------------------------------------------------------------
// Cloak

bool CVarnTitan::SetCloakActive(bool on) {
    if (owner == nullptr)
        return false;
    const CVarnDef& def = owner->def;
    if (!on) {
        specialLeaveTimer = def.LeaveSpecialModeWaitStateTimer;
        Trigger("StealthOff", nullptr);
        if (airInstance != nullptr)
            airInstance->SetAttachmentsVisible(true);
        return true;
    }
    if (transforming || !owner->CanCloak(this))
        return false;
    specialEnterTimer = def.EnterSpecialModeWaitStateTimer;
    Trigger("StealthOn", nullptr);
    if (airInstance != nullptr)
        airInstance->SetAttachmentsVisible(false);
    SetFiringEvent(false);
    return true;
}

void CVarnTitan::CloakTick(float dt) {
    if (!TickSpecialWait(dt, nullptr, nullptr)) {
        UpdateCloakHud();
        return;
    }
    if (specialActive != 0 && owner != nullptr) {
        const CVarnDef& def = owner->def;
        if (!isSecondCraft(*this))
            TriggerForOwner("StealthTick");
        owner->SpendEnergy(this, varnAbilityScalar(def.AbilityCloakScalars, SpecialAbilityLevel()) *
                                     def.CloakFuelToMaintain * dt);
    }
    UpdateCloakHud();
}

void CVarnTitan::UpdateCloakHud() {
    if (owner == nullptr || isSecondCraft(*this))
        return;
    const CVarnDef& def = owner->def;
    if (slotLevel(*owner, flying ? def.AbilityGndSpecialSlot : def.AbilityAirSpecialSlot) <= 0)
        return;
    if (!hudSetAbilityCooldown(owner->index, 0, static_cast<uint32_t>(lastCarryChangeFrame), cloakDecloakTicks))
        hudSetAbilityCooldown(owner->index, 0, static_cast<uint32_t>(activatedStartFrame), empDecloakTicks);
}

// ---------------------------------------------------------------------------
// Shield

bool CVarnTitan::SetShieldActive(bool on) {
    if (owner == nullptr)
        return false;
    if (on) {
        specialEnterTimer = owner->def.EnterSpecialModeWaitStateTimer;
        Trigger("ShieldOn", nullptr);
    } else {
        specialLeaveTimer = owner->def.LeaveSpecialModeWaitStateTimer;
        Trigger("ShieldOff", nullptr);
    }
    return true;
}

void CVarnTitan::ShieldTick(float dt) {
    if (!TickSpecialWait(dt, nullptr, nullptr) || specialActive == 0 || owner == nullptr)
        return;
    if (!isSecondCraft(*this))
        TriggerForOwner("ShieldTick");
    owner->SpendEnergy(this, owner->def.ShieldFuelToMaintain * dt);
}

// ---------------------------------------------------------------------------
// Heals

namespace {

// One heal on one target by the healing craft: a wreck is reclaimed for
// credits, an ally healed (with the heal's weight for recent hits), an
// enemy mine disarmed and destroyed, a craft's owner repaired.
SHealResult applyHeal(CVarnTitan& healer, CPhysObj& target, const SHealRates& rates) {
    CPlayer& owner = *healer.owner;
    const float dt = clockStep();
    SHealResult result;
    switch (target.GetKind()) {
    case kWreckKind: {
        const ReclaimStep step = static_cast<CPhysObjSimple&>(target).StepReclaim(rates.salvage, &healer.salvageAccum);
        result.credits = static_cast<int>(step.amount);
        if (result.credits > 0) {
            if (step.finished) {
                owner.AwardStatAtCraft(statCounterByName("ReclaimQV"));
                owner.AwardStatAtCraft(kStatReclaimAll);
            }
            owner.AddCredits(result.credits, true);
        }
        break;
    }
    case kUnitKind: {
        auto& unit = static_cast<CUnit&>(target);
        if (unit.alliedTeamID != owner.team) {
            if (unit.DisarmTick(rates.disarm) >= 1.0f) {
                unit.Destroy();
                owner.AwardStatAtCraft(statCounterByName("OspreyMD"));
                owner.AwardStatAtCraft(kStatMineDisarmed);
            }
            break;
        }
        result.intensity = healer.HealMultiplier(unit.lastDamageTick);
        result.healed = unit.Heal(dt, rates.flat * result.intensity, rates.percent * result.intensity);
        if (rates.shields && unit.hitPoints >= unit.maxHitPoints && unit.ShieldRecharge(dt)) {
            result.healed += kShieldChargeHeal * dt;
            result.showHeal = false;
        }
        if (owner.index == watchedPlayer)
            unit.healTick = static_cast<int32_t>(stepCounter);
        break;
    }
    case kCraftKind: {
        auto& craft = static_cast<CVarnTitan&>(target);
        if (craft.owner == nullptr)
            break;
        result.intensity = healer.HealMultiplier(craft.lastHitFrame);
        result.healed = craft.owner->RepairHullPercent(&craft, dt, rates.flat * result.intensity,
                                                       rates.percent * result.intensity);
        break;
    }
    default:
        break;
    }
    return result;
}

void showHealNumbers(const SHealResult& result, float healedShown, const Vec3& at) {
    if (result.credits > 0 && symIsTrue("GameShowMoneyNumbers"))
        addFloatingNumber(kNumberFont, kCreditsNumberChannel, at, static_cast<float>(result.credits));
    if (result.showHeal && healedShown > 0.0f && symIsTrue("GameShowHealingNumbers"))
        addFloatingNumber(kNumberFont, kHealNumberChannel, at, healedShown);
}

// A second of healing counts once in the owner's "HealSeconds".
void countHealSeconds(CVarnTitan& healer, float dt) {
    healer.healSeconds += dt;
    if (healer.healSeconds >= 1.0f) {
        healer.healSeconds -= 1.0f;
        healer.owner->AwardStatAtCraft(statCounterByName("HealSeconds"));
    }
}

// The two beams from the fire points of the shown craft to the end.
void drawHealBeams(CVarnTitan& healer, int firePoints, const Vec3& end, int segments, float intensity) {
    CPlayer& owner = *healer.owner;
    const CVarnTitan* shown = owner.GetActiveCraft();
    if (shown == nullptr)
        shown = &healer;
    const Vec4 colour = {1.0f, 1.0f, 1.0f, kBeamAlpha + kBeamAlphaPerIntensity * intensity};
    const float width = kBeamWidth + kBeamWidthPerIntensity * intensity;
    for (int side = 0; side < 2; ++side) {
        Vec3 from;
        Vec3 unusedDirection;
        owner.GetFirePoint(shown, side, from, unusedDirection, firePoints);
        drawBeam(healer.healLineMaterial, from, end, segments, colour, width, 0.0f, 1.0f);
    }
}

}  // namespace

bool CVarnTitan::SetHealAreaActive(bool on) {
    if (owner == nullptr)
        return false;
    if (on) {
        specialEnterTimer = owner->def.EnterSpecialModeWaitStateTimer;
        SetFiringEvent(false);
    } else {
        specialLeaveTimer = owner->def.LeaveSpecialModeWaitStateTimer;
        stopParticleEmitters(abilityEmitters);
    }
    return true;
}

bool CVarnTitan::SetHealBeamActive(bool on) {
    if (owner == nullptr)
        return false;
    AnimChannel* pose = groundInstance != nullptr ? groundInstance->Channel(kSpecialChannel) : nullptr;
    if (on) {
        specialEnterTimer = owner->def.EnterSpecialModeWaitStateTimer;
        SetFiringEvent(false);
        if (groundInstance != nullptr) {
            groundInstance->PlayAnim(anims[kAnimChargeLoop], kPlayLooping, kSpecialChannel);
            // Start() leaves a channel that blends on its own alone.
            if (pose != nullptr)
                pose->weight.Start(0.0f, kBeamPoseFadeRate * kBeamPoseFadeSeconds, kBeamPoseFadeSeconds);
        }
    } else {
        specialLeaveTimer = owner->def.LeaveSpecialModeWaitStateTimer;
        if (pose != nullptr) {
            pose->playMode = kPlayOnce;
            pose->weight.RampTo(0.0f, kBeamPoseFadeSeconds);
        }
    }
    aimTargetId = 0;
    return true;
}

bool CVarnTitan::FindHealBeamTarget(const Vec3& origin, const Vec3& direction, float range, bool skipFull,
                                    float minDot, Vec3& hitPoint, CPhysObj*& target) {
    target = nullptr;
    if (owner == nullptr)
        return false;
    const float rangeSq = range * range;
    Vec3 point;
    CPhysObj* hit = nullptr;
    float distSq = 0.0f;

    // A locked target is the only one considered. One that is dead, or an
    // id that names nothing a heal works on any more, loses the lock at
    // once, so that the next fire tick searches afresh.
    if (aimTargetId != 0) {
        CPhysObj* locked = healTargetById(aimTargetId);
        if (locked == nullptr) {
            aimTargetId = 0;
            return false;
        }
        if (!IsAimCandidate(origin, locked, point, direction, &hit, distSq, rangeSq, kBeamLockMinDot))
            return false;
        hitPoint = point;
        target = locked;
        return true;
    }

    // The nearest candidate by horizontal distance, the first of equals;
    // the object the player pointed at (event 50) counts as distance 0
    // among the allied crafts and units.
    const uint16_t preferred = control != nullptr ? static_cast<uint16_t>(control->eventValue) : 0;
    float best = FLT_MAX;
    CPhysObj* found = nullptr;
    const auto offer = [&](CPhysObj* candidate, bool allied) {
        if (!IsAimCandidate(origin, candidate, point, direction, &hit, distSq, rangeSq, minDot))
            return;
        if (allied && preferred != 0 && candidate->objectId == preferred)
            distSq = 0.0f;
        if (distSq < best) {
            best = distSq;
            found = candidate;
        }
    };
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if ((owner->allianceMask & (1u << slot)) != 0) {
            if (playerExists(slot)) {
                CVarnTitan* craft = playerAt(slot)->craft;
                if (craft != nullptr && craft != this && liveCraft(*craft))
                    offer(craft, true);
            }
            for (int i = 0; i < unitListSize(slot); ++i) {
                CUnit* unit = unitListAt(slot, i);
                if (unit != nullptr && healableAlly(*unit, skipFull, true))
                    offer(unit, true);
            }
        } else {
            for (int i = 0; i < mineListSize(slot); ++i) {
                CUnit* mine = mineListAt(slot, i);
                if (mine != nullptr && !mine->IsDead())
                    offer(mine, false);
            }
        }
    }
    for (CPhysObjSimple* wreck : reclaimableObjects()) {
        if (wreck != nullptr && !wreck->IsDead())
            offer(wreck, false);
    }
    if (found == nullptr)
        return false;

    hitPoint = found->Position();
    hitPoint.z += found->GetKind() == kCraftKind ? kCraftHitRaise : found->GetAimHeight();
    target = found;
    aimTargetId = found->EnsureObjectId();
    return true;
}

int CVarnTitan::FindHealAreaTargets(const Vec3& origin, const Vec3& direction, int capacity, float range,
                                    bool skipFull, float minDot, CPhysObj** targets) const {
    if (owner == nullptr || targets == nullptr || capacity <= 0)
        return 0;
    const float rangeSq = range * range;
    int count = 0;
    const auto take = [&](CPhysObj* candidate) {
        if (count >= capacity)
            return;
        const Vec3 at = candidate->Position();
        if (vec3GroundDistSq(origin, at) > rangeSq)
            return;
        if (vec3Dot(direction, vec3Normalized(at - origin)) < minDot)
            return;
        targets[count++] = candidate;
    };
    for (int slot = 0; slot < kPlayerSlots && count < capacity; ++slot) {
        if ((owner->allianceMask & (1u << slot)) != 0) {
            for (int i = 0; i < unitListSize(slot); ++i) {
                CUnit* unit = unitListAt(slot, i);
                if (unit != nullptr && healableAlly(*unit, skipFull, false))
                    take(unit);
            }
        } else {
            for (int i = 0; i < mineListSize(slot); ++i) {
                CUnit* mine = mineListAt(slot, i);
                if (mine != nullptr && !mine->IsDead())
                    take(mine);
            }
        }
    }
    for (CPhysObjSimple* wreck : reclaimableObjects()) {
        if (wreck != nullptr && !wreck->IsDead())
            take(wreck);
    }
    return count;
}

void CVarnTitan::HealBeamFire() {
    if (owner == nullptr || isSecondCraft(*this))
        return;
    Vec3 direction = facingDirection;
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        return;
    vec3Normalize(direction);
    CPlayer& player = *owner;
    const CVarnDef& def = player.def;
    const float dt = clockStep();

    Vec3 hitPoint;
    CPhysObj* target = nullptr;
    float intensity = kIdleBeamIntensity;
    if (FindHealBeamTarget(Position(), direction, def.HealBeamRange, true, kBeamSearchMinDot, hitPoint, target)) {
        const float scalar = varnAbilityScalar(def.AbilityHealBeamScalars, SpecialAbilityLevel());
        const float m = scalar * player.totalStats.HealBeamBonus;
        SHealRates rates;
        rates.flat    = def.HealBeamRepairRate * m * player.record.LevelValue(def.LvlHealMult);
        rates.percent = def.HealBeamRepairRatePct * m;
        rates.salvage = def.HealBeamSalvageRate * scalar;
        rates.disarm  = def.HealBeamMineDisarmRate;
        rates.shields = true;
        countHealSeconds(*this, dt);
        const Vec3 at = target->Position();
        const SHealResult result = applyHeal(*this, *target, rates);
        showHealNumbers(result, result.healed, at);
        player.SpendEnergy(this, result.healed * def.HealBeamEnergyUse / def.SafeHealBeamEnergyUseNominalHP());
        intensity = result.intensity;
        drawHealBeams(*this, kFirePointHealBeam, hitPoint, kBeamSegments, intensity);
        return;
    }
    const Vec3 up = {worldMatrix.m[8], worldMatrix.m[9], worldMatrix.m[10]};
    const Vec3 end = Position() + kIdleBeamReach * direction + kIdleBeamRise * up;
    drawHealBeams(*this, kFirePointHealBeam, end, kIdleBeamSegments, intensity);
}

void CVarnTitan::HealAreaFire() {
    if (owner == nullptr || isSecondCraft(*this))
        return;
    CPlayer& player = *owner;
    const CVarnDef& def = player.def;
    CPhysObj* targets[kAreaCapacity] = {};
    const int count = FindHealAreaTargets(Position(), kStraightDown, kAreaCapacity, kAreaRange, true,
                                          def.HealAreaSpreadDot, targets);
    if (count == 0)
        return;
    const float m = varnAbilityScalar(def.AbilityHealAreaScalars, SpecialAbilityLevel());
    SHealRates rates;
    rates.flat    = def.HealAreaRepairRate * m * player.record.LevelValue(def.LvlHealMult);
    rates.percent = def.HealAreaRepairRatePct * m;
    rates.salvage = def.HealAreaSalvageRate * m;
    rates.disarm  = def.HealAreaMineDisarmRate;
    float healed = 0.0f;
    for (int i = 0; i < count; ++i) {
        const Vec3 at = targets[i]->Position();
        const SHealResult result = applyHeal(*this, *targets[i], rates);
        healed += result.healed;
        showHealNumbers(result, healed, at);
        drawHealBeams(*this, kFirePointGun, at, kAreaBeamSegments, result.intensity);
    }
    countHealSeconds(*this, clockStep());
    player.SpendEnergy(this, healed * def.HealAreaEnergyUse / def.SafeHealAreaEnergyUseNominalHP());
}

// ---------------------------------------------------------------------------
// Blink

bool CVarnTitan::SetBlinkActive(bool on) {
    if (owner == nullptr || !flying)
        return false;
    if (on)
        specialEnterTimer = owner->def.EnterSpecialModeWaitStateTimer;
    else
        specialLeaveTimer = owner->def.LeaveSpecialModeWaitStateTimer;
    return true;
}

void CVarnTitan::FireBlink() {
    if (owner == nullptr || control == nullptr)
        return;
    CCraftControl& block = *control;
    if (static_cast<int32_t>(stepCounter) < block.blinkEndFrame || block.blinkCooldown != 0)
        return;
    const CVarnDef& def = owner->def;
    // A level scalar of 0 (or none that is a number) would make the cost
    // infinite or not a number; it counts as 1.
    const float scalar = varnSafeDivisor(varnAbilityScalar(def.AbilityBlinkScalars, SpecialAbilityLevel()), 1.0f);
    if (owner->TrySpendEnergy(this, def.BlinkFuelCost / scalar))
        block.blinkEndFrame = static_cast<int32_t>(stepCounter) + def.BlinkTickDuration;
}
