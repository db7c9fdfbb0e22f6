#include "game/units/objectFactory.h"

#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoWorldObject.h"

CPhysObj* createWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                           const std::vector<std::string>& configLines, int team,
                           const std::vector<std::string>& animNames, const std::vector<float>& animRates,
                           const std::vector<float>& animStarts) {
    const CRecord* record = findWorldObjectRecord(recordName);
    if (record == nullptr)
        return nullptr;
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
