#include "TavoEngine/input/tavoKeyStates.h"

namespace {
int g_clears = 0;
}

void clearKeyStates() {
    ++g_clears;
}

int keyStateClearCount() {
    return g_clears;
}

void keyStatesResetForTest() {
    g_clears = 0;
}
