#pragma once
// Physics worlds and stepping.
//
// Rigid-body simulation runs on Bullet in at most two dynamics worlds:
//
//   primary (index 0)    simulates the match; stepped identically on every
//                        client of the lockstep match
//   secondary (index 1)  bodies only this client simulates: cosmetic debris
//                        and copies of bodies for local display. Nothing in
//                        it affects the lockstep state. It exists unless the
//                        program was started with "/visLatency" false.
//
// The two `CPhysWorld` records are global and live for the whole run; only
// their contents are created and destroyed. Each world is Bullet's default
// collision configuration (manifold and algorithm pools of 4096 entries, EPA
// penetration depth), a collision dispatcher, a dynamic AABB-tree broadphase
// and a sequential-impulse solver under a `CPhysDynamicsWorld`, with gravity
// (0, 0, -10). A world rebuilt by a reset keeps its collision configuration:
// its pools take megabytes that are cleared and faulted in only once, and
// each rebuild hands them over in the state of new pools (`physRenewPool`). A world owns the primitive shapes built for its bodies (they
// die with it); triangle-mesh shapes belong to the collision mesh cache.
//
// `CPhysDynamicsWorld` changes one thing of Bullet's discrete world: before
// collision detection it damps each moving body first and only then
// integrates the accumulated forces into its velocities and predicts its
// transform. The lockstep results depend on this order. (The forces it
// integrates are taken off the body there, so the solver does not integrate
// them a second time.)
//
// It also spares work in the step's box update without changing its
// outcome. Bullet computes a new box for every object on every step; for a
// static, kinematic or sleeping object it is mostly the box of the step
// before. Such an object's box is kept with everything it was computed from
// (the world transform; for a sleeping dynamic body, whose box sweeps to its
// predicted place, the interpolation transform too; the shape, its class
// and the shape fields its box is made of; the collision flags, the contact
// threshold and the continuous-collision switch; all compared as bits) and
// given again while none of them changed. Otherwise Bullet computes it as
// before, its check of oversized boxes included, and the box it gives the
// broadphase is the one kept. The broadphase still gets one `setAabb` per
// object, in the same order and with the same box: its tree, and so the
// order of the pairs, depends on the calls, not only on the boxes. Awake
// dynamic bodies and shapes of other classes are always left to Bullet.
//
// One tick (the world update):
//
//   pending deletions      never while a step is in progress
//   physStep(dt)           one internal step of each world (dt = 1/60 s)
//   input, chat, props ... everything here sees a step in progress
//   physSyncTransforms     moved transforms back to the objects, then the
//                          destruction effects requested during the step,
//                          then the deferred body commands
//
// While a step is in progress, work that would add, remove or reshape
// bodies waits: `physTrimCompound`, `physAddCompoundPart`,
// `physReinsertBodies` and `physApplyForce` queue a deferred command (run in
// order by `physFlushCommands` at the end of the sync, so a force requested
// during a step acts on the next tick's step), destruction effects wait for
// the pending-effects runner, and no collision mesh is loaded. Between two
// ticks no step is in progress, so requests from console commands, menus
// and the network take effect at once.
//
// Inside the library's own step (`physLibraryStepRunning`: while Bullet
// walks its pairs and reports contacts, tavoPhysContacts.h) bodies can be
// neither added nor removed, so the contact callbacks' reactions wait too:
// `physCreateBodies` queues the creation (the bodies appear at the flush),
// and `physDestroyBodiesNow` takes the bodies off the object at once (its
// chains are empty, the bodies have no owner, so no further contact or
// query reports them) and queues their deletion for the flush. Outside the
// library's step both act at once.
//
// The transform sync walks the physics-sync lists of the placed objects
// (tavoObjectLists.h): for an object of the primary list its first body in
// the primary world (else in the secondary world), for the secondary list
// its first secondary body. A body that is asleep or has simulation
// disabled leaves the object's matrix as it is. Rows 0-2 of the matrix get
// the body's rotation (row i = column i of Bullet's basis), row 3 its
// origin; the fourth column is kept.
//
// Life cycle: not ready until `physInit` (the game object's contact
// registration, once: it keeps the two game callbacks and installs the
// contact hook of tavoPhysContacts.h); every map set-up calls `physReset`, which rebuilds
// both worlds and reloads the materials (not the collision groups). Bodies
// still in a world when it is destroyed are deleted with it, and their
// owners are left with empty chains (never with dangling ones); objects that
// live on across the change should destroy their bodies first.
//
// Main thread only; Bullet runs no threads of its own here.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <LinearMath/btPoolAllocator.h>

