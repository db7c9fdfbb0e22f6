// The computer player's controller: when it runs at all, its timers (bonus
// credits, the engage re-roll, fading notices, ability points), what a lost
// unit leaves behind, and what it builds itself from at construction.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/game/ai/aiTestUtil.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

using ai_test::CScriptedBehavior;
using ai_test::CTestController;
using Log = std::vector<std::string>;

// Tests copy the generator's lanes before an update and compare them afterwards: equal z and w are
// taken to mean that the update drew no lockstep random number.
bool sameLanes(const LockstepLanes& a, const LockstepLanes& b) {
    return a.z == b.z && a.w == b.w;
}

// Reads game locations the way a level's "gamelocations" block gives them.
void addGameLocations(const std::string& lines) {
    // The closing brace is glued straight onto the text, so the last line passed in must end with
    // a newline, or the brace would become part of that location's line.
    const std::string block = "gamelocations {\n" + lines + "}\n";
    CScriptFile file;
    file.OpenBuffer(block.data(), static_cast<int>(block.size()));
    // This moves the reader onto the block's opening line, which readGameLocations expects to be
    // current. A failed ASSERT here leaves just this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
    ASSERT_TRUE(file.NextLine());
    ASSERT_TRUE(readGameLocations(file));
}

// Gives each test one computer player with a craft and a standing fortress, which is what the
// controller needs to run. The controller keeps a pointer to info, so a test may change a tunable
// after makeController and the next update will see it.
class AIController : public testing::Test {
protected:
    // The resets come before createPlayer so that the player gets slot 0, which the phase ticks in
    // these tests count on. Reseeding gives every test the same random sequence.
    void SetUp() override {
        match_test::resetMatchState();
        unitTypeTableResetForTest();
        unmountAllPacks();
        lockstepRandomReseed();
        player = createPlayer();
        player->SetExists(true);
        player->computerPlayer = true;
        craft = new CVarnTitan(player);   // the world's lists own it
        player->craft = craft;
        fortress = std::make_unique<CFortress>(player->team);
    }
    void TearDown() override {
        // The controller goes first, while the player, info and log it was given still exist.
        // Leaving it to the destructor would not do: members are destroyed in reverse order, so
        // log would be gone before the controller whose behaviours point at it.
        controller.reset();
        fortress.reset();
        match_test::resetMatchState();
        unitTypeTableResetForTest();
        unmountAllPacks();
    }

    // A controller with the test's behaviours in place of its own eight.
    CTestController& makeController() {
        // Replaces the controller of the previous table case, so timers, notices and the engage
        // flag start afresh. Constructing one draws from the lockstep generator, so a test that
        // compares lanes must copy them after this call.
        controller = std::make_unique<CTestController>(player, &info);
        controller->DropBehaviors();
        return *controller;
    }
    // Needs a controller, so call makeController first; replacing the controller also means adding
    // the behaviours again. The returned pointer lets a test change the desire later, between
    // updates.
    CScriptedBehavior* addBehavior(const char* name, float desire) {
        auto* behavior = new CScriptedBehavior(name, &log);
        behavior->desire = desire;
        controller->AddBehavior(behavior);
        return behavior;
    }
    // Copies the waiting commands by index and leaves them in the queue, so a test that loops over
    // cases has to clear the queue itself.
    std::vector<CPlayerCommand> queued() const {
        std::vector<CPlayerCommand> out;
        for (int i = 0; i < player->commandQueue.Count(); ++i)
            out.push_back(player->commandQueue.At(i));
        return out;
    }

    CVarnAIInfo                      info;
    CPlayer*                         player = nullptr;
    CVarnTitan*                      craft = nullptr;
    std::unique_ptr<CFortress>       fortress;
    std::unique_ptr<CTestController> controller;
    Log                              log;
};

