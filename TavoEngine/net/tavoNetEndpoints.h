#pragma once
// Where the network client connects, as the deployment settings say.
//
// The client's addresses are not built in: the game reads them at program
// entry (game/online/netSettings.h) and hands them over here
// (`netSetEndpoints`), before the network start-up. The start-up
// (`netInit`) copies them into the client: before it the client's
// backend host is empty, and an empty host after it means offline play.
// Values handed over later take effect at the next start-up only.
//
// Main thread only.

#include <cstdint>
#include <string>

struct CNetEndpoints {
    std::string backendHost;              // empty: offline
    int         backendPort    = 443;
    int         connectionPort = 443;
    std::string trustedRoots;             // PEM file; empty: the system's trust store
    int64_t     bodyLimit      = 16 * 1024 * 1024;
    int64_t     downloadLimit  = 1024LL * 1024 * 1024;
};

void                 netSetEndpoints(const CNetEndpoints& endpoints);   // program entry
const CNetEndpoints& netConfiguredEndpoints();                         // as handed over

// The client's own copy, taken at the network start-up.
void                 netTakeEndpoints();                               // called by netInit
const CNetEndpoints& netEndpoints();
const std::string&   netBackendHost();                                 // "" before start-up and offline

void                 netEndpointsResetForTest();
