// The TLS server wrapper against a plain OpenSSL client over a loopback TCP
// connection, both driven from this thread without blocking: handshakes
// that must pass and fail, data both ways, closing, broken peers, and
// server contexts that must refuse their files.
#include "TavoEngine/platform/tavoTlsServer.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testPacks.h"
#include "tools/testCa/testCa.h"

namespace {

// The test CA's files in this test's scratch folder.
std::string caFolder() {
    const std::string folder = test_packs::scratchFolder("tls");
    std::string error;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so needs a void
    // function. After a failure the folder is still returned, and the caller's next step fails on
    // the files it cannot find.
    EXPECT_TRUE(writeTestCa(folder, TestCaOptions{}, error)) << error;
    return folder;
}

std::string inFolder(const std::string& folder, const char* file) {
    return folder + "/" + file;
}

// One accepted loopback TCP connection, both ends non-blocking.
struct Loopback {
    // -1 stands for no descriptor. The link owns both ends and closes them, so what is attached to
    // them must be gone or done by then.
    int server = -1;
    int client = -1;
    ~Loopback() {
        if (server >= 0) close(server);
        if (client >= 0) close(client);
    }
    void CloseClient() {
        close(client);
        // Forgetting the number keeps the destructor from closing it a second time, when it may
        // already belong to another file.
        client = -1;
    }
    // Ends only the sending direction: the server sees TCP's end while the client's descriptor
    // stays open and can still receive.
    void EndClientSending() { shutdown(client, SHUT_WR); }
};

bool setNonBlocking(int fd) {
    // The flags are read first so that the others stay set. If reading fails it gives -1, and the
    // && keeps that from being written back as flags.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The server end is accepted by the platform's loopback listener, as the
// peers accept theirs; the descriptors are handed over to the link.
void openLoopback(Loopback& link) {
    CTcpListener listener;
    std::string error;
    // Port 0 lets the system choose a free port, which listener.Port() then reports, so test
    // programs running side by side do not collide.
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0, &error)) << error;
    CTcpConnection client, server;
    // One thread can do both ends because the system completes a connection to a listening socket
    // by itself; it need not be accepted first.
    ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", listener.Port(), client));
    // Each failed try waits up to 100 ms for the listener, so the loop gives up after about 5
    // seconds. The check behind it tells the two ways out apart.
    for (int tries = 0; tries < 50 && !listener.Accept(server); ++tries) {
        pollfd fd = {listener.fd(), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    ASSERT_TRUE(server.IsOpen()) << "the listener accepted the connection";
    link.server = server.Release();
    link.client = client.Release();
    ASSERT_TRUE(setNonBlocking(link.server) && setNonBlocking(link.client));
}

// Waits (at most 200 ms) until one of the two ends is ready as asked.
void waitForEither(int a, int b, short aEvents = POLLIN, short bEvents = POLLIN) {
    pollfd fds[2] = {{a, aEvents, 0}, {b, bEvents, 0}};
    // A negative b means there is only one end to wait for. The result of poll is ignored, since
    // callers simply try again in their next round: a timeout costs one round, and 100 rounds
    // bound a stuck test to about 20 seconds.
    poll(fds, b >= 0 ? 2 : 1, 200);
}

// A plain OpenSSL client as a peer of ours would be: it trusts one CA file
// and checks a name or an address.
struct ClientSpec {
    // With neither host nor ip set, the client checks the certificate chain but not whom it was
    // issued to.
    const char* trustFile  = kTestCaCertFile;
    const char* host       = nullptr;     // checked name, or
    const char* ip         = nullptr;     // checked address
    int         maxVersion = 0;           // 0: the library's highest
    bool        verifyPeer = true;        // false: handshake anyway, result examined after
};

struct TestClient {
    SSL_CTX* ctx = nullptr;
    SSL*     ssl = nullptr;
    ~TestClient() {
        // Both calls accept null, so a client whose setup stopped halfway is cleaned up as well.
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }
};

// Being void lets this function use ASSERT, but a failed ASSERT only leaves the function it stands
// in. Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a
// half-built client.
void makeClient(TestClient& client, const ClientSpec& spec, const std::string& folder, int fd) {
    client.ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(client.ctx, nullptr);
    if (spec.maxVersion)
        SSL_CTX_set_max_proto_version(client.ctx, spec.maxVersion);
    ASSERT_EQ(SSL_CTX_load_verify_locations(client.ctx, inFolder(folder, spec.trustFile).c_str(), nullptr), 1);
    // SSL_VERIFY_NONE does not skip the client's check of the chain. It only lets the handshake go
    // on after a bad result, which stays available from SSL_get_verify_result.
    SSL_CTX_set_verify(client.ctx, spec.verifyPeer ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    client.ssl = SSL_new(client.ctx);
    ASSERT_NE(client.ssl, nullptr);
    if (spec.host) {
        // Two separate things: SSL_set1_host makes the client compare the certificate with the
        // name, while the next call only tells the server which name is wanted. The second alone
        // would check nothing.
        ASSERT_EQ(SSL_set1_host(client.ssl, spec.host), 1);
        SSL_set_tlsext_host_name(client.ssl, spec.host);
    }
    if (spec.ip) {
        // An address is set on the verify parameters and not announced to the server, because that
        // TLS extension carries host names only.
        ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(client.ssl), spec.ip), 1);
    }
    // SSL_set_fd does not take the descriptor over: SSL_free leaves it open, and the Loopback
    // closes it.
    SSL_set_fd(client.ssl, fd);
    // Needed because the handshake is driven by SSL_do_handshake, which, unlike SSL_connect, does
    // not choose the client's role itself.
    SSL_set_connect_state(client.ssl);
}

struct HandshakeOutcome {
    // A flag that is false can mean that this side failed or that it was still waiting when the
    // rounds ran out.
    bool        clientDone = false;
    bool        serverDone = false;
    long        verifyResult = X509_V_OK;
    std::string serverError;
};

// Drives both handshakes until each side is through or has failed.
HandshakeOutcome handshake(TestClient& client, CTlsServerConnection& server, const Loopback& link) {
    HandshakeOutcome out;
    bool clientFailed = false, serverFailed = false;
    for (int round = 0; round < 100; ++round) {
        if (!out.clientDone && !clientFailed) {
            // SSL_get_error also looks at OpenSSL's error queue, which belongs to the thread and
            // so is shared by both ends here. An old entry would make a harmless WANT_READ look
            // like a failure.
            ERR_clear_error();
            const int r = SSL_do_handshake(client.ssl);
            const int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(client.ssl, r);
            out.clientDone = r == 1;
            clientFailed = r != 1 && e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE;
        }
        if (!out.serverDone && !serverFailed) {
            // WantRead and WantWrite set neither flag, so the server is asked again in the next
            // round. Closed counts as a failure, since nothing can complete after it.
            const TlsStatus s = server.Handshake();
            out.serverDone = s == TlsStatus::Done;
            serverFailed = s == TlsStatus::Failed || s == TlsStatus::Closed;
        }
        // One side's failure does not end the loop. When the client refuses the certificate it
        // sends an alert, and the server needs a further turn to read it and put it into its
        // message.
        if ((out.clientDone || clientFailed) && (out.serverDone || serverFailed))
            break;
        waitForEither(link.server, link.client);
    }
    // The result of the certificate check outlasts a failed handshake, so it is read here for both
    // outcomes.
    out.verifyResult = SSL_get_verify_result(client.ssl);
    out.serverError = server.LastError();
    ERR_clear_error();
    return out;
}

// A loaded context, a loopback link, the wrapper on its server end and a
// client on the other, handshake not yet run.
struct Session {
    // Members are destroyed from the last to the first: the client's TLS objects and the server
    // wrapper go before the link closes the sockets they use.
    std::string          folder;
    CTlsServerContext    context;
    Loopback             link;
    CTlsServerConnection server;
    TestClient           client;
};

void openSession(Session& s, const ClientSpec& spec, const char* chainFile = kTestCaServerCertFile,
                 const char* keyFile = kTestCaServerKeyFile) {
    s.folder = caFolder();
    // Loading comes before attaching, because Attach refuses a context that holds no certificate.
    // The client is made last and takes its CA file from the same folder.
    ASSERT_TRUE(s.context.Load(inFolder(s.folder, chainFile), inFolder(s.folder, keyFile))) << s.context.LastError();
    ASSERT_NO_FATAL_FAILURE(openLoopback(s.link));
    ASSERT_TRUE(s.server.Attach(s.context, s.link.server)) << s.server.LastError();
    ASSERT_NO_FATAL_FAILURE(makeClient(s.client, spec, s.folder, s.link.client));
}

void openConnectedSession(Session& s) {
    ClientSpec spec;
    // The client checks the address that the default server certificate was issued for, so a
    // session opened this way has passed a full check and not just a chain check.
    spec.ip = kTestCaServerAddress;
    ASSERT_NO_FATAL_FAILURE(openSession(s, spec));
    const HandshakeOutcome out = handshake(s.client, s.server, s.link);
    ASSERT_TRUE(out.clientDone && out.serverDone) << out.serverError;
}

// ---------------------------------------------------------------------------
// Handshakes

struct HandshakeCase {
    const char* name;
    const char* chainFile;
    const char* keyFile;
    ClientSpec  client;
    bool        completes;        // both sides through
    // Independent of completes: a client with verifyPeer false gets through the handshake and
    // still has an error here.
    long        verifyResult;     // what the client's check found
    const char* protocol;         // when it completes
    const char* serverError;      // part of the server's message when it fails
};

// gtest finds PrintTo through the argument's type and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

ClientSpec clientFor(const char* trustFile, const char* host, const char* ip, int maxVersion = 0,
                     bool verifyPeer = true) {
    // Builds a whole spec in one expression, so that a table row can hold it. Null for host or ip
    // leaves that check out.
    ClientSpec c;
    c.trustFile = trustFile;
    c.host = host;
    c.ip = ip;
    c.maxVersion = maxVersion;
    c.verifyPeer = verifyPeer;
    return c;
}

// Rows that fail give two views of the same refusal: verifyResult is the client's reason,
// serverError a part of what the server learned from the client's alert. SELF_SIGNED_CERT_IN_CHAIN
// means the chain could be followed up to its root but the client does not have that root in its
// file. For a wrong name or address the row asks only that the message mentions an alert.
const HandshakeCase kHandshakes[] = {
    {"TrustedCaByAddress", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, nullptr, kTestCaServerAddress), true, X509_V_OK, "TLSv1.3", ""},
    {"TrustedCaByBackendName", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, kTestCaServerName, nullptr), true, X509_V_OK, "TLSv1.3", ""},
    {"TrustedCaByLocalName", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, kTestCaLocalName, nullptr), true, X509_V_OK, "TLSv1.3", ""},
    {"ClientUpToTls12", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, nullptr, kTestCaServerAddress, TLS1_2_VERSION), true, X509_V_OK, "TLSv1.2", ""},
    {"ClientTrustsOnlyTheUnrelatedCa", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaUnrelatedCertFile, nullptr, kTestCaServerAddress), false,
     X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "", "unknown ca"},
    {"ClientUpToTls12TrustsOnlyTheUnrelatedCa", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaUnrelatedCertFile, nullptr, kTestCaServerAddress, TLS1_2_VERSION), false,
     X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "", "unknown ca"},
    {"ClientExpectsAnotherName", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, kTestCaOtherName, nullptr), false, X509_V_ERR_HOSTNAME_MISMATCH, "", "alert"},
    {"ClientExpectsAnotherAddress", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaCertFile, nullptr, kTestCaOtherAddress), false, X509_V_ERR_IP_ADDRESS_MISMATCH, "", "alert"},
    {"ServerCertificateExpired", kTestCaExpiredCertFile, kTestCaExpiredKeyFile,
     clientFor(kTestCaCertFile, nullptr, kTestCaServerAddress), false, X509_V_ERR_CERT_HAS_EXPIRED, "",
     "certificate expired"},
    {"LookAlikeFromTheUnrelatedCa", kTestCaUnrelatedServerCertFile, kTestCaUnrelatedServerKeyFile,
     clientFor(kTestCaCertFile, kTestCaServerName, nullptr), false, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "",
     "unknown ca"},
    // A client that does not stop the handshake and examines the result
    // afterwards: the handshake completes, the result says why not to go on.
    {"UncheckedClientSeesTheUnrelatedCaAfterwards", kTestCaServerCertFile, kTestCaServerKeyFile,
     clientFor(kTestCaUnrelatedCertFile, nullptr, kTestCaServerAddress, TLS1_2_VERSION, false), true,
     X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "TLSv1.2", ""},
};

class TlsHandshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(TlsHandshake, CompletesOrFailsAsTheClientsTrustSays) {
    const HandshakeCase& c = GetParam();
    Session s;
    ASSERT_NO_FATAL_FAILURE(openSession(s, c.client, c.chainFile, c.keyFile));
    const HandshakeOutcome out = handshake(s.client, s.server, s.link);
    // Compared before the branch, because a handshake that completes may also carry an error: the
    // unchecked client's row expects exactly that.
    EXPECT_EQ(out.verifyResult, c.verifyResult) << X509_verify_cert_error_string(out.verifyResult);
    if (c.completes) {
        EXPECT_TRUE(out.clientDone);
        EXPECT_TRUE(out.serverDone) << out.serverError;
        EXPECT_TRUE(s.server.HandshakeDone());
        EXPECT_EQ(s.server.Protocol(), c.protocol);
    } else {
        EXPECT_FALSE(out.clientDone);
        EXPECT_FALSE(out.serverDone);
        EXPECT_FALSE(s.server.HandshakeDone());
        // The protocol stays empty until a handshake has completed, even if the two sides had
        // already agreed on a version.
        EXPECT_EQ(s.server.Protocol(), "");
        // The message starts from the step that failed, so the same peer error can be told apart
        // during handshake, read and write.
        EXPECT_NE(out.serverError.find("handshake: "), std::string::npos) << out.serverError;
        EXPECT_NE(out.serverError.find(c.serverError), std::string::npos) << out.serverError;
        // A failed connection stays failed.
        size_t n = 0;
        char byte;
        EXPECT_EQ(s.server.Handshake(), TlsStatus::Failed);
        EXPECT_EQ(s.server.Read(&byte, 1, &n), TlsStatus::Failed);
        EXPECT_EQ(s.server.Write("x", 1, &n), TlsStatus::Failed);
        EXPECT_EQ(s.server.Shutdown(), TlsStatus::Failed);
    }
}

