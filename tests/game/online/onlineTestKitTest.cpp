// The online test kit builds what it says: catalogue records in the shop
// state asked for, of every kind, and a clock that moves only when told.
#include <gtest/gtest.h>

#include "TavoEngine/core/tavoClock.h"
#include "tests/support/walletFeed.h"
#include "game/units/catalogueItem.h"
#include "tests/support/onlineTestKit.h"

namespace {

using namespace online_kit;

TEST(OnlineTestKit, CatalogueRecordsAreInTheShopStateAskedFor) {
    for (const ShopState state : {kShopOwned, kShopAvailable, kShopOnTrial, kShopRequirement, kShopLastDrop}) {
        SCOPED_TRACE(static_cast<int>(state));
        walletFeedReset();
        for (int kind = 0; kind <= 16; ++kind) {
            const CUnlockInfo item = catalogueRecord(kind, state);
            EXPECT_EQ(item.kind, kind);
            EXPECT_EQ(unlockShopState(&item), static_cast<int>(state)) << item.name;
        }
        if (state != kShopLastDrop) {
            const std::vector<CUnlockInfo> items = catalogueRecordsInState(state);
            ASSERT_EQ(items.size(), 17u);
            for (const CUnlockInfo& item : items)
                EXPECT_EQ(unlockShopState(&item), static_cast<int>(state)) << item.name;
        }
    }
    walletFeedReset();
}

TEST(OnlineTestKit, TheManualClockMovesOnlyWhenTold) {
    CManualClock clock;
    const int64_t before = perfTicks();
    EXPECT_EQ(perfTicks(), before);
    clock.AdvanceSeconds(2.0);
    EXPECT_EQ(perfTicks() - before, 2 * perfFrequency());
}

}  // namespace
