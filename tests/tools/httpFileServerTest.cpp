// The plain HTTP file server peer, served on a thread of the test process
// and asked by the plain test client over loopback: files byte for byte, the
// ping echo, paths kept inside the folder, each fault option, a malformed
// request that costs only its own connection, and ports that never collide.
#include "tools/httpFileServer/httpFileServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peerHarness.h"
#include "tests/support/plainHttpClient.h"

namespace {

namespace fs = std::filesystem;
using plain_http::SResponse;

// Fills the string from a linear generator whose unsigned arithmetic wraps at 32 bits, so the same
// size and seed give the same bytes on any run. With seed 7 the first state is 7 * 1664525 +
// 1013904223 = 1025555898, whose top byte is 61. A shorter string is a prefix of a longer one with
// the same seed.
std::string patternBytes(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after few steps: the
        // lowest byte alone would cycle every 256 bytes, and a shifted or repeated block could
        // pass unnoticed.
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// Creates missing parent folders first, so callers can name a file in a folder that does not exist
// yet.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // server started afterwards reads the complete file. Binary mode keeps line ends as they are.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of files served on a thread of this process.
class CServedFolder {
public:
    // Lays out the files before the server starts. The scratch folder must not hold an earlier
    // layout, since create_symlink throws when the link already exists.
    explicit CServedFolder(const fs::path& scratch) : root_(scratch / "files") {
        writeFile(root_ / "data.bin", patternBytes(300 * 1024, 7));
        writeFile(root_ / "small.txt", "hello\n");
        writeFile(root_ / "sub" / "inner.txt", "inside\n");
        // Written beside root_, not in it: the path tests ask for this file through dot segments
        // and through link.txt, and look for its text in the answers.
        writeFile(scratch / "secret.txt", "SECRET\n");
        fs::create_symlink(scratch / "secret.txt", root_ / "link.txt");
    }
    // Stops the thread while server_ is still alive. This also runs after a failed Start and after
    // an explicit Stop, so thread_.Stop() has to accept both.
    ~CServedFolder() { thread_.Stop(); }

    // Takes the options by value and overwrites the folder, so callers set only what their case
    // needs. The server is started before its thread, which means Port() can be read as soon as
    // this returns true. A failure is recorded and returned as false rather than asserted, because
    // a fatal googletest assertion needs a function returning void.
    bool Start(SFileServerOptions options = SFileServerOptions()) {
        options.folder = root_.string();
        std::string error;
        if (!server_.Start(options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        thread_.Start();
        return true;
    }
    // at() throws for an index beyond the listening ports instead of reading past the list.
    uint16_t Port(size_t i = 0) const { return server_.Ports().at(i); }
    const fs::path& Root() const { return root_; }
    std::string File(const char* name) const { return peer_harness::fileText(root_ / name); }
    CHttpFileServer& Server() { return server_; }
    void Stop() { thread_.Stop(); }

private:
    fs::path                                  root_;
    CHttpFileServer                           server_;
    // Declared after server_, which it is tied to: members are built in this order and destroyed
    // in reverse, so the server outlives the thread object.
    peer_harness::CPeerThread<CHttpFileServer> thread_{server_};
};

// Makes one exchange and parses the first response in it. Without an exchange pointer an
// unreadable head fails the test; with one, the caller gets the raw bytes and judges them itself,
// as the fault cases need for an answer cut inside its head.
SResponse ask(uint16_t port, const std::string& request, plain_http::SExchange* exchange = nullptr) {
    const plain_http::SExchange e = plain_http::exchange(port, request);
    EXPECT_TRUE(e.connected);
    SResponse r;
    // Only a fault may cut the head.
    const bool head = plain_http::readResponse(e.raw, r);
    if (exchange == nullptr) {
        EXPECT_TRUE(head) << e.raw.substr(0, 200);
    } else {
        *exchange = e;
    }
    return r;
}

// Looks only at the entries that are not requests, so a text that merely occurs in a client's
// request cannot satisfy the search.
bool logHolds(const std::vector<SPeerLogEntry>& log, const std::string& text) {
    for (const SPeerLogEntry& e : log)
        if (!e.request && e.text.find(text) != std::string::npos) return true;
    return false;
}

TEST(HttpFileServer, ServesFilesByteForByte) {
    CServedFolder folder(peer_harness::testScratch());
    ASSERT_TRUE(folder.Start());
    struct Case {
        const char* name;
        const char* target;
        int         status;
        const char* file;   // null: not a file's body
    };
    const Case cases[] = {
        {"binary file", "/data.bin", 200, "data.bin"},
        {"file in a folder", "/sub/inner.txt", 200, "sub/inner.txt"},
        {"escaped name", "/sm%61ll.txt", 200, "small.txt"},
        {"missing file", "/nothing.bin", 404, nullptr},
        {"a folder", "/sub", 404, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SResponse r = ask(folder.Port(), plain_http::get(c.target));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.whole);
        EXPECT_FALSE(r.chunked);
        if (c.file != nullptr) {
            const std::string bytes = folder.File(c.file);
            // An empty expected text would equal an empty body, and the case would then prove
            // nothing.
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(r.announced, static_cast<long long>(bytes.size()));
            EXPECT_TRUE(r.body == bytes) << "the body differs from the file";
        }
    }
}

TEST(HttpFileServer, EchoesThePingTime) {
    CServedFolder folder(peer_harness::testScratch());
    ASSERT_TRUE(folder.Start());
    struct Case {
        const char* name;
        std::string request;
        int         status;
        const char* bodyStart;
    };
    // The limits are those of a signed 64-bit number: 9223372036854775807 is the largest and is
    // echoed, while the 20 digits of 12345678901234567890 exceed it and give 400. A wrong path or
    // method gives 405 even though the time field itself is valid.
    const Case cases[] = {
        {"the time", plain_http::post("/ping", "time=123456789012"), 200, "123456789012"},
        {"among other fields", plain_http::post("/ping", "a=1&time=-42&b=2"), 200, "-42"},
        {"the largest number", plain_http::post("/ping", "time=9223372036854775807"), 200, "9223372036854775807"},
        {"no time field", plain_http::post("/ping", "when=1"), 400, ""},
        {"not a number", plain_http::post("/ping", "time=12x"), 400, ""},
        {"too many digits", plain_http::post("/ping", "time=12345678901234567890"), 400, ""},
        {"another path", plain_http::post("/pong", "time=1"), 405, ""},
        {"another method", "PUT /ping HTTP/1.1\r\nContent-Length: 6\r\nConnection: close\r\n\r\ntime=1", 405, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SResponse r = ask(folder.Port(), c.request);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.whole);
        // For the refusals bodyStart is empty, so this compares zero characters and passes
        // whatever the error body says.
        EXPECT_EQ(r.body.compare(0, std::strlen(c.bodyStart), c.bodyStart), 0) << r.body;
        if (c.status == 200) {
            // A successful answer is exactly the number and a newline; the prefix check above
            // would let trailing text through.
            EXPECT_EQ(r.body, std::string(c.bodyStart) + "\n");
        }
    }
}

TEST(HttpFileServer, RefusesPathsOutsideItsFolder) {
    CServedFolder folder(peer_harness::testScratch());
    ASSERT_TRUE(folder.Start());
    struct Case {
        const char* name;
        const char* target;
        int         status;
    };
    // The escapes stand for ordinary characters: %2e is a dot, %2F a slash and %0a a line feed.
    // Expecting 403 for them shows that the check applies to the decoded path. The link differs:
    // its path is well formed, so it gets 404 like a missing file.
    const Case cases[] = {
        {"dot-dot", "/../secret.txt", 403},
        {"dot-dot behind a folder", "/sub/../../secret.txt", 403},
        {"escaped dot-dot", "/%2e%2e/secret.txt", 403},
        {"absolute path", "//etc/passwd", 403},
        {"escaped absolute path", "/%2Fetc%2Fpasswd", 403},
        {"absolute form", "http://127.0.0.1/../secret.txt", 403},
        {"control character", "/small.txt%0a", 403},
        {"a link out of the folder", "/link.txt", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SResponse r = ask(folder.Port(), plain_http::get(c.target));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos);
        EXPECT_EQ(r.body.find("root:"), std::string::npos);
    }
    // The status 403 is shared by several rules, so the logged reason is what shows that the dot
    // segment and the absolute path were refused by different ones.
    EXPECT_TRUE(logHolds(folder.Server().Log(), "refused path /../secret.txt (dot segment)"));
    EXPECT_TRUE(logHolds(folder.Server().Log(), "refused path //etc/passwd (absolute path)"));
}

TEST(HttpFileServer, AppliesEachFault) {
    const std::string file = patternBytes(10000, 3);
    struct Case {
        const char*              name;
        std::vector<SHttpFault>  faults;
        const char*              target;
        // Receives the raw exchange, the parsed response and the time taken, since some faults
        // show only in the raw bytes or the clock. Lambdas that capture by reference use the local
        // file bytes, which outlive the case table.
        std::function<void(const plain_http::SExchange&, const SResponse&, std::chrono::milliseconds)> check;
    };
    const Case cases[] = {
        {"a status code", {{"/f.bin", HttpFault::status, 503}}, "/f.bin",
         [](const plain_http::SExchange&, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_EQ(r.status, 503);
             EXPECT_TRUE(r.whole);
         }},
        {"a delay", {{"/f.bin", HttpFault::delay, 300}}, "/f.bin",
         [&](const plain_http::SExchange&, const SResponse& r, std::chrono::milliseconds took) {
             EXPECT_GE(took.count(), 300);
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.whole && r.body == file);
         }},
        {"closing after n bytes", {{"/f.bin", HttpFault::closeAfter, 1000}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             // The limit counts the head as well as the body: 1000 raw bytes include the status
             // line and headers, so the body received is a shorter prefix of the file.
             EXPECT_EQ(e.raw.size(), 1000u);
             EXPECT_TRUE(e.closed);
             EXPECT_FALSE(r.whole);
             EXPECT_EQ(r.body, file.substr(0, r.body.size()));
         }},
        {"closing inside the head", {{"/f.bin", HttpFault::closeAfter, 20}}, "/f.bin",
         [](const plain_http::SExchange& e, const SResponse&, std::chrono::milliseconds) {
             // Exactly 20 bytes: 15 for the status line, 2 for its line end and 3 of the first
             // header name.
             EXPECT_EQ(e.raw, "HTTP/1.1 200 OK\r\nCon");
             EXPECT_TRUE(e.closed);
         }},
        {"a chunked answer", {{"/f.bin", HttpFault::chunked, 0}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_TRUE(r.chunked);
             // A chunked response carries no announced length, which the client reports as -1.
             EXPECT_EQ(r.announced, -1);
             EXPECT_TRUE(r.whole);
             EXPECT_TRUE(r.body == file);
             // The parsed size equals the raw size, so nothing follows the last chunk.
             EXPECT_EQ(r.size, e.raw.size());
         }},
        {"a body longer than announced", {{"/f.bin", HttpFault::bodyLonger, 7}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_EQ(r.announced, static_cast<long long>(file.size()));
             EXPECT_TRUE(r.whole && r.body == file);
             // The announced length stays 10000, so the parser stops there and the 7 surplus bytes
             // are left over in the raw data.
             EXPECT_EQ(e.raw.size(), r.size + 7);
             EXPECT_TRUE(e.closed);
         }},
        {"a body shorter than announced", {{"/f.bin", HttpFault::bodyShorter, 10}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             // Here the announcement is changed and not the body: 10010 bytes are promised, the
             // 10000 of the file arrive, and only the close tells the client that no more will
             // come.
             EXPECT_EQ(r.announced, static_cast<long long>(file.size() + 10));
             EXPECT_FALSE(r.whole);
             EXPECT_TRUE(r.body == file);
             EXPECT_TRUE(e.closed);
         }},
        {"chunked without its last chunk", {{"/f.bin", HttpFault::chunkedNoEnd, 0}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_TRUE(r.chunked);
             EXPECT_FALSE(r.whole);
             EXPECT_TRUE(r.body == file);
             EXPECT_TRUE(e.closed);
             // Looks for the zero-length chunk that ends a chunked body, together with the line
             // end of the chunk before it.
             EXPECT_EQ(e.raw.find("\r\n0\r\n\r\n"), std::string::npos);
         }},
        {"a fault for every path", {{"*", HttpFault::status, 500}}, "/small.txt",
         [](const plain_http::SExchange&, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_EQ(r.status, 500);
         }},
        {"another path's fault leaves this one alone", {{"/small.txt", HttpFault::status, 500}}, "/f.bin",
         [&](const plain_http::SExchange&, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.body == file);
         }},
        {"faults combine", {{"/f.bin", HttpFault::chunked, 0}, {"/f.bin", HttpFault::closeAfter, 2000}}, "/f.bin",
         [&](const plain_http::SExchange& e, const SResponse& r, std::chrono::milliseconds) {
             EXPECT_TRUE(r.chunked);
             EXPECT_FALSE(r.whole);
             // The cut at 2000 bytes lies below the chunk size of 3000 set further down, so it
             // falls before the first chunk is complete.
             EXPECT_EQ(e.raw.size(), 2000u);
         }},
    };
    const fs::path scratch = peer_harness::testScratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's server was stopped when its folder went out of scope, so its files
        // can go. Leaving them would make the constructor fail on the existing link.
        fs::remove_all(scratch / "case");
        CServedFolder folder(scratch / "case");
        writeFile(folder.Root() / "f.bin", file);
        SFileServerOptions options;
        options.faults = c.faults;
        options.chunkSize = 3000;
        ASSERT_TRUE(folder.Start(options));
        // Started before the connection is made, so the measured time covers the whole exchange.
        // The delay case checks only a lower bound, and a slow machine cannot fail it.
        const auto start = std::chrono::steady_clock::now();
        plain_http::SExchange e;
        const SResponse r = ask(folder.Port(), plain_http::get(c.target), &e);
        c.check(e, r, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    }
}

TEST(HttpFileServer, ParsesFaultsFromTheCommandLine) {
    struct Case {
        const char* path;
        const char* kind;
        const char* value;
        bool        ok;
    };
    // Zero is judged by kind: closeAfter accepts it, bodyLonger does not. The chunked kinds take
    // no number, so a dash or an empty value passes. A path has to start with a slash or be the
    // single star.
    const Case cases[] = {
        {"/a", "status", "404", true},      {"/a", "status", "99", false},   {"/a", "status", "x", false},
        {"/a", "delay", "250", true},       {"/a", "delay", "-1", false},    {"/a", "closeAfter", "0", true},
        {"/a", "chunked", "-", true},       {"/a", "chunkedNoEnd", "", true}, {"/a", "bodyLonger", "0", false},
        {"/a", "bodyShorter", "5", true},   {"*", "status", "500", true},    {"a", "status", "500", false},
        {"/a", "explode", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.kind + " " + c.value);
        SHttpFault fault;
        std::string error;
        EXPECT_EQ(parseHttpFault(c.path, c.kind, c.value, fault, error), c.ok) << error;
    }
}

TEST(HttpFileServer, AnswersSeveralRequestsOnOneConnection) {
    CServedFolder folder(peer_harness::testScratch());
    ASSERT_TRUE(folder.Start());
    // Sent at once: keep-alive, then close.
    const plain_http::SExchange e =
        plain_http::exchange(folder.Port(), plain_http::get("/small.txt", false) + plain_http::get("/sub/inner.txt"));
    SResponse first, second;
    ASSERT_TRUE(plain_http::readResponse(e.raw, first));
    ASSERT_TRUE(first.whole);
    // Parsing resumes at first.size, which is the start of the second answer only because the
    // first was found whole above.
    ASSERT_TRUE(plain_http::readResponse(e.raw, second, first.size));
    EXPECT_EQ(first.body, "hello\n");
    EXPECT_EQ(second.body, "inside\n");
    EXPECT_TRUE(e.closed);
    EXPECT_EQ(first.Header("Connection"), "keep-alive");
    EXPECT_EQ(second.Header("Connection"), "close");
}

TEST(HttpFileServer, AGarbageRequestClosesOnlyItsOwnConnection) {
    const fs::path scratch = peer_harness::testScratch();
    CServedFolder folder(scratch);
    // 16 MiB, far more than the 100000 bytes read at first, so most of the transfer is still to
    // come when the garbage is sent.
    const std::string big = patternBytes(16 << 20, 11);
    writeFile(folder.Root() / "big.bin", big);
    ASSERT_TRUE(folder.Start());

    // A transfer under way, read only in part ...
    CTcpConnection transfer;
    ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", folder.Port(), transfer));
    const std::string request = plain_http::get("/big.bin");
    size_t n = 0;
    ASSERT_EQ(transfer.Write(request.data(), request.size(), n), SocketIo::ok);
    std::string received;
    char buffer[65536];
    while (received.size() < 100000) {
        SSocketWait w;
        w.fd = transfer.fd();
        w.wantRead = true;
        // Generous: a checked build on a busy machine may take seconds to
        // send the first bytes of a large file.
        ASSERT_GT(socketWait(&w, 1, 30000), 0);
        ASSERT_NE(transfer.Read(buffer, sizeof(buffer), n), SocketIo::closed);
        received.append(buffer, n);
    }

    // ... while garbage arrives on other connections.
    const std::string garbages[] = {
        std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15),
        "GET /small.txt HTTP/9.9\r\n\r\n",
        "POST /ping HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
        std::string(20000, 'A'),
    };
    for (const std::string& garbage : garbages) {
        const plain_http::SExchange bad = plain_http::exchange(folder.Port(), garbage);
        EXPECT_TRUE(bad.closed);
        // 24 is the length of the expected status line, so the rest of the answer is left open.
        EXPECT_EQ(bad.raw.compare(0, 24, "HTTP/1.1 400 Bad Request"), 0) << bad.raw;
    }
    // A new connection is served as usual.
    EXPECT_EQ(ask(folder.Port(), plain_http::get("/small.txt")).body, "hello\n");

    // The first transfer completes, every byte intact.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Drains the transfer until it closes or fails. The deadline is looked at only when no bytes
    // are ready, so a stalled server ends the loop while one that keeps sending is not cut off.
    for (;;) {
        const SocketIo r = transfer.Read(buffer, sizeof(buffer), n);
        if (r == SocketIo::ok) {
            received.append(buffer, n);
            continue;
        }
        if (r != SocketIo::wouldBlock || std::chrono::steady_clock::now() > deadline) break;
        SSocketWait w;
        w.fd = transfer.fd();
        w.wantRead = true;
        // The result is ignored on purpose: after a timeout the loop reads again and checks the
        // deadline, at least about every 200 ms.
        socketWait(&w, 1, 200);
    }
    SResponse r;
    ASSERT_TRUE(plain_http::readResponse(received, r));
    EXPECT_TRUE(r.whole);
    // Compared as a bool so that a failure does not print 16 MiB of binary data.
    EXPECT_TRUE(r.body == big) << "the transfer lost or changed bytes";

    const std::vector<SPeerLogEntry> log = folder.Server().Log();
    int malformed = 0;
    for (const SPeerLogEntry& e : log)
        if (!e.request && e.text.find("malformed request") != std::string::npos) ++malformed;
    // One entry for each garbage string; the two valid downloads must add none.
    EXPECT_EQ(malformed, 4);
}

TEST(HttpFileServer, LogsEveryRequestsBytes) {
    const fs::path scratch = peer_harness::testScratch();
    CServedFolder folder(scratch);
    SFileServerOptions options;
    options.logFile = (scratch / "peer.log").string();
    ASSERT_TRUE(folder.Start(options));
    const std::string requests[] = {
        plain_http::get("/small.txt"),
        plain_http::post("/ping", "time=77"),
        plain_http::get("/../secret.txt"),
        "BREW /pot HTTP/1.1\r\n\x01\r\n\r\n",
    };
    // Sent one after another, each on its own connection, so the order of the log entries can be
    // compared with the array.
    for (const std::string& request : requests) plain_http::exchange(folder.Port(), request);
    // Stopped before the log and its file are read, so that neither is still growing during the
    // comparison.
    folder.Stop();

    const std::vector<SPeerLogEntry> log = folder.Server().Log();
    std::vector<std::string> seen;
    std::vector<int> statuses;
    for (const SPeerLogEntry& e : log)
        if (e.request) {
            seen.push_back(e.bytes);
            statuses.push_back(e.status);
        }
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(requests), std::end(requests)));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 403, 400}));
    // Each connection has its own number.
    std::set<int> connections;
    // Goes over the other entries too, not just the requests: a note logged under a number of its
    // own would make the count exceed four.
    for (const SPeerLogEntry& e : log) connections.insert(e.connection);
    EXPECT_EQ(connections.size(), 4u);

    // The log file holds the same, readable back.
    std::vector<SPeerLogEntry> fromFile;
    ASSERT_TRUE(parsePeerLog(peer_harness::fileText(scratch / "peer.log"), fromFile));
    ASSERT_EQ(fromFile.size(), log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(fromFile[i].request, log[i].request);
        EXPECT_EQ(fromFile[i].bytes, log[i].bytes);
        EXPECT_EQ(fromFile[i].text, log[i].text);
        EXPECT_EQ(fromFile[i].status, log[i].status);
    }
    // A cut log is refused, keeping the entries before the cut.
    std::vector<SPeerLogEntry> cut;
    const std::string text = peer_harness::fileText(scratch / "peer.log");
    // Half the text has to be refused, yet the entries read before the cut may stay in the output,
    // fewer than the full log holds.
    EXPECT_FALSE(parsePeerLog(text.substr(0, text.size() / 2), cut));
    EXPECT_LT(cut.size(), log.size());
}

