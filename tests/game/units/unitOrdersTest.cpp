// Unit orders: their names, setting an order, the patrol step, the choice
// of the outpost to capture and the heading shown for an order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoNav.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitOrders.h"
#include "tests/TavoEngine/world/navTestUtil.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// The whole text has to match, apart from case: "Hold" is a prefix of a name and "HoldPositions"
// runs one letter past it, and both give -1. A null or empty name gives -1 as well, so the lookup
// must test for null before it reads the text.
TEST(UnitOrderNames, NamesGiveOrdersInAnyCaseAndOnlyWhole) {
    struct Case { const char* text; int order; };
    const Case cases[] = {
        {"CaptureOutpost", 0}, {"PatrolArea", 1},  {"HoldPosition", 2}, {"ActiveDefense", 3},
        {"AttackEnemy", 4},    {"LinkUnit", 5},    {"holdposition", 2}, {"HOLDPOSITION", 2},
        {"Hold", -1},          {"HoldPositions", -1}, {"", -1},         {"Unknown", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderFromName(c.text), c.order) << (c.text != nullptr ? c.text : "(null)");
}

TEST(UnitOrderNames, EveryOrderNamesItselfAndOthersAreUnknown) {
    // Orders run from 0 to 5. The round trip ties the two lookups together, so an order added to
    // one table and not to the other shows up once this bound is raised.
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ(orderFromName(orderName(order)), order);
    EXPECT_STREQ(orderName(2), "HoldPosition");
    EXPECT_STREQ(orderName(6), "Unknown");
    EXPECT_STREQ(orderName(-1), "Unknown");
}

// Types: orderable infantry and tank, their order-refusing kin, a creep and
// a unit that takes only internal orders. Players 0 (team 0) and 1 (team 1).
class UnitOrders : public testing::Test {
protected:
    // The reset runs before anything is built because players, unit types, packs and patrol nodes
    // are global, and whatever an earlier test left there would mix with this catalogue.
    void SetUp() override {
        reset();
        using test_units::typeBlock;
        test_units::loadCatalogueText(
            typeBlock("Grunt", kUnitCategoryInfantry) + typeBlock("Tank", kUnitCategoryCombat) +
            typeBlock("Drone", kUnitCategoryInfantry, "acceptsOrders 0\n") +
            typeBlock("Bunker", kUnitCategoryCombat, "acceptsOrders 0\n") +
            typeBlock("Crawler", kUnitCategoryCreep, "acceptsOrders 0\n") +
            typeBlock("Helper", kUnitCategoryCombat, "acceptsOrders 0\nacceptsInternalOrders 1\n"));
        // The slot number serves as both player and team, so tests can pass one number to mean
        // either.
        for (int slot = 0; slot < 2; ++slot) {
            CPlayer* player = createPlayer();
            player->SetExists(true);
            player->team = slot;
        }
        // A start well above zero leaves room for ticks in the past: a wait begun 119 ticks ago is
        // tick 881, and a waitTick of 0 lies 1000 ticks back.
        stepCounter = 1000;
    }
    // The objects go before the reset, since each unit made by the fixture keeps a typeInfo
    // pointer into the type table that the reset empties.
    void TearDown() override {
        units.clear();
        outposts.clear();
        forts.clear();
        reset();
    }
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        unitTypeTableResetForTest();
        unmountAllPacks();
        matchStateReset();
        clearPatrolNodes();
        stepCounter = 0;
    }

    // A unit of the type for player `slot` (side = slot), at `at`.
    CUnit* unit(const char* type, int slot = 0, const Vec3& at = {0.0f, 0.0f, 0.0f}) {
        Matrix4 start = matIdentity();
        units.push_back(std::make_unique<CUnit>(nullptr, start, nullptr));
        CUnit* u = units.back().get();
        // typeId and typeInfo describe the same type and have to be set as a pair; the pointer is
        // looked up from the index just stored.
        u->typeId   = test_units::typeId(type);
        u->typeInfo = unitTypeByIndex(u->typeId);
        u->TeamID       = slot;
        u->alliedTeamID = slot;
        // The id has to exist before a test asks for a phase tick or compares capture claims, as
        // both are built on objectId.
        u->EnsureObjectId();
        u->SetPosition(at);
        return u;
    }
    // The fixture owns the outpost and hands out a plain pointer, which is good until outposts is
    // cleared or popped. A team of -1 means that nobody holds it.
    COutpost* outpost(const Vec3& at, int team = -1) {
        outposts.push_back(std::make_unique<CTestOutpost>(team));
        outposts.back()->SetPosition(at);
        outposts.back()->EnsureObjectId();
        return outposts.back().get();
    }
    CFortress* fort(const Vec3& at, int team) {
        forts.push_back(std::make_unique<CFortress>(team));
        forts.back()->SetPosition(at);
        return forts.back().get();
    }
    // A tick on which the unit runs its path searches, and one on which it
    // does not.
    static uint32_t phaseTick(const CUnit& u)    { return 64u * 100u + (u.objectId & 63u); }
    // The phase is the tick's remainder by 64 matched against the low six bits of the id. Id 70
    // gives 6400 + 6 = 6406, and one tick later the remainder is 7. Low bits of 63 work too: 6463
    // + 1 = 6464 has remainder 0.
    static uint32_t offPhaseTick(const CUnit& u) { return phaseTick(u) + 1u; }

    // Holding the objects through unique_ptr keeps their addresses fixed while the vectors grow,
    // so pointers returned by the helpers survive later additions.
    std::vector<std::unique_ptr<CUnit>>     units;
    std::vector<std::unique_ptr<COutpost>>  outposts;
    std::vector<std::unique_ptr<CFortress>> forts;
};

