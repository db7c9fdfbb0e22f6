/*
 * Translates between check names and their numeric values through one table, by a linear search
 * one way and by direct indexing the other.
 */
#include "TavoEngine/menus/tavoPlayerCheck.h"

#include <cstring>

// Row position must equal the enum value, since `playerCheckName` indexes by it: 5 gives
// "ReadyToDropUnit". Raising the count without adding a row leaves a null name that `strcmp` would
// read.
const SPlayerCheckName kPlayerCheckNames[kPlayerCheckCount] = {
    {"None",              EPlayerCheck::None},
    {"ModeAsyncWait",     EPlayerCheck::ModeAsyncWait},
    {"CarryingUnit",      EPlayerCheck::CarryingUnit},
    {"NotCarryingUnit",   EPlayerCheck::NotCarryingUnit},
    {"ReadyToPickupUnit", EPlayerCheck::ReadyToPickupUnit},
    {"ReadyToDropUnit",   EPlayerCheck::ReadyToDropUnit},
    {"ModeDefault",       EPlayerCheck::ModeDefault},
    {"ModeUnitBuilding",  EPlayerCheck::ModeUnitBuilding},
    {"ModeUnitReady",     EPlayerCheck::ModeUnitReady},
    {"ToolTipVisible",    EPlayerCheck::ToolTipVisible},
    {"BadPing",           EPlayerCheck::BadPing},
    {"LobbyReady",        EPlayerCheck::LobbyReady},
    {"ModeActiveRegion",  EPlayerCheck::ModeActiveRegion},
};

bool playerCheckFromName(const char* name, EPlayerCheck& check) {
    if (name == nullptr)
        return false;
    for (const SPlayerCheckName& entry : kPlayerCheckNames) {
        if (std::strcmp(entry.name, name) == 0) {
            check = entry.check;
            return true;
        }
    }
    // `check` is left untouched here, so the caller's earlier value survives.
    return false;
}

const char* playerCheckName(int value) {
    if (value < 0 || value >= kPlayerCheckCount)
        return nullptr;
    return kPlayerCheckNames[value].name;
}
