// Unit orders: names, setting an order, the patrol step, the choice of the
// outpost to capture and the heading shown for an order.

#include "game/units/unitOrders.h"

#include <strings.h>

#include <cfloat>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoNav.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int kOrderNameCount = 6;
const char* const kOrderNames[kOrderNameCount] = {
    "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
};

constexpr float    kPatrolArrival    = 2.0f;   // a waypoint nearer than this is reached
constexpr float    kPatrolMoveRadius = 4.0f;   // arrival radius of the move toward it

constexpr uint32_t kCaptureScanPhase   = 63;    // a full outpost scan once every 64 ticks
constexpr uint32_t kCaptureProbeTicks  = 4;     // and in the first ticks after a set-down
constexpr float    kCaptureNearSq      = 16.0f; // an outpost nearer than 4 is taken at once
constexpr float    kCaptureRangeFactor = 0.9f;  // an enemy outpost this deep in range too

bool reached(const Vec3& from, const Vec3& to) {
    return vec3LengthSq(to - from) < kPatrolArrival * kPatrolArrival;
}

// An outpost the unit may set out to capture: not "nocap", and not owned
// and held whole by allies of its owner.
bool capturable(const CUnit& unit, const COutpost& outpost) {
    return !outpost.nocap && !outpost.IsOwnedAndHeldByAlliesOf(unit.TeamID);
}

}  // namespace

int orderFromName(const char* name) {
    if (name == nullptr)
        return -1;
    for (int order = 0; order < kOrderNameCount; ++order) {
        if (strcasecmp(name, kOrderNames[order]) == 0)
            return order;
    }
    return -1;
}

const char* orderName(int order) {
    if (order < 0 || order >= kOrderNameCount)
        return "Unknown";
    return kOrderNames[order];
}

// ---------------------------------------------------------------------------
// Setting orders

const char* CUnit::OrderName() const {
    return orderName(order);
}

void CUnit::SetOrder(int newOrder) {
    unitFlags &= ~kUnitFlagPatrolRouteChosen;
    order = newOrder;
    // A unit that takes no orders keeps to what its kind does by itself.
    if (typeInfo == nullptr || (!typeInfo->acceptsOrders && !typeInfo->acceptsInternalOrders))
        order = IsInfantry() ? kOrderCaptureOutpost : kOrderHoldPosition;
    orderParam = -1;
}

void CUnit::SetOrderByName(const char* text) {
    SetOrder(orderFromName(text));
}

void CUnit::PlaceForCapture(const Vec3& position) {
    SetPosition(position);
    unitFlags &= ~(kUnitFlagCarried | kUnitFlagPatrolRouteChosen);
    speed     = 0.0f;
    moveState = 4;
    SetOrder(kOrderCaptureOutpost);
}

void CUnit::OnTargetDestroyed(CUnit&, CPhysObj*) {
    // The watch has already let go of `target`: nothing more to do.
}

void CUnit::OnLinkTargetDestroyed(CUnit& unit, CPhysObj* gone) {
    // The watch tells this while `linkTarget` still points at the dying
    // unit, which is whole until its notice has gone out.
    CUnit* linked = unit.linkTarget;
    if (gone == nullptr || gone != static_cast<CPhysObj*>(linked))
        return;
    unit.SetOrder(unit.IsInfantry() ? kOrderCaptureOutpost : linked->order);
    unit.linkTarget = nullptr;
}

// ---------------------------------------------------------------------------
// Patrols

void CUnit::PatrolStep() {
    if (OrderWaiting())
        return;
    const Vec3 here = Position();

    // Its own waypoints, round and round.
    if (!waypoints.empty()) {
        const int count = static_cast<int>(waypoints.size());
        if (waypointIndex < 0 || waypointIndex >= count)
            waypointIndex = 0;
        if (reached(here, waypoints[static_cast<size_t>(waypointIndex)]))
            waypointIndex = (waypointIndex + 1) % count;
        MoveTo(waypoints[static_cast<size_t>(waypointIndex)], kPatrolMoveRadius);
        return;
    }

    // Else the level's patrol routes: first the nearest node of any route,
    // then on along that route.
    if ((unitFlags & kUnitFlagPatrolRouteChosen) == 0) {
        int route = 0;
        int index = 0;
        if (!nearestPatrolNode(here, route, index))
            return;
        patrolIndex   = route;
        waypointIndex = index;
        MoveTo(patrolNode(route, index).position, kPatrolMoveRadius);
        unitFlags |= kUnitFlagPatrolRouteChosen;
        return;
    }
    const int count = patrolNodeCount(patrolIndex);
    if (count <= 0)
        return;
    if (waypointIndex < 0 || waypointIndex >= count)
        waypointIndex = 0;
    if (reached(here, patrolNode(patrolIndex, waypointIndex).position))
        waypointIndex = (waypointIndex + 1) % count;
    MoveTo(patrolNode(patrolIndex, waypointIndex).position, kPatrolMoveRadius);
}

