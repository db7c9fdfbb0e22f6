#pragma once
// The player's transforming craft.
//
// `CVarnTitan` (type name "VarnTitan", kind 5) is one placed physics object
// per craft, with a flying form and a walking form, each drawn by its own
// model instance. It derives from `CPhysObj` directly: it has no record of
// its own and takes every tuning value from its owner's craft definition
// (`CPlayer::def`). The craft spawn builds it for one player and hands it
// over as the primary or the second craft (`CPlayer::SetPrimaryCraft`,
// `SetSecondCraft`), which points `control` at the player's first or
// second `CCraftControl` block. The craft is owned by the world's object
// lists, never by the player; it dies through the deferred deletion. Its
// owner outlives it: a player taken off the players list while a craft of
// its own still waits for deletion is freed with the last such craft
// (`destroyAllPlayers`, `releaseRetiredPlayer`).
//
// Hull and energy are not kept here: the hull is the owner's `hullPoints`,
// the energy (fuel) the `energy` of the craft's control block. The craft
// keeps the carry state, the ability kinds of its forms, the animation and
// attachment state of its model instances, its emitters and sounds and its
// state controller.
//
// Pairing. A local human may fly a second craft, the local echo of the
// primary that runs the same commands a frame after they are issued. Match
// state changes only on a craft whose block is not the second one; what is
// seen and heard runs only on the shown craft (`IsShown`: the block is the
// second craft's, or the primary block has no second craft). Each model
// instance has two switches: `visEvents` lets its animation scripts play
// sounds and particles, `simEvents` makes it collect the named events the
// update reads. An unpaired primary has both on; a paired primary has
// effects off and named events on (`PairAsHiddenPrimary`, which also stops
// its emitters); the second craft has effects on and named events off
// (`PairAsSecond`, which counts one more second craft).
//
// Lists. Construction puts the craft on the per-tick update list (the
// secondary world's for a second craft: lists that the sync checksum counts
// must look alike on every client, and only the local client has a second
// craft), on the attachment list (its `UpdateAttachments` runs once per
// tick in the world's object walk, `worldUpdateObjects`, never in the
// per-frame pass: it writes simulated state) and on the global craft list,
// which keeps creation order; the destructor takes it off again, keeping the
// order of the others. The update list runs the craft's `Update` once per
// tick (varnTitanUpdate.cpp); `craftsFrameFollowUp` walks the craft list
// once per drawn frame for what is only seen and heard.
//
// Simulated looks. Of the visuals, the special spinner's speed (it gates
// the gun), `smoothedSpeed`, the throttle decay and the guardians' orbit
// (`guardianPos`, `guardianState`, which gate guardian fire and place
// guardian damage) are simulation state: they advance in `Update`, and the
// orbit is taken from the primary craft only, so every client computes the
// same one whether or not it flies a second craft.
//
// Failure handling. A flying, walking, reconstruction or transport model
// that is missing or has no meshes leaves its instance null; everything
// bound to a null instance (nodes, animations, attachments, spinners)
// stays null, and every use tests for null. Missing nodes, animations,
// materials and emitter records give null entries; a spinner, air-mode
// attachment or part-emitter line with the wrong number of words is
// ignored.
//
// Ability kinds come from the names in the definition through the kind
// tables of craftAbilities.h; a name they do not hold is -1.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/core/tavoLinkSet.h"
#include "TavoEngine/world/tavoPhysObj.h"

class CAnimation;
class CCraftControl;
class CMaterial;
class CModel;
class CModelInstance;
class CPad;
class CPlayer;
class CUnit;
struct CUnitTypeInfo;
struct ModelNode;
struct SEchoRecord;

constexpr int kCraftKind = 5;

// Special ability kinds ("Sword" 0 to "GunSpray" 12); -1 is none.
enum EAbilityKind : int {
    kAbilityNone       = -1,
    kAbilitySword      = 0,
    kAbilityMissiles   = 1,
    kAbilityAirToAir   = 2,
    kAbilityEMP        = 3,
    kAbilityBomb       = 4,
    kAbilityCapture    = 5,
    kAbilityCloak      = 6,
    kAbilityShield     = 7,
    kAbilityChargeShot = 8,
    kAbilityHealArea   = 9,
    kAbilityHealBeam   = 10,
    kAbilityBlink      = 11,
    kAbilityGunSpray   = 12,
};

// Passive ability kinds ("Lifter" 0 to "GndSpeed" 6); -1 is none.
enum EPassiveKind : int {
    kPassiveNone     = -1,
    kPassiveLifter   = 0,
    kPassivePhalanx  = 1,
    kPassiveGuns     = 2,
    kPassiveArmor    = 3,
    kPassiveSpinUp   = 4,
    kPassiveAbduct   = 5,
    kPassiveGndSpeed = 6,
};

