#pragma once
// The capture-the-flag core, and the symbols units set for their side.
//
// A core is a unit of ability CTFCore. It starts at home beside its side's
// fortress ("CTFCoreOut<side>" is "0"); a craft that picks it up takes it
// out ("1", unit movement), and `CUnit::ReturnCoreHome` brings it back
// beside the first fortress of its side (or leaves it where it is when the
// side has none). Cores are found by side through the core list
// (unitLists.h): `ctfCoreOfSide` is the first core of the list whose side
// (`alliedTeamID`) is the one asked for.
//
// The same file holds the wave counter a unit credits when it dies, changes
// owner or is captured (`CUnit::CreditCounterSymbol`, unit.h): a unit given
// a ". dInc" line counts its symbol up once, and in Survival the float
// symbol "waveProgress" follows the share of the wave still to go.
//
// Main thread only.

class CUnit;

CUnit* ctfCoreOfSide(int side);     // null when the side has no core
