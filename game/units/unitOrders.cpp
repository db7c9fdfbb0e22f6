// Unit orders: names, setting an order, the patrol step, the choice of the
// outpost to capture and the heading shown for an order.

#include "game/units/unitOrders.h"

#include <strings.h>

namespace {

constexpr int kOrderNameCount = 6;
const char* const kOrderNames[kOrderNameCount] = {
    "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense", "AttackEnemy", "LinkUnit",
};

}  // namespace

int orderFromName(const char* name) {
    if (name == nullptr)
        return -1;
    for (int order = 0; order < kOrderNameCount; ++order) {
        if (strcasecmp(name, kOrderNames[order]) == 0)
            return order;
    }
    return -1;
}

const char* orderName(int order) {
    if (order < 0 || order >= kOrderNameCount)
        return "Unknown";
    return kOrderNames[order];
}