constexpr int   kCraftAnimCount       = 15;
constexpr int   kCraftSpinners        = 16;    // ZSpinDef_1..15, then ZSpinDef_Sp
constexpr int   kCraftWingtipTrails   = 4;
constexpr int   kCraftHoverLists      = 5;     // by surface kind
constexpr int   kCraftActionChannel   = 4;     // the walking instance's action channel
constexpr float kCraftBaseCapacity    = 1200.0f;
constexpr float kCraftBoosterCapacity = 800.0f;
constexpr int   kCraftBaseMaxCount    = 3;

// The fifteen animations, in the order of `CVarnTitan::anims`.
enum ECraftAnim : int {
    kAnimHover = 0, kAnimFlying, kAnimFiring, kAnimFiringFwd, kAnimFiringBack,
    kAnimGndMelee, kAnimGndMelee2, kAnimGndMelee3,
    kAnimChargeStart, kAnimChargeLoop, kAnimChargeRelease, kAnimChargeCancel,
    kAnimGndSpecialOn, kAnimGndSpecialCyc, kAnimGndSpecialOff,
};

// A trail point: emitters that follow a local offset of a node.
struct SCraftTrail {
    CEmitterList emitters;
    Vec3         offset       = {0.0f, 0.0f, 0.0f};
    ModelNode*   node         = nullptr;
    Vec3         lastPosition = {0.0f, 0.0f, 0.0f};
};

// An emitter bound to a node of one form's instance (an "AirPfx" or "GndPfx"
// line).
struct SCraftPartEmitter {
    ModelNode*        node         = nullptr;
    CParticleEmitter* emitter      = nullptr;
    float             drag         = 0.0f;
    float             drag2        = 0.0f;
    Vec3              lastPosition = {0.0f, 0.0f, 0.0f};
    bool              lastSet      = false;
    bool              flyingForm   = false;
};

