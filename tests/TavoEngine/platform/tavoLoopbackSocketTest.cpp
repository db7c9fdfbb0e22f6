// The listening side of the socket layer: loopback only, the port the system
// chose, non-blocking accept, read and write, waits that end on time or on a
// wake.
#include "TavoEngine/platform/tavoLoopbackSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Accepts the one connection a client just opened (waiting at most 5 s).
bool acceptOne(CTcpListener& listener, CTcpConnection& out) {
    SSocketWait w;
    w.fd = listener.fd();
    w.wantRead = true;
    if (socketWait(&w, 1, 5000) != 1) return false;
    return listener.Accept(out);
}

// Reads until `want` bytes came, the peer closed, or 5 s passed.
std::string readSome(CTcpConnection& c, size_t want, SocketIo* last = nullptr) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        size_t n = 0;
        const SocketIo r = c.Read(buffer, sizeof(buffer), n);
        if (last) *last = r;
        if (r == SocketIo::ok) {
            got.append(buffer, n);
            continue;
        }
        if (r != SocketIo::wouldBlock) break;
        SSocketWait w;
        w.fd = c.fd();
        w.wantRead = true;
        socketWait(&w, 1, 100);
    }
    return got;
}

TEST(LoopbackSocket, ListensOnlyOnTheLoopbackAddress) {
    struct Case {
        const char* name;
        const char* address;
        bool        listens;
    };
    const Case cases[] = {
        {"IPv4 loopback", "127.0.0.1", true},
        {"every address", "0.0.0.0", false},
        {"another loopback-range address", "127.0.0.2", false},
        {"loopback spelt with leading zeros", "127.000.000.001", false},
        {"a host name", "localhost", false},
        {"IPv6 every address", "::", false},
        {"empty", "", false},
        {"loopback with a blank behind it", "127.0.0.1 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTcpListener listener;
        std::string error;
        EXPECT_EQ(listener.Listen(c.address, 0, &error), c.listens) << error;
        EXPECT_EQ(listener.IsOpen(), c.listens);
        EXPECT_EQ(isLoopbackAddress(c.address), c.listens);
        if (!c.listens) {
            EXPECT_NE(error.find("not a loopback address"), std::string::npos) << error;
            EXPECT_EQ(listener.Port(), 0);
        }
    }
    EXPECT_FALSE(isLoopbackAddress(nullptr));
    EXPECT_TRUE(isLoopbackAddress("::1"));
}

TEST(LoopbackSocket, PortZeroBindsAPortOfItsOwnThatNobodyElseGets) {
    CTcpListener first;
    ASSERT_TRUE(first.Listen("127.0.0.1", 0));
    ASSERT_NE(first.Port(), 0);
    CTcpListener second;
    ASSERT_TRUE(second.Listen("127.0.0.1", 0));
    EXPECT_NE(second.Port(), first.Port());

    // The port in use is not shared.
    CTcpListener same;
    std::string error;
    EXPECT_FALSE(same.Listen("127.0.0.1", first.Port(), &error));
    EXPECT_NE(error.find("bind"), std::string::npos) << error;

    // Once closed, the port is reported as 0 and nobody can connect there.
    const uint16_t port = first.Port();
    first.Close();
    EXPECT_EQ(first.Port(), 0);
    CTcpConnection client;
    EXPECT_FALSE(tcpConnectLoopback("127.0.0.1", port, client, 1000));
}

// A peer that stopped (its side closed its connections first, so they wait
// out their close) can listen on its port again at once.
TEST(LoopbackSocket, AStoppedListenersPortCanBeListenedOnAgainAtOnce) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    const uint16_t port = listener.Port();
    CTcpConnection client;
    ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", port, client));
    CTcpConnection server;
    ASSERT_TRUE(acceptOne(listener, server));
    server.Close();   // the server's side closes first
    SocketIo last = SocketIo::ok;
    readSome(client, 1, &last);
    EXPECT_EQ(last, SocketIo::closed);
    client.Close();
    listener.Close();
    CTcpListener again;
    std::string error;
    EXPECT_TRUE(again.Listen("127.0.0.1", port, &error)) << error;
    EXPECT_EQ(again.Port(), port);
}

