// The player's form change, drop and pick-up orders on a craft in the
// physics world: when a form change is refused, the landing refused over
// ground that is off limits, each form's shapes, damping and timer, the
// control events that reach the orders, a drop with nothing carried, and
// the pick-up's sound, damping and cooldown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/playerRecord.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/player/craftPhysicsFixture.h"
#include "tests/support/heardSounds.h"

namespace {

// The two dampings differ so that one reading of the body's damping tells which form's setting it
// holds.
constexpr float kShipDamping  = 0.5f;
constexpr float kRobotDamping = 0.9f;   // Bullet keeps damping within 0..1

// Fixture for the tests below. Tests that call the player's Transform or DropCarriedUnit check the
// order itself; those that go through run also cover the conditions RunInputEvent puts in front of
// it.
class TransformOrders : public craft_physics::CraftPhysicsTest {
protected:
    void DefineCraft(CVarnDef& def) override {
        // Two shapes in flight against one on foot, with no shape type in common: both the child
        // count and the types show which form the compound was built for.
        def.AirCollisionDef = {"at 0 0 0 Box 1.2 1.6 0.5", "at 0 -0.4 0 Sphere 0.8"};
        def.RobotCollisionDef = {"at 0 0 1.2 CapsuleZ 0.6 1.2"};
        def.ShipPhysMaterial = "Craft";
        def.RobotPhysMaterial = "Craft";
        def.ShipLinearDamping = kShipDamping;
        def.RobotLinearDamping = kRobotDamping;
        // A carried load moves the damping between these two values. At 600 of the nominal 1200
        // the pick-up test expects 0.45, midway between 0.3 and 0.6.
        def.TransportLinearDampBase = 0.3f;
        def.TransportLinearDamping = 0.6f;
        def.TransportLinearDampCalcNominalHP = 1200.0f;
        // The times differ by direction, so the timer's value after a change shows which way the
        // craft went: 0.3 for landing, 0.7 for take-off.
        def.TransformTime_ToRobot = 0.3f;
        def.TransformTime_ToAir = 0.7f;
        def.ShipToRobotSounds = "Fighter_ToRobot";
        def.RobotToShipSounds = "Fighter_ToShip";
        def.PickupUnit = "Fighter_Pickup";
        def.PickupUnitInfantry = "Fighter_PickupInfantry";
        def.PickupUnitHeavy = "Fighter_PickupHeavy";
        def.DeployUnit = "Fighter_Deploy";
        def.DeployUnitInfantry = "Fighter_DeployInfantry";
        def.DeployUnitHeavy = "Fighter_DeployHeavy";
    }
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so without this check the
        // lines below would go on to use a player that may not exist.
        if (HasFatalFailure())
            return;
        sound_test::resetHeard();
        // The list names the eight sounds set in DefineCraft, so a wrong choice among them is
        // heard as well and shows up by name.
        sound_test::listenFor({"Fighter_ToRobot", "Fighter_ToShip", "Fighter_Pickup", "Fighter_PickupInfantry",
                               "Fighter_PickupHeavy", "Fighter_Deploy", "Fighter_DeployInfantry",
                               "Fighter_DeployHeavy"});
        // The reset comes before inGame and the record are set, so that it cannot undo them.
        matchStateReset();
        inGame = true;
        player->record.Start(0, 1, player, 0.0f);
    }
    void TearDown() override {
        inGame = false;
        matchStateReset();
        // The units and the ground go before the base class takes down its part, so neither
        // outlives it. The types stay until the fixture itself is destroyed, because the units
        // point at them.
        units.clear();
        ground.reset();
        sound_test::resetHeard();
        CraftPhysicsTest::TearDown();
    }

