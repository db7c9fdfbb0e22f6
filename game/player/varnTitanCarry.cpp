// Carry, abduct, recycle and drops.
//
// The flying craft picks units up from the ground, holds them in a chain,
// carries a limited weight and number, and puts them down again at a point
// or on a pad; with the Abduct passive it can also draw enemy units over to
// its owner's side. The orders that decide when to pick up and drop are the
// command execution's; this file gives the craft's side of them, their rules
// and their events, and the carry display of the HUD.
//
// The chain. Each unit has two carry links (`CUnit::carryNext`): index 0
// for a primary craft's chain and index 1 for a second craft's, so a unit
// can sit in both chains of a paired player at once. The chain is newest
// first; `carriedHead` is its first unit. Every chained unit's destroy
// notifier is followed (`carryWatch`): a unit deleted while it is chained
// leaves the chain, and the load, the count and the display follow.
//
// Weights. A unit weighs (`HPModTransportWeight` + maximum hit points) x
// `CarryWeightMod`, times the Lifter passive's scalar when one is fitted;
// the load is the sum of the carried weights plus those of reserved
// pick-ups. The first unit is always accepted whatever its weight
// (`IsCarryFull`).
//
// Second craft. The local echo keeps its own chain of the same units, but
// changes no match state: no events, no ownership, no removal from play.
//
// Main thread only; everything here runs inside the game tick.

#include <cfloat>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/frontend/eventFeed.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerRecord.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "game/units/outpost.h"
#include "game/units/pad.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

// Full width of the HUD's carry bar; PublishCarry splits it into a filled part and the offset
// before it.
constexpr int      kCarryBarWidth       = 75;
// DropPoint moves an infantry drop point that lies nearer than this to an outpost's centre out to
// exactly this distance, measured in the ground plane.
constexpr float    kOutpostPushOut      = 6.75f;
constexpr float    kOutpostPushOutSq    = kOutpostPushOut * kOutpostPushOut;   // 45.5625
constexpr float    kDropAboveGround     = 0.05f;
constexpr float    kNavReachComputer    = 2.5f;
constexpr float    kNavReachHuman       = 1.0f;
constexpr float    kBigBombAhead        = 1.5f;
constexpr int      kSurfaceOffLimits    = 3;
constexpr uint32_t kObjKeepsUpright     = 0x8000u;   // a hit object whose drop keeps (0, 0, 1) up
constexpr int      kEventFeedCorePickup = 5;
constexpr int      kStatAbductSeconds   = 93;
constexpr int      kStatAbductUnit      = 94;
constexpr int      kPlayerSlots         = 8;
constexpr float    kTick                = kEngineTickLength;

// A craft with no control counts as a primary one, so it uses link 0 and its match-state changes
// go through.
bool isSecond(const CVarnTitan& craft) {
    return craft.control != nullptr && craft.control->isSecondCraft;
}

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

const Vec3 kUp = {0.0f, 0.0f, 1.0f};

// The name of a player slot ("P_Name<slot>"), empty when unset.
const char* playerName(int slot) {
    // Large enough: six letters, at most eleven characters for an int and the terminator make 18.
    char name[32];
    std::snprintf(name, sizeof name, "P_Name%d", slot);
    const char* text = symGetPtr(name);
    return text != nullptr ? text : "";
}

bool acceptsOrders(const CUnit* unit) {
    return unit != nullptr && unit->typeInfo != nullptr && unit->typeInfo->acceptsOrders;
}

