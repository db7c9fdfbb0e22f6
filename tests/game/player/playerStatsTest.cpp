// Awarding stats to a player: the match and pre-game gates, the level-up
// refill, losses by category and army slot, the fractional counters, the
// team and match-wide awards, the per-level values and the after-match
// damage rule, and the kill streak's followers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerHudServices.h"
#include "game/player/playerMatch.h"
#include "game/player/playerRecord.h"
#include "game/units/unitTypeInfo.h"
#include "TavoEngine/files/tavoFile.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// Each test starts with three fresh players: slots 0 and 1 are team mates, slot 2 is alone on team
// 1. The match is running and the pre-game is over, so a test that needs another phase sets inGame
// or preGameSeconds itself. SetUp and TearDown do not touch stepCounter, the unit type table or
// the mounted packs, so a test that changes those puts them back at its own end.
class PlayerStats : public testing::Test {
protected:
    void SetUp() override {
        // The resets come before the players are made, so that globals left by an earlier test
        // cannot reach the new records.
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        resetMatchEconomy();
        setDoubleRewards(false);
        setLevelExpReqMult(1.0f);
        setNetLocalPlayerIndex(0);
        inGame = true;
        preGameSeconds = 0.0f;
        for (int i = 0; i < 3; ++i) {
            CPlayer* player = createPlayer();
            player->team = i == 2 ? 1 : 0;
            // The masks follow the slots: 3 has bits 0 and 1 set for the two team mates, 4 has bit
            // 2 set for the third player.
            player->allianceMask = i == 2 ? 4u : 3u;
            player->exists = true;
            player->record.Start(i, 1, player, 0.0f);
        }
    }
    void TearDown() override {
        // The crafts go first, while the players they were constructed with still exist.
        crafts.clear();
        destroyAllPlayers();
        matchStateReset();
        resetMatchEconomy();
        inGame = false;
        preGameSeconds = 0.0f;
    }
    // The fixture owns the craft and the player only gets a raw pointer to it. The vector holds
    // unique_ptrs, so the returned pointer stays good when a later call makes the vector grow.
    CVarnTitan* giveCraft(int slot, const Vec3& at) {
        crafts.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        crafts.back()->SetPosition(at);
        playerAt(slot)->craft = crafts.back().get();
        return crafts.back().get();
    }
    CPlayer& p(int slot) { return *playerAt(slot); }
    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

TEST_F(PlayerStats, MatchAndPreGameGates) {
    struct Case {
        const char* what;
        bool        running;
        float       preGame;
        int         id;
        // True when the counter of this id must stand at 1 after a single award.
        bool        counted;
    };
    const Case cases[] = {
        {"a kill in the match", true, 0.0f, 1, true},
        {"nothing while no match runs", false, 0.0f, kStatBuiltTanks, false},
        {"building a tank in the pre-game", true, 3.0f, kStatBuiltTanks, true},
        {"a turret in the pre-game", true, 3.0f, kStatBuiltTurrets, true},
        {"a booster in the pre-game", true, 3.0f, kStatBuiltBoosters, true},
        {"a transform in the pre-game", true, 3.0f, kStatTForm, true},
        {"a kill in the pre-game", true, 3.0f, 1, false},
        {"an id beyond the counters", true, 0.0f, 300, false},
        {"a negative id", true, 0.0f, -5, false},
    };
    for (const Case& c : cases) {
        inGame = c.running;
        preGameSeconds = c.preGame;
        // Starting the record again clears its counters. Id 1 is awarded in two rows and
        // kStatBuiltTanks in two, so without this an earlier row's count would show up in a later
        // one.
        p(1).record.Start(1, 1, &p(1), 0.0f);
        p(1).AwardStat(c.id, {0.0f, 0.0f, 0.0f});
        // Ids 300 and -5 have no counter to read, so they give 0 here and their rows only show
        // that AwardStat returns normally.
        const int counted = c.id >= 0 && c.id < kStatCount ? p(1).record.counters[c.id] : 0;
        EXPECT_EQ(counted, c.counted ? 1 : 0) << c.what;
    }
}

TEST_F(PlayerStats, AddStatCountOnlyInTheMatchProper) {
    p(0).AddStatCount(kStatBuiltTanks, 3);
    EXPECT_EQ(p(0).record.counters[kStatBuiltTanks], 3);
    preGameSeconds = 1.0f;
    // AwardStat lets this same stat through in the pre-game, but AddStatCount does not: the
    // counter stays at 3 instead of reaching 6.
    p(0).AddStatCount(kStatBuiltTanks, 3);
    EXPECT_EQ(p(0).record.counters[kStatBuiltTanks], 3);
}

TEST_F(PlayerStats, ALevelGainRefillsAndCounts) {
    giveCraft(0, {1.0f, 2.0f, 3.0f});
    // The last argument is experience. With the requirement factor at 1.0 from SetUp, 600 is
    // enough for exactly one level, from 1 to 2.
    p(0).AwardStat(kStatFamilyCraftKills + 3, {0.0f, 0.0f, 0.0f}, -1, 600);
    EXPECT_EQ(p(0).record.level, 2);
    EXPECT_EQ(p(0).record.counters[kStatQuorvelLevelUp], 1);
    // SetUp emptied the symbol table, so this symbol must have been published since then.
    EXPECT_TRUE(symExists("R0_MaxGuardians"));
    // No experience: no level.
    p(1).AwardStat(0, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(p(1).record.level, 1);
    EXPECT_EQ(p(1).record.counters[kStatQuorvelLevelUp], 0);
}

TEST_F(PlayerStats, LossesCountByCategoryAndArmySlot) {
    // An ASSERT inside a helper only leaves the helper. The wrapper stops the test as well, so the
    // rows never run on unit types that failed to load.
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(test_units::typeBlock("Tank", 1) +
                                                          test_units::typeBlock("Hawk", 9) +
                                                          test_units::typeBlock("Blank", 10)));
    struct Case {
        const char* what;
        int         type;
        int         armySlot;
        int         categoryStat;   // -1: none
        // The army slot counters lie in a row from 43: slot 0 is 43 and slot 2 is 45. Slot 9 has
        // none.
        int         slotStat;       // -1: none
    };
    const Case cases[] = {
        {"a combat unit from slot 2", test_units::typeId("Tank"), 2, 35, 45},
        {"a flier from slot 0", test_units::typeId("Hawk"), 0, -1, 43},
        {"a unit of no category", test_units::typeId("Blank"), -1, -1, -1},
        {"no type, slot 9", -1, 9, -1, -1},
    };
    for (const Case& c : cases) {
        p(0).record.Start(0, 1, &p(0), 0.0f);
        p(0).OnUnitLost({0.0f, 0.0f, 0.0f}, c.type, 0, c.armySlot);
        int total = 0;
        // The sum over all counters catches a loss that is booked in a wrong place too. The tank
        // must give 3 in total (any unit, category 35, slot 45), the flier 2 and the last two rows
        // 1 each.
        for (int id = 0; id < kStatCount; ++id) total += p(0).record.counters[id];
        EXPECT_EQ(p(0).record.counters[kStatLostAnyUnit], 1) << c.what;
        int expected = 1;
        if (c.categoryStat >= 0) {
            EXPECT_EQ(p(0).record.counters[c.categoryStat], 1) << c.what;
            ++expected;
        }
        if (c.slotStat >= 0) {
            EXPECT_EQ(p(0).record.counters[c.slotStat], 1) << c.what;
            ++expected;
        }
        EXPECT_EQ(total, expected) << c.what;
    }
    unitTypeTableResetForTest();
    unmountAllPacks();
}

// Restored hull is counted in steps of 5 and used fuel in steps of 1, with the remainder carried
// to the next call. 4.0 stays below a step; 1.5 more makes 5.5 and counts 5.
TEST_F(PlayerStats, FractionalCounters) {
    p(0).CountRestoredHull(4.0f);
    EXPECT_EQ(p(0).record.counters[kStatVarnHPRestore], 0);
    p(0).CountRestoredHull(1.5f);
    EXPECT_EQ(p(0).record.counters[kStatVarnHPRestore], 5);
    // 20 more would fill several steps, but a call adds at most one, so the counter goes from 5 to
    // 10.
    p(0).CountRestoredHull(20.0f);
    EXPECT_EQ(p(0).record.counters[kStatVarnHPRestore], 10) << "one step a call";
    p(0).CountUsedFuel(0.6f);
    // 0.6 and 0.6 make 1.2, which passes one whole unit only on the second call.
    p(0).CountUsedFuel(0.6f);
    EXPECT_EQ(p(0).record.counters[kStatVarnFuelUsed], 1);
    preGameSeconds = 1.0f;
    p(0).CountRestoredFuel(2.0f);
    EXPECT_EQ(p(0).record.counters[kStatVarnFuelRestore], 0) << "not in the pre-game";
}

TEST_F(PlayerStats, TeamAndMatchWideAwards) {
    // Slot 1 gets no craft on purpose: it is the team mate that both awards must pass over, while
    // slot 2 has a craft but is on the other team.
    giveCraft(0, {0.0f, 0.0f, 0.0f});
    giveCraft(2, {0.0f, 0.0f, 0.0f});
    p(0).AwardTeamStat(kStatFamilyCraftKills, 0);
    EXPECT_EQ(p(0).record.counters[kStatFamilyCraftKills], 1);
    EXPECT_EQ(p(1).record.counters[kStatFamilyCraftKills], 0) << "no craft";
    EXPECT_EQ(p(2).record.counters[kStatFamilyCraftKills], 0) << "another team";
    allXPEvent(250);
    EXPECT_EQ(p(0).record.counters[kStatXPAward], 1);
    // The 30 comes from the team award above, so slot 2, which missed that one, has only the 250.
    EXPECT_EQ(p(0).record.experience, 30 + 250);
    EXPECT_EQ(p(2).record.experience, 250);
    EXPECT_EQ(p(1).record.counters[kStatXPAward], 0);
}

TEST_F(PlayerStats, PerLevelValuesAndTheAfterMatchRule) {
    p(0).def.LvlDamageMult = {1.0f, 1.5f, 2.0f};
    p(0).def.LvlDamageMultSpecial = {3.0f};
    p(0).def.FuelCapacity = 100.0f;
    p(0).def.LvlFuelMult = {1.0f, 1.1f};
    p(0).def.HullMaxStrength = 200.0f;
    p(0).def.LvlHullStrengthMult = {1.0f, 2.0f};
    p(0).totalStats.damageBonus = 1.0f;
    // Level 9 lies beyond every table set here, and each lookup then takes the table's last entry:
    // 10 * 2.0 = 20 for normal damage, 10 * 3.0 = 30 for special damage, 100 * 1.1 for fuel and
    // 200 * 2.0 = 400 for the hull.
    p(0).record.level = 9;
    EXPECT_EQ(p(0).ScaleDamage(10.0f, false), 20.0f) << "a three-entry table at level 9";
    EXPECT_EQ(p(0).ScaleDamage(10.0f, true), 30.0f);
    EXPECT_EQ(p(0).MaxFuel(), 100.0f * 1.1f);
    EXPECT_EQ(p(0).MaxHull(), 400.0f);
    inGame = false;
    matchEconomy().winningTeam = 0;
    // The winning team's damage is multiplied by ten once the match is over: 20 becomes 200.
    EXPECT_EQ(p(0).ScaleDamage(10.0f, false), 200.0f) << "the winner after the match";
    p(2).def.LvlDamageMult = {1.0f};
    p(2).totalStats.damageBonus = 1.0f;
    EXPECT_EQ(p(2).ScaleDamage(10.0f, false), 0.0f) << "the loser after the match";
    float damage = 5.0f;
    // The second argument is a team, not a slot: team 1 lost, while the player in slot 1 belongs
    // to team 0, which won.
    scaleDamageAfterMatch(damage, 1);
    EXPECT_EQ(damage, 0.0f);
    inGame = true;
    damage = 5.0f;
    scaleDamageAfterMatch(damage, 1);
    EXPECT_EQ(damage, 5.0f) << "while the match runs";
}

TEST_F(PlayerStats, CraftKillsFeedTheStreakAndTheFollowers) {
    p(0).followers.push_back(std::make_unique<CFollower>(0));
    CFollower& pet = *p(0).followers.back();
    // count is the upper limit for shown. Two kills from 1 would give 3, so the second must stop
    // at 2.
    pet.boneScoreTracker.count = 2;
    pet.boneScoreTracker.shown = 1;
    stepCounter = 500;
    p(0).OnCraftKill();
    p(0).OnCraftKill();
    EXPECT_EQ(p(0).killStreak.lifeKills, 2);
    EXPECT_EQ(pet.boneScoreTracker.shown, 2) << "up to the follower's maximum";
    // Losing the craft clears both streak counts at once but takes only one step off the
    // follower's display.
    p(0).OnCraftLost();
    EXPECT_EQ(p(0).killStreak.lifeKills, 0);
    EXPECT_EQ(p(0).killStreak.multiKills, 0);
    EXPECT_EQ(pet.boneScoreTracker.shown, 1);
    pet.boneScoreTracker.shown = 0;
    p(0).OnCraftLost();
    EXPECT_EQ(pet.boneScoreTracker.shown, 0) << "not below 0";
    // The fixture does not reset the step counter, so it is put back for the tests that follow.
    stepCounter = 0;
}

TEST_F(PlayerStats, AbilityLevellingNeedsAGuardianForTheGuardianSlot) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(test_units::typeBlock("Tank", 1) +
                                                          test_units::typeBlock("Warden", 8)));
    CPlayer& player = p(0);
    player.def.AbilityGuardianUpgradeSlot = 4;
    for (int slot = 0; slot < AbilityState::kAbilities; ++slot) player.abilities.maxLevel[slot] = 3;
    player.abilities.level[1] = 3;
    player.armySlotTypes[0] = test_units::typeId("Tank");
    EXPECT_FALSE(player.HasGuardianInArmy());
    EXPECT_TRUE(player.CanLevelAbility(0));
    EXPECT_FALSE(player.CanLevelAbility(1)) << "at its maximum";
    EXPECT_FALSE(player.CanLevelAbility(4)) << "no guardian in the army";
    EXPECT_FALSE(player.CanLevelAbility(5));
    // The guardian goes into slot 7, away from the tank in slot 0, so the search has to look past
    // the first army slot.
    player.armySlotTypes[7] = test_units::typeId("Warden");
    EXPECT_TRUE(player.HasGuardianInArmy());
    EXPECT_TRUE(player.CanLevelAbility(4));
    unitTypeTableResetForTest();
    unmountAllPacks();
}

