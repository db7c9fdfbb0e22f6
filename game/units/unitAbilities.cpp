// The units' special abilities: kamikaze and FF2000 runs, the generators,
// the creep spawner, the fort-repair unit, guardians, the capture-the-flag
// core, abduction, maintenance, command points and unit props. See
// unitAbilities.h for the rules the match-changing triggers keep.

#include "game/units/unitAbilities.h"

#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

constexpr float    kRunReachSq        = 100.0f;   // a run starts within 10
constexpr float    kRunArrival        = 4.0f;     // arrival radius of a run
constexpr float    kMeleeReachSq      = 16.0f;    // the FF2000 hurts within 4
constexpr float    kOutpostRunOffset  = 4.0f;     // a kamikaze aims 4 short of an outpost
constexpr float    kTickSeconds       = kEngineTickLength;
constexpr int      kDefaultMoneyEarn  = 100;
constexpr int      kDefaultXPEarn     = 10;
constexpr float    kGuardianFadeStep  = 0.04f;    // per drawn frame
constexpr float    kPercent           = 0.01f;

// Hashed once at startup, so the steps can query the state script by key without hashing the names
// again.
const uint32_t kEarnKey       = nameHash("Earn");
const uint32_t kRepairRateKey = nameHash("RepairRate");

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

// A single bit of the mask is enough to rule the unit out as a target.
bool available(const CUnit& unit) {
    return (unit.unitFlags & kUnitUnavailableMask) == 0;
}

// The integer the unit's state script holds under the key, or the default
// when the script has no such value (or the unit no script).
int stateDataIntOr(const CUnit& unit, uint32_t key, int fallback) {
    // The fallback goes in first because the result of GetDataInt is not checked: if the script
    // writes nothing, the fallback is what comes back.
    int value = fallback;
    if (unit.stateController != nullptr)
        unit.stateController->GetDataInt(key, value);
    return value;
}

// The unit's owner, when that player exists.
CPlayer* existingOwner(CUnit& unit) {
    // GetTeam gives the player slot here, while alliedTeamID is the side; the two must not be
    // swapped.
    const int slot = unit.GetTeam();
    return playerExists(slot) ? playerAt(slot) : nullptr;
}

// A primary craft of a player of another side than `side`, or null.
CVarnTitan* enemyPrimaryCraft(int slot, int side) {
    if (!playerExists(slot))
        return nullptr;
    CPlayer* player = playerAt(slot);
    if (player->team == side)
        return nullptr;
    // Can still be null for an existing player without a craft, which is why takenEnemyCraft tests
    // the pointer.
    return player->craft;
}

// Over the eight ground lists in slot order, each list cut short at its
// first unit of the side: the first other unit that `attempt` takes (it
// answers true), or null.
template <class Attempt>
CUnit* firstTakenEnemyUnit(const CUnit& self, Attempt&& attempt) {
    // Slot and list order decide, not distance: a unit 9 away in list 0 is taken before one 3 away
    // in list 1.
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* other = unitListAt(slot, i);
            if (other == nullptr)
                continue;
            // Leaving the whole list here relies on a list holding units of one side only, so one
            // friendly unit stands for the rest.
            if (other->alliedTeamID == self.alliedTeamID)
                break;
            // The attempt must stay last in this test, since it may move the unit, fire triggers
            // or deal damage, and so may only run on a unit that passed the other checks.
            if (other != &self && available(*other) && attempt(*other))
                return other;
        }
    }
    return nullptr;
}