// The destroy notice of a chained unit.
void carriedUnitGone(CLinkSet* subscriber, void* object) {
    // linkFront subscribes the craft's own `carryWatch`, so the subscriber can be cast back to
    // that type and leads to the craft.
    CVarnTitan* craft = static_cast<CVarnTitan::CCarryWatch*>(subscriber)->craft;
    // The loop below converts each unit to this same base class before comparing, because a base
    // pointer need not hold the same address as the CUnit pointer.
    CPhysObj* const gone = static_cast<CPhysObj*>(object);
    if (craft == nullptr || gone == nullptr)
        return;
    const int link = craft->CarryLink();
    CUnit* previous = nullptr;
    for (CUnit* unit = craft->carriedHead; unit != nullptr; previous = unit, unit = unit->carryNext[link]) {
        if (static_cast<CPhysObj*>(unit) != gone)
            continue;
        // The unit is still whole here: its weight can be read.
        if (previous != nullptr)
            previous->carryNext[link] = unit->carryNext[link];
        else
            craft->carriedHead = unit->carryNext[link];
        // Cleared after the neighbour has taken the value over; the other order would cut off the
        // rest of the chain.
        unit->carryNext[link] = nullptr;
        const float weight = craft->UnitWeight(unit);
        if (craft->carriedCount > 0)
            --craft->carriedCount;
        // Held at zero, because the weight is worked out afresh and may differ slightly from what
        // was added: a load of 10 less a weight of 12 gives 0, not -2.
        craft->carriedLoad = craft->carriedLoad - weight > 0.0f ? craft->carriedLoad - weight : 0.0f;
        if (craft->carriedCount == 0)
            craft->carriedLoad = 0.0f;
        craft->PublishCarry();
        // A unit is in a chain at most once, since PickUp refuses one that is already there, so
        // the walk can stop here.
        return;
    }
}

// Links the unit in front of the chain and follows it.
void linkFront(CVarnTitan& craft, CUnit* unit) {
    // With A, B in the chain, linking C gives C, A, B. The unit must not be in the chain yet:
    // relinking the head would make it point at itself, and every walk would then run for ever.
    // Count and load are the caller's business.
    const int link = craft.CarryLink();
    unit->carryNext[link] = craft.carriedHead;
    craft.carriedHead = unit;
    unit->destroyNotifier.Subscribe(&craft.carryWatch, &carriedUnitGone);
}

// Takes the unit out of the chain (it must be in it) and stops following it.
void unlink(CVarnTitan& craft, CUnit* unit) {
    // The chain is linked one way, so the unit before this one has to be found by walking from the
    // head. Count and load are not touched; callers adjust them.
    const int link = craft.CarryLink();
    CUnit* previous = nullptr;
    for (CUnit* each = craft.carriedHead; each != nullptr; previous = each, each = each->carryNext[link]) {
        if (each != unit)
            continue;
        if (previous != nullptr)
            previous->carryNext[link] = each->carryNext[link];
        else
            craft.carriedHead = each->carryNext[link];
        break;
    }
    // From here on the unit no longer leads to its successor. A caller that walks the chain while
    // removing must read the next unit first, as PruneCarried does.
    unit->carryNext[link] = nullptr;
    unit->destroyNotifier.Unsubscribe(&craft.carryWatch);
}

// Empties the chain without touching the units otherwise.
void clearChain(CVarnTitan& craft) {
    // Each pass takes out the head, so the loop ends when the chain is empty. Count and load keep
    // their old values until the caller sets them.
    while (craft.carriedHead != nullptr)
        unlink(craft, craft.carriedHead);
}

// Looks through this craft's link alone, so a unit held in the paired craft's chain is not
// reported.
bool inChain(const CVarnTitan& craft, const CUnit* unit) {
    const int link = craft.CarryLink();
    for (const CUnit* each = craft.carriedHead; each != nullptr; each = each->carryNext[link])
        if (each == unit)
            return true;
    return false;
}

// The drop events of the head unit; `next` is the unit that follows it.
void dropEvents(CVarnTitan& craft, const CUnit* head, const CUnit* next) {
    const bool local = craft.owner != nullptr && craft.owner->IsLocal();
    // With a unit behind it, the drop leaves that one as the new head, so a local owner also gets
    // a pick-up event for `next`, as if it had just been taken up.
    if (next != nullptr) {
        craft.TriggerForOwner("UnitDroppedStacked");
        if (local && acceptsOrders(head))
            craft.TriggerForOwner("UnitDroppedOrderable");
        if (local && acceptsOrders(next))
            craft.TriggerForOwner("UnitPickupOrderable");
    } else {
        craft.TriggerForOwner("UnitDropped");
        if (local && acceptsOrders(head))
            craft.TriggerForOwner("UnitDroppedOrderable");
    }
}

// Multiplies weights, not capacity: a scalar of 0.8 makes a unit of 100 weigh 80. Without an owner
// or the passive the weight is unchanged.
float lifterFactor(const CVarnTitan& craft) {
    int level = 0;
    if (craft.owner == nullptr || !craft.PassiveAbilityLevel(kPassiveLifter, level))
        return 1.0f;
    return varnAbilityScalar(craft.owner->def.AbilityLifterScalars, level);
}

