// The computer-player behaviours: their scores, the commands and "build"
// lines their acts issue, and the lockstep draws they make, on small
// scripted matches (players, crafts, units, outposts and fortresses made
// by hand).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiBehaviors.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/unitTypeFixtures.h"
#include "game/online/netClient.h"
#include "game/units/unitLists.h"
#include "tests/support/playerFixtures.h"

namespace {

// Tests compare a snapshot taken before a call with the lanes after it. Equal lanes are their
// proof that the call drew no lockstep number, which matters because an extra draw shifts each
// later number.
bool sameLanes(const LockstepLanes& a, const LockstepLanes& b) {
    return a.z == b.z && a.w == b.w;
}

// The live lines waiting in the pending console queue.
std::vector<std::string> pendingLines() {
    std::vector<std::string> lines;
    for (const CPendingCmd* record : consolePendingQueue()) {
        // Records that are no longer live can still sit in the queue, so they are skipped. The
        // text is copied by its stored length.
        if (record->IsLive())
            lines.emplace_back(record->text, record->length);
    }
    return lines;
}

// The types of the commands in the player's queue, in order.
std::vector<uint32_t> commandTypes(const CPlayer& player) {
    std::vector<uint32_t> types;
    // Reading goes by index and removes nothing, so a test can look at the same queue several
    // times.
    for (int i = 0; i < player.commandQueue.Count(); ++i)
        types.push_back(player.commandQueue.At(i).type);
    return types;
}

// Lets a test check one kind of command and ignore others that the same act may queue, such as a
// form change or a shot.
int countType(const CPlayer& player, uint32_t type) {
    int n = 0;
    for (uint32_t t : commandTypes(player))
        n += t == type ? 1 : 0;
    return n;
}

// Slot 0 is the computer player (team 0, fortress at the origin, craft at
// (0, 50, 10)); slot 1 its opponent (team 1, fortress at (200, 0, 0),
// craft far away).
class AIBehaviors : public testing::Test {
protected:
    // The globals are cleared before anything is created, so a test does not depend on what ran
    // earlier. The computer player is created first and its opponent second, which gives them
    // slots 0 and 1.
    void SetUp() override {
        reset();
        me = createPlayer();
        me->SetExists(true);
        me->computerPlayer = true;
        // Plenty of money, so the rules about funds stay out of the way unless a test lowers the
        // credits.
        me->credits = 100000;
        enemy = createPlayer();
        enemy->SetExists(true);
        myFort = std::make_unique<CFortress>(0);
        enemyFort = std::make_unique<CFortress>(1);
        enemyFort->SetPosition({200.0f, 0.0f, 0.0f});
        myCraft = std::make_unique<CVarnTitan>(me);
        myCraft->SetPosition({0.0f, 50.0f, 10.0f});
        myCraft->flying = true;
        // Player and craft are linked both ways: the player points to its craft, and the craft
        // reads its controls, the energy among them, from the player's own array.
        me->craft = myCraft.get();
        myCraft->control = &me->control[0];
        enemyCraft = std::make_unique<CVarnTitan>(enemy);
        enemyCraft->SetPosition({500.0f, 500.0f, 10.0f});
        enemyCraft->flying = true;
        enemy->craft = enemyCraft.get();
        enemyCraft->control = &enemy->control[0];

        info.varnModeEnsureTimerPeriod = 1.0f;
        // The ranges are kept squared: 30 units in the air and 20 on the ground. Distances in the
        // tests below are chosen on either side of these two.
        info.varnAirGunRangeSq = 30.0f * 30.0f;
        info.varnGndGunRangeSq = 20.0f * 20.0f;
        info.varnGunAimDotProdMin = 0.9f;
    }
    // Order matters. The controller holds the player and the tunables, and the crafts point into
    // the players' control arrays, so they are destroyed before reset() destroys the players.
    void TearDown() override {
        controller.reset();
        units.clear();
        outposts.clear();
        myCraft.reset();
        enemyCraft.reset();
        myFort.reset();
        enemyFort.reset();
        reset();
    }
    // Runs on both sides of a test. It covers the shared state named here and nothing more, so a
    // test that changes another global, such as the connection state, has to put it back itself.
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        unitTypeTableResetForTest();
        unmountAllPacks();
        matchStateReset();
        consoleCancelAll();
        setSessionFlags(0);
        stepCounter = 1;   // not a multiple of 60: no aim jitter unless a test asks
        // With the same seed each time, a test starts from the same sequence of lockstep numbers.
        lockstepRandomReseed();
        symTableReset();
    }

    // Builds the controller (after the tunables are set).
    CAIController& makeController() {
        // The controller is given the address of info and not a copy, so scoring tunables may
        // still change afterwards. The drop timers are drawn during construction, so their
        // tunables have to be set before.
        controller = std::make_unique<CAIController>(me, &info);
        // Zones that exist after construction are removed, so a drop can be refused only because
        // of zones a test adds.
        controller->noDropZones.clear();
        return *controller;
    }
    template <class T>
    T& behavior(int index) {
        // The cast is unchecked: T must be the class that sits at this index, or the common base
        // CAIBehavior, which fits each index.
        return *static_cast<T*>(controller->BehaviorAt(index));
    }

    // The test's unit types, in order (ids from 0), loaded through the real
    // loader again after every change.
    struct SPendingType {
        std::string name;
        int         category = 0;
        std::string keys;
    };
    // The full list is kept because each change reloads the catalogue from text. A type's position
    // here is its id, so ids handed out earlier stay valid after a reload.
    std::vector<SPendingType> pendingTypes;

    void loadTypes() {
        std::string text;
        for (const SPendingType& t : pendingTypes)
            text += test_units::typeBlock(t.name.c_str(), t.category, t.keys);
        // A failed assertion inside the loader helper would only leave that helper. The wrapper
        // makes loadTypes stop as well, before the count is looked at.
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(text));
        ASSERT_EQ(unitTypeCount(), static_cast<int>(pendingTypes.size()));
    }
    // Returns the id of the new type. The tests use category 0 for infantry; 3 and 4 stand for
    // types that the behaviours do not count as infantry.
    int addType(const char* name, int category) {
        pendingTypes.push_back({name, category, ""});
        loadTypes();
        return static_cast<int>(pendingTypes.size()) - 1;
    }
    // Adds a key line ("aiFortify 2") to a type's block.
    void typeKey(int id, const std::string& line) {
        // The newline ends the key, so several calls for one type stack up as separate lines of
        // its block.
        pendingTypes[static_cast<size_t>(id)].keys += line + "\n";
        loadTypes();
    }

    // The fixture owns the unit and the slot's unit list refers to it. The returned pointer stays
    // good until units is cleared, also when the vector grows, because the units themselves do not
    // move.
    CUnit* addUnit(int slot, int type, int order, const Vec3& at) {
        units.push_back(std::make_unique<CUnit>(type, slot));
        CUnit* unit = units.back().get();
        unit->order = order;
        unit->SetPosition(at);
        unitListAdd(slot, unit);
        return unit;
    }
    // No registration step is needed: the behaviours find an outpost once it has been created, and
    // stop finding it after outposts.clear(). Team -1 means neutral.
    COutpost* addOutpost(int team, const Vec3& at) {
        outposts.push_back(std::make_unique<CTestOutpost>(team));
        outposts.back()->SetPosition(at);
        return outposts.back().get();
    }

    // Shared with the controller by address, so a value changed in the middle of a test takes
    // effect at the next score or act.
    CVarnAIInfo info;
    CPlayer* me = nullptr;
    CPlayer* enemy = nullptr;
    std::unique_ptr<CFortress> myFort;
    std::unique_ptr<CFortress> enemyFort;
    std::unique_ptr<CVarnTitan> myCraft;
    std::unique_ptr<CVarnTitan> enemyCraft;
    std::vector<std::unique_ptr<CUnit>> units;
    std::vector<std::unique_ptr<COutpost>> outposts;
    std::unique_ptr<CAIController> controller;
};

// ---------------------------------------------------------------------------
// Building

TEST_F(AIBehaviors, BehavioursComeInTieBreakOrderAndDrawTheirDropTimersInThatOrder) {
    // The three random spans differ (10, 20 and 30), so a timer that used the wrong fraction or
    // the wrong tunable would miss its expected value.
    info.captureOutpostUnitDropAttemptTimer = 1.0f;
    info.captureOutpostUnitDropAttemptTimerRand = 10.0f;
    info.attackEnemyBaseUnitDropAttemptTimer = 2.0f;
    info.attackEnemyBaseUnitDropAttemptTimerRand = 20.0f;
    info.secureOutpostUnitDropAttemptTimer = 3.0f;
    info.secureOutpostUnitDropAttemptTimerRand = 30.0f;

    // The selector timer is drawn first, then the three fractions.
    lockstepRandomReseed();
    // This draw stands for the selector's own timer. Its value is not needed, but leaving it out
    // would shift the three fractions by one.
    lockstepRandomRange(0.0f, 1.0f);
    const float f1 = lockstepRandomRange(0.0f, 1.0f);
    const float f2 = lockstepRandomRange(0.0f, 1.0f);
    const float f3 = lockstepRandomRange(0.0f, 1.0f);
    const LockstepLanes after = lockstepRandomLanes();
    // Back to the start of the sequence, so the constructor draws the very numbers that were just
    // predicted.
    lockstepRandomReseed();

    CAIController& ai = makeController();
    // The position in this list is the tie-break rank, and it must agree with the kAI... indices,
    // because behavior<T>() casts by index without a check.
    const char* names[] = {"RefuelVarn",   "MoveToRandomOutpost", "EngageEnemyVarnDirectly", "EngageUnitDirectly",
                           "CaptureOutpost", "AttackEnemyFortress", "SecureOutpost",         "Fortify"};
    ASSERT_EQ(ai.BehaviorCount(), kAIBehaviorCount);
    for (int i = 0; i < kAIBehaviorCount; ++i)
        EXPECT_STREQ(ai.BehaviorAt(i)->Name(), names[i]);
    EXPECT_FLOAT_EQ(behavior<CBehaviorCaptureOutpost>(kAICaptureOutpost).dropTimer, 1.0f + 10.0f * f1);
    EXPECT_FLOAT_EQ(behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress).dropTimer, 2.0f + 20.0f * f2);
    EXPECT_FLOAT_EQ(behavior<CBehaviorSecureOutpost>(kAISecureOutpost).dropTimer, 3.0f + 30.0f * f3);
    // The lanes stand where four draws left them, so the constructor draws exactly that many. A
    // further draw would disturb every lockstep number after it.
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), after));
}

// ---------------------------------------------------------------------------
// Scores

