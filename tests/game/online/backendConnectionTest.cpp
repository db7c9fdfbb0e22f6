// The persistent backend connection against the mock backend's persistent
// side (the clocks on a manual source, so every retry and deadline moves
// only when the test moves it), its receive side on its own, and offline
// play.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoNetEndpoints.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/backendLogin.h"
#include "game/online/backendStats.h"
#include "game/online/crashUpload.h"
#include "game/online/netClient.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

constexpr const char* kToken    = "tok-3141";
constexpr const char* kDumpText = "Signal: 11 (SIGSEGV), code 1\nStack:\n# Build: Linux 16891 (test)";

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// What the completions saw, in order.
std::vector<std::string> g_completed;

void record(const char* body, int length, void* user) {
    g_completed.push_back(std::string(static_cast<const char*>(user)) + "=" + std::string(body, length));
}

std::string symText(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

// What "if backend auth == <word>" decides.
bool authIs(const char* word) {
    symSet("_menucond", "x");
    consoleExecute((std::string("if backend auth == ") + word).c_str());
    return symText("_menucond") == "1";
}

class BackendConnection : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, "sym set StoreLine 1\n"));
        mockThread_.Start();

        // The status report is not due unless a test asks for it (WriteCrashDump).
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        g_completed.clear();
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
    }

    static void SetBackend(const char* host, uint16_t port) { backend_mock::setBackendHost(host, port); }
    // Frames (the network pump, then the console's queue) until `done`
    // holds; at most 10 s of real time.
    static bool PumpUntil(const std::function<bool()>& done) { return online_kit::pumpNetUntil(done); }
    static void PumpFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            netUpdate(0, false);
            consoleFlushPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Logged in, connected, the client information answered: state 8.
    void Connect() {
        backendLoggedIn(kToken);
        ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendConnected; })) << backendState();
    }
    // The requests of the persistent side (numbered), oldest first.
    std::vector<SMockCapture> Numbered() const {
        std::vector<SMockCapture> out;
        for (const SMockCapture& c : mock_.Captures())
            if (c.sequence != 0) out.push_back(c);
        return out;
    }
    // A dump of an earlier run, where the status step looks for it, and the
    // status report due at the first authorized pump, as at start.
    std::string WriteCrashDump() const {
        const std::string dump = (scratch_ / "crash.dmp").string();
        std::ofstream(dump, std::ios::binary) << kDumpText;
        netClient().crashDumpFile = dump;
        netClient().statusDeadline = 0;
        netClient().crashUploadPending = true;
        crashUploadResetForTest();
        return dump;
    }
    size_t CapturesOf(const std::string& path) const {
        size_t n = 0;
        for (const SMockCapture& c : mock_.Captures())
            if (c.path == path) ++n;
        return n;
    }

    online_kit::CManualClock                clock_;
    online_kit::CRecordingConsole           console_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

// Log-in to ready: the lookup, the opening and "AUTH" lines, the client
// information request with its exact form, the answer's lines before the
// currency line, then the log-in reads as authorized.
TEST_F(BackendConnection, ALogInEndsConnectedAfterTheClientInformation) {
    EXPECT_EQ(backendState(), kBackendSignedOut);
    EXPECT_TRUE(authIs("notauthorized"));
    backendLoggedIn(kToken);
    EXPECT_TRUE(authIs("pending"));
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendConnected; }));
    EXPECT_TRUE(authIs("authorized"));
    EXPECT_EQ(mock_.AuthAccepted(), 1);

    const std::vector<SMockCapture> numbered = Numbered();
    ASSERT_EQ(numbered.size(), 1u);
    EXPECT_EQ(numbered[0].path, "/store");
    EXPECT_EQ(numbered[0].sequence, 1u);
    const std::string form = "platform=" + urlEncode(backendClientInfoText().c_str());
    EXPECT_NE(numbered[0].bytes.find("\r\n\r\n" + form), std::string::npos) << numbered[0].bytes;
    EXPECT_EQ(backendClientInfoText().compare(0, 4, "Win:"), 0);

    std::vector<std::string> order;
    for (const online_kit::SRanLine& r : console_.Ran())
        if (r.line.compare(0, 8, "sym set ") == 0) order.push_back(r.line + (r.origin == ConsoleOrigin::backend ? " (backend)" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"sym set StoreLine 1 (backend)", "sym set P_Currency USD"}));
}

