#include "game/units/unitLists.h"

#include <algorithm>
#include <vector>

#include "game/units/unit.h"

namespace {

std::vector<CUnit*>& list(int slot) {
    static std::vector<CUnit*> lists[kUnitListCount];
    return lists[slot];
}

bool validSlot(int slot) {
    return slot >= 0 && slot < kUnitListCount;
}

}  // namespace

int unitListSize(int slot) {
    return validSlot(slot) ? static_cast<int>(list(slot).size()) : 0;
}

CUnit* unitListAt(int slot, int index) {
    if (index < 0 || index >= unitListSize(slot))
        return nullptr;
    return list(slot)[static_cast<size_t>(index)];
}

void unitListAdd(int slot, CUnit* unit) {
    if (unit == nullptr || !validSlot(slot))
        return;
    unitListRemove(unit);
    list(slot).push_back(unit);
}

void unitListRemove(CUnit* unit) {
    if (unit == nullptr)
        return;
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        auto& units = list(slot);
        units.erase(std::remove(units.begin(), units.end(), unit), units.end());
    }
}

void unitListsClear() {
    for (int slot = 0; slot < kUnitListCount; ++slot)
        list(slot).clear();
}

void resetUnitSelectionMarks() {
    for (int slot = 0; slot < kUnitListCount; ++slot)
        for (CUnit* unit : list(slot))
            unit->ResetSelectionMarks();
}
