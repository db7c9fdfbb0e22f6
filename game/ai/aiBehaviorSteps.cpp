/*
 * Gives computer-player behaviours their shared queries and actions. The free helpers read
 * players, units, outposts and fortresses; the `CAIBehavior` methods combine these with the
 * controller's player, tuning info and craft to choose a target or a moment. They act by
 * submitting player commands, except for `OrderByWeight`, which queues a console line. Most
 * methods that act use the player, craft or info unchecked, so `Ready` must hold before they are
 * called. Pacing comes from timers counted down by dt and from `stepCounter`, and distances are
 * mostly compared squared, so thresholds must be squared too.
 */
#include "game/ai/aiBehaviorSteps.h"

#include <cfloat>
#include <cstdio>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchClock.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unitLists.h"

namespace {

// The two dot limits are compared with the facing direction against the unit vector to the enemy.
// For a unit-length facing, 0.35 allows about 69 degrees off the nose and 0.4 about 66.
constexpr float kMissileDotMin        = 0.35f;
constexpr float kAirToAirDotMin       = 0.4f;
constexpr int64_t kCloakLockTicks     = 120;
// Squared distances, like the controller fields they are compared with: 256 is a distance of 16,
// and 49 below is a distance of 7.
constexpr float kCloakAntiAirDistSq   = 256.0f;
constexpr float kEmpDistSq            = 49.0f;

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

float aiSineWave(float t, float period, float lo, float hi) {
    // A period of 0 or less would divide by zero or run backwards, so it yields the midpoint
    // instead: lo 2 and hi 6 give 2 + 1 * 4 * 0.5 = 4, the same value as at t = 0.
    const float wave = period > 0.0f ? mSin(kAITwoPi * t / period) : 0.0f;
    return lo + (wave + 1.0f) * (hi - lo) * 0.5f;
}

float aiSimTime() {
    return clockGameTime();
}

CUnit* aiCarriedUnit(const CVarnTitan& craft) {
    return craft.carriedHead;
}

float aiFuelFraction(const CVarnTitan& craft) {
    // The negated comparison turns away a NaN capacity along with zero and negative ones, so the
    // division below has a positive divisor. The fraction is not clamped to 1.
    if (craft.control == nullptr || craft.owner == nullptr || !(craft.owner->def.FuelCapacity > 0.0f))
        return 0.0f;
    return craft.control->energy / craft.owner->def.FuelCapacity;
}

const CBuildEntry* aiFirstBuild(const CPlayer& player) {
    // The pointer refers into the queue itself, so it must not be kept once that entry can be
    // removed.
    return player.buildQueue.empty() ? nullptr : &player.buildQueue.front();
}

bool aiUnitTypeIsInfantry(int unitType) {
    const CUnitTypeInfo* type = unitTypeByIndex(unitType);
    return type != nullptr && type->category == kUnitCategoryInfantry;
}

bool aiFirstBuildIsInfantry(const CPlayer& player) {
    const CBuildEntry* first = aiFirstBuild(player);
    return first != nullptr && aiUnitTypeIsInfantry(first->typeId);
}

bool aiTeamHoldsEveryCapturable(int team) {
    int total = 0;
    return teamOutpostTally(team, total) == total;
}

// Measures along the ground and skips fortresses without hit points. A tie keeps the lower index;
// null means no enemy fortress stands.
CFortress* aiNearestEnemyFortress(int team, const Vec3& from) {
    CFortress* best = nullptr;
    float bestDistSq = FLT_MAX;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (fortress->hitPoints <= 0.0f || fortress->team == team)
            continue;
        const float distSq = vec3GroundDistSq(from, fortress->Position());
        if (best == nullptr || distSq < bestDistSq) {
            best = fortress;
            bestDistSq = distSq;
        }
    }
    return best;
}

// Nearest outpost or fortress of the team, by full 3D distance. When nothing is found it returns
// false and distSq is FLT_MAX, so a caller that only tests "closer than" still gets a sensible no.
bool aiNearestOwnBase(int team, const Vec3& from, float& distSq) {
    bool found = false;
    float best = FLT_MAX;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost->team != team)
            continue;
        const float d = vec3LengthSq(outpost->Position() - from);
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    if (const CFortress* fortress = fortressOfTeam(team)) {
        const float d = vec3LengthSq(fortress->Position() - from);
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    distSq = best;
    return found;
}

