#include "TavoEngine/net/tavoJson.h"

namespace {
bool g_jsonInitialized = false;
}

void jsonInit() {
    g_jsonInitialized = true;
}

bool jsonInitialized() {
    return g_jsonInitialized;
}
