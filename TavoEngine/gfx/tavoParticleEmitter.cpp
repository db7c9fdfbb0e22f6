#include "TavoEngine/gfx/tavoParticleEmitter.h"

#include "TavoEngine/core/tavoClock.h"

CParticleEmitter::CParticleEmitter(CBaseObject* ownerObject) : owner(ownerObject) {
    if (owner != nullptr) owner->releaseNotifier.Subscribe(this, &CParticleEmitter::OnOwnerReleased);
}

CParticleEmitter::~CParticleEmitter() {
    if (owner != nullptr) owner->OnEmitterDestroyed(this);
}

void CParticleEmitter::OnOwnerReleased(CLinkSet* subscriber, void*) {
    // The owner goes away: the emitter finishes on its own.
    CParticleEmitter* emitter = static_cast<CParticleEmitter*>(subscriber);
    emitter->owner          = nullptr;
    emitter->followNodeHash = 0;
    emitter->finishing      = true;
}

void CParticleEmitter::SetEnabled(bool suspend) {
    active = !suspend;
    if (!suspend) lastVisibleFrame = frameCounter;
}

bool CParticleEmitter::SetOffset(const Vec3& direction) {
    emissionDir    = direction;
    const bool zero = direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f;
    hasEmissionDir = !zero;
    return zero;
}

void CParticleEmitter::SetOwner(CBaseObject* newOwner) {
    if (newOwner == owner) return;
    if (owner != nullptr) owner->releaseNotifier.Unsubscribe(this);
    owner = newOwner;
    if (owner != nullptr)
        owner->releaseNotifier.Subscribe(this, &CParticleEmitter::OnOwnerReleased);
    else
        finishing = true;
}

void CParticleEmitter::TranslateParticles(const Vec3& d) {
    particlesMoved += d;
    ++translations;
}

void CParticleEmitter::TranslateParticlesByAge(const Vec3& d, float k) {
    // There are no particles: the vector is noted as a newborn one (age 0)
    // would take it, and the fade factor beside it.
    lastAgeFade = k;
    particlesMoved += d;
    ++translations;
}

void enableParticleEmitters(CEmitterList& list, bool on) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->active = on;
}

void setParticleEmittersPos(CEmitterList& list, const Vec3& position) {
    for (CParticleEmitter* e : list) {
        if (e == nullptr) continue;
        if ((e->flags & kEmitterMoveParticles) != 0) e->TranslateParticles(position - e->position);
        e->position = position;
    }
}

void setParticleEmittersOffset(CEmitterList& list, const Vec3& direction) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->SetOffset(direction);
}

void setParticleEmittersFlags(CEmitterList& list, uint32_t bits) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->flags |= bits;
}

void setParticleEmittersColor(CEmitterList& list, uint32_t color) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->color = color;
}

void finishParticleEmitters(CEmitterList& list) {
    CEmitterList finishing;
    finishing.swap(list);
    for (CParticleEmitter* e : finishing) {
        if (e == nullptr) continue;
        e->active  = false;
        e->killNow = true;
    }
}

void attachEmittersToNode(CEmitterList& list, CBaseObject* object, uint32_t nodeHash, const Vec3& offset) {
    for (CParticleEmitter* e : list) {
        if (e == nullptr) continue;
        e->SetOwner(object);
        e->followNodeHash = object != nullptr ? nodeHash : 0;
        e->followOffset   = offset;
    }
}

void stopParticleEmitters(CEmitterList& list) {
    CEmitterList stopping;
    stopping.swap(list);
    for (CParticleEmitter* e : stopping) {
        if (e == nullptr) continue;
        e->active    = false;
        e->finishing = true;
    }
}
