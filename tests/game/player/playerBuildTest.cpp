// The build queue: what a purchase checks and takes, the build timer's
// speeds and walk, cancelling with its refunds, delivery on the primary and
// the second craft (a type without a world-object record included), the
// tab anchor and the tab symbols.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/unitOrders.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

// Drives a CPlayer through StartBuild, UpdateBuildQueue, DeliverBuild and the two cancel calls,
// comparing the queue, credits, power, tabs and HUD symbols with hand-worked numbers. The fixture
// loads a small unit catalogue and then gives one owner a known purse, so expected costs follow
// from the catalogue text. Tests either buy through that owner or put hand-made entries straight
// into its queue when only timing or layout matters. Table-driven tests share one owner across
// their rows, so each loop first restores the state its rows depend on.
constexpr int   kStartCredits = 1000;
constexpr float kStartPower   = 500.0f;

// Grunt: 100 credits, 50 power, 4 s. Heavy: a tank worth two command
// points. The others each fail one of the purchase's checks.
std::string buildCatalogue() {
    using test_units::typeBlock;
    // Sale differs from the three types before it: it can be bought, and its pregameSale mark
    // brings the cost of 200 down to 100 during the pre-game. Its power price of 0 keeps power out
    // of that test.
    return test_units::combatCatalogue() +
           typeBlock("Grunt", kUnitCategoryInfantry, "cost 100\nbuildtime 4\npowerToBuild 50\n") +
           typeBlock("Heavy", kUnitCategoryCombat,
                     "cost 300\nbuildtime 10\npowerToBuild 200\ncommandPointValue 2\nisTank 1\nbuildXPMult 2\n") +
           typeBlock("Relic", kUnitCategoryCombat, "notBuildable\n") +
           typeBlock("Veteran", kUnitCategoryCombat, "nplevelreq 5\n") +
           typeBlock("Late", kUnitCategoryCombat, "quarterReq 2\n") +
           typeBlock("Sale", kUnitCategoryInfantry, "cost 200\nbuildtime 6\npowerToBuild 0\npregameSale\n");
}

// Each test starts with an empty purse history: 1000 credits, 500 power and the owner in slot 0.
// The catalogue must be loaded before a test calls buy(), which looks types up by name.
class PlayerBuild : public test_units::UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        test_units::loadCatalogueText(buildCatalogue());
        owner = addPlayer(0);
        owner->credits = kStartCredits;
        owner->power = kStartPower;
        // With a maximum of 1500 the faster build speed starts at 1000 power. The starting 500
        // lies below that, so tests that tick the queue without touching power can count on one
        // second of build per second.
        owner->powerMax = 1500.0f;
        // Purchases publish tab symbols for the watched player, so the owner's slot has to be the
        // watched one for the symbol checks to see anything.
        watchedPlayer = 0;
        stepCounter = 1000;   // no trap held anything this tick or the last
    }
    void TearDown() override {
        // The double-rewards switch outlives the fixture, and the last row of the speed test
        // leaves it on. Left set, it would double the build speed in whichever test runs next.
        setDoubleRewards(false);
        UnitWorld::TearDown();
    }

    bool buy(const char* type, int order = kOrderHoldPosition, int armySlot = 0) {
        return owner->StartBuild(test_units::typeId(type), order, armySlot);
    }
    // A flying craft of the owner that carries one unit at most.
    CVarnTitan* flyingCraft() {
        // The transport limits go on the player's definition before the craft is given. A test
        // that needs more room later raises the craft's own carryMaxCount instead.
        owner->def.TransportHPCapacity = 1000.0f;
        owner->def.TransportMaxUnitCount = 1;
        CVarnTitan* craft = giveCraft(0, {0.0f, 0.0f, 10.0f});
        craft->control = &owner->control[0];
        craft->flying = true;
        return craft;
    }
    // The owner's second craft, paired with the primary.
    CVarnTitan* secondCraft() {
        // The crafts list owns the new craft; owner->secondCraft only points at it. Both control
        // slots are marked as having a second craft, and slot 1 is also marked as being it. Call
        // flyingCraft() first, so that there is a primary to pair with and the transport limits
        // are in place.
        crafts.push_back(std::make_unique<CVarnTitan>(owner));
        CVarnTitan* echo = crafts.back().get();
        echo->control = &owner->control[1];
        echo->flying = true;
        owner->control[1].isSecondCraft = 1;
        owner->control[0].hasSecondCraft = 1;
        owner->control[1].hasSecondCraft = 1;
        owner->secondCraft = echo;
        return echo;
    }

    CPlayer* owner = nullptr;
};

