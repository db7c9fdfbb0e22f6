// The "titan" command on a player's craft (the recharge at a base and the
// two values it sets) and the player-side services beside it: the guardian
// list and the outpost collectors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/titanCommand.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "tests/game/player/craftPhysicsFixture.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// The craft's controller counts its full-recharge trigger.
const char* const kCraftController =
    "StateController Titan.sc {\n"
    "    State initial {\n    }\n"
    "    State FullyRecharged_Me {\n        Do [immediate] \"sym inc t_full\"\n    }\n"
    "}\n";

// Fixture for the tests below. The craft starts in flight with half its hull and energy, so a
// recharge has room to show its full amount, and the commands go through the console as typed
// lines.
class TitanCommand : public craft_physics::CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        setNetLocalPlayerIndex(0);
        inGame = true;
        player->record.Start(0, 1, player, 0.0f);
        CItemStatBlock& stats = player->totalStats;
        // At 1 the bonuses leave the rates as they stand in DefineCraft, so the expected gains can
        // be read straight from there.
        stats.hullRepairBonus = 1.0f;
        stats.rechargeRateBonus = 1.0f;
        stats.energyCapacityBonus = 1.0f;
        craft->SetPosition({0.0f, 0.0f, 10.0f});
        player->hullPoints = 50.0f;
        player->control[0].energy = 50.0f;
        // The craft's controller adds 1 to this symbol when its full-recharge trigger runs, so it
        // has to start from 0.
        symSetInt("t_full", 0);
        // Well above 0, so a lastRechargeFrame of 0 cannot be taken for a recharge in the current
        // tick.
        stepCounter = 100;
    }
    void DefineCraft(CVarnDef& def) override {
        // The controller's text is mounted before the definition names it, so that the name can be
        // found when the craft is built.
        test_packs::mountMembers({{"data/stateControllers/Titan.txt", kCraftController}}, "titan");
        def.VarnStateController = "Titan.sc";
        def.HullMaxStrength = 100.0f;
        // In order: energy, hull points, and hull as a percentage of the maximum strength. With a
        // maximum of 100, one recharge gives 20 energy and 10 + 5 = 15 hull, or 10 energy and 5 +
        // 2 = 7 hull at the core rates.
        def.RechargeRates = {20.0f, 10.0f, 5.0f};
        def.RechargeRatesWithCTFCore = {10.0f, 5.0f, 2.0f};
    }
    void TearDown() override {
        // The craft goes before the controller cache is cleared, because it runs on a controller
        // from that cache.
        CraftPhysicsTest::TearDown();
        stateControllerCacheClear();
        matchStateReset();
        inGame = false;
    }
    // A base at ground distance `distance` from the craft (which flies at
    // height 10; height does not count).
    std::unique_ptr<CFortress> Fortress(int team, float distance, float hitPoints = 100.0f) {
        auto fortress = std::make_unique<CFortress>(team);
        fortress->hitPoints = hitPoints;
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the ground distance
        // comes out as asked: 7.9 gives the point 4.74, 6.32.
        fortress->SetPosition({0.6f * distance, 0.8f * distance, 0.0f});
        return fortress;
    }
    CCraftControl& Ctl() { return player->control[0]; }
    // The craft is passed as the command's target; without a target the command has no effect.
    bool Run(const char* line) { return consoleExecute(line, craft); }
};

