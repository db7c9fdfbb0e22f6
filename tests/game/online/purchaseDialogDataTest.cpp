// The browser-purchase dialog as the shipped data builds it (the base pack
// the build makes): opening a payment page shows it, and closing it, by
// its button or otherwise, runs the program's own confirmation of the
// payment; the backend can neither close it nor confirm for it.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/shippedDataTest.h"

namespace {

using online_kit::CRecordingMenus;
using online_kit::SRanLine;

// Checks the browser-purchase dialog from opening to closing: each round opens a payment page, has
// a backend line try to close the dialog, closes it locally, then looks for the confirmation in
// the recorded console lines and the wallet state. The wallet, endpoint and store state outlives a
// single test, so it is reset both before the base fixture starts and after it ends.
class PurchaseDialogData : public CShippedDataTest {
protected:
    void SetUp() override {
        resetWallet();
        CShippedDataTest::SetUp();
        // Lines run while the base fixture started must not count as the test's own.
        console_.Clear();
    }
    void TearDown() override {
        CShippedDataTest::TearDown();
        resetWallet();
    }
    static void resetWallet() {
        backendEndpointsResetForTest();
        storeStateResetForTest();
        walletCommandResetForTest();
    }
    // Text and origin must both match, so the same line run for the backend does not count.
    bool RanLocally(const std::string& line) const {
        for (const SRanLine& r : console_.Ran())
            if (r.line == line && r.origin == ConsoleOrigin::local) return true;
        return false;
    }
};

TEST_F(PurchaseDialogData, ClosingTheDialogConfirmsThePayment) {
    const struct {
        const char* name;
        const char* close;
    } cases[] = {
        {"Done", nullptr},
        {"cleared by the program", "clearmenu PCBrowserPurchaseDialog.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew each round, since the round before leaves it at 2.
        storeState().purchaseState = 1;
        online_kit::CRecordingBrowser browser;
        EXPECT_TRUE(openPurchasePage("https://127.0.0.1:9/pay"));
        settle();
        ASSERT_TRUE(CRecordingMenus::IsLoaded("PCBrowserPurchaseDialog.txt"));
        EXPECT_FALSE(RanLocally("wallet diamondPurchaseSuccess"));

        // The backend may not close it.
        EXPECT_FALSE(consoleExecute("clearmenu PCBrowserPurchaseDialog.txt", nullptr, ConsoleOrigin::backend));
        EXPECT_TRUE(CRecordingMenus::IsLoaded("PCBrowserPurchaseDialog.txt"));
        // Drops anything the backend's attempt reported, so the zero count below covers only the
        // local close.
        clearConsoleReports();

        if (c.close != nullptr) {
            consoleExecute(c.close);
        } else {
            const CMenuItem* done = findMenuItemByName("PCBrowserPurchaseDone");
            ASSERT_NE(done, nullptr);
            // With no press commands the loop below would run nothing, and the dialog would simply
            // stay open.
            ASSERT_FALSE(done->CommandPress.empty());
            for (const std::string& line : done->CommandPress) consoleExecute(line.c_str());
        }
        settle();
        EXPECT_FALSE(CRecordingMenus::IsLoaded("PCBrowserPurchaseDialog.txt"));
        EXPECT_TRUE(RanLocally("wallet diamondPurchaseSuccess"));
        EXPECT_EQ(backendLastDiscardedForTest(), "getWallet");
        EXPECT_EQ(storeState().purchaseState, 2);
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        // Otherwise the second round would find the first one's confirmation before closing
        // anything.
        console_.Clear();
    }
}

}  // namespace