TEST_F(PlayerBuild, APurchaseChecksEverythingBeforeItTakesPowerAndCredits) {
    struct Case {
        const char*                    name;
        const char*                    type;
        std::function<void(CPlayer&)>  setup;
        bool                           accepted;
    };
    // Each row changes one condition from a state in which a Grunt can be bought. Veteran asks for
    // level 5, and the item modifier of -4 lowers that to 1, which the owner meets. Grunt costs 50
    // power, so 50 is accepted and leaves 0, while 49 is refused.
    const Case cases[] = {
        {"a plain purchase",                   "Grunt",   [](CPlayer&) {}, true},
        {"not buildable",                      "Relic",   [](CPlayer&) {}, false},
        {"below the required level",           "Veteran", [](CPlayer&) {}, false},
        {"items lower the required level",     "Veteran", [](CPlayer& p) { p.totalStats.unitLevelReqMod = -4; }, true},
        {"a later quarter",                    "Late",    [](CPlayer&) {}, false},
        {"power short",                        "Grunt",   [](CPlayer& p) { p.power = 49.0f; }, false},
        {"power just enough",                  "Grunt",   [](CPlayer& p) { p.power = 50.0f; }, true},
        {"credits short: the power stays",     "Grunt",   [](CPlayer& p) { p.credits = 99; }, false},
        {"at the command-point cap",           "Grunt",   [](CPlayer& p) { p.atCommandCap = true; }, false},
        {"no free tab: nothing is taken",      "Grunt",
         [](CPlayer& p) { std::fill(std::begin(p.buildTabUsed), std::end(p.buildTabUsed), 1); }, false},
        {"the tab being removed is not free",  "Grunt",
         [](CPlayer& p) {
             // Marks all tabs but the last as used, then makes that last one the tab being
             // removed. Its used flag is 0, so the refusal can only come from the removal check.
             std::fill(std::begin(p.buildTabUsed), std::end(p.buildTabUsed) - 1, 1);
             p.buildTabRemoving = kBuildTabs - 1;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->buildQueue.clear();
        std::fill(std::begin(owner->buildTabUsed), std::end(owner->buildTabUsed), 0);
        owner->buildTabRemoving = -1;
        owner->credits = kStartCredits;
        owner->power = kStartPower;
        owner->atCommandCap = false;
        owner->totalStats = defaultItemStats();
        c.setup(*owner);
        // Taken after the row's setup, because several setups change the purse themselves. In the
        // row with 99 credits the power would suffice, so an unchanged balance shows that a
        // refusal on credits costs no power either.
        const int credits = owner->credits;
        const float power = owner->power;

        const CUnitTypeInfo* type = unitTypeByName(c.type);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(buy(c.type), c.accepted);
        if (c.accepted) {
            ASSERT_EQ(owner->buildQueue.size(), 1u);
            EXPECT_EQ(owner->credits, credits - type->GetCost());
            EXPECT_EQ(owner->power, power - type->powerToBuild);
        } else {
            EXPECT_TRUE(owner->buildQueue.empty());
            EXPECT_EQ(owner->credits, credits);
            EXPECT_EQ(owner->power, power);
        }
    }
}

TEST_F(PlayerBuild, TheQueueHoldsAtMostMaxBuildQueueAndNeverMoreThanFive) {
    struct Case {
        int maxBuildQueue;
        int accepted;
    };
    // Six attempts are one more than the highest limit of five. Six Grunts would cost 600 credits
    // and 300 power, both within the starting purse, so the queue limit is what refuses a build
    // here. A maxBuildQueue of 9 still yields 5.
    for (const Case c : {Case{3, 3}, Case{9, 5}, Case{5, 5}}) {
        SCOPED_TRACE(c.maxBuildQueue);
        owner->buildQueue.clear();
        std::fill(std::begin(owner->buildTabUsed), std::end(owner->buildTabUsed), 0);
        owner->credits = kStartCredits;
        owner->power = kStartPower;
        owner->totalStats.maxBuildQueue = c.maxBuildQueue;
        int accepted = 0;
        for (int i = 0; i < 6; ++i)
            accepted += buy("Grunt") ? 1 : 0;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(owner->credits, kStartCredits - 100 * c.accepted) << "a refused build costs nothing";
        for (int i = 0; i < c.accepted; ++i)
            EXPECT_EQ(owner->buildQueue[static_cast<size_t>(i)].tab, i);
    }
}

TEST_F(PlayerBuild, AnEntryCarriesWhatWasPaidAndShowsItsTab) {
    inGame = true;
    owner->totalStats.buildSpeedBonus = 0.5f;
    owner->buildTimeMult = 0.8f;
    ASSERT_TRUE(buy("Heavy", kOrderAttackEnemy, 3));
    const CBuildEntry& entry = owner->buildQueue.front();
    EXPECT_EQ(entry.name, "Heavy");
    EXPECT_EQ(entry.orderName, orderName(kOrderAttackEnemy));
    EXPECT_EQ(entry.order, kOrderAttackEnemy);
    // Both factors multiply the build time, so smaller values build faster: 10 * 0.5 * 0.8 = 4
    // seconds, which is also the "4.0" in the tab's time symbol.
    EXPECT_FLOAT_EQ(entry.total, 10.0f * 0.5f * 0.8f);
    EXPECT_EQ(entry.remaining, entry.total);
    EXPECT_EQ(entry.cost, 300);
    EXPECT_EQ(entry.powerCost, 200.0f);
    EXPECT_EQ(entry.commandPoints, 2);
    EXPECT_EQ(entry.armySlot, 3);
    EXPECT_EQ(entry.preGame, 0);
    // The per-unit counter is picked by army slot, here 3, and goes up at the purchase. The
    // any-unit and tank counters go up at delivery instead.
    EXPECT_EQ(owner->record.counters[kStatBuiltUnit0 + 3], 1);

    EXPECT_STREQ(symGetPtr("_BT_Name0"), "Heavy");
    EXPECT_STREQ(symGetPtr("_BT_Time0"), "4.0");
    EXPECT_STREQ(symGetPtr("_BT_Wait0"), "1");
    // Tab 0 sits at y 215 and the next tab 90 lower, at 305. A fresh purchase starts at x -188
    // with the slide-out flag set, whereas tabs that are shown again stand at x -8 without
    // sliding.
    EXPECT_EQ(symGetInt("_BTYPos"), 125 + 90);
    EXPECT_EQ(symGetInt("_BTXPos"), -188);
    EXPECT_STREQ(symGetPtr("_BTSlideOut"), "1");

    // Another player's purchase shows nothing here.
    CPlayer* other = addPlayer(1);
    other->credits = kStartCredits;
    other->power = kStartPower;
    symSet("_BT_Name0", "");
    ASSERT_TRUE(other->StartBuild(test_units::typeId("Grunt"), kOrderHoldPosition, 0));
    EXPECT_STREQ(symGetPtr("_BT_Name0"), "");
}

TEST_F(PlayerBuild, ATeamMemberPaysPowerFromItsLeadersBlock) {
    CPlayer* member = addPlayer(0);
    member->credits = kStartCredits;
    // One unit of power is far below the Grunt's 50, so the purchase would be refused if the
    // member's own power were checked. The refund has to return to the same block that paid.
    member->power = 1.0f;
    ASSERT_TRUE(member->StartBuild(test_units::typeId("Grunt"), kOrderHoldPosition, 0));
    EXPECT_EQ(owner->power, kStartPower - 50.0f);
    EXPECT_EQ(member->power, 1.0f);
    member->CancelLastBuild();
    EXPECT_EQ(owner->power, kStartPower);
}

TEST_F(PlayerBuild, APreGamePurchaseIsQuickAndEarnsNoBuildExperience) {
    inGame = true;
    preGameSeconds = 30.0f;
    ASSERT_TRUE(buy("Sale"));
    ASSERT_TRUE(buy("Heavy"));
    EXPECT_EQ(owner->buildQueue[0].cost, 100) << "half price before the match";
    EXPECT_EQ(owner->buildQueue[1].cost, 300) << "no sale: full price";
    for (const CBuildEntry& entry : owner->buildQueue) {
        EXPECT_EQ(entry.preGame, 1);
        EXPECT_LE(entry.total, 1.0f);
    }

    // Delivered in the match: the pre-game entry earns the build-stat's
    // experience 0, the same entry bought in the match its share.
    preGameSeconds = 0.0f;
    CVarnTitan* craft = flyingCraft();
    // Erasing the Sale entry directly, without a cancel, brings Heavy to the front, which is the
    // entry a delivery looks at. The copy is taken before the delivery uses the entry up and
    // differs only in preGame, so the two experience gains can be compared.
    owner->buildQueue.erase(owner->buildQueue.begin());
    owner->buildQueue[0].remaining = 0.0f;
    CBuildEntry inMatch = owner->buildQueue[0];
    inMatch.preGame = 0;
    int before = owner->record.experience;
    owner->DeliverBuild(craft);
    const int preGameXp = owner->record.experience - before;
    EXPECT_EQ(owner->record.counters[kStatBuiltAnyUnit], 1);
    EXPECT_EQ(owner->record.counters[kStatBuiltTanks], 1);

    owner->buildQueue.push_back(inMatch);
    before = owner->record.experience;
    owner->DeliverBuild(craft);
    const int buildTime = 10;
    // Subtracting the pre-game gain leaves the build's own share: (10 * 0.5 + 300 * 0.01) * 2 =
    // 16, where the last factor is Heavy's buildXPMult.
    EXPECT_EQ(owner->record.experience - before - preGameXp,
              static_cast<int>((buildTime * 0.5f + 300 * 0.01f) * 2.0f));
}

TEST_F(PlayerBuild, TheFrontEntryBuildsFasterWithPowerAndNeverSlowerOnceStarted) {
    struct Case {
        const char* name;
        float       power;           // of the maximum 1500
        float       startedSpeed;    // buildSpeedStarted
        bool        started;
        bool        doubled;
        float       perSecond;
    };
    // An entry counts as started once remaining is below total. A started entry uses the higher of
    // the speed its power gives and buildSpeedStarted: 1.5 wins over 1.2, and 2.0 wins over 1.0.
    // An unstarted entry ignores the stored speed. Double rewards turn 1.0 into 2.0.
    const Case cases[] = {
        {"no power",                          0.0f,    1.0f, false, false, 1.0f},
        {"just below two thirds",             999.0f,  1.0f, false, false, 1.0f},
        {"two thirds of the maximum",         1000.0f, 1.0f, false, false, 1.5f},
        {"full",                              1500.0f, 1.0f, true,  false, 1.5f},
        {"started: the started speed",        0.0f,    2.0f, true,  false, 2.0f},
        {"not started: no started speed",     0.0f,    2.0f, false, false, 1.0f},
        {"high power beats a slower start",   1500.0f, 1.2f, true,  false, 1.5f},
        {"double rewards",                    0.0f,    1.0f, false, true,  2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->power = c.power;
        owner->buildSpeedStarted = c.startedSpeed;
        setDoubleRewards(c.doubled);
        CBuildEntry entry;
        entry.total = 10.0f;
        entry.remaining = c.started ? 9.0f : 10.0f;
        owner->buildQueue = {entry};
        owner->UpdateBuildQueue(0.5f);
        EXPECT_FLOAT_EQ(owner->buildQueue[0].remaining, entry.remaining - 0.5f * c.perSecond);
    }
}

TEST_F(PlayerBuild, EntriesBehindAFinishedOneBuildOneAtATimeWhileTheTabFlagIsSet) {
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "tab flag" : "no tab flag");
        owner->totalStats.buildTabFlag = flag;
        CBuildEntry done;
        done.total = 3.0f;
        CBuildEntry waiting;
        waiting.total = waiting.remaining = 5.0f;
        // The first entry's remaining time is 0, so it is finished but still undelivered. With the
        // flag set, the tick goes to the first unfinished entry behind it, 5 to 4, and the third
        // waits. Without the flag a finished front holds up the whole queue.
        owner->buildQueue = {done, waiting, waiting};
        owner->UpdateBuildQueue(1.0f);
        EXPECT_EQ(owner->buildQueue[0].remaining, 0.0f);
        EXPECT_EQ(owner->buildQueue[1].remaining, flag ? 4.0f : 5.0f);
        EXPECT_EQ(owner->buildQueue[2].remaining, 5.0f);
    }
    // A build that runs out stops at 0.
    owner->buildQueue[0].remaining = 0.25f;
    owner->UpdateBuildQueue(1.0f);
    EXPECT_EQ(owner->buildQueue[0].remaining, 0.0f);
}

// The tab's timer is for the eye: ticks with nothing drawn build on and
// leave its symbols; the next drawn tick shows where the build is.
TEST_F(PlayerBuild, TheTabTimerIsRefreshedOnDrawnTicksOnly) {
    inGame = true;
    ASSERT_TRUE(buy("Grunt"));
    ASSERT_STREQ(symGetPtr("_BT_Time0"), "4.0");
    setFramesUnseen(true);
    owner->UpdateBuildQueue(1.0f);
    setFramesUnseen(false);
    EXPECT_FLOAT_EQ(owner->buildQueue[0].remaining, 3.0f);
    EXPECT_STREQ(symGetPtr("_BT_Time0"), "4.0");
    EXPECT_STREQ(symGetPtr("_BT_Wait0"), "1");
    // The second tick brings the build from 3 to 2 seconds, so the symbol goes from "4.0" to "2.0"
    // without having shown 3. The wait symbol also changes only now, though the build started a
    // tick earlier.
    owner->UpdateBuildQueue(1.0f);
    EXPECT_STREQ(symGetPtr("_BT_Time0"), "2.0");
    EXPECT_STREQ(symGetPtr("_BT_Wait0"), "0");
}

TEST_F(PlayerBuild, CancellingTheLastRefundsItWhileTheFrontKeepsBuilding) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(buy("Grunt"));
    EXPECT_EQ(owner->credits, kStartCredits - 300);
    EXPECT_EQ(owner->power, kStartPower - 150.0f);
    owner->UpdateBuildQueue(1.0f);
    ASSERT_FLOAT_EQ(owner->buildQueue[0].remaining, 3.0f);

    owner->CancelLastBuild();
    ASSERT_EQ(owner->buildQueue.size(), 2u);
    EXPECT_EQ(owner->credits, kStartCredits - 200);
    EXPECT_EQ(owner->power, kStartPower - 100.0f);
    EXPECT_EQ(owner->buildTabUsed[2], 0);
    EXPECT_EQ(owner->buildTabUsed[1], 1);
    // The front goes from 3 to 2 seconds, so the cancel did not disturb its progress. The entry
    // behind it keeps its full 4 seconds because the front is unfinished.
    owner->UpdateBuildQueue(1.0f);
    EXPECT_FLOAT_EQ(owner->buildQueue[0].remaining, 2.0f);
    EXPECT_FLOAT_EQ(owner->buildQueue[1].remaining, 4.0f);

    // The refunded power never passes the maximum.
    owner->power = owner->powerMax - 10.0f;
    owner->CancelAllBuilds();
    EXPECT_TRUE(owner->buildQueue.empty());
    EXPECT_EQ(owner->credits, kStartCredits);
    EXPECT_EQ(owner->power, owner->powerMax);
    owner->CancelLastBuild();   // an empty queue: nothing
    EXPECT_EQ(owner->credits, kStartCredits);
}

