// Unit movement without a navigation mesh: the path step's speed rules
// (braking in sharp turns, reversing, panic, slowing and stasis), moves
// refused while held or latched, waypoints, the carried state, and the
// order steps (capture, the slowing field, support arrival, attack, the
// copied patrol route). Units get agents of their own; with no mesh loaded
// an agent plans nothing, so a move shows only in the unit's moving bit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using test_units::UnitWorld;

constexpr float kDt = 1.0f / 60.0f;

// A point `distance` ahead of the origin, turned `degrees` to the right of
// the unit's forward axis (+y).
Vec3 pointAt(float degrees, float distance) {
    const float r = degrees * 3.14159265f / 180.0f;
    return {std::sin(r) * distance, std::cos(r) * distance, 0.0f};
}

class UnitMovement : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        stepCounter = 1000;
    }
    void TearDown() override {
        outposts.clear();
        fortresses.clear();
        UnitWorld::TearDown();
    }

    // A unit with an agent of its own, facing +y.
    CUnit* walker(int slot, const Vec3& at, const char* type = "Tank") {
        CUnit* unit = addUnit(slot, at, type);
        unit->navAgent = navAgentCreate(0, 0, &CUnit::PathCallback, unit);
        EXPECT_GE(unit->navAgent, 0);
        unit->EnsureObjectId();
        return unit;
    }
    COutpost* outpost(int team, const Vec3& at) {
        outposts.push_back(std::make_unique<CTestOutpost>(team));
        outposts.back()->SetPosition(at);
        outposts.back()->EnsureObjectId();
        return outposts.back().get();
    }
    CFortress* fortress(int team, const Vec3& at) {
        fortresses.push_back(std::make_unique<CFortress>(team));
        fortresses.back()->SetPosition(at);
        return fortresses.back().get();
    }
    static bool moving(const CUnit* unit) { return (unit->unitFlags & kUnitFlagOnPath) != 0; }

    std::vector<std::unique_ptr<COutpost>>  outposts;
    std::vector<std::unique_ptr<CFortress>> fortresses;
};

// ---------------------------------------------------------------------------
// The path step

struct SPathCase {
    const char* name;
    float       turn;             // degrees from the unit's forward axis to the corner
    float       startSpeed;
    uint32_t    flags;            // unitFlags bits set
    int         turnState;
    float       maxTurnAngle;     // MoveWhileTurningMaxAngle
    float       expectSpeed;
    float       expectVelocityY;  // sign of the velocity's y: +1 ahead, -1 backwards, 0 none
};

// MoveSpeed 2, MovePanicSpeed 4, Acceleration 3, Deceleration 6.
const SPathCase kPathCases[] = {
    {"a 45 degree turn beyond the 30 degree limit brakes", 45.0f, 1.0f, 0, 0, 30.0f, 1.0f - 6.0f * kDt, 1},
    {"braking never gives a negative speed", 45.0f, 0.05f, 0, 0, 30.0f, 0.0f, 0},
    {"a turn within the limit accelerates", 29.0f, 1.0f, 0, 0, 30.0f, 1.0f + 3.0f * kDt, 1},
    {"straight ahead accelerates", 0.0f, 0.0f, 0, 0, 360.0f, 3.0f * kDt, 1},
    {"speed stops at MoveSpeed", 0.0f, 2.0f, 0, 0, 360.0f, 2.0f, 1},
    {"reversing backs away at double acceleration, speed positive", 0.0f, 0.0f, 0, 2, 360.0f, 6.0f * kDt, -1},
    {"a sharp turn brakes a reversing unit too", 90.0f, 1.0f, 0, 2, 30.0f, 1.0f - 6.0f * kDt, 0},
    {"panic raises the limit", 0.0f, 3.99f, kUnitFlagPanicking, 0, 360.0f, 4.0f, 1},
    {"slowed halves the limit", 0.0f, 3.0f, kUnitFlagSlowedByOutpost, 0, 360.0f, 1.0f, 1},
};

