#pragma once
// The catalogue symbols the match publishes when a map is loaded.
//
//   publishArmySlotStatBars   the stat bars of the army slots' unit types
//                             (a map load publishes them for the HUD)
//
// This is the units module's stand-in until the army slots are built: the
// catalogue has no stat bars, so the call is only counted (`unitMatchLog`).
//
// Main thread only.

void publishArmySlotStatBars();

struct CUnitMatchLog {
    int statBarPublishes  = 0;
};
const CUnitMatchLog& unitMatchLog();
void unitMatchResetForTest();