TEST_F(AIBehaviors, SurvivalRulesOutDuelsFortressAttacksAndSecuringButFavoursUnits) {
    // A set-up in which SecureOutpost and AttackEnemyFortress would want to run.
    const int tank = addType("Tank", 3);
    typeKey(tank, "aiSecureWeight 1");
    info.secureOutpostFitnessRatioWeight = 50.0f;
    info.attackEnemyBaseFitnessRatioWeight = 50.0f;
    addOutpost(1, {50.0f, 50.0f, 0.0f});
    enemyCraft->SetPosition({0.0f, 60.0f, 10.0f});   // in gun range
    info.engageVarnDirectlyFitnessRatioWeight = 40.0f;
    info.engageVarnDirectlyIgnoreIfRechargeDistSq = 0.0f;
    makeController();
    // The attack score grows with the time spent not being current: ten seconds at a weight of 50
    // are enough to make it positive.
    behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress).secondsNotCurrent = 10.0f;

    // The same set-up is scored in both modes. These positive scores show that the refusals
    // further down come from the mode and not from a missing target.
    GameMode = kGameModeFreeForAll;
    EXPECT_GT(behavior<CAIBehavior>(kAISecureOutpost).Desire(), 0.0f);
    EXPECT_GT(behavior<CAIBehavior>(kAIAttackEnemyFortress).Desire(), 0.0f);
    EXPECT_GT(behavior<CAIBehavior>(kAIEngageEnemyVarnDirectly).Desire(), 0.0f);
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIEngageUnitDirectly).Desire(), 0.0f);

    GameMode = kGameModeSurvival;
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIEngageEnemyVarnDirectly).Desire(), -1.0f);
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIAttackEnemyFortress).Desire(), -1.0f);
    EXPECT_LE(behavior<CAIBehavior>(kAISecureOutpost).Desire(), 0.0f);
    // In this mode the behaviour has a base value even with no enemy unit in the match: 200 * 1.3
    // = 260.
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIEngageUnitDirectly).Desire(), 260.0f);

    // An enemy unit hurting a fortress only adds to it.
    CUnit* raider = addUnit(1, tank, kOrderAttackEnemy, {10.0f, 0.0f, 0.0f});
    raider->fortDamageDealt = 4.0f;
    info.engageUnitDirectlyDamageToFortFitnessMultiplier = 2.5f;
    // The damage term is 4 * 2.5 = 10. It joins the 200 before the factor is applied, so the
    // result is 273 and not 270.
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIEngageUnitDirectly).Desire(), (10.0f + 200.0f) * 1.3f);
}

// The score is zero until the fuel ratio has fallen to the threshold, which itself counts as low.
// From there it is the missing share of the tank times the weight: at 25 of 100 that is 0.75 * 80
// = 60.
TEST_F(AIBehaviors, RefuelWantsHomeOnceTheTankIsLowEnough) {
    info.refuelFuelCapacityThreshhold = 0.25f;
    info.refuelFitnessRatioWeight = 80.0f;
    me->def.FuelCapacity = 100.0f;
    makeController();
    struct Case {
        const char* what;
        float       fuel;
        bool        fortress;
        float       score;
    };
    const Case cases[] = {
        {"full tank", 100.0f, true, 0.0f},
        {"just above the threshold", 25.5f, true, 0.0f},
        {"exactly at the threshold", 25.0f, true, (1.0f - 0.25f) * 80.0f},
        {"empty", 0.0f, true, 80.0f},
        {"no fortress to refuel at", 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        me->control[0].energy = c.fuel;
        // Moving the fortress to team 5 leaves team 0 without one, while the object itself stays
        // in the world.
        myFort->team = c.fortress ? 0 : 5;
        EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIRefuelVarn).Desire(), c.score) << c.what;
    }
    // A tank of no capacity is never a reason to refuel.
    myFort->team = 0;
    // The fuel ratio would be a division by zero here, and the expected answer is a plain zero.
    me->def.FuelCapacity = 0.0f;
    EXPECT_FLOAT_EQ(behavior<CAIBehavior>(kAIRefuelVarn).Desire(), 0.0f);
}

