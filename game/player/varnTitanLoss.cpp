// The craft's loss reset and its carry display.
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
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

constexpr int   kCarryBarWidth = 75;
// The walking form's channels that the loss stops: all but the action
// channel (4) and the last one (9).
constexpr int   kLostChannels[] = {0, 1, 2, 3, 5, 6, 7, 8};

}  // namespace

void CVarnTitan::PublishCarry() const {
    if (owner == nullptr || !IsShown())
        return;
    const float capacity = CarryCapacity();
    float f = 0.0f;
    if (capacity > 0.0f)
        f = carriedLoad / capacity;
    else if (carriedLoad > 0.0f)
        f = 1.0f;
    if (f < 0.0f)
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    const int n = owner->index;
    symSetIndexed("CarryO%d", n, carriedLoad >= capacity ? "1" : "0");
    char text[32];
    std::snprintf(text, sizeof text, "0 %d", static_cast<int>((1.0f - f) * kCarryBarWidth));
    symSetIndexed("CarryOffset%d", n, text);
    symSetIndexedInt("CarryW%d", n, static_cast<int>(f * kCarryBarWidth));
}

void CVarnTitan::OnLost() {
    // The carried units themselves (refunds, removal) and the abduct beam
    // are let go by the carry code.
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
