#pragma once
// Army slots: what the unit type catalogue gives the army screens.
//
// A player takes eight unit types into a match. The armies are symbols the
// loadout code writes: "ArmySlot%dCustom%d" (slot 0..7, custom army 0..5)
// holds a unit type name, "NoUnit" an empty slot. This module holds the
// lobby drawer's unit filter, the relative stat bars of every army slot,
// the n-th unit type that may still join an army, and the conversion of a
// unit type into an item record so the item screens show unit types like
// any other item (kind 4).
//
// The unit filter (0 at start, 0..9):
//   0 every type            5 artillery
//   1 Infantry or Creep     6 Mine, not consumable
//   2 Combat                7 consumable kind (bombs, boosters, guardians)
//   3 Supply abilities      8 ultimate level above 0
//   4 ok on a pad           9 variant
//
// Stat bars (`publishArmySlotStatBars`, end of every map load): for every
// set and slot, five float symbols "_u%dDmg%d", "_u%dHp%d", "_u%dSpd%d",
// "_u%dBld%d", "_u%dCst%d" (slot, set), each the type's value over the
// catalogue's largest, held to 0..1; 0 for a largest of 0 and for a slot
// that names no type.
//
// Two item records, each created on first use and destroyed at exit: the
// unit-as-item record (`unitTypeAsUnlock`) and the army-candidate record
// (`nthArmyCandidateAsUnlock`). Each call refills its record, so a caller
// uses the pointer before the next call of the same function.
//
// Main thread only.

#include <string>
#include <vector>

struct CUnitTypeInfo;
struct CUnlockInfo;

constexpr int kUnitFilterLast  = 9;
constexpr int kArmySlotsPerArmy   = 8;
constexpr int kCustomArmyCount = 6;

// A filter of at most 9 that differs from the current one becomes current:
// "customize scrollCfgLobby units 42" is queued and "UnitFilterName" set to
// "UnitFilter%d". Anything else does nothing.
void        setUnitFilter(unsigned filter);
int         unitFilter();

void        publishArmySlotStatBars();

// The n-th (from 0) type in table order that is not held, passes the
// filter, is of an army category, selectable, offered, owned or buyable and
// matches the class filter; null past the end.
const CUnitTypeInfo* nthArmyCandidate(int n, const std::vector<std::string>& held);
// The same with custom army 0's types as the held names, as an item record.
const CUnlockInfo*   nthArmyCandidateAsUnlock(int n);

// Rebuilds the item record from the type (kind 4) and returns it.
CUnlockInfo*         unitTypeToUnlock(CUnlockInfo& item, const CUnitTypeInfo& type);
// The named type as the unit-as-item record; null when no type has the name.
const CUnlockInfo*   unitTypeAsUnlock(const char* name);

void        armySlotsResetForTest();   // filter 0
