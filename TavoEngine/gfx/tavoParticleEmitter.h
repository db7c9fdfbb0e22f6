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
// What game code sets on one emitter:
//   SetEnabled(suspend)      stops (true) or resumes (false) emission; the
//                            live particles go on. Resuming notes the frame
//                            counter as the emitter's last visible frame
//                            (the game's "emission off" switch)
//   SetOffset(direction)     the emission direction; a non-zero vector marks
//                            the emitter as offset. True for the zero vector
//   SetOwner(object)         the emitter dies with the object; a null owner
//                            makes it finish
//   TranslateParticles(d)    moves every live particle by d
//   TranslateParticlesByAge(d, k)   moves each by d x (1 - age x k), not at
//                            all when that is not above 0
//
// Operations on an emitter list (null entries are skipped):
//   enableParticleEmitters   switch emission of every emitter on or off
//   setParticleEmittersPos   move every emitter to a position; emitters with
//                            flag 0x200 take their particles along
//   setParticleEmittersOffset   SetOffset on every emitter
//   setParticleEmittersFlags ORs flag bits into every emitter
//   setParticleEmittersColor every emitter's spawn colour
//   stopParticleEmitters     each emitter finishes (stops emitting and dies
//                            when its particles are gone); the list is emptied
//   finishParticleEmitters   each emitter is killed at once; the list is
//                            emptied
//   attachEmittersToNode(list, object, node hash, offset)   the emitters
//                            follow that node of the object's model, at the
//                            offset, and die with the object
//
// Emitters are seen only: nothing here reads or changes simulated state.
//
// This is the particle layer's stand-in until particles are built: an
// emitter keeps what it was told (position, switch, direction, flags,
// colour, owner and followed node, the sum of the translations asked for,
// lifetimes and sizes) so that tests can read it; no particle is ever
// emitted or drawn. The emitters made by the particle system
// (tavoParticleSpawn.h) are freed by it; others by whoever created them.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoBaseObject.h"

// Emitter flag bits game code sets or reads.
enum : uint32_t {
    kEmitterMoveParticles  = 0x00000200u,   // particles move with the emitter's position
    kEmitterNoFollowOwner  = 0x00000400u,   // stays where it is put, not at the owner
    kEmitterKeepToGround   = 0x00040000u,   // keeps to the ground its owner reports (`groundHeight`)
    kEmitterEffectDraw     = 0x00400000u,
};

class CParticleEmitter : public CBaseObject {
public:
    Vec3          position  = {0.0f, 0.0f, 0.0f};
    Vec3          offset    = {0.0f, 0.0f, 0.0f};    // position offset set by the creator
    bool          active    = true;
    bool          finishing = false;
    bool          killNow   = false;
    CBaseObject*  owner     = nullptr;
    uint32_t      nameHash  = 0;                     // exact name hash of its record name; 0 when not known
    uint32_t      flags     = 0;
    uint32_t      color     = 0xffffffffu;           // spawn colour, packed
    Vec3          emissionDir      = {0.0f, 0.0f, 0.0f};
    bool          hasEmissionDir   = false;
    uint32_t      lastVisibleFrame = 0;              // frame counter when emission last resumed
    uint32_t      followNodeHash   = 0;              // node of the owner's model it follows; 0 none
    Vec3          followOffset     = {0.0f, 0.0f, 0.0f};
    Vec3          particlesMoved   = {0.0f, 0.0f, 0.0f};   // sum of the translations asked for
    int           translations     = 0;                    // TranslateParticles calls of either form
    float         lastAgeFade      = 0.0f;                 // k of the last TranslateParticlesByAge
    const float*  groundHeight     = nullptr;              // the owner's height of the ground under it
    float         lifetimes[2]     = {0.0f, 0.0f};         // one-shot lifetime range set by the creator; 0 = the record's
    float         sizes[2]         = {1.0f, 1.0f};         // the two particle size values, as factors of the record's

    explicit      CParticleEmitter(CBaseObject* ownerObject = nullptr);
                  ~CParticleEmitter() override;

    void          SetEnabled(bool suspend);
    void          SetPosition(const Vec3& point)   { position = point; }
    bool          SetOffset(const Vec3& direction);
    void          SetOwner(CBaseObject* newOwner);
    void          TranslateParticles(const Vec3& d);
    void          TranslateParticlesByAge(const Vec3& d, float k);

private:
    static void   OnOwnerReleased(CLinkSet* subscriber, void* owner);
};

using CEmitterList = std::vector<CParticleEmitter*>;

void enableParticleEmitters(CEmitterList& list, bool on);
void setParticleEmittersPos(CEmitterList& list, const Vec3& position);
void setParticleEmittersOffset(CEmitterList& list, const Vec3& direction);
void setParticleEmittersFlags(CEmitterList& list, uint32_t bits);
void setParticleEmittersColor(CEmitterList& list, uint32_t color);
void stopParticleEmitters(CEmitterList& list);
void finishParticleEmitters(CEmitterList& list);
void attachEmittersToNode(CEmitterList& list, CBaseObject* object, uint32_t nodeHash, const Vec3& offset);
