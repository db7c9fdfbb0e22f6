#include "TavoEngine/gfx/tavoParticleSpawn.h"

#include <cstring>
#include <map>

#include "TavoEngine/core/tavoHash.h"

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
    case FreeWhich::finished:     return e->finishing || e->killNow;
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

bool suspended() {
    return (getSessionFlags() & (kSessionNoDraw | kSessionSkipping)) != 0;
}

CParticleEmitter* make(uint32_t nameHash, const std::string& name) {
    freeFinishedParticleEmitters();
    auto* emitter     = new CParticleEmitter();
    emitter->nameHash = nameHash;
    spawned()[emitter] = name;
    creationOrder().push_back(emitter);
    return emitter;
}

void adopt(CEmitterList& list, CParticleEmitter* emitter, CBaseObject* owner, int flags) {
    if (emitter == nullptr) return;
    if (owner != nullptr) emitter->SetOwner(owner);
    if ((flags & kSpawnEmittersStayPut) != 0) emitter->flags |= kEmitterNoFollowOwner;
    list.push_back(emitter);
}

}  // namespace

CParticleEmitter* createParticleEmitter(uint32_t nameHash) {
    if (nameHash == 0 || suspended()) return nullptr;
    return make(nameHash, std::string());
}

CParticleEmitter* createParticleEmitterByName(const char* name) {
    if (name == nullptr || std::strlen(name) < 2 || suspended()) return nullptr;
    return make(nameHash(name), name);
}

void removeParticleEffectsByName(CBaseObject* object, const char* name) {
    if (object == nullptr || name == nullptr) return;
    for (CParticleEmitter* e : creationOrder()) {
        if (e->owner != object || spawned()[e] != name) continue;
        e->active  = false;
        e->killNow = true;
    }
}

void spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int flags,
                           const char* suffix) {
    freeFinishedParticleEmitters();
    if (names == nullptr || suspended()) return;
    CConsoleArgs args(names);
    for (int i = 0; i < args.tokenCount; ++i) {
        std::string name = args.Arg(i);
        if (name.size() < 2) continue;
        if (suffix != nullptr) name += suffix;
        adopt(list, createParticleEmitterByName(name.c_str()), owner, flags);
    }
}

void spawnParticleEmittersByHash(CEmitterList& list, const std::vector<uint32_t>& nameHashes, CBaseObject* owner,
                                 int flags) {
    for (uint32_t hash : nameHashes) adopt(list, createParticleEmitter(hash), owner, flags);
}

std::string particleEmitterName(const CParticleEmitter* emitter) {
    auto it = spawned().find(const_cast<CParticleEmitter*>(emitter));
    return it != spawned().end() ? it->second : std::string();
}

int liveSpawnedEmitters() {
    return static_cast<int>(creationOrder().size());
}

const std::vector<CParticleEmitter*>& spawnedEmitters() {
    return creationOrder();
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