// Over the existing players of other sides in slot order: true when
// `attempt` takes one's primary craft.
template <class Attempt>
bool takenEnemyCraft(int side, Attempt&& attempt) {
    for (int slot = 0; slot < playerCount(); ++slot) {
        CVarnTitan* craft = enemyPrimaryCraft(slot, side);
        if (craft != nullptr && attempt(*craft))
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- kamikaze

bool CUnit::KamikazeApproach(const Vec3& point) {
    // Strictly less: an offset of 6 and 8 gives 36 + 64 = 100 and is refused. The negated form
    // also refuses a distance that is not a number.
    if (!(vec3LengthSq(point - Position()) < kRunReachSq))
        return false;
    // Up to and including kamikazeTick the unit already runs at its target, but the trigger stays
    // silent; it fires from the following tick on.
    if (tickNow() > kamikazeTick)
        Trigger("Kamikazee", nullptr);
    MoveTo(point, kRunArrival);
    unitFlags |= kUnitFlagCharging;
    return true;
}

// Each step either continues the run at a remembered unit or looks for a new target in the order
// units, crafts, outposts. The charging flag carries the run from one step to the next, and
// kamikazeTarget is set only for runs at units.
void CUnit::KamikazeStep() {
    // Tested for equality so that the enabling trigger fires on that one tick; the later tests use
    // greater-than, so the two triggers never share a tick.
    if (tickNow() == kamikazeTick)
        Trigger("KamikazeeEnable", nullptr);

    if ((unitFlags & kUnitFlagCharging) != 0) {
        CUnit* runTarget = kamikazeTarget;
        if (runTarget != nullptr && !runTarget->IsDead()) {
            if (tickNow() > kamikazeTick)
                Trigger("Kamikazee", runTarget);
            MoveTo(runTarget->Position(), kRunArrival);
            return;
        }
        // Reached when the target died or none was kept, as after a run at a craft or outpost. The
        // run is closed and the search below follows in the same step, so a new run can begin
        // without losing a tick.
        kamikazeTarget = nullptr;
        Trigger("KamikazeeDisable", nullptr);
        unitFlags &= ~kUnitFlagCharging;
    }

    // Units, never mines or cores.
    CUnit* const unitTarget = firstTakenEnemyUnit(*this, [this](CUnit& other) {
        // The flags are tested before KamikazeApproach, because a successful approach has already
        // started the run.
        return (other.unitFlags & (kUnitFlagCore | kUnitFlagMine)) == 0 && KamikazeApproach(other.Position());
    });
    if (unitTarget != nullptr) {
        // Stored only after the approach succeeded, so the first trigger of a run carries no
        // target and those of later steps do.
        kamikazeTarget = unitTarget;
        return;
    }

    // Crafts that walk and are not cloaked; no target is kept for them.
    if (takenEnemyCraft(alliedTeamID, [this](CVarnTitan& craft) {
            return !craft.IsFlying() && !craft.IsCloaked() && KamikazeApproach(craft.Position());
        }))
        return;

    // Outposts of another side: a point 4 short of the outpost.
    for (int i = 0; i < outpostCount(); ++i) {
        // An outpost with a negative team is passed over, as are those of the unit's own side.
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->team < 0 || outpost->team == alliedTeamID)
            continue;
        // The aim point lies on the line from the outpost to the unit, so the reach is measured to
        // that point: from 12 away it is 8 off and the run starts, from 14 away it is exactly 10
        // off and does not.
        const Vec3 toUnit = vec3Normalized(Position() - outpost->Position());
        const Vec3 point  = outpost->Position() + toUnit * kOutpostRunOffset;
        if (!(vec3LengthSq(point - Position()) < kRunReachSq))
            continue;
        if (tickNow() > kamikazeTick)
            Trigger("Kamikazee", nullptr);
        MoveTo(point, kRunArrival);
        unitFlags |= kUnitFlagCharging;
        return;
    }
}

// ---------------------------------------------------------------- FF2000

bool CUnit::FF2000Approach(CPhysObj* target) {
    if (target == nullptr)
        return false;
    // One squared distance serves both tests: under 100 the unit chases, under 16 it also hurts
    // the target while it keeps moving.
    const float d2 = vec3LengthSq(target->Position() - Position());
    if (!(d2 < kRunReachSq))
        return false;
    if (d2 < kMeleeReachSq) {
        const Vec3  at = Position();
        CDamageInfo info;
        info.vector = {0.0f, 0.0f, 1.0f};
        // The damage per second is scaled by the length of one tick, so this must run once per
        // tick for a full second of contact to add up to MeleeDPS.
        target->TakeDamage(MeleeDPS * kTickSeconds, &at, &info, -1, nullptr, nullptr);
    }
    MoveTo(target->Position(), kRunArrival);
    unitFlags |= kUnitFlagCharging;
    return true;
}

// No target is remembered: every step chooses again, infantry before walking crafts, and at most
// one target is chased or hurt. The charging flag drops only when neither search takes anything.
void CUnit::FF2000Step() {
    if (firstTakenEnemyUnit(*this, [this](CUnit& other) { return other.IsInfantry() && FF2000Approach(&other); }))
        return;
    if (takenEnemyCraft(alliedTeamID, [this](CVarnTitan& craft) { return !craft.IsFlying() && FF2000Approach(&craft); }))
        return;
    unitFlags &= ~kUnitFlagCharging;
}

// ---------------------------------------------------------------- generators

void CUnit::MoneyStep() {
    CPlayer* owner = existingOwner(*this);
    if (owner == nullptr)
        return;
    // Off the pad the generator earns nothing and its animation channel stands still.
    if (latchMode != kUnitLatchPad) {
        SetChannelSpeed(0, 0.0f);
        return;
    }
    // The running income is reported on every latched step, separately from the credits paid
    // below; teamCreditShare adjusts the value in place for the number of allies.
    int income = stateValue;
    teamCreditShare(owner->AllyCount(), income);
    if (owner->team >= 0)
        addTeamIncomeThisTick(owner->team, income);

    // The state script sets the pace: credits are paid only on a step where the Tick trigger
    // answers true.
    if (Trigger("Tick", nullptr)) {
        int amount = stateDataIntOr(*this, kEarnKey, kDefaultMoneyEarn);
        // AddCredits gets the full amount. The share is worked out afterwards and only changes the
        // number shown on screen, so the order of these two calls matters.
        owner->AddCredits(amount, true);
        teamCreditShare(owner->AllyCount(), amount);
        if (symIsTrue("GameShowMoneyNumbers")) {
            char text[64];
            std::snprintf(text, sizeof(text), "+%d", amount);
            // Pulled two units against the view direction and raised by one, which brings the
            // number in front of the generator as seen by the camera.
            Vec3 at = Position() - 2.0f * getView().forward[kCameraBasis];
            at.z += 1.0f;
            addFloatingText(11, at, 5.0f, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, -0.25f, text);
        }
    }
    SetChannelSpeed(0, 1.0f);
}

void CUnit::PowerStep() {
    SetChannelSpeed(0, latchMode == kUnitLatchPad ? 1.0f : 0.0f);
}

void CUnit::XPStep() {
    CPlayer* owner = existingOwner(*this);
    if (owner == nullptr)
        return;
    if (latchMode != kUnitLatchPad) {
        SetChannelSpeed(0, 0.0f);
        return;
    }
    if (Trigger("Tick", nullptr)) {
        int allies[kPlayingSlots];
        const int count = owner->GetAllies(allies);
        int amount = stateDataIntOr(*this, kEarnKey, kDefaultXPEarn);
        // Unlike the money step, the share is taken before the award, so each existing ally
        // receives the reduced amount.
        teamCreditShare(count, amount);
        for (int i = 0; i < count; ++i) {
            if (playerExists(allies[i]))
                playerAt(allies[i])->AwardStat(kStatXPMaker, Position(), -1, amount);
        }
    }
    SetChannelSpeed(0, 1.0f);
}

// ---------------------------------------------------------------- creep spawner

void CUnit::CreepSpawnStep(float) {
    if (!matchRunning())
        return;
    // Only sides 0 and 1 have creeps to count, so this check has to come before creepCount is
    // asked.
    if (alliedTeamID != 0 && alliedTeamID != 1)
        return;
    if (latchMode != kUnitLatchPad)
        return;
    // The limit counts the whole side, not this spawner: with a limit of 10, a tenth living creep
    // from elsewhere also holds it back.
    if (creepCount(alliedTeamID) >= creepLimit)
        return;
    // Fired on every step that passes the checks; there is no timer here, so the pacing rests with
    // whatever answers the trigger.
    Trigger("Tick", nullptr);
}

// ---------------------------------------------------------------- fort repair

void CUnit::FortRepairStep(float dt) {
    if (latchMode != kUnitLatchPad) {
        SetState("FortOutOfRange");
        return;
    }
    // Without type info both ranges are zero, and as no squared distance is below zero, nothing
    // counts as in range.
    const float rangeSq  = typeInfo != nullptr ? typeInfo->abilityRangeSq : 0.0f;
    const float range2Sq = typeInfo != nullptr ? typeInfo->abilityRange2Sq : 0.0f;

    bool fortressInRange = false;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress == nullptr || fortress->team != alliedTeamID)
            continue;
        if (!(vec3LengthSq(fortress->Position() - Position()) < rangeSq))
            continue;
        // Remembered even if this fortress needs no shield, so that the unit can report a finished
        // repair instead of being out of range.
        fortressInRange = true;
        if (!fortress->CanRechargeShield())
            continue;
        // The state is entered before the repair rate is read, because the rate comes from the
        // state's data. Multiplying by dt makes it a rate per second.
        SetState("FortRepairing");
        fortress->AddShield(GetStateDataFloat(kRepairRateKey) * dt);
        if (GetTeam() == netLocalPlayerIndex())
            Trigger("FortRepairing_Me", nullptr);
        // One fortress is served per step: the first in range that can recharge.
        return;
    }
    // A fortress in range, even one that needs nothing, keeps the unit from supporting outposts.
    if (fortressInRange) {
        SetState("FortRepaired");
        return;
    }

    bool supported = false;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->team != alliedTeamID)
            continue;
        if (!(vec3LengthSq(outpost->Position() - Position()) < range2Sq))
            continue;
        // Stamped anew on each step, and for every own outpost in range, as the loop does not stop
        // at the first.
        outpost->mSupportedFrame = tickNow();
        supported = true;
    }
    SetState(supported ? "OutpostSupported" : "FortOutOfRange");
}

