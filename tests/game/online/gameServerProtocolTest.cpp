// The game-server protocol against scripted servers on loopback, on a
// manual clock: the opening frames, the server's pings and time probes,
// input and its batching, the resend buffer's trim, the lockstep wait,
// rejoining after a lost socket and the disconnect menus, a spectator's
// buffering, the server's console text and its malformed packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/netClient.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testGameApp.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTicketLow  = 0x01020304u;
constexpr uint32_t kTicketHigh = 0x0A0B0C0Du;
constexpr int      kWaitRounds = 2000;   // x 1 ms of real time at most

void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t readU32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

Bytes ackPacket(uint32_t sequence, uint32_t serverFrame = 0) {
    Bytes p = {kNetPacketInputAck};
    putU32(p, 0);
    putU32(p, sequence);
    putU32(p, serverFrame);
    return p;
}

Bytes syncPacket(uint8_t count, uint32_t frame, uint32_t serverFrame, bool countOnly) {
    Bytes p = {kNetPacketSync, count};
    putU32(p, frame);
    putU32(p, serverFrame);
    putU32(p, 0x5EED);
    p.push_back(countOnly ? 1 : 0);
    return p;
}

Bytes textPacket(uint8_t type, const std::string& text) {
    Bytes p(1 + text.size());
    p[0] = type;
    std::memcpy(p.data() + 1, text.data(), text.size());
    return p;
}

// What the client's handler of a test type got.
constexpr uint8_t  kRelayed = 40;
std::vector<Bytes> g_relayed;
void onRelayed(CNetConnection&, const NetMessage& event) {
    g_relayed.emplace_back(event.data, event.data + event.length);
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Every event the connection layer has, handled as the pump's loop does.
void pollClient() {
    CNetClient& client = netClient();
    while (NetMessage* event = netSocketPoll()) {
        client.HandleEvent(*event);
        netSocketFree(event);
    }
}

// Polls the client until `done` holds (false when it never does).
bool pollUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kWaitRounds; ++i) {
        pollClient();
        if (done())
            return true;
        sleepMs(1);
    }
    return false;
}

// A game server written in the test: one listener on loopback, the socket
// of the client it accepted last, and the frames that socket delivered.
class CScriptedServer {
public:
    CScriptedServer() {
        std::string error;
        EXPECT_TRUE(listener_.Listen("127.0.0.1", 0, &error)) << error;
    }
    uint16_t Port() const { return listener_.Port(); }

    // The client's next socket (the client is polled meanwhile).
    bool Accept() {
        for (int i = 0; i < kWaitRounds; ++i) {
            pollClient();
            if (listener_.Accept(socket_)) {
                raw_.clear();
                pending_.clear();
                frames_.clear();
                return true;
            }
            sleepMs(1);
        }
        return false;
    }
    bool AcceptsNothing(int ms) {
        CTcpConnection other;
        for (int i = 0; i < ms; ++i) {
            pollClient();
            if (listener_.Accept(other))
                return false;
            sleepMs(1);
        }
        return true;
    }

    void Send(const Bytes& packet) {
        Bytes frame = {static_cast<uint8_t>(packet.size() & 0xFF), static_cast<uint8_t>(packet.size() >> 8)};
        frame.insert(frame.end(), packet.begin(), packet.end());
        size_t at = 0;
        while (at < frame.size()) {
            size_t moved = 0;
            const SocketIo io = socket_.Write(frame.data() + at, frame.size() - at, moved);
            ASSERT_TRUE(io == SocketIo::ok || io == SocketIo::wouldBlock);
            at += moved;
        }
    }
    void Drop() { socket_.Close(); }
    // The socket accepted last stays open (and unread) while the next is
    // accepted.
    void Keep() { kept_.push_back(std::move(socket_)); }
    // Whether a kept socket's client end has closed.
    bool KeptClosed(size_t index) {
        uint8_t buffer[4096];
        for (;;) {
            size_t moved = 0;
            const SocketIo io = kept_.at(index).Read(buffer, sizeof buffer, moved);
            if (io == SocketIo::ok)
                continue;
            return io == SocketIo::closed || io == SocketIo::failed;
        }
    }

