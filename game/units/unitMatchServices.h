#pragma once
// What the match asks of units and outposts every tick, and the catalogue
// symbols it publishes when a map is loaded.
//
//   unitPostUpdate            (unit) after the unit's update in the tick's
//                             unit step: the work that needs every unit
//                             updated first (targets, links)
//   resetOutpostCaptureClaims (outpost) once per tick, before the world
//                             update: the claims units made on it last tick
//                             are forgotten
//   publishArmySlotStatBars   the stat bars of the army slots' unit types
//                             (a map load publishes them for the HUD)
//
// This is the units module's stand-in until units are built: units have no
// post-update work and the catalogue has no stat bars, so those calls are
// only counted (`unitMatchLog`); the claim reset is counted and clears the
// outpost's claims (`COutpost::ResetCaptureClaims`).
//
// Main thread only.

class COutpost;
class CUnit;

void unitPostUpdate(CUnit& unit);
void resetOutpostCaptureClaims(COutpost& outpost);
void publishArmySlotStatBars();

struct CUnitMatchLog {
    int postUpdates       = 0;
    int claimResets       = 0;
    int statBarPublishes  = 0;
};
const CUnitMatchLog& unitMatchLog();
void unitMatchResetForTest();
