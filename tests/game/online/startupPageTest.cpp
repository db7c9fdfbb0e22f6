// The network client's start-up: the backend's "/startup" page fetched from
// the mock backend, its lines run as the backend's. (The status reports and
// the crash upload are tested with the backend connection.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;

// The start-up: the settings' backend, the "/startup" page fetched over
// verified HTTPS, its lines run as the backend's.
class NetStartup : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        std::string error;
        SMockBackendOptions mock;
        ASSERT_TRUE(mockOptionsWithTestCa(scratch_, mock, error)) << error;
        // The two "sym set" lines enclose the two that must not run. Once StartupAfter exists, the
        // lines before it have had their turn, so their absence from the record means something.
        mock.startupLines = {"sym set StartupSeen 1", "exec boot.txt", "net download a b", "sym set StartupAfter 1"};
        ASSERT_TRUE(mock_.Start(mock, &error)) << error;
        mockThread_.Start();
        netClient().ResetForTest();
        backendResetForTest();
        consoleCancelAll();
        symTableReset();
    }
    // The client and its sockets are shut down while the mock's thread still runs. The seeded host
    // name, endpoints and settings are cleared too, so that a later test does not inherit them.
    void TearDown() override {
        netClient().ResetForTest();
        netSocketShutdown();
        netResolveClearForTesting();
        netEndpointsResetForTest();
        backendResetForTest();
        netSettingsResetForTest();
        mockThread_.Stop();
        consoleCancelAll();
        symTableReset();
    }
    // Reads the port the mock is listening on, so it can be called only after mock_.Start() has
    // succeeded. An empty host gives the offline case.
    std::string Settings(const std::string& host) const {
        return "Net_BackendHost = " + host + "\nNet_BackendPort = " + std::to_string(mock_.Ports().at(0)) +
               "\nNet_TrustedRoots = " + (scratch_ / kTestCaCertFile).string() + "\n";
    }

    online_kit::CRecordingConsole           console_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

TEST_F(NetStartup, TheStartupPageRunsAsBackendLines) {
    // The file must be in place before netSettingsReadAtEntry() below, and the object stays in
    // scope until the test ends.
    online_kit::CScratchSettingsFile settings(online_kit::CScratchSettingsFile::Place::environmentFile,
                                              Settings(kTestCaServerName));
    netSettingsResetForTest();
    netSettingsReadAtEntry();
    // Ties the name the certificate is checked against to the loopback address, so the client can
    // connect by that name without a real lookup. This has to come before Startup(), which makes
    // the request.
    netResolveSeedForTesting(kTestCaServerName, kLoopback);
    netClient().Startup();
    // The request is counted before any frame is pumped; the answer is only waited for below.
    EXPECT_EQ(netClient().Log().startupRequests, 1);
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return symGetPtr("StartupAfter") != nullptr; }));
    EXPECT_STREQ(symGetPtr("StartupSeen"), "1");
    EXPECT_FALSE(console_.RanLine("exec boot.txt")) << "off the backend's list";
    EXPECT_FALSE(console_.RanLine("net download a b"));
    for (const online_kit::SRanLine& r : console_.Ran()) {
        // rfind with position 0 is a prefix test. It picks out StartupSeen and StartupAfter and
        // leaves lines of other origins alone.
        if (r.line.rfind("sym set Startup", 0) == 0) {
            EXPECT_EQ(r.origin, ConsoleOrigin::backend) << r.line;
        }
    }
    const std::vector<SMockCapture> captures = mock_.Captures();
    ASSERT_FALSE(captures.empty());
    EXPECT_EQ(captures[0].bytes.rfind("GET /startup HTTP/1.1\r\n", 0), 0u);
}

TEST_F(NetStartup, OfflineNoStartupPageIsAsked) {
    // Only the host is empty: the port is real and the mock is running, so a request sent by
    // mistake would have somewhere to arrive.
    online_kit::CScratchSettingsFile settings(online_kit::CScratchSettingsFile::Place::environmentFile, Settings(""));
    netSettingsResetForTest();
    netSettingsReadAtEntry();
    netClient().Startup();
    // A few frames give a wrongly started request the chance to go out before the counts are read.
    for (int i = 0; i < 5; ++i) netUpdate(0, false);
    EXPECT_EQ(netClient().Log().startupRequests, 0);
    EXPECT_TRUE(backendIsOffline());
    EXPECT_TRUE(mock_.Captures().empty());
}

// The start-up page's completion on its own: a failed request leaves no
// trace, and each line of a body runs under the backend's list.
TEST(StartupAnswer, LinesRunAsTheBackendsAndAFailureDoesNothing) {
    online_kit::CRecordingConsole console;
    // Drops lines left in the queue by earlier tests, since the checks below count all that is
    // queued.
    consoleCancelAll();
    // A null body stands for the failed request and the empty string for a page without lines;
    // neither may queue anything.
    onStartupAnswer(nullptr, 0);
    const char empty[] = "";
    onStartupAnswer(empty, 0);
    EXPECT_TRUE(online_kit::CRecordingConsole::Queued().empty());
    const std::string body = "sym set A 1\nexec boot.txt\n";
    onStartupAnswer(body.c_str(), body.size());
    const std::vector<online_kit::SQueuedLine> queued = online_kit::CRecordingConsole::Queued();
    // Two lines, so the newline at the end of the body does not add an empty third. The "exec"
    // line is queued as well: it is refused only when its turn comes, by the origin it carries.
    ASSERT_EQ(queued.size(), 2u);
    for (const auto& q : queued) {
        EXPECT_EQ(q.origin, ConsoleOrigin::backend) << q.line;
    }
    // Runs the queue, which makes the check below meaningful: before this, no line could have been
    // recorded as run.
    consoleFlushPending();
    EXPECT_FALSE(console.RanLine("exec boot.txt"));
    consoleCancelAll();
}

}  // namespace
