// Building a unit from its "WorldObject" record, and the definitions its
// units share.

#include <cstdlib>
#include <memory>
#include <sstream>

#include "TavoEngine/core/tavoHash.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"

CUnit::CUnit(const CRecord* record, const Matrix4& start, const std::vector<std::string>* configLines)
    : CWorldObject(record, Vec3{1.0f, 1.0f, 1.0f}, nullptr, false, false) {
    (void)configLines;
    InitWatches();
    localMatrix = start;
    ChooseCallbacks();
}

bool CTreadMarkDef::Parse(const char* text) {
    *this = CTreadMarkDef();
    if (text == nullptr)
        return false;
    std::istringstream in(text);
    std::string name, x, y, gap;
    if (!(in >> name >> x >> y >> gap))
        return false;
    enabled      = 1;
    offsetX      = std::strtof(x.c_str(), nullptr);
    offsetY      = std::strtof(y.c_str(), nullptr);
    spacing      = std::strtof(gap.c_str(), nullptr);
    distanceLeft = spacing;
    decal        = nameHashNoCase(name.c_str());
    return true;
}

namespace {

std::vector<std::unique_ptr<CUnitSharedDef>>& sharedDefs() {
    static std::vector<std::unique_ptr<CUnitSharedDef>> defs;
    return defs;
}

}  // namespace

CUnitSharedDef::CUnitSharedDef(const CRecord* ownRecord) : record(ownRecord) {}

CUnitSharedDef* unitSharedDefOf(const CRecord* record) {
    for (const auto& def : sharedDefs())
        if (def->record == record)
            return def.get();
    sharedDefs().push_back(std::make_unique<CUnitSharedDef>(record));
    return sharedDefs().back().get();
}

void freeAllSharedDefs() {
    sharedDefs().clear();
}

int unitSharedDefCount() {
    return static_cast<int>(sharedDefs().size());
}
