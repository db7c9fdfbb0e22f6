#pragma once
// Particle emitters as the world sees them.
//
// A live particle emitter is an engine object (tavoBaseObject.h), so that
// whatever holds one can follow its release: a placed object keeps the
// emitters attached to it in an emitter list (not owning) and subscribes to
// each emitter's `ownerNotifier`. An emitter may have an owner object; it
// then subscribes to the owner's `releaseNotifier`, and its own destructor
// tells the owner (`OnEmitterDestroyed`).
//
// Operations on an emitter list:
//   enableParticleEmitters   switch emission of every emitter on or off
//   setParticleEmittersPos   move every emitter to a position
//   stopParticleEmitters     each emitter finishes (stops emitting and dies
//                            when its particles are gone); the list is emptied
//
// This is the particle layer's stand-in until particles are built: an
// emitter keeps only its position, its on/off switch and whether it was
// told to finish; no particle is ever drawn, and the emitter is freed by
// whoever created it.
//
// Main thread only.

#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoBaseObject.h"

class CParticleEmitter : public CBaseObject {
public:
    Vec3          position  = {0.0f, 0.0f, 0.0f};
    Vec3          offset    = {0.0f, 0.0f, 0.0f};    // position offset set by the creator
    bool          active    = true;
    bool          finishing = false;
    CBaseObject*  owner     = nullptr;

    explicit      CParticleEmitter(CBaseObject* ownerObject = nullptr);
                  ~CParticleEmitter() override;

private:
    static void   OnOwnerReleased(CLinkSet* subscriber, void* owner);
};

using CEmitterList = std::vector<CParticleEmitter*>;

void enableParticleEmitters(CEmitterList& list, bool on);
void setParticleEmittersPos(CEmitterList& list, const Vec3& position);
void stopParticleEmitters(CEmitterList& list);
