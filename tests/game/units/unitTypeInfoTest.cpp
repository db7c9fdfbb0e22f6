// The unit type table: reading the file, the derived combat figures, the
// prices, the lookups and the computer players' candidate lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "tests/support/walletFeed.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// The WorldObject records of the fixture catalogue's types.
const char* const kRecordLines[] = {
    "template WorldObject",
    "property Name type string, flag keyfield",
    "property VariantOf type string",
    "property HasMissiles type bool, default 0",
    "property HasRegularShot type bool, default 0",
    "property CanHitAir type bool, default 0",
    "property CanHitGround type bool, default 0",
    "property KineticDamage type float, default 0",
    "property ShotDamage type float, default 0",
    "property ShotDamageMod type float, default 1",
    "property MissileDamage type float, default 0",
    "property FireDelay type float, default 1",
    "property HitPoints type float, default 0",
    // Air rate copied to ground: no regular shot, missiles hitting air.
    "add WorldObject",
    "set Name Rocketeer",
    "set HasMissiles 1 CanHitAir 1 CanHitGround 1 MissileDamage 30 FireDelay 2 HitPoints 80",
    // A mine: its scaled shot damage on the ground, nothing else.
    "add WorldObject",
    "set Name Sapper",
    "set HasRegularShot 1 CanHitGround 1 CanHitAir 1 ShotDamage 40 ShotDamageMod 1.5",
    // Regular shot on the ground, one shot a second.
    "add WorldObject",
    "set Name Gunner",
    "set HasRegularShot 1 CanHitGround 1 KineticDamage 10 ShotDamage 5 HitPoints 120",
    // The same gun with no delay between shots at all.
    "add WorldObject",
    "set Name NoDelay",
    "set HasRegularShot 1 CanHitGround 1 KineticDamage 10 ShotDamage 5 FireDelay 0",
};

// Fixture for the tests that read the catalogue file. Each test starts with the WorldObject
// records installed and catalogue.txt loaded; tests that need other data feed it on top and call
// recomputeUnitTypeDerived themselves. The table, the packs, the downloaded data and the match
// state are global, so reset runs on both sides of a test.
class UnitTypeTable : public testing::Test {
protected:
    void SetUp() override {
        reset();
        root_ = std::make_unique<CRecord>();
        // Lines run in order, so the template and its properties stand before the records that set
        // them. A refused line is fatal here, and googletest then skips the test body but still
        // runs TearDown.
        for (const char* line : kRecordLines)
            ASSERT_TRUE(root_->ExecLine(line)) << line;
        root_->BuildQuickRecordLookup("WorldObject", "Name");
        // Only a raw pointer is handed over; root_ keeps the ownership. This comes before the
        // catalogue load because the tests read the damage rates straight afterwards, with no
        // recompute of their own.
        setWorldObjectRecords(root_.get());
        // A fatal assertion inside a helper only leaves that helper. The wrapper turns it into a
        // stop here, so no test runs against a half loaded table.
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("catalogue.txt"));
    }
    void TearDown() override {
        reset();
        // The records are detached while root_ is still alive: googletest destroys the fixture,
        // and the tree with it, only after TearDown, so the global pointer never outlasts the
        // tree.
        setWorldObjectRecords(nullptr);
    }
    static void reset() {
        unitTypeTableResetForTest();
        unmountAllPacks();
        gameDataClear();
        matchStateReset();
        setNetConnectionState(false, false);
        clearConsoleReports();
    }
    // Looks the type up by exact name. An unknown name fails the test without ending it, and the
    // caller gets a static blank type, so the checks that follow have something valid to read.
    static const CUnitTypeInfo& type(const char* name) {
        const CUnitTypeInfo* t = unitTypeByIndex(unitTypeIdByName(name));
        EXPECT_NE(t, nullptr) << name;
        static const CUnitTypeInfo none;
        return t != nullptr ? *t : none;
    }

    std::unique_ptr<CRecord> root_;
};