#include "TavoEngine/core/tavoMath.h"

class CPhysBody;
class CPhysBodyDesc;
class CPhysObj;
struct PhysContactRecord;

constexpr int   kPhysWorldPrimary   = 0;
constexpr int   kPhysWorldSecondary = 1;
constexpr int   kPhysWorldCount     = 2;
constexpr int   kPhysPoolEntries    = 4096;          // manifold and algorithm pools
constexpr float kPhysGravityZ       = -10.0f;

// Bullet's discrete world with damping before force integration and kept
// boxes for objects that did not change.
class CPhysDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    CPhysDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                       btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}

    void updateAabbs() override;

    // Boxes given again from the kept ones and boxes Bullet computed, since
    // the world was made (tests and profiling).
    struct AabbCounts {
        uint64_t kept     = 0;
        uint64_t computed = 0;
    };
    const AabbCounts& aabbCounts() const { return m_aabbCounts; }

    // An object's box and what it was computed from.
    struct KeptAabb {
        btTransform             world;
        btTransform             interpolation;
        btVector3               shapeA;             // the shape fields its box is made of
        btVector3               shapeB;             // (which ones depends on its class)
        btVector3               shapeC;
        btVector3               aabbMin;            // the box given to the broadphase
        btVector3               aabbMax;
        const btCollisionShape* shape      = nullptr;   // null: nothing kept
        const std::type_info*   shapeClass = nullptr;
        btScalar                shapeMargin = 0.0f;
        int                     shapeExtra  = 0;
        int                     shapeKind   = 0;    // of the class; 0: a class never kept
        int                     collisionFlags = 0;
        int                     internalType   = 0;
        btScalar                threshold      = 0.0f;
        bool                    useContinuous  = false;
    };

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;

private:
    // Bullet's update of one object, with the box it gave the broadphase
    // kept in `entry` (nothing kept when it gave none).
    void computeAabb(btCollisionObject* object, KeptAabb& entry);

    std::vector<KeptAabb> m_keptAabbs;        // by index in the object array
    AabbCounts            m_aabbCounts;
};

class CPhysWorld {
public:
    // Fields, in order.
    int                                  index         = 0;
    btBroadphaseInterface*               broadphase    = nullptr;   // dynamic AABB tree
    btCollisionDispatcher*               dispatcher    = nullptr;
    btSequentialImpulseConstraintSolver* solver        = nullptr;
    btDefaultCollisionConfiguration*     configuration = nullptr;
    btPoolAllocator*                     manifoldPool  = nullptr;   // pools given to the configuration
    btPoolAllocator*                     algorithmPool = nullptr;   // (null: it made its own)
    CPhysDynamicsWorld*                  dynamics      = nullptr;   // null: the world does not exist
    std::vector<btCollisionShape*>       ownedShapes;               // deleted with the world
    bool                                 touched       = false;     // a body was added or it stepped

                CPhysWorld() = default;
                CPhysWorld(const CPhysWorld&) = delete;
    CPhysWorld& operator=(const CPhysWorld&) = delete;

    // Builds the world; one that exists is destroyed first but keeps its
    // collision configuration, whose pools are renewed (physRenewPool).
    void        Create(int worldIndex);
    // Deletes every body still in the world (last to first, with its motion
    // state), every owned shape and the world's parts, in reverse order of
    // creation, the collision configuration included.
    void        Destroy();
    bool        Exists() const                      { return dynamics != nullptr; }
    // A world nothing was ever added to and that never stepped is in the
    // state `Create` leaves it in, and a reset may keep it.
    bool        AsCreated() const                   { return dynamics != nullptr && !touched && ownedShapes.empty(); }
    void        MarkTouched()                       { touched = true; }

    void        AdoptShape(btCollisionShape* shape) { ownedShapes.push_back(shape); }
    bool        OwnsShape(const btCollisionShape* shape) const;
    // Takes the shape off the owned list and deletes it; false (nothing
    // deleted) when the world does not own it.
    bool        DeleteOwnedShape(btCollisionShape* shape);

private:
    void        TearDown(bool keepConfiguration);
    void        DeleteConfiguration();
};

