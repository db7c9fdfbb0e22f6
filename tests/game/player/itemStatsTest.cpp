// Item stat blocks: reading an item's keys, and summing a player's items
// into effective values.

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "game/player/itemStats.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"

namespace {

using Keys = std::initializer_list<std::pair<const char*, const char*>>;

// An unlock record with the given properties, keyed the way the catalogue
// keys them (the key text as written, in any case). Records live until the
// end of the test program.
const CUnlockInfo* record(Keys keys, const char* name = "Item") {
    // A deque never moves its elements when it grows at the end, so every pointer handed out
    // earlier stays valid. A vector here would leave the unlock pointers of older blocks dangling
    // as soon as it reallocated.
    static std::deque<CUnlockInfo> records;
    CUnlockInfo& r = records.emplace_back();
    r.SetName(name);
    // The key is hashed without regard to case but the value stays text, so turning it into a
    // float, int or bool is left to Read.
    for (const auto& k : keys)
        r.properties.emplace(nameHashNoCase(k.first), k.second);
    return &r;
}

// Goes through Read rather than setting members, so the block holds raw percentages as written and
// its unlock points at a real record. That pointer is what makes SumParts count the block as an
// item. Copies of the block share the same record.
CItemStatBlock item(Keys keys) {
    CItemStatBlock block;
    block.Read(record(keys));
    return block;
}

// Sums the blocks the way a player's items are summed, and returns a block of effective values:
// factors such as 1.25 instead of the raw 25 that the parts hold.
CItemStatBlock sum(const std::vector<CItemStatBlock>& items) {
    // The list points into the caller's vector without copying, so that vector has to stay alive
    // and unchanged until SumParts returns.
    std::vector<const CItemStatBlock*> list;
    for (const CItemStatBlock& b : items)
        list.push_back(&b);
    CItemStatBlock total;
    total.SumParts(list.data(), list.size());
    return total;
}

// Neutral depends on how a value is used: multipliers rest at 1, added amounts at 0, and the build
// queue at its starting limit of 5.
TEST(ItemStats, NoItemsGiveNeutralValues) {
    const CItemStatBlock& none = defaultItemStats();
    EXPECT_EQ(none.damageBonus, 1.0f);
    EXPECT_EQ(none.respawnTimeBonus, 1.0f);
    EXPECT_EQ(none.unitReloadMod, 1.0f);
    EXPECT_EQ(none.PowerGenBonus, 0.0f);
    EXPECT_EQ(none.kudosBonus, 0.0f);
    EXPECT_EQ(none.AbilityPointsStartBonus, 0);
    EXPECT_EQ(none.maxBuildQueue, 5);
    EXPECT_FALSE(none.buildTabFlag);
    EXPECT_EQ(none.unlock, nullptr);
    // Compares addresses, not contents: a second call has to hand back the very same object.
    EXPECT_EQ(&none, &defaultItemStats());   // built once

    // Empty blocks (no unlock) and null entries count as no item, whatever
    // values they hold.
    CItemStatBlock empty;
    // Reading a null record gives the raw form, so damageBonus is 0 percent here and not the
    // factor 1 seen in a sum. The flag stays false, while a real item lacking the key reads as
    // true.
    empty.Read(nullptr);
    EXPECT_EQ(empty.damageBonus, 0.0f);
    EXPECT_EQ(empty.maxBuildQueue, 5);
    EXPECT_FALSE(empty.buildTabFlag);
    // If this block were counted, the total would show a damageBonus of 1.5 and a build queue of
    // 1. Taking away its unlock while keeping those values proves that the pointer alone decides.
    CItemStatBlock stray = item({{"damageBonus", "50"}, {"maxBuildQueue", "1"}});
    stray.unlock = nullptr;
    CItemStatBlock total;
    total.SumParts({&empty, nullptr, &stray});
    EXPECT_EQ(total.damageBonus, 1.0f);
    EXPECT_EQ(total.maxBuildQueue, 5);
    EXPECT_EQ(total.unlock, nullptr);
}

TEST(ItemStats, ClearAndReadDefaults) {
    CItemStatBlock block = item({{"damageBonus", "7"}, {"Luck", "2"}});
    block.Clear();
    EXPECT_EQ(block.damageBonus, 0.0f);
    EXPECT_EQ(block.Luck, 0);
    // Clear leaves 3 here, while Read leaves 5 both for a null record and for an item without the
    // key. The two starting states are not interchangeable.
    EXPECT_EQ(block.maxBuildQueue, 3);
    EXPECT_FALSE(block.buildTabFlag);
    EXPECT_EQ(block.unlock, nullptr);
    EXPECT_EQ(block.UnlockName(), nullptr);

    // An item without any key: every value 0 but the two with defaults.
    const CUnlockInfo* bare = record({}, "Bare");
    // A record with no properties still counts as an item, unlike a null one: unlock is set and
    // the build tab flag takes its default of true.
    block.Read(bare);
    EXPECT_EQ(block.unlock, bare);
    EXPECT_STREQ(block.UnlockName(), "Bare");
    EXPECT_EQ(block.damageBonus, 0.0f);
    EXPECT_EQ(block.maxBuildQueue, 5);
    EXPECT_TRUE(block.buildTabFlag);

    // Reading again starts from nothing: a key the new item lacks is not kept.
    block.Read(record({{"Luck", "4"}}));
    // The second record has no Luck, so the 4 read just before has to fall back to 0 instead of
    // surviving in the reused block.
    block.Read(record({{"Style", "1"}}));
    EXPECT_EQ(block.Luck, 0);
    EXPECT_EQ(block.Style, 1);
}

TEST(ItemStats, KeysIgnoreCase) {
    // Upper, lower and mixed case spellings all have to hash to the same key as the member's own
    // spelling. The flag is given as the word false here; other tests use 0 for the same meaning.
    // 12.5 is exact in binary, so the float comparison needs no tolerance.
    const CItemStatBlock block = item({{"DAMAGEBONUS", "12.5"}, {"powergenbonus", "3"},
                                       {"MaxBuildQueue", "2"}, {"BUILDTABFLAG", "false"}});
    EXPECT_EQ(block.damageBonus, 12.5f);
    EXPECT_EQ(block.PowerGenBonus, 3.0f);
    EXPECT_EQ(block.maxBuildQueue, 2);
    EXPECT_FALSE(block.buildTabFlag);
}

// The catalogue keeps an item's properties as written; the block finds
// them whatever their case.
TEST(ItemStats, ReadFromTheUnlockCatalogue) {
    // Mounted packs and the loaded catalogue are shared by the whole program, so both are emptied
    // first. Otherwise an earlier test's content could be what gets read.
    unmountAllPacks();
    unlockCatalogueResetForTest();
    // A fatal failure inside a helper function only leaves that helper. The macro passes it on and
    // ends this test, so the catalogue is not loaded from a pack that failed to mount.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile,
        "unlockType Booster {\n"
        "\tcategory Item\n"
        "\tproperty DAMAGEBONUS 12.5\n"
        "\tproperty RespawnTimeBonus 60\n"
        "\tproperty maxbuildqueue 3\n"
        "}\n"}}));
    // Has to follow the mount, since the catalogue text is found in the mounted pack.
    loadUnlockCatalogue();
    const CUnlockInfo* booster = unlockByNameAndKind("Booster", kUnlockItem);
    // Stops here on a failed lookup. Read accepts null and would fill in defaults, which would
    // bury the real cause under several value mismatches.
    ASSERT_NE(booster, nullptr);
    CItemStatBlock block;
    block.Read(booster);
    EXPECT_EQ(block.damageBonus, 12.5f);
    EXPECT_EQ(block.respawnTimeBonus, 60.0f);
    EXPECT_EQ(block.maxBuildQueue, 3);
    // The catalogue text has no buildTabFlag property, so this is the default for a real item.
    EXPECT_TRUE(block.buildTabFlag);
    EXPECT_STREQ(block.UnlockName(), "Booster");
    // Leaves no pack or catalogue entry behind for the tests that run later in the same program.
    unmountAllPacks();
    unlockCatalogueResetForTest();
}

