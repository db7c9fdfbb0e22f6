#include "TavoEngine/gfx/tavoParticleSpawn.h"

#include <map>

#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

// The emitters made here, with the names they were made from. Freed in
// creation order, never walked by the simulation.
std::map<CParticleEmitter*, std::string>& spawned() {
    static std::map<CParticleEmitter*, std::string> emitters;
    return emitters;
}

std::vector<CParticleEmitter*>& creationOrder() {
    static std::vector<CParticleEmitter*> order;
    return order;
}

void freeWhere(bool onlyFinished) {
    std::vector<CParticleEmitter*> keep;
    std::vector<CParticleEmitter*> all;
    all.swap(creationOrder());
    for (CParticleEmitter* e : all) {
        if (onlyFinished && !e->finishing) {
            keep.push_back(e);
            continue;
        }
        spawned().erase(e);
        delete e;   // its release tells every list that still holds it
    }
    creationOrder().swap(keep);
}

}  // namespace

void spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int /*flags*/,
                           const char* suffix) {
    freeFinishedParticleEmitters();
    if (names == nullptr || (getSessionFlags() & (kSessionNoDraw | kSessionSkipping)) != 0) return;
    CConsoleArgs args(names);
    for (int i = 0; i < args.tokenCount; ++i) {
        std::string name = args.Arg(i);
        if (name.size() < 2) continue;
        if (suffix != nullptr) name += suffix;
        auto* emitter = new CParticleEmitter(owner);
        spawned()[emitter] = name;
        creationOrder().push_back(emitter);
        list.push_back(emitter);
    }
}

std::string particleEmitterName(const CParticleEmitter* emitter) {
    auto it = spawned().find(const_cast<CParticleEmitter*>(emitter));
    return it != spawned().end() ? it->second : std::string();
}

int liveSpawnedEmitters() {
    return static_cast<int>(creationOrder().size());
}

void freeFinishedParticleEmitters() {
    freeWhere(true);
}

void particleSpawnResetForTest() {
    freeWhere(false);
}
