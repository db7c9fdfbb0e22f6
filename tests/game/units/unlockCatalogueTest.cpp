// The unlock catalogue: the block reader (keys, token rules, block limits,
// parts, the property registries), the lookups and drawer walks, and the
// rules the front end asks about an item (offer, listing, shop state,
// requirement text, custom-unlock symbols, flair tests, class filter).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/online/matching.h"
#include "tests/support/walletFeed.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture for the unlock catalogue tests. It loads nothing by itself: each test that needs a
// catalogue mounts its own text and runs the game's loader on it. Ownership, prices, levels and
// fitted slots come from fed wallet data, progression and symbols, which are global and cleared
// before and after each test.
class UnlockCatalogue : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Static and free of test state, so that table driven tests can call it between their cases.
    // It must come before a case feeds or loads anything, because it wipes packs, catalogue,
    // wallet, progression, texts and symbols alike.
    static void reset() {
        unmountAllPacks();
        unlockCatalogueResetForTest();
        walletFeedReset();
        progressionResetForTest();
        localizationResetForTest();
        symTableReset();
        // Script lines still queued by an earlier test would otherwise appear in front of the ones
        // a later test expects.
        script_test::drainPending();
        // Comes last so that a report made by one of the steps above is not counted against the
        // test, which matters where the report count must be 0.
        clearConsoleReports();
    }

    // Loads a fixture of tests/fixtures/game/units/unlocks as the game's
    // catalogue file.
    static void loadFixture(const char* name) {
        const std::string text = test_packs::sourceText(std::string("tests/fixtures/game/units/unlocks/") + name);
        // An unreadable fixture would otherwise look like an empty catalogue. The ASSERT macros
        // return from the function, which is why both loaders return void and are called through
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, text}}));
        loadUnlockCatalogue();
    }

    // Loads catalogue text given in the test.
    static void loadText(const std::string& text) {
        // The text is mounted under the file name the loader asks for, so the real reading path is
        // used. A second call within one test replaces the records of the first.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, text}}));
        loadUnlockCatalogue();
    }

    // For records the test expects to exist. A missing one fails the test but yields a static
    // blank record, so the remaining checks can run. Where absence is the point, tests call
    // unlockByName and compare with null.
    static const CUnlockInfo& record(const char* name) {
        const CUnlockInfo* r = unlockByName(name);
        EXPECT_NE(r, nullptr) << name;
        static const CUnlockInfo kNone;
        return r != nullptr ? *r : kNone;
    }

    // Keeps the order of the list, so comparing the result checks the order as well as the
    // contents.
    static Strings names(const UnlockList& list) {
        Strings out;
        for (const CUnlockInfo* r : list)
            out.push_back(r->name);
        return out;
    }

    // Each UTF-16 unit is narrowed to one char, which is enough for plain ASCII texts only. The
    // marker text tells a key without an entry apart from an entry that is empty.
    static std::string localized(const char* key) {
        std::u16string wide;
        if (!getLocalizedString(nameHash(key), wide))
            return "<missing>";
        return std::string(wide.begin(), wide.end());
    }

    // An amount of 0 in all three currencies makes the item free, and free items count as
    // unlocked. A test that wants an item to be merely buyable must therefore give it a price.
    static FedStoreItem price(int kudos, int diamonds = 0, int cash = 0) {
        FedStoreItem item;
        item.kudos    = kudos;
        item.diamonds = diamonds;
        item.cash     = cash;
        return item;
    }
};

// ---------------------------------------------------------------------------
// Reading the file

TEST_F(UnlockCatalogue, EveryKeyReachesItsField) {
    // The values in this fixture differ from the defaults wherever a default could hide a key that
    // was never read: the icon scale is 0.5 against 0.38, and the weapon level flag is false
    // against true.
    ASSERT_NO_FATAL_FAILURE(loadFixture("keys.txt"));
    const CUnlockInfo& r = record("Everything");
    EXPECT_EQ(r.kind, kUnlockItem);
    EXPECT_EQ(r.baseName, "Everything");
    EXPECT_EQ(r.nameHash, nameHash("Everything"));
    EXPECT_EQ(r.platformText, "dev award");
    EXPECT_TRUE(r.timedExclusive);
    EXPECT_EQ(r.exclusiveRef, "Winter");
    // The line "sym set Seen 1" stands in both script lists because OnInspectOrUnlock adds its
    // script to each of them, after the ones already there.
    EXPECT_EQ(r.inspectScripts, (Strings{"menucmd Inspect Everything", "sym set Seen 1"}));
    EXPECT_EQ(r.unlockScripts, (Strings{"menucmd Unlocked", "sym set Seen 1"}));
    EXPECT_EQ(r.classFilter, "Heavy");
    EXPECT_EQ(r.inFilter, "Light");
    EXPECT_EQ(r.specialSkin, "Chrome");
    EXPECT_TRUE(r.specialSkinTeamColored);
    EXPECT_EQ(r.ultimateLevel, 3);
    // Both flags are true unless the block says otherwise, as the Counts record of the next test
    // shows for the weapon level, so false proves that the keys were read.
    EXPECT_FALSE(r.hasWeaponLevel);
    EXPECT_FALSE(r.hasArmorLevel);
    EXPECT_EQ(r.levelRequired, 12);
    EXPECT_EQ(r.matchedWinsRequired, 5);
    EXPECT_EQ(r.ratingRequired, 1500);
    EXPECT_TRUE(r.collectionIgnore);
    EXPECT_EQ(r.tagClickScript, "menucmd Tag Everything");
    EXPECT_EQ(r.commonName, "Thing");
    EXPECT_EQ(r.searchTerm, "thing");
    EXPECT_EQ(r.heldNameOverride, "Held");
    EXPECT_EQ(r.dragSource, "Drawer");
    EXPECT_EQ(r.UseCommand(), "UseIt");
    EXPECT_EQ(r.OpenCommand(), "OpenIt");
    EXPECT_EQ(r.flairConfig, "pet");
    EXPECT_EQ(r.requiredItem, "Natasha");
    EXPECT_EQ(r.partPoints, 4);
    EXPECT_EQ(r.craftDefinition, "Other");
    EXPECT_EQ(r.IconPath(), "items/");
    EXPECT_EQ(r.descSymbol, "EverythingDesc");
    EXPECT_EQ(r.dispSymbol, "EverythingDisp");
    EXPECT_EQ(r.AIDisplayName(), "Bot");
    EXPECT_EQ(r.ColorDisplayName(), "Red");
    EXPECT_EQ(r.hideIfUnlocked, "A");
    EXPECT_EQ(r.hideIfLocked, "B");
    EXPECT_EQ(r.hideIfLockedUnlessOwned, "C");
    EXPECT_EQ(r.execScripts, (Strings{"ExecOne", "sym set Exec 2"})) << "\"onExec\" takes exactly one value";
    EXPECT_EQ(r.uiIndex, 7);
    EXPECT_FLOAT_EQ(r.iconScale, 0.5f);
    EXPECT_EQ(r.partRestriction, "osprey");
    EXPECT_EQ(r.modifierTextKey, "EverythingMod");
    EXPECT_FALSE(r.selectable);
    EXPECT_FALSE(r.variant);
}

