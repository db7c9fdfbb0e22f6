#pragma once
// Small player fixtures shared by the tests.

#include "game/player/player.h"

namespace test_players {

// A build-queue entry of the unit type with its order and build seconds left.
inline CBuildEntry buildEntry(int typeId, int order, float remaining) {
    CBuildEntry entry;
    entry.typeId = typeId;
    entry.order = order;
    entry.remaining = remaining;
    return entry;
}

}  // namespace test_players