// gtest builds the test's name from the row's name, so names in this table and the ones below must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TlsHandshake, testing::ValuesIn(kHandshakes),
                         [](const testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Data after the handshake

std::vector<uint8_t> patternBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x12345678u + static_cast<uint32_t>(size);
    for (uint8_t& b : bytes) {
        // The arithmetic is unsigned and wraps at 32 bits by definition, so a size gives the same
        // bytes on each run.
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low byte of such a sequence repeats after at most 256
        // steps. With that, a lost or doubled block of 256 bytes could go unnoticed.
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

struct EchoCase {
    const char* name;
    size_t      size;
    int         socketBuffer;   // bytes for each end's send and receive buffers; 0: the system's
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

// One byte; one byte over a TLS record; far more than small socket buffers
// hold, so the server's writes must wait for the client to read (the
// client reads nothing until they did).
const EchoCase kEchoes[] = {
    {"OneByte", 1, 0},
    {"OneRecordAndAByte", 16 * 1024 + 1, 0},
    {"BeyondTheSocketBuffers", 4 * 1024 * 1024 + 3, 128 * 1024},
};

// Fixed buffers (no growing with the traffic), still larger than one
// loopback segment so the windows open without stalls.
void setSocketBuffers(int fd, int bytes) {
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes), 0);
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes), 0);
}

