#pragma once
// Projectiles: every weapon shot that flies through the world as a physics
// object (unit shells and missiles, the craft's rockets, mini rockets and
// bombs, artillery shells, the spent booster pods a craft throws off).
//
// A projectile is a world object built without a record, with one
// trigger-shaped body that its spawner (shotSpawners.h) creates after the
// constructor. It moves under physics with the velocities its update sets,
// strikes whatever its body touches, deals direct damage (and, through its
// impact effects, a blast), shows the impact or expiry effects of its entry
// of the projectile effect table, and destroys itself. `CProjectileMissile`
// steers: it can lob up first, home on a target, search for one, and can
// itself be shot down.
//
// Pools and lists. Simulated projectiles are members of `projectilePool`
// (128, growing by 128), local-only ones of `localProjectilePool` (32, by
// 32); both keep each member's slot in its `poolHandle`. Removing a member
// moves the last one into its slot, so the pool order changes on removal;
// the sync checksum hashes the simulated pool in that order, which is the
// same on every client because every client creates and removes the same
// projectiles in the same ticks. `missileList` holds every live missile in
// construction order and keeps that order when one leaves.
//
// Lockstep. A simulated projectile draws every random number (steering
// jitter, dodge rolls, the side of a hit on a craft) from the lockstep
// generator. A local-only projectile (the booster pod) lives in the
// secondary physics world, draws from the local generator, is left out of
// the checksum and never deals damage: a trigger of the secondary world
// still reaches the contact callbacks, so the hit handling itself checks it.
//
// Hits arrive through `OnContactBegin` during the physics step, in the order
// the physics library reports them. Damage, stats and state changes act at
// once; bodies, spawns and removals requested from there are deferred past
// the step by the physics layer (destruction is the engine's deferred
// deletion).
//
// Pointers to other objects (`shooter`, a missile's `target`) follow the
// pointee's release: when it is deleted they become null and the projectile
// goes on without it.
//
// Main thread only, inside the game tick.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHandlePool.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoObjectRef.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/units/projEffects.h"

class CMaterial;
class CPlayer;

// The kind of a shot (`shotKind`), handed to every TakeDamage it causes.
enum EDamageKind : int {
    kDamageKindNone          = 0,
    kDamageKindUnitMissile   = 1,
    kDamageKindUnitRocket    = 2,
    kDamageKindUnitArtillery = 3,
    kDamageKindMissile       = 4,
    kDamageKindMissileA2A    = 5,
    kDamageKindRocket        = 6,
    kDamageKindBomb          = 7,
    kDamageKindUnitBomb      = 8,
    kDamageKindQuorvelShot   = 9,
    kDamageKindPowerSword    = 11,
    kDamageKindBomberMelee   = 12,
    kDamageKindMine          = 13,
    kDamageKindKama          = 14,
    kDamageKindSelfDestruct  = 15,
    kDamageKindEMP           = 16,
};

constexpr float kMissileRetargetSeconds = 0.06f;   // between searches for a target
constexpr float kMissileLockRangeSq     = 200.0f;  // squared reach of that search
constexpr float kMissileSteerBlend      = 0.3f;    // of the desired direction per tick
constexpr float kArtilleryGravity       = 70.0f;
constexpr float kBombDropPerSecond      = 24.0f;
constexpr float kGroundHugHeight        = 0.3f;
constexpr float kFortReducedMult        = 0.3f;

class CProjectile : public CWorldObject {
public:
    // Fields, in order (after the world object's). The drawn model is the
    // world object's `model`; `material` is its one material.
    float                   hitSideMin        = 0.0f;
    float                   hitSideMax        = 0.0f;
    Vec3                    startPos          = {0.0f, 0.0f, 0.0f};
    Vec3                    acceleration      = {0.0f, 0.0f, 0.0f};   // artillery shells
    CPlayer*                ownerPlayer       = nullptr;              // credited; not owned; may be null
    float                   life              = 0.0f;                 // seconds left
    int                     effectIndex       = kProjEffectDefault;   // projEffects.h
    float                   damage            = 10.0f;
    CMaterial*              material          = nullptr;
    uint32_t                decalType         = 0;                    // name hash; 0: none
    float                   shakeRadius       = 0.0f;
    float                   shakeMagnitude    = 0.0f;
    float                   shakeDuration     = 0.0f;                 // 0: no shake
    CObjectRef<CPhysObj>    shooter;                                  // null once deleted
    float                   fullDamageSpeed   = 5.0f;
    float                   slowDamageLoss    = 0.0f;                 // of the damage at speed 0
    float                   flyingCraftMult   = 1.0f;
    int                     teamID            = -1;                   // owning player slot
    int                     alliedTeamID      = -1;                   // the owner's side
    float                   splashDamage      = 0.0f;                 // 0: no blast
    float                   splashRadius      = 0.0f;                 // inner radius 0.2 x this
    float                   spinAngle         = 0.0f;                 // degrees about the flight direction
    float                   dodgeable         = 0.0f;
    float                   dodgeRolls[4]     = {0.0f, 0.0f, 0.0f, 0.0f};
    int                     shotKind          = kDamageKindNone;      // EDamageKind
    uint16_t                poolHandle        = kHandleNone;
    uint8_t                 decalOnGround     = 0;
    uint8_t                 fortReduced       = 0;
    uint8_t                 canDamageFort     = 1;
    uint8_t                 aaOnly            = 0;                    // among units only fliers

