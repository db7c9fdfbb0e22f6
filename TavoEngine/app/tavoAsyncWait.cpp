#include "TavoEngine/app/tavoAsyncWait.h"

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

struct WatchState {
    int  asyncWait            = 0;
    int  previousBackendState = kBackendAuthPending;
    bool clearNoticePending   = false;
};

WatchState g_watch;

void resetWatch() {
    g_watch = WatchState();
}

}  // namespace

// The log-in watcher. It acts only on a change of the backend's state; the
// async-wait flag it leaves behind is recomputed on every call.
void netStateWatch(float /*step*/) {
    const int s = netServices().BackendAuthState();
    const int previous = g_watch.previousBackendState;
    const bool known = s >= kBackendAuthPending && s <= kBackendAuthNotAvailable;

    if (known && s != previous) {
        switch (s) {
        case kBackendAuthPending:
            // A re-login is in progress: once it and any async wait are
            // over, the notice it put up must go.
            if (previous != kBackendAuthPending)
                g_watch.clearNoticePending = true;
            break;
        case kBackendAuthAuthorized:
            if (CClockHost* host = clockHost())
                host->StartPatchCheck();
            break;
        case kBackendAuthNotAuthorized:
            consoleQueue("net disconnect", 0.0f);
            consoleQueue("clearmenu AsyncNoticeDialog.txt", 2.0f);
            if (previous != kBackendAuthPending) {
                // A session that was up has ended: tell the log-in screen
                // whether the player logged out or the server dropped us.
                symSet("_SrvDisconnect_", symIsTrue("_CltLogout_") ? "0" : "1");
                symSet("_CltLogout_", "0");
                consoleQueue("timer clearAsyncWait", 2.0f);
                consoleQueue("menucmd MP_LoadLogin", 2.0f);
            }
            break;
        case kBackendAuthNotAvailable:
            // One failure notice at a time: a failure while it is still up
            // (a retry that failed again) does not stack another copy.
            consoleQueue("loadmenu Singleton NetFailDialog.txt", 0.0f);
            break;
        }
    }

    // A state outside the four is no state at all: it is not remembered,
    // so the next real state is compared with the last real one.
    if (known)
        g_watch.previousBackendState = s;

    const bool waiting = g_watch.asyncWait != 0 || s == kBackendAuthPending;
    if (!waiting && g_watch.clearNoticePending) {
        consoleQueue("clearmenu AsyncNoticeDialog.txt", 0.0f);
        g_watch.clearNoticePending = false;
    }
    setAsyncWaitActive(waiting);
}

namespace {

// "timer" <sub> [...]: the unpaused real time into a symbol, and the async
// wait that keeps the async notice up.
void timerCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (args.ArgIs(1, "storeGameTime")) {
        if (args.HasArgs(3))
            symSetFloat(args.Arg(2), clockUnpausedRealTime());
    } else if (args.ArgIs(1, "setAsyncWait")) {
        if (args.HasArgs(3)) {
            g_watch.asyncWait = args.ArgInt(2);
            symSet("_AsyncWait_", g_watch.asyncWait != 0 ? "1" : "0");
        }
    } else if (args.ArgIs(1, "clearAsyncWait")) {
        g_watch.asyncWait = 0;
        symSet("_AsyncWait_", "0");
    } else {
        args.UnknownArg(1);
    }
}

CConsoleRegistrar timerReg("timer", timerCommand, false,
    "timer storeGameTime <symbol> | setAsyncWait <n> | clearAsyncWait: "
    "unpaused real time into a symbol; the async wait behind the async notice");

// The clocks run the watcher at the end of every tick.
struct SClockWatchInstaller {
    SClockWatchInstaller() { setClockWatch({netStateWatch, resetWatch}); }
} g_clockWatchInstaller;

}  // namespace
