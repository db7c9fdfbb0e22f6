#pragma once
// Projectiles and shot effects: what the match asks of them every tick.
//
//   projectilesAddToSyncChecksum  (state, parity) the projectiles' part of
//                                 the sync checksum: the number of
//                                 simulated projectiles, then each one's
//                                 position, in pool order (projectile.h);
//                                 local-only projectiles are left out
//
// The spawners and the flying shot effects are shotSpawners.h.
//
// Main thread only.

#include <cstdint>


void projectilesAddToSyncChecksum(uint32_t& state, bool& parity);