// ---------------------------------------------------------------- setting orders

TEST_F(UnitOrders, SetOrderReplacesTheOrdersOfUnitsThatTakeNone) {
    struct Case { const char* name; const char* type; int given; const char* byName; int order; };
    // When byName is set, given is not used. The last two rows differ by type: "Attack" yields -1,
    // which stays on a Tank, while a Bunker takes no orders and has even that replaced by holding.
    const Case cases[] = {
        {"orderable infantry", "Grunt", kOrderAttackEnemy, nullptr, kOrderAttackEnemy},
        {"infantry without orders captures", "Drone", kOrderAttackEnemy, nullptr, kOrderCaptureOutpost},
        {"tank without orders holds", "Bunker", kOrderAttackEnemy, nullptr, kOrderHoldPosition},
        {"a creep without orders captures", "Crawler", kOrderActiveDefense, nullptr, kOrderCaptureOutpost},
        {"internal orders are enough", "Helper", kOrderAttackEnemy, nullptr, kOrderAttackEnemy},
        {"a name in lower case", "Tank", 0, "attackenemy", kOrderAttackEnemy},
        {"a name that is no order", "Tank", 0, "Attack", -1},
        {"no order, and none taken", "Bunker", 0, "Attack", kOrderHoldPosition},
    };
    for (const Case& c : cases) {
        CUnit* u = unit(c.type);
        // The flag and the parameter start out dirty so that clearing them can be seen. The checks
        // below expect this in each row, including those where the given order is replaced.
        u->unitFlags |= kUnitFlagPatrolRouteChosen;
        u->orderParam = 7;
        if (c.byName != nullptr)
            u->SetOrderByName(c.byName);
        else
            u->SetOrder(c.given);
        EXPECT_EQ(u->order, c.order) << c.name;
        EXPECT_EQ(u->unitFlags & kUnitFlagPatrolRouteChosen, 0u) << c.name;
        EXPECT_EQ(u->orderParam, -1) << c.name;
    }
    // No order was set on this new unit, so the name shows what it starts with.
    EXPECT_STREQ(unit("Tank")->OrderName(), "HoldPosition");
}

