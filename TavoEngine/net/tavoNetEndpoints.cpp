/*
 * Holds two copies of the addresses: netSetEndpoints writes the configured one, and
 * netTakeEndpoints copies it over the one the client reads.
 */
#include "TavoEngine/net/tavoNetEndpoints.h"

namespace {

struct EndpointState {
    CNetEndpoints configured;
    CNetEndpoints client = [] {
        CNetEndpoints none;
        none.backendHost.clear();
        return none;
    }();
};

EndpointState g_endpoints;

}  // namespace

void netSetEndpoints(const CNetEndpoints& endpoints) {
    g_endpoints.configured = endpoints;
}

const CNetEndpoints& netConfiguredEndpoints() {
    return g_endpoints.configured;
}

void netTakeEndpoints() {
    g_endpoints.client = g_endpoints.configured;
}

// The reference points into g_endpoints, so whoever keeps it sees the new values after the next
// netTakeEndpoints.
const CNetEndpoints& netEndpoints() {
    return g_endpoints.client;
}

const std::string& netBackendHost() {
    return g_endpoints.client.backendHost;
}

void netEndpointsResetForTest() {
    g_endpoints = EndpointState();
}
