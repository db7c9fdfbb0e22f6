// What a unit does when the physics step reports it touching something:
// orders pause at environmental objects, a driller's turning drill hurts
// what is in front of it, and mines, hold traps and slow traps react to
// what steps on them.
//
// The calls come during the physics step, in the order the physics
// library reports the contacts (the same on every client of one binary).
// Damage and triggers act at once; what would add or remove bodies in
// reaction (a destroyed object, a mine's blast) is held back by the physics
// layer until the step is over (tavoPhysics.h).

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

constexpr float   kTickSeconds        = kEngineTickLength;
constexpr float   kDrillAhead         = 2.0f;
constexpr float   kDrillReachSq       = 5.0f;
constexpr float   kDrillTurningShare  = 0.5f;     // of the drill's target speed
constexpr int     kPlainContactDamage = -1;
constexpr float   kCrushAhead         = 0.9f;
constexpr float   kCrushReachSq       = 2.0f;
constexpr float   kSlowReachSq        = 2.25f;
constexpr int32_t kMineArmTicks       = 120;

Vec3 forwardOf(const Matrix4& m) {
    return {m.m[4], m.m[5], m.m[6]};
}

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

// Notes an object the driller strikes this tick: false when it was struck
// already or seven objects were.
bool addMeleeHitId(CUnit& driller, uint16_t id) {
    for (int i = 0; i < driller.meleeHitCount; ++i)
        if (driller.meleeHitIds[i] == id)
            return false;
    if (driller.meleeHitCount >= CUnit::kMeleeHitSlots)
        return false;
    driller.meleeHitIds[driller.meleeHitCount++] = id;
    return true;
}

// The slow trap's reach: along the segments to its linked traps, or round
// the trap alone.
bool inSlowTrapReach(const CUnit& trap, const Vec3& point) {
    const Vec3 at = trap.Position();
    bool linked = false;
    for (const CUnit* partner : trap.links) {
        if (partner == nullptr)
            continue;
        linked = true;
        if (pointSegmentDistanceSq(at, partner->Position(), point) < kSlowReachSq)
            return true;
    }
    return !linked && vec3LengthSq(point - at) < kSlowReachSq;
}

}  // namespace

bool CUnit::OnContactBegin(CPhysObj* other, const PhysBodyExtra*, const PhysContactRecord* contact) {
    if (other == nullptr)
        return false;
    const int kind = other->GetKind();
    CUnit* const otherUnit = kind == kUnitKind ? static_cast<CUnit*>(other) : nullptr;
    // Orders wait while the unit is up against an environmental object.
    if (otherUnit != nullptr && otherUnit->Category() == kUnitCategoryEnvironmental)
        waitTick = tickNow();

    // The driller's melee.
    if (Ability() != kUnitAbilityDriller || contact == nullptr)
        return false;
    const bool target = (otherUnit != nullptr && (otherUnit->unitFlags & kUnitFlagMine) == 0) || kind == kCraftKind;
    if (!target || !addMeleeHitId(*this, other->objectId))
        return false;
    // The first spinning node is the drill; a driller without one has no
    // drill to hurt with.
    if (zSpins.empty())
        return false;
    const CZSpin& drill = zSpins.front();
    if (!(mAbs(drill.speed) > kDrillTurningShare * mAbs(drill.targetSpeed)))
        return false;
    const Vec3 tip = Position() + kDrillAhead * forwardOf(worldMatrix);
    if (!(vec3LengthSq(contact->position - tip) < kDrillReachSq) || other->GetAlliedTeam() == alliedTeamID)
        return false;
    float damage = MeleeDPS * kTickSeconds;
    if (InStasis())
        damage *= FireDelayStasisMult;
    const CDamageInfo up = {{0.0f, 0.0f, 1.0f}};
    other->TakeDamage(damage, &contact->position, &up, kPlainContactDamage, nullptr, this);
    Trigger("MeleeDamage", other);
    return false;
}

bool CUnit::OnContact(CPhysObj* other, const PhysBodyExtra*, const PhysContactRecord*, uint32_t) {
    if ((unitFlags & kUnitFlagMine) == 0)
        return false;
    return MineContact(other, false);
}

bool CUnit::MineContact(CPhysObj* other, bool setDown) {
    if (other == nullptr)
        return false;
    const int kind = other->GetKind();
    CUnit* unit = nullptr;
    if (kind == kCraftKind) {
        if (other->GetAlliedTeam() == alliedTeamID)
            return false;
    } else if (kind == kUnitKind) {
        unit = static_cast<CUnit*>(other);
        // Its own side, a unit standing still (unless it is set down here)
        // and units that disarm are safe.
        if (unit->alliedTeamID == alliedTeamID || (!setDown && (unit->unitFlags & kUnitFlagOnPath) == 0) ||
            unit->MineDisarmRate > 0.0f)
            return false;
    } else {
        return false;
    }

    // A steamroller crushes what lies just ahead of it.
    if (unit != nullptr && (unit->unitFlags2 & kUnitFlag2Steamroller) != 0) {
        const Vec3 ahead = unit->Position() + kCrushAhead * forwardOf(unit->worldMatrix);
        if (!(vec3LengthSq(Position() - ahead) < kCrushReachSq))
            return false;
        Trigger("MineCrushed", unit);
        flags |= kObjMineSpent;
        return true;
    }

    if (IsHoldTrap()) {
        if (unit != nullptr && heldUnit == nullptr && unit->typeInfo != nullptr && unit->typeInfo->IsKind0or5())
            SetHeldUnit(unit);
        return false;
    }

    if (IsSlowTrap()) {
        if (!inSlowTrapReach(*this, other->Position()))
            return false;
        if (unit != nullptr) {
            unit->stasisTick = tickNow();
        } else {
            auto* craft = static_cast<CVarnTitan*>(other);
            if (craft->owner != nullptr && (craft->control == nullptr || craft->control->isSecondCraft == 0))
                craft->owner->stasisFrame = tickNow();
        }
        return false;
    }

    // Any other mine: armed from `kamikazeTick`; touched earlier, it waits
    // another two seconds from now.
    if (tickNow() >= kamikazeTick) {
        Trigger("MineTriggered", other);
        flags |= kObjMineSpent;
        return true;
    }
    kamikazeTick = tickNow() + kMineArmTicks;
    return false;
}
