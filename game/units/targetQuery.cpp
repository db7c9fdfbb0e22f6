// Target acquisition: the unit target scan with its line of sight, the
// craft's auto-target and the ray filters (targetQuery.h).

#include "game/units/targetQuery.h"

#include <cfloat>
#include <cstdio>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

// Multiplies a squared distance: a craft 10 away counts as 35 instead of 100, about 5.9 in plain
// distance.
constexpr float kFirstAttackerWeight = 0.35f;
constexpr float kAlwaysVisible       = 1.5f;     // a target this near is always seen
constexpr int   kSlots               = 8;
constexpr int   kExtraUnitSlots[]    = {6, 7};   // searched for units by the craft's auto-target

// Units no search proposes: cores, dead, guardians and carried units.
constexpr uint32_t kUnitNeverTarget = kUnitFlagCore | kUnitUnavailableMask;

// Ignores height: an offset of (3, 4, 10) gives 25 here but 125 in distSq. Weapon range to
// structures uses this one, candidates in the slots use distSq.
float groundDistSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float distSq(const Vec3& a, const Vec3& b) {
    return vec3LengthSq(a - b);
}

// The scanning unit's facing and arc.
struct SArc {
    Vec3  position = {0.0f, 0.0f, 0.0f};
    Vec3  facing   = {0.0f, 0.0f, 0.0f};
    // The lowest dot product two unit vectors can have, so it doubles as the mark for "no arc". A
    // value of 0.5 would admit 60 degrees to either side.
    float minDot   = -1.0f;
    bool  InUse() const { return minDot > -1.0f; }
    bool  Passes(const Vec3& at) const {
        if (!InUse())
            return true;
        Vec3 to = {at.x - position.x, at.y - position.y, 0.0f};
        vec3Normalize(to);
        // The direction is flattened and normalized first, so the dot product is a cosine and can
        // be compared with minDot. Equality passes.
        return !(minDot > vec3Dot(to, facing));
    }
};

// A mine that holds no unit, or holds the one asking.
bool isIdleMine(const CUnit& unit, const CUnit* asking) {
    if (unit.Category() != kUnitCategoryMine)
        return false;
    const CUnit* held = unit.heldUnit;
    return held == nullptr || held == asking;
}

