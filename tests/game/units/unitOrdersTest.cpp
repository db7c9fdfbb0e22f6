// Unit orders: their names, setting an order, the patrol step, the choice
// of the outpost to capture and the heading shown for an order.

#include <gtest/gtest.h>

#include <string>

#include "game/units/unitOrders.h"

namespace {

TEST(UnitOrderNames, NamesGiveOrdersInAnyCaseAndOnlyWhole) {
    struct Case { const char* text; int order; };
    const Case cases[] = {
        {"CaptureOutpost", 0}, {"PatrolArea", 1},  {"HoldPosition", 2}, {"ActiveDefense", 3},
        {"AttackEnemy", 4},    {"LinkUnit", 5},    {"holdposition", 2}, {"HOLDPOSITION", 2},
        {"Hold", -1},          {"HoldPositions", -1}, {"", -1},         {"Unknown", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderFromName(c.text), c.order) << (c.text != nullptr ? c.text : "(null)");
}

TEST(UnitOrderNames, EveryOrderNamesItselfAndOthersAreUnknown) {
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ(orderFromName(orderName(order)), order);
    EXPECT_STREQ(orderName(2), "HoldPosition");
    EXPECT_STREQ(orderName(6), "Unknown");
    EXPECT_STREQ(orderName(-1), "Unknown");
}

}  // namespace
