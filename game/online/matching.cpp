#include "game/online/matching.h"

namespace {
bool gInGroup = false;
}  // namespace

bool inMatchmakingGroup() {
    return gInGroup;
}

void setInMatchmakingGroup(bool joined) {
    gInGroup = joined;
}
