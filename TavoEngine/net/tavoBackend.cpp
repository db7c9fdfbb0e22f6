/*
 * Keeps the log-in state, the account-data flag and a list of dropped post names in memory, behind
 * plain getters and setters.
 */
#include "TavoEngine/net/tavoBackend.h"

namespace {
int  g_authState        = kBackendAuthAuthorized;
bool g_accountDataReady = false;

std::vector<std::string>& dropped() {
    static std::vector<std::string> posts;
    return posts;
}
}  // namespace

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

bool backendPost(const char* what) {
    // A null name still counts as a dropped post, under an empty name.
    dropped().emplace_back(what != nullptr ? what : "");
    return false;
}

const std::vector<std::string>& backendDroppedPosts() {
    return dropped();
}

void backendResetForTest() {
    // The account-data flag is not part of this reset.
    g_authState = kBackendAuthAuthorized;
    dropped().clear();
}
