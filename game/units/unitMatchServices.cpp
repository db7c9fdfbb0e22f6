#include "game/units/unitMatchServices.h"

#include "game/units/outpost.h"

namespace {

CUnitMatchLog g_log;

}  // namespace

void resetOutpostCaptureClaims(COutpost& outpost) {
    ++g_log.claimResets;
    outpost.ResetCaptureClaims();
}

void publishArmySlotStatBars() {
    ++g_log.statBarPublishes;
}

const CUnitMatchLog& unitMatchLog() {
    return g_log;
}

void unitMatchResetForTest() {
    g_log = CUnitMatchLog();
}