// Every key, read from an item that gives key n the value n + 1 and summed
// alone: each lands in its own member and is summed by its column.
TEST(ItemStats, EveryKeyReadAndSummedByItsColumn) {
    using Get = std::function<double(const CItemStatBlock&)>;
    // The getter widens each member to double, which holds every float, int and bool exactly, so
    // one loop can compare members of different types without rounding.
    struct Row { const char* key; EItemStatSum column; Get get; };
// The key text is made from the member's name itself, so the two cannot drift apart, and a renamed
// member stops compiling here until its row is changed.
#define ROW(key, column) {#key, column, [](const CItemStatBlock& b) { return static_cast<double>(b.key); }}
    // Row order is part of the test: row n is compared with itemStatKey(n), and its position sets
    // its value. A new key needs its row at the same index as in the key table. Moving
    // maxBuildQueue, now at index 28 with the value 29, also affects the expected result below.
    const Row rows[] = {
        ROW(damageBonus, kItemStatFactor),             ROW(meleeDamageBonus, kItemStatFactor),
        ROW(kudosBonus, kItemStatRaw),                 ROW(experienceBonus, kItemStatRaw),
        ROW(matchExpBonus, kItemStatRaw),              ROW(coreCarryFuelBonus, kItemStatReduction),
        ROW(energyCapacityBonus, kItemStatReduction),  ROW(damageReduceBonus, kItemStatReduction),
        ROW(airSpeedBonus, kItemStatFraction),         ROW(groundSpeedBonus, kItemStatFraction),
        ROW(transformSpeedBonus, kItemStatFactor),     ROW(CreditsBonus, kItemStatFactor),
        ROW(CreditsCapBonus, kItemStatFactor),         ROW(buildSpeedBonus, kItemStatReduction),
        ROW(respawnTimeBonus, kItemStatReduction),     ROW(rechargeRateBonus, kItemStatFactor),
        ROW(hullRepairBonus, kItemStatFactor),         ROW(missileShootDownBonus, kItemStatFactor),
        ROW(unitsDamageTakenBonus, kItemStatReduction), ROW(abductResReduction, kItemStatFraction),
        ROW(unitsFireSpeedBonus, kItemStatFactor),     ROW(unitsDamageBonus, kItemStatFactor),
        ROW(unitsRepairBonus, kItemStatFactor),        ROW(unitsCarryMassBonus, kItemStatFactor),
        ROW(armyCommandPointBonus, kItemStatRaw),      ROW(PowerGenBonus, kItemStatFraction),
        ROW(hardcore, kItemStatRaw),                   ROW(YummyCake, kItemStatRaw),
        ROW(maxBuildQueue, kItemStatSmallest),         ROW(buildTabFlag, kItemStatAny),
        ROW(ultimateLvl, kItemStatRaw),                ROW(RadarRangeBonus, kItemStatFraction),
        ROW(unitsCooldownRateBonus, kItemStatFactor),  ROW(AbilityPointsStartBonus, kItemStatRaw),
        ROW(unitLevelReqMod, kItemStatRaw),            ROW(infantrySpeedMod, kItemStatFactor),
        ROW(infantryDamageMod, kItemStatFraction),     ROW(infantryArmorMod, kItemStatFraction),
        ROW(tankSpeedMod, kItemStatFactor),            ROW(tankDamageMod, kItemStatFraction),
        ROW(tankArmorMod, kItemStatFraction),          ROW(turretRateMod, kItemStatFactor),
        ROW(turretDamageMod, kItemStatFraction),       ROW(turretArmorMod, kItemStatFraction),
        ROW(MissileSpeedMod, kItemStatFactor),         ROW(unitReloadMod, kItemStatReduction),
        ROW(unitAimTurnMod, kItemStatReduction),       ROW(padRepairBonus, kItemStatFactor),
        ROW(chargeShotDamageBonus, kItemStatFactor),   ROW(chargeShotRangeBonus, kItemStatFactor),
        ROW(abductSpeedBonus, kItemStatFactor),        ROW(HealBeamBonus, kItemStatFactor),
        ROW(respawnCostBonus, kItemStatReduction),     ROW(Style, kItemStatRaw),
        ROW(Swifter, kItemStatRaw),                    ROW(FoodPoisoning, kItemStatRaw),
        ROW(Troll, kItemStatRaw),                      ROW(HolidaySpirit, kItemStatRaw),
        ROW(Luck, kItemStatRaw),
    };
#undef ROW
    // Fatal on purpose, because the loops below index rows up to kItemStatKeyCount and a shorter
    // table would be read past its end.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), static_cast<size_t>(kItemStatKeyCount));

    // Values run from 1 to 59, all different and none 0, so a key that is not read, or that lands
    // in another numeric member, shows up as a wrong number. They also stay well below the 99
    // percent at which reductions meet their lower limit.
    CUnlockInfo all;
    for (int n = 0; n < kItemStatKeyCount; ++n) {
        EXPECT_STREQ(itemStatKey(n).name, rows[n].key) << "key " << n;
        EXPECT_EQ(itemStatKey(n).sum, rows[n].column) << rows[n].key;
        all.properties.emplace(nameHashNoCase(rows[n].key), std::to_string(n + 1));
    }
    CItemStatBlock block;
    block.Read(&all);
    const CItemStatBlock total = sum({block});
    for (int n = 0; n < kItemStatKeyCount; ++n) {
        const Row& row = rows[n];
        const double v = n + 1;
        // The block keeps the number as given, except that a flag turns any of these non-zero
        // numbers into true, which the getter reports as 1.
        EXPECT_EQ(row.get(block), row.column == kItemStatAny ? 1.0 : v) << row.key;
        double expected = v;
        // Expected values are worked out in double and narrowed to float once, so exact equality
        // holds only if SumParts rounds the same way. For example, damageBonus 1 gives 1.01,
        // coreCarryFuelBonus 6 gives 0.94 and airSpeedBonus 9 gives 0.09. Raw columns keep the
        // number itself.
        switch (row.column) {
        case kItemStatFactor:    expected = static_cast<float>(1.0 + 0.01 * v); break;
        case kItemStatReduction: expected = static_cast<float>(1.0 - 0.01 * v); break;
        case kItemStatFraction:  expected = static_cast<float>(0.01 * v); break;
        case kItemStatSmallest:  expected = 5; break;   // 29 is above the start value
        case kItemStatAny:       expected = 1; break;
        case kItemStatRaw:       break;
        }
        EXPECT_EQ(row.get(total), expected) << row.key;
    }
}

