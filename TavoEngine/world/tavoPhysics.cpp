#include "TavoEngine/world/tavoPhysics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <sys/mman.h>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <utility>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

struct PhysicsState {
    bool                             ready          = false;
    bool                             stepInProgress = false;
    bool                             libraryStep    = false;   // inside stepSimulation
    std::vector<PhysDeferredCommand> queue;
    PhysContactBeginCallback         onContactBegin = nullptr;
    PhysContactCallback              onContact      = nullptr;
    Vec3                             levelGravity   = {0.0f, 0.0f, kPhysGravityZ};
};

PhysicsState g_phys;
// Set by other files' static initialisers (the destruction effects' runner):
// constant-initialised, so it is never written before its own initialisation
// nor cleared by it, whatever the order of the files.
PhysPendingEffectsRunner g_effectsRunner = nullptr;
CPhysWorld   g_worlds[kPhysWorldCount];

// One over the tick rate, fixed at start-up.
const float kFixedStep = kEngineTickLength;

// --- Pool memory ---------------------------------------------------------------
// The two pools of a world take megabytes (4096 manifolds of 880 bytes), and
// their constructor writes every element, so every page is made at once.
// They come from a mapping of their own in 2 MB pages where the system has
// them: a few large page faults instead of a thousand small ones. The
// mapping is zeroed, as Bullet's own allocator zeroes what it hands out.

constexpr size_t kLargePage      = size_t{2} << 20;
constexpr size_t kPoolBlockAhead = 64;     // before the block: the mapping and its length

void* mapPoolBlock(size_t size) {
    const size_t length = (size + kPoolBlockAhead + 2 * kLargePage - 1) / kLargePage * kLargePage;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t large = (first + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    madvise(reinterpret_cast<void*>(large), length - (large - first), MADV_HUGEPAGE);
    // The block starts one header after a large page's start: the header
    // lies in the page the block's first bytes make anyway.
    auto* block = reinterpret_cast<unsigned char*>(large) + kPoolBlockAhead;
    void* header[2] = {mapping, reinterpret_cast<void*>(length)};
    std::memcpy(block - sizeof header, header, sizeof header);
    return block;
}

void poolMemoryFree(void* block) {
    if (block == nullptr)
        return;
    void* header[2];
    std::memcpy(header, static_cast<unsigned char*>(block) - sizeof header, sizeof header);
    munmap(header[0], reinterpret_cast<size_t>(header[1]));
}

// Pools made ahead: the program's start-up maps the first worlds' pool
// blocks and faults their pages in on a thread of its own while the main
// thread reads settings, packs and menus, so that the zeroing of those
// megabytes is not on the start-up's path. The blocks are as a fresh
// mapping gives them (only zeros were written).
struct PoolsAhead {
    std::mutex                      lock;
    std::thread                     maker;
    std::vector<std::pair<size_t, void*>> blocks;   // size, block; taken by size

    ~PoolsAhead() { Finish(); }
    // Waits for the maker (main thread).
    void Finish() {
        if (maker.joinable())
            maker.join();
    }
    void* Take(size_t size) {
        Finish();
        std::lock_guard<std::mutex> hold(lock);
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            if (it->first == size) {
                void* block = it->second;
                blocks.erase(it);
                return block;
            }
        }
        return nullptr;
    }
    void Release() {
        Finish();
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& b : blocks)
            poolMemoryFree(b.second);
        blocks.clear();
    }
};

PoolsAhead g_poolsAhead;

void makePoolsAhead(std::vector<size_t> sizes) {
    constexpr size_t kSmallPage = 4096;
    for (size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(mapPoolBlock(size));
        if (block == nullptr)
            continue;
        // A zero written into each page makes it (zeroed) without changing it.
        volatile unsigned char* bytes = block;
        for (size_t at = 0; at < size; at += kSmallPage)
            bytes[at] = 0;
        bytes[size - 1] = 0;
        std::lock_guard<std::mutex> hold(g_poolsAhead.lock);
        g_poolsAhead.blocks.emplace_back(size, block);
    }
}

