#pragma once
// Units: the placed object of every unit.
//
// `CUnit` is the world object (kind 4) of infantry, vehicles, turrets,
// money makers, mines, traps, creeps, guardians, fliers and the
// environmental objects whose "WorldObject" record has `SpecialType`
// "Unit". The object factory (objectFactory.h) builds it from the record, a
// start position and the spawn's configuration lines, builds its bodies and
// then calls `PostInit`. It carries the tuning values of its record (the
// fields below keep the record's key names), its unit type (`typeInfo`,
// unitTypeInfo.h), its owner (`TeamID`, a player slot 0..7) and side
// (`alliedTeamID`), its order, waypoints, target and carry state, and two
// callbacks chosen at construction by its kind: one runs every update, one
// draws it.
//
// Record keys. Every key has two defaults: the one the data's
// "WorldObject" template gives every record and the one the constructor
// leaves for a record without the key (a field below starts with the
// latter). Keys the server may tune are read through the game-data
// overrides of table 3 (tavoGameData.h): an override of the unit's own
// record, then one of its variant record ("VariantOf"), then the record's
// value. "Key x KeyMod" keys are multiplied by their factor key.
//
// Lists (unitLists.h). A unit is in the lists of its owner slot from its
// construction until its destruction; an owner change moves it. Fliers are
// in the flier lists, every other unit in the ground lists; mines are in
// the mine lists too.
//
// Pointers to other objects (`target`, `linkTarget`, `supplyTarget`,
// `heldUnit`, `kamikazeTarget`, `mount`, `supportedOutpost`) are followed
// through the pointee's destroy notifier (`CUnitWatch`): when the pointee
// is deleted the field becomes null (and `linkTarget` gives its death
// notice), so no unit reads a deleted object; letting go unsubscribes.
//
// Shared definitions. The values every unit of one record shares
// (`CUnitSharedDef`) are built the first time a unit of that record is
// built and dropped together when a map is cleared (`freeAllSharedDefs`);
// units never outlive a map.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoLinkSet.h"
#include "TavoEngine/world/tavoWorldObject.h"

class CAnimation;
class CConsoleArgs;
class COutpost;
class CParticleEmitter;
class CRecord;
class CUnit;
struct CUnitTypeInfo;
class CVarnTitan;
struct ModelNode;

constexpr int kUnitKind = 4;

// Bits of `unitFlags`. A bit read from a boolean record key holds its
// value; the constructor starts from kUnitFlagsBuiltIn.
constexpr uint32_t kUnitFlagCore                 = 0x00000001u;   // CTF core (ability CTFCore)
constexpr uint32_t kUnitFlagMissileTarget        = 0x00000002u;   // the target is engaged with missiles
constexpr uint32_t kUnitFlagScanResult           = 0x00000004u;   // the scan's second result, handed to the shot
constexpr uint32_t kUnitFlagMustMoveInFacing     = 0x00000008u;   // "MustMoveInFacingDirection"
constexpr uint32_t kUnitFlagAlignToTerrain       = 0x00000010u;   // "AlignToTerrainNormal"
constexpr uint32_t kUnitFlagMine                 = 0x00000020u;   // type category Mine
constexpr uint32_t kUnitFlagCarried              = 0x00000040u;   // picked up by a craft or stacked on a unit
constexpr uint32_t kUnitFlagCanAimToward         = 0x00000080u;   // "CanAimToward"
constexpr uint32_t kUnitFlagCanHitAir            = 0x00000100u;   // "CanHitAir"
constexpr uint32_t kUnitFlagCanHitGround         = 0x00000200u;   // "CanHitGround"
constexpr uint32_t kUnitFlagCanHitAny            = 0x00000400u;   // "CanHitQuorvelAnyForm"
constexpr uint32_t kUnitFlagMissiles             = 0x00000800u;   // "HasMissiles"
constexpr uint32_t kUnitFlagAimForMissiles       = 0x00001000u;   // "NeedToAimToFireMissiles"
constexpr uint32_t kUnitFlagRegularShot          = 0x00002000u;   // "HasRegularShot"
constexpr uint32_t kUnitFlagGuardPointSet        = 0x00004000u;   // `guardPoint` recorded
constexpr uint32_t kUnitFlagReturningToGuard     = 0x00008000u;
constexpr uint32_t kUnitFlagPatrolRouteChosen    = 0x00010000u;
constexpr uint32_t kUnitFlagPickedThisTick       = 0x00020000u;   // picked as a target by a scan this tick
constexpr uint32_t kUnitFlagCanBePaniced         = 0x00040000u;   // "CanBePaniced"
constexpr uint32_t kUnitFlagPanicking            = 0x00080000u;
constexpr uint32_t kUnitFlagWasCarried           = 0x00100000u;   // has been carried by a craft
constexpr uint32_t kUnitFlagOnPath               = 0x00200000u;   // moving along a navigation path
constexpr uint32_t kUnitFlagAttackStance         = 0x00400000u;
constexpr uint32_t kUnitFlagMissileHoming        = 0x00800000u;   // "MissileIsHoming"
constexpr uint32_t kUnitFlagMissileCanDmgFort    = 0x01000000u;   // "MissileCanDmgFort"
constexpr uint32_t kUnitFlagFireLocked           = 0x02000000u;   // after sustained fire
constexpr uint32_t kUnitFlagOnSupport            = 0x04000000u;   // standing on supporting ground
constexpr uint32_t kUnitFlagSlowedByOutpost      = 0x08000000u;
constexpr uint32_t kUnitFlagCharging             = 0x10000000u;   // kamikaze run
constexpr uint32_t kUnitFlagCoreAtHome           = 0x20000000u;
constexpr uint32_t kUnitFlagKilled               = 0x40000000u;   // `Kill` was called
constexpr uint32_t kUnitFlagGuardian             = 0x80000000u;   // `GuardianPower` is not None
constexpr uint32_t kUnitFlagsBuiltIn             = 0x05801290u;
// Units with any of these bits are skipped by every ally, enemy, link and
// supply search.
constexpr uint32_t kUnitUnavailableMask          = kUnitFlagKilled | kUnitFlagGuardian | kUnitFlagCarried;