// A craft recharges at a base: its fortress, or its side's outpost when
// that is nearer. Its own units are no place to refuel (none recharges a
// craft), however near they stand.
TEST_F(AIBehaviors, RefuelFliesToTheNearestBaseNeverToAUnit) {
    makeController();
    auto& refuel = behavior<CAIBehavior>(kAIRefuelVarn);
    struct Case {
        const char* what;
        int         outpostSide;   // -2: no outpost
        Vec3        outpostAt;
        Vec3        expected;
    };
    // The craft hovers over (0, 50). The fortress is 50 away, an outpost at y = 40 is 10 away and
    // one at y = 120 is 70 away. Only an outpost of the craft's own side may replace the fortress.
    const Case cases[] = {
        {"a unit nearer than the fortress, no outpost", -2, {}, {0.0f, 0.0f, 0.0f}},
        {"own outpost nearer than the fortress", 0, {0.0f, 40.0f, 0.0f}, {0.0f, 40.0f, 0.0f}},
        {"own outpost farther than the fortress", 0, {0.0f, 120.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"enemy outpost nearer than the fortress", 1, {0.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"neutral outpost nearer than the fortress", -1, {0.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        units.clear();
        outposts.clear();
        me->commandQueue.Clear();
        // This unit stands 5 away, nearer than any base in the table, so an act that accepted
        // units would fly to y = 45 in every row.
        addUnit(0, 0, kOrderHoldPosition, {0.0f, 45.0f, 0.0f});
        if (c.outpostSide != -2)
            addOutpost(c.outpostSide, c.outpostAt);
        ASSERT_TRUE(refuel.Act(1.0f / 60.0f)) << c.what;
        ASSERT_EQ(countType(*me, kCmdAiMoveToward), 1) << c.what;
        // The move is the first command the act queues. Its value is how close the craft has to
        // come, here 1 unit.
        const CPlayerCommand& move = me->commandQueue.At(0);
        EXPECT_FLOAT_EQ(move.pos.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(move.pos.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(move.value, 1.0f) << c.what;
    }
    // Without a team fortress there is nowhere to go.
    myFort->team = 5;
    // The neutral outpost of the last row is still standing, and it does not help: the act ends.
    EXPECT_FALSE(refuel.Act(1.0f / 60.0f));
}

// Collecting from the build queue flies to the pickup point: the fortress,
// or the nearest of the player's own units at the base that is nearer. A
// unit out in the field is doing its job (taking an outpost) and is not
// collected again.
TEST_F(AIBehaviors, ThePickupPointIsTheNearestOwnUnitOrTheFortress) {
    makeController();
    auto& refuel = behavior<CAIBehavior>(kAIRefuelVarn);
    struct Case {
        const char* what;
        Vec3        unitAt;
        uint32_t    unitFlags;
        float       preGame;
        Vec3        expected;
    };
    // Distance from the craft picks the unit, and distance from the fortress decides whether it
    // counts as being at the base. A unit at y = 50 is accepted and one at y = 52 is not, with or
    // without a pre-game. The carried unit is at the craft's own position and is still passed
    // over.
    const Case cases[] = {
        {"unit nearer than the fortress", {0.0f, 40.0f, 0.0f}, 0, 0.0f, {0.0f, 40.0f, 0.0f}},
        {"unit farther than the fortress", {0.0f, 120.0f, 0.0f}, 0, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"pre-game: unit too far from the fortress", {0.0f, 52.0f, 0.0f}, 0, 10.0f, {0.0f, 0.0f, 0.0f}},
        {"unit out in the field, nearer than the fortress", {0.0f, 52.0f, 0.0f}, 0, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"pre-game: unit near the fortress", {0.0f, 50.0f, 0.0f}, 0, 10.0f, {0.0f, 50.0f, 0.0f}},
        {"a unit already carried is no pickup point", {0.0f, 50.0f, 10.0f}, kUnitFlagCarried, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        units.clear();
        preGameSeconds = c.preGame;
        CUnit* unit = addUnit(0, 0, kOrderHoldPosition, c.unitAt);
        unit->unitFlags = c.unitFlags;
        Vec3 point;
        // PickupPoint reports through its argument and returns false when the team has no
        // fortress, even if a unit stands close by.
        ASSERT_TRUE(refuel.PickupPoint(point)) << c.what;
        EXPECT_FLOAT_EQ(point.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(point.y, c.expected.y) << c.what;
    }
    myFort->team = 5;
    Vec3 point;
    EXPECT_FALSE(refuel.PickupPoint(point));
}

TEST_F(AIBehaviors, CaptureOutpostScoreCountsUnownedOutpostsUnitsAndLosses) {
    const int grunt = addType("Grunt", 0);
    const int tank = addType("Tank", 3);
    typeKey(grunt, "aiFortify 1.0");
    info.fortifyFitnessWeightMult = 1.0f;
    info.captureOutpostFitnessRatioWeight = 40.0f;
    info.captureOutpostFitnessModPerCapturingInfantry = 3.0f;
    info.captureOutpostFitnessModPerSecuringUnit = 5.0f;
    info.captureOutpostFitnessModPerDestroyedCapturingInfantry = 7.0f;
    info.captureOutpostFitnessModPerDestroyedCapturingInfantryDecay = 2.0f;
    // One outpost is ours, one is the enemy's and two are neutral, so three of the four are still
    // to be taken.
    addOutpost(0, {10.0f, 0.0f, 0.0f});
    addOutpost(1, {20.0f, 0.0f, 0.0f});
    addOutpost(-1, {30.0f, 0.0f, 0.0f});
    addOutpost(-1, {40.0f, 0.0f, 0.0f});
    addUnit(0, grunt, kOrderCaptureOutpost, {1.0f, 1.0f, 0.0f});
    addUnit(0, tank, kOrderCaptureOutpost, {1.0f, 1.0f, 0.0f});
    // This unit has an order other than capturing, so it must add nothing to the score.
    addUnit(0, tank, kOrderAttackEnemy, {1.0f, 1.0f, 0.0f});
    CAIController& ai = makeController();
    auto& capture = behavior<CBehaviorCaptureOutpost>(kAICaptureOutpost);

    // The share of outposts to take gives 3/4 * 40 = 30. One capturing infantry adds 3 and one
    // capturing vehicle adds 5, which makes 38.
    EXPECT_FLOAT_EQ(capture.Desire(), 3.0f / 4.0f * 40.0f + 3.0f + 5.0f);

    // A capturing infantry lost: the bonus, which fades while idle.
    ai.NoteUnitAt({0.0f, 0.0f, 0.0f}, grunt, kOrderCaptureOutpost);
    EXPECT_FLOAT_EQ(capture.lossBonus, 7.0f);
    // The bonus fades by 2 per second: 7 becomes 5 after one second. Ten more seconds would take
    // off 20, and the value stops at zero instead of going negative.
    capture.IdleTick(1.0f);
    EXPECT_FLOAT_EQ(capture.lossBonus, 5.0f);
    capture.IdleTick(10.0f);
    EXPECT_FLOAT_EQ(capture.lossBonus, 0.0f);

    // Rules that make it 0 or below.
    me->buildQueue.push_back(test_players::buildEntry(tank, kOrderCaptureOutpost, 1.0f));
    EXPECT_FLOAT_EQ(capture.Desire(), 0.0f) << "first build is no infantry";
    me->buildQueue[0] = test_players::buildEntry(grunt, kOrderPatrolArea, 1.0f);
    EXPECT_FLOAT_EQ(capture.Desire(), 0.0f) << "first build not ordered to capture";
    me->buildQueue.clear();
    // One credit more than the player owns is enough to refuse. Each of these rules is undone
    // before the next is tried, so a result comes from one rule at a time.
    info.captureOutpostAdditionalFundsRequirement = me->credits + 1;
    EXPECT_FLOAT_EQ(capture.Desire(), 0.0f) << "cannot afford";
    info.captureOutpostAdditionalFundsRequirement = 0;
    preGameSeconds = 5.0f;
    // Pre-game has a negative result of its own, so a test can tell it apart from the rules that
    // return zero.
    EXPECT_FLOAT_EQ(capture.Desire(), -2.0f) << "pre-game";
    preGameSeconds = 0.0f;
    outposts[2]->team = 0;
    outposts[3]->team = 0;
    outposts[1]->nocap = true;   // the one left to team 1 cannot be taken
    EXPECT_FLOAT_EQ(capture.Desire(), 0.0f) << "every capturable outpost held";
}

TEST_F(AIBehaviors, AttackEnemyFortressScoreRulesAndRandomPart) {
    const int grunt = addType("Grunt", 0);
    const int tank = addType("Tank", 3);
    info.attackEnemyBaseAdditionalFundsRequirement = 300;
    info.attackEnemyBaseFitnessRandomFactor = 100.0f;
    info.attackEnemyBaseFitnessRatioWeight = 2.0f;
    info.attackEnemyBaseFitnessModPerAttackingUnit = 7.0f;
    COutpost* enemyOutpost = addOutpost(1, {0.0f, 90.0f, 0.0f});
    addUnit(0, tank, kOrderAttackEnemy, {5.0f, 5.0f, 0.0f});
    addUnit(0, tank, kOrderHoldPosition, {5.0f, 5.0f, 0.0f});
    makeController();
    auto& attack = behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress);
    // Four seconds at a weight of 2 put a fixed 8 into the formula below.
    attack.secondsNotCurrent = 4.0f;
    // This unit stays in the player's list for the whole table. Its order is rewritten in each
    // row, so that it counts as attacking only where the row has it carried with that order.
    CUnit* carried = addUnit(0, tank, kOrderAttackEnemy, {0.0f, 0.0f, 0.0f});

    struct Case {
        const char* what;
        int         mode;
        float       preGame;
        int         credits;
        int         firstType;      // -1: empty queue
        int         firstOrder;
        bool        outpostHeld;    // the enemy outpost belongs to us
        int         carriedOrder;   // -1: nothing carried
        float       fixed;          // the result, or 0 for the formula
    };
    // Each refusal has its own negative value. With 300 as the additional requirement, 1299
    // credits fail and 1300 pass, so the reserve is that setting plus 1000. The reserve applies to
    // an empty queue; a unit already queued or carried for the attack scores with no credits at
    // all.
    const Case cases[] = {
        {"survival", kGameModeSurvival, 0.0f, 5000, -1, 0, false, -1, -1.0f},
        {"pre-game", kGameModeFreeForAll, 3.0f, 5000, -1, 0, false, -1, -2.0f},
        {"queued unit with another order", kGameModeFreeForAll, 0.0f, 5000, tank, kOrderHoldPosition, false, -1, -4.0f},
        {"queued capture, outposts left", kGameModeFreeForAll, 0.0f, 5000, grunt, kOrderCaptureOutpost, false, -1,
         -3.0f},
        {"queued capture, every outpost held", kGameModeFreeForAll, 0.0f, 5000, grunt, kOrderCaptureOutpost, true, -1,
         0.0f},
        {"queued assault", kGameModeFreeForAll, 0.0f, 0, tank, kOrderAttackEnemy, false, -1, 0.0f},
        {"empty queue, one credit short of the reserve", kGameModeFreeForAll, 0.0f, 1299, -1, 0, false, -1, -5.0f},
        {"empty queue, reserve met", kGameModeFreeForAll, 0.0f, 1300, -1, 0, false, -1, 0.0f},
        {"carrying an assault unit overrides the queue", kGameModeFreeForAll, 0.0f, 0, tank, kOrderHoldPosition, false,
         kOrderAttackEnemy, 0.0f},
        {"carrying another unit does not", kGameModeFreeForAll, 0.0f, 0, tank, kOrderHoldPosition, false,
         kOrderHoldPosition, -4.0f},
    };
    for (const Case& c : cases) {
        GameMode = c.mode;
        preGameSeconds = c.preGame;
        me->credits = c.credits;
        me->buildQueue.clear();
        if (c.firstType >= 0)
            me->buildQueue.push_back(test_players::buildEntry(c.firstType, c.firstOrder, 1.0f));
        enemyOutpost->team = c.outpostHeld ? 0 : 1;
        myCraft->carriedHead = c.carriedOrder >= 0 ? carried : nullptr;
        carried->order = c.carriedOrder >= 0 ? c.carriedOrder : kOrderHoldPosition;
        // The tank added at the start always attacks. The carried one is counted on top of it when
        // it has the same order.
        const int attacking = 1 + (c.carriedOrder == kOrderAttackEnemy ? 1 : 0);

        // To predict the draw, the lanes are saved, one number is taken and the lanes are put
        // back. Desire() then draws that same number.
        const LockstepLanes lanes = lockstepRandomLanes();
        const float permille = static_cast<float>(lockstepRandom() % 1000) / 1000.0f;
        lockstepRandomSetLanes(lanes);
        const float score = attack.Desire();
        if (c.fixed != 0.0f) {
            EXPECT_FLOAT_EQ(score, c.fixed) << c.what;
            // The rules have to return before the draw. A refused score that still used a number
            // would change the numbers drawn by everything after it.
            EXPECT_TRUE(sameLanes(lockstepRandomLanes(), lanes)) << c.what << ": a rule draws no number";
        } else {
            // As an example, with a drawn remainder of 250 and one attacker the score is 25 + 8 +
            // 7 = 40.
            EXPECT_FLOAT_EQ(score, permille * 100.0f + 2.0f * 4.0f + 7.0f * static_cast<float>(attacking)) << c.what;
            EXPECT_FALSE(sameLanes(lockstepRandomLanes(), lanes)) << c.what << ": the score draws one number";
        }
    }
}

TEST_F(AIBehaviors, SecureOutpostScoreRulesAndRandomPart) {
    const int grunt = addType("Grunt", 0);
    const int tank = addType("Tank", 3);
    info.secureOutpostAdditionalFundsRequirement = 200;
    info.secureOutpostFitnessRatioWeight = 40.0f;
    info.secureOutpostFitnessRandomFactor = 10.0f;
    info.secureOutpostFitnessModPerSecuringUnit = 3.0f;
    addOutpost(0, {0.0f, 80.0f, 0.0f});
    COutpost* other = addOutpost(1, {0.0f, 90.0f, 0.0f});
    addUnit(0, tank, kOrderCaptureOutpost, {5.0f, 5.0f, 0.0f});    // a securing unit
    addUnit(0, grunt, kOrderCaptureOutpost, {5.0f, 5.0f, 0.0f});   // infantry: not counted
    makeController();
    // The loss bonus is set by hand to 1.5 and enters the formula below unchanged.
    auto& secure = behavior<CBehaviorSecureOutpost>(kAISecureOutpost);
    secure.lossBonus = 1.5f;
    CUnit* carried = addUnit(0, tank, kOrderCaptureOutpost, {0.0f, 0.0f, 0.0f});

    struct Case {
        const char* what;
        int         mode;
        int         credits;
        int         firstType;      // -1: empty queue
        int         firstOrder;
        bool        carrying;       // a non-infantry unit ordered to CaptureOutpost
        bool        allOwned;
        // The marker is 1 here and not 0, because zero is a real result of several rules of this
        // behaviour.
        float       fixed;          // the result, or 1 for the formula
    };
    // The reserve is again 1000 above the setting: 1199 fails and 1200 passes with 200 configured.
    // A queued unit must be both a non-infantry type and ordered to capture. Such a unit already
    // carried makes the queue irrelevant.
    const Case cases[] = {
        {"survival", kGameModeSurvival, 5000, -1, 0, false, false, -1.0f},
        {"empty queue, one credit short of the reserve", kGameModeFreeForAll, 1199, -1, 0, false, false, 0.0f},
        {"empty queue, reserve met", kGameModeFreeForAll, 1200, -1, 0, false, false, 1.0f},
        {"queued infantry", kGameModeFreeForAll, 0, grunt, kOrderCaptureOutpost, false, false, 0.0f},
        {"queued vehicle to capture", kGameModeFreeForAll, 0, tank, kOrderCaptureOutpost, false, false, 1.0f},
        {"queued vehicle to attack", kGameModeFreeForAll, 0, tank, kOrderAttackEnemy, false, false, 0.0f},
        {"carrying a securing unit overrides the queue", kGameModeFreeForAll, 0, grunt, kOrderCaptureOutpost, true,
         false, 1.0f},
        {"every outpost owned", kGameModeFreeForAll, 5000, -1, 0, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        GameMode = c.mode;
        me->credits = c.credits;
        me->buildQueue.clear();
        if (c.firstType >= 0)
            me->buildQueue.push_back(test_players::buildEntry(c.firstType, c.firstOrder, 1.0f));
        myCraft->carriedHead = c.carrying ? carried : nullptr;
        // The unit remains in the player's list when it is not carried, so it gets another order
        // there and is not counted as securing.
        carried->order = c.carrying ? kOrderCaptureOutpost : kOrderHoldPosition;
        other->team = c.allOwned ? 0 : 1;
        const int securing = 1 + (c.carrying ? 1 : 0);

        const LockstepLanes lanes = lockstepRandomLanes();
        const float permille = static_cast<float>(lockstepRandom() % 1000) / 1000.0f;
        lockstepRandomSetLanes(lanes);
        const float score = secure.Desire();
        if (c.fixed != 1.0f)
            EXPECT_FLOAT_EQ(score, c.fixed) << c.what;
        else
            EXPECT_FLOAT_EQ(score, 0.5f * 40.0f + permille * 10.0f + 3.0f * static_cast<float>(securing) + 1.5f)
                << c.what;
    }
}

TEST_F(AIBehaviors, FortifyScoreAddsNoticesPreGameAndUnitsNotPlaced) {
    const int turret = addType("Turret", 4);
    typeKey(turret, "aiFortify 2.0");
    info.fortifyFitnessWeightMult = 3.0f;
    info.fortifyFitnessModInPregame = 50.0f;
    info.fortifyFitnessPerBuiltNotPlaced = 20.0f;
    CAIController& ai = makeController();
    auto& fortify = behavior<CBehaviorFortify>(kAIFortify);
    struct Case {
        const char* what;
        int         notices;
        float       preGame;
        bool        queued;          // a unit ordered to HoldPosition is queued
        int         notPlaced;
        float       score;
        int         notPlacedAfter;
    };
    // A notice is worth 2.0 * 3.0 = 6, so two give 12. Pre-game adds 50 only when something is
    // remembered: 6 + 50 = 56, but 0 without a notice. Units still to be placed add 20 each.
    const Case cases[] = {
        {"nothing remembered", 0, 0.0f, false, 0, 0.0f, 0},
        {"two notices", 2, 0.0f, false, 0, 12.0f, 0},
        {"pre-game with a notice", 1, 5.0f, false, 0, 56.0f, 0},
        {"pre-game without notices", 0, 5.0f, false, 0, 0.0f, 0},
        {"units ordered and queued", 1, 0.0f, true, 2, 6.0f + 40.0f, 2},
        {"nothing queued or carried forgets the count", 1, 0.0f, false, 2, 6.0f, 0},
    };
    for (const Case& c : cases) {
        ai.notices.clear();
        for (int i = 0; i < c.notices; ++i)
            ai.NoteUnitAt({1.0f, 2.0f, 0.0f}, turret, kOrderHoldPosition);
        preGameSeconds = c.preGame;
        me->buildQueue.clear();
        if (c.queued)
            me->buildQueue.push_back(test_players::buildEntry(turret, kOrderHoldPosition, 1.0f));
        // The count is an input and an output: Desire() sets it back to zero when no unit for this
        // job is queued or carried. Otherwise units that were lost would keep raising the score.
        fortify.unitsOrderedNotPlaced = c.notPlaced;
        EXPECT_FLOAT_EQ(fortify.Desire(), c.score) << c.what;
        EXPECT_EQ(fortify.unitsOrderedNotPlaced, c.notPlacedAfter) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Wandering

TEST_F(AIBehaviors, MoveToRandomOutpostPicksWithoutDrawingWhenThereIsNoChoice) {
    info.moveToRandomOutpostReqRadiusToOutpost = 5.0f;
    makeController();
    auto& wander = behavior<CBehaviorMoveToRandomOutpost>(kAIMoveToRandomOutpost);

    // With nothing to fly to, the act reports that it is done and queues no move.
    EXPECT_FALSE(wander.Act(0.1f)) << "no outposts: done at once";
    EXPECT_EQ(countType(*me, kCmdAiMoveToward), 0);

    COutpost* only = addOutpost(-1, {100.0f, 0.0f, 0.0f});
    // A single candidate needs no choice, so taking a number for it would be a needless shift of
    // the shared sequence.
    const LockstepLanes before = lockstepRandomLanes();
    EXPECT_TRUE(wander.Act(0.1f));
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), before)) << "one outpost draws no number";
    EXPECT_EQ(wander.target, only);
    ASSERT_EQ(countType(*me, kCmdAiMoveToward), 1);
    // The value of the move is the required radius from the tunables, the same distance that later
    // decides whether the craft has arrived.
    EXPECT_FLOAT_EQ(me->commandQueue.At(me->commandQueue.Count() - 1).value, 5.0f);

    // Arriving forgets the target and ends.
    myCraft->SetPosition({98.0f, 0.0f, 30.0f});
    EXPECT_FALSE(wander.Act(0.1f));
    EXPECT_EQ(wander.target, nullptr);

    // Several outposts: the pick is lockstepRandom modulo the count.
    addOutpost(-1, {0.0f, 100.0f, 0.0f});
    addOutpost(-1, {-100.0f, 0.0f, 0.0f});
    myCraft->SetPosition({0.0f, 0.0f, 10.0f});
    for (int round = 0; round < 4; ++round) {
        // A remembered target would be kept, so it is cleared to force a new pick in each round.
        wander.target = nullptr;
        const LockstepLanes lanes = lockstepRandomLanes();
        // Three outposts exist by now. The number is drawn ahead and put back, and its remainder
        // is the index into them in the order of creation.
        const int expected = lockstepRandom() % 3;
        lockstepRandomSetLanes(lanes);
        EXPECT_TRUE(wander.Act(0.1f));
        EXPECT_EQ(wander.target, outposts[static_cast<size_t>(expected)].get());
    }
}

TEST_F(AIBehaviors, MoveToRandomOutpostForgetsAnOutpostThatIsGone) {
    info.moveToRandomOutpostReqRadiusToOutpost = 5.0f;
    makeController();
    auto& wander = behavior<CBehaviorMoveToRandomOutpost>(kAIMoveToRandomOutpost);
    addOutpost(-1, {100.0f, 0.0f, 0.0f});
    ASSERT_TRUE(wander.Act(0.1f));
    // The behaviour still remembers an outpost that has now been destroyed. The next act has to
    // notice this by itself, forget the target and end.
    outposts.clear();
    EXPECT_FALSE(wander.Act(0.1f));
    EXPECT_EQ(wander.target, nullptr);
}

// ---------------------------------------------------------------------------
// Ordering units

TEST_F(AIBehaviors, OrderTimerExpiryQueuesBuildLinesPerBehaviour) {
    const int grunt = addType("Grunt", 0);
    const int tank = addType("Tank", 3);
    // A weight makes a type eligible for one job: the grunt can be ordered only for capturing, the
    // tank only for assault and securing. Each line below therefore has one possible type.
    typeKey(grunt, "aiCaptureWeight 1");
    typeKey(tank, "aiAssaultWeight 1");
    typeKey(tank, "aiSecureWeight 1");
    info.captureOutpostUnitOrderDelayTimer = 4.0f;
    info.attackEnemyBaseUnitOrderDelayTimer = 4.0f;
    info.secureOutpostUnitOrderDelayTimer = 4.0f;
    // Orders are chosen among the names in this list.
    info.aiArmy = {"Grunt", "Tank"};
    makeController();

    struct Case {
        int         index;
        // The three classes each have an order timer of their own, so a row brings a function that
        // casts to the right class and returns its timer.
        float*      (*orderTimer)(CAIBehavior&);
        const char* line;
        int         count;
    };
    const Case cases[] = {
        {kAICaptureOutpost, [](CAIBehavior& b) { return &static_cast<CBehaviorCaptureOutpost&>(b).orderTimer; },
         "build 0 Grunt CaptureOutpost", 3},
        {kAIAttackEnemyFortress,
         [](CAIBehavior& b) { return &static_cast<CBehaviorAttackEnemyFortress&>(b).orderTimer; },
         "build 0 Tank AttackEnemy", 1},
        {kAISecureOutpost, [](CAIBehavior& b) { return &static_cast<CBehaviorSecureOutpost&>(b).orderTimer; },
         "build 0 Tank CaptureOutpost", 1},
    };
    for (const Case& c : cases) {
        // Cancels the lines of the previous row, so the count covers this behaviour alone.
        consoleCancelAll();
        auto& b = behavior<CAIBehavior>(c.index);
        float& timer = *c.orderTimer(b);
        // Less than the step of 0.1, so the timer runs out within this act.
        timer = 0.05f;
        EXPECT_TRUE(b.Act(0.1f)) << c.line;
        const std::vector<std::string> lines = pendingLines();
        // Capturing asks for three infantry in one go, while the other two order a single vehicle.
        ASSERT_EQ(static_cast<int>(lines.size()), c.count) << c.line;
        for (const std::string& line : lines)
            EXPECT_EQ(line, c.line);
        // The timer restarts at the full delay. The 0.05 by which the step overshot is not taken
        // off.
        EXPECT_FLOAT_EQ(timer, 4.0f) << c.line;
        // Not expired again yet: nothing more.
        EXPECT_TRUE(b.Act(0.1f));
        EXPECT_EQ(static_cast<int>(pendingLines().size()), c.count) << c.line;
    }
}

TEST_F(AIBehaviors, OrderByWeightWalksTheWeightsAndEndsWithoutAnOrderableType) {
    const int light = addType("Light", 3);
    const int heavy = addType("Heavy", 3);
    const int locked = addType("Locked", 3);
    typeKey(light, "aiAssaultWeight 1 0");   // offline, online
    typeKey(heavy, "aiAssaultWeight 3 0");
    // By far the largest weight, but the type needs level 5 and the player has level 1. It must be
    // left out of the total as well, or the picks below would be spread over 104 instead of 4.
    typeKey(locked, "aiAssaultWeight 100");
    typeKey(locked, "nplevelreq 5");
    me->record.level = 1;
    // The last name matches no type and has to be skipped without ending the search.
    info.aiArmy = {"Light", "Heavy", "Locked", "NoSuchUnit"};
    info.attackEnemyBaseUnitOrderDelayTimer = 4.0f;
    makeController();
    auto& attack = behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress);

    for (int round = 0; round < 6; ++round) {
        consoleCancelAll();
        const LockstepLanes lanes = lockstepRandomLanes();
        // The usable weights are 1 and 3, so the number is taken modulo 4. Walking the list, 0
        // falls to Light and 1 to 3 fall to Heavy.
        const int n = lockstepRandom() % 4;
        lockstepRandomSetLanes(lanes);
        // Already expired, so each round orders at once and uses one number for the choice.
        attack.orderTimer = -1.0f;
        ASSERT_TRUE(attack.Act(0.1f));
        const std::vector<std::string> lines = pendingLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], n < 1 ? "build 0 Light AttackEnemy" : "build 0 Heavy AttackEnemy") << n;
    }

    // Offline weights do not count while connected to a game server.
    setNetConnectionState(true, false);
    consoleCancelAll();
    attack.orderTimer = -1.0f;
    EXPECT_FALSE(attack.Act(0.1f));
    EXPECT_TRUE(pendingLines().empty());
    // The fixture's reset() does not touch the connection state, so it is restored here for the
    // tests that follow.
    setNetConnectionState(false, false);
}

TEST_F(AIBehaviors, CaptureOutpostCollectsFinishedInfantryAtThePickupPoint) {
    const int grunt = addType("Grunt", 0);
    info.captureOutpostUnitPickupAttemptTimer = 0.5f;
    makeController();
    auto& capture = behavior<CBehaviorCaptureOutpost>(kAICaptureOutpost);
    // A remaining time of zero marks the entry as finished and ready to be collected.
    me->buildQueue.push_back(test_players::buildEntry(grunt, kOrderCaptureOutpost, 0.0f));

    // Far from the fortress: fly there.
    ASSERT_TRUE(capture.Act(0.1f));
    ASSERT_EQ(countType(*me, kCmdAiMoveToward), 1);
    // The craft is sent to within 2.5 of the pickup point, which here is the fortress because the
    // player has no unit at the base.
    EXPECT_FLOAT_EQ(me->commandQueue.At(0).value, 2.5f);
    EXPECT_EQ(countType(*me, kCmdAiCargoOp), 0);

    // Over it: pick up once the pickup timer runs out, then wait again.
    myCraft->SetPosition({1.0f, 1.0f, 10.0f});
    capture.pickupTimer = 0.05f;
    me->commandQueue.Clear();
    ASSERT_TRUE(capture.Act(0.1f));
    EXPECT_EQ(countType(*me, kCmdAiCargoOp), 1);
    EXPECT_FLOAT_EQ(capture.pickupTimer, 0.5f);
    // The timer has just restarted at 0.5 and falls to 0.4, so no second pickup is queued. The
    // queue was not cleared, which is why the count stays at 1.
    ASSERT_TRUE(capture.Act(0.1f));
    EXPECT_EQ(countType(*me, kCmdAiCargoOp), 1);

    // Some other first build is not this behaviour's business.
    me->buildQueue[0].order = kOrderHoldPosition;
    EXPECT_FALSE(capture.Act(0.1f));
}

TEST_F(AIBehaviors, CaptureOutpostDeliversToTheBestScoredEnemyOutpost) {
    const int grunt = addType("Grunt", 0);
    info.captureOutpostMoveToOutpostRadiusClosest = 10.0f;
    info.captureOutpostMoveToOutpostMinDistance = 3.0f;
    info.captureOutpostUnitDropAttemptTimer = 5.0f;
    makeController();
    auto& capture = behavior<CBehaviorCaptureOutpost>(kAICaptureOutpost);
    addOutpost(0, {0.0f, 60.0f, 0.0f});                         // ours
    COutpost* noCap = addOutpost(1, {0.0f, 70.0f, 0.0f});       // nocap
    noCap->nocap = true;
    COutpost* nearWide = addOutpost(1, {0.0f, 80.0f, 0.0f});
    nearWide->isoRange = 20.0f;                                 // 900 + 3200
    COutpost* farther = addOutpost(-1, {0.0f, 110.0f, 0.0f});   // 3600 + 100 + 0
    CUnit* carried = addUnit(0, grunt, kOrderCaptureOutpost, {0.0f, 50.0f, 10.0f});
    myCraft->carriedHead = carried;
    // Three units make a full load for capturing, so the behaviour delivers instead of waiting for
    // more. The count is set by hand because linking one unit as the head does not raise it.
    myCraft->carriedCount = 3;
    // Longer than the steps taken here, so a drop cannot come from the timer running out.
    capture.dropTimer = 5.0f;

    ASSERT_TRUE(capture.Act(0.1f));
    ASSERT_EQ(countType(*me, kCmdAiMoveToward), 1);
    const CPlayerCommand& move = me->commandQueue.At(me->commandQueue.Count() - 1);
    // The lowest total wins, not the shortest way. The outpost 30 away loses to the one 60 away
    // because its wide isoRange weighs more than the extra distance.
    EXPECT_FLOAT_EQ(move.pos.y, farther->Position().y);
    EXPECT_FLOAT_EQ(move.value, 10.0f);
    EXPECT_EQ(countType(*me, kCmdAiTriggerAction), 0) << "still on the way";

    // Too close: back off toward our fortress and drop.
    me->commandQueue.Clear();
    // One unit from the outpost, which is less than the minimum distance of 3.
    myCraft->SetPosition({0.0f, 109.0f, 10.0f});
    ASSERT_TRUE(capture.Act(0.1f));
    const CPlayerCommand& back = me->commandQueue.At(me->commandQueue.Count() - 1);
    // The drop is queued after the move that backs the craft off.
    EXPECT_EQ(back.type, kCmdAiTriggerAction);
    EXPECT_GE(countType(*me, kCmdAiTriggerAction), 1);
    ASSERT_EQ(countType(*me, kCmdAiMoveToward), 1);
    for (int i = 0; i < me->commandQueue.Count(); ++i) {
        const CPlayerCommand& c = me->commandQueue.At(i);
        if (c.type != kCmdAiMoveToward)
            continue;
        EXPECT_FLOAT_EQ(c.value, 1.0f);
        EXPECT_NEAR(c.pos.x, 0.0f, 1e-5f);
        EXPECT_NEAR(c.pos.y, 107.0f, 1e-4f);   // 3 from the outpost, toward our fortress
    }
    // The earlier act had already taken time off the 5 seconds, so a value of at least 5 shows
    // that dropping restarted the timer.
    EXPECT_GE(capture.dropTimer, 5.0f);

    // Still collecting (fewer than 3 held with infantry queued): no delivery.
    me->commandQueue.Clear();
    // The craft is still as close as it was for the drop above. Only the smaller load and the
    // queued infantry hold it back now.
    myCraft->carriedCount = 1;
    me->buildQueue.push_back(test_players::buildEntry(grunt, kOrderCaptureOutpost, 0.0f));
    // The act still returns true, because collecting the rest is part of the same job.
    ASSERT_TRUE(capture.Act(0.1f));
    EXPECT_EQ(countType(*me, kCmdAiTriggerAction), 0);
}

TEST_F(AIBehaviors, AttackEnemyFortressDropsOnTheTimerOrEarlyWhenBadlyHit) {
    const int tank = addType("Tank", 3);
    info.attackEnemyBaseMoveToEnemyBaseRadiusClosest = 12.0f;
    info.attackEnemyBaseUnitDropAttemptTimer = 4.0f;
    makeController();
    auto& attack = behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress);
    CUnit* carried = addUnit(0, tank, kOrderAttackEnemy, {0.0f, 0.0f, 0.0f});
    myCraft->carriedHead = carried;
    me->def.HullMaxStrength = 100.0f;
    struct Case {
        const char* what;
        int         order;
        float       dropTimer;
        int32_t     hitTick;     // 0: never hit
        float       hull;
        bool        acts;
        int         drops;
    };
    // The age of a hit is counted from this step: tick 1000 is one tick ago, tick 900 is 101 ticks
    // ago and too old to matter.
    stepCounter = 1001;
    // With a full hull of 100, 40 is low enough for an early drop and 60 is not. The early drop
    // needs both a recent hit and the low hull. Otherwise the timer decides, and 0.05 runs out
    // within the step of 0.1.
    const Case cases[] = {
        {"timer runs out", kOrderAttackEnemy, 0.05f, 0, 100.0f, true, 1},
        {"timer running", kOrderAttackEnemy, 2.0f, 0, 100.0f, true, 0},
        {"hit just now, hull low", kOrderAttackEnemy, 2.0f, 1000, 40.0f, true, 1},
        {"hit just now, hull fine", kOrderAttackEnemy, 2.0f, 1000, 60.0f, true, 0},
        {"hit long ago, hull low", kOrderAttackEnemy, 2.0f, 900, 40.0f, true, 0},
        {"carrying a unit with another order", kOrderHoldPosition, 0.05f, 0, 100.0f, false, 0},
        {"carrying capture infantry, outposts left", kOrderCaptureOutpost, 0.05f, 0, 100.0f, true, 1},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        carried->order = c.order;
        attack.dropTimer = c.dropTimer;
        myCraft->lastHitFrame = c.hitTick;
        me->hullPoints = c.hull;
        EXPECT_EQ(attack.Act(0.1f), c.acts) << c.what;
        EXPECT_EQ(countType(*me, kCmdAiTriggerAction), c.drops) << c.what;
        if (!c.acts)
            continue;
        // The approach to the enemy fortress is queued first, whether or not a drop follows in the
        // same act.
        const CPlayerCommand& move = me->commandQueue.At(0);
        EXPECT_EQ(move.type, kCmdAiMoveToward) << c.what;
        EXPECT_FLOAT_EQ(move.pos.x, 200.0f) << c.what;
        EXPECT_FLOAT_EQ(move.value, 12.0f) << c.what;
    }
    // No enemy fortress standing: done.
    carried->order = kOrderAttackEnemy;
    // The fortress object remains, but without hit points it is no target any more, so the act
    // ends even with an assault unit on board.
    enemyFort->hitPoints = 0.0f;
    EXPECT_FALSE(attack.Act(0.1f));
}

TEST_F(AIBehaviors, SecureOutpostSkipsOutpostsItsTeamAlreadySupports) {
    const int tank = addType("Tank", 3);
    info.secureOutpostMoveToOutpostRadiusClosest = 10.0f;
    info.secureOutpostUnitDropAttemptTimer = 5.0f;
    makeController();
    auto& secure = behavior<CBehaviorSecureOutpost>(kAISecureOutpost);
    // Kept above the step, so the acts below only choose a target and do not drop on the timer.
    secure.dropTimer = 5.0f;
    COutpost* nearest = addOutpost(1, {0.0f, 80.0f, 0.0f});
    // Supporters of side 0 that are not the player's carried or listed units.
    auto supporter = [this, tank](COutpost* outpost) {
        // Created without addUnit on purpose: the unit belongs to the fixture but is in no slot
        // list, so it affects the choice only through the support point it takes.
        units.push_back(std::make_unique<CUnit>(tank, 0));
        units.back()->alliedTeamID = 0;
        outpost->AssignSupportPoint(units.back().get());
    };
    supporter(nearest);
    supporter(nearest);
    // 130 away from the craft, while the supported outpost is 30 away. Flying here shows that
    // support outweighs distance.
    COutpost* free = addOutpost(-1, {0.0f, -80.0f, 0.0f});
    myCraft->carriedHead = addUnit(0, tank, kOrderCaptureOutpost, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(secure.Act(0.1f));
    const CPlayerCommand& move = me->commandQueue.At(me->commandQueue.Count() - 1);
    EXPECT_EQ(move.type, kCmdAiMoveToward);
    EXPECT_FLOAT_EQ(move.pos.y, free->Position().y);
    // A single supporter is enough to take this outpost out of the choice, and then no target is
    // left.
    supporter(free);
    EXPECT_FALSE(secure.Act(0.1f)) << "every other team's outpost supported";
}

// ---------------------------------------------------------------------------
// Fortify

TEST_F(AIBehaviors, UnpaidFortifyOrderIsRetriedEveryTickUntilPaid) {
    const int turret = addType("Turret", 4);
    typeKey(turret, "aiFortify 2.0");
    typeKey(turret, "cost 300");
    info.fortifyFitnessWeightMult = 5.0f;
    info.fortifyUnitOrderDelayTimer = 6.0f;
    info.fortifyMemoryDuration = 60.0f;
    CAIController& ai = makeController();
    auto& fortify = behavior<CBehaviorFortify>(kAIFortify);
    // Less than the turret's cost of 300, so the order is due but cannot be paid.
    me->credits = 100;

    EXPECT_FALSE(fortify.Act(0.1f)) << "no notice, nothing ordered";
    ai.NoteUnitAt({30.0f, 40.0f, 0.0f}, turret, kOrderHoldPosition);
    ASSERT_EQ(ai.notices.size(), 1u);
    // One notice is worth the type's 2.0 times the multiplier of 5.
    EXPECT_FLOAT_EQ(fortify.Desire(), 10.0f);

    // The first step takes the timer to about -0.05. It must stay negative while the order is
    // unpaid, because restarting it would delay the next attempt by 6 seconds.
    fortify.orderTimer = 0.05f;
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_TRUE(fortify.Act(0.1f));
        EXPECT_TRUE(pendingLines().empty());
        EXPECT_LT(fortify.orderTimer, 0.0f);
    }
    // A notice near its end is still good for an order; it does not need its full time left.
    ai.notices[0].secondsLeft = 1.0f;
    // Exactly the cost, which is enough.
    me->credits = 300;
    EXPECT_TRUE(fortify.Act(0.1f));
    const std::vector<std::string> lines = pendingLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "build 0 Turret HoldPosition");
    // The order uses up the notice and copies its position to placementPoint. A notice that stayed
    // would lead to a second turret for the same spot.
    EXPECT_TRUE(ai.notices.empty());
    EXPECT_EQ(fortify.unitsOrderedNotPlaced, 1);
    EXPECT_FLOAT_EQ(fortify.placementPoint.x, 30.0f);
    EXPECT_FLOAT_EQ(fortify.placementPoint.y, 40.0f);
    EXPECT_FLOAT_EQ(fortify.orderTimer, 6.0f);
}

TEST_F(AIBehaviors, FortifyPlacesItsUnitAtThePlacementPoint) {
    const int turret = addType("Turret", 4);
    makeController();
    auto& fortify = behavior<CBehaviorFortify>(kAIFortify);
    fortify.unitsOrderedNotPlaced = 1;
    // The distance to this point alone decides the drop: 2.5 from y = 48 is too far, 0.5 from y =
    // 50 is close enough.
    fortify.placementPoint = {0.0f, 50.5f, 0.0f};
    CUnit* carried = addUnit(0, turret, kOrderHoldPosition, {0.0f, 0.0f, 0.0f});
    myCraft->carriedHead = carried;
    myCraft->SetPosition({0.0f, 48.0f, 10.0f});
    ASSERT_TRUE(fortify.Act(0.1f));
    EXPECT_EQ(countType(*me, kCmdAiTriggerAction), 0) << "2.5 away";
    myCraft->SetPosition({0.0f, 50.0f, 10.0f});
    ASSERT_TRUE(fortify.Act(0.1f));
    EXPECT_EQ(countType(*me, kCmdAiTriggerAction), 1);

    // A carried unit with another order rules Fortify out.
    carried->order = kOrderAttackEnemy;
    // The unit still to be placed is not enough to give a score while the craft carries something
    // meant for another job.
    EXPECT_FLOAT_EQ(fortify.Desire(), 0.0f);
}

// ---------------------------------------------------------------------------
// Fighting

TEST_F(AIBehaviors, DuelOnlyAimsWhileTheStrafeFlagIsClear) {
    info.engageVarnDirectlyEngageStrafeDuration = 2.0f;
    info.engageVarnDirectlyEngageNoStrafeDuration = 3.0f;
    info.engageVarnDirectlyPreferredEngageDistance = 8.0f;
    info.engageVarnDirectlyEngageStrafeSinPeriod = 2.0f;
    enemyCraft->SetPosition({0.0f, 60.0f, 10.0f});   // 10 away, in gun range
    makeController();
    auto& duel = behavior<CBehaviorEngageEnemyVarnDirectly>(kAIEngageEnemyVarnDirectly);

    struct Case {
        int                   chance;
        bool                  strafing;
        float                 timer;
        std::vector<uint32_t> commands;
    };
    // A chance of 0 always gives the aim-only phase with its 3 seconds, and 100 always gives the
    // strafe with its 2 seconds. Only the strafe moves and fires.
    const Case cases[] = {
        {0, false, 3.0f, {kCmdAiAimToward}},
        {100, true, 2.0f, {kCmdAiAimToward, kCmdAiMoveToward, kCmdAiFire}},
    };
    for (const Case& c : cases) {
        info.engageVarnDirectlyEngageStrafeChance = c.chance;
        me->commandQueue.Clear();
        // An expired timer makes the act decide anew. The target slot is set by hand because no
        // Desire() runs here to choose it.
        duel.strafeTimer = 0.0f;
        duel.targetSlot = 1;
        ASSERT_TRUE(duel.Act(0.25f));
        EXPECT_EQ(duel.strafing, c.strafing);
        // The new duration is set first and the step is then taken off it: 3 - 0.25 = 2.75.
        EXPECT_FLOAT_EQ(duel.strafeTimer, c.timer - 0.25f);
        EXPECT_EQ(commandTypes(*me), c.commands) << c.chance;
    }
    // The strafe stays decided until its timer runs out.
    info.engageVarnDirectlyEngageStrafeChance = 0;
    const LockstepLanes before = lockstepRandomLanes();
    ASSERT_TRUE(duel.Act(0.25f));
    EXPECT_TRUE(duel.strafing);
    // The chance is zero by now, and still the strafe goes on without a draw. The check also
    // relies on the step counter not being a multiple of 60, since aim jitter would draw numbers
    // too.
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), before));

    // A target that is gone ends it.
    enemy->dead = true;
    EXPECT_FALSE(duel.Act(0.25f));
}

