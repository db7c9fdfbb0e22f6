#include "TavoEngine/gfx/tavoParticleSpawn.h"

#include "TavoEngine/util/tavoConsoleArgs.h"

namespace {

void adopt(CEmitterList& list, CParticleEmitter* emitter, CBaseObject* owner, int flags) {
    if (emitter == nullptr) return;
    if (owner != nullptr) emitter->SetOwner(owner);
    if ((flags & kSpawnEmittersStayPut) != 0) emitter->flags |= kEmitterNoFollowOwner;
    list.push_back(emitter);
}

}  // namespace

void removeParticleEffectsByName(CBaseObject* object, const char* name) {
    if (object == nullptr || name == nullptr) return;
    for (CParticleEmitter* e : liveParticleEmitters())
        if (e->owner == object && e->def != nullptr && e->def->name == name) killParticleEmitter(e);
}

void spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int flags,
                           const char* suffix) {
    if (names == nullptr) return;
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
    return emitter != nullptr && emitter->def != nullptr ? emitter->def->name : std::string();
}

int liveSpawnedEmitters() {
    return static_cast<int>(liveParticleEmitters().size());
}

const std::vector<CParticleEmitter*>& spawnedEmitters() {
    return liveParticleEmitters();
}
