/*
 * Keeps the match's unit lists in one static struct that all the functions here share. Reads go
 * through the bounds-checked helpers sizeOf and at. Adding a unit first removes it from every
 * slot, so it sits in one slot's lists at most, and the creep counter moves with joining and
 * leaving.
 */
#include "game/units/unitLists.h"

#include <algorithm>

#include "game/player/player.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

namespace {

using UnitList = std::vector<CUnit*>;

struct SUnitLists {
    UnitList ground[kUnitListCount];
    UnitList fliers[kUnitListCount];
    UnitList mines[kUnitListCount];
    UnitList cores;
    UnitList slowTraps;
    bool     created = false;
};

SUnitLists& lists() {
    static SUnitLists all;
    return all;
}

bool validSlot(int slot) {
    return slot >= 0 && slot < kUnitListCount;
}

int sizeOf(const UnitList* array, int slot) {
    return validSlot(slot) ? static_cast<int>(array[slot].size()) : 0;
}

CUnit* at(const UnitList* array, int slot, int index) {
    // A bad slot has size 0, so slot 8, index 0 fails as 0 >= 0 before the array is touched.
    if (index < 0 || index >= sizeOf(array, slot))
        return nullptr;
    return array[slot][static_cast<size_t>(index)];
}

bool eraseFirst(UnitList& list, CUnit* unit) {
    const auto found = std::find(list.begin(), list.end(), unit);
    if (found == list.end())
        return false;
    // Closes the gap by shifting later units down, which keeps joining order.
    list.erase(found);
    return true;
}

}  // namespace

void createUnitLists() {
    SUnitLists& all = lists();
    all = SUnitLists();
    all.created = true;
}

bool unitListsCreated() {
    return lists().created;
}

int    unitListSize(int slot)             { return sizeOf(lists().ground, slot); }
CUnit* unitListAt(int slot, int index)    { return at(lists().ground, slot, index); }
int    flierListSize(int slot)            { return sizeOf(lists().fliers, slot); }
CUnit* flierListAt(int slot, int index)   { return at(lists().fliers, slot, index); }
int    mineListSize(int slot)             { return sizeOf(lists().mines, slot); }
CUnit* mineListAt(int slot, int index)    { return at(lists().mines, slot, index); }

int groundUnitTotal() {
    int total = 0;
    for (int slot = 0; slot < kUnitListCount; ++slot)
        total += unitListSize(slot);
    return total;
}

void unitListAdd(int slot, CUnit* unit) {
    if (unit == nullptr)
        return;
    // Runs before the slot check, so a bad slot still unlists the unit. Re-adding a listed creep
    // lowers its count here and raises it again below.
    unitListRemove(unit);
    if (!validSlot(slot))
        return;
    SUnitLists& all = lists();
    const int category = unit->Category();
    if (category == kUnitCategoryFlier) {
        all.fliers[slot].push_back(unit);
    } else {
        all.ground[slot].push_back(unit);
        if (category == kUnitCategoryMine)
            all.mines[slot].push_back(unit);
    }
    if (category == kUnitCategoryCreep) {
        unit->flags |= kObjCreep;
        setCreepCount(unit->alliedTeamID, creepCount(unit->alliedTeamID) + 1);
    }
}

bool unitListRemove(CUnit* unit) {
    if (unit == nullptr)
        return false;
    SUnitLists& all = lists();
    bool listed = false;
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        // The erase stands left of ||, so it runs even once listed is true; swapped, later entries
        // would be skipped.
        listed = eraseFirst(all.ground[slot], unit) || listed;
        listed = eraseFirst(all.fliers[slot], unit) || listed;
        eraseFirst(all.mines[slot], unit);
    }
    // Only a listed creep is uncounted, so a second removal changes nothing. The side read is the
    // current one, so alliedTeamID must still be the side it was counted under.
    if (listed && unit->Category() == kUnitCategoryCreep)
        setCreepCount(unit->alliedTeamID, creepCount(unit->alliedTeamID) - 1);
    return listed;
}

void unitListsClear() {
    SUnitLists& all = lists();
    // Saved because the fresh struct would reset it to false. Cores and slow traps are emptied
    // too; creep counters are not touched.
    const bool created = all.created;
    all = SUnitLists();
    all.created = created;
}

void resetUnitSelectionMarks() {
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        for (CUnit* unit : lists().ground[slot])
            unit->ResetSelectionMarks();
        for (CUnit* unit : lists().fliers[slot])
            unit->ResetSelectionMarks();
    }
}

// The reference stays valid across a clear, which empties the same vector; iterators do not.
std::vector<CUnit*>& ctfCoreList()  { return lists().cores; }
std::vector<CUnit*>& slowTrapList() { return lists().slowTraps; }

void eraseUnitFrom(std::vector<CUnit*>& list, CUnit* unit) {
    eraseFirst(list, unit);
}