TEST_F(AIBehaviors, DuelDesirePrefersThePairedOpponentNearTheFortress) {
    info.engageVarnDirectlyNearMyFortRange = 30.0f;
    info.engageVarnDirectlyNearMyFortFitness = 70.0f;
    info.engageVarnDirectlyFitnessRatioWeight = 40.0f;
    info.engageVarnDirectlyIgnoreIfRechargeDistSq = 100.0f;
    makeController();
    auto& duel = behavior<CBehaviorEngageEnemyVarnDirectly>(kAIEngageEnemyVarnDirectly);
    struct Case {
        const char* what;
        Vec3        enemyAt;
        bool        cloaked;
        bool        carrying;
        float       score;
        int         target;
    };
    // At y = 20 the opponent is within 30 of our fortress, which gives the fixed 70. At y = 70 it
    // is 20 from our craft, in gun range, for 40. At y = 90 it is 40 away and out of range. Near
    // its own fortress, 5 squared is within the 100 to ignore.
    const Case cases[] = {
        {"paired opponent at our fortress", {0.0f, 20.0f, 10.0f}, false, false, 70.0f, 1},
        {"cloaked opponent", {0.0f, 20.0f, 10.0f}, true, false, 0.0f, -1},
        {"in gun range", {0.0f, 70.0f, 10.0f}, false, false, 40.0f, 1},
        {"recharging at its own fortress", {200.0f, 5.0f, 0.0f}, false, false, 0.0f, -1},
        {"out of range", {0.0f, 90.0f, 10.0f}, false, false, 0.0f, -1},
        {"carrying", {0.0f, 70.0f, 10.0f}, false, true, -2.0f, -1},
    };
    for (const Case& c : cases) {
        enemyCraft->SetPosition(c.enemyAt);
        enemyCraft->specialActive = c.cloaked ? 1 : 0;
        // An active special hides the craft only when its kind is the cloak, so both values are
        // set together.
        enemyCraft->airSpecialKind = c.cloaked ? kAbilityCloak : kAbilityMissiles;
        myCraft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        // Comparing through std::string compares the characters, where two plain literals would
        // compare addresses. In this row our craft is 15 from the opponent, so range is not what
        // rules the target out.
        if (c.what == std::string("recharging at its own fortress"))
            myCraft->SetPosition({200.0f, 20.0f, 0.0f});
        else
            myCraft->SetPosition({0.0f, 50.0f, 10.0f});
        EXPECT_FLOAT_EQ(duel.Desire(), c.score) << c.what;
        // Desire() also chooses the target that Act() uses later. When it finds none it must set
        // -1, so that the slot of the previous row is not kept.
        EXPECT_EQ(duel.targetSlot, c.target) << c.what;
    }
}

