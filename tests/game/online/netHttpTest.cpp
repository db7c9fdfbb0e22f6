// The asynchronous HTTP client against the loopback peers: the mock
// backend over verified TLS and the plain HTTP file server. What a request
// sends, when it counts as a success, where an output file's bytes go, and
// what the answers of the backend and the news pages may run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLoopback = 0x7F000001u;

// What the completions saw.
struct SOutcome {
    // Counted and not just flagged, so that a request completing twice is seen. A test starts from
    // a new SOutcome before a request whose result it checks.
    int         calls = 0;
    bool        ok    = false;
    std::string body;
    bool        terminated = false;   // a zero byte behind the body
};
SOutcome g_outcome;

// A null body is how the client reports failure. On success the byte behind the body is read as
// well: the client promises a zero there, which lets a completion treat the body as a C string.
void recordCompletion(void*, const uint8_t* body, uint32_t length) {
    ++g_outcome.calls;
    g_outcome.ok = body != nullptr;
    g_outcome.body = body != nullptr ? std::string(reinterpret_cast<const char*>(body), length) : "";
    g_outcome.terminated = body != nullptr && body[length] == 0;
}

// httpGet and httpPostBackend call back with another signature than httpRequestUrl. Passing both
// through recordCompletion gives every test the same record, including the check for the closing
// zero.
void recordDone(const char* body, size_t length) {
    recordCompletion(nullptr, reinterpret_cast<const uint8_t*>(body), static_cast<uint32_t>(length));
}

// One pair for each report, the bytes received so far and the bytes expected, in the order they
// came. The deadline tests also use its length to tell that new bytes have arrived.
std::vector<std::pair<uint64_t, uint64_t>> g_progress;
void recordProgress(uint64_t received, uint64_t expected) { g_progress.emplace_back(received, expected); }

std::string fileText(const fs::path& path) { return peer_harness::fileText(path); }

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class HttpClient : public testing::Test {
protected:
    // The peers start first because their ports are known only once they run. After that the
    // limits are set and the socket layer opens with the test CA as its root, and the names are
    // seeded last, so that requests to them reach this machine without a lookup.
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        std::string error;
        SMockBackendOptions mock;
        ASSERT_TRUE(mockOptionsWithTestCa(scratch_, mock, error)) << error;
        ASSERT_TRUE(mock_.Start(mock, &error)) << error;
        mockThread_.Start();

        served_ = scratch_ / "served";
        fs::create_directories(served_);
        download_ = std::string(200 * 1024, '\0');
        for (size_t i = 0; i < download_.size(); ++i) download_[i] = static_cast<char>(i * 7 + i / 251);
        // The i / 251 term shifts the pattern by one every 251 bytes. Without it the content would
        // repeat every 256 bytes, and a block written twice or at the wrong place could go
        // unnoticed.
        writeFile(served_ / "whole.bin", download_);
        writeFile(served_ / "cut.bin", download_);
        writeFile(served_ / "news.txt", "sym set NewsRan 1\n");
        SFileServerOptions files;
        files.folder = served_.string();
        // /cut.bin has the same 204800 bytes as /whole.bin, but its connection closes after 5000,
        // so a download of it begins well and ends short.
        SHttpFault cut;
        cut.path = "/cut.bin";
        cut.kind = HttpFault::closeAfter;
        cut.value = 5000;
        files.faults.push_back(cut);
        ASSERT_TRUE(files_.Start(files, &error)) << error;
        filesThread_.Start();

        netClient().ResetForTest();
        backendResetForTest();
        SetLimits(kHttpDefaultBodyLimit, 1024 * 1024);
        const std::string roots = fileText(scratch_ / kTestCaCertFile);
        const char* list[2] = {roots.c_str(), nullptr};
        ASSERT_TRUE(netSocketInit(8, 0, list, nullptr, nullptr));
        netResolveClearForTesting();
        // Both names lead to the same mock, but its certificate is made out for the first one. The
        // second therefore reaches a listening server and fails on the name alone.
        netResolveSeedForTesting(kTestCaServerName, kLoopback);
        netResolveSeedForTesting(kTestCaOtherName, kLoopback);
        g_outcome = SOutcome();
        g_progress.clear();
    }
    // The client and its sockets go first, while the peers still run, so no request is left
    // waiting on a stopped server. The endpoint settings are reset too, because the tests lower
    // the limits.
    void TearDown() override {
        netClient().ResetForTest();
        netSocketShutdown();
        netResolveClearForTesting();
        netEndpointsResetForTest();
        mockThread_.Stop();
        filesThread_.Stop();
        consoleCancelAll();
    }

    // Setting the endpoints is not enough: netTakeEndpoints() puts them to use. Both limits are
    // written on each call, so a test that changes one has to pass the other again.
    static void SetLimits(int64_t body, int64_t download) {
        CNetEndpoints endpoints;
        endpoints.bodyLimit = body;
        endpoints.downloadLimit = download;
        netSetEndpoints(endpoints);
        netTakeEndpoints();
    }
    std::string Mock(const std::string& pathAndMore, const char* host = kTestCaServerName) const {
        return "https://" + std::string(host) + ":" + std::to_string(mock_.Ports().at(0)) + pathAndMore;
    }
    std::string Files(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(files_.Ports().at(0)) + path;
    }
    // Pumps until the completion has run (at most 10 s of real time: the
    // connection layer's connect deadline runs on it).
    static bool PumpUntilDone(int calls = 1) {
        // The wait ends on the total in g_outcome, so a count left over from an earlier request
        // would end it at once. With several requests under way, the number asked for is the sum
        // of their completions.
        for (int i = 0; i < 10000 && g_outcome.calls < calls; ++i) {
            netClient().Pump(0, false);
            if (g_outcome.calls < calls) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_outcome.calls >= calls;
    }

    fs::path                                   scratch_;
    fs::path                                   served_;
    std::string                                download_;
    // Each thread object refers to the peer declared just before it. Members are destroyed in
    // reverse order, so the thread goes before the server it runs; keep the pairs in this order.
    CMockBackend                               mock_;
    peer_harness::CPeerThread<CMockBackend>    mockThread_{mock_};
    CHttpFileServer                            files_;
    peer_harness::CPeerThread<CHttpFileServer> filesThread_{files_};
};