class TlsEcho : public testing::TestWithParam<EchoCase> {};

// The client sends the bytes, the server writes back everything it reads,
// the client collects it: every byte crosses both ways, in order.
TEST_P(TlsEcho, BytesCrossBothWaysUnchanged) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    // Set only now, after the handshake, so that the small buffers shape the data phase alone.
    if (GetParam().socketBuffer > 0) {
        ASSERT_NO_FATAL_FAILURE(setSocketBuffers(s.link.server, GetParam().socketBuffer));
        ASSERT_NO_FATAL_FAILURE(setSocketBuffers(s.link.client, GetParam().socketBuffer));
    }
    const std::vector<uint8_t> sent = patternBytes(GetParam().size);
    std::vector<uint8_t> echoed;
    std::vector<uint8_t> serverReceived;   // every byte the server read
    std::vector<uint8_t> serverQueue;      // read; written back from queueStart on
    size_t queueStart = 0;
    size_t clientSent = 0;
    // Set once the server's write had to wait. Until then a case with fixed buffers keeps the
    // client from reading.
    bool serverWaited = false;
    std::vector<uint8_t> buffer(64 * 1024);
    // Ends when everything has come back. The limit on rounds turns a stalled connection into
    // failed comparisons below instead of a hang.
    for (int round = 0; round < 20000 && echoed.size() < sent.size(); ++round) {
        bool moved = false;
        if (clientSent < sent.size()) {
            size_t n = 0;
            // clientSent moves only on success, so a call after a blocked write repeats the same
            // pointer and length, as OpenSSL demands of a retry.
            if (SSL_write_ex(s.client.ssl, sent.data() + clientSent, sent.size() - clientSent, &n) == 1) {
                clientSent += n;
                moved = true;
            }
        }
        // Reads until the server has nothing left. Bytes that TLS has already taken from the
        // socket are invisible to poll, so stopping earlier could mean waiting for data that is
        // already here.
        for (;;) {
            size_t n = 0;
            const TlsStatus st = s.server.Read(buffer.data(), buffer.size(), &n);
            if (st != TlsStatus::Done) {
                ASSERT_EQ(st, TlsStatus::WantRead) << s.server.LastError();
                break;
            }
            serverReceived.insert(serverReceived.end(), buffer.begin(), buffer.begin() + n);
            // The queue has no limit, so the server goes on reading while its own writes are
            // blocked. If it stopped, both ends could wait for the other to read.
            serverQueue.insert(serverQueue.end(), buffer.begin(), buffer.begin() + n);
            moved = true;
        }
        EXPECT_EQ(s.server.Pending(), 0u);
        while (queueStart < serverQueue.size()) {
            size_t n = 0;
            // Since a WantWrite the queue may have grown and moved in memory, so the retry can
            // come with another pointer and a greater length. The wrapper has to accept that; the
            // bytes from queueStart on are still the same.
            const TlsStatus st = s.server.Write(serverQueue.data() + queueStart, serverQueue.size() - queueStart, &n);
            if (st != TlsStatus::Done) {
                ASSERT_EQ(st, TlsStatus::WantWrite) << s.server.LastError();
                serverWaited = true;
                break;
            }
            // Done with no bytes would repeat this loop forever.
            ASSERT_GT(n, 0u);
            queueStart += n;
            moved = true;
        }
        if (queueStart == serverQueue.size()) {
            serverQueue.clear();
            queueStart = 0;
        }
        // The client reads nothing until the server's write has reported WantWrite. That forces
        // the wait: about 4 MiB are to come back through buffers of 128 KiB. With the system's own
        // buffers the client reads from the first round.
        const bool holdBack = GetParam().socketBuffer > 0 && !serverWaited;
        while (!holdBack) {
            size_t n = 0;
            if (SSL_read_ex(s.client.ssl, buffer.data(), buffer.size(), &n) != 1)
                break;
            echoed.insert(echoed.end(), buffer.begin(), buffer.begin() + n);
            moved = true;
        }
        ERR_clear_error();
        // Waits only after a round in which no end got anywhere. Writability is asked for only
        // while bytes are left to send, because an idle socket is nearly always writable and poll
        // would return at once each time.
        if (!moved) {
            const short serverEvents = POLLIN | (queueStart < serverQueue.size() ? POLLOUT : 0);
            const short clientEvents = POLLIN | (clientSent < sent.size() ? POLLOUT : 0);
            waitForEither(s.link.server, s.link.client, serverEvents, clientEvents);
        }
    }
    // Comparing inside EXPECT_TRUE keeps the bytes out of the failure message, which gives the two
    // sizes instead.
    EXPECT_TRUE(serverReceived == sent) << serverReceived.size() << " of " << sent.size() << " bytes arrived";
    EXPECT_TRUE(echoed == sent) << echoed.size() << " of " << sent.size() << " bytes came back";
    if (GetParam().socketBuffer > 0) {
        // Without this the case could pass without ever having met a blocked write, the one thing
        // it is there for.
        EXPECT_TRUE(serverWaited) << "the socket buffers never filled";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TlsEcho, testing::ValuesIn(kEchoes),
                         [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

TEST(TlsServerConnection, ZeroSizedReadAndWriteDoNothing) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    // 99 is a value neither call may leave behind: both must report 0 bytes, and accept a null
    // pointer when the size is 0.
    size_t n = 99;
    EXPECT_EQ(s.server.Read(nullptr, 0, &n), TlsStatus::Done);
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_EQ(s.server.Write(nullptr, 0, &n), TlsStatus::Done);
    EXPECT_EQ(n, 0u);
    char byte;
    // A real read afterwards finds no data but no error either, so the empty calls have left the
    // connection usable.
    EXPECT_EQ(s.server.Read(&byte, 1, &n), TlsStatus::WantRead);
}

// ---------------------------------------------------------------------------
// Closing

// Reads on the client until TLS says the server closed (or 100 rounds).
bool clientSeesClose(Session& s) {
    for (int round = 0; round < 100; ++round) {
        char byte;
        size_t n = 0;
        ERR_clear_error();
        if (SSL_read_ex(s.client.ssl, &byte, 1, &n) != 1) {
            // SSL_read_ex returns 0 for each failure, and SSL_get_error wants that return value.
            // ZERO_RETURN means that the server's TLS close message has arrived; a bare end of the
            // TCP connection gives another error and counts as not closed.
            const int e = SSL_get_error(s.client.ssl, 0);
            if (e == SSL_ERROR_ZERO_RETURN)
                return true;
            if (e != SSL_ERROR_WANT_READ)
                return false;
        }
        waitForEither(s.link.client, -1);
    }
    return false;
}

TEST(TlsServerConnection, ServerClosesFirstAndHearsTheClientsAnswer) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    EXPECT_EQ(s.server.Shutdown(), TlsStatus::WantRead);   // ours is out
    EXPECT_EQ(s.server.Shutdown(), TlsStatus::WantRead);   // the client's is not here yet
    ASSERT_TRUE(clientSeesClose(s));
    // Returns 1 at once, because the server's close message was read just before: the client's own
    // answer completes both directions.
    ASSERT_EQ(SSL_shutdown(s.client.ssl), 1);
    TlsStatus st = TlsStatus::WantRead;
    // The client's answer is on its way through the socket, so Shutdown is repeated until it has
    // been read.
    for (int round = 0; round < 100 && st == TlsStatus::WantRead; ++round) {
        waitForEither(s.link.server, -1);
        st = s.server.Shutdown();
    }
    EXPECT_EQ(st, TlsStatus::Done) << s.server.LastError();
}

