/*
 * Stores one slot number, 0 until a caller sets it.
 */
#include "TavoEngine/net/tavoNetLocalPlayer.h"

namespace {
int gLocalPlayerIndex = 0;
}  // namespace

int netLocalPlayerIndex() {
    return gLocalPlayerIndex;
}

void setNetLocalPlayerIndex(int slot) {
    gLocalPlayerIndex = slot;
}
