#pragma once
// What a placed object asks of the physics layer about its own bodies.
//
// A placed object (`CPhysObj`, tavoPhysObj.h) holds the heads of its rigid
// body chains but never touches a body itself: moving, turning, reading the
// velocity and deleting the bodies are physics operations on the object.
// These are the few the placed-object code calls, under the physics layer's
// own names:
//
//   physSetPosition       every body keeps its rotation and gets the origin
//   physSetRotation       the bodies get the rotation of the matrix (and the
//                         object's placed children follow)
//   physGetLinearVelocity the first body's linear velocity, zero without one
//   physDestroyBodiesNow  removes and deletes the object's bodies (never
//                         during a step; its only caller is the deletion pass)
//   physStepInProgress    true between the physics step and the copy of the
//                         moved transforms back to the objects
//
// The placed-object code calls them through the table `physObjBodyCalls`,
// which holds these functions unless something else is installed: tests put
// a recording table in its place to see which calls an operation makes.
//
// The functions are the physics layer's own (tavoPhysBody.cpp,
// `physStepInProgress` tavoPhysics.cpp); an object without bodies makes
// them do nothing.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;

void    physSetPosition(CPhysObj* object, const Vec3& position);
void    physSetRotation(CPhysObj* object, const Matrix4& rotation);
Vec3    physGetLinearVelocity(CPhysObj* object);
void    physDestroyBodiesNow(CPhysObj* object);
bool    physStepInProgress();

struct PhysObjBodyCalls {
    void (*setPosition)(CPhysObj* object, const Vec3& position);
    void (*setRotation)(CPhysObj* object, const Matrix4& rotation);
    Vec3 (*getLinearVelocity)(CPhysObj* object);
    void (*destroyBodiesNow)(CPhysObj* object);
    bool (*stepInProgress)();
};

extern PhysObjBodyCalls physObjBodyCalls;       // starts as the functions above
PhysObjBodyCalls        physObjBodyCallsDefault();
