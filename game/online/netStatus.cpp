// The network client's start-up and its status timer.
//
// Start-up (`CNetClient::Startup`, run by `netInit` at the program's
// start): the connection layer starts with 32 connections, no listeners,
// the trusted roots of the network settings (netSettings.h: every
// certificate of the named PEM file; none named: the system's trust store;
// a file that cannot be read: no root at all rather than another set) and
// the engine's allocator as its memory hooks; the backend host and port
// come from the settings, and the engine's copy of the addresses is taken
// (TavoEngine/net/tavoNetEndpoints.h); then the backend connection starts
// (backendConnection.h) after the stored log-in is read (backendLogin.h):
// offline for the whole run when the host is empty, otherwise signed out,
// or with the stored ticket when there is one.
//
// The status report and crash upload (`CNetClient::UpdateStatus`, every
// pump) and the start-up page request come with the backend's start-up
// calls; until then the status step does nothing.

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"

void CNetClient::Startup() {
    ++log_.startups;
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
    loginLoadRegistry();
    backendStart();
}

void CNetClient::UpdateStatus() {
    ++log_.statusSteps;
}