TEST_F(PlayerBuild, DeliveryNeedsAFlyingCraftAFinishedFrontAndRoom) {
    CVarnTitan* craft = flyingCraft();
    ASSERT_TRUE(buy("Grunt"));
    struct Case {
        const char*                    name;
        std::function<void()>          setup;
        bool                           consumed;
    };
    CUnit* carried = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    // Row order matters. The refused rows leave the one bought entry in place for the next row,
    // and the row that uses it up must come last because the loop indexes the front entry. The
    // "full" row leaves a unit aboard, so the last row raises the limit to 2 to make room.
    const Case cases[] = {
        {"still building",   [&] { owner->buildQueue[0].remaining = 1.0f; }, false},
        {"walking",          [&] { craft->flying = false; }, false},
        {"full",             [&] { ASSERT_TRUE(craft->PickUp(carried)); }, false},
        // No "WorldObject" record for the type here: nothing is created,
        // and the entry is used up all the same.
        {"finished, no record for the type", [&] { craft->carryMaxCount = 2; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->buildQueue[0].remaining = 0.0f;
        craft->flying = true;
        c.setup();
        owner->DeliverBuild(craft);
        EXPECT_EQ(owner->buildQueue.empty(), c.consumed);
    }
    EXPECT_EQ(craft->carriedHead, carried) << "nothing new carried";
    EXPECT_EQ(owner->buildTabUsed[0], 0);
    EXPECT_EQ(owner->buildTabRemoving, 0);
    EXPECT_EQ(owner->credits, kStartCredits - 100) << "a delivery refunds nothing";
    // The next purchase skips the tab whose removal runs.
    ASSERT_TRUE(buy("Grunt"));
    EXPECT_EQ(owner->buildQueue[0].tab, 1);
}

TEST_F(PlayerBuild, TheSecondCraftReservesTheWeightOnceAndACancelReleasesIt) {
    flyingCraft();
    CVarnTitan* echo = secondCraft();
    ASSERT_TRUE(buy("Grunt"));
    owner->buildQueue[0].remaining = 0.0f;
    // The first call reserves room on the second craft and sets echoDelivered; the second call
    // finds that mark and reserves nothing more. The entry stays queued, so the cancel still has a
    // reservation to give back.
    owner->DeliverBuild(echo);
    owner->DeliverBuild(echo);
    ASSERT_EQ(owner->buildQueue.size(), 1u) << "the second craft leaves the entry";
    EXPECT_EQ(owner->buildQueue[0].echoDelivered, 1);
    EXPECT_EQ(echo->reservedPickups, 1);
    owner->CancelLastBuild();
    EXPECT_EQ(echo->reservedPickups, 0);
}

TEST_F(PlayerBuild, ATabWaitingBehindTheFrontSitsHigherUntilItStarts) {
    CBuildEntry front;
    front.tab = 2;
    front.total = front.remaining = 5.0f;
    CBuildEntry waiting = front;
    waiting.tab = 0;
    CBuildEntry started = front;
    started.tab = 4;
    started.remaining = 4.0f;
    owner->buildQueue = {front, waiting, started};
    struct Case {
        int   tab;
        bool  found;
        float y;
    };
    // Entries are found by tab number, not by queue position. Tab 0 is behind the front with
    // remaining equal to total, so it is raised by 16, from 100 to 84. The front is unstarted too
    // but stays at 100, as does tab 4, which has begun. Tab 1 is not queued, so y is left alone.
    for (const Case c : {Case{2, true, 100.0f}, Case{0, true, 84.0f}, Case{4, true, 100.0f},
                         Case{1, false, 100.0f}}) {
        SCOPED_TRACE(c.tab);
        float x = 7.0f;
        float y = 100.0f;
        EXPECT_EQ(owner->AdjustBuildTabY(c.tab, x, y), c.found);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(x, 7.0f);
    }
}

TEST_F(PlayerBuild, ShowingTheTabsPublishesEveryQueuedBuildInOrder) {
    ASSERT_TRUE(buy("Grunt"));
    ASSERT_TRUE(buy("Heavy"));
    // A cancelled build gives its tab back at once, so the second Heavy takes tab 1 again. A
    // delivered build's tab, in contrast, is skipped while its removal runs.
    owner->CancelLastBuild();
    ASSERT_TRUE(buy("Heavy"));
    std::swap(owner->buildQueue[0].tab, owner->buildQueue[1].tab);   // tabs in any slot order
    // Clears the names first, so that the values read below must come from hudShowBuildTabs and
    // not from the purchases.
    symSet("_BT_Name0", "");
    symSet("_BT_Name1", "");
    hudShowBuildTabs(0, 0);
    EXPECT_STREQ(symGetPtr("_BT_Name1"), "Grunt");
    EXPECT_STREQ(symGetPtr("_BT_Name0"), "Heavy");
    EXPECT_EQ(symGetInt("_BTYPos"), 215 + 90) << "the last shown tab, one below the first";
    EXPECT_EQ(symGetInt("_BTXPos"), -8);
    EXPECT_STREQ(symGetPtr("_BTSlideOut"), "0");
    EXPECT_EQ(symGetInt("_PTagInd"), 0);
    hudShowBuildTabs(5, 0);   // no such player: nothing but the clearing
    EXPECT_EQ(symGetInt("_PTagInd"), 0);
}

}  // namespace
