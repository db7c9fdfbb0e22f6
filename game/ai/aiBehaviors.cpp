/*
 * Scores and runs the computer player's eight behaviours. Each `Desire` first tests whether its
 * job is possible now and then builds a score from tunables, unit counts and timers; `Act` turns
 * the running behaviour into player commands and returns false when it cannot go on. The two
 * engage behaviours pick their target in `Desire` and leave it in a field for `Act`, so scoring
 * has to come before acting. Capture, assault, secure and fortify share one cycle: order a build
 * when the queue is empty, collect it, carry it and drop it. They tell their own work from
 * another's by the order on the first build or on the carried unit.
 */
#include "game/ai/aiBehaviors.h"

#include <cfloat>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unitLists.h"

namespace {

constexpr float kWanderCommitment      = 3.0f;
constexpr float kDuelAirDistance       = 35.0f;    // farther than this the duel is flown
constexpr float kStrafeThreshold       = 0.5f;
constexpr float kMeleeThreshold        = 0.5f;
constexpr float kFlyingApproachThreshold = 2.0f;
// The test is "more than", so the ninth miss is the one that starts a flying approach.
constexpr int   kMissedShotsBeforeFlying = 8;
// In survival the unit score is (sum + 200) x 1.3. With no enemy unit at all that is still 260, so
// there this behaviour keeps a high floor.
constexpr float kSurvivalEngageBase    = 200.0f;
constexpr float kSurvivalEngageFactor  = 1.3f;
constexpr float kSecurePreGameSeconds  = 15.0f;
constexpr int   kCaptureOrdersPerTimer = 3;
constexpr int   kCaptureCollectUnits   = 3;
// Assault and secure add this to their own funds tunable before they start an order from an empty
// queue; capture does not. With a tunable of 500 they wait for 1500 credits.
constexpr int   kCreditsReserve        = 1000;
constexpr int64_t kRecentHitTicks      = 60;
constexpr float kFortifyPlaceRadius    = 1.0f;

bool isSurvival() {
    return GameMode == kGameModeSurvival;
}

float lockstepPermille() {
    // Gives steps of a thousandth and never reaches 1: a draw of 2345 leaves 345 and returns
    // 0.345. Each call moves the shared generator, so it may only be reached through tests that
    // come out the same on every client.
    return static_cast<float>(lockstepRandom() % 1000) / 1000.0f;
}

// Moves a bonus toward 0 by `step`, stopping at 0.
void decayTowardZero(float& value, float step) {
    // Both signs are handled because a loss tunable may raise or lower a score. The clamp stops
    // the value from swinging past 0: 0.3 with a step of 0.5 becomes 0, not -0.2. The step must
    // not be negative, or the value would grow away from 0.
    if (value > 0.0f) {
        value -= step;
        if (value < 0.0f)
            value = 0.0f;
    } else if (value < 0.0f) {
        value += step;
        if (value > 0.0f)
            value = 0.0f;
    }
}

bool isFortifyOrder(int order) {
    // A range test over the enum: an order inserted between these two values becomes a fortify
    // order without any change here.
    return order >= kOrderPatrolArea && order <= kOrderActiveDefense;
}

bool outpostListed(const COutpost* outpost) {
    // Compares addresses and never reads through the pointer, so it can be asked about an outpost
    // that has since left the list.
    for (int i = 0; i < outpostCount(); ++i) {
        if (outpostAt(i) == outpost)
            return true;
    }
    return false;
}

SAIDropTunables captureTunables(const CVarnAIInfo& info) {
    // Copies the capture tunables into the common form, so that `ApproachAndDrop` serves capturing
    // and securing alike.
    SAIDropTunables t;
    t.dropTimer = info.captureOutpostUnitDropAttemptTimer;
    t.dropTimerRand = info.captureOutpostUnitDropAttemptTimerRand;
    t.radiusClosest = info.captureOutpostMoveToOutpostRadiusClosest;
    t.minDistance = info.captureOutpostMoveToOutpostMinDistance;
    return t;
}

SAIDropTunables secureTunables(const CVarnAIInfo& info) {
    SAIDropTunables t;
    t.dropTimer = info.secureOutpostUnitDropAttemptTimer;
    t.dropTimerRand = info.secureOutpostUnitDropAttemptTimerRand;
    t.radiusClosest = info.secureOutpostMoveToOutpostRadiusClosest;
    t.minDistance = info.secureOutpostMoveToOutpostMinDistance;
    return t;
}

// The first drop timer: base + rand x a lockstep fraction. The fraction is
// drawn even without tunables, so the generator moves the same on every
// client.
float firstDropTimer(const CVarnAIInfo* info, float CVarnAIInfo::*base, float CVarnAIInfo::*rand) {
    const float fraction = lockstepRandomRange(0.0f, 1.0f);
    if (info == nullptr)
        return 0.0f;
    // The member pointers let three constructors share this with their own tunables. A base of 4
    // and a rand of 2 with a fraction of 0.5 give 5 seconds.
    return info->*base + info->*rand * fraction;
}

// The outpost of another team with the best (lowest) score; for securing,
// only those no unit of the team supports, else only capturable ones.
COutpost* bestOutpost(const CAIBehavior& behavior, int team, bool securing) {
    COutpost* best = nullptr;
    float bestScore = FLT_MAX;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost->team == team)
            continue;
        // The condition says what to skip. When securing, an outpost is passed over once a unit of
        // the team supports it, and whether it can be captured is not asked; when capturing,
        // support is not asked.
        if (securing ? outpost->SupportCount(team) > 0 : !outpost->IsCapturable())
            continue;
        const float score = behavior.OutpostScore(*outpost);
        // The strict comparison keeps the earlier outpost on equal scores, so the list order
        // settles ties the same way on every client.
        if (best == nullptr || score < bestScore) {
            best = outpost;
            bestScore = score;
        }
    }
    return best;
}