// A CTF core the craft may take: nothing carried, or room for its weight
// and its count.
bool canTakeCore(const CVarnTitan& craft, float weight) {
    // An empty craft takes a core however heavy it is. Otherwise the sum must stay strictly below
    // the capacity: with capacity 100 and load 60, a core of 39 fits and one of 40 does not.
    if (craft.carriedCount == 0 && craft.carriedHead == nullptr)
        return true;
    return craft.CarryCapacity() > craft.carriedLoad + weight && craft.carriedCount < craft.carryMaxCount;
}

}  // namespace

// ---------------------------------------------------------------------------
// Weights and capacity

int CVarnTitan::CarryLink() const {
    // The index belongs to the craft, not to the unit. Code that walks another craft's chain must
    // ask that craft for its link, as CopyCarryState does with its source.
    return isSecond(*this) ? 1 : 0;
}

float CVarnTitan::UnitWeight(const CUnit* unit) const {
    if (unit == nullptr)
        return 0.0f;
    // For example (20 + 100) x 0.5 with a Lifter scalar of 0.8 gives 48. Maximum and not current
    // hit points count, so damage taken on board does not make the weight removed at the drop
    // differ from the weight added at pick-up.
    return (unit->HPModTransportWeight + unit->maxHitPoints) * unit->CarryWeightMod * lifterFactor(*this);
}

// The same formula from the type's own values, for when there is no unit to ask. A missing type
// and a guardian weigh nothing.
float CVarnTitan::UnitTypeWeight(const CUnitTypeInfo* type) const {
    if (type == nullptr || type->category == kUnitCategoryGuardian)
        return 0.0f;
    return (type->transportWeight + type->hitPoints) * type->carryWeightMod * lifterFactor(*this);
}

float CVarnTitan::CarryCapacity() const {
    const float booster = HasBoosters() ? boosterCapacityAdd : 0.0f;
    if (owner == nullptr)
        return transportCapacity + booster;
    // The level value scales the base capacity but not the booster's share, while the mass bonus
    // scales both: level 1.2, base 100, booster 20 and bonus 1.1 give 1.1 x (120 + 20) = 154.
    const float level = owner->record.LevelValue(owner->def.LvlCarryMult);
    return owner->totalStats.unitsCarryMassBonus * (level * transportCapacity + booster);
}

// Claims room before the unit is on board, so that later capacity checks already see its weight.
// The claim ends either in PickUp, which uses up the counter and leaves the load alone, or in
// ReleaseReserve, which needs the same weight again. `carriedCount` does not move until PickUp.
void CVarnTitan::ReserveLoad(float weight) {
    ++reservedPickups;
    carriedLoad += weight;
    PublishCarry();
}

void CVarnTitan::ReleaseReserve(float weight) {
    if (reservedPickups > 0)
        --reservedPickups;
    carriedLoad = carriedLoad - weight > 0.0f ? carriedLoad - weight : 0.0f;
    PublishCarry();
}

// ---------------------------------------------------------------------------
// Pick-up and drop

