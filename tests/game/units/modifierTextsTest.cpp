// The generated tool-tip texts: unit variant percentages, part texts,
// loadout summaries and box odds, as menus read them from the localisation
// table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "tests/support/walletFeed.h"
#include "game/units/modifierTexts.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// Looks the text up by the hash of its key and narrows each UTF-16 unit to a char, so comparisons
// hold only for plain ASCII texts. An absent key gives "<missing>", which keeps it apart from a
// key entered with an empty text; several cases depend on that difference.
std::string localized(const std::string& key) {
    std::u16string wide;
    if (!getLocalizedString(nameHash(key.c_str()), wide))
        return "<missing>";
    return std::string(wide.begin(), wide.end());
}

// Replaces whatever is mounted with a pack holding just this catalogue text, then loads it. The
// counter gives each mount a pack name of its own. A failed mount returns before the load, and
// since that return leaves only this function, callers wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void loadUnlocks(const std::string& text) {
    static int mounts = 0;
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(
        test_packs::mountMembers({{kUnlockCatalogueFile, text}}, "unlocks" + std::to_string(++mounts)));
    loadUnlockCatalogue();
}

class ModifierTexts : public testing::Test {
protected:
    void SetUp() override { reset(); }
    // The records handed to setWorldObjectRecords belong to a unique_ptr local to a test, so the
    // global pointer has to be cleared here as well; reset() does not touch it.
    void TearDown() override {
        reset();
        setWorldObjectRecords(nullptr);
    }
    // Table tests also call this between their cases, so that a text or symbol left by one case
    // cannot satisfy the next. Anything fed before the call, such as bundles or mounted packs, has
    // to be fed again.
    static void reset() {
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        gameDataClear();
        walletFeedReset();
        localizationResetForTest();
        symTableReset();
        clearConsoleReports();
    }
};

// ---------------------------------------------------------------------------
// Unit variants

// The sixteen modifiers as world-object properties (default 1), and the
// variant records the cases set.
std::unique_ptr<CRecord> variantRecords(const std::vector<std::string>& sets) {
    // ExecLine takes the lines in order: the template and its properties first, then "add" opens a
    // record and the "set" lines after it fill that record. The caller's sets go last so that they
    // land on Variant, while Base keeps 1.0 throughout.
    auto root = std::make_unique<CRecord>();
    std::vector<std::string> lines = {"template WorldObject", "property Name type string, flag keyfield",
                                      "property VariantOf type string"};
    // The properties come from kUnitModifiers itself, so a modifier added to that table is
    // declared here without a change to the test.
    for (const SUnitModifier& m : kUnitModifiers)
        lines.push_back(std::string("property ") + m.name + " type float, default 1.0");
    lines.push_back("add WorldObject");
    lines.push_back("set Name Base");
    lines.push_back("add WorldObject");
    lines.push_back("set Name Variant");
    lines.push_back("set VariantOf Base");
    for (const std::string& set : sets)
        lines.push_back("set " + set);
    for (const std::string& line : lines)
        EXPECT_TRUE(root->ExecLine(line.c_str())) << line;
    // The lookup by Name is built once all records are in. A test that adds a record later has to
    // build it again before finding that record.
    root->BuildQuickRecordLookup("WorldObject", "Name");
    return root;
}

