#include "TavoEngine/gfx/tavoProps.h"

#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"

namespace {

std::vector<CProp>& props() {
    static std::vector<CProp> list;
    return list;
}

}  // namespace

bool spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
               float lifespan) {
    CModel* model = getModelByString(modelName);
    CMaterial* material = getMaterial(materialName.c_str());
    if (model == nullptr || material == nullptr)
        return false;
    CProp prop;
    prop.model = model;
    prop.material = material;
    prop.transform = transform;
    prop.lifeLeft = lifespan;
    props().push_back(prop);
    return true;
}

void clearProps() {
    props().clear();
}

const std::vector<CProp>& liveProps() {
    return props();
}