TEST_F(TitanCommand, ARechargeNearABaseGivesEnergyAndHullOnceATick) {
    struct Case {
        const char* name;
        int         fortressTeam;     // -1: an outpost instead
        int         outpostSide;
        float       distance;
        float       fortressHp;
        bool        recharges;
    };
    // The limit of 8 is itself outside. A fortress must belong to the craft's side and still
    // stand, and an outpost must be held by that side, so a neutral one does not help.
    const Case cases[] = {
        {"own fortress inside 8", 0, 0, 7.9f, 100.0f, true},
        {"own fortress at 8", 0, 0, 8.0f, 100.0f, false},
        {"fallen own fortress", 0, 0, 3.0f, 0.0f, false},
        {"enemy fortress", 1, 0, 3.0f, 100.0f, false},
        {"allied outpost inside 8", -1, 0, 7.9f, 0.0f, true},
        {"enemy outpost", -1, 1, 3.0f, 0.0f, false},
        {"neutral outpost", -1, -1, 3.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command finds the base by itself and is not handed one. The pointer lives for a
        // single row, so the base of one row is gone before the next is tried.
        std::unique_ptr<CPhysObj> base;
        if (c.fortressTeam >= 0) {
            base = Fortress(c.fortressTeam, c.distance, c.fortressHp);
        } else {
            base = std::make_unique<CTestOutpost>(c.outpostSide);
            base->SetPosition({0.6f * c.distance, 0.8f * c.distance, 0.0f});
        }
        player->hullPoints = 50.0f;
        Ctl().energy = 50.0f;
        Ctl().rechargeTicks = 0;
        // Cleared together with the hold ticks, so the checks below see what this row's commands
        // wrote and nothing from the row before.
        Ctl().lastRechargeFrame = 0;
        ++stepCounter;
        ASSERT_TRUE(Run("titan recharge"));
        // Must add nothing: energy would reach 90 instead of 70 if the tick were not remembered.
        // The capitals also show that the words are matched without regard to case.
        ASSERT_TRUE(Run("TITAN RECHARGE")) << "a second recharge in the same tick";
        if (c.recharges) {
            EXPECT_FLOAT_EQ(Ctl().energy, 70.0f) << "20 energy";
            EXPECT_FLOAT_EQ(player->hullPoints, 65.0f) << "10 hull and 5 per cent of 100";
            EXPECT_EQ(Ctl().rechargeTicks, kRechargeHoldTicks);
            EXPECT_EQ(Ctl().lastRechargeFrame, static_cast<int32_t>(stepCounter));
        } else {
            EXPECT_EQ(Ctl().energy, 50.0f);
            EXPECT_EQ(player->hullPoints, 50.0f);
            EXPECT_EQ(Ctl().rechargeTicks, 0);
        }
    }

    // The next tick recharges again.
    auto fortress = Fortress(0, 2.0f);
    Ctl().energy = 50.0f;
    ++stepCounter;
    Run("titan recharge");
    ++stepCounter;
    Run("titan recharge");
    // Two ticks at 20 each: 50 + 20 + 20.
    EXPECT_FLOAT_EQ(Ctl().energy, 90.0f);
}

TEST_F(TitanCommand, AWalkingCraftOnlyTakesOffAndAFullOneStillCountsAsRecharging) {
    auto fortress = Fortress(0, 2.0f);

    // Walking: told to take off, nothing recharged.
    craft->flying = 0;
    Run("titan recharge");
    // The command asks for the air form through this flag and leaves the recharge for a later
    // order, when the craft is flying.
    EXPECT_EQ(craft->forceAirForm, 1);
    EXPECT_EQ(Ctl().energy, 50.0f);
    EXPECT_EQ(player->hullPoints, 50.0f);
    EXPECT_EQ(Ctl().rechargeTicks, 0);

    // Walking away from every base of its side: left on the ground.
    craft->forceAirForm = 0;
    // A copy, so the fortress can be put back after the move to 40, which is far outside the reach
    // of 8.
    const Vec3 near = fortress->Position();
    fortress->SetPosition({40.0f, 0.0f, 0.0f});
    Run("titan recharge");
    EXPECT_EQ(craft->forceAirForm, 0);
    fortress->SetPosition(near);

    // Walking while transforming: left alone.
    craft->forceAirForm = 0;
    craft->transforming = 1;
    Run("titan recharge");
    EXPECT_EQ(craft->forceAirForm, 0);
    craft->transforming = 0;
    // Flying again, so that in the next step being dead is the one thing left to stop the
    // recharge.
    craft->flying = 1;

    // Dead: nothing at all.
    player->dead = true;
    Run("titan recharge");
    EXPECT_EQ(Ctl().energy, 50.0f);
    EXPECT_EQ(Ctl().rechargeTicks, 0);
    player->dead = false;

    // Full hull and energy: nothing more to gain, but the craft is
    // recharging for two ticks (and, the hull's recharge having run, the
    // full-recharge trigger is checked).
    player->hullPoints = 100.0f;
    Ctl().energy = 100.0f;
    // The step counter has not moved in this test. This works because none of the earlier orders
    // recharged; had one done so, this order would be ignored as the second in its tick.
    Run("titan recharge");
    EXPECT_EQ(Ctl().rechargeTicks, 2);
    EXPECT_EQ(player->hullPoints, 100.0f);
    EXPECT_EQ(Ctl().energy, 100.0f);
    EXPECT_EQ(symGetInt("t_full"), 1);
}

TEST_F(TitanCommand, ACoreCarrierInCaptureTheFlagRechargesAtTheCoreRates) {
    auto fortress = Fortress(0, 2.0f);
    CUnit core(-1, 0);
    core.unitFlags |= kUnitFlagCore;
    // Linked by hand and without a real pick-up. The core is a local of this test, so the link is
    // cut again at the end, before the core goes out of scope.
    craft->carriedHead = &core;
    ctfMode = false;
    Run("titan recharge");
    EXPECT_FLOAT_EQ(Ctl().energy, 70.0f) << "not capture the flag: the ordinary rates";
    ctfMode = true;
    // A new tick is needed, since the recharge above has used up the current one.
    ++stepCounter;
    Ctl().energy = 50.0f;
    player->hullPoints = 50.0f;
    Run("titan recharge");
    EXPECT_FLOAT_EQ(Ctl().energy, 60.0f);
    EXPECT_FLOAT_EQ(player->hullPoints, 57.0f) << "5 hull and 2 per cent of 100";
    craft->carriedHead = nullptr;
    ctfMode = false;
}

TEST_F(TitanCommand, SetWritesTheTransformLockAndTheFlightHeightOffset) {
    struct Case {
        const char* line;
        int         lock;
        float       fho;
    };
    const Case cases[] = {
        {"titan set transformDelay 30", 30, 0.0f},
        {"titan SET FHO 2.5", 30, 2.5f},
        {"titan set fho", 30, 2.5f},                // "set" needs four words
        {"titan set speed 9", 30, 2.5f},            // unknown value
        {"titan fly", 30, 2.5f},                    // unknown word
        {"titan", 30, 2.5f},
        {"titan set transformDelay 0", 0, 2.5f},
    };
    // Nothing is reset between the rows, so each one also shows that the value it does not name is
    // kept: setting FHO to 2.5 leaves the lock at 30.
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(Ctl().transformLock, c.lock) << c.line;
        EXPECT_EQ(Ctl().fho, c.fho) << c.line;
    }

    // Only a craft is a target: other objects and no object do nothing.
    CUnit unit(-1, 0);
    consoleExecute("titan set transformDelay 7", &unit);
    consoleExecute("titan set transformDelay 7");
    // Still the 0 from the last row; a 7 would mean that one of the two commands had reached the
    // craft.
    EXPECT_EQ(Ctl().transformLock, 0);
}