// The share of outposts the team does not own, times `weight`.
float unownedShare(int team, float weight) {
    // `total` is only there to satisfy the call; the share is taken over all outposts, capturable
    // or not. With 8 outposts, 2 of them owned and a weight of 100, the result is 6 / 8 x 100 =
    // 75. The casts come before the division because integer division would give 0 here.
    int total = 0;
    const int owned = teamOutpostTally(team, total);
    const int count = outpostCount();
    if (count <= 0)
        return 0.0f;
    return static_cast<float>(count - owned) / static_cast<float>(count) * weight;
}

// Neither every capturable outpost held nor every outpost owned.
bool outpostsLeftToTake(int team) {
    int total = 0;
    const int owned = teamOutpostTally(team, total);
    // Equal counts mean there is nothing left, which also covers a map where both are 0.
    return owned != total && owned != outpostCount();
}

}  // namespace

// No pointer is kept here, so after `AddBehavior` the controller is the one that holds each
// behaviour. The order of the calls matters for lockstep: swapping two behaviours that draw in
// their constructor would give each the other's fraction.
void aiAddBehaviors(CAIController& controller) {
    controller.AddBehavior(new CBehaviorRefuelVarn(controller));
    controller.AddBehavior(new CBehaviorMoveToRandomOutpost(controller));
    controller.AddBehavior(new CBehaviorEngageEnemyVarnDirectly(controller));
    controller.AddBehavior(new CBehaviorEngageUnitDirectly(controller));
    // These three draw their drop-timer fractions, in this order.
    controller.AddBehavior(new CBehaviorCaptureOutpost(controller));
    controller.AddBehavior(new CBehaviorAttackEnemyFortress(controller));
    controller.AddBehavior(new CBehaviorSecureOutpost(controller));
    controller.AddBehavior(new CBehaviorFortify(controller));
}

// ---------------------------------------------------------------------------
// RefuelVarn

float CBehaviorRefuelVarn::Desire() {
    if (!Ready())
        return 0.0f;
    Vec3 point;
    if (!RechargePoint(point))
        return 0.0f;
    const CVarnTitan* craft = Craft();
    // Without these tests `aiFuelFraction` would return 0 for a missing control block or capacity,
    // which reads as an empty tank and would give the strongest wish to recharge. The negated
    // comparison also turns away a capacity that is not a number.
    if (craft->control == nullptr || craft->owner == nullptr || !(craft->owner->def.FuelCapacity > 0.0f))
        return 0.0f;
    // `r` is the missing share of energy. With a threshold of 0.4 and a weight of 100, a craft at
    // 50% has r = 0.5, below 0.6, and scores 0; at 25% it has r = 0.75 and scores 75. The score
    // therefore jumps at the threshold instead of rising from 0.
    const float r = 1.0f - aiFuelFraction(*craft);
    if (r < 1.0f - Info()->refuelFuelCapacityThreshhold)
        return 0.0f;
    return r * Info()->refuelFitnessRatioWeight;
}

bool CBehaviorRefuelVarn::Act(float dt) {
    // Counted before any early return, here and in every other `Act`, so the commitment runs out
    // even on ticks where the behaviour can do nothing.
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    EnsureAirForm(dt);
    // A craft recharges at a base, never at one of its units: it flies to
    // the nearest of its fortress and its side's outposts.
    Vec3 point;
    if (!RechargePoint(point))
        return false;
    MoveToward(point, 1.0f);
    // Asked for on every tick: `Drop` issues nothing without cargo or inside a no-drop zone, so
    // the cargo goes at the first permitted spot on the way.
    Drop();
    OpportunisticActions();
    return true;
}

void CBehaviorRefuelVarn::IdleTick(float dt) {
    CountDownRetask(dt);
}

bool CBehaviorRefuelVarn::CanInterrupt() {
    return Info() != nullptr && Info()->refuelIsUrgentBehavior;
}

void CBehaviorRefuelVarn::Enter() {
    // Without tunables the old commitment stays as it is. The other `Enter` and `Exit` methods
    // that read tunables treat their fields the same way.
    if (Info() != nullptr)
        commitment = Info()->refuelBehaviorLockedTimer;
}

void CBehaviorRefuelVarn::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->refuelBehaviorRetaskDelay;
}

// ---------------------------------------------------------------------------
// MoveToRandomOutpost

float CBehaviorMoveToRandomOutpost::Desire() {
    // Only the tunables are needed, so this can score for a player without a craft; `Act` then
    // returns false. The score climbs with idle time: a base of 10 and 0.5 per second give 20
    // after 20 seconds.
    const CVarnAIInfo* info = Info();
    if (info == nullptr)
        return 0.0f;
    return info->moveToRandomOutpostFitnessPerSecondNotEngaged * secondsNotEngaged +
           info->moveToRandomOutpostBaseFitness;
}

bool CBehaviorMoveToRandomOutpost::Act(float dt) {
    CountDownCommitment(dt);
    // The pointer is kept from tick to tick, so it is checked against the list before anything
    // reads through it.
    if (target != nullptr && !outpostListed(target))
        target = nullptr;
    if (target == nullptr) {
        // A single outpost costs no random number, several cost one. The choice is made before the
        // `Ready` test, so whether a number is drawn does not depend on the craft being there.
        const int count = outpostCount();
        if (count == 1)
            target = outpostAt(0);
        else if (count > 1)
            target = outpostAt(lockstepRandom() % count);
    }
    if (!Ready())
        return false;
    EnsureAirForm(dt);
    OpportunisticActions();
    if (target == nullptr)
        return false;
    const float radius = Info()->moveToRandomOutpostReqRadiusToOutpost;
    // Horizontal distance, so flying height does not keep the craft from arriving. The same radius
    // is the move threshold below. On arrival the target is cleared, and the next `Act` picks a
    // new one, which may be the same outpost again.
    if (vec3GroundDistSq(Craft()->Position(), target->Position()) < radius * radius) {
        target = nullptr;
        return false;
    }
    MoveToward(target->Position(), radius);
    return true;
}