TEST(TlsServerConnection, ClientClosesFirst) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    ASSERT_EQ(SSL_shutdown(s.client.ssl), 0);   // sent, the answer still to come
    char byte;
    size_t n = 0;
    TlsStatus st = TlsStatus::WantRead;
    for (int round = 0; round < 100 && st == TlsStatus::WantRead; ++round) {
        waitForEither(s.link.server, -1);
        st = s.server.Read(&byte, 1, &n);
    }
    // Closed is reserved for a peer that ended TLS properly. Reading again gives the same answer
    // and not an error.
    ASSERT_EQ(st, TlsStatus::Closed) << s.server.LastError();
    EXPECT_EQ(s.server.Read(&byte, 1, &n), TlsStatus::Closed);
    // Done on the first call, unlike when the server closes first: the client's close message is
    // already here, so only the server's own has to go out.
    EXPECT_EQ(s.server.Shutdown(), TlsStatus::Done);
    int r = 0;
    for (int round = 0; round < 100 && r != 1; ++round) {
        waitForEither(s.link.client, -1);
        // Called again, SSL_shutdown looks for the server's answer and returns 1 once it has come.
        r = SSL_shutdown(s.client.ssl);
    }
    EXPECT_EQ(r, 1);
}

// ---------------------------------------------------------------------------
// Broken peers: a message, never a crash or a hang.