TEST_F(UnitOrders, PlaceForCaptureSetsTheUnitDownToCapture) {
    CUnit* u = unit("Tank");
    // The mine flag is there as a control: setting the unit down must clear particular bits and
    // leave the rest of the word as it was.
    u->unitFlags |= kUnitFlagCarried | kUnitFlagPatrolRouteChosen | kUnitFlagMine;
    u->speed = 3.0f;
    // Holding differs from the order expected at the end, so the change to capturing is visible.
    u->SetOrder(kOrderHoldPosition);
    u->PlaceForCapture({4.0f, 5.0f, 6.0f});
    EXPECT_EQ(u->Position().x, 4.0f);
    EXPECT_EQ(u->Position().z, 6.0f);
    EXPECT_EQ(u->unitFlags & (kUnitFlagCarried | kUnitFlagPatrolRouteChosen), 0u);
    EXPECT_NE(u->unitFlags & kUnitFlagMine, 0u);
    EXPECT_EQ(u->speed, 0.0f);
    EXPECT_EQ(u->moveState, 4);
    EXPECT_EQ(u->order, kOrderCaptureOutpost);
}

// A unit linked to another takes up an order when that one is deleted:
// infantry captures, others carry on with the linked unit's order.
TEST_F(UnitOrders, ALinkedUnitsDeathHandsOnAnOrder) {
    struct Case { const char* name; const char* follower; int linkedOrder; int order; };
    const Case cases[] = {
        {"infantry captures", "Grunt", kOrderAttackEnemy, kOrderCaptureOutpost},
        {"a tank takes the linked unit's order", "Tank", kOrderAttackEnemy, kOrderAttackEnemy},
        {"and its patrol", "Tank", kOrderPatrolArea, kOrderPatrolArea},
    };
    for (const Case& c : cases) {
        CUnit* follower = unit(c.follower);
        follower->SetOrder(kOrderLinkUnit);
        // The linked unit is kept out of the fixture's list so that the test decides the moment it
        // dies.
        auto linked = std::make_unique<CUnit>(nullptr, matIdentity(), nullptr);
        linked->typeId   = test_units::typeId("Tank");
        linked->typeInfo = unitTypeByIndex(linked->typeId);
        linked->SetOrder(c.linkedOrder);
        // The link is made after both orders are set. The follower then still has the link order
        // when its partner goes, and that is the state from which it takes up a new one.
        follower->linkTarget = linked.get();
        linked.reset();
        EXPECT_EQ(follower->linkTarget.Get(), nullptr) << c.name;
        EXPECT_EQ(follower->order, c.order) << c.name;
    }
    // Another unit's death changes nothing.
    CUnit* bystander = unit("Tank");
    bystander->SetOrder(kOrderActiveDefense);
    auto other = std::make_unique<CUnit>(nullptr, matIdentity(), nullptr);
    // The reference here is target, not linkTarget. It must still drop to null on deletion, but
    // losing a target does not hand over an order.
    bystander->target = other.get();
    other.reset();
    EXPECT_EQ(bystander->target.Get(), nullptr);
    EXPECT_EQ(bystander->order, kOrderActiveDefense);
}

// ---------------------------------------------------------------- patrols

