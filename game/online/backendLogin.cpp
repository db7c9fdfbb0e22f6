#include "game/online/backendLogin.h"

#include "game/online/storedTicket.h"

namespace {
bool g_remember    = false;
int  g_storeWrites = 0;
}

void backendSetRemember(bool remember) {
    g_remember = remember;
}

bool backendRemembersLogin() {
    return g_remember;
}

void loginStoreRegistry() {
    ++g_storeWrites;
    clearStoredTicket();
}

int loginStoreRegistryCalls() {
    return g_storeWrites;
}

void backendLoginResetForTest() {
    g_remember = false;
    g_storeWrites = 0;
}