void CBehaviorMoveToRandomOutpost::IdleTick(float dt) {
    // Grows only here and goes back to 0 in `Enter`, so the time bonus is used up once the
    // behaviour gets its turn.
    secondsNotEngaged += dt;
}

void CBehaviorMoveToRandomOutpost::Enter() {
    commitment = kWanderCommitment;
    secondsNotEngaged = 0.0f;
}

// ---------------------------------------------------------------------------
// EngageEnemyVarnDirectly

float CBehaviorEngageEnemyVarnDirectly::Desire() {
    // Cleared before every early return, so a slot chosen by an earlier evaluation cannot reach
    // `Act` after a refusal.
    targetSlot = -1;
    if (isSurvival())
        return -1.0f;
    if (!Ready())
        return 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    if (craft->IsCarrying())
        return -2.0f;

    // The paired opponent near our fortress comes first.
    const int paired = (player->index % 2 == 0) ? player->index + 1 : player->index - 1;
    const CFortress* fortress = player->GetFortress();
    // Slots pair up as 0-1, 2-3 and so on: index 4 looks at 5, and 5 looks at 4. The neighbour may
    // be missing or on the same team, hence the tests before it counts as an opponent.
    if (fortress != nullptr && playerExists(paired)) {
        const CPlayer* other = playerAt(paired);
        const CVarnTitan* enemy = other->craft;
        if (!other->dead && other->team != player->team && enemy != nullptr && !enemy->IsCloaked()) {
            // Measured from the fortress, not from our craft, and without asking for gun range or
            // equal form. The target can thus be far off and in the other form, which `Act` deals
            // with by flying closer and changing form.
            const float range = info.engageVarnDirectlyNearMyFortRange;
            if (vec3LengthSq(enemy->Position() - fortress->Position()) <= range * range) {
                targetSlot = paired;
                return info.engageVarnDirectlyNearMyFortFitness;
            }
        }
    }

    const float rangeSq = aiGunRangeSq(info, *craft);
    // The lowest slot that passes is taken, not the nearest craft.
    for (int s = 0; s < kMaxPlayerSlots; ++s) {
        const CVarnTitan* enemy = aiEnemyCraftInRange(*player, *craft, s, rangeSq);
        if (enemy == nullptr)
            continue;
        float baseDistSq = 0.0f;
        // The result of the call has to be tested first. For a team without any base the distance
        // stays 0, which would otherwise look like a craft sitting on its base and be skipped.
        if (aiNearestOwnBase(playerAt(s)->team, enemy->Position(), baseDistSq) &&
            baseDistSq < info.engageVarnDirectlyIgnoreIfRechargeDistSq)
            continue;   // recharging at its own base
        targetSlot = s;
        return info.engageVarnDirectlyFitnessRatioWeight;
    }
    return 0.0f;
}

bool CBehaviorEngageEnemyVarnDirectly::Act(float dt) {
    CountDownCommitment(dt);
    // This also ends the duel when `Desire` left the slot at -1. The tests after it are repeated
    // from the choice because the opponent can die, change team or lose its craft in between.
    if (!Ready() || !playerExists(targetSlot))
        return false;
    const CPlayer* player = Player();
    const CPlayer* other = playerAt(targetSlot);
    const CVarnTitan* enemy = other->craft;
    if (other->dead || other->team == player->team || enemy == nullptr)
        return false;
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();

    const Vec3 enemyPos = enemy->Position();
    // `u` points from the enemy to our craft and is normalised in place, while the call returns
    // the old length. A point at enemyPos + u x distance therefore lies on our side of the enemy.
    Vec3 u = craft->Position() - enemyPos;
    const float d = vec3NormalizeLen(u);
    const float rangeSq = aiGunRangeSq(info, *craft);
    const bool inRange = d * d < rangeSq;

    if (d >= kDuelAirDistance)
        EnsureAirForm(dt);
    // The search by gun range accepts only craft in our own form, so a mismatch comes from the
    // fortress pairing or from a form change after the choice. The form is matched only once the
    // enemy is in range.
    if (enemy->flying != craft->flying && inRange) {
        if (enemy->flying)
            EnsureAirForm(dt);
        else
            EnsureGroundForm(dt);
    }

    AimJitter(info.engageVarnDirectlyAimingRadius);
    IssueAt(kCmdAiAimToward, enemyPos + aimOffset);

    // The duel alternates between phases, each lasting until its timer runs out. With a chance of
    // 70, draws 0 to 69 start a strafe and 70 to 99 a pause. In a pause the craft keeps aiming and
    // matching form but neither moves nor fires from here.
    if (strafeTimer <= 0.0f) {
        strafing = lockstepRandom() % 100 < info.engageVarnDirectlyEngageStrafeChance;
        strafeTimer = strafing ? info.engageVarnDirectlyEngageStrafeDuration
                               : info.engageVarnDirectlyEngageNoStrafeDuration;
    }

    if (strafing) {
        // The cross product with the up axis gives a horizontal direction at right angles to the
        // line between the craft. The goal point stands at the preferred distance and swings along
        // it: with a magnitude of 10 it moves between -10 and 10, reaching 10 after a quarter
        // period. Simulation time drives the swing, so it is equal on every client.
        const Vec3 side = vec3Normalized(vec3Cross(u, {0.0f, 0.0f, 1.0f}));
        const float m = info.engageVarnDirectlyEngageStrafeSinMagnitude;
        const float s = aiSineWave(aiSimTime(), info.engageVarnDirectlyEngageStrafeSinPeriod, -m, m);
        MoveToward(enemyPos + u * info.engageVarnDirectlyPreferredEngageDistance + side * s, kStrafeThreshold);
        if (inRange)
            Issue(kCmdAiFire);
    }

    strafeTimer -= dt;
    return true;
}

