// The craft's loss reset.
//
// When the hull of its player falls below 0, each of the player's crafts
// is reset for the wait before its respawn (`CVarnTitan::OnLost`, called by
// `CPlayer::ApplyHullDamage`). The craft stays in the world, its owner
// marked dead, until the respawn moves it back; what the reset sets here
// (the control block's two respawn waits) is what the respawn tick counts
// down.

#include <cstdio>

#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

// The walking form's channels that the loss stops: all but the action
// channel (4) and the last one (9).
constexpr int   kLostChannels[] = {0, 1, 2, 3, 5, 6, 7, 8};

}  // namespace

void CVarnTitan::OnLost() {
    ReleaseCarriedOnLoss();
    carriedLoad = 0.0f;
    carriedCount = 0;
    reservedPickups = 0;
    PublishCarry();
    RemoveBoosters();

    SetFiringEvent(false);
    if (control != nullptr) {
        control->fireHeld = 0;
        control->fireHeldPrev = 0;
    }

    // Deferred while a physics step runs; both worlds.
    physTrimCompound(this);

    if (control != nullptr && owner != nullptr) {
        control->preRespawnDelay = owner->def.PreRespawnTimer;
        control->respawnCountdown = owner->RespawnSeconds();
    }

    specialActive = 0;
    specialEnterTimer = 0.0f;
    specialLeaveTimer = 0.0f;
    abilityCooldown = 0.0f;
    if (groundInstance != nullptr) {
        for (int channel : kLostChannels)
            groundInstance->StopChannel(channel);
    }
    stopParticleEmitters(abilityEmitters);
}
