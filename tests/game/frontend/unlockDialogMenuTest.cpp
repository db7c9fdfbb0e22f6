// The store's unlock and inspect dialogs load from the game's own data over
// the symbols the store code sets: the buttons of the currencies that do
// not apply are hidden and passed over by Tab and the d-pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/varnCommand.h"
#include "game/online/backendEndpoints.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

namespace {

// Loads the shipped dialog records and command scripts into global menu, symbol, wallet and
// console state. SetUp resets that state before loading, and TearDown clears it again, so no test
// depends on what another left behind.
class UnlockDialogMenu : public testing::Test {
protected:
    void SetUp() override {
        menuRecordsResetForTest();
        clearConsoleReports();
        consoleCancelAll();
        backendEndpointsResetForTest();
        symTableReset();
        walletFeedReset();
        varnCommand().Reset();
        // The macro stops SetUp when the shared loader fails; a plain call would return here and
        // let the test run without its dialogs.
        ASSERT_NO_FATAL_FAILURE(menu_records::loadShipped({"labels.txt", "panels.txt", "unlockDialogs.txt"},
                                                          {"UnlockDialog", "InspectDialog"}, {kMenuCmdGameFile}));
        ASSERT_TRUE(loadMenuCmdScripts(kMenuCmdGameFile));
    }
    void TearDown() override {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        resetFocusId();
        consoleCancelAll();
        walletFeedReset();
        backendEndpointsResetForTest();
        symTableReset();
    }

    // Runs the lines the store code queued (the dialog's "loadmenu").
    static void RunQueued() {
        // The texts are copied with their lengths and the queue is emptied before the first line
        // runs. A line that queues more work therefore leaves it for the next RunQueued instead of
        // having it cancelled here.
        std::vector<std::string> lines;
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive()) lines.emplace_back(p->text, p->length);
        consoleCancelAll();
        for (const std::string& line : lines) consoleExecute(line.c_str());
    }
    // The placeholder lets a lost focus show up as a readable mismatch in a comparison instead of
    // a null access.
    static std::string Focused() {
        const CMenuItem* item = getFocusedMenuItem();
        return item != nullptr ? item->Name : "(none)";
    }
    // False for an item that is hidden and also for one that does not exist, so a check that
    // expects false cannot tell the two apart.
    static bool Shown(const char* name) {
        const CMenuItem* item = findMenuItemByName(name);
        return item != nullptr && !isItemHidden(item);
    }
};

