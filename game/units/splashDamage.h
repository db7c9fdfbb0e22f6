#pragma once
// Area damage around a point: projectile blasts, the craft's self-destruct,
// area abilities and unit blasts. It walks the player slots with their
// crafts and ground units, then the outposts, and hands each target in
// reach its share of the damage.
//
//   applySplashDamage (point, amount, inner radius, outer radius, attacker
//                     team, friendly fire, damage kind, source player,
//                     source object, cooldown seconds, cooldown key): the
//                     number of objects handed damage (an object that
//                     refuses the damage in its own `TakeDamage` still
//                     counts). Source player and object may be null.
//
// The visit order is fixed, the same on every client:
//   1. nothing at all for an amount of 0 or less;
//   2. for each player slot 0..7: an existing player of the attacker team
//      is passed over whole (craft and units) unless friendly fire is on;
//      otherwise its primary craft takes the amount, a tenth of it in the
//      flying form. Then every unit of the slot's ground list (also for a
//      slot without a player) takes the amount, except a mine that holds
//      no unit. Fliers live in their own lists and are never reached;
//   3. every outpost of the outpost list that is capturable, not of the
//      attacker team and not occupied by it, measured from its
//      `PointSize` out of its origin (friendly fire does not matter here).
// Fortresses, pads, scenery and projectiles are never reached.
//
//   applySplashToObject (point, target, amount, inner, outer, kind, source
//                     player, source object, target radius, cooldown ticks,
//                     cooldown key): one target. r = the distance from the
//                     point to the target's origin less the target radius;
//                     nothing (false) when r reaches the outer radius. A
//                     repeating blast (ticks and the key's low 16 bits not
//                     0) asks the target's hit cooldown for the key first
//                     (`CPhysObj::CheckCooldown`: three keys per object) and
//                     stops when it refuses. The share is the full amount
//                     up to the inner radius, falling linearly to 0 at the
//                     outer one; it goes to the target's `TakeDamage` at the
//                     target's origin, with the point one unit from it
//                     toward the blast (the origin itself when the blast
//                     is there) as the hit information, marked as a point
//                     (a craft judges the blast's side from it). True.
//
// Cooldown seconds become ticks x 60, truncated (0 or less: none).
//
// Main thread only, inside the game tick.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;
class CPlayer;

int  applySplashDamage(const Vec3& point, float amount, float innerRadius, float outerRadius, int attackerTeam,
                       bool friendlyFire, int damageKind, CPlayer* sourcePlayer, CPhysObj* sourceObject,
                       float cooldownSeconds, int cooldownKey);
bool applySplashToObject(const Vec3& point, CPhysObj& target, float amount, float innerRadius, float outerRadius,
                         int damageKind, CPlayer* sourcePlayer, CPhysObj* sourceObject, float targetRadius,
                         uint32_t cooldownTicks, int cooldownKey);
