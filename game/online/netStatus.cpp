// The network client's start-up and its status timer.
//
// Start-up (`CNetClient::Startup`, run by `netInit` at the program's
// start):
//   1. the stored log-in is read (`loginLoadRegistry`, backendLogin.h);
//   2. the connection layer starts with 32 connections, no listeners, the
//      trusted roots of the network settings (netSettings.h: every
//      certificate of the named PEM file; none named: the system's trust
//      store; a file that cannot be read: no root at all rather than
//      another set) and the engine's allocator as its memory hooks;
//   3. the backend host and port come from the settings, the engine's copy
//      of the addresses is taken (TavoEngine/net/tavoNetEndpoints.h) and the
//      backend connection starts (backendConnection.h): offline for the
//      whole run when the host is empty, otherwise signed out, or with the
//      stored ticket when there is one;
//   4. with a backend, the start-up page: an HTTPS GET of "/startup" on the
//      backend host and port (verified against the settings' roots), whose
//      lines run as the backend's lines (`onStartupAnswer`: each through
//      the backend's allow-list, net/tavoAnswerConsole.h). A failed request
//      leaves no trace.
//
// The status report (`CNetClient::UpdateStatus`, every pump): nothing
// unless a backend is configured, the log-in is authorized and the status
// deadline has passed (it starts at 0, so the first authorized pump
// passes). Then, the first time in the run, the crash dump of an earlier
// run goes up ("crash.dmp" where the crash handler writes it;
// crashUpload.h), and a POST to "status" with an empty body is queued; the
// next one is due 180 seconds later (the engine's performance counter).
// Offline play sends none of these.

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/platform/tavoCrashHandler.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/crashUpload.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/netSettings.h"

void onStartupAnswer(const char* body, size_t length) {
    if (body == nullptr || length == 0) return;   // a failed request does nothing
    runAnswerAsConsole(body, length);
}

void CNetClient::Startup() {
    ++log_.startups;
    loginLoadRegistry();

    const CNetSettings& settings = netSettings();
    std::string roots;
    std::string error;
    if (!netReadTrustedRoots(settings, roots, &error)) {
        consoleDebugLogf("net: %s; no root is trusted", error.c_str());
        roots.clear();
    }
    const bool trustNone = !error.empty();
    const char* list[2] = {roots.c_str(), nullptr};
    const bool givenRoots = trustNone || !roots.empty();
    netSocketInit(kNetConnections, 0, givenRoots ? list : nullptr, reallocate, release);
    log_.socketsUp = true;
    log_.trustedRoots = givenRoots ? 1 : 0;

    std::memset(backendHost, 0, sizeof backendHost);
    std::strncpy(backendHost, settings.backendHost.c_str(), kNetBackendHostSize - 2);
    const int port = settings.backendPort;
    backendPort = port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : kNetDefaultBackendPort;
    netTakeEndpoints();
    backendStart();

    if (backendHost[0] != '\0') {
        const std::string address = "https://" + std::string(backendHost) + ":" + std::to_string(backendPort) +
                                    kNetStartupPath;
        if (httpGet(address.c_str(), nullptr, onStartupAnswer, nullptr)) ++log_.startupRequests;
    }
}

void CNetClient::UpdateStatus() {
    ++log_.statusSteps;
    if (backendIsOffline() || backendAuthState() != kBackendAuthAuthorized) return;
    const int64_t now = perfTicks();
    if (now < statusDeadline) return;
    if (crashUploadPending) {
        crashUploadPending = false;
        const char* written = crashDumpPath();
        const std::string dump = !crashDumpFile.empty() ? crashDumpFile : written[0] != '\0' ? written : kCrashDumpName;
        uploadCrashDump(dump.c_str(), deleteCrashDump);
    }
    statusDeadline = now + kNetStatusSeconds * perfFrequency();
    backendPost(kNetStatusEndpoint, nullptr, nullptr, "%s", "");
    ++log_.statusReports;
}
