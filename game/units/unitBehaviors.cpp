// The per-kind update and draw callbacks of units and the choice between
// them.
//
// Most update callbacks share one frame of small steps (the hit flash, the
// pad latch, the moving flag, the mount, stasis, settling, damage smoke,
// the guard point, idle time, the first attacker, spins, the abduct glow,
// fall damage and the pre-game freeze, and an end step); each kind runs the
// steps it needs in its own order and then its own work: ordinary units
// their orders and engagement, turrets and the Aegis their engagement only,
// generators, interest makers, creep spawners and fort repairers their
// ability, traps and mines nothing but standing, fliers their circling or
// abducting run, kamikaze and FF2000 units their charge, turtles their
// shell and drillers their drill. A step that ends the unit's tick makes
// the callback return at once.
//
// Everything here runs inside the tick: times are ticks of `stepCounter`
// or the tick length, random numbers come only from the lockstep generator
// (through the steps called), and the smoke, glow and beams are seen only.

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "game/match/matchState.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

void CUnit::ChooseCallbacks() {
    UpdateCallback update = &CUnit::UpdateDefault;
    DrawCallback   draw   = &CUnit::DrawDefault;
    const int category = Category();
    const int ability  = Ability();
    if (category == kUnitCategoryGuardian) {
        update = &CUnit::UpdateGuardian;
        draw   = &CUnit::DrawGuardian;
    } else if (category == kUnitCategoryEnvironmental) {
        update = &CUnit::UpdateEnvironmental;
    } else if (ability == kUnitAbilityCTFCore) {
        update = &CUnit::UpdateCTFCore;
    } else if (ability == kUnitAbilityFortRepair) {
        update = &CUnit::UpdateFortRepair;
    } else if (ability == kUnitAbilityKamikazee) {
        update = &CUnit::UpdateKamikaze;
    } else if (ability == kUnitAbilityFF2000) {
        update = &CUnit::UpdateFF2000;
    } else if (ability == kUnitAbilityGenerateMoney || ability == kUnitAbilityGeneratePower ||
               ability == kUnitAbilityGenerateXP) {
        update = &CUnit::UpdateGenerator;
    } else if (ability == kUnitAbilityGenerateInterest) {
        update = &CUnit::UpdateInterest;
    } else if (ability == kUnitAbilityTurtle) {
        update = &CUnit::UpdateTurtle;
    } else if (ability == kUnitAbilityAegis) {
        update = &CUnit::UpdateAegis;
    } else if (ability == kUnitAbilityDriller) {
        update = &CUnit::UpdateDriller;
    } else if (ability == kUnitAbilityCreepSpawn) {
        update = &CUnit::UpdateCreepSpawner;
    } else if (ability == kUnitAbilityHoldTrap) {
        update = &CUnit::UpdateHoldTrap;
    } else if (ability == kUnitAbilitySlowTrap) {
        update = &CUnit::UpdateSlowTrap;
    } else if (category == kUnitCategoryMine) {
        update = &CUnit::UpdateMine;
    } else if (category == kUnitCategoryFlier) {
        update = &CUnit::UpdateFlier;
    } else if (typeInfo != nullptr && typeInfo->isTurret) {
        update = &CUnit::UpdateTurret;
    }
    // A callback a configuration line set during construction stays.
    if (updateCallback == nullptr)
        updateCallback = update;
    if (drawCallback == nullptr)
        drawCallback = draw;
}

// The contacts are in unitContacts.cpp, the environmental pin in
// unitSteps.cpp; the guardian's, the core's and the unit prop's callbacks
// in unitAbilities.cpp; the default draw in unitDraw.cpp.

// ---------------------------------------------------------------- the frame

