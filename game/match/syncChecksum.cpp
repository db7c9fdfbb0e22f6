/*
 * Folds the simulation state into one 32-bit hash by handing a single hash state and parity flag,
 * by reference, from one contributor to the next. Each append continues from what the one before
 * it left, so call order is part of the result and must be the same on all clients. The last step
 * may draw a random number, so taking the checksum can itself change simulation state.
 */
#include "game/match/syncChecksum.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/fog.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/outpost.h"
#include "game/units/fortress.h"
#include "game/units/pad.h"
#include "game/units/projectiles.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

// Objects that animation scripts move: the offset and rotation the scripts
// applied, for every object that runs scripts or was moved by one.
void scriptedObjectsAddToSyncHash(uint32_t& state, bool& parity) {
    CObjectList& all = objectList(kListAllObjects);
    const int count = all.Count();
    for (int i = 0; i < count; ++i) {
        const CPhysObj* object = all.At(i);
        // An object with scripts counts even at zero offset, and a displaced one counts even after
        // its scripts are gone. A skipped object adds no bytes.
        if (object->animScripts.empty() && vec3IsZero(object->scriptOffset) && vec3IsZero(object->scriptRotation))
            continue;
        for (const Vec3& v : {object->scriptOffset, object->scriptRotation}) {
            nameHashAppendFloat(v.x, state, parity);
            nameHashAppendFloat(v.y, state, parity);
            nameHashAppendFloat(v.z, state, parity);
        }
    }
}

}  // namespace

uint32_t computeSyncChecksum() {
    uint32_t state = kNameHashStart;
    bool parity = true;

    for (int slot = 0; slot < playerCount(); ++slot)
        playerAt(slot)->AddToSyncHash(state, parity);

    // With 12 objects and 2 crafts the hashed count is 10. The subtraction is unsigned, so it
    // would wrap rather than go negative.
    const uint32_t crafts = static_cast<uint32_t>(primaryWorldCraftCount());
    for (const EObjectList list : {kListAllObjects, kListPhysicsSync, kListUpdate})
        nameHashAppendU32(static_cast<uint32_t>(objectList(list).Count()) - crafts, state, parity);
    nameHashAppendU32(static_cast<uint32_t>(objectList(kListEarlyUpdate).Count()), state, parity);

    for (int slot = 0; slot < kUnitListCount; ++slot) {
        const int count = unitListSize(slot);
        for (int i = 0; i < count; ++i) {
            const CUnit* unit = unitListAt(slot, i);
            const Vec3 position = unit->Position();
            nameHashAppendFloat(position.x, state, parity);
            nameHashAppendFloat(position.y, state, parity);
            nameHashAppendFloat(position.z, state, parity);
            unit->AddToSyncChecksum(state, parity);
        }
    }

    const int pads = padCount();
    for (int i = 0; i < pads; ++i)
        padAt(i)->AddToSyncHash(state, parity);

    projectilesAddToSyncChecksum(state, parity);
    fogAddToSyncHash(state, parity);
    matchClockAddToSyncHash(state, parity);
    fortressesAddToSyncChecksum(state, parity);
    outpostsAddToSyncChecksum(state, parity);
    scriptedObjectsAddToSyncHash(state, parity);

    // A second call in the same tick would draw again and shift the random numbers that follow.
    if (inGame)
        nameHashAppendU32(static_cast<uint32_t>(lockstepRandom()), state, parity);
    return state;
}