void* poolMemoryAllocate(size_t size, int alignment) {
    if (alignment < 1 || static_cast<size_t>(alignment) > kPoolBlockAhead)
        return nullptr;
    if (void* block = g_poolsAhead.Take(size))
        return block;
    return mapPoolBlock(size);
}

// Bullet's pools allocate and free through its aligned allocator, which is
// pointed at the pool memory only while one is made or deleted (main
// thread only, like all of Bullet here).
btPoolAllocator* newPool(int elementSize, int count) {
    btAlignedAllocSetCustomAligned(poolMemoryAllocate, poolMemoryFree);
    btPoolAllocator* pool = new btPoolAllocator(elementSize, count);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    if (pool->getPoolAddress() == nullptr) {
        delete pool;
        return nullptr;
    }
    return pool;
}

void deletePool(btPoolAllocator* pool) {
    if (pool == nullptr)
        return;
    btAlignedAllocSetCustomAligned(poolMemoryAllocate, poolMemoryFree);
    delete pool;
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
}

void createWorlds() {
    g_worlds[kPhysWorldPrimary].Create(kPhysWorldPrimary);
    if (isVisLatency())
        g_worlds[kPhysWorldSecondary].Create(kPhysWorldSecondary);
}

// Queued deletions of detached bodies forget the bodies of a world that is
// being destroyed (the world deletes them itself).
void forgetDetachedBodies(int worldIndex) {
    for (PhysDeferredCommand& c : g_phys.queue)
        if (c.kind == kPhysCommandDestroyBodies)
            c.detached[worldIndex] = nullptr;
}

// The object's matrix from a body's motion state, unless the body rests.
void syncFromBody(CPhysObj* object, const CPhysBody* body) {
    const int state = body->getActivationState();
    if (state == ISLAND_SLEEPING || state == DISABLE_SIMULATION)
        return;
    physTransformToMatrix(body->MotionState()->transform, object->worldMatrix);
}

}  // namespace

// ---------------------------------------------------------------------------
// The dynamics world

namespace {

// (1 - damping) ^ dt, as Bullet's damping step computes it, for the last
// damping seen: the bodies share a few damping values and the step length
// does not change, so the power is computed again only when the value does.
struct CDampingFactor {
    btScalar damping = 0.0f;
    btScalar step    = 0.0f;
    btScalar factor  = 1.0f;
    bool     known   = false;

    btScalar Of(btScalar bodyDamping, btScalar timeStep) {
        if (!known || bodyDamping != damping || timeStep != step) {
            damping = bodyDamping;
            step    = timeStep;
            factor  = mPow(btScalar(1) - bodyDamping, timeStep);   // Bullet's powf (tavoMathLibC.cpp)
            known   = true;
        }
        return factor;
    }
};

}  // namespace

void CPhysDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    CDampingFactor linear;
    CDampingFactor angular;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject())
            continue;
        // Bullet's applyDamping: each velocity's x, y and z times its factor
        // (the bodies are built without Bullet's additional damping,
        // tavoPhysBody.cpp).
        btVector3 linearVelocity = body->getLinearVelocity();
        linearVelocity *= linear.Of(body->getLinearDamping(), timeStep);
        body->setLinearVelocity(linearVelocity);
        btVector3 angularVelocity = body->getAngularVelocity();
        angularVelocity *= angular.Of(body->getAngularDamping(), timeStep);
        body->setAngularVelocity(angularVelocity);
        body->integrateVelocities(timeStep);
        // Integrated now: the solver must not add the same forces again.
        body->clearForces();
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

// ---------------------------------------------------------------------------
// Kept boxes

