#pragma once
// The network client of a test pointed at the mock backend: the connection
// layer trusting the test certificate authority written into the test's
// scratch folder (mockBackendStart.h), the authority's server name
// resolved to loopback, the persistent side's port as the connection
// port, and the mock's HTTPS port as the backend's. The backend
// connection and the log-in start from scratch, with the settings store
// and the ticket file in "<scratch>/settings". Header only; main thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/netClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace backend_mock {

inline void setBackendHost(const char* host, uint16_t port) {
    std::memset(netClient().backendHost, 0, sizeof netClient().backendHost);
    std::strncpy(netClient().backendHost, host, sizeof netClient().backendHost - 1);
    netClient().backendPort = port;
}

// Starts `mock` with the test authority's chain, "/address" answering the
// authority's server name, the known "AUTH" tokens (empty: any) and the
// client information request answered with `storeLines`. Call with
// ASSERT_NO_FATAL_FAILURE before the mock's thread starts.
inline void startMock(CMockBackend& mock, const std::filesystem::path& scratch,
                      const std::vector<std::string>& tokens, const std::string& storeLines) {
    std::string error;
    SMockBackendOptions options;
    ASSERT_TRUE(mockOptionsWithTestCa(scratch, options, error)) << error;
    options.addressHost = kTestCaServerName;
    options.tokens = tokens;
    ASSERT_TRUE(mock.Start(options, &error)) << error;
    mock.SetAnswer("/store", mockText(storeLines));
}

// Call with ASSERT_NO_FATAL_FAILURE.
inline void connectClient(const CMockBackend& mock, const std::filesystem::path& scratch) {
    netClient().ResetForTest();
    backendResetForTest();
    backendLoginResetForTest();
    std::filesystem::create_directories(scratch / "settings");
    kvStoreSetFolder((scratch / "settings").c_str());
    consoleCancelAll();
    CNetEndpoints endpoints;
    endpoints.connectionPort = mock.ConnectionPorts().at(0);
    netSetEndpoints(endpoints);
    netTakeEndpoints();
    const std::string roots = peer_harness::fileText(scratch / kTestCaCertFile);
    const char* list[2] = {roots.c_str(), nullptr};
    ASSERT_TRUE(netSocketInit(8, 0, list, nullptr, nullptr));
    netResolveClearForTesting();
    netResolveSeedForTesting(kTestCaServerName, 0x7F000001u);
    setBackendHost(kTestCaServerName, mock.Ports().at(0));
}

// The client connected to the mock as above, with its status report and
// crash upload not due (each would take a request number of its own), and
// the backend connection started. Call with ASSERT_NO_FATAL_FAILURE.
inline void connectQuietClient(const CMockBackend& mock, const std::filesystem::path& scratch) {
    ASSERT_NO_FATAL_FAILURE(connectClient(mock, scratch));
    netClient().statusDeadline = INT64_MAX;
    netClient().crashUploadPending = false;
    backendStart();
}

// Pushes the line and a marker line behind it, pumps until the marker ran
// and tells whether the line ran (the console records what runs).
inline bool pushAndRun(CMockBackend& mock, online_kit::CRecordingConsole& console, const std::string& line) {
    console.Clear();
    symSet("PushDone", "0");
    mock.PushLine(line);
    mock.PushLine("sym set PushDone 1");
    EXPECT_TRUE(online_kit::pumpNetUntil([&console] { return console.RanLine("sym set PushDone 1"); }));
    return console.RanLine(line);
}

// The bodies of the requests the mock saw on one path, in order (empty for
// a request without one).
inline std::vector<std::string> requestBodies(const CMockBackend& mock, const std::string& path) {
    std::vector<std::string> bodies;
    for (const SMockCapture& c : mock.Captures()) {
        if (c.path != path) continue;
        const size_t body = c.bytes.find("\r\n\r\n");
        bodies.push_back(body == std::string::npos ? std::string() : c.bytes.substr(body + 4));
    }
    return bodies;
}

// Everything back; the caller stops its mock's thread.
inline void disconnectClient() {
    backendResetForTest();
    netClient().ResetForTest();
    netSocketShutdown();
    netResolveClearForTesting();
    netEndpointsResetForTest();
    backendLoginResetForTest();
    kvStoreSetFolder(nullptr);
    consoleCancelAll();
}

}  // namespace backend_mock
