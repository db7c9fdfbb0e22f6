// The player's match record: counter names, counting, experience, levels,
// level tables, symbols and the JSON form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/playerRecord.h"

namespace {

// Drives CPlayerRecord without a match or a player object and reads the outcome back from its
// fields, the published "R2_..." symbols and the JSON text. A test starts a record, feeds it
// events through CountStat or CountStatN, and checks the returned flag bits along with the sums
// those events changed. The level requirement multiplier, the doubled rewards, the local slot and
// the symbol table are global, so they are put back before and after each test. They must be set
// before the call that reads them, such as the multiplier before Start.
class PlayerRecordTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        symTableReset();
        setLevelExpReqMult(1.0f);
        setDoubleRewards(false);
        setNetLocalPlayerIndex(0);
    }

    // A record started for slot 2 at the given level, without multipliers.
    static CPlayerRecord started(int level = 1, float bonusPercent = 0.0f) {
        // The null group stands for no player multipliers, and the level arguments let a test
        // begin at a chosen threshold. Slot 2 is why the symbols checked in these tests begin with
        // "R2_".
        CPlayerRecord r;
        r.Start(2, level, nullptr, bonusPercent);
        return r;
    }
};

TEST_F(PlayerRecordTest, CounterNamesBothWays) {
    struct Case { int id; const char* name; };
    const Case cases[] = {
        {0, "VarnDestroyedAnyUnit"}, {13, "TeamDestroyedEnemyBase"}, {33, "LostAnyUnit"},
        {43, "LostUnit0"},           {60, "BuildGuardian"},          {131, "QuorvelLevelUp"},
        {141, "MMWon"},              {183, "max_PLvl"},              {262, "max_ChalStars"},
        {281, "XPAward"},            {282, "XPMaker"},
    };
    // The lookup by name ignores case, so "mmwon" finds 141, but it wants the whole name: "Lost"
    // and "MMWonX" find nothing, and neither does a name that still carries the symbol prefix
    // "R2_C_". An id out of range gives a null name, while an unknown, empty or null name gives
    // -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(statCounterName(c.id), c.name);
        EXPECT_EQ(statCounterByName(c.name), c.id);
    }
    EXPECT_EQ(statCounterByName("mmwon"), 141);
    EXPECT_EQ(statCounterByName("XPMAKER"), 282);
    for (int id : {-1, 283, 284, -1000})
        EXPECT_EQ(statCounterName(id), nullptr) << id;
    for (const char* name : {"", "MMWonX", "Lost", "R2_C_MMWon"})
        EXPECT_EQ(statCounterByName(name), -1) << name;
    EXPECT_EQ(statCounterByName(nullptr), -1);
    // Every id has its own name.
    for (int id = 0; id < kStatCount; ++id) {
        // ASSERT rather than EXPECT, because the next line hands the name on. The round trip
        // through both lookups would fail if two ids shared a name, since the search could return
        // just one of them.
        ASSERT_NE(statCounterName(id), nullptr) << id;
        EXPECT_EQ(statCounterByName(statCounterName(id)), id);
    }
}