void CBehaviorEngageEnemyVarnDirectly::IdleTick(float dt) {
    CountDownRetask(dt);
}

bool CBehaviorEngageEnemyVarnDirectly::CanInterrupt() {
    return Info() != nullptr && Info()->engageVarnDirectlyIsUrgentBehavior;
}

void CBehaviorEngageEnemyVarnDirectly::Enter() {
    if (Info() != nullptr)
        commitment = Info()->engageVarnDirectlyBehaviorLockedTimer;
}

void CBehaviorEngageEnemyVarnDirectly::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->engageVarnDirectlyBehaviorRetaskDelay;
}

// ---------------------------------------------------------------------------
// EngageUnitDirectly

float CBehaviorEngageUnitDirectly::Desire() {
    // The distances are shared through the controller, so they are reset before any return;
    // without a craft they read as "no unit near" instead of keeping old values.
    controller->nearestEnemyUnitDistSq = FLT_MAX;
    controller->nearestAntiAirUnitDistSq = FLT_MAX;
    targetUnitId = 0;
    if (!Ready())
        return isSurvival() ? kSurvivalEngageBase * kSurvivalEngageFactor : 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const Vec3 craftPos = Craft()->Position();
    const float awarenessSq = info.engageUnitDirectlyAwarenessRadius * info.engageUnitDirectlyAwarenessRadius;

    float sum = 0.0f;
    float nearest = FLT_MAX;
    float nearestAntiAir = FLT_MAX;
    float worstDamage = 0.0f;
    CUnit* worst = nullptr;
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || !aiIsEngageableUnit(*player, slot, *unit))
                continue;
            // Squared horizontal distance. The two nearest distances are taken over every
            // engageable unit on the map, not just those inside the awareness radius.
            const float q = vec3GroundDistSq(craftPos, unit->Position());
            if (q < nearest)
                nearest = q;
            if ((unit->unitFlags & (kUnitFlagCanHitAir | kUnitFlagCanHitAny | kUnitFlagMissiles)) != 0 &&
                q < nearestAntiAir)
                nearestAntiAir = q;
            if (q < awarenessSq) {
                if (const CUnitTypeInfo* type = unitTypeByIndex(unit->typeId))
                    sum += info.engageUnitDirectlyUnitFitnessWeightMult * type->aiDirectEngage;
            }
            // Damage to the fortress counts at any distance, so a far unit shelling the base still
            // pulls the craft home. With a multiplier of 0.1, 300 damage adds 30. The unit with
            // the most damage becomes the target, and the first one found wins a tie.
            if (unit->fortDamageDealt > 0.0f) {
                sum += info.engageUnitDirectlyDamageToFortFitnessMultiplier * unit->fortDamageDealt;
                if (worst == nullptr || unit->fortDamageDealt > worstDamage) {
                    worst = unit;
                    worstDamage = unit->fortDamageDealt;
                }
            }
        }
    }
    // The target is kept as an id rather than a pointer, so a unit destroyed before `Act` is
    // simply not found. 0 means that no unit has hurt the fortress, and `Act` then takes one in
    // range.
    targetUnitId = worst != nullptr ? worst->EnsureObjectId() : 0;
    controller->nearestEnemyUnitDistSq = nearest;
    controller->nearestAntiAirUnitDistSq = nearestAntiAir;
    if (isSurvival())
        return (sum + kSurvivalEngageBase) * kSurvivalEngageFactor;
    return sum;
}

