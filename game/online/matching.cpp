#include "game/online/matching.h"

namespace {
bool gInGroup = false;
bool gQueued = false;
bool gConnecting = false;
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

bool matchingIsConnecting() {
    return gConnecting;
}

void matchingSetQueued(bool queued) {
    gQueued = queued;
}

void matchingSetConnecting(bool connecting) {
    gConnecting = connecting;
}