// A refused line costs only itself: its field keeps the default and reading goes on with the next
// line. A block is lost as a whole only when its kind is unknown.
TEST_F(UnlockCatalogue, LinesThatFitNoKeyAndTheBlockLimits) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("keys.txt"));
    EXPECT_EQ(unlockCatalogueCount(), 5) << "Everything, Counts, Closing, Blue_Variant, Open";

    const CUnlockInfo& counts = record("Counts");
    // The number of tokens includes the key itself, so a key with two values has three tokens and
    // is refused where exactly two are wanted.
    EXPECT_EQ(counts.classFilter, "") << "\"=2\" refuses three tokens";
    EXPECT_EQ(counts.uiIndex, 0);
    EXPECT_EQ(counts.commonName, "");
    EXPECT_EQ(counts.platformText, "") << "\"2+\" refuses a bare key";
    EXPECT_TRUE(counts.properties.empty()) << "\"3+\" refuses a property without a value";
    EXPECT_EQ(counts.levelRequired, 9) << "the lines after a refused one are still read";
    // Without names of their own, the computer player's name and the colour name both fall back to
    // the record's name.
    EXPECT_EQ(counts.AIDisplayName(), "Counts");
    EXPECT_EQ(counts.ColorDisplayName(), "Counts");
    EXPECT_FLOAT_EQ(counts.iconScale, 0.38f);
    EXPECT_TRUE(counts.hasWeaponLevel);
    EXPECT_TRUE(counts.selectable);

    EXPECT_EQ(unlockByName("Ghost"), nullptr) << "an unknown kind drops the block";
    EXPECT_EQ(record("Closing").uiIndex, 0) << "the closing line is not read as a key";
    EXPECT_EQ(record("Closing").kind, kUnlockMisc);
    EXPECT_EQ(unlockByName("stray"), nullptr);
    EXPECT_TRUE(record("Open").IsContrails()) << "the block without a closing line is kept";
    // The report count is the only trace a refused line leaves, and the test of the shipped
    // catalogue depends on it.
    EXPECT_GT(consoleReportCount(), 0) << "refused lines go to the argument report";
}

// A variant gets its symbols from its own name plus Disp and Desc, and its common name does not
// enter into them: Blue_Variant is called "Deep Blue" yet keeps Blue_VariantDisp.
TEST_F(UnlockCatalogue, VariantsUseTheirOwnSymbols) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("keys.txt"));
    const CUnlockInfo& r = record("Blue_Variant");
    EXPECT_TRUE(r.variant);
    EXPECT_EQ(r.dispSymbol, "Blue_VariantDisp");
    EXPECT_EQ(r.descSymbol, "Blue_VariantDesc");
    EXPECT_EQ(r.commonName, "Deep Blue");
}

TEST_F(UnlockCatalogue, DamagedFilesKeepWhatTheyCan) {
    // The array holds a zero byte in the middle. It is turned into a string by its size, less the
    // closing zero, because a conversion from the bare pointer would stop at the first zero and
    // drop the rest.
    static const char kBinary[] = "unlockType Hat {\n category Item\n\0\x01\xff\xfe\n}\n";
    // One property line with 300 flags, far more tokens than an ordinary line has. The record has
    // to survive it.
    std::string manyFlags = "unlockType Flags {\n category Item\n property Speed 1";
    for (int i = 0; i < 300; ++i)
        manyFlags += " /noDisp";
    manyFlags += "\n}\n";
    const struct {
        const char* name;
        std::string text;
        int         records;
    } cases[] = {
        {"empty file", "", 0},
        {"head without a name", "unlockType {\n category Item\n}\n", 0},
        {"head without its brace", "unlockType Hat\n category Item\n}\n", 0},
        {"only a head", "unlockType Hat {", 0},
        {"a head and its kind, nothing more", "unlockType Hat {\n category Item", 1},
        {"bytes that are no text", std::string(kBinary, sizeof(kBinary) - 1), 1},
        {"a head inside a block is a line of it", "unlockType A {\n category Item\nunlockType B {\n}\n", 1},
        {"a line of 300 flags", manyFlags, 1},
        {"a very long value", "unlockType Hat {\n category Item\n searchTerm " + std::string(5000, 'x') + "\n}\n", 1},
    };
    // Only the number of records is checked. A block counts once its kind has been read, so a head
    // with nothing behind it gives 0, while a head with its category gives 1 even though the file
    // ends before the brace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(loadText(c.text));
        EXPECT_EQ(unlockCatalogueCount(), c.records);
    }
}

