#include "TavoEngine/core/tavoClock.h"

#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoTick.h"

uint32_t stepCounter  = 0;
uint32_t frameCounter = 0;

namespace {

// The fixed step, from the constant tick rate; not changeable at run time.
const float kStep = kEngineTickLength;

// Seconds a single tick may measure at most; a longer gap (a debugger
// break, a window drag) counts as this.
constexpr double kMaxTickSeconds = 1.0;

struct ClockState {
    CTimeSource* source        = nullptr;   // null: the platform's counter
    CClockHost*  host          = nullptr;
    bool         started       = false;     // the counter start is fixed
    int64_t      counterStart  = 0;
    double       frequency     = 0.0;
    double       lastSeconds   = 0.0;
    float        dt            = 0.0f;
    int          catchUp       = 1;
    float        realTotal     = 0.0f;
    float        gameTime      = 0.0f;
    float        unpausedReal  = 0.0f;
    float        frameTime     = 0.0f;
    bool         networkSession = false;
    bool         spLatency     = false;
    bool         visLatency    = true;
    bool         showLocalSim  = false;
    bool         asyncWaitActive = false;
};

ClockState g_clock;

// The network's answers (setClockNetAccess); none installed: no command
// lead.
CClockNetAccess g_net;

int netCommandDelay()  { return g_net.commandDelay != nullptr ? g_net.commandDelay() : 0; }

// The application's watcher (setClockWatch).
CClockWatch g_watch;

// The platform's monotonic source once installed (setClockSystemSource).
CTimeSource* g_systemSource = nullptr;

CTimeSource& systemSource() {
    static CManualTimeSource stillSource;
    return g_systemSource != nullptr ? *g_systemSource : stillSource;
}

CTimeSource& source() {
    return g_clock.source ? *g_clock.source : systemSource();
}

// The first reading of any clock function fixes the counter start.
int64_t rawTicks() {
    const int64_t now = source().Ticks();
    if (!g_clock.started) {
        g_clock.started      = true;
        g_clock.counterStart = now;
    }
    return now;
}

void refreshFrequency() {
    g_clock.frequency = static_cast<double>(perfFrequency());
}

}  // namespace

void setClockSystemSource(CTimeSource* src) {
    if (src != nullptr)
        g_systemSource = src;
}

void setClockHost(CClockHost* host) {
    g_clock.host = host;
}

CClockHost* clockHost() {
    return g_clock.host;
}

void setClockNetAccess(const CClockNetAccess& access) {
    g_net = access;
}

void setClockWatch(const CClockWatch& watch) {
    g_watch = watch;
}

void setClockTimeSource(CTimeSource* src) {
    // A different counter has a different origin: the next reading fixes a
    // new start.
    g_clock.source  = src;
    g_clock.started = false;
}

int64_t perfTicks() {
    const int64_t now = rawTicks();
    return now - g_clock.counterStart;
}

int64_t perfFrequency() {
    const int64_t f = source().Frequency();
    return f > 0 ? f : 1;
}

void perfSleep(int64_t ticks) {
    source().Sleep(ticks);
}

double perfSeconds() {
    const int64_t ticks = perfTicks();
    return static_cast<double>(ticks) / static_cast<double>(perfFrequency());
}

void clockInit() {
    refreshFrequency();
    g_clock.lastSeconds = perfSeconds();
    // The watcher starts with this run: a log-in that an earlier run in the
    // same process saw through is news again, and its data load follows.
    if (g_watch.reset != nullptr)
        g_watch.reset();
}

void clockTick() {
    ++stepCounter;

    refreshFrequency();
    const double now = perfSeconds();

    double d = now - g_clock.lastSeconds;
    if (d < 0.0)
        d = 0.0;
    if (d > kMaxTickSeconds)
        d = kMaxTickSeconds;
    g_clock.dt = static_cast<float>(d);

    // How many steps the measured time covered, with a quarter step of
    // slack before a frame counts as behind.
    const float r = g_clock.dt / kStep;
    g_clock.catchUp = 1;
    if (r > 1.25f)
        g_clock.catchUp = static_cast<int>(r - 0.25f);

    g_clock.realTotal  += g_clock.dt;
    g_clock.lastSeconds = now;

    const int   pauseLevel = g_clock.host ? g_clock.host->PauseLevel() : 0;
    const float speed      = g_clock.host ? g_clock.host->Speed() : 1.0f;
    if (pauseLevel <= 0) {
        g_clock.gameTime     += speed * kStep;
        g_clock.unpausedReal += g_clock.dt;
    }

    if (g_watch.tick != nullptr)
        g_watch.tick(kStep);
}

void resetClock(bool networkSession) {
    g_clock.networkSession = networkSession;
    g_clock.gameTime       = 0.0f;
    g_clock.unpausedReal   = 0.0f;
    g_clock.frameTime      = 0.0f;
    stepCounter            = 0;
    frameCounter           = 0;
    g_clock.dt             = 0.0f;
    g_clock.catchUp        = 1;
}

void countFrame() {
    ++frameCounter;
    g_clock.frameTime += kStep;
}

float clockStep()              { return kStep; }
float clockDt()                { return g_clock.dt; }
int   clockCatchUp()           { return g_clock.catchUp; }
float clockRealTotal()         { return g_clock.realTotal; }
float clockGameTime()          { return g_clock.gameTime; }
float clockUnpausedRealTime()  { return g_clock.unpausedReal; }
float clockFrameTime()         { return g_clock.frameTime; }
bool  isNetworkSession()       { return g_clock.networkSession; }

uint32_t getCommandDelayTicks() {
    if (g_clock.networkSession || g_clock.spLatency) {
        const int lead = netCommandDelay();
        return static_cast<uint32_t>(lead > 0 ? lead : 0) + 1;
    }
    return 1;
}

bool isVisLatency()              { return g_clock.visLatency; }
bool isShowLocalSim()            { return g_clock.showLocalSim; }
void setSpLatency(bool on)       { g_clock.spLatency = on; }
void setVisLatency(bool on)      { g_clock.visLatency = on; }
void setShowLocalSim(bool on)    { g_clock.showLocalSim = on; }
bool isAsyncWaitActive()         { return g_clock.asyncWaitActive; }
void setAsyncWaitActive(bool on) { g_clock.asyncWaitActive = on; }

int64_t tuningDivisor(int64_t value, int64_t defaultValue) {
    if (value > 0)
        return value;
    return defaultValue > 0 ? defaultValue : 1;
}

void resetClockForTest() {
    g_clock      = ClockState();
    stepCounter  = 0;
    frameCounter = 0;
    if (g_watch.reset != nullptr)
        g_watch.reset();
}