TEST_F(UnitOrders, PatrolOverItsOwnWaypointsWrapsToTheFirst) {
    struct Case { const char* name; int index; Vec3 at; int waitAgo; int next; };
    // Arrival means a distance strictly below 2, height included: 1.5 above the third point
    // counts, exactly 2.0 from the second does not. Leaving index 2 of three points wraps to 0.
    // Index 7 is first brought back to 0, and as the unit stands on that point it moves on to 1
    // within the same step.
    const Case cases[] = {
        {"far from the second", 1, {0.0f, 0.0f, 0.0f}, 0, 1},
        {"within 2 of the second", 1, {10.0f, 1.9f, 0.0f}, 0, 2},
        {"at 2 of the second", 1, {10.0f, 2.0f, 0.0f}, 0, 1},
        {"within 2 of the third turns back", 2, {10.0f, 10.0f, 1.5f}, 0, 0},
        {"within 2, but waiting", 2, {10.0f, 10.0f, 0.0f}, 119, 2},
        {"within 2, the wait over", 2, {10.0f, 10.0f, 0.0f}, 120, 0},
        {"an index past the list starts over", 7, {0.0f, 0.0f, 0.0f}, 0, 1},
    };
    for (const Case& c : cases) {
        CUnit* u = unit("Tank", 0, c.at);
        u->waypoints = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}};
        u->waypointIndex = c.index;
        // A waitAgo of 119 gives waitTick 1000 - 119 = 881 and still holds the unit; 120 gives 880
        // and lets it go. Zero stands for no wait.
        u->waitTick = c.waitAgo > 0 ? static_cast<int32_t>(stepCounter) - c.waitAgo : 0;
        u->PatrolStep();
        EXPECT_EQ(u->waypointIndex, c.next) << c.name;
    }
}

TEST_F(UnitOrders, PatrolWithoutWaypointsFollowsTheNearestLevelRoute) {
    CUnit* u = unit("Tank", 0, {-2.0f, 0.0f, 0.0f});
    u->PatrolStep();   // no routes: nothing chosen
    EXPECT_EQ(u->unitFlags & kUnitFlagPatrolRouteChosen, 0u);

    // The two numbers after PATROLNODE are the route and the node's place in it. From (-2, 0, 0)
    // route 1 starts 1 away and route 0 starts 12 away, so route 1 is the one to expect.
    const std::string level =
        "PATROLNODE 0 0 {\npos 10 0 0\n}\n"
        "PATROLNODE 0 1 {\npos 0 30 0\n}\n"
        "PATROLNODE 1 0 {\npos -3 0 0\n}\n"
        "PATROLNODE 1 1 {\npos -3 20 0\n}\n"
        "PATROLNODE 1 2 {\npos -20 20 0\n}\n";
    CScriptFile file;
    file.OpenBuffer(level.data(), static_cast<int>(level.size()));
    while (file.NextLine())
        ASSERT_TRUE(readPatrolNode(file));

    struct Step { const char* name; Vec3 at; int index; };
    // The rows build on each other, as index and route carry over from step to step. The first
    // step just picks node 0, although the unit is already within 2 of it; the second moves on. At
    // y = 18.5 node 1 is 1.5 away, which leads to node 2, and from there the index wraps to 0.
    const Step steps[] = {
        {"the nearest node is taken", {-2.0f, 0.0f, 0.0f}, 0},
        {"on to the next node", {-2.0f, 0.0f, 0.0f}, 1},
        {"not there yet", {-3.0f, 10.0f, 0.0f}, 1},
        {"the last node", {-3.0f, 18.5f, 0.0f}, 2},
        {"wrapped to the first", {-19.0f, 20.0f, 0.0f}, 0},
    };
    for (const Step& s : steps) {
        u->SetPosition(s.at);
        u->PatrolStep();
        EXPECT_NE(u->unitFlags & kUnitFlagPatrolRouteChosen, 0u) << s.name;
        EXPECT_EQ(u->patrolIndex, 1) << s.name;
        EXPECT_EQ(u->waypointIndex, s.index) << s.name;
    }
    u->SetOrder(kOrderPatrolArea);   // a new order chooses again
    EXPECT_EQ(u->unitFlags & kUnitFlagPatrolRouteChosen, 0u);
}

// ---------------------------------------------------------------- the outpost to capture

