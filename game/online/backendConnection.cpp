#include "game/online/backendConnection.h"

namespace {

CBackendPumpLog g_log;

}  // namespace

void backendPump() {
    ++g_log.pumps;
}

bool backendOnSocketEvent(const NetMessage& /*event*/) {
    ++g_log.offers;
    return false;
}

const CBackendPumpLog& backendPumpLog() {
    return g_log;
}

void backendPumpResetForTest() {
    g_log = CBackendPumpLog();
}
