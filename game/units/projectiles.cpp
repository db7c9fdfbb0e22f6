#include "game/units/projectiles.h"

namespace {

CProjectilesLog g_log;

}  // namespace

// The shot spawners fill this; until then the pod is only counted.
void spawnBoosterTrail(CVarnTitan*, const Vec3&, const Vec3&, const Vec3&, CPlayer*, const CUnitTypeInfo*) {
    ++g_log.boosterTrails;
}

const CProjectilesLog& projectilesLog() {
    return g_log;
}

void projectilesResetForTest() {
    g_log = CProjectilesLog();
}
