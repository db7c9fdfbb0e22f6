// The online services' answers to the engine, installed statically, at
// start-up:
//
//   statistics sink       the session's statistics texts go to the backend's
//                         statistics endpoint (world/tavoSessionServices.h)
//   stress report sink    the memory self-test's failure report goes to the
//                         backend as the "hwFailure" request
//                         (core/tavoStressReport.h)
//   installation          self-install and unpack, the patcher's steps,
//                         uninstall and "exit restart"
//                         (core/tavoInstallation.h)
//   account handover      the command line's lobby, stored ticket and
//                         automatic log-in (core/tavoAccountHandover.h)
//   network client        the frame's pump, the start-up and exit steps and
//                         the client's state as the engine reads it
//                         (net/tavoNetServices.h, game/online/netClient.h)

#include "TavoEngine/core/tavoAccountHandover.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoStressReport.h"
#include "TavoEngine/core/tavoStressTest.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "game/online/autoLogin.h"
#include "game/online/backendLogin.h"
#include "game/online/backendStats.h"
#include "game/online/lobby.h"
#include "game/online/netClient.h"
#include "game/online/backendConnection.h"
#include "game/online/selfPatcher.h"

namespace {

class CBackendStatsSink : public ISessionStatsSink {
public:
    void Put(const char* text) override { backendPutStats("%s", text); }
};

class CBackendStressReportSink : public IStressReportSink {
public:
    void Send(const char* report) override {
        // The report text lives until the backend answers.
        backendPost(kHwFailureEndpoint, memoryStressFailureAnswered, const_cast<char*>(report), "%s", "");
    }
};

class COnlineInstallation : public IInstallation {
public:
    bool InstallAndUnpack(const char* product, bool useAppData, int canary) override {
        return patchStartup(product, useAppData, canary);
    }
    bool ApplyPatch(int canary, const char* path, int processId) override {
        return patchReplaceProgram(canary, path, processId);
    }
    void DeletePatch(int canary, const char* path, int processId) override {
        patchDeleteTemporary(canary, path, processId);
    }
    bool Uninstall(const char* product, int processId) override { return patchUninstall(product, processId); }
    RelaunchResult Relaunch() override                           { return patchRestartFromInstall(); }
    void SettingsLoading() override                              { patchSignOutIfUpdateNeeded(); }
};

class COnlineAccountHandover : public IAccountHandover {
public:
    void JoinLobby(uint64_t lobbyId) override                    { setLobbyToJoin(lobbyId); }
    void StoreTicket(const char* ticket) override                { backendSetAuthToken(ticket); }
    void HoldLogin(const char* name, const char* password) override { autoLoginSetCredentials(name, password); }
};

CBackendStatsSink        g_statsSink;
CBackendStressReportSink g_stressSink;
COnlineInstallation      g_installation;
COnlineAccountHandover   g_accountHandover;

const bool g_installed = [] {
    installSessionStatsSink(&g_statsSink);
    installStressReportSink(&g_stressSink);
    installInstallation(&g_installation);
    installAccountHandover(&g_accountHandover);
    installNetServices(&netClient());
    return true;
}();

}  // namespace
