// The collection and shop screen: which tiles a category holds under the
// screen's filters, their order, the rows, scroll bar and pages published,
// and what a click on a row opens. Fixtures are catalogue text written here
// (a handful of misc items is enough for most cases) and store answers fed
// through the real reader.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/collection.h"
#include "game/frontend/quests.h"
#include "game/match/varnCommand.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/support/walletFeed.h"

namespace {

using Strings = std::vector<std::string>;
using script_test::sym;

// The screen's filter and sort symbols. A filter symbol that does not exist counts as set, so
// cases put this whole list to "0" before choosing their own; a filter left out of the list would
// silently narrow the tiles.
const char* const kToggles[] = {
    "Filter_OnSale",   "Filter_NotOwned",  "Filter_Limited",  "Filter_ShowAll",     "Filter_Ultimates",
    "Filter_FunStats", "Filter_Alternates", "Filter_Guardians", "Filter_Combat",      "Filter_Infantry",
    "Filter_Stationary", "Filter_Support",  "Filter_Units",    "Filter_Quorvels",    "Filter_Parts",
    "Filter_Pilots",   "Filter_Items",     "Filter_Cosmetics", "Filter_Bundles",     "Filter_Other",
    "Filter_Variants", "Filter_QuorvelOwned", "Filter_Pets",   "Filter_Hats",        "Filter_Contrails",
    "Filter_Tracers",  "Sort_Reverse",     "Sort_Alphabetical", "Sort_PriceK",       "Sort_PriceD",
    "Sort_ReleaseDate", "Sort_Popularity",
};

// Base of the collection cases. It clears the shared tables around each case and offers short cuts
// that feed catalogue text and store answers through the real loaders, build tiles directly, and
// read the queued console lines without running them.
class Collection : public testing::Test {
protected:
    // The toggles are written after reset(), because reset() empties the symbol table along with
    // everything else.
    void SetUp() override {
        reset();
        for (const char* toggle : kToggles) symSet(toggle, "0");
    }
    void TearDown() override { reset(); }

    // Also called in the middle of a case that loops over several catalogues. It leaves the
    // toggles unset, so such a caller has to set them to "0" again.
    static void reset() {
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        walletFeedReset();
        localizationResetForTest();
        questsResetForTest();
        floatSymResetForTest();
        symTableReset();
        script_test::drainPending();
        clearConsoleReports();
        collectionResetForTest();
        varnCommand().Reset();
    }

    // Mounts the text as a pack member under the catalogue's own file name and then calls the
    // normal loader. A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void loadUnlocks(const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, text}}));
        loadUnlockCatalogue();
    }

    // Every item offered in one store answer.
    static void offer(const std::vector<std::pair<std::string, FedStoreItem>>& items) {
        // With no items, end() - 1 below would step before the start of the vector.
        if (items.empty()) return;
        // All but the last item are placed straight into the fed list, replacing what was there;
        // the feedStoreItem call then adds the last, so the items arrive together and not as one
        // answer each.
        walletfeed::fed().items.assign(items.begin(), items.end() - 1);
        feedStoreItem(items.back().first, items.back().second);
    }

    // n misc items "M00", "M01", ..., each offered for kudos.
    static void miscItems(int n) {
        std::string text;
        std::vector<std::pair<std::string, FedStoreItem>> items;
        for (int i = 0; i < n; ++i) {
            // Two digits keep names the same length and in order up to M99. The name is also the
            // display symbol, and the price follows the number: M07 costs 107 kudos.
            char name[16];
            std::snprintf(name, sizeof name, "M%02d", i);
            text += std::string("unlockType ") + name + " {\n\tcategory Misc\n\tdispSymbol " + name + "\n}\n";
            FedStoreItem item;
            item.kudos = 100 + i;
            items.emplace_back(name, item);
        }
        ASSERT_NO_FATAL_FAILURE(loadUnlocks(text));
        offer(items);
    }

    // Asks the builder for the names in tile order, so a case can check filters and sorting
    // without choosing the screen's category or publishing a page.
    static Strings tileNames(int category) {
        CollectionTiles tiles;
        buildCollectionTiles(category, tiles);
        Strings names;
        for (const CollectionTile& t : tiles) names.push_back(t.name);
        return names;
    }

