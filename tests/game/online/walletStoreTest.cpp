// The wallet and the store: keys, currency, discounts, balances and boosts;
// the unlock, catalogue, bundle and quest lookups; the backend's store
// answers, lifetime stats and match rewards as fed to the readers; and the
// match report.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/matchResults.h"
#include "game/online/backendEndpoints.h"
#include "tests/support/walletFeed.h"

namespace {

// A missing symbol comes back as a visible marker, because building a std::string from a null
// pointer is undefined. A failed comparison then prints "<missing>" instead of crashing the run.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// Pointer and length go to the reader together, so an answer may hold control bytes or stop in
// mid-text. The text belongs to the caller and is gone once the test's temporary is destroyed.
void feedAnswer(const std::string& answer) {
    readStoreAnswer(answer.data(), answer.size());
}

// An item object with every required member; `more` is appended inside.
std::string itemObject(const std::string& name, const std::string& more = "") {
    // The name and `more` are pasted in unescaped, so `more` must start with its own comma. It
    // lands after the built-in members, which lets a row repeat a member and have its copy come
    // later. The four cash prices differ (30 to 33) so that a mixed-up column shows.
    return "{\"name\":\"" + name +
           "\",\"pricekudos\":10,\"priceDiamonds\":20,\"priceCash\":30,\"priceCashGBP\":31,"
           "\"priceCashEUR\":32,\"priceCashRUB\":33,\"trial\":false,\"enabled\":true" + more + "}";
}

// Replaces the first match only, on a by-value copy. `from` must occur in the text: otherwise
// find() gives npos and replace() throws std::out_of_range, so a row that no longer matches
// itemObject fails loudly instead of testing the unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Fields other than these two keep the defaults of FedStoreItem, so a row built with 0 kudos
// counts as free.
FedStoreItem priced(int kudos, bool enabled) {
    FedStoreItem item;
    item.kudos   = kudos;
    item.enabled = enabled;
    return item;
}

// The pointer refers to an element of the catalogue itself. Feeding another answer can replace
// that element, so fetch it again after each feed.
const StoreItem* firstItem() {
    return storeState().catalogue.empty() ? nullptr : &storeState().catalogue.front();
}

// The tests work on program-wide state: the symbol table, the store state, the results log and the
// recorded backend forms. The fixture resets these around every test, so no test may count on what
// another one left behind.
class WalletStore : public testing::Test {
protected:
    // The results log is reset here and not in TearDown, so it is this call that lets the match
    // reward test expect exactly one snapshot.
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        walletFeedReset();
        matchResultsResetForTest();
        backendEndpointsResetForTest();
    }
    // Clears symbols, wallet and endpoints again, so that later suites in the same program do not
    // inherit a currency, an access level or a catalogue.
    void TearDown() override {
        symTableReset();
        walletFeedReset();
        backendEndpointsResetForTest();
    }
};

// ---------------------------------------------------------------------------
// Keys, currency, discount, balances, boosts

TEST_F(WalletStore, ItemKeysAreTheLastWordOfTheNamesSha1) {
    // SHA-1 of "abc" ends in the bytes 9c d0 d8 9d and that of the empty text in af d8 07 09. The
    // key is thus the last 32 bits of the digest with the first byte highest.
    EXPECT_EQ(itemNameHash("abc"), 0x9CD0D89Du);
    EXPECT_EQ(itemNameHash(""), 0xAFD80709u);
    EXPECT_EQ(itemNameHash("abcdef", 3), 0x9CD0D89Du) << "only the given length counts";
    EXPECT_NE(itemNameHash("Abc"), itemNameHash("abc")) << "case is kept";
}

TEST_F(WalletStore, PlayerCurrencyAndPrice) {
    struct Case {
        const char* code;   // null: no symbol
        int         index;
        int32_t     usd;
        int32_t     price;
    };
    // Rows with index 5 pay four fifths of the USD price, rounded down: 999 gives 799.2 and so
    // 799, and 1 gives 0. Index 6 and unknown codes pay the USD price itself. BRL gets 0 because
    // its column is passed as 0; it does not fall back to USD. The lower-case rows show that codes
    // fold case.
    const Case cases[] = {
        {nullptr, 0, 499, 499}, {"q7c", 5, 1, 0},   {"Q7C", 5, 999, 799}, {"Q7C", 5, 499, 399},
        {"gbp", 1, 499, 401},   {"EUR", 2, 499, 402}, {"rub", 3, 499, 403}, {"BRL", 4, 499, 0},
        {"ZP", 6, 499, 499},    {"XYZ", 0, 499, 499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code != nullptr ? c.code : "none");
        // Without this reset the row with a null code, or one added later, would still see the
        // currency of the row before it.
        symTableReset();
        if (c.code != nullptr) symSet("P_Currency", c.code);
        EXPECT_EQ(playerCurrency(), c.index);
        // The fixed arguments are the GBP, EUR, RUB and BRL columns in that order. Different
        // values tell which column was picked.
        EXPECT_EQ(priceInPlayerCurrency(c.usd, 401, 402, 403, 0), c.price) << "an unsent column is 0";
    }
}