namespace {

constexpr int     kActionChannel       = 4;        // deploy, defend and other actions
constexpr int     kStasisTriggerTicks  = 210;
constexpr float   kFallDamage          = 20.0f;    // a tick, under the kill plane or without support
constexpr float   kGuardMoveRadius     = 4.0f;
constexpr float   kAimBoneFollow       = 0.03f;
constexpr float   kSmokeMarks[3]       = {0.6f, 0.3f, 0.1f};
constexpr float   kAbductDecayShare    = 0.05f;    // of the hit points a second, plus the flat part
constexpr float   kAbductDecayFlat     = 30.0f;
constexpr const char* kAbductEmitter   = "SaucerConvert";
constexpr const char* kAegisBeamMaterial = "mat_AegisBeam";
constexpr int     kAegisBeamSegments   = 12;
constexpr int     kTurtleMemoryTicks   = 120;
constexpr float   kTurtleFadeRecent    = 5.0f;     // damage points a second while hits are recent
constexpr float   kTurtleFadeCalm      = 500.0f;
constexpr float   kTurtleCurlDamage    = 50.0f;
constexpr float   kTurtleDefendSpeed   = 0.6f;
constexpr float   kDrillSpinUp         = 0.2f;     // of the target speed a second
constexpr uint32_t kAbductForgetMask   = 0xff;     // an abducting flier forgets its target every 256 ticks
constexpr float   kAbductReachSq       = 0.65f;
constexpr float   kFlierAbductRate     = 30.0f;
constexpr float   kFlierAbductPercent  = 2.5f;
constexpr float   kFlierTurn           = 0.06f;
constexpr float   kFlierCircleOut      = 1.2f;     // of `rangeSq`: a circling flier heads in again
constexpr float   kFlierHover          = 0.5f;

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

bool flagged(const CUnit& unit, uint32_t mask) {
    return (unit.unitFlags & mask) != 0;
}

// An animation plays on the channel of the unit's model (one held at its
// end still plays).
bool channelPlays(CUnit& unit, int channel) {
    CModelInstance* instance = unit.GetModelInstance();
    return instance != nullptr && instance->GetChannelAnim(channel) != nullptr && !instance->IsChannelFinished(channel);
}


// F1: the heal flash lights the unit for as many ticks.
void hitFlash(CUnit& unit) {
    if (unit.flashFrames == 0)
        return;
    --unit.flashFrames;
    if (unit.flashFrames == 0)
        unit.flags &= ~kObjRenderMark;
    else
        unit.flags |= kObjRenderMark;
}

// F3: the moving bit is remembered and cleared; orders that still want to
// move set it again this tick.
bool takeMovingFlag(CUnit& unit) {
    const bool moving = flagged(unit, kUnitFlagOnPath);
    unit.unitFlags &= ~kUnitFlagOnPath;
    return moving;
}

// F5.
void stasisStep(CUnit& unit) {
    if (unit.stasisTick != 0 && tickNow() < unit.stasisTick + kStasisTriggerTicks)
        unit.Trigger("Stasis", nullptr);
}

// F8.
void guardPointStep(CUnit& unit) {
    if (flagged(unit, kUnitFlagGuardPointSet))
        return;
    unit.guardPoint = unit.Position();
    unit.unitFlags |= kUnitFlagGuardPointSet;
}

// F10: a unit answers the player who hit it first for a while, then
// forgets him.
void firstAttackerStep(CUnit& unit, float dt) {
    if (unit.firstAttacker < 0)
        return;
    if (unit.firstAttackerTimer > 0.0f) {
        unit.firstAttackerTimer -= dt;
        return;
    }
    unit.firstAttackerHold -= dt;
    if (unit.firstAttackerHold <= 0.0f)
        unit.firstAttacker = -1;
}

// Between F11 and F12: the aim node of the unit's state eases toward the
// yaw its work asked for.
void aimBoneStep(CUnit& unit) {
    if (unit.boneStateAim == nullptr || unit.aimYawSmoothed == unit.aimYawOffset)
        return;
    unit.aimYawSmoothed += (unit.aimYawOffset - unit.aimYawSmoothed) * kAimBoneFollow;
    CModelInstance* instance = unit.GetModelInstance();
    if (instance == nullptr)
        return;
    Matrix4 local;
    matMultiply(local, matRotationZ(unit.aimYawSmoothed), unit.boneStateAim->rest);
    instance->SetNodeTransform(unit.boneStateAim, local);
}

// F13: true when the fall destroyed the unit. Only slow traps fall in the
// Tutorial or while mounted (`always`).
bool fallStep(CUnit& unit, bool always) {
    const Vec3 at = unit.Position();
    if (!(at.z <= killPlaneHeight) && flagged(unit, kUnitFlagOnSupport))
        return false;
    if (!always && (unit.mountTime > 0.0f || GameMode == kGameModeTutorial))
        return false;
    const CDamageInfo none;
    return unit.TakeDamage(kFallDamage, &at, &none, -1, nullptr, nullptr);
}

// F14: true while the pre-game countdown holds every unit still (and some
// kinds always).
bool freezeStep(CUnit& unit, bool always) {
    if (!always && !(preGameSeconds > 0.0f))
        return false;
    physClearVelocities(&unit);
    unit.PlayIdleAnimation();
    unit.OrientToGround();
    unit.StopMoving();
    return true;
}

// F15.
void endStep(CUnit& unit, bool wasMoving) {
    if (flagged(unit, kUnitFlagCarried)) {
        unit.StopMoving();
        unit.speed = 0.0f;
    } else if (wasMoving && !flagged(unit, kUnitFlagOnPath)) {
        unit.StopMoving();
    }
    physClearVelocities(&unit);
}

// A unit sent back to its guard point walks there until it is close.
void guardReturnStep(CUnit& unit) {
    if (!flagged(unit, kUnitFlagReturningToGuard))
        return;
    const float near = 0.5f * unit.AtTargetDistance;
    if (vec3LengthSq(unit.guardPoint - unit.Position()) < near * near)
        unit.unitFlags &= ~kUnitFlagReturningToGuard;
    else
        unit.MoveTo(unit.guardPoint, kGuardMoveRadius);
}

bool mayScan(const CUnit& unit) {
    return flagged(unit, kUnitFlagRegularShot | kUnitFlagMissiles);
}

// The order steps; true when the capture used the unit up (the callback
// returns). Patrols and the hold scan run only for the kinds that have them.
struct SOrderKinds {
    bool patrol = true;
    bool hold   = false;
};

bool orderSteps(CUnit& unit, float dt, SOrderKinds kinds) {
    unit.unitFlags &= ~kUnitFlagPickedThisTick;
    switch (unit.order) {
    case kOrderCaptureOutpost:
        if (unit.CaptureStep())
            return true;
        break;
    case kOrderAttackEnemy:
        unit.AttackStep();
        break;
    case kOrderPatrolArea:
        if (kinds.patrol)
            unit.PatrolStep();
        break;
    case kOrderHoldPosition:
        if (kinds.hold)
            unit.HoldScan(dt);
        break;
    default:
        break;
    }
    if (unit.order == kOrderLinkUnit)
        unit.LinkFollowStep();
    return false;
}

// The standing kinds (traps, mines): idle and on the ground.
void standStill(CUnit& unit) {
    unit.PlayIdleAnimation();
    unit.OrientToGround();
}

// The beam of the Aegis's last shot fades over three ticks.
void aegisBeamStep(CUnit& unit) {
    if (unit.beamFrames == 0)
        return;
    --unit.beamFrames;
    float alpha = 1.0f;
    float width = 1.0f;
    if (unit.beamFrames == 1) {
        alpha = 0.75f;
        width = 0.5f;
    } else if (unit.beamFrames <= 0) {
        alpha = 0.5f;
        width = 0.2f;
    }
    drawBeam(getMaterial(kAegisBeamMaterial), unit.beamFrom, unit.beamTo, kAegisBeamSegments,
             Vec4{1.0f, 1.0f, 1.0f, alpha}, width, 0.0f, 1.0f);
}

// A hold trap pulls the unit it holds toward itself and hurts it.
void holdStep(CUnit& trap, float dt) {
    CUnit* held = trap.heldUnit;
    if (held == nullptr)
        return;
    if (held->IsDead() || flagged(*held, kUnitFlagKilled)) {
        trap.SetHeldUnit(nullptr);
        return;
    }
    const Vec3 here = trap.Position();
    Vec3 at = held->Position();
    if (!(vec3GroundDistSq(at, here) > 0.01f))
        return;
    at.x += (here.x - at.x) * 0.3f;
    at.y += (here.y - at.y) * 0.3f;
    held->SetPosition(at);
    navAgentSetPosition(held->navAgent, at);
    held->heldTick = tickNow();
    const CDamageInfo none;
    held->TakeDamage(trap.GetWeaponDamage(false, false) * dt, &at, &none, -1, nullptr, &trap);
}

// The nearest standing fortress of another side, by ground distance.
CFortress* nearestEnemyFortress(const CUnit& unit, float& distanceSq) {
    CFortress* nearest = nullptr;
    const Vec3 here = unit.Position();
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress == nullptr || fortress->IsDead() || fortress->team == unit.alliedTeamID ||
            !(fortress->hitPoints > 0.0f))
            continue;
        const float d2 = vec3GroundDistSq(here, fortress->Position());
        if (nearest == nullptr || d2 < distanceSq) {
            nearest = fortress;
            distanceSq = d2;
        }
    }
    return nearest;
}

