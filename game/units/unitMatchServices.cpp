#include "game/units/unitMatchServices.h"

#include "TavoEngine/core/tavoHash.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"

namespace {

CUnitMatchLog g_log;

}  // namespace

void unitPostUpdate(CUnit&) {
    ++g_log.postUpdates;
}

void addUnitToSyncHash(const CUnit& unit, uint32_t& state, bool& parity) {
    nameHashAppendU32(static_cast<uint32_t>(unit.typeId), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(unit.TeamID), state, parity);
    nameHashAppendU32(unit.unitFlags, state, parity);
}

void resetOutpostCaptureClaims(COutpost&) {
    ++g_log.claimResets;
}

void unitBlockCheck(CUnit&, int ticks) {
    ++g_log.blockChecks;
    g_log.lastBlockTicks = ticks;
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
