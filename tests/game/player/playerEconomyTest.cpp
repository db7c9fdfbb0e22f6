// Credits, income, team power, command points, creep waves, the match's
// economy reset and the fortress heal-and-credits event.

#include "game/player/playerEconomy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/killStreak.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/testGameApp.h"
#include "tests/support/particleFixtures.h"

namespace {

// What a fortress still has to heal over time.
float healStillDue(const CFortress& fortress) {
    // A heal is booked as an amount per step and a number of steps, so the product is what is left
    // to give. The tests read this because the fortress is not stepped and its hit points do not
    // move.
    return fortress.healPerStep * static_cast<float>(fortress.healSteps);
}

// Recharge effects a fortress played (their emitters are named after it).
int rechargeEffects() {
    int count = 0;
    // Every living emitter is looked at, and the name has to begin with the prefix. The count is a
    // running total over a test, not the effects of the last tick.
    for (const CParticleEmitter* emitter : spawnedEmitters())
        count += particleEmitterName(emitter).rfind("FortressRecharge", 0) == 0 ? 1 : 0;
    return count;
}

// Keeps the names of the triggers in the order they were fired, so a test can count them.
class TriggerApp : public CTestGameApp {
public:
    void FireTrigger(const char* trigger) override { fired.emplace_back(trigger); }
    std::vector<std::string> fired;
};

// Members are public because the table cases are lambdas that take the fixture by its base type,
// and a test class may not reach protected members that way. Several tests call SetUp and TearDown
// themselves for each row, so both must work when repeated.
class PlayerEconomy : public testing::Test {
public:
    // Puts back all the global state the economy reads, then declares a running match past its
    // pre-game. Both parts matter: with inGame off, earnings are not counted in the statistics,
    // and with pre-game seconds left nothing is earned at all.
    void SetUp() override {
        destroyAllPlayers();
        unitListsClear();
        matchStateReset();
        symTableReset();
        resetMatchEconomy();
        useTestParticleRecords();
        setDoubleRewards(false);
        setNetLocalPlayerIndex(0);
        stepCounter = 100;
        inGame = true;
        inRealMatch = true;
        preGameSeconds = 0.0f;
    }
    void TearDown() override {
        destroyAllPlayers();
        unitListsClear();
        matchStateReset();
        resetMatchEconomy();
        useTestParticleRecords();
        setDoubleRewards(false);
        inGame = false;
        inRealMatch = false;
        stepCounter = 0;
    }
    // Players 0..count-1; `teams` gives each one's team; allies share a team.
    void addPlayers(const std::vector<int>& teams) {
        // Two passes: the players are created first, then each gets a mask with one bit for every
        // slot on its team, its own included. Teams {0, 1, 0} give players 0 and 2 the mask 5 and
        // player 1 the mask 2.
        for (size_t i = 0; i < teams.size(); ++i) {
            CPlayer* player = createPlayer();
            player->team = teams[i];
            player->exists = true;
            player->credits = 0;   // the cases count from an empty purse
            // The purse was written directly, so its symbol has to be brought into line by hand.
            player->PublishCredits();
            // Both bonuses are factors, so 1 leaves amounts and the cap unchanged.
            player->totalStats.CreditsBonus = 1.0f;
            player->totalStats.CreditsCapBonus = 1.0f;
            player->record.Start(static_cast<int>(i), 1, player, 0.0f);
        }
        for (size_t i = 0; i < teams.size(); ++i) {
            uint32_t mask = 0;
            for (size_t j = 0; j < teams.size(); ++j)
                if (teams[j] == teams[i]) mask |= 1u << j;
            playerAt(static_cast<int>(i))->allianceMask = mask;
        }
    }
    CPlayer& p(int slot) { return *playerAt(slot); }
};

TEST_F(PlayerEconomy, TeamShareByAllyCount) {
    // The count includes the earning player, so a team of two is 2. Up to 1 the amount is paid in
    // full, and for 2 each gets two thirds, so 10 becomes 6. Fractions are cut towards zero, which
    // is why -10 becomes -6 and not -7. From 6 on the share stays at a fifth, so 9 allies turn 100
    // into 20.
    const struct {
        int allies;
        int amount;
        int share;
    } cases[] = {{0, 10, 10}, {1, 10, 10}, {2, 10, 6}, {3, 10, 5}, {4, 10, 3}, {5, 10, 2}, {6, 10, 2},
                 {9, 100, 20}, {2, -10, -6},
                 // two thirds of the largest amounts, without overflowing on the way
                 {2, INT_MAX, 1431655764}, {2, INT_MIN, -1431655765}, {6, INT_MIN, INT_MIN / 5}};
    for (const auto& c : cases) {
        // The share is written back into the variable passed in, so a copy keeps the table's
        // amount for the message.
        int amount = c.amount;
        teamCreditShare(c.allies, amount);
        EXPECT_EQ(amount, c.share) << c.allies << " allies, " << c.amount;
    }
}

TEST_F(PlayerEconomy, AddingCredits) {
    struct Case {
        const char* what;
        std::function<void(PlayerEconomy&)> arrange;
        std::function<void(PlayerEconomy&)> act;
        int  credits0;
        int  credits1;
        int  earned0;
    };
    // The last three columns are both purses and the first player's earned statistic. Bonus and
    // multiplier multiply: 10 x 1.5 x 2 is 30. The cap is 100000 times its bonus, so 99990 + 100
    // passes at 150000 but a purse of 200000 is cut even when 0 is added. Doubling reaches the
    // purse but not the statistic, which records 10 for a payment of 20.
    const Case cases[] = {
        {"shared 10 in a team of two: 6 each", [](PlayerEconomy&) {},
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, true); }, 6, 6, 6},
        {"not shared: only the player", [](PlayerEconomy&) {},
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, false); }, 10, 0, 10},
        {"the bonus and the outpost multiplier scale it",
         [](PlayerEconomy& t) { t.p(0).totalStats.CreditsBonus = 1.5f; t.p(0).creditsMult = 2.0f; },
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, false); }, 30, 0, 30},
        {"a purse above the cap is cut by an addition of 0",
         [](PlayerEconomy& t) { t.p(0).credits = 200000; },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(0, true); }, 100000, 0, 0},
        {"the cap bonus raises the cap",
         [](PlayerEconomy& t) { t.p(0).credits = 99990; t.p(0).totalStats.CreditsCapBonus = 1.5f; },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(100, true); }, 100090, 0, 100},
        {"double rewards double a doubleable amount, the stat counts it once",
         [](PlayerEconomy&) { setDoubleRewards(true); },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(10, true); }, 20, 0, 10},
        {"a refund is not doubled", [](PlayerEconomy&) { setDoubleRewards(true); },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(10, false); }, 10, 0, 10},
        {"nothing during the pre-game", [](PlayerEconomy&) { preGameSeconds = 3.0f; },
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, true); }, 0, 0, 0},
        {"the Tutorial without \"earn\" adds nothing",
         [](PlayerEconomy& t) { GameMode = kGameModeTutorial; t.p(0).tutorialActionMask = ~(1u << 14); },
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, false); t.p(0).RefundRecycle(5); }, 0, 0, 0},
        {"the Tutorial with \"earn\"",
         [](PlayerEconomy& t) { GameMode = kGameModeTutorial; t.p(0).tutorialActionMask = 1u << 14; },
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, false); }, 10, 0, 10},
        {"no match: credits but no stat", [](PlayerEconomy&) { inGame = false; },
         [](PlayerEconomy& t) { t.p(0).AddCredits(10, false); }, 10, 0, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh match. The arranging step must come after addPlayers, since SetUp
        // turns double rewards off and addPlayers sets the bonuses back to 1.
        SetUp();
        addPlayers({0, 0});
        c.arrange(*this);
        c.act(*this);
        EXPECT_EQ(p(0).credits, c.credits0) << c.what;
        EXPECT_EQ(p(1).credits, c.credits1) << c.what;
        EXPECT_EQ(p(0).record.counters[kStatEarnedCredits], c.earned0) << c.what;
        // The symbol has to match the purse in every row, including those where the credits were
        // refused or cut.
        EXPECT_EQ(symGetInt("Credits0"), c.credits0) << c.what;
        TearDown();
    }
}

