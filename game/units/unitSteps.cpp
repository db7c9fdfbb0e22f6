// The small behaviour steps of a unit that the per-kind updates, movement,
// the pads and the craft's carry code call: the pad latch and its capture
// request, settling after a carry or a drop, following a mount, the pin of
// environmental objects, spinning nodes, the idle, move and panic
// animations, setting a dropped unit down (mine arming, slow-trap links,
// crushing mines) and the hold of a hold trap.
//
// Everything here runs inside the tick: times are ticks of `stepCounter`
// or the tick length, distances are compared squared, and every list is
// walked in its own order.

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr uint32_t kLatchPhaseMask     = 0x7f;     // a latched unit asks once every 128 ticks
constexpr int      kLatchCapturePad    = 2;        // the pad kind whose infantry go capturing
constexpr uint8_t  kFriendlyPadNavFlags = 3;
constexpr int32_t  kMineArmTicks       = 120;
constexpr float    kSlowTrapLinkSq     = 64.0f;    // traps within 8 of each other link
constexpr float    kSetDownCrushSq     = 4.0f;     // mines within 2 of a unit set down on them
constexpr float    kDropEffectRaise    = 0.3f;
constexpr float    kPinTolerance       = 0.01f;
constexpr uint32_t kNotSelectable      = kUnitFlagCharging | kUnitFlagKilled | kUnitFlagGuardian;

int32_t tickNow() {
    return static_cast<int32_t>(stepCounter);
}

bool hasFreeLink(const CUnit& trap) {
    return trap.links[0] == nullptr || trap.links[1] == nullptr;
}

bool isLinkedTo(const CUnit& trap, const CUnit* other) {
    return trap.links[0] == other || trap.links[1] == other;
}

