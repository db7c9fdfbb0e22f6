// The network client and its pump, on a manual clock: dispatch by the
// handler table's expected lengths, the local packet loop, suspended
// packets, the 10 ms budget and the skipped input send, the lockstep
// bookkeeping of server packets against local ones, a real game-server
// socket on loopback, the exit's drain, and the request queue.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netRequestQueue.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCommandType = 18;   // a player command, as the player module registers it

struct SDelivered {
    Bytes           bytes;
    CNetConnection* record;
};
std::vector<SDelivered> g_delivered;

void record(CNetConnection& connection, const NetMessage& event) {
    g_delivered.push_back({Bytes(event.data, event.data + event.length), &connection});
}

CManualTimeSource* g_clock = nullptr;
int                g_reposts = 0;

// Takes a millisecond and posts itself again while reposts remain: a pump
// that keeps finding events.
void slowAndBusy(CNetConnection& connection, const NetMessage& event) {
    record(connection, event);
    g_clock->Advance(g_clock->Frequency() / 1000);
    if (g_reposts > 0) {
        --g_reposts;
        netClient().PostLocal(event.data, event.length);
    }
}

bool postLocal(const Bytes& packet) {
    CNetConnection& local = netGetLocalConnection();
    uint8_t* bytes = local.BeginPacket(packet.size());
    if (bytes == nullptr)
        return false;
    std::memcpy(bytes, packet.data(), packet.size());
    return local.SendPacket();
}

// The client's game-server connection, opened to a server listening on
// loopback; `server` is that server's side. False when either side does
// not come up.
bool connectToLoopbackServer(CTcpListener& listener, CTcpConnection& server) {
    std::string error;
    if (!listener.Listen("127.0.0.1", 0, &error) || !netSocketInit(4, 0, nullptr, nullptr, nullptr))
        return false;
    netResetLockstep();
    const uint16_t id = netSocketConnect(0x7F000001u, listener.Port(), false, false);
    if (id == kNetLocalId)
        return false;
    CNetClient& client = netClient();
    client.connection = new CNetConnection();
    client.connection->connectionId = id;
    client.connection->address = 0x7F000001u;
    client.connection->port = listener.Port();
    for (int i = 0; i < 2000 && !server.IsOpen(); ++i) {
        netUpdate(0, false);
        if (!listener.Accept(server))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server.IsOpen();
}

class NetClient : public testing::Test {
protected:
    CManualTimeSource clock{1000000, 0};

    void SetUp() override {
        g_clock = &clock;
        setClockTimeSource(&clock);
        netClient().ResetForTest();
        netConnectionSentClearForTest();
        backendResetForTest();
        g_delivered.clear();
        g_reposts = 0;
    }
    void TearDown() override {
        netClient().ResetForTest();
        netConnectionSentClearForTest();
        setClockTimeSource(nullptr);
        g_clock = nullptr;
        g_delivered.clear();
    }
};

// Fixed expected lengths drop packets of any other length; entries of any
// length deliver them all; a type without a handler drops everything.
TEST_F(NetClient, TheTablesExpectedLengthsDecideWhatIsDelivered) {
    CNetClient& client = netClient();
    for (uint8_t type : {kNetPacketJoin, kNetPacketPing, kNetPacketTimeProbe, kNetPacketServerLine,
                         kNetPacketInputAck, kNetPacketSuspend})
        client.handlers[type - kNetFirstGamePacket].handler = record;   // their lengths stay
    netRegisterHandler(40, record);
    const struct {
        const char* name;
        uint8_t     type;
        size_t      length;
        bool        delivered;
    } cases[] = {
        {"input acknowledgement of 12 bytes", kNetPacketInputAck, 12, false},
        {"input acknowledgement of 13 bytes", kNetPacketInputAck, 13, true},
        {"input acknowledgement of 14 bytes", kNetPacketInputAck, 14, false},
        {"server line of 1 byte", kNetPacketServerLine, 1, true},
        {"server line of 3000 bytes", kNetPacketServerLine, 3000, true},
        {"ping of 10 bytes", kNetPacketPing, 10, true},
        {"ping of 9 bytes", kNetPacketPing, 9, false},
        {"time probe of 5 bytes", kNetPacketTimeProbe, 5, true},
        {"time probe of 7 bytes", kNetPacketTimeProbe, 7, false},
        {"a join is never taken", kNetPacketJoin, 1, false},
        {"suspend of any length", kNetPacketSuspend, 2, true},
        {"a registered type, any length", 40, 77, true},
        {"a type nobody registered", 41, 3, false},
    };
    for (const auto& c : cases) {
        g_delivered.clear();
        Bytes packet(c.length, 0x5A);
        packet[0] = c.type;
        ASSERT_TRUE(postLocal(packet)) << c.name;
        EXPECT_TRUE(netUpdate(0, false)) << c.name;
        EXPECT_EQ(g_delivered.size(), c.delivered ? 1u : 0u) << c.name;
        EXPECT_EQ(netLocalMessagesPending(), 0) << c.name;
    }
}

// A packet sent on the local connection is not handed over at once: the
// next pump dispatches it, in posting order, with the local connection as
// its record.
TEST_F(NetClient, ALocalPacketArrivesAtTheNextPumpWithTheLocalConnection) {
    netRegisterHandler(30, record);
    ASSERT_TRUE(postLocal({30, 1}));
    ASSERT_TRUE(postLocal({30, 2, 2}));
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_EQ(netLocalMessagesPending(), 2);
    EXPECT_TRUE(netUpdate(0, false));
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[0].bytes, (Bytes{30, 1}));
    EXPECT_EQ(g_delivered[1].bytes, (Bytes{30, 2, 2}));
    EXPECT_EQ(g_delivered[0].record, &netGetLocalConnection());
    EXPECT_EQ(netLocalMessagesPending(), 0);

    // Sent messages go to the server as well while a connection is open;
    // the local copy still comes back the same way.
    g_delivered.clear();
    setNetConnectionState(true, false);
    const Bytes message = {30, 9};
    ASSERT_TRUE(netSendMessage(message.data(), message.size()));
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0], message);
    netUpdate(0, false);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].record, &netGetLocalConnection());
}