// Bits of `unitFlags2`.
constexpr uint32_t kUnitFlag2ShotCanDmgFort      = 0x1u;          // "ShotCanDmgFort"
constexpr uint32_t kUnitFlag2Steamroller         = 0x2u;          // `Name` is "Steamroller" (any case)

// The state-controller data keys a unit reads at construction: an integer
// for the unit ("stateValue") and the name hash of a node it aims with
// ("boneStateAim").
constexpr uint32_t kUnitStateValueKey   = 0x80D82EBBu;
constexpr uint32_t kUnitBoneStateAimKey = 0x9C43F4A7u;
// Names the state controllers give those keys.
constexpr const char* kUnitStateValueName   = "stateValue_abu3xv3u";
constexpr const char* kUnitBoneStateAimName = "boneStateAim_aay3bcqz";

// The base object's flag of a creep (set while it is listed).
constexpr uint32_t kObjCreep = 0x800u;
// The base object's flag of a mine that went off or was crushed: it is no
// longer picked up.
constexpr uint32_t kObjMineSpent = 0x00200000u;

// Patrol waypoints a unit keeps at most.
constexpr int kUnitMaxWaypoints = 12;

// Sides: 0 and 1; a unit whose owner is not known yet has side 2.
constexpr int kUnitNoSide = 2;

// "UnitSpecial" kind of a sweeping radar (it sees only inside its arc).
constexpr int kUnitSpecialSweep = 2;

// Latch modes (`latchMode`).
constexpr int kUnitLatchFree     = 0;
constexpr int kUnitLatchOther    = 1;   // on a pad of another side
constexpr int kUnitLatchPad      = 2;   // on a pad of its side, at the pad's point

// Unit orders (`order`).
enum EUnitOrder : int {
    kOrderCaptureOutpost = 0,
    kOrderPatrolArea     = 1,
    kOrderHoldPosition   = 2,
    kOrderActiveDefense  = 3,
    kOrderAttackEnemy    = 4,
    kOrderLinkUnit       = 5,
};
constexpr int kUnitOrderCount = 6;

// Their names: orderFromName, orderName (unitOrders.h).

// Guardian powers ("GuardianPower").
enum EGuardianPower : int {
    kGuardianPowerNone    = 0,
    kGuardianPowerRadar   = 1,
    kGuardianPowerRepair  = 2,
    kGuardianPowerBlaster = 3,
    kGuardianPowerEnergy  = 4,
};

// Hit zones ("CriticalHitZone", "ProtectedHitZone").
enum EUnitHitZone : int {
    kHitZoneNone  = 0,
    kHitZoneBack  = 1,    // critical
    kHitZoneFront = 1,    // protected
};

// A pointer a unit keeps to another placed object. It subscribes to the
// object's destroy notifier and becomes null when the object is deleted.
// The hook (when given) is told first, while the field still points at the
// dying object: it may compare the pointer and set the field anew. A unit
// gives its destroy notice at the start of its destructor, so a hook may
// still read the dying unit's fields; of other objects only the placed
// object's part is left. Setting another object (or
// null) unsubscribes from the former one.
template <class T>
class CUnitWatch : public CLinkSet {
public:
    using Hook = void (*)(CUnit& owner, CPhysObj* gone);

    CUnitWatch() = default;
    ~CUnitWatch() override { Release(); }

    void        Bind(CUnit* owner, Hook hook) { owner_ = owner; hook_ = hook; }
    CUnitWatch& operator=(T* object)          { Set(object); return *this; }
    void        Set(T* object);
    T*          Get() const                   { return object_; }
    operator T*() const                       { return object_; }
    T*          operator->() const            { return object_; }

private:
    static void Gone(CLinkSet* subscriber, void* object);
    void        Release();

    T*          object_ = nullptr;
    CPhysObj*   base_   = nullptr;     // object_ as the placed object it is
    CUnit*      owner_  = nullptr;
    Hook        hook_   = nullptr;
};

// Decal marks left behind a moving unit, one per tread.
struct CTreadMarkDef {
    uint8_t     enabled      = 0;
    float       spacing      = 0.0f;
    float       distanceLeft = 0.0f;
    float       offsetX      = 0.0f;
    float       offsetY      = 0.0f;
    float       offsetZ      = 0.0f;
    uint32_t    decal        = 0;      // case-folded name hash; 0 for none

    // "name x y spacing"; fewer than four tokens leave it disabled.
    bool        Parse(const char* text);
    // The unit covered `distance` (fractions of its full speed times
    // seconds); lays a decal at the offset through `m` each `spacing`.
    void        Step(float distance, const Matrix4& m);
};

// A skeleton node a unit spins ("ZSpinDefs": node name and speed).
struct CZSpin {
    ModelNode*  node        = nullptr;
    float       angle       = 0.0f;
    float       speed       = 0.0f;
    float       targetSpeed = 0.0f;
};

