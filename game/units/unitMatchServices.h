#pragma once
// What the match asks of units and outposts every tick, and the catalogue
// symbols it publishes when a map is loaded.
//
//   resetOutpostCaptureClaims (outpost) once per tick, before the world
//                             update: the claims units made on it last tick
//                             are forgotten
//   publishArmySlotStatBars   the stat bars of the army slots' unit types
//                             (a map load publishes them for the HUD)
//
// This is the units module's stand-in until the army slots are built: the
// catalogue has no stat bars, so that call is only counted
// (`unitMatchLog`); the claim reset is counted and clears the outpost's
// claims (`COutpost::ResetCaptureClaims`).
//
// Main thread only.

class COutpost;

void resetOutpostCaptureClaims(COutpost& outpost);
void publishArmySlotStatBars();

struct CUnitMatchLog {
    int claimResets       = 0;
    int statBarPublishes  = 0;
};
const CUnitMatchLog& unitMatchLog();
void unitMatchResetForTest();