// The client's socket ends (TCP's end, no TLS close_notify before it).
TEST(TlsServerConnection, PeerThatEndsWithoutClosingTls) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    s.link.EndClientSending();
    char byte;
    size_t n = 0;
    TlsStatus st = TlsStatus::WantRead;
    for (int round = 0; round < 100 && st == TlsStatus::WantRead; ++round) {
        waitForEither(s.link.server, -1);
        st = s.server.Read(&byte, 1, &n);
    }
    // Failed and not Closed: without the TLS close message the server cannot tell a finished
    // stream from one that was cut off.
    EXPECT_EQ(st, TlsStatus::Failed);
    EXPECT_NE(s.server.LastError().find("read: "), std::string::npos) << s.server.LastError();
    EXPECT_NE(s.server.LastError().find("eof"), std::string::npos) << s.server.LastError();
}

// Writing to a peer that went away fails; it must not raise SIGPIPE, which
// would end this whole test program.
TEST(TlsServerConnection, WritingToAVanishedPeerFailsQuietly) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(openConnectedSession(s));
    // The client takes what the server sent after the handshake, so its
    // socket closes with an orderly end (not a reset): the server's next
    // sends meet a closed pipe.
    char byte;
    size_t got = 0;
    // The read delivers no byte for the caller, and WANT_READ below is the expected result; what
    // matters is that it empties the client's socket on the way.
    ASSERT_NE(SSL_read_ex(s.client.ssl, &byte, 1, &got), 1);
    ASSERT_EQ(SSL_get_error(s.client.ssl, 0), SSL_ERROR_WANT_READ);
    ERR_clear_error();
    s.link.CloseClient();
    const std::vector<uint8_t> chunk(16 * 1024, 0x5a);
    TlsStatus st = TlsStatus::Done;
    // The first writes may still succeed, because the system accepts bytes before it learns that
    // the other end is gone. The loop therefore goes on until one fails.
    for (int round = 0; round < 200 && st != TlsStatus::Failed; ++round) {
        size_t n = 0;
        st = s.server.Write(chunk.data(), chunk.size(), &n);
        if (st == TlsStatus::WantWrite)
            waitForEither(s.link.server, -1);
    }
    EXPECT_EQ(st, TlsStatus::Failed);
    EXPECT_NE(s.server.LastError().find("write: "), std::string::npos) << s.server.LastError();
}

struct GarbageCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