// Each rate is damage per shot divided by the fire delay. Rocketeer: 30 / 2 = 15 in the air,
// copied to the ground. Gunner: (10 + 5 x 1) / 1 = 15 on the ground, and nothing in the air
// because CanHitAir stays 0.
TEST_F(UnitTypeTable, DamageRatesComeFromTheRecordOfTheSameName) {
    struct Case {
        const char* name;
        float       ground;
        float       air;
        float       best;
        float       hitPoints;
    };
    const Case cases[] = {
        {"Rocketeer", 15.0f, 15.0f, 15.0f, 80.0f},   // missile air rate also on the ground
        {"Sapper", 60.0f, 0.0f, 0.0f, 0.0f},         // a mine: 40 x 1.5 on the ground only
        {"Gunner", 15.0f, 0.0f, 15.0f, 120.0f},
        {"NoDelay", 15.0f, 0.0f, 15.0f, 0.0f},       // fire delay 0 counts as 1.0
        {"Picky", 0.0f, 0.0f, 0.0f, 0.0f},           // no record: the defaults stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CUnitTypeInfo& t = type(c.name);
        EXPECT_FLOAT_EQ(t.groundDamageRate, c.ground);
        EXPECT_FLOAT_EQ(t.airDamageRate, c.air);
        EXPECT_FLOAT_EQ(t.bestDamageRate, c.best);
        EXPECT_FLOAT_EQ(t.hitPoints, c.hitPoints);
    }
    // The maxima run over the whole table. Sapper's ground rate of 60 does not show up here
    // because a mine's best rate is 0, which leaves 15 as the highest; the 120 hit points are
    // Gunner's.
    EXPECT_FLOAT_EQ(unitTypeMaxima().bestDamageRate, 15.0f);
    EXPECT_FLOAT_EQ(unitTypeMaxima().hitPoints, 120.0f);
}

// Downloaded values replace those of the record. Gunner deals 15 a shot, so a delay of 0.5 gives
// 15 / 0.5 = 30, while 0 and -2 are both taken as 1 and give 15. That rule prevents a division by
// zero and a negative rate.
TEST_F(UnitTypeTable, AFireDelayOfZeroOrLessFromDownloadedDataCountsAsOne) {
    for (const char* delay : {"0", "-2", "0.5"}) {
        SCOPED_TRACE(delay);
        const std::string text = std::string("Units, FireDelay\nGunner, ") + delay + "\n";
        ASSERT_TRUE(gameDataParseText(text.data(), text.size()));
        // The rates are stored figures, so they are worked out again after each change of the
        // downloaded data and before the check reads them.
        recomputeUnitTypeDerived();
        EXPECT_FLOAT_EQ(type("Gunner").groundDamageRate, std::string(delay) == "0.5" ? 30.0f : 15.0f);
    }
}

// Two fields with different sources behave differently once the downloaded data is gone. Hit
// points are read from the record again and fall back from 500 to 120. The cost came from the
// catalogue file, which a recompute does not read, so the downloaded 300 stays until the file is
// loaded again.
TEST_F(UnitTypeTable, DownloadedCostStaysWhenTheDataGoes) {
    const std::string text = "Units, UnitCost, HitPoints\nGunner, 300, 500\n";
    ASSERT_TRUE(gameDataParseText(text.data(), text.size()));
    recomputeUnitTypeDerived();
    EXPECT_EQ(type("Gunner").GetCost(), 300);
    EXPECT_FLOAT_EQ(type("Gunner").hitPoints, 500.0f);
    EXPECT_FLOAT_EQ(unitTypeMaxima().cost, 300.0f);
    gameDataClear();
    recomputeUnitTypeDerived();
    EXPECT_EQ(type("Gunner").GetCost(), 300) << "the file's cost is not restored";
    EXPECT_FLOAT_EQ(type("Gunner").hitPoints, 120.0f) << "the record's value is";
}

