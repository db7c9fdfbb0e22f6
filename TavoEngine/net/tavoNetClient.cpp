#include "TavoEngine/net/tavoNetClient.h"

namespace {
int gLocalPlayerIndex = 0;
}  // namespace

int netCommandDelay() {
    return kNetCommandLead;
}

int netLocalPlayerIndex() {
    return gLocalPlayerIndex;
}

void setNetLocalPlayerIndex(int slot) {
    gLocalPlayerIndex = slot;
}