bool CBehaviorEngageUnitDirectly::Act(float dt) {
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    const Vec3 craftPos = craft->Position();

    // 1. The stored unit while it lives, else the first enemy unit in range.
    const float awarenessSq = info.engageUnitDirectlyAwarenessRadius * info.engageUnitDirectlyAwarenessRadius;
    CUnit* target = nullptr;
    CUnit* firstNear = nullptr;
    // One pass looks for the stored unit and remembers a fallback. The `break` leaves only the
    // inner loop, so the outer condition must test the target too. The fallback is the first in
    // list order within the awareness radius, not the nearest.
    for (int slot = 0; slot < kUnitListCount && target == nullptr; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || !aiIsEngageableUnit(*player, slot, *unit))
                continue;
            if (targetUnitId != 0 && unit->objectId == targetUnitId) {
                target = unit;
                break;
            }
            if (firstNear == nullptr && vec3GroundDistSq(craftPos, unit->Position()) < awarenessSq)
                firstNear = unit;
        }
    }
    if (target == nullptr)
        target = firstNear;
    if (target == nullptr) {
        targetUnitId = 0;
        return false;
    }
    // Storing the fallback's id keeps the craft on the same unit in later `Act` calls, until
    // `Desire` chooses again.
    targetUnitId = target->EnsureObjectId();
    const Vec3 targetPos = target->Position();

    // 2-3. Fly in from afar (or after too many wasted ground shots).
    const float q = vec3GroundDistSq(craftPos, targetPos);
    // Two distances keep the craft from changing form back and forth. If flight starts at 3600 (60
    // units) and landing at 400 (20 units), a craft 40 units away stays in the air when it was
    // approaching and on the ground when it was not.
    if (q >= info.engageUnitDirectlyDoFlightRangeSq || player->missCount > kMissedShotsBeforeFlying)
        flyingApproach = true;
    if (flyingApproach) {
        // Cleared on each approach tick, so misses are counted afresh after landing. If misses
        // start the approach inside the landing distance, the flag goes off again in the same tick
        // and only the count is reset.
        player->missCount = 0;
        if (q >= info.engageUnitDirectlyDoLandFromFlightRangeSq) {
            EnsureAirForm(dt);
            Drop();
            MoveToward(targetPos, kFlyingApproachThreshold);
            OpportunisticActions();
            return true;
        }
        flyingApproach = false;
    }

    // 4. Land and aim.
    EnsureGroundForm(dt);
    // `EnsureGroundForm` only asks for the change, so the craft may still be flying on this and
    // following ticks. That is why the steps below keep testing `flying`.
    AimJitter(info.engageUnitDirectlyAimingRadius);
    IssueAt(kCmdAiAimToward, targetPos + aimOffset);

    // 5-6. Circle the unit at melee or current distance, weaving sideways.
    Vec3 u = craftPos - targetPos;
    const float length = vec3NormalizeLen(u);
    // A craft with a melee animation closes in to melee distance; one without keeps the distance
    // it has. From 12 units away with a melee distance of 3, the goal is 3 or 12 units from the
    // target.
    const float desired = player->def.GndMeleeAnimation.empty() ? length : info.engageUnitDirectlyMeleeDistance;
    const Vec3 side = vec3Normalized(vec3Cross(u, {0.0f, 0.0f, 1.0f}));
    float m = info.engageUnitDirectlyStrafeSinMagnitude;
    // On the ground near its own fortress the craft weaves with a separate width; while flying or
    // farther out the normal one applies.
    if (!craft->flying) {
        const CFortress* fortress = player->GetFortress();
        const float range = info.engageUnitDirectlyNearMyFortRange;
        if (fortress != nullptr && vec3LengthSq(craftPos - fortress->Position()) <= range * range)
            m = info.engageUnitDirectlyStrafeSinMagnitudeGndCloseToFort;
    }
    const float s = aiSineWave(aiSimTime(), info.engageUnitDirectlyStrafeSinPeriod, -m, m);
    MoveToward(targetPos + u * desired + side * s, kMeleeThreshold);
    // Shots are fired only on the ground. While the change of form is still pending, the tick is
    // used to get rid of cargo instead.
    if (!craft->flying)
        Issue(kCmdAiFire);
    else if (craft->IsCarrying())
        Drop();
    OpportunisticActions();
    return true;
}

void CBehaviorEngageUnitDirectly::IdleTick(float dt) {
    CountDownRetask(dt);
}

bool CBehaviorEngageUnitDirectly::CanInterrupt() {
    return Info() != nullptr && Info()->engageUnitDirectlyIsUrgentBehavior;
}

void CBehaviorEngageUnitDirectly::Enter() {
    if (Info() != nullptr)
        commitment = Info()->engageUnitDirectlyBehaviorLockedTimer;
}

void CBehaviorEngageUnitDirectly::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->engageUnitDirectlyBehaviorRetaskDelay;
}

// ---------------------------------------------------------------------------
// CaptureOutpost

CBehaviorCaptureOutpost::CBehaviorCaptureOutpost(CAIController& owner) : CAIBehavior(owner) {
    // The base constructor has already stored the controller, so `Info` can be used here. Without
    // tunables the pickup and order timers keep their initial values.
    const CVarnAIInfo* info = Info();
    dropTimer = firstDropTimer(info, &CVarnAIInfo::captureOutpostUnitDropAttemptTimer,
                               &CVarnAIInfo::captureOutpostUnitDropAttemptTimerRand);
    if (info != nullptr) {
        pickupTimer = info->captureOutpostUnitPickupAttemptTimer;
        orderTimer = info->captureOutpostUnitOrderDelayTimer;
    }
}

float CBehaviorCaptureOutpost::Desire() {
    if (isPreGameTimerRunning())
        return -2.0f;
    if (!Ready())
        return 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CBuildEntry* first = aiFirstBuild(*player);
    // With an empty queue the player must be able to afford a new order. With a queued build the
    // money is already committed, but its head has to be infantry ordered to capture; anything
    // else belongs to another behaviour.
    if (first == nullptr) {
        if (player->credits < info.captureOutpostAdditionalFundsRequirement)
            return 0.0f;
    } else if (!aiUnitTypeIsInfantry(first->typeId) || first->order != kOrderCaptureOutpost) {
        return 0.0f;
    }
    if (!outpostsLeftToTake(player->team))
        return 0.0f;
    // Infantry and other units under the same capture order are counted apart, each with its own
    // tunable, so units already sent can shift the score. A share worth 75 and two infantry at -5
    // each give 65, before vehicles and the loss bonus.
    float result = unownedShare(player->team, info.captureOutpostFitnessRatioWeight);
    result += info.captureOutpostFitnessModPerCapturingInfantry *
              static_cast<float>(aiCountOwnUnits(*player, kOrderCaptureOutpost, kAIInfantryOnly));
    result += info.captureOutpostFitnessModPerSecuringUnit *
              static_cast<float>(aiCountOwnUnits(*player, kOrderCaptureOutpost, kAINonInfantryOnly));
    return result + lossBonus;
}

bool CBehaviorCaptureOutpost::Act(float dt) {
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    EnsureAirForm(dt);
    OpportunisticActions();

    // The craft gathers up to three before it leaves: with two aboard and infantry next in the
    // queue it goes back to collect, with three it delivers. When this is true a first build
    // exists, so the ordering branch below cannot be taken with cargo aboard.
    const bool stillCollecting = aiFirstBuildIsInfantry(*player) && craft->carriedCount < kCaptureCollectUnits;
    const CBuildEntry* first = aiFirstBuild(*player);
    if (craft->IsCarrying() && !stillCollecting) {
        const COutpost* target = bestOutpost(*this, player->team, false);
        if (target == nullptr)
            return false;
        ApproachAndDrop(*target, dt, dropTimer, captureTunables(info));
    } else if (first == nullptr) {
        orderTimer -= dt;
        // Up to three units are ordered in one tick, although the queue was empty only before the
        // first. If one cannot be ordered, the timer stays below 0 and the next `Act` tries again
        // at once instead of waiting out the delay.
        if (orderTimer < 0.0f) {
            for (int i = 0; i < kCaptureOrdersPerTimer; ++i) {
                if (!OrderByWeight(kAIWeightCapture, kOrderCaptureOutpost))
                    return false;
            }
            orderTimer = info.captureOutpostUnitOrderDelayTimer;
        }
    } else if (aiUnitTypeIsInfantry(first->typeId) && first->order == kOrderCaptureOutpost) {
        if (!CollectFromBuildQueue(dt, pickupTimer, info.captureOutpostUnitPickupAttemptTimer))
            return false;
    } else {
        return false;
    }
    return true;
}