// ---------------------------------------------------------------- guardians

void CUnit::UpdateGuardian(float dt) {
    UpdateZSpins(dt);
}

// Drawing only: the fade follows drawn frames and touches nothing the
// match reads.
void CUnit::DrawGuardian(const Matrix4* m) {
    // A full fade takes about 25 drawn frames at 0.04 each, in either direction, and can turn
    // around midway because the timer is kept.
    if (guardianState != 0)
        guardianTimer += kGuardianFadeStep;
    else if (guardianTimer > 0.0f)
        guardianTimer -= kGuardianFadeStep;
    if (guardianTimer < 0.0f)
        guardianTimer = 0.0f;
    if (guardianTimer > 1.0f)
        guardianTimer = 1.0f;

    // Once fully faded back, the ordinary drawing path takes over again.
    if (guardianState == 0 && guardianTimer == 0.0f) {
        CWorldObject::Render(m);
        return;
    }
    if (model == nullptr || m == nullptr)
        return;
    // The uniform is shared by other drawing, so its values are copied out, changed for this one
    // draw and put back; a return added in between would leave the fade on later models.
    const ShaderUniform handle = kUniformStealthArgs;
    float saved[kShaderUniformMaxValues];
    const float* current = shaderUniformValues(handle);
    for (int i = 0; i < kShaderUniformMaxValues; ++i)
        saved[i] = current[i];
    // Only the fourth value is scaled: at a timer of 0.25 it keeps three quarters of its saved
    // value, at 1 it is zero.
    float stealth[kShaderUniformMaxValues] = {saved[0], saved[1], saved[2], saved[3] * (1.0f - guardianTimer)};
    setShaderUniform(handle, stealth, kShaderUniformMaxValues);

    CMaterial* material = materials.empty() ? nullptr : materials[0];
    const bool shadows = material != nullptr && material->castsShadows;
    // Shadows are switched off on the material for this draw only, then restored to what they
    // were.
    if (material != nullptr)
        material->castsShadows = false;
    model->Draw(material, *m, modelInstance, kDrawEffectMesh);
    if (material != nullptr)
        material->castsShadows = shadows;
    setShaderUniform(handle, saved, kShaderUniformMaxValues);
}