// The client information text: the kernel's numbers, then the processor's
// brand text with its runs of blanks shortened.
TEST_F(BackendConnection, BlanksOfTheBrandTextAreShortened) {
    const struct {
        const char* name;
        const char* brand;
        const char* squeezed;
    } cases[] = {
        {"inner runs", "Intel(R)  Xeon(R)   CPU", "Intel(R) Xeon(R) CPU"},
        {"a leading run survives once", "      AMD EPYC", " AMD EPYC"},
        {"nothing to do", "Plain", "Plain"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(backendSqueezeBlanks(c.brand), c.squeezed) << c.name;
}

// The request texts, byte for byte: a form of any length (never cut at
// 1,024 bytes) and a PUT with its content type as the backend reads it.
TEST_F(BackendConnection, RequestTextsAreSentByteForByte) {
    Connect();
    const std::string value(3000, 'v');
    const std::string bytes("\x00\x01stats\xff", 8);
    backendPost("longForm", nullptr, nullptr, "a=%s&b=%d", value.c_str(), 7);
    backendPut("bytes", bytes.data(), bytes.size(), nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([this] { return Numbered().size() == 3; }));
    const std::vector<SMockCapture> numbered = Numbered();
    const std::string host = kTestCaServerName;
    const std::string form = "a=" + value + "&b=7";
    EXPECT_EQ(numbered[1].bytes, "POST /longForm HTTP/1.1\r\nHost: " + host +
                                     "\r\nUser-Agent: Varn;16891;Win32 \r\nContent-Type: "
                                     "application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(numbered[2].bytes, "PUT /bytes HTTP/1.1\r\nHost: " + host +
                                     "\r\nUser-Agent: Varn;16891;Win32 \r\nContent-Type: "
                                     "binary/octet-steam\r\nContent-Length: 8\r\n\r\n" + bytes);
    EXPECT_EQ(numbered[2].sequence, 3u);
}

// The statistics go as a PUT "stats" of at most 511 characters.
TEST_F(BackendConnection, StatisticsArePutCutTo511Characters) {
    Connect();
    backendPutStats("map:play:%08x:start", 0x4e1ff11du);
    backendPutStats("%s", std::string(600, 's').c_str());
    ASSERT_TRUE(PumpUntil([this] { return CapturesOf("/stats") == 2; }));
    const std::vector<SMockCapture> numbered = Numbered();
    const std::string& first = numbered[1].bytes;
    const std::string& second = numbered[2].bytes;
    EXPECT_EQ(first.substr(first.find("\r\n\r\n") + 4), "map:play:4e1ff11d:start");
    EXPECT_EQ(second.substr(second.find("\r\n\r\n") + 4), std::string(511, 's'));
}

// At most ten requests wait for their answers; the eleventh goes when one
// of them is answered, and answers in any order complete their own request.
TEST_F(BackendConnection, TheEleventhRequestWaitsForAnAnswer) {
    Connect();
    mock_.SetHandler("/echo", [](const SMockRequest& r) { return mockText(r.request.body); });
    mock_.HoldAnswers();
    static const char* kNames[] = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11"};
    for (const char* name : kNames) backendPost("echo", record, const_cast<char*>(name), "%s", name);
    ASSERT_TRUE(PumpUntil([this] { return mock_.HeldAnswers() == 10; }));
    PumpFrames(20);
    EXPECT_EQ(mock_.HeldAnswers(), 10u) << "the eleventh is not sent";
    EXPECT_EQ(backendCountsForTest().inFlight, 10u);
    EXPECT_EQ(backendCountsForTest().queued, 1u);
    EXPECT_TRUE(g_completed.empty());

    // The fourth request's answer; answers are no longer held, so the
    // eleventh, sent once the fourth is answered, is answered at once.
    mock_.ReleaseAnswers({3});
    ASSERT_TRUE(PumpUntil([] { return g_completed.size() == 2; }));
    EXPECT_EQ(g_completed, (std::vector<std::string>{"r4=r4", "r11=r11"}));
    EXPECT_EQ(Numbered().back().sequence, 12u) << "request 1 was the client information";
    EXPECT_EQ(mock_.HeldAnswers(), 9u);
    mock_.ReleaseAnswers({8, 7, 6, 5, 4, 3, 2, 1, 0});
    ASSERT_TRUE(PumpUntil([] { return g_completed.size() == 11; }));
    EXPECT_EQ(g_completed[2], "r10=r10");
    EXPECT_EQ(g_completed[10], "r1=r1");
}

// After 4,294,967,295 the next number is 1, never 0.
TEST_F(BackendConnection, TheNumbersSkipZeroWhenTheyWrap) {
    Connect();
    backendSetSequenceForTest(0xFFFFFFFEu);
    for (const char* name : {"a", "b", "c"}) backendPost("echo", record, const_cast<char*>(name), "x");
    mock_.SetAnswer("/echo", mockText("ok"));
    ASSERT_TRUE(PumpUntil([] { return g_completed.size() == 3; }));
    const std::vector<SMockCapture> numbered = Numbered();
    ASSERT_EQ(numbered.size(), 4u);
    EXPECT_EQ(numbered[1].sequence, 0xFFFFFFFFu);
    EXPECT_EQ(numbered[2].sequence, 1u);
    EXPECT_EQ(numbered[3].sequence, 2u);
    EXPECT_EQ(g_completed, (std::vector<std::string>{"a=ok", "b=ok", "c=ok"}));
}

// An answer that arrives in pieces completes once, whole; the lines
// behind it are read as lines.
TEST_F(BackendConnection, AnAnswerInPiecesCompletesWhole) {
    Connect();
    const std::string body(3000, 'b');
    mock_.SetAnswer("/pieces", mockText(body));
    SMockFault split;
    split.path = "/pieces";
    split.kind = MockFault::split;
    split.value = 7;
    mock_.AddFault(split);
    mock_.HoldAnswers();
    backendPost("pieces", record, const_cast<char*>("p"), "x");
    ASSERT_TRUE(PumpUntil([this] { return mock_.HeldAnswers() == 1; }));
    mock_.ReleaseAnswers();
    mock_.PushLine("gamemsg log behind");   // written behind the answer
    ASSERT_TRUE(PumpUntil([this] { return console_.RanLine("gamemsg log behind") && !g_completed.empty(); }));
    EXPECT_EQ(g_completed, std::vector<std::string>{"p=" + body});
}

// A failed answer (a status 400 to 599, a body above the limit) gets no
// completion and goes again a second later with a new number; the second
// send succeeds.
TEST_F(BackendConnection, AFailedAnswerIsSentAgainAfterOneSecond) {
    Connect();
    const struct {
        const char* name;
        MockFault   kind;
        long        value;
        int64_t     bodyLimit;
        bool        chunked;
    } cases[] = {
        {"not found", MockFault::status, 404, 0, false},
        {"server error", MockFault::status, 503, 0, false},
        {"above the body limit", MockFault::status, 200, 99, false},
        {"chunked, above the body limit", MockFault::status, 200, 99, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_completed.clear();
        SMockAnswer answer = mockText(std::string(100, 'o'));
        answer.chunked = c.chunked;
        answer.chunkSize = 30;
        mock_.SetAnswer("/once", answer);
        CNetEndpoints endpoints = netEndpoints();
        endpoints.bodyLimit = c.bodyLimit > 0 ? c.bodyLimit : 16 * 1024 * 1024;
        netSetEndpoints(endpoints);
        netTakeEndpoints();
        if (c.value != 200) {
            SMockFault fault;
            fault.path = "/once";
            fault.kind = c.kind;
            fault.value = c.value;
            fault.times = 1;
            mock_.AddFault(fault);
        }
        const size_t before = CapturesOf("/once");
        backendPost("once", record, const_cast<char*>("once"), "x");
        ASSERT_TRUE(PumpUntil([] { return backendCountsForTest().done == 1; }));
        PumpFrames(5);
        EXPECT_TRUE(g_completed.empty());
        EXPECT_EQ(CapturesOf("/once"), before + 1) << "not sent again before the second has passed";
        if (c.bodyLimit > 0) {
            endpoints.bodyLimit = 16 * 1024 * 1024;
            netSetEndpoints(endpoints);
            netTakeEndpoints();
        }
        clock_.AdvanceSeconds(1.0);
        ASSERT_TRUE(PumpUntil([] { return !g_completed.empty(); }));
        EXPECT_EQ(g_completed, std::vector<std::string>{"once=" + std::string(100, 'o')});
        const std::vector<SMockCapture> numbered = Numbered();
        EXPECT_EQ(numbered[numbered.size() - 1].sequence, numbered[numbered.size() - 2].sequence + 1);
        EXPECT_EQ(backendState(), kBackendConnected);
    }
}

// The tenth failure of one request: not available, every queue empty, no
// completion.
TEST_F(BackendConnection, TenFailuresMakeTheBackendNotAvailable) {
    Connect();
    backendPost("missing", record, const_cast<char*>("m"), "x");
    for (int send = 1; send <= kBackendSends; ++send) {
        ASSERT_TRUE(PumpUntil([this, send] { return CapturesOf("/missing") == static_cast<size_t>(send); })) << send;
        ASSERT_TRUE(PumpUntil([] { return backendCountsForTest().done == 1 || backendState() == kBackendNotAvailable; }));
        clock_.AdvanceSeconds(1.0);
    }
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendNotAvailable; }));
    PumpFrames(2);
    const CBackendCounts counts = backendCountsForTest();
    EXPECT_EQ(counts.queued + counts.inFlight + counts.done, 0u);
    EXPECT_EQ(counts.connection, kNetLocalId);
    EXPECT_TRUE(g_completed.empty());
    EXPECT_TRUE(authIs("notavailable"));
    std::vector<uint32_t> numbers;
    for (const SMockCapture& c : Numbered())
        if (c.path == "/missing") numbers.push_back(c.sequence);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// "AUTHERR" with requests queued: signed out, the requests dropped at the
// next frame without their completions, the stored log-in rewritten (the
// ticket goes).
TEST_F(BackendConnection, AuthErrorSignsOutAndDropsTheRequests) {
    backendSetToken("stored-ticket");
    backendSetRemember(true);
    ASSERT_EQ(peer_harness::fileText(loginTicketFilePath()), "stored-ticket");
    mock_.HoldAnswers();
    backendLoggedIn("unknown-token");
    backendPost("a", record, const_cast<char*>("a"), "x");
    backendPost("b", record, const_cast<char*>("b"), "x");
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendSignedOut; }));
    EXPECT_EQ(mock_.AuthRefused(), 1);
    EXPECT_EQ(loginStoreRegistryCalls(), 2);
    EXPECT_EQ(peer_harness::fileText(loginTicketFilePath()), "") << "the stored ticket went";
    EXPECT_TRUE(authIs("notauthorized"));
    PumpFrames(2);
    const CBackendCounts counts = backendCountsForTest();
    EXPECT_EQ(counts.queued + counts.inFlight + counts.done, 0u);
    EXPECT_FALSE(counts.hasToken);
    EXPECT_EQ(counts.connection, kNetLocalId);
    EXPECT_TRUE(g_completed.empty());
}