void CBehaviorCaptureOutpost::IdleTick(float dt) {
    // The decay is per second and runs only while idle. A bonus of 20 with a decay of 2 is gone
    // after 10 idle seconds.
    if (Info() != nullptr)
        decayTowardZero(lossBonus, Info()->captureOutpostFitnessModPerDestroyedCapturingInfantryDecay * dt);
}

void CBehaviorCaptureOutpost::OnNotice(const Vec3& /*position*/, int unitType, int order) {
    // Only lost infantry that was under a capture order counts, and losses add up. The size and
    // sign of the effect come from the tunable.
    if (Info() != nullptr && order == kOrderCaptureOutpost && aiUnitTypeIsInfantry(unitType))
        lossBonus += Info()->captureOutpostFitnessModPerDestroyedCapturingInfantry;
}

// ---------------------------------------------------------------------------
// AttackEnemyFortress

CBehaviorAttackEnemyFortress::CBehaviorAttackEnemyFortress(CAIController& owner) : CAIBehavior(owner) {
    const CVarnAIInfo* info = Info();
    dropTimer = firstDropTimer(info, &CVarnAIInfo::attackEnemyBaseUnitDropAttemptTimer,
                               &CVarnAIInfo::attackEnemyBaseUnitDropAttemptTimerRand);
    if (info != nullptr) {
        pickupTimer = info->attackEnemyBaseUnitPickupAttemptTimer;
        orderTimer = info->attackEnemyBaseUnitOrderDelayTimer;
    }
}

float CBehaviorAttackEnemyFortress::Desire() {
    if (isSurvival())
        return -1.0f;
    if (isPreGameTimerRunning())
        return -2.0f;
    if (!Ready())
        return 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CUnit* carried = aiCarriedUnit(*Craft());
    // A craft already carrying an assault unit skips the queue and funds tests, since the delivery
    // can be finished whatever is queued.
    if (carried == nullptr || carried->order != kOrderAttackEnemy) {
        const CBuildEntry* first = aiFirstBuild(*player);
        if (first != nullptr) {
            if (first->order != kOrderCaptureOutpost && first->order != kOrderAttackEnemy)
                return -4.0f;
            // Builds ordered to capture are borrowed for the assault only when no capturable
            // outpost is left for them. `Act` uses the same rule for the queue and for the carried
            // unit.
            if (first->order == kOrderCaptureOutpost && !aiTeamHoldsEveryCapturable(player->team))
                return -3.0f;
        } else if (player->credits < info.attackEnemyBaseAdditionalFundsRequirement + kCreditsReserve) {
            return -5.0f;
        }
    }
    // One random number is drawn per evaluation that gets past the tests. A random factor of 10
    // adds at most 9.99, while a ratio weight of 0.5 adds 30 after a minute of waiting, so a
    // neglected assault comes up sooner or later.
    float result = lockstepPermille() * info.attackEnemyBaseFitnessRandomFactor;
    result += info.attackEnemyBaseFitnessRatioWeight * secondsNotCurrent;
    result += info.attackEnemyBaseFitnessModPerAttackingUnit *
              static_cast<float>(aiCountOwnUnits(*player, kOrderAttackEnemy, kAIAnyUnit));
    return result;
}

bool CBehaviorAttackEnemyFortress::Act(float dt) {
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    EnsureAirForm(dt);
    OpportunisticActions();

    const bool holdsAll = aiTeamHoldsEveryCapturable(player->team);
    const CBuildEntry* first = aiFirstBuild(*player);
    if (craft->IsCarrying()) {
        // Cargo without a unit record is delivered like an assault unit.
        if (const CUnit* carried = aiCarriedUnit(*craft)) {
            const bool deliver = carried->order == kOrderAttackEnemy ||
                                 (carried->order == kOrderCaptureOutpost && holdsAll);
            if (!deliver)
                return false;
        }
        const CFortress* fortress = aiNearestEnemyFortress(player->team, craft->Position());
        if (fortress == nullptr)
            return false;
        const Vec3 fortPos = fortress->Position();
        const float radius = info.attackEnemyBaseMoveToEnemyBaseRadiusClosest;
        MoveToward(fortPos, radius);
        dropTimer -= dt;
        // After a second failed drop the craft also heads for a point circling the fortress at the
        // same radius, to try other spots. At 0.4 radians per second a full turn takes about 15.7
        // seconds.
        if (controller->failedDrops > 1) {
            const float angle = kAICircleRate * aiSimTime();
            MoveToward(fortPos + Vec3{mCos(angle), mSin(angle), 0.0f} * radius, 1.0f);
        }
        // The timer restarts whether or not the drop was issued, so attempts stay spaced out. The
        // new random part keeps the rhythm uneven: a base of 3 and a rand of 2 give 3 to 5
        // seconds.
        if (dropTimer <= 0.0f) {
            dropTimer = info.attackEnemyBaseUnitDropAttemptTimer +
                        info.attackEnemyBaseUnitDropAttemptTimerRand * lockstepRandomRange(0.0f, 1.0f);
            Drop();
        } else {
            // Tick 0 means never hit.
            const bool hitRecently = craft->lastHitFrame > 0 &&
                                     static_cast<int64_t>(stepCounter) - craft->lastHitFrame < kRecentHitTicks;
            // Under fire the craft does not wait for the timer: hit in the last 60 ticks and below
            // half hull, it tries to save the cargo by dropping it now. A hit at tick 1000 counts
            // up to tick 1059.
            if (hitRecently && player->hullPoints < player->MaxHull() * 0.5f)
                Drop();
        }
    } else if (first == nullptr) {
        orderTimer -= dt;
        if (orderTimer < 0.0f) {
            // One unit per delay here, against three for capturing. A failed order leaves the
            // timer below 0, so the next `Act` tries again.
            if (!OrderByWeight(kAIWeightAssault, kOrderAttackEnemy))
                return false;
            orderTimer = info.attackEnemyBaseUnitOrderDelayTimer;
        }
    } else if (first->order == kOrderAttackEnemy || (first->order == kOrderCaptureOutpost && holdsAll)) {
        if (!CollectFromBuildQueue(dt, pickupTimer, info.attackEnemyBaseUnitPickupAttemptTimer))
            return false;
    } else {
        return false;
    }
    return true;
}

