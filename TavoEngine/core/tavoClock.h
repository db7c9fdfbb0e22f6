#pragma once
// Clocks and the fixed simulation step.
//
// One set of process-wide clocks over a monotonic counter. The simulation
// advances in fixed ticks of 1/60 s: the frame driver calls `clockTick` once
// per tick it runs, and every simulated quantity advances by the fixed step
// (`clockStep`), never by the measured frame time. The measured time is kept
// too, clamped to 0..1 s, for real-time displays and for a catch-up factor
// that the connection-quality tracking reads (the frame driver itself never
// runs more than one tick per frame).
//
//   stepCounter    ticks run since the last `resetClock`
//   frameCounter   drawn frames since the last `resetClock` (`countFrame`)
//   game time      sum of speed * step over ticks run while not paused
//   unpaused real  sum of measured dt over ticks run while not paused
//   real total     sum of measured dt since start-up (never reset)
//   frame time     sum of step over drawn frames
//
// Time comes from a time source (platform/tavoTimeSource.h): the platform's
// monotonic counter unless another source is installed, so tests drive time
// by hand. The first reading of any clock function fixes the counter start;
// every counter-tick value is relative to it. No time of day is ever read.
//
// Once per tick, at its end, the clocks run the watcher that the
// application installs (`setClockWatch`; app/tavoAsyncWait.h: the backend
// log-in watcher and the "timer" command's async wait), which publishes
// whether an async wait is active here (`isAsyncWaitActive`).
//
// The command delay (`getCommandDelayTicks`) is how many ticks after issue a
// player command takes effect: the network client's command lead + 1 in a
// network session (or in single player with "/spLatency"), else 1.
//
// The command lead is the network's: it installs its answer when the
// program starts (`setClockNetAccess`, from net/tavoNetRegistrations.cpp).
// Until then the lead is 0.
//
// Main thread only: nothing here takes a lock.

#include <cstdint>

class CTimeSource;

// The two clock values every part of the program reads. They are plain
// globals so reading them costs nothing; only this module and tests write
// them.
extern uint32_t stepCounter;    // ticks run since the session start
extern uint32_t frameCounter;   // drawn frames since the session start

// What the clocks need of the running application. The engine application
// registers itself; with none registered the game is never paused, runs at
// speed 1 and a successful log-in starts nothing.
class CClockHost {
public:
    virtual ~CClockHost() = default;
    virtual int   PauseLevel() const = 0;   // paused while 1 or more
    virtual float Speed() const = 0;        // game-time multiplier ("tickmult")
    virtual void  StartPatchCheck() = 0;    // the backend reported the log-in as authorized
};

void     setClockHost(CClockHost* host);         // nullptr: no application
void     setClockTimeSource(CTimeSource* src);   // nullptr: the platform's monotonic counter

// Counter readings (the first call of any clock function fixes the start).
int64_t  perfTicks();                  // counter ticks since the counter start
double   perfSeconds();                // perfTicks / frequency
int64_t  perfFrequency();              // counter ticks per second as the source reports it
void     perfSleep(int64_t ticks);     // sleeps about that many counter ticks (the source's Sleep)

// Ticks and frames.
void     clockInit();                  // start-up: frequency and last seconds = now, the watcher reset
void     clockTick();                  // one simulation tick (frame driver only)
void     resetClock(bool networkSession);   // start of every map session
void     countFrame();                 // one drawn frame
float    clockStep();                  // the fixed step, 1/60 s

// Values read by displays, the game and the network layer.
float    clockDt();                    // measured seconds of the last tick, 0..1
int      clockCatchUp();               // 1, or floor(dt/step - 0.25) when dt/step > 1.25
float    clockRealTotal();             // sum of dt since start-up
float    clockGameTime();              // sum of speed * step while not paused
float    clockUnpausedRealTime();      // sum of dt while not paused
float    clockFrameTime();             // sum of step over drawn frames
bool     isNetworkSession();           // set by resetClock

// Command delay and the latency switches of the command line.
uint32_t getCommandDelayTicks();
bool     isVisLatency();
bool     isShowLocalSim();
void     setSpLatency(bool on);        // "/spLatency"
void     setVisLatency(bool on);       // "/visLatency"
void     setShowLocalSim(bool on);     // "/showlocalsim"

// The network's answer to the clocks.
struct CClockNetAccess {
    int (*commandDelay)() = nullptr;   // the command lead in ticks
};
void     setClockNetAccess(const CClockNetAccess& access);

// The application's watcher, run at the end of every clock tick, and its
// reset (run by `clockInit` and `resetClockForTest`).
struct CClockWatch {
    void (*tick)(float step) = nullptr;
    void (*reset)()          = nullptr;
};
void     setClockWatch(const CClockWatch& watch);
CClockHost* clockHost();               // the host set with setClockHost; null when none
bool     isAsyncWaitActive();          // an async wait is set or a log-in is pending
void     setAsyncWaitActive(bool active);   // the watcher's verdict

// A tuning value that the frame pacing divides by (frame-budget divisor,
// pacing divisors). Tuning values come from data and servers: 0 or less
// means "use the default" (and a default of 0 or less counts as 1), so no
// division by zero or sign flip can come from a bad value.
int64_t  tuningDivisor(int64_t value, int64_t defaultValue);

// Puts every clock value, switch and watcher state back to its start-up
// value, forgets the counter start and the installed source and host.
void     resetClockForTest();