TEST_F(UnlockDialogMenu, OnlyTheCurrenciesOfTheOfferAreShownAndFocused) {
    struct Case {
        const char*              name;
        int                      kudos, diamonds, cash;
        std::vector<std::string> ring;   // Tab from the first focused button, round to it again
    };
    // A price of 0 takes the currency out of the offer. With 500 kudos, 0 diamonds and 199 cash
    // the ring is kudos, cash, Close and kudos again.
    const Case cases[] = {
        {"diamonds only", 0, 100, 0, {"UnlockDialogBuyDiamonds", "UnlockDialogClose", "UnlockDialogBuyDiamonds"}},
        {"kudos and cash", 500, 0, 199,
         {"UnlockDialogBuyKudos", "UnlockDialogBuyCash", "UnlockDialogClose", "UnlockDialogBuyKudos"}},
        {"every currency", 500, 100, 199,
         {"UnlockDialogBuyKudos", "UnlockDialogBuyDiamonds", "UnlockDialogBuyCash", "UnlockDialogClose",
          "UnlockDialogBuyKudos"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's dialog and focus must go first. Otherwise isMenuLoaded could be true
        // because of the old dialog, and the first entry in tabs could be the old focus.
        clearMenuList();
        resetFocusId();
        walletFeedReset();
        FedStoreItem tag;
        tag.kudos    = c.kudos;
        tag.diamonds = c.diamonds;
        tag.cash     = c.cash;
        feedStoreItem("FactionTag", tag);
        consoleExecute("varn buyFactionTag");
        // The buy command leaves the loading of the dialog in the queue, so the dialog is there
        // only after this call.
        RunQueued();
        ASSERT_TRUE(isMenuLoaded("UnlockDialog"));
        // Reports are cleared in SetUp and not between cases, so one complaint also fails the
        // cases after it.
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        EXPECT_EQ(Shown("UnlockDialogBuyKudos"), c.kudos > 0);
        EXPECT_EQ(Shown("UnlockDialogBuyDiamonds"), c.diamonds > 0);
        EXPECT_EQ(Shown("UnlockDialogBuyCash"), c.cash > 0);
        EXPECT_TRUE(Shown("UnlockDialogClose"));

        std::vector<std::string> tabs = {Focused()};
        // The first button is already recorded, so a ring of n entries takes n - 1 moves. With
        // diamonds only, two Tabs lead to Close and back to the diamonds button.
        for (size_t i = 1; i < c.ring.size(); ++i) {
            tabCycle(getFocusedMenuItem(), false);
            tabs.push_back(Focused());
        }
        EXPECT_EQ(tabs, c.ring) << "Tab";

        // The d-pad goes the other way round the same ring.
        std::vector<std::string> lefts = {Focused()};
        for (size_t i = 1; i < c.ring.size(); ++i) {
            focusMove(getFocusedMenuItem(), 2);
            lefts.push_back(Focused());
        }
        // Reversing works because the ring starts and ends on the same button: kudos, cash, Close,
        // kudos becomes kudos, Close, cash, kudos.
        EXPECT_EQ(lefts, std::vector<std::string>(c.ring.rbegin(), c.ring.rend())) << "left";
    }
}

TEST_F(UnlockDialogMenu, AStoreItemsDialogGivesTheScreensObjectBackOnClosing) {
    FedStoreItem slot;
    slot.diamonds = 100;
    feedStoreItem("LL4", slot);
    // Has to be set before the purchase command, since opening the dialog replaces it with "misc"
    // and closing it must bring "pets" back.
    symSet("_CustomObject", "pets");
    consoleExecute("varn buyLoadoutSlot 4");
    RunQueued();
    ASSERT_TRUE(isMenuLoaded("UnlockDialog"));
    EXPECT_EQ(symGetPtr("_CustomObject"), std::string("misc"));
    consoleExecute("clearmenu UnlockDialog");
    EXPECT_EQ(symGetPtr("_CustomObject"), std::string("pets"));
}

TEST_F(UnlockDialogMenu, ABoostShowsItsRowsNameAndTheInspectDialogOnlyCloses) {
    storeState().boostOffers = {{kBoostKudos, 50, 10, 0}};
    // The price symbols are set up from boostOffers, so the offers come first, this command second
    // and the purchase third.
    consoleExecute("varn initBoostPriceSymbols");
    consoleExecute("varn buyBoost 0");
    RunQueued();
    ASSERT_TRUE(isMenuLoaded("UnlockDialog"));
    EXPECT_EQ(symGetPtr("_UnlockBoostName"), std::string("Kudos Boost"));
    // The third value of the offer, 10, becomes the duration text; its leading space is part of
    // the symbol.
    EXPECT_EQ(symGetPtr("_UnlockBoostDuration"), std::string(" 10 Wins"));
    // The boost is priced in diamonds alone, so the focus starts on that button.
    EXPECT_EQ(Focused(), "UnlockDialogBuyDiamonds");

    FedBundle bundle;
    bundle.name  = "StarterPack";
    bundle.price = 999;
    feedBundles({}, {bundle});
    consoleExecute("varn inspectBundle StarterPack");
    RunQueued();
    ASSERT_TRUE(isMenuLoaded("InspectDialog"));
    EXPECT_EQ(Focused(), "InspectDialogClose");
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// A buy button buys what the dialog shows: a boost row and a bundle
// through the wallet's purchases, with the row or the bundle's index, and
// the dialog closes.
TEST_F(UnlockDialogMenu, TheBuyButtonsPurchaseTheRowOrTheBundle) {
    // Two rows with different prices show that the index picks the row: buying row 1 must send 80
    // diamonds and not the 50 of row 0.
    storeState().boostOffers = {{kBoostKudos, 50, 10, 0}, {kBoostExperience, 80, 0, 3}};
    setWalletBalances(0, 300, 0, false);
    symSet("_CustomObject", "pets");
    symSet("_CustomObjectRestore", "misc");   // left by an earlier item's dialog
    consoleExecute("varn initBoostPriceSymbols");
    consoleExecute("varn buyBoost 1");
    RunQueued();
    ASSERT_TRUE(isMenuLoaded("UnlockDialog"));
    activateMenuItem(findMenuItemByName("UnlockDialogBuyDiamonds"));
    // Runs what the button queued, so that the request has been sent and the dialog closed before
    // the checks.
    RunQueued();
    EXPECT_EQ(backendLastFormForTest("purchaseBoost"), "index=1&diamonds=80");
    EXPECT_EQ(symGetPtr("_walletResponse"), std::string("UnlockDialogResult"));
    EXPECT_FALSE(isMenuLoaded("UnlockDialog"));
    // If closing this dialog had applied the leftover _CustomObjectRestore, the symbol would now
    // read "misc".
    EXPECT_EQ(symGetPtr("_CustomObject"), std::string("pets")) << "a boost's dialog leaves the screen's object";

    FedBundle starter, elite;
    starter.name  = "StarterPack";
    starter.price = 999;
    elite.name    = "Elite";
    elite.price   = 1999;
    feedBundles({starter, elite}, {});
    consoleExecute("varn buyBundle Elite");
    RunQueued();
    ASSERT_TRUE(isMenuLoaded("UnlockDialog"));
    activateMenuItem(findMenuItemByName("UnlockDialogBuyCash"));
    RunQueued();
    // Only the bundle's name is looked for, so the rest of the form may change without breaking
    // the test.
    EXPECT_NE(backendLastFormForTest("getPurchaseData").find("Elite"), std::string::npos)
        << backendLastFormForTest("getPurchaseData");
    EXPECT_EQ(storeState().purchaseState, 1);
}

}  // namespace