TEST_F(PlayerRecordTest, EmptyAndStartedRecords) {
    // Init puts a used record back to its unstarted form, which belongs to no slot (-1) yet
    // already has level 1 and a neutral bonus factor of 1.
    CPlayerRecord empty;
    empty.counters[5] = 9;
    empty.level       = 7;
    empty.Init();
    EXPECT_EQ(empty.playerIndex, -1);
    EXPECT_EQ(empty.counters[5], 0);
    EXPECT_EQ(empty.level, 1);
    EXPECT_EQ(empty.expBonusMult, 1.0f);

    // The start level is clamped to 1..15 and the experience is set to that level's threshold. The
    // values fit 150 * level * level times the multiplier, with level 1 at 0: level 3 at
    // multiplier 2 needs 1350 * 2 = 2700, and level 15 needs 33750.
    struct Case { const char* name; float mult; int startLevel; int level; int experience; };
    const Case cases[] = {
        {"level 1", 1.0f, 1, 1, 0},
        {"level 3 with mult 2", 2.0f, 3, 3, 2700},
        {"level 2 with mult 1.5", 1.5f, 2, 2, 900},
        {"top level", 1.0f, 15, 15, 33750},
        {"level 0 starts at 1", 1.0f, 0, 1, 0},
        {"level 40 starts at 15", 1.0f, 40, 15, 33750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLevelExpReqMult(c.mult);
        CPlayerRecord r;
        // Leftovers from an earlier use, which Start has to clear. The 25 percent bonus passed to
        // it becomes the factor 1.25 and leaves the starting experience alone.
        r.counters[3] = 4;
        r.score       = 12;
        r.Start(1, c.startLevel, nullptr, 25.0f);
        EXPECT_EQ(r.playerIndex, 1);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.experience, c.experience);
        EXPECT_EQ(r.experienceF, static_cast<float>(c.experience));
        EXPECT_EQ(r.expBonusMult, 1.25f);
        EXPECT_EQ(r.counters[3], 0);
        EXPECT_EQ(r.score, 0);
        EXPECT_EQ(r.levelProgress, 0.0f);
    }
}

TEST_F(PlayerRecordTest, AtMostOneLevelPerEvent) {
    CPlayerRecord r = started();
    // Only the float sum is raised, which shows that levels are decided by it. The 2000 points
    // bring it to 2590, past the thresholds of levels 2, 3 and 4 (600, 1350, 2400), yet one event
    // lifts the level by one.
    r.experienceF = 590.0f;
    EXPECT_EQ(r.CountStat(kStatXPAward, 0, 2000), kStatFlagExpGiven | kStatFlagLevelGained);
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(r.experienceF, 2590.0f);
    // Events without experience never change the level.
    EXPECT_EQ(r.CountStat(24 /* VarnAirShotFired */), 0);
    EXPECT_EQ(r.counters[24], 1);
    // This event changes the score alone, so the pending levels stay pending: the level check runs
    // only when experience is given.
    EXPECT_EQ(r.CountStat(kStatLostAnyUnit), kStatFlagScoreGiven);
    EXPECT_EQ(r.level, 2);
    // Each experience event catches up one level more.
    EXPECT_EQ(r.CountStat(kStatXPAward, 0, 1), kStatFlagExpGiven | kStatFlagLevelGained);
    EXPECT_EQ(r.level, 3);
    EXPECT_EQ(r.CountStat(kStatXPAward, 0, 1), kStatFlagExpGiven | kStatFlagLevelGained);
    EXPECT_EQ(r.level, 4);
    // 2592 lies between level 4 (2400) and 5 (3750).
    EXPECT_EQ(r.CountStat(kStatXPAward, 0, 1), kStatFlagExpGiven);
    EXPECT_EQ(r.level, 4);
    // Progress is the share of the way from the current level's threshold to the next one, here
    // 193 of 1350 points.
    EXPECT_FLOAT_EQ(r.levelProgress, (2593.0f - 2400.0f) / (3750.0f - 2400.0f));
}

