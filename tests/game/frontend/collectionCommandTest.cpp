// The "collection" command: category steps and shopInit names, what each
// sub-command queues, and the lines it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/collection.h"
#include "game/frontend/hudServices.h"
#include "game/match/gameApp.h"
#include "game/online/wallet.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using Strings = std::vector<std::string>;

// Runs console lines through consoleExecute and checks what they leave behind: the category, page
// and first tile, the queued follow-up lines, and the count of reports. Queued lines take effect
// only when consoleRunPending runs, so tests look at the queue first and at the published symbols
// afterwards. The two lines here are what an accepted change of category queues, with the position
// set to 0 before the update that follows it.
const Strings kStartOver = {"floatsym set CollectionPos 0", "collection scrollUpdate"};

class CollectionCommand : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The console, symbols, store and collection keep global state. This is static and callable on
    // its own because the table test needs a clean start for every row, not just for every test.
    static void reset() {
        script_test::drainPending();
        symTableReset();
        floatSymResetForTest();
        storeStateResetForTest();
        clearConsoleReports();
        collectionResetForTest();
    }
    // Copies only the text of the waiting lines, in order, and does not run them.
    static Strings pending() {
        Strings out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        return out;
    }
};

TEST_F(CollectionCommand, CategoryStepsAndShopInitNames) {
    // Each row gives the category before, the line, then the category, queue and report count
    // expected after. Stepping is circular over 0 to 12, so previous from 0 gives 12. A shopInit
    // name matches when it contains a category's word: PartsAndUnits gives 2, just as Units does.
    const struct {
        const char* name;
        int         from;
        const char* line;
        int         category;
        Strings     queued;
        int         reports;
    } cases[] = {
        {"previous from bundles wraps to my collection", 0, "collection displayPrev", 12, kStartOver, 0},
        {"next from my collection wraps to bundles", 12, "collection displayNext", 0, kStartOver, 0},
        {"next", 5, "collection DISPLAYNEXT", 6, kStartOver, 0},
        {"previous", 5, "collection displayPrev", 4, kStartOver, 0},
        {"units", 0, "collection shopInit Units", 2, kStartOver, 0},
        {"crafts", 0, "collection shopInit shopQuorvels", 5, kStartOver, 0},
        {"the earlier word of the order wins", 0, "collection shopInit PartsAndUnits", 2, kStartOver, 0},
        {"no case, '?' any character", 0, "collection shopInit my?ollection", 12, kStartOver, 0},
        {"cosmetics", 0, "collection shopInit Cosmetics", 9, kStartOver, 0},
        {"other", 0, "collection shopInit Other", 10, kStartOver, 0},
        {"a name of no category shows the empty one", 7, "collection shopInit Hats", kCollectionNothing,
         kStartOver, 0},
        {"shopInit without a name", 7, "collection shopInit", 7, {}, 1},
        {"an unknown word is reported", 7, "collection bogus", 7, {}, 1},
        {"a line without a sub-command", 7, "collection", 7, {}, 0},
        {"page needs the word shop", 7, "collection page store 1", 7, {}, 1},
        {"inspect needs a row number", 7, "collection inspect top", 7, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setCollectionCategory(c.from);
        // Page 2 and tile 30 are not zero, so a reset to 0 can be told from values left alone.
        setCollectionPage(2);
        setCollectionFirstTile(30);
        // True is expected for refused lines too, so the return value does not show a refusal; the
        // report count does.
        EXPECT_TRUE(consoleExecute(c.line));
        EXPECT_EQ(collectionCategory(), c.category);
        EXPECT_EQ(pending(), c.queued);
        EXPECT_EQ(consoleReportCount(), c.reports) << lastConsoleReport();
        // Only an accepted shopInit clears page and tile, and that includes Hats, which matches no
        // category. The form without a name raises a report and leaves both alone, as do the
        // display steps.
        const bool init = std::string(c.line).find("shopInit") != std::string::npos && c.reports == 0;
        EXPECT_EQ(collectionPage(), init ? 0 : 2);
        EXPECT_EQ(collectionFirstTile(), init ? 0 : 30);
    }
    EXPECT_FALSE(consoleFindWord("collection")->levelBound);
}

TEST_F(CollectionCommand, PagingMovesThePageAndRepublishesPaged) {
    setCollectionCategory(kCollectionMisc);
    ASSERT_TRUE(consoleExecute("collection page shop -1"));
    // The page is stored unclamped, 0 - 1 = -1, and stays so until the queued update publishes.
    EXPECT_EQ(collectionPage(), -1);
    EXPECT_EQ(pending(), (Strings{"floatsym set CollectionPos 0", "collection scrollUpdate paged"}));
    consoleRunPending(0.0f);
    EXPECT_EQ(collectionPage(), 0) << "publishing pages clamps below the first";
    EXPECT_EQ(script_test::sym("_NoShopResults"), "1");
    EXPECT_EQ(script_test::sym("ShopPagesCurr"), "---");
}

TEST_F(CollectionCommand, PagedResetStartsAtThePageOne) {
    setCollectionPage(4);
    ASSERT_TRUE(consoleExecute("collection scrollUpdate paged_reset"));
    // No consoleRunPending is needed here: typed directly, scrollUpdate acts at once, whereas the
    // other sub-commands queue it.
    EXPECT_EQ(collectionPage(), 0);
    EXPECT_EQ(script_test::sym("TR_Count"), "0");
}

TEST_F(CollectionCommand, TheDataLoadStartsOnUnitsWithEveryRowHidden) {
    // Starts from another category so that the move to units is visible.
    setCollectionCategory(kCollectionBadges);
    collectionInitSyms();
    EXPECT_EQ(collectionCategory(), kCollectionUnits);
    // One queued line covers all 18 rows, numbered 0 to 17; the checks below take the first and
    // the last.
    EXPECT_EQ(pending(), Strings{"sym initNSet 18 TR_Hidden 1"});
    consoleRunPending(0.0f);
    EXPECT_EQ(script_test::sym("TR_Hidden0"), "1");
    EXPECT_EQ(script_test::sym("TR_Hidden17"), "1");
}

TEST_F(CollectionCommand, TheGameObjectsScrollUpdateRepublishesThePage) {
    CGameApp app;
    // The stale text proves the symbol is rewritten, since a call that did nothing would leave it
    // in place.
    symSet("ShopPagesCurr", "stale");
    static_cast<CGameAppBase&>(app).CollectionScrollUpdate();
    consoleRunPending(0.0f);
    EXPECT_EQ(script_test::sym("ShopPagesCurr"), "---") << "an empty category's page";
    EXPECT_EQ(script_test::sym("HideCollectionScrollBar"), "1");
}

}  // namespace