TEST(HttpFileServer, PeersOnPortZeroNeverCollide) {
    constexpr int kPeers = 8;
    const fs::path scratch = peer_harness::testScratch();
    // Held by pointer because each folder's thread is tied to its own server, so the objects must
    // stay in place while the vector grows.
    std::vector<std::unique_ptr<CServedFolder>> folders;
    for (int i = 0; i < kPeers; ++i) {
        folders.emplace_back(new CServedFolder(scratch / std::to_string(i)));
        // The content names the peer, so an answer from the wrong server shows up in the body.
        writeFile(folders.back()->Root() / "who.txt", std::to_string(i));
    }
    // Started side by side, like the cases of parallel tests; one of them
    // listens on three ports.
    std::vector<std::thread> starters;
    for (int i = 0; i < kPeers; ++i)
        starters.emplace_back([&, i] {
            SFileServerOptions options;
            if (i == 0) options.ports = {0, 0, 0};
            folders[i]->Start(options);
        });
    for (std::thread& t : starters) t.join();

    std::set<uint16_t> ports;
    size_t count = 0;
    for (int i = 0; i < kPeers; ++i) {
        for (uint16_t port : folders[i]->Server().Ports()) {
            ++count;
            ports.insert(port);
            EXPECT_EQ(ask(port, plain_http::get("/who.txt")).body, std::to_string(i)) << "port " << port;
        }
    }
    // Seven peers with one port and one with three make 10, which is kPeers + 2.
    EXPECT_EQ(count, static_cast<size_t>(kPeers + 2));
    // The peers are all still listening here, so a port appearing twice would shrink the set below
    // the count.
    EXPECT_EQ(ports.size(), count);
}

TEST(HttpFileServer, ListensOnlyOnLoopback) {
    CHttpFileServer server;
    SFileServerOptions options;
    options.folder = ".";
    options.address = "0.0.0.0";
    std::string error;
    EXPECT_FALSE(server.Start(options, &error));
    EXPECT_NE(error.find("not a loopback address"), std::string::npos) << error;
    EXPECT_TRUE(server.Ports().empty());
}

}  // namespace