    // particles may be null (none).
                            CProjectile(float lifeSeconds, CPlayer* owner, const std::vector<std::string>* particles,
                                        const Vec3& position, bool localOnly);
                            ~CProjectile() override;

    // Slots overridden.
    const char*             GetTypeName() const override       { return "projectile"; }                 //  4
    void                    GetDisplayName(char* buffer, int size) const override;                       //  5
    int                     GetTeam() override                 { return teamID; }                       // 16
    int                     GetAlliedTeam() override           { return alliedTeamID; }                 // 17
    bool                    IsProjectile() override            { return true; }                         // 24
    bool                    Render(const Matrix4* transform) override;                                   // 26
    bool                    OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody,
                                           const PhysContactRecord* contact) override;                   // 27
    bool                    OnContact(CPhysObj* other, const PhysBodyExtra* otherBody,
                                      const PhysContactRecord* contact, uint32_t flags) override;        // 28
    void                    Update(float dt) override;                                                   // 45
    bool                    Reserved50() override              { return false; }                        // 50

    bool                    IsLocalOnly() const                { return IsSecondary(); }
    void                    SetShooter(CPhysObj* object);
    // Sets `dodgeable`; above 0 draws the four dodge rolls in [0, 1).
    void                    SetDodgeable(float value);
    // Creates the named emitters (by name, or hashes[first..first+count)),
    // owned by this projectile, at the position, attached to it.
    void                    AttachEmittersByName(const std::vector<std::string>& names, const Vec3& position);
    void                    AttachEmittersByHash(const std::vector<uint32_t>& hashes, int first, int count,
                                                 const Vec3& position);
    // The name kill and damage reports use: "<team>.<shooter type>", or
    // "<team>.<shot kind>" without a shooter; always terminated.
    void                    WriteReportName(char* buffer, int size) const;

    // The hit rules with the struck shape's damage multiplier; the contact
    // callbacks end here. False always (the other object is offered the
    // contact too).
    bool                    HandleHit(CPhysObj* other, float shapeMult);

    // ---- Impact and expiry effects (filled by the projectile effects) ----
    // The struck object's kind decides the sound; the blast of
    // `splashDamage` goes off here for simulated projectiles.
    void                    ImpactEffects(const Vec3& at, int struckKind);
    // The effects of a projectile whose life ran out.
    void                    Terminate(const Vec3& at);
    // Degrees per second the drawn model turns about its flight direction.
    float                   SpinRate() const;
    // ---- end of the projectile effects' block ----
};

class CProjectileMissile : public CProjectile {
public:
    // Fields, in order (after the projectile's).
    CObjectRef<CPhysObj>     target;                                  // null once deleted
    float                    missileSpeed      = 25.0f;               // straight up when the lob ends
    int                      wiggle            = 1500;                // jitter in 1/1024 per component
    float                    lobTime           = 0.0f;                // 0: no lob phase
    float                    lobHeight         = 5.0f;
    float                    lobElapsed        = 0.0f;
    float                    retargetTimer     = 0.0f;                // 0: never search
    std::vector<std::string> trailParticles;                          // attached when the lob ends
    uint8_t                  interceptable     = 1;

                             CProjectileMissile(float lifeSeconds, CPlayer* owner,
                                                const std::vector<std::string>* particles, const Vec3& position,
                                                bool localOnly);
                             ~CProjectileMissile() override;

    const char*              GetTypeName() const override      { return "projectileMissile"; }           //  4
    void                     Update(float dt) override;                                                  // 45
    // Shot down: ends with effect 17 (a player's shot) or 18 (anything
    // else) at the next update; the amount does not matter. True.
    bool                     TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                                        CPhysObj* source, CPhysObj* secondSource) override;              // 51

    bool                     IsInterceptable() const           { return interceptable != 0; }
    void                     SetTarget(CPhysObj* object);
    void                     Steer(float dt);
    void                     FlyStraight(float dt);
    // The nearest enemy ground unit within reach that is not a mine; null
    // when none.
    CPhysObj*                FindNearestEnemyUnit();
};

extern CHandlePool                      projectilePool;        // simulated projectiles
extern CHandlePool                      localProjectilePool;   // local-only ones
extern std::vector<CProjectileMissile*> missileList;           // live missiles, construction order

// Position p of the simulated pool, in pool order; null out of range.
CProjectile* projectileAt(int index);
int          projectileCount();
