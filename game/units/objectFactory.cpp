#include "game/units/objectFactory.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"

namespace {

float recordFloatOr(const CRecord* record, const char* key, float fallback) {
    const CBaseType* field = record != nullptr ? record->FindPropertyByName(key) : nullptr;
    if (field == nullptr)
        return fallback;
    const std::string text = field->ToString();
    return text.empty() ? fallback : std::strtof(text.c_str(), nullptr);
}

// The game classes the stand-in already has: fortresses and outposts are
// placed where the level puts them, with the level's team.
CPhysObj* createGameClass(const std::string& special, const CRecord* record, const Matrix4& transform,
                          int team) {
    if (strcasecmp(special.c_str(), "VarnFort") == 0 || strcasecmp(special.c_str(), "VarnFortCTF") == 0) {
        auto* fortress = new CFortress(team >= 0 ? team : 0);
        fortress->levelPlaced = true;
        fortress->ResetTransform(&transform);
        return fortress;
    }
    if (strcasecmp(special.c_str(), "Outpost") == 0) {
        auto* outpost = new COutpost(team);
        outpost->levelPlaced = true;
        outpost->isoRange = recordFloatOr(record, "isoRange", 0.0f);
        outpost->ResetTransform(&transform);
        return outpost;
    }
    return nullptr;
}

}  // namespace

CPhysObj* createWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                           const std::vector<std::string>& configLines, int team,
                           const std::vector<std::string>& animNames, const std::vector<float>& animRates,
                           const std::vector<float>& animStarts) {
    const CRecord* record = findWorldObjectRecord(recordName);
    if (record == nullptr)
        return nullptr;
    if (CPhysObj* special = createGameClass(recordText(record, "SpecialType"), record, transform, team))
        return special;
    auto* object = new CWorldObject(record, scale, &configLines, true, false);
    if (team >= 0)
        object->team = team;
    object->ResetTransform(&transform);
    for (size_t i = 0; i < animNames.size(); ++i) {
        const float rate = i < animRates.size() ? animRates[i] : 1.0f;
        const float start = i < animStarts.size() ? animStarts[i] : 0.0f;
        object->PlayAnimScript(animNames[i].c_str(), rate, start);
    }
    return object;
}

CPhysObj* createObjectByClassName(const char* /*className*/, const CRecord* record, const Vec3& scale,
                                  const std::vector<std::string>& configLines) {
    return new CWorldObject(record, scale, &configLines, true, false);
}