class CVarnTitan : public CPhysObj {
public:
    CModel*           airModel              = nullptr;
    CModelInstance*   airInstance           = nullptr;   // owned
    CModel*           groundModel           = nullptr;
    CMaterial*        vehicleMaterial       = nullptr;
    CMaterial*        groundAltMaterial     = nullptr;
    CMaterial*        rechargeLineMaterial  = nullptr;
    CMaterial*        healLineMaterial      = nullptr;
    CModelInstance*   groundInstance        = nullptr;   // owned
    CModel*           respawnModel          = nullptr;
    CModelInstance*   respawnInstance       = nullptr;   // owned
    CModel*           transportModel        = nullptr;
    CMaterial*        transportMaterial     = nullptr;
    CModelInstance*   transportInstance     = nullptr;   // owned
    ModelNode*        transportThrusterNodeRight = nullptr;
    ModelNode*        transportThrusterNodeLeft  = nullptr;
    float             transportThrustRight  = 0.0f;
    float             transportThrustLeft   = 0.0f;
    CModel*           indicatorModel        = nullptr;
    CMaterial*        indicatorMaterial     = nullptr;
    CEmitterList      abilityEmitters;
    CEmitterList      hoverEmitters[kCraftHoverLists];
    CEmitterList      engineEmitters[2];
    CEmitterList      transportThrusterEmitters[2];   // left, right
    ModelNode*        transportThrusterBoneLeft  = nullptr;
    ModelNode*        transportThrusterBoneRight = nullptr;
    SCraftTrail       wingtipTrails[kCraftWingtipTrails];
    SCraftTrail       coreTrailEmitters;
    ModelNode*        coreLatchNode         = nullptr;
    ModelNode*        wingNodes[3]          = {nullptr, nullptr, nullptr};
    float             wingFold              = 0.0f;
    float             throttle              = 0.0f;
    float             unsupportedTime       = 0.0f;
    CPlayer*          owner                 = nullptr;   // not owned; never changes
    Vec3              velocity              = {0.0f, 0.0f, 0.0f};
    float             speed                 = 0.0f;
    float             smoothedSpeed         = 0.0f;
    float             supportProbeHeight    = 0.0f;
    float             supportHeight         = 0.0f;      // -500 without support
    CUnit*            carriedHead           = nullptr;   // the carried chain's first unit
    ModelNode*        upperBodyAimNode      = nullptr;
    ModelNode*        headLookNode          = nullptr;
    ModelNode*        zFixedNode            = nullptr;
    float             idleTime              = 0.0f;
    float             lastHitSide           = 0.0f;      // signed; negative from behind
    float             headLookTarget        = 0.0f;
    float             headLookAngle         = 0.0f;
    Vec3              aimVector             = {0.0f, 0.0f, 0.0f};
    uint8_t           airLoopVoices[3]      = {0, 0, 0};
    float             airLoopLevels[3]      = {0.0f, 0.0f, 0.0f};
    uint8_t           airLoopsOn            = 0;
    Vec3              moveDirection         = {0.0f, 0.0f, 0.0f};
    Vec3              aimDirection          = {0.0f, 0.0f, 0.0f};
    Vec3              facingDirection       = {0.0f, 0.0f, 0.0f};
    float             aimPitch              = 0.0f;
    float             aimPitchTarget        = 0.0f;
    float             leftShoulderYaw       = 0.0f;
    float             leftShoulderYawTarget = 0.0f;
    float             rightShoulderYaw      = 0.0f;
    float             rightShoulderYawTarget = 0.0f;
    ModelNode*        leftShoulderNode      = nullptr;
    ModelNode*        rightShoulderNode     = nullptr;
    float             specialLeaveTimer     = 0.0f;
    float             specialEnterTimer     = 0.0f;
    float             abilityCooldown       = 0.0f;
    uint16_t          swordAttachments[2]   = {0, 0};
    uint16_t          boosterAttachments[2] = {0, 0};    // 1-based, 0 = none
    ModelNode*        boosterTurbineNodes[2] = {nullptr, nullptr};
    float             boosterTurbineAngles[2] = {0.0f, 0.0f};
    float             boosterFlameHold      = 0.0f;
    CEmitterList      boosterEmitters[2];
    ModelNode*        spinNodes[kCraftSpinners]  = {};
    float             spinSpeeds[kCraftSpinners] = {};
    float             spinAngles[kCraftSpinners] = {};
    float             specialSpinSpeed      = 0.0f;
    uint16_t          abductTargetId        = 0;
    uint16_t          pendingTargetId       = 0;
    uint16_t          lockTargetId          = 0;
    uint16_t          aimTargetId           = 0;
    CCraftControl*    control               = nullptr;   // the owner's block for this craft
    float             bodyYawPrev           = 0.0f;
    int32_t           ticksSinceTransform   = 0;
    float             markerScreenPos[2]    = {0.0f, 0.0f};
    float             screenPos[2]          = {0.0f, 0.0f};
    int32_t           airSpecialKind        = kAbilityNone;
    int32_t           groundSpecialKind     = kAbilityNone;
    int32_t           activatedKind         = kAbilityNone;
    int32_t           passiveKind           = kAbilityNone;
    int32_t           passive2Kind          = kAbilityNone;
    int32_t           supportMask           = 0;
    int32_t           missileLockFrame      = 0;
    uint8_t           bombSide              = 0;
    float             transportCapacity     = kCraftBaseCapacity;
    float             boosterCapacityAdd    = kCraftBoosterCapacity;
    float             carriedLoad           = 0.0f;
    uint8_t           carriedCount          = 0;
    uint8_t           carryMaxCount         = kCraftBaseMaxCount;
    float             healSeconds           = 0.0f;
    float             abductSeconds         = 0.0f;
    int32_t           lastHitFrame          = 0;
    int32_t           lastAirToAirFrame     = 0;
    int32_t           activatedStartFrame   = 0;
    int32_t           activatedCooldownTicks = 0;
    int32_t           lastCarryChangeFrame  = 0;
    int32_t           cloakDecloakTicks     = 0;
    int32_t           empDecloakTicks       = 0;
    const CUnitTypeInfo* booster            = nullptr;   // the fitted booster part; null: the standard one
    std::vector<SCraftPartEmitter> partEmitters;
    float             salvageAccum          = 0.0f;
    Vec3              rechargeEnds[4]       = {};
    float             cloakFade             = 0.0f;
    Vec3              bodyDirection         = {0.0f, 1.0f, 0.0f};
    Vec3              bodyFacing            = {0.0f, 1.0f, 0.0f};
    CAnimation*       anims[kCraftAnimCount] = {};
    uint8_t           reconstructing        = 0;
    uint8_t           hasSecondEngine       = 0;
    uint8_t           flying                = 1;
    uint8_t           transforming          = 0;
    uint8_t           sprayHeld             = 0;
    uint8_t           autoMoving            = 0;
    uint8_t           specialActive         = 0;
    uint8_t           firingEventOn         = 0;
    uint8_t           markerVisible         = 0;
    uint8_t           offScreen             = 0;
    uint8_t           onScreen              = 0;
    uint8_t           reservedPickups       = 0;
    uint8_t           pushedBack            = 0;         // a boundary or an enemy fortress pushes it back this tick
    uint8_t           belowTransformPlane   = 0;
    uint8_t           forceAirForm          = 0;
    uint8_t           rechargeFade          = 0;
    uint8_t           activatedTrigger      = 0;
    uint8_t           abductEventOn         = 0;
    uint8_t           propDisplay           = 0;
    uint8_t           bodyFacingForward     = 1;
    int               frameFollowUps        = 0;         // FrameFollowUp calls (the per-frame pass)

