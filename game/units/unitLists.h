#pragma once
// The per-slot unit lists: every unit of a match, by the player slot that
// owns it.
//
// There are eight lists, one per player slot 0-7; lists 6 and 7 hold units
// of no human slot (creeps and neutral defenders). A list keeps its units in
// the order they joined, and every walk over units (the tick's unit step,
// the sync checksum, the fog of war, the computer players) goes list 0 to 7
// and then in list order, so that every client visits them alike. The lists
// do not own the units (the world's object lists do); a unit leaves its list
// when it is deleted, so a dead unit stays listed until the deferred
// deletion removes it.
//
// This is the units module's stand-in until units are built: the map loader
// (and tests) add the units.
//
// Main thread only.

class CUnit;

constexpr int kUnitListCount = 8;

int    unitListSize(int slot);              // 0 for a slot out of range
CUnit* unitListAt(int slot, int index);     // null out of range
void   unitListAdd(int slot, CUnit* unit);  // appends; leaves its former list first
void   unitListRemove(CUnit* unit);         // from whatever list holds it
void   unitListsClear();                    // forgets every unit (deletes none)
void   resetUnitSelectionMarks();           // every listed unit's marks cleared