// While packets are suspended the pump polls nothing, the backend's events
// included, until the next map load or a disconnect.
TEST_F(NetClient, SuspendedPacketsWaitUntilAMapLoadOrADisconnect) {
    const struct {
        const char* name;
        void (*resume)();
    } cases[] = {
        {"map load", netResetLockstep},
        {"disconnect", netDisconnect},
    };
    for (const auto& c : cases) {
        netClient().ResetForTest();
        backendResetForTest();
        g_delivered.clear();
        netRegisterHandler(30, record);
        ASSERT_TRUE(postLocal({30}));
        netClient().SuspendPackets();
        EXPECT_TRUE(netUpdate(0, false)) << c.name;
        EXPECT_TRUE(netUpdate(0, false)) << c.name;
        EXPECT_TRUE(g_delivered.empty()) << c.name;
        EXPECT_EQ(netLocalMessagesPending(), 1) << c.name;
        c.resume();
        EXPECT_TRUE(netUpdate(0, false)) << c.name;
        EXPECT_EQ(g_delivered.size(), 1u) << c.name;
    }
}

// A pump that keeps finding events runs until its 10 ms budget is spent,
// answers false, and the next frame sends no input; the frame after that
// sends again.
TEST_F(NetClient, APumpOutOfBudgetAnswersFalseAndTheNextFrameSendsNoInput) {
    netRegisterHandler(31, slowAndBusy);
    g_reposts = 100;
    ASSERT_TRUE(postLocal({31}));
    const int64_t start = perfTicks();
    EXPECT_FALSE(netUpdate(0xAB, true));
    EXPECT_TRUE(netPumpOverBudget());
    EXPECT_TRUE(netServices().PumpOverBudget()) << "the engine reads the same flag";
    EXPECT_EQ(perfTicks() - start, 10000) << "ten 1 ms events";
    EXPECT_EQ(g_delivered.size(), 10u);
    EXPECT_EQ(netClient().Log().inputSends, 1);
    EXPECT_EQ(netClient().Log().lastInput, 0xABu);

    g_reposts = 0;   // the backlog ends
    EXPECT_TRUE(netUpdate(0xCD, true));
    EXPECT_FALSE(netPumpOverBudget());
    EXPECT_EQ(netClient().Log().inputSends, 1) << "no input after an overrun";

    EXPECT_TRUE(netUpdate(0xEF, false));
    EXPECT_EQ(netClient().Log().inputSends, 2);
    EXPECT_EQ(netClient().Log().lastInput, 0u) << "an invalid value sends 0";
}