    // Builds the craft for its owner (see above); the owner may be null
    // (then nothing is set up from a definition). A second craft is the
    // local echo: it lives on the secondary world's lists, so that the
    // lists every client counts into the sync checksum never see it.
    explicit            CVarnTitan(CPlayer* ownerPlayer, bool secondary = false);
                        ~CVarnTitan() override;

    // Slots overridden, in slot order.
    int                 GetKind() const override       { return kCraftKind; }
    const char*         GetTypeName() const override   { return "VarnTitan"; }
    int                 GetTeam() override;            // the owner's index; 0 without owner
    int                 GetAlliedTeam() override;      // the owner's team
    void                AttachEmitters(std::vector<CParticleEmitter*>* added) override;
    bool                IsPlayerCraft() override       { return true; }
    bool                IsInactive() override;         // the owner is dead
    CModelInstance*     GetModelInstance() override    { return flying ? airInstance : groundInstance; }

    // Set-up from the owner's definition, and again after a new one.
    void                SetUp();
    void                Rebuild();
    void                ReleaseVisuals();
    // The walking form's and the lines' materials again with the owner's
    // current colour (part of the set-up).
    void                ApplyTeamMaterials();
    // The still preview model of the customisation screens.
    void                ShowAsProp();

    bool                IsShown() const;
    bool                IsFlying() const               { return flying != 0; }
    // A carried unit, a reserved pick-up or a positive carried load.
    bool                IsCarrying() const;
    // The reconstruction animation of a respawning craft: still playing,
    // and moved on by some seconds of its length.
    bool                IsReconstructionPlaying() const;
    void                AdvanceReconstruction(float seconds);
    // No reconstruction to wait for, or it has played to its end.
    bool                IsReconstructionDone() const;

    // Melee and taunts of the walking form (varnTitanMelee.cpp). A fire
    // press plays the next attack of the chain (or starts the loop); the
    // release lets the loop end after its cycle; a taunt plays on channel 3
    // while the craft stands idle.
    void                PlayMeleeAttack();
    void                ReleaseMelee();
    void                PlayTaunt(int tauntIndex);
    // A model attached at the walking model's node of that name; the
    // attachment's 1-based index, 0 when nothing was attached.
    int                 AttachModelAtBone(const char* modelName, const char* materialName, const char* nodeName,
                                          const Vec3& offset, const Vec3& scale, const Vec3& rotation,
                                          float lifespan, int axisMode);
    // The ability kind of the form it is in.
    int                 FormAbility() const            { return flying ? airSpecialKind : groundSpecialKind; }
    // Its form's special is on and it is Cloak.
    bool                IsCloaked() const              { return specialActive != 0 && FormAbility() == kAbilityCloak; }
    void                StampCarryChange();
    void                SetTransforming(bool on);
    // The definition's `SkinMatExt` when set, else the owner's team colour.
    std::string         SkinSuffix() const;
    int                 SpecialAbilityLevel() const;
    bool                PassiveAbilityLevel(int kind, int& level) const;
    float               HealMultiplier(int targetLastHitFrame) const;
    // Above 0.6 of `FuelCapacity` while carrying, else above 0.3.
    bool                HasFuelReserve() const;
    bool                IsActionChannelFree() const;
    // The carry capacity: the owner's carry factor x (the level's carry
    // factor x the base, plus the booster's while one is fitted).
    float               CarryCapacity() const;
    // At least one unit is carried and the capacity or the count is used up.
    bool                IsCarryFull(float extra) const;
    // Takes the unit into the front of the carried chain; false when it is
    // already carried (a second craft may share it), held by a trap this
    // tick or the last, or already in the chain.
    bool                PickUp(CUnit* unit);
    // Lets go of every carried unit: on a primary craft each is removed
    // from play (the owner's tick pays the refund), on a second craft the
    // chain is only cleared; the load and count become 0.
    void                Recycle();
    // Dead units out of the carried chain (false when any was removed); the
    // owner's self-destruct events.
    bool                PruneCarried();
    void                SetSelfDestructEvent(bool on);
    // The walking-cycle blend and body facing for the stick strength
    // (0..1) of the tick; steering calls it every tick.
    void                MoveAnimation(float strength);
    // The owner's carry HUD ("CarryO<slot>", "CarryOffset<slot>",
    // "CarryW<slot>": full or not, and the load's share of the capacity on
    // a bar of 75); nothing on a hidden primary.
    void                PublishCarry() const;
    // The reset when the craft is lost (varnTitanLoss.cpp): the carry
    // emptied and the boosters ejected, a running firing event ended and
    // the fire buttons released, the compound body trimmed to one child
    // shape, the respawn waits set, the special and its timers off and the
    // walking form's animations and ability emitters stopped.
    void                OnLost();
    // The world matrix turned by the control block's smoothed banking.
    Matrix4             TiltedMatrix(const Matrix4& world) const;