namespace {

// The shape classes whose box is known to be made only of the fields
// `readShapeFields` reads (their own getAabb, as Bullet has it):
//   box, sphere     implicit dimensions, scaling, margin
//   capsule         the same and the up axis
//   triangle mesh   its local box and margin
//   compound        its local box, scaling, margin and number of children
// A shape of any other class, a subclass included, is never kept.
enum EAabbShapeKind : int {
    kAabbShapeNotKept = 0,
    kAabbShapeConvex,
    kAabbShapeCapsule,
    kAabbShapeMesh,
    kAabbShapeCompound,
};

int aabbShapeKind(const std::type_info& shapeClass) {
    if (shapeClass == typeid(btCompoundShape))
        return kAabbShapeCompound;
    if (shapeClass == typeid(btBoxShape) || shapeClass == typeid(btSphereShape))
        return kAabbShapeConvex;
    if (shapeClass == typeid(btCapsuleShape) || shapeClass == typeid(btCapsuleShapeX) ||
        shapeClass == typeid(btCapsuleShapeZ))
        return kAabbShapeCapsule;
    if (shapeClass == typeid(btBvhTriangleMeshShape))
        return kAabbShapeMesh;
    return kAabbShapeNotKept;
}

// The compound's local box, margin and scaling have no public reader.
struct CCompoundFields : btCompoundShape {
    static const btVector3& LocalMin(const btCompoundShape& s) { return s.*(&CCompoundFields::m_localAabbMin); }
    static const btVector3& LocalMax(const btCompoundShape& s) { return s.*(&CCompoundFields::m_localAabbMax); }
    static const btVector3& Scaling(const btCompoundShape& s)  { return s.*(&CCompoundFields::m_localScaling); }
    static btScalar         Margin(const btCompoundShape& s)   { return s.*(&CCompoundFields::m_collisionMargin); }
};

using KeptAabb = CPhysDynamicsWorld::KeptAabb;

// Bit equality of two values without padding (so of floats too: -0 and +0
// differ, a NaN equals the same NaN), word by word without a loop.
template <class Word>
Word wordAt(const void* base, size_t index) {
    Word w;
    std::memcpy(&w, static_cast<const unsigned char*>(base) + index * sizeof(Word), sizeof(Word));
    return w;
}

template <class Word, size_t... I>
bool sameWords(const void* a, const void* b, std::index_sequence<I...>) {
    return ((wordAt<Word>(a, I) ^ wordAt<Word>(b, I)) | ...) == 0;
}

template <class T>
bool sameBits(const T& a, const T& b) {
    using Word = std::conditional_t<sizeof(T) % 8 == 0, uint64_t, uint32_t>;
    static_assert(sizeof(T) % sizeof(Word) == 0, "whole words");
    return sameWords<Word>(&a, &b, std::make_index_sequence<sizeof(T) / sizeof(Word)>());
}

// The shape fields a box is made of, kept.
void keepShapeFields(KeptAabb& kept, const btCollisionShape* shape) {
    const btVector3 zero(0.0f, 0.0f, 0.0f);
    kept.shapeA      = zero;
    kept.shapeB      = zero;
    kept.shapeC      = zero;
    kept.shapeMargin = 0.0f;
    kept.shapeExtra  = 0;
    switch (kept.shapeKind) {
    case kAabbShapeConvex:
    case kAabbShapeCapsule: {
        const auto* convex = static_cast<const btConvexInternalShape*>(shape);
        kept.shapeA      = convex->getImplicitShapeDimensions();
        kept.shapeC      = convex->getLocalScalingNV();
        kept.shapeMargin = convex->getMarginNV();
        if (kept.shapeKind == kAabbShapeCapsule)
            kept.shapeExtra = static_cast<const btCapsuleShape*>(shape)->getUpAxis();
        break;
    }
    case kAabbShapeMesh: {
        const auto* mesh = static_cast<const btTriangleMeshShape*>(shape);
        kept.shapeA      = mesh->getLocalAabbMin();
        kept.shapeB      = mesh->getLocalAabbMax();
        kept.shapeMargin = mesh->btConcaveShape::getMargin();
        break;
    }
    case kAabbShapeCompound: {
        const auto& compound = *static_cast<const btCompoundShape*>(shape);
        kept.shapeA      = CCompoundFields::LocalMin(compound);
        kept.shapeB      = CCompoundFields::LocalMax(compound);
        kept.shapeC      = CCompoundFields::Scaling(compound);
        kept.shapeMargin = CCompoundFields::Margin(compound);
        kept.shapeExtra  = compound.getNumChildShapes();
        break;
    }
    default:
        break;
    }
}

// Whether the shape's fields are still the kept ones.
bool sameShapeFields(const KeptAabb& kept, const btCollisionShape* shape) {
    switch (kept.shapeKind) {
    case kAabbShapeConvex:
    case kAabbShapeCapsule: {
        const auto* convex = static_cast<const btConvexInternalShape*>(shape);
        return sameBits(kept.shapeA, convex->getImplicitShapeDimensions()) &&
               sameBits(kept.shapeC, convex->getLocalScalingNV()) &&
               sameBits(kept.shapeMargin, convex->getMarginNV()) &&
               (kept.shapeKind != kAabbShapeCapsule ||
                kept.shapeExtra == static_cast<const btCapsuleShape*>(shape)->getUpAxis());
    }
    case kAabbShapeMesh: {
        const auto* mesh = static_cast<const btTriangleMeshShape*>(shape);
        return sameBits(kept.shapeA, mesh->getLocalAabbMin()) && sameBits(kept.shapeB, mesh->getLocalAabbMax()) &&
               sameBits(kept.shapeMargin, mesh->btConcaveShape::getMargin());
    }
    case kAabbShapeCompound: {
        const auto& compound = *static_cast<const btCompoundShape*>(shape);
        return sameBits(kept.shapeA, CCompoundFields::LocalMin(compound)) &&
               sameBits(kept.shapeB, CCompoundFields::LocalMax(compound)) &&
               sameBits(kept.shapeC, CCompoundFields::Scaling(compound)) &&
               sameBits(kept.shapeMargin, CCompoundFields::Margin(compound)) &&
               kept.shapeExtra == compound.getNumChildShapes();
    }
    default:
        return false;
    }
}

// Whether Bullet's update reads the interpolation transform too (the swept
// box of a body the simulation moves).
bool sweptBox(int internalType, int collisionFlags, bool useContinuous) {
    return useContinuous && internalType == btCollisionObject::CO_RIGID_BODY &&
           (collisionFlags & (btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT)) == 0;
}

// Passes every call on to the world's broadphase and keeps the box of the
// last `setAabb`.
class CAabbRecorder : public btBroadphaseInterface {
public:
    btBroadphaseInterface* target = nullptr;
    btVector3              aabbMin{0.0f, 0.0f, 0.0f};
    btVector3              aabbMax{0.0f, 0.0f, 0.0f};
    bool                   given  = false;