// A line shows the distance from 1.0 in percent: 1.25 gives +25%. Fire delay has its sign turned,
// so 0.8 reads +20% and 1.1 reads -10%. Y marks a change for the better and BG one for the worse,
// which is why a longer reload is BG although it is an increase, and a lower build cost is Y.
TEST_F(ModifierTexts, UnitVariantLines) {
    const struct {
        const char*              name;
        std::vector<std::string> sets;
        const char*              text;
    } cases[] = {
        {"every modifier at 1.0", {}, ""},
        {"fire delay inverted, reload colour-swapped",
         {"FireDelayMod 0.8", "ReloadTimeMod 1.25"},
         "<Y>+20%</> /UMod_FireDelayMod/\n<BG>+25%</> /UMod_ReloadTimeMod/"},
        {"decreases: plain in BG, swapped in Y",
         {"HitPointsMod 0.85", "BuildCostMod 0.9"},
         "<BG>-15%</> /UMod_HitPointsMod/\n<Y>-10%</> /UMod_BuildCostMod/"},
        {"table order, not the order set",
         {"AimTurnRateMod 2", "HitPointsMod 1.5"},
         "<Y>+50%</> /UMod_HitPointsMod/\n<Y>+100%</> /UMod_AimTurnRateMod/"},
        {"inverted fire delay above 1 reads as a decrease", {"FireDelayMod 1.1"}, "<BG>-10%</> /UMod_FireDelayMod/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = variantRecords(c.sets);
        setWorldObjectRecords(root.get());
        EXPECT_EQ(unitVariantText(findWorldObjectRecord("Variant"), findWorldObjectRecord("Base")), c.text);
        // The global pointer is dropped before root is destroyed at the end of this pass, so it
        // does not outlive the records.
        setWorldObjectRecords(nullptr);
    }
}

// The variant's own record stays at 1.0 in every modifier, so the +30% can come only from the row
// downloaded for Base.
TEST_F(ModifierTexts, DownloadedValuesOfTheBaseUnitCount) {
    auto root = variantRecords({});
    setWorldObjectRecords(root.get());
    // The first line names the columns and each later line starts with a unit's name, so this sets
    // MoveSpeedMod of Base to 1.3.
    const std::string data = "Units, MoveSpeedMod\nBase, 1.3\n";
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    EXPECT_EQ(unitVariantText(findWorldObjectRecord("Variant"), findWorldObjectRecord("Base")),
              "<Y>+30%</> /UMod_MoveSpeedMod/");
}

TEST_F(ModifierTexts, VariantTypesEnterTheirTextWhenDerived) {
    auto root = variantRecords({"FireDelayMod 0.8"});
    ASSERT_TRUE(root->ExecLine("add WorldObject"));
    ASSERT_TRUE(root->ExecLine("set Name Plain"));
    // Plain was added after variantRecords built its lookup, so the lookup is built again. Plain
    // sets no modifier and therefore has nothing to show.
    root->BuildQuickRecordLookup("WorldObject", "Name");
    // The records have to be in place before the catalogue is loaded, because the texts are
    // expected straight after that load, with no further call.
    setWorldObjectRecords(root.get());
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(test_units::typeBlock("Variant", 1, "variantCfg\n") +
                                                          test_units::typeBlock("Plain", 1, "variantCfg\n") +
                                                          test_units::typeBlock("Base", 1)));
    EXPECT_EQ(localized("UMod_Variant"), "<Y>+20%</> /UMod_FireDelayMod/");
    EXPECT_EQ(localized("UMod_Plain"), "") << "all at 1.0: entered empty";
    EXPECT_EQ(localized("UMod_Base"), "<missing>") << "not a variant";

    // The downloaded 0.5 takes the place of the record's 0.8. Were the two multiplied, 0.4 would
    // read +60% instead of the expected +50%.
    const std::string data = "Units, FireDelayMod\nVariant, 0.5\n";
    ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
    recomputeUnitTypeDerived();
    EXPECT_EQ(localized("UMod_Variant"), "<Y>+50%</> /UMod_FireDelayMod/") << "rebuilt with the game data";
}

// ---------------------------------------------------------------------------
// Part texts