// A pool whose every element is free is put back into the state a new pool
// of its size starts in: its memory zeroed and its free list in address
// order, so it hands out the same elements in the same order as a new
// one. False (nothing changed) while any element is in use.
bool         physRenewPool(btPoolAllocator& pool);
// The element size Bullet's default configuration gives its algorithm pool.
int          physAlgorithmElementSize();

CPhysWorld&  physWorld(int index);                  // kPhysWorldPrimary or kPhysWorldSecondary
bool         physWorldExists(int index);

// The two game callbacks (their rules belong to the contact hook,
// tavoPhysContacts.h).
using PhysContactBeginCallback = void (*)(PhysContactRecord* contact);
using PhysContactCallback      = void (*)(PhysContactRecord* contact, uint32_t flags);

// Start, reset and the per-tick step.
// physMakePoolsAhead: the program's start-up, long before physInit, has the
// contact pools of both worlds made and their pages faulted in on a thread
// of its own; the worlds take them (nothing else changes). Does nothing once
// physics is ready or pools are made ahead already; physShutdown frees the
// ones not taken.
void         physMakePoolsAhead();
int          physPoolsWaitingAhead();   // pools made ahead and not taken yet
void         physInit(PhysContactBeginCallback onContactBegin, PhysContactCallback onContact);
bool         physIsReady();
void         physReset();
void         physStep(float dt);
void         physSyncTransforms();
void         physFlushCommands();
bool         physStepInProgress();
bool         physLibraryStepRunning();              // inside Bullet's step (contacts)
float        physFixedStep();                       // 1/60 s
PhysContactBeginCallback physContactBeginCallback();
PhysContactCallback      physContactCallback();

// Deferred body commands, queued while a step is in progress.
enum EPhysCommandKind : int {
    kPhysCommandTrimCompound    = 0,
    kPhysCommandApplyForce      = 1,
    kPhysCommandCreateBodies    = 2,
    kPhysCommandDestroyBodies   = 3,                // no target: the bodies are already detached
    kPhysCommandReinsertBodies  = 4,
    kPhysCommandAddCompoundPart = 5,
};

struct PhysDeferredCommand {
    int        kind   = kPhysCommandTrimCompound;
    CPhysObj*  target = nullptr;
    Vec3       force  = {0.0f, 0.0f, 0.0f};         // kind 1; kind 5: the scale
    std::shared_ptr<const CPhysBodyDesc> desc;      // kind 2
    CPhysBody* detached[kPhysWorldCount] = {nullptr, nullptr};   // kind 3: chain per world
    std::string text;                               // kind 5: shape text
    int        group    = 0;                        // kind 5
    int        material = 0;                        // kind 5
};

void         physQueueCommand(const PhysDeferredCommand& command);
int          physPendingCommandCount();
// Drops the queued commands of an object (its bodies are being destroyed).
void         physForgetCommands(const CPhysObj* object);

// After every transform sync the pending destruction effects requested
// during the step are spawned; the destruction effects install the runner
// (the game object's "run pending destruction effects" step). None: nothing
// runs.
using PhysPendingEffectsRunner = void (*)();
void         physSetPendingEffectsRunner(PhysPendingEffectsRunner runner);

// The level's "PHYSICS_GRAVITY" vector: kept, applied nowhere (both worlds
// keep (0, 0, -10)).
void         physSetLevelGravity(const Vec3& gravity);
Vec3         physLevelGravity();

// Tears everything down to the state before `physInit`: worlds destroyed,
// not ready, queue emptied, callbacks, runner and contact hook forgotten,
// the queries' cached masks and support range back to their start (tests
// and shutdown).
void         physShutdown();

// Conversions between the engine's row-vector matrices and Bullet's
// transforms: Bullet's basis column i is row i of the matrix, its origin
// row 3. Writing a matrix keeps its fourth column.
btTransform  physTransformFromMatrix(const Matrix4& m);
void         physTransformToMatrix(const btTransform& t, Matrix4& m);
inline btVector3 physVec(const Vec3& v)            { return btVector3(v.x, v.y, v.z); }
inline Vec3      physVec3(const btVector3& v)      { return {v.x(), v.y(), v.z()}; }