bool CVarnTitan::PickUp(CUnit* unit) {
    if (unit == nullptr)
        return false;
    const bool second = isSecond(*this);
    // The second craft chains units its partner already carries, so the carried flag must not turn
    // it away; the chain check below guards it against duplicates.
    if ((unit->unitFlags & kUnitFlagCarried) != 0 && !second)
        return false;
    // Widened to 64 bits so that the +1 cannot overflow. A unit held at tick 100 is refused at 100
    // and 101 and accepted from 102.
    if (static_cast<int64_t>(unit->heldTick) + 1 >= static_cast<int64_t>(tickNow()))
        return false;   // a hold trap held it this tick or the last
    if (inChain(*this, unit))
        return false;

    // Has to be read before linkFront, after which the chain is never empty; it decides between
    // the plain and the stacked event.
    const bool wasEmpty = carriedHead == nullptr;
    linkFront(*this, unit);
    // ReserveLoad has already added a weight for an open reservation, so adding it here again
    // would count the unit twice.
    if (reservedPickups > 0) {
        --reservedPickups;   // its weight is in the load already
    } else {
        carriedLoad += UnitWeight(unit);
        PublishCarry();
    }
    ++carriedCount;
    if (control != nullptr)
        ++control->specialHeldNext;

    // The bookkeeping above is shared by both craft; the feed, the carried state, navigation and
    // events below are match state and belong to the primary.
    if (second)
        return true;
    // A core is announced when taken from its home; one picked up elsewhere makes no feed entry.
    if ((unit->unitFlags & kUnitFlagCore) != 0 && (unit->unitFlags & kUnitFlagCoreAtHome) != 0 && owner != nullptr)
        eventFeedAdd(kEventFeedCorePickup, owner->team, playerName(GetTeam()), "");
    const int link = CarryLink();
    // Runs over the whole chain, not just the new unit, as the new head moves every older one a
    // place further back.
    for (CUnit* each = carriedHead; each != nullptr; each = each->carryNext[link]) {
        each->SetPickedUp(this, true);
        each->HaltNavigation();
    }
    TriggerForOwner(wasEmpty ? "UnitPickup" : "UnitPickupStacked");
    // `carriedHead` is the unit just linked, so the event tells whether the newest unit accepts
    // orders.
    if (owner != nullptr && owner->IsLocal())
        TriggerForOwner(acceptsOrders(carriedHead) ? "UnitPickupOrderable" : "UnitPickupUnorderable");
    return true;
}

void CVarnTitan::SetGuardPoint(CUnit* unit, const Vec3& point) {
    if (unit == nullptr)
        return;
    unit->guardPoint = point;
    unit->unitFlags |= kUnitFlagGuardPointSet;
}

// Puts down the newest unit: from C, B, A it drops C and leaves B as the head. One call drops one
// unit, and an empty chain returns false. The point is used as given; DropPoint is what looks for
// a suitable one.
bool CVarnTitan::Drop(const Vec3& point, const Matrix4* padMatrix) {
    CUnit* head = carriedHead;
    if (head == nullptr)
        return false;
    // Link, successor and weight are taken while the head is still chained, since unlink clears
    // its link at the end.
    const int link = CarryLink();
    CUnit* next = head->carryNext[link];
    const float weight = UnitWeight(head);

    // The echo shows the effect and then goes through the same load, count and chain steps as the
    // primary.
    if (isSecond(*this)) {
        head->ShowDropEffect(this, point);
    } else {
        switch (head->UnitSpecial) {
        case kUnitSpecialNone:
        case kUnitSpecialArtillery:
        case kUnitSpecialAegis: {
            // The unit faces the way the craft does unless it has a heading of its own; FLT_MAX in
            // `carryValue` stands for no heading.
            Vec3 facing = {worldMatrix.m[4], worldMatrix.m[5], worldMatrix.m[6]};
            if (head->carryValue != FLT_MAX)
                facing = vec3FromHeading(head->carryValue);
            Vec3 up = kUp;
            if ((head->unitFlags & kUnitFlagAlignToTerrain) != 0) {
                float height = 0.0f;
                Vec3 normal = kUp;
                CPhysObj* hit = nullptr;
                // The ground's normal is taken when the probe finds support and what it hit, if it
                // is an object at all, does not carry the keep-upright flag. In the other cases
                // the unit stands straight up.
                if (probeSupportSeg(point, &height, &normal, 0, nullptr, &hit) &&
                    (hit == nullptr || (hit->flags & kObjKeepsUpright) == 0))
                    up = normal;
            }
            head->SetPosition(point);
            // A pad's matrix replaces both the facing and the up direction worked out above for
            // the unit's rotation.
            if (padMatrix != nullptr)
                head->SetRotation(*padMatrix);
            else
                head->SetOrientation(facing, up);
            head->SetDown(up);
            head->SetPickedUp(this, false);
            SetGuardPoint(head, point);
            head->PostInit();
            // The bodies go back in after position and rotation are final, so that they re-enter
            // at the drop point.
            physReinsertBodies(head);
            physActivate(head);
            break;
        }
        case kUnitSpecialBombs:
            // Must come before Destroy, because the bombs are spawned with this unit as an
            // argument.
            DropBigBombs(head);
            head->Destroy();
            break;
        default:
            break;   // only taken out of the chain
        }
        dropEvents(*this, head, next);
    }

    carriedLoad = carriedLoad - weight > 0.0f ? carriedLoad - weight : 0.0f;
    if (carriedCount > 0)
        --carriedCount;
    // Sets an exact zero once the last unit is gone, so that rounding left over from adding and
    // subtracting floats does not linger as load.
    if (carriedCount == 0)
        carriedLoad = 0.0f;
    PublishCarry();

    if (control != nullptr)
        control->specialTiming = tickNow();
    lastCarryChangeFrame = tickNow();
    unlink(*this, head);
    return true;
}

