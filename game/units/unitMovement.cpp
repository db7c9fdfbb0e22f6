// Unit movement: moves on the navigation mesh, the path callback that
// chooses a unit's velocity, the per-tick movement step that carries the
// agent's position over to the unit's body, waypoints, the carried state,
// and the order steps that decide where a unit goes (capture, support,
// attack, link).
//
// A unit never steers its body. Its order step asks for a move every tick
// it wants one (`MoveTo`); the navigation tick plans the path and, once per
// moving agent, asks `PathStep` for a velocity along the next corners; the
// game tick's unit step then places the unit where its agent got to
// (`MovementTick`) and tilts it to the ground (`OrientToGround`).
//
// Everything here runs inside the lockstep tick and reads only
// synchronised state: the tick counter, object ids and positions.

#include <cfloat>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr uint32_t kOrderWaitTicks      = 120;    // order steps wait this long after `waitTick`
constexpr float    kBodyPull            = 0.8f;   // share of the body's offset pulled back per tick
constexpr float    kBodyPullGuard       = 0.01f;
constexpr float    kSteerBlendLength    = 0.5f;
constexpr float    kSteerMinLength      = 0.001f;
constexpr int      kTurnReversing       = 2;
constexpr float    kSlowedFactor        = 0.5f;
constexpr uint32_t kProbePhaseMask      = 63;     // a standing unit probes the ground once every 64 ticks
constexpr int32_t  kProbeTicksAfterMove = 4;      // and every tick just after it was placed
constexpr float    kProbeHeightChange   = 0.01f;
constexpr float    kAgentDriftSq        = 0.5f;
constexpr float    kIdleBeforeAnim      = 0.25f;
constexpr float    kIdleBeforeStartMove = 1.0f;
constexpr float    kWheelPhaseRate      = 0.44f;
constexpr uint32_t kObjLevelSupport     = 0x8000u;   // a probed object whose surface counts as level
constexpr float    kWaypointMinSq       = 1.0f;
constexpr float    kDropEffectRaise     = 0.3f;
constexpr int      kMoveStateAfterDrop  = 4;

// Capture and support.
constexpr float    kCaptureReachSq      = 16.0f;  // an outpost within 4 is captured
constexpr float    kEnemyOutpostRange   = 0.9f;   // of `rangeSq`: an enemy outpost this near stops the unit
constexpr float    kOutpostMoveRadius   = 4.0f;
constexpr int32_t  kSupportedTicks      = 2;
constexpr float    kSupportedFieldSq    = 144.0f;     // radius 12
constexpr float    kUnsupportedFieldSq  = 45.5625f;   // radius 6.75
constexpr float    kSupportStopRange    = 0.81f;  // of `rangeSq`

// Links.
constexpr float    kInfantryFollowSq    = 12.25f;
constexpr float    kOtherFollowSq       = 36.0f;
constexpr float    kStackReachSq        = 4.0f;
constexpr float    kLinkSearchSq        = 256.0f;
constexpr float    kLinkMoveRadius      = 4.0f;
constexpr int      kRouteCopied         = 1;       // `orderParam` once a leader's route is copied

constexpr int      kMoveChannel         = 0;
constexpr int      kPlayLoop            = 0;

bool tickAtMost(int32_t stamp, int32_t extra) {
    return static_cast<int64_t>(stepCounter) <= static_cast<int64_t>(stamp) + extra;
}

void setFlag(uint32_t& flags, uint32_t mask, bool on) {
    flags = on ? (flags | mask) : (flags & ~mask);
}

Vec3 horizontal(const Vec3& v) {
    return {v.x, v.y, 0.0f};
}

