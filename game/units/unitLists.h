#pragma once
// The unit lists: every unit of a match, by the player slot that owns it.
//
// Three arrays of eight lists, one list per player slot 0..7 (slots 6 and 7
// hold the units of no human slot: creeps and neutral defenders):
//   ground  every unit of the slot that is not a flier (mines included);
//   flier   the units of category Flier;
//   mine    the units of category Mine (also in the ground list).
// `createUnitLists` makes them once at engine start, before any level
// loads. A unit joins the lists of its owner slot when it is built and when
// its owner changes, and leaves them when its owner changes and when it is
// deleted (`CUnit::AddToLists`, `CUnit::RemoveFromLists`, which use
// `unitListAdd` and `unitListRemove`). A list keeps its units in the order
// they joined, and every walk over units (the tick's unit step, the sync
// checksum, the fog of war, the computer players, the scans for allies,
// enemies and mines) goes slot 0 to 7 and then in list order, so that every
// client visits them alike. A dead unit stays listed until its deferred
// deletion. The lists own no unit (the world's object lists do).
//
// A unit of category Creep counts in the creep counter of its side
// (`creepCount`, player.h) while it is listed and carries the base object's
// creep flag. Two more lists
// hold the capture-the-flag cores and the slow traps, in building order.
//
// Main thread only.

#include <vector>

class CUnit;

constexpr int kUnitListCount = 8;

void   createUnitLists();
bool   unitListsCreated();

// Ground lists (the "per-slot unit lists" of the match).
int    unitListSize(int slot);              // 0 for a slot out of range
CUnit* unitListAt(int slot, int index);     // null out of range
// Flier and mine lists.
int    flierListSize(int slot);
CUnit* flierListAt(int slot, int index);
int    mineListSize(int slot);
CUnit* mineListAt(int slot, int index);
// Units in all eight ground lists.
int    groundUnitTotal();

// Joins the slot's lists by the unit's category, leaving its former lists
// first; a slot out of range leaves it in none.
void   unitListAdd(int slot, CUnit* unit);
// Leaves every list (the first entry of each); true when it was listed.
bool   unitListRemove(CUnit* unit);
void   unitListsClear();                    // forgets every unit (deletes none)
void   resetUnitSelectionMarks();           // every listed unit's marks cleared

std::vector<CUnit*>& ctfCoreList();
std::vector<CUnit*>& slowTrapList();
// Erases the first entry of the unit.
void   eraseUnitFrom(std::vector<CUnit*>& list, CUnit* unit);
