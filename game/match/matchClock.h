#pragma once
// The match clock: the pre-game countdown, the quarters, overtime and the
// rules that end a match.
//
// A match runs on one clock, `matchTime` (TavoEngine/world/tavoSession.h),
// in seconds of simulation time from the level load; it runs during the
// pre-game countdown too, so the quarters count from the load. The phases
// of Free-For-All (quarters of 300 s, half-time at 600 s, overtime at
// 1200 s, sudden death at 1500 s) are announced to the level's state
// controller by the game object's `AnnounceMatchPhase`.
//
// `startPreGame` (seconds s), run by the map loader once the level is read:
//   1. `preGameSeconds` := s; the pre-game ticks := 60 s, truncated (the
//      craft rules compare tick counts with it);
//   2. s above 0: "_PreGameTimer" := whole seconds of s + 0.5 (rounded half
//      up), "loadmenu hudPreGame.txt" runs at once, and when the local slot
//      exists "ArmySale0" to "ArmySale7" say whether the unit type in that
//      army slot of the local player is on sale ("1") or not ("0");
//   3. s of 0 or less: "ArmySale0" to "ArmySale7" := "0";
//   4. either way, when the local slot exists, "SlotBuildRest0" to
//      "SlotBuildRest7" := "Q<n>" with the first quarter the army slot's unit
//      type may be built in when that is above 0, else "0" (an empty army
//      slot gives "0").
//
// The per-tick rules (countdown, overtime, the clock text, the end rules)
// run in the match-state update (game/frontend/matchHud.h); the pieces it
// is made of live here so that they can be checked on their own:
//   - overtime starts once, at `matchTime` 1500 or later, only in network
//     games (a game-server connection, or the replay of a network game),
//     never in Survival or co-op;
//   - overtime damage: once per second of overtime, while "ot_dmg" is true
//     and there are a > 0 scoring outposts (not marked "nocap"), every
//     fortress whose team holds J < a of them loses (1 - J/a) x 84 hit
//     points (each factor worked out in double precision and kept as a
//     float), hit at its own position, direction (0, 0, 1), damage kind
//     17, from no source;
//   - a player counts for the end rules while it exists and is active in
//     the match (`CPlayer::IsActiveInMatch`, game/player/player.h);
//   - the end rules per mode decide won or lost for the local player and
//     the winner slot and team (the last-standing rule of Free-For-All,
//     Challenge: Win and any mode without rules of its own is
//     `decideLastStanding`);
//   - the match-end message 22 to the game server: byte 22, the tick as a
//     32-bit little-endian integer, the low byte of the winner team (0xFF
//     for -1); 6 bytes, built and sent on the game-server connection
//     (`netGetConnection`, `CNetConnection::BeginPacket`/`SendPacket`)
//     only, never on the local packet loop, and only when that connection
//     was not opened as a spectator's.
//
// The clock state below is simulated state: every client computes the same
// values, and it joins the sync checksum (`matchClockAddToSyncHash`).
//
// Main thread only.

#include <cstddef>
#include <cstdint>

void    startPreGame(float seconds);
int32_t preGameTicks();
bool    isPreGameTimerRunning();                 // preGameSeconds above 0
int     currentQuarter();                        // Free-For-All: 1 + whole 300 s periods; else 0

constexpr float   kMatchQuarterSeconds   = 300.0f;
constexpr float   kOvertimeStartSeconds  = 1500.0f;
constexpr float   kOvertimeDamage        = 84.0f;  // per second, team without scoring outposts
constexpr uint8_t kMatchEndMessage       = 22;
constexpr size_t  kMatchEndMessageLength = 6;

struct SMatchClockState {
    bool  inOvertime          = false;
    float overtimeAccumulator = 0.0f;   // seconds since the last damage step
    int   winnerSlot          = 0;      // the last one standing; 0 / -1: a challenge or survival won / lost
    int   winnerTeam          = 0;      // sent in the match-end message
    bool  survivalWon         = false;  // the last survival wave was beaten
};
SMatchClockState& matchClockState();
// The match activation: the whole state back to its defaults (overtime,
// its accumulator, the winner and the survival-won flag).
void    matchClockActivate();
void    matchClockAddToSyncHash(uint32_t& state, bool& parity);

// "%02d:%02d.%02d": whole minutes, seconds within the minute, hundredths.
void    formatMatchClock(float seconds, char* out, size_t size);
// Overtime may start now (see above); does not look at the in-overtime flag.
bool    overtimeDue(float time, int mode, bool networkGame, bool coop);
// Damage one overtime second deals to the fortress of a team that holds
// `held` of `scoring` scoring outposts; 0 when there are none.
float   overtimeDamageFor(int held, int scoring);
// One overtime step of dt: grows the accumulator and, once a full second is
// due, applies the damage (when "ot_dmg" is true). Answers whether a
// damage step was due.
bool    overtimeStep(float dt);

struct SLastStanding {
    bool ended  = false;
    bool won    = false;   // for the local slot
    int  winner = 0;       // the last active slot (0 with none)
};
// Free-For-All and Challenge: Win. `activeMask` has a bit per active slot,
// `lastActive` is the highest active slot. With `twoSides` the match goes
// on while both an even and an odd slot are active; otherwise while more
// than one is. With nobody active the match ends with winner 0, won on two
// sides by an odd local slot, otherwise by slot 0.
SLastStanding decideLastStanding(uint32_t activeMask, int lastActive, bool twoSides, int localSlot);

// The encoded match-end message; `out` must hold kMatchEndMessageLength.
void    encodeMatchEndMessage(uint32_t tick, int winnerTeam, uint8_t* out);
// Sends it on the game-server connection; false (nothing sent) without
// one or on a spectator's.
bool    sendMatchEndMessage(uint32_t tick, int winnerTeam);

// Tests: the clock state back to its defaults.
void    matchClockResetForTest();
