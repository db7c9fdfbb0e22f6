#include "game/match/matchClock.h"

#include <cstdio>

#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/unitCatalogue.h"

namespace {

int32_t g_preGameTicks = 0;

void setArmySlotSymbol(const char* format, int armySlot, const char* value) {
    char name[32];
    std::snprintf(name, sizeof(name), format, armySlot);
    symSet(name, value);
}

}  // namespace

void startPreGame(float seconds) {
    preGameSeconds = seconds;
    g_preGameTicks = static_cast<int32_t>(60.0f * seconds);

    const int local = netLocalPlayerIndex();
    const CPlayer* player = playerExists(local) ? playerAt(local) : nullptr;
    if (seconds > 0.0f) {
        symSetInt("_PreGameTimer", static_cast<int>(seconds + 0.5f));
        consoleExecute("loadmenu hudPreGame.txt");
        if (player != nullptr) {
            for (int i = 0; i < kArmySlots; ++i) {
                const CUnitType* type = unitTypeByIndex(player->armySlotTypes[i]);
                setArmySlotSymbol("ArmySale%d", i, type != nullptr && type->forSale ? "1" : "0");
            }
        }
    } else {
        for (int i = 0; i < kArmySlots; ++i)
            setArmySlotSymbol("ArmySale%d", i, "0");
    }

    if (player == nullptr)
        return;
    for (int i = 0; i < kArmySlots; ++i) {
        const CUnitType* type = unitTypeByIndex(player->armySlotTypes[i]);
        char value[16] = "0";
        if (type != nullptr && type->firstQuarter > 0)
            std::snprintf(value, sizeof(value), "Q%d", type->firstQuarter);
        setArmySlotSymbol("SlotBuildRest%d", i, value);
    }
}

int32_t preGameTicks() {
    return g_preGameTicks;
}
