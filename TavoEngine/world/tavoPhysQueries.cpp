/*
 * Casts segments against the primary physics world and hands the closest accepted hit back as
 * plain engine values. Both public ray functions fill a CGroupRayCallback and pass it to castRay;
 * the callback decides which bodies are candidates, and Bullet keeps the nearest hit. The ground
 * probes build a vertical segment, run it through physRayTest and then apply the walkable-unit
 * rule. The cached masks and the support range share g_query, which physResetQueries replaces as a
 * whole.
 */
#include "TavoEngine/world/tavoPhysQueries.h"

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"

namespace {

struct QueryState {
    float    supportAbove   = kSupportSegAbove;
    float    supportBelow   = kSupportSegBelow;
    // A flag of its own, so a looked-up mask of 0 counts as known too.
    bool     masksKnown     = false;
    uint32_t supportMask    = 0;
    uint32_t archetypeMask  = 0;
};

QueryState           g_query;
// Kept outside QueryState, so physResetQueries does not drop the installed test.
PhysWalkableUnitTest g_walkableUnit = nullptr;

void lookUpMasks() {
    if (g_query.masksKnown)
        return;
    g_query.supportMask   = physGroupMaskByName("supportSeg");
    g_query.archetypeMask = physGroupMaskByName("archtypeSeg");
    g_query.masksKnown    = true;
}

bool isWalkableUnit(CPhysObj* object) {
    return object != nullptr && g_walkableUnit != nullptr && g_walkableUnit(object);
}

// Bullet's closest-hit callback with the program's candidate test in place
// of the library's filter words.
class CGroupRayCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    uint32_t      mask     = 0;
    PhysRayFilter filter   = nullptr;
    void*         userData = nullptr;

    CGroupRayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

    // Replaces the base test without calling it, which is why Bullet's filter words have no say. A
    // body of group 3 has bit 8: mask 12 accepts it, mask 4 does not, and mask 0 accepts nothing.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const CPhysBody* body =
            dynamic_cast<const CPhysBody*>(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // Rejecting everything but owned CPhysBody objects is what makes the static_cast in
        // HitBody valid, and the filter never sees a null owner.
        if (body == nullptr || body->owner == nullptr)
            return false;
        // Runs before the exact shape test and before the group check, so the filter is also asked
        // about bodies the ray may miss or the mask excludes.
        if (filter != nullptr && !filter(body->owner, userData))
            return false;
        return (mask & physGroupBit(body->group)) != 0;
    }

    // Meaningful only after castRay returned true; before a hit the pointer is null.
    const CPhysBody* HitBody() const { return static_cast<const CPhysBody*>(m_collisionObject); }
};

// The closest hit in the primary world, or false.
bool castRay(CGroupRayCallback& callback) {
    if (!physWorldExists(kPhysWorldPrimary))
        return false;
    physWorld(kPhysWorldPrimary).dynamics->rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
    return callback.hasHit();
}

}  // namespace

// ---------------------------------------------------------------------------
// Ray queries

bool physRayTest(const Vec3& from, const Vec3& to, uint32_t mask, Vec3* outPoint, float* outFraction,
                 Vec3* outNormal, CPhysObj** outObject, int32_t* outArchetype) {
    // Without a hit the function returns before any output is written.
    CGroupRayCallback callback(physVec(from), physVec(to));
    callback.mask = mask;
    if (!castRay(callback))
        return false;
    const CPhysBody* body = callback.HitBody();
    if (outPoint != nullptr)
        *outPoint = physVec3(callback.m_hitPointWorld);
    if (outFraction != nullptr)
        *outFraction = callback.m_closestHitFraction;
    if (outNormal != nullptr)
        *outNormal = physVec3(callback.m_hitNormalWorld);
    if (outObject != nullptr)
        *outObject = body->owner;
    if (outArchetype != nullptr)
        if (const auto* material = static_cast<const PhysMaterial*>(body->getCollisionShape()->getUserPointer()))
            *outArchetype = material->archetype;
    return true;
}