// Works out where the head unit would go without moving it. `pad` is set when a free pad was found
// and is null otherwise. The point may have been altered even when the result is false, so it is
// of use to the caller only on true.
bool CVarnTitan::DropPoint(Vec3& point, CPad*& pad) {
    pad = nullptr;
    CUnit* head = carriedHead;
    if (head == nullptr)
        return false;
    point = Position();
    // Bombs are released in the air from the craft itself and need neither ground, pad nor
    // navigation.
    if (head->UnitSpecial == kUnitSpecialBombs)
        return true;

    // Infantry is set down outside the capture circle of every outpost.
    if (head->IsInfantry()) {
        for (int i = 0; i < outpostCount(); ++i) {
            const COutpost* outpost = outpostAt(i);
            if (outpost == nullptr || !outpost->IsCapturable())
                continue;
            const Vec3 centre = outpost->Position();
            const float dx = point.x - centre.x;
            const float dy = point.y - centre.y;
            const float d2 = dx * dx + dy * dy;
            // A point exactly on the circle stays where it is.
            if (!(d2 < kOutpostPushOutSq))
                continue;
            if (d2 > 0.0f) {
                // Keeps the direction and stretches the distance: 3, 4 from the centre is 5 away,
                // the scale is 6.75 / 5 = 1.35, and the point moves to 4.05, 5.4, which is 6.75
                // away.
                const float scale = kOutpostPushOut / mSqrt(d2);
                point.x = centre.x + dx * scale;
                point.y = centre.y + dy * scale;
            } else {
                // Right at the centre there is no direction to push along and the division would
                // be by zero, so a fixed one is used.
                point.y = centre.y + kOutpostPushOut;
            }
        }
    }

    // Probed after the push, because the ground height has to belong to the moved point. If
    // nothing is found, z stays at the craft's height and the surface at -1, which does not count
    // as off limits.
    float height = 0.0f;
    int32_t surface = -1;
    CPhysObj* hit = nullptr;
    if (probeSupportSeg(point, &height, nullptr, 0, &surface, &hit))
        point.z = height + kDropAboveGround;

    const CUnitTypeInfo* type = head->typeInfo;
    // A pad comes before open ground: when one is free, the function returns ahead of the surface
    // and navigation checks below.
    if (type != nullptr && owner != nullptr && (type->okOnPad || type->okOnOutpostPad)) {
        const bool core = (head->unitFlags & kUnitFlagCore) != 0;
        // `okOnPad` wins when both flags are set, and only then does it matter whether the unit is
        // a core.
        const int kind = type->okOnPad ? (core ? kPadKindCore : kPadKindPad) : kPadKindOutpost;
        uint16_t handle = 0;
        // The search works on a copy, so a failed one leaves the ground point intact for the steps
        // below.
        Vec3 padPoint = point;
        if (findNearestFreePad(handle, padPoint, owner->team, kind, owner->index, head)) {
            CBaseObject* object = objectById(handle);
            // static_cast checks nothing at run time, so the kind has to be confirmed before the
            // object is used as a pad.
            if (object != nullptr && object->GetKind() == kPadKind) {
                pad = static_cast<CPad*>(object);
                point = padPoint;
                return true;
            }
        }
    }

    if (surface == kSurfaceOffLimits)
        return false;

    const bool computer = owner != nullptr && owner->aiController != nullptr;
    // A computer player's drop may be shifted up to 2.5 on each axis to find navigable ground, a
    // human's up to 1.0; beyond that the drop is refused.
    const float reach = computer ? kNavReachComputer : kNavReachHuman;
    const bool okOnPad = type != nullptr && type->okOnPad;
    Vec3 nearest = point;
    if (!navNearestPoint(head->NavmeshIndex, !okOnPad, point, Vec3{reach, reach, reach}, nearest))
        return false;
    point = nearest;
    return true;
}

// ---------------------------------------------------------------------------
// The pick-up search and the abduct beam

