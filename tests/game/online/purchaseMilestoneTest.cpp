// A purchase flow against the mock backend's store, over a real loopback
// TLS connection, with the program's own game object: the price refresh,
// a kudos purchase the player can afford and one he cannot, and a PayPal
// purchase through the browser dialog to the unlocked item; a payment page
// that is not https is never opened, and the payment token and the store
// ticket show up in no log line and no symbol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameApp.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/walletFeed.h"
#include "tools/mockBackend/mockStore.h"

namespace {

using online_kit::CRecordingBrowser;
using online_kit::CRecordingConsole;
using online_kit::SRanLine;

constexpr const char* kToken = "tok-store";

std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

class Purchase : public testing::Test {
protected:
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        walletFeedReset();
        walletCommandResetForTest();
        backendEndpointsResetForTest();
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        store_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
        symSet("P_Currency", "USD");
        symSet("_GotPrices_", "0");
        symSet(kWalletResponseSymbol, "BuyResult");
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        setConsoleDebugLog(false);
        setStoreSiteAddress(nullptr);
        walletFeedReset();
        walletCommandResetForTest();
        backendEndpointsResetForTest();
        symTableReset();
    }

    // The mock's request bodies of one path, in order.
    std::vector<std::string> Requests(const std::string& path) const {
        return backend_mock::requestBodies(mock_, path);
    }
    // Every request the backend connection has seen answered.
    static bool AllAnswered() {
        const CBackendCounts counts = backendCountsForTest();
        return counts.queued == 0 && counts.inFlight == 0;
    }
    bool Ran(const std::string& line, ConsoleOrigin origin) const {
        for (const SRanLine& r : console_.Ran())
            if (r.line == line && r.origin == origin) return true;
        return false;
    }

    online_kit::CManualClock                clock_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockStore                              store_;
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
    CRecordingConsole                       console_;
};