// The last string holds a zero byte, so its length of 7 is given; as a plain literal it would end
// after three bytes. The second adds 64 zeros behind the header, far fewer than the length the
// header announces.
const GarbageCase kGarbage[] = {
    {"PlainHttpRequest", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
    {"RecordHeaderWithAHugeLength", std::string("\x16\x03\x01\xff\xff", 5) + std::string(64, '\0')},
    {"AlertRecordOfNonsense", std::string("\x15\x03\x03\x00\x02\xff\xff", 7)},
};

class TlsGarbage : public testing::TestWithParam<GarbageCase> {};

TEST_P(TlsGarbage, FailsTheHandshakeWithAMessage) {
    Session s;
    ClientSpec spec;
    ASSERT_NO_FATAL_FAILURE(openSession(s, spec));
    const std::string& bytes = GetParam().bytes;
    // The bytes go straight into the socket, past the client's TLS object, which exists here but
    // never starts a handshake.
    ASSERT_EQ(send(s.link.client, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    TlsStatus st = TlsStatus::WantRead;
    // WantRead is allowed as long as bytes may still arrive, but the server must give up on what
    // it got and not wait for more.
    for (int round = 0; round < 100 && st == TlsStatus::WantRead; ++round) {
        waitForEither(s.link.server, -1);
        st = s.server.Handshake();
    }
    EXPECT_EQ(st, TlsStatus::Failed);
    EXPECT_NE(s.server.LastError().find("handshake: "), std::string::npos) << s.server.LastError();
}

INSTANTIATE_TEST_SUITE_P(Cases, TlsGarbage, testing::ValuesIn(kGarbage),
                         [](const testing::TestParamInfo<GarbageCase>& info) { return info.param.name; });

TEST(TlsServerConnection, AttachRefusesAnUnloadedContextAndNoSocket) {
    CTlsServerContext empty;
    CTlsServerConnection connection;
    // The descriptor 0 plays no part: the message shows that the refusal is about the empty
    // context.
    EXPECT_FALSE(connection.Attach(empty, 0));
    EXPECT_NE(connection.LastError().find("no certificate"), std::string::npos) << connection.LastError();
    // Using the connection after a refused Attach is an ordinary failure, and its message replaces
    // the one from Attach.
    EXPECT_EQ(connection.Handshake(), TlsStatus::Failed);
    EXPECT_EQ(connection.LastError(), "no socket attached");

    const std::string folder = caFolder();
    CTlsServerContext context;
    ASSERT_TRUE(context.Load(inFolder(folder, kTestCaServerCertFile), inFolder(folder, kTestCaServerKeyFile)));
    EXPECT_FALSE(connection.Attach(context, -1));
    EXPECT_EQ(connection.Fd(), -1);
}

// The context may go before its connections.
TEST(TlsServerConnection, OutlivesItsContext) {
    const std::string folder = caFolder();
    Loopback link;
    ASSERT_NO_FATAL_FAILURE(openLoopback(link));
    // Declared after the link and outside the inner block, so the connection outlives the context
    // but is gone before its socket closes.
    CTlsServerConnection server;
    {
        CTlsServerContext context;
        ASSERT_TRUE(context.Load(inFolder(folder, kTestCaServerCertFile), inFolder(folder, kTestCaServerKeyFile)));
        ASSERT_TRUE(server.Attach(context, link.server));
    }
    TestClient client;
    ClientSpec spec;
    spec.ip = kTestCaServerAddress;
    ASSERT_NO_FATAL_FAILURE(makeClient(client, spec, folder, link.client));
    // The whole handshake runs after the context is destroyed, so the connection must itself keep
    // hold of the certificate and key it needs for it.
    const HandshakeOutcome out = handshake(client, server, link);
    EXPECT_TRUE(out.clientDone && out.serverDone) << out.serverError;
    EXPECT_EQ(server.Fd(), link.server);
}

// ---------------------------------------------------------------------------
// Server contexts that must refuse their files

enum class FileKind { ServerChain, ServerKey, OtherHostKey, Missing, Empty, Text, EncryptedServerKey, CaOnlyChain };

struct LoadCase {
    const char* name;
    FileKind    chain;
    FileKind    key;
    const char* message;     // part of the message; "" when it loads
    bool        namesKey;    // the message names the key file (else the chain file)
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Each refused row has one thing wrong, and namesKey says which file must be blamed. When both
// files are readable but do not match, it is the key file, also in the last row, where the
// certificate is the unusual one.
const LoadCase kLoads[] = {
    {"ServerChainAndKey", FileKind::ServerChain, FileKind::ServerKey, "", false},
    {"ChainFileMissing", FileKind::Missing, FileKind::ServerKey, "cannot read the certificate chain file", false},
    {"KeyFileMissing", FileKind::ServerChain, FileKind::Missing, "cannot read the key file", true},
    {"ChainFileEmpty", FileKind::Empty, FileKind::ServerKey, "holds no readable PEM certificate", false},
    {"ChainFileNotPem", FileKind::Text, FileKind::ServerKey, "holds no readable PEM certificate", false},
    {"KeyGivenAsTheChain", FileKind::ServerKey, FileKind::ServerKey, "holds no readable PEM certificate", false},
    {"KeyFileEmpty", FileKind::ServerChain, FileKind::Empty, "holds no readable PEM private key", true},
    {"ChainGivenAsTheKey", FileKind::ServerChain, FileKind::ServerChain, "holds no readable PEM private key", true},
    {"KeyWithAPassPhrase", FileKind::ServerChain, FileKind::EncryptedServerKey, "pass phrase", true},
    {"KeyOfAnotherCertificate", FileKind::ServerChain, FileKind::OtherHostKey,
     "does not belong to the certificate", true},
    {"ServerKeyWithTheCaCertificate", FileKind::CaOnlyChain, FileKind::ServerKey,
     "does not belong to the certificate", true},
};

class TlsContextLoad : public testing::TestWithParam<LoadCase> {};

// Only gives the path. The test CA's files come from caFolder; the empty, text and encrypted ones
// must be written by the test first, and missing.pem is never written.
std::string fileOf(FileKind kind, const std::string& folder) {
    switch (kind) {
    case FileKind::ServerChain:  return inFolder(folder, kTestCaServerCertFile);
    case FileKind::ServerKey:    return inFolder(folder, kTestCaServerKeyFile);
    case FileKind::OtherHostKey: return inFolder(folder, kTestCaOtherHostKeyFile);
    case FileKind::CaOnlyChain:  return inFolder(folder, kTestCaCertFile);
    case FileKind::Missing:      return inFolder(folder, "missing.pem");
    case FileKind::Empty:        return inFolder(folder, "empty.pem");
    case FileKind::Text:         return inFolder(folder, "text.pem");
    case FileKind::EncryptedServerKey: return inFolder(folder, "encrypted.key");
    }
    return "";
}

// The server's key again, protected by a pass phrase.
void writeEncryptedKey(const std::string& folder) {
    FILE* in = std::fopen(inFolder(folder, kTestCaServerKeyFile).c_str(), "r");
    ASSERT_NE(in, nullptr);
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    ASSERT_NE(key, nullptr);
    FILE* out = std::fopen(fileOf(FileKind::EncryptedServerKey, folder).c_str(), "w");
    ASSERT_NE(out, nullptr);
    static char phrase[] = "secret";
    // With no key bytes and no callback given, OpenSSL takes the last argument as a pass phrase
    // that ends with a zero. That parameter is a plain void pointer, so the phrase is a writable
    // array and not a const literal.
    const int written = PEM_write_PrivateKey(out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, phrase);
    std::fclose(out);
    EVP_PKEY_free(key);
    // Checked last, so that a failed write still closes the file and frees the key.
    ASSERT_EQ(written, 1);
}

TEST_P(TlsContextLoad, LoadsOrRefusesWithAMessage) {
    const LoadCase& c = GetParam();
    const std::string folder = caFolder();
    test_packs::writeFile(fileOf(FileKind::Empty, folder), {});
    test_packs::writeFile(fileOf(FileKind::Text, folder), test_packs::bytesOf("not a certificate\n"));
    ASSERT_NO_FATAL_FAILURE(writeEncryptedKey(folder));

    // Loaded first, so a refusal shows that nothing of the earlier files stays.
    CTlsServerContext context;
    ASSERT_TRUE(context.Load(fileOf(FileKind::ServerChain, folder), fileOf(FileKind::ServerKey, folder)));

    const std::string chain = fileOf(c.chain, folder);
    const std::string key = fileOf(c.key, folder);
    // The same context is loaded a second time, now with the row's files.
    const bool loaded = context.Load(chain, key);
    if (c.message[0] == 0) {
        EXPECT_TRUE(loaded) << context.LastError();
        EXPECT_TRUE(context.IsLoaded());
        // A successful load leaves no message, so LastError can be read after either outcome.
        EXPECT_EQ(context.LastError(), "");
        return;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(context.IsLoaded());
    const std::string& message = context.LastError();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    const std::string& named = c.namesKey ? key : chain;
    // The path is searched for with its quotes, so the message must give the whole path of the
    // file to blame.
    EXPECT_NE(message.find("\"" + named + "\""), std::string::npos) << message;
    CTlsServerConnection connection;
    // After a refusal the context counts as never loaded: a new connection cannot be attached to
    // it, although its first load had succeeded.
    EXPECT_FALSE(connection.Attach(context, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, TlsContextLoad, testing::ValuesIn(kLoads),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

}   // namespace