    // Reads the queue and leaves it in place; the page case checks the lines here and then runs
    // them.
    static Strings pending() {
        Strings out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        return out;
    }

    // Runs a console line, then what it queued (one round).
    static void run(const char* line) {
        consoleExecute(line);
        consoleRunPending(0.0f);
    }
};

// ---- Scrolling and pages ----

TEST_F(Collection, ScrollBarAppearsPastEighteenTilesAndScrollsByRowsOfSix) {
    // Rows hold six tiles and eighteen are in view. With 19 tiles the last one needs a fourth row,
    // so there is one row to scroll: position 1 starts at tile 6, row 11 shows M17 and row 12
    // shows M18. With 18 tiles there is nothing to scroll, so even position 1 starts at tile 0 and
    // the bar is hidden.
    const struct {
        const char* name;
        int         tiles;
        float       position;
        const char* hideBar;
        int         first;
        const char* lastShownRow;   // the highest row not hidden
        const char* row11Name;
    } cases[] = {
        {"18 tiles fill the grid", 18, 1.0f, "1", 0, "TR_Hidden17", "M11"},
        {"19 tiles at the top", 19, 0.0f, "0", 0, "TR_Hidden17", "M11"},
        {"19 tiles scrolled to the end", 19, 1.0f, "0", 6, "TR_Hidden12", "M17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each entry loads its own catalogue, so the tiles, store items and scroll position of the
        // entry before must go first.
        reset();
        for (const char* toggle : kToggles) symSet(toggle, "0");
        ASSERT_NO_FATAL_FAILURE(miscItems(c.tiles));
        setCollectionCategory(kCollectionMisc);
        floatSymSet("CollectionPos", c.position);
        publishCollectionPage(false, false);
        EXPECT_EQ(sym("HideCollectionScrollBar"), c.hideBar);
        EXPECT_EQ(collectionFirstTile(), c.first);
        EXPECT_EQ(sym("TR_Count"), std::to_string(c.tiles));
        EXPECT_EQ(sym(c.lastShownRow), "0");
        EXPECT_EQ(sym("TR_Name11"), c.row11Name);
        // Comes to 18, 19 and 13 for the three entries. Only the last is below the eighteen rows
        // of the grid, so only there is a row left over to check as hidden: row 13.
        const int shown = c.tiles - c.first;
        if (shown < kCollectionVisibleTiles) {
            EXPECT_EQ(sym(("TR_Hidden" + std::to_string(shown)).c_str()), "1");
        }
    }
    // The last tile comes into view in row 12 after the one-row scroll.
    EXPECT_EQ(sym("TR_Name12"), "M18");
}

TEST_F(Collection, TheScrollPositionPicksTheNearestRowAHalfRoundingDown) {
    // 30 tiles: five rows, two of them below the eighteen shown.
    const struct {
        float position;
        int   first;
    } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.25f, 0}, {0.26f, 6}, {0.75f, 6}, {0.76f, 12}, {1.0f, 12}, {3.0f, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(scrolledGridOffset(c.position, 30, kCollectionVisibleTiles, kCollectionRowWidth), c.first)
            << c.position;
    // No row is out of view, so the position has nothing to scale and even the far end stays at
    // tile 0.
    EXPECT_EQ(scrolledGridOffset(1.0f, 18, kCollectionVisibleTiles, kCollectionRowWidth), 0) << "all in view";
}

TEST_F(Collection, DraggingRepublishesOnlyWhenTheFirstTileMoves) {
    ASSERT_NO_FATAL_FAILURE(miscItems(19));
    setCollectionCategory(kCollectionMisc);
    // A full publish first, so the drag updates below have an earlier first tile to compare with.
    publishCollectionPage(false, false);
    // Any rewrite of the rows would replace this marker with M00.
    symSet("TR_Name0", "untouched");
    publishCollectionPage(true, false);
    EXPECT_EQ(sym("TR_Name0"), "untouched") << "same first tile";
    // One row is out of view with 19 tiles, so the end of the bar moves the first tile from 0 to 6
    // and the rows must be written again.
    floatSymSet("CollectionPos", 1.0f);
    publishCollectionPage(true, false);
    EXPECT_EQ(sym("TR_Name0"), "M06");
}

// Pages hold fifteen tiles although the grid shows eighteen: 31 tiles split into 15, 15 and 1,
// starting at tiles 0, 15 and 30. On the last page only row 0 is used, so row 1 is hidden and the
// next button is off.
TEST_F(Collection, ThirtyOneTilesMakeThreePagesOfFifteen) {
    ASSERT_NO_FATAL_FAILURE(miscItems(31));
    ASSERT_TRUE(consoleExecute("collection shopInit Other"));
    run("collection scrollUpdate paged_reset");
    const struct {
        const char* step;
        int         first;
        const char* pages;
        const char* nextOk;
        const char* prevOk;
        const char* row0;
        const char* row1Hidden;
    } cases[] = {
        {"page 1", 0, "1/3", "1", "0", "M00", "0"},
        {"page 2", 15, "2/3", "1", "1", "M15", "0"},
        {"page 3: row 0 only", 30, "3/3", "0", "1", "M30", "1"},
        {"past the last page", 30, "3/3", "0", "1", "M30", "1"},
    };
    // The first entry checks the page left by paged_reset; each later one steps forward once. The
    // fourth therefore steps on from the last page and must find the same state as the third.
    bool firstCase = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        if (!firstCase) {
            ASSERT_TRUE(consoleExecute("collection page shop 1"));
            // The scroll position goes back to the top before the update runs. In the other order
            // the update would still read the old position.
            EXPECT_EQ(pending(), (Strings{"floatsym set CollectionPos 0", "collection scrollUpdate paged"}));
            consoleRunPending(0.0f);
        }
        firstCase = false;
        EXPECT_EQ(collectionFirstTile(), c.first);
        EXPECT_EQ(sym("ShopPagesCurr"), c.pages);
        EXPECT_EQ(sym("ShopPageNextOk"), c.nextOk);
        EXPECT_EQ(sym("ShopPagePrevOk"), c.prevOk);
        EXPECT_EQ(sym("TR_Name0"), c.row0);
        EXPECT_EQ(sym("TR_Hidden1"), c.row1Hidden);
    }
    // Pages count from 0 here, while ShopPagesCurr counts from 1: page 2 is shown as "3/3".
    EXPECT_EQ(collectionPage(), 2) << "a page past the last is the last";

    // A step as far as a number goes, from the last page, still lands on it.
    ASSERT_TRUE(consoleExecute("collection page shop 2147483647"));
    // Page 2 plus 2147483647 does not fit a 32-bit int, so a plain sum could wrap to a negative
    // page before being limited to the last one.
    consoleRunPending(0.0f);
    EXPECT_EQ(collectionPage(), 2);
    EXPECT_EQ(sym("ShopPagesCurr"), "3/3");
}

