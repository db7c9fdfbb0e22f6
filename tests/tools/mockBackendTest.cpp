// The mock backend's one-shot HTTPS side, served on a thread of the test
// process (and once as its program) and asked by the TLS test client over
// loopback: routes by path, the built-in endpoints, answers in their wire
// forms, every fault, the capture of each request's bytes, and the
// certificate it shows. Each answer is also read by the client's own
// response reader, which must take exactly what the mock sends.
#include "tools/mockBackend/mockBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoHttp.h"
#include "tests/support/peerHarness.h"
#include "tests/support/plainHttpClient.h"
#include "tests/support/tlsTestClient.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;
using plain_http::SResponse;

// The game's own request texts.
std::string getText(const char* path) {
    // The path is given without its leading slash: "a/b?q=1" here is captured by the mock as path
    // "/a/b". The Host name is the test certificate's server name, whatever host a test later asks
    // for.
    ByteVector out;
    httpAppendGetText(out, path, kTestCaServerName);
    return std::string(out.begin(), out.end());
}

// The body goes in as pointer and length, so its size comes from the string and not from a
// terminating zero.
std::string postText(const char* path, const std::string& body) {
    ByteVector out;
    httpAppendPostText(out, path, kTestCaServerName, body.data(), body.size());
    return std::string(out.begin(), out.end());
}

// Handed to the TLS client as its test for having received enough. It is run on the bytes gathered
// so far and needs both a readable response and its complete body, so a head alone does not end
// the exchange.
bool wholeAnswer(const std::string& raw) {
    SResponse r;
    return plain_http::readResponse(raw, r) && r.whole;
}

// What the client's reader makes of the bytes, the connection closing
// after them.
struct ClientView {
    // Both flags are kept because they are separate questions to the reader. The tests treat
    // succeeded as the verdict; status and body stay readable even when it is false, as with a
    // 404.
    bool        succeeded = false;
    bool        failed    = false;
    int         status    = 0;
    std::string body;
};

// Feeds the complete raw answer to a freshly reset reader in one call, then copies the result out.
// No network is involved, so the same bytes give the same view on each run.
ClientView clientReads(const std::string& raw) {
    HttpResponse r;
    httpResponseReset(r);
    // The close is reported after all bytes and just when the feed returned true. It lets the
    // reader settle an answer that is still open, for example a body cut at "hell" out of 11
    // bytes, which must not count as a success.
    if (httpResponseFeed(r, raw.data(), raw.size())) httpResponseClosed(r);
    ClientView v;
    v.succeeded = httpResponseSucceeded(r);
    v.failed = httpResponseFailed(r);
    v.status = r.statusCode;
    v.body.assign(r.body.begin(), r.body.end());
    return v;
}

