#include "game/units/projectiles.h"

namespace {

CProjectilesLog g_log;

}  // namespace

void projectilesAddToSyncChecksum(uint32_t&, bool&) {
    ++g_log.checksumParts;
}

void shotEffectsUpdate(float) {
    ++g_log.effectUpdates;
}

void shotEffectsFree() {
    ++g_log.effectFrees;
}

const CProjectilesLog& projectilesLog() {
    return g_log;
}

void projectilesResetForTest() {
    g_log = CProjectilesLog();
}