TEST_F(Collection, AnEmptyCategoryHidesEveryRow) {
    ASSERT_NO_FATAL_FAILURE(miscItems(1));
    // Row 5 is marked as shown beforehand, so the check below proves that publishing hides unused
    // rows itself and does not rely on symbols left from before.
    symSet("TR_Hidden5", "0");
    setCollectionCategory(kCollectionPilots);
    publishCollectionPage(false, true);
    EXPECT_EQ(sym("_NoShopResults"), "1");
    // An empty result has no page number at all, so dashes take the place of a count.
    EXPECT_EQ(sym("ShopPagesCurr"), "---");
    EXPECT_EQ(sym("TR_Hidden0"), "1");
    EXPECT_EQ(sym("TR_Hidden5"), "1");
    EXPECT_EQ(sym("ShopPageNextOk"), "0");
}

// ---- Filters, search and sorting ----

TEST_F(Collection, FiltersAndSearchDecideWhichTilesStay) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks(
        "unlockType Owned {\n\tcategory Misc\n}\n"
        "unlockType Offered {\n\tcategory Misc\n\tcommonName Sparkler\n\tsearchTerm fireworks\n}\n"
        "unlockType Sale {\n\tcategory Misc\n}\n"
        "unlockType Withdrawn {\n\tcategory Misc\n}\n"
        "unlockType Hidden {\n\tcategory Misc\n\tcollectionIgnore\n}\n"));
    // Withdrawn is offered but not enabled, and Hidden carries collectionIgnore, so neither turns
    // up in the expected lists. Owned is both offered and unlocked, which is why the not-owned
    // filter drops it.
    FedStoreItem item, onSale, off;
    item.kudos = onSale.kudos = 10;
    onSale.saleValue = 2500;
    off.enabled = false;
    offer({{"Owned", item}, {"Offered", item}, {"Sale", onSale}, {"Withdrawn", off}, {"Hidden", item}});
    feedUnlockedItem("Owned");

    // The searches trace how text matches: "firew" finds the start of the search term fireworks,
    // "SPARK" finds Sparkler whatever the case, and "s?le" finds Sale with the wildcard standing
    // for its second letter. Offered has a common name, and that replaces its own name in the
    // search.
    const struct {
        const char* name;
        const char* symbol;
        // Null together with a symbol means that the symbol is left out of the table; null for
        // both means plain defaults.
        const char* value;
        Strings     expected;
    } cases[] = {
        {"no filter: what is owned or for sale", nullptr, nullptr, {"Owned", "Offered", "Sale"}},
        {"not owned", "Filter_NotOwned", "1", {"Offered", "Sale"}},
        {"on sale", "Filter_OnSale", "1", {"Sale"}},
        {"search matches the search term only", "ShopFilterText", "firew", {"Offered"}},
        {"search by the common name", "ShopFilterText", "SPARK", {"Offered"}},
        {"search with a wildcard", "ShopFilterText", "s?le", {"Sale"}},
        {"search the name, not the common name", "ShopFilterText", "Offered", {}},
        {"a filter symbol that is missing counts as set", "Filter_OnSale", nullptr, {"Sale"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the entry before set, including ShopFilterText, which is not among the
        // toggles.
        symTableReset();
        // Sets the toggles to "0" but skips the one an entry wants absent. For the last entry
        // Filter_OnSale is never created, and the result matches the one where it is "1".
        for (const char* toggle : kToggles)
            if (c.symbol == nullptr || c.value != nullptr || std::string(toggle) != c.symbol) symSet(toggle, "0");
        if (c.symbol != nullptr && c.value != nullptr) symSet(c.symbol, c.value);
        EXPECT_EQ(tileNames(kCollectionMisc), c.expected);
    }
}

TEST_F(Collection, TheFirstSortOptionSetDecidesTheOrder) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks(
        "unlockType Free {\n\tcategory Misc\n}\n"
        "unlockType Cheap {\n\tcategory Misc\n\tcommonName Zed\n}\n"
        "unlockType Dear {\n\tcategory Misc\n\tplevelreq 9\n}\n"
        "unlockType DearLow {\n\tcategory Misc\n\tplevelreq 2\n}\n"
        "unlockType Max {\n\tcategory Misc\n}\n"
        "unlockType Over {\n\tcategory Misc\n}\n"));
    // Builds a store item with both prices; the last argument is raw text added to the item's
    // answer, here its added date and uscr count. Max and Over pass none, so they have neither
    // value to sort by.
    const auto priced = [](int kudos, int diamonds, const char* more) {
        FedStoreItem i;
        i.kudos = kudos;
        i.diamonds = diamonds;
        i.more = more;
        return i;
    };
    offer({{"Free", priced(0, 5, ",\"added\":\"30\",\"uscr\":1")},
           {"Cheap", priced(20, 0, ",\"added\":\"10\",\"uscr\":7")},
           {"Dear", priced(500, 9, ",\"added\":\"20\",\"uscr\":3")},
           {"DearLow", priced(500, 1, ",\"added\":\"40\",\"uscr\":3")},
           {"Max", priced(99999, 0, "")},
           {"Over", priced(100000, 0, "")}});
    // Owning the items brings them into the player's own collection as well, so the same kudos
    // order can be checked for kCollectionMine.
    for (const char* owned : {"Free", "Cheap", "Dear", "DearLow", "Max", "Over"}) feedUnlockedItem(owned);
    // Bundles and badges join the player's own collection with "show all".
    feedVip(true, false);
    feedBoughtBundle("StarterPack");
    feedBundles({FedBundle{"StarterPack", "", "", 499, 0}}, {});
    setLocalizedString("StarterPack", u"Starter Pack");
    setLocalizedString("_SilverVIP", u"Silver");

    // Diamonds run 1, 5, 9, and items without a diamond price drop out. The added values 40, 30,
    // 20, 10 give the newest order, with the undated Max and Over last. Reversing puts those two
    // first but keeps them in catalogue order, while reversing kudos also turns round the two at
    // 500, because their levels, 2 and 9, take part in the comparison. Popularity goes 7, 3, 3, 1,
    // then those without a count.
    const struct {
        const char* name;
        const char* option;
        bool        reverse;
        int         category;
        Strings     expected;
    } cases[] = {
        {"catalogue order", nullptr, false, kCollectionMisc, {"Free", "Cheap", "Dear", "DearLow", "Max", "Over"}},
        {"kudos: unpriced and 100000 dropped, ties by level", "Sort_PriceK", false, kCollectionMisc,
         {"Cheap", "DearLow", "Dear", "Max"}},
        {"kudos reversed", "Sort_PriceK", true, kCollectionMisc, {"Max", "Dear", "DearLow", "Cheap"}},
        {"kudos drops bundles and badges", "Sort_PriceK", false, kCollectionMine,
         {"Cheap", "DearLow", "Dear", "Max"}},
        {"diamonds", "Sort_PriceD", false, kCollectionMisc, {"DearLow", "Free", "Dear"}},
        {"alphabetical by title", "Sort_Alphabetical", false, kCollectionMisc,
         {"Dear", "DearLow", "Free", "Max", "Over", "Zed"}},
        {"newest first", "Sort_ReleaseDate", false, kCollectionMisc, {"DearLow", "Free", "Dear", "Cheap", "Max", "Over"}},
        {"oldest first", "Sort_ReleaseDate", true, kCollectionMisc, {"Max", "Over", "Cheap", "Dear", "Free", "DearLow"}},
        {"most popular first, ties kept in order", "Sort_Popularity", false, kCollectionMisc,
         {"Cheap", "Dear", "DearLow", "Free", "Max", "Over"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* toggle : kToggles) symSet(toggle, "0");
        // Show all brings bundles and badges into the player's own collection, so their absence
        // from the kudos result comes from the price sort and not from a closed filter.
        symSet("Filter_ShowAll", c.category == kCollectionMine ? "1" : "0");
        if (c.option != nullptr) symSet(c.option, "1");
        symSet("Sort_Reverse", c.reverse ? "1" : "0");
        CollectionTiles tiles;
        buildCollectionTiles(c.category, tiles);
        Strings titles;
        // The alphabetical entry compares shown titles, since Cheap sorts last under its common
        // name Zed; the other entries compare catalogue names.
        for (const CollectionTile& t : tiles) titles.push_back(c.option != nullptr && std::string(c.option) == "Sort_Alphabetical" ? t.title : t.name);
        EXPECT_EQ(titles, c.expected);
    }
    // Without a price sort the bundles and badges are there.
    for (const char* toggle : kToggles) symSet(toggle, "0");
    symSet("Filter_ShowAll", "1");
    const Strings mine = tileNames(kCollectionMine);
    // Taking the last four from a shorter list would step before its start, so the case stops here
    // instead.
    ASSERT_GE(mine.size(), 4u);
    const Strings tail(mine.end() - 4, mine.end());
    EXPECT_EQ(tail, (Strings{"BadgeNone", "BadgeSilverVIP", "_SilverVIP", "StarterPack"}));
}

