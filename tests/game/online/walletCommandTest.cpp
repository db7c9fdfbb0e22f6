// The "wallet" command over the recording console: the balances and the
// lists the backend's lines fill, the price refresh, the purchases with
// kudos, diamonds and cash, the payment providers' answers, the end of a
// cash purchase, the quests, the result lines that carry a backend name,
// and which wallet lines the backend may send at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/walletCommand.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/testGameApp.h"
#include "tests/support/walletFeed.h"

namespace {

using online_kit::CRecordingBrowser;
using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// A symbol that was never set reads as "<missing>", so a table can tell "nothing written" from an
// empty value, and a null pointer never reaches std::string.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// A game object that counts the store services the wallet runs.
class CStoreApp : public CTestGameApp {
public:
    // These counters start at 0 with the fixture and SetUp does not touch them. A table loop that
    // expects a count for each case has to zero it itself, as the unlock list test does with
    // walletUpdates.
    int  walletUpdates  = 0;
    int  pricesReceived = 0;
    int  pricesCleared  = 0;
    int  collections    = 0;
    void OnWalletUpdated() override { ++walletUpdates; }
    void OnPricesReceived() override { ++pricesReceived; }
    void ClearPricesReceived() override { ++pricesCleared; }
    void CollectionScrollUpdate() override { ++collections; }
};

// The fixture's state is of two kinds. The symbols, console queue, backend forms and wallet feed
// are global and are put back by SetUp, while app_ and console_ are members that live for the
// whole test. Table tests call SetUp once more for each case, which gives a fresh global state
// without a TearDown between.
class WalletCommand : public testing::Test {
protected:
    // Has to stand being called repeatedly within one test. The resets come before the two symbols
    // are set, because symTableReset would otherwise wipe them.
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        consoleCancelAll();
        clearConsoleReports();
        backendResetForTest();
        backendEndpointsResetForTest();
        walletFeedReset();
        walletCommandResetForTest();
        // This value ends up as "currency=USD" in the purchase data forms that the cash tests
        // compare whole.
        symSet("P_Currency", "USD");
        // The response symbol holds the name of another symbol, and the result code is written to
        // that one. This is why the tests read sym("BuyResult") and not the response symbol
        // itself.
        symSet(kWalletResponseSymbol, "BuyResult");
    }
    void TearDown() override {
        consoleCancelAll();
        backendResetForTest();
        backendEndpointsResetForTest();
        walletFeedReset();
        walletCommandResetForTest();
        // SetUp does not put the store address back, so a test that sets one relies on this line
        // to keep it from the tests after it.
        setStoreSiteAddress(nullptr);
        symTableReset();
    }