    explicit CAabbRecorder(btBroadphaseInterface* broadphase) : target(broadphase) {}

    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin_, const btVector3& aabbMax_,
                 btDispatcher* dispatcher) override {
        aabbMin = aabbMin_;
        aabbMax = aabbMax_;
        given   = true;
        target->setAabb(proxy, aabbMin_, aabbMax_, dispatcher);
    }
    btBroadphaseProxy* createProxy(const btVector3& aabbMin_, const btVector3& aabbMax_, int shapeType,
                                   void* userPtr, int group, int mask, btDispatcher* dispatcher) override {
        return target->createProxy(aabbMin_, aabbMax_, shapeType, userPtr, group, mask, dispatcher);
    }
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        target->destroyProxy(proxy, dispatcher);
    }
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin_, btVector3& aabbMax_) const override {
        target->getAabb(proxy, aabbMin_, aabbMax_);
    }
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin_, const btVector3& aabbMax_) override {
        target->rayTest(rayFrom, rayTo, callback, aabbMin_, aabbMax_);
    }
    void aabbTest(const btVector3& aabbMin_, const btVector3& aabbMax_, btBroadphaseAabbCallback& callback) override {
        target->aabbTest(aabbMin_, aabbMax_, callback);
    }
    void calculateOverlappingPairs(btDispatcher* dispatcher) override { target->calculateOverlappingPairs(dispatcher); }
    btOverlappingPairCache*       getOverlappingPairCache() override       { return target->getOverlappingPairCache(); }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return target->getOverlappingPairCache(); }
    void getBroadphaseAabb(btVector3& aabbMin_, btVector3& aabbMax_) const override {
        target->getBroadphaseAabb(aabbMin_, aabbMax_);
    }
    void resetPool(btDispatcher* dispatcher) override { target->resetPool(dispatcher); }
    void printStats() override { target->printStats(); }
};

}  // namespace

