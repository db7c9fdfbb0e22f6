#include "TavoEngine/world/tavoPhysObjPhysics.h"

// Weak stand-ins: with no physics layer linked, no object has a body and no
// step is ever in progress. The physics layer's definitions replace these.
__attribute__((weak)) void physSetPosition(CPhysObj*, const Vec3&) {}
__attribute__((weak)) void physSetRotation(CPhysObj*, const Matrix4&) {}
__attribute__((weak)) Vec3 physGetLinearVelocity(CPhysObj*) { return {0.0f, 0.0f, 0.0f}; }
__attribute__((weak)) void physDestroyBodiesNow(CPhysObj*) {}
__attribute__((weak)) bool physStepInProgress() { return false; }

PhysObjBodyCalls physObjBodyCallsDefault() {
    return {&physSetPosition, &physSetRotation, &physGetLinearVelocity, &physDestroyBodiesNow,
            &physStepInProgress};
}

// Constant-initialised, so it is ready before any static initialiser runs.
PhysObjBodyCalls physObjBodyCalls = {&physSetPosition, &physSetRotation, &physGetLinearVelocity,
                                     &physDestroyBodiesNow, &physStepInProgress};
