#pragma once
// The network pump and what the frame driver reads of the network client.
//
// Once per frame the frame driver hands the network client the frame's
// send value (the sync checksum of a tick that is due in a match, else 0)
// and pumps it (`netUpdate`): the backend connection first, then the
// game-server client with a budget of 10 ms. When the budget runs out
// before the socket events are drained the pump answers false, the frame
// runs no tick, and `netPumpOverran` stays true until a pump finishes in
// time.
//
// Pacing reads how far this client lags the game server:
//   netFrameLag   latest sync frame number - the frame number stored on the
//                 connection
//   netFrameLagB  latest sync frame number - the second frame number of the
//                 last sync message
// and the tuning values that arrive with the game data (`serverTuning`,
// net/tavoGameData.h).
//
// This is the client's offline stand-in until the game-server client is
// built: there is no connection, so the pump always finishes in time, the
// lags are 0. The pump does deliver
// the messages of the local message loop (net/tavoNetMessages.h). It records what it was
// asked (`netPumpLog`), and tests may make the pump run out of time, set
// lags to drive the frame driver.
//
// Main thread only.

#include <cstdint>
#include <string>

bool                 netUpdate(uint32_t sendValue, bool due);   // false: the budget ran out
bool                 netPumpOverran();                          // the previous pump ran out of time
int                  netFrameLag();
int                  netFrameLagB();

void                 netStateReset();      // start-up: resets the client state and takes
                                           // its addresses (net/tavoNetEndpoints.h)
void                 netLeaveGame();       // shutdown: leave message, socket layer down

// What the stand-in was asked.
struct CNetPumpLog {
    int      pumps         = 0;
    uint32_t lastSendValue = 0;
    bool     lastDue       = false;
    int      resets        = 0;
    int      leaves        = 0;
    std::string backendHostAtReset;   // the backend host the last start-up took
};
const CNetPumpLog&   netPumpLog();

// Tests.
void                 netSetPumpOverrunForTest(bool overrun);    // the next pumps run out of time
void                 netSetFrameLagForTest(int lag, int lagB);
void                 netPumpResetForTest();                     // everything back to the start
