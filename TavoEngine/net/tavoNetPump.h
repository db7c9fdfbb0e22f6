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
// and the tuning values that arrive with the game data (`serverTuning`):
//   frameBudgetDivisor D  the frame budget is frequency / (60 / D + 60)
//   scoreDecrement, scoreStepLimit, slowLimit   the slow-frame score
//   spectatorDelay k      a spectator's lag thresholds are -180 k, -360 k, -540 k
//   e1..e4, n1..n4        a player's lag thresholds and period divisors
// and, for the HUD, the bad-connection meter's window and ping thresholds,
// the ping colours and the vote-kick switches.
// Values are taken as they arrive; whoever divides by one treats a value of
// 0 or less as its default (`kDefaultServerTuning`).
//
// This is the client's offline stand-in until the game-server client is
// built: there is no connection, so the pump always finishes in time, the
// lags are 0 and the tuning values are the defaults. The pump does deliver
// the messages of the local message loop (net/tavoNetMessages.h). It records what it was
// asked (`netPumpLog`), and tests may make the pump run out of time, set
// lags and set tuning values to drive the frame driver.
//
// Main thread only.

#include <cstdint>
#include <string>

struct CServerTuning {
    int     frameBudgetDivisor = 30;
    int     scoreDecrement     = 4;
    int     scoreStepLimit     = 12;
    int     slowLimit          = 120;
    int     spectatorDelay     = 1;
    int     e1 = 15;   int64_t n1 = 10;
    int     e2 = 9;    int64_t n2 = 20;
    int     e3 = -10;  int64_t n3 = 10;
    int     e4 = -5;   int64_t n4 = 20;
    // The bad-connection meter, ping colours and vote-kick switches.
    float   badConnectionStart = 5.0f;     // match seconds from which the meter runs
    float   badConnectionEnd   = 900.0f;   // match seconds until which it runs
    int     pingRed            = 1500;     // ms: a ping from this on shows red
    int     pingOrange         = 250;      // ms: ... orange
    int     pingYellow         = 180;      // ms: ... yellow
    int     counterThreshold1  = 280;      // ms: below this the meter drains
    int     counterThreshold2  = 450;      // ms: from this on it fills twice as fast
    int     counterThreshold3  = 850;      // ms: ... three times as fast
    int     counterThreshold4  = 1200;     // ms: ... four times as fast
    int     counterLimit       = 6;        // seconds (x 60 ticks): the connection counts as bad
    int     counterDecay       = 2;        // meter drain per update
    int     voteKickMatchmade  = 1;        // vote-kick in match-made games (0 off)
    int     voteKickOther      = 1;        // vote-kick in other games (0 off)
};

constexpr CServerTuning kDefaultServerTuning{};

bool                 netUpdate(uint32_t sendValue, bool due);   // false: the budget ran out
bool                 netPumpOverran();                          // the previous pump ran out of time
int                  netFrameLag();
int                  netFrameLagB();
const CServerTuning& serverTuning();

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
void                 setServerTuningForTest(const CServerTuning& tuning);
void                 netPumpResetForTest();                     // everything back to the start