TEST_F(AIBehaviors, SnapFireAimsAndShootsOnlyAtVisibleCraftsInRange) {
    info.varnGunAimDotProdMin = 0.9f;
    CAIController& ai = makeController();
    // The controller's flag permits snap fire, which belongs to all behaviours: it is called here
    // on one that has nothing to do with fighting.
    ai.engage = true;
    auto& wander = behavior<CAIBehavior>(kAIMoveToRandomOutpost);
    myCraft->facingDirection = {0.0f, 1.0f, 0.0f};
    myCraft->airSpecialKind = kAbilityAirToAir;
    struct Case {
        const char*           what;
        Vec3                  enemyAt;
        bool                  enemyFlying;
        bool                  cloaked;
        std::vector<uint32_t> commands;
    };
    // To the side, the direction (20, 5) has a dot product of about 0.24 with the facing, so the
    // craft aims but does not shoot. A craft in the other form, cloaked, or 40 away is not even
    // aimed at.
    const Case cases[] = {
        {"straight ahead", {0.0f, 70.0f, 10.0f}, true, false,
         {kCmdAiAimToward, kCmdAiSecondaryAttack, kCmdAiFire}},
        {"off to the side", {20.0f, 55.0f, 10.0f}, true, false, {kCmdAiAimToward}},
        {"other form", {0.0f, 70.0f, 10.0f}, false, false, {}},
        {"cloaked", {0.0f, 70.0f, 10.0f}, true, true, {}},
        {"out of range", {0.0f, 90.0f, 10.0f}, true, false, {}},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        enemyCraft->SetPosition(c.enemyAt);
        enemyCraft->flying = c.enemyFlying;
        enemyCraft->specialActive = c.cloaked ? 1 : 0;
        enemyCraft->airSpecialKind = kAbilityCloak;
        wander.OpportunisticActions();
        EXPECT_EQ(commandTypes(*me), c.commands) << c.what;
    }
    // Not engaging: no snap fire at all.
    ai.engage = false;
    me->commandQueue.Clear();
    // The opponent is straight ahead and visible again, as in the first row, so the empty queue is
    // due to the flag.
    enemyCraft->SetPosition({0.0f, 70.0f, 10.0f});
    enemyCraft->specialActive = 0;
    wander.OpportunisticActions();
    EXPECT_TRUE(commandTypes(*me).empty());
}

