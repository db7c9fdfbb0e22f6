#include "game/units/unitCatalogue.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/replayStream.h"

namespace {

struct SCatalogues {
    std::vector<CUnitType>    unitTypes;
    CUnitCatalogueLog         log;
};

SCatalogues& catalogues() {
    static SCatalogues c;
    return c;
}

}  // namespace

int unitTypeCount() {
    return static_cast<int>(catalogues().unitTypes.size());
}

int unitTypeIdByName(const char* name) {
    if (name == nullptr)
        return -1;
    const std::string key(name, strnlen(name, kUnitTypeNameLength));
    for (size_t i = 0; i < catalogues().unitTypes.size(); ++i) {
        if (catalogues().unitTypes[i].name == key)
            return static_cast<int>(i);
    }
    return -1;
}

const CUnitType* unitTypeByIndex(int id) {
    if (id < 0 || id >= unitTypeCount())
        return nullptr;
    return &catalogues().unitTypes[static_cast<size_t>(id)];
}

const CUnitType* unitTypeByName(const char* name) {
    return unitTypeByIndex(unitTypeIdByName(name));
}

int unitTypeCreditPrice(const CUnitType& type) {
    return isPreGameTimerRunning() ? type.preGamePrice : type.creditPrice;
}

int unitTypeAdd(const CUnitType& type) {
    catalogues().unitTypes.push_back(type);
    return unitTypeCount() - 1;
}

void loadUnitTypeCatalogue() {
    ++catalogues().log.unitTypeLoads;
}

void loadProjectileEffects() {
    CUnitCatalogueLog& log = catalogues().log;
    ++log.projectileEffectLoads;
    log.projectileBlocks = 0;
    CScriptFile file;
    log.projectileFileFound = file.Open(kProjectileEffectsFile, 0);
    if (!log.projectileFileFound)
        return;
    file.args.splitOnEquals = true;
    while (file.NextLine()) {
        if (file.args.HasArgs(2) && file.args.EndsWithOpenBrace())
            ++log.projectileBlocks;
    }
}

void refreshUnitTypeEntries() {
    ++catalogues().log.unitTypeRefreshes;
}

void craftCatalogueRebuildLoadouts() {
    ++catalogues().log.craftLoadoutRebuilds;
}

void craftCatalogueRefreshModifiers() {
    ++catalogues().log.craftModifierRefreshes;
}

const CUnitCatalogueLog& unitCatalogueLog() {
    return catalogues().log;
}

void unitCataloguesResetForTest() {
    catalogues() = SCatalogues();
}

int unitTypeAIWeight(const CUnitType& type, int kind) {
    const bool network = isNetGame() || replayIsPlayingNetGame();
    switch (kind) {
    case kAIWeightCapture: return network ? type.captureWeightNet : type.captureWeight;
    case kAIWeightAssault: return network ? type.assaultWeightNet : type.assaultWeight;
    case kAIWeightSecure:  return network ? type.secureWeightNet : type.secureWeight;
    default:               return 0;
    }
}

int pickAIUnitTypes(const std::vector<int>& army, int playerLevel, int kind,
                    std::vector<int>& types, std::vector<int>& weights) {
    int total = 0;
    const int quarter = currentQuarter();
    for (int id : army) {
        const CUnitType* type = unitTypeByIndex(id);
        if (type == nullptr || playerLevel < type->levelReq || quarter < type->firstQuarter)
            continue;
        const int weight = unitTypeAIWeight(*type, kind);
        if (weight <= 0)
            continue;
        types.push_back(id);
        weights.push_back(weight);
        total += weight;
    }
    return total;
}
