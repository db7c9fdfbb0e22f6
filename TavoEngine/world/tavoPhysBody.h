#pragma once
// Rigid bodies of placed objects.
//
// Every placed object that takes part in physics owns rigid bodies: one or
// more in the primary world and, when the secondary world exists, possibly
// copies there. The object holds one chain head per world
// (`CPhysObj::bodies`); each body links to the next body of the same object
// in the same world. The bodies are built from a `CPhysBodyDesc`: a
// transform, shape texts with their scales (tavoPhysicsMaterials.h), mass,
// damping and flags.
//
// Building the bodies of one object in one world:
//   - dynamic := mass != 0 or simulate-without-mass. A dynamic body built in
//     the secondary world while the desc also asks for the primary world is
//     a secondary copy: kinematic, driven from outside, for local display;
//   - every shape text is parsed with fresh values (the desc's group and
//     material, identity placement, zero offset, damage multiplier 1, no
//     trigger); texts that give no shape are skipped, and with no shape at
//     all no body is built;
//   - the body choice:
//       static, every part at the object's origin   one body per part
//       dynamic, one part at the origin             one body
//       otherwise                                   one body on a compound
//                                                   shape holding every part
//                                                   at its "at" placement
//     The compound body takes the desc's group and material, the last
//     part's damage multiplier, no trigger and no offset;
//   - each body: mass 0 when kinematic, friction 0.5, restitution 0,
//     sleeping thresholds 0.8 (linear) and 1.0 (angular); never-sleep
//     disables deactivation, a static body has simulation disabled; a
//     trigger body's collision flags become exactly "no contact response",
//     a kinematic body's exactly "kinematic" (so neither keeps the static
//     mark a zero mass gives); the body with the no-collision flag is added
//     with broadphase filter 0/0 (it never pairs, queries still find it);
//   - the last part built heads the chain.
//
// `CPhysBody` is Bullet's rigid body with the program's fields. It collides
// with another body only when the other is not its ignored body and the
// other's group bit is in its collide-with mask (Bullet asks both bodies, so
// both masks must allow the pair). `CPhysMotionState` holds one transform.
//
// Forces. `physApplyForce` scales the force by the tick rate and a factor of
// 20 ((f * 60) * 20 per component, in single precision: (1, 0, 0) becomes
// 1200) and adds it to the first bodies of both chains through Bullet's
// central force. During a physics step it is queued and acts on the next
// tick. Torque is added at once, unscaled.
//
// Compound parts. `physAddCompoundPart` adds a shape to an object's single
// compound body; `physTrimCompound` (deferred during a step) removes child 0
// n - 1 times, which leaves the child that was second (A, B, C, D -> B);
// `physReinsertBodies` takes the bodies out of their world and adds them
// again with Bullet's default filter so a changed shape or group takes
// effect. During a physics step all three are queued and run in order after
// it (an adding answers true then when the object has a compound body to
// add to).
//
// Creation and removal during the library's step (the contact callbacks)
// wait as well: `physCreateBodies` queues the creation and answers true;
// `physDestroyBodiesNow` empties the object's chains at once and deletes
// the bodies after the step (tavoPhysics.h).
//
// Force boxes keep a craft inside the play area: outside a box on x or y the
// object is pushed back with (distance outside) * strength, turned with the
// level camera's rotation when the box follows it.
//
// "All bodies" means every body of both chains; "first bodies" the head of
// each chain. Operations on an object without bodies do nothing and getters
// answer their defaults.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoPhysContacts.h"     // PhysBodyExtra

class CPhysObj;
class CPhysWorld;
class CRecord;

// The request to build an object's bodies.
struct CPhysBodyShapeEntry {
    std::string text;
    Vec3        scale = {1.0f, 1.0f, 1.0f};
};

class CPhysBodyDesc {
public:
    // Fields, in order.
    Matrix4                          transform;
    std::vector<CPhysBodyShapeEntry> shapes;
    float                            mass                = 0.0f;   // 0: static
    float                            angularDamping      = 0.0f;
    float                            linearDamping       = 0.0f;
    Vec3                             initialVelocity     = {0.0f, 0.0f, 0.0f};
    int32_t                          group               = 0;
    int32_t                          material            = 0;
    uint8_t                          simulateWithoutMass = 0;
    uint8_t                          noGravity           = 0;
    uint8_t                          noCollision         = 0;
    uint8_t                          neverSleep          = 0;
    uint8_t                          kinematic           = 0;
    uint8_t                          inPrimaryWorld      = 1;
    uint8_t                          inSecondaryWorld    = 1;

                CPhysBodyDesc()                       { Init(); }
    void        Init();
    void        AddShape(const char* text, const Vec3& scale);
};