    // Folds the carry and ability state into the lockstep checksum.
    void                AddToSyncHash(uint32_t& state, bool& parity) const;

    void                PairAsPrimary();
    void                PairAsSecond();
    void                PairAsHiddenPrimary();
    void                StopAllEmitters();

    // Binds one "AirPfx" or "GndPfx" line to a node of the given instance.
    bool                AddPartEmitter(CModelInstance* instance, const char* line, bool flyingForm);

    // --- Reached by the command execution --------------------------------
    // Carry: the drop point of the first carried unit (onto `pad`, or the
    // ground with null; false without one), the per-tick pick-up search and
    // abduct beam (true while a target is held), a unit's carry weight, and
    // the "AbductStart"/"AbductStop" and "RecycleStart"/"RecycleStop"
    // events (none on a second craft or without a change for the abduct).
    bool                DropPoint(Vec3& point, CPad*& pad);
    bool                AbductTick(float dt);
    float               UnitWeight(const CUnit* unit) const;
    void                SetAbductEvent(bool on);
    void                SetRecycleEvent(bool on);
    // Aim: the lock-on aim and the aim at the hovered target may replace
    // the aim stick (active flag, x, y); the upper body turns toward an
    // aim direction.
    void                AimFromTarget(uint8_t& active, float& x, float& y);
    void                LockOnAim(uint8_t& active, float& x, float& y);
    void                AimUpperBody(const Vec3& aim);
    // The walking form's fire animation: on a change of the fire button,
    // and every tick while it stays held.
    void                SetGroundFiring(bool on);
    void                UpdateGroundFiring();
    // A walking craft that is not transforming must fly: the transform
    // plane lies above it, it is below the plane, or its air form is forced.
    bool                MustTransformToAir() const;
    void                SetAbilityActive(bool on);
    // --- Form change (varnTitanTransform.cpp) ----------------------------
    // Flips the form at once: the special off first, `transforming` set,
    // the transform animation on the walking instance's channel 4 (a
    // take-off before half of the landing plays the landing backwards),
    // the weapon attachments, aim, head and level nodes of the new form,
    // spinners 9-15 bound again and `ticksSinceTransform` 0. A flying craft
    // loses its boosters and its walking body faces forward; a walking
    // craft comes up level (turned only about the vertical axis, toward
    // the control block's view direction). The player's transform order
    // decides when (CPlayer::Transform).
    void                Transform();
    // Spinner `index` (0-15) from its definition line on the instance:
    // the node cleared, then a line of exactly two words (node, degrees
    // per second) binds the controlled node, the speed and angle 0.
    void                BindSpinner(int index, CModelInstance* instance);

    // --- Asked for by the command intake ----------------------------------
    // An own fortress standing within 7.5 or an allied outpost within 5.
    bool                IsNearOwnBase() const;

    // --- Carry, abduct, recycle and drops (varnTitanCarry.cpp) ----------
    // The carried units form a chain through their carry links (`carryNext`
    // index 0 on a primary craft, 1 on a second craft), newest first. The
    // craft follows each chained unit's destroy notifier: a unit deleted by
    // anyone leaves the chain, and the load, the count and the display
    // follow. Match state (events, ownership, removal from play) changes
    // only on a craft that is not a second craft.
    class CCarryWatch : public CLinkSet {
    public:
        explicit        CCarryWatch(CVarnTitan* watcher) : craft(watcher) {}
        CVarnTitan*     craft;
    };
    CCarryWatch         carryWatch{this};

    // The carry link this craft's chain runs through (0 or 1).
    int                 CarryLink() const;
    // The weight of a type not built yet (0 for a guardian type).
    float               UnitTypeWeight(const CUnitTypeInfo* type) const;
    // Puts the first carried unit down at `point` (with the pad's matrix
    // when dropped on a pad, else null); false with nothing carried.
    bool                Drop(const Vec3& point, const Matrix4* padMatrix);
    // A pick-up booked ahead (a build for direct pick-up) and its release.
    void                ReserveLoad(float weight);
    void                ReleaseReserve(float weight);
    // Brings the chain into line with `source`, another craft of the same
    // player, given this craft's earlier state (the echo correction).
    void                CopyCarryState(const SEchoRecord& snapshot, CVarnTitan* source);
    // The first carried capture-the-flag core; null for none.
    CUnit*              FindCarriedCore() const;
    // The unit guards the point from now on.
    static void         SetGuardPoint(CUnit* unit, const Vec3& point);
    // One bomb from the current side (the sides alternate), and the three
    // big bombs a bomb unit is released as.
    void                DropBomb();
    void                DropBigBombs(CUnit* target);
    // The carried units let go when the craft is lost: refunds of the units
    // of other sides, every unit removed from play, the abduct beam ended.
    void                ReleaseCarriedOnLoss();