TEST_F(PlayerRecordTest, ExperienceScoreAndMultipliers) {
    struct Case {
        const char* name;
        float xpMult, bonusPercent, reqMult;
        bool  doubled;
        int   id, score, xp;
        int   flags, experience;
        float experienceF;
        int   totalScore, level;
    };
    // A score or xp of -1 asks for the counter's own values, which are 50 and 100 for id 10. The
    // flags add up from 1 for a level gained, 2 for experience and 4 for score, so 6 means
    // experience and score. The group's xpMult goes into the float sum only (100 becomes 150),
    // while the bonus is stored in neither sum and just weighs in the level check: 400 * 1.5
    // reaches 600, 399 * 1.5 = 598.5 does not.
    const Case cases[] = {
        {"defaults of an enemy craft kill", 1, 0, 1, false, 10, -1, -1, 6, 100, 100, 50, 1},
        {"double rewards double experience only", 1, 0, 1, true, 10, -1, -1, 6, 200, 200, 50, 1},
        {"double rewards given values", 1, 0, 1, true, kStatXPAward, 3, 7, 6, 14, 14, 3, 1},
        {"xpMult scales the float sum", 1.5f, 0, 1, false, kStatXPAward, 0, 100, 2, 100, 150, 0, 1},
        {"bonus decides the level", 1, 50, 1, false, kStatXPAward, 0, 400, 3, 400, 400, 0, 2},
        {"bonus just short", 1, 50, 1, false, kStatXPAward, 0, 399, 2, 399, 399, 0, 1},
        {"threshold multiplier", 1, 0, 2, false, kStatXPAward, 0, 1199, 2, 1199, 1199, 0, 1},
        {"threshold multiplier reached", 1, 0, 2, false, kStatXPAward, 0, 1200, 3, 1200, 1200, 0, 2},
        {"negative score lowers it", 1, 0, 1, false, 73 /* LostVarn */, -1, -1, 4, 0, 0, -10, 1},
        {"score only", 1, 0, 1, false, kStatVarnDestroyedAnyUnit, -1, -1, 4, 0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLevelExpReqMult(c.reqMult);
        setDoubleRewards(c.doubled);
        // The record is started with a pointer to this group, so the group is declared in the same
        // scope and lives as long as the record does.
        SPlayerMultipliers group;
        group.xpMult = c.xpMult;
        CPlayerRecord r;
        r.Start(0, 1, &group, c.bonusPercent);
        EXPECT_EQ(r.CountStat(c.id, c.score, c.xp), c.flags);
        EXPECT_EQ(r.counters[c.id], 1);
        EXPECT_EQ(r.experience, c.experience);
        EXPECT_EQ(r.experienceF, c.experienceF);
        EXPECT_EQ(r.score, c.totalScore);
        EXPECT_EQ(r.level, c.level);
    }
}

TEST_F(PlayerRecordTest, ShownExperience) {
    CPlayerRecord r = started(1, 25.0f);
    // The second argument is the experience here, whereas in CountStat it is the score. The shown
    // value includes the bonus that the stored sums leave out: 100 * 1.25 = 125, and 250 with
    // doubled rewards. An id without a counter shows 0.
    EXPECT_EQ(r.ExpForDisplay(10), 125.0f);
    EXPECT_EQ(r.ExpForDisplay(kStatXPAward, 50), 62.5f);
    setDoubleRewards(true);
    EXPECT_EQ(r.ExpForDisplay(10), 250.0f);
    EXPECT_EQ(r.ExpForDisplay(-1), 0.0f);
}

TEST_F(PlayerRecordTest, CountingSeveralAtOnce) {
    CPlayerRecord r = started();
    // The default experience of 10 is given once per count, so three kills make 30. A count of
    // zero or below is refused as a whole and returns no flags.
    EXPECT_EQ(r.CountStatN(1 /* VarnDestroyedInfantry */, 3), kStatFlagExpGiven);
    EXPECT_EQ(r.counters[1], 3);
    EXPECT_EQ(r.experience, 30);
    EXPECT_EQ(symGetInt("R2_C_VarnDestroyedInfantry"), 3);
    EXPECT_EQ(r.CountStatN(1, 0), 0);
    EXPECT_EQ(r.CountStatN(1, -4), 0);
    EXPECT_EQ(r.counters[1], 3);
    EXPECT_EQ(r.experience, 30);
}

TEST_F(PlayerRecordTest, IdsOutsideTheCountersCountNothing) {
    CPlayerRecord r = started();
    // A full copy is kept so that the JSON of both records can be compared at the end. That covers
    // every counter, and would show a stray id that had landed on one.
    const CPlayerRecord before = r;
    for (int id : {-1, kStatNone, 284, -2, 100000, -100000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(r.CountStat(id, 5, 5000), 0);
        EXPECT_EQ(r.CountStatN(id, 3, 5, 5000), 0);
    }
    EXPECT_EQ(r.experience, before.experience);
    EXPECT_EQ(r.score, before.score);
    EXPECT_EQ(r.level, 1);
    std::string json, expected;
    r.ToJson(json);
    before.ToJson(expected);
    EXPECT_EQ(json, expected);
}

TEST_F(PlayerRecordTest, UnitCategoryStats) {
    struct Case { EStatCategoryFamily family; int category; int id; };
    // A family is a run of nine counters for categories 0 to 8, and the id is the first counter
    // plus the category. Category 9 has no counter: for losses the sum would be 34 + 9 = 43, which
    // is "LostUnit0", an army slot counter. Hence -1 instead of a plain addition.
    const Case cases[] = {
        {kStatFamilyCraftKills, 0, 1},  {kStatFamilyCraftKills, 8, 9},
        {kStatFamilyUnitKills, 0, 15},  {kStatFamilyUnitKills, 8, 23},
        {kStatFamilyLosses, 0, 34},     {kStatFamilyLosses, 8, 42},
        {kStatFamilyBuilds, 0, 52},     {kStatFamilyBuilds, 8, 60},
        {kStatFamilyCraftKills, 9, -1}, {kStatFamilyUnitKills, 10, -1},
        {kStatFamilyLosses, 9, -1},     {kStatFamilyLosses, 10, -1},
        {kStatFamilyLosses, -1, -1},    {kStatFamilyBuilds, 9, -1},
        {kStatFamilyBuilds, 11, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statForUnitCategory(c.family, c.category), c.id) << c.family << " " << c.category;
    EXPECT_STREQ(statCounterName(statForUnitCategory(kStatFamilyLosses, 8)), "LostGuardian");
    EXPECT_STREQ(statCounterName(statForUnitCategory(kStatFamilyBuilds, 8)), "BuildGuardian");

    // A lost Flier counts no category stat, so army slots 0 and 1 stay as they were.
    CPlayerRecord r = started();
    EXPECT_EQ(r.CountStat(statForUnitCategory(kStatFamilyLosses, 9)), 0);
    EXPECT_EQ(r.CountStat(statForUnitCategory(kStatFamilyLosses, 10)), 0);
    EXPECT_EQ(r.counters[kStatLostUnit0], 0);
    EXPECT_EQ(r.counters[kStatLostUnit0 + 1], 0);
}

TEST_F(PlayerRecordTest, LevelProgress) {
    CPlayerRecord r = started();
    r.CountStat(kStatXPAward, 0, 300);
    // Level 1 begins at 0 and level 2 at 600, so 300 points are half the way.
    EXPECT_EQ(r.levelProgress, 0.5f);

    CPlayerRecord top = started(15);
    // There is no level above 15, so even a large award gives experience without a level, and the
    // progress stays full.
    EXPECT_EQ(top.CountStat(kStatXPAward, 0, 100000), kStatFlagExpGiven);
    EXPECT_EQ(top.level, 15);
    EXPECT_EQ(top.levelProgress, 1.0f);

    // Thresholds that do not rise give a finite progress.
    setLevelExpReqMult(0.0f);
    // With a multiplier of 0 the thresholds of neighbouring levels are equal, and the progress
    // formula would divide by zero. It is reported as 1 instead, and the one-level-per-event rule
    // still holds.
    CPlayerRecord flat = started();
    EXPECT_EQ(flat.CountStat(kStatXPAward, 0, 10), kStatFlagExpGiven | kStatFlagLevelGained);
    EXPECT_EQ(flat.level, 2);
    EXPECT_EQ(flat.levelProgress, 1.0f);
}

TEST_F(PlayerRecordTest, LevelTables) {
    const std::vector<float>   floats = {1.0f, 1.5f, 2.25f};
    const std::vector<int32_t> ints   = {2, 3, 5};
    struct Case { int level; float value; int32_t intValue; };
    // The table entry is at level - 1, and a level past the end takes the last entry, so levels 9
    // and 15 both read the third one.
    const Case cases[] = {{1, 1.0f, 2}, {2, 1.5f, 3}, {3, 2.25f, 5}, {9, 2.25f, 5}, {15, 2.25f, 5}};
    for (const Case& c : cases) {
        CPlayerRecord r = started(c.level);
        EXPECT_EQ(r.LevelValue(floats), c.value) << c.level;
        EXPECT_EQ(r.LevelValueInt(ints), c.intValue) << c.level;
    }
}

TEST_F(PlayerRecordTest, Symbols) {
    // The local slot is chosen before Start, because Start publishes the level and writes
    // "Local_Level" only for the local player's slot.
    setNetLocalPlayerIndex(2);
    CPlayerRecord r = started(3);
    EXPECT_EQ(symGetInt("R2_Exp"), 1350);
    EXPECT_EQ(symGetInt("R2_Level"), 3);
    EXPECT_EQ(symGetInt("Local_Level"), 3);
    EXPECT_EQ(symGetPtr("R2_Score") != nullptr, true);
    // Start publishes every counter looked at here as "0" before anything is counted. Comparing
    // the text tells a published zero from a symbol that does not exist.
    EXPECT_STREQ(symGetPtr("R2_C_MMWon"), "0");
    EXPECT_STREQ(symGetPtr("R2_C_XPMaker"), "0");
    r.CountStat(kStatLostAnyUnit);
    EXPECT_EQ(symGetInt("R2_C_LostAnyUnit"), 1);
    EXPECT_EQ(symGetInt("R2_Score"), -5);

    // Another slot's level is not the local one.
    CPlayerRecord other;
    other.Start(4, 6, nullptr, 0.0f);
    EXPECT_EQ(symGetInt("R4_Level"), 6);
    EXPECT_EQ(symGetInt("Local_Level"), 3);
}

TEST_F(PlayerRecordTest, JsonHoldsEveryCounterInOrder) {
    CPlayerRecord r = started();
    r.CountStatN(kStatMatchmakingWins, 12);
    r.CountStat(kStatXPMaker);
    // Written directly to get a negative value into the output, since counting only raises a
    // counter.
    r.counters[kStatLostAnyUnit] = -3;
    std::string json;
    r.ToJson(json);
    ASSERT_GE(json.size(), 2u);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(json.find_first_of(" \t\r\n"), std::string::npos);

    std::vector<std::string> members;
    size_t start = 1;
    // Splitting at commas works because neither the names nor the integer values contain one. The
    // last member has no comma behind it, so it is cut off after the loop, without the closing
    // brace.
    for (size_t comma; (comma = json.find(',', start)) != std::string::npos; start = comma + 1)
        members.push_back(json.substr(start, comma - start));
    members.push_back(json.substr(start, json.size() - 1 - start));
    // The size must be right before the loop below indexes members by counter id.
    ASSERT_EQ(members.size(), static_cast<size_t>(kStatCount));
    for (int id = 0; id < kStatCount; ++id) {
        std::string value = std::to_string(r.counters[id]);
        EXPECT_EQ(members[id], "\"" + std::string(statCounterName(id)) + "\":" + value);
    }
    EXPECT_EQ(members[kStatMatchmakingWins], "\"MMWon\":12");
    EXPECT_EQ(members[kStatLostAnyUnit], "\"LostAnyUnit\":-3");
    EXPECT_EQ(members[kStatXPMaker], "\"XPMaker\":1");
}

}  // namespace
