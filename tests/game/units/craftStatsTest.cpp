// Craft loadout lists: the statistics of craft items from their definition
// files, the drawer walks and the lookup by name.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/walletFeed.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"

namespace {

using Strings = std::vector<std::string>;

// The order of the records matters: PetA, PetB and PetC are expected at indexes 0, 1 and 2, and
// the drawer test expects PriNone, Cannon and OspreyGun in this sequence. Plating is the one part
// that is not primary, so it shows whether the drawer filters by part.
const char* const kCatalogue =
    "unlockType Alpha {\n category Varn\n}\n"
    "unlockType Beta {\n category Varn\n exScript Shared\n}\n"
    "unlockType Gamma {\n category Varn\n}\n"
    "unlockType Delta {\n category Varn\n exScript Still\n}\n"
    "unlockType PetA {\n category Pet\n}\n"
    "unlockType PetB {\n category Pet\n}\n"
    "unlockType PetC {\n category Pet\n}\n"
    "unlockType PriNone {\n partCfg PartPrimary\n partPoints 0\n}\n"
    "unlockType Laser {\n partCfg PartPrimary\n}\n"
    "unlockType Cannon {\n partCfg PartPrimary\n}\n"
    "unlockType OspreyGun {\n partCfg PartPrimary\n partRestrict osprey\n}\n"
    "unlockType Plating {\n partCfg PartStructural\n}\n";

// The values differ from those expected for Gamma, which has no file, so a field that is not read
// shows up as a default. HullMaxStrength has a fraction on purpose: the expected 250 shows that it
// is cut, not rounded to 251.
const char* const kAlpha =
    "BaseName = Alpha\n"
    "HullMaxStrength = 250.7\n"
    "ShipForwardThrustSettings = \"30 12 3 15\"\n"
    "ShipLinearDamping = 0.5\n"
    "RobotForwardThrustSettings = \"30 20 2 8\"\n"
    "RobotLinearDamping = 2\n"
    "AirThrustMultWhenFiring = 0.5\n"
    "GndThrustMultWhenFiring = 0.25\n"
    "GndProjDPS = 160\n"
    "AirProjDPS = 150\n"
    "VarnAutoRepair = \"5 2 4\"\n"
    "RespawnCreditsCost = 120\n"
    "PreRespawnTimer = 2\n"
    "RespawnTimer = 5\n"
    "RespawnAnimSpeed = 1.5\n"
    "TransportHPCapacity = 1200\n"
    "PowerGen = 3\n"
    "RadarRange = 80\n";

// Each test starts from a mounted pack with the catalogue and the craft files, already loaded. The
// catalogue, game data, wallet feed and symbols are global, so they are cleared both before and
// after a test.
class CraftLoadouts : public testing::Test {
protected:
    void SetUp() override {
        reset();
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop
        // as well, so the catalogue is not loaded from a pack that failed to mount.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
            {kUnlockCatalogueFile, kCatalogue},
            {"data/gameScripts/Varns/Alpha.txt", kAlpha},
            {"data/gameScripts/Varns/Beta.txt", "BaseName = Beta\nHullMaxStrength = 111\n"},
            {"data/gameScripts/Varns/Shared.txt", "BaseName = Shared\nHullMaxStrength = 999\n"},
            {"data/gameScripts/Varns/Still.txt",
             "BaseName = Still\nShipForwardThrustSettings = \"30 12 3 15\"\nShipLinearDamping = 0\n"
             "RobotForwardThrustSettings = \"1 2 3 4\"\nRobotLinearDamping = -1\n"},
        }));
        // This must follow the mount, because the catalogue and the definition files are read from
        // the mounted members.
        loadUnlockCatalogue();
    }
    void TearDown() override { reset(); }
    static void reset() {
        unmountAllPacks();
        unlockCatalogueResetForTest();
        gameDataClear();
        walletFeedReset();
        symTableReset();
        clearConsoleReports();
    }
    // Returns a reference into the catalogue record, so the tests call this again after a
    // recompute. An unknown name fails the test without stopping it, since a fatal assertion
    // cannot be used in a function that returns a value. The static empty record keeps the
    // returned reference valid in that case.
    static const CCraftStats& stats(const char* name) {
        const CUnlockInfo* record = unlockByName(name);
        EXPECT_NE(record, nullptr) << name;
        static const CCraftStats kNone;
        return record != nullptr ? record->craftStats : kNone;
    }
};