// Weights are held as a pair, index 0 for offline and index 1 for online. A single value in the
// file fills both, so Rocketeer answers 3 either way, while Gunner has 3 and 7.
TEST_F(UnitTypeTable, WeightsAreOfflineThenOnline) {
    struct Case {
        const char* name;
        bool        connected;
        int         weight;
    };
    const Case cases[] = {
        {"Rocketeer", false, 3}, {"Rocketeer", true, 3},   // one value: both
        {"Gunner", false, 3},    {"Gunner", true, 7},
        {"NoDelay", true, 7},                             // copied from its base
        {"Morph", true, 0},                               // a variant orders nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.connected ? " online" : " offline"));
        // The connection state is set before the question because AssaultWeight picks its entry at
        // the time of the call; the table is not loaded again between the cases.
        setNetConnectionState(c.connected, false);
        EXPECT_EQ(type(c.name).AssaultWeight(), c.weight);
    }
}

// A type built on a base takes over the base's fields but stays a row of its own. NoDelay follows
// Gunner directly, hence the id one higher, and costs 75 where Gunner costs 100, so a copied type
// can still carry its own price.
TEST_F(UnitTypeTable, InitFromCopiesTheBaseButKeepsItsOwnNameHashAndId) {
    const CUnitTypeInfo& gunner = type("Gunner");
    const CUnitTypeInfo& copy = type("NoDelay");
    EXPECT_EQ(copy.name, "NoDelay");
    EXPECT_EQ(copy.nameHash, nameHash("NoDelay"));
    EXPECT_EQ(copy.id, gunner.id + 1);
    EXPECT_EQ(copy.category, kUnitCategoryCombat);
    EXPECT_EQ(copy.assaultWeight[1], 7);
    EXPECT_FLOAT_EQ(copy.cost, 75.0f);

    // A base that does not stand above: reported, and nothing is copied.
    clearConsoleReports();
    // The file is loaded a second time so that its report is produced after the clearing above; a
    // report left over from SetUp could otherwise satisfy the check. Shadow is looked up afresh
    // afterwards, and the references taken earlier are not used again.
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("catalogue.txt"));
    EXPECT_NE(lastConsoleReport().find("Nobody"), std::string::npos) << lastConsoleReport();
    const CUnitTypeInfo& shadow = type("Shadow");
    EXPECT_EQ(shadow.category, kUnitCategoryNone);
    // The missing base costs the type only what it would have copied: its own keys are still read,
    // so the price is 20 although the category stays None.
    EXPECT_FLOAT_EQ(shadow.cost, 20.0f);
    EXPECT_EQ(shadow.id, unitTypeIdByName("Shadow"));
}

// Half of an odd price is rounded down: 75 / 2 gives 37. The argument says whether the match is
// still to come, and a type that is not on sale keeps its full price either way.
TEST_F(UnitTypeTable, APregameSaleCostsHalfBeforeTheMatch) {
    EXPECT_EQ(type("NoDelay").GetSaleCost(true), 37);
    EXPECT_EQ(type("NoDelay").GetSaleCost(false), 75);
    EXPECT_EQ(type("Gunner").GetSaleCost(true), 100) << "not on sale";
}

// A key with a wrong number of values leaves its field as it was, and the rest of the block is
// still read. The count rule differs by key, so a new key needs the right one chosen for it.
TEST_F(UnitTypeTable, KeysWithTheWrongTokenCountAreSkipped) {
    const CUnitTypeInfo& t = type("Picky");
    EXPECT_FLOAT_EQ(t.powerToBuild, 10.0f) << "powerToBuild takes exactly one value";
    EXPECT_FLOAT_EQ(t.cost, 70.0f) << "cost takes one value or more";
    EXPECT_FALSE(t.selectable);
    // Copying the array into a vector compares the four slots in one check and prints them all
    // when it fails.
    EXPECT_EQ((std::vector<int>(t.scoreValues, t.scoreValues + 4)), (std::vector<int>{1, 2, 3, -1}));
    EXPECT_EQ(t.ability, kUnitAbilityTurtle) << "an unknown ability leaves it unchanged";

    const CUnitTypeInfo& morph = type("Morph");
    EXPECT_TRUE(morph.variant);
    // A variant's symbols are put together from its name: DispUnit and MF_CustomTip_ each followed
    // by Morph.
    EXPECT_EQ(morph.dispSymbol, "DispUnitMorph");
    EXPECT_EQ(morph.descSymbol, "MF_CustomTip_Morph");
    EXPECT_EQ(morph.commonName, "Morpher");
    EXPECT_EQ(unitTypeByName("morpher"), &morph) << "the common name is matched too";
}

