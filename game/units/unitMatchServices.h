#pragma once
// What the match asks of units and outposts every tick, and the catalogue
// symbols it publishes when a map is loaded.
//
//   unitPostUpdate            (unit) after the unit's update in the tick's
//                             unit step: the work that needs every unit
//                             updated first (targets, links)
//   addUnitToSyncHash         (unit, state, parity) the unit's own part of
//                             the sync checksum (the checksum adds its
//                             position first): its unit type, team and unit
//                             flags, 32 bits each
//   resetOutpostCaptureClaims (outpost) once per tick, before the world
//                             update: the claims units made on it last tick
//                             are forgotten
//   unitBlockCheck            (unit, ticks) a living unit whose stored tick
//                             plus ticks lies before the current tick
//                             raises two of its values by 1 and 4 (each
//                             kept to 0..500) and clears a third; the
//                             survival block check runs it
//   publishArmySlotStatBars   the stat bars of the army slots' unit types
//                             (a map load publishes them for the HUD)
//
// This is the units module's stand-in until units are built: units have no
// post-update work or block values, outposts keep no claims and the
// catalogue has no stat bars, so those calls are only counted
// (`unitMatchLog`; the block check also keeps the ticks it was given).
//
// Main thread only.

#include <cstdint>

class COutpost;
class CUnit;

void unitPostUpdate(CUnit& unit);
void addUnitToSyncHash(const CUnit& unit, uint32_t& state, bool& parity);
void resetOutpostCaptureClaims(COutpost& outpost);
void unitBlockCheck(CUnit& unit, int ticks);
void publishArmySlotStatBars();

struct CUnitMatchLog {
    int postUpdates       = 0;
    int claimResets       = 0;
    int statBarPublishes  = 0;
    int blockChecks       = 0;
    int lastBlockTicks    = 0;     // ticks of the latest block check
};
const CUnitMatchLog& unitMatchLog();
void unitMatchResetForTest();