TEST_F(UnitOrders, CloseOutpostsAreTakenAtOnceWithoutPathSearches) {
    // No navigation mesh: only the first pass and the current outpost can
    // answer. Unit of player 0 (side 0) at the origin; range 5.
    struct Case { const char* name; Vec3 at; int team; bool nocap; bool taken; };
    // The first row has a height of 9, so distance is measured on the ground plane. The 0.9 acts
    // on the squared range: 0.9 * 25 = 22.5, with 4.7 squared = 22.09 inside and 4.8 squared =
    // 23.04 outside. Taking 0.9 * 5 = 4.5 instead would turn both away. The wider limit holds for
    // enemy outposts; neutral ones have to be nearer than 4.
    const Case cases[] = {
        {"neutral, nearer than 4", {3.9f, 0.0f, 9.0f}, -1, false, true},
        {"neutral, at 4", {4.0f, 0.0f, 0.0f}, -1, false, false},
        {"enemy, within 0.9 of the range", {0.0f, 4.7f, 0.0f}, 1, false, true},
        {"enemy, beyond 0.9 of the range", {0.0f, 4.8f, 0.0f}, 1, false, false},
        {"neutral, within 0.9 of the range", {0.0f, 4.7f, 0.0f}, -1, false, false},
        {"ours, nearer than 4", {1.0f, 0.0f, 0.0f}, 0, false, false},
        {"nocap, nearer than 4", {1.0f, 0.0f, 0.0f}, -1, true, false},
    };
    for (const Case& c : cases) {
        CUnit* u = unit("Grunt");
        COutpost* o = outpost(c.at, c.team);
        o->nocap = c.nocap;
        // The tick is one on which path searches are due, so a null answer comes from the distance
        // rules and the absent mesh, not from the phase.
        stepCounter = phaseTick(*u);
        EXPECT_EQ(u->ChooseCaptureOutpost(0, false), c.taken ? o : nullptr) << c.name;
        // Each row must see its own outpost alone, or one from an earlier row could be the answer.
        outposts.clear();
    }
}

TEST_F(UnitOrders, TheCurrentOutpostIsKeptAndClaimedOutsideThePhase) {
    CUnit* u = unit("Grunt");
    // At 50 and 60 away both lie far outside the close pass, so an answer can come solely from the
    // id passed in as the current outpost.
    COutpost* far = outpost({50.0f, 0.0f, 0.0f});
    COutpost* current = outpost({60.0f, 0.0f, 0.0f});
    stepCounter = offPhaseTick(*u);
    EXPECT_EQ(u->ChooseCaptureOutpost(current->objectId, false), current);
    // An id of 0 means no current outpost, which leaves nothing to keep between search ticks.
    EXPECT_EQ(u->ChooseCaptureOutpost(0, false), nullptr);

    // With reserve the unit claims it, unless player 0's four claims on it
    // are taken.
    EXPECT_EQ(u->ChooseCaptureOutpost(current->objectId, true), current);
    EXPECT_EQ(current->mCaptureClaims[0][0], u->objectId);
    // Slot 0 is overwritten as well, because the unit's own claim from the call above sits there.
    // With the row full of other ids the unit loses even the outpost it was already heading for.
    for (int i = 1; i < kOutpostMarkers; ++i)
        current->mCaptureClaims[0][i] = 999;
    current->mCaptureClaims[0][0] = 998;
    EXPECT_EQ(u->ChooseCaptureOutpost(current->objectId, true), nullptr);
    // A claim of 0 is an empty slot, so the outpost that was passed over has been left unmarked.
    EXPECT_EQ(far->mCaptureClaims[0][0], 0);
}

// Path searches on the sample ground (a 40 x 40 square with a wall along
// x = 0 from y = -20 to 10).
class UnitCaptureNav : public UnitOrders {
protected:
    // The base setup comes first because its reset unmounts all packs; run later, it would take
    // away the map members mounted here before the meshes could be loaded.
    void SetUp() override {
        UnitOrders::SetUp();
        setFileEnableTavoFS(true);
        navInit();
        navClear();
        nav_test::mountMembers(nav_test::mapMembers("orders.lvl", {nav_test::sampleMeshBytes()}));
        ASSERT_TRUE(navLoadMeshes("orders.lvl")) << navLastError();
    }
    // Navigation is shut down before the base teardown, the reverse of the order in which the two
    // were set up.
    void TearDown() override {
        navShutdown();
        UnitOrders::TearDown();
    }
};