// The direction toward the path's first corner, bent toward the second
// so that the unit cuts the corner: a - 0.5 |a| b^, with a and b the
// horizontal offsets to corners 0 and 1 (b normalised). With one corner
// it points straight at it; a zero offset gives zero.
Vec3 pathSteerDirection(const Vec3& here, const Vec3* corners, int count) {
    const Vec3 a = horizontal(corners[0] - here);
    Vec3 b = horizontal(corners[count > 1 ? 1 : 0] - here);
    const float k = kSteerBlendLength * vec3Length(a);
    if (vec3Length(b) > kSteerMinLength)
        vec3Normalize(b);
    Vec3 direction = horizontal(a - b * k);
    vec3Normalize(direction);
    return direction;
}

bool isEnemyFortress(const CFortress* fortress, int side) {
    return fortress != nullptr && fortress->team != side && fortress->hitPoints > 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- moves

void CUnit::MoveTo(const Vec3& point, float radius) {
    if (tickAtMost(heldTick, 1) || latchMode != kUnitLatchFree || navAgent < 0)
        return;
    unitFlags |= kUnitFlagOnPath;
    // The agent plans anew only after a stop or for a goal outside the
    // radius of its current one, so asking every tick costs nothing.
    navAgentSetTarget(navAgent, point, radius);
}

void CUnit::StopMoving() {
    unitFlags &= ~kUnitFlagOnPath;
    navAgentResume(navAgent);
}

void CUnit::HaltNavigation() {
    unitFlags &= ~kUnitFlagOnPath;
    navAgentStop(navAgent);
}

// ---------------------------------------------------------------- path step

void CUnit::PathCallback(void* unit, Vec3& velocity, const Vec3* corners, int cornerCount, float dt) {
    if (unit != nullptr)
        static_cast<CUnit*>(unit)->PathStep(velocity, corners, cornerCount, dt);
}

void CUnit::PathStep(Vec3& velocity, const Vec3* corners, int cornerCount, float dt) {
    velocity = Vec3{0.0f, 0.0f, 0.0f};
    if (corners == nullptr || cornerCount < 1)
        return;
    // 1. The body's rotation becomes the unit's. A unit without a body
    // keeps its own matrix (an identity would undo every turn it makes).
    Matrix4 body = worldMatrix;
    const bool hasBody = physGetBodyTransform(this, body);
    for (int i = 0; i < 12; ++i)
        worldMatrix.m[i] = body.m[i];
    const Vec3 here = Position();

    // 2-4. Direction and heading error.
    Vec3 direction = pathSteerDirection(here, corners, cornerCount);
    const float heading = vec3HeadingDegrees(direction);
    const Vec3 forward = matRow(body, 1);
    const float error = wrap180(vec3HeadingDegrees(forward) - heading);
    if (unitFlags & kUnitFlagMustMoveInFacing)
        direction = forward;

    // 5. Braking while the turn is too sharp; reversing backs away at
    // double acceleration along the negated direction, so the speed itself
    // never turns negative.
    float acceleration = Acceleration;
    if (mAbs(error) > MoveWhileTurningMaxAngle) {
        acceleration = -Deceleration;
    } else if (turnState == kTurnReversing) {
        acceleration = 2.0f * Acceleration;
        direction = direction * -1.0f;
    }

    // 6. Turning toward the path.
    TurnToward(heading, dt);

    // 7-9. Speed.
    float maxSpeed = (unitFlags & kUnitFlagPanicking) ? MovePanicSpeed : MoveSpeed;
    if (unitFlags & kUnitFlagSlowedByOutpost)
        maxSpeed *= kSlowedFactor;
    maxSpeed *= StasisFactor();
    speed += acceleration * dt;
    if (speed > maxSpeed)
        speed = maxSpeed;
    if (speed < 0.0f)
        speed = 0.0f;
    velocity = direction * speed;

    // 10. A body pushed off its agent is pulled back. The guard compares
    // the absolute positions of the first corner and the unit (their
    // horizontal dot product), not directions of travel: near the world
    // origin, or across it, the pull is left out.
    if (hasBody && dt > 0.0f) {
        const float guard = corners[0].x * here.x + corners[0].y * here.y;
        if (guard > kBodyPullGuard)
            velocity = velocity + (matRow(body, 3) - here) * (kBodyPull / dt);
    }
}

// ---------------------------------------------------------------- movement tick

void CUnit::MovementTick(float dt) {
    // 1. Carried or held units stay where they are.
    if ((unitFlags & kUnitFlagCarried) || tickAtMost(heldTick, 1))
        return;
    // 2. A core only idles.
    if (unitFlags & kUnitFlagCore) {
        PlayIdleAnimation();
        return;
    }

    if (!(unitFlags & kUnitFlagOnPath)) {
        // 3. Standing.
        speed = 0.0f;
        if (idleTime > kIdleBeforeAnim)
            PlayIdleAnimation();
        Matrix4 transform = worldMatrix;
        physGetBodyTransform(this, transform);
        Vec3 p = matRow(transform, 3);
        float h = p.z;
        if (((objectId ^ stepCounter) & kProbePhaseMask) == 0 || tickAtMost(groundProbeTick, kProbeTicksAfterMove)) {
            float hit = h;
            const bool supported = probeSupportSeg(p, &hit);
            setFlag(unitFlags, kUnitFlagOnSupport, supported);
            if (supported)
                h = hit;
            if (mAbs(h - p.z) > kProbeHeightChange) {
                p.z = h;
                SetPosition(p);
            }
        }
        if (navAgent < 0)
            return;
        Vec3 agentAt = p;
        navAgentPosition(navAgent, agentAt);
        if (vec3LengthSq(agentAt - p) > kAgentDriftSq) {
            // The unit was moved off its agent (pushed, or set down): the
            // agent is placed on the mesh under it and the unit follows it
            // there.
            const float z = h > p.z ? h : p.z;
            navAgentSetPosition(navAgent, p);
            navAgentPosition(navAgent, p);
            p.z = z;
            SetPosition(p);
        }
        transform.m[12] = p.x;
        transform.m[13] = p.y;
        transform.m[14] = p.z;
        SetWorldMatrix(transform);
        return;
    }

    // 4. Moving.
    const bool panicking = (unitFlags & kUnitFlagPanicking) != 0;
    const float fullSpeed = panicking ? MovePanicSpeed : MoveSpeed;
    Vec3 p = Position();
    setFlag(unitFlags, kUnitFlagOnPath, navAgentPosition(navAgent, p));
    float height = p.z;
    Vec3 normal{0.0f, 0.0f, 0.0f};
    CPhysObj* ground = nullptr;
    if (probeSupportSeg(p, &height, &normal, 0, nullptr, &ground))
        p.z = height;
    else
        normal = Vec3{0.0f, 0.0f, 0.0f};
    if (unitFlags & kUnitFlagAlignToTerrain) {
        if (ground != nullptr && (ground->flags & kObjLevelSupport))
            normal = Vec3{0.0f, 0.0f, 1.0f};
        // A fraction per tick, not per second.
        groundNormal = groundNormal + (normal - groundNormal) * TerrainNormalAdjustmentRate;
        vec3Normalize(groundNormal);
    }
    SetPosition(p);

    // Movement animation: started (with its speed) only when channel 0
    // plays something else; half speed while slowed.
    CAnimation* animation = panicking ? PanicAnimation : MoveAnimation;
    if (animation != nullptr && modelInstance != nullptr &&
        modelInstance->GetChannelAnim(kMoveChannel) != animation) {
        modelInstance->PlayAnim(animation, kPlayLoop, kMoveChannel);
        if (AnimChannel* channel = modelInstance->Channel(kMoveChannel)) {
            const float animSpeed = panicking ? PanicAnimationSpeed : MoveAnimationSpeed;
            channel->speed = (unitFlags & kUnitFlagSlowedByOutpost) ? animSpeed * kSlowedFactor : animSpeed;
        }
    }

    if (idleTime > kIdleBeforeStartMove) {
        Trigger("StartMove", nullptr);
        if (TeamID == netLocalPlayerIndex()) {
            const char* trigger = nullptr;
            switch (order) {
            case kOrderCaptureOutpost: trigger = "StartMoveCapture"; break;
            case kOrderPatrolArea:     trigger = "StartMovePatrol"; break;
            case kOrderAttackEnemy:    trigger = "StartMoveAttack"; break;
            case kOrderLinkUnit:       trigger = "StartMoveLink"; break;
            default: break;
            }
            if (trigger != nullptr)
                Trigger(trigger, nullptr);
        }
    }
    idleTime = 0.0f;

    // Tread marks count fractions of full speed; a unit with no speed to
    // measure by lays none.
    const float covered = fullSpeed > 0.0f ? mAbs(speed) * dt / fullSpeed : 0.0f;
    for (CTreadMarkDef& marks : treadMarks)
        marks.Step(covered, worldMatrix);

    wheelPhase -= dt * speed * kWheelPhaseRate;
    if (wheelPhase > 1.0f)
        wheelPhase -= 1.0f;
    else if (wheelPhase < 0.0f)
        wheelPhase += 1.0f;
}

void CUnit::OrientToGround() {
    const Vec3 forward = matRow(worldMatrix, 1);
    const Vec3 up = matRow(worldMatrix, 2);
    if (unitFlags & kUnitFlagAlignToTerrain) {
        if (vec3NotEqual(up, groundNormal))
            SetOrientation(forward, groundNormal);
    } else if (up.z != 1.0f) {
        SetOrientation(forward, Vec3{0.0f, 0.0f, 1.0f});
    }
}

void CTreadMarkDef::Step(float distance, const Matrix4& m) {
    if (!enabled)
        return;
    distanceLeft -= distance;
    if (distanceLeft > 0.0f)
        return;
    distanceLeft += spacing;
    const Vec3 at = vec3TransformPoint(Vec3{offsetX, offsetY, offsetZ}, m);
    spawnDecalTimed(decal, at, vec3HeadingDegrees(matRow(m, 1)));
}

// ---------------------------------------------------------------- waypoints

bool CUnit::AddWaypoint(const Vec3& point) {
    if (waypoints.size() >= static_cast<size_t>(kUnitMaxWaypoints))
        return false;
    if (!waypoints.empty() && vec3LengthSq(point - waypoints.back()) < kWaypointMinSq)
        return false;
    waypointIndex = static_cast<int32_t>(waypoints.size());
    waypoints.push_back(point);
    return true;
}

void CUnit::ClearWaypoints() {
    waypointIndex = 0;
    waypoints.clear();
}

// ---------------------------------------------------------------- carried state

void CUnit::SetPickedUp(CVarnTitan* craft, bool carried) {
    if (((unitFlags & kUnitFlagCarried) != 0) == carried)
        return;
    setFlag(unitFlags, kUnitFlagCarried, carried);
    carryValue  = FLT_MAX;
    lastCarrier = static_cast<uint8_t>(craft != nullptr ? craft->GetTeam() : 0);

    if (!carried) {
        if (WasVisibleRecently() && dropParticles != 0) {
            if (CParticleEmitter* emitter = createParticleEmitter(dropParticles))
                emitter->SetPosition(Position() + Vec3{0.0f, 0.0f, kDropEffectRaise});
        }
        unitFlags &= ~kUnitFlagPatrolRouteChosen;
        speed     = 0.0f;
        moveState = kMoveStateAfterDrop;
        return;
    }

    unitFlags |= kUnitFlagWasCarried;
    if (unitFlags & kUnitFlagCore) {
        unitFlags &= ~kUnitFlagCoreAtHome;
        SetSideSymbol("CTFCoreOut", true);
    }
    fortDamageDealt = 0.0f;
    SetHeldUnit(nullptr);   // a hold trap lets its unit go
    linkTarget = nullptr;
    ClearLinks();
}

// ---------------------------------------------------------------- order steps

bool CUnit::OrderWaiting() {
    if (waitTick == 0 || static_cast<int64_t>(stepCounter) >= static_cast<int64_t>(waitTick) + kOrderWaitTicks)
        return false;
    StopMoving();
    PlayIdleAnimation();
    return true;
}

bool CUnit::CaptureStep() {
    if (OrderWaiting())
        return false;
    if (!IsInfantry()) {
        SupportStep();
        return false;
    }

    // Infantry and creeps take outposts themselves; a creep that was never
    // carried reserves its outpost.
    const bool reserve = Category() == kUnitCategoryCreep && !(unitFlags & kUnitFlagWasCarried);
    COutpost* outpost = ChooseCaptureOutpost(static_cast<uint16_t>(captureOutpostId), reserve);
    if (outpost == nullptr) {
        AttackStep();
        return false;
    }
    const Vec3 goal = outpost->Position();
    const float d2 = vec3GroundDistSq(Position(), goal);
    // An enemy outpost in weapon range: stand and let the engage step
    // shoot it.
    if (d2 < kEnemyOutpostRange * rangeSq && !outpost->IsNeutralOrTeam(alliedTeamID)) {
        StopMoving();
        PlayIdleAnimation();
        return false;
    }
    if (d2 < kCaptureReachSq) {
        outpost->Capture(TeamID);
        FireSignal(1, this, true);
        CreditCounterSymbol();
        Destroy();
        return true;
    }

    // The slowing field of an enemy outpost, wider while it is supported.
    const bool supported =
        static_cast<int64_t>(outpost->mSupportedFrame) + kSupportedTicks >= static_cast<int64_t>(stepCounter);
    const float fieldSq = supported ? kSupportedFieldSq : kUnsupportedFieldSq;
    const bool wasSlowed = (unitFlags & kUnitFlagSlowedByOutpost) != 0;
    const bool slowed = d2 < fieldSq && alliedTeamID != outpost->team;
    setFlag(unitFlags, kUnitFlagSlowedByOutpost, slowed);
    if (supported && slowed)
        Trigger("Stasis", nullptr);
    RefreshMoveAnimSpeed(slowed != wasSlowed);

    captureOutpostId = static_cast<int16_t>(outpost->objectId);
    MoveTo(goal, kOutpostMoveRadius);
    return false;
}

void CUnit::SupportStep() {
    // The outpost to support: one whose support the unit already holds
    // wins at once; one whose support is full without it is passed over;
    // of the others the nearest (within its isolation range).
    const Vec3 here = Position();
    float best = FLT_MAX;
    COutpost* chosen = nullptr;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->IsAlliedWith(TeamID))
            continue;
        bool supporter = false;
        if (outpost->SupportCount(alliedTeamID, this, supporter)) {
            if (!supporter)
                continue;
            chosen = outpost;
            break;
        }
        const float d2 = vec3LengthSq(outpost->Position() - here);
        if (d2 < best && (outpost->isoRange <= 0.0f || d2 <= outpost->isoRange * outpost->isoRange)) {
            best = d2;
            chosen = outpost;
        }
    }

    if (chosen != nullptr) {
        const Vec3 point = chosen->AssignSupportPoint(this);
        // The squared distance is measured against the value itself.
        if (vec3LengthSq(point - here) <= AtTargetDistance) {
            SetOrder(kOrderHoldPosition);
        } else if (best < kSupportStopRange * rangeSq && chosen->IsOccupiedByTeam(alliedTeamID == 0 ? 1 : 0)) {
            StopMoving();
        } else {
            MoveTo(point, kOutpostMoveRadius);
        }
    }
    COutpost* const previous = supportedOutpost;
    if (previous != nullptr && previous != chosen)
        previous->RemoveSupporter(this);
    supportedOutpost = chosen;
    if (chosen == nullptr)
        AttackStep();
}