// The nearest available unit of any owner, by ground distance.
CUnit* nearestAvailableUnit(const CUnit& unit) {
    CUnit* nearest = nullptr;
    float nearestSq = 0.0f;
    const Vec3 here = unit.Position();
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* other = unitListAt(slot, i);
            if (other == nullptr || other == &unit || other->IsDead() || flagged(*other, kUnitUnavailableMask))
                continue;
            const float d2 = vec3GroundDistSq(here, other->Position());
            if (nearest == nullptr || d2 < nearestSq) {
                nearest = other;
                nearestSq = d2;
            }
        }
    }
    return nearest;
}

// An abducting flier's target this tick, found anew when it has none;
// null when there is nothing (of another side) to take.
CUnit* abductTargetOf(CUnit& flier) {
    if ((static_cast<uint32_t>(flier.objectId) & kAbductForgetMask) == (stepCounter & kAbductForgetMask))
        flier.abductTargetId = 0;
    CUnit* target = nullptr;
    if (flier.abductTargetId != 0) {
        CBaseObject* object = objectById(static_cast<uint16_t>(flier.abductTargetId));
        auto* placed = dynamic_cast<CPhysObj*>(object);
        if (placed != nullptr && placed->GetKind() == kUnitKind)
            target = static_cast<CUnit*>(placed);
        else
            flier.abductTargetId = 0;
    }
    if (flier.abductTargetId == 0) {
        target = nearestAvailableUnit(flier);
        if (target != nullptr) {
            target->EnsureObjectId();
            flier.abductTargetId = static_cast<int16_t>(target->objectId);
        }
    }
    if (target != nullptr && (target->IsDead() || target->alliedTeamID == flier.alliedTeamID)) {
        flier.abductTargetId = 0;
        target = nullptr;
    }
    return target;
}

