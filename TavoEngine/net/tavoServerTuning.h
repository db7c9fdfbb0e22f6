#pragma once
// The server tuning values: what the frame driver and the HUD read of the
// game data the server sends.
//
// Pacing reads the tuning values that arrive with the game data
// (`serverTuning`):
//   frameBudgetDivisor D  the frame budget is frequency / (60 / D + 60)
//   scoreDecrement, scoreStepLimit, slowLimit   the slow-frame score
//   spectatorDelay k      a spectator's lag thresholds are -180 k, -360 k, -540 k
//   e1..e4, n1..n4        a player's lag thresholds and period divisors
// and, for the HUD, the bad-connection meter's window and ping thresholds,
// the ping colours and the vote-kick switches.
// Values are taken as they arrive; whoever divides by one treats a value of
// 0 or less as its default (`kDefaultServerTuning`).
//
// Until the game data sets them the values are the defaults; tests set
// others to drive the frame driver.
//
// Main thread only.

#include <cstdint>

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

const CServerTuning& serverTuning();
void                 setServerTuningForTest(const CServerTuning& tuning);