// Bullet's loop: every object when all boxes are updated (the default, and
// this program never changes it), else the active ones.
void CPhysDynamicsWorld::updateAabbs() {
    BT_PROFILE("updateAabbs");
    const int count = m_collisionObjects.size();
    if (m_keptAabbs.size() < static_cast<size_t>(count))
        m_keptAabbs.resize(static_cast<size_t>(count));
    const btScalar threshold     = gContactBreakingThreshold;
    const bool     useContinuous = m_dispatchInfo.m_useContinuous;
    for (int i = 0; i < count; ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        const bool active = object->isActive();
        if (!m_forceUpdateAllAabbs && !active)
            continue;
        // A body that moves under the simulation has a new box every step.
        if (active && !object->isStaticOrKinematicObject()) {
            updateSingleAabb(object);
            ++m_aabbCounts.computed;
            continue;
        }
        KeptAabb& kept = m_keptAabbs[static_cast<size_t>(i)];
        const btCollisionShape* shape = object->getCollisionShape();
        if (kept.shape == shape && kept.shapeKind != kAabbShapeNotKept &&
            sameBits(kept.world, object->getWorldTransform()) &&
            kept.collisionFlags == object->getCollisionFlags() && kept.internalType == object->getInternalType() &&
            kept.useContinuous == useContinuous && sameBits(kept.threshold, threshold) &&
            kept.shapeClass == &typeid(*shape) && sameShapeFields(kept, shape) &&
            (!sweptBox(kept.internalType, kept.collisionFlags, kept.useContinuous) ||
             sameBits(kept.interpolation, object->getInterpolationWorldTransform()))) {
            // The same inputs give Bullet the same box, which passed its
            // size check before and so passes it again.
            m_broadphasePairCache->setAabb(object->getBroadphaseHandle(), kept.aabbMin, kept.aabbMax, m_dispatcher1);
            ++m_aabbCounts.kept;
            continue;
        }
        computeAabb(object, kept);
        ++m_aabbCounts.computed;
    }
}

void CPhysDynamicsWorld::computeAabb(btCollisionObject* object, KeptAabb& entry) {
    const btCollisionShape* shape = object->getCollisionShape();
    // The class's kind is known while the entry has a shape of that class
    // (the names of two classes are compared only when it changes).
    const std::type_info* shapeClass = &typeid(*shape);
    if (entry.shapeClass != shapeClass) {
        entry.shapeClass = shapeClass;
        entry.shapeKind  = aabbShapeKind(*shapeClass);
    }
    if (entry.shapeKind == kAabbShapeNotKept) {
        updateSingleAabb(object);
        return;
    }
    entry.shape          = shape;
    entry.collisionFlags = object->getCollisionFlags();
    entry.internalType   = object->getInternalType();
    entry.useContinuous  = m_dispatchInfo.m_useContinuous;
    entry.threshold      = gContactBreakingThreshold;
    entry.world          = object->getWorldTransform();
    entry.interpolation  = object->getInterpolationWorldTransform();
    keepShapeFields(entry, shape);

    // Bullet's own update, its size check included, with the box it gives
    // the broadphase recorded on the way.
    CAabbRecorder recorder(m_broadphasePairCache);
    m_broadphasePairCache = &recorder;
    updateSingleAabb(object);
    m_broadphasePairCache = recorder.target;
    if (!recorder.given) {
        // Too large: the object left the simulation and the broadphase got
        // nothing. Nothing is kept.
        entry.shape = nullptr;
        return;
    }
    entry.aabbMin = recorder.aabbMin;
    entry.aabbMax = recorder.aabbMax;
}

// ---------------------------------------------------------------------------
// CPhysWorld

