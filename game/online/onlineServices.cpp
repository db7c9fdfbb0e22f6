#include "game/online/onlineServices.h"
#include "game/online/backendConnection.h"

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

struct OnlineState {
    COnlineServicesLog log;
    int                channel = kReleaseChannelBeta;
    std::string        programFileOverride;
};

OnlineState g_online;

}  // namespace

bool selfInstallAndUnpack(const char* /*productName*/, bool /*useApplicationData*/, int canary) {
    ++g_online.log.selfInstalls;
    g_online.channel = canary;

    // The program's own file must be readable to its end: it carries the
    // appended archive that the installation unpacks. Nothing is unpacked
    // here, so reading its first and last bytes is the whole check; the
    // program is hashed only where its digest is needed (programDigest).
    const std::string path = g_online.programFileOverride.empty() ? processSelfPath()
                                                                  : g_online.programFileOverride;
    if (path.empty())
        return false;
    return osFileReadable(path.c_str());
}

int releaseChannel() {
    return g_online.channel;
}

const char* releaseChannelName() {
    switch (g_online.channel) {
    case kReleaseChannelBeta:   return "Beta";
    case kReleaseChannelCanary: return "Canary";
    default:                    return "";
    }
}

void requestVersionFile() {
    ++g_online.log.versionRequests;
    // There is no version service to ask: with a backend the check finds
    // nothing to fetch and ends at once, which shows the log-in screen
    // until the log-in is authorized. Offline the log-in already is, and
    // the log-in watcher starts the data load.
    if (!backendIsOffline())
        finishPatchCheck();
}

void startPatchCheck() {
    ++g_online.log.patchChecks;
    // No patch is ever pending offline: the check is over at once.
    finishPatchCheck();
}

void finishPatchCheck() {
    if (backendAuthState() == kBackendAuthAuthorized) {
        ++g_online.log.dataLoadsStarted;
        if (CGameAppBase* app = getGameApp())
            app->LoadData();
    } else {
        ++g_online.log.loginScreensQueued;
        consoleQueue("menucmd MP_LoadLogin");
    }
}

void roomListClear() {
    ++g_online.log.roomListClears;
}

const COnlineServicesLog& onlineServicesLog() {
    return g_online.log;
}

void selfInstallSetProgramFileForTest(const std::string& path) {
    g_online.programFileOverride = path;
}

void onlineServicesResetForTest() {
    g_online = OnlineState();
}
