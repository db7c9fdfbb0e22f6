// The store answers of the wallet: what counts as unlocked (listed, held,
// free and enabled in the catalogue), as owned or buyable (also through a
// bundle or an enabled catalogue item), the catalogue's states and the
// bundle lists.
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
        {"free but disabled", [] {
             SStoreItem hat = SStoreItem();
             hat.enabled    = false;
             walletSetStoreItem("Hat", hat);
         }, false, false},
        {"a bundle of the same name unlocked", [] { walletSetBundleRebuyUnlocked("hat", true); }, false, true},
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

TEST_F(WalletStore, ADisabledFreeItemIsStillFree) {
    SStoreItem hat = SStoreItem();
    hat.enabled    = false;
    walletSetStoreItem("Hat", hat);
    EXPECT_TRUE(isFreeCatalogueItemByName("Hat"));
    EXPECT_FALSE(isItemUnlockedByName("Hat"));
    walletSetStoreItem("Hat", item(0, 0, 1));
    EXPECT_FALSE(isFreeCatalogueItemByName("Hat"));
    EXPECT_FALSE(isFreeCatalogueItemByName("Cap"));
}

TEST_F(WalletStore, BundlesAreFoundByTheirExactName) {
    BundleView starter;
    starter.name  = "StarterPack";
    starter.price = 499;
    BundleView party;
    party.name    = "Party";
    party.rewards = "Hat,Boots";
    BundleView old;
    old.name      = "OldPack";
    walletSetBundleLists({party, starter}, {old});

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
        view.price = -7;
        int index = 99;
        EXPECT_EQ(findActiveBundle(c.name, view, index), c.active);
        EXPECT_EQ(index, c.index);
        if (c.active)
            EXPECT_EQ(view.name, c.name);
        else
            EXPECT_EQ(view.price, -7) << "the view stays as it was";
        BundleView disabledView;
        EXPECT_EQ(findDisabledBundle(c.name, disabledView), c.disabled);
    }
    BundleView view;
    int index = -1;
    ASSERT_TRUE(findActiveBundle("StarterPack", view, index));
    EXPECT_EQ(view.price, 499);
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
    EXPECT_FALSE(storeItemCount("Shoes", n));
    ASSERT_TRUE(getStoreItemPrices("boots", k, d, c, s));
    EXPECT_EQ((std::vector<int>{k, d, c, s}), (std::vector<int>{10, 20, 30, 7}));
    ASSERT_TRUE(storeItemCount("Boots", n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemNew("Boots"));
    EXPECT_TRUE(isStoreItemTimeLimited("Boots"));
    EXPECT_TRUE(isStoreItemOnSale("Boots"));
    EXPECT_FALSE(isFreeCatalogueItemByName("Boots"));
    EXPECT_TRUE(hasTrial("Boots"));

    boots.enabled = false;
    walletSetStoreItem("Boots", boots);
    EXPECT_FALSE(isStoreItemAvailable("Boots"));
    EXPECT_FALSE(isStoreItemTimeLimited("Boots")) << "the states count for enabled items only";
    EXPECT_FALSE(isStoreItemOnSale("Boots"));
    EXPECT_TRUE(hasTrial("Boots"));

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