TEST_F(ModifierTexts, PartTexts) {
    // Each body is the inside of one unlockType block named Part. Most cases set partPoints to 0
    // to keep the points line out; without that setting the "part points" case shows 8. Order
    // within the body matters: in "lines only once the key is set", Damage stands before partCfg
    // and leaves no line, while Range after it does.
    const struct {
        const char* name;
        const char* body;
        const char* text;
        bool        gold;
    } cases[] = {
        {"negative", "partCfg PartPrimary\npartPoints 0\nproperty Damage -5\n", "<BG>-5% </>/Mod_Damage/", false},
        {"positive", "partCfg PartPrimary\npartPoints 0\nproperty Damage 5\n", "<Y>+5% </>/Mod_Damage/", false},
        {"trailing number", "partCfg PartPrimary\npartPoints 0\nproperty Ammo 20 /trailingNum\n",
         "/Mod_Ammo/ <Y>20</>", false},
        {"gold modifier", "partCfg PartPrimary\npartPoints 0\nproperty luck 3\n", "<Y>+3% </><Gd>/Mod_luck/</>",
         true},
        {"no display still shows on the part", "partCfg PartPrimary\npartPoints 0\nproperty Heat 4 /noDisp\n",
         "<Y>+4% </>/Mod_Heat/", false},
        {"lines only once the key is set", "property Damage 5\npartCfg PartPrimary\npartPoints 0\nproperty Range 2\n",
         "<Y>+2% </>/Mod_Range/", false},
        {"part points", "partCfg PartPrimary\nproperty Damage 5\n",
         "<Y>+5% </>/Mod_Damage/\n\nUses <Gd>8</> part points", false},
        {"restriction note", "partCfg PartPrimary\npartPoints 0\npartRestrict BigOsprey\nproperty Damage 5\n",
         "<Y>+5% </>/Mod_Damage/\n\n* Osprey only", false},
        {"first matching note wins", "partCfg PartPrimary\npartPoints 0\npartRestrict FighterANeo\nproperty Damage 5\n",
         "<Y>+5% </>/Mod_Damage/\n\n* Striker only", false},
        {"notes ignore case", "partCfg PartPrimary\npartPoints 0\npartRestrict BIGWARTHOG\nproperty Damage 5\n",
         "<Y>+5% </>/Mod_Damage/\n\n* Warthog only", false},
        {"an unknown craft gets no note", "partCfg PartPrimary\npartPoints 0\npartRestrict Zeppelin\nproperty Damage 5\n",
         "<Y>+5% </>/Mod_Damage/", false},
        {"nothing to say: no points or note", "partCfg PartPrimary\npartRestrict osprey\n", "", false},
    };
    // The texts are entered by the catalogue load itself, so each case needs only a reset and a
    // load. The last case expects an entry that exists but is empty: without a property line,
    // neither the points nor the restriction note is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(loadUnlocks(std::string("unlockType Part {\n") + c.body + "}\n"));
        EXPECT_EQ(localized("SMod_Part"), c.text);
        // Stops the test before the next line would follow a null pointer.
        ASSERT_NE(unlockByName("Part"), nullptr);
        EXPECT_EQ(unlockByName("Part")->hasGoldModifier, c.gold);
    }
}

// A part with partCfg has its text under "SMod_" plus its name, while dynDisp names the key
// outright. B has the same property as A but neither setting, so no entry is made for it.
TEST_F(ModifierTexts, PartTextsGoUnderTheirOwnKey) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType A {\n category PartSpecial\n dynDisp ShieldText\n"
                                        " property Shield 7\n}\n"
                                        "unlockType B {\n category PartSpecial\n property Shield 7\n}\n"));
    EXPECT_EQ(localized("ShieldText"), "<Y>+7% </>/Mod_Shield/");
    EXPECT_EQ(localized("SMod_B"), "<missing>") << "no key: no text";
}

// ---------------------------------------------------------------------------
// Loadout summaries

class LoadoutSummary : public ModifierTexts {
protected:
    // The base SetUp has to run first, because its reset would wipe the catalogue loaded here.
    // Names differ in case on purpose (Damage and damage) to show that they add up as one
    // property. Five carries the /trailingNum and /noDisp flags that the other records leave out.
    void SetUp() override {
        ModifierTexts::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadUnlocks(
            "unlockType Five {\n category PartPrimary\n property Damage 5\n property Range 4 /trailingNum\n"
            " property Heat 9 /noDisp\n property Luck 2\n}\n"
            "unlockType Three {\n category PartPrimary\n property damage 3\n property Range -6\n}\n"
            "unlockType MinusFive {\n category PartPrimary\n property Damage -5\n property Heat 1\n}\n"
            "unlockType Words {\n category PartPrimary\n property Damage lots\n}\n"
            "unlockType Tie {\n category PartPrimary\n property Speed 5\n property Armor 5\n}\n"));
    }
    // A function that returns a value cannot use ASSERT, so an unknown name is reported and still
    // leaves a null in the list.
    static std::vector<const CUnlockInfo*> records(std::initializer_list<const char*> names) {
        std::vector<const CUnlockInfo*> out;
        for (const char* name : names) {
            out.push_back(unlockByName(name));
            EXPECT_NE(out.back(), nullptr) << name;
        }
        return out;
    }
};

