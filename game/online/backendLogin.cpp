#include "game/online/backendLogin.h"

#include "game/online/storedTicket.h"

namespace {
bool g_remember    = false;
int  g_storeWrites = 0;
int  g_ticketLogins = 0;
}

void backendSetRemember(bool remember) {
    g_remember = remember;
}

bool backendRemembersLogin() {
    return g_remember;
}

void loginLoadRegistry() {}

void backendLoginAuthTicket(const char* /*ticket*/) {
    ++g_ticketLogins;
}

int backendLoginAuthTicketCalls() {
    return g_ticketLogins;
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
    g_ticketLogins = 0;
}