    // --- The per-tick update (varnTitanUpdate.cpp) ----------------------
    // Slot 45, run by the world's update walk every tick while the craft is
    // not dead: the named animation events, the visuals and the ability
    // tick, booster burn-out, falls, the activated ability, the missile-lock
    // alert, the air sound loops and the preview placement.
    void                Update(float dt) override;
    // "AirFiringStart"/"AirFiringStop" (flying) or "GroundFiringStart"/
    // "GroundFiringStop" (walking) when the state changes; nothing on a
    // hidden primary.
    void                SetFiringEvent(bool on);
    void                TriggerForOwner(const char* triggerName);
    // The two wait states of a special mode: the leave wait first, then the
    // enter wait; each fires its event (for the owner, unless this is the
    // second craft) when it runs out. True when neither is still running.
    bool                TickSpecialWait(float dt, const char* enterEvent, const char* exitEvent);
    void                UpdateActivatedCooldown();
    // Sound slot 3: the loop named by the state controller's repair-sound
    // data entry.
    void                SetRepairSound(bool on);
    void                StartAirLoops(bool on);
    void                StopAirLoops();
    // The per-frame pass (in creation order): emitters, trails and the
    // repair sound. Presentation only.
    void                FrameFollowUp(float dt);

    // --- Body animation, aiming and ground contact (varnTitanBody.cpp,
    // varnTitanAttach.cpp) -------------------------------------------------
    // Slot 39, run once per tick by the world's attachment walk with the
    // tick's step (never per drawn frame: it writes simulated state): the
    // emitters and sounds follow, carried units are parked out of the
    // field, the idle animation, the support probe (`supportHeight`,
    // `unsupportedTime`), the blended `supportProbeHeight` with
    // `belowTransformPlane`, velocity and speed, hover dust and engines.
    void                UpdateAttachments(const Vec3* position, float dt) override;
    // Channel 3 of the walking instance fades out over 0.08 s.
    void                StopFiringAnimation();
    // The form's special is on and it is the sword.
    bool                IsSwordActive() const;
    // Channel 7 of the walking instance plays a melee attack, or one of the
    // four charge-up animations.
    bool                IsMeleeAnimPlaying() const;
    bool                IsChargeAnimPlaying() const;
    // Aim assist: the nearest enemy walking craft or unit within 23 units
    // (horizontally) whose direction meets `direction` with at least
    // `minDot`; the preferred target of the control block's `eventValue`
    // counts half its squared distance. True with its position raised by
    // its aim height (and the target when asked for).
    bool                FindAimTarget(Vec3& point, const Vec3& from, const Vec3& direction, CPhysObj** target,
                                      float minDot);
    // The single-target form: horizontal squared distance at most
    // `maxDistSq` and the direction test; fills the target's position, the
    // target and the squared distance.
    static bool         IsAimCandidate(const Vec3& from, CPhysObj* candidate, Vec3& point, const Vec3& direction,
                                       CPhysObj** target, float& distSq, float maxDistSq, float minDot);
    // Lock-on aiming ended: the lock target is forgotten unless kept.
    void                ClearLockTarget(bool keep);
    // An own fortress with hit points, or an outpost allied to the owner,
    // closer (horizontally, squared) than the given distance.
    bool                IsNearOwnFortress(float distSq) const;
    bool                IsNearAlliedOutpost(float distSq) const;

    // --- Visuals and boosters (varnTitanVisuals.cpp) ---------------------
    // The looks of the tick (spinners, boosters, head, wings, thrusters,
    // walk speeds, speed smoothing and throttle decay, screen marker) and,
    // on a primary craft, the guardians' orbit.
    void                UpdateVisuals(float dt);
    void                UpdateSpinners(float dt);
    void                UpdateGuardianOrbit();
    void                EmitterFollowUp(float dt, const Matrix4& world, const Vec3& position);
    void                UpdateTrail(SCraftTrail& trail, float dt, const Matrix4& m, float requiredSpeed, bool show);
    // Fits the booster models at the two mounts (`part` null: the standard
    // booster); ejected again by `RemoveBoosters`.
    void                AttachBoosters(const CUnitTypeInfo* part);
    void                RemoveBoosters();
    void                EjectBooster(int side);
    bool                HasBoosters() const            { return boosterAttachments[0] != 0 || boosterAttachments[1] != 0; }
    void                SetReconstructEffect(bool on, float rate, float percentDone);
    void                PlayWeaponFireAnim(int gunSide);
    void                SetEngineEmitterCloak(int engine);

    // --- Fire control ------------------------------------------------------
    // The special of the current form fires (pressed) or is let go.
    void                AbilityFire(bool pressed);

    // Later ability and body work fills these (empty until then).
    void                AbilityTick(float dt);
    void                FireEMP();
    void                ReleaseChargeShot();
    void                HeadLook(float dt);

