#pragma once
// The backend connection's log-in state.
//
// The backend reports where the log-in stands as one of four states:
//
//   0 pending         a log-in (or re-login) is in progress
//   1 authorized      the backend accepted the log-in
//   2 not authorized  the backend refused it, or the session was ended
//   3 not available   the backend cannot be reached
//
// The application watches this state once per tick and reacts to its
// changes (app/tavoAsyncWait.h).
//
// This is the service's stand-in until the backend connection is built:
// the program runs offline, and an offline backend reports the log-in as
// authorized. Tests set the state to drive the watchers.
//
// Main thread only.

#include <string>
#include <vector>

enum BackendAuthState : int {
    kBackendAuthPending       = 0,
    kBackendAuthAuthorized    = 1,
    kBackendAuthNotAuthorized = 2,
    kBackendAuthNotAvailable  = 3,
};

int  backendAuthState();
void backendSetAuthStateForTest(int state);   // any value; the watchers must cope

// The account data (wallet, inventory, loadout, progress) has arrived after
// the log-in. Offline nothing comes from a backend: the game object's data
// step applies the account's local defaults and then marks the data
// arrived. Not arrived at start.
bool backendAccountDataReady();
void backendSetAccountDataReady(bool ready);

// Posts to the backend (saving the account's symbols, ...). The offline
// backend drops every post: nothing is stored and nothing reports that it
// was. The dropped posts are counted, by name, for tests.
bool backendPost(const char* what);           // false: not sent (always, offline)
const std::vector<std::string>& backendDroppedPosts();
void backendResetForTest();                   // authorized, nothing dropped