TEST_F(UnitCaptureNav, PathSearchesRunOnlyInThePhaseOrJustAfterASetDown) {
    CUnit* u = unit("Grunt", 0, {5.0f, -15.0f, 0.0f});
    COutpost* o = outpost({5.0f, 5.0f, 0.0f});
    struct Case { const char* name; uint32_t tick; int probeAgo; bool found; };
    // Outside the phase a recent set-down opens the search as well, and the window closes between
    // 4 and 5 ticks. A probeAgo of 1000 keeps the set-down out of the first two rows. The outpost
    // is 20 away, too far for the close pass.
    const Case cases[] = {
        {"its tick of 64", phaseTick(*u), 1000, true},
        {"another tick", offPhaseTick(*u), 1000, false},
        {"4 ticks after a set-down", offPhaseTick(*u), 4, true},
        {"5 ticks after a set-down", offPhaseTick(*u), 5, false},
    };
    for (const Case& c : cases) {
        stepCounter = c.tick;
        u->groundProbeTick = static_cast<int32_t>(c.tick) - c.probeAgo;
        // Nothing is reserved, so no claim carries over from one row to the next.
        EXPECT_EQ(u->ChooseCaptureOutpost(0, false), c.found ? o : nullptr) << c.name;
    }
}

TEST_F(UnitCaptureNav, AnOutpostBeyondItsIsolationRangeByPathIsNeverChosen) {
    // A straight path of 31 up the open half of the ground.
    CUnit* u = unit("Grunt", 0, {5.0f, -15.0f, 0.0f});
    float length = 0.0f;
    // The length is checked first, since the limits of 30 and 32 prove something only if they lie
    // on either side of the real path.
    ASSERT_TRUE(navPathLength(0, u->Position(), {5.0f, 16.0f, 0.0f}, length));
    ASSERT_NEAR(length, 31.0f, 0.05f);
    struct Case { const char* name; float isoRange; bool chosen; };
    // An isoRange of 0 switches the limit off; it does not mean a range of nothing.
    const Case cases[] = {
        {"isoRange 30", 30.0f, false},
        {"isoRange 32", 32.0f, true},
        {"no isoRange", 0.0f, true},
    };
    for (const Case& c : cases) {
        COutpost* o = outpost({5.0f, 16.0f, 0.0f});
        o->isoRange = c.isoRange;
        stepCounter = phaseTick(*u);
        EXPECT_EQ(u->ChooseCaptureOutpost(0, false), c.chosen ? o : nullptr) << c.name;
        outposts.clear();
    }
}

TEST_F(UnitCaptureNav, TheShortestPathWinsAndHoldsTheOnlyClaim) {
    // Behind the wall: (−5, 0) is near as the crow flies but far by path.
    CUnit* u = unit("Grunt", 0, {5.0f, 0.0f, 0.0f});
    // By path the order is near 12, straight sqrt(100 + 225) = 18, behind about 23. As the crow
    // flies behind would beat both at 10, so a choice made on plain distance would fail here.
    COutpost* straight = outpost({15.0f, -15.0f, 0.0f});   // about 18 by path
    COutpost* behind = outpost({-5.0f, 0.0f, 0.0f});       // 10 away, about 23 round the wall
    COutpost* near = outpost({5.0f, 12.0f, 0.0f});         // 12
    COutpost* ours = outpost({5.0f, 6.0f, 0.0f}, 0);       // held by the unit's side
    stepCounter = phaseTick(*u);
    EXPECT_EQ(u->ChooseCaptureOutpost(0, false), near);
    // The second call differs by reserving, and the checks that follow make sure that the winner
    // alone got a claim, not each candidate measured on the way.
    EXPECT_EQ(u->ChooseCaptureOutpost(0, true), near);
    for (const COutpost* o : {straight, behind, ours})
        EXPECT_EQ(o->mCaptureClaims[0][0], 0);
    EXPECT_EQ(near->mCaptureClaims[0][0], u->objectId);

    // A full claim row sends the unit to the next best.
    near->ResetCaptureClaims();
    // The reset above removed the unit's own claim; without that it would still have a place in
    // the row. The id 999 stands for other units.
    for (uint16_t& claim : near->mCaptureClaims[0])
        claim = 999;
    EXPECT_EQ(u->ChooseCaptureOutpost(0, true), straight);
    EXPECT_EQ(straight->mCaptureClaims[0][0], u->objectId);
    EXPECT_EQ(behind->mCaptureClaims[0][0], 0);
}