// Case is ignored, and anything unknown, including null and the empty name, gives -1. "Unit" is
// among the unknown names, so a block in the file cannot declare a unit type.
TEST_F(UnlockCatalogue, KindNames) {
    const struct {
        const char* name;
        int32_t     kind;
    } cases[] = {
        {"Pilot", 0},       {"color", 1},          {"VARN", 2},        {"AI_Pilot", 3},   {"Item", 6},
        {"Flair", 8},       {"Pet", 9},            {"PartPrimary", 10}, {"PartEngine", 11}, {"PartStructural", 12},
        {"PartSpecial", 13}, {"PartCore", 14},     {"Misc", 15},       {"Unit", -1},      {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unlockKindFromName(c.name), c.kind) << c.name;
    EXPECT_EQ(unlockKindFromName(nullptr), -1);
}

TEST_F(UnlockCatalogue, AMissingFileLeavesTheCatalogueEmpty) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("drawers.txt"));
    // Asserted first, so that the empty catalogue below is the work of the second load and not of
    // a fixture that never loaded.
    ASSERT_TRUE(unlockCatalogueLoaded());
    unmountAllPacks();
    loadUnlockCatalogue();
    EXPECT_FALSE(unlockCatalogueLoaded());
    EXPECT_EQ(unlockByName("Halo"), nullptr);
    EXPECT_EQ(findUnequippedUnlock(0, kUnlockFlair), nullptr);
}

// ---------------------------------------------------------------------------
// Parts and properties

TEST_F(UnlockCatalogue, PartConfiguration) {
    // The partCfg line sets the kind and fills in the path, the two symbols and the modifier text
    // key from the name. The points become 8 unless the block sets them, and it may do so on
    // either side of the line: 3 above it is kept, 0 below it wins.
    ASSERT_NO_FATAL_FAILURE(loadFixture("parts.txt"));
    const struct {
        const char* name;
        int32_t     kind;
        int32_t     points;
    } cases[] = {
        {"Cannon", kUnlockPartPrimary, 8},          // no "partPoints": 8
        {"CannonZero", kUnlockPartPrimary, 0},      // "partPoints 0" after "partCfg"
        {"Plating", kUnlockPartStructural, 3},      // set above "partCfg": kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CUnlockInfo& r = record(c.name);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.partPoints, c.points);
        EXPECT_EQ(r.path, "parts/");
        EXPECT_EQ(r.dispSymbol, std::string(c.name) + "Disp");
        EXPECT_EQ(r.descSymbol, std::string(c.name) + "Desc");
        EXPECT_EQ(r.modifierTextKey, std::string("SMod_") + c.name);
    }
    EXPECT_EQ(unlockByName("PlainCore"), nullptr) << "\"partCfg\" without a kind keeps the kind -1";

    // Default texts, with the common name written above "partCfg".
    EXPECT_EQ(localized("CannonDisp"), "Big_Cannon");
    // The default description is the common name, a blank line and the modifier text key between
    // slashes. Plating has no common name, so its display text is simply its name.
    EXPECT_EQ(localized("CannonDesc"), "Big_Cannon\n\n /SMod_Cannon/");
    EXPECT_EQ(localized("PlatingDisp"), "Plating");
}

// A language switch takes every text from the string files again: the
// parts' default texts, which no file holds, come back with them.
TEST_F(UnlockCatalogue, PartDefaultTextsOutliveALanguageSwitch) {
    // The switch runs through the console command, as in the game, and goes there and back, so the
    // texts must be put in again each time and not just once.
    ASSERT_NO_FATAL_FAILURE(loadFixture("parts.txt"));
    consoleExecute("lang set German");
    EXPECT_EQ(localized("CannonDisp"), "Big_Cannon");
    EXPECT_EQ(localized("PlatingDisp"), "Plating");
    consoleExecute("lang set English");
    EXPECT_EQ(localized("CannonDisp"), "Big_Cannon");
}

TEST_F(UnlockCatalogue, PartDefaultTextsKeepTheLocalisationsOwn) {
    // Set before the load, because the loader fills in a default text only where the key has none.
    // The description has no text yet and gets the default, built from the name Laser and not from
    // the localised "Laser Mk II".
    setLocalizedString("LaserDisp", u"Laser Mk II");
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Laser {\n partCfg PartPrimary\n}\n"));
    EXPECT_EQ(localized("LaserDisp"), "Laser Mk II");
    EXPECT_EQ(localized("LaserDesc"), "Laser\n\n /SMod_Laser/");
}