// A drop while connected: a new lookup; the three unanswered requests go
// again after the new "AUTH" line, behind the two already waiting, each
// completed once.
TEST_F(BackendConnection, ADropSendsTheUnansweredRequestsAgain) {
    Connect();
    mock_.SetHandler("/echo", [](const SMockRequest& r) { return mockText(r.request.body); });
    mock_.HoldAnswers();
    for (const char* name : {"r1", "r2", "r3"}) backendPost("echo", record, const_cast<char*>(name), "%s", name);
    ASSERT_TRUE(PumpUntil([this] { return mock_.HeldAnswers() == 3; }));
    for (const char* name : {"w1", "w2"}) backendPost("echo", record, const_cast<char*>(name), "%s", name);
    mock_.DropConnections();
    // The connection's events alone, without a backend pump: w1 and w2
    // stay queued.
    for (int i = 0; i < 5000 && backendState() == kBackendConnected; ++i) {
        while (NetMessage* event = netSocketPoll()) {
            netClient().HandleEvent(*event);
            netSocketFree(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(backendState(), kBackendRelookup);
    EXPECT_TRUE(authIs("authorized")) << "a drop after the log-in keeps the log-in";
    EXPECT_EQ(backendCountsForTest().queued, 5u);
    EXPECT_EQ(backendCountsForTest().inFlight, 0u);
    mock_.ReleaseAnswers();   // to the dropped connection: nobody reads them
    ASSERT_TRUE(PumpUntil([] { return g_completed.size() == 5; }));
    PumpFrames(5);
    EXPECT_EQ(mock_.AuthAccepted(), 2);
    EXPECT_EQ(g_completed, (std::vector<std::string>{"w1=w1", "w2=w2", "r1=r1", "r2=r2", "r3=r3"}));
    std::vector<std::string> second;
    const int lastConnection = Numbered().back().connection;
    for (const SMockCapture& c : Numbered())
        if (c.connection == lastConnection) second.push_back(c.bytes.substr(c.bytes.find("\r\n\r\n") + 4) + "#" + std::to_string(c.sequence));
    EXPECT_EQ(second, (std::vector<std::string>{"w1#1", "w2#2", "r1#3", "r2#4", "r3#5"}));
}

// A second log-in while connected opens a new connection, whose numbers
// start at 1 again: the requests the old one left unanswered go again on
// it, behind the ones waiting, and each completes once.
TEST_F(BackendConnection, ALogInWhileConnectedSendsTheUnansweredRequestsAgain) {
    Connect();
    mock_.SetHandler("/echo", [](const SMockRequest& r) { return mockText(r.request.body); });
    mock_.HoldAnswers();
    for (const char* name : {"r1", "r2", "r3"}) backendPost("echo", record, const_cast<char*>(name), "%s", name);
    ASSERT_TRUE(PumpUntil([this] { return mock_.HeldAnswers() == 3; }));
    backendLoggedIn(kToken);
    mock_.ReleaseAnswers({99});   // answer from now on; the held ones are the old connection's
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendConnected && g_completed.size() == 3; }))
        << backendState() << " " << g_completed.size();
    PumpFrames(5);
    EXPECT_EQ(g_completed, (std::vector<std::string>{"r1=r1", "r2=r2", "r3=r3"}));
    EXPECT_EQ(mock_.AuthAccepted(), 2);
    EXPECT_EQ(backendCountsForTest().inFlight, 0u);
    EXPECT_EQ(backendCountsForTest().queued, 0u);
    std::vector<std::string> second;
    const int lastConnection = Numbered().back().connection;
    for (const SMockCapture& c : Numbered())
        if (c.connection == lastConnection) second.push_back(c.path + "#" + std::to_string(c.sequence));
    EXPECT_EQ(second, (std::vector<std::string>{"/echo#1", "/echo#2", "/echo#3", "/store#4"}));
}