void CVarnTitan::SetAbductEvent(bool on) {
    if (isSecond(*this))
        return;
    const uint8_t value = on ? 1 : 0;
    // Fires on a change alone, so AbductTick can call it every tick without repeating the event.
    if (value == abductEventOn)
        return;
    abductEventOn = value;
    Trigger(on ? "AbductStart" : "AbductStop", nullptr);
}

// Finds the nearest unit in range and either offers it for pick-up, with its id in
// `abductTargetId` and true returned, or works the beam on it and returns false. The pick-up
// itself is left to the caller.
bool CVarnTitan::AbductTick(float dt) {
    // A target set beforehand takes precedence over the search and is cleared at once, so it
    // counts for one call.
    if (pendingTargetId != 0) {
        abductTargetId = pendingTargetId;
        pendingTargetId = 0;
        return true;
    }
    if (owner == nullptr || control == nullptr || control->transformLock != 0 || !(control->energy > 0.0f)) {
        abductTargetId = 0;
        return false;
    }
    const bool second = isSecond(*this);
    const CVarnDef& def = owner->def;
    const float r2 = def.TransportPickupRangeSq;
    const Vec3 at = Position();

    int abductLevel = 0;
    // At the command cap the craft falls back to plain pick-up, since a unit won over would add to
    // the owner's army.
    const bool abductMode = PassiveAbilityLevel(kPassiveAbduct, abductLevel) && abductLevel > 0 &&
                            !owner->atCommandCap;
    int slots[kPlayerSlots] = {};
    int slotCount = 0;
    if (abductMode) {
        // Enemy units can be found only in this mode, which searches all eight slots; otherwise
        // the list holds just the slots GetAllies returns.
        for (int slot = 0; slot < kPlayerSlots; ++slot)
            slots[slotCount++] = slot;
    } else {
        slotCount = owner->GetAllies(slots);
    }

    CUnit* best = nullptr;
    float bestWeight = 0.0f;
    for (int s = 0; s < slotCount; ++s) {
        const int slot = slots[s];
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || unit->IsDead() || !unit->IsSelectable())
                continue;
            // Cores are left out here because the second loop judges them by rules of their own.
            if ((unit->unitFlags & (kUnitFlagCarried | kUnitFlagCore)) != 0)
                continue;
            // A friendly unit is wanted as cargo and must fit. An enemy one is only beamed, so its
            // weight does not matter, but it needs an abduct resistance above zero.
            if (unit->alliedTeamID == owner->team) {
                if (IsCarryFull(UnitWeight(unit)))
                    continue;
            } else if (!(unit->AbductRes > 0.0f)) {
                continue;
            }
            const Vec3 p = unit->Position();
            // Range is measured in the ground plane; the craft's height above the unit plays no
            // part.
            const float d2 = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
            if (!(d2 < r2))
                continue;
            // Puts mines behind everything else: other candidates score below r2, a mine at least
            // r2. With r2 = 100, a mine at 1 scores 101 and loses to a unit at 99, but is still
            // taken when nothing else is in range.
            const float weight = (unit->unitFlags & kUnitFlagMine) != 0 ? d2 + r2 : d2;
            if (best == nullptr || weight < bestWeight) {
                best = unit;
                bestWeight = weight;
            }
        }
    }
    for (CUnit* core : ctfCoreList()) {
        if (core == nullptr || core->IsDead() || !core->IsSelectable() || (core->unitFlags & kUnitFlagCarried) != 0)
            continue;
        if ((core->unitFlags & kUnitFlagCoreAtHome) != 0)
            continue;
        // A core latched to a pad can be taken only by the team it is allied with.
        if (core->latchMode == kUnitLatchPad && core->alliedTeamID != owner->team)
            continue;
        if (!canTakeCore(*this, UnitWeight(core)))
            continue;
        const Vec3 p = core->Position();
        const float d2 = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
        if (!(d2 < r2))
            continue;
        // `bestWeight` carries over from the units, so cores and units compete in one ranking and
        // a tie stays with the unit.
        if (best == nullptr || d2 < bestWeight) {
            best = core;
            bestWeight = d2;
        }
    }

    if (best == nullptr) {
        abductTargetId = 0;
        SetAbductEvent(false);
        return false;
    }
    const bool core = (best->unitFlags & kUnitFlagCore) != 0;
    // Anything friendly, any core and whatever was found outside abduct mode is a pick-up, so a
    // running beam stops.
    if (best->alliedTeamID == owner->team || core || !abductMode) {
        SetAbductEvent(false);
        abductTargetId = best->EnsureObjectId();
        best->pickupHoverTick = tickNow();
        return true;
    }

    // An enemy unit under the beam.
    if (!second && !IsInactive()) {
        float strength = varnAbilityScalar(def.AbilityAbductScalars, abductLevel) *
                         owner->totalStats.abductSpeedBonus;
        scaleDamageAfterMatch(strength, owner->team);
        // True means the unit has been won. After the change of owner a later search sees it as
        // friendly, and it can then be picked up if it fits.
        if (best->AbductStep(strength * dt, def.AbductRate, def.AbductRatePct)) {
            best->ChangeOwner(GetTeam(), owner->team);
            owner->AddStatCount(kStatAbductUnit, 1);
        } else {
            best->abductTick = tickNow();
        }
        abductSeconds += kTick;
        // Whole seconds go to the statistic and the rest is kept: 0.98 plus a tick of 0.05 makes
        // 1.03, which counts one second and leaves 0.03.
        while (abductSeconds >= 1.0f) {
            abductSeconds -= 1.0f;
            owner->AddStatCount(kStatAbductSeconds, 1);
        }
        SetAbductEvent(true);
    }
    // A beamed enemy is not a pick-up target, so the call ends without one although a unit was
    // found.
    abductTargetId = 0;
    return false;
}