// Property names are hashed without regard to case, so "damage" finds Damage. Two things are kept
// apart: a record holds its own values, while display name and flags live in a registry shared by
// all records, where the first mention of a name decides.
TEST_F(UnlockCatalogue, FirstPropertyValueAndFirstFlagsWin) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("parts.txt"));
    const uint32_t damage = nameHashNoCase("damage");
    const uint32_t range  = nameHashNoCase("Range");
    const uint32_t armor  = nameHashNoCase("armor");

    EXPECT_EQ(record("Cannon").GetProperty(damage, "0"), "5") << "the first value of a name stays";
    EXPECT_EQ(record("Plating").GetProperty(damage, "0"), "7");
    EXPECT_EQ(record("Cannon").GetProperty(range, "0"), "-5");
    EXPECT_EQ(record("Cannon").GetProperty(armor, "none"), "none") << "the default for a missing property";
    // A null default is allowed and reads as an empty string.
    EXPECT_EQ(record("Cannon").GetProperty(armor, nullptr), "");

    EXPECT_EQ(unlockPropertyName(damage), "Damage");
    EXPECT_EQ(unlockPropertyFlags(damage), 0u) << "the first line named no flag; later flags are ignored";
    EXPECT_EQ(unlockPropertyFlags(range), kPropertyTrailingNum);
    EXPECT_EQ(unlockPropertyFlags(armor), 0u);
    EXPECT_EQ(lastConsoleReport().find("unknown prop flag") != std::string::npos, true) << lastConsoleReport();

    // The registries outlive a load; a record's properties do not.
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Gun {\n category PartPrimary\n property Range 1 /noDisp\n}\n"));
    // This load names Range with a different flag, but the registry still holds the entry from the
    // first file and ignores it. The records themselves are replaced, so Cannon is gone.
    EXPECT_EQ(unlockPropertyFlags(range), kPropertyTrailingNum);
    EXPECT_EQ(unlockByName("Cannon"), nullptr);
}

TEST_F(UnlockCatalogue, GoldModifiersMarkPartsOnly) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("parts.txt"));
    // The property marks a record only if it has a modifier text key. A part gets that key from
    // its partCfg line, which is why the property stands below it.
    EXPECT_TRUE(record("Cannon").hasGoldModifier) << "\"Luck\" below \"partCfg\"";
    EXPECT_FALSE(record("LuckyCharm").hasGoldModifier) << "no modifier text key: the property adds no line";
    EXPECT_FALSE(record("Plating").hasGoldModifier);
}

// ---------------------------------------------------------------------------
// Lookups and drawers

TEST_F(UnlockCatalogue, Lookups) {
    // The fixture holds two records called Natasha, a pilot and, further down, a pet. A search by
    // name alone returns the earlier one, so callers that mean a certain kind must pass it.
    ASSERT_NO_FATAL_FAILURE(loadFixture("drawers.txt"));
    EXPECT_EQ(unlockByName("Natasha")->kind, kUnlockPilot) << "the first of that name";
    EXPECT_EQ(unlockByName("natasha"), nullptr) << "names compare exactly";
    EXPECT_EQ(unlockByNameAndKind("Natasha", kUnlockPet)->kind, kUnlockPet);
    EXPECT_EQ(unlockByNameAndKind("Halo", kUnlockPet), nullptr);
    EXPECT_EQ(unlockByName(nullptr), nullptr);

    const struct {
        const char* text;
        int         kind;
        const char* found;   // null: none
    } wild[] = {
        {"HALO", kUnlockFlair, "Halo"},
        {"Hal", kUnlockFlair, nullptr},
        {"Halo!", kUnlockFlair, nullptr},
        {"halo", kUnlockPet, nullptr},
    };
    // The wild search ignores case but wants the whole name, so both the shorter "Hal" and the
    // longer "Halo!" fail. The kind must fit as well.
    for (const auto& c : wild) {
        const CUnlockInfo* r = unlockByNameWild(c.text, c.kind);
        EXPECT_EQ(r != nullptr ? r->name : "<none>", c.found != nullptr ? c.found : "<none>") << c.text;
    }

    EXPECT_EQ(selectableUnlockByNameAndKind("Locked", kUnlockFlair), nullptr);
    EXPECT_NE(unlockByNameAndKind("Locked", kUnlockFlair), nullptr);

    UnlockList flair;
    // Collecting by kind applies no rule about ownership, selection or hiding: Locked and Hidden
    // are both in the list, in the order of the file.
    collectUnlocksOfKind(kUnlockFlair, flair);
    EXPECT_EQ(names(flair), (Strings{"NoFlair", "Halo", "Sparks", "Locked", "Hidden"}));
    EXPECT_EQ(unlockByNameAndKind("Natasha", kUnlockUnitType), nullptr) << "unit types are never stored";
}

TEST_F(UnlockCatalogue, WildcardsStandInTheRecordsText) {
    // Here the '?' stands in the record and takes any character of the asked text, so "P?p"
    // accepts "pup". The rest must still agree, and the x in "P?x" fails against the final p.
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Robo_Pup {\n category Pet\n commonName \"Robo P?p\"\n}\n"));
    EXPECT_NE(unlockByNameWild("robo pup", kUnlockPet), nullptr) << "the common name, '?' any character";
    EXPECT_NE(unlockByNameWild("ROBO_PUP", kUnlockPet), nullptr) << "the name too";
    EXPECT_EQ(unlockByNameWild("Robo P?x", kUnlockPet), nullptr);
}