    // Runs a line with the player's rights unless told otherwise. The origin matters: the last
    // test runs some of the same lines with ConsoleOrigin::backend and expects them refused.
    static void Run(const std::string& line, ConsoleOrigin origin = ConsoleOrigin::local) {
        consoleExecute(line.c_str(), nullptr, origin);
    }
    // Keeps only the text of each queued line, in queue order. Tests that care about the delay,
    // the origin or the expanded flag read CRecordingConsole::Queued() directly.
    static std::vector<std::string> QueuedTexts() {
        std::vector<std::string> lines;
        for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
        return lines;
    }
    // Compares the whole line, letter case included, so "menuCmd UnlockFailed x" does not count as
    // "menucmd UnlockFailed x".
    static bool IsQueued(const std::string& line) {
        const std::vector<std::string> lines = QueuedTexts();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The store: two items, one bundle, one diamond package, one boost.
    static void FeedStore() {
        // The order of feeding fixes the indexes the forms carry: Ranger is item 0 and Gold Paint
        // item 1. The bundle, the diamond package and the boost are each alone in their list, so
        // index 0 is valid there and 1 is already out of range.
        FedStoreItem ranger;
        ranger.kudos = 500;
        ranger.diamonds = 50;
        ranger.cash = 499;
        feedStoreItem("Ranger", ranger);
        FedStoreItem paint;
        paint.kudos = 4000;
        paint.diamonds = 400;
        paint.cash = 1999;
        feedStoreItem("Gold Paint", paint);
        feedBundles({{"Starter Pack", "", "Ranger", 1499, 0}}, {});
        feedDiamondPackages({{100, 499}});
        // The boost goes in as JSON through the program's own reader. Its pricediamonds of 30
        // comes back later as "diamonds=30" in the purchaseBoost form.
        const std::string boosts = R"([{"boosttype":"kudos","pricediamonds":30,"expirationmatches":5,"expirationdays":1}])";
        readBoostOffers(boosts.data(), boosts.size());
    }

    CStoreApp         app_;
    CRecordingConsole console_;
};

// ---------------------------------------------------------------------------
// Balances and lists

TEST_F(WalletCommand, CurrencyLinesSetTheBalancesAndTheFirstAlsoTheDisplay) {
    // The three balances are strings because they are read back as symbols, and "<missing>" stands
    // for a symbol the lines must leave unset. The two flags are read from the VIP state.
    struct Case {
        const char*              name;
        std::vector<std::string> lines;
        const char*              kudos;
        const char*              diamonds;
        const char*              kudosShown;
        const char*              locked;
        bool                     silver;
        bool                     gold;
    };
    // The numbers after "currency" are kudos, diamonds, then optionally the VIP value and the
    // locked diamonds. "100 5 2 40" therefore gives gold without silver and 40 locked, and a VIP
    // value of 0 clears both flags. After "7 7" then "100 5" the balance is 100 but the display
    // still says 7, until notifyLogout lets the next answer set it again.
    const Case cases[] = {
        {"first answer, no VIP value: the flags stay", {"wallet currency 100 5"}, "100", "5", "100", "0", true, false},
        {"gold VIP and 40 locked", {"wallet currency 100 5 2 40"}, "100", "5", "100", "40", false, true},
        {"a later answer leaves the display",
         {"wallet currency 7 7", "wallet currency 100 5"}, "100", "5", "7", "0", true, false},
        {"after a log-out notice the display follows again",
         {"wallet currency 7 7", "wallet notifyLogout", "wallet currency 100 5 0"}, "100", "5", "100", "0", false,
         false},
        {"too few tokens change nothing", {"wallet currency 100"}, "<missing>", "<missing>", "<missing>", "<missing>",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Each case begins as silver, so a line without a VIP value shows that it left the flags
        // alone: silver has to be still true at the end.
        feedVip(true, false);
        for (const std::string& line : c.lines) Run(line);
        EXPECT_EQ(sym("P_Kudos"), c.kudos);
        EXPECT_EQ(sym("P_Diamonds"), c.diamonds);
        EXPECT_EQ(sym("P_KudosDisp"), c.kudosShown);
        EXPECT_EQ(sym("P_LockedDiamonds"), c.locked);
        EXPECT_EQ(isSilverVip(), c.silver);
        EXPECT_EQ(isGoldVip(), c.gold);
    }
}

TEST_F(WalletCommand, ListLinesReadOnlyCompletePairsAndGroups) {
    const uint32_t rangerKey = itemNameHash("Ranger");
    Run("wallet inv 5 2");
    // Counts for a known key add up: 2 from the line before and 2 from this one make the 4 checked
    // below. The trailing 9 must neither create an entry nor spoil the pair ahead of it.
    Run("wallet inv 5 2 9");   // the lone 9 is no pair
    ASSERT_EQ(storeState().inventory.size(), 1u);
    EXPECT_EQ(storeState().inventory[0].key, 5u);
    EXPECT_EQ(storeState().inventory[0].count, 4);
    // Pushed counts add up without wrapping round.
    Run("wallet inv 5 2147483647 5 2147483647");
    // The sum would be 4 + 2147483647 + 2147483647, far beyond an int32_t, so the count has to
    // stop at INT32_MAX. The next line checks the same stop at the lower end with a new key, which
    // lands at index 1.
    EXPECT_EQ(storeState().inventory[0].count, INT32_MAX);
    Run("wallet inv 6 -2147483648 6 -2147483648");
    EXPECT_EQ(storeState().inventory[1].count, INT32_MIN);
    storeState().inventory.resize(1);

    // 4294967297 is 2^32 + 1, so its low 32 bits are 1, the first key expected below.
    Run("wallet unlockItems 4294967297 " + std::to_string(rangerKey));   // a key is the low 32 bits
    EXPECT_EQ(storeState().unlockedItems, (std::vector<uint32_t>{1u, rangerKey}));

    // A group is a name, a time and two values. Daily has all four tokens, while Weekly has only
    // three and must leave no half-filled entry. The time 1700000000000 does not fit in 32 bits,
    // so the check on it also shows that it is not cut.
    Run("wallet questRecurring Daily 1700000000000 1 2 Weekly 5 6");   // the second group is cut short
    ASSERT_EQ(storeState().recurringQuests.size(), 1u);
    // The line says "Daily" and the hash is taken from "daily": quest names match without regard
    // to letter case.
    EXPECT_EQ(storeState().recurringQuests[0].hash, nameHashNoCase("daily"));
    EXPECT_EQ(storeState().recurringQuests[0].time, 1700000000000);
    EXPECT_EQ(storeState().recurringQuests[0].value2, 2);

    // The quotes make the name with its space one token. Without them "Pack" would stand where the
    // time belongs.
    Run("wallet unlockBundleR \"Starter Pack\" 1700000000000 3");
    ASSERT_EQ(storeState().rebuyUnlocks.size(), 1u);
    EXPECT_EQ(storeState().rebuyUnlocks[0].key, itemNameHash("Starter Pack"));
    EXPECT_EQ(storeState().rebuyUnlocks[0].count, 3);
}

// The backend sends its lists again after a purchase and at every log-in:
// a report repeated, or a key repeated within one line, is held once, with
// its first values.
TEST_F(WalletCommand, RepeatedReportsHoldEachKeyOnce) {
    const struct {
        const char* name;
        const char* line;
        // A plain function pointer is enough because the lambdas capture nothing. Each one asks
        // storeState() anew, so it sees the state after the SetUp of its own case.
        size_t (*held)();
    } cases[] = {
        {"unlocked items", "wallet unlockItems 7 8 7", [] { return storeState().unlockedItems.size(); }},
        {"unlocked bundles", "wallet unlockBundle Starter Starter Gold",
         [] { return storeState().unlockedBundles.size(); }},
        {"rebuy unlocks", "wallet unlockBundleR Starter 5 1", [] { return storeState().rebuyUnlocks.size(); }},
        {"item extras", "wallet invMD Ranger /xp 7", [] { return storeState().inventoryExtras.size(); }},
        {"completed quests", "wallet questCompleted Win WIN Build",
         [] { return storeState().completedQuests.size(); }},
        {"redeemed quests", "wallet questRedeemed Win win", [] { return storeState().redeemedQuests.size(); }},
        {"recurring quests", "wallet questRecurring Daily 5 1 2 daily 9 1 2",
         [] { return storeState().recurringQuests.size(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Run(c.line);
        // The size after one run is the yardstick for the repeats, so this loop alone would not
        // notice a key held twice from within a single line. The checks after the loop cover that
        // with exact contents.
        const size_t once = c.held();
        EXPECT_GT(once, 0u);
        for (int repeat = 0; repeat < 3; ++repeat) Run(c.line);
        EXPECT_EQ(c.held(), once);
    }
    SetUp();
    Run("wallet unlockItems 7 8 7 9");
    // The second 7 is dropped and the order of first appearance is kept: 7 8 7 9 becomes 7, 8, 9.
    EXPECT_EQ(storeState().unlockedItems, (std::vector<uint32_t>{7u, 8u, 9u}));
    Run("wallet questRecurring Daily 5 1 2");
    Run("wallet questRecurring Daily 9 1 2");
    ASSERT_EQ(storeState().recurringQuests.size(), 1u);
    EXPECT_EQ(storeState().recurringQuests[0].time, 5) << "the first report stays, the one lookups read";
}

TEST_F(WalletCommand, ItemExtrasReadTheirSwitchesAndReportTheRest) {
    struct Case {
        const char* name;
        const char* line;
        int         xp;
        int         extras;
        bool        reported;
    };
    // A bad token costs only itself: after "bogus" the "/extras 2" behind it is still read. A
    // switch at the end of the line without a value leaves its field at 0 and is reported, whereas
    // the bare name is a valid line. In all four cases the entry for Ranger exists.
    const Case cases[] = {
        {"both switches", "wallet invMD Ranger /xp 7 /extras 3", 7, 3, false},
        {"a switch without its value", "wallet invMD Ranger /xp", 0, 0, true},
        {"another token", "wallet invMD Ranger bogus /extras 2", 0, 2, true},
        {"the name alone", "wallet invMD Ranger", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Run(c.line);
        ASSERT_EQ(storeState().inventoryExtras.size(), 1u);
        EXPECT_EQ(storeState().inventoryExtras[0].key, itemNameHash("Ranger"));
        EXPECT_EQ(storeState().inventoryExtras[0].xp, c.xp);
        EXPECT_EQ(storeState().inventoryExtras[0].extras, c.extras);
        // Compares two truths, so a report that should not be there fails the case as much as one
        // that is absent. SetUp clears the reports, which keeps an earlier case's error out of
        // this check.
        EXPECT_EQ(lastConsoleReport().find("invMD error") != std::string::npos, c.reported) << lastConsoleReport();
    }
}

TEST_F(WalletCommand, AnUnknownSubCommandIsReported) {
    // A mistyped sub-command must leave a trace in the console; only part of the text is compared,
    // so the wording around it may change.
    Run("wallet frobnicate");
    EXPECT_NE(lastConsoleReport().find("wallet command unknown arg 1"), std::string::npos) << lastConsoleReport();
}

// ---------------------------------------------------------------------------
// Prices

TEST_F(WalletCommand, ThePriceAnswerIsReadHashedAndRunsThePendingCommand) {
    Run("wallet updatePrices StoreRefresh");
    // No prices have been read yet, so the hash goes out empty. That is not the same as "", which
    // backendLastFormForTest gives when no form was sent.
    EXPECT_EQ(backendLastFormForTest("prices"), "hash=");
    FedStoreItem ranger;
    ranger.kudos = 500;
    const std::string answer = "{\"Items\":[" + walletfeed::itemJson("Ranger", ranger) + "]}";
    ASSERT_TRUE(backendAnswerForTest("prices", answer));
    EXPECT_EQ(getStoreItemInfo("Ranger").priceKudos, 500);
    // The hash is the MD5 of the answer's raw bytes in lower-case hex, so it has to be worked out
    // from the very string that was given as the answer, not from the parsed items.
    uint8_t digest[kMd5Size];
    md5Bytes(answer.data(), answer.size(), digest);
    // Sixteen bytes make 32 digits and a terminator. Each snprintf may write 3 characters, two
    // digits and a null, and the next pair overwrites that null, so only the one at hex[32]
    // remains.
    char hex[33];
    for (size_t i = 0; i < kMd5Size; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(storeState().priceHash, hex);
    EXPECT_EQ(app_.pricesReceived, 1);
    EXPECT_TRUE(IsQueued("menucmd StoreRefresh"));

    // Nothing changed: an empty answer keeps the store and still runs the command.
    consoleCancelAll();
    Run("wallet updatePrices StoreRefresh");
    EXPECT_EQ(backendLastFormForTest("prices"), std::string("hash=") + hex);
    ASSERT_TRUE(backendAnswerForTest("prices", ""));
    // Still 1 from the first answer: an empty body means the prices stand, so the game object is
    // not told again, though the pending menu command must run all the same or the menu would go
    // on waiting.
    EXPECT_EQ(app_.pricesReceived, 1);
    EXPECT_EQ(getStoreItemInfo("Ranger").priceKudos, 500);
    EXPECT_TRUE(IsQueued("menucmd StoreRefresh"));

    Run("wallet resetLocalPrices");
    EXPECT_STREQ(storeState().priceHash, "");
    EXPECT_EQ(app_.pricesCleared, 1);
}

TEST_F(WalletCommand, EverySixteenthRefreshAsksForPricesAndRunsTheCommandAfterTheAnswer) {
    for (int i = 1; i <= 15; ++i) {
        // Emptying the queue each round matters, since the line left by the round before would
        // satisfy the check for this one.
        consoleCancelAll();
        Run("wallet updatePricesN StoreRefresh");
        EXPECT_TRUE(IsQueued("menucmd StoreRefresh")) << i;
    }
    EXPECT_EQ(backendLastFormForTest("prices"), "");
    consoleCancelAll();
    console_.Clear();
    // The sixteenth call behaves differently: the menu command is held back, a wait is shown and
    // the price request goes out. The command is queued once the answer has arrived, and the
    // counter is back at 0, so the count of sixteen starts over.
    Run("wallet updatePricesN StoreRefresh");
    EXPECT_FALSE(IsQueued("menucmd StoreRefresh"));
    EXPECT_TRUE(console_.RanLine("timer setAsyncWait 3"));
    EXPECT_EQ(backendLastFormForTest("prices"), "hash=");
    ASSERT_TRUE(backendAnswerForTest("prices", ""));
    EXPECT_TRUE(IsQueued("menucmd StoreRefresh"));
    EXPECT_EQ(storeState().pricesRequestCounter, 0);
}

// ---------------------------------------------------------------------------
// Buying

TEST_F(WalletCommand, ItemPurchasesCheckThePriceShownAndTheBalance) {
    // "shown" is the price the player saw in the menu and is checked against the catalogue.
    // "toPay" is used by the diamond cases alone and is the amount charged, which may be lower
    // than the price shown.
    struct Case {
        const char* name;
        int         kudos;
        int         diamonds;
        const char* item;
        const char* method;   // "kudos", "diamonds", "cash"
        int         shown;
        int         toPay;
        const char* result;   // the result symbol; "<missing>": nothing reported
        const char* form;     // the "purchase" form; "" none
    };
    // Two refusals are kept apart: "0" for an unknown item or a price that no longer matches, "2"
    // for a balance that is too small. With Ranger at 50 diamonds, shown 50 and to pay 45, a
    // balance of 45 is enough and 44 is not; shown 40 is refused with "0" although 500 diamonds
    // are there. A diamond balance of -1 blocks even a kudos purchase that 600 kudos would cover.
    const Case cases[] = {
        {"kudos, affordable", 600, 0, "Ranger", "kudos", 500, 0, "<missing>",
         "name=Ranger&index=0&kudos=500&diamonds=0"},
        {"kudos, a changed price refused even when affordable", 9000, 0, "Ranger", "kudos", 450, 0, "0", ""},
        {"kudos, beyond the balance", 499, 0, "Ranger", "kudos", 500, 0, "2", ""},
        {"kudos, a negative diamond balance", 600, -1, "Ranger", "kudos", 500, 0, "2", ""},
        {"not in the catalogue", 9000, 9000, "Nothing", "kudos", 0, 0, "0", ""},
        {"diamonds after a sale", 0, 45, "Ranger", "diamonds", 50, 45, "<missing>",
         "name=Ranger&index=0&kudos=0&diamonds=45"},
        {"diamonds, too few", 0, 44, "Ranger", "diamonds", 50, 45, "2", ""},
        {"diamonds, a changed price", 0, 500, "Ranger", "diamonds", 40, 40, "0", ""},
        {"cash, a changed price", 0, 0, "Gold Paint", "cash", 1499, 0, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FeedStore();
        setWalletBalances(c.kudos, c.diamonds, 0, false);
        const std::string method = c.method;
        if (method == "kudos")
            purchaseItemWithKudos(c.item, c.shown);
        else if (method == "diamonds")
            purchaseItemWithDiamonds(c.item, c.shown, c.toPay);
        else
            purchaseItemWithCash(c.item, c.shown);
        EXPECT_EQ(sym("BuyResult"), c.result);
        EXPECT_EQ(backendLastFormForTest("purchase"), c.form);
        // No case may reach the payment provider: the only cash case is refused for its price
        // before any data is asked for.
        EXPECT_EQ(backendLastFormForTest("getPurchaseData"), "");
        if (std::string(c.result) != "<missing>") {
            std::string line = "menuCmd UnlockFailed ";
            // The item is appended as one console token, so that a name with a space, such as Gold
            // Paint, is expected in the same quoted form the program writes.
            consoleAppendToken(line, c.item, std::strlen(c.item));
            EXPECT_TRUE(IsQueued(line)) << line;
        }
    }
}

TEST_F(WalletCommand, CashPurchasesAskForPurchaseDataAndOutOfRangeIndexesSendNothing) {
    FeedStore();
    symSet("P_Pay", "paypal");
    purchaseItemWithCash("Gold Paint", 1999);
    // The name is percent-encoded, "Gold Paint" as "Gold%20Paint", and the provider is taken from
    // P_Pay, which the test set just before.
    EXPECT_EQ(backendLastFormForTest("getPurchaseData"),
              "type=item&index=1&name=Gold%20Paint&provider=paypal&currency=USD");
    EXPECT_EQ(storeState().purchaseState, 1);
    EXPECT_EQ(storeState().pendingPurchaseKey, itemNameHash("Gold Paint"));

    struct Case {
        const char* line;
        const char* endpoint;
        const char* form;   // "" nothing sent
        int         state;
    };
    // The last column is the purchase state after the line, and each case starts from 1. Buying
    // diamonds puts it to 0, since no item is to be unlocked at the end. An index outside the
    // list, -1 included, sends nothing and leaves the state as it was. A boost is paid with
    // diamonds, so it goes to its own endpoint and needs no purchase data.
    const Case cases[] = {
        {"wallet buyDiamonds 0", "getPurchaseData", "type=diamonds&index=0&name=NULL&provider=paypal&currency=USD", 0},
        {"wallet buyDiamonds 1", "getPurchaseData", "", 1},
        {"wallet buyDiamonds -1", "getPurchaseData", "", 1},
        {"wallet purchaseBundle 0", "getPurchaseData",
         "type=bundle&index=0&name=Starter%20Pack&provider=paypal&currency=USD", 1},
        {"wallet purchaseBundle 1", "getPurchaseData", "", 1},
        {"wallet purchaseBoost 0", "purchaseBoost", "index=0&diamonds=30", 1},
        {"wallet purchaseBoost 1", "purchaseBoost", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this reset the form of the case before would still be the last one, and a line
        // that sends nothing would seem to have sent it.
        backendEndpointsResetForTest();
        storeState().purchaseState = 1;
        Run(c.line);
        EXPECT_EQ(backendLastFormForTest(c.endpoint), c.form);
        EXPECT_EQ(storeState().purchaseState, c.state);
    }
    // The bundle with index 0 was the last purchase to set the key. The refused bundle index and
    // both boost lines after it must have left it alone.
    EXPECT_EQ(storeState().pendingPurchaseKey, itemNameHash("Starter Pack"));
}

// A bundle the player owns is not bought twice: nothing is asked for
// until a rebuy unlock offers it again.
TEST_F(WalletCommand, AnOwnedBundleIsNotBoughtAgain) {
    struct Case {
        const char* name;
        bool        rebuy;
        bool        asked;
    };
    const Case cases[] = {{"owned", false, false}, {"owned, its rebuy unlocked", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the bought bundle and the rebuy unlock of the case before; the store has to be
        // fed again afterwards because the catalogue goes with them.
        walletFeedReset();
        backendEndpointsResetForTest();
        FeedStore();
        symSet("P_Pay", "paypal");
        feedBoughtBundle("Starter Pack");
        if (c.rebuy) feedRebuyUnlock("Starter Pack");
        storeState().purchaseState = 0;
        Run("wallet purchaseBundle 0");
        EXPECT_EQ(backendLastFormForTest("getPurchaseData").empty(), !c.asked);
        // The state starts at 0, so a refused purchase must not look like one that is waiting for
        // its data.
        EXPECT_EQ(storeState().purchaseState, c.asked ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// The payment providers' answers

TEST_F(WalletCommand, PurchaseDataAnswersOpenOnlySecurePagesAndKeepTheTicketsOutOfSight) {
    // "token" tells three outcomes apart, as each case starts with "stale": a new value is a
    // payment to confirm later, an empty one means the answer was read and the old token dropped,
    // and "stale" means the answer was ignored as a whole.
    struct Case {
        const char*              name;
        std::string              body;
        std::vector<std::string> opened;
        bool                     dialog;
        const char*              token;   // the payment token kept
        std::vector<std::string> lines;   // further lines queued
    };
    // A PayPal answer that would be accepted by itself, padded with k0 to k69 to 73 members. Only
    // the number of members can be the reason it is ignored.
    const std::string many = [] {
        std::string body = R"({"provider":"paypal","url":"https://127.0.0.1/p","token":"T")";
        for (int i = 0; i < 70; ++i) body += ",\"k" + std::to_string(i) + "\":1";
        return body + "}";
    }();
    // A page opens only for an https address, and a refused PayPal answer keeps no token either.
    // Provider and member names match in any letter case but must match whole ("pay" is nothing),
    // while the error text is compared exactly. The google page is built from the store address,
    // with the "+" of the ticket sent as %2B and sandbox as 1. Kestoria without an address still
    // shows the dialog, with no page opened.
    const Case cases[] = {
        {"paypal, an escape in the address",
         R"({"provider":"paypal","url":"https://127.0.0.1:9/pay?a=1\u0026b=2","token":"EC-1"})",
         {"https://127.0.0.1:9/pay?a=1&b=2"}, true, "EC-1", {}},
        {"paypal, any case", R"({"Provider":"PayPal","URL":"https://127.0.0.1:9/pay","token":"EC-1"})",
         {"https://127.0.0.1:9/pay"}, true, "EC-1", {}},
        {"paypal over http", R"({"provider":"paypal","url":"http://127.0.0.1:9/pay","token":"EC-1"})", {}, false, "",
         {}},
        {"paypal without a token", R"({"provider":"paypal","url":"https://127.0.0.1:9/pay"})", {}, false, "", {}},
        {"google", R"({"provider":"google","jwt":"a.b+c","sandbox":true})",
         {"https://127.0.0.1:9/store.html?jwt=a.b%2Bc&sandbox=1"}, true, "", {}},
        {"google without a ticket", R"({"provider":"google","jwt":""})", {}, false, "", {}},
        {"amazon", R"({"provider":"amazon","url":"https://127.0.0.1:9/a"})", {"https://127.0.0.1:9/a"}, true, "", {}},
        {"amazon, a script address", R"({"provider":"amazon","url":"javascript:void"})", {}, false, "", {}},
        {"kestoria without an address", R"({"provider":"kestoria","url":""})", {}, true, "", {}},
        {"plimo", R"({"provider":"plimo","url":"https://127.0.0.1:9/p"})", {"https://127.0.0.1:9/p"}, true, "", {}},
        {"steam, bad currency", R"({"provider":"steam","error":"badcurrency"})", {}, false, "",
         {"clearMenu UnlockDialog.txt", "clearMenu BuyDiamondsDialog.txt", "menucmd PurchaseBadCurrency"}},
        {"steam, the error in another case", R"({"provider":"steam","error":"BadCurrency"})", {}, false, "", {}},
        {"a prefix of a provider", R"({"provider":"pay","url":"https://127.0.0.1:9/p","token":"T"})", {}, false, "",
         {}},
        {"no provider", R"({"url":"https://127.0.0.1:9/p","token":"T"})", {}, false, "", {}},
        {"too many members: ignored", many, {}, false, "stale", {}},
        {"not JSON", "<html>", {}, false, "stale", {}},
        {"empty", "", {}, false, "stale", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setStoreSiteAddress("https://127.0.0.1:9");
        // Left over from an imagined earlier purchase. If an answer from another provider did not
        // drop it, closing the dialog would confirm a PayPal payment that does not belong to it.
        storeState().paymentToken = "stale";
        CRecordingBrowser browser;
        onPurchaseDataAnswer(c.body.data(), c.body.size());
        EXPECT_EQ(browser.Opened(), c.opened);
        EXPECT_EQ(IsQueued(kPurchaseDialogLine), c.dialog);
        EXPECT_EQ(storeState().paymentToken, c.token);
        for (const std::string& line : c.lines) EXPECT_TRUE(IsQueued(line)) << line;
        if (c.lines.empty()) {
            EXPECT_FALSE(IsQueued("menucmd PurchaseBadCurrency"));
        }
    }
}

// ---------------------------------------------------------------------------
// Confirming a cash purchase

TEST_F(WalletCommand, ClosingTheDialogConfirmsAPayPalPaymentThenAsksForTheWallet) {
    FeedStore();
    storeState().purchaseState = 1;
    storeState().pendingPurchaseKey = itemNameHash("Gold Paint");
    // A kept token decides what the command does: with one it confirms the payment first, without
    // one it goes straight on to asking for the wallet.
    storeState().paymentToken = "EC-77";
    Run("wallet diamondPurchaseSuccess");
    EXPECT_TRUE(console_.RanLine("timer setAsyncWait 1"));
    EXPECT_EQ(backendLastFormForTest("paypalClientPurchase"), "token=EC-77");
    // The token is gone as soon as it is sent, so a second run of the command cannot confirm the
    // same payment again. The wallet is not asked for yet, since the payment is still unconfirmed.
    EXPECT_EQ(storeState().paymentToken, "");
    EXPECT_EQ(backendLastFormForTest("getWallet"), "");

    ASSERT_TRUE(backendAnswerForTest("paypalClientPurchase", ""));
    // The answer queues the very command that sent the request. The recording console only holds
    // the line, so the test runs it by hand below, this time without a token.
    EXPECT_TRUE(IsQueued("wallet diamondPurchaseSuccess"));
    consoleCancelAll();
    Run("wallet diamondPurchaseSuccess");
    EXPECT_EQ(backendLastFormForTest("getWallet"), "inventory=1");
    EXPECT_TRUE(IsQueued("clearMenu BuyDiamondsDialog.txt"));
    // State 2 means paid and waiting for the unlock list; the next test starts from there.
    EXPECT_EQ(storeState().purchaseState, 2);
}

TEST_F(WalletCommand, TheEndOfAnUnlockListEndsThePurchaseAndRefreshesTheLoadout) {
    struct Case {
        const char* name;
        int         state;
        bool        unlocked;
        const char* line;   // "" none
        const char* unlockResult;
    };
    // Only state 2 leads to a result: the pending key is looked up among the unlocked items, and
    // if it is not there the purchase failed with "2". In states 0 and 1 the list is just an
    // ordinary report, even when it holds the item.
    const Case cases[] = {
        {"no purchase under way", 0, true, "", "<missing>"},
        {"a purchase asking for data", 1, true, "", "<missing>"},
        {"paid and unlocked", 2, true, "menucmd UnlockSuccessfull", "<missing>"},
        {"paid, not unlocked", 2, false, "menucmd UnlockFailed", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp leaves the members alone, so without this the count would grow by one with each
        // case.
        app_.walletUpdates = 0;
        storeState().purchaseState = c.state;
        storeState().pendingPurchaseKey = itemNameHash("Gold Paint");
        if (c.unlocked) Run("wallet unlockItems " + std::to_string(itemNameHash("Gold Paint")));
        Run("wallet unlockItemsDone");
        // Compares the entire queue, so a second message to the menus would fail the case as well.
        EXPECT_EQ(QueuedTexts(), c.line[0] != '\0' ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        EXPECT_EQ(sym("_UnlockResult"), c.unlockResult);
        // Whatever the state was, the end of the list clears both the state and the key, so a
        // later list cannot report this purchase a second time.
        EXPECT_EQ(storeState().purchaseState, 0);
        EXPECT_EQ(storeState().pendingPurchaseKey, 0u);
        EXPECT_EQ(app_.walletUpdates, 1);
    }
}

// ---------------------------------------------------------------------------
// Quests

TEST_F(WalletCommand, OnlyACompletedQuestIsRedeemed) {
    struct Case {
        const char* name;
        const char* lines;
        bool        sent;
    };
    // "lines" may hold several console lines parted by semicolons. The last case redeems the quest
    // as "winthree" to show that letter case does not make it another quest.
    const Case cases[] = {
        {"open", "", false},
        {"completed", "wallet questCompleted WinThree", true},
        {"redeemed", "wallet questCompleted WinThree;wallet questRedeemed winthree", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string lines = c.lines;
        // Splits at the semicolons. For the last case the first line ends at 30 and the next
        // starts at 31; there find gives npos, min turns that into the size, and from then lies
        // past the end. An empty string runs nothing.
        for (size_t from = 0; from < lines.size();) {
            const size_t end = std::min(lines.find(';', from), lines.size());
            Run(lines.substr(from, end - from));
            from = end + 1;
        }
        Run("wallet redeemQuest WinThree");
        EXPECT_EQ(backendLastFormForTest("redeemQuest"), c.sent ? "quest=WinThree" : "");
        // A quest that is not sent has to be answered locally, or the menu would hear nothing
        // about its request.
        EXPECT_EQ(IsQueued("wallet questRedeemFail"), !c.sent);
    }
}

// ---------------------------------------------------------------------------
// Backend names and the backend's list

TEST_F(WalletCommand, ABackendNameReachesTheResultLineAsOneLiteralToken) {
    // The symbol exists and has a value, so a name "$OstrelLogin x" that was expanded once more on
    // its way would arrive as that value and not as the text itself.
    symSet("OstrelLogin", "secret-ticket");
    struct Case {
        const char* line;
        const char* command;
        float       delay;
        const char* result;
    };
    // A result of "none" is the value set before the line ran: the last two lines pass the name on
    // without reporting a purchase. Only referredby is queued with a delay.
    const Case cases[] = {
        {"wallet purchaseSuccess \"$OstrelLogin x\"", "menuCmd UnlockSuccessfull", 0.0f, "1"},
        {"wallet purchaseFail \"$OstrelLogin x\"", "menuCmd UnlockFailed", 0.0f, "2"},
        {"wallet purchaseDropOfferSuccess \"$OstrelLogin x\"", "menuCmd UnlockDropOfferSuccessfull", 0.0f, "1"},
        {"wallet purchaseDropOfferFail \"$OstrelLogin x\"", "menuCmd UnlockDropOfferFailed", 0.0f, "2"},
        {"wallet referredby \"$OstrelLogin x\"", "varnMenus initReferredBy", 1.0f, "none"},
        {"wallet callback \"$OstrelLogin x\"", "menucmd", 0.0f, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        consoleCancelAll();
        symSet("BuyResult", "none");
        // A backend line has had its one expansion when it runs.
        const std::string line = c.line;
        consoleExecuteExpanded(line.data(), line.size(), nullptr, ConsoleOrigin::backend);
        const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].origin, ConsoleOrigin::backend);
        // The queued line has to be marked as expanded, or the console would expand the name when
        // the line runs.
        EXPECT_TRUE(queued[0].expanded);
        EXPECT_EQ(queued[0].delay, c.delay);
        const std::string command = c.command;
        ASSERT_EQ(queued[0].line.rfind(command + " ", 0), 0u) << queued[0].line;
        // Takes off the command and the space behind it, then parses the rest as the console
        // would. One token means that the space in the name did not split it.
        CConsoleArgs args(queued[0].line.substr(command.size() + 1));
        ASSERT_EQ(args.tokenCount, 1) << queued[0].line;
        EXPECT_STREQ(args.Arg(0), "$OstrelLogin x");
        EXPECT_EQ(sym("BuyResult"), c.result);
    }

    // A name with a double quote, from the program's own call: the quote goes.
    consoleCancelAll();
    // A double quote inside the name would end the quoted token early and let the rest of the name
    // be read as further arguments.
    reportUnlockSuccess("$OstrelLogin x\"y");
    const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].origin, ConsoleOrigin::local);
    EXPECT_TRUE(queued[0].expanded);
    CConsoleArgs args(queued[0].line);
    // The three tokens are the command, its sub-command and the name, here parsed from the whole
    // line.
    ASSERT_EQ(args.tokenCount, 3) << queued[0].line;
    EXPECT_STREQ(args.Arg(2), "$OstrelLogin xy");

    // A long name is cut so that the line keeps to what the menus take.
    consoleCancelAll();
    // With 300 letters the name alone is longer than the limit, so it has to be shortened before
    // the line is queued.
    reportUnlockFailure(std::string(300, 'n').c_str(), 2);
    ASSERT_EQ(CRecordingConsole::Queued().size(), 1u);
    EXPECT_LE(CRecordingConsole::Queued()[0].line.size(), 127u);
}

TEST_F(WalletCommand, TheBackendCanReportButNeverSpendOrConfirm) {
    FeedStore();
    // Gives diamondPurchaseSuccess something to send: had the refused line run, the token would be
    // empty at the end, as in the dialog test.
    storeState().paymentToken = "EC-9";
    symSet("QN", "n");
    for (const char* line :
         {"wallet buyDiamonds 0", "wallet purchaseBundle 0", "wallet purchaseBoost 0", "wallet factionCreate QN QN QN",
          "wallet purchaseFactionTag ABC", "wallet takeReferralFactionTag", "wallet redeemQuest q",
          "wallet redeemReferralQuest q", "wallet useItem x", "wallet openCrate x", "wallet doRequestInventory",
          "wallet updatePrices x", "wallet updatePricesN x 1", "wallet diamondPurchaseSuccess",
          "varnMenus editFactionTag", "menucmd PurchaseBadCurrency"}) {
        SCOPED_TRACE(line);
        // The report checked below must come from this line and not from the refusal before it.
        clearConsoleReports();
        EXPECT_FALSE(consoleExecute(line, nullptr, ConsoleOrigin::backend));
        EXPECT_EQ(lastConsoleReport().rfind("console: refused", 0), 0u) << lastConsoleReport();
    }
    // The refusals must come before any work is done: not one request may have reached the backend
    // over all the lines.
    EXPECT_EQ(backendDiscardLog().requests.size(), 0u);
    EXPECT_EQ(storeState().paymentToken, "EC-9");
    // The right is given by sub-command and not by command: menucmd and varnMenus appear in both
    // lists, refused with PurchaseBadCurrency and editFactionTag, accepted with UnlockSuccessfull
    // and initReferredBy.
    for (const char* line : {"wallet currency 1 2", "wallet purchaseSuccess x", "menucmd UnlockSuccessfull x",
                             "varnMenus initReferredBy x", "wallet unlockItemsDone"})
        EXPECT_TRUE(consoleExecute(line, nullptr, ConsoleOrigin::backend)) << line;
}

}  // namespace