// What every unit of one "WorldObject" record shares.
struct CUnitSharedDef {
    const CRecord*           record                     = nullptr;
    std::vector<std::string> DestructionEffects;
    std::string              UnitSpawnOnDestroy;
    int32_t                  UnitSpawnOnDestroyChance   = 0;
    int32_t                  UnitSpawnOnDestroyChance2  = 0;
    Vec3                     CameraShakeOnDestroyed     = {0.0f, 0.0f, 0.0f};   // radius, magnitude, time
    uint32_t                 destroyDecal               = 0;   // case-folded name hash
    uint32_t                 destroySound               = 0;   // sound name hash; 0 when no such sound
    float                    ShotDodgeable              = 0.0f;
    float                    ShotDodge                  = 0.0f;
    std::vector<std::string> ShotParticles;
    std::string              ShotModel;
    std::string              ShotMaterial;
    std::vector<std::string> MissileParticles;
    std::string              MissileModel               = "effects/Rocket.amf";
    std::string              MissileMaterial            = "mat_Booster";
    float                    MissileSpawnZOffset        = 0.0f;
    float                    ShotPowerCost              = 0.0f;
    float                    MissilePowerCost           = 0.0f;
    float                    TgtD_Infantry              = 1.0f;
    float                    TgtD_Turrets               = 1.0f;
    float                    TgtD_Outposts              = 1.0f;
    float                    TgtD_OutpostFocused        = 0.5f;
    float                    SalvageValue               = 0.0f;
    float                    SalvageTime                = 1.5f;
    float                    PropScale                  = 1.0f;
    Vec3                     AimVerticalAnimPos         = {0.0f, 0.0f, 0.0f};   // time 0, neutral, time 1
    bool                     ShotIsAAOnly               = false;

    explicit                 CUnitSharedDef(const CRecord* ownRecord);
};

// The shared definition of a record, built and kept on first use.
CUnitSharedDef* unitSharedDefOf(const CRecord* record);
// Drops every shared definition (a map clear).
void            freeAllSharedDefs();
int             unitSharedDefCount();

class CUnit : public CWorldObject {
public:
    using UpdateCallback = void (CUnit::*)(float dt);
    using DrawCallback   = void (CUnit::*)(const Matrix4* m);

