#pragma once
// Live particle emitters.
//
// A `CParticleEmitter` is one live instance of a particle definition
// (tavoParticleDefs.h): a fixed array of particles, allocated once, that it
// spawns on a timer, moves, ages and draws. It stands free at a world
// position or rides an owner object (a unit, the craft, a projectile, a
// structure), optionally one skeleton node of the owner's model.
//
// Ownership. The particle system owns every emitter: creation appends it to
// one live list, `updateParticleEmitters` (once per rendered frame) updates
// and draws them in list order and deletes those that are done, and the
// level clear deletes them all (`clearParticleEmitters`). Game code keeps
// emitter lists of its own (not owning) and drives them through the list
// operations below; whoever holds an emitter past a frame subscribes to its
// `ownerNotifier`, which fires when it is deleted. `stopParticleEmitters`
// and `finishParticleEmitters` empty the list they are given for that
// reason.
//
// An emitter with an owner subscribes to the owner's `releaseNotifier`: the
// owner's release clears owner and node and lets the emitter finish; the
// emitter's deletion tells the owner (`OnEmitterDestroyed`). A followed
// object (`SetFollowObject`) is watched the same way, and its release ends
// the emitter, so no emitter keeps a pointer to a freed object.
//
// Life: created (waiting its start delay) -> emitting -> finishing (no new
// particles: stopped, a null owner, the owner's release, the emit count
// reached) -> deleted once no particle is alive, once it has been off
// screen for more than two frames while finishing, or at once when killed,
// when its lifespan ends without "FinishOnExpire", or when its followed
// object dies.
//
// Randomness is cosmetic only (tavoLocalRandom.h: the Lehmer generator for
// every uniform draw and the sign of a spread, the multiply-with-carry
// generator for start frames, `localRand` for the direction jitter).
// Nothing here reads or writes simulated state, and the simulation never
// reads an emitter.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/world/tavoBaseObject.h"

class CMaterial;
class CModelInstance;
struct ModelNode;

// Emitter flag bits game code sets or reads (tavoParticleDefs.h has all).
enum : uint32_t {
    kEmitterMoveParticles  = kPfxLockParticles,
    kEmitterNoFollowOwner  = kPfxNoFollowOwner,
    kEmitterKeepToGround   = kPfxGroundBounce,
    kEmitterEffectDraw     = kPfxFlatTurned,
};

// The most particles one update of one emitter emits. An effect that asks
// for more (a period of 0 over thousands of slots, a counted burst larger
// than this) gets the rest in the following updates; its overdue time is
// dropped, as when every slot is taken.
constexpr uint32_t kParticleEmitsPerUpdate = 1024;

constexpr uint32_t kParticleAlive     = 0x1u;
constexpr uint16_t kTrailSlotNone     = 0x8000u;
constexpr int      kParticleDrawView  = 6;

struct Particle {
    Vec3     pos      = {0.0f, 0.0f, 0.0f};
    Vec3     vel      = {0.0f, 0.0f, 0.0f};
    float    lifespan = 0.0f;
    float    lifeLeft = 0.0f;
    float    sizeX    = 0.0f;
    float    growthX  = 0.0f;
    float    rotation = 0.0f;     // radians
    float    spin     = 0.0f;     // radians per second; a trail's texture coordinate
    float    sizeY    = 0.0f;
    float    growthY  = 0.0f;
    uint32_t color    = 0;        // red in the high byte, alpha in the low
    uint32_t state    = 0;        // bit 0 alive; bits 24-31 the start frame
    float    groundZ  = 0.0f;

    bool     Alive() const        { return (state & kParticleAlive) != 0; }
    uint32_t StartFrame() const   { return state >> 24; }
};