// An answer number nobody asked for: the client closes the connection and
// treats it as a drop; the unanswered request goes again and completes
// once.
TEST_F(BackendConnection, AnUnknownAnswerNumberReconnects) {
    Connect();
    mock_.SetAnswer("/echo", mockText("answer"));
    mock_.HoldAnswers();
    backendPost("echo", record, const_cast<char*>("e"), "x");
    ASSERT_TRUE(PumpUntil([this] { return mock_.HeldAnswers() == 1; }));
    mock_.PushRaw("HTTP 7\n");
    ASSERT_TRUE(PumpUntil([] { return backendState() != kBackendConnected; }));
    mock_.ReleaseAnswers({99});   // answer from now on; the held one is never written
    ASSERT_TRUE(PumpUntil([this] { return g_completed.size() == 1 && mock_.AuthAccepted() == 2; }));
    PumpFrames(5);
    EXPECT_EQ(g_completed, std::vector<std::string>{"e=answer"});
    EXPECT_EQ(mock_.AuthAccepted(), 2);
    EXPECT_EQ(CapturesOf("/address"), 2u);
    EXPECT_EQ(backendState(), kBackendConnected);
}

// The address lookup: an answer that is empty, not a host, or failed is a
// failed attempt, tried again a second later; five failures in a row end
// in not available, a good answer in time connects.
TEST_F(BackendConnection, AddressAnswersThatFailFiveTimesEndNotAvailable) {
    const struct {
        const char* name;
        MockFault   kind;
        long        value;
        const char* host;
        int         failures;
        int         endState;
    } cases[] = {
        {"empty five times", MockFault::empty, 0, nullptr, 5, kBackendNotAvailable},
        {"a service error five times", MockFault::status, 503, nullptr, 5, kBackendNotAvailable},
        {"not a host", MockFault::status, 0, "bad host;rm -rf", 5, kBackendNotAvailable},
        {"a url instead of a host", MockFault::status, 0, "https://x.test/", 5, kBackendNotAvailable},
        {"empty four times, then a host", MockFault::empty, 0, nullptr, 4, kBackendConnected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backendResetForTest();
        backendStart();
        mock_.ClearFaults();
        mock_.SetAddressHost(c.host != nullptr ? c.host : kTestCaServerName);
        if (c.value != 0 || c.kind == MockFault::empty) {
            SMockFault fault;
            fault.path = "/address";
            fault.kind = c.kind;
            fault.value = c.value;
            fault.times = c.failures;
            mock_.AddFault(fault);
        }
        const size_t before = CapturesOf("/address");
        backendLoggedIn(kToken);
        for (int attempt = 1; attempt <= c.failures; ++attempt) {
            ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendLookupRetry || backendState() == kBackendNotAvailable; }))
                << attempt;
            EXPECT_TRUE(authIs("pending"));
            clock_.AdvanceSeconds(1.0);
            PumpFrames(1);
        }
        ASSERT_TRUE(PumpUntil([&] { return backendState() == c.endState; })) << backendState();
        EXPECT_EQ(CapturesOf("/address") - before, static_cast<size_t>(c.endState == kBackendConnected ? 5 : 5));
    }
}

