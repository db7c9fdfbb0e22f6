// Stat sheets of the customisation screens: which item a "unitStatConfig"
// line shows, what each sheet writes into its column, item icon paths and
// the rich-text references of names.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/frontend/contentLookup.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/customizeSlots.h"
#include "game/frontend/statSheets.h"
#include "game/units/armySlots.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/support/walletFeed.h"

namespace {

using test_units::typeBlock;

// Eight drawer flairs after the equipped one, so a drawer offset of 6 still
// finds an entry; one craft with a definition file; parts with and without
// a common name; one kind the panes show untagged.
const std::string kUnlocks =
    "unlockType Crown {\n category Flair\n dispSymbol CrownDisp\n descSymbol CrownDesc\n}\n"
    "unlockType Flair0 {\n category Flair\n}\nunlockType Flair1 {\n category Flair\n}\n"
    "unlockType Flair2 {\n category Flair\n}\nunlockType Flair3 {\n category Flair\n}\n"
    "unlockType Flair4 {\n category Flair\n}\nunlockType Flair5 {\n category Flair\n}\n"
    "unlockType Flair6 {\n category Flair\n}\nunlockType Flair7 {\n category Flair\n}\n"
    "unlockType Sable {\n category Pilot\n dynDisp SableMods\n}\n"
    "unlockType Juno {\n category Pilot\n}\n"
    "unlockType Osprey {\n category Varn\n plevelreq 5\n ultimateLvl 0\n dispSymbol OspreyDisp\n}\n"
    "unlockType Kestrel {\n category Varn\n specialSkin Gold\n ultimateLvl 2\n}\n"
    "unlockType Red {\n category Color\n}\n"
    "unlockType Laser_2 {\n partCfg PartPrimary\n}\n"
    "unlockType TwinLaser {\n commonName \"Twin Laser\"\n partCfg PartPrimary\n}\n"
    "unlockType Thruster {\n partCfg PartEngine\n}\n"
    "unlockType Bot {\n category AI_Pilot\n commonName Robo\n}\n"
    "unlockType Crate {\n category Misc\n}\n"
    "unlockType " + std::string(63, 'y') + " {\n category Misc\n}\n";

// Values chosen so that the craft sheet's arithmetic and rounding show. The second number of each
// thrust setting divided by the matching damping gives the speed, and the multipliers then scale
// it for firing; the fractions in 250.7 and 160.9 are there to be cut off.
const char* const kOspreyDefinition =
    "BaseName = Osprey\n"
    "HullMaxStrength = 250.7\n"
    "ShipForwardThrustSettings = \"30 12 3 15\"\n"
    "ShipLinearDamping = 0.5\n"
    "RobotForwardThrustSettings = \"30 20 2 8\"\n"
    "RobotLinearDamping = 2\n"
    "AirThrustMultWhenFiring = 0.5\n"
    "GndThrustMultWhenFiring = 0.25\n"
    "GndProjDPS = 160.9\n"
    "AirProjDPS = 150\n"
    "RespawnCreditsCost = 120\n"
    "PreRespawnTimer = 2\n"
    "RespawnTimer = 5\n"
    "RespawnAnimSpeed = 1.5\n"
    "TransportHPCapacity = 1200\n"
    "RadarRange = 80\n";

// The order matters, since ids follow it: with Striker and Grunt in the army, the units left over
// start at Medic, Mine, BlasterGuard, and UnitSheet takes the last type as the trial stack. Add
// new types before "Grunt_", and after BlasterGuard if the selection cases are to hold.
const std::string kUnitTypes =
    typeBlock("Striker", kUnitCategoryCombat, "cost 200\nbuildtime 10\nultimateLvl 3\nplevelreq 4\ndispSymbol StrikerDisp\n") +
    typeBlock("Grunt", kUnitCategoryInfantry) +
    typeBlock("Medic", kUnitCategorySupport, "ability Supply\n") +
    typeBlock("Mine", kUnitCategoryMine) +
    typeBlock("BlasterGuard", kUnitCategoryGuardian) +
    typeBlock("RadarGuard", kUnitCategoryGuardian) +
    typeBlock("Shield", kUnitCategoryCombat, "hasWeaponLvl 0\nhasArmorLvl 0\ndispSymbol ShieldDisp\n") +
    typeBlock("Slime", kUnitCategoryCreep) +
    typeBlock("Grunt_", kUnitCategoryInfantry, "trialStackCfg\n");

// The properties come before the first "add", and each "set" fills the record added last. Grunt,
// RadarGuard and Shield have no record on purpose, so their sheets show what a type without one
// gets. Medic and Mine do have a Range, which the sheet must nevertheless show as "-".
const char* const kRecordLines[] = {
    "template WorldObject",
    "property Name type string, flag keyfield",
    "property HitPoints type float, default 0",
    "property HPModTransportWeight type float, default 0",
    "property CarryWeightMod type float, default 1",
    "property Range type float, default 0",
    "property RangeMod type float, default 1",
    "property RadarRange type float, default 0",
    "property MoveSpeed type float, default 0",
    "property PowerGen type float, default 0",
    "property SupplyRepairRate type float, default 0",
    "property SalvageValue type float, default 0",
    "property SalvageValueMod type float, default 1",
    "property WeaponType type string, default Light",
    "property ArmorType type string, default Light",
    "add WorldObject",
    "set Name Striker",
    "set HitPoints 120 HPModTransportWeight 30 CarryWeightMod 0.5 Range 40 RangeMod 1.5 RadarRange 90",
    "set MoveSpeed 4.5 PowerGen 2 SupplyRepairRate 7.8 SalvageValue 50 SalvageValueMod 0.5",
    "set WeaponType Heavy ArmorType Medium",
    "add WorldObject",
    "set Name Medic",
    "set Range 30 RadarRange 20 ArmorType Heavy",
    "add WorldObject",
    "set Name Mine",
    "set Range 10 RadarRange 20",
    "add WorldObject",
    "set Name BlasterGuard",
    "set HitPoints 500 Range 12",
};

class StatSheets : public testing::Test {
protected:
    void SetUp() override {
        reset();
        records_ = std::make_unique<CRecord>();
        for (const char* line : kRecordLines)
            ASSERT_TRUE(records_->ExecLine(line)) << line;
        // Sheets find a unit's record by its name, so the lookup is built once the lines above
        // have filled the table and before the table is handed over.
        records_->BuildQuickRecordLookup("WorldObject", "Name");
        // The global setter gets a bare pointer while records_ keeps ownership, which is why
        // TearDown sets it back to null before the fixture is destroyed.
        setWorldObjectRecords(records_.get());
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
            {kUnlockCatalogueFile, kUnlocks},
            {"data/gameScripts/Varns/Osprey.txt", kOspreyDefinition},
            {kUnitTypeInfoFile, kUnitTypes},
        }));
        // Both loads read the files mounted just above, so they cannot move ahead of the mount.
        loadUnlockCatalogue();
        loadUnitTypeTable();
        // The pointer declared in the condition ends the loop at the first index without an entry.
        // Items and unit types are both reported as unlocked, so ownership does not decide what a
        // test sees.
        for (int i = 0; const CUnlockInfo* item = unlockByIndex(i); ++i)
            feedUnlockedItem(item->name);
        for (int id = 0; const CUnitTypeInfo* type = unitTypeByIndex(id); ++id)
            feedUnlockedItem(type->name);
        // Equips Crown in flair slot 2. The drawer leaves the equipped flair out, so its entry 0
        // is Flair0 and entry 7 is Flair7; slot 3 stays without a symbol for the case where
        // nothing is equipped.
        symSet("Flair2Local", "Crown");
    }
    void TearDown() override {
        reset();
        setWorldObjectRecords(nullptr);
    }
    // Serves both SetUp and TearDown, so a test starts from empty tables even when an earlier
    // suite left something behind. The record pointer is not covered here and is cleared in
    // TearDown.
    static void reset() {
        unmountAllPacks();
        unitTypeTableResetForTest();
        unlockCatalogueResetForTest();
        armySlotsResetForTest();
        resetDrawerState();
        walletFeedReset();
        symTableReset();
        script_test::drainPending();
        clearConsoleReports();
    }

    // Runs a "customize" line through the sub-command it names.
    static void Run(const std::string& line) {
        // The handler gets the whole line with "customize" still as token 0, so the item, index
        // and column keep the positions they have in the console.
        CConsoleArgs args(line);
        const std::string word = args.GetArgString(1);
        if (word == "unitStatConfig")
            customizeUnitStatConfig(args);
        else if (word == "expUnitStatConfig")
            customizeExpUnitStatConfig(args);
        else if (word == "contentLookup")
            customizeContentLookup(args);
        else if (word == "contentLookupEx")
            customizeContentLookupEx(args);
        else
            ADD_FAILURE() << "no sheet sub-command: " << line;
    }
    static std::string Sym(const std::string& name) { return script_test::sym(name.c_str()); }
    // An unknown name gives an empty type with static lifetime, so the returned reference stays
    // valid and the test fails on its expectations instead of on a null pointer.
    static const CUnitTypeInfo& Type(const char* name) {
        const CUnitTypeInfo* type = unitTypeByIndex(test_units::typeId(name));
        static const CUnitTypeInfo kNone;
        return type != nullptr ? *type : kNone;
    }

    std::unique_ptr<CRecord> records_;
};