// The two lookups follow different rules. unitTypeIdByName compares exactly, after cutting the
// asked text to 47 characters. unitTypeByName ignores case, accepts '?' for one character and also
// tries the common name, but still wants the whole name, so "Gun" does not find Gunner.
TEST_F(UnitTypeTable, LookupsByName) {
    const std::string longName = "An_Extraordinarily_Long_Unit_Type_Name_Of_47_Ch";
    // The length is asserted because the cases below depend on it. With 47 characters the longer
    // text is cut back to exactly this name, while the first 46 must not match, which rules out a
    // prefix comparison.
    ASSERT_EQ(longName.size(), 47u);
    const int longId = unitTypeIdByName(longName.c_str());
    ASSERT_GE(longId, 0);
    struct Case {
        std::string text;
        int         id;
    };
    const Case cases[] = {
        {longName + "_and_more", longId},                       // only 47 characters count
        {longName.substr(0, 46), -1},
        {"gunner", -1},                                         // exact case
        {"Gunner", unitTypeIdByName("Gunner")},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitTypeIdByName(c.text.c_str()), c.id) << c.text;
    EXPECT_EQ(unitTypeIdByName(nullptr), -1);
    EXPECT_EQ(unitTypeByName("gUNNER"), &type("Gunner"));
    EXPECT_EQ(unitTypeByName("G?nner"), &type("Gunner"));
    EXPECT_EQ(unitTypeByName("Gun"), nullptr);
    // Ids run from 0 to the count minus 1, so the count itself is the first index past the end.
    EXPECT_EQ(unitTypeByIndex(unitTypeCount()), nullptr);
    EXPECT_EQ(unitTypeByIndex(-1), nullptr);
}

