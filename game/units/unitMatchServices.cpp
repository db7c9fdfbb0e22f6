/*
 * Counts stat bar publishes in one file-local log that callers read by const reference.
 */
#include "game/units/unitMatchServices.h"

namespace {

CUnitMatchLog g_log;

}  // namespace

void publishArmySlotStatBars() {
    ++g_log.statBarPublishes;
}

const CUnitMatchLog& unitMatchLog() {
    return g_log;
}

void unitMatchResetForTest() {
    g_log = CUnitMatchLog();
}
