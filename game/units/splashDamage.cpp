/*
 * Deals blast damage around a point. applySplashDamage picks the candidates by side and kind and
 * passes them to applySplashToObject, which judges reach and cooldown, works out the falloff and
 * delivers the damage. Its true or false result feeds the count that the walk returns.
 */
#include "game/units/splashDamage.h"

#include "TavoEngine/core/tavoMath.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr float kFlyingCraftShare = 0.1f;   // a craft in its flying form takes a tenth

}  // namespace

bool applySplashToObject(const Vec3& point, CPhysObj& target, float amount, float innerRadius, float outerRadius,
                         int damageKind, CPlayer* sourcePlayer, CPhysObj* sourceObject, float targetRadius,
                         uint32_t cooldownTicks, int cooldownKey) {
    const Vec3 origin = target.Position();
    Vec3 dir = {origin.x - point.x, origin.y - point.y, origin.z - point.z};
    const float d = vec3Length(dir);
    // At the target's very origin there is no direction; dir stays zero and the division is
    // avoided.
    if (d != 0.0f)
        dir = {dir.x / d, dir.y / d, dir.z / d};
    // Negative when the point lies inside the target's radius, which counts as full damage below.
    const float r = d - targetRadius;
    if (r >= outerRadius)
        return false;
    const uint16_t key = static_cast<uint16_t>(static_cast<uint32_t>(cooldownKey) & 0xffffu);
    // Asked only after the reach test, so a target out of range never has its cooldown consulted.
    if (cooldownTicks != 0 && key != 0 && !target.CheckCooldown(cooldownTicks, key))
        return false;
    float share = amount;
    // With amount 100, radii 2 and 6 and r at 3, the share is 100 * (1 - 1 / 4) = 75. The divisor
    // is positive, since r is above the inner radius and below the outer one.
    if (r > innerRadius)
        share = amount * (1.0f - (r - innerRadius) / (outerRadius - innerRadius));
    CDamageInfo info;
    info.vector = {origin.x - dir.x, origin.y - dir.y, origin.z - dir.z};
    info.isPoint = true;
    target.TakeDamage(share, &origin, &info, damageKind, damageSourceOf(sourcePlayer), sourceObject);
    return true;
}

int applySplashDamage(const Vec3& point, float amount, float innerRadius, float outerRadius, int attackerTeam,
                      bool friendlyFire, int damageKind, CPlayer* sourcePlayer, CPhysObj* sourceObject,
                      float cooldownSeconds, int cooldownKey) {
    // The negated comparison also turns away a NaN amount.
    if (!(amount > 0.0f))
        return 0;
    uint32_t ticks = 0;
    if (cooldownSeconds > 0.0f) {
        const float t = cooldownSeconds * 60.0f;
        // Half a second gives 30 ticks. The limit is the largest float below 2^32; converting a
        // larger value to uint32_t would be undefined.
        ticks = t >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(t);
    }
    int struck = 0;
    const auto hit = [&](CPhysObj& target, float share, float radius) {
        if (applySplashToObject(point, target, share, innerRadius, outerRadius, damageKind, sourcePlayer,
                                sourceObject, radius, ticks, cooldownKey))
            ++struck;
    };

    for (int slot = 0; slot < kUnitListCount; ++slot) {
        if (playerExists(slot)) {
            CPlayer* player = playerAt(slot);
            if (!friendlyFire && player->team == attackerTeam)
                continue;
            if (CVarnTitan* craft = player->craft)
                hit(*craft, craft->IsFlying() ? amount * kFlyingCraftShare : amount, 0.0f);
        }
        // The list may change under the walk (a unit that dies drops what it
        // carried): the count is read afresh every step.
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit->IsFlier() || (unit->Category() == kUnitCategoryMine && unit->heldUnit == nullptr))
                continue;
            hit(*unit, amount, 0.0f);
        }
    }

    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost->nocap || outpost->team == attackerTeam || outpost->IsOccupiedByTeam(attackerTeam))
            continue;
        hit(*outpost, amount, outpost->PointSize);
    }
    return struck;
}