void CPhysWorld::Create(int worldIndex) {
    TearDown(true);
    index   = worldIndex;
    touched = false;

    if (configuration != nullptr && (!physRenewPool(*configuration->getPersistentManifoldPool()) ||
                                     !physRenewPool(*configuration->getCollisionAlgorithmPool())))
        DeleteConfiguration();
    if (configuration == nullptr) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize   = kPhysPoolEntries;
        info.m_defaultMaxCollisionAlgorithmPoolSize   = kPhysPoolEntries;
        info.m_customCollisionAlgorithmMaxElementSize = 0;
        info.m_useEpaPenetrationAlgorithm             = 1;
        // The pools the configuration would make, in pool memory (null: it
        // makes its own).
        manifoldPool  = newPool(static_cast<int>(sizeof(btPersistentManifold)), kPhysPoolEntries);
        algorithmPool = newPool(physAlgorithmElementSize(), kPhysPoolEntries);
        info.m_persistentManifoldPool = manifoldPool;
        info.m_collisionAlgorithmPool = algorithmPool;
        configuration = new btDefaultCollisionConfiguration(info);
    }
    dispatcher    = new btCollisionDispatcher(configuration);
    broadphase    = new btDbvtBroadphase();
    solver        = new btSequentialImpulseConstraintSolver();
    dynamics      = new CPhysDynamicsWorld(dispatcher, broadphase, solver, configuration);
    dynamics->setGravity(btVector3(0.0f, 0.0f, kPhysGravityZ));
    // Motion states get the transform the step computed, not one that lags
    // a step behind for smooth drawing.
    dynamics->setLatencyMotionStateInterpolation(false);
}

void CPhysWorld::Destroy() {
    TearDown(false);
}

void CPhysWorld::DeleteConfiguration() {
    // The configuration frees the pools it made itself, not the ones it
    // was given.
    delete configuration;
    configuration = nullptr;
    deletePool(manifoldPool);
    deletePool(algorithmPool);
    manifoldPool  = nullptr;
    algorithmPool = nullptr;
}

int physAlgorithmElementSize() {
    // Bullet's rule: the largest of its algorithms, rounded up past the
    // next multiple of 16.
    const size_t largest = std::max({sizeof(btConvexConvexAlgorithm), sizeof(btConvexConcaveCollisionAlgorithm),
                                     sizeof(btCompoundCollisionAlgorithm),
                                     sizeof(btCompoundCompoundCollisionAlgorithm)});
    return static_cast<int>((largest + 16) & ~size_t{15});
}

void CPhysWorld::TearDown(bool keepConfiguration) {
    if (dynamics != nullptr) {
        forgetDetachedBodies(index);
        btCollisionObjectArray& objects = dynamics->getCollisionObjectArray();
        for (int i = objects.size() - 1; i >= 0; --i) {
            btCollisionObject* object = objects[i];
            if (btRigidBody* body = btRigidBody::upcast(object)) {
                delete body->getMotionState();
                body->setMotionState(nullptr);
            }
            // The owner is left with an empty chain rather than a dangling one.
            if (CPhysBody* own = dynamic_cast<CPhysBody*>(object))
                if (own->owner != nullptr)
                    own->owner->bodies[index] = nullptr;
            dynamics->removeCollisionObject(object);
            delete object;
        }
        for (btCollisionShape* shape : ownedShapes)
            delete shape;
        ownedShapes.clear();
        broadphase->resetPool(dispatcher);
    }
    delete dynamics;
    dynamics = nullptr;
    delete solver;
    solver = nullptr;
    delete broadphase;
    broadphase = nullptr;
    delete dispatcher;
    dispatcher = nullptr;
    if (!keepConfiguration)
        DeleteConfiguration();
}

