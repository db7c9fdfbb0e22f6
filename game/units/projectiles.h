#pragma once
// Projectiles and shot effects: what the match asks of them every tick.
//
//   projectilesAddToSyncChecksum  (state, parity) the projectiles' part of
//                                 the sync checksum: the number of
//                                 simulated projectiles, then each one's
//                                 position, in pool order (projectile.h);
//                                 local-only projectiles are left out
//   spawnBoosterTrail             (craft, point, direction, craft velocity,
//                                 owner, fitted booster part or null) a spent
//                                 booster thrown off a shown craft: a
//                                 local-only falling pod with its trail
//
// The booster pod is the units module's stand-in until the spawners are
// built: its calls are counted (`projectilesLog`). The flying shot effects
// are shotSpawners.h.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CPlayer;
class CVarnTitan;
struct CUnitTypeInfo;

void projectilesAddToSyncChecksum(uint32_t& state, bool& parity);
void spawnBoosterTrail(CVarnTitan* craft, const Vec3& point, const Vec3& direction, const Vec3& craftVelocity,
                       CPlayer* owner, const CUnitTypeInfo* part);

struct CProjectilesLog {
    int boosterTrails = 0;
};
const CProjectilesLog& projectilesLog();
void projectilesResetForTest();