// Credit sums that leave the int range stop at its end: the doubled
// amount, the bonus-scaled amount and the cap never wrap around.
TEST_F(PlayerEconomy, CreditSumsSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut towards zero, values past either end stop at that end, and an undefined
    // value becomes 0. 2147483646.5 is still in range and loses its half, while 2147483648.0 is
    // the first whole number beyond it.
    const struct {
        double value;
        int    expected;
    } conversions[] = {{2.9, 2}, {-2.9, -2}, {2147483646.5, INT_MAX - 1}, {2147483648.0, INT_MAX},
                       {1e300, INT_MAX}, {-1e300, INT_MIN}, {nan, 0}};
    for (const auto& c : conversions)
        EXPECT_EQ(saturatedCredits(c.value), c.expected) << c.value;

    struct Case {
        const char* what;
        std::function<void(PlayerEconomy&)> arrange;
        std::function<void(PlayerEconomy&)> act;
        int  credits;
    };
    // Lifts the cap far out of the way, so that the end of the int range is what stops the purse
    // and not the usual 100000.
    const auto hugeCap = [](PlayerEconomy& t) { t.p(0).totalStats.CreditsCapBonus = 1e30f; };
    // A cap that wrapped round would turn negative and cut a purse of 10, so the small purse is as
    // telling as the full ones. At the other end, INT_MIN + 5 less 100 stops at INT_MIN instead of
    // jumping to a large positive sum.
    const Case cases[] = {
        {"a doubled amount beyond the range",
         [hugeCap](PlayerEconomy& t) { hugeCap(t); setDoubleRewards(true); },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(INT_MAX, true); }, INT_MAX},
        {"a scaled amount beyond the range",
         [hugeCap](PlayerEconomy& t) { hugeCap(t); t.p(0).totalStats.CreditsBonus = 4.0f; },
         [](PlayerEconomy& t) { t.p(0).AddCredits(INT_MAX / 2, false); }, INT_MAX},
        {"a cap beyond the range keeps a small purse",
         hugeCap, [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(10, false); }, 10},
        {"a full purse stays full", [hugeCap](PlayerEconomy& t) { hugeCap(t); t.p(0).credits = INT_MAX - 5; },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(100, false); }, INT_MAX},
        {"an empty purse does not wrap below", [](PlayerEconomy& t) { t.p(0).credits = INT_MIN + 5; },
         [](PlayerEconomy& t) { t.p(0).AddCreditsDirect(-100, false); }, INT_MIN},
    };
    for (const Case& c : cases) {
        SetUp();
        addPlayers({0});
        c.arrange(*this);
        c.act(*this);
        EXPECT_EQ(p(0).credits, c.credits) << c.what;
        TearDown();
    }

    // The loop ended with a TearDown, so the match is set up once more for this last check. The
    // framework's own TearDown closes it.
    SetUp();
    addPlayers({0});
    creditsIncomeMod = INT_MAX;
    setDoubleRewards(true);
    p(0).PublishIncome(0, 0);
    EXPECT_STREQ(symGetPtr("Income0"), "+2147483647") << "the income shown stops at the range too";
    creditsIncomeMod = 0;
}

