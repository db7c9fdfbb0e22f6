/*
 * Maps a player to its craft and back; the kind check is what makes the unchecked static_cast to
 * CVarnTitan valid.
 */
#include "game/units/damageSource.h"

#include "game/player/player.h"
#include "game/player/varnTitan.h"

CPhysObj* damageSourceOf(CPlayer* player) {
    if (player == nullptr)
        return nullptr;
    return player->craft.Get();
}

CPlayer* damageSourcePlayer(CPhysObj* source) {
    if (source == nullptr || source->GetKind() != kCraftKind)
        return nullptr;
    return static_cast<CVarnTitan*>(source)->owner;
}