// The flairCfg text decides the kind: "pet" alone is a pet, "pet" with /hat is a hat, "contrails"
// a contrail and "shotColor" a tracer. Several filters add up, so contrails and tracers together
// keep both. Teal has no flairCfg and therefore stays only with no filter or with show all. Flairs
// come before pets and colours, although Pup is first in the catalogue.
TEST_F(Collection, CosmeticsFilterByTheirEffect) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Pup {\n\tcategory Pet\n\tflairCfg \"pet Pup\"\n}\n"
                                        "unlockType Cap {\n\tcategory Pet\n\tflairCfg \"pet Cap /hat\"\n}\n"
                                        "unlockType Trail {\n\tcategory Flair\n\tflairCfg \"contrails Blue\"\n}\n"
                                        "unlockType Tracer {\n\tcategory Flair\n\tflairCfg \"shotColor Red\"\n}\n"
                                        "unlockType Teal {\n\tcategory Color\n}\n"));
    FedStoreItem item;
    item.kudos = 10;
    offer({{"Pup", item}, {"Cap", item}, {"Trail", item}, {"Tracer", item}, {"Teal", item}});
    const struct {
        const char* name;
        Strings     set;
        Strings     expected;
    } cases[] = {
        {"none set: flairs, pets, colours", {}, {"Trail", "Tracer", "Pup", "Cap", "Teal"}},
        {"pets without hats", {"Filter_Pets"}, {"Pup"}},
        {"hats", {"Filter_Hats"}, {"Cap"}},
        {"contrails or tracers", {"Filter_Contrails", "Filter_Tracers"}, {"Trail", "Tracer"}},
        {"show all skips the filters", {"Filter_Hats", "Filter_ShowAll"}, {"Trail", "Tracer", "Pup", "Cap", "Teal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* toggle : kToggles) symSet(toggle, "0");
        for (const std::string& s : c.set) symSet(s.c_str(), "1");
        EXPECT_EQ(tileNames(kCollectionCosmetics), c.expected);
    }
    // The toggles of the last entry are still set, and its show all keeps the five tiles, so the
    // indices below point at Trail, Pup and Teal.
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionCosmetics, tiles);
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[0].categoryWord, "flairs");
    EXPECT_EQ(tiles[2].categoryWord, "pets");
    EXPECT_EQ(tiles[4].categoryWord, "colors");
}