TEST_F(UnlockCatalogue, UnequippedFlairSkipsWhatIsFittedAndWhatIsNotListed) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("drawers.txt"));
    // All five are unlocked first, so that an item missing from the drawer is missing because of
    // the rule under test and not because it is not owned.
    for (const char* name : {"NoFlair", "Halo", "Sparks", "Locked", "Hidden"})
        feedUnlockedItem(name, true);

    // Walks the drawer as a caller would: n counts the matching items, not the records, and null
    // marks the end.
    const auto drawer = [](int kind) {
        Strings out;
        for (int n = 0; const CUnlockInfo* r = findUnequippedUnlock(n, kind); ++n)
            out.push_back(r->name);
        return out;
    };
    // "Locked" is not selectable; "Hidden" hides while "Halo" is unlocked.
    EXPECT_EQ(drawer(kUnlockFlair), (Strings{"NoFlair", "Halo", "Sparks"}));

    // The empty item stays in the drawer although a slot names it, so it can be picked for further
    // slots. Halo in the second slot is a real item and is left out while fitted.
    symSet("Flair1Local", "NoFlair");   // an empty slot: its word is blanked
    symSet("Flair2Local", "Halo");
    EXPECT_EQ(drawer(kUnlockFlair), (Strings{"NoFlair", "Sparks"}));

    // One change has two effects: Halo itself drops out, and Hidden, which names Halo as its
    // reason to hide, appears.
    feedUnlockedItem("Halo", false);
    EXPECT_EQ(drawer(kUnlockFlair), (Strings{"NoFlair", "Sparks", "Hidden"}))
        << "Halo locked: no longer owned, and Hidden shows";

    // Only items of the current class.
    record("Sparks").SelectClassFilter();
    // Selecting takes the record's class filter. The drawer then shows the items whose in filter
    // has that value: Halo belongs to the class, while Sparks, which opens it, is not listed
    // inside it.
    EXPECT_EQ(currentClassFilter(), "Shiny");
    feedUnlockedItem("Halo", true);
    // The slot is emptied again because a fitted Halo would be skipped and the drawer would come
    // out empty for the wrong reason.
    symSet("Flair2Local", "NoFlair");
    EXPECT_EQ(drawer(kUnlockFlair), (Strings{"Halo"}));
    clearClassFilter();
    record("Halo").SelectClassFilter();
    EXPECT_EQ(currentClassFilter(), "Shiny") << "no class filter: the in filter";
    // The class filter is global state that narrows every later drawer walk, so it is cleared
    // before the last two checks.
    clearClassFilter();

    EXPECT_EQ(findUnequippedUnlock(0, kUnlockUnitType), nullptr);
    EXPECT_EQ(findUnequippedUnlock(-1, kUnlockFlair), nullptr);
}

TEST_F(UnlockCatalogue, UnequippedPartsFollowTheLocalCraft) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("drawers.txt"));
    // All three are owned; whatever is missing from the drawer below is missing because of the
    // fitted slots or the craft.
    for (const char* name : {"PriNone", "Laser", "OspreyGun"})
        feedUnlockedItem(name, true);
    const auto drawer = [] {
        Strings out;
        for (int n = 0; const CUnlockInfo* r = findUnequippedUnlock(n, kUnlockPartPrimary); ++n)
            out.push_back(r->name);
        return out;
    };
    // The first two part slots hold primaries here. Laser is left out because the second slot has
    // it, while PriNone, the empty item, stays listed.
    symSet("Part1Local", "PriNone");
    symSet("Part2Local", "Laser");
    symSet("VarnLocal", "FighterA");
    EXPECT_EQ(drawer(), (Strings{"PriNone"}));
    // The restriction "osprey" is found anywhere in the craft's name and without regard to case,
    // so BigOSPREY allows the gun and FighterA does not.
    symSet("VarnLocal", "BigOSPREY");
    EXPECT_EQ(drawer(), (Strings{"PriNone", "OspreyGun"})) << "the restriction occurs in the craft's name";
    // The third slot belongs to another kind of part. The same name in it does not make the gun
    // count as fitted among the primaries.
    symSet("Part3Local", "OspreyGun");
    EXPECT_EQ(drawer(), (Strings{"PriNone", "OspreyGun"})) << "another kind's slots do not count";
}

TEST_F(UnlockCatalogue, OwnedItemsOfAClass) {
    ASSERT_NO_FATAL_FAILURE(loadFixture("drawers.txt"));
    // Nothing has been fed yet, so no flair is unlocked or in the store. The price fed next is
    // enough to count, since an item that can be bought is listed like an owned one.
    EXPECT_EQ(nthOwnedUnlockOfKind(0, kUnlockFlair), nullptr) << "not owned or buyable";
    feedStoreItem("Sparks", price(100));
    ASSERT_NE(nthOwnedUnlockOfKind(0, kUnlockFlair), nullptr) << "buyable";
    EXPECT_EQ(nthOwnedUnlockOfKind(0, kUnlockFlair)->name, "Sparks") << "the only one with a class filter";
    EXPECT_EQ(nthOwnedUnlockOfKind(1, kUnlockFlair), nullptr);
}

