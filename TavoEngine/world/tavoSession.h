#pragma once
// The session record: the running map session and the lockstep generator.
//
// Every client of a lockstep match must draw exactly the same random numbers
// in the same order. The session record holds the one generator that
// simulation code may use (its two lanes; the drawing functions are in
// tavoLockstepRandom.h), together with the few values that describe the
// running map session:
//
//   extents       the follow camera's clamp box: a current minimum and
//                 maximum corner, each moving toward its target corner a
//                 little every world update (`advanceSession`). Defaults:
//                 the smallest positive normal float (minimum, so in effect
//                 0) and the largest float (maximum)
//   lanes         the lockstep generator's two multiply-with-carry lanes
//   map id        CRC-32 of the map name the map loader was given
//   replay number incremented at each session start, or the number of a
//                 map name of the form "replay%03d" (a replay being played)
//   flags         the session flags word below
//   open          a session was started and its replay not yet closed
//   progress sent the in-progress statistics text went out for this session
//
// Session flags (set as a whole at the session start from the map loader's
// load options; a replay that is played back brings its own):
//
//   0x01  network game ("netgame")        0x10  "prep" given
//   0x02  frames not paced ("nowait")     0x20  frames being skipped
//   0x04  no drawing ("nodraw"; also while the window is moved or sized)
//   0x08  two sides by slot parity        0x40  no replay recorded
//   0x80  "/winChallenge"                 bits 24-31: player slot i present
// Effects that are only seen (floating texts, feed entries, particles,
// decals) skip their work while 0x04 or 0x20 is set.
//
// The session start (`beginSession`) is the session record's part of the
// map-session start: it closes the previous session's replay when the
// session is open, stores the map id, the replay number and the flags,
// marks the session open and the progress text unsent, and last reseeds the
// lockstep lanes, so every match on every client, and every replay of it,
// draws the same sequence. The map-session start of the replay stream sets
// its replay up after this call; that draws nothing from the generator, so
// the lanes are still fresh when the match begins.
// The level clear resets the extents and the match time (`clearSessionLevel`)
// and leaves the lanes, the flags and the map id alone.
//
// Match time. `matchTime` (seconds) and the match time of the previous
// update are kept beside the record; `advanceSession` adds dt to it (in
// double precision, stored as float) unless the application reports the
// match as over, and moves every extents component toward its target by
// (target - current) * (1/60) * 0.35.
//
// Simulation time and the simulation scope. `sessionSimTime` is the sum of
// the steps the game tick has passed to the world update since the map
// session began (`sessionAddSimTime`, from the world update; zero at
// `beginSession`). Unlike the game clock it never moves in a frame whose
// tick does not run, so whatever follows it inside the tick agrees between
// clients. `simulationRunning` is true while the game tick runs or a map is
// read (a `CSimulationScope` is open): code that may be reached both from
// the simulation and from presentation asks it before it draws from the
// lockstep generator.
//
// Cosmetic generators. `localRandom` and `localRandomRange` each keep a
// pair of lanes of their own with the lockstep recurrence, seeded Z = 12345,
// W = 65435 at their first use and never reseeded; they never touch the
// lockstep lanes. `randomRange` picks one of the two range forms.
//
// Map symbols and statistics. `publishMapSymbols` sets "_Map_" and
// "_MiniMapTx_" to the first 63 characters of the map name, cut at their
// last '.'. The statistics texts go to the backend's "stats" upload with
// the map id as "%08x": at map load "map:replay:..:start" while a replay
// plays, "map:spectate:..:start" when spectating, else "map:play:..:start";
// at match end "map:play:..:victory" or "map:play:..:loss"; and once per
// session, never while a replay plays or while spectating,
// "map:inprogress:<net|solo>game:Win32:<id>:<craft>:<pilot>:<mk|pad>".
//
// Main thread only; the generator has no lock.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

constexpr uint32_t kSessionNetGame      = 0x01u;
constexpr uint32_t kSessionNoWait       = 0x02u;
constexpr uint32_t kSessionNoDraw       = 0x04u;
constexpr uint32_t kSessionCoop         = 0x08u;
constexpr uint32_t kSessionPrep         = 0x10u;
constexpr uint32_t kSessionSkipping     = 0x20u;
constexpr uint32_t kSessionNoReplay     = 0x40u;
constexpr uint32_t kSessionWinChallenge = 0x80u;
constexpr int      kSessionSlotShift    = 24;          // bit 24 + slot: the slot is present
constexpr uint32_t kSessionSlotMask     = 0xFF000000u;

constexpr float    kSessionExtentsRate  = 0.35f;       // share of the distance per second
constexpr int      kMapSymbolLength     = 63;          // "_Map_" keeps this many characters
constexpr int      kStatsCraftLength    = 31;          // the craft name in the progress text

struct CSessionRecord {
    Vec3     currentMin;
    Vec3     currentMax;
    Vec3     targetMin;
    Vec3     targetMax;
    uint32_t laneZ;
    uint32_t laneW;
    uint32_t mapId        = 0;
    int32_t  replayNumber = 0;
    uint32_t flags        = 0;
    uint8_t  open         = 0;
    uint8_t  progressSent = 0;

    CSessionRecord();
};

CSessionRecord& sessionRecord();

// Session start and end.
void     beginSession(const char* mapName, uint32_t flags);
void     closeSessionReplay();                        // when open: the replay closes, the session too

// Flags.
uint32_t getSessionFlags();
void     setSessionFlags(uint32_t flags);             // the whole word (session start, replay header)
bool     isNetGame();                                 // 0x01
void     clearSessionFlags();                         // clears 0x02 and 0x04
void     clearSessionFlagBits(uint32_t mask);
void     setSessionSkipping(bool on);                 // 0x20
bool     setSessionWindowMoving(bool on);             // 0x04; returns whether it was set before
bool     isSlotPresent(int slot);                     // bit 24 + slot; false outside 0..7

// Nobody can see or hear this run (the headless program's match): no frame
// is drawn and what only shows or sounds is not made (the game's per-frame
// object update, particles, decals, floating texts, the event feed). Unlike the no-draw flag it is not part
// of the session's flags, so it is never recorded into a replay and the
// match ticks exactly as a drawn one. Process-wide; off until switched on.
void     setFramesUnseen(bool unseen);
bool     framesUnseen();
// Nothing this frame is seen: frames unseen, or the session's no-draw
// (0x04) or frame-skipping (0x20) flag.
bool     sessionDrawsNothing();

// Per world update, and the level clear's part.
extern float matchTime;
extern float previousMatchTime;
void     advanceSession(float dt);
void     resetSessionExtents();                       // current and target back to the defaults
void     clearSessionLevel();                         // extents and match time

// Simulation time and scope.
double   sessionSimTime();
void     sessionAddSimTime(float dt);                 // the world update, once per game tick
bool     simulationRunning();
class CSimulationScope {
public:
                     CSimulationScope();
                     ~CSimulationScope();
                     CSimulationScope(const CSimulationScope&) = delete;
    CSimulationScope& operator=(const CSimulationScope&) = delete;
};

// Cosmetic generators.
int32_t  localRandom();                               // 0 .. 2^31-1
float    localRandomRange(float base, float span);    // base + span * [0, 1]
float    randomRange(float base, float span, bool local);

// Map symbols and statistics.
void     publishMapSymbols(const char* mapName);
void     sendMapStartStats();
void     sendMapResultStats(bool won);
void     sendMapProgressStats();

// Everything back to program start: record, match time, cosmetic lanes.
void     sessionResetForTest();
