// Respawn of a player's craft.
//
// This is the player module's stand-in until the respawn is built: the
// craft is placed at its spawn point (the slot's start when the map set one,
// else where it stands) and nothing of it is reset.

#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/player/player.h"

void CPlayer::RespawnCraft(CVarnTitan* target, bool /*reset*/) {
    if (target == nullptr)
        return;
    const CPlayerStart& start = playerStart(index);
    if (start.set && !computerPlayer)
        target->SetPosition(start.position);
}