// ---------------------------------------------------------------- capture-the-flag core

void CUnit::UpdateCTFCore(float dt) {
    // While the core is still settling, it neither spins nor has its velocities cleared, since
    // clearing them would stop that movement.
    if (SettleStep(dt))
        return;
    UpdateZSpins(dt);
    physClearVelocities(this);
}

// ---------------------------------------------------------------- abduction

bool CUnit::AbductStep(float amount, float rate, float ratePercent) {
    // Despite its name this is a multiplier: a higher value speeds the abduction up, and zero
    // stops it. The owner's allies each subtract their own reduction.
    float resistance = AbductRes;
    if (playerExists(GetTeam())) {
        int allies[kPlayingSlots];
        const int count = playerAt(GetTeam())->GetAllies(allies);
        for (int i = 0; i < count; ++i)
            resistance -= playerAt(allies[i])->totalStats.abductResReduction;
    }
    // Without this floor, large reductions would turn the multiplier negative and make the
    // progress run backwards.
    if (resistance < 0.0f)
        resistance = 0.0f;
    // With 500 hit points, a percentage of 2, a rate of 5, an amount of 0.1 and a resistance of
    // 0.5, the step adds (10 + 5) * 0.1 * 0.5 = 0.75. The abduction is complete when the sum
    // reaches the maximum hit points.
    abductProgress += (ratePercent * kPercent * maxHitPoints + rate) * amount * resistance;
    return abductProgress >= maxHitPoints;
}