// The guard wants a fortress of the player's own team with hit points above zero. Each case breaks
// one part of that, while everything else is set up so that an update past the guard would leave a
// visible trace.
TEST_F(AIController, WithoutAStandingFortressNothingHappensAtAll) {
    struct Case {
        const char* name;
        bool        haveFortress;
        int         fortressTeam;
        float       hitPoints;
    };
    const Case cases[] = {
        {"no fortress at all",            false, 0, 0.0f},
        {"the team's fortress destroyed", true,  0, 0.0f},
        {"below zero",                    true,  0, -5.0f},
        {"only another team's fortress",  true,  1, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's fortress before the next is made, so that the case without
        // one really has none.
        fortress.reset();
        if (c.haveFortress) {
            fortress = std::make_unique<CFortress>(c.fortressTeam);
            fortress->hitPoints = c.hitPoints;
        }
        // Bait for the guard: credits to pay, points to spend on a phase tick, and below a
        // behaviour with a high desire and a notice with 0.5 s left. If any of these steps ran,
        // one of the checks would fail.
        info.varnBonusCredits = 5.0f;
        player->credits = 0;
        player->abilities.pointsAvailable = 3;
        stepCounter = 64;   // the phase tick of slot 0
        log.clear();
        makeController();
        CScriptedBehavior* wanted = addBehavior("A", 10.0f);
        // The starting value is random, so it is saved here instead of being compared with a
        // constant.
        const float timer = controller->Timer();
        controller->notices.push_back({{1.0f, 2.0f, 0.0f}, 0, 1, 0.5f, 3.0f});
        const LockstepLanes lanes = lockstepRandomLanes();

        // Three updates make 4.5 s, well past both 1 s timers and the notice's 0.5 s, so unchanged
        // values mean that time stood still for the controller.
        for (int i = 0; i < 3; ++i)
            controller->Update(1.5f);

        EXPECT_FALSE(controller->IsActive());
        EXPECT_EQ(controller->Current(), nullptr);
        EXPECT_FLOAT_EQ(controller->Timer(), timer);
        EXPECT_FLOAT_EQ(controller->creditTimer, 1.0f);
        EXPECT_FLOAT_EQ(controller->engageTimer, 1.0f);
        EXPECT_EQ(controller->notices.size(), 1u);
        EXPECT_EQ(player->credits, 0);
        EXPECT_TRUE(player->commandQueue.Empty());
        EXPECT_TRUE(log.empty()) << log.front();
        EXPECT_TRUE(sameLanes(lockstepRandomLanes(), lanes)) << "no random number drawn";
        EXPECT_NE(wanted, nullptr);
    }

    // The same controller runs again once its team has a fortress.
    fortress = std::make_unique<CFortress>(player->team);
    // This is still the last case's controller, with its credit timer at 1.0. One update of 1.5 s
    // takes it below zero and pays 5 once; the 4.5 s spent without a fortress are not made up.
    controller->Update(1.5f);
    EXPECT_TRUE(controller->IsActive());
    EXPECT_NE(controller->Current(), nullptr);
    EXPECT_EQ(player->credits, 5);
}

// The timer starts at 1.0 and pays when it falls below 0. Four updates of 0.25 s bring it to
// exactly 0, and the fifth to -0.25, which pays. The overshoot is carried: -0.25 + 1 = 0.75, so
// the second payment comes at update 9, not 10. Each payment is truncated by itself, so 2.7 twice
// gives 2 + 2 = 4 and not 5, and -1.5 gives -1, not -2.
TEST_F(AIController, BonusCreditsArriveOnceASecondTruncated) {
    struct Case {
        const char* name;
        float       bonus;
        int         updates;    // of 0.25 s
        int         credits;
    };
    const Case cases[] = {
        {"the first second has not run out", 2.7f, 4, 0},     // the timer reaches 0, not below
        {"first payment",                    2.7f, 5, 2},
        {"second payment",                   2.7f, 9, 4},
        {"a fraction pays nothing",          0.9f, 9, 0},
        {"negative bonus truncates to zero", -1.5f, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.varnBonusCredits = c.bonus;
        player->credits = 0;
        makeController();
        for (int i = 0; i < c.updates; ++i)
            controller->Update(0.25f);
        EXPECT_EQ(player->credits, c.credits);
    }
}

// The flag becomes true when the drawn number is below the chance plus the modifiers that apply.
// In the last case the sum is drawn - 5 + 10 - 4 = drawn + 1, so it engages. A carrying modifier
// of -1 on drawn + 1 leaves exactly drawn, which is not below it, so it does not.
TEST_F(AIController, TheEngageFlagIsRerolledFromTheChanceAndItsModifiers) {
    struct Case {
        const char* name;
        bool        engagedBefore;
        bool        carrying;
        int         chanceOffset;   // the base chance is the drawn number plus this
        int         modEngaging;
        int         modCarrying;
        bool        engaged;
    };
    const Case cases[] = {
        {"below the chance",                    false, false, 1,  0,   0,   true},
        {"at the chance",                       false, false, 0,  0,   0,   false},
        {"already engaging adds its bonus",     true,  false, 0,  1,   0,   true},
        {"its bonus only while engaging",       false, false, 0,  1,   0,   false},
        {"carrying takes its toll",             false, true,  1,  0,  -1,   false},
        {"carrying modifier only when carrying", false, false, 1, 0,  -1,   true},
        {"both modifiers add",                  true,  true,  -5, 10, -4,   true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        makeController();
        controller->engage = c.engagedBefore;
        // The number the re-roll will draw.
        const LockstepLanes lanes = lockstepRandomLanes();
        // Draws ahead and then puts the lanes back, so the re-roll gets this same number. That
        // holds as long as the re-roll is the first draw in the update; with no behaviours added,
        // nothing else takes one before it.
        const int drawn = lockstepRandom() % 100;
        lockstepRandomSetLanes(lanes);
        // Building the chance around the drawn number tests the exact boundary whatever the seed
        // gives. The value may fall outside 0 to 99, which does not matter to a plain comparison.
        info.varnEngageEnemyChance = drawn + c.chanceOffset;
        info.varnEngageEnemyChanceModAlreadyEngaging = c.modEngaging;
        info.varnEngageEnemyChanceModCarryingUnit = c.modCarrying;
        info.varnEngageEnemyRecheckTimer = 2.5f;

        controller->Update(0.5f);   // 1.0 -> 0.5: not yet
        EXPECT_EQ(controller->engage, c.engagedBefore);
        EXPECT_TRUE(sameLanes(lockstepRandomLanes(), lanes));
        controller->Update(0.75f);  // below 0: re-rolled
        EXPECT_EQ(controller->engage, c.engaged);
        // The timer stood at -0.25 before the re-roll, yet it reads the full 2.5 afterwards: it is
        // set anew and drops the overshoot, unlike the credit timer, which carries it over.
        EXPECT_FLOAT_EQ(controller->engageTimer, 2.5f);
    }
}

// Each notice's unitType holds its original index, so the survivors show both who left and that
// the order was kept. After 0.5 s the times are 0, 1.5, -0.25, 2.5 and 0.25; indexes 0 and 2
// leave, and 1, 3 and 4 close up in that order.
TEST_F(AIController, NoticesFadeAndLeaveInOrder) {
    makeController();
    const float seconds[] = {0.5f, 2.0f, 0.25f, 3.0f, 0.75f};
    for (int i = 0; i < 5; ++i)
        controller->notices.push_back({{static_cast<float>(i), 0.0f, 0.0f}, i, 1, seconds[i], 1.0f});
    controller->Update(0.5f);
    ASSERT_EQ(controller->notices.size(), 3u);   // the one at exactly 0 goes too
    EXPECT_EQ(controller->notices[0].unitType, 1);
    EXPECT_FLOAT_EQ(controller->notices[0].secondsLeft, 1.5f);
    EXPECT_EQ(controller->notices[1].unitType, 3);
    EXPECT_EQ(controller->notices[2].unitType, 4);
    EXPECT_FLOAT_EQ(controller->notices[2].secondsLeft, 0.25f);
}

// The number of points already spent is the index into the upgrade order. If that entry is
// missing, out of range or at its maximum, the choice falls back to slots 2 and 3, taking the
// lower level and 2 on a tie, then to 0 and 1 in the same way, and finally to 0. A bad entry is
// not skipped in favour of the next: {7, 1} with nothing spent gives 2, not 1.
TEST_F(AIController, AbilityPointsAreSpentOnThePhaseTickInTheUpgradeOrder) {
    struct Case {
        const char*      name;
        uint32_t         tick;
        int              points;
        std::vector<int> order;       // the craft's "AbilityAIUpgradeOrder"
        int              spent;
        int              level[5];
        int              maxLevel[5];
        int              ability;     // -1: no command
    };
    const Case cases[] = {
        {"off phase",                    65, 1, {}, 0, {}, {3, 3, 3, 3, 3}, -1},
        {"no points",                   128, 0, {}, 0, {}, {3, 3, 3, 3, 3}, -1},
        {"upgrade order, first",        128, 1, {4, 1}, 0, {}, {3, 3, 3, 3, 3}, 4},
        {"upgrade order, second",       192, 2, {4, 1}, 1, {}, {3, 3, 3, 3, 3}, 1},
        {"past the order: 2 before 3",  128, 1, {4}, 1, {0, 0, 0, 0, 0}, {3, 3, 3, 3, 3}, 2},
        {"3 catches up with 2",         128, 1, {}, 0, {0, 0, 1, 0, 0}, {3, 3, 3, 3, 3}, 3},
        {"2 maxed, 3 not: 3",           128, 1, {}, 0, {0, 0, 3, 2, 0}, {3, 3, 3, 3, 3}, 3},
        {"3 maxed, 2 not: 2",           128, 1, {}, 0, {0, 0, 1, 3, 0}, {3, 3, 3, 3, 3}, 2},
        {"2 and 3 maxed: 0 first",      128, 1, {}, 0, {0, 0, 3, 3, 0}, {3, 3, 3, 3, 3}, 0},
        {"1 catches up with 0",         128, 1, {}, 0, {2, 1, 3, 3, 0}, {3, 3, 3, 3, 3}, 1},
        {"no maxima: 0",                128, 1, {}, 0, {}, {}, 0},
        {"order names a full slot",     128, 1, {0, 1}, 0, {3, 0, 0, 0, 0}, {3, 3, 3, 3, 3}, 2},
        {"order names no slot",         128, 1, {7, 1}, 0, {}, {3, 3, 3, 3, 3}, 2},
        {"order names a negative slot", 128, 1, {-1}, 0, {0, 0, 1, 0, 0}, {3, 3, 3, 3, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->commandQueue.Clear();
        player->abilities.Clear();
        player->abilities.pointsAvailable = c.points;
        player->abilities.pointsSpent = c.spent;
        for (int i = 0; i < 5; ++i) {
            player->abilities.level[i] = c.level[i];
            player->abilities.maxLevel[i] = c.maxLevel[i];
        }
        player->def.AbilityAIUpgradeOrder = c.order;
        makeController();
        stepCounter = c.tick;
        // A step this short keeps the 1 s timers from running out, so any command in the queue
        // comes from the ability points.
        controller->Update(1.0f / 60.0f);
        const std::vector<CPlayerCommand> commands = queued();
        if (c.ability < 0) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        // One phase tick issues one command, even in the case that has two points available.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].type, static_cast<uint32_t>(kCmdSpendAbilityPoint));
        EXPECT_EQ(commands[0].arg, static_cast<uint32_t>(c.ability));
    }
}

// The second player has slot 1, so its tick is 65, one after the first player's 64. The ticks on
// both sides must stay quiet, which shows that the slot shifts the phase and does not widen it.
TEST_F(AIController, ThePhaseIsTheSlot) {
    CPlayer* second = createPlayer();
    second->SetExists(true);
    second->computerPlayer = true;
    second->team = player->team;   // shares the fortress
    second->abilities.pointsAvailable = 1;
    CTestController other(second, &info);
    other.DropBehaviors();
    EXPECT_EQ(other.phase, 1);
    for (const uint32_t tick : {64u, 66u}) {
        stepCounter = tick;
        other.Update(1.0f / 60.0f);
        EXPECT_TRUE(second->commandQueue.Empty()) << tick;
    }
    stepCounter = 65;
    other.Update(1.0f / 60.0f);
    EXPECT_EQ(second->commandQueue.Count(), 1);
}

// Two failed drops are noted and one more update follows. The count stays at 2 if the craft still
// carries a load and the same behaviour is current; losing either condition sets it back to 0.
TEST_F(AIController, TheFailedDropCountLastsOnlyWhileCarryingForOneBehaviour) {
    struct Case {
        const char* name;
        bool        carrying;
        bool        switchBehaviour;
        int         after;
    };
    const Case cases[] = {
        {"carrying, same behaviour", true,  false, 2},
        {"carrying nothing",         false, false, 0},
        {"behaviour changed",        true,  true,  0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        makeController();
        CScriptedBehavior* a = addBehavior("A", 2.0f);
        CScriptedBehavior* b = addBehavior("B", 1.0f);
        // With nothing current, the first update selects at once, and A wins with 2.0 against 1.0.
        // The drops are noted after this, so they count towards A.
        controller->Update(0.1f);
        ASSERT_EQ(controller->Current(), a);
        controller->NoteFailedDrop();
        controller->NoteFailedDrop();
        if (c.switchBehaviour) {
            // B now beats A by 3.0 to 2.0, but a current behaviour is replaced only when the
            // period runs out, hence the timer change on the next line.
            b->desire = 3.0f;
            controller->SetTimer(1.0f);   // the period is due
        }
        controller->Update(0.1f);
        EXPECT_EQ(controller->failedDrops, c.after);
    }
}

// Orders up to 3 need a positive fortify value times multiplier; otherwise there is no notice and
// the behaviours hear nothing. Orders 4 and 5 skip that test and leave no notice, but the
// behaviours are told, even for a type the catalogue does not know.
TEST_F(AIController, ALostUnitLeavesANoticeWhenItsTypeIsWorthFortifying) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("fortifyWorth.txt"));
    const int worthyType = test_units::typeId("Tank");
    const int plainType = test_units::typeId("Bike");

    struct Case {
        const char* name;
        int         type;
        int         order;
        float       mult;        // "FortifyFitnessWeightMult"
        bool        noted;       // a notice was added
        bool        told;        // the behaviours heard of it
    };
    const Case cases[] = {
        {"order 0, worth fortifying",      worthyType, 0, 1.5f, true,  true},
        {"order 3",                        worthyType, 3, 1.5f, true,  true},
        {"order 4: no notice, still told", worthyType, 4, 1.5f, false, true},
        {"order 5: no notice, still told", worthyType, 5, 1.5f, false, true},
        {"order 4 of an unknown type",     99,         4, 1.5f, false, true},
        {"zero fortify value",             plainType,  1, 1.5f, false, false},
        {"zero multiplier",                worthyType, 1, 0.0f, false, false},
        {"negative multiplier",            worthyType, 2, -1.0f, false, false},
        {"unknown type",                   99,         2, 1.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.fortifyFitnessWeightMult = c.mult;
        info.fortifyMemoryDuration = 45.0f;
        makeController();
        CScriptedBehavior* first = addBehavior("A", 0.0f);
        CScriptedBehavior* second = addBehavior("B", 0.0f);
        const Vec3 where = {3.0f, -4.0f, 0.5f};
        // Called directly, without an update, so no time passes and the notice must still hold the
        // whole memory duration.
        controller->NoteUnitAt(where, c.type, c.order);
        if (c.noted) {
            ASSERT_EQ(controller->notices.size(), 1u);
            const SAINotice& notice = controller->notices[0];
            EXPECT_EQ(notice.position.x, where.x);
            EXPECT_EQ(notice.position.y, where.y);
            EXPECT_EQ(notice.unitType, c.type);
            EXPECT_EQ(notice.order, c.order);
            EXPECT_FLOAT_EQ(notice.secondsLeft, 45.0f);
            // The weight is the type's fortify value, 2.0 for the worthy type, times the
            // multiplier: 2.0 * 1.5 = 3.0 in the noted cases.
            EXPECT_FLOAT_EQ(notice.weight, 2.0f * c.mult);
        } else {
            EXPECT_TRUE(controller->notices.empty());
        }
        for (CScriptedBehavior* b : {first, second}) {
            ASSERT_EQ(b->noticeOrders.size(), c.told ? 1u : 0u) << b->name;
            if (c.told) {
                EXPECT_EQ(b->noticeTypes[0], c.type);
                EXPECT_EQ(b->noticeOrders[0], c.order);
                EXPECT_EQ(b->noticePositions[0].y, where.y);
            }
        }
    }
}

TEST_F(AIController, ConstructionDrawsTheTimerFirstAndReadsArmyAndNoDropZones) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("infantryAndTank.txt"));
    const int infantry = test_units::typeId("Infantry");
    const int tank = test_units::typeId("Tank");
    // Names become type ids in list order. The unknown name and the empty one are dropped without
    // leaving a gap, so four entries give two ids.
    info.aiArmy = {"Tank", "NoSuchUnit", "Infantry", ""};
    ASSERT_NO_FATAL_FAILURE(addGameLocations(
        "gl -1 10 20 0 4 nodrop\n"
        "gl -1 1 1 0 9 Centre\n"
        "gl 0 -5 6 0 2.5 nodrop\n"
        "gl -1 0 0 0 3 NoDrop\n"
        "gl -1 0 0 0 3 nodrops\n"));

    // Seeds, takes the first number, then seeds again, so the constructor starts from the same
    // point. The timer equals that number only if it is the constructor's first draw; a draw put
    // before it would break this.
    lockstepRandomReseed();
    const float firstDraw = lockstepRandomRange(0.0f, 1.0f);
    lockstepRandomReseed();
    makeController();
    EXPECT_FLOAT_EQ(controller->Timer(), firstDraw);
    EXPECT_EQ(controller->army, (std::vector<int>{tank, infantry}));
    // Two of the five locations count, because the name must be exactly "nodrop": other case or a
    // longer word does not match. The leading number does not matter, as both -1 and 0 are taken.
    // Radii are stored squared, so 4 becomes 16 and 2.5 becomes 6.25.
    ASSERT_EQ(controller->noDropZones.size(), 2u);
    EXPECT_EQ(controller->noDropZones[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(controller->noDropZones[0].radiusSquared, 16.0f);
    EXPECT_EQ(controller->noDropZones[1].position.y, 6.0f);
    EXPECT_FLOAT_EQ(controller->noDropZones[1].radiusSquared, 6.25f);
    EXPECT_FLOAT_EQ(controller->creditTimer, 1.0f);
    EXPECT_FLOAT_EQ(controller->engageTimer, 1.0f);
    EXPECT_EQ(controller->phase, player->index);
    EXPECT_FALSE(controller->engage);

    // A level may list its locations after the line that made the player:
    // the first update collects them again.
    ASSERT_NO_FATAL_FAILURE(addGameLocations("gl -1 30 30 0 1 nodrop\n"));
    controller->Update(0.1f);
    // Two earlier zones and one new one make 3, so the second collection neither loses a zone nor
    // counts one twice.
    EXPECT_EQ(controller->noDropZones.size(), 3u);
}

// Uses the plain controller, since makeController would drop the very behaviours under test. Their
// position in the list settles ties, so moving one changes what the computer player does when
// desires are equal.
TEST_F(AIController, TheEightBehavioursStandInTieBreakOrder) {
    CAIController full(player, &info);
    const char* names[] = {"RefuelVarn", "MoveToRandomOutpost", "EngageEnemyVarnDirectly",
                           "EngageUnitDirectly", "CaptureOutpost", "AttackEnemyFortress",
                           "SecureOutpost", "Fortify"};
    // Must be fatal, because the loop below indexes all eight.
    ASSERT_EQ(full.BehaviorCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(full.BehaviorAt(i)->Name(), names[i]);
        EXPECT_EQ(full.BehaviorAt(i)->selector, &full);
    }
}

// The timer counts up and a new selection is due once it reaches the period. After three updates
// of 0.1 s it stands at 0.3, past 0.25, so B takes over and the remainder 0.3 - 0.25 = 0.05 is
// kept for the next period.
TEST_F(AIController, ThePeriodIsTheRecheckTunable) {
    info.behaviorRecheckPeriod = 0.25f;
    makeController();
    CScriptedBehavior* a = addBehavior("A", 1.0f);
    CScriptedBehavior* b = addBehavior("B", 0.5f);
    // Clears the random starting value from construction, without which the number of updates
    // until the period is due would depend on the seed.
    controller->SetTimer(0.0f);
    controller->Update(0.1f);          // nothing current: selects at once
    ASSERT_EQ(controller->Current(), a);
    b->desire = 2.0f;
    controller->Update(0.1f);          // 0.2: not due
    EXPECT_EQ(controller->Current(), a);
    controller->Update(0.1f);          // 0.3: due
    EXPECT_EQ(controller->Current(), b);
    EXPECT_FLOAT_EQ(controller->Timer(), 0.05f);
}

}  // namespace