// The outcome of a request: succeeds only with a whole answer, a status
// below 400 and a body; every other answer completes once with failure.
TEST_F(HttpClient, OneCompletionForEveryAnswer) {
    mock_.SetAnswer("/a/b", mockText("hello"));
    mock_.SetAnswer("/empty", mockText(""));
    mock_.SetAnswer("/large", mockText(std::string(64, 'x')));
    mock_.SetAnswer("/closed", mockText("never sent"));
    mock_.SetAnswer("/short", mockText("0123456789"));
    // Ten bytes in chunks of 3 arrive as 3, 3, 3 and 1. The client has to join them again and take
    // the last, shorter one.
    mock_.SetAnswer("/chunks", [] {
        SMockAnswer a = mockText("abcdefghij");
        a.chunked = true;
        a.chunkSize = 3;
        return a;
    }());
    SMockFault closed;
    closed.path = "/closed";
    closed.kind = MockFault::closeMidBody;
    closed.value = 0;
    mock_.AddFault(closed);
    // All ten data bytes can arrive here, but the closing chunk never does. Without it the client
    // cannot know that the body is whole, so the request has to fail.
    mock_.SetAnswer("/noend", mockText("abcdefghij"));
    SMockFault noEnd;
    noEnd.path = "/noend";
    noEnd.kind = MockFault::chunkedNoEnd;
    mock_.AddFault(noEnd);
    SMockFault shorter;
    shorter.path = "/short";
    shorter.kind = MockFault::bodyShorter;
    shorter.value = 3;
    mock_.AddFault(shorter);

    struct Case {
        const char* name;
        std::string url;
        uint64_t    bodyLimit;
        bool        ok;
        const char* body;
    };
    // The body limit is inclusive: the 64 bytes of /large pass at 64 and fail at 63. /empty fails
    // although its status is fine, since success needs a body. The last two rows never get an
    // answer at all, one stopped at the certificate and one at the connection.
    const Case cases[] = {
        {"PortPathQueryAndFragment", Mock("/a/b?x=1&y=2#part"), kHttpDefaultBodyLimit, true, "hello"},
        {"Chunked", Mock("/chunks"), kHttpDefaultBodyLimit, true, "abcdefghij"},
        {"PlainHttp", Files("/news.txt"), kHttpDefaultBodyLimit, true, "sym set NewsRan 1\n"},
        {"NotFound", Mock("/nope"), kHttpDefaultBodyLimit, false, ""},
        {"EmptyBody", Mock("/empty"), kHttpDefaultBodyLimit, false, ""},
        {"AboveTheBodyLimit", Mock("/large"), 63, false, ""},
        {"AtTheBodyLimit", Mock("/large"), 64, true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"ClosedBeforeAnyBody", Mock("/closed"), kHttpDefaultBodyLimit, false, ""},
        {"BodyCutShort", Mock("/short"), kHttpDefaultBodyLimit, false, ""},
        {"ChunkedWithoutItsLastChunk", Mock("/noend"), kHttpDefaultBodyLimit, false, ""},
        {"CertificateForAnotherHost", Mock("/a/b", kTestCaOtherName), kHttpDefaultBodyLimit, false, ""},
        {"NothingListening", "http://127.0.0.1:1/x", kHttpDefaultBodyLimit, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLimits(static_cast<int64_t>(c.bodyLimit), 1024 * 1024);
        g_outcome = SOutcome();
        ASSERT_TRUE(httpRequestUrl(c.url.c_str(), nullptr, nullptr, 0, recordCompletion, nullptr, nullptr));
        ASSERT_TRUE(PumpUntilDone());
        // Pumping goes on for a while after the first completion, so that a second one for the
        // same request would be caught by the count below.
        for (int i = 0; i < 5; ++i) netClient().Pump(0, false);
        EXPECT_EQ(g_outcome.calls, 1);
        EXPECT_EQ(g_outcome.ok, c.ok);
        EXPECT_EQ(g_outcome.body, c.body);
        EXPECT_EQ(g_outcome.terminated, c.ok);
        EXPECT_TRUE(netClient().activeRequests.empty());
    }
}

// The captured request line carries the path without query or fragment.
TEST_F(HttpClient, TheRequestLineCarriesThePathOnly) {
    mock_.SetAnswer("/a/b", mockText("hello"));
    ASSERT_TRUE(httpGet(Mock("/a/b?x=1#part").c_str(), nullptr, recordDone, nullptr));
    ASSERT_TRUE(PumpUntilDone());
    ASSERT_TRUE(g_outcome.ok);
    const std::vector<SMockCapture> captures = mock_.Captures();
    ASSERT_EQ(captures.size(), 1u);
    // Compared byte for byte, so the order of the header lines is fixed too. The Host line has no
    // port although the address had one, and a GET still states a Content-Length of 0.
    EXPECT_EQ(captures[0].bytes, "GET /a/b HTTP/1.1\r\nContent-Length: 0\r\nHost: backend.quorvel.test\r\n"
                                 "User-Agent: Varn;16891;Win32\r\n\r\n");
}

// Other schemes, or an address without a host, create nothing.
TEST_F(HttpClient, OtherSchemesCreateNothing) {
    // The third address has no scheme and the fourth has a scheme but no host.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/x", "https:///x"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(httpRequestUrl(url, nullptr, nullptr, 0, recordCompletion, nullptr, nullptr));
    }
    // A refused address is reported by the return value alone. Nothing may wait in the queue, and
    // the completion must not run later, or a caller that handles false would hear of the failure
    // twice.
    EXPECT_TRUE(netClient().requestStart.Empty());
    for (int i = 0; i < 3; ++i) netClient().Pump(0, false);
    EXPECT_EQ(g_outcome.calls, 0);
}