void takeFreeLink(CUnit& trap, CUnit* partner) {
    for (CUnit*& link : trap.links) {
        if (link == nullptr) {
            link = partner;
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- pads

void CUnit::LatchStep() {
    if (latchMode == kUnitLatchFree)
        return;
    if (order != kOrderHoldPosition) {
        unitFlags &= ~kUnitFlagPatrolRouteChosen;
        order      = kOrderHoldPosition;
        orderParam = -1;
    }
    if (latchPadKind != kLatchCapturePad || typeInfo == nullptr || !typeInfo->IsKind0or5())
        return;
    if ((objectId & kLatchPhaseMask) != (stepCounter & kLatchPhaseMask))
        return;
    COutpost* outpost = nearestOutpost(Position());
    if (outpost != nullptr && outpost->ReserveCapture(GetTeam(), alliedTeamID)) {
        latchFlag        = 1;
        captureOutpostId = static_cast<int16_t>(outpost->objectId);
    }
}

void CUnit::SetPadLatch(int mode, int padKind) {
    if (mode == latchMode)
        return;
    latchMode    = static_cast<uint8_t>(mode);
    latchPadKind = padKind;
    if (latchFlag != 0) {
        latchFlag = 0;
        // Leaving the pad with a capture reserved: off to take it.
        if (mode == kUnitLatchFree) {
            SetOrder(kOrderCaptureOutpost);
            moveState       = 1;
            groundProbeTick = tickNow();
        }
    }
    // A unit without an agent keeps none. The new agent steers by the same
    // path callback as the one it replaces.
    if (navAgent != -1) {
        const CNavAgent* agent = ::navAgent(navAgent);
        const NavSteerFn steer = agent != nullptr ? agent->steer : nullptr;
        navAgentRelease(navAgent);
        const uint8_t agentFlags = mode == kUnitLatchPad ? kFriendlyPadNavFlags : static_cast<uint8_t>(navFlags);
        navAgent = navAgentCreate(NavmeshIndex, agentFlags, steer, this);
    }
}

// ---------------------------------------------------------------- settling

bool CUnit::SettleStep(float dt) {
    if ((unitFlags & kUnitFlagCarried) != 0) {
        idleTime += dt;
        for (CEmitterList& list : damageEmitters)
            enableParticleEmitters(list, false);
        stopParticleEmitters(abductEmitters);
        physClearVelocities(this);
        supplyTarget = nullptr;
        SetHeldUnit(nullptr);
        return true;
    }
    if (moveState > 0) {
        --moveState;
        physClearVelocities(this);
        StopMoving();
        supplyTarget = nullptr;
        SetHeldUnit(nullptr);
        return true;
    }
    return false;
}

bool CUnit::FollowMount(float dt) {
    if (!(mountTime > 0.0f))
        return false;
    // A mount deleted meanwhile leaves the unit where it is.
    if (mount != nullptr && mountNode != nullptr) {
        Matrix4 m;
        matMultiply(m, mountNode->world, mount->worldMatrix);
        SetTransform(m);
    }
    mountTime -= dt;
    if (mountTime > 0.0f)
        return true;
    mount     = nullptr;
    mountNode = nullptr;
    return false;
}

// Environmental objects never drift: whatever pushed them, they go back to
// where they were placed.
void CUnit::UpdateEnvironmental(float) {
    physClearVelocities(this);
    const Vec3 placed = matTranslationOf(localMatrix);
    const Vec3 at     = Position();
    if (mAbs(at.x - placed.x) > kPinTolerance || mAbs(at.y - placed.y) > kPinTolerance ||
        mAbs(at.z - placed.z) > kPinTolerance)
        SetPosition(placed);
}

// ---------------------------------------------------------------- animation

void CUnit::UpdateZSpins(float dt) {
    for (CZSpin& spin : zSpins) {
        spin.angle += spin.speed * dt;
        if (spin.angle > 360.0f)
            spin.angle -= 360.0f;
        else if (spin.angle < 0.0f)
            spin.angle += 360.0f;
        if (spin.node == nullptr || modelInstance == nullptr)
            continue;
        Matrix4 local;
        matMultiply(local, matRotationZ(spin.angle), spin.node->rest);
        modelInstance->SetNodeTransform(spin.node, local);
    }
}

void CUnit::PlayIdleAnimation() {
    if (IdleAnimation == nullptr || modelInstance == nullptr)
        return;
    if (modelInstance->GetChannelAnim(0) == IdleAnimation)
        return;
    modelInstance->PlayAnim(IdleAnimation, kPlayLooping, 0);
    if (AnimChannel* channel = modelInstance->Channel(0))
        channel->speed = IdleAnimationSpeed;
}

void CUnit::RefreshMoveAnimSpeed(bool force) {
    // The stasis hit only decides whether the speed is refreshed.
    if (!force && !InStasis())
        return;
    if (modelInstance == nullptr)
        return;
    AnimChannel* channel = modelInstance->Channel(0);
    if (channel == nullptr)
        return;
    const float base = (unitFlags & kUnitFlagPanicking) != 0 ? PanicAnimationSpeed : MoveAnimationSpeed;
    channel->speed = base * ((unitFlags & kUnitFlagSlowedByOutpost) != 0 ? 0.5f : 1.0f);
}

void CUnit::PanicStep(float dt) {
    if ((unitFlags & kUnitFlagCanBePaniced) == 0)
        return;
    panicTimer -= dt;
    if ((unitFlags & kUnitFlagPanicking) != 0) {
        if (panicTimer <= 0.0f) {
            panicTimer = PanicCooldownTimer;
            unitFlags &= ~kUnitFlagPanicking;
        }
        return;
    }
    // Calm: a new panic only once the cooldown has run out (it then rests
    // at 0).
    if (!(panicTimer < 0.0f))
        return;
    panicTimer = 0.0f;
    if ((unitFlags & (kUnitFlagCharging | kUnitFlagPickedThisTick)) != 0 || EnemyCraftWithin(panicRadiusSq, true)) {
        unitFlags |= kUnitFlagPanicking;
        panicTimer = PanicDuration;
    }
}

bool CUnit::EnemyCraftWithin(float distanceSq, bool anyForm) const {
    const Vec3 at = Position();
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        if (!playerExists(slot))
            continue;
        const CPlayer* player = playerAt(slot);
        CVarnTitan* craft = player->craft;
        if (craft == nullptr || craft->IsInactive() || (!anyForm && craft->flying != 0) ||
            player->team == alliedTeamID)
            continue;
        if (vec3LengthSq(craft->Position() - at) < distanceSq)
            return true;
    }
    return false;
}

void CUnit::SetUnitFlag(uint32_t mask, bool on) {
    if (on)
        unitFlags |= mask;
    else
        unitFlags &= ~mask;
}

// ---------------------------------------------------------------- set-down

void CUnit::SetDown(const Vec3& normal) {
    groundNormal = normal;
    if (DeployAnim != nullptr && modelInstance != nullptr) {
        modelInstance->PlayAnim(DeployAnim, kPlayOnce, 4);
        if (AnimChannel* channel = modelInstance->Channel(4))
            channel->speed = unitOwnerStats(*this).turretRateMod;
    }
    ResetAimBones();
    supplyTarget = nullptr;
    SetHeldUnit(nullptr);

    captureOutpostId = 0;
    abductProgress   = 0.0f;
    damageTaken      = 0.0f;
    fireCooldown     = FireDelay;
    kamikazeTick     = tickNow() + kMineArmTicks;    // a mine arms two seconds after it is set down
    groundProbeTick  = tickNow();
    kamikazeTarget   = nullptr;
    Trigger("UnitSetDown", nullptr);

    if (typeInfo != nullptr && typeInfo->IsKind0or5() && !typeInfo->acceptsOrders) {
        SetOrder(kOrderCaptureOutpost);
    } else if (IsSlowTrap()) {
        // Links to the two nearest friendly traps that still have room.
        ClearLinks();
        const Vec3 at = Position();
        for (int pass = 0; pass < 2; ++pass) {
            CUnit* nearest = nullptr;
            float nearestSq = kSlowTrapLinkSq;
            for (CUnit* trap : slowTrapList()) {
                if (trap == nullptr || trap == this || trap->alliedTeamID != alliedTeamID ||
                    (trap->unitFlags & kUnitUnavailableMask) != 0 || !hasFreeLink(*trap) ||
                    isLinkedTo(*trap, this))
                    continue;
                const float d2 = vec3LengthSq(trap->Position() - at);
                if (d2 < nearestSq) {
                    nearest   = trap;
                    nearestSq = d2;
                }
            }
            if (nearest == nullptr || !hasFreeLink(*this))
                break;
            takeFreeLink(*this, nearest);
            takeFreeLink(*nearest, this);
        }
    }
    if ((unitFlags & kUnitFlagMine) == 0)
        CrushMinesBelow();
}

void CUnit::CrushMinesBelow() {
    const Vec3 at = Position();
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        // A mine that goes off may leave its list: walk by index, re-reading
        // the size.
        for (int i = 0; i < mineListSize(slot); ++i) {
            CUnit* mine = mineListAt(slot, i);
            if (mine == nullptr || mine == this || mine->IsDead() || mine->alliedTeamID == alliedTeamID)
                continue;
            if (vec3LengthSq(mine->Position() - at) < kSetDownCrushSq)
                mine->MineContact(this, true);
        }
    }
}

void CUnit::ShowDropEffect(const CPhysObj* craft, const Vec3& point) {
    if (craft == nullptr || !craft->WasVisibleRecently() || UnitSpecial != 0)
        return;
    CParticleEmitter* emitter = createParticleEmitter(dropParticles);
    if (emitter == nullptr)
        return;
    emitter->SetPosition({point.x, point.y, point.z + kDropEffectRaise});
    emitter->SetOwner(nullptr);
}

// ---------------------------------------------------------------- pick-up and hold

bool CUnit::IsSelectable() const {
    if ((unitFlags & kNotSelectable) != 0 || mountTime > 0.0f)
        return false;
    return (flags & kObjMineSpent) == 0;
}

void CUnit::SetHeldUnit(CUnit* unit) {
    CUnit* const former = heldUnit;
    if (unit == former)
        return;
    if (unit != nullptr)
        navAgentStop(unit->navAgent);
    if (former != nullptr)
        navAgentResume(former->navAgent);
    heldUnit = unit;
    Trigger(unit != nullptr ? "StartHold" : "StopHold", unit);
}