TEST_F(UnlockCatalogue, NewsLists) {
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType A {\n category Item\n plevelreq 5\n}\n"
                                     "unlockType B {\n category Item\n plevelreq 5\n platformUnlock award\n}\n"
                                     "unlockType C {\n category Item\n}\n"
                                     "unlockType D {\n category Item\n plevelreq 5\n}\n"));
    // The price is not 0 on purpose: a free item counts as unlocked, and the locked award B would
    // then be offered and turn up in the lists.
    FedStoreItem fresh = price(10);
    fresh.state      = 1;
    FedStoreItem timed = price(10);
    timed.state      = 2;
    timed.saleValue  = 5;
    FedStoreItem off   = price(10);
    // A disabled store entry is not available, so D stays out of the level and the new list
    // although its level and its state would fit both.
    off.enabled      = false;
    off.state        = 1;
    feedStoreItem("A", fresh);
    feedStoreItem("B", fresh);
    feedStoreItem("C", timed);
    feedStoreItem("D", off);

    UnlockList list;
    collectUnlocksForLevel(5, list);
    EXPECT_EQ(names(list), (Strings{"A"})) << "B is not offered, D not available";
    list.clear();
    collectNewUnlocks(list);
    EXPECT_EQ(names(list), (Strings{"A"}));
    list.clear();
    collectTimeLimitedUnlocks(list);
    EXPECT_EQ(names(list), (Strings{"C"}));
    list.clear();
    // C is the only item with a sale value. Being time limited and being on sale are separate
    // marks that it happens to carry together.
    collectOnSaleUnlocks(list);
    EXPECT_EQ(names(list), (Strings{"C"}));
}

// ---------------------------------------------------------------------------
// Rules

TEST_F(UnlockCatalogue, OfferRule) {
    // Each row gives the platform tags and the facts that may lift them. An unlocked or free item
    // gets past "award", but being free does not help against "steam_only", and "!win" holds even
    // when the item is both unlocked and free. An access level of 1 opens "dev" without an unlock.
    struct Case {
        const char* name;
        const char* platform;
        bool        unlocked;
        bool        freeInStore;
        int         accessLevel;
        bool        offered;
    };
    const Case cases[] = {
        {"no tags", "", false, false, 0, true},
        {"award, locked", "award", false, false, 0, false},
        {"award, unlocked", "award", true, false, 0, true},
        {"gift, locked", "Gift", false, false, 0, false},
        {"steam_only, locked", "steam_only", false, false, 0, false},
        {"steam_only, unlocked", "steam_only", true, false, 0, true},
        {"steam_only, free in the store", "steam_only", false, true, 0, false},
        {"nacl only", "nacl_only", false, false, 0, false},
        {"not windows", "!win", true, true, 0, false},
        {"dev, locked, no access", "dev", false, false, 0, false},
        {"dev, locked, access", "dev", false, false, 1, true},
        {"dev, unlocked", "dev", true, false, 0, true},
        {"free tag without platform", "award", false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The record is built by hand, so no file is needed. It has to have a name, because the
        // wallet and the store are asked by name.
        CCatalogueItem item;
        item.SetName("Thing");
        item.platformText = c.platform;
        feedUnlockedItem("Thing", c.unlocked);
        // Without this flag the store has no entry at all for the item, which is a different
        // situation from an entry with a price.
        if (c.freeInStore)
            feedStoreItem("Thing", price(0));
        // Set after reset, which empties the symbol table.
        symSetInt(kAccessLevelSymbol, c.accessLevel);
        EXPECT_EQ(unlockIsOffered(item), c.offered);
    }
}

TEST_F(UnlockCatalogue, ListingRule) {
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Item {\n category Item\n hideIfUnlocked Gone\n hideIfLocked Key\n"
                                     " hideIfLockedUnlessOwned Door\n}\n"));
    const CUnlockInfo& item = record("Item");
    // The price makes the item buyable and Key is unlocked, so the starting point is a listed
    // item. Each step below then changes one condition and puts it back before the next one is
    // tried.
    feedStoreItem("Item", price(5));
    feedUnlockedItem("Key", true);
    EXPECT_TRUE(item.IsListed()) << "buyable; Door is locked but the item is buyable";
    feedUnlockedItem("Gone", true);
    EXPECT_FALSE(item.IsListed()) << "hidden while Gone is unlocked";
    feedUnlockedItem("Gone", false);
    feedUnlockedItem("Key", false);
    EXPECT_FALSE(item.IsListed()) << "hidden while Key is locked";
    feedUnlockedItem("Key", true);
    FedStoreItem disabled = price(5);
    disabled.enabled    = false;
    feedStoreItem("Item", disabled);
    EXPECT_FALSE(item.IsListed()) << "neither owned nor buyable";
    // A held count of -1 means no limit and counts as owned, which lists the item even though its
    // store entry is still disabled.
    feedInventory("Item", -1);
    EXPECT_TRUE(item.IsListed()) << "held without limit";
}

