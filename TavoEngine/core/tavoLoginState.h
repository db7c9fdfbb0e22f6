#pragma once
// The backend's log-in states. The backend connection reports them
// (net/tavoBackend.h); the clocks' log-in watcher reacts to their changes
// (core/tavoClock.h).

enum BackendAuthState : int {
    kBackendAuthPending       = 0,
    kBackendAuthAuthorized    = 1,
    kBackendAuthNotAuthorized = 2,
    kBackendAuthNotAvailable  = 3,
};