void CBehaviorAttackEnemyFortress::IdleTick(float dt) {
    // Reset by `Enter`, so the waiting bonus in `Desire` starts from 0 after each turn.
    secondsNotCurrent += dt;
    CountDownRetask(dt);
}

bool CBehaviorAttackEnemyFortress::CanInterrupt() {
    return Info() != nullptr && Info()->attackEnemyBaseIsUrgentBehavior;
}

void CBehaviorAttackEnemyFortress::Enter() {
    if (Info() != nullptr)
        commitment = Info()->attackEnemyBaseBehaviorLockedTimer;
    secondsNotCurrent = 0.0f;
}

void CBehaviorAttackEnemyFortress::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->attackEnemyBaseBehaviorRetaskDelay;
}

// ---------------------------------------------------------------------------
// SecureOutpost

CBehaviorSecureOutpost::CBehaviorSecureOutpost(CAIController& owner) : CAIBehavior(owner) {
    const CVarnAIInfo* info = Info();
    dropTimer = firstDropTimer(info, &CVarnAIInfo::secureOutpostUnitDropAttemptTimer,
                               &CVarnAIInfo::secureOutpostUnitDropAttemptTimerRand);
    if (info != nullptr) {
        pickupTimer = info->secureOutpostUnitPickupAttemptTimer;
        orderTimer = info->secureOutpostUnitOrderDelayTimer;
    }
}

float CBehaviorSecureOutpost::Desire() {
    if (isSurvival())
        return -1.0f;
    // Unlike capturing, securing is held back only for the first 15 seconds of a running pre-game
    // timer, so it can begin before the match proper.
    if (isPreGameTimerRunning() && aiSimTime() < kSecurePreGameSeconds)
        return -2.0f;
    if (!Ready())
        return 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CUnit* carried = aiCarriedUnit(*Craft());
    // Securing and capturing share one order; the unit type tells them apart. A non-infantry unit
    // already aboard lets the behaviour skip the queue and funds tests and finish its delivery.
    const bool carriesSecuring = carried != nullptr && carried->order == kOrderCaptureOutpost &&
                                 !aiUnitTypeIsInfantry(carried->typeId);
    if (!carriesSecuring) {
        const CBuildEntry* first = aiFirstBuild(*player);
        if (first == nullptr) {
            if (player->credits < info.secureOutpostAdditionalFundsRequirement + kCreditsReserve)
                return 0.0f;
        } else if (aiUnitTypeIsInfantry(first->typeId) || first->order != kOrderCaptureOutpost) {
            return 0.0f;
        }
    }
    if (!outpostsLeftToTake(player->team))
        return 0.0f;
    // Built like the capture score, with a random part on top. A share worth 60, a draw of 0.5
    // with a factor of 10 and two securing units at -5 each give 60 + 5 - 10 = 55, plus the loss
    // bonus.
    float result = unownedShare(player->team, info.secureOutpostFitnessRatioWeight);
    result += lockstepPermille() * info.secureOutpostFitnessRandomFactor;
    result += info.secureOutpostFitnessModPerSecuringUnit *
              static_cast<float>(aiCountOwnUnits(*player, kOrderCaptureOutpost, kAINonInfantryOnly));
    return result + lossBonus;
}

bool CBehaviorSecureOutpost::Act(float dt) {
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    EnsureAirForm(dt);
    OpportunisticActions();

    const CBuildEntry* first = aiFirstBuild(*player);
    if (Craft()->IsCarrying()) {
        // Passing true looks for outposts that no unit of the team supports yet, which spreads the
        // securing units out. Without such an outpost the behaviour gives up its turn and the
        // cargo stays aboard.
        const COutpost* target = bestOutpost(*this, player->team, true);
        if (target == nullptr)
            return false;
        ApproachAndDrop(*target, dt, dropTimer, secureTunables(info));
    } else if (first == nullptr) {
        orderTimer -= dt;
        if (orderTimer < 0.0f) {
            if (!OrderByWeight(kAIWeightSecure, kOrderCaptureOutpost))
                return false;
            orderTimer = info.secureOutpostUnitOrderDelayTimer;
        }
    } else if (first->order == kOrderCaptureOutpost) {
        if (!CollectFromBuildQueue(dt, pickupTimer, info.secureOutpostUnitPickupAttemptTimer))
            return false;
    } else {
        return false;
    }
    return true;
}

void CBehaviorSecureOutpost::IdleTick(float dt) {
    if (Info() != nullptr)
        decayTowardZero(lossBonus, Info()->secureOutpostFitnessModPerDestroyedCapturingInfantryDecay * dt);
    CountDownRetask(dt);
}