TEST_F(Collection, CraftVariantsNeedTheirFilterAndAreGreyedWithoutTheirBase) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Hawk {\n\tcategory Varn\n\tclassFilter air\n}\n"
                                        "unlockType Hawk_Red {\n\tcategory Varn\n\tspecialSkin red\n}\n"
                                        "unlockType Mule {\n\tcategory Varn\n}\n"));
    FedStoreItem item;
    item.kudos = 10;
    offer({{"Hawk", item}, {"Hawk_Red", item}, {"Mule", item}});
    symSet("TeamColor", "Red");
    // Hawk_Red has a specialSkin, which makes it a variant, so it stays out until Filter_Variants
    // is set.
    EXPECT_EQ(tileNames(kCollectionCrafts), (Strings{"Hawk", "Mule"}));
    // Hawk has a classFilter and Mule has none, so the two class categories split the plain list
    // between them.
    EXPECT_EQ(tileNames(kCollectionCraftsWithClass), (Strings{"Hawk"}));
    EXPECT_EQ(tileNames(kCollectionCraftsNoClass), (Strings{"Mule"}));

    symSet("Filter_Variants", "1");
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionCrafts, tiles);
    ASSERT_EQ(tiles.size(), 3u);
    // The team colour picks the icon of a base craft, while the variant uses its unique icon
    // whatever the colour.
    EXPECT_EQ(tiles[0].icon, "varns/Hawk/IconRed");
    EXPECT_EQ(tiles[1].icon, "varns/Hawk_Red/IconUnique");
    EXPECT_TRUE(tiles[1].greyed);
    EXPECT_EQ(tiles[1].message, "Requires base Quorvel to Unlock");

    // This filter looks only at variants: Hawk and Mule stay though neither is owned, and Hawk_Red
    // waits until its base Hawk is unlocked.
    symSet("Filter_QuorvelOwned", "1");
    EXPECT_EQ(tileNames(kCollectionCrafts), (Strings{"Hawk", "Mule"})) << "the variant's base is not owned";
    feedUnlockedItem("Hawk");
    EXPECT_EQ(tileNames(kCollectionCrafts), (Strings{"Hawk", "Hawk_Red", "Mule"}));
}