TEST_F(LoadoutSummary, SumsAndLines) {
    // Lines run from the highest sum to the lowest: Five and Three give Damage 5 + 3 = 8, Luck 2,
    // then Range 4 - 6 = -2. A sum of 0 leaves no line. Display flags hold for the property, not
    // the record: Words and Three show Range with its number last although only Five, which is not
    // fitted there, has the flag, and Heat stays hidden beside MinusFive, which lacks /noDisp.
    const struct {
        const char*                      name;
        std::vector<const char*>         parts;
        const char*                      text;
    } cases[] = {
        {"5 and 3 make one line of 8", {"Five", "Three"},
         "<Y>+8% </>/Mod_Damage/\n<Y>+2% </><Gd>/Mod_Luck/</>\n/Mod_Range/ <Y>-2</>"},
        {"5 and -5 cancel", {"Five", "MinusFive"}, "/Mod_Range/ <Y>4</>\n<Y>+2% </><Gd>/Mod_Luck/</>"},
        {"a text that is no number counts 0", {"Words", "Three"}, "<Y>+3% </>/Mod_Damage/\n/Mod_Range/ <Y>-6</>"},
        {"alone, no number is no line", {"Words"}, ""},
        {"nothing fitted", {}, ""},
    };
    // There is no reset between cases, so each build has to overwrite the text and the symbol of
    // the one before, including with an empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const CUnlockInfo*> list;
        for (const char* part : c.parts)
            list.push_back(unlockByName(part));
        buildLoadoutStatText(list, "LoadoutStats");
        EXPECT_EQ(localized("LoadoutStats"), c.text);
        // Besides the text, the build sets a symbol of the same name to "1" when there is
        // something to show and "0" when there is not. The null check comes first because a
        // std::string cannot be made from a null pointer.
        EXPECT_EQ(symGetPtr("LoadoutStats") != nullptr ? std::string(symGetPtr("LoadoutStats")) : "<missing>",
                  c.text[0] != '\0' ? "1" : "0");
    }
}

// With both sums at 5, the property with the lower case-insensitive name hash comes first. The
// expected order is worked out from the hashes, so the test does not rest on their actual values.
TEST_F(LoadoutSummary, EqualSumsFollowTheirPropertyHash) {
    const bool speedFirst = nameHashNoCase("speed") < nameHashNoCase("armor");
    const std::string speed = "<Y>+5% </>/Mod_Speed/", armor = "<Y>+5% </>/Mod_Armor/";
    const std::string expected = speedFirst ? speed + "\n" + armor : armor + "\n" + speed;
    EXPECT_EQ(loadoutStatText(records({"Tie"})), expected);
    // The same sums from records in another order read the same.
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Tie {\n category PartPrimary\n property Armor 5\n"
                                        " property Speed 5\n}\n"));
    // The record is looked up again after the reload, so that the new one with Armor first is
    // summed and not a pointer from before.
    EXPECT_EQ(loadoutStatText(records({"Tie"})), expected);
}

// ---------------------------------------------------------------------------
// Box odds

class BoxOdds : public ModifierTexts {
protected:
    // Five records, two pairs of which differ only in case, so A and a have to stay separate
    // items. Category Misc is what shows as the .m tag.
    static constexpr const char* kLoot =
        "unlockType A {\n category Misc\n}\nunlockType B {\n category Misc\n}\n"
        "unlockType C {\n category Misc\n}\nunlockType a {\n category Misc\n}\n"
        "unlockType b {\n category Misc\n}\n";
    // The script is quoted so that its spaces and semicolons reach the record as one value.
    static void loadBox(const char* openScript) {
        // The loot names are records of their own, shown by their references.
        ASSERT_NO_FATAL_FAILURE(loadUnlocks(std::string("unlockType Box {\n category Misc\n openScript \"") +
                                            openScript + "\"\n}\n" + kLoot));
    }
    // The first list holds the active bundles and the second the disabled ones. A bundle matches a
    // record when its name is "_" plus the record's name.
    static void activeBundle(const char* name) {
        FedBundle bundle;
        bundle.name = name;
        feedBundles({bundle}, {});
    }
};

