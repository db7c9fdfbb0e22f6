#include "game/online/matching.h"

namespace {
bool gInGroup = false;
bool gQueued = false;
}  // namespace

bool inMatchmakingGroup() {
    return gInGroup;
}

void setInMatchmakingGroup(bool joined) {
    gInGroup = joined;
}

bool matchingIsQueued() {
    return gQueued;
}

void matchingSetQueued(bool queued) {
    gQueued = queued;
}