// ---------------------------------------------------------------------------
// The outpost to capture
//
// Path searches are dear, so a unit runs them only on its own tick of every
// 64 (its object id picks the tick) and in the first ticks after it was
// set down; in between it keeps to its current outpost or one close by.

COutpost* CUnit::ChooseCaptureOutpost(uint16_t currentId, bool reserve) {
    const bool fullScan = ((objectId ^ stepCounter) & kCaptureScanPhase) == 0 ||
                          stepCounter <= static_cast<uint32_t>(groundProbeTick) + kCaptureProbeTicks;
    const Vec3 here = Position();

    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || !capturable(*this, *outpost))
            continue;
        const float d2 = vec3GroundDistSq(here, outpost->Position());
        const bool enemyInRange = d2 <= kCaptureRangeFactor * rangeSq && !outpost->IsNeutralOrTeam(alliedTeamID);
        if (enemyInRange || d2 < kCaptureNearSq)
            return outpost;
    }

    COutpost* best = nullptr;
    float bestLength = FLT_MAX;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || !capturable(*this, *outpost))
            continue;
        if (currentId != kObjectIdNone && outpost->objectId == currentId) {
            if (!reserve)
                return outpost;
            if (!outpost->AddCaptureClaim(objectId, TeamID))
                continue;
            if (best != nullptr)
                best->RemoveCaptureClaim(objectId, TeamID);
            return outpost;
        }
        if (!fullScan)
            continue;
        float length = 0.0f;
        if (!navPathLength(NavmeshIndex, here, outpost->Position(), length))
            continue;
        if (outpost->isoRange > 0.0f && length > outpost->isoRange)
            continue;
        if (!(length < bestLength))
            continue;
        if (reserve) {
            if (!outpost->AddCaptureClaim(objectId, TeamID))
                continue;
            if (best != nullptr)
                best->RemoveCaptureClaim(objectId, TeamID);
        }
        best       = outpost;
        bestLength = length;
    }
    return best;
}

// ---------------------------------------------------------------------------
// The heading shown for an order
//
// Presentation only: this points the order arrow drawn under a carried unit
// and never feeds the simulation. Its two "too close to show" rules differ
// and are kept as the arrow has always drawn them: an attack target nearer
// than the square root of 5 (d squared below 5), a capture target nearer
// than 5 (d squared below 25).

bool CUnit::GetOrderTarget(float& yaw) {
    const Vec3 here = Position();
    bool found = false;
    Vec3 goal{0.0f, 0.0f, 0.0f};
    float bestD2 = FLT_MAX;

    if (order == kOrderAttackEnemy) {
        for (int i = 0; i < fortressCount(); ++i) {
            const CFortress* fortress = fortressAt(i);
            if (fortress == nullptr || fortress->team == alliedTeamID || !(fortress->hitPoints > 0.0f))
                continue;
            const float d2 = vec3GroundDistSq(here, fortress->Position());
            if (!(d2 < bestD2))
                continue;
            bestD2 = d2;
            goal   = fortress->Position();
            found  = !(d2 < 5.0f);
        }
    } else if (order == kOrderCaptureOutpost && IsInfantry()) {
        for (int i = 0; i < outpostCount(); ++i) {
            const COutpost* outpost = outpostAt(i);
            if (outpost == nullptr || !capturable(*this, *outpost))
                continue;
            const float d2 = vec3GroundDistSq(here, outpost->Position());
            if (!(d2 < bestD2))
                continue;
            bestD2 = d2;
            goal   = outpost->Position();
            found  = !(d2 < 25.0f);
        }
    } else if (order == kOrderCaptureOutpost) {
        // Support units: an outpost whose support they already hold wins;
        // one whose support is full without them is passed over; of the
        // rest the nearest.
        for (int i = 0; i < outpostCount(); ++i) {
            const COutpost* outpost = outpostAt(i);
            if (outpost == nullptr || outpost->IsAlliedWith(TeamID))
                continue;
            bool supporter = false;
            if (outpost->SupportCount(alliedTeamID, this, supporter)) {
                if (!supporter)
                    continue;
                goal  = outpost->Position();
                found = true;
                break;
            }
            const float d2 = vec3GroundDistSq(here, outpost->Position());
            if (d2 < bestD2) {
                bestD2 = d2;
                goal   = outpost->Position();
                found  = true;
            }
        }
    }
    if (!found)
        return false;
    yaw = vec3Heading(goal - here);
    return true;
}