TEST_F(Purchase, KudosAndCash) {
    CGameApp          app;
    CRecordingBrowser browser;
    symSet("_GotPrices_", "0");
    testing::internal::CaptureStderr();
    setConsoleDebugLog(true);

    // The price refresh fills the catalogue; a second one sends the hash
    // and gets nothing new.
    consoleExecute("wallet updatePrices PricesDone");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return console_.RanLine("menucmd PricesDone"); }));
    EXPECT_EQ(storeState().catalogue.size(), SMockStoreOptions().items.size());
    EXPECT_EQ(sym("_GotPrices_"), "1");
    EXPECT_STREQ(storeState().priceHash, store_.PricesDigest().c_str());
    for (const char* line : {"gamelog whatsnew", "gamelog timeLimited", "gamelog onsale", "varn initBoostPriceSymbols"})
        EXPECT_TRUE(console_.RanLine(line)) << line;
    console_.Clear();
    consoleExecute("wallet updatePrices PricesDone");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return console_.RanLine("menucmd PricesDone"); }));
    EXPECT_EQ(Requests("/prices"), (std::vector<std::string>{"hash=", "hash=" + store_.PricesDigest()}));
    EXPECT_FALSE(console_.RanLine("gamelog whatsnew"));
    EXPECT_EQ(storeState().catalogue.size(), SMockStoreOptions().items.size());

    // The wallet as the backend has it.
    backendGetWallet(false);
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("P_Kudos") == "2500"; }));

    // An affordable kudos purchase.
    purchaseItemWithKudos("Ranger", 500);
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("BuyResult") == "1"; }));
    EXPECT_EQ(Requests("/purchase"), std::vector<std::string>{"name=Ranger&index=0&kudos=500&diamonds=0"});
    ASSERT_TRUE(online_kit::pumpNetUntil([this] {
        return Ran("menuCmd UnlockSuccessfull Ranger", ConsoleOrigin::backend);
    }));
    EXPECT_EQ(sym("P_Kudos"), "2000");
    EXPECT_TRUE(isItemUnlockedByName("Ranger"));

    // One beyond the balance: refused here, nothing sent.
    purchaseItemWithKudos("Gold Paint", 4000);
    EXPECT_EQ(sym("BuyResult"), "2");
    ASSERT_TRUE(online_kit::pumpNetUntil(AllAnswered));
    EXPECT_EQ(Requests("/purchase").size(), 1u);

    // A PayPal purchase: the page opens in the browser with the dialog;
    // closing the dialog confirms the payment, then the wallet shows the
    // item and the loadout is checked again.
    symSet("P_Pay", "paypal");
    symSet("ItemLocal", "Hammer Team");   // equipped, not owned
    purchaseItemWithCash("Gold Paint", 1999);
    ASSERT_TRUE(online_kit::pumpNetUntil([&browser] { return !browser.Opened().empty(); }));
    const std::string page = "https://127.0.0.1:" + std::to_string(mock_.Ports().at(0)) + "/paypal/checkout";
    EXPECT_EQ(browser.Opened(), std::vector<std::string>{page});
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return console_.RanLine(kPurchaseDialogLine); }));
    EXPECT_EQ(Requests("/getPurchaseData"),
              std::vector<std::string>{"type=item&index=2&name=Gold%20Paint&provider=paypal&currency=USD"});
    const std::vector<std::string> issued = store_.IssuedTokens();
    ASSERT_EQ(issued.size(), 1u);

    consoleExecute("wallet diamondPurchaseSuccess");   // what the dialog runs when it closes
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return console_.RanLine("menucmd UnlockSuccessfull"); }));
    EXPECT_EQ(Requests("/paypalClientPurchase"), std::vector<std::string>{"token=" + issued[0]});
    EXPECT_EQ(store_.PaidTokens(), issued);
    EXPECT_EQ(Requests("/getWallet").back(), "inventory=1");
    EXPECT_TRUE(isItemUnlockedByName("Gold Paint"));
    EXPECT_EQ(storeState().purchaseState, 0);
    EXPECT_EQ(sym("ItemLocal"), "NoItem");
    EXPECT_TRUE(console_.RanLine("collection scrollUpdate paged"));

    // The store ticket of a browser-store provider.
    setStoreSiteAddress(("https://127.0.0.1:" + std::to_string(mock_.Ports().at(0))).c_str());
    symSet("P_Pay", "google");
    browser.Clear();
    consoleExecute("wallet buyDiamonds 0");
    ASSERT_TRUE(online_kit::pumpNetUntil([&browser] { return !browser.Opened().empty(); }));
    EXPECT_NE(browser.Opened()[0].find("/store.html?jwt="), std::string::npos);

    // A payment page that is not https is not opened.
    SMockStoreOptions plain;
    plain.payPageBase = "http://127.0.0.1:9";
    CMockStore plainStore(plain);
    plainStore.Install(mock_);
    symSet("P_Pay", "paypal");
    browser.Clear();
    storeState().paymentToken = "EC-before";   // every answer empties it first
    purchaseItemWithCash("Hammer Team", 999);
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return storeState().paymentToken.empty(); }));
    ASSERT_EQ(plainStore.IssuedTokens().size(), 1u);
    EXPECT_TRUE(browser.Opened().empty());
    store_.Install(mock_);

    // Pushed lines that would spend or confirm are refused, and nothing is posted.
    const size_t requests = mock_.Captures().size();
    storeState().paymentToken = "EC-pushed";
    for (const char* line : {"wallet purchaseBoost 0", "wallet diamondPurchaseSuccess", "wallet useItem x"})
        mock_.PushLine(line);
    mock_.PushLine("sym set Done 1");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("Done") == "1"; }));
    ASSERT_TRUE(online_kit::pumpNetUntil(AllAnswered));
    EXPECT_EQ(mock_.Captures().size(), requests);
    EXPECT_EQ(storeState().paymentToken, "EC-pushed");
    storeState().paymentToken.clear();

    // Neither the payment token nor the ticket in a log line or a symbol.
    symPrint(nullptr);
    setConsoleDebugLog(false);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t refusals = 0;
    for (size_t at = log.find("console: refused 'wallet' from backend"); at != std::string::npos;
         at = log.find("console: refused 'wallet' from backend", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3u);
    EXPECT_NE(log.find("Sym: P_Pay"), std::string::npos) << "the symbols were printed";
    for (const std::string& secret : {issued[0], plainStore.IssuedTokens()[0], SMockStoreOptions().jwt}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
