#pragma once
// The world's per-tick services that the engine's world update calls, and
// the navigation start-up.
//
// Once per tick the deferred deletion of killed objects runs first
// (`processPendingDeletes`, before the physics step of world/tavoPhysics.h,
// never during it). At the end of the tick the session record advances the
// match clock (`advanceSession`, world/tavoSession.h) and the placed objects
// of the update lists get their update, attachments first
// (`updatePlacedObjects`);
// a paused frame only moves the sounds of the attachment list
// (`updatePlacedObjectSounds`). Start-up sets the navigation layer up
// (`navInit`).
//
// This is the world's stand-in until placed objects and navigation are
// built: there are no objects yet, so
// the services have nothing to do; each call is counted in
// `worldServicesLog` so that tests see the order of a tick.
//
// Main thread only.

#include <string>

#include "TavoEngine/world/tavoSession.h"

void processPendingDeletes();
void updatePlacedObjects(float dt);
void updatePlacedObjectSounds();
void navInit();

struct CWorldServicesLog {
    int         pendingDeletePasses = 0;
    int         objectUpdates       = 0;
    int         soundUpdates        = 0;
    bool        navigationReady     = false;
    std::string order;                 // one letter per call: D, U, O
};
const CWorldServicesLog& worldServicesLog();
void worldServicesResetForTest();
