/*
 * Records each pump, reset and leave in a log, and delivers the local message loop on every pump.
 * All state sits in g_pump, where the test setters plant the overrun and lags that the getters
 * report.
 */
#include "TavoEngine/net/tavoNetPump.h"

#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetMessages.h"

namespace {

struct NetPumpState {
    CNetPumpLog   log;
    bool          overrunNext = false;   // test: the pumps run out of time
    bool          overran     = false;   // the previous pump did
    int           lag         = 0;
    int           lagB        = 0;
};

NetPumpState g_pump;

}  // namespace

bool netUpdate(uint32_t sendValue, bool due) {
    ++g_pump.log.pumps;
    g_pump.log.lastSendValue = sendValue;
    g_pump.log.lastDue       = due;
    // Latched before delivery, so a handler that changes overrunNext affects the next pump and not
    // this one's answer.
    g_pump.overran           = g_pump.overrunNext;
    // The client's own messages come back through the local message loop.
    netDeliverLocalMessages();
    return !g_pump.overran;
}

bool netPumpOverran() {
    return g_pump.overran;
}

int netFrameLag() {
    return g_pump.lag;
}

int netFrameLagB() {
    return g_pump.lagB;
}

void netStateReset() {
    ++g_pump.log.resets;
    // Must come before the log line below, which would otherwise record the host of the previous
    // start-up.
    netTakeEndpoints();
    g_pump.log.backendHostAtReset = netBackendHost();
    // The log counts and overrunNext survive this reset; only netPumpResetForTest clears them.
    g_pump.overran = false;
    g_pump.lag     = 0;
    g_pump.lagB    = 0;
}

void netLeaveGame() {
    ++g_pump.log.leaves;
}

const CNetPumpLog& netPumpLog() {
    return g_pump.log;
}

void netSetPumpOverrunForTest(bool overrun) {
    g_pump.overrunNext = overrun;
}

void netSetFrameLagForTest(int lag, int lagB) {
    g_pump.lag  = lag;
    g_pump.lagB = lagB;
}

void netPumpResetForTest() {
    g_pump = NetPumpState();
}