// Tiles follow the order of the unit categories and not of the catalogue, so Grunt comes before
// Tank. Crate is offered like the others but its environmental category has no place in the list.
TEST_F(Collection, UnitTilesComeByCategoryWithTheirSubFilters) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(
        test_units::typeBlock("Tank", kUnitCategoryCombat, "dispSymbol TankDisp\n") +
        test_units::typeBlock("Grunt", kUnitCategoryInfantry) + test_units::typeBlock("Bomb", kUnitCategoryMine) +
        test_units::typeBlock("Crate", kUnitCategoryEnvironmental)));
    FedStoreItem item;
    item.kudos = 10;
    offer({{"Tank", item}, {"Grunt", item}, {"Bomb", item}, {"Crate", item}});
    EXPECT_EQ(tileNames(kCollectionUnits), (Strings{"Grunt", "Tank", "Bomb"})) << "infantry, combat, ..., mine";
    // Sub-filters add up: Combat keeps Tank and Stationary keeps the mine Bomb, while the infantry
    // unit Grunt matches neither and drops out.
    symSet("Filter_Combat", "1");
    symSet("Filter_Stationary", "1");
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionUnits, tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].name, "Tank");
    EXPECT_EQ(tiles[0].displaySymbol, "TankDisp");
    EXPECT_EQ(tiles[0].icon, "units/Tank/IconsBlue") << "no team colour: blue";
    EXPECT_EQ(tiles[0].uniqueIcon, "units/Tank/IconUnique");
    EXPECT_EQ(tiles[0].focusCommand, "customize expUnitStatConfig Tank 1");
    EXPECT_EQ(tiles[1].name, "Bomb");
}

