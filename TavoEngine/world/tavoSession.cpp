#include "TavoEngine/world/tavoSession.h"

namespace {
uint32_t gSessionFlags = 0;
}  // namespace

uint32_t getSessionFlags() {
    return gSessionFlags;
}

bool isNetGame() {
    return (gSessionFlags & kSessionNetGame) != 0;
}

void setSessionFlags(uint32_t flags) {
    gSessionFlags = flags;
}