// A flier turns a little toward the heading each tick and flies on at its
// speed, over the ground of the sample maps.
void flierMove(CUnit& flier, const Vec3& heading, float dt) {
    Vec3 toward = {heading.x, heading.y, 0.0f};
    vec3Normalize(toward);
    const Matrix4& m = flier.worldMatrix;
    Vec3 forward = {m.m[4], m.m[5], m.m[6]};
    forward = forward + toward * kFlierTurn;
    vec3Normalize(forward);
    flier.SetOrientation(forward, Vec3{0.0f, 0.0f, 1.0f});
    Vec3 at = flier.Position() + forward * (flier.MoveSpeed * dt);
    float ground = 0.0f;
    if (!sampleMapHeightAt(at, ground))
        return;
    at.z = ground + kFlierHover;
    flier.SetPosition(at);
}

}  // namespace

// ---------------------------------------------------------------- smoke and glow

void CUnit::UpdateDamageSmoke(float) {
    const float health = maxHitPoints > 0.0f ? hitPoints / maxHitPoints : 0.0f;
    const Vec3 at = Position();
    for (int i = 0; i < 3; ++i) {
        CEmitterList& list = damageEmitters[i];
        enableParticleEmitters(list, true);
        if (health <= kSmokeMarks[i]) {
            if (list.empty()) {
                if (CParticleEmitter* emitter = createParticleEmitter(damageEmitterNames[i]))
                    list.push_back(emitter);
            }
        } else if (!list.empty()) {
            stopParticleEmitters(list);
        }
        setParticleEmittersPos(list, at);
    }
}