float aiGunRangeSq(const CVarnAIInfo& info, const CVarnTitan& craft) {
    return craft.flying ? info.varnAirGunRangeSq : info.varnGndGunRangeSq;
}

// Slot s is checked for existence before `playerAt` is used on it. The enemy must be in the same
// form, air or ground, and not cloaked; a distance exactly equal to the range still counts. Null
// means slot s offers no target.
const CVarnTitan* aiEnemyCraftInRange(const CPlayer& player, const CVarnTitan& craft, int s, float rangeSq) {
    if (s == player.index || !playerExists(s))
        return nullptr;
    const CPlayer* other = playerAt(s);
    const CVarnTitan* enemy = other->craft;
    if (other->dead || other->team == player.team || enemy == nullptr)
        return nullptr;
    if (enemy->flying != craft.flying || enemy->IsCloaked())
        return nullptr;
    if (vec3LengthSq(enemy->Position() - craft.Position()) > rangeSq)
        return nullptr;
    return enemy;
}

int aiCountOwnUnits(const CPlayer& player, int order, int filter) {
    int count = 0;
    for (int i = 0; i < unitListSize(player.index); ++i) {
        const CUnit* unit = unitListAt(player.index, i);
        if (unit == nullptr || !unit->IsLive() || unit->order != order)
            continue;
        if (filter != kAIAnyUnit) {
            const bool infantry = aiUnitTypeIsInfantry(unit->typeId);
            // Keeps a unit when its being infantry agrees with the filter: kAIInfantryOnly keeps
            // infantry, and any other value that is not kAIAnyUnit keeps the rest.
            if (infantry != (filter == kAIInfantryOnly))
                continue;
        }
        ++count;
    }
    return count;
}

bool aiIsEngageableUnit(const CPlayer& player, int listSlot, const CUnit& unit) {
    // List slots below 6 are treated as player slots and must belong to an existing player of
    // another team. Slots from 6 up skip that test, so their units are judged by life and flags
    // alone.
    if (listSlot < 6) {
        if (listSlot == player.index || !playerExists(listSlot) || playerAt(listSlot)->team == player.team)
            return false;
    }
    if (!unit.IsLive())
        return false;
    return (unit.unitFlags & (kUnitFlagCore | kUnitFlagMine)) == 0;
}

// ---------------------------------------------------------------------------
// The common layer

CPlayer* CAIBehavior::Player() const {
    return controller != nullptr ? controller->player : nullptr;
}

const CVarnAIInfo* CAIBehavior::Info() const {
    return controller != nullptr ? controller->info : nullptr;
}

CVarnTitan* CAIBehavior::Craft() const {
    const CPlayer* player = Player();
    return player != nullptr ? player->craft.Get() : nullptr;
}

// Guards the methods below that dereference the player, info and craft without a check of their
// own.
bool CAIBehavior::Ready() const {
    return Player() != nullptr && Info() != nullptr && Craft() != nullptr;
}

// Stops at 0, so a long idle spell leaves no negative balance to eat into the next commitment.
void CAIBehavior::CountDownCommitment(float dt) {
    commitment -= dt;
    if (commitment < 0.0f)
        commitment = 0.0f;
}

void CAIBehavior::CountDownRetask(float dt) {
    retaskCooldown -= dt;
    if (retaskCooldown < 0.0f)
        retaskCooldown = 0.0f;
}

void CAIBehavior::Issue(uint32_t type) {
    CPlayerCommand command;
    command.Init(type);
    Player()->SubmitCommand(command);
}

void CAIBehavior::IssueAt(uint32_t type, const Vec3& position) {
    CPlayerCommand command;
    command.InitAt(type, position);
    Player()->SubmitCommand(command);
}

void CAIBehavior::MoveToward(const Vec3& position, float threshold) {
    CPlayerCommand command;
    command.InitAtValue(kCmdAiMoveToward, position, threshold);
    Player()->SubmitCommand(command);
}

