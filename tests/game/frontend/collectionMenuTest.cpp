// The collection screen's menu loads from the game's own data: every tile,
// toggle and page button the collection command's symbols drive exists
// under its name, opening it publishes the first page, and a toggle
// switches its symbol and publishes again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/collection.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using menu_records::findLoaded;

// Runs the shipped menu text through the real loader and console, then reads back the loaded items
// and the symbol table. Menu records, the menu list, the pending queue, symbols and collection
// state are shared by the whole process, so both ends of a case reset them. A case opens the
// screen with loadmenu, runs the pending queue, and only then checks symbols.
class CollectionMenu : public testing::Test {
protected:
    void SetUp() override {
        menuRecordsResetForTest();
        clearConsoleReports();
        collectionResetForTest();
        // A failed load ends SetUp here, and gtest then skips the case body, so the lookups below
        // never run on half-loaded records.
        ASSERT_NO_FATAL_FAILURE(menu_records::loadShipped({"labels.txt", "collection.txt"}, {"CollectionUI"}));
    }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        // Lines still queued would otherwise run at the next case's first consoleRunPending.
        script_test::drainPending();
        symTableReset();
        collectionResetForTest();
    }
};

TEST_F(CollectionMenu, TheScreenHoldsEveryTileToggleAndPageButton) {
    consoleExecute("loadmenu CollectionUI");
    ASSERT_TRUE(isMenuLoaded("CollectionUI"));
    consoleRunPending(0.0f);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    for (int r = 0; r < kCollectionVisibleTiles; ++r) {
        const CMenuItem* tile = findLoaded("CollectionTile" + std::to_string(r));
        ASSERT_NE(tile, nullptr) << r;
        // Focus numbers run on from 850 in row order, so tile 3 has 853.
        EXPECT_EQ(tile->Focus, 850 + r);
        ASSERT_EQ(tile->CommandPress.size(), 1u);
        EXPECT_EQ(tile->CommandPress[0], "collection inspect " + std::to_string(r)) << "its own row";
    }
    for (const char* name : {"CollectionFilterOnSale", "CollectionFilterNotOwned", "CollectionFilterShowAll",
                             "CollectionFilterAlpha", "CollectionFilterKudos", "CollectionFilterNewest",
                             "CollectionCategoryPrev", "CollectionCategoryNext", "CollectionScrollBar",
                             "CollectionPagePrev", "CollectionPageNext", "CollectionPageCount", "CollectionClose"})
        EXPECT_NE(findLoaded(name), nullptr) << name;
    const CMenuItem* next = findLoaded("CollectionPageNext");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->CommandPress, std::vector<std::string>{"collection page shop 1"});
    EXPECT_EQ(script_test::sym("Filter_OnSale"), "0") << "every filter starts off";
    EXPECT_EQ(script_test::sym("Sort_Popularity"), "0");
    // No catalogue is loaded here, so the first page is an empty one: dashes for the page count
    // and row 0 hidden.
    EXPECT_EQ(script_test::sym("ShopPagesCurr"), "---") << "opening publishes the first page";
    EXPECT_EQ(script_test::sym("TR_Hidden0"), "1");
}

TEST_F(CollectionMenu, AToggleSwitchesItsSymbolAndPublishesAgain) {
    consoleExecute("loadmenu CollectionUI");
    consoleRunPending(0.0f);
    const CMenuItem* toggle = findLoaded("CollectionFilterKudos");
    ASSERT_NE(toggle, nullptr);
    // A marker that only a new publish overwrites; without it the dashes left from opening would
    // pass the check below.
    symSet("ShopPagesCurr", "stale");
    activateMenuItem(const_cast<CMenuItem*>(toggle));   // as a press does
    consoleRunPending(0.0f);
    // One round runs the press's own commands, and the second runs what those commands queued in
    // turn.
    consoleRunPending(0.0f);
    EXPECT_EQ(script_test::sym("Sort_PriceK"), "1");
    EXPECT_EQ(script_test::sym("ShopPagesCurr"), "---");
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