TEST_F(BoxOdds, Percentages) {
    // An item's odds are its share of all listed items, each rounded by itself: 1 of 8 is 12.5%
    // and shows 13%, 7 of 8 is 87.5% and shows 88%, so the lines may add up to 101%. They are not
    // ordered by odds, as that case puts 13% first. The word after addrand_m names the list and is
    // no item. An item that names no record still counts in the total and shows as NA.
    const struct {
        const char* name;
        const char* script;
        const char* text;
    } cases[] = {
        {"A twice, B once", "addrand_m Loot A B A", "<Y>67%</> <.m>A<.>\n<Y>33%</> <.m>B<.>"},
        {"three equal items", "addrand_m Loot C B A", "<Y>33%</> <.m>A<.>\n<Y>33%</> <.m>B<.>\n<Y>33%</> <.m>C<.>"},
        {"ascending byte order", "addurand_m Loot b a B", "<Y>33%</> <.m>B<.>\n<Y>33%</> <.m>a<.>\n<Y>33%</> <.m>b<.>"},
        {"a remainder of 50 rounds up", "addrand_m Loot A B B B B B B B", "<Y>13%</> <.m>A<.>\n<Y>88%</> <.m>B<.>"},
        {"cut at the last ';' (\"A;x\" names nothing)", "addrand_m Loot A;1 A;x;2 B",
         "<Y>33%</> <.m>A<.>\n<Y>33%</> <.m>B<.>\n<Y>33%</> NA"},
        {"only between a list and domenucmd", "give X ADDRAND_M Loot A DoMenuCmd Show B addrand_m More A",
         "<Y>100%</> <.m>A<.>"},
        {"no content: entered empty", "domenucmd Show A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The bundle is fed after the reset, which clears the wallet feed, and before the build,
        // which writes nothing for a box outside the store's bundles.
        activeBundle("_Box");
        ASSERT_NO_FATAL_FAILURE(loadBox(c.script));
        unlockByName("Box")->BuildOddsText();
        EXPECT_EQ(localized("MMod_Box"), c.text);
    }
}

TEST_F(BoxOdds, OnlyBoxesOfTheStoresBundles) {
    ASSERT_NO_FATAL_FAILURE(loadBox("addrand_m Loot A"));
    // This reference points into the loaded catalogue, so it is used only up to the reload further
    // down.
    const CUnlockInfo& box = *unlockByName("Box");
    box.BuildOddsText();
    EXPECT_EQ(localized("MMod_Box"), "<missing>") << "neither active nor disabled";

    FedBundle bundle;
    bundle.name = "_Box";
    feedBundles({}, {bundle});
    box.BuildOddsText();
    EXPECT_EQ(localized("MMod_Box"), "<Y>100%</> <.m>A<.>") << "a disabled bundle counts";

    // Every record at once when prices arrive; a box without a script says nothing.
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Box {\n category Misc\n}\n"
                                        "unlockType Crate {\n category Misc\n openScript \"addrand_m L Q\"\n}\n"
                                        "unlockType Q {\n category Flair\n}\n"));
    // Drops the MMod_Box text entered above, which would otherwise still be found when the rebuild
    // makes none.
    localizationResetForTest();
    activeBundle("_Crate");
    rebuildUnlockOddsTexts();
    EXPECT_EQ(localized("MMod_Box"), "<missing>");
    EXPECT_EQ(localized("MMod_Crate"), "<Y>100%</> <.f>Q<.>");
}

// ---------------------------------------------------------------------------
// The game's own catalogue

TEST_F(ModifierTexts, TheShippedPartsAndBox) {
    // This reads the catalogue the game ships, so the texts below have to follow when the parts or
    // the crate in it are changed.
    const std::string text = test_packs::sourceText(kUnlockCatalogueFile);
    ASSERT_NO_FATAL_FAILURE(loadUnlocks(text));
    // SetUp cleared the console reports, so a count above 0 comes from loading this catalogue; the
    // last report is printed to show what it objected to.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_EQ(localized("SMod_TwinLaser"),
              "<Y>+10% </>/Mod_Damage/\n<BG>-5% </>/Mod_FireRate/\n<Y>+4% </>/Mod_Heat/\n\n"
              "Uses <Gd>6</> part points");
    EXPECT_EQ(localized("SMod_OspreyPlating"),
              "<Y>+15% </>/Mod_Armor/\n/Mod_Ammo/ <Y>20</>\n\nUses <Gd>4</> part points\n\n* Osprey only");
    EXPECT_TRUE(unlockByName("LuckyScope")->hasGoldModifier);

    FedBundle crate;
    crate.name = "_PartCrate";
    feedBundles({crate}, {});
    rebuildUnlockOddsTexts();
    // OspreyPlating stands before LuckyScope because the whole shown text is compared, tag
    // included, and <.s> sorts before <.w>. TwinLaser appears under its display name, "Twin
    // Laser".
    EXPECT_EQ(localized("MMod_PartCrate"),
              "<Y>25%</> <.s>OspreyPlating<.>\n<Y>25%</> <.w>LuckyScope<.>\n<Y>50%</> <.w>Twin Laser<.>");
}

}  // namespace