// Asks for the change again each time the period runs out, as long as the craft is still on the
// ground. With a period of 1 and a dt of 0.25, the next order comes on the fourth call after the
// last. `formTimer` is shared with `EnsureGroundForm` and is not cleared on success, so what is
// left of it delays the next request in either direction.
void CAIBehavior::EnsureAirForm(float dt) {
    if (Craft()->flying)
        return;
    formTimer -= dt;
    if (formTimer <= 0.0f) {
        formTimer = Info()->varnModeEnsureTimerPeriod;
        Issue(kCmdAiTransform);
    }
}

void CAIBehavior::EnsureGroundForm(float dt) {
    if (!Craft()->flying)
        return;
    formTimer -= dt;
    if (formTimer <= 0.0f) {
        formTimer = Info()->varnModeEnsureTimerPeriod;
        Issue(kCmdAiTransform);
    }
}

void CAIBehavior::AimJitter(float radius) {
    // The offset is redrawn only on steps divisible by 60 and held in between, so the aim wanders
    // in jumps and does not shake on each step.
    if (stepCounter % 60u != 0u)
        return;
    // Two separate statements fix the order of the draws from the lockstep generator; folding them
    // into one expression could change it. Drawing the radius evenly crowds the points towards the
    // centre.
    const float a = lockstepRandomRange(0.0f, 1.0f) * radius;
    const float theta = lockstepRandomRange(0.0f, kAITwoPi);
    aimOffset = {a * mCos(theta), a * mSin(theta), 0.0f};
}

// True means the release was ordered, not that the unit has landed. Carrying nothing, or being
// inside or on the edge of a no-drop zone, gives false and issues no command.
bool CAIBehavior::Drop() {
    const CVarnTitan* craft = Craft();
    if (!craft->IsCarrying())
        return false;
    const Vec3 position = craft->Position();
    for (const SNoDropZone& zone : controller->noDropZones) {
        if (vec3GroundDistSq(position, zone.position) <= zone.radiusSquared)
            return false;
    }
    Issue(kCmdAiTriggerAction);
    return true;
}

// Finds where to collect a unit: the fortress, or a live, uncarried unit near it that is closer to
// the craft. False only when the player has no fortress.
bool CAIBehavior::PickupPoint(Vec3& point) const {
    const CPlayer* player = Player();
    const CFortress* fortress = player->GetFortress();
    if (fortress == nullptr)
        return false;
    const Vec3 craftPos = Craft()->Position();
    const Vec3 fortPos = fortress->Position();
    point = fortPos;
    // The craft's distance to the fortress is the one to beat, so with no suitable unit nearer
    // than that the point stays on the fortress.
    float bestDistSq = vec3LengthSq(fortPos - craftPos);
    // Only units at the base are collected: one out in the field is doing
    // what it was set down for (an infantry taking an outpost would
    // otherwise be lifted off it again and again by a craft that waits for
    // its next build).
    const float baseRangeSq = kAIPreGameUnitRange * kAIPreGameUnitRange;
    for (int i = 0; i < unitListSize(player->index); ++i) {
        const CUnit* unit = unitListAt(player->index, i);
        // Units already held by a craft are no place to fly to.
        if (unit == nullptr || !unit->IsLive() || (unit->unitFlags & kUnitFlagCarried) != 0)
            continue;
        const Vec3 unitPos = unit->Position();
        if (vec3LengthSq(unitPos - fortPos) > baseRangeSq)
            continue;
        const float distSq = vec3LengthSq(unitPos - craftPos);
        if (distSq < bestDistSq) {
            bestDistSq = distSq;
            point = unitPos;
        }
    }
    return true;
}

// Works like `PickupPoint`, with living allied outposts competing against the fortress. An outpost
// wins only by being strictly closer to the craft.
bool CAIBehavior::RechargePoint(Vec3& point) const {
    const CPlayer* player = Player();
    const CFortress* fortress = player->GetFortress();
    if (fortress == nullptr)
        return false;
    const Vec3 craftPos = Craft()->Position();
    point = fortress->Position();
    float bestDistSq = vec3LengthSq(point - craftPos);
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->IsDead() || !outpost->IsAlliedWith(player->index))
            continue;
        const float distSq = vec3LengthSq(outpost->Position() - craftPos);
        if (distSq < bestDistSq) {
            bestDistSq = distSq;
            point = outpost->Position();
        }
    }
    return true;
}

