// The model and animation readers, as the program loads them: from a pack,
// through the model and animation caches, then an instance built on the
// model and a few ticks of playback.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuItemAnim.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// What the reader promises of a model it took.
bool modelKeepsItsLimits(const CModel& model) {
    if (model.radius == 0.0f) return false;                 // a model without meshes has 3
    for (const auto& mesh : model.meshes) {
        if (mesh->boneRefCount > kMaxBoneRefs) return false;
        for (int i = 0; i < mesh->boneRefCount; ++i)
            if (mesh->boneRefs[i] >= model.NodeCount()) return false;
    }
    return true;
}

void playFor(CModelInstance& instance, const char* animation) {
    instance.PlayAnimByName(animation, kPlayLooping, 0);
    instance.PlayAnimByName(animation, kPlayOnce, 1);
    instance.channels[1].weight.value = 0.5f;
    for (int tick = 0; tick < 8; ++tick) updateModelInstances(0.25f);
    instance.UpdateSkinning();
    instance.ClearQueuedCommands();
}

const char* const kRig =
    "node Root\nnode Arm Root 1 0 0\nnode Hand Arm 0 1 0\nbox Hand 0.5 0.5 0.5 bones Root Arm Hand\n";

// A placed object with the rig's instance, for "pfx" lines.
struct CFuzzRigged : public CPhysObj {
    CModelInstance* instance = nullptr;
    CFuzzRigged() : CPhysObj(false) {}
    CModelInstance* GetModelInstance() override { return instance; }
};

}  // namespace

bool fuzzModel(const uint8_t* data, size_t size) {
    CModel direct;
    std::string error;
    if (amfRead(data, size, direct, error) && !modelKeepsItsLimits(direct)) return false;

    modelCacheResetForTest();
    if (!fuzz::mountMembers({{"data/meshes/fuzz.amf", std::vector<uint8_t>(data, data + size)}})) return true;
    bool kept = true;
    if (CModel* model = getModel("fuzz.amf")) {
        kept = modelKeepsItsLimits(*model);
        if (model->HasSkeleton()) {
            CModelInstance instance(model, 0, nullptr);
            for (const auto& mesh : instance.meshInstances) mesh->UpdateBoneMatrices(instance.skeleton);
            model->Draw(nullptr, matIdentity(), &instance, 0);
        } else {
            model->Draw(nullptr, matIdentity(), nullptr, 0);
        }
    }
    modelCacheResetForTest();
    fuzz::unmountInput();
    return kept;
}

bool fuzzAnimation(const uint8_t* data, size_t size) {
    CAnimation direct;
    std::string error;
    if (aafRead(data, size, direct, error)) {
        for (const CAnimTrack& track : *direct.tracks)
            for (size_t k = 1; k < track.times.size(); ++k)
                if (track.times[k] < track.times[k - 1]) return false;
    }

    modelCacheResetForTest();
    animationCacheResetForTest();
    std::vector<uint8_t> rig;
    if (!amfWriteFromText(kRig, rig, error)) return false;
    if (!fuzz::mountMembers({{"data/animation/fuzz.aaf", std::vector<uint8_t>(data, data + size)},
                             {"data/meshes/rig.amf", rig}}))
        return true;
    if (CModel* model = getModel("rig.amf")) {
        CModelInstance instance(model, 0, nullptr);
        playFor(instance, "fuzz.aaf");
    }
    animationCacheResetForTest();
    modelCacheResetForTest();
    fuzz::unmountInput();
    return true;
}

bool fuzzAnimScript(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/animScripts/fuzz.txt"))) return true;
    bool kept = true;
    std::vector<CAnimScript*> list;
    // Started as a placed object's script inside the tick (lockstep
    // variables, the simulation clock) and as a menu's.
    {
        const CSimulationScope tick;
        startAnimScript("fuzz", 1.0f, 0.0f, list, nullptr, AnimScriptHolder::placedObject);
    }
    startAnimScript("fuzz", 0.5f, 0.25f, list, nullptr, AnimScriptHolder::menu);
    // And on a menu item, whose timing update turns the keys into its
    // offsets: whatever the keys say, they stay on the canvas range.
    CMenuItem item(nullptr, "fuzzItem", 0, 0, 0);
    menuRoots().push_back(&item);
    startMenuItemAnimScript("fuzzItem", "fuzz", 1.0f, 0.0f);
    for (const std::vector<CAnimScript*>* scripts : {&list, &item.animScripts})
        for (const CAnimScript* script : *scripts)
            for (size_t k = 1; k < script->keys.size(); ++k)
                if (script->keys[k].time < script->keys[k - 1].time) kept = false;   // the segment search needs order
    const GameUiState& ui = gameUi();
    for (int step = 0; step < 64 && (!list.empty() || !item.animScripts.empty()); ++step) {
        item.UpdateTime(0.1f);
        if (std::abs(static_cast<int64_t>(item.offsetX)) > 2 * static_cast<int64_t>(ui.canvasWidth) ||
            std::abs(static_cast<int64_t>(item.offsetY)) > 2 * static_cast<int64_t>(ui.canvasHeight))
            kept = false;
        sessionAddSimTime(0.1f);
        for (size_t i = 0; i < list.size();) {
            CAnimOutputs outputs;
            if (list[i]->Update(0.1f, nullptr, &outputs)) {
                ++i;
            } else {
                destroyAnimScript(list[i]);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (CAnimScript*& script : list) destroyAnimScript(script);
    MenuRoots& roots = menuRoots();
    roots.erase(std::remove(roots.begin(), roots.end(), &item), roots.end());
    sessionResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzPfxLine(const uint8_t* data, size_t size) {
    // Each input line is the rest of a "pfx" line a script runs, for a
    // placed object with a rigged model (nodes "Root", "Arm", "Hand") and
    // for no object; a few frames of the particle system follow. Whatever
    // the lines say, once the object is gone no emitter keeps it as owner.
    fuzz::resetConsole();
    clearParticleEmitters();
    setParticlesEnabled(true);
    if (!particleDefinitionsLoaded())
        loadParticleDefinitionsFromLines({"template ParticleEmitter", "property Name type string, flag keyfield",
                                          "add ParticleEmitter", "set Name Smoke", "add ParticleEmitter",
                                          "set Name Sparks"});
    std::vector<uint8_t> rig;
    std::string error;
    if (!amfWriteFromText(kRig, rig, error) || !fuzz::mountMembers({{"data/meshes/fuzzRig.amf", rig}})) return true;
    bool kept = true;
    {
        auto* object = new CFuzzRigged();
        CModelInstance* instance = new CModelInstance(getModel("fuzzRig.amf"), 0, object);
        object->instance = instance;
        object->lastVisibleFrame = frameCounter;
        const std::string text(reinterpret_cast<const char*>(data), size);
        size_t lines = 0;
        for (size_t start = 0; start <= text.size() && lines < 256;) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = "pfx " + text.substr(start, end - start);
            consoleExecute(line.c_str(), lines % 3 == 2 ? nullptr : object);
            start = end + 1;
            ++lines;
        }
        for (int frame = 0; frame < 4; ++frame) updateParticleEmitters(0.05f);
        delete instance;
        delete object;
        for (const CParticleEmitter* e : liveParticleEmitters())
            if (e->owner == object || e->node != nullptr) kept = false;
        for (int frame = 0; frame < 4; ++frame) updateParticleEmitters(0.05f);
    }
    clearParticleEmitters();
    modelCacheResetForTest();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}