TEST_F(AIBehaviors, OpportunisticCancelCloakAndEmpFollowTheirTicks) {
    const int grunt = addType("Grunt", 0);
    CAIController& ai = makeController();
    auto& wander = behavior<CAIBehavior>(kAIMoveToRandomOutpost);
    struct Case {
        const char*           what;
        uint32_t              tick;
        // With no outposts in the match there is nothing left to capture, so queued infantry has
        // no purpose and is cancelled, but only on the player's own phase tick.
        bool                  queueInfantry;
        bool                  flying;
        int                   air;
        int                   activated;
        int32_t               lockTick;      // 0: never locked
        float                 nearestSq;
        float                 antiAirSq;
        bool                  changingForm;
        std::vector<uint32_t> commands;
    };
    // The phase is slot 0; no outposts, so every capturable outpost is held.
    const Case cases[] = {
        {"infantry queued on the phase tick", 64, true, true, 0, 0, 0, 1e9f, 1e9f, false, {kCmdAiCancelBuilds}},
        {"infantry queued off the phase tick", 65, true, true, 0, 0, 0, 1e9f, 1e9f, false, {}},
        {"cloak: missile lock", 65, false, true, kAbilityCloak, 0, 1, 1e9f, 1e9f, false, {kCmdAiSecondaryAttack}},
        {"cloak: never locked, anti-air unit beyond 16", 65, false, true, kAbilityCloak, 0, 0, 1e9f, 300.0f, false,
         {}},
        {"cloak: lock 121 ticks old", 200, false, true, kAbilityCloak, 0, 79, 1e9f, 1e9f, false, {}},
        {"cloak: lock 120 ticks old", 200, false, true, kAbilityCloak, 0, 80, 1e9f, 1e9f, false,
         {kCmdAiSecondaryAttack}},
        {"cloak: anti-air unit close", 65, false, true, kAbilityCloak, 0, 0, 1e9f, 255.0f, false,
         {kCmdAiSecondaryAttack}},
        {"cloak: changing form", 65, false, true, kAbilityCloak, 0, 1, 1e9f, 1.0f, true, {}},
        {"emp on its tick", 96, false, false, 0, kAbilityEMP, 0, 48.0f, 1e9f, false, {kCmdAiSpecialAbility}},
        {"emp off its tick", 97, false, false, 0, kAbilityEMP, 0, 48.0f, 1e9f, false, {}},
        {"emp: unit too far", 96, false, false, 0, kAbilityEMP, 0, 49.0f, 1e9f, false, {}},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        me->buildQueue.clear();
        if (c.queueInfantry)
            me->buildQueue.push_back(test_players::buildEntry(grunt, kOrderCaptureOutpost, 3.0f));
        stepCounter = c.tick;
        myCraft->flying = c.flying;
        myCraft->airSpecialKind = c.air;
        myCraft->activatedKind = c.activated;
        myCraft->missileLockFrame = c.lockTick;
        myCraft->transforming = c.changingForm ? 1 : 0;
        // These distances are normally measured by the Desire() of the unit behaviour and stored
        // in the controller. They are written directly here. The squared limits are 256 (16 units)
        // for the cloak and 49 (7 units) for the EMP, and the EMP limit itself is already too far.
        ai.nearestEnemyUnitDistSq = c.nearestSq;
        ai.nearestAntiAirUnitDistSq = c.antiAirSq;
        wander.OpportunisticActions();
        // A missile lock counts for 120 ticks: at tick 200 a lock from tick 80 still triggers the
        // cloak and one from tick 79 does not. Tick 0 means no lock, not a very old one.
        EXPECT_EQ(commandTypes(*me), c.commands) << c.what;
    }
}

