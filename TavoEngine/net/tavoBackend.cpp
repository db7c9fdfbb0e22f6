#include "TavoEngine/net/tavoBackend.h"

namespace {
int g_authState = kBackendAuthAuthorized;
}

int backendAuthState() {
    return g_authState;
}

void backendSetAuthStateForTest(int state) {
    g_authState = state;
}
