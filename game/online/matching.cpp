#include "game/online/matching.h"

#include "TavoEngine/util/tavoSymbol.h"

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

void matchingSetQueued(bool queued) {
    gQueued = queued;
}

bool isMatchmakingConnecting() {
    return gConnecting;
}

void setMatchmakingConnecting(bool connecting) {
    gConnecting = connecting;
}

void matchingReset() {
    gInGroup = false;
    gQueued = false;
    gConnecting = false;
}