class CPhysMotionState : public btMotionState {
public:
    btTransform transform;

    explicit    CPhysMotionState(const btTransform& start) : transform(start) {}
    void        getWorldTransform(btTransform& out) const override { out = transform; }
    void        setWorldTransform(const btTransform& in) override  { transform = in; }
};

class CPhysBody : public btRigidBody {
public:
    // Fields added to Bullet's body, in order.
    CPhysBody*    next        = nullptr;     // next body of the owner in the same world
    CPhysObj*     owner       = nullptr;     // also Bullet's user pointer
    int32_t       group       = 0;
    uint32_t      collideMask = 0xFFFFFFFFu;
    CPhysBody*    ignored     = nullptr;     // never collides with this one
    int32_t       worldIndex  = 0;
    PhysBodyExtra extra;
    // Some body ignores this one: destroying it clears those links, so no
    // stale pointer can match a later body at the same address.
    uint8_t       ignoredByOthers = 0;

    explicit      CPhysBody(const btRigidBodyConstructionInfo& info);

    CPhysMotionState*       MotionState()       { return static_cast<CPhysMotionState*>(getMotionState()); }
    const CPhysMotionState* MotionState() const { return static_cast<const CPhysMotionState*>(getMotionState()); }
    bool          AcceptsBody(const CPhysBody* other) const;

protected:
    bool          checkCollideWithOverride(const btCollisionObject* other) const override;
};

// A force box (two of them, from the level's "FORCEBOX" and "FORCEBOX2").
struct ForceBox {
    uint8_t enabled       = 0;
    uint8_t followsCamera = 0;
    float   minX          = 0.0f;
    float   maxX          = 0.0f;
    float   minY          = 0.0f;
    float   maxY          = 0.0f;
    float   strength      = 4.0f;
};

constexpr float kPhysForceScale = 20.0f;    // forces: f * tick rate * this

// Building.
bool        physAddShapesFromRecord(CPhysBodyDesc& desc, const CRecord* record, const char* shapeField,
                                    const char* materialField, int group, const Vec3& scale);
bool        physCreateBodies(const CPhysBodyDesc& desc, CPhysObj* object);

// Velocities, forces and damping.
void        physSetLinearVelocity(CPhysObj* object, const Vec3& v);
void        physSetAngularVelocity(CPhysObj* object, const Vec3& v);
Vec3        physGetLinearVelocity(CPhysObj* object);
void        physClearVelocities(CPhysObj* object);
void        physSetLinearDamping(CPhysObj* object, float damping);
void        physApplyForce(CPhysObj* object, const Vec3& force);
void        physApplyTorque(CPhysObj* object, const Vec3& torque);

// Groups and collisions.
uint32_t    physSetCollisionGroup(CPhysObj* object, int group);        // returns the mask
uint32_t    physSetCollisionGroupFirst(CPhysObj* object, int group);
void        physIgnoreCollisionsWith(CPhysObj* object, CPhysObj* other);  // one direction

// State and placement.
bool        physIsDynamic(CPhysObj* object);
void        physActivate(CPhysObj* object);
bool        physBodyAwake(CPhysObj* object);       // the first body is active; false without bodies
bool        physGetBodyTransform(CPhysObj* object, Matrix4& m);
void        physSetPosition(CPhysObj* object, const Vec3& position);
void        physSetRotation(CPhysObj* object, const Matrix4& rotation);

// Compound parts and removal.
bool        physAddCompoundPart(CPhysObj* object, const char* text, int group, int material,
                                const Vec3& scale);
void        physTrimCompound(CPhysObj* object);
void        physReinsertBodies(CPhysObj* object);
void        physDestroyBodiesNow(CPhysObj* object);
// Removes and deletes a chain of bodies of one world (the deferred deletion
// of bodies taken off their object during the library's step).
void        physDeleteBodyChain(CPhysBody* head, int worldIndex);

// Force boxes.
bool        physApplyForceBoxes(CPhysObj* object);
void        physClearForceBoxes();
ForceBox&   forceBoxRecord(int index);         // bit 0 clear: box 1, set: box 2

// The level camera of player slot 0 as force boxes that follow it see it:
// its angle about the vertical axis (degrees), its rotation and the inverse.
// The level camera settings install the source; none: angle 0.
struct PhysCameraFrame {
    float   yaw = 0.0f;
    Matrix4 rotation;
    Matrix4 inverse;
};
using PhysCameraFrameSource = PhysCameraFrame (*)();
void        physSetCameraFrameSource(PhysCameraFrameSource source);

// Bodies of the object's chain in a world (0 primary, 1 secondary).
int         physBodyCount(const CPhysObj* object, int world);
CPhysBody*  physFirstBody(const CPhysObj* object, int world);