float CAIBehavior::OutpostScore(const COutpost& outpost) const {
    // A squared distance with a surcharge that grows with the outpost's range: 10 away with an
    // isoRange of 5 scores 100 + 8 * 25 = 300, as much as a rangeless outpost about 17.3 away.
    return vec3LengthSq(outpost.Position() - Craft()->Position()) + 8.0f * outpost.isoRange * outpost.isoRange;
}

// Steers by ground distance in three bands: closer than minDistance it backs off, beyond
// radiusClosest it flies in, and in between it gives no approach order. The caller keeps
// `dropTimer` between calls.
void CAIBehavior::ApproachAndDrop(const COutpost& target, float dt, float& dropTimer,
                                  const SAIDropTunables& tunables) {
    const CVarnTitan* craft = Craft();
    const Vec3 targetPos = target.Position();
    const float e = mSqrt(vec3GroundDistSq(craft->Position(), targetPos));
    Vec3 circleCentre = targetPos;
    if (e < tunables.minDistance) {
        // Zeroing the timer, here and in the middle band, makes the countdown at the end expire on
        // the same call, so within radiusClosest a drop is tried on each call. The timer's period
        // only spaces out attempts made from farther away.
        dropTimer = 0.0f;
        Vec3 away = {0.0f, 1.0f, 0.0f};
        if (const CFortress* fortress = Player()->GetFortress()) {
            Vec3 toFort = fortress->Position() - targetPos;
            if (vec3NormalizeLen(toFort) > 0.0f)
                away = toFort;
        }
        // The retreat goes towards the own fortress, or along +y when there is none or it lies on
        // the target. With the target at (0, 0), the fortress at (0, -50) and a minDistance of 10,
        // the craft heads for (0, -10).
        circleCentre = targetPos + away * tunables.minDistance;
        MoveToward(circleCentre, 1.0f);
        Drop();
    } else if (e > tunables.radiusClosest) {
        MoveToward(targetPos, tunables.radiusClosest);
        if (craft->pushedBack)
            Drop();
    } else {
        dropTimer = 0.0f;
    }
    // After two failed drops the craft is sent around a circle, to try from other spots. The angle
    // comes from game time, so the goal moves on between calls. This order is submitted after the
    // approach's own move order.
    if (controller->failedDrops > 1) {
        const float angle = kAICircleRate * aiSimTime();
        const Vec3 around = {mCos(angle), mSin(angle), 0.0f};
        MoveToward(circleCentre + around * tunables.minDistance, 1.0f);
    }
    dropTimer -= dt;
    if (dropTimer <= 0.0f) {
        dropTimer = tunables.dropTimer + tunables.dropTimerRand * lockstepRandomRange(0.0f, 1.0f);
        Drop();
    }
}

// The timer runs only while the craft is within pickup radius and keeps its value when it leaves.
// True means there is a place to collect from, even if the craft is still on its way.
bool CAIBehavior::CollectFromBuildQueue(float dt, float& pickupTimer, float pickupPeriod) {
    Vec3 point;
    if (!PickupPoint(point))
        return false;
    if (vec3GroundDistSq(Craft()->Position(), point) <= kAIPickupRadius * kAIPickupRadius) {
        pickupTimer -= dt;
        if (pickupTimer < 0.0f) {
            Issue(kCmdAiCargoOp);
            pickupTimer = pickupPeriod;
        }
    } else {
        MoveToward(point, kAIPickupThreshold);
    }
    return true;
}

