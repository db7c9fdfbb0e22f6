/*
 * Holds the state of the running session: one record with flags, ids, extents and random lanes,
 * and beside it the match clock and simulation time. beginSession closes a replay that is still
 * open before it starts the next session; advanceSession then moves the clock and eases the
 * extents on each update. Cosmetic random draws have lanes of their own, so they cannot shift the
 * lockstep sequence. Statistics texts are built from the same record and go to the installed sink.
 */
#include "TavoEngine/world/tavoSession.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "TavoEngine/core/tavoTick.h"

float matchTime         = 0.0f;
float previousMatchTime = 0.0f;

namespace {

// Kept in double so that adding many small steps loses little. beginSession resets it, whereas
// matchTime is reset with the level.
double g_simTime     = 0.0;   // steps passed to the world update this session
// A count and not a flag, so that when a nested scope ends the outer one still counts as running.
int    g_simulation  = 0;     // open simulation scopes

constexpr uint32_t kLocalSeedZ = 12345u;
constexpr uint32_t kLocalSeedW = 65435u;
constexpr float    kFixedStep  = kEngineTickLength;

const Vec3 kExtentsMinDefault = {FLT_MIN, FLT_MIN, FLT_MIN};
const Vec3 kExtentsMaxDefault = {FLT_MAX, FLT_MAX, FLT_MAX};

// The two cosmetic generators of this module, seeded at program start (the
// same as "at their first use": nothing can draw from them earlier).
LockstepLanes g_localLanes      = {kLocalSeedZ, kLocalSeedW};
// Separate from g_localLanes although the seeds are equal: calls to localRandom do not change what
// localRandomRange returns next.
LockstepLanes g_localRangeLanes = {kLocalSeedZ, kLocalSeedW};

CLevelClearRegistrar g_clearSession(kLevelClearSession, clearSessionLevel);

// The first n characters of a text, cut at their last '.'.
std::string cutAtLastDot(const char* text, size_t n) {
    // The length cut comes first. With n = 8, "valley.map" shrinks to "valley.m" and then
    // "valley", while "canyon_01.map" becomes "canyon_0", its dot already gone.
    std::string s(text != nullptr ? text : "");
    if (s.size() > n) s.resize(n);
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

void blend(float& current, float target) {
    // Moves a fixed share of the remaining distance per call, independent of the dt given to
    // advanceSession. If the share were 0.1, going from 10 towards 20 would give 11, then 11.9.
    current = current + (target - current) * kFixedStep * kSessionExtentsRate;
}


// One statistics text, formatted printf-style, to the installed sink.
__attribute__((format(printf, 1, 2))) void putStats(const char* format, ...) {
    char    text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sessionStatsSink().Put(text);
}

}  // namespace

CSessionRecord::CSessionRecord()
    : currentMin(kExtentsMinDefault),
      currentMax(kExtentsMaxDefault),
      targetMin(kExtentsMinDefault),
      targetMax(kExtentsMaxDefault),
      laneZ(kLockstepSeedZ),
      laneW(kLockstepSeedW) {}

// Built on the first call, so static initialisers such as the lanes binder below can use it
// whatever the order of initialisation.
CSessionRecord& sessionRecord() {
    static CSessionRecord record;
    return record;
}

namespace {

// The lockstep generator (core/tavoLockstepRandom.h) steps the record's lanes.
struct SLockstepLanesBinder {
    // The generator is given the addresses of the lanes, so the record must stay at one place;
    // resets assign new values into it.
    SLockstepLanesBinder() { lockstepRandomBindLanes(&sessionRecord().laneZ, &sessionRecord().laneW); }
} g_lockstepLanesBinder;

}  // namespace

// ---------------------------------------------------------------------------
// Session start and end

void beginSession(const char* mapName, uint32_t flags) {
    CSessionRecord& s = sessionRecord();
    // Comes first because it relies on the open mark of the previous session, which is set again
    // below.
    closeSessionReplay();
    s.mapId = crc32String(mapName != nullptr ? mapName : "");
    ++s.replayNumber;
    s.flags        = flags;
    s.open         = 1;
    s.progressSent = 0;
    // A replay being played gives the session its number.
    int number = 0;
    // "replay012" sets the number to 12, replacing the increment above; at most three digits are
    // read. Other names keep the incremented number.
    if (mapName != nullptr && std::sscanf(mapName, "replay%03d", &number) == 1) s.replayNumber = number;
    g_simTime = 0.0;
    lockstepRandomReseed();
}

double sessionSimTime()                { return g_simTime; }
void   sessionAddSimTime(float dt)     { g_simTime += static_cast<double>(dt); }
bool   simulationRunning()             { return g_simulation > 0; }
CSimulationScope::CSimulationScope()   { ++g_simulation; }
CSimulationScope::~CSimulationScope()  { --g_simulation; }

void closeSessionReplay() {
    CSessionRecord& s = sessionRecord();
    // Makes a repeated call harmless: Close runs at most once for each beginSession.
    if (!s.open) return;
    sessionReplay().Close();
    s.open = 0;
}

// ---------------------------------------------------------------------------
// Flags

uint32_t getSessionFlags() {
    return sessionRecord().flags;
}

void setSessionFlags(uint32_t flags) {
    sessionRecord().flags = flags;
}

bool isNetGame() {
    return (sessionRecord().flags & kSessionNetGame) != 0;
}

// Drops just the no-wait and no-draw bits; the rest of the flags stay set.
void clearSessionFlags() {
    clearSessionFlagBits(kSessionNoWait | kSessionNoDraw);
}

void clearSessionFlagBits(uint32_t mask) {
    sessionRecord().flags &= ~mask;
}

void setSessionSkipping(bool on) {
    uint32_t& flags = sessionRecord().flags;
    flags = on ? (flags | kSessionSkipping) : (flags & ~kSessionSkipping);
}

// Returns the earlier state of the no-draw bit, so a caller can put it back afterwards.
bool setSessionWindowMoving(bool on) {
    uint32_t& flags = sessionRecord().flags;
    const bool before = (flags & kSessionNoDraw) != 0;
    flags = on ? (flags | kSessionNoDraw) : (flags & ~kSessionNoDraw);
    return before;
}

namespace {
bool g_framesUnseen = false;
}  // namespace

void setFramesUnseen(bool unseen) {
    g_framesUnseen = unseen;
}

bool framesUnseen() {
    return g_framesUnseen;
}

bool sessionDrawsNothing() {
    return g_framesUnseen || (sessionRecord().flags & (kSessionNoDraw | kSessionSkipping)) != 0;
}

bool isSlotPresent(int slot) {
    // The slots are eight neighbouring bits starting at kSessionSlotShift; the range test keeps
    // the shift inside them.
    if (slot < 0 || slot > 7) return false;
    return (sessionRecord().flags & (1u << (kSessionSlotShift + slot))) != 0;
}

// ---------------------------------------------------------------------------
// Per update

void advanceSession(float dt) {
    CGameAppBase* app = getGameApp();
    // Once the match is over the clock stands still; without an app it keeps running.
    if (app == nullptr || !app->IsMatchOver())
        matchTime = static_cast<float>(static_cast<double>(matchTime) + static_cast<double>(dt));
    // Must run before previousMatchTime moves on, since it needs both ends of the step. With steps
    // of 0.5 it gets 0 and 0.5, then 0.5 and 1. After the match ends both times are equal.
    if (app != nullptr) app->AnnounceMatchPhase(previousMatchTime, matchTime);
    previousMatchTime = matchTime;

    CSessionRecord& s = sessionRecord();
    blend(s.currentMin.x, s.targetMin.x);
    blend(s.currentMin.y, s.targetMin.y);
    blend(s.currentMin.z, s.targetMin.z);
    blend(s.currentMax.x, s.targetMax.x);
    blend(s.currentMax.y, s.targetMax.y);
    blend(s.currentMax.z, s.targetMax.z);
}

// Current and target are set together, so the next blend has no distance left to cover.
void resetSessionExtents() {
    CSessionRecord& s = sessionRecord();
    s.currentMin = kExtentsMinDefault;
    s.targetMin  = kExtentsMinDefault;
    s.currentMax = kExtentsMaxDefault;
    s.targetMax  = kExtentsMaxDefault;
}

// Flags, replay number and simulation time stay, because they belong to the session and outlast a
// level.
void clearSessionLevel() {
    resetSessionExtents();
    matchTime         = 0.0f;
    previousMatchTime = 0.0f;
}

// ---------------------------------------------------------------------------
// Cosmetic generators

int32_t localRandom() {
    // Clearing the top bit keeps the result from being negative: 0x80000005 becomes 5.
    return static_cast<int32_t>(lockstepLanesStep(g_localLanes) & 0x7FFFFFFFu);
}

float localRandomRange(float base, float span) {
    return lockstepRangeFromValue(lockstepLanesStep(g_localRangeLanes), base, span);
}

// With local false the draw advances the shared lanes, so it must happen equally on every machine
// in a lockstep game.
float randomRange(float base, float span, bool local) {
    return local ? localRandomRange(base, span) : lockstepRandomRange(base, span);
}

// ---------------------------------------------------------------------------
// Map symbols and statistics

void publishMapSymbols(const char* mapName) {
    const std::string name = cutAtLastDot(mapName, kMapSymbolLength);
    symSet("_Map_", name.c_str());
    symSet("_MiniMapTx_", name.c_str());
}

void sendMapStartStats() {
    const uint32_t id = sessionRecord().mapId;
    if (sessionReplay().IsPlaying())
        putStats("map:replay:%08x:start", id);
    else if (netServices().IsSpectating())
        putStats("map:spectate:%08x:start", id);
    else
        putStats("map:play:%08x:start", id);
}

void sendMapResultStats(bool won) {
    putStats(won ? "map:play:%08x:victory" : "map:play:%08x:loss", sessionRecord().mapId);
}

void sendMapProgressStats() {
    CSessionRecord& s = sessionRecord();
    // The mark is set after these tests, so a call during a replay or while spectating does not
    // use up the one report a session may send. beginSession clears it.
    if (s.progressSent || sessionReplay().IsPlaying() || netServices().IsSpectating()) return;
    s.progressSent = 1;

    const int slot = isNetGame() ? netServices().LocalPlayerIndex() : 0;
    char name[32];
    std::string craft = "[varn]";
    std::snprintf(name, sizeof name, "PlayerVarn%d", slot);
    symGet(name, craft);
    craft = cutAtLastDot(craft.c_str(), kStatsCraftLength);
    std::string pilot = "[pilot]";
    std::snprintf(name, sizeof name, "PilotCustom%d", slot);
    symGet(name, pilot);

    putStats("map:inprogress:%s:%s:%08x:%s:%s:%s", isNetGame() ? "netgame" : "sologame", "Win32",
             s.mapId, craft.c_str(), pilot.c_str(), inputUsingMouseKeyboard() ? "mk" : "pad");
}

void sessionResetForTest() {
    // Assigning into the record keeps its address, so the lanes bound at program start remain
    // valid.
    sessionRecord()   = CSessionRecord();
    matchTime         = 0.0f;
    previousMatchTime = 0.0f;
    g_simTime         = 0.0;
    g_simulation      = 0;
    g_localLanes      = {kLocalSeedZ, kLocalSeedW};
    g_localRangeLanes = {kLocalSeedZ, kLocalSeedW};
}