// Fixture holding a scratch directory with fresh certificates, one mock, and the thread that
// serves it. Tests call Start themselves, which lets them choose the certificate, set other
// options on a mock of their own, or run the program instead.
class MockBackendTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // certificate files.
    void SetUp() override {
        scratch_ = peer_harness::testScratch();
        std::string error;
        ASSERT_TRUE(writeTestCa(scratch_.string(), TestCaOptions{}, error)) << error;
    }
    // Runs after each test, including those that never called Start, so Stop has to cope with a
    // thread that was not started. It ends the serving before the members are destroyed.
    void TearDown() override { thread_.Stop(); }

    // Returns a bool because GoogleTest's ASSERT macros work only in functions returning void.
    // Callers wrap it in ASSERT_TRUE, while the mock's own error text is reported here.
    bool Start(const char* chain = kTestCaServerCertFile, const char* key = kTestCaServerKeyFile) {
        SMockBackendOptions options;
        options.certChain = (scratch_ / chain).string();
        options.certKey = (scratch_ / key).string();
        // Served by "/startup", one line each with a newline added: 21 + 1 and 17 + 1 bytes make
        // the Content-Length of 40 that RoutesAnswerByPath expects. Changing these lines means
        // changing that row.
        options.startupLines = {"sym set StartupSeen 1", "gamemsg log hello"};
        std::string error;
        if (!mock_.Start(options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The thread starts after the mock's own Start has succeeded, so a refused configuration
        // is never served.
        thread_.Start();
        return true;
    }
    std::string Ca() const { return (scratch_ / kTestCaCertFile).string(); }
    // Makes one exchange on a new connection. The host is the name the certificate is checked
    // against; it does not alter the request text. Start must have succeeded first, since at(0)
    // throws when there is no port.
    tls_client::SExchange Ask(const std::string& request, const std::string& host = kTestCaServerName) {
        return tls_client::exchange(mock_.Ports().at(0), Ca(), host, request, 10000, wholeAnswer);
    }

    // Declaration order matters: thread_ refers to mock_, so it is declared after it and destroyed
    // before it.
    fs::path                                scratch_;
    CMockBackend                            mock_;
    peer_harness::CPeerThread<CMockBackend> thread_{mock_};
};

// Compares the answers byte for byte, so header order, reason text and line ends all count. The
// routes are set while the mock's thread is already running.
TEST_F(MockBackendTest, RoutesAnswerByPath) {
    ASSERT_TRUE(Start());
    SMockAnswer fixed = mockText("hello");
    // Replaces the standard reason for the status. The added headers are expected in the order
    // given, ahead of Content-Length.
    fixed.reason = "Fine Thanks";
    fixed.headers = {{"X-Test", "1"}, {"Cache-Control", "no-cache"}};
    mock_.SetAnswer("/a/b", fixed);
    mock_.SetSequence("/seq", {mockText("one"), mockText("two", 201)});
    // Echoes what the handler was given, so the answer shows how the request was parsed: "POST",
    // "/echo" and "a=1&b=2" joined by spaces make 18 bytes.
    mock_.SetHandler("/echo", [](const SMockRequest& r) {
        return mockText(r.request.method + " " + r.path + " " + r.request.body);
    });

    struct Case {
        const char* name;
        std::string request;
        std::string raw;   // the exact answer
    };
    // The rows share one mock and run in order; the three "seq" rows depend on it, as each request
    // moves the sequence on until it stays at "two". A query does not affect the route. DELETE
    // gets 405 even though "/a/b" has an answer, so the method decides before the path does.
    const Case cases[] = {
        {"FixedWithReasonAndHeaders", getText("a/b"),
         "HTTP/1.1 200 Fine Thanks\r\nX-Test: 1\r\nCache-Control: no-cache\r\nContent-Length: 5\r\n\r\nhello"},
        {"FixedWithAQuery", getText("a/b?x=1"),
         "HTTP/1.1 200 Fine Thanks\r\nX-Test: 1\r\nCache-Control: no-cache\r\nContent-Length: 5\r\n\r\nhello"},
        {"SequenceFirst", getText("seq"), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none"},
        {"SequenceSecond", getText("seq"), "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\ntwo"},
        {"SequenceStaysOnItsLast", getText("seq"), "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\ntwo"},
        {"HandlerSeesThePost", postText("echo", "a=1&b=2"), "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\nPOST /echo a=1&b=2"},
        {"HandlerSeesThePut", "PUT /echo HTTP/1.1\r\nContent-Length: 4\r\n\r\nDUMP",
         "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nPUT /echo DUMP"},
        {"Address", getText("address"), "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n127.0.0.1"},
        {"Startup", getText("startup"),
         "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nsym set StartupSeen 1\ngamemsg log hello\n"},
        {"Unknown", getText("nope"), "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nnot found\n"},
        {"OtherMethod", "DELETE /a/b HTTP/1.1\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 19\r\n\r\nmethod not allowed\n"},
    };
    for (const Case& c : cases) {
        const tls_client::SExchange e = Ask(c.request);
        ASSERT_TRUE(e.verified) << c.name;
        EXPECT_EQ(e.raw, c.raw) << c.name;
        // The client's reader takes the same answer.
        SResponse expected;
        // The expected text is parsed too, so status and body for the next checks come from the
        // row itself and need no columns of their own.
        ASSERT_TRUE(plain_http::readResponse(c.raw, expected)) << c.name;
        const ClientView v = clientReads(e.raw);
        EXPECT_EQ(v.status, expected.status) << c.name;
        EXPECT_EQ(v.body, expected.body) << c.name;
        // The client counts a status from 400 up as no success although the answer is well formed:
        // 200 and 201 pass, 404 and 405 do not.
        EXPECT_EQ(v.succeeded, expected.status < 400) << c.name;
    }
}

TEST_F(MockBackendTest, ChunkedAnswers) {
    ASSERT_TRUE(Start());
    SMockAnswer a = mockText("abcdefgh");
    a.chunked = true;
    // Eight bytes in pieces of three give chunks of 3, 3 and 2, then the closing chunk of size 0.
    // The second answer leaves the size at its default, and its three bytes go out as one chunk.
    a.chunkSize = 3;
    mock_.SetAnswer("/chunks", a);
    SMockAnswer one = mockText("xyz");
    one.chunked = true;
    mock_.SetAnswer("/one", one);

    tls_client::SExchange e = Ask(getText("chunks"));
    EXPECT_EQ(e.raw, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n2\r\ngh\r\n0\r\n\r\n");
    EXPECT_EQ(clientReads(e.raw).body, "abcdefgh");
    e = Ask(getText("one"));
    EXPECT_EQ(e.raw, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nxyz\r\n0\r\n\r\n");
    EXPECT_TRUE(clientReads(e.raw).succeeded);
}

// Puts one fault at a time on the same route and checks both the bytes on the wire and whether the
// client's reader accepts them.
TEST_F(MockBackendTest, EachFault) {
    ASSERT_TRUE(Start());
    mock_.SetAnswer("/f", mockText("hello world"));
    const std::string normal = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world";

    struct Case {
        const char* name;
        MockFault   kind;
        // The meaning of value depends on the kind: a status code, a piece size, the body bytes
        // sent before closing, or the bytes by which the stated length is too large. Kinds without
        // a parameter get 0.
        long        value;
        std::string raw;          // the exact bytes received
        // Checked when true; a false here makes no claim about the connection.
        bool        closes;       // the mock closes the connection after them
        bool        clientTakesIt;
    };
    // The fault works on an 11-byte body. CloseMidBody 4 keeps the length 11 but sends "hell";
    // BodyShorter 3 states 11 + 3 = 14 and sends all 11. In the chunked row "b" is 11 in
    // hexadecimal, and the final zero chunk is left out. A split changes the pieces, not the
    // bytes, so the client still accepts it.
    const Case cases[] = {
        {"Status", MockFault::status, 503, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 24\r\n\r\n503 Service Unavailable\n",
         false, false},
        {"SplitToSingleBytes", MockFault::split, 1, normal, false, true},
        {"SplitToSevenBytes", MockFault::split, 7, normal, false, true},
        {"CloseMidBody", MockFault::closeMidBody, 4, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhell", true, false},
        {"BodyShorter", MockFault::bodyShorter, 3, "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nhello world", true, false},
        {"ChunkedWithoutItsEnd", MockFault::chunkedNoEnd, 0,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nb\r\nhello world\r\n", true, false},
        {"NoLength", MockFault::noLength, 0, "HTTP/1.1 200 OK\r\n\r\nhello world", true, false},
    };
    for (const Case& c : cases) {
        // Leaves this row's fault alone on "/f", however many requests the previous one still
        // applied to.
        mock_.ClearFaults();
        SMockFault f;
        f.path = "/f";
        f.kind = c.kind;
        f.value = c.value;
        mock_.AddFault(f);
        const tls_client::SExchange e = Ask(getText("f"));
        ASSERT_TRUE(e.verified) << c.name;
        EXPECT_EQ(e.raw, c.raw) << c.name;
        if (c.closes) {
            EXPECT_TRUE(e.closed) << c.name;
        }
        if (c.kind == MockFault::split) {
            // The size divided by the piece length, rounded up, is the least number of reads. The
            // normal answer has 50 bytes: pieces of 7 need (50 + 6) / 7 = 8 reads, single bytes
            // need 50. More reads are allowed, as a piece may arrive in parts.
            EXPECT_GE(e.reads, (e.raw.size() + static_cast<size_t>(c.value) - 1) / static_cast<size_t>(c.value)) << c.name;
        }
        EXPECT_EQ(clientReads(e.raw).succeeded, c.clientTakesIt) << c.name;
    }
}

TEST_F(MockBackendTest, FaultsCountTheirRequestsAndKeepToTheirPath) {
    ASSERT_TRUE(Start());
    mock_.SetAnswer("/f", mockText("ok"));
    mock_.SetAnswer("/g", mockText("ok"));
    SMockFault f;
    f.path = "/f";
    f.kind = MockFault::status;
    f.value = 500;
    // The fault is used up after two matching requests.
    f.times = 2;
    mock_.AddFault(f);
    // The request to "/g" sits between the two faulted ones on purpose: if it used up a count, the
    // third step would already get 200. From the fourth step on the route's own answer is back.
    const std::pair<const char*, int> steps[] = {{"f", 500}, {"g", 200}, {"f", 500}, {"f", 200}, {"f", 200}};
    for (const auto& step : steps) {
        SResponse r;
        ASSERT_TRUE(plain_http::readResponse(Ask(getText(step.first)).raw, r));
        EXPECT_EQ(r.status, step.second) << step.first;
    }
}

TEST_F(MockBackendTest, DelayHoldsTheAnswerBack) {
    ASSERT_TRUE(Start());
    mock_.SetAnswer("/slow", mockText("late"));
    SMockFault f;
    f.path = "/slow";
    f.kind = MockFault::delay;
    f.value = 300;
    mock_.AddFault(f);
    // A steady clock is not moved by changes to the system time. The span also covers connecting
    // and the handshake, so just a lower bound is checked; a slow machine cannot fail the test by
    // taking longer.
    const auto start = std::chrono::steady_clock::now();
    const tls_client::SExchange e = Ask(getText("slow"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(e.raw, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate");
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(MockBackendTest, CapturesEveryRequestsBytes) {
    ASSERT_TRUE(Start());
    const std::string get = getText("a/b?q=1");
    const std::string post = postText("login", std::string(1500, 'v'));
    // The length 3 is given explicitly because the body holds a zero byte; built from a plain C
    // string it would end after the first byte and no longer match its Content-Length.
    const std::string put = std::string("PUT /crash HTTP/1.1\r\nContent-Length: 3\r\n\r\n") + std::string("\x01\x00\x02", 3);
    // An HTTP version the mock refuses with 400. The request must still appear among the captures,
    // with that status.
    const std::string bad = std::string("GET /x HTTP/9.9\r\n\r\n");
    Ask(get);
    Ask(post);
    Ask(put);
    // Called without wholeAnswer, which could end the exchange once the 400 answer is complete,
    // before the close that is checked next.
    const tls_client::SExchange refused = tls_client::exchange(mock_.Ports().at(0), Ca(), kTestCaServerName, bad);
    EXPECT_TRUE(refused.closed);
    SResponse r;
    ASSERT_TRUE(plain_http::readResponse(refused.raw, r));
    EXPECT_EQ(r.status, 400);

    const std::vector<SMockCapture> captures = mock_.Captures();
    // Fatal, because the lines below index the captures. Each holds the raw bytes with the query,
    // while its path has the query removed.
    ASSERT_EQ(captures.size(), 4u);
    EXPECT_EQ(captures[0].bytes, get);
    EXPECT_EQ(captures[0].method, "GET");
    EXPECT_EQ(captures[0].path, "/a/b");
    EXPECT_EQ(captures[1].bytes, post);
    EXPECT_EQ(captures[1].path, "/login");
    EXPECT_EQ(captures[2].bytes, put);
    EXPECT_EQ(captures[2].method, "PUT");
    EXPECT_EQ(captures[3].bytes, bad);
    EXPECT_EQ(captures[3].status, 400);
    // Strictly rising numbers show that each request came over its own connection and that the
    // captures are in order of arrival.
    for (size_t i = 1; i < captures.size(); ++i) EXPECT_GT(captures[i].connection, captures[i - 1].connection);
}

// The same certificate is checked under three hosts: it covers the server's name and its address,
// but not the other name.
TEST_F(MockBackendTest, ShowsTheCertificateItWasGiven) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Ask(getText("address"), kTestCaServerName).verified);
    EXPECT_TRUE(Ask(getText("address"), kTestCaServerAddress).verified);
    EXPECT_FALSE(Ask(getText("address"), kTestCaOtherName).verified);
}

TEST_F(MockBackendTest, ACertificateForAnotherHostDoesNotVerify) {
    // Certificate and key belong together, so the mock starts normally and the failure is left to
    // the client's check of the name.
    ASSERT_TRUE(Start(kTestCaOtherHostCertFile, kTestCaOtherHostKeyFile));
    const tls_client::SExchange e = Ask(getText("address"), kTestCaServerName);
    // Connected but not verified rules out a plain connection failure. The empty answer and the
    // empty captures show that the request was not sent to a server whose certificate failed.
    EXPECT_TRUE(e.connected);
    EXPECT_FALSE(e.verified);
    EXPECT_TRUE(e.raw.empty());
    EXPECT_TRUE(mock_.Captures().empty());
}

TEST_F(MockBackendTest, ListensOnlyOnLoopback) {
    SMockBackendOptions options;
    options.certChain = (scratch_ / kTestCaServerCertFile).string();
    options.certKey = (scratch_ / kTestCaServerKeyFile).string();
    options.address = "0.0.0.0";
    // A second mock, separate from the fixture's, because Start is expected to refuse and no
    // thread has to serve it.
    CMockBackend other;
    std::string error;
    EXPECT_FALSE(other.Start(options, &error));
    // With the address acceptable again, the second refusal can come only from the key that does
    // not fit the certificate.
    options.address = "127.0.0.1";
    options.certKey = (scratch_ / kTestCaOtherHostKeyFile).string();   // a key of another certificate
    EXPECT_FALSE(other.Start(options, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(MockBackendTest, TheProgramServesItsStartupLinesAndFaults) {
    const fs::path startup = scratch_ / "startup.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program is started and reads it.
    std::ofstream(startup) << "sym set A 1\nsym set B 2\n";
    const fs::path log = scratch_ / "mock.log";
    peer_harness::CPeerProcess peer;
    std::string error;
    // The "--fault-n" arguments are path, kind, value and number of requests: the first request
    // for "/startup" gets 503, the second the lines from the file.
    ASSERT_TRUE(peer.Start({peer_harness::builtProgram("mockBackend"), "--cert", (scratch_ / kTestCaServerCertFile).string(),
                            "--key", (scratch_ / kTestCaServerKeyFile).string(), "--startup", startup.string(),
                            "--fault-n", "/startup", "status", "503", "1", "--log", log.string()},
                           1, &error))
        << error;
    const uint16_t port = peer.Ports().at(0);
    SResponse r;
    ASSERT_TRUE(plain_http::readResponse(
        tls_client::exchange(port, Ca(), kTestCaServerName, getText("startup"), 10000, wholeAnswer).raw, r));
    EXPECT_EQ(r.status, 503);
    ASSERT_TRUE(plain_http::readResponse(
        tls_client::exchange(port, Ca(), kTestCaServerName, getText("startup"), 10000, wholeAnswer).raw, r));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "sym set A 1\nsym set B 2\n");
    // The program is stopped before its log is read, so both entries have been written by then.
    EXPECT_TRUE(peer.Stop(5000, &error)) << error;

    std::vector<SPeerLogEntry> entries;
    ASSERT_TRUE(parsePeerLog(peer_harness::fileText(log), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].status, 503);
    EXPECT_EQ(entries[1].bytes, getText("startup"));
}

// The persistent side as an independent client sees it: the opening and
// the "AUTH" line, then numbered requests answered behind their numbers,
// chat lines recorded; an unknown token gets "AUTHERR"; a request numbered
// 0 (which the client never sends) or not in plain digits ends the
// connection unanswered.
TEST_F(MockBackendTest, ThePersistentSideAnswersNumberedRequests) {
    // Each row is one connection of its own, and everything it sends, opening, "AUTH" line and
    // requests, goes out as a single text. The mock therefore has to find the line and request
    // boundaries itself.
    ASSERT_TRUE(Start());
    mock_.SetTokens({"good"});
    mock_.SetAnswer("/echo", mockText("pong"));
    const std::string opening = "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
    const std::string request = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nping";
    const std::string good = opening + "AUTH Win32 16891 good\n";
    // The row with 4294967296 is one past the largest 32-bit value, 4294967295, so it shows that a
    // number is refused rather than wrapped round to 0. The answer to request 42 repeats its "HTTP
    // 42" line before the ordinary response.
    const struct {
        const char* name;
        std::string sent;
        std::string answer;
        bool        closed;
    } cases[] = {
        {"an unknown token", opening + "AUTH Win32 16891 bad\nHTTP 1\n" + request, "AUTHERR\n", false},
        {"a known token", good + "CHAT mm hello there\nHTTP 42\n" + request,
         "HTTP 42\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npong", false},
        {"a request numbered 0", good + "HTTP 0\n" + request, "", true},
        {"a number beyond 32 bits", good + "HTTP 4294967296\n" + request, "", true},
        {"a number with a sign", good + "HTTP +7\n" + request, "", true},
    };
    for (const auto& c : cases) {
        const std::string expected = c.answer;
        const tls_client::SExchange x =
            tls_client::exchange(mock_.ConnectionPorts().at(0), Ca(), kTestCaServerName, c.sent, 10000,
                                 [&](const std::string& raw) { return raw.size() >= expected.size(); });
        EXPECT_TRUE(x.verified) << c.name;
        EXPECT_EQ(x.raw, c.answer) << c.name;
        if (c.closed) {
            EXPECT_TRUE(x.closed) << c.name;
        }
    }
    // The counts are for all five rows together: one has the unknown token, and the other four are
    // accepted, including the three that are closed later for their request number.
    EXPECT_EQ(mock_.AuthRefused(), 1);
    EXPECT_EQ(mock_.AuthAccepted(), 4);
    // The first word after "CHAT" is kept apart from the rest of the line, whose spaces stay in
    // the text.
    EXPECT_EQ(mock_.ChatLines(), (std::vector<std::pair<std::string, std::string>>{{"mm", "hello there"}}));
    const std::vector<SMockCapture> captures = mock_.Captures();
    // Of five requests sent, just number 42 is captured; the badly numbered ones leave none
    // either. Its bytes start at "POST", while the number from the line before it is kept as the
    // sequence.
    ASSERT_EQ(captures.size(), 1u) << "the refused connection's request is not read";
    EXPECT_EQ(captures[0].sequence, 42u);
    EXPECT_EQ(captures[0].bytes, request);
}

// The program's "--relay": with a token behind the ticket, that account's
// ticket; the old form, everybody else's. The token is the one the
// persistent connection's "AUTH" line was accepted with.
TEST_F(MockBackendTest, TheProgramGivesEachAccountItsRelayTicket) {
    peer_harness::CPeerProcess peer;
    std::string error;
    // "--relay" takes port, ticket and an optional token. It may be repeated for further accounts
    // as long as the port stays the same.
    ASSERT_TRUE(peer.Start({peer_harness::builtProgram("mockBackend"), "--cert", (scratch_ / kTestCaServerCertFile).string(),
                            "--key", (scratch_ / kTestCaServerKeyFile).string(), "--relay", "4567", "77", "--relay",
                            "4567", "7001", "tok-a", "--relay", "4567", "7002", "tok-b", "--store"},
                           1, &error))
        << error;
    // The persistent port is read from the program's output line "connection <port>"; rfind at
    // position 0 tests for that beginning, whose 11 characters are then skipped. Zero means no
    // such line was found.
    uint16_t connectionPort = 0;
    for (const std::string& line : peer_harness::textLines(peer.Output()))
        if (line.rfind("connection ", 0) == 0) connectionPort = static_cast<uint16_t>(std::stoul(line.substr(11)));
    ASSERT_NE(connectionPort, 0) << peer.Output();
    const std::string request = postText("joingame", "name=r&id=5");
    const struct {
        const char* token;
        const char* ticket;
    } cases[] = {{"tok-a", "7001"}, {"tok-b", "7002"}, {"tok-other", "77"}};
    // "tok-other" has no entry of its own, so it gets 77, the ticket given without a token.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const std::string expected = "net connect 127.0.0.1 4567 " + std::string(c.ticket) + "\n";
        const tls_client::SExchange x = tls_client::exchange(
            connectionPort, Ca(), kTestCaServerName,
            "GET /tcp HTTP/1.0\r\n\r\nAUTH Win32 16891 " + std::string(c.token) + "\nHTTP 1\n" + request, 10000,
            [](const std::string& raw) { return raw.find("net connect") != std::string::npos && raw.back() == '\n'; });
        // A search, not an equality, because the number line and the response head come before the
        // body.
        EXPECT_NE(x.raw.find(expected), std::string::npos) << x.raw;
    }
    EXPECT_TRUE(peer.Stop(5000, &error)) << error;

    // Two relays in one mock: refused.
    peer_harness::CPeerProcess twoPorts;
    // Ports 4567 and 4568 differ, so the program ends instead of serving. Exit code 2 tells this
    // refusal from a program that ran and stopped normally.
    EXPECT_FALSE(twoPorts.Start({peer_harness::builtProgram("mockBackend"), "--cert",
                                 (scratch_ / kTestCaServerCertFile).string(), "--key",
                                 (scratch_ / kTestCaServerKeyFile).string(), "--relay", "4567", "77", "--relay", "4568",
                                 "7001", "tok-a"},
                                1, &error, 5000));
    EXPECT_EQ(twoPorts.ExitCode(), 2) << error;
}

// Needs no certificates or running mock, so it does without the fixture.
TEST(MockBackendFaults, ParseFromTheCommandLine) {
    struct Case {
        const char* path;
        const char* kind;
        const char* value;
        bool        ok;
    };
    // A path starts with a slash or is "*" alone. Zero is refused as a split size but accepted for
    // closeMidBody, where it means no body bytes at all. "2x0" shows that the whole value must be
    // a number, and 42 that a status needs a proper range. Kinds without a parameter take "-".
    const Case cases[] = {
        {"/a", "status", "404", true},     {"*", "delay", "10", true},      {"/a", "split", "1", true},
        {"/a", "split", "0", false},       {"/a", "closeMidBody", "0", true}, {"/a", "bodyShorter", "2", true},
        {"/a", "chunkedNoEnd", "-", true}, {"/a", "noLength", "-", true},   {"/a", "status", "42", false},
        {"/address", "empty", "-", true},
        {"/a", "status", "2x0", false},    {"a", "status", "200", false},   {"/a", "explode", "1", false},
    };
    for (const Case& c : cases) {
        SMockFault f;
        std::string error;
        EXPECT_EQ(parseMockFault(c.path, c.kind, c.value, f, error), c.ok) << c.kind << " " << c.value;
        // A refusal must come with a text, since that is what the user of the command line gets to
        // see.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
