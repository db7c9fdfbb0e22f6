#pragma once
// Projectiles and shot effects: what the match asks of them every tick.
//
//   projectilesAddToSyncChecksum  (state, parity) the projectiles' part of
//                                 the sync checksum, in flight order
//   shotEffectsUpdate             (dt) once per tick, after the players: the
//                                 effects of the shots fired (hits, splash,
//                                 trails)
//   shotEffectsFree               the end of a game drops every shot effect
//
// This is the units module's stand-in until projectiles are built: no
// projectile flies and no shot has effects, so the checksum part adds no
// bytes; the calls are counted (`projectilesLog`).
//
// Main thread only.

#include <cstdint>

void projectilesAddToSyncChecksum(uint32_t& state, bool& parity);
void shotEffectsUpdate(float dt);
void shotEffectsFree();

struct CProjectilesLog {
    int checksumParts = 0;
    int effectUpdates = 0;
    int effectFrees   = 0;
};
const CProjectilesLog& projectilesLog();
void projectilesResetForTest();
