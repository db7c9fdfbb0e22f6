#include "TavoEngine/net/tavoBackend.h"

namespace {
int  g_authState        = kBackendAuthAuthorized;
bool g_accountDataReady = false;
}

int backendAuthState() {
    return g_authState;
}

void backendSetAuthStateForTest(int state) {
    g_authState = state;
}

bool backendAccountDataReady() {
    return g_accountDataReady;
}

void backendSetAccountDataReady(bool ready) {
    g_accountDataReady = ready;
}
