// Army slots: the drawer's unit filter, the stat bars of the army symbols,
// the army candidates and unit types as item records.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "tests/support/walletFeed.h"
#include "game/units/armySlots.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

using Strings = std::vector<std::string>;
using test_units::typeBlock;

// One type for each filter and each category rule, in this table order.
const std::string kTypes =
    typeBlock("Grunt", kUnitCategoryInfantry, "cost 50\nbuildtime 3\n") +
    typeBlock("Tank", kUnitCategoryCombat, "cost 300\nbuildtime 12\n") +
    typeBlock("Freebie", kUnitCategoryCombat, "cost 0\nbuildtime 6\n") +
    typeBlock("Slime", kUnitCategoryCreep) +
    typeBlock("Bat", kUnitCategoryFlier) +
    typeBlock("Mortar", kUnitCategoryCombat, "isArtillery 1\nokOnPad 1\n") +
    typeBlock("Medic", kUnitCategorySupport, "ability Supply\n") +
    typeBlock("Mine", kUnitCategoryMine) +
    typeBlock("Bomb", kUnitCategoryMine, "isConsumable 1\n") +
    typeBlock("Titan", kUnitCategorySpecial, "ultimateLvl 2\n") +
    typeBlock("Raider", kUnitCategoryCombat, "variantCfg\n") +
    typeBlock("Rock", kUnitCategoryEnvironmental) +
    typeBlock("Odd", -1) +
    typeBlock("Shy", kUnitCategoryCombat, "notSelectable\n") +
    typeBlock("Guard", kUnitCategoryGuardian) +
    typeBlock("Nobody", kUnitCategoryNamedNone);

// Combat figures for two of them, so the bars have maxima to divide by.
const char* const kRecordLines[] = {
    "template WorldObject",
    "property Name type string, flag keyfield",
    "property HasRegularShot type bool, default 0",
    "property CanHitGround type bool, default 0",
    "property ShotDamage type float, default 0",
    "property FireDelay type float, default 1",
    "property HitPoints type float, default 0",
    "property MoveSpeed type float, default 0",
    "property BuildCostMod type float, default 1",
    "add WorldObject",
    "set Name Grunt",
    "set HasRegularShot 1 CanHitGround 1 ShotDamage 10 HitPoints 100 MoveSpeed 4",
    "add WorldObject",
    "set Name Tank",
    "set HasRegularShot 1 CanHitGround 1 ShotDamage 30 HitPoints 400 MoveSpeed 2",
    "set BuildCostMod 1.5",   // 450 against the largest listed cost of 300: held to 1
};

// The army slot code works on global tables, so the fixture fills them before each test and
// empties them on both sides of it. Types come from kTypes, combat figures from kRecordLines and
// ownership from the wallet feed. The order of kTypes matters, because the expected lists and
// indexes below follow it.
class ArmySlots : public testing::Test {
protected:
    void SetUp() override {
        reset();
        records_ = std::make_unique<CRecord>();
        for (const char* line : kRecordLines)
            ASSERT_TRUE(records_->ExecLine(line)) << line;
        // The lookup by name is built once all the lines have run, so that it covers both records.
        records_->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(records_.get());
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(kTypes));
        // Every type is unlocked, even creeps and scenery. A type absent from the candidates is
        // then left out by its category or flags and not for want of ownership.
        for (int id = 0; const CUnitTypeInfo* type = unitTypeByIndex(id); ++id)
            feedUnlockedItem(type->name.c_str(), true);
    }
    void TearDown() override {
        reset();
        // The fixture owns the records and the game only holds a pointer to them, so the pointer
        // is cleared before records_ is destroyed.
        setWorldObjectRecords(nullptr);
    }
    static void reset() {
        unmountAllPacks();
        unitTypeTableResetForTest();
        unlockCatalogueResetForTest();
        armySlotsResetForTest();
        walletFeedReset();
        symTableReset();
        floatSymResetForTest();
        script_test::drainPending();
        clearConsoleReports();
    }
    // Asks for candidate 0, 1, 2 and so on until null marks the end. Types named in held are
    // skipped and the later ones move up.
    static Strings candidates(const Strings& held = {}) {
        Strings out;
        for (int n = 0; const CUnitTypeInfo* type = nthArmyCandidate(n, held); ++n)
            out.push_back(type->name);
        return out;
    }
    // Takes no held list, because here the game itself reads the held names from the ArmySlot
    // symbols of the current army.
    static Strings candidateItems() {
        Strings out;
        for (int n = 0; const CUnlockInfo* item = nthArmyCandidateAsUnlock(n); ++n)
            out.push_back(item->name);
        return out;
    }

    std::unique_ptr<CRecord> records_;
};