    // Fields, in order (after the world object's).
    UpdateCallback          updateCallback              = nullptr;
    DrawCallback            drawCallback                = nullptr;
    CUnitSharedDef*         sharedDef                   = nullptr;
    CUnitWatch<CPhysObj>    target;                                 // the object being engaged
    int32_t                 CriticalHitZone             = kHitZoneNone;
    int32_t                 ProtectedHitZone            = kHitZoneNone;
    int32_t                 alliedTeamID                = kUnitNoSide;
    int32_t                 interestBank                = 0;        // credits banked by a GenerateInterest unit
    int32_t                 lostInfo                    = -1;
    float                   healFraction                = 0.0f;
    float                   Range                       = 5.0f;
    float                   RangeFalloff                = 0.9f;
    float                   RangeBlast                  = 8.0f;
    float                   rangeSq                     = 25.0f;
    float                   MinRange                    = 0.0f;
    float                   VisionRange                 = 14.0f;
    float                   RadarRange                  = 14.0f;
    float                   RadarJamRange               = 0.0f;
    float                   rangeArcCos                 = -1.0f;   // -1 when `RangeArc` >= 180
    float                   RangeArc                    = 360.0f;
    float                   fireCooldown                = 0.0f;
    float                   fireCooldown2               = 0.0f;
    float                   FireDelay                   = 2.0f;
    float                   FireDelayNoPower            = 0.0f;
    float                   FireDelayStasisMult         = 0.5f;
    float                   FireAltDelay                = 0.0f;
    float                   FireAnimSpeed               = 1.0f;
    float                   ShotLifespan                = 5.0f;
    Vec3                    ShotSize                    = {0.0f, 0.0f, 0.0f};
    float                   ShotChanceRoll              = 0.0f;
    float                   ShotSpeed                   = 6.0f;
    float                   ShotLinearDamp              = 0.0f;
    float                   ShotDamageVelocityInfluence = 0.0f;
    float                   MissileSpeed                = 25.0f;
    int32_t                 MissileWiggle               = 1500;
    int32_t                 ShotAimWiggle               = 10;
    float                   ShotAimLeadingEffectiveness = 0.0f;
    int32_t                 NavmeshIndex                = 0;
    int32_t                 navFlags                    = 0;
    int32_t                 navAgent                    = -1;
    float                   MeleeDPS                    = 0.0f;
    float                   KineticDamage               = 0.0f;
    float                   ShotDamage                  = 10.0f;
    float                   OutpostMultDmg              = 1.0f;
    float                   ShotDamageOnAirMult         = 1.0f;
    float                   ShotDamageOnGndMult         = 1.0f;
    float                   FortDamageScalar            = 1.0f;
    float                   MissileDamage               = 20.0f;
    float                   hitPoints                   = 100.0f;
    float                   maxHitPoints                = 100.0f;
    float                   HealRateMod                 = 1.0f;
    float                   damageByPlayer[6]           = {};       // from player slots 0..5
    float                   damageByPlayers             = 0.0f;     // their sum
    int32_t                 ArmorType                   = 0;        // Light, Medium, Heavy, UHeavy
    int32_t                 WeaponType                  = 0;        // Light, Medium, Heavy
    uint32_t                shotFireSound               = 0;        // sound name hashes, 0 for none
    uint32_t                missileFireSound            = 0;
    uint32_t                shotMuzzleFlash             = 0;        // emitter name hashes
    uint32_t                shotFFParticles             = 0;
    CUnit*                  carryNext[2]                = {nullptr, nullptr};   // carry chains: a primary craft's, a second craft's
    ModelNode*              boneAimHorizontal           = nullptr;
    ModelNode*              boneAimVertical             = nullptr;
    ModelNode*              boneStateAim                = nullptr;
    const ModelNode*        boneFirePoint               = nullptr;
    const ModelNode*        boneFirePointAlt            = nullptr;
    ModelNode*              steerWheel1                 = nullptr;
    ModelNode*              steerWheel2                 = nullptr;
    ModelNode*              aimZSpinP                   = nullptr;
    ModelNode*              aimZSpinN                   = nullptr;
    ModelNode*              aimUpSpin                   = nullptr;
    float                   AimZSpinRatio               = 0.0f;
    int32_t                 TeamID                      = 1;        // owning player slot
    float                   aimYaw                      = 0.0f;
    float                   aimPitch                    = 0.0f;
    float                   AimTurnRate                 = 60.0f;
    float                   AimTurnRateVertical         = 0.0f;
    float                   AimUpDefault                = 0.0f;
    float                   UnitTurnRate                = 60.0f;
    float                   Acceleration                = 2.0f;
    float                   Deceleration                = 5.0f;
    float                   MoveSpeed                   = 2.0f;
    float                   wheelPhase                  = 0.0f;
    int32_t                 stasisTick                  = 0;
    float                   AtTargetDistance            = 0.75f;
    float                   speed                       = 0.0f;
    float                   TerrainNormalAdjustmentRate = 0.25f;
    float                   AbductRes                   = 1.0f;
    CAnimation*             MoveAnimation               = nullptr;
    float                   MoveAnimationSpeed          = 1.0f;
    float                   PanicAnimationSpeed         = 1.0f;
    float                   IdleAnimationSpeed          = 1.0f;
    CAnimation*             IdleAnimation               = nullptr;
    CAnimation*             AttackPrepareAnim           = nullptr;
    CAnimation*             AttackRelaxAnim             = nullptr;
    CAnimation*             DeployAnim                  = nullptr;
    CAnimation*             DefendAnim                  = nullptr;
    CAnimation*             PropAnim                    = nullptr;
    CAnimation*             AimVerticalAnim             = nullptr;
    float                   PropAnimSpeed               = 1.0f;
    std::vector<CAnimation*> FireAnimation;                         // forward, left, right, back
    std::vector<CAnimation*> FireAnimationAlt;
    int32_t                 moveState                   = 0;        // ticks a unit just set down is held still
    std::vector<CParticleEmitter*> damageEmitters[3];               // smoke at 60, 30 and 10 per cent health
    std::vector<CParticleEmitter*> abductEmitters;
    uint32_t                damageEmitterNames[3]       = {};       // emitter name hashes
    std::string             Name;                                   // the record's name
    const CUnitTypeInfo*    typeInfo                    = nullptr;
    int32_t                 typeId                      = -1;
    int32_t                 order                       = kOrderHoldPosition;
    int32_t                 orderParam                  = -1;
    float                   DefendLassoRange            = 10.0f;
    float                   idleTime                    = 0.0f;
    float                   PickupIndicatorScale        = 1.0f;
    float                   SupplyRepairRate            = 10.0f;
    float                   MineDisarmRate              = 0.0f;
    float                   mineDisarmFactor            = 1.0f;     // 1 / "MineDisarmResistance"
    float                   disarmProgress              = 0.0f;
    int32_t                 kamikazeTick                = 0;
    int32_t                 groundProbeTick             = 0;
    float                   SupplyDetectRadius          = 20.0f;
    float                   supplyWorkingRadiusSq       = 25.0f;
    float                   SupplyServiceThreshold      = 0.8f;
    uint32_t                supplySourceParticles       = 0;
    float                   SupplySourceParticlesSpawnPeriod = 0.3f;
    float                   supplyParticleTimer         = 0.0f;
    Vec3                    groundNormal                = {0.0f, 0.0f, 1.0f};
    Vec3                    guardPoint                  = {0.0f, 0.0f, 0.0f};
    Vec4                    FiringConfig                = {0.0f, 0.0f, 0.0f, 0.0f};
    float                   wanderTimer                 = 0.0f;
    float                   RotationResetDelay          = 1.0f;
    float                   RotationResetDelayRandom    = 0.5f;
    float                   rotationResetTimer          = 0.0f;
    float                   RotationWanderPeriod        = 0.0f;
    float                   AimWanderSpeed              = 0.4f;
    float                   RotationWanderMaxArc        = 1.0f;
    CUnitWatch<COutpost>    supportedOutpost;                       // whose support point the unit holds
    float                   TargetZOffset               = 1.0f;
    float                   retargetTimer               = 0.0f;
    float                   MissileLifespan             = 6.0f;
    float                   MissileLobFire              = 0.0f;
    float                   MissileLobHeight            = 5.0f;
    uint32_t                dropParticles               = 0;        // emitter name hash
    CTreadMarkDef           treadMarks[2];
    int32_t                 patrolIndex                 = 0;
    int32_t                 waypointIndex               = 0;
    std::vector<Vec3>       waypoints;                              // at most 12
    CAnimation*             PanicAnimation              = nullptr;
    float                   MovePanicSpeed              = 4.0f;
    float                   panicRadiusSq               = 100.0f;
    float                   PanicCooldownTimer          = 2.0f;
    float                   PanicDuration               = 3.0f;
    float                   panicTimer                  = 0.0f;
    float                   HPModTransportWeight        = 0.0f;
    float                   CarryWeightMod              = 1.0f;
    CUnitWatch<CUnit>       linkTarget;                             // unit this unit is linked to
    CUnitWatch<CPhysObj>    supplyTarget;                           // unit, mine or wreck a supply unit works on
    CUnitWatch<CUnit>       heldUnit;                               // held by a HoldTrap
    CUnitWatch<CUnit>       kamikazeTarget;
    float                   carryValue                  = 3.402823466e38f;
    float                   pickupRingFade              = 0.0f;     // presentation only, 0..1
    int32_t                 pickupHoverTick             = 0;
    int32_t                 heldTick                    = 0;
    int32_t                 spawnTick                   = 0;
    int32_t                 abductTick                  = 0;
    int32_t                 healTick                    = 0;
    float                   ThreePointTurn              = 0.0f;
    int32_t                 turnState                   = 0;
    float                   turnTimer                   = 0.0f;
    float                   MoveWhileTurningMaxAngle    = 360.0f;
    float                   SteerWheelAngConv           = 0.3f;
    float                   steerAngle                  = 0.0f;
    float                   linkRingTimer               = 0.0f;     // presentation only, seconds
    int32_t                 firstAttacker               = -1;
    float                   firstAttackerTimer          = 0.0f;
    float                   firstAttackerHold           = 0.0f;
    Vec3                    SelectionSphere             = {0.0f, 0.0f, 0.0f};
    uint32_t                counterSymbol               = 0;        // symbol name hash counted at death
    int32_t                 altFireToggle               = 0;
    int32_t                 shieldHits                  = 0;
    float                   shieldRecharge              = 0.0f;
    int32_t                 lastScanTick                = 0;
    int32_t                 waitTick                    = 0;
    float                   aimYawSmoothed              = 0.0f;
    float                   aimYawOffset                = 0.0f;
    std::vector<CZSpin>     zSpins;
    float                   SustainFireTime             = 1000.0f;
    float                   sustainLoad                 = 0.0f;
    float                   ReloadTime                  = 0.0f;
    int32_t                 ShotProjEffects             = 1;
    int32_t                 MissileProjEffects          = 8;
    CUnitWatch<CPhysObj>    mount;                                  // the object the unit is drawn relative to
    const ModelNode*        mountNode                   = nullptr;
    float                   mountTime                   = 0.0f;
    int16_t                 captureOutpostId            = 0;
    float                   fortDamageDealt             = 0.0f;
    float                   abductProgress              = 0.0f;
    int32_t                 lastDamageTick              = 0;
    float                   damageTaken                 = 0.0f;
    float                   PowerGen                    = 0.0f;
    float                   powerSpent                  = 0.0f;     // power its shots and missiles took
    int32_t                 UnitSpecial                 = 0;        // EUnitSpecial
    int32_t                 GuardianPower               = kGuardianPowerNone;
    Vec3                    guardianPos                 = {0.0f, 0.0f, 0.0f};
    int32_t                 DmgPassThroughChance        = 10;
    float                   GuardianEnergyDrain         = 0.0f;
    uint8_t                 guardianState               = 0;
    float                   guardianTimer               = 0.0f;
    CUnit*                  links[2]                    = {nullptr, nullptr};   // SlowTrap partners, kept mutual
    std::vector<CUnit*>     stackedUnits;                           // carried on this unit
    Vec3                    beamFrom                    = {0.0f, 0.0f, 0.0f};
    Vec3                    beamTo                      = {0.0f, 0.0f, 0.0f};
    int16_t                 beamFrames                  = 0;
    uint8_t                 flierState                  = 0;
    int16_t                 abductTargetId              = 0;
    float                   reclaimState                = 0.0f;
    int32_t                 latchPadKind                = -1;       // -1 when free
    Matrix4                 localMatrix;
    uint32_t                unitFlags                   = kUnitFlagsBuiltIn;
    uint32_t                unitFlags2                  = kUnitFlag2ShotCanDmgFort;
    int32_t                 stateValue                  = 0;
    uint8_t                 latchMode                   = kUnitLatchFree;
    uint8_t                 lastCarrier                 = 255;
    uint8_t                 flashFrames                 = 0;
    uint8_t                 beamJitter                  = 0;
    uint8_t                 configByte                  = 0;
    uint8_t                 latchFlag                   = 0;