TEST_F(UnitMovement, ThePathStepSetsSpeedAndDirection) {
    for (const SPathCase& c : kPathCases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
        unit->MoveSpeed = 2.0f;
        unit->MovePanicSpeed = 4.0f;
        unit->Acceleration = 3.0f;
        unit->Deceleration = 6.0f;
        unit->MoveWhileTurningMaxAngle = c.maxTurnAngle;
        unit->speed = c.startSpeed;
        unit->unitFlags |= c.flags;
        unit->turnState = c.turnState;
        const Vec3 corner = pointAt(c.turn, 10.0f);
        Vec3 velocity{9.0f, 9.0f, 9.0f};
        unit->PathStep(velocity, &corner, 1, kDt);
        EXPECT_NEAR(unit->speed, c.expectSpeed, 1e-5f);
        EXPECT_GE(unit->speed, 0.0f);
        EXPECT_NEAR(vec3Length(velocity), unit->speed, 1e-5f);
        EXPECT_EQ(velocity.z, 0.0f);
        if (c.expectVelocityY != 0 && c.turn == 0.0f) {
            EXPECT_NEAR(velocity.y, c.expectVelocityY * unit->speed, 1e-5f);
        }
    }
}

// A slowed unit in stasis: MoveSpeed x 0.5 x 0.333.
TEST_F(UnitMovement, ASlowedUnitInStasisCrawls) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    unit->MoveSpeed = 3.0f;
    unit->speed = 3.0f;
    unit->unitFlags |= kUnitFlagSlowedByOutpost;
    unit->stasisTick = static_cast<int32_t>(stepCounter) - 10;
    const Vec3 corner{0.0f, 10.0f, 0.0f};
    Vec3 velocity;
    unit->PathStep(velocity, &corner, 1, kDt);
    EXPECT_FLOAT_EQ(unit->speed, 3.0f * 0.5f * 0.333f);

    // 240 ticks after the hit the stasis is over.
    unit->stasisTick = static_cast<int32_t>(stepCounter) - 240;
    unit->PathStep(velocity, &corner, 1, kDt);
    EXPECT_NEAR(unit->speed, 3.0f * 0.5f * 0.333f + unit->Acceleration * kDt, 1e-5f);
}

// Two corners: the unit cuts toward the second; none gives no velocity.
TEST_F(UnitMovement, ThePathStepCutsTowardTheSecondCorner) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    unit->speed = 1.0f;
    const Vec3 corners[2] = {{0.0f, 4.0f, 0.0f}, {4.0f, 4.0f, 0.0f}};
    Vec3 velocity;
    unit->PathStep(velocity, corners, 2, kDt);
    // a = (0, 4), b^ = (0.707, 0.707), a - 2 b^ leans away from the second
    // corner's side, and keeps heading on toward the first.
    EXPECT_GT(velocity.y, 0.0f);
    EXPECT_LT(velocity.x, 0.0f);
    unit->PathStep(velocity, corners, 0, kDt);
    EXPECT_TRUE(vec3IsZero(velocity));
}

// ---------------------------------------------------------------------------
// Moves