// ---------------------------------------------------------------------------
// Pruning, recycling and the loss

bool CVarnTitan::PruneCarried() {
    // Takes out units that are dead but not yet deleted; the destroy notice covers deleted ones.
    // Mind the result: true means nothing had to be removed.
    const int link = CarryLink();
    bool removed = false;
    CUnit* unit = carriedHead;
    while (unit != nullptr) {
        CUnit* next = unit->carryNext[link];
        if (unit->IsDead()) {
            const float weight = UnitWeight(unit);
            unlink(*this, unit);
            if (carriedCount > 0) {
                --carriedCount;
                carriedLoad = carriedLoad - weight > 0.0f ? carriedLoad - weight : 0.0f;
            } else {
                carriedLoad = 0.0f;
            }
            removed = true;
        }
        unit = next;
    }
    if (removed)
        PublishCarry();
    return !removed;
}

void CVarnTitan::Recycle() {
    if (carriedHead != nullptr && !isSecond(*this)) {
        // Passing no successor announces the whole chain as one plain drop, however many units it
        // holds.
        dropEvents(*this, carriedHead, nullptr);
        TriggerForOwner("RecycledUnit");
        while (CUnit* unit = carriedHead) {
            // Unlinked first, which moves the head on so that the loop can end, and stops the
            // destroy notice from reaching this craft for a unit it has let go.
            unlink(*this, unit);
            unit->RemoveFromPlay();
        }
    } else {
        clearChain(*this);
    }
    carriedLoad = 0.0f;
    carriedCount = 0;
    PublishCarry();
}

void CVarnTitan::ReleaseCarriedOnLoss() {
    if (isSecond(*this)) {
        clearChain(*this);
        return;
    }
    while (CUnit* unit = carriedHead) {
        unlink(*this, unit);
        // For a unit of another team, the player it belongs to is paid its `interestBank` before
        // it goes; the slot is tested first because that player may no longer exist.
        if (owner != nullptr && unit->alliedTeamID != owner->team && playerExists(unit->TeamID))
            playerAt(unit->TeamID)->AddCreditsDirect(unit->interestBank, false);
        unit->RemoveFromPlay();
    }
    SetAbductEvent(false);
}

// ---------------------------------------------------------------------------
// The echo's chain