// The states seen here are 0 owned, 1 available, 2 on trial, 3 requirement not met, 4 a variant
// that was the last drop, and -1 for no item. Most cases set a player level first: offline it is
// -1, which is below even the default requirement of 0 and would give 3 in each of them.
TEST_F(UnlockCatalogue, ShopState) {
    struct Case {
        const char* name;
        const char* block;          // keys of the "Thing" block
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*setUp)();
        int         state;
    };
    const Case cases[] = {
        {"available", "", [] { setLocalPlayerLevel(1); }, 1},
        {"owned", "", [] { feedUnlockedItem("Thing", true); }, 0},
        {"offline level -1 is below 0", "", [] {}, 3},
        {"level too low", " plevelreq 4\n", [] { setLocalPlayerLevel(3); }, 3},
        {"level reached", " plevelreq 4\n", [] { setLocalPlayerLevel(4); }, 1},
        {"too few wins", " mmWinreq 3\n", [] { setLocalPlayerLevel(1); feedStat("MMWon", 2); }, 3},
        {"no wins counted", " mmWinreq 3\n", [] { setLocalPlayerLevel(1); }, 3},
        {"enough wins", " mmWinreq 3\n", [] { setLocalPlayerLevel(1); feedStat("MMWon", 3); }, 1},
        {"rating too low", " eloReq 1200\n", [] { setLocalPlayerLevel(1); consoleExecute("matching elos 1100"); }, 3},
        {"required item locked", " needToUnlock Key\n", [] { setLocalPlayerLevel(1); }, 3},
        {"required item unlocked", " needToUnlock Key\n",
         [] { setLocalPlayerLevel(1); feedUnlockedItem("Key", true); }, 1},
        {"trial", "", [] {
             setLocalPlayerLevel(1);
             FedStoreItem trial;
             // The trial has a price, since a free entry would count as unlocked and the state
             // would not be 2.
             trial.kudos = 5;
             trial.trial = true;
             feedStoreItem("Thing", trial);
         }, 2},
        {"too many part points", " partPoints 6\n", [] {
             // The item is owned and would give 0, but 6 points exceed the 5 the craft allows,
             // which makes it 3. The limit applies only while TopMenuShop is set to a false value;
             // a missing symbol reads as true and lifts it.
             feedUnlockedItem("Thing", true);
             symSetInt("VarnLocal_PartMaxPoints", 5);
             symSet("TopMenuShop", "0");
         }, 3},
        {"part points fit", " partPoints 5\n", [] {
             feedUnlockedItem("Thing", true);
             symSetInt("VarnLocal_PartMaxPoints", 5);
             symSet("TopMenuShop", "0");
         }, 0},
        {"no shop symbol reads as true", " partPoints 6\n", [] {
             feedUnlockedItem("Thing", true);
             symSetInt("VarnLocal_PartMaxPoints", 5);
         }, 0},
        {"part points in the shop menu", " partPoints 6\n", [] {
             feedUnlockedItem("Thing", true);
             symSetInt("VarnLocal_PartMaxPoints", 5);
             symSet("TopMenuShop", "1");
         }, 0},
        {"variant last dropped, owned", " variantCfg\n", [] {
             // The last drop changes the state only for a variant. The same feed on an ordinary
             // item, in the next case, leaves it at 0.
             feedUnlockedItem("Thing", true);
             feedLastDrop("Thing");
         }, 4},
        {"last dropped, not a variant", "", [] {
             feedUnlockedItem("Thing", true);
             feedLastDrop("Thing");
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: reset would wipe what setUp feeds, and the load has to come after
        // reset because that unmounts the packs.
        reset();
        ASSERT_NO_FATAL_FAILURE(loadText(std::string("unlockType Thing {\n category Item\n") + c.block + "}\n"));
        c.setUp();
        EXPECT_EQ(unlockShopState(unlockByName("Thing")), c.state);
    }
    EXPECT_EQ(unlockShopState(nullptr), -1);
}

TEST_F(UnlockCatalogue, RequirementText) {
    // Only the most important requirement is named. A level comes first and is joined by the wins
    // if there are any; without a level the rating goes before the wins, so 3 wins and a rating of
    // 900 mention only the rating.
    struct Case {
        int         level, wins, rating;
        size_t      size;
        const char* text;
    };
    const Case cases[] = {
        {5, 3, 900, 64, "Level 5 and 3 Matched Wins Required to Unlock"},
        {5, 0, 900, 64, "Level 5 Required to Unlock"},
        {0, 3, 900, 64, "900 ELO Required to Unlock"},
        {0, 3, 0, 64, "3 Matched Wins Required to Unlock"},
        {0, 0, 0, 64, ""},
        {5, 0, 0, 6, "Level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCatalogueItem item;
        item.levelRequired  = c.level;
        item.matchedWinsRequired = c.wins;
        item.ratingRequired = c.rating;
        char buffer[64];
        // The buffer is filled with a visible character, so an empty text passes only if the
        // function writes the terminator itself.
        std::memset(buffer, 'x', sizeof(buffer));
        const int length = item.RequirementText(buffer, c.size);
        // In the last case the size is 6, which leaves room for "Level" and the terminator. The
        // returned length is that of the text written, 5, and not of the full sentence.
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
}

TEST_F(UnlockCatalogue, CustomUnlockSymbols) {
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Cape {\n category Flair\n timedExclusive 1\n exclusiveRef Winter\n}\n"
                                     "unlockType Cape_V {\n category Flair\n variantCfg\n timedExclusive 1\n}\n"));
    // Values no price would have, to show that a failed call leaves the caller's variables alone.
    int k = -1, d = -1, c = -1, s = -1;
    EXPECT_FALSE(record("Cape").SetCustomUnlockSymbols(k, d, c, s));
    EXPECT_EQ(k, -1);
    EXPECT_FALSE(symExists("_CustomUnlockInd")) << "nothing set when the store lacks the item";

    // Four different numbers, so that two exchanged outputs would be noticed.
    FedStoreItem cape = price(10, 20, 30);
    cape.saleValue  = 4;
    feedStoreItem("Cape", cape);
    ASSERT_TRUE(record("Cape").SetCustomUnlockSymbols(k, d, c, s));
    EXPECT_EQ((std::vector<int>{k, d, c, s}), (std::vector<int>{10, 20, 30, 4}));
    EXPECT_EQ(script_test::sym("_CustomUnlockInd"), "1");
    EXPECT_EQ(script_test::sym("_CustomUnlockTimedExclusive"), "1");
    EXPECT_EQ(script_test::sym("_CustomUnlockTEDesc"), "Winter");

    feedStoreItem("Cape_V", price(1));
    // The last drop turns the indicator from 1 into 2, and only because Cape_V is a variant.
    feedLastDrop("Cape_V");
    ASSERT_TRUE(record("Cape_V").SetCustomUnlockSymbols(k, d, c, s));
    EXPECT_EQ(script_test::sym("_CustomUnlockInd"), "2") << "the variant just dropped";
    // Cape_V names no exclusive reference. The symbol has to be overwritten with an empty text, or
    // "Winter" from the previous item would still be shown.
    EXPECT_EQ(script_test::sym("_CustomUnlockTEDesc"), "");
}

TEST_F(UnlockCatalogue, ScriptsAreQueuedInOrder) {
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType Box {\n category Misc\n OnInspect sym set A 1\n"
                                     " OnInspectOrUnlock sym set B 1\n onExec first\n onExec second\n}\n"));
    const CUnlockInfo& box = record("Box");
    // Running a list only puts its lines in the queue, without delay. The order is that of the
    // file within a list and that of the calls between lists.
    box.RunScriptList(box.inspectScripts);
    box.RunExecScripts();
    Strings queued;
    for (const auto& p : script_test::pendingLines()) {
        EXPECT_EQ(p.delay, 0.0f);
        queued.push_back(p.text);
    }
    EXPECT_EQ(queued, (Strings{"sym set A 1", "sym set B 1", "first", "second"}));
}