bool CBehaviorSecureOutpost::CanInterrupt() {
    return Info() != nullptr && Info()->secureOutpostIsUrgentBehavior;
}

void CBehaviorSecureOutpost::Enter() {
    if (Info() != nullptr)
        commitment = Info()->secureOutpostBehaviorLockedTimer;
}

void CBehaviorSecureOutpost::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->secureOutpostBehaviorRetaskDelay;
}

void CBehaviorSecureOutpost::OnNotice(const Vec3& /*position*/, int unitType, int order) {
    // Kept apart from the capture behaviour's bonus: the same lost infantry can move both scores,
    // each by its own tunable and with its own decay.
    if (Info() != nullptr && order == kOrderCaptureOutpost && aiUnitTypeIsInfantry(unitType))
        lossBonus += Info()->secureOutpostFitnessModPerDestroyedCapturingInfantry;
}

// ---------------------------------------------------------------------------
// Fortify

CBehaviorFortify::CBehaviorFortify(CAIController& owner) : CAIBehavior(owner) {
    // No drop timer is set up, so this constructor draws no random number: fortifying drops by
    // distance, not by time.
    if (const CVarnAIInfo* info = Info()) {
        pickupTimer = info->fortifyUnitPickupAttemptTimer;
        orderTimer = info->fortifyUnitOrderDelayTimer;
    }
}

float CBehaviorFortify::Desire() {
    if (!Ready())
        return 0.0f;
    const CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    const CUnit* carried = aiCarriedUnit(*craft);
    // Only a real carried unit can refuse here; cargo without a record passes, since it has no
    // order to compare.
    if (carried != nullptr && !isFortifyOrder(carried->order))
        return 0.0f;
    const CBuildEntry* first = aiFirstBuild(*player);
    if (first != nullptr && !isFortifyOrder(first->order))
        return 0.0f;
    // `Act` only counts up, so this is where the count returns to 0: with nothing queued and
    // nothing aboard, no ordered unit is left to place.
    if (first == nullptr && !craft->IsCarrying())
        unitsOrderedNotPlaced = 0;
    float result = 0.0f;
    // Notices worth 10 and 15, a pre-game bonus of 20 and two unplaced units at 5 each give 55.
    // The pre-game bonus needs at least one notice, so an empty list does not make the behaviour
    // attractive by itself.
    for (const SAINotice& notice : controller->notices)
        result += notice.weight;
    if (isPreGameTimerRunning() && !controller->notices.empty())
        result += info.fortifyFitnessModInPregame;
    if (unitsOrderedNotPlaced > 0)
        result += info.fortifyFitnessPerBuiltNotPlaced * static_cast<float>(unitsOrderedNotPlaced);
    return result;
}

bool CBehaviorFortify::Act(float dt) {
    CountDownCommitment(dt);
    if (!Ready())
        return false;
    CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    EnsureAirForm(dt);
    OpportunisticActions();

    std::vector<SAINotice>& notices = controller->notices;
    if (notices.empty() && unitsOrderedNotPlaced == 0)
        return false;
    // Renewed on every tick, so the notice being served does not run out while the player saves up
    // for it.
    if (!notices.empty())
        notices.front().secondsLeft = info.fortifyMemoryDuration;

    const CBuildEntry* first = aiFirstBuild(*player);
    if (craft->IsCarrying()) {
        // The point was stored when the unit was ordered, because its notice has been erased by
        // then. The move threshold and the drop test use the same radius, so the craft is close
        // enough to drop when it stops.
        MoveToward(placementPoint, kFortifyPlaceRadius);
        if (vec3GroundDistSq(craft->Position(), placementPoint) <= kFortifyPlaceRadius * kFortifyPlaceRadius)
            Drop();
    } else if (first == nullptr) {
        orderTimer -= dt;
        // An order that cannot be paid leaves the timer below 0, so it is
        // tried again next tick.
        while (orderTimer < 0.0f && !notices.empty()) {
            // A copy, because the entry is erased from the vector further down.
            const SAINotice notice = notices.front();
            const CUnitTypeInfo* type = unitTypeByIndex(notice.unitType);
            if (type == nullptr)
                return false;
            // The price can differ while the pre-game timer runs. Nothing is paid here; the test
            // only holds the console line back until the player can afford it.
            if (player->credits < type->GetSaleCost(isPreGameTimerRunning()))
                break;
            char line[160];
            std::snprintf(line, sizeof(line), "build %d %s %s", player->index, type->name.c_str(),
                          orderName(notice.order));
            consoleQueue(line);
            // Setting the delay is what ends the loop: with a delay of 0 or more, one notice is
            // served per pass. The notice is removed only after its line is queued, so an
            // unaffordable one stays at the front.
            orderTimer = info.fortifyUnitOrderDelayTimer;
            placementPoint = notice.position;
            notices.erase(notices.begin());
            // Keeps `Desire` above 0 after the last notice is gone, as long as its tunable is
            // positive, so the ordered unit is still collected and placed.
            ++unitsOrderedNotPlaced;
        }
    } else if (isFortifyOrder(first->order)) {
        if (!CollectFromBuildQueue(dt, pickupTimer, info.fortifyUnitPickupAttemptTimer))
            return false;
    } else {
        return false;
    }
    return true;
}

void CBehaviorFortify::IdleTick(float dt) {
    CountDownRetask(dt);
}

bool CBehaviorFortify::CanInterrupt() {
    return Info() != nullptr && Info()->fortifyIsUrgentBehavior;
}

void CBehaviorFortify::Enter() {
    if (Info() != nullptr)
        commitment = Info()->fortifyBehaviorLockedTimer;
}

void CBehaviorFortify::Exit() {
    if (Info() != nullptr)
        retaskCooldown = Info()->fortifyBehaviorRetaskDelay;
}