TEST_F(PlayerEconomy, SpendingCredits) {
    addPlayers({0});
    p(0).credits = 100;
    // One credit short is refused as a whole: neither the purse nor the time of the last spending
    // changes.
    EXPECT_FALSE(p(0).SpendCredits(101));
    EXPECT_EQ(p(0).credits, 100);
    EXPECT_EQ(p(0).lastSpendTick, 0);
    // A distinct tick shows that the successful spending, not the refused one, leaves the time
    // stamp.
    stepCounter = 321;
    EXPECT_TRUE(p(0).SpendCredits(40));
    EXPECT_EQ(p(0).credits, 60);
    EXPECT_EQ(p(0).lastSpendTick, 321);
    EXPECT_EQ(p(0).record.counters[kStatSpentCredits], 40);
    stepCounter = 400;
    // Succeeds, as 0 can be afforded, but leaves the stamp alone even though the tick has moved on
    // to 400.
    EXPECT_TRUE(p(0).SpendCredits(0));
    EXPECT_EQ(p(0).lastSpendTick, 321) << "spending nothing is no spending";
    preGameSeconds = 2.0f;
    // The purchase itself still goes through in the pre-game; it is just kept out of the
    // statistic.
    EXPECT_TRUE(p(0).SpendCredits(10));
    EXPECT_EQ(p(0).record.counters[kStatSpentCredits], 40) << "not counted in the pre-game";
}

