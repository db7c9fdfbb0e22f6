#pragma once
// Target acquisition with line of sight.
//
// The unit target scan proposes one target for a fighting unit; its caller
// (unit targeting) decides when to scan and what to do with the answer. The
// craft's auto-target (`CVarnTitan::FindAutoTarget`, varnTitan.h) is built
// here too, and so are the ray filters of the scans and of the craft's
// weapons. Distances are compared squared; "ground plane" means x and y
// only.
//
// The scan (`scanTargetsWithLOS`), for the unit of the query:
//   - vision: a candidate must lie nearer than `VisionRange` (exactly at it
//     is out) and, for a lobbing unit (`UnitSpecial` Artillery, which the
//     rules call an air unit), at least `MinRange` away (exactly at it is
//     in); other units have no minimum;
//   - arc: with `rangeArcCos` above -1 the ground-plane direction to a
//     candidate, dotted with the unit's ground-plane facing (the second
//     row of its world matrix), must be at least `rangeArcCos`;
//   - structures first (only with `canHitGround`): the first enemy
//     fortress with hit points in weapon range (ground plane, below
//     `rangeSq`, no arc or sight test); only without one, the first enemy
//     outpost with occupants, not occupied by the unit's side, capturable
//     (a side above 1 only looks at outposts of side 0 or 1), in weapon
//     range and arc, its distance weighted by `outpostWeight`;
//   - then, for every slot 0..7 outside the unit's alliance, in slot order:
//     its primary craft (`considerCrafts`; never an inactive or cloaked
//     craft, never a flying craft for an air unit; the slot of the unit's
//     first attacker, once its timer has run out, counts its craft at 0.35
//     of the distance; an infantry unit that took a structure skips the
//     slot of a flying craft entirely), its fliers (not for an air unit)
//     and its ground units (mines only when they hold a unit other than the
//     scanner, or with `includeMines`; never cores, dead, carried or
//     guardian units; infantry and creeps weighted by `infantryWeight`,
//     turrets by `turretWeight`);
//   - sight: crafts and, without an arc, fliers and ground units need
//     `hasLineOfSight` (a mine taken for `includeMines` does not; with
//     `hasMissiles` and `lob` a craft does not);
//   - the nearest candidate wins, the earlier of equal ones in a list; the
//     structure wins only when it is strictly nearer than the best craft
//     or unit.
//
// Line of sight (`hasLineOfSight`): a ray from the unit's fire point,
// lowered by the first component of its shot size, to the target raised by
// its aim height, through the mask of `scanSightMask`; a target nearer
// than 1.5 is always seen. It is seen when the ray first hits the target
// or a unit or craft of the target's side.
//
// The craft's shot filter (`craftShotFilter`): the shooter never passes; a
// craft passes only in the form the context asks for; a mine that holds no
// unit never passes; anything else passes.
//
// Main thread only; the scans read the lockstep state only.

#include <cstdint>

class CPhysObj;
class CUnit;

struct CTargetQuery {
    CUnit* unit               = nullptr;   // the scanning unit
    float  infantryWeight     = 1.0f;      // x the squared distance of infantry and creeps, when not 1
    float  turretWeight       = 1.0f;      // x the squared distance of turrets, when not 1
    float  outpostWeight      = 1.0f;      // x the squared distance of outposts
    bool   canHitGround       = false;     // structures, walking crafts and ground units
    bool   canHitCraftAnyForm = false;     // crafts in both forms and fliers
    bool   canHitAir          = false;     // flying crafts and fliers
    bool   hasMissiles        = false;     // crafts in both forms and fliers; decides the flags
    bool   hasRegularShot     = false;     // decides the flag of structures and ground units
    bool   considerCrafts     = false;     // the players' crafts are searched at all
    bool   includeMines       = false;     // mines are candidates even when they hold nothing
    bool   lob                = false;     // with hasMissiles, crafts need no line of sight
};

struct CTargetResult {
    CPhysObj* target      = nullptr;
    bool      useMissiles = false;
    bool      airTarget   = false;
};

// What a craft's weapon ray asks of `craftShotFilter`.
struct CCraftShotContext {
    CPhysObj* shooter = nullptr;
    bool      flying  = false;             // the form of crafts that may be hit
};

void     scanTargetsWithLOS(const CTargetQuery& query, CTargetResult& out);
bool     hasLineOfSight(CUnit* from, CPhysObj* target, uint32_t collisionMask);
// The sight mask of a side: the collide-with mask of its projectile group
// ("<side>TP"), plus the query mask "LOSSeg", less "LOSSeg_Sub".
uint32_t scanSightMask(int side);

// Ray filters (the physics queries' filter form: the candidate and the
// filter's data).
bool     notSelfFilter(CPhysObj* object, void* self);
bool     craftShotFilter(CPhysObj* object, void* context);   // context: a CCraftShotContext