// ---------------------------------------------------------------------------
// Guardians and outposts

TEST_F(TitanCommand, AGuardianBeyondTheLimitRefundsAndDestroysTheOldest) {
    player->def.LvlGuardians = {2};
    player->def.AbilityGuardianUpgradeSlot = -1;
    player->def.GuardianRadarBonus = 1.5f;
    player->def.GuardianEnergyBonus = 0.5f;
    player->credits = 0;
    // The first and the third guardian share a power, so the radar bonus must survive the loss of
    // the first one.
    const int powers[] = {kGuardianPowerRadar, kGuardianPowerEnergy, kGuardianPowerRadar};
    std::vector<CUnit*> units;
    for (int i = 0; i < 3; ++i) {
        CUnit* unit = new CUnit(-1, 0);
        unit->GuardianPower = powers[i];
        // Banks of 100, 200 and 300 let the credits tell which guardian was refunded.
        unit->interestBank = 100 * (i + 1);
        units.push_back(unit);
    }
    player->AddGuardian(units[0]);
    player->AddGuardian(units[1]);
    EXPECT_EQ(player->guardians.size(), 2u);
    EXPECT_FLOAT_EQ(player->guardianRadarMult, 1.5f);
    EXPECT_FLOAT_EQ(player->energyUseMult, 0.5f);
    EXPECT_EQ(player->credits, 0);

    player->AddGuardian(units[2]);
    ASSERT_EQ(player->guardians.size(), 2u);
    EXPECT_EQ(player->guardians.front(), units[1]) << "the oldest left, not the new one";
    EXPECT_EQ(player->guardians.back(), units[2]);
    EXPECT_TRUE(units[0]->IsDead());
    EXPECT_FALSE(units[2]->IsDead());
    EXPECT_EQ(player->credits, 100) << "the oldest one's banked credits";
    // One radar guardian left as another joined, so the factor is 1.5 again and not 1.5 times 1.5.
    EXPECT_FLOAT_EQ(player->guardianRadarMult, 1.5f);
    EXPECT_FLOAT_EQ(player->energyUseMult, 0.5f);

    player->AddGuardian(nullptr);
    EXPECT_EQ(player->guardians.size(), 2u);
    // Emptied first, so the list holds no pointer to the two units destroyed next. The third was
    // already destroyed when it was pushed out.
    player->guardians.clear();
    units[1]->Destroy();
    units[2]->Destroy();
}

