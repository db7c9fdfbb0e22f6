#pragma once
// Area damage around a point: projectile blasts, the craft's self-destruct,
// area abilities and unit blasts. It walks the player slots with their
// crafts and ground units, then the outposts, and hands each target in
// reach its share of the damage.
//
//   applySplashDamage (point, amount, inner radius, outer radius, attacker
//                     team, friendly fire, damage kind, source player,
//                     source object, cooldown seconds, cooldown key): the
//                     number of objects handed damage. Source player and
//                     object may be null.
//
// Main thread only, inside the game tick.

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;
class CPlayer;

int applySplashDamage(const Vec3& point, float amount, float innerRadius, float outerRadius, int attackerTeam,
                      bool friendlyFire, int damageKind, CPlayer* sourcePlayer, CPhysObj* sourceObject,
                      float cooldownSeconds, int cooldownKey);
