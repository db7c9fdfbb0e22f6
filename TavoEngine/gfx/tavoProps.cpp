#include "TavoEngine/gfx/tavoProps.h"

#include <algorithm>
#include <memory>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

struct PropPool {
    std::vector<std::unique_ptr<CProp>> slots;   // spawn order
    std::vector<size_t>                 free;    // released slots to reuse, the last on top
};

PropPool& pool() {
    static PropPool p;
    return p;
}

// The particle system freed an emitter a prop still rides: the pair
// forgets it.
void onEmitterReleased(CLinkSet* subscriber, void* object) {
    auto* prop = static_cast<CProp*>(subscriber);
    for (CPropEmitter& pair : prop->emitters)
        if (isReleasedObject(pair.emitter, object)) pair.emitter = nullptr;
}

void release(CProp& prop) {
    prop.model = nullptr;
    prop.materials.clear();
    delete prop.instance;
    prop.instance = nullptr;
    CEmitterList stopping;
    for (CPropEmitter& pair : prop.emitters) {
        if (pair.emitter == nullptr) continue;
        pair.emitter->ownerNotifier.Unsubscribe(&prop);
        stopping.push_back(pair.emitter);
    }
    stopParticleEmitters(stopping);
    prop.emitters.clear();
    prop.anims.clear();
    prop.active = false;
    prop.id     = -1;
    prop.drawn  = false;
}

// A slot for a new prop: the top of the free stack, reset, or a new one at
// the end.
CProp& takeSlot(int id) {
    PropPool& p = pool();
    CProp* prop = nullptr;
    if (!p.free.empty()) {
        prop = p.slots[p.free.back()].get();
        p.free.pop_back();
        prop->transform = matIdentity();
        prop->lifeLeft  = 1.0f;
    } else {
        p.slots.push_back(std::make_unique<CProp>());
        prop = p.slots.back().get();
    }
    prop->id        = id;
    prop->drawFlags = kPropDefaultDrawFlags;
    prop->active    = true;
    prop->spawnStep = stepCounter;
    prop->drawn     = false;
    return *prop;
}

// Walks the pool from the last slot to the first and releases the live
// props `goes` picks: those in the trailing run (no kept prop after them)
// are deleted, the others' slots go on the free stack. A kept prop or a
// free slot ends the trailing run.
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
}

void placeEmitters(CProp& prop) {
    for (CPropEmitter& pair : prop.emitters) {
        if (pair.emitter == nullptr || pair.node == nullptr) continue;
        pair.emitter->SetPosition(vec3TransformPoint(matTranslationOf(pair.node->world), prop.transform));
    }
}

// One prop's tick; true when it expires.
bool expires(CProp& prop, float dt) {
    if (prop.IsOneFrame()) return prop.drawn || prop.spawnStep != stepCounter;
    prop.lifeLeft -= dt;
    if (prop.lifeLeft <= 0.0f) return true;
    placeEmitters(prop);
    return false;
}

// The bounding radius of the model under the prop's transform: a scaled
// prop is tested with its scaled sphere.
float drawRadius(const CProp& prop) {
    float axis = 0.0f;
    for (int row = 0; row < 3; ++row) axis = std::max(axis, vec3LengthSq(matRow(prop.transform, row)));
    return prop.model->radius * (axis > 1.0f ? mSqrt(axis) : 1.0f);
}

}  // namespace

bool spawnProp(const std::string& modelName, const std::string& materialName, const Matrix4& transform,
               float lifespan) {
    CModel*    model    = getModelByString(modelName);
    CMaterial* material = getMaterial(materialName.c_str());
    if (model == nullptr || material == nullptr) return false;
    CProp& prop    = takeSlot(0);
    prop.model     = model;
    prop.materials = {material};
    prop.transform = transform;
    prop.lifeLeft  = lifespan;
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
    prop.instance  = model->HasSkeleton() ? createPresentationInstance(model, 0) : nullptr;
    prop.transform = desc.transform;
    prop.lifeLeft  = desc.lifespan;
    prop.drawFlags = desc.drawFlags;
    if (prop.instance == nullptr) return true;

    prop.anims = desc.anims;
    for (size_t i = 0; i < desc.anims.size() && i < static_cast<size_t>(kAnimChannels); ++i) {
        const int channel = static_cast<int>(i);
        prop.instance->PlayAnimByName(desc.anims[i].name.c_str(), desc.anims[i].playMode, channel);
        if (AnimChannel* c = prop.instance->Channel(channel)) c->speed = desc.anims[i].speed;
    }
    for (const CPropEmitterDesc& e : desc.emitters) {
        ModelNode* node = prop.instance->FindNodeByHash(e.nodeHash);
        if (node == nullptr) continue;
        CParticleEmitter* emitter = createParticleEmitterByName(e.recordName.c_str());
        if (emitter == nullptr) continue;
        emitter->ownerNotifier.Subscribe(&prop, onEmitterReleased);
        prop.emitters.push_back({node, emitter});
    }
    // A prop that runs down starts with its emitters in place; a one-frame
    // prop never moves them.
    if (!prop.IsOneFrame()) placeEmitters(prop);
    return true;
}

void removePropsById(int id) {
    releaseWhere([id](const CProp& prop) { return prop.id == id; });
}

bool findPropPosition(int id, Vec3& position) {
    for (const std::unique_ptr<CProp>& prop : pool().slots) {
        if (!prop->active || prop->id != id) continue;
        position = matTranslationOf(prop->transform);
        return true;
    }
    return false;
}

void updateProps(float dt) {
    releaseWhere([dt](CProp& prop) { return expires(prop, dt); });
}

void drawProps() {
    const CFrustum& frustum = getView().frustum;
    for (const std::unique_ptr<CProp>& slot : pool().slots) {
        CProp& prop = *slot;
        if (!prop.active || prop.drawn) continue;
        if (frustum.TestSphere(matTranslationOf(prop.transform), drawRadius(prop)))
            prop.model->DrawInstance(prop.materials, prop.transform, prop.instance, prop.drawFlags);
        if (prop.IsOneFrame()) prop.drawn = true;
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

int propFreeSlots() {
    return static_cast<int>(pool().free.size());
}
