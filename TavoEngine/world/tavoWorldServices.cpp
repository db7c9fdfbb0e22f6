#include "TavoEngine/world/tavoWorldServices.h"

namespace {

CWorldServicesLog g_world;

// The call order is kept short: a headless run ticks for a long time.
void note(char c) {
    if (g_world.order.size() < 4096)
        g_world.order.push_back(c);
}

}  // namespace

void processPendingDeletes()   { ++g_world.pendingDeletePasses; note('D'); }
void updatePlacedObjects(float){ ++g_world.objectUpdates;       note('U'); }
void updatePlacedObjectSounds(){ ++g_world.soundUpdates;        note('O'); }

const CWorldServicesLog& worldServicesLog() {
    return g_world;
}

void worldServicesResetForTest() {
    g_world = CWorldServicesLog();
}