TEST_F(PlayerEconomy, TeamIncomeIsKeptForTeamsZeroToSeven) {
    addTeamIncomeThisTick(7, 12);
    // Teams outside 0 to 7 are dropped on writing and read as 0, so a player without a proper team
    // can neither earn nor disturb a neighbour's sum.
    addTeamIncomeThisTick(8, 5);
    addTeamIncomeThisTick(-1, 5);
    EXPECT_EQ(teamIncomeThisTick(7), 12);
    EXPECT_EQ(teamIncomeThisTick(8), 0);
    EXPECT_EQ(teamIncomeThisTick(-1), 0);
    clearTeamIncomeThisTick();
    EXPECT_EQ(teamIncomeThisTick(7), 0);
}

TEST_F(PlayerEconomy, IncomeShown) {
    addPlayers({0, 1});
    // The fortress and the outpost are not handed to anyone: building them is enough for the
    // income sum to find them.
    CFortress fortress(0);
    fortress.creditsEarned = 20;
    CTestOutpost outpost(0);
    outpost.CreditsEarned = 5;
    outpost.mCreditsMult  = 2.0f;
    addTeamIncomeThisTick(0, 3);
    creditsIncomeMod = 2;
    // Takes the multiplier from the team's outpost and also publishes the income, which is why the
    // symbol can be read straight after.
    p(0).UpdateOutpostMultipliers();
    EXPECT_EQ(p(0).creditsMult, 2.0f);
    EXPECT_STREQ(symGetPtr("Income0"), "+60");   // (5 + 20 + 3 + 2) x 2
    // Double rewards apply on top of the outpost multiplier, so the 30 credits become 30 x 2 x 2 =
    // 120 in the display.
    setDoubleRewards(true);
    p(0).PublishIncome(1, 5);
    EXPECT_STREQ(symGetPtr("Income0"), "+120");
    EXPECT_STREQ(symGetPtr("HasFactories0"), "0");
}