// ---------------------------------------------------------------------------
// Selection

TEST_F(StatSheets, UnitStatConfigShowsTheItemTheLineMeans) {
    // A slot keyword with index 0 at offset 0 means the equipped item; otherwise index and offset
    // add up to a drawer entry. At offset 6, "flairs 1" is entry 7, the last of eight, and "flairs
    // 2" is entry 8, which does not exist. "units" at offset 2 steps over Medic and Mine to
    // BlasterGuard.
    const struct {
        const char* name;
        int         offset;
        const char* line;
        const char* shown;   // "_ItemName" afterwards; "before" when nothing was shown
    } cases[] = {
        {"slot keyword at offset 0: the equipped flair", 0, "customize unitStatConfig flair2 0 0", "Crown"},
        {"slot keyword at offset 6: drawer entry 6", 6, "customize unitStatConfig flair2 0 0", "Flair6"},
        {"slot keyword, index 1 at offset 0: drawer entry 1", 0, "customize unitStatConfig FLAIR2 1 0", "Flair1"},
        {"a slot with nothing equipped shows nothing", 0, "customize unitStatConfig flair3 0 0", "before"},
        {"drawer keyword adds the offset", 6, "customize unitStatConfig flairs 1 0", "Flair7"},
        {"drawer entry past the end", 6, "customize unitStatConfig flairs 2 0", "before"},
        {"equipped pilot", 0, "customize unitStatConfig pilot 0 0", "Juno"},
        {"equipped craft", 0, "customize unitStatConfig varn 0 0", "Osprey"},
        {"equipped colour", 0, "customize unitStatConfig color 0 0", "Red"},
        {"a name of another kind is no item", 0, "customize unitStatConfig item 0 0", "before"},
        {"part drawer", 0, "customize unitStatConfig partengine 0 0", "Thruster"},
        {"army slot 1", 0, "customize unitStatConfig army 1 0", "Grunt"},
        {"army slot naming no unit type", 0, "customize unitStatConfig army 2 0", "before"},
        {"first unit outside the army", 0, "customize unitStatConfig units 0 0", "Medic"},
        {"units count the offset", 2, "customize unitStatConfig units 0 0", "BlasterGuard"},
        {"unknown keyword", 0, "customize unitStatConfig boost 0 0", "before"},
        {"too few tokens", 0, "customize unitStatConfig flair2 0", "before"},
        {"a unit type by name", 0, "customize expUnitStatConfig striker 1", "Striker"},
        {"an unknown unit type", 0, "customize expUnitStatConfig Nobody 1", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, so "before" afterwards proves that the line wrote no name and
        // not that it repeated the previous one.
        symSet("_ItemName", "before");
        symSet("PilotLocal", "Juno");
        symSet("VarnLocal", "Osprey");
        symSet("TeamColorWithLvl", "Red");
        // Crate is in the catalogue but of category Misc, so the "item" keyword must refuse it
        // even though the name can be found.
        symSet("ItemLocal", "Crate");
        symSet("ArmySlot0Custom0", "Striker");
        symSet("ArmySlot1Custom0", "Grunt");
        symSet("ArmySlot2Custom0", "NoUnit");
        setDrawerOffset(c.offset);
        Run(c.line);
        EXPECT_EQ(Sym("_ItemName"), c.shown);
    }
}

// ---------------------------------------------------------------------------
// Sheets

TEST_F(StatSheets, DescribedSheetsByKind) {
    // Where the label's text comes from depends on the kind: a pilot uses its dynDisp and hides
    // the label without one, a flair uses its descSymbol, and the part, which has no symbol of its
    // own, uses its name plus "Desc". A colour shows the label with an empty source.
    const struct {
        const char* name;
        const char* item;
        const char* label;
        const char* labelSource;
        const char* path;
    } cases[] = {
        {"pilot with a modifier text", "Sable", "1", "SableMods", "pilots/SableIcon"},
        {"pilot without", "Juno", "0", "", "pilots/JunoIcon"},
        {"flair shows its description", "Crown", "1", "CrownDesc", "flair/CrownIcon"},
        {"part", "Laser_2", "1", "Laser_2Desc", "parts/Laser_2"},
        {"colour", "Red", "1", "", "menus/IconColorRed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds values that a described sheet has no text for; they must come back empty, or the
        // previous item's second icon and health would stay on screen.
        symSet("_CustomizeItemPath2", "stale");
        symSet("_StatHealth0", "stale");
        showItemStatSheet(*unlockByName(c.item), 0);
        EXPECT_EQ(Sym("_ItemName"), c.item);
        EXPECT_EQ(Sym("_ShowDescLabel"), c.label);
        EXPECT_EQ(Sym("_ShowDescLabelSrc"), c.labelSource);
        EXPECT_EQ(Sym("_CustomizeItemPath"), c.path);
        EXPECT_EQ(Sym("_CustomizeItemPath2"), "");
        EXPECT_EQ(Sym("_ShowDescMode"), "Default");
        EXPECT_EQ(Sym("_ShowStdLabels"), "0");
        EXPECT_EQ(Sym("_StatHealth0"), "") << "the column is cleared";
    }
    // Symbols are compared as text, so the two ways of writing zero count: the name's alpha
    // carries six decimals, the cleared bar's alpha is a plain "0".
    EXPECT_EQ(Sym("_StatNameAlpha0"), "0.000000");
    EXPECT_EQ(Sym("_StatHealthAlpha0"), "0");
    EXPECT_EQ(Sym("_StatHealthColor0"), "0 0 0");
}

TEST_F(StatSheets, CraftSheet) {
    symSet("TeamColor", "Blue");
    showItemStatSheet(*unlockByName("Osprey"), 0);
    // Speed is 12 / 0.5 = 24.0 and, while firing, 24 * 0.5 = 12.0; on the ground 20 / 2 = 10.0 and
    // 10 * 0.25 = 2.5. Strength and damage lose their fraction, 250.7 becoming 250. An ultimate
    // level of 0 shows as "-", and the bars a craft does not have are empty.
    const struct {
        const char* label;
        const char* text;
    } bars[] = {
        {"Name", "OspreyDisp"},  {"PowerGround", "160"},  {"PowerAir", "150"},    {"Range", "23 / 33"},
        {"RadarRange", "80"},    {"Health", "250"},       {"Carry", "1200"},      {"UltimateLevel", "-"},
        {"Speed", "24.0"},       {"SpeedFiring", "12.0"}, {"GndSpeed", "10.0"},   {"GndSpeedFiring", "2.5"},
        {"BuildTime", "13.0"},   {"Cost", "120"},         {"Salvage", ""},        {"PowerRepair", ""},
    };
    for (const auto& b : bars)
        EXPECT_EQ(Sym(std::string("_Stat") + b.label + "0"), b.text) << b.label;
    EXPECT_EQ(Sym("_ShowDescMode"), "Quorvel");
    EXPECT_EQ(Sym("_ItemWeapon"), "Weapon2");
    EXPECT_EQ(Sym("_ItemArmor"), "Armor1");

    // The special skin decides which icon comes first.
    const struct {
        const char* craft;
        const char* first;
        const char* second;
    } icons[] = {
        {"Osprey", "varns/Osprey/IconsBlue", "varns/Osprey/IconUnique"},
        {"Kestrel", "varns/Kestrel/IconUnique", "varns/Kestrel/IconsBlue"},
    };
    for (const auto& i : icons) {
        // Kestrel has no definition file mounted, yet its icons still come out, as they need just
        // the catalogue entry and the team colour.
        showItemStatSheet(*unlockByName(i.craft), 0);
        EXPECT_EQ(Sym("_CustomizeItemPath"), i.first) << i.craft;
        EXPECT_EQ(Sym("_CustomizeItemPath2"), i.second) << i.craft;
    }
    // Kestrel was shown last, so this is its ultimateLvl of 2, next to the "-" that Osprey's 0
    // gave.
    EXPECT_EQ(Sym("_StatUltimateLevel0"), "2");
}

TEST_F(StatSheets, TheCompareColumnLeavesTheNameAndIcons) {
    // Stands in for a Kestrel already on show in column 0; the line below then puts Osprey beside
    // it in column 1, the last number of the line.
    symSet("_ItemName", "Kestrel");
    symSet("_CustomizeItemPath", "varns/Kestrel/IconUnique");
    symSet("VarnLocal", "Osprey");
    Run("customize unitStatConfig varn 0 1");
    EXPECT_EQ(Sym("_StatPowerGround1"), "160");
    // Column 0 is not even cleared: its symbols still do not exist after the compare column was
    // filled.
    EXPECT_EQ(Sym("_StatPowerGround0"), "<missing>");
    EXPECT_EQ(Sym("_ItemName"), "Kestrel");
    EXPECT_EQ(Sym("_CustomizeItemPath"), "varns/Kestrel/IconUnique");
}

// The compare column (1) publishes the item's requirements; the item's own
// column (0) does not.
TEST_F(StatSheets, TheCompareColumnPublishesTheRequirements) {
    const struct {
        const char* name;
        const char* line;
        const char* level;
    } cases[] = {
        {"craft in column 1", "customize unitStatConfig varn 0 1", "5"},
        {"craft in column 0", "customize unitStatConfig varn 0 0", "<missing>"},
        {"unit in column 1", "customize expUnitStatConfig Striker 1", "4"},
        {"unit in column 0", "customize expUnitStatConfig Striker 0", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the level published by a column 1 case would still be there for the column
        // 0 case that follows and hide a wrong write.
        symTableReset();
        symSet("VarnLocal", "Osprey");
        Run(c.line);
        EXPECT_EQ(Sym("UnlockLvl"), c.level);
    }
}

TEST_F(StatSheets, UnitSheet) {
    symSet("TeamColor", "Red");
    // Striker's bars combine record fields: Carry is (120 + 30) * 0.5 = 75, Range 40 * 1.5 = 60
    // and Salvage 50 * 0.5 = 25, while the repair rate of 7.8 is cut to 7. BlasterGuard shows "23
    // / 33" although its record says 12, and a Carry of 0 in spite of its 500 hit points.
    const struct {
        const char* unit;
        const char* label;
        const char* text;
    } bars[] = {
        {"Striker", "PowerRepair", "7"},   {"Striker", "Health", "120"},      {"Striker", "Carry", "75"},
        {"Striker", "PowerGen", "2.0"},    {"Striker", "Speed", "4.5"},       {"Striker", "BuildTime", "10.0"},
        {"Striker", "UnlockLevel", "4"},   {"Striker", "UltimateLevel", "3"}, {"Striker", "Cost", "200"},
        {"Striker", "Salvage", "25"},      {"Striker", "Range", "60"},        {"Striker", "RadarRange", "90"},
        {"Grunt", "UltimateLevel", "-"},   {"Grunt", "UnlockLevel", "-"},     {"Grunt", "Range", "0"},
        {"Medic", "Range", "-"},           {"Medic", "RadarRange", "20"},     {"Mine", "Range", "-"},
        {"Mine", "RadarRange", "-"},       {"BlasterGuard", "Range", "23 / 33"},
        {"BlasterGuard", "Carry", "0"},    {"BlasterGuard", "RadarRange", "-"},
        {"RadarGuard", "RadarRange", "Special"},                              {"RadarGuard", "Range", "-"},
        {"Shield", "Range", "-"},
    };
    for (const auto& b : bars) {
        showUnitStatSheet(Type(b.unit), 0);
        EXPECT_EQ(Sym(std::string("_Stat") + b.label + "0"), b.text) << b.unit << " " << b.label;
    }
    // Light, Medium and Heavy map to the numbers 0, 1 and 2. Grunt, without a record, gets 0 for
    // both. Medic has armour but no weapon, and Shield loses both through its two zero level
    // flags.
    const struct {
        const char* unit;
        const char* weapon;
        const char* armor;
    } kit[] = {
        {"Striker", "Weapon2", "Armor1"}, {"Grunt", "Weapon0", "Armor0"},   {"Medic", "WeaponNA", "Armor2"},
        {"Mine", "WeaponNA", "ArmorNA"},  {"BlasterGuard", "WeaponNA", "ArmorNA"},
        {"Shield", "WeaponNA", "ArmorNA"},
    };
    for (const auto& k : kit) {
        // Column 1 on purpose: unlike a craft, a unit writes the shared name and kit symbols from
        // the compare column as well.
        showUnitStatSheet(Type(k.unit), 1);
        EXPECT_EQ(Sym("_ItemName"), k.unit) << "every column";
        EXPECT_EQ(Sym("_ItemWeapon"), k.weapon) << k.unit;
        EXPECT_EQ(Sym("_ItemArmor"), k.armor) << k.unit;
    }
    EXPECT_EQ(Sym("_ShowDescMode"), "Unit");
    // From here on the values are those of Shield, the last entry of the kit table. Its unique
    // icon comes first and the one in the team colour second, the reverse of a craft without a
    // special skin.
    EXPECT_EQ(Sym("_StatName1"), "ShieldDisp");
    EXPECT_EQ(Sym("_CustomizeItemPath"), "units/Shield/IconUnique");
    EXPECT_EQ(Sym("_CustomizeItemPath2"), "units/Shield/IconsRed");

    // A trial stack's type shows the icons of the type it stands for.
    const CUnitTypeInfo* trial = unitTypeByIndex(unitTypeCount() - 1);
    // Holds as long as "Grunt_" is the last block of kUnitTypes; the null test comes first, so an
    // empty table fails here without being dereferenced.
    ASSERT_TRUE(trial != nullptr && trial->trialStack);
    showUnitStatSheet(*trial, 0);
    EXPECT_EQ(Sym("_ItemName"), "Grunt_");
    // The name keeps its trailing '_', but the icon path drops it and points to Grunt's folder.
    EXPECT_EQ(Sym("_CustomizeItemPath"), "units/Grunt/IconUnique");
}

// Both sheets go to column 1, craft first. The unit sheet has no firing or ground speed and does
// not clear those bars, so Osprey's 12.0, 10.0 and 2.5 remain, while Speed goes from 24.0 to the
// unit's 4.5.
TEST_F(StatSheets, AUnitAfterACraftKeepsTheCraftsSpeedBars) {
    symSet("VarnLocal", "Osprey");
    Run("customize unitStatConfig varn 0 1");
    Run("customize expUnitStatConfig Striker 1");
    EXPECT_EQ(Sym("_StatSpeedFiring1"), "12.0");
    EXPECT_EQ(Sym("_StatGndSpeed1"), "10.0");
    EXPECT_EQ(Sym("_StatGndSpeedFiring1"), "2.5");
    EXPECT_EQ(Sym("_StatSpeed1"), "4.5") << "the bars the unit has replace the craft's";
    EXPECT_EQ(Sym("_StatName1"), "StrikerDisp");
}

TEST_F(StatSheets, LongNamesStayInTheirFields) {
    const std::string longName(100, 'x');
    // The fixture's pack has to go first, so that the catalogue file read next is the one holding
    // the long name.
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{kUnlockCatalogueFile, "unlockType " + longName + " {\n category Pilot\n}\n"}}));
    loadUnlockCatalogue();
    showItemStatSheet(*unlockByName(longName.c_str()), 0);
    // The path is cut to 63 characters, "pilots/" and 56 of the 100 x's, while the item name
    // symbol keeps its full length.
    EXPECT_EQ(Sym("_CustomizeItemPath"), ("pilots/" + longName).substr(0, 63));
    EXPECT_EQ(Sym("_ItemName"), longName);
    setStatBar(std::string(200, 'L').c_str(), "v", 1);   // the symbol name is cut, nothing overruns
}