    // --- Abilities: dispatch (craftAbilities.cpp) ------------------------
    // The wait-timer countdown alone (kinds with no tick of their own).
    void                TickWaitTimers(float dt);
    // --- Abilities: offensive kinds (abilityOffense.cpp) -----------------
    // The switch operations return false when they refuse.
    bool                SetSwordActive(bool on);
    bool                SetWeaponSpecialActive(bool on);
    bool                SetChargeShotActive(bool on);
    void                SwordTick(float dt);
    void                SwordAttack();
    void                MissilesTick(float dt);
    void                AirToAirTick(float dt);
    void                EMPTick(float dt);
    void                BombTick(float dt);
    void                ChargeShotTick(float dt);
    void                GunSprayTick(float dt);
    void                FireChargeShot();
    // Targets and launches of the offensive kinds. The nearest primary
    // craft of an existing player of another team, alive (walking ones
    // skipped with `flyingOnly`), closer than `range` and within the cone
    // of cosine `minCos` about the forward axis; null for none.
    CVarnTitan*         FindEnemyCraftTarget(float range, float minCos, bool flyingOnly) const;
    // One special missile (from fire point 1 with `secondPoint`, else 0),
    // and the air-to-air pair; nothing on a second craft.
    void                FireSpecialMissile(bool secondPoint);
    void                FireAirToAirVolley();
    // Ends a running firing event ("AirFiringStop"/"GroundFiringStop")
    // unless this primary has a second craft that shows it.
    void                FiringStop();
    // The sword attack for d = heading of the move minus heading of the
    // facing, in degrees within -180..180: 0 forward, 1 back, 2 left,
    // 3 right.
    enum ESwordAttack : int { kSwordForward = 0, kSwordBack = 1, kSwordLeft = 2, kSwordRight = 3 };
    static int          SwordAttackDirection(float degrees);
    // Ticks between two blasts of the EMP special: the activated EMP's
    // cooldown when the craft has it, else the special level's own.
    int32_t             EMPSpecialCooldownTicks() const;
    // The weapon attachments (1 and 2, never the sword's or the shield's
    // place) play the animation stop-and-hold; an empty name plays nothing.
    void                PlayWeaponAttachmentsAnim(const std::string& name);
    // --- Abilities: supporting kinds (abilitySupport.cpp) ----------------
    bool                SetCloakActive(bool on);
    bool                SetShieldActive(bool on);
    bool                SetHealAreaActive(bool on);
    bool                SetHealBeamActive(bool on);
    bool                SetBlinkActive(bool on);
    void                CloakTick(float dt);
    void                UpdateCloakHud();
    void                ShieldTick(float dt);
    void                HealAreaFire();
    void                HealBeamFire();
    void                FireBlink();
    // Target searches of the two heals. The beam keeps its locked target
    // (`aimTargetId`) while it stays within range and a wide cone, and
    // drops the lock when the target is dead or gone; without a lock it
    // takes the nearest allied craft or unit, enemy mine or wreck in the
    // cone (the hit point raised to aim at it) and locks on. The area takes
    // up to `capacity` allied units, enemy mines and wrecks in slot order
    // whose full direction meets `direction`; it answers how many.
    bool                FindHealBeamTarget(const Vec3& origin, const Vec3& direction, float range, bool skipFull,
                                           float minDot, Vec3& hitPoint, CPhysObj*& target);
    int                 FindHealAreaTargets(const Vec3& origin, const Vec3& direction, int capacity, float range,
                                            bool skipFull, float minDot, CPhysObj** targets) const;

    // --- Damage and target choice (varnTitanDamage.cpp, targetQuery.cpp) --
    // Every hit on the craft (slot 51): `source` names the attacking
    // player (its craft, damageSource.h), `secondSource` the object that
    // dealt it, `info` the hit direction. Ignored (false) while the craft
    // is inactive, on a second craft and, after the match, for the winning
    // team. Otherwise the armour table, the special's soak (sword from the
    // front, shield, cloak, charge-up), the power sword and EMP kinds, the
    // owner's damage-taken factor and the Armor passive scale it; what is
    // left goes to the owner's hull. True when the hit destroyed the craft:
    // the kill is attributed then (stats, kill streak, event feed and the
    // spectator's camera).
    bool                TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                                   CPhysObj* source, CPhysObj* secondSource) override;
    // The sum of the kill values of the carried units' types along the
    // primary chain.
    int                 CarriedKillValue() const;
    // The nearest enemy for the lock-on aim: enemy crafts in the same form,
    // then (walking) a capturable outpost and ground units or (flying)
    // fliers, within the form's auto-target range; null while transforming.
    CPhysObj*           FindAutoTarget() const;

    // --- Drawing: the craft's look and its recharge lines (varnTitanRender.cpp)
    // Once per drawn frame, never in the tick. `Render` (slot 26) draws the
    // guardians, the pets, then the craft in one look: hidden (a primary
    // flown through its echo, unless "/showlocalsim"), cloak fade, dash
    // ghost, reconstruction, or the body with its shield sphere, carried
    // load and order indicator; it places the screen marker and queues
    // `DrawQueued` (slot 13) while recharge lines show. Those run from the
    // nearest own fortress (four chargers) or outpost (two) to the craft's
    // recharge nodes, for the recharged frame and four more, then retract
    // by 0.76 a frame; a definition without recharge nodes draws none.
    bool                Render(const Matrix4* transform) override;
    bool                DrawQueued(const Matrix4* transform) override;
    // The form drawn now: flying (and not transforming) or walking.
    void                FormModel(CModel*& model, CModelInstance*& instance, CMaterial*& material) const;
    // The render matrix banked and pitched (and grown as a preview model).
    Matrix4             DrawTransform(const Matrix4& renderTransform) const;
    void                DrawGuardians(const Matrix4& renderTransform);
    void                DrawFollowers();
    void                DrawShieldSphere(const Matrix4& drawn);
    void                DrawCarriedLoad(const Matrix4& body, CModelInstance* formInstance);