TEST_F(PlayerEconomy, StorageCapacity) {
    // Capacity is the factor times the generation, but at least 50: 10 x 3 is 30 and is raised to
    // 50, while 10 x 20 stays 200. A factor of 0 or less does not reach the product and gives the
    // fixed 1500, however high the generation is.
    const struct {
        const char* what;
        float       factor;
        float       generation;
        float       capacity;
    } cases[] = {
        {"factor 10, generation 3: at least 50", 10.0f, 3.0f, 50.0f},
        {"factor 10, generation 20", 10.0f, 20.0f, 200.0f},
        {"factor 0: 1500", 0.0f, 3.0f, 1500.0f},
        {"negative factor: 1500", -2.0f, 300.0f, 1500.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        addPlayers({0});
        p(0).powerStorageFactor = c.factor;
        // No fortress or outpost exists in this test, so this global addition is the whole
        // generation.
        powerGenMod = c.generation;
        p(0).UpdateTeamPower();
        EXPECT_EQ(p(0).powerGen, c.generation) << c.what;
        EXPECT_EQ(p(0).powerMax, c.capacity) << c.what;
        TearDown();
    }
}

TEST_F(PlayerEconomy, TeamPowerSumsGenerationAndDrain) {
    addPlayers({0, 1, 0});
    CFortress fortress(0);
    fortress.powerGen = 10.0f;
    fortress.powerGenPerQ = 1.0f;   // quarter 0 outside mode 0 ... here mode 0, quarter 1: q 0
    p(0).totalStats.PowerGenBonus = 0.5f;
    CTestOutpost outpost(0);
    outpost.PowerGen = 4.0f;
    // The spender is listed under player 2, yet its draw is charged in player 0's sum, because
    // power is kept for the team as a whole.
    CUnit spender(0, 0);
    spender.powerSpent = 8.0f;
    unitListAdd(2, &spender);
    p(0).UpdateTeamPower();
    // gen = 10 x 1.5 + 4; drawn 8
    EXPECT_EQ(p(0).powerGen, 19.0f);
    // The rate is what remains after the draw, 19 - 8 = 11, and that net figure, not the
    // generation, is what the panel shows.
    EXPECT_EQ(p(0).powerRate, 11.0f);
    EXPECT_EQ(p(0).powerOut, 1.0f);
    // Adding up the draw also clears it on the unit. A second sum in the same tick would miss it,
    // which is why allies copy the leader's figures instead of adding up again.
    EXPECT_EQ(spender.powerSpent, 0.0f);
    EXPECT_STREQ(symGetPtr("PowerGen0"), "+11");
    // Player 2 copies its team leader's block.
    p(2).UpdateTeamPower();
    EXPECT_EQ(p(2).powerGen, 19.0f);
    EXPECT_EQ(p(2).powerMax, p(0).powerMax);
    // The store fills by the rate and stays in 0..max.
    p(0).power = 0.0f;
    // Half a second at 11 a second gives 5.5. The second step would take 100 from that and is
    // stopped at 0.
    p(0).IntegratePower(0.5f);
    EXPECT_EQ(p(0).power, 5.5f);
    p(0).powerRate = -100.0f;
    p(0).IntegratePower(1.0f);
    EXPECT_EQ(p(0).power, 0.0f);
    p(0).PublishPower();
    EXPECT_STREQ(symGetPtr("PowerLvl0"), "0");
    // The spender lives on the stack, so the list has to drop it before this function returns.
    unitListsClear();
}

// The power panel's symbols are for the eye: a tick with nothing drawn
// leaves them (its smoothing still runs), the next drawn tick writes them.
TEST_F(PlayerEconomy, PowerSymbolsWaitForADrawnTick) {
    addPlayers({0});
    p(0).power = 0.0f;
    p(0).powerMax = 100.0f;
    // Sets a target above 0, so that the smoothed value has somewhere to move while nothing is
    // drawn.
    p(0).powerGen = 50.0f;
    symSet("PowerLvl0", "stale");
    setFramesUnseen(true);
    p(0).PublishPower();
    setFramesUnseen(false);
    EXPECT_STREQ(symGetPtr("PowerLvl0"), "stale");
    EXPECT_GT(p(0).powerGenShown, 0.0f) << "the smoothing runs unseen too";
    p(0).PublishPower();
    EXPECT_STREQ(symGetPtr("PowerLvl0"), "0");
}

TEST_F(PlayerEconomy, CommandPoints) {
    addPlayers({0, 0, 1});
    p(0).def.CommandPoints = 50.0f;
    // Allies with equal bonuses do not add up: 50 + 10 gives 60, not 70. The 100 of player 2 stays
    // out because that player is on another team.
    p(0).totalStats.armyCommandPointBonus = 10.0f;
    p(1).totalStats.armyCommandPointBonus = 10.0f;
    p(2).totalStats.armyCommandPointBonus = 100.0f;   // another team
    EXPECT_EQ(p(0).CommandPointCap(), 60);
    // The sum is 62.5 and is cut, not rounded, to a whole point count.
    commandPointMod = 2.5f;
    EXPECT_EQ(p(0).CommandPointCap(), 62);
}

TEST_F(PlayerEconomy, ArmySlotCountsOnlyWhileWatching) {
    addPlayers({0});
    symSet("ASc0P0", "keep");
    p(0).PublishUnitCounts();
    EXPECT_STREQ(symGetPtr("ASc0P0"), "keep") << "a live match leaves them alone";
    // The symbol table was emptied in SetUp, so these two can exist just because this call wrote
    // them.
    EXPECT_TRUE(symExists("Units0"));
    EXPECT_TRUE(symExists("MaxUnits0"));
}

TEST_F(PlayerEconomy, CreepWaves) {
    TriggerApp app;
    // The app is a local variable, so the global pointer is cleared again before the function
    // ends.
    setGameApp(&app);
    addPlayers({0, 1});
    // Waves are 1200 ticks apart: 1199 is too early, 1200 is due, 1201 is too soon after it, and
    // 2400 is due again. Each slot keeps its own last tick, so slot 1 is still due at 1200 after
    // slot 0 has reached 2400. Slots 4 and -1 get no wave at all. The trigger belongs to the first
    // wave of the match: later ones are due without firing it again.
    const struct {
        uint32_t tick;
        int      slot;
        bool     due;
        size_t   fired;
    } steps[] = {
        {1199, 0, false, 0}, {1200, 0, true, 1}, {1201, 0, false, 1}, {2399, 0, false, 1},
        {2400, 0, true, 1},  {1200, 1, true, 1}, {1200, 4, false, 1}, {1200, -1, false, 1},
    };
    resetMatchEconomy();
    for (const auto& s : steps) {
        stepCounter = s.tick;
        EXPECT_EQ(creepWaveDue(s.slot), s.due) << "tick " << s.tick << " slot " << s.slot;
        EXPECT_EQ(app.fired.size(), s.fired) << "tick " << s.tick << " slot " << s.slot;
    }
    EXPECT_EQ(app.fired[0], "ReleaseCreeps");
    setGameApp(nullptr);
}

TEST_F(PlayerEconomy, FortressHealAndCredits) {
    addPlayers({0, 1});
    // The bonus symbol is meant for the player being watched, who has to be on the fortress's team
    // here.
    watchedPlayer = 0;
    struct Case {
        const char* what;
        float       missing;
        float       heal;
        float       credits;
        float       seconds;
        float       healed;
        int         paid;
        int         shown;      // "_BonusCredits"
    };
    // Credits are paid for the part of the heal that was not needed. With 500 offered and 100
    // missing, 400 of 500 is left over, so 0.8 x 1000 = 800 is paid. With 600 missing nothing is
    // left over, and a heal of 0 pays nothing either. Times that are negative, undefined or
    // endless act at once, while a proper time just announces the bonus.
    const Case cases[] = {
        {"heal 500 missing 100", 100.0f, 500.0f, 1000.0f, 0.0f, 100.0f, 800, 800},
        {"heal 500 missing 600", 600.0f, 500.0f, 1000.0f, 0.0f, 500.0f, 0, 0},
        {"heal 0 on a full fortress", 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0, 0},
        {"a negative time acts at once", 100.0f, 500.0f, 1000.0f, -3.0f, 100.0f, 800, 800},
        {"an undefined time acts at once", 100.0f, 500.0f, 1000.0f, std::nanf(""), 100.0f, 800, 800},
        {"an endless time acts at once", 100.0f, 500.0f, 1000.0f, INFINITY, 100.0f, 800, 800},
        {"a positive time waits, the bonus is shown", 100.0f, 500.0f, 1000.0f, 5.0f, 0.0f, 0, 800},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that each row has one fresh fortress and none from earlier
        // rows.
        CFortress fortress(0);
        fortress.hitPoints = fortress.maxHitPoints - c.missing;
        p(0).credits = 0;
        fortHealAndCreditsEvent(c.heal, c.credits, c.seconds);
        EXPECT_NEAR(healStillDue(fortress), c.healed, 1e-3f) << c.what;
        EXPECT_EQ(p(0).credits, c.paid) << c.what;
        EXPECT_EQ(symGetInt("_BonusCredits"), c.shown) << c.what;
        const SMatchEconomy& e = matchEconomy();
        // The rates come from a division by the time given, so an odd time must not leave an
        // undefined or endless value in the shared state.
        EXPECT_TRUE(std::isfinite(e.fortEventHealPerSecond) && std::isfinite(e.fortEventCreditsPerSecond)) << c.what;
        EXPECT_GE(e.fortEventSecondsLeft, 0.0f) << c.what;
        // The row with a real time leaves an event waiting, which would otherwise stay behind in
        // the match economy.
        resetMatchEconomy();
    }
}

TEST_F(PlayerEconomy, SpreadOutFortressEvent) {
    addPlayers({0});
    CFortress fortress(0);
    fortress.hitPoints = fortress.maxHitPoints - 10.0f;
    // A second fortress that was hit a moment ago. It is there to show that such a fortress gets
    // neither the heal nor the credits.
    CFortress hit(1);
    hit.hitTimer = 2.0f;
    fortHealAndCreditsEvent(100.0f, 200.0f, 2.0f);
    EXPECT_EQ(healStillDue(fortress), 0.0f);
    // 59 sixtieths stay just short of a second, and the event works in pulses of one second.
    for (int tick = 0; tick < 59; ++tick) fortHealAndCreditsTick(1.0f / 60.0f);
    EXPECT_EQ(rechargeEffects(), 0) << "no pulse before a second";
    // The extra thousandth makes up for rounding in the added sixtieths, so that the full second
    // is surely passed.
    fortHealAndCreditsTick(1.0f / 60.0f + 0.001f);
    EXPECT_EQ(rechargeEffects(), 1) << "one fortress pulses; a fortress hit lately is left out";
    // Two seconds for 100 points and 200 credits make 50 and 100 a second. The heal is limited to
    // the 10 that are missing, so 40 of 50 is left over and 0.8 of the pulse's credits, 80, is set
    // aside.
    EXPECT_NEAR(healStillDue(fortress), 10.0f, 1e-3f);  // heal 50 a second, 10 missing
    EXPECT_EQ(fortress.healSteps, 60);
    EXPECT_EQ(fortress.pendingCredits, 80);             // 100 a second x 0.8
    EXPECT_EQ(hit.healSteps, 0) << "a fortress hit lately is left out";
    EXPECT_EQ(hit.pendingCredits, 0);
    // 200 more ticks are over three seconds, well beyond the one second left. A single further
    // pulse shows that the event stops by itself.
    for (int tick = 0; tick < 200; ++tick) fortHealAndCreditsTick(1.0f / 60.0f);
    EXPECT_EQ(matchEconomy().fortEventSecondsLeft, 0.0f);
    EXPECT_EQ(rechargeEffects(), 2) << "the event ends after its time";
}

TEST_F(PlayerEconomy, MatchActivationResetsTheMatchEconomy) {
    // The match has to be off first, so that activating it below is a real start.
    inGame = false;
    addPlayers({0});
    // Values no fresh match would have, so that the checks after the start prove a reset and not a
    // lucky default.
    matchEconomy().winningTeam = 1;
    matchEconomy().creepWaveLastTick[2] = 55;
    matchEconomy().fortEventSecondsLeft = 3.0f;
    CKillStreak streak;
    // Scores a kill first, so the first-blood count has something to lose when the match starts.
    streak.OnKill(1);
    // Double rewards are decided by this symbol at the moment the match starts, which is why it is
    // set before each activation.
    symSet("h_game", "1");
    setMatchActive(true, true);
    EXPECT_EQ(matchEconomy().winningTeam, -1);
    EXPECT_EQ(matchEconomy().creepWaveLastTick[2], 0u);
    EXPECT_EQ(matchEconomy().fortEventSecondsLeft, 0.0f);
    EXPECT_EQ(firstBloodCount(), 0);
    EXPECT_TRUE(doubleRewards());
    EXPECT_TRUE(matchRunning());
    symSet("ArmySale3", "1");
    // Ending the match takes the double rewards away and puts the army sale symbols back to "0".
    setMatchActive(false, false);
    EXPECT_FALSE(doubleRewards());
    EXPECT_STREQ(symGetPtr("ArmySale3"), "0");
    symSet("h_game", "0");
    setMatchActive(true, true);
    EXPECT_FALSE(doubleRewards());
    setMatchActive(false, false);
}

}  // namespace

namespace {

// The game's defaults switch double rewards off: a plain match played with
// the shipped data does not double anything.
TEST(PlayerEconomyShippedData, APlainMatchDoesNotDoubleRewards) {
    // Unlike the tests above, this one reads the real data pack from the build folder, so the pack
    // has to be built beforehand.
    const std::string pack = std::string(QUORVEL_BINARY_DIR) + "/varn.tpk";
    unmountAllPacks();
    symTableReset();
    consoleCancelAll();
    ASSERT_TRUE(mountPack(pack.c_str())) << pack << " is missing: build the pack_varn target first";
    ASSERT_TRUE(consoleExecScript("autoexec.txt"));
    // The start script can leave commands waiting; they have to run before the symbol is read, or
    // its default might not be set yet.
    consoleFlushPending();
    EXPECT_STREQ(symGetPtr("h_game"), "0");
    setMatchActive(true, true);
    EXPECT_FALSE(doubleRewards());
    setMatchActive(false, false);
    // There is no fixture here to clean up, so waiting commands, mounted packs and symbols are all
    // cleared by hand.
    consoleCancelAll();
    unmountAllPacks();
    symTableReset();
}

}  // namespace