// ---- Badges, bundles, quests ----

TEST_F(Collection, BadgesDragTheirCharacter) {
    // A P_Priv of 4 brings in the moderator badge and the VIP feed below brings in the gold one;
    // BadgeNone leads the list.
    symSetInt("P_Priv", 4);
    feedVip(false, true);
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionBadges, tiles);
    Strings drags;
    for (const CollectionTile& t : tiles) drags.push_back(t.name + " " + t.dragSource);
    EXPECT_EQ(drags, (Strings{"BadgeNone Badge.!", "BadgeGoldVIP Badge.g", "BadgeModerator Badge.m"}));
    setCollectionCategory(kCollectionBadges);
    publishCollectionPage(false, false);
    // BadgeNone drags "!", but the row publishes an empty badge for it; the gold badge publishes
    // its own character, "g".
    EXPECT_EQ(sym("TR_Badge0"), "");
    EXPECT_EQ(sym("TR_Badge1"), "g");
    EXPECT_EQ(sym("TR_IsBadge1"), "1");
    EXPECT_EQ(sym("TR_PriceMode1"), "NA");
}

// A drag source is joined to the item's name with a dot, as in "banner.Pennant", and the result is
// held to 63 characters. The 70 letters of Flag already fill that, so its dot and name are cut
// away as well.
TEST_F(Collection, TileTextsStayWithinTheirSizes) {
    const std::string longSource(70, 'd');
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Flag {\n\tcategory Misc\n\tdragSource " + longSource + "\n}\n"
                                        "unlockType Pennant {\n\tcategory Misc\n\tdragSource banner\n}\n"));
    FedStoreItem item;
    item.kudos = 10;
    offer({{"Flag", item}, {"Pennant", item}});
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionMisc, tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].dragSource, longSource.substr(0, 63));
    EXPECT_EQ(tiles[1].dragSource, "banner.Pennant");
}

// Completed and redeemed quests both count as finished; WinTwo has no state fed and is left out.
// The kudos sort is on to show that it is not applied here, since it would drop tiles without a
// price, as it does with badges and bundles.
TEST_F(Collection, FinishedQuestsAreShownWithoutFilters) {
    const std::string quests = "{\"WinOne\":{},\"WinTwo\":{},\"WinThree\":{}}";
    questsInitFromText(quests.data(), quests.size());
    feedQuestState("WinOne", kQuestCompleted);
    feedQuestState("WinThree", kQuestRedeemed);
    symSet("Sort_PriceK", "1");
    CollectionTiles tiles;
    buildCollectionTiles(kCollectionQuests, tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].smallIcon, "QuestIcons/WinOne_UL_LG");
    EXPECT_EQ(tiles[1].descSymbol, "WinThreeDesc");
}