CPhysObj* physRayCastFiltered(const Vec3& from, const Vec3& direction, float length, uint32_t mask,
                              PhysRayFilter filter, void* userData, Vec3* outPoint, Vec3* outNormal,
                              float* outDamageMultiplier) {
    // The direction is not normalised here: (0, 0, -2) with length 5 reaches 10 units down.
    const Vec3 reach = direction * length;
    const Vec3 to    = {from.x + reach.x, from.y + reach.y, from.z + reach.z};
    CGroupRayCallback callback(physVec(from), physVec(to));
    callback.mask     = mask;
    callback.filter   = filter;
    callback.userData = userData;
    if (!castRay(callback))
        return nullptr;
    const CPhysBody* body = callback.HitBody();
    if (outPoint != nullptr)
        *outPoint = physVec3(callback.m_hitPointWorld);
    if (outNormal != nullptr)
        *outNormal = physVec3(callback.m_hitNormalWorld);
    if (outDamageMultiplier != nullptr)
        *outDamageMultiplier = body->extra.damageMultiplier;
    return body->owner;
}

// ---------------------------------------------------------------------------
// Ground probes

bool probeSupportSeg(const Vec3& point, float* outHeight, Vec3* outNormal, uint32_t mask,
                     int32_t* outArchetype, CPhysObj** outObject) {
    // Zero selects the named mask here, while physRayTest takes a zero mask literally and hits
    // nothing.
    if (mask == 0) {
        lookUpMasks();
        mask = g_query.supportMask;
    }
    // Both offsets are added, so the lower one is negative. By default a point at z 10 is probed
    // from z 12 down to z -10, and ground at z 1 is hit at fraction 0.5.
    const Vec3 from = {point.x, point.y, point.z + g_query.supportAbove};
    const Vec3 to   = {point.x, point.y, point.z + g_query.supportBelow};
    Vec3      hit       = {0.0f, 0.0f, 0.0f};
    float     fraction  = 0.0f;
    CPhysObj* object    = nullptr;
    // Starting from "none" gives a hit without a material a defined result.
    int32_t   archetype = kArchetypeNone;
    if (!physRayTest(from, to, mask, &hit, &fraction, outNormal, &object, &archetype))
        return false;
    if (outHeight != nullptr)
        *outHeight = hit.z;
    if (outObject != nullptr)
        *outObject = object;
    if (outArchetype != nullptr) {
        *outArchetype = archetype;
        if (outObject != nullptr && isWalkableUnit(object))
            *outArchetype = kArchetypeOffLimits;
    }
    return true;
}

bool probeArchtypeSeg(const Vec3& point, int32_t* outArchetype, uint32_t mask) {
    if (mask == 0) {
        lookUpMasks();
        mask = g_query.archetypeMask;
    }
    const Vec3 from = {point.x, point.y, point.z + kArchtypeSegAbove};
    const Vec3 to   = {point.x, point.y, point.z + kArchtypeSegBelow};
    Vec3      hit      = {0.0f, 0.0f, 0.0f};
    float     fraction = 0.0f;
    CPhysObj* object   = nullptr;
    int32_t   ignored  = kArchetypeNone;
    int32_t*  archetype = outArchetype != nullptr ? outArchetype : &ignored;
    if (!physRayTest(from, to, mask, &hit, &fraction, nullptr, &object, archetype)) {
        *archetype = kArchetypeNone;
        return false;
    }
    if (isWalkableUnit(object))
        *archetype = kArchetypeOffLimits;
    return true;
}

// ---------------------------------------------------------------------------
// The support range

void resetSupportSegRange() {
    g_query.supportAbove = kSupportSegAbove;
    g_query.supportBelow = kSupportSegBelow;
}

float supportSegAbove() {
    return g_query.supportAbove;
}

float supportSegBelow() {
    return g_query.supportBelow;
}

// Nested ranges must be restored innermost first, because each one puts back the pair it found
// when constructed.
CSupportSegRange::CSupportSegRange(float above, float below)
    : savedAbove_(g_query.supportAbove), savedBelow_(g_query.supportBelow) {
    g_query.supportAbove = above;
    g_query.supportBelow = below;
}

void CSupportSegRange::Restore() {
    // Without this check, the destructor after an early Restore would overwrite a range set in
    // between.
    if (restored_)
        return;
    restored_ = true;
    g_query.supportAbove = savedAbove_;
    g_query.supportBelow = savedBelow_;
}

// ---------------------------------------------------------------------------
// The game's test and the reset

void physSetWalkableUnitTest(PhysWalkableUnitTest test) {
    g_walkableUnit = test;
}

void physResetQueries() {
    // The next probe with mask 0 looks the named masks up again.
    g_query = QueryState();
}