private:
    void                SetInstanceSwitches(bool effects, bool namedEvents);
    void                HandleNamedEvents();
    void                PlayFootstep(const std::vector<std::string>& sounds);
    bool                MeleeImpact(uint32_t nodeHash, float push, float strength, float multiplier, int damageKind);
    bool                ApplyFallDamage();
    void                UpdateAirLoops();
    void                UpdateBoosterThrust(int side);
    CMaterial*          TeamMaterial(const std::string& text) const;
};

// Names known to the craft by their hashes (the state controllers and the
// generated craft models use the names; the code keeps the numbers).
constexpr uint32_t kRepairSoundKeyHash  = 0x07D5B8AAu;   // "RepairSound_bik9j6t": the repair loop's sound
constexpr uint32_t kBoosterMountHashes[2] = {
    0xFAC1DF7Bu,   // "BoosterL_aa7_v9l0"
    0xFAC11489u,   // "BoosterR_aa7_v9l0"
};

// Strength of a melee event from the seventh character of its name: "2"
// 0.5, "3" 0.33, "4" 0.25, "5" 0.2, "G" -0.3, "g" -0.2, else 1. A negative
// strength deals full damage with that many seconds of per-target cooldown.
float meleeStrength(char c);
// An air loop's level moved toward its input, and its volume and frequency
// at a level (volume 1 when both volumes are negative; frequency within
// its range, 0.5..1.5 when the definition gives none).
float airLoopLevelStep(float level, float input, float slewRate);
void  airLoopVolumeAndFrequency(int minVol, int maxVol, float minFreq, float maxFreq, float level,
                                float& volume, float& frequency);

// One melee blow as the craft hands it to the area damage: the node's
// point, the damage point, the damage, the two radii, the damage kind and
// the per-target hit cooldown with its key (the craft's object id).
struct SMeleeBlow {
    Vec3  impact   = {0.0f, 0.0f, 0.0f};
    Vec3  point    = {0.0f, 0.0f, 0.0f};
    float damage   = 0.0f;
    float inner    = 0.0f;
    float outer    = 0.0f;
    int   kind     = 0;
    float cooldown = 0.0f;
    int   key      = 0;
};
// Sees every melee blow a craft deals, before the area damage (tests and
// the simulation bench); null: none.
using MeleeBlowObserver = void (*)(const SMeleeBlow& blow, void* context);
void  setMeleeBlowObserver(MeleeBlowObserver observer, void* context);

// The screen marker of a craft projected to (x, y) on a screen of that
// size: true when it is off screen (beyond -0.1..1.1 of the width or
// -0.12..1.12 of the height), and then placed at the screen's edge toward
// it; otherwise the point itself.
bool  craftMarkerPlacement(float x, float y, float width, float height, float& outX, float& outY);
// Where guardian k of n orbits a craft at `center` at that game time.
Vec3  guardianOrbitPoint(const Vec3& center, int k, int n, float gameTime, float period, float radius,
                         float walkBlend, float groundHeight);

// The material named by a definition text: a text ending in "<" without
// that character and without colour, any other text followed by the colour.
std::string craftMaterialName(const std::string& text, const std::string& teamColor);

// Every craft alive, in creation order.
const std::vector<CVarnTitan*>& craftList();
// The follow-up of every craft of the list, in creation order: the game's
// per-frame pass (presentation only).
void        craftsFrameFollowUp(float dt);
// Second crafts alive (raised by PairAsSecond, lowered when one is deleted).
int         secondCraftCount();
// Drawing: the shared core-transport model and the kept line looks dropped
// (tests that empty the model cache).
void        craftDrawResetForTest();