class CParticleEmitter : public CBaseObject {
public:
    const CParticleEmitterDef* def = nullptr;
    uint32_t      liveCount        = 0;
    Vec3          emissionDir      = {0.0f, 0.0f, 0.0f};
    Vec3          position         = {0.0f, 0.0f, -10.0f};
    uint32_t      highWater        = 0;
    float         emitTimer        = 0.0f;
    float         age              = 0.0f;
    float         lifespanLeft     = 0.0f;
    int32_t       emitCountLeft    = 0;
    uint32_t      flags            = 0;
    float         lifespanTotal    = 0.0f;
    uint32_t      color            = 0xFFFFFFFFu;
    std::vector<Particle> particles;                 // capacity entries, never reallocated
    uint32_t      capacity         = 0;
    CMaterial*    material         = nullptr;
    uint16_t      ringIndex        = 0;
    float         startDelay       = 0.0f;
    float         ringRadius       = 0.0f;
    CBaseObject*  owner            = nullptr;        // followed and notified; null when free-standing
    ModelNode*    node             = nullptr;        // node of the owner's model instance
    Vec3          nodeOffset       = {0.0f, 0.0f, 0.0f};
    float         cameraOffsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // right, forward, up, push-away
    Matrix4       localFrame       = matIdentity();
    Matrix4       spawnFrame       = matIdentity();
    int32_t       trailRamp        = 0;
    float         sizeXBase        = 0.0f;
    float         sizeYBase        = 0.0f;
    Matrix4       drawTransform    = matIdentity();
    std::vector<uint16_t> drawIndices;
    uint32_t      lastVisibleFrame = 0;
    CBaseObject*  followObject     = nullptr;
    Vec3          trailLastPos     = {0.0f, 0.0f, 0.0f};
    uint16_t      trailSlots[4]    = {kTrailSlotNone, kTrailSlotNone, kTrailSlotNone, kTrailSlotNone};
    float         trailTexV        = 0.0f;
    const float*  groundHeight     = nullptr;
    bool          paused           = false;
    bool          finishing        = false;
    bool          killNow          = false;
    bool          hasEmissionDir   = false;
    bool          nodeWorldSpace   = false;
    bool          hasLocalFrame    = false;
    bool          trailStarted     = false;
    CModelInstance* nodeInstance   = nullptr;        // the instance node belongs to; watched

                  CParticleEmitter();
                  ~CParticleEmitter() override;
    const char*   GetTypeName() const override       { return "_ParticleEmitter_"; }

    void          ApplyDefinition(const CParticleEmitterDef* definition);

    void          SetOwner(CBaseObject* newOwner);
    void          SetNode(ModelNode* newNode, CModelInstance* instance, const Vec3& offset);
    void          SetPosition(const Vec3& point)     { position = point; }
    bool          SetOffset(const Vec3& dir);
    void          SetEnabled(bool suspend);
    void          ScaleSize(float sx, float sy);
    void          TranslateParticles(const Vec3& d);
    void          TranslateParticlesByAge(const Vec3& d, float k);
    void          SetSpawnFrame(const Matrix4& m);
    void          SetFollowObject(CBaseObject* object);
    void          SetGroundHeightSource(const float* z)   { groundHeight = z; }
    void          SetLifespan(float seconds);        // both lifetime values
    void          MoveTo(const Vec3& p);             // the list setters' move (flag 0x200 rule)

    bool          Update(float dt);                  // false: delete now
    void          Emit(float dt);
    void          Integrate(float dt);
    bool          IsVisible();
    bool          ShouldStay() const;                // the per-frame stay test after a true update
    Matrix4       ComputeFrame(bool store);

private:
    static void   OnWatchedReleased(CLinkSet* subscriber, void* object);
    void          Watch(CBaseObject* object);
    void          Unwatch(CBaseObject* object);
};

using CEmitterList = std::vector<CParticleEmitter*>;

// Creation: null when no records were loaded, for hash 0, while the session
// is being moved or sized or skips frames (session flags 0x04, 0x20), or
// when no record has the name. The caller does not own the emitter.
CParticleEmitter* createParticleEmitter(uint32_t nameHash);
CParticleEmitter* createParticleEmitterByName(const char* name);   // also null below 2 characters

void killParticleEmitter(CParticleEmitter* e);     // null-safe; deleted at the next update
void stopParticleEmitter(CParticleEmitter* e);     // null-safe; finishes

// Operations on an emitter list; null entries are skipped.
void enableParticleEmitters(CEmitterList& list, bool on);
void setParticleEmittersPos(CEmitterList& list, const Vec3& position);
void setParticleEmittersPosStepped(CEmitterList& list, const Vec3& start, const Vec3& step);
void setParticleEmittersFlags(CEmitterList& list, uint32_t bits);
void setParticleEmittersOffset(CEmitterList& list, const Vec3& direction);
void setParticleEmittersColor(CEmitterList& list, uint32_t color);
void stopParticleEmitters(CEmitterList& list);     // each finishes; the list is emptied
void finishParticleEmitters(CEmitterList& list);   // each is killed; the list is emptied

// The system.
void updateParticleEmitters(float dt);             // once per rendered frame, not paused
void drawPausedParticleEmitters();                 // instead, while paused
void clearParticleEmitters();                      // level clear: every emitter deleted
const std::vector<CParticleEmitter*>& liveParticleEmitters();

// Presentation switch (settings, tests): while off no emitter is created.
void setParticlesEnabled(bool on);
bool particlesEnabled();