    CCraftControl& control() { return *craft->control; }
    // A second craft has its body in the secondary physics world, so the world is chosen per
    // craft. The craft must have a body there, since the result is dereferenced at once.
    static const btRigidBody& body(CVarnTitan* target) {
        return *physFirstBody(target, target->IsSecondary() ? kPhysWorldSecondary : kPhysWorldPrimary);
    }
    // Read from the Bullet body and not from the definition, so a test sees the value that really
    // reached the physics.
    static float damping(CVarnTitan* target) { return body(target).getLinearDamping(); }
    // The shape types of the craft's compound, child by child.
    static std::vector<int> shapes(CVarnTitan* target) {
        std::vector<int> out;
        // The cast relies on the body holding a compound even when a form has a single shape, as
        // the walking form does with its capsule.
        const auto* compound = static_cast<const btCompoundShape*>(body(target).getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            out.push_back(compound->getChildShape(i)->getShapeType());
        return out;
    }
    // Counts up over the whole test, like soundsPlayed below, so the tests note the value before
    // an order and compare the difference.
    int transformStats() const { return player->record.counters[kStatTForm]; }
    long soundsPlayed() const { return sound_test::playsHeard(); }
    static uint32_t lastSound() {
        const std::string name = sound_test::lastHeard().name;
        // With nothing heard yet the result is 0 and no name is hashed. The hash ignores case, so
        // expected names must be hashed with the same function.
        return name.empty() ? 0u : nameHashNoCase(name.c_str());
    }
    // Ground of a material under the craft, its top 4 below it.
    void groundOf(const char* material) {
        ground = std::make_unique<CPhysObj>(false);
        CPhysBodyDesc desc;
        desc.AddShape((std::string("Group Terrain Material ") + material + " Box 30 30 1").c_str(),
                      {1.0f, 1.0f, 1.0f});
        // Centred at height -5 with a half height of 1, the box has its top at -4.
        desc.transform = matTranslation({0.0f, 0.0f, -5.0f});
        // A failed ASSERT returns from this helper alone; the calling test carries on without the
        // ground.
        ASSERT_TRUE(physCreateBodies(desc, ground.get()));
    }
    // The fixture owns both the unit and its type, and the caller gets a plain pointer. The
    // vectors hold the objects through unique_ptr, so those pointers stay good when a later call
    // makes a vector grow.
    CUnit* unitOf(int category, bool heavy) {
        types.emplace_back(new CUnitTypeInfo());
        types.back()->category = category;
        types.back()->isHeavy = heavy;
        units.emplace_back(new CUnit(-1, 0));
        units.back()->typeInfo = types.back().get();
        return units.back().get();
    }
    static CPlayerCommand event(uint32_t type, const Vec3& pos = {0.0f, 0.0f, 0.0f}) {
        CPlayerCommand c;
        c.type = type;
        c.pos = pos;
        // Stamped with the current step, so the event belongs to the tick in which run hands it
        // over.
        c.execTick = stepCounter;
        return c;
    }
    void run(const CPlayerCommand& command) { player->RunInputEvent(command, *craft, control()); }

    std::unique_ptr<CPhysObj>                   ground;
    std::vector<std::unique_ptr<CUnitTypeInfo>> types;
    // Declared after the types and therefore destroyed before them, so a unit's typeInfo stays
    // valid for as long as the unit lives.
    std::vector<std::unique_ptr<CUnit>>         units;
};

TEST_F(TransformOrders, AFormChangeWaitsForEveryTimerUnlessForced) {
    struct Case {
        const char* name;
        // A row sets at most one of the two member pointers, the one naming the timer that is to
        // be running. Two are needed because some timers sit in the control and others in the
        // craft.
        float CCraftControl::*ctlTimer;
        float CVarnTitan::*craftTimer;
        bool        forced;
        bool        changes;
    };
    const Case cases[] = {
        {"nothing runs", nullptr, nullptr, false, true},
        {"a transform runs", &CCraftControl::transformTimer, nullptr, false, false},
        {"the action cooldown", &CCraftControl::actionCooldown, nullptr, false, false},
        {"the ability cooldown", nullptr, &CVarnTitan::abilityCooldown, false, false},
        {"the special's enter wait", nullptr, &CVarnTitan::specialEnterTimer, false, false},
        {"the special's leave wait", nullptr, &CVarnTitan::specialLeaveTimer, false, false},
        {"forced through a running transform", &CCraftControl::transformTimer, nullptr, true, true},
        {"forced through the ability cooldown", nullptr, &CVarnTitan::abilityCooldown, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = 1;
        // All five timers are cleared first, so the row's own timer is the sole one that can
        // refuse the change. This also removes the transform time left by an earlier row that did
        // change form.
        control().transformTimer = 0.0f;
        control().actionCooldown = 0.0f;
        craft->abilityCooldown = craft->specialEnterTimer = craft->specialLeaveTimer = 0.0f;
        if (c.ctlTimer != nullptr)
            control().*c.ctlTimer = 0.05f;
        if (c.craftTimer != nullptr)
            craft->*c.craftTimer = 0.05f;
        const int stats = transformStats();
        const long sounds = soundsPlayed();

        player->Transform(craft, c.forced);

        EXPECT_EQ(craft->flying, c.changes ? 0 : 1);
        // A forced change alters the form but is neither counted nor sounded. Forced through a
        // running transform, flying goes from 1 to 0 while the statistic and the sound count stay
        // where they were.
        const bool counted = c.changes && !c.forced;
        EXPECT_EQ(transformStats(), stats + (counted ? 1 : 0));
        EXPECT_EQ(soundsPlayed(), sounds + (counted ? 1 : 0));
        if (counted) {
            EXPECT_EQ(lastSound(), nameHashNoCase("Fighter_ToRobot"));
        }
    }
}

TEST_F(TransformOrders, NoLandingOnGroundThatIsOffLimits) {
    struct Case {
        const char* material;
        bool        lands;
    };
    // The refused landing has to come first. It expects the two air shapes and the ship damping on
    // the body, and writing flying back to 1 would not restore them after a real landing.
    for (const Case& c : {Case{"OffLimits", false}, Case{"Craft", true}}) {
        SCOPED_TRACE(c.material);
        groundOf(c.material);
        craft->flying = 1;
        control().transformTimer = 0.0f;
        const long sounds = soundsPlayed();

        player->Transform(craft, false);

        EXPECT_EQ(craft->flying, c.lands ? 0 : 1);
        // A refusal must leave no trace: the timer stays at the 0 set above, and the damping,
        // sound count and shapes below are those from before the order.
        EXPECT_EQ(control().transformTimer, c.lands ? 0.3f : 0.0f) << "no timer for a refused landing";
        EXPECT_EQ(damping(craft), c.lands ? kRobotDamping : kShipDamping);
        EXPECT_EQ(soundsPlayed(), sounds + (c.lands ? 1 : 0));
        EXPECT_EQ(shapes(craft).size(), c.lands ? 1u : 2u);
        ground.reset();
    }
}

// Each form takes its own shapes, however often the craft changes form: a
// compound trim keeps the child that was second, which must never leave a
// shape of the other form behind.
TEST_F(TransformOrders, EachFormTakesItsShapesDampingAndTimer) {
    // The vectors are compared element by element, so the order counts too: the box comes first,
    // as in AirCollisionDef.
    const std::vector<int> flyingShapes = {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE};
    const std::vector<int> walkingShapes = {CAPSULE_SHAPE_PROXYTYPE};
    ASSERT_EQ(shapes(craft), flyingShapes);
    // The second round starts from shapes that a form change has built and not from those of the
    // spawn, so a shape left behind by the first round would show here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The change before this one left its time on the timer, and an unforced change is refused
        // while that runs. The same holds for the take-off below.
        control().transformTimer = 0.0f;
        player->Transform(craft, false);
        EXPECT_EQ(shapes(craft), walkingShapes);
        // The collision group has to change along with the shapes, or the craft would collide as
        // the form it has just left.
        EXPECT_EQ(static_cast<const CPhysBody&>(body(craft)).group, physGroupIndexByName("0GM"));
        EXPECT_EQ(damping(craft), kRobotDamping);
        EXPECT_EQ(control().transformTimer, 0.3f);
        // The start value keeps the full time of the change while the timer holds what remains, so
        // both are 0.3 at this moment and the progress is 0.
        EXPECT_EQ(control().transformStart, 0.3f);
        EXPECT_EQ(control().transformProgress, 0.0f);

        control().transformTimer = 0.0f;
        player->Transform(craft, false);
        EXPECT_EQ(shapes(craft), flyingShapes);
        EXPECT_EQ(static_cast<const CPhysBody&>(body(craft)).group, physGroupIndexByName("0AM"));
        EXPECT_EQ(damping(craft), kShipDamping);
        EXPECT_EQ(control().transformTimer, 0.7f);
        EXPECT_EQ(lastSound(), nameHashNoCase("Fighter_ToShip"));
    }
}

TEST_F(TransformOrders, TheFormChangeEventFollowsFormCarryAndLock) {
    struct Case {
        const char* name;
        uint8_t     flying;
        uint8_t     transforming;
        uint8_t     reserved;       // a reserved pick-up counts as carrying
        int32_t     lock;
        bool        changes;
    };
    // Carrying and the lock hold back a landing but not a take-off, while a running transform
    // stops both directions.
    const Case cases[] = {
        {"flying, free", 1, 0, 0, 0, true},
        {"flying while carrying", 1, 0, 1, 0, false},
        {"flying with a transform lock", 1, 0, 0, 3, false},
        {"while transforming", 1, 1, 0, 0, false},
        {"walking while carrying", 0, 0, 1, 0, true},
        {"walking with a transform lock", 0, 0, 0, 3, true},
        {"walking, still transforming", 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = c.flying;
        craft->transforming = c.transforming;
        craft->reservedPickups = c.reserved;
        control().transformLock = c.lock;
        // With the timer at 0, the two rows that are transforming are refused by the flag and not
        // by a timer left over from an earlier row.
        control().transformTimer = 0.0f;
        run(event(kCmdTransform));
        // Compared with the row's own starting form, so one check serves both directions: walking
        // while carrying goes from 0 to 1 and counts as a change.
        EXPECT_EQ(craft->flying != c.flying, c.changes);
    }
}

// Whether a drop order reaches the drop shows in the patrol route: the
// point joins it before the craft lets go.
TEST_F(TransformOrders, ADropReachesOnlyWithin16UnitsOnTheGroundEvenDuringTheActionCooldown) {
    CUnit* unit = unitOf(kUnitCategoryCombat, false);
    struct Case {
        const char* name;
        Vec3        point;
        uint8_t     flying;
        bool        carrying;
        float       cooldown;
        bool        reaches;
    };
    // The reach is measured over the ground and the limit itself is outside it: 15.9 counts
    // although the point is 80 lower, and 16.0 does not. The points at 3, 4 are 5 away, so those
    // rows turn on the other conditions.
    const Case cases[] = {
        {"15.9 away, far below", {15.9f, 0.0f, -80.0f}, 1, true, 0.0f, true},
        {"exactly 16 away on the ground", {0.0f, 16.0f, 0.0f}, 1, true, 0.0f, false},
        {"during the action cooldown", {3.0f, 4.0f, 0.0f}, 1, true, 0.1f, true},
        {"walking", {3.0f, 4.0f, 0.0f}, 0, true, 0.0f, false},
        {"nothing carried", {3.0f, 4.0f, 0.0f}, 1, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = c.flying;
        craft->carriedHead = c.carrying ? unit : nullptr;
        control().actionCooldown = c.cooldown;
        // The point joins the route when the unit patrols an area and the player is drawing one.
        // Both are set again for each row, and the route is emptied so that the count starts from
        // 0.
        unit->order = kOrderPatrolArea;
        unit->ClearWaypoints();
        player->patrolDrawing = true;
        run(event(kCmdDropAt, c.point));
        EXPECT_EQ(unit->waypoints.size(), c.reaches ? 1u : 0u);
    }
    // The unit is destroyed in TearDown before the craft, so the craft must not be left pointing
    // at it.
    craft->carriedHead = nullptr;
}

TEST_F(TransformOrders, DroppingNothingOnlyResetsTheDampingAndEmptiesASecondCraft) {
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_NE(second, nullptr);
    for (CVarnTitan* target : {craft, second}) {
        SCOPED_TRACE(target == craft ? "primary" : "second");
        // Beyond Bullet's range, and even when held at 1 it differs from the expected 0.5, so the
        // reset is visible.
        physSetLinearDamping(target, 3.0f);
        target->reservedPickups = 1;
        target->carriedLoad = 40.0f;
        player->patrolDrawing = true;
        const Vec3 point = {1.0f, 1.0f, 0.0f};

        player->DropCarriedUnit(target, &point, nullptr);

        EXPECT_EQ(damping(target), kShipDamping);
        // With an empty hold, the second craft also loses its reservation and its load of 40,
        // while the primary keeps both.
        const bool emptied = target == second;
        EXPECT_EQ(target->reservedPickups, emptied ? 0 : 1);
        EXPECT_EQ(target->carriedLoad, emptied ? 0.0f : 40.0f);
        // Nothing left the craft, so no cooldown starts and the player's patrol drawing goes on.
        EXPECT_EQ(target->control->actionCooldown, 0.0f);
        EXPECT_TRUE(player->patrolDrawing);
    }
}

TEST_F(TransformOrders, APickUpSoundsByTheUnitsTypeAndHoldsTheNextPickUpAndFormChange) {
    struct Case {
        const char* name;
        int         category;
        bool        heavy;
        const char* sound;
    };
    // The creep is marked heavy on purpose: its category decides before the heavy flag does, so it
    // gets the infantry sound.
    const Case cases[] = {
        {"infantry", kUnitCategoryInfantry, false, "Fighter_PickupInfantry"},
        {"a creep", kUnitCategoryCreep, true, "Fighter_PickupInfantry"},
        {"a heavy unit", kUnitCategoryCombat, true, "Fighter_PickupHeavy"},
        {"any other", kUnitCategorySupport, false, "Fighter_Pickup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = unitOf(c.category, c.heavy);
        craft->flying = 1;
        // OnUnitPickedUp is called without a real pick-up, so the load that sets the damping is
        // given by hand.
        craft->carriedLoad = 600.0f;   // half the nominal load
        control().actionCooldown = 0.0f;
        // Cleared so that the Transform at the end of the round can be refused by nothing but the
        // action cooldown.
        control().transformTimer = 0.0f;
        player->patrolDrawing = true;

        player->OnUnitPickedUp(craft, unit);

        EXPECT_EQ(lastSound(), nameHashNoCase(c.sound));
        EXPECT_FLOAT_EQ(damping(craft), 0.45f);
        EXPECT_EQ(control().actionCooldown, 0.1f);
        EXPECT_FALSE(player->patrolDrawing);

        // The next pick-up and a form change wait for the cooldown.
        EXPECT_FALSE(player->TryPickUp(craft, unitOf(c.category, c.heavy), true));
        player->Transform(craft, false);
        EXPECT_EQ(craft->flying, 1);
    }
}

// The deploy sound follows the unit that leaves the craft, not the one
// left behind it; the drop holds the next action for the cooldown.
TEST_F(TransformOrders, ADropSoundsByTheDroppedUnitsType) {
    struct Case {
        const char* name;
        int         category;
        bool        heavy;
        const char* sound;
    };
    const Case cases[] = {
        {"infantry", kUnitCategoryInfantry, false, "Fighter_DeployInfantry"},
        {"a creep", kUnitCategoryCreep, true, "Fighter_DeployInfantry"},
        {"a heavy unit", kUnitCategoryCombat, true, "Fighter_DeployHeavy"},
        {"any other", kUnitCategorySupport, false, "Fighter_Deploy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = 1;
        // Another kind of unit waits behind the one that leaves first.
        ASSERT_TRUE(craft->PickUp(unitOf(c.heavy ? kUnitCategoryInfantry : kUnitCategoryCombat, !c.heavy)));
        // The unit picked up last becomes the head and leaves first. In the infantry row a heavy
        // combat unit waits behind it, so taking the type from the wrong unit would sound
        // Fighter_DeployHeavy.
        CUnit* unit = unitOf(c.category, c.heavy);
        ASSERT_TRUE(craft->PickUp(unit));
        ASSERT_EQ(craft->carriedHead, unit);
        // Cleared so that the 0.1 found afterwards must come from the drop.
        control().actionCooldown = 0.0f;
        const Vec3 point = {2.0f, 0.0f, 0.0f};

        player->DropCarriedUnit(craft, &point, nullptr);

        EXPECT_NE(craft->carriedHead, unit);
        EXPECT_EQ(lastSound(), nameHashNoCase(c.sound));
        EXPECT_EQ(control().actionCooldown, 0.1f);
        // Lets the waiting unit go, so the next row starts with an empty craft. Called directly,
        // the drop works although the cooldown from the first one is still running.
        player->DropCarriedUnit(craft, &point, nullptr);
        ASSERT_EQ(craft->carriedHead, nullptr);
    }
}

TEST_F(TransformOrders, OnlyTheShownCraftSoundsAPickUp) {
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_NE(second, nullptr);
    CUnit* unit = unitOf(kUnitCategoryInfantry, false);
    const long before = soundsPlayed();
    player->OnUnitPickedUp(craft, unit);
    EXPECT_EQ(soundsPlayed(), before) << "the primary is hidden behind its echo";
    // The cooldown starts even though the pick-up made no sound.
    EXPECT_EQ(control().actionCooldown, 0.1f);
    player->OnUnitPickedUp(second, unit);
    EXPECT_EQ(soundsPlayed(), before + 1);
    EXPECT_EQ(second->control->actionCooldown, 0.1f);
}

}  // namespace