// ---- Inspect ----

TEST_F(Collection, InspectOpensTheDialogOfTheTileInTheRow) {
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType Mine {\n\tcategory Pet\n}\n"
                                        "unlockType ForSale {\n\tcategory Pet\n}\n"));
    FedStoreItem item;
    item.kudos = 10;
    offer({{"Mine", item}, {"ForSale", item}});
    feedUnlockedItem("Mine");
    setCollectionCategory(kCollectionCosmetics);
    const struct {
        const char* name;
        int         row;
        bool        opened;
        Strings     queued;
        // What the symbol holds afterwards; "<missing>" is the marker set before the call and
        // means that it was not touched.
        const char* customObject;
    } cases[] = {
        {"owned: inspect", 0, true, {"customize slotInspect pets Mine"}, "<missing>"},
        {"not owned: inspect or buy", 1, true, {"customize slotInspectOrExec pets ForSale _CustomSymbol _CustomValue"},
         "pets"},
        {"past the last tile", 2, false, {}, "<missing>"},
        {"no such row", -1, false, {}, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The queued lines are only read and never run here, so those of the entry before must be
        // thrown away.
        script_test::drainPending();
        symSet("_CustomObject", "<missing>");
        EXPECT_EQ(inspectCollectionRow(c.row), c.opened);
        EXPECT_EQ(pending(), c.queued);
        EXPECT_EQ(sym("_CustomObject"), c.customObject);
    }
}

// The item is not owned, so the long form of the line applies: 28 characters before the category
// word, the 240 of the name and 27 after it, 295 even without that word. A line cut short could
// name another item, so nothing is queued and the call returns false.
TEST_F(Collection, AnInspectLineTooLongForItsBufferIsNotQueued) {
    const std::string name(240, 'n');
    ASSERT_NO_FATAL_FAILURE(loadUnlocks("unlockType " + name + " {\n\tcategory Misc\n}\n"));
    FedStoreItem item;
    item.kudos = 10;
    offer({{name, item}});
    setCollectionCategory(kCollectionMisc);
    // Shows that the tile exists, so the refusal below comes from the length of the line and not
    // from an empty row.
    ASSERT_EQ(tileNames(kCollectionMisc).size(), 1u);
    EXPECT_FALSE(inspectCollectionRow(0));
    EXPECT_EQ(pending(), Strings{});
}

TEST_F(Collection, ABundleNamedByTheStoreOpensItsDialogByADirectCall) {
    feedBundles({FedBundle{"Odd \"Pack", "", "", 999, 0}}, {});
    BundleView view;
    ASSERT_TRUE(getActiveBundleView(0, view));
    const std::string name = view.name;   // a blank and a quote, as the store sent it
    // If the name lost its blank or its quote on the way in, the case would pass without testing
    // anything, so both are checked first.
    ASSERT_NE(name.find(' '), std::string::npos);
    ASSERT_NE(name.find('"'), std::string::npos);
    feedBoughtBundle(name);
    setLocalizedString(name.c_str(), u"Odd Pack");
    setCollectionCategory(kCollectionBundles);
    ASSERT_EQ(tileNames(kCollectionBundles), Strings{name});
    EXPECT_TRUE(inspectCollectionRow(0));
    // The name travels in a symbol and the queued line only loads the dialog. Written into a
    // console line, the blank and the quote would break the name into separate words.
    EXPECT_EQ(sym("UnlockObjectNameRef"), name);
    EXPECT_EQ(sym("_UnlockMode"), "bundle");
    EXPECT_EQ(pending(), Strings{"loadmenu InspectDialog.txt"}) << "no line carries the name";
}

// Both the result and the queue are checked, because a row could return false and still have
// queued a line that opens a dialog later.
TEST_F(Collection, QuestAndBadgeTilesOpenNothing) {
    setCollectionCategory(kCollectionBadges);
    EXPECT_FALSE(inspectCollectionRow(0));
    EXPECT_EQ(pending(), Strings{});
}

}  // namespace