void CVarnTitan::CopyCarryState(const SEchoRecord& snapshot, CVarnTitan* source) {
    if (source == nullptr || source == this)
        return;
    const int sourceLink = source->CarryLink();
    const uint16_t sourceHeadId = source->carriedHead != nullptr ? source->carriedHead->objectId : 0;
    if (snapshot.carriedLoad == source->carriedLoad && snapshot.carriedCount == source->carriedCount) {
        if (sourceHeadId != snapshot.firstCarried) {
            clearChain(*this);
            if (source->carriedHead != nullptr)
                linkFront(*this, source->carriedHead);
        }
    } else {
        carriedLoad = source->carriedLoad;
        carriedCount = source->carriedCount;
        // Reservations add to the load, so when load and count are both zero the counter is
        // cleared with them.
        if (carriedLoad == 0.0f && carriedCount == 0)
            reservedPickups = 0;
        // The same units in the same order.
        clearChain(*this);
        // linkFront puts each unit first and would reverse the order. The units are therefore
        // gathered head first and linked from the back: A, B, C is linked as C, B, A and reads A,
        // B, C again. At most 256 are copied.
        CUnit* units[256];
        int n = 0;
        for (CUnit* unit = source->carriedHead; unit != nullptr && n < 256; unit = unit->carryNext[sourceLink])
            units[n++] = unit;
        while (n > 0)
            linkFront(*this, units[--n]);
        if (owner != nullptr)
            owner->ApplyCarryDamping(this);
        PublishCarry();
    }
    if (carriedLoad == 0.0f)
        reservedPickups = 0;
}

// Returns the core nearest the head, which is the one picked up last, or null when none is
// carried.
CUnit* CVarnTitan::FindCarriedCore() const {
    const int link = CarryLink();
    for (CUnit* unit = carriedHead; unit != nullptr; unit = unit->carryNext[link])
        if ((unit->unitFlags & kUnitFlagCore) != 0)
            return unit;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Bombs

void CVarnTitan::DropBigBombs(CUnit* target) {
    if (isSecond(*this) || owner == nullptr)
        return;
    const Vec3 forward = {worldMatrix.m[4], worldMatrix.m[5], worldMatrix.m[6]};
    // Three bombs fall: one ahead of the craft's centre and one from each gun point. All take the
    // craft's forward direction, not the gun's own, so they leave in parallel.
    spawnBigBomb(Position() + forward * kBigBombAhead, forward, velocity, owner, target);
    for (int side = 0; side < 2; ++side) {
        Vec3 point = {0.0f, 0.0f, 0.0f};
        Vec3 direction = {0.0f, 0.0f, 0.0f};
        owner->GetFirePoint(this, side, point, direction, kFirePointGun);
        spawnBigBomb(point, forward, velocity, owner, target);
    }
}

void CVarnTitan::DropBomb() {
    if (isSecond(*this) || owner == nullptr)
        return;
    Vec3 point = {0.0f, 0.0f, 0.0f};
    Vec3 direction = {0.0f, 0.0f, 0.0f};
    owner->GetFirePoint(this, bombSide, point, direction, kFirePointGun);
    spawnBomb(point, direction, velocity, owner);
    // Successive bombs leave from alternate sides: 0, 1, 0 and so on.
    bombSide = bombSide != 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Events and the display

void CVarnTitan::SetRecycleEvent(bool on) {
    TriggerForOwner(on ? "RecycleStart" : "RecycleStop");
}

void CVarnTitan::SetSelfDestructEvent(bool on) {
    if (isSecond(*this))
        return;
    TriggerForOwner(on ? "SelfDestructStart" : "SelfDestructStop");
}

void CVarnTitan::PublishCarry() const {
    if (owner == nullptr || !IsShown())
        return;
    const float capacity = CarryCapacity();
    float f = 0.0f;
    // Guards the division: with no capacity, any load at all shows as a full bar.
    if (capacity > 0.0f)
        f = carriedLoad / capacity;
    else if (carriedLoad > 0.0f)
        f = 1.0f;
    if (f < 0.0f)
        f = 0.0f;
    // The load can exceed the capacity, as the first unit is accepted at any weight, and the bar
    // must not outgrow its width.
    if (f > 1.0f)
        f = 1.0f;
    const int n = owner->index;
    symSetIndexed("CarryO%d", n, carriedLoad >= capacity ? "1" : "0");
    char text[32];
    // Both parts are cut down to whole numbers separately: at f = 0.25 the offset is 56 (from
    // 56.25) and the width 18 (from 18.75), together 74 of the 75.
    std::snprintf(text, sizeof text, "0 %d", static_cast<int>((1.0f - f) * kCarryBarWidth));
    symSetIndexed("CarryOffset%d", n, text);
    symSetIndexedInt("CarryW%d", n, static_cast<int>(f * kCarryBarWidth));
}
