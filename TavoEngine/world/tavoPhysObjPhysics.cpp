#include "TavoEngine/world/tavoPhysObjPhysics.h"

PhysObjBodyCalls physObjBodyCallsDefault() {
    return {&physSetPosition, &physSetRotation, &physGetLinearVelocity, &physDestroyBodiesNow,
            &physStepInProgress};
}

// Constant-initialised, so it is ready before any static initialiser runs.
PhysObjBodyCalls physObjBodyCalls = {&physSetPosition, &physSetRotation, &physGetLinearVelocity,
                                     &physDestroyBodiesNow, &physStepInProgress};