TEST_F(AIBehaviors, EngageUnitTargetsTheWorstFortressRaiderAndLandsToFight) {
    const int tank = addType("Tank", 3);
    typeKey(tank, "aiDirectEngage 0.5");
    info.engageUnitDirectlyAwarenessRadius = 30.0f;
    info.engageUnitDirectlyUnitFitnessWeightMult = 200.0f;
    info.engageUnitDirectlyDamageToFortFitnessMultiplier = 2.0f;
    CAIController& ai = makeController();
    auto& engage = behavior<CBehaviorEngageUnitDirectly>(kAIEngageUnitDirectly);

    addUnit(0, tank, kOrderHoldPosition, {0.0f, 51.0f, 0.0f});          // ours: ignored
    CUnit* near = addUnit(1, tank, kOrderHoldPosition, {0.0f, 60.0f, 0.0f});
    near->unitFlags = kUnitFlagCanHitAir;
    // 150 from the craft and far beyond the awareness radius of 30. Its damage to the fortress
    // makes it the target all the same.
    CUnit* raider = addUnit(6, tank, kOrderAttackEnemy, {0.0f, 200.0f, 0.0f});
    raider->fortDamageDealt = 10.0f;
    // The mine lies right under the craft and the dead unit 2 away. If either were counted, the
    // nearest distance below would be 0 or 4 instead of 100.
    CUnit* mine = addUnit(1, tank, kOrderHoldPosition, {0.0f, 50.0f, 0.0f});
    mine->unitFlags = kUnitFlagMine;
    CUnit* dead = addUnit(7, tank, kOrderHoldPosition, {0.0f, 52.0f, 0.0f});
    dead->flags |= kObjDead;

    // The type's engage weight gives 200 * 0.5 = 100 and the damage adds 2 * 10 = 20.
    EXPECT_FLOAT_EQ(engage.Desire(), 200.0f * 0.5f + 2.0f * 10.0f);
    EXPECT_EQ(engage.targetUnitId, raider->objectId);
    // Zero is no valid id. Without this check the comparison above could pass with both sides
    // unset.
    EXPECT_NE(raider->objectId, 0);
    // The nearest enemy is 10 away on the map. The craft is also 10 higher, which would make 200,
    // so height is left out.
    EXPECT_FLOAT_EQ(ai.nearestEnemyUnitDistSq, 100.0f);
    EXPECT_FLOAT_EQ(ai.nearestAntiAirUnitDistSq, 100.0f);

    // Far away: fly in.
    ASSERT_TRUE(engage.Act(0.1f));
    EXPECT_TRUE(engage.flyingApproach);
    const CPlayerCommand& move = me->commandQueue.At(me->commandQueue.Count() - 1);
    EXPECT_EQ(move.type, kCmdAiMoveToward);
    EXPECT_FLOAT_EQ(move.pos.y, 200.0f);

    // Close: land, aim and fire.
    me->commandQueue.Clear();
    myCraft->SetPosition({0.0f, 199.0f, 0.0f});
    // A queued form change is not carried out in this test, so the landed craft is set up by hand.
    myCraft->flying = false;
    ASSERT_TRUE(engage.Act(0.1f));
    EXPECT_FALSE(engage.flyingApproach);
    EXPECT_EQ(countType(*me, kCmdAiAimToward), 1);
    EXPECT_EQ(countType(*me, kCmdAiFire), 1);

    // The raider gone: the first enemy unit within awareness takes over;
    // none: done.
    raider->flags |= kObjDead;
    myCraft->SetPosition({0.0f, 50.0f, 0.0f});
    ASSERT_TRUE(engage.Act(0.1f));
    // The target is held by id and looked up at each act, so a dead raider is replaced within the
    // same act and without another Desire().
    EXPECT_EQ(engage.targetUnitId, near->EnsureObjectId());
    near->flags |= kObjDead;
    EXPECT_FALSE(engage.Act(0.1f));
}

// ---------------------------------------------------------------------------
// Shared steps

TEST_F(AIBehaviors, DropIsRefusedInsideNoDropZones) {
    CAIController& ai = makeController();
    auto& b = behavior<CAIBehavior>(kAIRefuelVarn);
    // The second value is a squared radius: 25 stands for 5 units.
    ai.noDropZones.push_back({{0.0f, 50.0f, 0.0f}, 25.0f});
    struct Case {
        const char* what;
        Vec3        craftAt;
        bool        carrying;
        bool        dropped;
    };
    // The offset (3, 4) gives 9 + 16 = 25, which still counts as inside, and (3, 5) gives 34,
    // which is outside. The last row is far from the zone, so the drop there fails only for lack
    // of cargo.
    const Case cases[] = {
        {"inside (height does not count)", {1.0f, 51.0f, 40.0f}, true, false},
        {"on the edge", {3.0f, 54.0f, 10.0f}, true, false},
        {"outside", {3.0f, 55.0f, 10.0f}, true, true},
        {"carrying nothing", {50.0f, 50.0f, 10.0f}, false, false},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        myCraft->SetPosition(c.craftAt);
        myCraft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        EXPECT_EQ(b.Drop(), c.dropped) << c.what;
        EXPECT_EQ(countType(*me, kCmdAiTriggerAction), c.dropped ? 1 : 0) << c.what;
    }
}

TEST_F(AIBehaviors, FormIsAskedForOncePerEnsurePeriodAndAimJitterOnlyEverySecond) {
    info.varnModeEnsureTimerPeriod = 1.0f;
    makeController();
    auto& b = behavior<CAIBehavior>(kAIRefuelVarn);
    myCraft->flying = false;
    // The wish for a form is repeated on each tick, while the command goes out only when the timer
    // runs out. That happens during the second step, after which the timer starts again at the
    // full period.
    b.EnsureAirForm(0.3f);
    EXPECT_EQ(countType(*me, kCmdAiTransform), 0);
    b.EnsureAirForm(0.3f);
    EXPECT_EQ(countType(*me, kCmdAiTransform), 1);
    EXPECT_FLOAT_EQ(b.formTimer, 1.0f);
    // The craft already walks, so even a step longer than the period sends nothing.
    b.EnsureGroundForm(5.0f);   // already on the ground
    EXPECT_EQ(countType(*me, kCmdAiTransform), 1);

    // One past a multiple of 60: the jitter keeps the old offset and takes no number.
    stepCounter = 61;
    const LockstepLanes before = lockstepRandomLanes();
    b.AimJitter(3.0f);
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), before));
    EXPECT_FLOAT_EQ(b.aimOffset.x, 0.0f);
    stepCounter = 120;
    // The order of the two draws matters: the distance comes first, then the angle. Swapping them
    // would give another offset from the same numbers, so the prediction copies the order.
    const float a = lockstepRandomRange(0.0f, 1.0f) * 3.0f;
    const float theta = lockstepRandomRange(0.0f, 6.2831855f);
    // Back to the lanes from before the prediction, so that AimJitter draws the same two numbers.
    lockstepRandomSetLanes(before);
    b.AimJitter(3.0f);
    EXPECT_FLOAT_EQ(b.aimOffset.x, a * mCos(theta));
    EXPECT_FLOAT_EQ(b.aimOffset.y, a * mSin(theta));
    EXPECT_FLOAT_EQ(b.aimOffset.z, 0.0f);
}

TEST_F(AIBehaviors, CommitmentIsSetOnEnterAndCountedDownByAct) {
    info.refuelBehaviorLockedTimer = 0.25f;
    info.refuelBehaviorRetaskDelay = 2.0f;
    makeController();
    auto& refuel = behavior<CAIBehavior>(kAIRefuelVarn);
    refuel.Enter();
    EXPECT_FLOAT_EQ(refuel.Commitment(), 0.25f);
    refuel.Act(0.1f);
    // Act() counts the commitment down by its step, 0.25 - 0.1 = 0.15. The next step of 0.5 is
    // larger than the rest, and the value stops at zero.
    EXPECT_FLOAT_EQ(refuel.Commitment(), 0.15f);
    refuel.Act(0.5f);
    EXPECT_FLOAT_EQ(refuel.Commitment(), 0.0f);
    refuel.Exit();
    // Leaving starts the cooldown, and the idle ticks run it down while other behaviours are
    // current. It stops at zero like the commitment.
    EXPECT_FLOAT_EQ(refuel.retaskCooldown, 2.0f);
    refuel.IdleTick(3.0f);
    EXPECT_FLOAT_EQ(refuel.retaskCooldown, 0.0f);
}

TEST_F(AIBehaviors, EveryActEndsWithoutACraft) {
    makeController();
    // Only the player's link is cut; the craft object lives on in the fixture. The behaviours have
    // to check the link before they use it, in the score as well as in the act.
    me->craft = nullptr;
    for (int i = 0; i < kAIBehaviorCount; ++i) {
        auto& b = behavior<CAIBehavior>(i);
        EXPECT_LE(b.Desire(), 0.0f) << b.Name();
        EXPECT_FALSE(b.Act(0.1f)) << b.Name();
    }
    EXPECT_TRUE(me->commandQueue.Empty());
    EXPECT_TRUE(pendingLines().empty());
}