// Picks a random unit type in proportion to its weight for the given purpose, then queues a build
// of it with the given order. True means the console line was queued, not that the build was
// accepted.
bool CAIBehavior::OrderByWeight(int weightKind, int order) {
    const CPlayer* player = Player();
    std::vector<int> types;
    int total = 0;
    int (CUnitTypeInfo::*weightOf)() const = nullptr;
    switch (weightKind) {
    case kAIWeightCapture:
        collectAICaptureTypes(player->record.level, total, types, &controller->army);
        weightOf = &CUnitTypeInfo::CaptureWeight;
        break;
    case kAIWeightAssault:
        collectAIAssaultTypes(player->record.level, total, types, &controller->army);
        weightOf = &CUnitTypeInfo::AssaultWeight;
        break;
    case kAIWeightSecure:
        collectAISecureTypes(player->record.level, total, types, &controller->army);
        weightOf = &CUnitTypeInfo::SecureWeight;
        break;
    default:
        return false;
    }
    if (total <= 0 || types.empty())
        return false;
    // Walks the types, taking off each weight until n falls inside one. With weights 3, 1, 2 and n
    // = 4: 4 - 3 = 1, 1 - 1 = 0, so the third is picked. The last type needs no test, as it takes
    // whatever remains.
    int n = lockstepRandom() % total;
    size_t pick = 0;
    for (; pick + 1 < types.size(); ++pick) {
        const int weight = (unitTypeByIndex(types[pick])->*weightOf)();
        if (n < weight)
            break;
        n -= weight;
    }
    const CUnitTypeInfo* type = unitTypeByIndex(types[pick]);
    if (type == nullptr)
        return false;
    char line[160];
    std::snprintf(line, sizeof(line), "build %d %s %s", player->index, type->name.c_str(), orderName(order));
    consoleQueue(line);
    return true;
}

// Side actions that can run alongside a behaviour's main task. The infantry check runs on one step
// in 64, picked by the controller's phase, which spares the outpost tally on the others.
void CAIBehavior::OpportunisticActions() {
    CPlayer* player = Player();
    const CVarnAIInfo& info = *Info();
    const CVarnTitan* craft = Craft();
    const Vec3 craftPos = craft->Position();

    // 1. Snap fire at an enemy craft in the same form and in gun range.
    if (controller->engage) {
        const float rangeSq = aiGunRangeSq(info, *craft);
        for (int s = 0; s < kMaxPlayerSlots; ++s) {
            const CVarnTitan* enemy = aiEnemyCraftInRange(*player, *craft, s, rangeSq);
            if (enemy == nullptr)
                continue;
            const Vec3 enemyPos = enemy->Position();
            // Runs for each enemy in range until the gun fires, so on a redraw step several
            // enemies mean several draws from the generator.
            AimJitter(info.engageVarnDirectlyAimingRadius);
            IssueAt(kCmdAiAimToward, enemyPos + aimOffset);
            const Vec3 u = vec3Normalized(enemyPos - craftPos);
            const float dot = vec3Dot(u, craft->facingDirection);
            const int kind = craft->FormAbility();
            if (kind == kAbilityMissiles && dot > kMissileDotMin && craft->HasFuelReserve())
                Issue(kCmdAiSecondaryAttack);
            if (kind == kAbilityAirToAir && dot > kAirToAirDotMin)
                Issue(kCmdAiSecondaryAttack);
            // Only a gun shot ends the search. An enemy too far off the nose for the gun may still
            // draw a secondary attack, and the loop goes on to the next slot.
            if (dot > info.varnGunAimDotProdMin) {
                Issue(kCmdAiFire);
                break;
            }
        }
    }

    // 2. Infantry is useless once every capturable outpost is held.
    if (static_cast<int>(stepCounter & 63u) == controller->phase && aiTeamHoldsEveryCapturable(player->team) &&
        aiFirstBuildIsInfantry(*player))
        Issue(kCmdAiCancelBuilds);

    // 3. Cloak when hunted in the air, EMP when enemy units close in.
    if (craft->transforming)
        return;
    // Cloaking needs the air form and the EMP the ground form, so at most one of the two is
    // considered in a step.
    if (craft->flying && craft->airSpecialKind == kAbilityCloak) {
        // Tick 0 means no missile ever locked on.
        const bool locked = craft->missileLockFrame > 0 &&
                            static_cast<int64_t>(stepCounter) - craft->missileLockFrame <= kCloakLockTicks;
        if (locked || controller->nearestAntiAirUnitDistSq < kCloakAntiAirDistSq)
            Issue(kCmdAiSecondaryAttack);
    } else if (!craft->flying && craft->activatedKind == kAbilityEMP) {
        // The phase test allows the EMP on at most one step in 32, so a nearby enemy does not
        // bring a fresh order on each step.
        if (controller->nearestEnemyUnitDistSq < kEmpDistSq &&
            static_cast<int>(stepCounter & 31u) == controller->phase)
            Issue(kCmdAiSpecialAbility);
    }
}
