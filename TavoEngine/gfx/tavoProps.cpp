#include "TavoEngine/gfx/tavoProps.h"

#include <memory>

#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"

namespace {

struct PropPool {
    std::vector<std::unique_ptr<CProp>> slots;   // spawn order
    std::vector<size_t>                 free;    // released slots to reuse
};

PropPool& pool() {
    static PropPool p;
    return p;
}

CProp& takeSlot(int id) {
    PropPool& p = pool();
    if (!p.free.empty()) {
        CProp& prop = *p.slots[p.free.back()];
        p.free.pop_back();
        prop = CProp();
        prop.id = id;
        return prop;
    }
    p.slots.push_back(std::make_unique<CProp>());
    p.slots.back()->id = id;
    return *p.slots.back();
}

void release(CProp& prop) {
    prop.model = nullptr;
    prop.materials.clear();
    delete prop.instance;
    prop.instance = nullptr;
    for (CPropEmitter& pair : prop.emitters)
        if (pair.emitter != nullptr) pair.emitter->finishing = true;
    prop.emitters.clear();
    prop.anims.clear();
    prop.active = false;
    prop.id     = -1;
}

// Walks the pool from the last slot to the first and releases the live
// props `goes` picks: those in the trailing run (nothing kept after them)
// are deleted, the others' slots are kept for reuse. A kept prop or a free
// slot ends the trailing run.
template <typename Test>
void releaseWhere(Test goes) {
    PropPool& p = pool();
    bool trailing = true;
    for (size_t i = p.slots.size(); i-- > 0;) {
        CProp& prop = *p.slots[i];
        if (prop.active && goes(prop)) {
            release(prop);
            if (trailing)
                p.slots.pop_back();
            else
                p.free.push_back(i);
            continue;
        }
        trailing = false;
    }
    // Free slots that now lie beyond the end are gone.
    std::vector<size_t> kept;
    for (size_t index : p.free)
        if (index < p.slots.size()) kept.push_back(index);
    p.free.swap(kept);
}

void placeEmitters(CProp& prop) {
    if (prop.instance == nullptr) return;
    for (CPropEmitter& pair : prop.emitters) {
        const ModelNode* node = prop.instance->FindNode(pair.nodeHash);
        if (node == nullptr || pair.emitter == nullptr) continue;
        const Vec3 local = {node->world.m[12], node->world.m[13], node->world.m[14]};
        pair.emitter->position = vec3TransformPoint(local, prop.transform);
    }
}

}  // namespace

bool spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
               float lifespan) {
    CModel* model = getModelByString(modelName);
    CMaterial* material = getMaterial(materialName.c_str());
    if (model == nullptr || material == nullptr)
        return false;
    CProp& prop    = takeSlot(0);
    prop.model     = model;
    prop.materials = {material};
    prop.transform = transform;
    prop.lifeLeft  = lifespan;
    prop.active    = true;
    return true;
}

bool spawnPropFromDesc(const CPropDesc& desc) {
    CModel* model = getModelByString(desc.modelName);
    if (model == nullptr) return false;
    std::vector<CMaterial*> materials;
    for (const std::string& name : desc.materialNames)
        if (CMaterial* material = getMaterial(name.c_str())) materials.push_back(material);
    if (materials.empty()) return false;

    CProp& prop    = takeSlot(desc.id);
    prop.model     = model;
    prop.materials = materials;
    prop.instance  = model->HasSkeleton() ? new CModelInstance(model, 0, nullptr) : nullptr;
    prop.transform = desc.transform;
    prop.lifeLeft  = desc.lifespan;
    prop.drawFlags = desc.drawFlags;
    prop.active    = true;
    if (prop.instance != nullptr) {
        prop.anims = desc.anims;
        // The description's animations start on channels 0, 1, ... at their
        // speeds; a prop is only seen, so its instance has no owner.
        for (size_t i = 0; i < desc.anims.size() && i < static_cast<size_t>(kAnimChannels); ++i) {
            const int channel = static_cast<int>(i);
            prop.instance->PlayAnimStr(desc.anims[i].name, desc.anims[i].playMode, channel);
            if (AnimChannel* c = prop.instance->Channel(channel)) c->speed = desc.anims[i].speed;
        }
        for (const CPropEmitterDesc& e : desc.emitters) {
            if (prop.instance->FindNode(e.nodeHash) == nullptr) continue;
            if (CParticleEmitter* emitter = createParticleEmitterByName(e.recordName.c_str()))
                prop.emitters.push_back({e.nodeHash, emitter});
        }
        placeEmitters(prop);
    }
    return true;
}

void removePropsById(int id) {
    releaseWhere([id](const CProp& prop) { return prop.id == id; });
}

bool findPropPosition(int id, Vec3& position) {
    for (const std::unique_ptr<CProp>& prop : pool().slots) {
        if (!prop->active || prop->id != id) continue;
        position = {prop->transform.m[12], prop->transform.m[13], prop->transform.m[14]};
        return true;
    }
    return false;
}

void updateProps(float dt) {
    releaseWhere([dt](CProp& prop) {
        if (prop.lifeLeft == kPropOneFrame) return false;
        prop.lifeLeft -= dt;
        if (prop.lifeLeft <= 0.0f) return true;
        placeEmitters(prop);
        return false;
    });
}

void drawProps() {
    for (const std::unique_ptr<CProp>& slot : pool().slots) {
        CProp& prop = *slot;
        if (!prop.active) continue;
        prop.model->DrawInstance(prop.materials, prop.transform, prop.instance, prop.drawFlags);
        if (prop.lifeLeft == kPropOneFrame) prop.lifeLeft = 0.0f;
    }
}

void clearProps() {
    for (std::unique_ptr<CProp>& prop : pool().slots)
        if (prop->active) release(*prop);
    pool() = PropPool();
}

std::vector<const CProp*> liveProps() {
    std::vector<const CProp*> live;
    for (const std::unique_ptr<CProp>& prop : pool().slots)
        if (prop->active) live.push_back(prop.get());
    return live;
}

int propPoolSize() {
    return static_cast<int>(pool().slots.size());
}