bool physRenewPool(btPoolAllocator& pool) {
    const int count = pool.getMaxCount();
    if (pool.getFreeCount() != count || count < 1)
        return false;
    // Take every element, so the free list is empty, then give them back
    // from the last to the first over zeroed memory: each freed element
    // links to the one freed before it. That is the state the pool's
    // constructor leaves (zeroed by Bullet's allocator, then linked in
    // address order).
    for (int i = 0; i < count; ++i)
        if (pool.allocate(pool.getElementSize()) == nullptr)
            return false;
    unsigned char* base = pool.getPoolAddress();
    const size_t size = static_cast<size_t>(pool.getElementSize());
    std::memset(base, 0, size * static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i)
        pool.freeMemory(base + size * static_cast<size_t>(i));
    return true;
}

bool CPhysWorld::OwnsShape(const btCollisionShape* shape) const {
    return std::find(ownedShapes.begin(), ownedShapes.end(), shape) != ownedShapes.end();
}

bool CPhysWorld::DeleteOwnedShape(btCollisionShape* shape) {
    auto it = std::find(ownedShapes.begin(), ownedShapes.end(), shape);
    if (it == ownedShapes.end())
        return false;
    ownedShapes.erase(it);
    delete shape;
    return true;
}

CPhysWorld& physWorld(int index) {
    return g_worlds[index == kPhysWorldSecondary ? kPhysWorldSecondary : kPhysWorldPrimary];
}

bool physWorldExists(int index) {
    if (index != kPhysWorldPrimary && index != kPhysWorldSecondary)
        return false;
    return g_worlds[index].Exists();
}

// ---------------------------------------------------------------------------
// Start, reset, step and sync

void physMakePoolsAhead() {
    if (g_phys.ready || g_poolsAhead.maker.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(g_poolsAhead.lock);
        if (!g_poolsAhead.blocks.empty())
            return;
    }
    const size_t manifolds = sizeof(btPersistentManifold) * static_cast<size_t>(kPhysPoolEntries);
    const size_t algorithms = static_cast<size_t>(physAlgorithmElementSize()) * static_cast<size_t>(kPhysPoolEntries);
    std::vector<size_t> sizes;
    for (int world = 0; world < kPhysWorldCount; ++world) {
        sizes.push_back(manifolds);
        sizes.push_back(algorithms);
    }
    try {
        g_poolsAhead.maker = std::thread(makePoolsAhead, std::move(sizes));
    } catch (const std::system_error&) {
        // No thread: the pools are made when the worlds are.
    }
}

int physPoolsWaitingAhead() {
    g_poolsAhead.Finish();
    std::lock_guard<std::mutex> hold(g_poolsAhead.lock);
    return static_cast<int>(g_poolsAhead.blocks.size());
}

void physInit(PhysContactBeginCallback onContactBegin, PhysContactCallback onContact) {
    if (g_phys.ready)
        return;
    g_phys.ready = true;
    physLoadCollisionGroups();
    createWorlds();
    physLoadMaterials();
    g_phys.onContactBegin = onContactBegin;
    g_phys.onContact      = onContact;
    physInstallContactHook();
}

bool physIsReady() {
    return g_phys.ready;
}

void physReset() {
    if (!g_phys.ready)
        return;
    // A world that is still as it was created is kept: building one clears
    // and faults in megabytes of contact pools, and a map load right after
    // start-up would otherwise build both worlds twice.
    CPhysWorld& primary = g_worlds[kPhysWorldPrimary];
    if (!primary.AsCreated())
        primary.Create(kPhysWorldPrimary);
    CPhysWorld& secondary = g_worlds[kPhysWorldSecondary];
    if (!isVisLatency())
        secondary.Destroy();
    else if (!secondary.AsCreated())
        secondary.Create(kPhysWorldSecondary);
    physLoadMaterials();
}

void physStep(float dt) {
    if (!g_phys.ready || g_phys.stepInProgress)
        return;
    g_phys.stepInProgress = true;
    g_phys.libraryStep    = true;
    for (CPhysWorld& world : g_worlds)
        if (world.Exists()) {
            world.MarkTouched();
            world.dynamics->stepSimulation(dt, 1, kFixedStep);
        }
    g_phys.libraryStep    = false;
}