// Case is ignored, but spelling and blanks are not: the trailing space in "Infantry " makes it
// unknown. Unknown names give -1, which is distinct from None, a category of its own with the
// number 10.
TEST_F(UnitTypeTable, CategoryNames) {
    const std::pair<const char*, int> cases[] = {
        {"Infantry", 0}, {"combat", 1}, {"SUPPORT", 2}, {"Special", 3}, {"Environmental", 4},
        {"Creep", 5},    {"Survival", 6}, {"Mine", 7},  {"Guardian", 8}, {"Flier", 9},
        {"None", 10},    {"Flyer", -1},   {"", -1},     {"Infantry ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unitCategoryFromName(c.first), c.second) << c.first;
    EXPECT_EQ(unitCategoryFromName(nullptr), -1);
}

// SetUp has already filled the table, so this also shows that a load which finds no file drops the
// old rows instead of keeping them.
TEST_F(UnitTypeTable, AMissingFileLeavesTheTableEmpty) {
    unmountAllPacks();
    loadUnitTypeTable();
    EXPECT_FALSE(unitTypeTableLoaded());
    EXPECT_EQ(unitTypeIdByName("Gunner"), -1);
    EXPECT_EQ(unitTypeByName("Gunner"), nullptr);
}

// ---------------------------------------------------------------------------
// News lists

TEST(UnitTypeNews, OfferedTypesThatPassTheStoreTest) {
    // There is no fixture here, so the test clears the global table and the wallet feed itself,
    // before and after its checks.
    unitTypeTableResetForTest();
    walletFeedReset();
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(
        test_units::typeBlock("Scout", 1, "plevelreq 3\n") +
        test_units::typeBlock("Medal", 1, "plevelreq 3\nplatformUnlock award\n") +
        test_units::typeBlock("Racer", 1, "plevelreq 4\n")));
    FedStoreItem fresh;
    // State 1 marks an item as new and a sale value above 0 puts it on sale. The time limited list
    // therefore stays empty below although the same three items fill the other lists.
    fresh.state = 1;
    fresh.saleValue = 5;
    fresh.kudos = 10;   // not free: free items count as unlocked
    for (const char* name : {"Scout", "Medal", "Racer"})
        feedStoreItem(name, fresh);
    const auto names = [](const std::vector<const CUnitTypeInfo*>& list) {
        std::vector<std::string> out;
        for (const CUnitTypeInfo* t : list)
            out.push_back(t->name);
        return out;
    };
    std::vector<const CUnitTypeInfo*> list;
    collectUnitTypesForLevel(3, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Scout"})) << "an award is not offered while locked";
    list.clear();
    collectNewUnitTypes(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Scout", "Racer"}));
    list.clear();
    collectTimeLimitedUnitTypes(list);
    EXPECT_TRUE(list.empty());
    // Once unlocked, the award counts as offered, so the same store entry that was held back above
    // now puts Medal into the sale list, at its place in the table.
    feedUnlockedItem("Medal", true);
    list.clear();
    collectOnSaleUnitTypes(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Scout", "Medal", "Racer"}));

    walletFeedReset();
    unitTypeTableResetForTest();
    unmountAllPacks();
}

// ---------------------------------------------------------------------------
// Computer players' candidate lists

TEST(UnitTypeCandidates, FollowTheLevelTheQuarterAndTheIdList) {
    unitTypeTableResetForTest();
    matchStateReset();
    GameMode = kGameModeFreeForAll;
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(
        test_units::typeBlock("Scout", 1, "aiAssaultWeight 2\naiSecureWeight 1\n") +
        test_units::typeBlock("Brute", 1, "aiAssaultWeight 3\nnplevelreq 2\n") +
        test_units::typeBlock("Siege", 1, "aiAssaultWeight 5\nquarterReq 2\n") +
        test_units::typeBlock("Idle", 1, "aiCaptureWeight 4\n")));
    // Ids follow the order of the blocks in the text above. The expected lists are written with
    // these names, so moving a block means changing the numbers here.
    const int scout = 0, brute = 1, siege = 2, idle = 3;
    ASSERT_EQ(unitTypeCount(), 4);

    struct Case {
        const char*      what;
        int              level;
        float            matchSeconds;
        std::vector<int> allowed;
        bool             withList;
        std::vector<int> types;
        int              total;
    };
    const Case cases[] = {
        {"level 0, first quarter", 0, 0.0f, {}, false, {scout}, 2},
        {"level 2", 2, 0.0f, {}, false, {scout, brute}, 5},
        {"second quarter", 2, 300.0f, {}, false, {scout, brute, siege}, 10},
        {"id list, table order", 2, 300.0f, {siege, scout, idle}, true, {scout, siege}, 7},
        {"empty id list lets every type in", 2, 300.0f, {}, true, {scout, brute, siege}, 10},
    };
    // The total is the sum of the weights let in: Scout 2 and Brute 3 make 5, and Siege adds 5 in
    // the second quarter for 10. With the id list, Scout and Siege make 7; Idle is on it but has
    // no assault weight, so it stays out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        matchTime = c.matchSeconds;
        std::vector<int> list = {99};   // replaced
        // A total of -1 can only vanish if the function sets the total itself rather than adding
        // to what the caller passed in.
        int total = -1;
        collectAIAssaultTypes(c.level, total, list, c.withList ? &c.allowed : nullptr);
        EXPECT_EQ(list, c.types);
        EXPECT_EQ(total, c.total);
    }
    std::vector<int> list;
    int total = 0;
    // Level 9 meets the level rules of all four types, so only the weights decide: one type has a
    // secure weight and one a capture weight. The second call replaces the list left by the first.
    collectAISecureTypes(9, total, list);
    EXPECT_EQ(list, (std::vector<int>{scout}));
    collectAICaptureTypes(9, total, list);
    EXPECT_EQ(list, (std::vector<int>{idle}));
    EXPECT_EQ(total, 4);

    unitTypeTableResetForTest();
    matchStateReset();
    unmountAllPacks();
}

}  // namespace