// ---------------------------------------------------------------- the order arrow

TEST_F(UnitOrders, TheOrderArrowPointsAtTheOrdersGoal) {
    // These stand through all the rows as decoys: the own and the ruined fortress must be skipped,
    // and the enemy one at 30 must not step in when the nearer goal is too close to show an arrow.
    fort({0.0f, 1.0f, 0.0f}, 0);                     // own: never a goal
    CFortress* ruined = fort({-3.0f, 0.0f, 0.0f}, 1);
    ruined->hitPoints = 0.0f;
    fort({30.0f, 0.0f, 0.0f}, 1);
    outpost({0.0f, 40.0f, 0.0f}, 0);                 // held by player 0's side
    struct Case { const char* name; const char* type; int order; Vec3 goal; bool shown; };
    // The unit is 2 above the ground and the limits ignore that height. For attack, 2.3 squared =
    // 5.29 passes 5 and 2.2 squared = 4.84 does not; with the height added, 8.84 would pass. For
    // capture the Grunt needs 5 on the ground, while the Tank gets its arrow at 4.9.
    const Case cases[] = {
        {"attack: the nearest living enemy fortress", "Tank", kOrderAttackEnemy, {2.3f, 0.0f, 0.0f}, true},
        {"attack: one nearer than sqrt 5 shows none", "Tank", kOrderAttackEnemy, {2.2f, 0.0f, 0.0f}, false},
        {"capture: the nearest outpost to take", "Grunt", kOrderCaptureOutpost, {0.0f, -5.1f, 0.0f}, true},
        {"capture: one nearer than 5 shows none", "Grunt", kOrderCaptureOutpost, {0.0f, -4.9f, 0.0f}, false},
        {"capture by support units: the nearest", "Tank", kOrderCaptureOutpost, {0.0f, -4.9f, 0.0f}, true},
        {"hold: no arrow", "Tank", kOrderHoldPosition, {0.0f, 20.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        const bool attack = c.order == kOrderAttackEnemy;
        CFortress* goalFort = attack ? fort(c.goal, 1) : nullptr;
        COutpost* goalOutpost = attack ? nullptr : outpost(c.goal, 1);
        CUnit* u = unit(c.type, 0, {0.0f, 0.0f, 2.0f});
        // The field is written directly, as the heading depends on the order held and not on how
        // it was given.
        u->order = c.order;
        float yaw = -1.0f;
        EXPECT_EQ(u->GetOrderTarget(yaw), c.shown) << c.name;
        if (c.shown) {
            const Vec3 goal = attack ? goalFort->Position() : goalOutpost->Position();
            // The heading is compared exactly, which works because the expected value comes from
            // the same function and the same positions.
            EXPECT_EQ(yaw, vec3Heading(goal - u->Position())) << c.name;
        }
        // The row's goal was added last, so popping removes it and leaves the decoys in place for
        // the next row.
        if (attack)
            forts.pop_back();
        else
            outposts.pop_back();
    }
}

}  // namespace