TEST(ItemStats, SummingEdgeCases) {
    // Items are held as finished blocks. Their records live in the static deque, so the unlock
    // pointers stay good while the table is copied and walked.
    struct Case {
        const char*                name;
        std::vector<CItemStatBlock> items;
        std::function<void(const CItemStatBlock&)> check;
    };
    // Percentages are added first and converted once: 60 + 50 = 110 would give 1 - 1.10 = -0.10,
    // which is raised to 0.01, and 10 + 15 gives 1.25. The queue takes the minimum of 5 and each
    // item's value, where a missing key reads as 5, so 5, 5 and 7 give 5. The flag is an OR in
    // which a missing key reads as true, so one such item turns it on. Luck at the int maximum
    // plus 5 stays at the maximum.
    const Case cases[] = {
        {"two reductions past 100 percent stop at 0.01",
         {item({{"respawnTimeBonus", "60"}}), item({{"respawnTimeBonus", "50"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.respawnTimeBonus, 0.01f); }},
        {"a reduction of exactly 99 percent",
         {item({{"buildSpeedBonus", "99"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.buildSpeedBonus, static_cast<float>(1.0 - 0.99)); }},
        {"a negative reduction raises the value",
         {item({{"respawnCostBonus", "-20"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.respawnCostBonus, 1.2f); }},
        {"factors add their percentages",
         {item({{"damageBonus", "10"}}), item({{"damageBonus", "15"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.damageBonus, 1.25f); }},
        {"a fraction is computed in double precision",
         {item({{"PowerGenBonus", "2.5"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.PowerGenBonus, 0.025f); }},
        {"raw percentages and counts stay sums",
         {item({{"kudosBonus", "5"}, {"Style", "1"}}), item({{"kudosBonus", "7.5"}, {"Style", "2"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.kudosBonus, 12.5f); EXPECT_EQ(t.Style, 3); }},
        {"the smallest build queue wins",
         {item({{"maxBuildQueue", "3"}}), item({{"maxBuildQueue", "4"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.maxBuildQueue, 3); }},
        {"an item without the key counts as 5",
         {item({{"damageBonus", "1"}}), item({{"maxBuildQueue", "7"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.maxBuildQueue, 5); }},
        {"an item without the build-tab key sets the flag",
         {item({{"buildTabFlag", "0"}}), item({})},
         [](const CItemStatBlock& t) { EXPECT_TRUE(t.buildTabFlag); }},
        {"every item turning the build tab off leaves it off",
         {item({{"buildTabFlag", "0"}}), item({{"buildTabFlag", "false"}})},
         [](const CItemStatBlock& t) { EXPECT_FALSE(t.buildTabFlag); }},
        {"int sums saturate instead of wrapping",
         {item({{"Luck", "2147483647"}, {"unitLevelReqMod", "-2147483648"}}),
          item({{"Luck", "5"}, {"unitLevelReqMod", "-1"}})},
         [](const CItemStatBlock& t) { EXPECT_EQ(t.Luck, INT_MAX); EXPECT_EQ(t.unitLevelReqMod, INT_MIN); }},
    };
    for (const Case& c : cases) {
        // The checks are lambdas that do not know their case, so the trace puts the case name into
        // any failure they report.
        SCOPED_TRACE(c.name);
        c.check(sum(c.items));
    }
}

}  // namespace
