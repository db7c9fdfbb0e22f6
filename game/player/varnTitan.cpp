#include "game/player/varnTitan.h"

CVarnTitan::CVarnTitan(int slot, bool secondary) : CPhysObj(secondary), ownerSlot(slot) {
    team = slot;
}

void CVarnTitan::FrameUpdate(float) {
    ++frameUpdates;
}

