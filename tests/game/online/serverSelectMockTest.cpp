// The whole latency loop against the loopback peers: the mock backend's
// server list names three ping peers (plain HTTP file servers), the client
// pings each, reports the averages, and the backend's judgement of them
// comes back as the location symbols.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/serverLocations.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/mockBackend/mockServerPings.h"

namespace {

constexpr const char* kToken = "tok-pings";

std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "<missing>";
}

// Frames of the network pump only: the console's queue is left alone, so
// the lines the run queues can be read before they run.
bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        netUpdate(0, false);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Text of the form prefix, digits, suffix.
bool numberBetween(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

int pingsServed(const CHttpFileServer& peer) {
    int n = 0;
    for (const SPeerLogEntry& e : peer.Log())
        n += e.request && e.status == 200 && e.bytes.compare(0, 11, "POST /ping ") == 0;
    return n;
}

class ServerSelectMock : public testing::Test {
protected:
    void SetUp() override {
        jsonInitTables();
        symTableReset();
        serverLocationsResetForTest();
        scratch_ = peer_harness::testScratch();
        for (CHttpFileServer& peer : peers_) {
            SFileServerOptions options;
            options.folder = scratch_.string();
            std::string error;
            ASSERT_TRUE(peer.Start(options, &error)) << error;
        }
        pings_.AddServer("usca", address(0));
        pings_.AddServer("usca", address(1));
        pings_.AddServer("uk", address(2));
        pings_.SetFigure("usca", 6000);   // judged far too slow
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        pings_.Install(mock_);
        mockThread_.Start();
        for (auto& t : peerThreads_) t.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
        consoleCancelAll();
    }
    void TearDown() override {
        for (auto& t : peerThreads_) t.Stop();
        mockThread_.Stop();
        backend_mock::disconnectClient();
        serverLocationsResetForTest();
        symTableReset();
    }

    std::string address(int peer) const { return "127.0.0.1:" + std::to_string(peers_[peer].Ports().at(0)); }

    peer_harness::fs::path                     scratch_;
    CMockBackend                               mock_;
    CMockServerPings                           pings_;
    CHttpFileServer                            peers_[3];
    peer_harness::CPeerThread<CMockBackend>    mockThread_{mock_};
    peer_harness::CPeerThread<CHttpFileServer> peerThreads_[3] = {
        peer_harness::CPeerThread<CHttpFileServer>{peers_[0]},
        peer_harness::CPeerThread<CHttpFileServer>{peers_[1]},
        peer_harness::CPeerThread<CHttpFileServer>{peers_[2]},
    };
};

TEST_F(ServerSelectMock, RefreshPingsEveryPeerReportsAndReadsTheJudgement) {
    consoleExecute("serverselect refresh");
    ASSERT_TRUE(pumpUntil([this] { return !pings_.Reports().empty(); }));
    EXPECT_EQ(pings_.ListRequests(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pingsServed(peers_[i]), 1) << "peer " << i;
    const std::string report = pings_.Reports().at(0);
    const size_t split = report.find(",\"usca\":");
    ASSERT_NE(split, std::string::npos) << report;
    EXPECT_TRUE(numberBetween(report.substr(0, split), "{\"uk\":", "")) << report;
    EXPECT_TRUE(numberBetween(report.substr(split), ",\"usca\":", "}")) << report;

    // The report asks for the judgement two seconds later; what the room
    // list's sub-command does then is asked here directly.
    bool queued = false;
    for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued())
        queued = queued || (q.line == "rooms requestSrvPings" && q.delay == 2.0f);
    EXPECT_TRUE(queued);
    EXPECT_EQ(sym("_LatencyCheckAct_"), "0");

    requestServerPings();
    ASSERT_TRUE(pumpUntil([] { return sym("_GotPingData_") == "1"; }));
    EXPECT_EQ(pings_.JudgementRequests(), 1);
    EXPECT_EQ(sym("uk_ok"), "1");
    EXPECT_TRUE(numberBetween(sym("_uk_p_"), "", " ms")) << sym("_uk_p_");
    EXPECT_EQ(sym("usca_ok"), "0");
    EXPECT_EQ(sym("_usca_p_"), "NA");
    EXPECT_EQ(sym("_LatencyCheckOk_"), "0");
    worldMapNeedSetupUpdate();
    EXPECT_EQ(sym("WorldMapNeedSetup"), "0");
    for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued())
        EXPECT_NE(q.line, "serverselect refresh");
}

// A fresh client: the judgement holds no figure yet, so the client measures
// two seconds later.
TEST_F(ServerSelectMock, AJudgementWithoutFiguresStartsAMeasurement) {
    requestServerPings();
    ASSERT_TRUE(pumpUntil([] { return sym("_GotPingData_") == "1"; }));
    bool queued = false;
    for (const online_kit::SQueuedLine& q : online_kit::CRecordingConsole::Queued())
        queued = queued || (q.line == "serverselect refresh" && q.delay == 2.0f);
    EXPECT_TRUE(queued);
    consoleFlushPending();   // 16 frames: not yet two seconds
    EXPECT_FALSE(online_kit::CRecordingConsole::Queued().empty());
    for (int i = 0; i < 7; ++i) consoleFlushPending();
    EXPECT_TRUE(pumpUntil([this] { return pings_.ListRequests() > 0; }));
}

}  // namespace