// A change of filter stores the number, sets the UnitFilterName symbol and queues one console
// line. A call that changes nothing must do none of these, or the drawer would scroll for no
// reason.
TEST_F(ArmySlots, SettingTheFilter) {
    setUnitFilter(10);
    setUnitFilter(0);
    EXPECT_TRUE(script_test::pendingLines().empty()) << "10 is out of range, 0 is current";
    EXPECT_EQ(script_test::sym("UnitFilterName"), "<missing>");
    EXPECT_EQ(unitFilter(), 0);

    setUnitFilter(2);
    const std::vector<script_test::Pending> queued = {{"customize scrollCfgLobby units 42", 0.0f, ConsoleOrigin::local}};
    EXPECT_EQ(script_test::pendingLines(), queued);
    EXPECT_EQ(script_test::sym("UnitFilterName"), "UnitFilter2");
    setUnitFilter(2);
    // The parameter is unsigned, so -1 arrives as a huge number and is refused in the same way as
    // 10.
    setUnitFilter(static_cast<unsigned>(-1));
    EXPECT_EQ(script_test::pendingLines(), queued) << "the same filter again, or a negative one, does nothing";
    EXPECT_EQ(unitFilter(), 2);
}

// The filter looks only at category and flags. Mortar passes 2, 4 and 5 because it is a combat
// type with both isArtillery and okOnPad, while Bomb's isConsumable moves it from 6 to 7. Shy
// passes 2 although it can't be selected; that rule belongs to the candidate list.
TEST_F(ArmySlots, WhatEachFilterPasses) {
    const struct {
        unsigned filter;
        Strings  passes;
    } cases[] = {
        {1, {"Grunt", "Slime"}},
        {2, {"Tank", "Freebie", "Mortar", "Raider", "Shy"}},
        {3, {"Medic"}},
        {4, {"Mortar"}},
        {5, {"Mortar"}},
        {6, {"Mine"}},
        {7, {"Bomb"}},
        {8, {"Titan"}},
        {9, {"Raider"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        setUnitFilter(c.filter);
        Strings passes;
        for (int id = 0; const CUnitTypeInfo* type = unitTypeByIndex(id); ++id)
            if (type->PassesUnitFilter())
                passes.push_back(type->name);
        EXPECT_EQ(passes, c.passes);
    }
}

TEST_F(ArmySlots, Candidates) {
    EXPECT_EQ(candidates(), (Strings{"Grunt", "Tank", "Freebie", "Mortar", "Medic", "Mine", "Bomb", "Titan", "Raider",
                                     "Guard", "Nobody"}))
        << "no creep, flier, scenery, unknown category or unselectable type";
    // Only Tank is dropped: "grunt" in lower case doesn't match "Grunt".
    EXPECT_EQ(candidates({"Tank", "grunt"}), (Strings{"Grunt", "Freebie", "Mortar", "Medic", "Mine", "Bomb", "Titan",
                                                      "Raider", "Guard", "Nobody"}))
        << "held names compare exactly";

    feedUnlockedItem("Mine", false);
    // Mine held index 5 in the full list, so Bomb moves up into its place.
    EXPECT_EQ(candidates()[5], "Bomb") << "neither owned nor buyable";

    setUnitFilter(2);
    // Both rules apply together: Shy passes filter 2 but is still left out as not selectable.
    EXPECT_EQ(candidates(), (Strings{"Tank", "Freebie", "Mortar", "Raider"}));
    // The first number in the symbol is the slot and the second the army. Army 0 is current, so
    // Tank is held back, while "NoUnit" holds nothing.
    symSet("ArmySlot3Custom0", "Tank");
    symSet("ArmySlot4Custom0", "NoUnit");
    symSet("ArmySlot0Custom1", "Freebie");   // another army holds nothing back
    EXPECT_EQ(candidateItems(), (Strings{"Freebie", "Mortar", "Raider"}));
    EXPECT_EQ(nthArmyCandidate(-1, {}), nullptr);

    // The unit drawer of the item screens is the same list.
    const CUnlockInfo* first = findUnequippedUnlock(0, kUnlockUnitType);
    ASSERT_NE(first, nullptr);
    // Tank would come first under filter 2, so getting Freebie shows that this path applies the
    // filter and the held names as well.
    EXPECT_EQ(first->name, "Freebie");
    EXPECT_EQ(first->kind, kUnlockUnitType);
}

TEST_F(ArmySlots, UnitTypesAsItems) {
    const CUnlockInfo* item = unitTypeAsUnlock("Titan");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, "Titan");
    EXPECT_EQ(item->kind, kUnlockUnitType);
    EXPECT_EQ(item->path, "units/Titan/");
    EXPECT_EQ(item->ultimateLevel, 2);
    EXPECT_EQ(item->partPoints, 0);
    EXPECT_TRUE(item->selectable);
    const CUnlockInfo* raider = unitTypeAsUnlock("Raider");
    // The two pointers are equal, so item now describes Raider too. A caller that needs the
    // earlier type must copy what it wants before asking for another.
    EXPECT_EQ(raider, item) << "one record, refilled";
    EXPECT_TRUE(raider->variant);
    EXPECT_EQ(raider->dispSymbol, "DispUnitRaider");
    EXPECT_EQ(raider->descSymbol, "MF_CustomTip_Raider");
    EXPECT_EQ(raider->ultimateLevel, 0) << "nothing of the previous type stays";
    EXPECT_EQ(unitTypeAsUnlock("Nowhere"), nullptr);

    int index = -1;
    EXPECT_EQ(unlockOfKindByName("Mortar", kUnlockUnitType, index)->name, "Mortar");
    // The index is the place in the whole type table, where Grunt is 0 and Mortar 5. Among the
    // candidates Mortar would be number 3, as Slime and Bat aren't listed there.
    EXPECT_EQ(index, 5);
}

// Each bar is a type's figure divided by the largest one. Grunt gets 10 / 30 for damage, 100 / 400
// for hit points, 4 / 4 for speed, 3 / 12 for build time and 50 / 300 for cost. Freebie has no
// combat record and no cost, so only its build time of 6 / 12 shows.
TEST_F(ArmySlots, StatBars) {
    symSet("ArmySlot0Custom0", "Freebie");
    symSet("ArmySlot1Custom0", "Tank");
    symSet("ArmySlot2Custom0", "NoUnit");
    symSet("ArmySlot3Custom0", "Nowhere");
    symSet("ArmySlot7Custom5", "Grunt");
    // One call publishes the bars for all slots of all armies, up to slot 7 of army 5. Empty slots
    // and unknown names get zeros, so the symbols exist for them too.
    publishArmySlotStatBars();

    // Reads the five symbols of one slot in the order of the expected values. A missing symbol
    // fails the check by name, and -1 stays in the list, which no bar can equal.
    const auto bars = [](int slot, int set) {
        std::vector<float> out;
        for (const char* format : {"_u%dDmg%d", "_u%dHp%d", "_u%dSpd%d", "_u%dBld%d", "_u%dCst%d"}) {
            char name[32];
            std::snprintf(name, sizeof(name), format, slot, set);
            float value = -1.0f;
            EXPECT_TRUE(floatSymGet(name, value)) << name;
            out.push_back(value);
        }
        return out;
    };
    const struct {
        const char*        name;
        int                slot, set;
        std::vector<float> bars;   // damage, hit points, speed, build, cost
    } cases[] = {
        {"no cost, no combat figures", 0, 0, {0.0f, 0.0f, 0.0f, 0.5f, 0.0f}},
        {"the most expensive and strongest", 1, 0, {1.0f, 1.0f, 0.5f, 1.0f, 1.0f}},
        {"NoUnit", 2, 0, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"no such type", 3, 0, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"no symbol", 4, 2, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"the last slot of the last set", 7, 5, {10.0f / 30.0f, 0.25f, 1.0f, 0.25f, 50.0f / 300.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = bars(c.slot, c.set);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.bars[i]) << i;
    }
}

}  // namespace
