#include "game/online/backendLogin.h"

namespace {
bool g_remember = false;
}

void backendSetRemember(bool remember) {
    g_remember = remember;
}

bool backendRemembersLogin() {
    return g_remember;
}

void backendLoginResetForTest() {
    g_remember = false;
}
