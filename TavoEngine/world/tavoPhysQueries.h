#pragma once
// Ray queries and ground probes.
//
// Game code asks the primary physics world what a segment hits: line of
// sight, aiming, mouse picking, and the ground probes that find the height
// and the surface under a point. Every query takes the closest hit among
// the bodies whose group bit is in the query's mask (1 << group); Bullet's
// own 16-bit filter words play no part, so bodies added with the
// no-collision filter are hit as well. Bodies waiting for deletion after a
// step (taken off their object) are never hit.
//
// A hit reports the fraction along the segment (0 at the start, 1 at the
// end), the point, the world-space normal, the owner of the body, the
// body's damage multiplier and the surface archetype of the shape's
// material (tavoPhysicsMaterials.h). Only shapes built from a shape text
// carry a material; a compound body's shape does not, and then the caller's
// archetype value is left as it was. Collision mesh shapes are shared by
// every body built on the same file and scale, so such a shape reports the
// material of the body built last.
//
//   physRayTest          from -> to, mask; false without a primary world or
//                        without a hit. The normal, object and archetype
//                        outputs may be null.
//   physRayCastFiltered  from -> from + direction * length; a body is a
//                        candidate when the filter accepts its owner (asked
//                        first, with the user data; no filter accepts all)
//                        and its group is in the mask. The owner of the hit,
//                        or null; the outputs may be null.
//   probeSupportSeg      the ground under a point: the segment from
//                        z + above to z + below of the support range
//                        (default +2 and -20); mask 0 is the query mask
//                        "supportSeg". Writes the hit height (z), and the
//                        outputs given: normal, object, archetype (-1 when
//                        the hit shape has no material). With both the
//                        archetype and the object asked for, a walkable
//                        unit under the point gives archetype 3
//                        ("offlimits").
//   probeArchtypeSeg     the surface under a point: z + 30 to z - 60; mask 0
//                        is "archtypeSeg". No hit: archetype -1, false. A
//                        walkable unit gives 3; a compound body keeps the
//                        caller's value.
//
// The support range is one global pair; `CSupportSegRange` changes it for a
// scope and puts the earlier pair back with `Restore` (or when it goes out
// of scope, whichever comes first). The match set-up and the level clear
// call `resetSupportSegRange`.
//
// The named masks are looked up once (tavoPhysicsGroups.h) and kept until
// physics shuts down. Whether a hit object is a walkable unit is the game's
// knowledge (a unit whose unit type has category 4); the game installs the
// test with `physSetWalkableUnitTest`; without one nothing is walkable.
//
// Main thread only; safe at any time, also from the contact callbacks.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;

constexpr float kSupportSegAbove  = 2.0f;       // default support range
constexpr float kSupportSegBelow  = -20.0f;
constexpr float kArchtypeSegAbove = 30.0f;
constexpr float kArchtypeSegBelow = -60.0f;

bool      physRayTest(const Vec3& from, const Vec3& to, uint32_t mask, Vec3* outPoint, float* outFraction,
                      Vec3* outNormal = nullptr, CPhysObj** outObject = nullptr,
                      int32_t* outArchetype = nullptr);

using PhysRayFilter = bool (*)(CPhysObj* owner, void* userData);
CPhysObj* physRayCastFiltered(const Vec3& from, const Vec3& direction, float length, uint32_t mask,
                              PhysRayFilter filter, void* userData, Vec3* outPoint = nullptr,
                              Vec3* outNormal = nullptr, float* outDamageMultiplier = nullptr);

bool      probeSupportSeg(const Vec3& point, float* outHeight, Vec3* outNormal = nullptr, uint32_t mask = 0,
                          int32_t* outArchetype = nullptr, CPhysObj** outObject = nullptr);
bool      probeArchtypeSeg(const Vec3& point, int32_t* outArchetype, uint32_t mask = 0);

// The support range.
void      resetSupportSegRange();               // +2.0 and -20.0
float     supportSegAbove();
float     supportSegBelow();

class CSupportSegRange {
public:
                      CSupportSegRange(float above, float below);
                      ~CSupportSegRange()                         { Restore(); }
                      CSupportSegRange(const CSupportSegRange&) = delete;
    CSupportSegRange& operator=(const CSupportSegRange&) = delete;

    void              Restore();                // once; later calls do nothing

private:
    float savedAbove_;
    float savedBelow_;
    bool  restored_ = false;
};

// The game's walkable-unit test; null: none.
using PhysWalkableUnitTest = bool (*)(CPhysObj* object);
void      physSetWalkableUnitTest(PhysWalkableUnitTest test);

// Forgets the cached masks and puts the support range back (physShutdown).
void      physResetQueries();
