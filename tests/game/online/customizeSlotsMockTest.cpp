// The customisation screens' purchases against the mock backend, over a
// real loopback TLS connection: the faction tag the player typed reaches
// the purchase form exactly (URL-encoded), whatever the rest of the line;
// a drawer item bought with kudos or with diamonds on a sale ends in the
// menus' success line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeSlots.h"
#include "game/frontend/progression.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"
#include "tools/mockBackend/mockStore.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SRanLine;

// The mock is started with this token and the client logs in with it, so both sides must go on
// using the same one.
constexpr const char* kToken = "tok-customize";

std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// Diamonds enough, and the Ranger on a quarter sale in the mock's catalogue
// as in the one the client is fed below (the mock takes the sale price
// only; kudos prices are never on sale).
SMockStoreOptions richAccount() {
    SMockStoreOptions options;
    options.diamonds = 500;
    options.items.at(0).sale = 2500;
    return options;
}

class CustomizeSlotsMock : public testing::Test {
protected:
    // Order matters: the catalogue file is mounted before it is loaded, the store is installed
    // before the mock's thread starts, and the client connects only after that. A fatal failure in
    // a helper ends SetUp; GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        walletFeedReset();
        walletCommandResetForTest();
        backendEndpointsResetForTest();
        unlockCatalogueResetForTest();
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
            {{kUnlockCatalogueFile, "unlockType Ranger {\n category Item\n}\n"}}));
        loadUnlockCatalogue();
        setLocalPlayerLevel(1);
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        store_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
        symSet("P_Currency", "USD");
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        progressionResetForTest();
        walletFeedReset();
        walletCommandResetForTest();
        backendEndpointsResetForTest();
        symTableReset();
    }

    // The mock's request bodies of one path, in order.
    std::vector<std::string> Requests(const std::string& path) const {
        return backend_mock::requestBodies(mock_, path);
    }
    // Text and origin must both match, so the same line run from elsewhere does not count as the
    // backend's answer.
    bool RanFromBackend(const std::string& line) const {
        for (const SRanLine& r : console_.Ran())
            if (r.line == line && r.origin == ConsoleOrigin::backend) return true;
        return false;
    }

    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockStore                              store_{richAccount()};
    // Initialised from mock_ and therefore declared after it; members are destroyed in reverse
    // order, so the thread object goes before the mock.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
    CRecordingConsole                       console_;
};

TEST_F(CustomizeSlotsMock, TheTypedFactionTagReachesThePurchaseAsItIs) {
    struct Case {
        const char* line;
        const char* typed;   // "FactionTag"
        const char* form;
        const char* answer;   // the menus' line; the mock takes no blank or quote in a tag
    };
    const char* const refused  = "menuCmd FactionTagPurchaseFailed";
    const char* const accepted = "menuCmd FactionTagPurchaseSuccessfull";
    // The tag comes from the FactionTag symbol, not from the line, whose other words vary here and
    // must not leak into the form. Leading blanks go, a quote becomes %22 and an inner blank %20,
    // so two blanks then A"b c give A%22b%20c. The last row drops one blank and is cut from seven
    // characters to six: Sevenxx becomes Sevenx.
    const Case cases[] = {
        {"customize slotUnlock k rebuy 0 TagResult", "  A\"b c", "tag=A%22b%20c", refused},
        {"customize slotUnlock x rebuy Junk Other", "  A\"b c", "tag=A%22b%20c", refused},
        {"customize slotUnlock d rebuy \"; exit\" \"@P_Name@\"", "A\"b c", "tag=A%22b%20c", refused},
        {"customize slotUnlock c rebuy 7 TagResult", " Sevenxx", "tag=Sevenx", accepted},
    };
    for (const Case& c : cases) {
        // The first three cases wait for the same refusal line, so a line kept from the case
        // before would end the wait at once.
        console_.Clear();
        const size_t before = Requests("/purchaseFactionTag").size();
        symSet("FactionTag", c.typed);
        symSet(kWalletResponseSymbol, "Untouched");
        CConsoleArgs args(c.line);
        customizeSlotPurchase(args);
        // Checked before the network is pumped: the tag purchase has left this symbol alone, even
        // where the line names TagResult.
        EXPECT_EQ(sym(kWalletResponseSymbol), "Untouched") << c.line;
        ASSERT_TRUE(online_kit::pumpNetUntil([this, &c] { return console_.RanLine(c.answer); })) << c.line;
        const std::vector<std::string> forms = Requests("/purchaseFactionTag");
        ASSERT_EQ(forms.size(), before + 1) << c.line;
        EXPECT_EQ(forms.back(), c.form) << c.line;
    }
}

TEST_F(CustomizeSlotsMock, ADrawerItemBoughtEndsInTheSuccessLine) {
    struct Case {
        const char* name;
        const char* line;
        int         sale;
        const char* form;
    };
    // Only the currency paid with is non-zero in the form. Kudos go out at the full 500; for
    // diamonds a quarter off 50 is 37.5 and the expected price is 35, so the result is rounded
    // down further than to a whole number.
    const Case cases[] = {
        {"kudos", "customize slotUnlock k items Ranger BuyResult", 0, "name=Ranger&index=0&kudos=500&diamonds=0"},
        {"diamonds on a quarter sale", "customize slotUnlock d items Ranger BuyResult", 2500,
         "name=Ranger&index=0&kudos=0&diamonds=35"},
    };
    for (const Case& c : cases) {
        // Prices, console lines and balances are set afresh, so the diamond case does not depend
        // on what the kudos case spent.
        walletFeedReset();
        console_.Clear();
        FedStoreItem ranger;
        ranger.kudos     = 500;
        ranger.diamonds  = 50;
        ranger.cash      = 499;
        ranger.saleValue = c.sale;
        feedStoreItem("Ranger", ranger);
        setWalletBalances(2500, 500, 0, false);
        const size_t before = Requests("/purchase").size();
        CConsoleArgs args(c.line);
        customizeSlotPurchase(args);
        // The response symbol holds a name, not a result: right after the call it is the line's
        // last word, and the symbol of that name reads 1 once the success line has run.
        EXPECT_EQ(sym(kWalletResponseSymbol), "BuyResult") << c.name;
        ASSERT_TRUE(online_kit::pumpNetUntil([this] { return RanFromBackend("menuCmd UnlockSuccessfull Ranger"); }))
            << c.name;
        EXPECT_EQ(sym("BuyResult"), "1") << c.name;
        const std::vector<std::string> forms = Requests("/purchase");
        ASSERT_EQ(forms.size(), before + 1) << c.name;
        EXPECT_EQ(forms.back(), c.form) << c.name;
        EXPECT_TRUE(isItemUnlockedByName("Ranger")) << c.name;
    }
}

}  // namespace
