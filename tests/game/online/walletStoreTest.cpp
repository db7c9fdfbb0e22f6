// The store answers of the wallet: what counts as unlocked (listed, held,
// free in the catalogue), as owned or buyable (also through a bundle or an
// enabled catalogue item), and the catalogue's states.
#include <gtest/gtest.h>

#include <vector>

#include "game/online/wallet.h"

namespace {

class WalletStore : public testing::Test {
protected:
    void SetUp() override { walletReset(); }
    void TearDown() override { walletReset(); }

    static SStoreItem item(int kudos, int diamonds, int cash) {
        SStoreItem i;
        i.kudos    = kudos;
        i.diamonds = diamonds;
        i.cash     = cash;
        return i;
    }
};

TEST_F(WalletStore, UnlockedAndOwnedOrBuyable) {
    struct Case {
        const char* name;
        void (*setUp)();
        bool        unlocked;
        bool        ownedOrBuyable;
    };
    const Case cases[] = {
        {"nothing known", [] {}, false, false},
        {"in the unlocked list", [] { walletSetItemUnlocked("Hat", true); }, true, true},
        {"held, name in other case", [] { walletSetInventoryCount("HAT", 2); }, true, true},
        {"held without limit", [] { walletSetInventoryCount("Hat", -1); }, true, true},
        {"held none", [] { walletSetInventoryCount("Hat", 0); }, false, false},
        {"free in the store", [] { walletSetStoreItem("Hat", SStoreItem()); }, true, true},
        {"priced in the store", [] { walletSetStoreItem("Hat", item(0, 5, 0)); }, false, true},
        {"priced but disabled", [] {
             SStoreItem hat = item(5, 0, 0);
             hat.enabled    = false;
             walletSetStoreItem("Hat", hat);
         }, false, false},
        {"disabled, its bundle unlocked", [] {
             SStoreItem hat = item(5, 0, 0);
             hat.enabled    = false;
             hat.bundle     = "Party";
             walletSetStoreItem("Hat", hat);
             walletSetBundleUnlocked("Party", true);
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        walletReset();
        c.setUp();
        EXPECT_EQ(isItemUnlockedByName("Hat"), c.unlocked);
        EXPECT_EQ(isItemOwnedOrBuyable("Hat"), c.ownedOrBuyable);
    }
    EXPECT_FALSE(isItemUnlockedByName(nullptr));
    EXPECT_FALSE(isItemOwnedOrBuyable(nullptr));
}

TEST_F(WalletStore, CatalogueAnswers) {
    SStoreItem boots = item(10, 20, 30);
    boots.saleValue  = 7;
    boots.count      = 3;
    boots.state      = 2;
    boots.trial      = true;
    walletSetStoreItem("Boots", boots);

    int k = -1, d = -1, c = -1, s = -1, n = -1;
    EXPECT_FALSE(getStoreItemPrices("Shoes", k, d, c, s));
    EXPECT_EQ(k, -1) << "results unchanged for an unknown item";
    EXPECT_FALSE(getStoreItemCount("Shoes", n));
    ASSERT_TRUE(getStoreItemPrices("boots", k, d, c, s));
    EXPECT_EQ((std::vector<int>{k, d, c, s}), (std::vector<int>{10, 20, 30, 7}));
    ASSERT_TRUE(getStoreItemCount("Boots", n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemNew("Boots"));
    EXPECT_TRUE(isStoreItemTimeLimited("Boots"));
    EXPECT_TRUE(isStoreItemOnSale("Boots"));
    EXPECT_FALSE(isStoreItemFree("Boots"));
    EXPECT_TRUE(isStoreItemTrial("Boots"));

    boots.enabled = false;
    walletSetStoreItem("Boots", boots);
    EXPECT_FALSE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemTimeLimited("Boots")) << "the states count for enabled items only";
    EXPECT_FALSE(isStoreItemOnSale("Boots"));
    EXPECT_TRUE(isStoreItemTrial("Boots"));

    int wins = -1;
    EXPECT_FALSE(findOwnedStoreItem("MMWon", wins));
    EXPECT_EQ(wins, -1);
    walletSetOwnedValue("MMWon", 12);
    EXPECT_TRUE(findOwnedStoreItem("MMWon", wins));
    EXPECT_EQ(wins, 12);

    EXPECT_EQ(lastDropItem(), "");
    walletSetLastDropItem("Boots");
    EXPECT_EQ(lastDropItem(), "Boots");
    walletReset();
    EXPECT_EQ(lastDropItem(), "");
    EXPECT_FALSE(isStoreItemAvailable("Boots"));
}

}  // namespace