TEST_F(TitanCommand, OutpostsAreCollectedByTeamInListOrder) {
    CTestOutpost first(0), enemy(1), neutral(-1), second(0);
    std::vector<COutpost*> own{&second};   // appended to what is there
    player->CollectOwnOutposts(own);
    // The second outpost appears twice: the collector adds to the list without clearing it or
    // looking for duplicates.
    EXPECT_EQ(own, (std::vector<COutpost*>{&second, &first, &second}));
    std::vector<COutpost*> enemies;
    player->CollectEnemyOutposts(enemies);
    // Whatever is not held by the player's side counts here, so the neutral outpost is collected
    // along with the enemy's.
    EXPECT_EQ(enemies, (std::vector<COutpost*>{&enemy, &neutral}));
}

TEST_F(TitanCommand, AComputerPlayersArmySlotsComeFromItsArmyList) {
    test_units::loadCatalogueText(test_units::typeBlock("Tank", 1) + test_units::typeBlock("Jeep", 1));
    player->index = 3;
    player->aiSettings = new CVarnAIInfo();   // the player owns it
    player->aiSettings->aiArmy = {"Jeep", "Zeppelin", "Tank"};
    // An old value in a slot beyond the list of three, which must be overwritten with an empty
    // name and not left standing.
    symSet("AS3P3", "old");
    player->PublishArmySlotSymbols();
    // A name missing from the catalogue is still published, but its type is -1. Slots past the end
    // of the list get an empty name and -1.
    const struct {
        int         slot;
        const char* name;
        int         type;
    } slots[] = {{0, "Jeep", unitTypeIdByName("Jeep")}, {1, "Zeppelin", -1}, {2, "Tank", unitTypeIdByName("Tank")},
                 {3, "", -1}, {7, "", -1}};
    for (const auto& s : slots) {
        const std::string symbol = "AS" + std::to_string(s.slot) + "P3";
        EXPECT_STREQ(symGetPtr(symbol.c_str()), s.name) << symbol;
        EXPECT_EQ(player->armySlotTypes[s.slot], s.type) << symbol;
    }
    // Without this the loop could pass on two equal failures, with the lookup giving -1 for Jeep
    // on both sides of the comparison.
    EXPECT_GE(player->armySlotTypes[0], 0);
    // Back to the index the fixture set the player up with, before TearDown runs.
    player->index = 0;
    unitTypeTableResetForTest();
}

}  // namespace