// ---------------------------------------------------------------------------
// Icons

TEST_F(StatSheets, IconPathByKind) {
    symSet("TeamColor", "Green");
    // The table below holds the addresses of these two local items, so they have to outlive the
    // loop.
    CUnlockInfo unit;
    unitTypeToUnlock(unit, Type("Striker"));
    CUnlockInfo ai;
    ai.name = "Bot";
    ai.kind = kUnlockAIPilot;
    // These paths differ from the ones the sheets publish: there is no folder in front, a craft
    // without a special skin gives "IconGreen" where its sheet uses "IconsGreen", and a part is
    // cut at its '_', so Laser_2 becomes Laser.
    const struct {
        const char*        name;
        const CUnlockInfo* item;
        std::string        path;
    } cases[] = {
        {"pilot", unlockByName("Juno"), "JunoIcon"},
        {"flair", unlockByName("Crown"), "CrownIcon"},
        {"colour", unlockByName("Red"), "Red"},
        {"misc", unlockByName("Crate"), "Crate"},
        {"craft", unlockByName("Osprey"), "IconGreen"},
        {"craft with a special skin", unlockByName("Kestrel"), "IconUnique"},
        {"unit type", &unit, "IconsGreen"},
        {"part: its base name", unlockByName("Laser_2"), "Laser"},
        {"part without a '_'", unlockByName("Thruster"), "Thruster"},
        {"a kind without icons", &ai, ""},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.name;
        EXPECT_EQ(unlockIconPath(*c.item), c.path) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Content references

TEST_F(StatSheets, ContentLookupEx) {
    // The letter in the tag follows the item's kind, and the text is the common name where there
    // is one. Bot has a common name but a kind without a tag, so "Robo" stands bare. Bundle and
    // pack words match in any case, while item names must match exactly.
    const struct {
        const char* name;
        std::string word;
        std::string reference;
    } cases[] = {
        {"primary part without a common name", "Laser_2", "<.w>Laser_2<.>"},
        {"common name shown", "TwinLaser", "<.w>Twin Laser<.>"},
        {"engine part", "Thruster", "<.e>Thruster<.>"},
        {"pilot", "Sable", "<.p>Sable<.>"},
        {"craft", "Osprey", "<.a>Osprey<.>"},
        {"misc", "Crate", "<.m>Crate<.>"},
        {"untagged kind: bare title", "Bot", "Robo"},
        {"unit type", "Medic", "<.u>Medic<.>"},
        {"bundle in lower case", "betabundle", "<.b>Beta Bundle<.>"},
        {"prime bundle", "PRIMEBUNDLE", "<.b>Quorvel Prime<.>"},
        {"starter pack", "starterpack", "<.b>Starter Pack<.>"},
        {"booster pack", "BoosterPack", "<.b>Booster Pack<.>"},
        {"unknown word", "Nothing", "NA"},
        {"item names compare exactly", "laser_2", "NA"},
        {"a name past 63 characters is cut", std::string(63, 'y') + "Crate", "<.m>" + std::string(63, 'y') + "<.>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest word has 68 characters; cut to 63 it equals the catalogue's entry of 63 y's,
        // so it resolves to that item and not to "NA".
        Run("customize contentLookupEx \"" + c.word + "\" _Ref");
        EXPECT_EQ(Sym("_Ref"), c.reference);
        std::string viaCall;
        // The direct call must agree with the console command, and the result also has to be in
        // "__LookupEx__", whichever symbol the command was told to fill.
        contentLookupEx(c.word.c_str(), viaCall);
        EXPECT_EQ(viaCall, c.reference);
        EXPECT_EQ(Sym("__LookupEx__"), c.reference);
    }
    std::string none;
    // A null word is accepted and answered like an unknown one.
    contentLookupEx(nullptr, none);
    EXPECT_EQ(none, "NA");
}

TEST_F(StatSheets, ContentLookupReadsASymbol) {
    const struct {
        const char* name;
        const char* value;   // null: the symbol does not exist
        const char* reference;
    } cases[] = {
        {"a symbol naming a flair", "Crown", "<.f>Crown<.>"},
        {"a symbol naming nothing", "Nope", "NA"},
        {"an empty symbol", "", "NA"},
        {"no symbol", nullptr, "NA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the null case a symbol that really does not exist, and removes the previous "_Ref"
        // so that an old answer cannot pass for a new one.
        symTableReset();
        if (c.value != nullptr)
            symSet("_Held", c.value);
        Run("customize contentLookup _Held _Ref");
        EXPECT_EQ(Sym("_Ref"), c.reference);
    }
    // The last case left the table without "_Held". Setting it to a name that resolves, as the
    // first case showed, means a missing result can come just from the symbol it was to be written
    // to.
    symSet("_Held", "Crown");
    Run("customize contentLookup _Held OstrelLogin");
    EXPECT_EQ(Sym("OstrelLogin"), "<missing>") << "a protected symbol is never a result";
}

}  // namespace