// ---------------------------------------------------------------- power and command points

bool CUnit::PaysMaintenance() const {
    // Only a unit latched to a pad of kind 0 can be exempt, and the abilities listed below pay
    // even there.
    if (latchMode != kUnitLatchPad || latchPadKind != 0)
        return true;
    switch (Ability()) {
        case kUnitAbilityFortRepair:
        case kUnitAbilitySupply:
        case kUnitAbilitySupplyTurret:
        case kUnitAbilityGenerateMoney:
        case kUnitAbilityGenerateXP:
        case kUnitAbilityCreepSpawn:
            return true;
        default:
            return false;
    }
}

int commandPointsOfSlot(int slot) {
    int points = 0;
    for (int i = 0; i < unitListSize(slot); ++i) {
        const CUnit* unit = unitListAt(slot, i);
        if (unit == nullptr)
            continue;
        // A unit of unknown type adds nothing; an empty list gives zero.
        if (const CUnitTypeInfo* type = unitTypeByIndex(unit->typeId))
            points += type->commandPointValue;
    }
    return points;
}

const char* unitTypeNameById(int typeId) {
    const CUnitTypeInfo* type = unitTypeByIndex(typeId);
    // Never null. The text belongs to the type info, so callers must not free it.
    return type != nullptr ? type->name.c_str() : "";
}

// ---------------------------------------------------------------- unit props

void CUnit::UpdateUnitProp(float dt) {
    UpdateZSpins(dt);
    physClearVelocities(this);
    // Restarting the animation whenever channel 4 has finished makes it loop; the speed is applied
    // again after each start.
    if (modelInstance != nullptr && PropAnim != nullptr && modelInstance->IsChannelFinished(4)) {
        modelInstance->PlayAnim(PropAnim, 0, 4);
        if (AnimChannel* channel = modelInstance->Channel(4))
            channel->speed = PropAnimSpeed;
    }
    // A prop never aims.
    clearNodeControlled(boneAimHorizontal);
    clearNodeControlled(boneAimVertical);
    // The nodes are released first, because the pointers to them are lost here.
    boneAimHorizontal = nullptr;
    boneAimVertical   = nullptr;

    // The search repeats each step until the mount exists. The slot number picks the bone: a
    // configByte of 3 looks for bone_slot3.
    if (mount == nullptr) {
        mount = findWorldObject("unitprops");
        CModelInstance* instance = mount != nullptr ? mount->GetModelInstance() : nullptr;
        if (instance != nullptr) {
            char node[32];
            std::snprintf(node, sizeof(node), "bone_slot%d", static_cast<int>(configByte));
            mountNode = instance->FindNode(nameHash(node));
        }
    }
    Matrix4 placed;
    // A mounted prop follows its bone; otherwise it stays at its own transform.
    SetTransform(MountedMatrix(placed) ? placed : localMatrix);
}

void CUnit::DrawUnitProp(const Matrix4* m) {
    Matrix4 shown;
    if (!MountedMatrix(shown)) {
        if (m == nullptr)
            return;
        shown = *m;
    }
    // Only the upper 3 by 3 part is scaled, so the prop changes size without shifting, and only in
    // this local copy, so the stored transform stays unscaled.
    const float scale = sharedDef != nullptr ? sharedDef->PropScale : 1.0f;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            shown.m[4 * row + col] *= scale;
    CWorldObject::Render(&shown);
}

bool CUnit::IsUnitPropInSlot(int slot) const {
    // A prop is recognised by its update callback, so a unit given another callback no longer
    // counts as filling the slot.
    return updateCallback == &CUnit::UpdateUnitProp && configByte == slot;
}
