#pragma once
// Projectiles and shot effects: what the match asks of them every tick.
//
//   projectilesAddToSyncChecksum  (state, parity) the projectiles' part of
//                                 the sync checksum, in flight order
//   shotEffectsUpdate             (dt) once per tick, after the players: the
//                                 effects of the shots fired (hits, splash,
//                                 trails)
//   shotEffectsFree               the end of a game drops every shot effect
//   spawnBoosterTrail             (craft, point, direction, craft velocity,
//                                 owner, fitted booster part or null) a spent
//                                 booster thrown off a shown craft: a
//                                 local-only falling pod with its trail
//
// This is the units module's stand-in until projectiles are built: no
// projectile flies and no shot has effects, so the checksum part adds no
// bytes; the calls are counted (`projectilesLog`).
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CPlayer;
class CVarnTitan;
struct CUnitTypeInfo;

void projectilesAddToSyncChecksum(uint32_t& state, bool& parity);
void shotEffectsUpdate(float dt);
void shotEffectsFree();
void spawnBoosterTrail(CVarnTitan* craft, const Vec3& point, const Vec3& direction, const Vec3& craftVelocity,
                       CPlayer* owner, const CUnitTypeInfo* part);

struct CProjectilesLog {
    int checksumParts = 0;
    int effectUpdates = 0;
    int effectFrees   = 0;
    int boosterTrails = 0;
};
const CProjectilesLog& projectilesLog();
void projectilesResetForTest();