TEST_F(PlayerStats, RespawnHudAndCarryNotice) {
    CVarnTitan* craft = giveCraft(1, {0.0f, 0.0f, 0.0f});
    CPlayer& player = p(1);
    watchedPlayer = 1;
    player.respawnStartTick = 100;
    player.respawnEndTick = 400;
    player.respawnSeconds = 5.0f;
    player.def.HullMaxStrength = 200.0f;
    player.def.LvlHullStrengthMult = {1.0f};
    // Tick 250 is halfway from 100 to 400, so each value is at its half: 120 of the bar's 240, 2.5
    // of 5 seconds and 100 of 200 hull points, padded to five characters.
    stepCounter = 250;
    player.PublishRespawnHud(craft, true);
    EXPECT_EQ(symGetInt("MyRespawnBarDX"), 120);
    EXPECT_STREQ(symGetPtr("MyRespawnTimer"), "2.5");
    EXPECT_STREQ(symGetPtr("MyRespawnHPC"), "  100");
    // With false each call moves the end one tick on, from 400 to 401, which cancels the tick that
    // passes meanwhile.
    player.PublishRespawnHud(craft, false);
    EXPECT_EQ(player.respawnEndTick, 401u) << "the countdown stands still";
    // Tick 500 is past the end at 401, and the bar stops at its full 240.
    stepCounter = 500;
    player.PublishRespawnHud(craft, true);
    EXPECT_EQ(symGetInt("MyRespawnBarDX"), 240);
    stepCounter = 0;

    setNetLocalPlayerIndex(1);
    consoleCancelAll();
    player.UnitCarryNotice(1.0f / 60.0f);
    EXPECT_EQ(consolePendingLiveCount(), 0) << "carrying nothing";
    // Either a reserved pickup or a carried load counts as carrying; the two halves of this check
    // use one each.
    craft->reservedPickups = 1;
    player.UnitCarryNotice(1.0f / 60.0f);
    player.UnitCarryNotice(1.0f / 60.0f);
    EXPECT_EQ(consolePendingLiveCount(), 1) << "once while it carries";
    craft->reservedPickups = 0;
    // A call with nothing carried arms the notice again. The first command is still pending, so
    // the next one brings the count to 2.
    player.UnitCarryNotice(1.0f / 60.0f);
    craft->carriedLoad = 2.0f;
    player.UnitCarryNotice(1.0f / 60.0f);
    EXPECT_EQ(consolePendingLiveCount(), 2) << "again after it carried nothing";
    consoleCancelAll();
    setNetLocalPlayerIndex(0);
}

TEST_F(PlayerStats, OneDesyncNoticePerMatch) {
    inGame = false;
    consoleCancelAll();
    setMatchActive(true, true);
    announceDesync(10);
    announceDesync(11);
    EXPECT_EQ(consolePendingLiveCount(), 1);
    // Ending and restarting the match is what allows a second notice. Nothing runs the pending
    // commands in between, so the first match's notice is still in the count of 2.
    setMatchActive(false, false);
    setMatchActive(true, true);
    announceDesync(12);
    EXPECT_EQ(consolePendingLiveCount(), 2);
    setMatchActive(false, false);
    consoleCancelAll();
}

}  // namespace
