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

enum class FreeWhich { finished, freeStanding, all };

bool chosen(const CParticleEmitter* e, FreeWhich which) {
    switch (which) {
    case FreeWhich::finished:     return e->finishing;
    case FreeWhich::freeStanding: return e->owner == nullptr;
    case FreeWhich::all:          return true;
    }
    return false;
}

void freeWhere(FreeWhich which) {
    std::vector<CParticleEmitter*> keep;
    std::vector<CParticleEmitter*> all;
    all.swap(creationOrder());
    for (CParticleEmitter* e : all) {
        if (!chosen(e, which)) {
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
    freeWhere(FreeWhich::finished);
}

void deleteFreeStandingParticleEmitters() {
    freeWhere(FreeWhich::freeStanding);
}

void particleSpawnResetForTest() {
    freeWhere(FreeWhich::all);
}