TEST(LoopbackSocket, AcceptsReadsWritesAndSeesTheClose) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    CTcpConnection none;
    EXPECT_FALSE(listener.Accept(none)) << "nobody waits: accept answers at once";

    CTcpConnection client;
    ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", listener.Port(), client));
    CTcpConnection server;
    ASSERT_TRUE(acceptOne(listener, server));
    ASSERT_GE(server.fd(), 0);

    // Nothing sent yet: a read does not block.
    char buffer[16];
    size_t n = 99;
    EXPECT_EQ(server.Read(buffer, sizeof(buffer), n), SocketIo::wouldBlock);
    EXPECT_EQ(n, 0u);

    const std::string hello = "hello, peer";
    ASSERT_EQ(client.Write(hello.data(), hello.size(), n), SocketIo::ok);
    EXPECT_EQ(n, hello.size());
    EXPECT_EQ(readSome(server, hello.size()), hello);

    // A large write goes out in parts without blocking; the rest waits.
    const std::string big(8 << 20, 'b');
    size_t written = 0;
    SocketIo r = SocketIo::ok;
    while (written < big.size() && (r = server.Write(big.data() + written, big.size() - written, n)) == SocketIo::ok)
        written += n;
    EXPECT_EQ(r, SocketIo::wouldBlock) << "8 MiB does not fit the socket buffers at once";
    EXPECT_LT(written, big.size());

    // The client closes: the server reads what is left, then the close.
    client.Close();
    SocketIo last = SocketIo::ok;
    readSome(server, 1 << 20, &last);
    EXPECT_EQ(last, SocketIo::closed);
    // Writing to the closed connection raises no SIGPIPE (the test would die).
    for (int i = 0; i < 50 && r != SocketIo::closed && r != SocketIo::failed; ++i) {
        r = server.Write(big.data(), 65536, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(r == SocketIo::closed || r == SocketIo::failed);
}

TEST(LoopbackSocket, HandsItsDescriptorOver) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    CTcpConnection client;
    ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", listener.Port(), client));
    CTcpConnection server;
    ASSERT_TRUE(acceptOne(listener, server));

    const int fd = server.fd();
    CTcpConnection moved(std::move(server));
    EXPECT_EQ(server.fd(), -1);
    EXPECT_EQ(moved.fd(), fd);
    // Released, the descriptor is the new owner's: going out of scope does
    // not close it, so the connection stays up.
    EXPECT_EQ(moved.Release(), fd);
    EXPECT_FALSE(moved.IsOpen());
    {
        CTcpConnection again(fd);
        size_t n = 0;
        ASSERT_EQ(client.Write("x", 1, n), SocketIo::ok);
        EXPECT_EQ(readSome(again, 1), "x");
    }
    // `again` owned and closed it: the client reads the end.
    SocketIo last = SocketIo::ok;
    readSome(client, 1, &last);
    EXPECT_EQ(last, SocketIo::closed);
}

TEST(LoopbackSocket, IPv6Loopback) {
    CTcpListener listener;
    std::string error;
    if (!listener.Listen("::1", 0, &error)) GTEST_SKIP() << "no IPv6 loopback here: " << error;
    CTcpConnection client;
    ASSERT_TRUE(tcpConnectLoopback("::1", listener.Port(), client));
    CTcpConnection server;
    EXPECT_TRUE(acceptOne(listener, server));
}

TEST(LoopbackSocket, WaitsEndOnTimeOnReadinessAndOnAWake) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    CSocketWake wake;
    ASSERT_GE(wake.fd(), 0);
    SSocketWait waits[2];
    waits[0].fd = listener.fd();
    waits[0].wantRead = true;
    waits[1].fd = wake.fd();
    waits[1].wantRead = true;

    struct Case {
        const char* name;
        void (*act)(CTcpListener&, CSocketWake&, CTcpConnection&);
        int         ready;       // entries expected ready
        bool        listener;    // which one
        bool        wake;
    };
    const Case cases[] = {
        {"nothing happens: the timeout", [](CTcpListener&, CSocketWake&, CTcpConnection&) {}, 0, false, false},
        {"a client connects", [](CTcpListener& l, CSocketWake&, CTcpConnection& c) {
             ASSERT_TRUE(tcpConnectLoopback("127.0.0.1", l.Port(), c));
         }, 1, true, false},
        {"another thread wakes it", [](CTcpListener&, CSocketWake& w, CTcpConnection&) {
             std::thread([&w] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); w.Signal(); }).join();
         }, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTcpConnection client;
        c.act(listener, wake, client);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(socketWait(waits, 2, c.ready == 0 ? 100 : 5000), c.ready);
        const auto took = std::chrono::steady_clock::now() - start;
        if (c.ready == 0) {
            EXPECT_GE(took, std::chrono::milliseconds(90));
        }
        EXPECT_EQ(waits[0].readable, c.listener);
        EXPECT_EQ(waits[1].readable, c.wake);
        CTcpConnection accepted;
        while (listener.Accept(accepted)) {
        }
        wake.Clear();
    }
    // Cleared, the wake no longer ends a wait.
    EXPECT_EQ(socketWait(&waits[1], 1, 0), 0);
    // A descriptor below 0 is skipped.
    SSocketWait skipped;
    skipped.wantRead = true;
    EXPECT_EQ(socketWait(&skipped, 1, 0), 0);
}

TEST(LoopbackSocket, ConnectFailsOnANonLoopbackAddressOrWhenNobodyListens) {
    CTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    CTcpConnection c;
    EXPECT_FALSE(tcpConnectLoopback("0.0.0.0", listener.Port(), c, 200));
    EXPECT_FALSE(tcpConnectLoopback("127.0.0.1", 0, c, 200));
    EXPECT_FALSE(c.IsOpen());
}

}  // namespace