// Three queued requests become active one frame after the other.
TEST_F(HttpClient, AtMostOneRequestStartsAFrame) {
    // Completions come from the events of later pumps, so the requests
    // stay active while only the request step runs.
    mock_.SetAnswer("/slow", mockText("late"));
    // All three are accepted at once and wait in requestStart. PumpHttpRequests is then called
    // directly in place of Pump, one call standing for one frame, so the number of active requests
    // has to equal the number of the frame.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(httpRequestUrl(Mock("/slow").c_str(), nullptr, nullptr, 0, recordCompletion, nullptr, nullptr));
    CNetClient& client = netClient();
    for (size_t frame = 1; frame <= 3; ++frame) {
        client.PumpHttpRequests();
        EXPECT_EQ(client.activeRequests.size(), frame);
    }
    EXPECT_TRUE(client.requestStart.Empty());
    ASSERT_TRUE(PumpUntilDone(3));
    EXPECT_TRUE(g_outcome.ok);
}

// An output file: the body arrives in a temporary beside the target and
// replaces the target only when the whole body came; otherwise the target
// keeps its bytes and no temporary stays behind.
TEST_F(HttpClient, DownloadsReplaceTheTargetOnlyWhenWhole) {
    struct Case {
        const char* name;
        const char* path;
        int64_t     downloadLimit;
        bool        ok;
    };
    // The file has 204800 bytes, so the limit of 100 * 1024 = 102400 stops it half-way. In the
    // last row the answer itself is good and the failure comes at the end, when the finished file
    // cannot take the place of a folder.
    const Case cases[] = {
        {"Whole", "/whole.bin", 1024 * 1024, true},
        {"ClosedAfterSomeBytes", "/cut.bin", 1024 * 1024, false},
        {"AboveTheDownloadLimit", "/whole.bin", 100 * 1024, false},
        {"Missing", "/missing.bin", 1024 * 1024, false},
        {"TargetIsAFolder", "/whole.bin", 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memory limit is far below the file: a download is bounded by
        // its own limit only.
        SetLimits(1024, c.downloadLimit);
        const fs::path target = scratch_ / (std::string(c.name) + ".bin");
        const bool folder = std::string(c.name) == "TargetIsAFolder";
        if (folder)
            fs::create_directories(target);
        else
            writeFile(target, "the old file");
        g_outcome = SOutcome();
        g_progress.clear();
        ASSERT_TRUE(httpGet(Files(c.path).c_str(), target.string().c_str(), recordDone, recordProgress));
        ASSERT_TRUE(PumpUntilDone());
        EXPECT_EQ(g_outcome.ok, c.ok);
        if (folder)
            EXPECT_TRUE(fs::is_directory(target));
        else
            EXPECT_EQ(fileText(target), c.ok ? download_ : "the old file");
        EXPECT_FALSE(fs::exists(target.string() + kHttpPartSuffix));
        if (c.ok) {
            // For a download, the completion gets the path of the file as its body and not the
            // bytes that were written.
            EXPECT_EQ(g_outcome.body, target.string());
            ASSERT_FALSE(g_progress.empty());
            // The last report has to reach the full size, 204800 of 204800. The expected size is
            // the same in each report, so it is known from the first one on.
            EXPECT_EQ(g_progress.back(), std::make_pair(uint64_t(download_.size()), uint64_t(download_.size())));
            for (const auto& p : g_progress) EXPECT_EQ(p.second, download_.size());
        }
    }
}

// A backend answer runs as backend lines: what its list names runs, the
// rest is refused with a log line. A cut answer runs nothing.
TEST_F(HttpClient, BackendAnswersRunAsBackendLines) {
    CNetClient& client = netClient();
    // httpPostBackend takes the name of an endpoint and no address; host and port come from the
    // client. They are pointed at the mock, under the name its certificate carries.
    std::snprintf(client.backendHost, sizeof client.backendHost, "%s", kTestCaServerName);
    client.backendPort = mock_.Ports().at(0);
    online_kit::CRecordingConsole console;
    struct Case {
        const char* name;
        bool        cut;
        bool        ran;
    };
    for (const Case& c : {Case{"Whole", false, true}, Case{"CutMidLine", true, false}}) {
        SCOPED_TRACE(c.name);
        // Symbols, queue, records and faults all outlive a case. Without the reset, X would still
        // be 1 from the whole answer when the cut one is checked.
        symTableReset();
        consoleCancelAll();
        console.Clear();
        clearConsoleReports();
        mock_.ClearFaults();
        // The two lines that are not allowed stand between two that are, so Y shows that a refusal
        // skips one line and does not end the answer.
        mock_.SetAnswer("/startup", mockText("sym set X 1\nexec boot.txt\nnet download a b\nsym set Y 2\n"));
        if (c.cut) {
            SMockFault cut;
            cut.path = "/startup";
            cut.kind = MockFault::closeMidBody;
            // "sym set X 1" and its line feed are 12 bytes, so 20 bytes end after "exec boo". The
            // first line has arrived complete and still must not run, because an answer counts as
            // a whole or not at all.
            cut.value = 20;   // inside "exec boot.txt"
            mock_.AddFault(cut);
        }
        g_outcome = SOutcome();
        // The body is handed on without a check, so after the cut answer runAnswerAsConsole gets a
        // null body and has to run nothing.
        ASSERT_TRUE(httpPostBackend("startup", [](const char* body, size_t length) {
            recordDone(body, length);
            runAnswerAsConsole(body, length);
        }, "name=%s", "a b"));
        ASSERT_TRUE(PumpUntilDone());
        // The answer's lines go through the console queue, so they take effect only when the queue
        // is run. The symbols are checked after this call.
        consoleRunPending(0.0f);
        EXPECT_EQ(g_outcome.ok, c.ran);
        const char* x = symGetPtr("X");
        EXPECT_STREQ(x != nullptr ? x : "(none)", c.ran ? "1" : "(none)");
        EXPECT_FALSE(console.RanLine("exec boot.txt"));
        EXPECT_FALSE(console.RanLine("net download a b"));
        if (c.ran) {
            EXPECT_STREQ(symGetPtr("Y"), "2") << "the refused lines stop nothing after them";
            // At least two reports, one for each refused line; other code may log as well.
            EXPECT_GE(consoleReportCount(), 2);
        } else {
            EXPECT_TRUE(console.Ran().empty());
        }
    }
    // The form went as a POST to the endpoint's path.
    const std::vector<SMockCapture> captures = mock_.Captures();
    ASSERT_FALSE(captures.empty());
    // The first capture belongs to the whole answer. The body ends in "name=a b" with its blank as
    // it was given: the format string is filled in without encoding, so a caller has to encode a
    // value that needs it.
    EXPECT_EQ(captures[0].bytes.rfind("POST /startup HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(captures[0].bytes.substr(captures[0].bytes.size() - 8), "name=a b");
}

// A news page runs only when it came over https with a verified server.
TEST_F(HttpClient, NewsRunsOnlyOverVerifiedHttps) {
    mock_.SetAnswer("/news.txt", mockText("sym set NewsRan 1\n"));
    struct Case {
        const char* name;
        std::string url;
        bool        queued;
    };
    const Case cases[] = {
        {"VerifiedHttps", Mock("/news.txt"), true},
        {"PlainHttp", Files("/news.txt"), false},
        {"AnotherHostsCertificate", Mock("/news.txt", kTestCaOtherName), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleCancelAll();
        ASSERT_TRUE(httpGetNews(c.url.c_str()));
        CNetClient& client = netClient();
        // httpGetNews takes no completion, so g_outcome cannot tell when it is done. The loop
        // instead waits until the request has passed all three stages: waiting to start, active,
        // and waiting for its completion.
        for (int i = 0; i < 10000 && (!client.requestStart.Empty() || !client.activeRequests.empty() ||
                                      !client.requestCompletion.Empty());
             ++i) {
            client.Pump(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client.Pump(0, false);
        // The page is counted in the console queue and not run. All three addresses serve the same
        // line, so the way it came is what decides.
        EXPECT_EQ(online_kit::CRecordingConsole::Queued().size(), c.queued ? 1u : 0u);
    }
}

}  // namespace

namespace {

// When every connection is taken, or the output file cannot be made, the
// request still reports: failure for the first, the body from memory for
// the second (nothing written).
TEST_F(HttpClient, RequestsThatCannotRunAsAskedStillReport) {
    // The fixture's socket layer is closed and opened again with a single connection, so that two
    // requests are enough to run out. The names seeded in SetUp are still needed by the requests
    // below.
    netSocketShutdown();
    const std::string roots = peer_harness::fileText(scratch_ / kTestCaCertFile);
    const char* list[2] = {roots.c_str(), nullptr};
    ASSERT_TRUE(netSocketInit(1, 0, list, nullptr, nullptr));
    mock_.SetAnswer("/one", mockText("one"));
    ASSERT_TRUE(httpRequestUrl(Mock("/one").c_str(), nullptr, nullptr, 0, recordCompletion, nullptr, nullptr));
    ASSERT_TRUE(httpRequestUrl(Mock("/one").c_str(), nullptr, nullptr, 0, recordCompletion, nullptr, nullptr));
    CNetClient& client = netClient();
    client.PumpHttpRequests();
    client.PumpHttpRequests();   // no connection left: completes with failure
    client.PumpHttpRequests();
    // Only the request step has run so far, so the first request cannot have its answer yet. The
    // one completion is that of the second request, which found no connection.
    EXPECT_EQ(g_outcome.calls, 1);
    EXPECT_FALSE(g_outcome.ok);
    // Waits for a total of two. The later completion overwrites the record, so the success seen
    // below is the first request's.
    ASSERT_TRUE(PumpUntilDone(2));
    EXPECT_TRUE(g_outcome.ok) << "the first request ran";

    g_outcome = SOutcome();
    // The folder is never made, so no file can be created in it. The body then holds the page's
    // text in place of a path, which is how a caller can tell the two apart.
    const fs::path target = scratch_ / "no such folder" / "news.txt";
    ASSERT_TRUE(httpGet(Files("/news.txt").c_str(), target.string().c_str(), recordDone, nullptr));
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_TRUE(g_outcome.ok);
    EXPECT_EQ(g_outcome.body, "sym set NewsRan 1\n");
    EXPECT_FALSE(fs::exists(target));
}

// An explicit port wins over the scheme's: the mock on 8443 (when that
// port is free on this machine).
TEST_F(HttpClient, AnExplicitPortWins) {
    // A second mock with the certificate files SetUp has made, since the fixture's own mock takes
    // whatever port it gets and this test needs a known one.
    CMockBackend fixed;
    SMockBackendOptions options;
    options.certChain = (scratch_ / kTestCaServerCertFile).string();
    options.certKey = (scratch_ / kTestCaServerKeyFile).string();
    options.ports = {8443};
    std::string error;
    // A port taken by another program says nothing about the client, so the test is skipped and
    // not failed.
    if (!fixed.Start(options, &error)) GTEST_SKIP() << "port 8443 is taken: " << error;
    peer_harness::CPeerThread<CMockBackend> thread(fixed);
    thread.Start();
    fixed.SetAnswer("/a/b", mockText("hello"));
    // Without the port in the address, https would go to 443 and never reach this mock.
    ASSERT_TRUE(httpGet("https://backend.quorvel.test:8443/a/b?x=1#part", nullptr, recordDone, nullptr));
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_TRUE(g_outcome.ok);
    EXPECT_EQ(g_outcome.body, "hello");
    const std::vector<SMockCapture> captures = fixed.Captures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].bytes.rfind("GET /a/b HTTP/1.1\r\n", 0), 0u);
    // The thread serves the local mock, so it is stopped before both go out of scope.
    thread.Stop();
}

}  // namespace

namespace {

// Leaving with a download under way removes its temporary file and leaves
// the target as it was.
TEST_F(HttpClient, LeavingDropsADownloadUnderWay) {
    mock_.SetAnswer("/late", mockText("new bytes"));
    SMockFault delay;
    delay.path = "/late";
    delay.kind = MockFault::delay;
    // The delay holds the answer back, so the request is still under way when the test leaves.
    delay.value = 2000;
    mock_.AddFault(delay);
    const fs::path target = scratch_ / "late.txt";
    writeFile(target, "the old file");
    ASSERT_TRUE(httpGet(Mock("/late").c_str(), target.string().c_str(), recordDone, nullptr));
    // One request step is enough to start the request and to create its temporary file, before a
    // single byte of the answer has come.
    netClient().PumpHttpRequests();
    ASSERT_EQ(netClient().activeRequests.size(), 1u);
    EXPECT_TRUE(fs::exists(target.string() + kHttpPartSuffix));
    netClient().Leave();
    EXPECT_TRUE(netClient().activeRequests.empty());
    EXPECT_FALSE(fs::exists(target.string() + kHttpPartSuffix));
    EXPECT_EQ(peer_harness::fileText(target), "the old file");
    // A request dropped by leaving does not report, not even as a failure. Code that waits for a
    // completion cannot count on one after Leave().
    EXPECT_EQ(g_outcome.calls, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Answers that stop coming, from a host written in the test, on a manual
// clock: a request ends when nothing of its answer has come for
// kHttpIdleSeconds, counted from its start or from the last bytes.

class HttpDeadline : public testing::Test {
protected:
    // Time stands still unless a test calls AdvanceSeconds, so the deadlines can be tried to a
    // tenth of a second without waiting for them.
    CManualTimeSource clock{1000000, 0};

    void SetUp() override {
        setClockTimeSource(&clock);
        netClient().ResetForTest();
        ASSERT_TRUE(netSocketInit(4, 0, nullptr, nullptr, nullptr));
        std::string error;
        // Port 0 lets the system choose a free one; Url() asks the listener which it was.
        ASSERT_TRUE(listener_.Listen("127.0.0.1", 0, &error)) << error;
        g_outcome = SOutcome();
        g_progress.clear();
    }
    void TearDown() override {
        netClient().ResetForTest();
        netSocketShutdown();
        // The clock is a member of the fixture, so it must not stay installed once the fixture is
        // gone. The client and the sockets are closed before that, while they can still read it.
        setClockTimeSource(nullptr);
    }

    // Pumps for a few milliseconds of real time (the clock stands still).
    static void PumpAWhile() {
        // The clock does not move here, but sockets and threads need real time. These rounds give
        // a due timeout or waiting bytes the chance to be handled before a test counts
        // completions.
        for (int i = 0; i < 20; ++i) {
            netClient().Pump(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Pumps until the host has the whole request.
    bool Accept() {
        std::string request;
        for (int i = 0; i < 5000; ++i) {
            netClient().Pump(0, false);
            if (!host_.IsOpen())
                listener_.Accept(host_);
            char buffer[4096];
            size_t moved = 0;
            // Reads until the connection has nothing more for now. The request may come in pieces,
            // so they are collected in one string and the search below looks at all of it.
            while (host_.IsOpen() && host_.Read(buffer, sizeof buffer, moved) == SocketIo::ok)
                request.append(buffer, moved);
            // The blank line ends the header. That is the whole request here, because a GET has no
            // body.
            if (request.find("\r\n\r\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Sends bytes and pumps until the request has taken them.
    bool Answer(const std::string& bytes) {
        size_t moved = 0;
        // The answers are a few dozen bytes, so one write is expected to take them all, and a
        // partial one counts as failed.
        if (host_.Write(bytes.data(), bytes.size(), moved) != SocketIo::ok || moved != bytes.size())
            return false;
        const size_t before = g_progress.size();
        // Arrival shows either as a new progress report or as the completion. Returning earlier
        // would let a test move the clock before the client has seen the bytes, and the idle time
        // would be counted from the wrong moment.
        for (int i = 0; i < 5000 && g_progress.size() == before && g_outcome.calls == 0; ++i) {
            netClient().Pump(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_progress.size() > before || g_outcome.calls > 0;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(listener_.Port()) + "/version"; }

    CTcpListener   listener_;
    CTcpConnection host_;
};

TEST_F(HttpDeadline, ARequestEndsWhenItsAnswerStopsComing) {
    struct Step {
        double      advance;      // seconds on the clock first
        std::string send;         // then these bytes from the host ("" nothing)
        int         calls;        // completions by then
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";
    // 19.9 s and then 0.2 s more put the two sides of a 20 s limit to the test. In the second case
    // the same steps follow bytes sent at 10 s, so the request lives past 20 s in all and ends
    // 20.1 s after its last bytes. The third takes 45 s, but no gap is longer than 15 s, and "ab",
    // "cd" and "ef" make up the 6 bytes announced.
    const struct {
        const char*       name;
        std::vector<Step> steps;
        bool              ok;
    } cases[] = {
        {"a host that never answers", {{19.9, "", 0}, {0.2, "", 1}}, false},
        {"a host that stops half-way", {{10, head + "ab", 0}, {19.9, "", 0}, {0.2, "", 1}}, false},
        {"a slow answer that keeps coming", {{15, head + "ab", 0}, {15, "cd", 0}, {15, "ef", 1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_outcome = SOutcome();
        g_progress.clear();
        // The connection of the case before is closed first, because Accept() takes a new one only
        // while host_ is not open.
        host_.Close();
        ASSERT_TRUE(httpGet(Url().c_str(), nullptr, recordDone, recordProgress));
        ASSERT_TRUE(Accept());
        for (const Step& step : c.steps) {
            // The clock moves before the bytes are sent, so each step's seconds are a silence that
            // the bytes then end.
            clock.AdvanceSeconds(step.advance);
            if (!step.send.empty()) {
                ASSERT_TRUE(Answer(step.send));
            }
            PumpAWhile();
            ASSERT_EQ(g_outcome.calls, step.calls) << "after " << step.advance << " s more";
        }
        EXPECT_EQ(g_outcome.ok, c.ok);
        EXPECT_EQ(g_outcome.body, c.ok ? "abcdef" : "");
        EXPECT_TRUE(netClient().activeRequests.empty());
        // One more poll lets the socket layer finish closing, so that the count below shows
        // whether the request gave its connection back.
        netSocketPoll();
        EXPECT_EQ(netSocketsInUse(), 0) << "the connection went with the request";
    }
}

}  // namespace