void physSyncTransforms() {
    if (!g_phys.stepInProgress)
        return;

    const CObjectList& primary = objectList(kListPhysicsSync);
    const int primaryCount = primary.Count();
    for (int i = 0; i < primaryCount; ++i) {
        CPhysObj* object = primary.At(i);
        const CPhysBody* body = object->bodies[kPhysWorldPrimary];
        if (body == nullptr)
            body = object->bodies[kPhysWorldSecondary];
        if (body != nullptr)
            syncFromBody(object, body);
    }
    const CObjectList& secondary = objectList(kListPhysicsSync2);
    const int secondaryCount = secondary.Count();
    for (int i = 0; i < secondaryCount; ++i) {
        CPhysObj* object = secondary.At(i);
        if (const CPhysBody* body = object->bodies[kPhysWorldSecondary])
            syncFromBody(object, body);
    }

    g_phys.stepInProgress = false;
    if (g_effectsRunner != nullptr)
        g_effectsRunner();
    physFlushCommands();
}

void physFlushCommands() {
    std::vector<PhysDeferredCommand> commands;
    commands.swap(g_phys.queue);
    for (const PhysDeferredCommand& c : commands) {
        switch (c.kind) {
        case kPhysCommandTrimCompound:
            physTrimCompound(c.target);
            break;
        case kPhysCommandApplyForce:
            physApplyForce(c.target, c.force);
            break;
        case kPhysCommandCreateBodies:
            if (c.desc != nullptr)
                physCreateBodies(*c.desc, c.target);
            break;
        case kPhysCommandDestroyBodies:
            for (int w = 0; w < kPhysWorldCount; ++w)
                physDeleteBodyChain(c.detached[w], w);
            break;
        case kPhysCommandReinsertBodies:
            physReinsertBodies(c.target);
            break;
        case kPhysCommandAddCompoundPart:
            physAddCompoundPart(c.target, c.text.c_str(), c.group, c.material, c.force);
            break;
        default:
            break;
        }
    }
}

bool physStepInProgress() {
    return g_phys.stepInProgress;
}

bool physLibraryStepRunning() {
    return g_phys.libraryStep;
}

float physFixedStep() {
    return kFixedStep;
}

PhysContactBeginCallback physContactBeginCallback() {
    return g_phys.onContactBegin;
}

PhysContactCallback physContactCallback() {
    return g_phys.onContact;
}

// ---------------------------------------------------------------------------
// Deferred commands and the pending effects

void physQueueCommand(const PhysDeferredCommand& command) {
    g_phys.queue.push_back(command);
}

int physPendingCommandCount() {
    return static_cast<int>(g_phys.queue.size());
}

void physForgetCommands(const CPhysObj* object) {
    auto& q = g_phys.queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [object](const PhysDeferredCommand& c) { return c.target == object; }),
            q.end());
}

void physSetPendingEffectsRunner(PhysPendingEffectsRunner runner) {
    g_effectsRunner = runner;
}

void physSetLevelGravity(const Vec3& gravity) {
    g_phys.levelGravity = gravity;
}

Vec3 physLevelGravity() {
    return g_phys.levelGravity;
}

void physShutdown() {
    g_worlds[kPhysWorldPrimary].Destroy();
    g_worlds[kPhysWorldSecondary].Destroy();
    g_phys = PhysicsState();
    g_effectsRunner = nullptr;
    physRemoveContactHook();
    physResetQueries();
    g_poolsAhead.Release();
}

// ---------------------------------------------------------------------------
// Conversions

btTransform physTransformFromMatrix(const Matrix4& m) {
    const float* e = m.m;
    btMatrix3x3 basis(e[0], e[4], e[8],
                      e[1], e[5], e[9],
                      e[2], e[6], e[10]);
    return btTransform(basis, btVector3(e[12], e[13], e[14]));
}

void physTransformToMatrix(const btTransform& t, Matrix4& m) {
    const btMatrix3x3& b = t.getBasis();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[4 * row + col] = b[col][row];
    const btVector3& o = t.getOrigin();
    m.m[12] = o.x();
    m.m[13] = o.y();
    m.m[14] = o.z();
}