void CUnit::UpdateAbductEffect(float dt) {
    const int32_t now = tickNow();
    if (abductTick == 0 || abductTick < now - 1) {
        stopParticleEmitters(abductEmitters);
        if (abductProgress > 0.0f) {
            abductProgress -= (kAbductDecayShare * maxHitPoints + kAbductDecayFlat) * dt;
            if (abductProgress < 0.0f)
                abductProgress = 0.0f;
        }
        return;
    }
    if (abductEmitters.empty())
        spawnParticleEmitters(abductEmitters, kAbductEmitter, nullptr, 0, nullptr);
    setParticleEmittersPos(abductEmitters, Position());
    float p = maxHitPoints > 0.0f ? abductProgress / maxHitPoints : 0.0f;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    Color colour = {0.0f, 0.0f, 0.0f, 1.0f};
    if (p < 0.5f) {
        colour.r = 1.0f - 0.4f * p;
        colour.g = 0.2f * p;
        colour.b = 0.2f * p;
    } else {
        colour.r = 0.2f * (1.0f - p);
        colour.g = 0.2f + 1.6f * (p - 0.5f);
        colour.b = 0.2f * (1.0f - p);
    }
    setParticleEmittersColor(abductEmitters, colorToPackedABGR(colour));
}

// ---------------------------------------------------------------- fighting units

void CUnit::UpdateDefault(float dt) {
    hitFlash(*this);
    LatchStep();
    const bool wasMoving = takeMovingFlag(*this);
    if (FollowMount(dt))
        return;
    stasisStep(*this);
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    guardPointStep(*this);
    idleTime += dt;
    firstAttackerStep(*this, dt);
    UpdateZSpins(dt);
    aimBoneStep(*this);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false))
        return;
    if (freezeStep(*this, Category() == kUnitCategoryEnvironmental))
        return;

    if (channelPlays(*this, kActionChannel))
        return;
    PanicStep(dt);
    if (Ability() == kUnitAbilityAttractInfantryLinks)
        LinkStep(false);
    else if (Ability() == kUnitAbilityAttractInfantryCarry)
        LinkStep(true);
    unitFlags &= ~kUnitFlagPickedThisTick;
    guardReturnStep(*this);
    RetargetStep(dt);
    bool scan = mayScan(*this);
    if (SupplyStep(dt)) {
        scan = false;
    } else if (orderSteps(*this, dt, SOrderKinds{})) {
        return;
    }
    Engage(dt, scan);
    endStep(*this, wasMoving);
}

void CUnit::UpdateTurret(float dt) {
    hitFlash(*this);
    LatchStep();
    if (FollowMount(dt))
        return;
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    stasisStep(*this);
    idleTime += dt;
    firstAttackerStep(*this, dt);
    UpdateZSpins(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false) || freezeStep(*this, false))
        return;

    if (channelPlays(*this, kActionChannel))
        return;
    unitFlags &= ~kUnitFlagPickedThisTick;
    RetargetStep(dt);
    Engage(dt, mayScan(*this));
    physClearVelocities(this);
}

void CUnit::UpdateAegis(float dt) {
    hitFlash(*this);
    LatchStep();
    aegisBeamStep(*this);
    if (FollowMount(dt))
        return;
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    idleTime += dt;
    UpdateZSpins(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false) || freezeStep(*this, false))
        return;

    if (channelPlays(*this, kActionChannel))
        return;
    unitFlags &= ~kUnitFlagPickedThisTick;
    RetargetStep(dt);
    EngageMissiles(dt);
    physClearVelocities(this);
}

// Kamikaze and FF2000 units share their frame; only the charge differs.
namespace {

void chargerUpdate(CUnit& unit, float dt, void (CUnit::*charge)()) {
    hitFlash(unit);
    unit.LatchStep();
    const bool wasMoving = takeMovingFlag(unit);
    if (unit.FollowMount(dt))
        return;
    stasisStep(unit);
    if (unit.SettleStep(dt))
        return;
    unit.UpdateDamageSmoke(dt);
    unit.idleTime += dt;
    unit.UpdateAbductEffect(dt);
    if (fallStep(unit, false) || freezeStep(unit, false))
        return;

    (unit.*charge)();
    unit.PanicStep(dt);
    if (!flagged(unit, kUnitFlagCharging)) {
        SOrderKinds kinds;
        kinds.patrol = false;
        if (orderSteps(unit, dt, kinds))
            return;
    }
    endStep(unit, wasMoving);
}

}  // namespace

void CUnit::UpdateKamikaze(float dt) {
    chargerUpdate(*this, dt, &CUnit::KamikazeStep);
}

void CUnit::UpdateFF2000(float dt) {
    chargerUpdate(*this, dt, &CUnit::FF2000Step);
}