void CUnit::AttackStep() {
    // 1. The nearest enemy fortress that stands.
    const Vec3 here = Position();
    CFortress* nearest = nullptr;
    float nearestSq = FLT_MAX;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (!isEnemyFortress(fortress, alliedTeamID))
            continue;
        const float d2 = vec3GroundDistSq(here, fortress->Position());
        if (nearest == nullptr || d2 < nearestSq) {
            nearest = fortress;
            nearestSq = d2;
        }
    }
    // 2. None: idle.
    if (nearest == nullptr) {
        PlayIdleAnimation();
        StopMoving();
        return;
    }
    // 3. Out of range: walk up to it.
    if (nearestSq > rangeSq) {
        if (OrderWaiting())
            return;
        MoveTo(nearest->Position(), Range);
        if (IsInfantry())
            RefreshMoveAnimSpeed(false);
        return;
    }
    // 4. In range: stand and take it as the target of the weapon that can
    // hurt it.
    StopMoving();
    if ((unitFlags & kUnitFlagMissiles) && (unitFlags & kUnitFlagMissileCanDmgFort)) {
        unitFlags |= kUnitFlagMissileTarget;
        SetTarget(nearest);
    } else if ((unitFlags & kUnitFlagRegularShot) && (unitFlags2 & kUnitFlag2ShotCanDmgFort)) {
        unitFlags &= ~kUnitFlagMissileTarget;
        SetTarget(nearest);
    }
    PlayIdleAnimation();
}