TEST_F(WalletStore, SaleDiscount) {
    struct Case {
        const char* name;
        int32_t     diamonds, cash, sale;
        int32_t     diamondsAfter, cashAfter;
    };
    // The sale counts in ten-thousandths, so 2500 takes a quarter: 100 becomes 75 and 1000 becomes
    // 750. At 1000, cash 999 loses 99.9, cut to 99, and ends at 900, while 98 diamonds come to 88
    // or 89 and drop to 85. Diamonds stop at 5 but cash may reach 0. In the last row 2000000000
    // times 9999 is far beyond 32 bits, so the product needs a wider type.
    const Case cases[] = {
        {"no sale", 100, 999, 0, 100, 999},
        {"negative sale", 100, 999, -5, 100, 999},
        {"a quarter off", 100, 1000, 2500, 75, 750},
        {"rounded down to fives", 98, 999, 1000, 85, 900},
        {"everything off", 100, 100, 10000, 5, 0},
        {"never below 5", 7, 0, 1, 5, 0},
        {"large prices", 2000000000, 2000000000, 9999, 200000, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies are needed because applySaleDiscount changes its first two arguments in
        // place.
        int32_t diamonds = c.diamonds, cash = c.cash;
        applySaleDiscount(diamonds, cash, c.sale);
        EXPECT_EQ(diamonds, c.diamondsAfter);
        EXPECT_EQ(cash, c.cashAfter);
    }
}

TEST_F(WalletStore, BalancesPublishTheDisplayOnlyWhenAsked) {
    // The arguments are kudos, diamonds, locked diamonds and whether to publish the display
    // symbols. The second call passes false, so the plain symbols move on to 150 25 4 while the
    // Disp ones must keep the first call's values.
    setWalletBalances(100, 20, 3, true);
    setWalletBalances(150, 25, 4, false);
    EXPECT_EQ(walletKudos(), 150);
    EXPECT_EQ(walletDiamonds(), 25);
    EXPECT_EQ(sym("P_Kudos") + " " + sym("P_Diamonds") + " " + sym("P_LockedDiamonds"), "150 25 4");
    EXPECT_EQ(sym("P_KudosDisp") + " " + sym("P_DiamondsDisp") + " " + sym("P_LockedDiamondsDisp"), "100 20 3");

    // Puts one entry into each list that walletClear has to empty, plus a completed quest that it
    // has to leave alone.
    feedUnlockedItem("Hat");
    feedBoughtBundle("Pack");
    feedInventory("Gem", 2);
    feedQuestState("Q", kQuestCompleted);
    walletClear();
    EXPECT_EQ(walletKudos() + walletDiamonds(), 0);
    // Clearing sets the plain symbols to 0 but does not publish the display, so P_KudosDisp still
    // reads 100 from the first call.
    EXPECT_EQ(sym("P_Kudos") + " " + sym("P_LockedDiamonds") + " " + sym("P_KudosDisp"), "0 0 100");
    EXPECT_FALSE(isItemUnlockedByName("Hat"));
    EXPECT_FALSE(isBundleUnlockedByName("Pack"));
    EXPECT_EQ(inventoryCount("Gem"), 0);
    EXPECT_EQ(questState("Q"), kQuestCompleted) << "quests have their own clearing";
    // Set by hand so that the check below can tell a real reset from a value that was 0 all along.
    // A time of 0 has a meaning of its own: the quest lookup takes it as not sent yet.
    storeState().recurringTime = 5;
    walletClearQuests();
    EXPECT_EQ(questState("Q"), kQuestOpen);
    EXPECT_EQ(storeState().recurringTime, 0);
}

TEST_F(WalletStore, Boosts) {
    // The clock is read once for the whole table. The boost code reads it again by itself, hence
    // the tolerance of 5 seconds when an expiry is derived from the time left.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    struct Case {
        const char* name;
        int32_t     wins;
        int64_t     expiry;
        int64_t     secondsLeft;
        bool        active;
        bool        expiryKept;   // else about now + secondsLeft
    };
    // The stored expiry is the earlier of the sent one and now plus the seconds left: now + 100000
    // with 3600 left becomes about now + 3600, while an expiry of 1 stays 1. A boost is active
    // while its expiry lies ahead or wins remain, so the second row is active despite its past
    // expiry. In the last row now + INT64_MAX would overflow, and the sent now + 50 has to
    // survive.
    const Case cases[] = {
        {"expiry already past", 0, 1, 3600, false, true},
        {"expiry past, wins left", 2, 1, 3600, true, true},
        {"time left is earlier", 0, now + 100000, 3600, true, false},
        {"nothing left", 0, 0, 0, false, true},
        {"huge time left", 0, now + 50, INT64_MAX, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKudosBoost(c.wins, c.expiry, c.secondsLeft);
        // The XP boost is emptied beside the kudos one, so a setter or getter that mixed up the
        // two would fail the check on isXpBoostActive.
        setXpBoost(0, 0, 0);
        EXPECT_EQ(isKudosBoostActive(), c.active);
        EXPECT_FALSE(isXpBoostActive());
        int32_t wins = -1;
        int64_t expiry = -1;
        getKudosBoost(wins, expiry);
        EXPECT_EQ(wins, c.wins);
        if (c.expiryKept)
            EXPECT_EQ(expiry, c.expiry);
        else
            EXPECT_NEAR(static_cast<double>(expiry), static_cast<double>(now + c.secondsLeft), 5.0);
    }
}

// ---------------------------------------------------------------------------
// Lookups

TEST_F(WalletStore, UnlockedAndOwnedOrBuyable) {
    // setUp is a plain function pointer, so the lambdas in the table cannot capture anything and
    // work on the shared store state.
    struct Case {
        const char* name;
        void (*setUp)();
        bool        unlocked;
        bool        ownedOrBuyable;
    };
    // An item is unlocked when it is in the unlocked list, held in a count other than 0 (-1
    // included), or free and enabled in the store. Owned or buyable adds two ways: an enabled
    // record with a price, and a rebuy unlock of a bundle with the same name.
    const Case cases[] = {
        {"nothing known", [] {}, false, false},
        {"in the unlocked list", [] { feedUnlockedItem("Hat"); }, true, true},
        {"another case", [] { feedUnlockedItem("HAT"); }, false, false},
        {"held", [] { feedInventory("Hat", 2); }, true, true},
        {"held without limit", [] { feedInventory("Hat", -1); }, true, true},
        {"held none", [] { feedInventory("Hat", 0); }, false, false},
        {"only the first inventory entry counts", [] {
             // Two entries share one key, which the feed helper is bypassed for. The lookup stops
             // at the first, whose count is 0, and the 3 behind it has no effect.
             storeState().inventory = {{itemNameHash("Hat"), 0}, {itemNameHash("Hat"), 3}};
         }, false, false},
        {"free in the store", [] { feedStoreItem("Hat", priced(0, true)); }, true, true},
        {"priced in the store", [] { feedStoreItem("Hat", priced(5, true)); }, false, true},
        {"priced but disabled", [] { feedStoreItem("Hat", priced(5, false)); }, false, false},
        {"free but disabled", [] { feedStoreItem("Hat", priced(0, false)); }, false, false},
        {"a disabled record ends the scan", [] {
             // The first record is left disabled and the second is enabled and free. If the scan
             // went on past the first, the item would come out as unlocked.
             storeState().catalogue.resize(2);
             storeState().catalogue[0].key = storeState().catalogue[1].key = itemNameHash("Hat");
             storeState().catalogue[1].enabled = true;
         }, false, false},
        {"a priced record is passed over", [] {
             // Here both records are enabled and the first costs 5. A price does not end the scan,
             // so the free second record still unlocks the item. Together with the row above this
             // fixes which records stop the search.
             storeState().catalogue.resize(2);
             storeState().catalogue[0].key = storeState().catalogue[1].key = itemNameHash("Hat");
             storeState().catalogue[0].enabled = storeState().catalogue[1].enabled = true;
             storeState().catalogue[0].priceKudos = 5;
         }, true, true},
        {"a bundle of the same name", [] { feedRebuyUnlock("Hat"); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        walletFeedReset();
        c.setUp();
        EXPECT_EQ(isItemUnlockedByName("Hat"), c.unlocked);
        EXPECT_EQ(isItemOwnedOrBuyable("Hat"), c.ownedOrBuyable);
    }
    EXPECT_FALSE(isItemUnlockedByName(nullptr));
    EXPECT_FALSE(isItemOwnedOrBuyable(nullptr));
}

TEST_F(WalletStore, FreeCountsAndBundleUnlocks) {
    FedStoreItem hat;
    hat.enabled = false;
    feedStoreItem("Hat", hat);
    EXPECT_TRUE(isFreeCatalogueItemByName("Hat")) << "a disabled free item is still free";
    EXPECT_FALSE(isItemUnlockedByName("Hat"));
    // A single cash unit is enough to make the item no longer free, even with the other prices
    // unchanged. Feeding the name again has to take the place of the earlier record, or the free
    // one would still be found.
    hat.cash = 1;
    feedStoreItem("Hat", hat);
    EXPECT_FALSE(isFreeCatalogueItemByName("Hat"));
    EXPECT_FALSE(isFreeCatalogueItemByName("Cap"));

    // The count comes back raw, with -1 standing for no limit. Code that tests for a count above 0
    // would take such an item as not held.
    feedInventory("Gem", -1);
    EXPECT_EQ(inventoryCount("Gem"), -1);
    EXPECT_EQ(inventoryCount("Cap"), 0);

    feedBoughtBundle("Pack");
    feedRebuyUnlock("Crate", true, 4);
    EXPECT_TRUE(isBundleBought("Pack"));
    EXPECT_FALSE(isBundleRebuyUnlocked("Pack"));
    EXPECT_FALSE(isBundleBought("Crate"));
    EXPECT_TRUE(isBundleRebuyUnlocked("Crate"));
    // A bought bundle counts as 1, a rebuy unlock reports the count it was fed with, and an
    // unknown name gives 0.
    EXPECT_EQ(bundleUnlockCountByName("Pack"), 1);
    EXPECT_EQ(bundleUnlockCountByName("Crate"), 4);
    EXPECT_EQ(bundleUnlockCountByName("None"), 0);

    feedItemXp("Tank", 1234);
    int32_t xp = -1;
    EXPECT_TRUE(itemXp("Tank", xp));
    EXPECT_EQ(xp, 1234);
    // A miss writes 0 into the result, unlike getStoreItemPrices and persistedStatValue, which
    // leave theirs as they were.
    EXPECT_FALSE(itemXp("Jeep", xp));
    EXPECT_EQ(xp, 0);
}

TEST_F(WalletStore, Quests) {
    // Quest records are keyed by a hash that folds case, so the lookups below can use "DAILY" and
    // "daily" for the same quest. Item names, by contrast, keep their case.
    const uint32_t q = nameHashNoCase("Daily");
    struct Case {
        const char* name;
        bool        completed, redeemed, recurring;
        int64_t     doneAt, recurringTime;
        int         days;
        int         state, recurringState;
    };
    // With one day, a quest done at 1000 is due from 1000 + 86400 - 7200 = 80200, and 80199 is
    // still too early. 24856 days are 2147558400 seconds, which is past INT32_MAX and wraps to a
    // negative period, so the quest is due at once. The last two rows sit at the ends of the
    // 64-bit range, where plain adding or subtracting would overflow.
    const Case cases[] = {
        {"open", false, false, false, 0, 0, 1, kQuestOpen, 0},
        {"completed and redeemed", true, true, false, 0, 0, 1, kQuestRedeemed, 2},
        {"recurring time not sent yet", false, false, true, 1000, 0, 1, kQuestOpen, 1},
        {"not due yet", false, false, true, 1000, 1000 + 86400 - 7201, 1, kQuestOpen, 1},
        {"due two hours early", false, false, true, 1000, 1000 + 86400 - 7200, 1, kQuestOpen, 0},
        {"a period past 32 bits wraps", false, false, true, 1000, 999, 24856, kQuestOpen, 0},
        {"a sent time at the end of the range", false, false, true, INT64_MAX, INT64_MAX, 1, kQuestOpen, 1},
        {"a sent time at the start of the range", false, false, true, INT64_MIN, 0, 1, kQuestOpen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        walletFeedReset();
        // The lists are filled directly, since a quest can be in several at once. When it is both
        // completed and redeemed, redeemed has to win.
        if (c.completed) storeState().completedQuests.push_back(q);
        if (c.redeemed) storeState().redeemedQuests.push_back(q);
        if (c.recurring) storeState().recurringQuests.push_back({q, c.doneAt, 0, 0});
        storeState().recurringTime = c.recurringTime;
        EXPECT_EQ(questState("DAILY"), c.state);
        EXPECT_EQ(recurringQuestState("daily", c.days), c.recurringState);
    }
}

TEST_F(WalletStore, BundlesAreFoundByTheirExactName) {
    // Party is fed before StarterPack, so the indices expected below follow the order of feeding:
    // 0 and 1. OldPack goes into the separate disabled list.
    FedBundle starter;
    starter.name  = "StarterPack";
    starter.price = 499;
    FedBundle party;
    party.name    = "Party";
    party.rewards = "Hat,Boots";
    FedBundle old;
    old.name      = "OldPack";
    feedBundles({party, starter}, {old});

    struct Case {
        const char* name;
        bool        active;
        int         index;
        bool        disabled;
    };
    const Case cases[] = {
        {"StarterPack", true, 1, false},
        {"Party", true, 0, false},
        {"starterpack", false, -1, false},
        {"OldPack", false, -1, true},
        {"", false, -1, false},
        {nullptr, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        BundleView view;
        // Both results start with values that no bundle has. On a miss the index must become -1,
        // while the view must keep its -7.
        view.price = -7;
        int index = 99;
        EXPECT_EQ(findActiveBundle(c.name, view, index), c.active);
        EXPECT_EQ(index, c.index);
        if (c.active)
            EXPECT_STREQ(view.name, c.name);
        else
            EXPECT_EQ(view.price, -7) << "the view stays as it was";
        BundleView disabledView;
        EXPECT_EQ(findDisabledBundle(c.name, disabledView), c.disabled);
    }
    BundleView view;
    // Takes the same index that findActiveBundle reports. An index equal to the count is already
    // out of range and gives false.
    ASSERT_TRUE(getActiveBundleView(1, view));
    EXPECT_EQ(view.price, 499);
    ASSERT_TRUE(getActiveBundleView(0, view));
    EXPECT_STREQ(view.rewards, "Hat,Boots");
    EXPECT_FALSE(getActiveBundleView(2, view));
    EXPECT_EQ(activeBundleCount(), 2);
    EXPECT_EQ(disabledBundleCount(), 1);
}

TEST_F(WalletStore, CatalogueAnswers) {
    symSet("P_Currency", "EUR");
    FedStoreItem boots;
    boots.kudos     = 10;
    boots.diamonds  = 20;
    boots.cash      = 30;
    boots.saleValue = 7;
    boots.count     = 3;
    boots.state     = 2;
    boots.trial     = true;
    // Raw members appended to the item. "2024-05" is read back as the number 202405, year times
    // 100 plus month, and the digits after open_Key become the key number 4.
    boots.more      = ",\"added\":\"2024-05\",\"uscr\":9,\"special\":\"use open_Key4\"";
    // Shoes goes in first so that Boots gets index 1. An index left at 0 by mistake would
    // otherwise pass.
    feedStoreItem("Shoes", FedStoreItem());
    feedStoreItem("Boots", boots);

    int k = -1, d = -1, c = -1, s = -1, n = -1;
    EXPECT_FALSE(getStoreItemPrices("Sandals", k, d, c, s));
    EXPECT_EQ(k, -1) << "results unchanged for an unknown item";
    EXPECT_FALSE(storeItemCount("Sandals", n));
    EXPECT_FALSE(getStoreItemPrices("boots", k, d, c, s)) << "names match exactly";
    ASSERT_TRUE(getStoreItemPrices("Boots", k, d, c, s));
    EXPECT_EQ((std::vector<int>{k, d, c, s}), (std::vector<int>{10, 20, 30, 7}));
    ASSERT_TRUE(storeItemCount("Boots", n));
    EXPECT_EQ(n, 3);
    const StoreItemInfo info = getStoreItemInfo("Boots");
    EXPECT_EQ(info.index, 1);
    EXPECT_FALSE(getStoreItemInfo("Sandals").found);
    EXPECT_TRUE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemNew("Boots"));
    EXPECT_TRUE(isStoreItemTimeLimited("Boots"));
    EXPECT_TRUE(isStoreItemOnSale("Boots"));
    EXPECT_TRUE(hasTrial("Boots"));
    EXPECT_TRUE(isStoreItemUsable("Boots"));
    EXPECT_EQ(storeItemOpenKey("Boots"), 4);
    EXPECT_EQ(storeItemAddedTime("Boots"), 202405);

    // The same item is fed again with nothing but the enabled flag changed, so each difference
    // below comes from that flag. Availability, the sale and time-limit states and the added time
    // go away; the uscr value and the trial flag remain.
    boots.enabled = false;
    feedStoreItem("Boots", boots);
    EXPECT_FALSE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemTimeLimited("Boots")) << "the states count for enabled items only";
    EXPECT_FALSE(isStoreItemOnSale("Boots"));
    EXPECT_EQ(storeItemAddedTime("Boots"), 0);
    EXPECT_EQ(storeItemUscr("Boots"), 9) << "read without the enabled test";
    EXPECT_TRUE(hasTrial("Boots"));

    int wins = -1;
    // A stat that was not sent returns false and leaves the caller's value alone, so callers have
    // to set their own default first.
    EXPECT_FALSE(persistedStatValue("MMWon", wins));
    EXPECT_EQ(wins, -1);
    feedStat("MMWon", 12);
    EXPECT_TRUE(persistedStatValue("mmwon", wins)) << "stats fold case";
    EXPECT_EQ(wins, 12);

    EXPECT_EQ(lastDropItem(), "");
    feedLastDrop("Boots");
    EXPECT_EQ(lastDropItem(), "Boots");
    walletFeedReset();
    EXPECT_EQ(lastDropItem(), "");
    EXPECT_FALSE(isStoreItemAvailable("Boots"));
}

TEST_F(WalletStore, TopPopularItems) {
    // The number after d is the rank in the diamonds list and the number after k the rank in the
    // kudos list. Ranks run from 1 to 10, so d11 and k0 place C nowhere.
    feedAnswer("{\"Items\":[" + itemObject("A", ",\"popular\":\"d3.k7\"") + "," + itemObject("B", ",\"popular\":\"k7\"") +
               "," + itemObject("C", ",\"popular\":\"d11.k0\"") + "]}");
    std::vector<std::string> byDiamonds{"kept"}, byKudos;
    topPopularItems(byDiamonds, false);
    topPopularItems(byKudos, true);
    // Rank n goes to index n - 1, so d3 puts A at index 2. The list is filled up to ten entries
    // with empty texts, and an entry that was already there stays where no ranked item lands.
    EXPECT_EQ(byDiamonds, (std::vector<std::string>{"kept", "", "A", "", "", "", "", "", "", ""}));
    EXPECT_EQ(byKudos, (std::vector<std::string>{"", "", "", "", "", "", "B", "", "", ""})) << "the later record wins";
}

// ---------------------------------------------------------------------------
// The store answer

TEST_F(WalletStore, ItemMembers) {
    const std::string longName(60, 'n');
    struct Case {
        const char* name;
        std::string item;
        bool        kept;
        bool        tradable;
        bool        use;
        int32_t     openKey;
        int32_t     brl;
    };
    // BRL is the one cash price that may be missing, and it then reads as 0. An item counts as
    // tradable only if it says 1, as a number or a text; true does not count, and noTrade in the
    // special text overrules it. The words in the special text fold case, as "USE" shows.
    const Case cases[] = {
        {"all required", itemObject("I"), true, false, false, 0, 0},
        {"BRL price", itemObject("I", ",\"priceCashBRL\":34"), true, false, false, 0, 34},
        {"no RUB price", "{\"name\":\"I\",\"pricekudos\":1,\"priceDiamonds\":2,\"priceCash\":3,\"priceCashGBP\":4,"
                         "\"priceCashEUR\":5,\"trial\":false,\"enabled\":true}", false, false, false, 0, 0},
        {"no name", "{\"pricekudos\":1,\"priceDiamonds\":2,\"priceCash\":3,\"priceCashGBP\":4,\"priceCashEUR\":5,"
                    "\"priceCashRUB\":6,\"trial\":false,\"enabled\":true}", false, false, false, 0, 0},
        {"a flag as a text is not taken", replaced(itemObject("I"), "\"enabled\":true", "\"enabled\":\"true\""),
         false, false, false, 0, 0},
        {"a name as a number is not taken", replaced(itemObject("I"), "\"name\":\"I\"", "\"name\":7"), false, false,
         false, 0, 0},
        {"tradable text 1", itemObject("I", ",\"tradable\":\"1\""), true, true, false, 0, 0},
        {"tradable number 1", itemObject("I", ",\"tradable\":1"), true, true, false, 0, 0},
        {"tradable true", itemObject("I", ",\"tradable\":true"), true, false, false, 0, 0},
        {"use and open key", itemObject("I", ",\"tradable\":1,\"special\":\"USE open_Key12\""), true, true, true, 12,
         0},
        {"no trade", itemObject("I", ",\"tradable\":1,\"special\":\"noTrade\""), true, false, false, 0, 0},
        {"member names fold case", itemObject("I", ",\"PRICECASHbrl\":35"), true, false, false, 0, 35},
        {"the later value wins", itemObject("I", ",\"priceCashBRL\":1,\"priceCashBRL\":2"), true, false, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feedAnswer("{\"Items\":[" + c.item + "]}");
        // Must be an ASSERT: firstItem() is null for an empty catalogue and is dereferenced below.
        // Each answer replaces the list, so the count belongs to the current row alone.
        ASSERT_EQ(storeState().catalogue.size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        const StoreItem& item = *firstItem();
        EXPECT_EQ(item.noTrade, !c.tradable);
        EXPECT_EQ(item.use, c.use);
        EXPECT_EQ(item.openKey, c.openKey);
        EXPECT_EQ(item.cash[kCurrencyBrl], c.brl);
    }

    // The stored name is cut to 47 characters, but the key is hashed from all 60. Lookups go by
    // the key, so the full name still finds the item and the cut name must not be used for
    // searching.
    feedAnswer("{\"Items\":[" + itemObject(longName) + "]}");
    ASSERT_NE(firstItem(), nullptr);
    EXPECT_EQ(std::string(firstItem()->name), longName.substr(0, 47));
    EXPECT_EQ(firstItem()->key, itemNameHash(longName.c_str())) << "the key is the whole name's";
    EXPECT_TRUE(isStoreItemAvailable(longName.c_str()));
}

TEST_F(WalletStore, DiamondPackagePrices) {
    // Supplies the other required cash prices, so whether a package is kept depends on its
    // quantity and its USD price.
    const std::string rest = ",\"priceCashGBP\":1,\"priceCashEUR\":2,\"priceCashRUB\":3";
    struct Case {
        const char* name;
        std::string members;
        bool        kept;
        int32_t     usd;
    };
    // The text price is turned into cents: "4.9" is 4 and nine tenths, so 490, and "4.999" is cut
    // to 499, not rounded up. A priceCash wins over the text in either order. With no USD price
    // from either member the package is dropped, and a BRL price does not stand in for it.
    const Case cases[] = {
        {"cents", "\"price\":\"9.99\"", true, 999},
        {"one digit counts tenths", "\"price\":\"4.9\"", true, 490},
        {"a leading zero", "\"price\":\"4.05\"", true, 405},
        {"a trailing zero", "\"price\":\"4.50\"", true, 450},
        {"more digits are cut", "\"price\":\"4.999\"", true, 499},
        {"no point", "\"price\":\"4\"", true, 400},
        {"priceCash first stays", "\"priceCash\":500,\"price\":\"9.99\"", true, 500},
        {"priceCash after overwrites", "\"price\":\"9.99\",\"priceCash\":500", true, 500},
        {"price as a number is not taken", "\"price\":9", false, 0},
        {"no USD price", "\"priceCashBRL\":9", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feedAnswer("{\"Diamonds\":[{\"quantity\":100," + c.members + rest + "}]}");
        ASSERT_EQ(diamondPackageCount(), c.kept ? 1 : 0);
        if (!c.kept) continue;
        int32_t quantity = 0, price = 0;
        ASSERT_TRUE(getDiamondPackage(0, quantity, price));
        EXPECT_EQ(quantity, 100);
        EXPECT_EQ(price, c.usd);
    }
    feedAnswer("{\"Diamonds\":[{\"price\":\"1.00\"" + rest + "}]}");
    EXPECT_EQ(diamondPackageCount(), 0) << "no quantity";
    // Eleven nines before the point would be 9999999999999 cents, which does not fit 32 bits, so
    // the result stops at INT32_MAX.
    EXPECT_EQ(priceTextInCents("99999999999.99", 14), INT32_MAX) << "no overflow";
}

TEST_F(WalletStore, BoostOffersAndBundles) {
    // The third offer differs from the second by its missing days, which is what gets it dropped.
    // The kept offers stay in the order of the answer.
    feedAnswer("{\"Boosts\":[{\"boosttype\":\"XP\",\"pricediamonds\":50,\"expirationmatches\":3,\"expirationdays\":1},"
               "{\"boosttype\":\"Kudos\",\"pricediamonds\":60,\"expirationmatches\":5,\"expirationdays\":2},"
               "{\"boosttype\":\"kudos\",\"pricediamonds\":60,\"expirationmatches\":5}]}");
    ASSERT_EQ(boostOfferCount(), 2) << "an offer without its days is dropped";
    BoostOfferRecord offer;
    ASSERT_TRUE(getBoostOffer(0, offer));
    EXPECT_EQ(offer.type, kBoostExperience);
    ASSERT_TRUE(getBoostOffer(1, offer));
    EXPECT_EQ(offer.type, kBoostKudos);
    EXPECT_EQ(offer.priceDiamonds, 60);
    EXPECT_FALSE(getBoostOffer(2, offer));

    // The empty object has no name and no enabled flag, yet it is kept and goes with the disabled
    // bundles. At access level 0 that makes one active and two disabled; at level 1 all three are
    // active.
    const std::string bundles = "{\"Bundles\":[{\"name\":\"On\",\"enabled\":true,\"priceCashRUB\":7},"
                                "{\"name\":\"Off\",\"enabled\":false,\"rebuyable\":true},{}]}";
    struct Case {
        int         accessLevel;
        int         active;
        int         disabled;
    };
    for (const Case& c : {Case{0, 1, 2}, Case{1, 3, 0}}) {
        SCOPED_TRACE(c.accessLevel);
        // Set before the feed, because the bundles are sorted into the two lists while the answer
        // is read.
        symSetInt("P_AccessLevel", c.accessLevel);
        feedAnswer(bundles);
        EXPECT_EQ(activeBundleCount(), c.active);
        EXPECT_EQ(disabledBundleCount(), c.disabled);
    }
    // These checks use what the last pass left behind, the one with access level 1. That is why
    // the disabled "Off" bundle is found at index 1 of the active list.
    EXPECT_EQ(storeState().activeBundles[0].cash[kCurrencyRub], 7) << "\"priceCashRuB\" in any case";
    EXPECT_TRUE(storeState().activeBundles[1].rebuyable);
}

TEST_F(WalletStore, AnswersReplaceOnlyTheirCategories) {
    // The starting point for every row: one item, one package, no boosts and one bundle. A count
    // that differs from 1, 1, 0, 1 was changed by the second answer.
    const std::string full =
        "{\"Items\":[" + itemObject("I") + "],\"Diamonds\":[{\"quantity\":1,\"priceCash\":1,\"priceCashGBP\":1,"
        "\"priceCashEUR\":1,\"priceCashRUB\":1}],\"Boosts\":[],\"Bundles\":[{\"name\":\"B\"}]}";
    struct Case {
        const char* name;
        std::string answer;
        size_t      items, packages, boosts, bundles;
    };
    // An answer the tokenizer refuses changes nothing at all. When reading stops later, the
    // categories before that point have already taken effect: Items is emptied although the stray
    // 1:2 keeps the empty Bundles behind it from being applied. A category sent as anything but an
    // array leaves its old list in place.
    const Case cases[] = {
        {"boosts only", "{\"Boosts\":[{\"boosttype\":\"xp\",\"pricediamonds\":1,\"expirationmatches\":1,"
                        "\"expirationdays\":1}]}", 1, 1, 1, 1},
        {"an empty category empties its list", "{\"Items\":[]}", 0, 1, 0, 1},
        {"a text the tokenizer refuses", "{\"Items\":[]\x01}", 1, 1, 0, 1},
        {"scanning stops at a member that is neither", "{\"Items\":[],1:2,\"Bundles\":[]}", 0, 1, 0, 1},
        {"a category that is no array", "{\"Items\":\"x\"}", 1, 1, 0, 1},
        {"cut short", "{\"Items\":[], \"Bundles\":[{\"name\":\"X", 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feedAnswer(full);
        ASSERT_EQ(storeState().catalogue.size(), 1u);
        feedAnswer(c.answer);
        EXPECT_EQ(storeState().catalogue.size(), c.items);
        EXPECT_EQ(storeState().diamondPackages.size(), c.packages);
        EXPECT_EQ(storeState().boostOffers.size(), c.boosts);
        // Both lists are added up because bundle "B" has no enabled flag, so which list it lands
        // in depends on the access level.
        EXPECT_EQ(storeState().activeBundles.size() + storeState().disabledBundles.size(), c.bundles);
    }
}

TEST_F(WalletStore, AnAnswerOfManyItemsIsReadAsFarAsTheBudget) {
    // 3000 items are more than the 2048 that are read. Reaching the limit does not void the
    // answer: the first 2048 stay in order, from I0 to I2047.
    std::string answer = "{\"Items\":[";
    for (int i = 0; i < 3000; ++i) answer += (i > 0 ? "," : "") + itemObject("I" + std::to_string(i));
    answer += "]}";
    feedAnswer(answer);
    ASSERT_EQ(storeState().catalogue.size(), 2048u);
    EXPECT_STREQ(storeState().catalogue.back().name, "I2047");
}

// ---------------------------------------------------------------------------
// Lifetime stats and match rewards

TEST_F(WalletStore, PersistedStats) {
    struct Case {
        const char* name;
        const char* text;
        int         count;
        int         wins;   // -1: absent
    };
    // For a repeated stat the first value stays, the reverse of item members, where the later one
    // wins. Text and object values are skipped. "all" is looked for among the first two members,
    // the later of the two winning. Even a text that is not JSON empties the old stats, whereas a
    // refused store answer leaves its lists alone.
    const Case cases[] = {
        {"an empty object", "{}", 0, -1},
        {"all", "{\"all\":{\"MMWon\":4,\"Kills\":9}}", 2, 4},
        {"the first value stays", "{\"all\":{\"mmwon\":4,\"MMWON\":5}}", 1, 4},
        {"only primitives", "{\"all\":{\"MMWon\":\"4\",\"Kills\":{}}}", 0, -1},
        {"all must be an object", "{\"all\":[1,2]}", 0, -1},
        {"the last all of the first two members", "{\"all\":{\"MMWon\":1},\"all\":{\"MMWon\":2}}", 1, 2},
        {"only the first two members", "{\"x\":1,\"y\":2,\"all\":{\"MMWon\":3}}", 0, -1},
        {"not JSON", "\x01", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one old stat in place, so a count of 0 proves that the second call cleared the
        // list.
        readPersistedStats("{\"all\":{\"Old\":1}}");
        readPersistedStats(c.text);
        EXPECT_EQ(static_cast<int>(storeState().persistedStats.size()), c.count);
        int wins = -1;
        persistedStatValue("MMWon", wins);
        EXPECT_EQ(wins, c.wins);
    }
}

TEST_F(WalletStore, MatchRewardsGoToTheResultsScreen) {
    // Each amount differs from its neighbours so that a swapped slot shows. One number is sent as
    // a text and one name in capitals; both must still be read, and the unknown member must be
    // passed over.
    const std::string text = "{\"basekudos\":10,\"pilotkudos\":\"2\",\"boostkudos\":3,\"bonuskudos\":4,\"vipkudos\":5,"
                             "\"basexp\":100,\"pilotxp\":20,\"boostxp\":30,\"bonusxp\":40,\"VIPXP\":50,"
                             "\"item\":\"Hat\",\"bundle\":\"Pack\",\"other\":7}";
    const MatchRewards rewards = readMatchRewards(text.data(), text.size());
    // The slots are base, pilot, boost, bonus and vip, in the same order for kudos and XP.
    EXPECT_EQ((std::vector<int32_t>(rewards.kudos, rewards.kudos + 5)), (std::vector<int32_t>{10, 2, 3, 4, 5}));
    EXPECT_EQ((std::vector<int32_t>(rewards.xp, rewards.xp + 5)), (std::vector<int32_t>{100, 20, 30, 40, 50}));
    EXPECT_EQ(rewards.item, "Hat");
    EXPECT_EQ(rewards.bundle, "Pack");
    EXPECT_EQ(rewards.lastAdd, "");
    // Reading the rewards also hands them to the results screen, without a further call by the
    // test. It must happen once per answer, or the screen would get the same rewards twice.
    EXPECT_EQ(matchResultsLog().rewardSnapshots, 1);
    EXPECT_EQ(matchResultsLog().lastRewards.xp[4], 50);
}

// ---------------------------------------------------------------------------
// The match report

TEST_F(WalletStore, MatchReport) {
    // Fields not set here are left out on purpose: the expected body shows that they are still
    // written, as 0, false, {} or "NA".
    MatchReport report;
    report.gameSeconds    = 612;
    report.wasWin         = true;
    report.mode           = "Survival";
    // Holds a quote in the middle and a backslash at the very end. Left unescaped, that backslash
    // would swallow the closing quote and spoil the rest of the body.
    report.map            = "Dune \"North\"\\";
    report.mapProgress    = 7;
    report.mapProgressMax = 20;
    // The stats go into the body as they are, without quotes or escaping, so they must already be
    // valid JSON objects. Empty entries of otherStats come out as {}.
    report.stats          = "{\"Kills\":3}";
    report.otherStats[2]  = "{\"Kills\":1}";
    report.quests         = {"Q1"};
    report.kudosBoosts    = 1;
    report.quitters       = {"Bob\n\"x\""};

    const std::string body = matchReportBody(report);
    EXPECT_EQ(body,
              "{\"GameSeconds\":612,\"PilotBonusXP\":0,\"PilotBonusKudos\":0,\"WasWin\":true,\"WasMM\":false,"
              "\"AgainstHumans\":false,\"Mode\":\"Survival\",\"Map\":\"Dune \\\"North\\\"\\\\\","
              "\"MapProgress\":\"7\",\"MapProgressMax\":\"20\",\"Stats\":{\"Kills\":3},\"OStats0\":{},"
              "\"OStats1\":{},\"OStats2\":{\"Kills\":1},\"OStats3\":{},\"OStats4\":{},\"OStats5\":{},"
              "\"Quests\":[\"Q1\"],\"KudoBoosts\":1,\"XPBoosts\":0,\"Quitters\":[\"Bob\\u000a\\\"x\\\"\"],"
              "\"ItemUsed\":\"NA\",\"VarUsed\":{},\"EUsed\":{}}");
    CJsonRef document;
    ASSERT_TRUE(jsonParseDocument(body.data(), body.size(), document)) << jsonLastError();
    // AsString hands back the characters between the quotes with the escapes still in them, so the
    // expected text is the escaped form and not the original map name.
    EXPECT_EQ(document.Member("Map").AsString(), "Dune \\\"North\\\"\\\\");
    EXPECT_EQ(document.Member("GameSeconds").AsInt(), 612);

    // A long report is never cut.
    report.stats = "{\"Long\":\"" + std::string(10000, 'x') + "\"}";
    // Each quote takes two characters once escaped, so the map alone adds 10000 to the body, on
    // top of the long stats. A buffer sized by the unescaped length would be too small.
    report.map   = std::string(5000, '"');
    const std::string longBody = matchReportBody(report);
    EXPECT_EQ(longBody.back(), '}');
    EXPECT_TRUE(jsonParseDocument(longBody.data(), longBody.size(), document)) << jsonLastError();

    writeMatchReport(report);
    // Sending must produce the same body as matchReportBody, recorded under the "completeGame"
    // endpoint, with its full length kept on the way.
    EXPECT_EQ(backendLastFormForTest("completeGame"), longBody);
}

}  // namespace