// The receive side on its own: what lines do, in pieces of any size.
TEST_F(BackendConnection, ReceivedLinesInPieces) {
    const std::string longLine(100 * 1024, 'x');
    const struct {
        const char*              name;
        std::vector<std::string> pieces;
        std::vector<std::string> ran;
        const char*              report;     // the last debug report; null: none
    } cases[] = {
        {"a CON line split over two events runs once, whole", {"CON gamemsg log he", "llo\n"}, {"gamemsg log hello"}, nullptr},
        {"a carriage return before the line feed", {"CON gamemsg log crlf\r\n"}, {"gamemsg log crlf"}, nullptr},
        {"HTTP 0 stays in line mode", {"HTTP 0\nCON gamemsg log zero\n"}, {"gamemsg log zero"}, nullptr},
        {"HTTP with blanks and 0", {"HTTP   0\nCON gamemsg log z2\n"}, {"gamemsg log z2"}, nullptr},
        {"other lines are ignored", {"PING\nCON\nCONX gamemsg log no\nHTTP/1.1 200 OK\n"}, {}, nullptr},
        {"a 100 KiB line is dropped, the next line runs", {longLine, "\nCON gamemsg log after\n"},
         {"gamemsg log after"}, nullptr},
        {"a CON line is expanded once, not twice", {"CON gamemsg log $Once\n"}, {"gamemsg log $Twice"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backendSetStateForTest(kBackendConnected);
        symSet("Once", "$Twice");
        console_.Clear();
        clearConsoleReports();
        for (const std::string& piece : c.pieces) {
            backendReceive(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
            if (&piece == &c.pieces.front() && c.pieces.size() > 1) {
                consoleFlushPending();
                EXPECT_TRUE(console_.Ran().empty()) << "nothing runs before the line feed";
            }
        }
        consoleFlushPending();
        std::vector<std::string> ran;
        for (const online_kit::SRanLine& r : console_.Ran()) {
            ran.push_back(r.line);
            EXPECT_EQ(r.origin, ConsoleOrigin::backend);
        }
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(backendState(), kBackendConnected);
        EXPECT_EQ(backendCountsForTest().answering, 0u);
    }
}

// The 100 KiB line reports its drop once, when it passes the limit.
TEST_F(BackendConnection, ALineAboveTheLimitIsDroppedWithALogLine) {
    backendSetStateForTest(kBackendConnected);
    clearConsoleReports();
    const std::string part(40 * 1024, 'y');
    backendReceive(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    EXPECT_EQ(consoleReportCount(), 0);
    backendReceive(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    EXPECT_EQ(consoleReportCount(), 1);
    EXPECT_NE(lastConsoleReport().find("longer than 65536 bytes was dropped"), std::string::npos);
    backendReceive(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    EXPECT_EQ(consoleReportCount(), 1);
}

// Pushed lines run only what the backend's list names.
TEST_F(BackendConnection, PushedLinesRunOnlyTheBackendsCommands) {
    Connect();
    const struct {
        const char* line;
        bool        runs;
    } cases[] = {
        {"exec boot.txt", false},
        {"net download a b", false},
        {"patch x y z", false},
        {"gamemsg log hello", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        console_.Clear();
        clearConsoleReports();
        mock_.PushLine(c.line);
        mock_.PushLine("sym set PushDone 1");
        ASSERT_TRUE(PumpUntil([this] { return console_.RanLine("sym set PushDone 1"); }));
        EXPECT_EQ(console_.RanLine(c.line), c.runs);
        if (c.runs)
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
        symSet("PushDone", "0");
    }
}

// Chat lines go out in states 8 and 9 only, oldest first, as "CHAT
// <channel> <text>"; queued before, they wait.
TEST_F(BackendConnection, ChatLinesWaitForTheConnection) {
    std::vector<std::pair<std::string, std::string>> heard;
    backendQueueChat("mm", "early words");
    PumpFrames(3);
    EXPECT_EQ(backendCountsForTest().chat, 1u);
    Connect();
    netServices().QueueBackendChat("mm", "through the engine");
    backendQueueChat(nullptr, nullptr);
    backendQueueChat("mm", "two\nHTTP 9\r\nlines");
    ASSERT_TRUE(PumpUntil([this] { return mock_.ChatLines().size() == 4; }));
    PumpFrames(3);
    EXPECT_EQ(mock_.ChatLines(), (std::vector<std::pair<std::string, std::string>>{
                                     {"mm", "early words"}, {"mm", "through the engine"}, {"", ""},
                                     {"mm", "two HTTP 9  lines"}}));
    EXPECT_TRUE(Numbered().size() == 1u) << "a chat text adds no request";
}

// Every state gives its word.
TEST_F(BackendConnection, EachStateGivesItsWord) {
    const struct {
        int         state;
        const char* word;
    } cases[] = {
        {kBackendNotAvailable, "notavailable"}, {kBackendTicketLoaded, "pending"},
        {kBackendSignedOut, "notauthorized"},   {kBackendLoggingIn, "pending"},
        {kBackendLookup, "pending"},            {kBackendLookupRetry, "pending"},
        {kBackendRelookup, "authorized"},       {kBackendRelookupRetry, "authorized"},
        {kBackendConnected, "authorized"},      {kBackendClientInfo, "pending"},
        {kBackendOffline, "authorized"},        {-1, "notavailable"},
        {42, "notavailable"},
    };
    for (const auto& c : cases) {
        backendSetStateForTest(c.state);
        EXPECT_TRUE(authIs(c.word)) << c.state;
        EXPECT_STREQ(backendAuthWord(netServices().BackendAuthState()), c.word) << c.state;
    }
}

// The connection server's address must be a host name or four dotted
// numbers.
TEST_F(BackendConnection, HostTexts) {
    const struct {
        std::string text;
        bool        host;
    } cases[] = {
        {"backend.test", true},     {"127.0.0.1", true},        {"a-b.c", true},
        {"", false},                {"127.0.0.256", false},       {"a..b", false},
        {"host:443", false},        {"https://a", false},       {"a b", false},
        {".a", false},              {"a.", false},              {std::string(64, 'a'), false},
        {"127.0.1", false},         {"127.0.0.1.", false},      {"127.0.0.0001", false},
    };
    for (const auto& c : cases) EXPECT_EQ(backendIsHostText(c.text), c.host) << c.text;
}

// Offline play: nothing opened or sent, no completion, the log-in
// authorized for the whole run.
TEST_F(BackendConnection, OfflineNothingIsOpenedOrSent) {
    SetBackend("", mock_.Ports().at(0));
    backendResetForTest();
    backendStart();
    const std::string dump = (scratch_ / "crash.dmp").string();
    { std::ofstream(dump) << "report"; }
    const struct {
        const char*           name;
        std::function<void()> act;
    } cases[] = {
        {"a post", [] { backendPost("messages", record, const_cast<char*>("post"), "x"); }},
        {"a post with the default completion", [] { backendPost("setBadge", nullptr, nullptr, "badge=%c", 'a'); }},
        {"a PUT", [] { backendPut("saveloadout", "{}", 2, record, const_cast<char*>("put")); }},
        {"statistics", [] { backendPutStats("map:play:%08x:start", 1u); }},
        {"a chat line", [] { backendQueueChat("mm", "hello"); }},
        {"a crash upload", [&] { EXPECT_FALSE(uploadCrashDump(dump.c_str(), deleteCrashDump)); }},
        {"a stored ticket", [] {
             backendSetToken("ticket");
             backendStart();
             EXPECT_TRUE(backendCountsForTest().hasToken) << "kept";
         }},
        {"a log-in", [] { backendLoggedIn("token"); }},
        {"backend login", [] { consoleExecute("backend login name password"); }},
        {"a lookup after a drop", [] { backendLookupAddress(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        PumpFrames(3);
        EXPECT_EQ(backendState(), kBackendOffline);
        EXPECT_TRUE(authIs("authorized"));
        EXPECT_EQ(netServices().BackendAuthState(), kBackendAuthAuthorized);
        const CBackendCounts counts = backendCountsForTest();
        EXPECT_EQ(counts.queued + counts.inFlight + counts.done + counts.chat, 0u);
        EXPECT_EQ(counts.connection, kNetLocalId);
    }
    EXPECT_TRUE(g_completed.empty());
    EXPECT_TRUE(mock_.Captures().empty()) << "the mock saw no request";
    EXPECT_EQ(mock_.AuthAccepted() + mock_.AuthRefused(), 0);
    EXPECT_EQ(netSocketsInUse(), 0);
    EXPECT_TRUE(std::ifstream(dump).good()) << "the dump stays for a run with a backend";
    EXPECT_EQ(backendDiscardLog().chat.size(), 1u);
}

// A backend host that cannot be reached ends in not available, never in
// offline play.
TEST_F(BackendConnection, AnUnreachableBackendEndsNotAvailable) {
    uint16_t closedPort = 0;
    {
        CTcpListener listener;
        ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
        closedPort = listener.Port();
    }
    SetBackend(kTestCaServerName, closedPort);
    backendResetForTest();
    backendStart();
    EXPECT_EQ(backendState(), kBackendSignedOut);
    backendLoggedIn(kToken);
    for (int attempt = 0; attempt < kBackendAddressAttempts && backendState() != kBackendNotAvailable; ++attempt) {
        ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendLookupRetry || backendState() == kBackendNotAvailable; }));
        clock_.AdvanceSeconds(1.0);
        PumpFrames(1);
    }
    ASSERT_TRUE(PumpUntil([] { return backendState() == kBackendNotAvailable; }));
    EXPECT_TRUE(authIs("notavailable"));
    EXPECT_FALSE(backendIsOffline());
}

// The status reports and the crash dump of an earlier run (in the test's
// scratch folder): nothing before the log-in is authorized, then a report
// at the first authorized pump and every 180 seconds, the dump with the
// first one and deleted once the backend has it.
TEST_F(BackendConnection, StatusReportsStartAtTheFirstAuthorizedPumpThenEvery180Seconds) {
    const std::string dump = WriteCrashDump();
    // Signed out: nothing, however long the program runs.
    for (int i = 0; i < 3; ++i) {
        clock_.AdvanceSeconds(1000.0);
        PumpFrames(2);
    }
    EXPECT_EQ(netClient().Log().statusReports, 0);
    EXPECT_EQ(crashUploadLog().puts, 0);

    Connect();
    ASSERT_TRUE(PumpUntil([this, &dump] { return mock_.StatusReports() == 1 && !exists(dump); }));
    const std::vector<std::string> crashes = mock_.CrashReports();
    ASSERT_EQ(crashes.size(), 1u) << "the dump goes with the first status report";
    EXPECT_EQ(crashes[0], kDumpText);

    clock_.AdvanceSeconds(179.0);
    PumpFrames(5);
    EXPECT_EQ(netClient().Log().statusReports, 1);
    clock_.AdvanceSeconds(1.0);
    ASSERT_TRUE(PumpUntil([this] { return mock_.StatusReports() == 2; }));

    // A new dump in the same run waits for the next run.
    std::ofstream(dump, std::ios::binary) << kDumpText;
    clock_.AdvanceSeconds(180.0);
    ASSERT_TRUE(PumpUntil([this] { return mock_.StatusReports() == 3; }));
    EXPECT_EQ(mock_.CrashReports().size(), 1u);
    EXPECT_TRUE(exists(dump));
    EXPECT_EQ(netClient().Log().statusReports, 3);
}

TEST_F(BackendConnection, AFailedCrashUploadLeavesTheDump) {
    const std::string dump = WriteCrashDump();
    SMockFault refused;
    refused.path = "/crash";
    refused.kind = MockFault::status;
    refused.value = 500;
    mock_.AddFault(refused);
    Connect();
    ASSERT_TRUE(PumpUntil([this] { return CapturesOf("/crash") == 1 && mock_.StatusReports() == 1; }));
    PumpFrames(10);
    EXPECT_TRUE(exists(dump)) << "deleted only after a successful upload";
    EXPECT_EQ(crashUploadLog().puts, 1);
}

TEST_F(BackendConnection, OfflinePlaySendsNoStatusNorCrashReport) {
    const std::string dump = WriteCrashDump();
    SetBackend("", mock_.Ports().at(0));
    backendResetForTest();
    backendStart();
    ASSERT_TRUE(backendIsOffline());
    for (int i = 0; i < 3; ++i) {
        clock_.AdvanceSeconds(200.0);
        PumpFrames(2);
    }
    EXPECT_EQ(netClient().Log().statusReports, 0);
    EXPECT_TRUE(backendDiscardLog().requests.empty()) << "not even a discarded post";
    EXPECT_TRUE(exists(dump));
}

}  // namespace