// Shared by the unit scan and the craft's auto-target, so a change here moves both.
bool outpostTakeable(COutpost& outpost, int side) {
    return outpost.GetAlliedTeam() != side && !outpost.IsOccupiedByTeam(side) && !outpost.nocap &&
           outpost.OccupantCount() > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Filters and sight

bool notSelfFilter(CPhysObj* object, void* self) {
    return object != static_cast<CPhysObj*>(self);
}

// Without a context all crafts are refused, since no form was asked for, while other objects are
// still judged by the remaining tests.
bool craftShotFilter(CPhysObj* object, void* context) {
    const CCraftShotContext* shot = static_cast<const CCraftShotContext*>(context);
    if (object == nullptr)
        return false;
    // The shooter's own bodies lie on its ray's first stretch: never a hit.
    if (shot != nullptr && object == shot->shooter)
        return false;
    const int kind = object->GetKind();
    if (kind == kCraftKind)
        return shot != nullptr && static_cast<CVarnTitan*>(object)->IsFlying() == shot->flying;
    if (kind == kUnitKind) {
        const CUnit* unit = static_cast<CUnit*>(object);
        if (unit->Category() == kUnitCategoryMine && unit->heldUnit == nullptr)
            return false;
    }
    return true;
}

uint32_t scanSightMask(int side) {
    char group[16];
    std::snprintf(group, sizeof group, "%dTP", side);
    // Side 1 asks for group "1TP". "LOSSeg_Sub" is taken out last, so its bits are gone even if
    // the collide mask or "LOSSeg" contained them.
    return (physGroupCollideMaskByName(group) | physGroupMaskByName("LOSSeg")) & ~physGroupMaskByName("LOSSeg_Sub");
}

bool hasLineOfSight(CUnit* from, CPhysObj* target, uint32_t collisionMask) {
    if (from == nullptr || target == nullptr)
        return false;
    Vec3 start;
    from->FirePoint(start, nullptr);
    start.z -= from->ShotSize.x;
    Vec3 end = target->Position();
    end.z += target->GetAimHeight();
    Vec3 direction = end - start;
    // Normalizes `direction` in place and returns its former length, which then limits the ray to
    // the stretch up to the aim point.
    const float length = vec3NormalizeLen(direction);
    if (length < kAlwaysVisible)
        return true;
    CPhysObj* hit = physRayCastFiltered(start, direction, length, collisionMask, notSelfFilter, from);
    // A ray that strikes nothing counts as not seen: the target itself, or a comrade of it, has to
    // be hit under this mask.
    if (hit == nullptr)
        return false;
    if (hit == target)
        return true;
    // A unit or craft of the target's side standing in front does not hide it. Other obstacles do,
    // including a structure of that same side.
    const int kind = hit->GetKind();
    return (kind == kUnitKind || kind == kCraftKind) && hit->GetAlliedTeam() == target->GetAlliedTeam();
}

// ---------------------------------------------------------------------------
// The unit target scan

void scanTargetsWithLOS(const CTargetQuery& query, CTargetResult& out) {
    // Cleared before any return, so a scan without a unit or without a find leaves a null target
    // rather than the last answer.
    out = CTargetResult();
    CUnit* unit = query.unit;
    if (unit == nullptr)
        return;

    const bool airUnit = unit->UnitSpecial == kUnitSpecialArtillery;
    const float maxRange2 = unit->VisionRange * unit->VisionRange;
    const float minRange2 = airUnit ? unit->MinRange * unit->MinRange : 0.0f;
    const int side = unit->alliedTeamID;
    const uint32_t sightMask = scanSightMask(side);

    SArc arc;
    arc.position = unit->Position();
    arc.minDot = unit->rangeArcCos;
    const Matrix4& m = unit->worldMatrix;
    arc.facing = {m.m[4], m.m[5], 0.0f};
    // Dropping z shortens the row of a tilted unit; without normalizing again the arc test would
    // no longer compare cosines.
    vec3Normalize(arc.facing);

    const int owner = unit->GetTeam();
    // Fallback for an owner without a player: only its own slot is allied, so owner 3 gives mask
    // 8. The range test keeps the shift defined. An existing player's alliance mask replaces this.
    uint32_t allied = owner >= 0 && owner < 32 ? 1u << owner : 0u;
    if (playerExists(owner))
        allied = playerAt(owner)->allianceMask;
    // -1 equals no slot of the loop below, so no craft is preferred while the timer runs.
    const int preferred = unit->firstAttackerTimer > 0.0f ? -1 : unit->firstAttacker;

    // Structures.
    CPhysObj* structure = nullptr;
    float structureDist = 0.0f;
    if (query.canHitGround) {
        // Both structure loops stop at the first match, so list order decides between two in
        // range, even when the later one is nearer. A fortress found here also keeps the outpost
        // loop from starting.
        for (int i = 0; i < fortressCount() && structure == nullptr; ++i) {
            CFortress* fort = fortressAt(i);
            if (fort == nullptr || fort->GetTeam() == side || !(fort->hitPoints > 0.0f))
                continue;
            const float d2 = groundDistSq(fort->Position(), arc.position);
            if (d2 < unit->rangeSq && d2 >= minRange2) {
                structure = fort;
                structureDist = d2;
            }
        }
        for (int i = 0; i < outpostCount() && structure == nullptr; ++i) {
            COutpost* outpost = outpostAt(i);
            if (outpost == nullptr || !outpostTakeable(*outpost, side))
                continue;
            if (side > 1 && outpost->GetTeam() != 0 && outpost->GetTeam() != 1)
                continue;
            const float d2 = groundDistSq(outpost->Position(), arc.position);
            if (!(d2 < unit->rangeSq))
                continue;
            // Range is tested on the real distance and the weight only affects the later
            // comparison. With weight 4, an outpost 10 away is tested as 100 but competes as 400.
            // A weight large enough to reach FLT_MAX rules outposts out.
            const float weighted = query.outpostWeight * d2;
            if (weighted < FLT_MAX && arc.Passes(outpost->Position())) {
                structure = outpost;
                structureDist = weighted;
            }
        }
    }

    // Crafts, fliers and ground units.
    float best = FLT_MAX;
    CPhysObj* found = nullptr;
    bool foundMissiles = false;
    bool foundAir = false;
    const bool flierCapable = query.canHitCraftAnyForm || query.hasMissiles || query.canHitAir;
    for (int slot = 0; slot < kSlots; ++slot) {
        if ((allied & (1u << slot)) != 0)
            continue;
        // Stays null when crafts are not wanted or the slot has no player; the slot's fliers and
        // ground units are still searched.
        CVarnTitan* craft = nullptr;
        if (query.considerCrafts && playerExists(slot))
            craft = playerAt(slot)->craft;
        if (craft != nullptr && !craft->IsInactive() && !craft->IsCloaked() && !(airUnit && craft->IsFlying())) {
            const bool flying = craft->IsFlying();
            // Example: a unit with only canHitGround can take a walking craft but not a flying
            // one; with only canHitAir it is the reverse.
            const bool capable = query.canHitCraftAnyForm || query.hasMissiles || (query.canHitAir && flying) ||
                                 (query.canHitGround && !flying);
            if (capable) {
                if (unit->IsInfantry() && flying && structure != nullptr)
                    continue;   // the whole slot, its units too
                float d2 = distSq(craft->Position(), arc.position);
                // Applied before the range tests, so it also affects reach: with a vision range of
                // 10, the first attacker's craft at 16 counts as 89.6 against 100 and passes.
                if (slot == preferred)
                    d2 *= kFirstAttackerWeight;
                // The sight test comes last because it may cast a ray; the cheap comparisons spare
                // it for candidates that could not win. A craft must pass both arc and sight,
                // unlike the units below.
                if (d2 < best && d2 < maxRange2 && d2 >= minRange2 && arc.Passes(craft->Position()) &&
                    ((query.hasMissiles && query.lob) || hasLineOfSight(unit, craft, sightMask))) {
                    best = d2;
                    found = craft;
                    foundMissiles = query.hasMissiles;
                    foundAir = query.hasMissiles ? false : flying;
                }
            }
        }

        if (flierCapable && !airUnit) {
            for (int i = 0; i < flierListSize(slot); ++i) {
                CUnit* flier = flierListAt(slot, i);
                if (flier == nullptr || (flier->unitFlags & kUnitNeverTarget) != 0)
                    continue;
                const float d2 = distSq(flier->Position(), arc.position);
                if (!(d2 < best && d2 < maxRange2 && d2 >= minRange2))
                    continue;
                // One or the other: with an arc in use no ray is cast for a flier, and without one
                // the ray decides.
                if (arc.InUse() ? !arc.Passes(flier->Position()) : !hasLineOfSight(unit, flier, sightMask))
                    continue;
                best = d2;
                found = flier;
                foundMissiles = query.hasMissiles;
                foundAir = !query.hasMissiles;
            }
        }

        if (query.canHitGround) {
            for (int i = 0; i < unitListSize(slot); ++i) {
                CUnit* target = unitListAt(slot, i);
                if (target == nullptr || (target->unitFlags & kUnitNeverTarget) != 0)
                    continue;
                const bool idleMine = isIdleMine(*target, unit);
                if (idleMine && !query.includeMines)
                    continue;
                float d2 = distSq(target->Position(), arc.position);
                // Range is checked on the true distance, before the weights. With an
                // infantryWeight of 0.5, infantry 10 away then scores 50 and beats a craft at 8,
                // which scores 64.
                if (!(d2 < maxRange2 && d2 >= minRange2))
                    continue;
                if (target->IsInfantry() && query.infantryWeight != 1.0f)
                    d2 *= query.infantryWeight;
                else if (target->typeInfo != nullptr && target->typeInfo->isTurret && query.turretWeight != 1.0f)
                    d2 *= query.turretWeight;
                if (!(d2 < best))
                    continue;
                if (arc.InUse()) {
                    if (!arc.Passes(target->Position()))
                        continue;
                } else if (!idleMine && !hasLineOfSight(unit, target, sightMask)) {
                    continue;
                }
                best = d2;
                found = target;
                foundMissiles = !query.hasRegularShot;
                foundAir = false;
            }
        }
    }

    // Compares a ground-plane distance, weighted for an outpost, with the winner's weighted
    // distance in space. A tie goes to the craft or unit.
    if (structure != nullptr && (found == nullptr || structureDist < best)) {
        out.target = structure;
        out.useMissiles = !query.hasRegularShot;
        out.airTarget = false;
    } else if (found != nullptr) {
        out.target = found;
        out.useMissiles = foundMissiles;
        out.airTarget = foundAir;
    }
}

// ---------------------------------------------------------------------------
// The craft's auto-target

CPhysObj* CVarnTitan::FindAutoTarget() const {
    if (transforming != 0 || owner == nullptr)
        return nullptr;
    const CPlayer& me = *owner;
    const float range = flying ? me.def.AirAutoTargetRange : me.def.GndAutoTargetRange;
    // Starting from the squared range makes `best` the range limit as well, so a candidate exactly
    // at the range is out. No arc or sight test is made in this search.
    float best = range * range;
    const Vec3 here = Position();
    CPhysObj* result = nullptr;

    // The two spare places are for kExtraUnitSlots, appended below; a longer list there needs a
    // larger array here.
    int slots[kMaxEnemies + 2];
    const int enemies = me.GetEnemies(slots);
    for (int i = 0; i < enemies; ++i) {
        const int slot = slots[i];
        if (!playerExists(slot))
            continue;
        CVarnTitan* craft = playerAt(slot)->craft;
        // Crafts must be in the same form as this one: flying seeks flying, walking seeks walking.
        if (craft == nullptr || craft->IsInactive() || craft->IsCloaked() || craft->IsFlying() != IsFlying())
            continue;
        const float d2 = distSq(craft->Position(), here);
        if (d2 < best) {
            best = d2;
            result = craft;
        }
    }

    // The units of the enemies and of the two slots no human holds.
    int count = enemies;
    // Adds a slot only if it is not listed yet, so its units are not searched twice. Enemies {1,
    // 3, 6} become {1, 3, 6, 7}.
    for (int extra : kExtraUnitSlots) {
        bool listed = false;
        for (int i = 0; i < count; ++i)
            listed = listed || slots[i] == extra;
        if (!listed)
            slots[count++] = extra;
    }

    if (!IsFlying()) {
        for (int i = 0; i < outpostCount(); ++i) {
            COutpost* outpost = outpostAt(i);
            if (outpost == nullptr || !outpostTakeable(*outpost, me.team))
                continue;
            const float d2 = distSq(outpost->Position(), here);
            if (d2 < best) {
                best = d2;
                result = outpost;
                // The first outpost nearer than the best so far ends the loop, so list order
                // decides among outposts. A ground unit nearer still can replace it afterwards.
                break;
            }
        }
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < unitListSize(slots[i]); ++k) {
                CUnit* unit = unitListAt(slots[i], k);
                if (unit == nullptr || (unit->unitFlags & kUnitNeverTarget) != 0 || isIdleMine(*unit, nullptr))
                    continue;
                const float d2 = distSq(unit->Position(), here);
                if (d2 < best) {
                    best = d2;
                    result = unit;
                }
            }
        }
    } else {
        // `best` still holds the distance of any craft found above, so a flier has to be strictly
        // nearer than that craft to replace it.
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < flierListSize(slots[i]); ++k) {
                CUnit* flier = flierListAt(slots[i], k);
                if (flier == nullptr || (flier->unitFlags & kUnitNeverTarget) != 0)
                    continue;
                const float d2 = distSq(flier->Position(), here);
                if (d2 < best) {
                    best = d2;
                    result = flier;
                }
            }
        }
    }
    return result;
}