void CUnit::UpdateTurtle(float dt) {
    hitFlash(*this);
    LatchStep();
    const bool wasMoving = takeMovingFlag(*this);
    stasisStep(*this);
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    guardPointStep(*this);
    idleTime += dt;
    UpdateAbductEffect(dt);
    if (fallStep(*this, false) || freezeStep(*this, false))
        return;

    // The shell: recent hits keep the damage meter up, calm lets it drain.
    const bool recent = tickNow() - lastDamageTick < kTurtleMemoryTicks;
    damageTaken -= (recent ? kTurtleFadeRecent : kTurtleFadeCalm) * dt;
    if (damageTaken < 0.0f)
        damageTaken = 0.0f;
    CModelInstance* instance = GetModelInstance();
    if (damageTaken > kTurtleCurlDamage) {
        if (!channelPlays(*this, kActionChannel) && instance != nullptr && DefendAnim != nullptr) {
            instance->PlayAnim(DefendAnim, kPlayStopAndHold, kActionChannel);
            SetChannelSpeed(kActionChannel, kTurtleDefendSpeed);
        }
        if (instance != nullptr)
            instance->StopChannel(0);
        idleTime = 0.0f;
        physClearVelocities(this);
        StopMoving();
        return;
    }
    if (channelPlays(*this, kActionChannel)) {
        if (instance->GetChannelAnim(kActionChannel) == DefendAnim && damageTaken == 0.0f && DeployAnim != nullptr)
            instance->PlayAnim(DeployAnim, kPlayOnce, kActionChannel);
        idleTime = 0.0f;
        return;
    }
    unitFlags &= ~kUnitFlagPickedThisTick;
    guardReturnStep(*this);
    if (orderSteps(*this, dt, SOrderKinds{}))
        return;
    endStep(*this, wasMoving);
}

void CUnit::UpdateDriller(float dt) {
    // The driller strikes each object at most once a tick.
    meleeHitCount = 0;
    hitFlash(*this);
    LatchStep();
    const bool wasMoving = takeMovingFlag(*this);
    stasisStep(*this);
    if (SettleStep(dt)) {
        if (!zSpins.empty())
            zSpins[0].speed = 0.0f;
        return;
    }
    UpdateDamageSmoke(dt);
    idleTime += dt;
    UpdateZSpins(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false) || freezeStep(*this, false))
        return;

    // The drill spins up while the driller moves and down while it stands.
    if (!zSpins.empty()) {
        CZSpin& drill = zSpins[0];
        const float step = drill.targetSpeed * dt * kDrillSpinUp;
        drill.speed += wasMoving ? step : -step;
        const float low  = drill.targetSpeed < 0.0f ? drill.targetSpeed : 0.0f;
        const float high = drill.targetSpeed < 0.0f ? 0.0f : drill.targetSpeed;
        drill.speed = drill.speed < low ? low : (drill.speed > high ? high : drill.speed);
    }
    SOrderKinds kinds;
    kinds.hold = true;
    if (orderSteps(*this, dt, kinds))
        return;
    endStep(*this, wasMoving);
}

// ---------------------------------------------------------------- working units

namespace {

// The frame of the units that work where they stand (fort repairers,
// interest makers, creep spawners): true when the tick ends there.
bool workerFrame(CUnit& unit, float dt, bool alwaysFreeze) {
    hitFlash(unit);
    unit.LatchStep();
    if (unit.SettleStep(dt))
        return true;
    unit.UpdateZSpins(dt);
    unit.UpdateDamageSmoke(dt);
    unit.UpdateAbductEffect(dt);
    return fallStep(unit, false) || freezeStep(unit, alwaysFreeze);
}

}  // namespace

void CUnit::UpdateFortRepair(float dt) {
    const int category = Category();
    if (workerFrame(*this, dt, category == kUnitCategoryEnvironmental || category == kUnitCategoryMine))
        return;
    FortRepairStep(dt);
    physClearVelocities(this);
}