    // Built by the factory from the record (may be null: every key keeps
    // its built-in default), the start transform and the configuration
    // lines (may be null).
                          CUnit(const CRecord* record, const Matrix4& start,
                                const std::vector<std::string>* configLines,
                                const Vec3& scale = Vec3{1.0f, 1.0f, 1.0f});
                          // A unit of a type and owner slot without a record,
                          // in no list (tests place such units themselves).
                          CUnit(int type, int unitTeam);
                          ~CUnit() override;

    // Slots overridden.
    int                   GetKind() const override         { return kUnitKind; }                     //  3
    void                  RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;   //  7
    void                  Kill() override;                                                           // 12
    int                   GetTeam() override               { return TeamID; }                        // 16
    int                   GetAlliedTeam() override         { return alliedTeamID; }                  // 17
    bool                  Render(const Matrix4* transform) override;                                 // 26
    bool                  OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody,
                                         const PhysContactRecord* contact) override;                 // 27
    bool                  OnContact(CPhysObj* other, const PhysBodyExtra* otherBody,
                                    const PhysContactRecord* contact, uint32_t flags) override;      // 28
    float                 GetAimHeight() override          { return TargetZOffset; }                 // 34
    void                  Update(float dt) override;                                                 // 45
    bool                  TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                                     CPhysObj* source, CPhysObj* secondSource) override;             // 51
    bool                  ApplyConfigCommand(CConsoleArgs* args) override;                           // 53

    // The object, its lists and its owner.
    void                  PostInit();
    void                  SetOwner(int slot, int side);
    void                  ChangeOwner(int slot, int side);
    void                  AddToLists();
    void                  RemoveFromLists();
    // The collision group of its side: "%dTUNC" for infantry and creeps,
    // else "%dTU".
    int                   CollisionGroup() const;
    // Clears `links` on both partners.
    void                  ClearLinks();
    bool                  IsLive() const                   { return !IsDead(); }
    void                  ResetSelectionMarks()            { pickupRingFade = 0.0f; linkRingTimer = 0.0f; }
    void                  SetLocalMatrix(const Matrix4& m);
    // Its type's category (EUnitCategory) and ability (EUnitAbility); -1
    // without a type.
    int                   Category() const;
    int                   Ability() const;

    // Orders and categories.
    bool                  IsInfantry() const;              // category Infantry or Creep
    bool                  IsFlier() const;
    bool                  IsHoldTrap() const;
    bool                  IsSlowTrap() const;
    const char*           OrderName() const;
    void                  SetOrder(int newOrder);
    void                  SetOrderByName(const char* text);
    void                  PlaceForCapture(const Vec3& position);
    void                  PatrolStep();
    COutpost*             ChooseCaptureOutpost(uint16_t currentId, bool reserve);
    bool                  GetOrderTarget(float& yaw);
    static void           OnLinkTargetDestroyed(CUnit& unit, CPhysObj* gone);
    static void           OnTargetDestroyed(CUnit& unit, CPhysObj* gone);

    // Movement (asked for by the order steps).
    void                  MoveTo(const Vec3& point, float radius);
    void                  StopMoving();
    void                  PlayIdleAnimation();
    // Movement on the navigation mesh (unitMovement.cpp). A move lasts as
    // long as an order step asks for it: `MoveTo` sets the moving bit and
    // hands goal and arrival radius to the agent, `StopMoving` clears it
    // and lets the agent drop its path, `HaltNavigation` stops the agent
    // (a craft picking the unit up). The navigation tick calls the agent's
    // path callback (`PathCallback`, forwarding to `PathStep`) for the
    // velocity; the game tick then runs `MovementTick` and
    // `OrientToGround` for every live unit of the ground lists.
    void                  HaltNavigation();
    static void           PathCallback(void* unit, Vec3& velocity, const Vec3* corners, int cornerCount,
                                       float dt);
    void                  PathStep(Vec3& velocity, const Vec3* corners, int cornerCount, float dt);
    void                  MovementTick(float dt);
    void                  OrientToGround();
    // Patrol waypoints: at most kUnitMaxWaypoints, none within 1 of the
    // last; a new one becomes the point the unit heads for.
    bool                  AddWaypoint(const Vec3& point);
    void                  ClearWaypoints();
    // Picked up by (carried true) or set down from a craft.
    void                  SetPickedUp(CVarnTitan* craft, bool carried);
    // The order steps: capture (true when the unit was used up capturing;
    // units that do not capture support outposts instead), attack the
    // nearest enemy fortress, follow the linked unit.
    bool                  CaptureStep();
    void                  SupportStep();
    void                  AttackStep();
    void                  LinkFollowStep();
    // True (the unit stopped and idles) while an order waits after `waitTick`.
    bool                  OrderWaiting();
    // Called from movement: stacking (unitSupply.cpp), the targets
    // (unitEngage.cpp).
    bool                  StackOn(CUnit* carrier);
    void                  SetTarget(CPhysObj* object);
    void                  SetLinkTarget(CUnit* unit);

    // Configuration lines and spawning.
    void                  SpawnOnDestroy(int chance, const Vec3& offset);

    // Special abilities (the capture-the-flag services).
    void                  ReturnCoreHome();
    void                  CreditCounterSymbol();
    void                  SetSideSymbol(const char* symbolName, bool on);

    // Combat values.
    bool                  CriticalZoneHit(const Vec3& attacker, float& damage) const;
    bool                  ProtectedZoneHit(const Vec3& attacker, float& damage) const;
    float                 GetWeaponDamage(bool missile, bool air) const;
    float                 Heal(float factor, float flat, float percent);
    float                 AddHitPoints(float amount);
    void                  AddHitPointsPercent(float percent);
    float                 DisarmTick(float threshold);
    void                  ApplyCoopDifficulty();
    void                  AgeBoost(int age);
    bool                  ShieldRecharge(float dt);
    bool                  StepGuardianCooldown(float dt, bool alternate);
    bool                  IsBlasterGuardianReady() const;
    float                 FireRateFactor(float dt) const;
    float                 StasisFactor() const;
    bool                  AddSustainLoad(float dt);
    bool                  CanPayShotPower(float cost);
    bool                  RollPassThrough() const;
    void                  AddToSyncChecksum(uint32_t& state, bool& parity) const;

    // Behaviour steps and contacts (unitSteps.cpp, unitContacts.cpp): the
    // small steps the per-kind updates, movement, the pads and the craft's
    // carry code call, and the two contact slots.
    //
    // The driller's melee remembers whom it struck this tick: at most seven
    // object ids, forgotten by the driller's update every tick, so an object
    // is struck at most once a tick and an eighth one not at all.
    static constexpr int  kMeleeHitSlots = 7;
    uint16_t              meleeHitIds[kMeleeHitSlots]  = {};
    uint8_t               meleeHitCount                = 0;

    // Pads: a latched unit holds position; a latched infantry unit on a
    // friendly pad asks the nearest outpost for a capture every 128 ticks.
    void                  LatchStep();
    void                  SetPadLatch(int mode, int padKind);
    // True while the unit is carried or still settling after a drop (it does
    // nothing else this tick).
    bool                  SettleStep(float dt);
    // True while the unit is carried along by its mount.
    bool                  FollowMount(float dt);
    void                  UpdateZSpins(float dt);
    // Channel 0's speed for moving or panicking (only when forced or while
    // a stasis hit lasts).
    void                  RefreshMoveAnimSpeed(bool force);
    void                  PanicStep(float dt);
    bool                  EnemyCraftWithin(float distanceSq, bool anyForm) const;
    void                  ClearSpeed()                     { speed = 0.0f; }
    void                  SetUnitFlag(uint32_t mask, bool on);
    // The last stasis hit is less than 240 ticks old.
    bool                  InStasis() const;
    // A dropped unit placed on the ground with its normal: mines arm 120
    // ticks later, slow traps link, mines below are crushed.
    void                  SetDown(const Vec3& normal);
    void                  CrushMinesBelow();
    void                  ShowDropEffect(const CPhysObj* craft, const Vec3& point);
    // Whether a craft may pick the unit up.
    bool                  IsSelectable() const;
    // The unit a hold trap holds (null: none).
    void                  SetHeldUnit(CUnit* unit);
    // Mines, hold traps and slow traps touched (or set down on): true when
    // the mine went off or was crushed.
    bool                  MineContact(CPhysObj* other, bool setDown);

    // Targeting and engagement (unitEngage.cpp). A fighting unit scans for a
    // target at most every 45 ticks while it has none (`lastScanTick`),
    // drops a target that went inactive, was picked up, left its range or
    // its arc, and fires when aimed, cooled down and not locked by sustained
    // fire (`sustainLoad` grows while it engages and drains at
    // `SustainFireTime` / `ReloadTime` per second otherwise; a `ReloadTime`
    // of 0 or below never locks). The craft of the player that hit it first
    // is fought at any range. `Fire` answers false when the owner cannot
    // pay the shot's power.
    void                  Engage(float dt, bool mayScan);
    void                  EngageMissiles(float dt);
    void                  HoldScan(float dt);
    bool                  Fire(const ModelNode* firePoint, const Vec3& direction);
    // The retarget timer of default units, turrets and the Aegis: every 2 s
    // the target is dropped and the next engage step scans at once.
    void                  RetargetStep(float dt);

    // Damage and destruction.
    bool                  EnvironmentalDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                                              CPhysObj* source, CPhysObj* secondSource);
    void                  DestroyWithEffects();
    void                  DetonateMine();
    void                  DestroyCrushed();
    void                  DetonateKamikaze();
    void                  DropStackedUnits();
    void                  RemoveFromPlay();

    // Per-kind behaviours (unitBehaviors.cpp): the damage smoke lists wanted
    // at 60, 30 and 10 per cent health, and the conversion glow while a
    // craft or a flier abducts the unit.
    void                  UpdateDamageSmoke(float dt);
    void                  UpdateAbductEffect(float dt);

    // The update and draw callbacks the constructor chooses from (the
    // behaviours come with unit behaviour).
    void                  UpdateDefault(float dt);
    void                  UpdateGuardian(float dt);
    void                  UpdateEnvironmental(float dt);
    void                  UpdateCTFCore(float dt);
    void                  UpdateFortRepair(float dt);
    void                  UpdateKamikaze(float dt);
    void                  UpdateFF2000(float dt);
    void                  UpdateGenerator(float dt);
    void                  UpdateInterest(float dt);
    void                  UpdateTurtle(float dt);
    void                  UpdateAegis(float dt);
    void                  UpdateDriller(float dt);
    void                  UpdateCreepSpawner(float dt);
    void                  UpdateHoldTrap(float dt);
    void                  UpdateSlowTrap(float dt);
    void                  UpdateMine(float dt);
    void                  UpdateFlier(float dt);
    void                  UpdateTurret(float dt);
    void                  UpdateUnitProp(float dt);
    void                  DrawDefault(const Matrix4* m);
    void                  DrawGuardian(const Matrix4* m);
    void                  DrawUnitProp(const Matrix4* m);

    // Supply work, links and carrying (unitSupply.cpp).
    //
    // A supply unit (ability Supply or SupplyTurret) repairs damaged units
    // of its alliance, disarms enemy mines and reclaims wrecks within its
    // working radius; it looks for work every 128 ticks by its object id.
    // `SupplyStep` answers true while it has work (the unit then neither
    // scans for targets nor follows its order). Its state script may name
    // the work animations of channel 1 and the repair loop's sound
    // ("repairAudio"). A link leader (AttractInfantryLinks) or carrier
    // (AttractInfantryCarry) recruits infantry every 32 ticks, up to its
    // type's `abilityParamCount`; infantry reaching a carrier ride on it
    // (`StackOn`, shown by the outpost markers on its "bone_light1".."4")
    // and are set down one by one, the last first, in a drop zone: near an
    // outpost that is not its side's or is held whole by its alliance (12),
    // or an enemy fortress (17).
    static constexpr uint32_t    kSupplyStartAnimKey  = 0xFBB869FCu;
    static constexpr uint32_t    kSupplyLoopAnimKey   = 0xE01B39B5u;
    static constexpr const char* kSupplyStartAnimName = "supplyStartAnim_5i3_i7";
    static constexpr const char* kSupplyLoopAnimName  = "supplyLoopAnim_abdqayw9";
    bool                  SupplyStep(float dt);
    void                  LinkStep(bool carry);
    bool                  AddStacked(CUnit* unit);
    bool                  InDropZone() const;
    void                  SetRepairAudio(bool on);
    // Marker 0..3 on "bone_light" index + 1 in the owner's colour, or none;
    // refreshing repaints the markers shown (a new owner).
    void                  SetOutpostMarker(int index, bool on);
    void                  RefreshOutpostMarkers();
    CPhysObj*             FindSupplyWork();
    void                  PlaySupplyWorkAnim();
    void                  DrawSupplyBeams(const Vec3& to, float dt);

    // Turning and aiming (unitAiming.cpp). Angles are degrees. The body
    // turns at `UnitTurnRate`; a heading within 0.5 degrees counts as faced.
    // The turret turns its aim bones (or scrubs its vertical-aim animation
    // on channel 5) at `AimTurnRate`, within `RangeArc` to either side.
    float                 wanderYaw                   = 0.0f;     // the idle wander's yaw goal
    bool                  TurnToward(float heading, float dt);
    void                  AimAngles(const Vec3& direction, float distance, float& yaw, float& pitch) const;
    bool                  TurretAim(float yaw, float pitch, float rate, bool release);
    void                  IdleWander(float dt);
    void                  IdleWanderAegis(float dt);
    void                  PlayFireAnimation(const std::vector<CAnimation*>& list, const Vec3& direction);
    void                  FirePoint(Vec3& out, const ModelNode* node) const;
    void                  ArtilleryDrift(const Vec3& target, Vec3& out) const;
    bool                  BeamSourcePoint(Vec3& out, int index);
    void                  ResetAimBones();

    // Special abilities (unitAbilities.cpp, unitAbilities.h): the steps the
    // per-kind updates call. A run (kamikaze, FF2000) starts within 10 of
    // its target and sets the charging bit; the generators work only on a
    // pad of their side.
    void                  KamikazeStep();
    bool                  KamikazeApproach(const Vec3& point);
    void                  FF2000Step();
    bool                  FF2000Approach(CPhysObj* target);
    void                  MoneyStep();
    void                  PowerStep();
    void                  XPStep();
    void                  CreepSpawnStep(float dt);
    void                  FortRepairStep(float dt);
    // Team power: false only for a unit on a plain pad whose ability does
    // not work there.
    bool                  PaysMaintenance() const;
    // A unit shown as a prop on the showcase's slot.
    bool                  IsUnitPropInSlot(int slot) const;

    // One step of a craft's abduction: the progress grows by the amount at
    // the rates; true when the unit is won over.
    bool                  AbductStep(float amount, float rate, float ratePercent);

    // The speed of one animation channel; nothing without a model instance.
    void                  SetChannelSpeed(int channel, float speed);

    // Chooses the callbacks by the unit's kind (construction step 25).
    void                  ChooseCallbacks();

    // Unit drawing and markers (unitDraw.cpp). Once per drawn frame, never
    // in the tick: the default draw shows the model (at its mount's node
    // when it rides one) and over it the abduct, heal, pick-up and link
    // rings, the beams of linked slow traps and the colour-blind "v"; a
    // carried unit shows nothing. It writes only presentation fields
    // (`pickupRingFade`, `linkRingTimer`, `beamJitter`). The craft's draw
    // asks the first unit it carries for its patrol marks: one-frame props
    // at its waypoints while its order is PatrolArea.
    bool                  MountedMatrix(Matrix4& out) const;   // the mount node's x the mount's world matrix
    void                  DrawSlowTrapBeams();
    void                  DrawColorBlindMarker() const;
    void                  DrawPatrolMarks() const;
    static float          PickupRingAngle();                  // degrees, shared by every pick-up ring
    static void           ResetDrawCaches();                  // models and materials found again (tests)

private:
    void                  InitWatches();
};

// One wrap step of an angle in degrees into -180..180 (unitAiming.cpp).
float wrap180(float a);

// --- CUnitWatch ---------------------------------------------------------------

template <class T>
void CUnitWatch<T>::Release() {
    if (base_ != nullptr)
        base_->destroyNotifier.Unsubscribe(this);
    object_ = nullptr;
    base_   = nullptr;
}

template <class T>
void CUnitWatch<T>::Set(T* object) {
    if (object == object_)
        return;
    Release();
    if (object == nullptr)
        return;
    object_ = object;
    base_   = static_cast<CPhysObj*>(object);
    base_->destroyNotifier.Subscribe(this, &CUnitWatch::Gone);
}

template <class T>
void CUnitWatch<T>::Gone(CLinkSet* subscriber, void* object) {
    auto* watch = static_cast<CUnitWatch*>(subscriber);
    CPhysObj* const gone = static_cast<CPhysObj*>(object);
    if (watch->base_ == nullptr || watch->base_ != gone)
        return;
    if (watch->hook_ != nullptr && watch->owner_ != nullptr)
        watch->hook_(*watch->owner_, gone);
    if (watch->base_ == gone)
        watch->Release();
}
