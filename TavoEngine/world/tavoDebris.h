#pragma once
// Debris: short-lived physics objects.
//
// `CPhysObjSimple` is the light placed object that destruction effects
// (tavoDestructionEffect.h) throw: one model with one material and a scale,
// rigid bodies, and a lifetime after which it destroys itself. It derives
// from `CPhysObj` (tavoPhysObj.h), not from `CWorldObject`. The effect that
// makes a piece fills the fields marked (creator) after construction; until
// then they are 0 (no decals, no sinking, no reclaim time).
//
// Life of a piece. It joins the update list of its world at construction
// (the secondary one for a cosmetic piece, leaving the early-update list)
// and is drawn from its second frame on: the first `Render` after
// construction draws nothing, so a piece is never seen at the place it was
// made before physics has moved it once. Every update (after the placed
// object's own: animation scripts, state controller) takes dt off the
// lifetime; the update at which it reaches 0 kills the piece and queues it
// for the deferred deletion (tavoBaseObject.h), which deletes it three
// ticks later. Over the last `sinkTime` seconds of its life the piece is
// drawn lowered, down to `sinkDistance` at the end.
//
// Rest decal. With a rest decal type, a piece that has moved slower than
// 0.3 units a second (its first body's speed) for 0.8 seconds lays one decal
// at its position; moving faster again allows one more once it rests again.
//
// Contacts. The constructor sets both contact switches of the object
// (kObjNoPersistContact | kObjNoContact, 0x18000000), and the game's contact
// callbacks skip every pair in which one object has them (tavoPhysContacts.h),
// so debris receives no contact calls at all: `OnContactBegin` below is
// never reached, and the terrain-decal fields and the die-on-terrain-contact
// switch, which the creator fills from the effect's tags, have no effect.
// The match relies on this as it is (every client skips the same calls);
// the override is kept for the day the switches are lifted.
//
// Reclaim. A simulated piece made with a reclaim value above 0 is listed in
// the reclaimable list (one for the program, in creation order) until it is
// deleted; the player's craft and the units walk the list and harvest the
// pieces with `StepReclaim` every step, each harvester with its own carry.
// Reclaim runs on every fourth step only; each of those steps uses up
// b = (1/60) * 4 * (rate / 35) of the piece's reclaim time. While time is
// left, the reclaimed total grows by b / duration * value * 0.75 and that
// increase (at least 1.0) is added to the carry, which is paid out in
// amounts of 100 once it is above 100. When the time runs out the piece
// pays what is left of its value (at least 1.0) plus the carry, empties the
// carry, is finished, and starts sinking at once. Cosmetic pieces are never
// reclaimable (their reclaim value becomes 0).
//
// Determinism. Lifetime, sinking and reclaim are simulation for simulated
// pieces; cosmetic pieces live in the secondary world and its lists, which
// the sync checksum never reads. The rest decal and the "ReclaimDots" effect
// are only seen and draw nothing from the lockstep generator.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoPhysObj.h"

class CModel;
class CModelInstance;
class CMaterial;

constexpr uint32_t kDebrisContactSwitches = kObjNoPersistContact | kObjNoContact;   // 0x18000000
constexpr float    kRestSpeedSquared      = 0.09f;   // slower than 0.3 units a second
constexpr float    kRestDecalDelay        = 0.8f;    // seconds at rest before the decal
constexpr float    kReclaimPayout         = 100.0f;  // carry paid out in amounts of this
constexpr float    kTerrainDecalMinSpeed  = 1.5f;

// What one harvesting step gave.
struct ReclaimStep {
    float amount   = 0.0f;
    bool  finished = false;
};

class CPhysObjSimple : public CPhysObj {
public:
    // Fields, in order (after the placed object's).
    Vec3            scale;                        // the construction scale on all three axes
    float           lifetime;                     // seconds left
    CModel*         model               = nullptr;
    CModelInstance* modelInstance       = nullptr;   // owned; only for a model with a skeleton
    Vec3            secondScale         = {1.0f, 1.0f, 1.0f};   // times scale when drawing
    CMaterial*      material            = nullptr;   // (creator); nothing is drawn without it
    int32_t         terrainDecalChance  = 0;         // (creator) percent
    uint32_t        terrainDecalType    = 0;         // (creator) name hash
    uint32_t        restDecalType       = 0;         // (creator) name hash, 0 = none
    float           restTimer           = 0.0f;
    float           sinkTime            = 0.0f;      // (creator)
    float           sinkDistance        = 0.0f;      // (creator)
    float           currentSink         = 0.0f;
    int32_t         drawCounter         = -1;
    float           reclaimValue;
    float           reclaimed           = 0.0f;
    float           reclaimTimeLeft     = 0.0f;      // (creator)
    float           reclaimDuration     = 0.0f;      // (creator)
    bool            restDecalSpawned    = false;
    bool            dieOnTerrainContact = false;     // (creator)
    bool            reclaimFinished     = false;

                    CPhysObjSimple(float scale, float lifetime, bool secondary, float reclaimValue);
                    ~CPhysObjSimple() override;

    // The model (from its cache) and, for a model with a skeleton, a new
    // instance without owner; the old instance is deleted.
    using CPhysObj::SetModel;
    void            SetModel(CModel* newModel);

    ReclaimStep     StepReclaim(float rate, float* carry);

    // Placed-object slots overridden here.
    int             GetKind() const override                  { return 1; }
    const char*     GetTypeName() const override              { return "PhysObj_Simple"; }
    bool            Render(const Matrix4* transform) override;
    bool            OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody,
                                   const PhysContactRecord* contact) override;
    float           GetBoundingRadius() override;             // the model's radius, 3 without one
    float           GetAimHeight() override                   { return 0.5f; }
    void            Update(float dt) override;
    // Slot 62 of this class.
    virtual bool    HasLifetime() const                       { return true; }
};

// The reclaimable pieces, in creation order (not owning).
const std::vector<CPhysObjSimple*>& reclaimableObjects();

// A live particle emitter made from the "ParticleEmitter" record of that
// name (none for a name shorter than 2 characters, or while the session
// draws nothing or skips frames). The particle system owns it; whoever
// attaches it stops it, never deletes it.
class CParticleEmitter;
CParticleEmitter* createDebrisEmitter(const std::string& name);