TEST_F(AIBehaviors, SnapFireSecondaryAttackNeedsFacingAndFuelByAbilityKind) {
    // The largest dot product in the table is 0.9, below this limit.
    info.varnGunAimDotProdMin = 0.99f;   // no gun fire below: only the secondary attack is looked at
    CAIController& ai = makeController();
    ai.engage = true;
    auto& wander = behavior<CAIBehavior>(kAIMoveToRandomOutpost);
    enemyCraft->SetPosition({0.0f, 70.0f, 10.0f});   // straight along +y: u = (0, 1, 0)
    me->def.FuelCapacity = 100.0f;
    struct Case {
        const char* what;
        int         kind;
        float       dot;         // u . facing
        float       fuel;
        bool        carrying;
        bool        secondary;
    };
    // Missiles need a dot product above 0.35 and more than 0.3 of the tank, or more than 0.6 when
    // carrying. Air-to-air needs more than 0.4 and no fuel. Each limit is exclusive, so the value
    // itself fails.
    const Case cases[] = {
        {"missiles: facing and fuel enough", kAbilityMissiles, 0.36f, 31.0f, false, true},
        {"missiles: facing too far off", kAbilityMissiles, 0.35f, 90.0f, false, false},
        {"missiles: fuel exactly 0.3", kAbilityMissiles, 0.5f, 30.0f, false, false},
        {"missiles: carrying needs more than 0.6", kAbilityMissiles, 0.5f, 60.0f, true, false},
        {"missiles: carrying with fuel to spare", kAbilityMissiles, 0.5f, 61.0f, true, true},
        {"air-to-air: facing enough, fuel no matter", kAbilityAirToAir, 0.41f, 0.0f, false, true},
        {"air-to-air: facing too far off", kAbilityAirToAir, 0.4f, 90.0f, false, false},
        {"another kind never", kAbilityBomb, 0.9f, 90.0f, false, false},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        myCraft->airSpecialKind = c.kind;
        // The target lies along +y, so only the y part counts and the dot product is exactly the
        // value of the row. The x part shows that it has no influence, and the vector need not
        // have length 1.
        myCraft->facingDirection = {0.5f, c.dot, 0.0f};
        me->control[0].energy = c.fuel;
        myCraft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        wander.OpportunisticActions();
        // Aiming happens in each row, which shows that a target was found and that only the
        // secondary attack was held back.
        EXPECT_EQ(countType(*me, kCmdAiAimToward), 1) << c.what;
        EXPECT_EQ(countType(*me, kCmdAiSecondaryAttack), c.secondary ? 1 : 0) << c.what;
        EXPECT_EQ(countType(*me, kCmdAiFire), 0) << c.what;
    }
}

TEST_F(AIBehaviors, RepeatedFailedDropsMakeTheCraftCircleItsDropPoint) {
    const int grunt = addType("Grunt", 0);
    const int tank = addType("Tank", 3);
    info.captureOutpostMoveToOutpostRadiusClosest = 10.0f;
    info.captureOutpostMoveToOutpostMinDistance = 3.0f;
    info.captureOutpostUnitDropAttemptTimer = 5.0f;
    info.attackEnemyBaseMoveToEnemyBaseRadiusClosest = 12.0f;
    info.attackEnemyBaseUnitDropAttemptTimer = 5.0f;
    CAIController& ai = makeController();
    auto& capture = behavior<CBehaviorCaptureOutpost>(kAICaptureOutpost);
    auto& attack = behavior<CBehaviorAttackEnemyFortress>(kAIAttackEnemyFortress);
    COutpost* target = addOutpost(1, {0.0f, 100.0f, 0.0f});
    CUnit* carried = addUnit(0, grunt, kOrderCaptureOutpost, {0.0f, 0.0f, 0.0f});
    myCraft->carriedHead = carried;
    // 5 from the outpost, where the capture act neither approaches (beyond 10) nor backs off
    // (below 3). A move it queues here can therefore only be the circling.
    myCraft->SetPosition({0.0f, 95.0f, 10.0f});   // between the two capture radii
    // The point goes around at 0.4 radians per second of simulation time. It is worked out once,
    // since nothing in this test advances the step counter between the acts.
    const float angle = 0.4f * aiSimTime();
    const Vec3 around = {mCos(angle), mSin(angle), 0.0f};

    struct Case {
        const char* what;
        int         index;
        int         order;
        Vec3        centre;
        float       radius;
    };
    const Case cases[] = {
        {"capture: around the outpost", kAICaptureOutpost, kOrderCaptureOutpost, target->Position(), 3.0f},
        {"attack: around the enemy fortress", kAIAttackEnemyFortress, kOrderAttackEnemy, enemyFort->Position(), 12.0f},
    };
    for (const Case& c : cases) {
        // One carried unit serves both rows, so its type and order are changed to suit the
        // behaviour under test.
        carried->typeId = c.index == kAICaptureOutpost ? grunt : tank;
        carried->order = c.order;
        myCraft->carriedCount = 3;
        for (int failed = 1; failed <= 2; ++failed) {
            me->commandQueue.Clear();
            // Both drop timers are refilled, so no drop becomes due in any round.
            capture.dropTimer = 5.0f;
            attack.dropTimer = 5.0f;
            ai.failedDrops = failed;
            ASSERT_TRUE(behavior<CAIBehavior>(c.index).Act(0.1f)) << c.what;
            std::vector<CPlayerCommand> moves;
            for (int i = 0; i < me->commandQueue.Count(); ++i) {
                if (me->commandQueue.At(i).type == kCmdAiMoveToward)
                    moves.push_back(me->commandQueue.At(i));
            }
            // One failed drop changes nothing yet: capturing queues no move from this spot, and
            // the attack queues its usual approach. Circling starts with the second failure.
            if (failed == 1) {
                EXPECT_EQ(moves.size(), c.index == kAICaptureOutpost ? 0u : 1u) << c.what << ": one failure";
                continue;
            }
            ASSERT_FALSE(moves.empty()) << c.what;
            // The attack queues its approach first and the circling point after it, so the last
            // move is the one to check.
            const CPlayerCommand& circle = moves.back();
            // For the attack this is a point 12 from the enemy fortress at (200, 0, 0); for the
            // capture it is 3 from the outpost.
            const Vec3 expected = c.centre + around * c.radius;
            EXPECT_FLOAT_EQ(circle.pos.x, expected.x) << c.what;
            EXPECT_FLOAT_EQ(circle.pos.y, expected.y) << c.what;
            EXPECT_FLOAT_EQ(circle.value, 1.0f) << c.what;
        }
    }
}

TEST_F(AIBehaviors, DuelTakesTheAirFarOutAndMatchesTheTargetsFormInRange) {
    info.engageVarnDirectlyEngageStrafeChance = 0;   // aim only
    // Longer than the steps of all rows together, so the behaviour does not decide about strafing
    // again in the middle of the table.
    info.engageVarnDirectlyEngageNoStrafeDuration = 10.0f;
    makeController();
    auto& duel = behavior<CBehaviorEngageEnemyVarnDirectly>(kAIEngageEnemyVarnDirectly);
    struct Case {
        const char* what;
        bool        meFlying;
        bool        enemyFlying;
        float       distance;
        bool        transform;
    };
    // Gun ranges: 30 flying, 20 walking.
    const Case cases[] = {
        {"both walking, 35 apart", false, false, 35.0f, true},
        {"both walking, 34 apart", false, false, 34.0f, false},
        {"walking, target flies in range", false, true, 19.0f, true},
        {"walking, target flies out of range", false, true, 21.0f, false},
        {"flying, target walks in range", true, false, 29.0f, true},
        {"flying, target walks out of range", true, false, 31.0f, false},
        {"flying, target walks 40 away", true, false, 40.0f, false},
    };
    // Far apart, from 35 on, a walking craft takes off whatever the target does. Closer in, it
    // copies the target's form, but only within the gun range of its present form: 19 is inside
    // the 20 for walking and 29 inside the 30 for flying.
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        myCraft->flying = c.meFlying;
        enemyCraft->flying = c.enemyFlying;
        myCraft->SetPosition({0.0f, 50.0f, 10.0f});
        enemyCraft->SetPosition({0.0f, 50.0f + c.distance, 10.0f});
        duel.targetSlot = 1;
        // Shorter than the step, so a wish for another form becomes a command in this very act.
        // With a longer timer each row would count zero.
        duel.formTimer = 0.05f;
        ASSERT_TRUE(duel.Act(0.1f)) << c.what;
        EXPECT_EQ(countType(*me, kCmdAiTransform), c.transform ? 1 : 0) << c.what;
    }
}

TEST_F(AIBehaviors, EngageUnitFliesAfterNineWastedShotsAndKeepsMeleeDistance) {
    const int tank = addType("Tank", 3);
    info.engageUnitDirectlyAwarenessRadius = 30.0f;
    info.engageUnitDirectlyStrafeSinPeriod = 0.0f;   // no weave: s = 0
    makeController();
    auto& engage = behavior<CBehaviorEngageUnitDirectly>(kAIEngageUnitDirectly);
    CUnit* target = addUnit(1, tank, kOrderHoldPosition, {0.0f, 60.0f, 0.0f});
    myCraft->flying = false;
    myCraft->SetPosition({0.0f, 50.0f, 0.0f});   // 100 away squared: below 289, above 9

    struct Case {
        const char* what;
        int         missed;
        const char* melee;
        bool        flying;      // flying approach afterwards
        int         missedAfter;
        // Without a weave the fighter's move points at its own place, y = 50. Taking off it points
        // at the target, y = 60. A melee craft goes to 55.5, which is 4.5 short of the target.
        float       moveY;       // where the move command points
    };
    const Case cases[] = {
        {"eight wasted shots: stay and fight", 8, "", false, 8, 50.0f},
        {"nine wasted shots: take off", 9, "", true, 0, 60.0f},
        {"a melee craft closes to melee distance", 0, "Slash", false, 0, 55.5f},
    };
    for (const Case& c : cases) {
        me->commandQueue.Clear();
        // The approach flag lasts from one act to the next, so it is cleared to keep the take-off
        // of one row out of the following one.
        engage.flyingApproach = false;
        engage.targetUnitId = target->EnsureObjectId();
        me->missCount = c.missed;
        // A ground melee animation that is not empty is what marks a melee craft here.
        me->def.GndMeleeAnimation = c.melee;
        ASSERT_TRUE(engage.Act(0.1f)) << c.what;
        EXPECT_EQ(engage.flyingApproach, c.flying) << c.what;
        // Taking off sets the count back to zero, so the craft gets another nine shots after it
        // lands. Eight misses are kept.
        EXPECT_EQ(me->missCount, c.missedAfter) << c.what;
        std::vector<CPlayerCommand> moves;
        for (int i = 0; i < me->commandQueue.Count(); ++i) {
            if (me->commandQueue.At(i).type == kCmdAiMoveToward)
                moves.push_back(me->commandQueue.At(i));
        }
        ASSERT_EQ(moves.size(), 1u) << c.what;
        EXPECT_NEAR(moves[0].pos.y, c.moveY, 1e-4f) << c.what;
        // The approach by air is content with coming within 2, while the positions held on the
        // ground are kept to half a unit.
        EXPECT_FLOAT_EQ(moves[0].value, c.flying ? 2.0f : 0.5f) << c.what;
    }
}

}  // namespace