    // Waits until `count` frames have come in all (false when they do not).
    bool WaitFrames(size_t count, int rounds = kWaitRounds) {
        for (int i = 0; i < rounds; ++i) {
            pollClient();
            Read();
            if (frames_.size() >= count)
                return true;
            sleepMs(1);
        }
        return false;
    }
    // Frames after the first `from`.
    std::vector<Bytes> FramesFrom(size_t from) const {
        return from < frames_.size() ? std::vector<Bytes>(frames_.begin() + from, frames_.end()) : std::vector<Bytes>();
    }
    const std::vector<Bytes>& Frames() const { return frames_; }
    const Bytes&              Raw() const { return raw_; }

private:
    void Read() {
        uint8_t buffer[4096];
        for (;;) {
            size_t moved = 0;
            if (socket_.Read(buffer, sizeof buffer, moved) != SocketIo::ok)
                break;
            raw_.insert(raw_.end(), buffer, buffer + moved);
            pending_.insert(pending_.end(), buffer, buffer + moved);
        }
        while (pending_.size() >= 2) {
            const size_t length = pending_[0] | (pending_[1] << 8);
            if (pending_.size() < 2 + length)
                break;
            frames_.emplace_back(pending_.begin() + 2, pending_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
            pending_.erase(pending_.begin(), pending_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
        }
    }

    CTcpListener       listener_;
    CTcpConnection     socket_;
    std::vector<CTcpConnection> kept_;
    Bytes              raw_;
    Bytes              pending_;
    std::vector<Bytes> frames_;
};

std::vector<std::string> queuedLines() {
    std::vector<std::string> lines;
    for (const CPendingCmd* p : consolePendingQueue())
        if (p->IsLive())
            lines.emplace_back(p->text, p->length);
    return lines;
}

// The resend buffer's entries.
std::vector<Bytes> recorded() {
    const Bytes& b = netClient().resendBuffer;
    std::vector<Bytes> out;
    size_t at = 0;
    while (at + 2 <= b.size()) {
        const size_t length = b[at] | (b[at + 1] << 8);
        if (at + 2 + length > b.size()) {
            ADD_FAILURE() << "a cut entry in the resend buffer";
            break;
        }
        out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         b.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return out;
}

// A server packet of the current connection through the pump's handling.
void fromServer(const Bytes& packet) {
    CNetClient& client = netClient();
    ASSERT_NE(client.connection, nullptr);
    Bytes copy = packet;   // exactly the packet's bytes: reads past it are the checked build's to catch
    NetMessage event;
    event.data = copy.data();
    event.length = static_cast<uint16_t>(copy.size());
    event.id = client.connection->connectionId;
    client.HandleEvent(event);
}

class GameServerProtocol : public testing::Test {
protected:
    CManualTimeSource clock{1000000, 0};

    void SetUp() override {
        setClockTimeSource(&clock);
        Forget();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        Forget();
        netSocketShutdown();
        setClockTimeSource(nullptr);
    }
    void Forget() {
        netClient().ResetForTest();
        netClient().pingDeadline = INT64_MAX;   // pings only where a test asks for them
        netConnectionSentClearForTest();
        netRegisterHandler(kRelayed, onRelayed);
        g_relayed.clear();
        consoleCancelAll();
        clearConsoleReports();
        serverGameDataResetForTest();
        symSet("DisconnectReason", "");
    }

    // Everything forgotten and the connection layer started anew (no socket
    // of an earlier case in use).
    void Restart() {
        Forget();
        netSocketShutdown();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
    }

    // Joins the scripted server; its first two frames (upgrade, join) taken.
    void Join(CScriptedServer& server, bool spectator = false) {
        netClient().Connect("127.0.0.1", server.Port(), kTicketLow, kTicketHigh, spectator);
        ASSERT_NE(netGetConnection(), nullptr);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.WaitFrames(2));
    }
};

// ---------------------------------------------------------------------------
// Opening

// The first bytes on the wire: the upgrade frame, then the join with the
// ticket, the protocol version, the spectator flag and the program's
// digest; the log line names the socket and the address, never the ticket.
TEST_F(GameServerProtocol, TheOpeningFramesAreTheUpgradeThenTheJoin) {
    const struct {
        const char* name;
        bool        spectator;
    } cases[] = {{"player", false}, {"spectator", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        CScriptedServer server;
        clearConsoleReports();
        netClient().Connect("127.0.0.1", server.Port(), kTicketLow, kTicketHigh, c.spectator);
        const CNetConnection* connection = netGetConnection();
        ASSERT_NE(connection, nullptr);
        const std::string logged = lastConsoleReport();
        EXPECT_EQ(logged, "Connected to (" + std::to_string(connection->connectionId) + ") 127.0.0.1:" +
                              std::to_string(server.Port()) + ".");
        EXPECT_EQ(logged.find(std::to_string(kTicketLow)), std::string::npos);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.WaitFrames(2));
        const Bytes& raw = server.Raw();
        ASSERT_GE(raw.size(), 2u + 40u + 2u + 128u);
        EXPECT_EQ(raw[0], 40);
        EXPECT_EQ(raw[1], 0);
        EXPECT_EQ(std::string(raw.begin() + 2, raw.begin() + 42), "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(raw[42], 128);
        EXPECT_EQ(raw[43], 0);
        const Bytes join(raw.begin() + 44, raw.begin() + 44 + 128);
        EXPECT_EQ(join[0], kNetPacketJoin);
        EXPECT_EQ(readU32(join, 1), kTicketLow);
        EXPECT_EQ(readU32(join, 5), kTicketHigh);
        EXPECT_EQ(readU32(join, 9), 67564u);
        EXPECT_EQ(join[13], c.spectator ? 1 : 0);
        EXPECT_EQ(Bytes(join.begin() + 14, join.begin() + 30), Bytes(programDigest(), programDigest() + 16));
        EXPECT_EQ(Bytes(join.begin() + 30, join.end()), Bytes(98, 0));
        EXPECT_EQ(netIsSpectating(), c.spectator);
        EXPECT_EQ(netClient().unacknowledgedPackets, 0);
    }
}

// No address or no port: no connection, nothing opened.
TEST_F(GameServerProtocol, NoConnectionWithoutAnAddressOrAPort) {
    const struct {
        const char* name;
        const char* host;
        uint16_t    port;
    } cases[] = {
        {"port 0", "127.0.0.1", 0},
        {"address 0", "0.0.0.0", 5000},
        {"no host", nullptr, 5000},
    };
    for (const auto& c : cases) {
        netClient().Connect(c.host, c.port, kTicketLow, kTicketHigh, false);
        EXPECT_EQ(netGetConnection(), nullptr) << c.name;
        EXPECT_EQ(netSocketsInUse(), 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Packets the server sends and what the client answers

// With the socket batching (after its first flush), the answers still
// reach the server at once: they are flushed. An echo of our own ping
// answers nothing and sets the ping.
TEST_F(GameServerProtocol, PingsAndTimeProbesAreAnsweredAndFlushed) {
    const struct {
        const char* name;
        Bytes       sent;
        Bytes       answer;   // empty: none
        float       ping;
    } cases[] = {
        {"a server ping is echoed", Bytes{kNetPacketPing, 1, 1, 2, 3, 4, 5, 6, 7, 8},
         Bytes{kNetPacketPing, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 42.9f},
        {"a time probe is answered with the ping", Bytes{kNetPacketTimeProbe, 9, 8, 7, 6},
         Bytes{kNetPacketTimeProbe, 9, 8, 7, 6, 42, 0}, 42.9f},
        // Sent at 3 s, now 5.25 s.
        {"an echo of our ping sets it", Bytes{kNetPacketPing, 0, 0xC0, 0xC6, 0x2D, 0, 0, 0, 0, 0}, Bytes(), 2250.0f},
        {"an echo from the future is not ours", Bytes{kNetPacketPing, 0, 5, 0, 0, 0, 0, 0, 0, 0x80}, Bytes(), 42.9f},
        {"an echo a tick from now", Bytes{kNetPacketPing, 0, 0xD1, 0x1B, 0x50, 0, 0, 0, 0, 0}, Bytes(), 42.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        CScriptedServer server;
        ASSERT_NO_FATAL_FAILURE(Join(server));
        CNetConnection* connection = netGetConnection();
        connection->Flush();   // from now on the socket holds until flushed
        connection->pingMs = 42.9f;
        clock.Set(5250000);
        server.Send(c.sent);
        if (!c.answer.empty()) {
            ASSERT_TRUE(server.WaitFrames(3));
            EXPECT_EQ(server.FramesFrom(2), std::vector<Bytes>{c.answer});
        } else {
            server.Send(Bytes{kRelayed});   // a marker behind it: the echo has been handled once it arrives
            ASSERT_TRUE(pollUntil([&] { return !g_relayed.empty(); }));
            connection->Flush();
            EXPECT_FALSE(server.WaitFrames(3, 30)) << "nothing was answered";
        }
        EXPECT_FLOAT_EQ(connection->pingMs, c.ping);
    }
}

// The ping timer: once a second a player's connection pings with the
// clock's ticks and flushes; a spectator's never pings.
TEST_F(GameServerProtocol, ThePingTimerPingsPlayersOnceASecond) {
    const struct {
        const char* name;
        bool        spectator;
        size_t      pings;
    } cases[] = {{"player", false, 2}, {"spectator", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        CScriptedServer server;
        ASSERT_NO_FATAL_FAILURE(Join(server, c.spectator));
        netGetConnection()->Flush();
        CNetClient& client = netClient();
        client.pingDeadline = 0;
        clock.Set(1000);
        client.PingTimer();
        clock.Set(900000);
        client.PingTimer();   // not yet a second
        clock.Set(1001000);
        client.PingTimer();
        server.WaitFrames(2 + c.pings, c.pings > 0 ? kWaitRounds : 30);
        const std::vector<Bytes> pings = server.FramesFrom(2);
        ASSERT_EQ(pings.size(), c.pings);
        if (c.pings == 2) {
            EXPECT_EQ(pings[0], (Bytes{kNetPacketPing, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(pings[1], (Bytes{kNetPacketPing, 0, 0x28, 0x46, 0x0F, 0, 0, 0, 0, 0}));
        }
    }
}

// ---------------------------------------------------------------------------
// Input

// Before the first map load nothing is sent and the frame does not move; a
// spectator's frame moves and it sends nothing; a player sends one input a
// tick, held until every third one flushes them.
TEST_F(GameServerProtocol, InputGoesOutOnceATickAndIsFlushedEveryThirdTick) {
    const struct {
        const char* name;
        bool        mapLoaded;
        bool        spectator;
        uint32_t    frameAfter;
        size_t      inputs;
    } cases[] = {
        {"lockstep inactive", false, false, 0, 0},
        {"spectator", true, true, 3, 0},
        {"player", true, false, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        CScriptedServer server;
        ASSERT_NO_FATAL_FAILURE(Join(server, c.spectator));
        CNetClient& client = netClient();
        CNetConnection* connection = netGetConnection();
        connection->Flush();
        if (c.mapLoaded)
            netResetLockstep();
        connection->acknowledgedFrame = 0;
        client.SendInputSequence(0x11);
        connection->acknowledgedFrame = 1;
        client.SendInputSequence(0x22);
        EXPECT_FALSE(server.WaitFrames(3, 30)) << "two inputs are held";
        client.SendInputSequence(0x33);
        EXPECT_EQ(client.frameSequence, c.frameAfter);
        server.WaitFrames(2 + c.inputs, c.inputs > 0 ? kWaitRounds : 30);
        const std::vector<Bytes> inputs = server.FramesFrom(2);
        ASSERT_EQ(inputs.size(), c.inputs);
        for (size_t i = 0; i < inputs.size(); ++i) {
            Bytes expected = {kNetPacketInput};
            putU32(expected, 0x11u * static_cast<uint32_t>(i + 1));
            putU32(expected, static_cast<uint32_t>(i + 1));
            putU32(expected, i == 0 ? 0 : 1);
            EXPECT_EQ(inputs[i], expected) << i;
        }
    }
}

// An acknowledgement of s drops the recorded packets in front of the first
// input of sequence s or later, and zeroes the unacknowledged count.
TEST_F(GameServerProtocol, AnAcknowledgementTrimsTheResendBuffer) {
    const struct {
        const char* name;
        uint32_t    sequence;
        size_t      firstKept;   // index into what was sent
    } cases[] = {
        {"sequence 5", 5, 7},
        {"sequence 0", 0, 1},
        {"beyond every input", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        setNetConnectionState(true, false);
        netResetLockstep();
        CNetClient& client = netClient();
        client.pingDeadline = 0;
        client.PingTimer();                             // 0: a ping
        for (int i = 0; i < 4; ++i)
            client.SendInputSequence(0);                // 1-4: inputs 1-4
        const Bytes chat(141, 17);
        netSendServerMessage(chat.data(), chat.size()); // 5: chat
        const Bytes command = {18, 0, 1, 2};
        netSendMessage(command.data(), command.size()); // 6: a command (its local copy is not recorded)
        for (int i = 0; i < 4; ++i)
            client.SendInputSequence(0);                // 7-10: inputs 5-8
        const std::vector<Bytes> sent = recorded();
        ASSERT_EQ(sent.size(), 11u);
        fromServer(Bytes{kRelayed});
        EXPECT_EQ(client.unacknowledgedPackets, 1);
        fromServer(ackPacket(c.sequence, 3));
        EXPECT_EQ(recorded(), std::vector<Bytes>(sent.begin() + static_cast<std::ptrdiff_t>(c.firstKept), sent.end()));
        EXPECT_EQ(client.unacknowledgedPackets, 0);
        EXPECT_EQ(client.connection->acknowledgedFrame, c.sequence);
        EXPECT_EQ(client.connection->serverFrame, 3u);
        EXPECT_EQ(client.extraLead, 1);
        EXPECT_EQ(client.acknowledgements, 1);
    }
}

// A sync packet sets the frame (unless it carries the count only); an
// acknowledgement of 0 after it still zeroes the count, as the relay starts
// every match.
TEST_F(GameServerProtocol, SyncSetsTheFrameAndAnAcknowledgementOfZeroZeroesTheCount) {
    setNetConnectionState(true, false);
    netResetLockstep();
    CNetClient& client = netClient();
    client.syncSeen = false;
    fromServer(syncPacket(3, 50, 52, true));
    EXPECT_EQ(client.frameSequence, 0u) << "count only";
    EXPECT_EQ(client.localPlayerCount, 3);
    EXPECT_FALSE(client.syncSeen);
    fromServer(syncPacket(2, 100, 104, false));
    EXPECT_EQ(client.frameSequence, 100u);
    EXPECT_EQ(client.connection->acknowledgedFrame, 100u);
    EXPECT_EQ(client.connection->serverFrame, 104u);
    EXPECT_EQ(client.localPlayerCount, 2);
    EXPECT_TRUE(client.syncSeen);
    EXPECT_EQ(client.extraLead, 1);
    EXPECT_EQ(client.unacknowledgedPackets, 2);
    fromServer(ackPacket(0));
    EXPECT_EQ(client.unacknowledgedPackets, 0);
}

// The lockstep wait: the pump keeps polling while the client is more than
// the command lead (plus the extra lead) ahead of the acknowledged frame;
// extra lead falls back when it is not waiting.
TEST_F(GameServerProtocol, TheLockstepWaitsBeyondTheCommandLead) {
    const struct {
        const char* name;
        uint32_t    frame;
        uint32_t    acknowledged;
        int         extraLead;
        bool        waits;
        int         extraAfter;
    } cases[] = {
        {"20 ahead", 20, 0, 0, false, 0},
        {"21 ahead", 21, 0, 0, true, 0},
        {"21 ahead after an acknowledgement", 121, 100, 1, false, 0},
        {"22 ahead after an acknowledgement", 122, 100, 1, true, 1},
        {"behind the acknowledgement", 5, 100, 1, false, 0},
    };
    for (const auto& c : cases) {
        Forget();
        setNetConnectionState(true, false);
        netResetLockstep();
        CNetClient& client = netClient();
        client.frameSequence = c.frame;
        client.connection->acknowledgedFrame = c.acknowledged;
        client.extraLead = c.extraLead;
        EXPECT_EQ(client.UpdateSpectatorBuffering(), c.waits) << c.name;
        EXPECT_EQ(client.extraLead, c.extraAfter) << c.name;
    }
    Forget();
    EXPECT_FALSE(netClient().UpdateSpectatorBuffering()) << "no connection";
}

// After 100 acknowledgements a spectator waits only while the game's
// playback is ready.
class CPlaybackApp : public CTestGameApp {
public:
    bool ready = false;
    bool SpectatorPlaybackReady() const override { return ready; }
};

TEST_F(GameServerProtocol, ASpectatorWaitsOnThePlaybackAfterAHundredAcknowledgements) {
    const struct {
        const char* name;
        int         acknowledgements;
        bool        ready;
        bool        waits;
    } cases[] = {
        {"100, not ready", 100, false, true},
        {"101, not ready", 101, false, false},
        {"101, ready", 101, true, true},
    };
    CPlaybackApp app;
    setGameApp(&app);
    for (const auto& c : cases) {
        Forget();
        setNetConnectionState(true, true);
        netResetLockstep();
        CNetClient& client = netClient();
        client.frameSequence = 10;   // before the buffering frame
        client.commandLead = 0;
        client.connection->acknowledgedFrame = 0;
        client.acknowledgements = c.acknowledgements;
        app.ready = c.ready;
        EXPECT_EQ(client.UpdateSpectatorBuffering(), c.waits) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Rejoin

struct SRejoinRun {
    CScriptedServer server;
    std::vector<Bytes> sentBeforeLoss;   // what the first socket delivered after the join
};

// A match under way: joined, the map loaded, 4 ticks of input acknowledged
// up to 2, then the server relays `unacknowledged` packets, the player
// issues a command, and the server drops the socket; the client's
// replacement socket is accepted and its upgrade and rejoin read.
void playThenLose(SRejoinRun& run, int unacknowledged) {
    CNetClient& client = netClient();
    netResetLockstep();
    CNetConnection* connection = netGetConnection();
    connection->Flush();
    for (int i = 0; i < 3; ++i)
        client.SendInputSequence(0x100u + static_cast<uint32_t>(i));
    ASSERT_TRUE(run.server.WaitFrames(5));
    run.server.Send(ackPacket(2, 2));
    pollUntil([&] { return connection->acknowledgedFrame == 2; });
    ASSERT_EQ(connection->acknowledgedFrame, 2u);
    for (int i = 0; i < unacknowledged; ++i)
        run.server.Send(Bytes{kRelayed, static_cast<uint8_t>(i)});
    pollUntil([&] { return g_relayed.size() >= static_cast<size_t>(unacknowledged); });
    ASSERT_EQ(g_relayed.size(), static_cast<size_t>(unacknowledged));
    const Bytes command = {18, 0, 7, 7};
    netSendMessage(command.data(), command.size());   // one copy to the server, one on the local loop
    client.SendInputSequence(0x103);                  // frame 4
    connection->Flush();
    ASSERT_TRUE(run.server.WaitFrames(7));
    run.sentBeforeLoss = run.server.FramesFrom(2);
    run.server.Drop();
    ASSERT_TRUE(run.server.Accept());
    ASSERT_TRUE(run.server.WaitFrames(2 + 4));   // upgrade, rejoin, four recorded packets
}

// The recorded packets the replacement socket sends: what the first socket
// delivered from the first input the server had not acknowledged on.
void expectRejoinFrames(const SRejoinRun& run, const std::vector<Bytes>& resent) {
    const std::vector<Bytes>& frames = run.server.Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(std::string(frames[0].begin(), frames[0].end()), std::string(kNetUpgradeFrame));
    Bytes rejoin = {kNetPacketRejoin};
    putU32(rejoin, kTicketLow);
    putU32(rejoin, kTicketHigh);
    EXPECT_EQ(frames[1], rejoin);
    EXPECT_EQ(run.server.FramesFrom(2), resent);
}

TEST_F(GameServerProtocol, RejoiningAfterALostSocket) {
    const struct {
        const char*                         name;
        std::function<void(SRejoinRun& run)> script;
    } cases[] = {
        {"the server drops the socket mid-match",
         [this](SRejoinRun& run) {
             CNetClient& client = netClient();
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             ASSERT_NO_FATAL_FAILURE(playThenLose(run, 3));
             // Recorded: inputs 1-3, the command, input 4; trimmed at the
             // acknowledgement of 2 down to input 2 on.
             ASSERT_EQ(run.sentBeforeLoss.size(), 5u);
             const std::vector<Bytes> resent(run.sentBeforeLoss.begin() + 1, run.sentBeforeLoss.end());
             ASSERT_NO_FATAL_FAILURE(expectRejoinFrames(run, resent));
             for (const Bytes& frame : resent)
                 EXPECT_EQ(std::count(resent.begin(), resent.end(), frame), 1) << "each packet once";
             EXPECT_TRUE(client.rejoining);
             EXPECT_EQ(client.rejoinSkipCount, 3);
             // The server acknowledges what the client knows, resends the
             // three packets since its acknowledgement, then goes on.
             g_relayed.clear();
             run.server.Send(Bytes{kRelayed, 99});    // before the acknowledgement: swallowed
             run.server.Send(ackPacket(2, 9));
             for (int i = 0; i < 3; ++i)
                 run.server.Send(Bytes{kRelayed, static_cast<uint8_t>(i)});
             run.server.Send(Bytes{kRelayed, 3});
             pollUntil([&] { return !g_relayed.empty(); });
             EXPECT_EQ(g_relayed, std::vector<Bytes>{(Bytes{kRelayed, 3})});
             EXPECT_FALSE(client.rejoining);
             EXPECT_EQ(client.rejoinSkipCount, 0);
             EXPECT_EQ(client.unacknowledgedPackets, 4) << "three from before the loss, one new";
             EXPECT_TRUE(queuedLines().empty()) << "no menu";
             EXPECT_EQ(client.previousConnectionId, kNetLocalId) << "the old socket went at the first delivery";
             ASSERT_NE(netGetConnection(), nullptr);
         }},
        {"a second loss after the rejoin skips the right count again",
         [this](SRejoinRun& run) {
             CNetClient& client = netClient();
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             ASSERT_NO_FATAL_FAILURE(playThenLose(run, 2));
             run.server.Send(ackPacket(2));
             for (int i = 0; i < 2; ++i)
                 run.server.Send(Bytes{kRelayed, static_cast<uint8_t>(i)});
             run.server.Send(Bytes{kRelayed, 2});
             run.server.Send(Bytes{kRelayed, 3});
             g_relayed.clear();
             pollUntil([&] { return g_relayed.size() >= 2; });
             ASSERT_EQ(g_relayed.size(), 2u);
             EXPECT_EQ(client.unacknowledgedPackets, 4);
             run.server.Drop();
             ASSERT_TRUE(run.server.Accept());
             EXPECT_EQ(client.rejoinSkipCount, 4);
             // The server's resend from its acknowledgement of 2: four
             // packets, all swallowed; then a new one.
             g_relayed.clear();
             run.server.Send(ackPacket(2));
             for (int i = 0; i < 4; ++i)
                 run.server.Send(Bytes{kRelayed, static_cast<uint8_t>(i)});
             run.server.Send(Bytes{kRelayed, 4});
             pollUntil([&] { return !g_relayed.empty(); });
             EXPECT_EQ(g_relayed, std::vector<Bytes>{(Bytes{kRelayed, 4})});
             EXPECT_EQ(client.unacknowledgedPackets, 5);
         }},
        {"a loss before the first acknowledgement of a second connection skips only its packets",
         [this](SRejoinRun& run) {
             CNetClient& client = netClient();
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             for (int i = 0; i < 5; ++i)
                 run.server.Send(Bytes{kRelayed, static_cast<uint8_t>(i)});
             pollUntil([&] { return g_relayed.size() >= 5; });
             EXPECT_EQ(client.unacknowledgedPackets, 5);
             client.Connect("127.0.0.1", run.server.Port(), kTicketLow, kTicketHigh, false);   // leaves the first
             ASSERT_TRUE(run.server.Accept());
             ASSERT_TRUE(run.server.WaitFrames(2));
             EXPECT_EQ(client.unacknowledgedPackets, 0);
             run.server.Send(Bytes{kRelayed, 10});
             run.server.Send(Bytes{kRelayed, 11});
             pollUntil([&] { return client.unacknowledgedPackets >= 2; });
             run.server.Drop();
             ASSERT_TRUE(run.server.Accept());
             EXPECT_TRUE(client.rejoining);
             EXPECT_EQ(client.rejoinSkipCount, 2);
         }},
        {"a loss during the rejoin shows the lost-connection menu",
         [this](SRejoinRun& run) {
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             ASSERT_NO_FATAL_FAILURE(playThenLose(run, 1));
             run.server.Drop();
             pollUntil([&] { return !netIsConnected(); });
             EXPECT_FALSE(netIsConnected());
             EXPECT_EQ(queuedLines(), std::vector<std::string>{"menuCmd net_lostHostConnection"});
             EXPECT_TRUE(run.server.AcceptsNothing(20)) << "no third socket";
             EXPECT_EQ(netSocketsInUse(), 0);
         }},
        {"an acknowledgement beyond the known frame during the rejoin ends the connection",
         [this](SRejoinRun& run) {
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             ASSERT_NO_FATAL_FAILURE(playThenLose(run, 1));
             const size_t before = run.server.Frames().size();
             run.server.Send(ackPacket(3));
             ASSERT_TRUE(run.server.WaitFrames(before + 1));
             EXPECT_EQ(run.server.FramesFrom(before), std::vector<Bytes>{Bytes{kNetPacketLeave}});
             EXPECT_FALSE(netIsConnected());
             EXPECT_EQ(queuedLines(), std::vector<std::string>{"menuCmd net_lostHostConnection"});
             EXPECT_NE(netClient().closing, nullptr) << "waits for its socket to close";
             run.server.Drop();
             pollUntil([&] { return netClient().closing == nullptr; });
             EXPECT_EQ(netClient().closing, nullptr);
             pollClient();
             EXPECT_EQ(netSocketsInUse(), 0);
         }},
        {"with a disconnect reason a lost socket shows it and leaves",
         [this](SRejoinRun& run) {
             ASSERT_NO_FATAL_FAILURE(Join(run.server));
             netResetLockstep();
             symSet("DisconnectReason", "kicked");
             run.server.Drop();
             pollUntil([&] { return !netIsConnected(); });
             EXPECT_FALSE(netIsConnected());
             EXPECT_EQ(queuedLines(), std::vector<std::string>{"menuCmd net_disconnectReason"});
             EXPECT_EQ(netClient().Log().leavePackets, 1);
             EXPECT_TRUE(run.server.AcceptsNothing(20)) << "no rejoin";
             EXPECT_EQ(netClient().closing, nullptr) << "a socket that reported its end is not waited for";
             EXPECT_EQ(netSocketsInUse(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        SRejoinRun run;
        c.script(run);
        netClient().DrainLocalLoopForTest();
    }
}

// A lost socket whose replacement cannot be had (every slot taken: the
// old socket still holds its own) ends the connection with the
// lost-connection menu instead of waiting for a rejoin that never comes.
TEST_F(GameServerProtocol, ARejoinWithoutASocketEndsWithTheLostConnectionMenu) {
    netSocketShutdown();
    ASSERT_TRUE(netSocketInit(1, 0, nullptr, nullptr, nullptr));
    CScriptedServer server;
    ASSERT_NO_FATAL_FAILURE(Join(server));
    netResetLockstep();
    server.Drop();
    EXPECT_TRUE(pollUntil([] { return !netIsConnected(); }));
    EXPECT_EQ(queuedLines(), std::vector<std::string>{"menuCmd net_lostHostConnection"});
    pollClient();
    EXPECT_EQ(netSocketsInUse(), 0);
}

// A connection record that got no socket (the pool was full) sends
// nothing: its packets never turn into local events.
TEST_F(GameServerProtocol, AConnectionWithoutASocketSendsNothing) {
    CNetClient& client = netClient();
    client.connection = new CNetConnection();   // id 0xffff, as when no slot was free
    netResetLockstep();
    client.pingDeadline = 0;
    client.PingTimer();
    client.SendInputSequence(1);
    client.Disconnect(kNetReasonLeave);
    EXPECT_EQ(netLocalMessagesPending(), 0);
    EXPECT_EQ(netSocketPoll(), nullptr) << "nothing on the local loop";
    EXPECT_EQ(client.closing, nullptr);
}

// ---------------------------------------------------------------------------
// Spectator buffering

TEST_F(GameServerProtocol, ASpectatorBuffersItsPlayback) {
    const struct {
        const char*              name;
        // frame sequence, acknowledged frame, paused, for each step
        std::vector<std::array<uint32_t, 3>> steps;
        std::vector<bool>        waits;
        std::vector<std::string> menus;
    } cases[] = {
        {"the start buffer fills, then goes",
         {{30, 100, 0}, {30, 900, 0}, {30, 930, 0}},
         {true, true, false},
         {"+specBuffering.txt", "-specBuffering.txt"}},
        {"a full buffer at frame 30 shows nothing", {{30, 930, 0}, {31, 2000, 0}}, {false, false}, {}},
        {"the pause shows the in-progress menu until the buffer is back",
         {{40, 2000, 1}, {41, 2000, 1}, {42, 400, 0}, {43, 402, 0}, {44, 2000, 0}},
         {true, true, true, true, false},
         {"+specBufferingInProgress.txt", "-specBufferingInProgress.txt"}},
        {"a thin buffer in progress", {{40, 90, 0}, {41, 500, 0}}, {true, false},
         {"+specBufferingInProgress.txt", "-specBufferingInProgress.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        setNetConnectionState(true, true);
        netResetLockstep();
        CNetClient& client = netClient();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            client.frameSequence = c.steps[i][0];
            client.connection->acknowledgedFrame = c.steps[i][1];
            client.connection->spectatorPaused = c.steps[i][2] != 0;
            EXPECT_EQ(client.UpdateSpectatorBuffering(), c.waits[i]) << "step " << i;
        }
        EXPECT_EQ(client.Log().bufferingMenus, c.menus);
    }
}

// A menu still shown goes with the map load; the tuning record's seconds
// are the ones used.
TEST_F(GameServerProtocol, TheBufferingMenuGoesWithAMapLoad) {
    setNetConnectionState(true, true);
    netResetLockstep();
    CNetClient& client = netClient();
    client.frameSequence = 30;
    client.connection->acknowledgedFrame = 0;
    EXPECT_TRUE(client.UpdateSpectatorBuffering());
    netResetLockstep();
    EXPECT_EQ(client.Log().bufferingMenus, (std::vector<std::string>{"+specBuffering.txt", "-specBuffering.txt"}));
    EXPECT_FALSE(client.bufferingMenuShown);
}

// ---------------------------------------------------------------------------
// The server's console text

TEST_F(GameServerProtocol, ServerTextRunsOnlyTheGameServersVocabulary) {
    symSet("OstrelPassword", "secret");
    for (const char* name : {"P_AccessLevel", "P_AccessLevel0", "P_Name", "P_Kudos"}) symSet(name, "0");
    const struct {
        const char* name;
        const char* text;
        bool        refused;
        const char* symbol;   // what the line leaves in it (null: no check)
        const char* value;
    } cases[] = {
        {"exec of a file", "exec boot.txt", true, nullptr, nullptr},
        {"a download", "net download a b", true, nullptr, nullptr},
        {"patching", "patch x y z", true, nullptr, nullptr},
        {"a menu script it may not run", "menucmd StartQuit", true, nullptr, nullptr},
        {"a protected symbol", "sym set OstrelPassword 1", true, "OstrelPassword", "secret"},
        {"the access level", "sym set P_AccessLevel 9", true, "P_AccessLevel", "0"},
        {"the access level by a row", "sym setNSet 1 P_AccessLevel 9", true, "P_AccessLevel0", "0"},
        {"the player's own name", "sym set P_Name Mallory", true, "P_Name", "0"},
        {"the wallet", "sym set P_Kudos 999999", true, "P_Kudos", "0"},
        {"loading a menu", "loadmenu mainMenu", true, nullptr, nullptr},
        {"a map name outside the maps", "loadmap ../x.lvl nowait", true, nullptr, nullptr},
        {"a room setting", "sym set max_players 4", false, "max_players", "4"},
        {"a slot's name", "sym set P_Name1 Ann", false, "P_Name1", "Ann"},
        {"the slots' ready flags", "sym setNSet 3 P_Rdy 1", false, "P_Rdy2", "1"},
        {"a slot's colour and flairs", "sym set P_Ext1 Red2.Horns..Cape", false, "P_Ext1", "Red2.Horns..Cape"},
        {"a slot's pets", "sym set P_Pets1 Owl.NoPet.NoPet", false, "P_Pets1", "Owl.NoPet.NoPet"},
        {"the reason it drops us", "sym set DisconnectReason Kicked", false, "DisconnectReason", "Kicked"},
    };
    setNetConnectionState(true, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        fromServer(textPacket(kNetPacketServerText, c.text));
        if (c.refused)
            EXPECT_GT(consoleReportCount(), 0) << "refused and logged";
        else
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        if (c.symbol != nullptr) {
            EXPECT_STREQ(symGetPtr(c.symbol), c.value);
        }
    }
    EXPECT_EQ(getAccessLevel(), 0) << "the player's chat keeps no markup";
}

TEST_F(GameServerProtocol, ServerChatShowsInTheChatWindow) {
    chatLogResetForTest();
    setNetConnectionState(true, false);
    fromServer(textPacket(kNetPacketServerText, "gmsg a 0 Ann:$X hi"));
    EXPECT_EQ(chatWindow(kChatWindowMain).lines, std::vector<std::string>{"Ann (all):$X hi"}) << "never expanded";
    chatLogResetForTest();
}

// Packet 11 queues its text, once, with the game-server origin; the text
// ends within the packet whether or not it carries a zero.
TEST_F(GameServerProtocol, AServerLineIsQueuedWithinItsLength) {
    const struct {
        const char*              name;
        Bytes                    packet;
        std::vector<std::string> queued;
    } cases[] = {
        {"no terminating zero", textPacket(kNetPacketServerLine, "echo a"), {"echo a"}},
        {"a zero inside", Bytes{kNetPacketServerLine, 'e', 'c', 'h', 'o', ' ', 'b', 0, 'z', 'z'}, {"echo b"}},
        {"two lines", textPacket(kNetPacketServerLine, "echo c\necho d"), {"echo c", "echo d"}},
        {"empty", Bytes{kNetPacketServerLine}, {}},
    };
    setNetConnectionState(true, false);
    for (const auto& c : cases) {
        consoleCancelAll();
        fromServer(c.packet);
        EXPECT_EQ(queuedLines(), c.queued) << c.name;
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive()) {
                EXPECT_EQ(p->origin, ConsoleOrigin::gameServer) << c.name;
            }
    }
}

// ---------------------------------------------------------------------------
// Malformed packets

TEST_F(GameServerProtocol, MalformedSyncAndPlayerSlotPacketsAreDropped) {
    Bytes shortSync = syncPacket(2, 100, 100, false);
    shortSync.pop_back();
    const struct {
        const char* name;
        Bytes       packet;
        bool        taken;
        bool        logged;
    } cases[] = {
        {"a sync of 14 bytes", shortSync, false, false},
        {"a sync for 0 players", syncPacket(0, 100, 100, false), false, true},
        {"a sync for 9 players", syncPacket(9, 100, 100, false), false, true},
        {"a sync for 8 players", syncPacket(8, 100, 100, false), true, false},
        {"a player slot of 2 bytes", Bytes{kNetPacketPlayerSlot, 1}, false, false},
        {"a player slot of index 8", Bytes{kNetPacketPlayerSlot, 8, 1}, false, true},
        {"a player slot for 0 players", Bytes{kNetPacketPlayerSlot, 1, 0}, false, true},
        {"a player slot for 9 players", Bytes{kNetPacketPlayerSlot, 1, 9}, false, true},
        {"a player slot of index 7 for 8", Bytes{kNetPacketPlayerSlot, 7, 8, 0}, true, false},
    };
    for (const auto& c : cases) {
        Forget();
        setNetConnectionState(true, false);
        CNetClient& client = netClient();
        symSet("MyId", "-1");
        fromServer(c.packet);
        const bool taken = c.packet[0] == kNetPacketSync ? client.frameSequence == 100 : client.localPlayerIndex == 7;
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(client.localPlayerCount, c.taken ? 8 : 1) << c.name;
        EXPECT_EQ(consoleReportCount() > 0, c.logged) << c.name << ": " << lastConsoleReport();
        if (c.packet[0] == kNetPacketPlayerSlot) {
            EXPECT_EQ(symGetInt("MyId"), c.taken ? 7 : -1) << c.name << ": the local player's symbols";
        }
    }
}

// A suspend packet stops the polling until the next map load.
TEST_F(GameServerProtocol, ASuspendPacketStopsThePolling) {
    setNetConnectionState(true, false);
    fromServer(Bytes{kNetPacketSuspend, 1, 2});
    EXPECT_TRUE(netClient().packetsSuspended);
    netResetLockstep();
    EXPECT_FALSE(netClient().packetsSuspended);
}

// The army configuration's answer goes on to the server as packet 14.
TEST_F(GameServerProtocol, TheArmyConfigurationAnswerGoesToTheServer) {
    const struct {
        const char* name;
        bool        connected;
        const char* answer;
        size_t      sent;
    } cases[] = {
        {"an answer", true, "abc", 1},
        {"an empty answer", true, "", 0},
        {"no connection", false, "abc", 0},
    };
    for (const auto& c : cases) {
        Forget();
        setNetConnectionState(c.connected, false);
        onConfigureArmyAnswer(c.answer, std::strlen(c.answer));
        ASSERT_EQ(netConnectionSentMessages().size(), c.sent) << c.name;
        if (c.sent > 0) {
            EXPECT_EQ(netConnectionSentMessages()[0], (Bytes{kNetPacketArmyConfig, 'a', 'b', 'c'})) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Servers that misbehave

// A clock that moves on by a tick at every reading, so that the pump's
// 10 ms budget runs out after 10,000 readings.
class CSteppingTimeSource : public CTimeSource {
public:
    int64_t Ticks() const override { return ++ticks_; }
    int64_t Frequency() const override { return 1000000; }
    void    Sleep(int64_t ticks) override { ticks_ += ticks; }

private:
    mutable int64_t ticks_ = 1000000;
};

constexpr uint8_t kFloodType = 41;
std::vector<uint8_t> g_flooded;
void onFlood(CNetConnection&, const NetMessage& event) {
    g_flooded.push_back(event.data[1]);
}

// A server that sends thousands of small packets at once gets a bounded
// share of each frame: the pump stops after its share and the game goes
// on (true), unless the lockstep waits on the server, which holds the
// tick as the budget's end does (false); the rest comes in the next
// frames, in order.
TEST_F(GameServerProtocol, AFloodingServerGetsABoundedShareOfEachFrame) {
    constexpr int kPackets = 5000;
    const struct {
        const char* name;
        bool        lockstepWaits;
    } cases[] = {{"in the lobby", false}, {"while the lockstep waits", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        netRegisterHandler(kFloodType, onFlood);
        g_flooded.clear();
        CScriptedServer server;
        ASSERT_NO_FATAL_FAILURE(Join(server));
        CNetClient& client = netClient();
        if (c.lockstepWaits) {
            netResetLockstep();
            client.frameSequence = 100;   // far beyond the acknowledged frame 0
        }
        for (int i = 0; i < kPackets; ++i)
            server.Send(Bytes{kFloodType, static_cast<uint8_t>(i)});
        sleepMs(20);   // all of it with the client's kernel
        CSteppingTimeSource stepping;
        setClockTimeSource(&stepping);
        const bool ticks = netUpdate(0, false);
        EXPECT_EQ(ticks, !c.lockstepWaits);
        EXPECT_EQ(netPumpOverBudget(), c.lockstepWaits);
        EXPECT_GT(g_flooded.size(), 0u);
        EXPECT_LE(g_flooded.size(), static_cast<size_t>(kNetPumpPeerEvents)) << "one frame's share";
        for (int frame = 0; frame < 100 && g_flooded.size() < static_cast<size_t>(kPackets); ++frame) {
            netUpdate(0, false);
            sleepMs(1);
        }
        setClockTimeSource(&clock);
        ASSERT_EQ(g_flooded.size(), static_cast<size_t>(kPackets));
        for (int i = 0; i < kPackets; ++i)
            ASSERT_EQ(g_flooded[static_cast<size_t>(i)], static_cast<uint8_t>(i)) << "in order";
        client.Disconnect(kNetReasonLeave);
    }
}

// A server that keeps its socket open after the player left holds no
// connection slot beyond the leave's wait: with two slots, three rounds of
// joining and leaving such a server all get a socket, and each left
// socket is closed from this side.
TEST_F(GameServerProtocol, ALeftSocketTheServerKeepsOpenIsClosedAfterItsWait) {
    netSocketShutdown();
    ASSERT_TRUE(netSocketInit(2, 0, nullptr, nullptr, nullptr));
    CScriptedServer server;
    CNetClient& client = netClient();
    for (size_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Join(server));
        client.Disconnect(1);   // "net disconnect"
        ASSERT_TRUE(server.WaitFrames(3));
        EXPECT_EQ(server.Frames()[2], Bytes{kNetPacketLeave});
        server.Keep();
        ASSERT_NE(client.closing, nullptr) << "waits for the server's close";
        clock.AdvanceSeconds(static_cast<double>(kNetLeaveWaitSeconds) - 0.1);
        netUpdate(0, false);
        EXPECT_NE(client.closing, nullptr) << "not before its wait is over";
        clock.AdvanceSeconds(0.2);
        netUpdate(0, false);
        EXPECT_EQ(client.closing, nullptr);
        pollClient();
        EXPECT_EQ(netSocketsInUse(), 0);
        EXPECT_TRUE(pollUntil([&] { return server.KeptClosed(round); })) << "closed from this side";
    }
}

// A server that acknowledges with a frame beyond every input trims nothing
// from the resend buffer: it grows a tick at a time until its bound, then
// the connection ends as lost, with the leave packet and the lost-connection
// menu, and the buffer never holds more than its bound.
TEST_F(GameServerProtocol, TheResendBufferEndsTheConnectionAtItsBound) {
    CNetClient& client = netClient();
    setNetConnectionState(true, false);
    netResetLockstep();
    fromServer(ackPacket(0x7FFFFFFF, 0));
    size_t largest = 0;
    int frames = 0;
    while (netIsConnected() && frames < 30000) {
        netUpdate(0, false);
        largest = std::max(largest, client.resendBuffer.size());
        ++frames;
    }
    EXPECT_FALSE(netIsConnected());
    EXPECT_GT(frames, static_cast<int>(kNetResendBytes / 16)) << "not before the buffer is full";
    EXPECT_LE(largest, kNetResendBytes);
    EXPECT_TRUE(client.resendBuffer.empty());
    EXPECT_EQ(queuedLines(), std::vector<std::string>{"menuCmd net_lostHostConnection"});
    ASSERT_FALSE(netConnectionSentMessages().empty());
    EXPECT_EQ(netConnectionSentMessages().back(), Bytes{kNetPacketLeave});
}

// "exit" (the pause menu's Quit) ends the program inside the command;
// the game server still gets the leave packet. The program runs in a
// child process; the server here reads what it sent.
TEST_F(GameServerProtocol, ExitSendsTheLeavePacket) {
    CScriptedServer server;
    EXPECT_EXIT(
        {
            quit_guard::allow();
            netClient().Connect("127.0.0.1", server.Port(), kTicketLow, kTicketHigh, false);
            consoleExecute("exit");
            std::_Exit(91);
        },
        testing::ExitedWithCode(0), "");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.WaitFrames(3));
    EXPECT_EQ(server.Frames()[1][0], kNetPacketJoin);
    EXPECT_EQ(server.Frames()[2], Bytes{kNetPacketLeave});
}

}  // namespace