void CUnit::LinkFollowStep() {
    // 1. How close a follower keeps.
    float followSq = IsInfantry() ? kInfantryFollowSq : kOtherFollowSq;

    // 2. A dead leader ends the link; infantry climb onto a carrier.
    if (CUnit* leader = linkTarget) {
        if (leader->IsDead()) {
            OnLinkTargetDestroyed(*this, leader);
            return;
        }
        if (leader->Ability() == kUnitAbilityAttractInfantryCarry && IsInfantry()) {
            if (vec3LengthSq(leader->Position() - Position()) <= kStackReachSq) {
                if (StackOn(leader))
                    return;
            } else {
                followSq = 0.0f;
            }
        }
    }
    // 3. A move under way runs on.
    if (unitFlags & kUnitFlagOnPath)
        return;

    // 4. Without a leader: the nearest ally's ground unit within 16.
    if (linkTarget == nullptr && TeamID >= 0 && TeamID <= 8) {
        int allies[8] = {};
        const int allyCount = playerAlliesOf(TeamID, allies);
        const Vec3 here = Position();
        CUnit* nearest = nullptr;
        float nearestSq = kLinkSearchSq;
        for (int a = 0; a < allyCount; ++a) {
            const int slot = allies[a];
            const int count = unitListSize(slot);
            for (int i = 0; i < count; ++i) {
                CUnit* other = unitListAt(slot, i);
                if (other == nullptr || other == this || (other->unitFlags & kUnitUnavailableMask))
                    continue;
                const float d2 = vec3LengthSq(other->Position() - here);
                if (nearest == nullptr ? d2 <= nearestSq : d2 < nearestSq) {
                    nearest = other;
                    nearestSq = d2;
                }
            }
        }
        if (nearest != nullptr)
            SetLinkTarget(nearest);
    }

    // 5. The waiting rule.
    if (OrderWaiting())
        return;

    // 6. Follow.
    CUnit* leader = linkTarget;
    if (leader == nullptr)
        return;
    if (leader->order == kOrderPatrolArea) {
        // The leader's route is copied once; from then on the unit patrols
        // it by itself.
        if (orderParam != kRouteCopied) {
            orderParam    = kRouteCopied;
            waypoints     = leader->waypoints;
            patrolIndex   = leader->patrolIndex;
            waypointIndex = leader->waypointIndex;
            unitFlags &= ~kUnitFlagPatrolRouteChosen;
        }
        PatrolStep();
        return;
    }
    if (leader->unitFlags & kUnitUnavailableMask)
        return;
    if (vec3LengthSq(leader->Position() - Position()) > followSq)
        MoveTo(leader->Position(), kLinkMoveRadius);
}
