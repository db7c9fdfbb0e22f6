#include "TavoEngine/gfx/tavoParticleEmitter.h"

CParticleEmitter::CParticleEmitter(CBaseObject* ownerObject) : owner(ownerObject) {
    if (owner != nullptr) owner->releaseNotifier.Subscribe(this, &CParticleEmitter::OnOwnerReleased);
}

CParticleEmitter::~CParticleEmitter() {
    if (owner != nullptr) owner->OnEmitterDestroyed(this);
}

void CParticleEmitter::OnOwnerReleased(CLinkSet* subscriber, void*) {
    // The owner goes away: the emitter finishes on its own.
    CParticleEmitter* emitter = static_cast<CParticleEmitter*>(subscriber);
    emitter->owner     = nullptr;
    emitter->finishing = true;
}

void enableParticleEmitters(CEmitterList& list, bool on) {
    for (CParticleEmitter* e : list) e->active = on;
}

void setParticleEmittersPos(CEmitterList& list, const Vec3& position) {
    for (CParticleEmitter* e : list) e->position = position;
}

void stopParticleEmitters(CEmitterList& list) {
    CEmitterList stopping;
    stopping.swap(list);
    for (CParticleEmitter* e : stopping) {
        e->active    = false;
        e->finishing = true;
    }
}