TEST_F(CraftLoadouts, StatisticsFromTheDefinitionFile) {
    // The expected values are set by position, so they must follow the field order of CCraftStats.
    // Alpha's speeds are the second thrust number divided by the damping: 12 / 0.5 = 24 in the air
    // and 20 / 2 = 10 on the ground. The firing multipliers then give 24 * 0.5 = 12 and 10 * 0.25
    // = 2.5. Delta has real thrust values with dampings of 0 and -1, so a plain division would
    // give infinity and -2.
    const struct {
        const char* name;
        CCraftStats want;
    } cases[] = {
        // Every statistic from its own field.
        {"Alpha", {250, 24.0f, 10.0f, 12.0f, 2.5f, 160.0f, 150.0f, 3.0f, 120, 13.0f, 1200.0f, 3.0f, 80.0f}},
        // "exScript" names the file: Shared.txt, not Beta.txt.
        {"Beta", {999, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f, 250.0f, 0.0f, 100, 6.5f, 0.0f, 0.0f, 50.0f}},
        // No file: the definition's defaults.
        {"Gamma", {200, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f, 250.0f, 0.0f, 100, 6.5f, 0.0f, 0.0f, 50.0f}},
        // A damping of 0 or below gives speeds of 0, never infinities.
        {"Delta", {200, 0.0f, 0.0f, 0.0f, 0.0f, 200.0f, 250.0f, 0.0f, 100, 6.5f, 0.0f, 0.0f, 50.0f}},
        // Not a craft: zeros.
        {"PetA", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCraftStats& s = stats(c.name);
        EXPECT_EQ(s.hull, c.want.hull);
        EXPECT_FLOAT_EQ(s.airSpeed, c.want.airSpeed);
        EXPECT_FLOAT_EQ(s.groundSpeed, c.want.groundSpeed);
        EXPECT_FLOAT_EQ(s.airSpeedFiring, c.want.airSpeedFiring);
        EXPECT_FLOAT_EQ(s.groundSpeedFiring, c.want.groundSpeedFiring);
        EXPECT_FLOAT_EQ(s.groundDamageRate, c.want.groundDamageRate);
        EXPECT_FLOAT_EQ(s.airDamageRate, c.want.airDamageRate);
        EXPECT_FLOAT_EQ(s.repairRate, c.want.repairRate);
        EXPECT_EQ(s.respawnCost, c.want.respawnCost);
        EXPECT_FLOAT_EQ(s.respawnTime, c.want.respawnTime);
        EXPECT_FLOAT_EQ(s.transportCapacity, c.want.transportCapacity);
        EXPECT_FLOAT_EQ(s.powerGeneration, c.want.powerGeneration);
        EXPECT_FLOAT_EQ(s.radarRange, c.want.radarRange);
    }
}

TEST_F(CraftLoadouts, DownloadedOverridesReachTheStatisticsOnRecompute) {
    EXPECT_EQ(stats("Alpha").hull, 250);
    // Every parse tells the game object, which recomputes the statistics.
    const std::string data = "Quorvel,HullMaxStrength,ShipLinearDamping\nAlpha,400,0.25\n";
    // The first column names the craft and the header names the fields to replace. Only the
    // damping changes here, so the thrust of 12 still comes from Alpha.txt and the air speed
    // becomes 12 / 0.25 = 48.
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    EXPECT_EQ(stats("Alpha").hull, 400);
    EXPECT_FLOAT_EQ(stats("Alpha").airSpeed, 48.0f);
    // A second recompute must give the same result: the override stays in force and the file's 250
    // does not come back.
    recomputeCraftStats();
    EXPECT_EQ(stats("Alpha").hull, 400);
}

TEST_F(CraftLoadouts, PrimaryDrawerWithOneSlotEmpty) {
    for (const char* name : {"PriNone", "Laser", "Cannon", "OspreyGun", "Plating"})
        feedUnlockedItem(name, true);
    // Collects the drawer by asking for entry 0, 1, 2 and so on until the lookup returns null,
    // which ends the loop.
    const auto drawer = [] {
        Strings out;
        for (int n = 0; const CUnlockInfo* r = findUnequippedUnlock(n, kUnlockPartPrimary); ++n)
            out.push_back(r->name);
        return out;
    };
    // PriNone sits in a slot and is still expected in the drawer, while Laser, also in a slot, is
    // left out.
    symSet("Part1Local", "PriNone");
    symSet("Part2Local", "Laser");
    symSet("VarnLocal", "FighterA");
    EXPECT_EQ(drawer(), (Strings{"PriNone", "Cannon"})) << "every owned primary part but Laser";
    // The restriction is written "osprey", so this name matches only if case is ignored and the
    // trailing letter is allowed. FighterA did not match, which kept OspreyGun out above.
    symSet("VarnLocal", "osPREYb");
    EXPECT_EQ(drawer(), (Strings{"PriNone", "Cannon", "OspreyGun"}));
}

TEST_F(CraftLoadouts, ItemsOfAKindByName) {
    for (const char* name : {"PetA", "PetB", "PetC"})
        feedUnlockedItem(name, true);
    const struct {
        const char* name;
        int         kind;
        const char* found;   // null: none
        int         index;
    } cases[] = {
        {"PetC", kUnlockPet, "PetC", 2},
        {"PetA", kUnlockPet, "PetA", 0},
        {"petc", kUnlockPet, nullptr, 3},       // names compare exactly
        {"PetC", kUnlockFlair, nullptr, 0},     // another kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kind));
        // The index starts at a value that no lookup gives, so the check proves it is written even
        // when nothing is found. A miss leaves the number of listed items of that kind: 3 for
        // "petc" among three pets, 0 for the flair kind.
        int index = -7;
        const CUnlockInfo* r = unlockOfKindByName(c.name, c.kind, index);
        EXPECT_EQ(r != nullptr ? r->name : "<none>", c.found != nullptr ? c.found : "<none>");
        EXPECT_EQ(index, c.index);
    }
    // Taking the item away again removes it from the search, although its catalogue record was
    // found a moment ago.
    feedUnlockedItem("PetC", false);
    int index = -7;
    EXPECT_EQ(unlockOfKindByName("PetC", kUnlockPet, index), nullptr) << "not listed";
}

}  // namespace