TEST_F(UnitMovement, MovesAreRefusedWhileHeldOrLatched) {
    struct SCase {
        const char* name;
        int32_t     heldTick;
        uint8_t     latch;
        bool        moves;
    };
    const SCase cases[] = {
        {"free", 0, kUnitLatchFree, true},
        {"held until this tick", 999, kUnitLatchFree, false},
        {"held one more tick", 998, kUnitLatchFree, true},
        {"latched to a pad", 0, kUnitLatchPad, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = walker(0, {0.0f, 0.0f, 0.0f});
        unit->heldTick = c.heldTick;
        unit->latchMode = c.latch;
        unit->MoveTo({5.0f, 0.0f, 0.0f}, 1.0f);
        EXPECT_EQ(moving(unit), c.moves);
        unit->StopMoving();
        EXPECT_FALSE(moving(unit));
    }
    // No agent: no move.
    CUnit* still = addUnit(0, {0.0f, 0.0f, 0.0f});
    still->MoveTo({5.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_FALSE(moving(still));
}

TEST_F(UnitMovement, HaltingStopsTheAgentAndStoppingResumesIt) {
    CUnit* unit = walker(0, {0.0f, 0.0f, 0.0f});
    unit->unitFlags |= kUnitFlagOnPath;
    unit->HaltNavigation();
    EXPECT_FALSE(moving(unit));
    EXPECT_EQ(navAgent(unit->navAgent)->state, kNavAgentStopped);
    unit->StopMoving();
    EXPECT_EQ(navAgent(unit->navAgent)->state, kNavAgentIdle);
}

// ---------------------------------------------------------------------------
// Waypoints

TEST_F(UnitMovement, WaypointsStopAtTwelveAndKeepApart) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(unit->AddWaypoint({0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(unit->AddWaypoint({0.9f, 0.0f, 0.0f})) << "0.9 from the last";
    EXPECT_TRUE(unit->AddWaypoint({1.0f, 0.0f, 0.0f})) << "1.0 from the last";
    EXPECT_EQ(unit->waypointIndex, 1) << "the unit heads for the newest";
    for (int i = 2; i < kUnitMaxWaypoints; ++i)
        ASSERT_TRUE(unit->AddWaypoint({static_cast<float>(i), 0.0f, 0.0f}));
    EXPECT_EQ(unit->waypoints.size(), 12u);
    EXPECT_FALSE(unit->AddWaypoint({50.0f, 0.0f, 0.0f})) << "no thirteenth";
    EXPECT_EQ(unit->waypointIndex, 11);
    unit->ClearWaypoints();
    EXPECT_TRUE(unit->waypoints.empty());
    EXPECT_EQ(unit->waypointIndex, 0);
}

// ---------------------------------------------------------------------------
// Carried state

TEST_F(UnitMovement, PickingUpReleasesAHeldUnitAndTakesACoreOut) {
    addPlayer(0);
    addPlayer(1);
    CVarnTitan* craft = giveCraft(1, {0.0f, 0.0f, 5.0f});

    // A hold trap holding an infantry unit lets it go.
    CUnit* trap = walker(1, {0.0f, 0.0f, 0.0f});
    CUnit* held = walker(0, {1.0f, 0.0f, 0.0f}, "Soldier");
    navAgentStop(held->navAgent);
    trap->heldUnit = held;
    trap->SetPickedUp(craft, true);
    EXPECT_EQ(trap->heldUnit.Get(), nullptr);
    EXPECT_EQ(navAgent(held->navAgent)->state, kNavAgentIdle);
    EXPECT_TRUE(trap->unitFlags & kUnitFlagCarried);
    EXPECT_TRUE(trap->unitFlags & kUnitFlagWasCarried);
    EXPECT_EQ(trap->lastCarrier, 1);

    // A core of side 1 is out.
    CUnit* core = addUnit(1, {3.0f, 0.0f, 0.0f});
    core->unitFlags |= kUnitFlagCore | kUnitFlagCoreAtHome;
    core->alliedTeamID = 1;
    symSet("CTFCoreOut1", "0");
    core->fortDamageDealt = 30.0f;
    core->SetPickedUp(craft, true);
    std::string out;
    EXPECT_TRUE(symGet("CTFCoreOut1", out));
    EXPECT_EQ(out, "1");
    EXPECT_FALSE(core->unitFlags & kUnitFlagCoreAtHome);
    EXPECT_EQ(core->fortDamageDealt, 0.0f);

    // Set down: held still for four ticks, standing, its route to choose anew.
    core->speed = 2.0f;
    core->unitFlags |= kUnitFlagPatrolRouteChosen;
    core->SetPickedUp(craft, false);
    EXPECT_FALSE(core->unitFlags & kUnitFlagCarried);
    EXPECT_FALSE(core->unitFlags & kUnitFlagPatrolRouteChosen);
    EXPECT_EQ(core->speed, 0.0f);
    EXPECT_EQ(core->moveState, 4);
    // The same state again changes nothing.
    core->moveState = 0;
    core->SetPickedUp(craft, false);
    EXPECT_EQ(core->moveState, 0);
}

TEST_F(UnitMovement, PickingUpLetsGoOfLinksAndTrapPartners) {
    CUnit* unit = walker(0, {0.0f, 0.0f, 0.0f});
    CUnit* leader = walker(0, {2.0f, 0.0f, 0.0f});
    CUnit* partner = walker(0, {4.0f, 0.0f, 0.0f});
    unit->linkTarget = leader;
    unit->links[0] = partner;
    partner->links[1] = unit;
    unit->SetPickedUp(nullptr, true);
    EXPECT_EQ(unit->linkTarget.Get(), nullptr);
    EXPECT_EQ(unit->links[0], nullptr);
    EXPECT_EQ(partner->links[1], nullptr);
    EXPECT_EQ(unit->lastCarrier, 0) << "a craft without owner";
}

// ---------------------------------------------------------------------------
// The capture step

struct SCaptureCase {
    const char* name;
    float       distance;
    int         outpostTeam;      // -1 neutral
    bool        supported;        // in the last two ticks
    bool        captured;
    bool        walks;
    bool        slowed;
};

// An infantry unit of side 0 (rangeSq 25: an enemy outpost nearer than
// 0.9 x 25 = 22.5 squared stops it) heading for its outpost.
const SCaptureCase kCaptureCases[] = {
    {"3.9 from a neutral outpost: captured", 3.9f, -1, false, true, false, false},
    {"4.0 from it: walks on (16 is not below 16), slowed", 4.0f, -1, false, false, true, true},
    {"an enemy outpost within 0.9 x rangeSq stops the unit", 4.7f, 1, false, false, false, false},
    {"and does so even within 4", 3.9f, 1, false, false, false, false},
    {"beyond 0.9 x rangeSq it walks on", 4.8f, 1, false, false, true, true},
    {"a supported enemy outpost slows at 10", 10.0f, 1, true, false, true, true},
    {"an unsupported one does not slow at 7", 7.0f, 1, false, false, true, false},
    {"but does at 6.7", 6.7f, 1, false, false, true, true},
    {"its own side's outpost slows nobody", 10.0f, 0, true, false, true, false},
};

TEST_F(UnitMovement, TheCaptureStepTakesStopsOrWalks) {
    addPlayer(0);
    addPlayer(1);
    for (const SCaptureCase& c : kCaptureCases) {
        SCOPED_TRACE(c.name);
        COutpost* target = outpost(c.outpostTeam, {0.0f, 0.0f, 0.0f});
        if (c.outpostTeam == 0) {
            // One marker short of whole: still worth taking for side 0.
            target->mMarkerHeld[3]  = false;
            target->mMarkerOwner[3] = -1;
        }
        if (c.supported)
            target->mSupportedFrame = static_cast<int32_t>(stepCounter) - 2;
        CUnit* unit = walker(0, {c.distance, 0.0f, 0.0f}, "Soldier");
        unit->alliedTeamID = 0;
        unit->Range = 5.0f;
        unit->rangeSq = 25.0f;
        unit->captureOutpostId = static_cast<int16_t>(target->objectId);
        unit->unitFlags |= kUnitFlagOnPath;

        const bool usedUp = unit->CaptureStep();
        EXPECT_EQ(usedUp, c.captured);
        EXPECT_EQ(unit->IsDead(), c.captured);
        EXPECT_EQ(target->mLastCaptureFrame != 0, c.captured);
        if (c.captured) {
            EXPECT_EQ(target->mLastCapturer, 0);
            EXPECT_EQ(target->OccupantCount(), 1) << "one marker of the unit's player";
            EXPECT_EQ(target->mMarkerOwner[0], 0);
        } else {
            EXPECT_EQ(moving(unit), c.walks);
            EXPECT_EQ((unit->unitFlags & kUnitFlagSlowedByOutpost) != 0, c.slowed);
        }
        outposts.clear();
    }
}

TEST_F(UnitMovement, TheCaptureStepWaitsAfterAnOrderAndFallsBackToAttack) {
    CUnit* unit = walker(0, {20.0f, 0.0f, 0.0f}, "Soldier");
    unit->alliedTeamID = 0;
    unit->unitFlags |= kUnitFlagOnPath;
    unit->waitTick = static_cast<int32_t>(stepCounter) - 119;
    outpost(-1, {21.0f, 0.0f, 0.0f});
    EXPECT_FALSE(unit->CaptureStep());
    EXPECT_FALSE(moving(unit)) << "119 ticks after the order it waits";
    EXPECT_EQ(outposts.back()->mLastCaptureFrame, 0) << "nothing captured";

    // No outpost: the attack step walks to the enemy fortress.
    outposts.clear();
    unit->waitTick = 0;
    fortress(1, {60.0f, 0.0f, 0.0f});
    EXPECT_FALSE(unit->CaptureStep());
    EXPECT_TRUE(moving(unit));
}

// ---------------------------------------------------------------------------
// The support step

TEST_F(UnitMovement, ASupportingUnitArrivesWithinAtTargetDistance) {
    struct SCase {
        const char* name;
        float       distance;
        bool        arrives;
    };
    const SCase cases[] = {
        {"1.9 from the support point (3.61 <= 4): arrived", 1.9f, true},
        {"2.1 from it (4.41): walks on", 2.1f, false},
    };
    // The level has no game locations: side 0's first point is the corner
    // (+6.5, +6.5) of the outpost.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        COutpost* target = outpost(-1, {0.0f, 0.0f, 0.0f});
        CUnit* unit = walker(0, {6.5f + c.distance, 6.5f, 0.0f});
        unit->AtTargetDistance = 4.0f;
        unit->order = kOrderCaptureOutpost;
        unit->CaptureStep();
        EXPECT_EQ(unit->order, c.arrives ? kOrderHoldPosition : kOrderCaptureOutpost);
        EXPECT_EQ(moving(unit), !c.arrives);
        EXPECT_EQ(unit->supportedOutpost.Get(), target);
        EXPECT_FALSE(unit->unitFlags & kUnitFlagSlowedByOutpost) << "only infantry is slowed";
        outposts.clear();
        EXPECT_EQ(unit->supportedOutpost.Get(), nullptr) << "a gone outpost is let go";
    }
}

// ---------------------------------------------------------------------------
// The attack step

TEST_F(UnitMovement, TheAttackStepWalksUpAndTargetsTheFortress) {
    CUnit* unit = walker(0, {0.0f, 0.0f, 0.0f});
    unit->alliedTeamID = 0;
    unit->Range = 10.0f;
    unit->rangeSq = 100.0f;
    unit->unitFlags |= kUnitFlagRegularShot | kUnitFlagMissileTarget;

    // No enemy fortress standing: it idles.
    fortress(0, {5.0f, 0.0f, 0.0f});
    CFortress* fallen = fortress(1, {6.0f, 0.0f, 0.0f});
    fallen->hitPoints = 0.0f;
    unit->unitFlags |= kUnitFlagOnPath;
    unit->AttackStep();
    EXPECT_FALSE(moving(unit));

    // Out of range: it walks; a later, equally near fortress is not taken.
    CFortress* far = fortress(1, {30.0f, 0.0f, 0.0f});
    fortress(1, {-30.0f, 0.0f, 0.0f});
    unit->AttackStep();
    EXPECT_TRUE(moving(unit));
    EXPECT_EQ(unit->target.Get(), nullptr);

    // In range: it stands and takes the fortress with its gun.
    unit->SetPosition({21.0f, 0.0f, 0.0f});
    unit->AttackStep();
    EXPECT_FALSE(moving(unit));
    EXPECT_EQ(unit->target.Get(), static_cast<CPhysObj*>(far));
    EXPECT_FALSE(unit->unitFlags & kUnitFlagMissileTarget);
}

// ---------------------------------------------------------------------------
// The link-follow step

TEST_F(UnitMovement, AFollowerCopiesThePatrolRouteOnce) {
    addPlayer(0);
    CUnit* leader = walker(0, {0.0f, 0.0f, 0.0f});
    leader->order = kOrderPatrolArea;
    leader->AddWaypoint({10.0f, 0.0f, 0.0f});
    leader->AddWaypoint({10.0f, 10.0f, 0.0f});
    leader->patrolIndex = 3;
    CUnit* follower = walker(0, {30.0f, 0.0f, 0.0f});
    follower->order = kOrderLinkUnit;

    // No link yet: the nearest ally unit within 16 is taken; none here.
    follower->LinkFollowStep();
    EXPECT_EQ(follower->linkTarget.Get(), nullptr);
    follower->SetPosition({5.0f, 0.0f, 0.0f});
    follower->LinkFollowStep();
    ASSERT_EQ(follower->linkTarget.Get(), leader);
    EXPECT_EQ(follower->orderParam, 1);
    ASSERT_EQ(follower->waypoints.size(), 2u);
    EXPECT_FALSE(vec3NotEqual(follower->waypoints[1], leader->waypoints[1]));
    EXPECT_EQ(follower->patrolIndex, 3);
    EXPECT_TRUE(moving(follower)) << "it patrols by itself";

    // Later changes of the leader's route are not copied.
    leader->AddWaypoint({0.0f, 10.0f, 0.0f});
    follower->unitFlags &= ~kUnitFlagOnPath;
    follower->LinkFollowStep();
    EXPECT_EQ(follower->waypoints.size(), 2u);
}

TEST_F(UnitMovement, AFollowerKeepsItsDistance) {
    struct SCase {
        const char* name;
        const char* type;
        float       distance;
        bool        walks;
    };
    const SCase cases[] = {
        {"infantry within 3.5 stands", "Soldier", 3.4f, false},
        {"infantry beyond 3.5 walks", "Soldier", 3.6f, true},
        {"others within 6 stand", "Tank", 5.9f, false},
        {"others beyond 6 walk", "Tank", 6.1f, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* leader = walker(0, {0.0f, 0.0f, 0.0f});
        leader->order = kOrderHoldPosition;
        CUnit* follower = walker(0, {c.distance, 0.0f, 0.0f}, c.type);
        follower->linkTarget = leader;
        follower->LinkFollowStep();
        EXPECT_EQ(moving(follower), c.walks);
        // A dead leader ends the link.
        leader->Destroy();
        follower->unitFlags &= ~kUnitFlagOnPath;
        follower->LinkFollowStep();
        EXPECT_EQ(follower->linkTarget.Get(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// The movement tick

// A unit without an agent in the moving state: the step keeps the speed
// positive while reversing, so the wheels run one way, and lays tread
// marks by fractions of full speed.
TEST_F(UnitMovement, TheMovementTickTurnsTheWheelsAndLaysTreads) {
    CUnit* unit = walker(0, {0.0f, 0.0f, 0.0f});
    unit->MoveSpeed = 2.0f;
    unit->speed = 2.0f;
    unit->turnState = 2;
    unit->wheelPhase = 0.5f;
    unit->idleTime = 3.0f;
    ASSERT_TRUE(unit->treadMarks[0].Parse("tankTreads 0.5 -0.3 0.5"));
    unit->treadMarks[0].distanceLeft = 0.02f;
    unit->unitFlags |= kUnitFlagOnPath;
    unit->MovementTick(kDt);
    EXPECT_FALSE(moving(unit)) << "the agent has no path: the move is over";
    EXPECT_NEAR(unit->wheelPhase, 0.5f - kDt * 2.0f * 0.44f, 1e-6f);
    EXPECT_EQ(unit->idleTime, 0.0f);
    // One full-speed tick covers 1/60 of the spacing's measure.
    EXPECT_NEAR(unit->treadMarks[0].distanceLeft, 0.02f - kDt, 1e-6f);
    unit->unitFlags |= kUnitFlagOnPath;
    unit->MovementTick(kDt);
    EXPECT_NEAR(unit->treadMarks[0].distanceLeft, 0.02f - 2.0f * kDt + 0.5f, 1e-6f) << "a decal, spacing again";

    // A unit with no speed to measure by lays nothing (and no NaN).
    unit->MoveSpeed = 0.0f;
    unit->speed = 0.0f;
    unit->unitFlags |= kUnitFlagOnPath;
    const float before = unit->treadMarks[0].distanceLeft;
    unit->MovementTick(kDt);
    EXPECT_EQ(unit->treadMarks[0].distanceLeft, before);

    // Standing: no speed; carried: nothing at all.
    unit->speed = 1.0f;
    unit->MovementTick(kDt);
    EXPECT_EQ(unit->speed, 0.0f);
    unit->speed = 1.0f;
    unit->unitFlags |= kUnitFlagCarried;
    unit->MovementTick(kDt);
    EXPECT_EQ(unit->speed, 1.0f);
}

TEST_F(UnitMovement, OrientingTurnsTheUnitUpright) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    unit->unitFlags &= ~kUnitFlagAlignToTerrain;
    unit->SetOrientation({0.0f, 1.0f, 0.0f}, {0.0f, 0.6f, 0.8f});
    unit->OrientToGround();
    EXPECT_FLOAT_EQ(unit->worldMatrix.m[10], 1.0f);

    unit->unitFlags |= kUnitFlagAlignToTerrain;
    unit->groundNormal = {0.0f, -0.6f, 0.8f};
    unit->OrientToGround();
    EXPECT_NEAR(unit->worldMatrix.m[9], -0.6f, 1e-5f);
    EXPECT_NEAR(unit->worldMatrix.m[10], 0.8f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Triggers

std::vector<std::string> g_fired;
void movedNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_fired.push_back(args.JoinArgs(1));
}
CConsoleRegistrar gMoveNoteReg("moveNote", movedNoteCommand, false, "moveNote <word>: notes the word (tests)");

std::string noteState(const char* name) {
    return std::string("    State ") + name + " {\n        Do [immediate] \"moveNote " + name + "\"\n    }\n";
}

// What movement tells a unit's state controller: starting to move (with
// the order's trigger for the local player's units only), letting a held
// unit go, and a supported outpost's stasis field.
TEST_F(UnitMovement, MovementFiresItsTriggers) {
    test_packs::mountMembers({{"data/stateControllers/MoveStates.txt",
                               "StateController MoveStates {\n" + noteState("StartMove") +
                                   noteState("StartMoveCapture") + noteState("StartMovePatrol") +
                                   noteState("StopHold") + noteState("Stasis") + "}\n"}},
                             "moveStates");
    struct SCase {
        const char* name;
        int         slot;
        int         order;
        float       idleTime;
        std::vector<std::string> fired;
    };
    const SCase cases[] = {
        {"the local player's capturing unit", 0, kOrderCaptureOutpost, 1.5f, {"StartMove", "StartMoveCapture"}},
        {"its patrolling unit", 0, kOrderPatrolArea, 1.5f, {"StartMove", "StartMovePatrol"}},
        {"holding has no order trigger", 0, kOrderHoldPosition, 1.5f, {"StartMove"}},
        {"another player's unit", 1, kOrderPatrolArea, 1.5f, {"StartMove"}},
        {"a unit that stood only a second", 0, kOrderPatrolArea, 1.0f, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_fired.clear();
        CUnit* unit = walker(c.slot, {0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(unit->InitStateController("MoveStates"));
        unit->order = c.order;
        unit->idleTime = c.idleTime;
        unit->unitFlags |= kUnitFlagOnPath;
        unit->MovementTick(kDt);
        EXPECT_EQ(g_fired, c.fired);
    }

    g_fired.clear();
    CUnit* trap = walker(1, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(trap->InitStateController("MoveStates"));
    trap->heldUnit = walker(0, {1.0f, 0.0f, 0.0f}, "Soldier");
    trap->SetPickedUp(nullptr, true);
    EXPECT_EQ(g_fired, (std::vector<std::string>{"StopHold"}));

    g_fired.clear();
    COutpost* target = outpost(1, {0.0f, 0.0f, 0.0f});
    target->mSupportedFrame = static_cast<int32_t>(stepCounter);
    CUnit* soldier = walker(0, {10.0f, 0.0f, 0.0f}, "Soldier");
    ASSERT_TRUE(soldier->InitStateController("MoveStates"));
    soldier->alliedTeamID = 0;
    soldier->captureOutpostId = static_cast<int16_t>(target->objectId);
    soldier->CaptureStep();
    EXPECT_EQ(g_fired, (std::vector<std::string>{"Stasis"}));
}

}  // namespace