// A server packet meets the rejoin filter, which swallows it while the skip
// count lasts (a swallowed packet was counted when it first arrived), and
// one that passes counts as unacknowledged; this client's own packet on
// the local loop leaves both alone and always reaches its handler. A
// packet of another socket is not the current connection's.
TEST_F(NetClient, OnlyTheServersPacketsMoveTheLockstepBookkeeping) {
    const struct {
        const char* name;
        bool        local;
        bool        otherSocket;
        int         skip;
        bool        delivered;
        int         unacknowledged;
        int         skipAfter;
    } cases[] = {
        {"local, nothing to skip", true, false, 0, true, 0, 0},
        {"local, skip count set", true, false, 2, true, 0, 2},
        {"server, nothing to skip", false, false, 0, true, 1, 0},
        {"server, skip count set", false, false, 2, false, 0, 1},
        {"another socket", false, true, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        netClient().ResetForTest();
        g_delivered.clear();
        netRegisterHandler(kCommandType, record);
        setNetConnectionState(true, false);
        CNetClient& client = netClient();
        client.rejoinSkipCount = c.skip;
        Bytes packet = {kCommandType, 0, 1, 2};
        NetMessage event;
        event.data = packet.data();
        event.length = static_cast<uint16_t>(packet.size());
        event.id = c.local ? kNetLocalId : c.otherSocket ? 3 : client.connection->connectionId;
        client.HandleEvent(event);
        EXPECT_EQ(g_delivered.size(), c.delivered ? 1u : 0u) << c.name;
        if (c.delivered && !g_delivered.empty()) {
            EXPECT_EQ(g_delivered[0].record, c.local ? &client.localConnection : client.connection) << c.name;
        }
        EXPECT_EQ(client.unacknowledgedPackets, c.unacknowledged) << c.name;
        EXPECT_EQ(client.rejoinSkipCount, c.skipAfter) << c.name;
    }
}

// The game-server connection on a real socket: a framed packet from the
// server reaches its handler with the connection as its record and counts
// as unacknowledged; when the server closes, the client rejoins on a
// replacement socket and the match's state stays.
TEST_F(NetClient, AServerOnLoopbackDeliversPacketsAndItsCloseEndsTheConnection) {
    setClockTimeSource(nullptr);   // the socket's connect deadline runs on real time
    CTcpListener listener;
    netRegisterHandler(30, record);
    CTcpConnection server;
    ASSERT_TRUE(connectToLoopbackServer(listener, server));
    CNetClient& client = netClient();
    CNetConnection* const connection = client.connection;
    const uint16_t id = connection->connectionId;
    const uint8_t frames[] = {3, 0, 30, 7, 8, 2, 0, 30, 9};
    size_t moved = 0;
    ASSERT_EQ(server.Write(frames, sizeof frames, moved), SocketIo::ok);
    ASSERT_EQ(moved, sizeof frames);
    for (int i = 0; i < 2000 && g_delivered.size() < 2; ++i) {
        netUpdate(0, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[0].bytes, (Bytes{30, 7, 8}));
    EXPECT_EQ(g_delivered[1].bytes, (Bytes{30, 9}));
    EXPECT_EQ(g_delivered[0].record, connection);
    EXPECT_EQ(client.unacknowledgedPackets, 2);
    EXPECT_FALSE(client.lockstepInactive);

    server.Close();
    CTcpConnection replacement;
    for (int i = 0; i < 2000 && !replacement.IsOpen(); ++i) {
        netUpdate(0, false);
        if (!listener.Accept(replacement))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(replacement.IsOpen());
    EXPECT_EQ(netGetConnection(), connection);
    EXPECT_NE(connection->connectionId, id);
    EXPECT_TRUE(client.rejoining);
    EXPECT_FALSE(client.lockstepInactive) << "the match goes on";
    netClient().ResetForTest();
    netSocketShutdown();
}

// At exit a connected client sends its leave packet and drains for 64
// rounds of 15 ms; without a connection there is nothing to wait for.
TEST_F(NetClient, LeavingDrainsOnlyWithAConnection) {
    const struct {
        const char* name;
        bool        connected;
        int64_t     slept;
        size_t      sent;
    } cases[] = {
        {"connected", true, 64 * 15000, 1},
        {"offline", false, 0, 0},
    };
    for (const auto& c : cases) {
        CManualTimeSource own(1000000, 0);
        setClockTimeSource(&own);
        netClient().ResetForTest();
        netConnectionSentClearForTest();
        setNetConnectionState(c.connected, false);
        netLeaveGame();
        EXPECT_EQ(own.Slept(), c.slept) << c.name;
        ASSERT_EQ(netConnectionSentMessages().size(), c.sent) << c.name;
        if (c.sent > 0) {
            EXPECT_EQ(netConnectionSentMessages()[0], Bytes{kNetPacketLeave}) << c.name;
        }
        EXPECT_EQ(netClient().Log().leaves, 1) << c.name;
        setClockTimeSource(&clock);
    }
}

// On a real socket the drain ends once the server has closed the
// connection (as the game server does on the leave packet): nothing more
// goes or comes. A server that keeps it open gets the whole second.
TEST_F(NetClient, LeavingStopsDrainingOnceTheServerClosed) {
    const struct {
        const char* name;
        bool        serverCloses;
        int64_t     slept;
    } cases[] = {
        {"the server closes", true, 0},
        {"the server keeps it open", false, 64 * 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        netClient().ResetForTest();
        setClockTimeSource(nullptr);   // the socket's connect deadline runs on real time
        CTcpListener listener;
        CTcpConnection server;
        ASSERT_TRUE(connectToLoopbackServer(listener, server));
        if (c.serverCloses)
            server.Close();
        CManualTimeSource own(1000000, 0);
        setClockTimeSource(&own);
        netLeaveGame();
        EXPECT_EQ(own.Slept(), c.slept);
        setClockTimeSource(&clock);
        netClient().ResetForTest();
    }
}

// The request queues: first in, first out, empty after the last; a
// producer thread and a consumer thread agree on every value.
TEST(NetRequestQueue, KeepsOrderAcrossTwoThreads) {
    CSpscQueue<int> queue;
    int value = -1;
    EXPECT_FALSE(queue.Pop(value));
    queue.Push(1);
    queue.Push(2);
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, 1);
    queue.Push(3);
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(queue.Pop(value));
    EXPECT_TRUE(queue.Empty());

    constexpr int kCount = 100000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i)
            queue.Push(i);
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < kCount) {
        if (queue.Pop(value)) {
            inOrder = inOrder && value == expected;
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