void CUnit::UpdateGenerator(float dt) {
    hitFlash(*this);
    LatchStep();
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false))
        return;
    if (freezeStep(*this, false)) {
        SetChannelSpeed(0, 0.0f);
        return;
    }
    if (latchMode == kUnitLatchPad)
        UpdateZSpins(dt);
    switch (Ability()) {
    case kUnitAbilityGenerateMoney: MoneyStep(); break;
    case kUnitAbilityGeneratePower: PowerStep(); break;
    case kUnitAbilityGenerateXP:    XPStep();    break;
    default: break;
    }
    physClearVelocities(this);
}

void CUnit::UpdateInterest(float dt) {
    if (workerFrame(*this, dt, false))
        return;
    // The state script paces the interest: each "Tick" it accepts adds one
    // per cent of the bank, in whole credits.
    if (Trigger("Tick", nullptr))
        interestBank += interestBank / 100;
    physClearVelocities(this);
}

void CUnit::UpdateCreepSpawner(float dt) {
    if (workerFrame(*this, dt, false))
        return;
    CreepSpawnStep(dt);
    physClearVelocities(this);
}

// ---------------------------------------------------------------- traps and mines

void CUnit::UpdateHoldTrap(float dt) {
    hitFlash(*this);
    LatchStep();
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    holdStep(*this, dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false))
        return;
    standStill(*this);
}

void CUnit::UpdateSlowTrap(float dt) {
    hitFlash(*this);
    LatchStep();
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    UpdateZSpins(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, true))
        return;
    if (links[0] == nullptr && links[1] == nullptr)
        Trigger("StasisTick", nullptr);
    standStill(*this);
}

void CUnit::UpdateMine(float dt) {
    hitFlash(*this);
    LatchStep();
    if (SettleStep(dt))
        return;
    UpdateDamageSmoke(dt);
    UpdateAbductEffect(dt);
    if (fallStep(*this, false))
        return;
    standStill(*this);
}

// ---------------------------------------------------------------- fliers

void CUnit::UpdateFlier(float dt) {
    UpdateZSpins(dt);
    if (IdleAnimation != nullptr) {
        CModelInstance* instance = GetModelInstance();
        if (instance != nullptr && instance->GetChannelAnim(0) != IdleAnimation)
            PlayIdleAnimation();
    }
    float fortressSq = 0.0f;
    CFortress* fortress = nearestEnemyFortress(*this, fortressSq);

    if (Ability() == kUnitAbilityFlierAbduct) {
        // Abducting fliers neither circle nor fire: they take the nearest
        // unit of another side over.
        CUnit* target = abductTargetOf(*this);
        if (target == nullptr)
            return;
        if (vec3GroundDistSq(Position(), target->Position()) < kAbductReachSq) {
            StopMoving();
            if (target->AbductStep(dt, kFlierAbductRate, kFlierAbductPercent)) {
                target->ChangeOwner(TeamID, alliedTeamID);
                target->SetOrder(kOrderAttackEnemy);
                abductTargetId = 0;
            } else {
                target->abductTick = tickNow();
            }
            return;
        }
        flierMove(*this, target->Position() - Position(), dt);
        return;
    }

    if (fortress == nullptr) {
        Engage(dt, true);
        return;
    }
    // Circling: in toward the fortress until within range, then along the
    // tangent until well outside it again.
    Vec3 toFortress = fortress->Position() - Position();
    toFortress.z = 0.0f;
    Vec3 heading = toFortress;
    if (flierState != 0) {
        heading = vec3Cross(toFortress, Vec3{0.0f, 0.0f, 1.0f});
        if (fortressSq > kFlierCircleOut * rangeSq)
            flierState = 0;
    } else if (fortressSq < rangeSq) {
        flierState = 1;
    }
    if (fortressSq < rangeSq) {
        if (flagged(*this, kUnitFlagMissiles) && flagged(*this, kUnitFlagMissileCanDmgFort)) {
            unitFlags |= kUnitFlagMissileTarget;
            SetTarget(fortress);
        } else if (flagged(*this, kUnitFlagRegularShot) && (unitFlags2 & kUnitFlag2ShotCanDmgFort) != 0) {
            unitFlags &= ~kUnitFlagMissileTarget;
            SetTarget(fortress);
        }
    }
    flierMove(*this, heading, dt);
    Engage(dt, true);
}

void CUnit::SetChannelSpeed(int channel, float speed) {
    if (AnimChannel* slot = modelInstance != nullptr ? modelInstance->Channel(channel) : nullptr)
        slot->speed = speed;
}