TEST_F(UnlockCatalogue, FlairConfigurations) {
    // The word must stand at the start of the text, in either case, and may be followed by more.
    // The /hat flag turns a pet into a pet hat, and the two answers exclude each other.
    struct Case {
        const char* cfg;
        bool        pet, petHat, contrails, shotColor;
    };
    const Case cases[] = {
        {"", false, false, false, false},
        {"pet", true, false, false, false},
        {"PET robodog", true, false, false, false},
        {"pet /hat", false, true, false, false},
        {"robopet", false, false, false, false},   // "pet" not at the start
        {"contrails red", false, false, true, false},
        {"shotColor blue", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        CCatalogueItem item;
        item.flairConfig = c.cfg;
        EXPECT_EQ(item.IsPet(), c.pet);
        EXPECT_EQ(item.IsPetHat(), c.petHat);
        EXPECT_EQ(item.IsContrails(), c.contrails);
        EXPECT_EQ(item.IsShotColor(), c.shotColor);
    }
}

// The count in the store and the count in the player's inventory are separate figures: 12 in the
// store still leaves 0 in the inventory until that is fed on its own.
TEST_F(UnlockCatalogue, StoreCountsAndSuffix) {
    ASSERT_NO_FATAL_FAILURE(loadText("unlockType BoostU {\n category Item\n}\n"));
    const CUnlockInfo& boost = record("BoostU");
    EXPECT_TRUE(boost.HasUSuffix());
    int count = -5;
    EXPECT_FALSE(boost.GetStoreCount(count));
    // Without a store entry the output keeps its old value, so a caller must look at the return
    // value before using the count.
    EXPECT_EQ(count, -5);
    FedStoreItem item = price(3);
    item.count      = 12;
    feedStoreItem("BoostU", item);
    EXPECT_TRUE(boost.GetStoreCount(count));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(boost.InventoryCount(), 0);
    feedInventory("BoostU", 4);
    EXPECT_EQ(boost.InventoryCount(), 4);
    // An item without a name has no last character to test, and the answer must simply be false.
    CCatalogueItem plain;
    EXPECT_FALSE(plain.HasUSuffix());
}

// ---------------------------------------------------------------------------
// The game's own catalogue

TEST_F(UnlockCatalogue, TheShippedCatalogue) {
    // The text comes from the game's own source file and passes through the same loader as the
    // fixtures, so this test fails when an edit of the shipped file breaks a rule of the reader.
    const std::string text = test_packs::sourceText(kUnlockCatalogueFile);
    ASSERT_FALSE(text.empty());
    ASSERT_NO_FATAL_FAILURE(loadText(text));
    // Refused lines are reported, so a count of 0 means that the reader accepted the file as a
    // whole. The last report is printed to help find the line.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    const struct {
        const char* name;
        int32_t     kind;
    } cases[] = {
        {"Natasha", kUnlockPilot},
        {kPilotPairFirstName, kUnlockPilot},
        {kPilotPairSecondName, kUnlockPilot},
        {"Autopilot", kUnlockAIPilot},
        {"FighterA", kUnlockVarn},
        {"NoItem", kUnlockItem},
        {"NoFlair", kUnlockFlair},
        {"NoPet", kUnlockPet},
        {"PriNone", kUnlockPartPrimary},
        {"StrNone", kUnlockPartStructural},
        {"SpeNone", kUnlockPartSpecial},
    };
    // These names have to be present under exactly these kinds; the empty items among them are
    // what stands in a slot with nothing fitted.
    for (const auto& c : cases)
        EXPECT_NE(unlockByNameAndKind(c.name, c.kind), nullptr) << c.name;
    // A part configured without points costs 8, so the empty part has to state its 0 in the file.
    EXPECT_EQ(unlockByNameAndKind("PriNone", kUnlockPartPrimary)->partPoints, 0) << "an empty slot costs nothing";
}

}  // namespace
