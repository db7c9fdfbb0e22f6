// The connection layer against loopback peers served on a thread of the
// test program with the platform's listening side (and its TLS server for
// the TLS cases): framing and raw data, the local loop, closing, host
// resolution through the resolver seam, the connect deadline on a manual
// clock, TLS verification with the test certificate authority, and a peer
// that stops reading.
#include "TavoEngine/net/tavoNetSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include <openssl/ssl.h>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/net/tavoNetRing.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "TavoEngine/platform/tavoNetOs.h"
#include "TavoEngine/platform/tavoTlsServer.h"
#include "tests/support/peerHarness.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Drives the socket layer from the test's own thread, which connects, posts messages and polls for
// events, while a CTestPeer on a second thread plays the other end. A PeerSetup picks the peer's
// part, RunningPeer starts it, and pollUntil gathers events until a condition holds or time runs
// out. The tests compare those events, and the bytes the peer received, with streams built by
// packet and framed. The layer is global: netSocketInit comes before any connect or post, and
// netSocketShutdown frees what is left.
constexpr uint32_t kLoopback = 0x7F000001u;

// ---------------------------------------------------------------------------
// The peer: accepts one connection at a time and plays its part.

enum class PeerMode {
    echo,      // writes back what it reads
    collect,   // keeps what it reads (while reading is on)
    script,    // sends its chunks one write each, a gap apart, then may close
    garbage,   // answers whatever arrives with plain text
};

// The defaults describe a plain echo peer, so PeerSetup{} is enough for the simple tests. A
// chainFile turns TLS on and needs its keyFile with it; chunks, gapMs and closeAfter have an
// effect in script mode alone.
struct PeerSetup {
    PeerMode                 mode = PeerMode::echo;
    std::vector<std::string> chunks;          // script
    int                      gapMs = 0;       // script: between chunks
    bool                     closeAfter = false;
    std::string              chainFile;       // TLS when set
    std::string              keyFile;
    bool                     reading = true;  // collect: starts reading at once
};

// Start must succeed before the first Serve, and Serve is then called again and again on the
// peer's thread. The test's thread looks in through the atomics and through received_ under its
// mutex. The outbox, the script position and the sockets belong to Serve and have no lock, so new
// accessors must not touch them from outside.
class CTestPeer {
public:
    explicit CTestPeer(const PeerSetup& setup) : setup_(setup), reading_(setup.reading) {}

    bool Start(std::string& error) {
        // The certificate is loaded before the listener opens, so a bad file ends Start with the
        // TLS error and no port is taken.
        if (!setup_.chainFile.empty() && !context_.Load(setup_.chainFile, setup_.keyFile)) {
            error = context_.LastError();
            return false;
        }
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // Ports tells which one it was.
        return listener_.Listen("127.0.0.1", 0, &error);
    }
    std::vector<uint16_t> Ports() const { return {listener_.Port()}; }
    void Wake() { wake_.Signal(); }

    // One turn of the peer: wait for something to do, accept if no connection is open, advance the
    // TLS handshake, then play the part. The early returns keep Play from running before there is
    // a connection and, with TLS, a finished handshake.
    void Serve(int timeoutMs) {
        SSocketWait waits[3];
        waits[0].fd = listener_.fd();
        waits[0].wantRead = true;
        waits[1].fd = wake_.fd();
        waits[1].wantRead = true;
        waits[2].fd = connection_.fd();
        // With reading switched off the peer shows no interest in incoming data, so the kernel's
        // buffers fill and the sender is held up. A TLS handshake is the exception: it needs the
        // client's bytes and could not finish otherwise.
        waits[2].wantRead = connection_.IsOpen() && (reading_.load() || !Tls() || !handshakeDone_);
        // Write interest is asked for only while bytes wait. An idle socket is nearly always
        // writable, so asking all the time would make every wait return at once.
        waits[2].wantWrite = connection_.IsOpen() && !outbox_.empty();
        int timeout = timeoutMs;
        // A script with chunks left wakes every millisecond, because the gap between chunks is
        // measured by the clock and no socket event announces its end.
        if (setup_.mode == PeerMode::script && connection_.IsOpen() && next_ < setup_.chunks.size())
            timeout = 1;
        if (!reading_.load())
            timeout = timeout > 5 ? 5 : timeout;   // look again soon: reading may be switched on
        socketWait(waits, 3, timeout);
        // Clearing comes after the wait, so one signal ends one wait and does not keep the later
        // ones from sleeping.
        wake_.Clear();
        if (!connection_.IsOpen()) {
            if (!listener_.Accept(connection_))
                return;
            accepted_ = true;
            if (Tls() && !tls_.Attach(context_, connection_.fd())) {
                handshakeFailed_ = true;
                connection_.Close();
                return;
            }
            // The first chunk is due at once; gapMs counts only between chunks.
            nextAt_ = Clock::now();
        }
        if (Tls() && !handshakeDone_) {
            const TlsStatus s = tls_.Handshake();
            if (s == TlsStatus::Done) {
                handshakeDone_ = true;
            } else if (s == TlsStatus::Failed || s == TlsStatus::Closed) {
                handshakeFailed_ = true;
                connection_.Close();
                return;
            } else {
                // The handshake needs more traffic, so the turn ends here and the next Serve
                // carries on from the same point.
                return;
            }
        }
        Play();
    }

    // What arrived (collect and echo), once it is at least `bytes` long or
    // `timeoutMs` passed.
    std::string Received() {
        // Takes a copy of what has arrived up to now without waiting for more, so callers first
        // poll until enough is there. The lock is needed because the peer's thread may be
        // appending.
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    size_t ReceivedBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }
    void SetReading(bool on) {
        // The flag is set before the wake-up, so the turn that follows already sees the new value
        // and asks for the matching socket interest.
        reading_ = on;
        Wake();
    }
    bool PeerClosed() const { return peerClosed_.load(); }
    bool HandshakeDone() const { return handshakeDone_.load(); }
    bool HandshakeFailed() const { return handshakeFailed_.load(); }
    bool Accepted() const { return accepted_.load(); }

private:
    bool Tls() const { return !setup_.chainFile.empty(); }

    // Reads what is there: true while the connection stays open.
    bool ReadSome() {
        // Reads until the socket has nothing more for now. TLS and plain results are both reduced
        // to ok and closed; when neither is set the read would block, and the connection counts as
        // open. A failed read is treated like a close.
        char buffer[65536];
        for (;;) {
            size_t moved = 0;
            bool ok, closed;
            if (Tls()) {
                const TlsStatus s = tls_.Read(buffer, sizeof buffer, &moved);
                ok = s == TlsStatus::Done;
                closed = s == TlsStatus::Closed || s == TlsStatus::Failed;
            } else {
                const SocketIo s = connection_.Read(buffer, sizeof buffer, moved);
                ok = s == SocketIo::ok;
                closed = s == SocketIo::closed || s == SocketIo::failed;
            }
            if (ok) {
                // One pass may bring part of a message or several, so bytes are appended as a
                // stream. In echo mode the same bytes join the outbox and leave with the next
                // WriteSome.
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, moved);
                if (setup_.mode == PeerMode::echo)
                    outbox_.append(buffer, moved);
                if (setup_.mode == PeerMode::garbage)
                    outbox_ += "HTTP/1.0 400 Not a TLS server\r\n\r\nplain text answers\r\n";
                continue;
            }
            if (closed) {
                peerClosed_ = true;
                return false;
            }
            return true;
        }
    }

    void WriteSome() {
        // A write may take only part of the outbox. The part taken is erased from the front and
        // the loop goes on; when the socket takes no more, the rest stays in order for a later
        // turn.
        while (!outbox_.empty()) {
            size_t moved = 0;
            bool ok;
            if (Tls())
                ok = tls_.Write(outbox_.data(), outbox_.size(), &moved) == TlsStatus::Done;
            else
                ok = connection_.Write(outbox_.data(), outbox_.size(), moved) == SocketIo::ok;
            if (!ok)
                return;
            outbox_.erase(0, moved);
        }
    }

    void Play() {
        if (setup_.mode == PeerMode::script) {
            // At most one chunk is queued in a turn and the next is due gapMs later, which keeps a
            // split frame arriving in pieces rather than as one block.
            if (next_ < setup_.chunks.size() && Clock::now() >= nextAt_) {
                outbox_ += setup_.chunks[next_++];
                nextAt_ = Clock::now() + std::chrono::milliseconds(setup_.gapMs);
            }
            WriteSome();
            // The write side is shut only after the last chunk has left the outbox, or the end of
            // the stream would be cut off. closedOwn_ keeps later turns from shutting it again.
            if (next_ == setup_.chunks.size() && outbox_.empty() && setup_.closeAfter && !closedOwn_) {
                closedOwn_ = true;
                connection_.ShutdownWrite();
            }
        }
        // Reading goes before writing so that an echo can leave in the same turn. With reading
        // off, ReadSome is skipped altogether, and a close by the other side goes unnoticed until
        // reading is on again.
        if (reading_.load() && !ReadSome()) {
            // The client may have shut only its sending side, so what is still queued gets one
            // last try before the socket closes.
            WriteSome();
            connection_.Close();
            return;
        }
        WriteSome();
    }

    PeerSetup             setup_;
    CTcpListener         listener_;
    CTcpConnection       connection_;
    CSocketWake          wake_;
    CTlsServerContext    context_;
    CTlsServerConnection tls_;
    std::mutex           mutex_;
    std::string          received_;
    std::string          outbox_;
    size_t               next_ = 0;
    Clock::time_point    nextAt_;
    bool                 closedOwn_ = false;
    // This flag and the four below are atomic because one thread sets them while the other looks
    // at them without taking the mutex.
    std::atomic<bool>    reading_;
    std::atomic<bool>    accepted_{false};
    std::atomic<bool>    peerClosed_{false};
    std::atomic<bool>    handshakeDone_{false};
    std::atomic<bool>    handshakeFailed_{false};
};

// A peer started on its own thread for one test.
struct RunningPeer {
    explicit RunningPeer(const PeerSetup& setup) : peer(setup), thread(peer) {
        std::string error;
        // The port is fixed and the certificate loaded before the thread begins, so Port can be
        // read right after construction. A failure leaves started false and the thread idle; tests
        // assert on it because the EXPECT here does not end them.
        started = peer.Start(error);
        EXPECT_TRUE(started) << error;
        if (started)
            thread.Start();
    }
    uint16_t Port() const { return peer.Ports()[0]; }
    // peer stands before thread on purpose: members are built in this order and destroyed in
    // reverse, so the thread object, which is handed the peer, is gone before the peer is.
    CTestPeer                           peer;
    peer_harness::CPeerThread<CTestPeer> thread;
    bool                                started = false;
};

// ---------------------------------------------------------------------------
// The client side.

struct Event {
    uint16_t    id;
    // The whole message with its type byte first. For a closed event the second byte is the
    // reason.
    std::string bytes;
};

std::string text(const NetMessage* m) {
    // The length is passed explicitly, so zero bytes inside a message survive; reading it as a C
    // string would stop at the first one.
    return std::string(reinterpret_cast<const char*>(m->data), m->length);
}

// Polls until `done` says so or `timeoutMs` passes; every event is kept.
void pollUntil(std::vector<Event>& events, const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before each poll, so no further event is taken once it holds; a test
    // that must rule out extra events has to poll again. Running out of time is not reported here,
    // and the caller's own checks have to catch it.
    while (!done() && Clock::now() < deadline) {
        NetMessage* m = netSocketPoll();
        if (!m) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        events.push_back({m->id, text(m)});
        // A polled message belongs to the caller. Its bytes have been copied into the event, so it
        // can go back at once.
        netSocketFree(m);
    }
}

// The first byte is compared as uint8_t because char may be signed, and a type above 127 would
// then compare as negative.
bool hasEventOfType(const std::vector<Event>& events, uint8_t type) {
    for (const Event& e : events)
        if (!e.bytes.empty() && static_cast<uint8_t>(e.bytes[0]) == type)
            return true;
    return false;
}

// Builds the wire form: two length bytes, low one first, then the payload. The length does not
// count itself, so 300 bytes give 2C 01 and a frame of 302 bytes. A payload above 65,535 bytes
// would not fit the two bytes.
std::string framed(const std::string& payload) {
    std::string out;
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + payload;
}

// A payload of `length` bytes: the type, then a pattern that tells its
// place in the stream.
std::string packet(uint8_t type, size_t length, uint32_t seed) {
    std::string p(length, '\0');
    if (length > 0)
        p[0] = static_cast<char>(type);
    // With seed 1 the bytes after the type run 138, 145, 152 and so on, modulo 256. Bytes that are
    // lost, doubled or swapped therefore show up in a comparison, and another seed starts the run
    // elsewhere.
    for (size_t i = 1; i < length; ++i)
        p[i] = static_cast<char>((seed * 131u + i * 7u) & 0xFF);
    return p;
}

void post(uint16_t id, const std::string& payload) {
    // The length is cut to 16 bits, so payloads must stay at or below 65,535 bytes.
    NetMessage* m = netSocketNewMessage(id, static_cast<uint16_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m->data, payload.data(), payload.size());
    // Posting hands the message over to the layer, so it is neither freed nor touched here
    // afterwards.
    netSocketPost(m);
}

class NetSocketTest : public testing::Test {
protected:
    // The first argument is the number of connection slots. No roots and no hooks are given, so
    // the tests on this fixture use plain connections.
    void SetUp() override { ASSERT_TRUE(netSocketInit(32, 0, nullptr, nullptr, nullptr)); }
    void TearDown() override {
        netSocketShutdown();
        setClockTimeSource(nullptr);
        setHostResolver(nullptr);
    }
};

// ---------------------------------------------------------------------------
// What a peer sends, as events.

struct ReceiveCase {
    const char*              name;
    bool                     raw;
    std::vector<std::string> chunks;         // one write each
    int                      gapMs;
    bool                     peerCloses;
    std::vector<std::string> expected;       // framed: each message; raw: the whole stream as one
    int                      closedReason;   // 0: none expected
};

std::vector<ReceiveCase> receiveCases() {
    const std::string big = packet(9, 65535, 1);
    std::string splitFrame = framed(packet(12, 300, 2));
    std::vector<std::string> pieces;
    // The 302 bytes of the frame become 14 pieces, 13 of 23 bytes and a last one of 3. The layer
    // has to keep a partial frame across reads to put them together.
    for (size_t at = 0; at < splitFrame.size(); at += 23)
        pieces.push_back(splitFrame.substr(at, 23));
    const std::string rawStream = packet(200, 100000, 3);
    std::vector<std::string> rawChunks;
    // Three chunks of 30,000 bytes and one of 10,000. A raw event carries at most 65,534 bytes of
    // data, so the stream cannot arrive as a single event.
    for (size_t at = 0; at < rawStream.size(); at += 30000)
        rawChunks.push_back(rawStream.substr(at, 30000));
    // Strings with a zero byte are built with an explicit length, since a literal alone would end
    // at the first zero. A framed message from a peer must begin with 8 or more, as the cases with
    // 7 and 0 show; the expected reasons are 3 for a bad frame and 1 for a close by the peer.
    return {
        {"a frame announcing length 0 closes with reason 3", false, {std::string("\0\0", 2)}, 0, false, {}, 3},
        {"a frame beginning with byte 7 closes with reason 3", false, {framed("\x07\x01")}, 0, false, {}, 3},
        {"a good frame and one beginning with 0 in one segment: both go with the connection", false,
         {framed("\x08ok") + framed(std::string("\0x", 2))}, 0, false, {}, 3},
        {"a 65,535-byte frame arrives whole", false, {framed(big)}, 0, false, {big}, 0},
        {"two frames in one segment give two events in order", false, {framed("\x08one") + framed("\x09two")}, 0, false,
         {"\x08one", "\x09two"}, 0},
        {"one frame split over many segments gives one event", false, pieces, 2, false, {packet(12, 300, 2)}, 0},
        {"100,000 raw bytes arrive as raw events", true, rawChunks, 1, false, {rawStream}, 0},
        {"raw bytes before the peer closes all arrive, then closed", true, {rawStream}, 0, true, {rawStream}, 1},
    };
}

TEST_F(NetSocketTest, PeerBytesBecomeEvents) {
    for (const ReceiveCase& c : receiveCases()) {
        SCOPED_TRACE(c.name);
        PeerSetup setup;
        setup.mode = PeerMode::script;
        setup.chunks = c.chunks;
        setup.gapMs = c.gapMs;
        setup.closeAfter = c.peerCloses;
        RunningPeer peer(setup);
        ASSERT_TRUE(peer.started);
        const uint16_t id = netSocketConnect(kLoopback, peer.Port(), c.raw, false);
        // kNetLocalId doubles as the answer for no connection, so it can never be a valid id here.
        ASSERT_NE(id, kNetLocalId);

        size_t expectedBytes = 0;
        for (const std::string& e : c.expected) expectedBytes += e.size();
        std::vector<Event> events;
        std::string rawSeen;
        size_t framedSeen = 0;
        pollUntil(events, [&] {
            // The condition runs again before each poll over all events so far, so its totals
            // start from nothing each time; adding to the old ones would count events twice.
            rawSeen.clear();
            framedSeen = 0;
            for (const Event& e : events) {
                if (c.raw && !e.bytes.empty() && e.bytes[0] == static_cast<char>(kNetEventRaw))
                    rawSeen += e.bytes.substr(1);
                else if (!c.raw && !e.bytes.empty() && static_cast<uint8_t>(e.bytes[0]) >= 8)
                    framedSeen += e.bytes.size();
            }
            const bool closed = hasEventOfType(events, kNetEventClosed);
            const bool allData = c.raw ? rawSeen.size() >= expectedBytes : framedSeen >= expectedBytes;
            // Cases that expect no data have allData true from the start, so for them the wait is
            // for the closed event. Without that part of the condition the poll would end before
            // anything had happened.
            return allData && (c.closedReason == 0 || closed);
        });

        std::vector<std::string> messages;
        std::string raw;
        int closedReason = 0;
        for (const Event& e : events) {
            EXPECT_EQ(e.id, id);
            ASSERT_FALSE(e.bytes.empty());
            const uint8_t type = static_cast<uint8_t>(e.bytes[0]);
            if (type == kNetEventRaw) {
                EXPECT_LE(e.bytes.size(), 65535u) << "a raw event holds at most 65,534 bytes";
                // Data must come before the closed event, or an owner that lets go of the
                // connection on closed would lose the end of the stream.
                EXPECT_EQ(closedReason, 0) << "raw data after the closed event";
                raw += e.bytes.substr(1);
            } else if (type == kNetEventClosed) {
                ASSERT_EQ(e.bytes.size(), 2u);
                closedReason = static_cast<uint8_t>(e.bytes[1]);
            } else {
                EXPECT_GE(type, 8) << "event type " << int(type);
                messages.push_back(e.bytes);
            }
        }
        if (c.raw) {
            EXPECT_EQ(raw.size(), c.expected[0].size());
            EXPECT_TRUE(raw == c.expected[0]) << "the raw stream arrives unchanged";
        } else {
            ASSERT_EQ(messages.size(), c.expected.size());
            for (size_t i = 0; i < messages.size(); ++i)
                EXPECT_TRUE(messages[i] == c.expected[i]) << "message " << i << " of " << messages[i].size() << " bytes";
        }
        EXPECT_EQ(closedReason, c.closedReason);
        // The owner has to close even a connection that the layer has already ended. The slot goes
        // back at the poll after that, which is why one poll comes before the count is checked.
        netSocketClose(id, false);
        netSocketPoll();
        EXPECT_EQ(netSocketsInUse(), 0) << "the closed slot was released";
    }
}

// A bad frame on one connection closes that one; the other goes on.
TEST_F(NetSocketTest, BadFrameClosesOnlyItsConnection) {
    PeerSetup badSetup;
    badSetup.mode = PeerMode::script;
    // The payload begins with 3, below the lowest type a peer may send.
    badSetup.chunks = {framed("\x03no")};
    RunningPeer bad(badSetup);
    PeerSetup goodSetup;
    goodSetup.mode = PeerMode::echo;
    RunningPeer good(goodSetup);
    ASSERT_TRUE(bad.started && good.started);
    const uint16_t badId = netSocketConnect(kLoopback, bad.Port(), false, false);
    const uint16_t goodId = netSocketConnect(kLoopback, good.Port(), false, false);
    // Posted without waiting for the connection to be up; the layer keeps the message until it can
    // be sent.
    post(goodId, "\x10hello");
    std::vector<Event> events;
    pollUntil(events, [&] { return events.size() >= 2; });
    ASSERT_EQ(events.size(), 2u);
    for (const Event& e : events) {
        // Two peers answer independently, so the events may come in either order and are matched
        // by id. The bad connection gives type 3, closed, with reason 3, a bad frame.
        if (e.id == badId) EXPECT_EQ(e.bytes, std::string("\x03\x03", 2));
        else EXPECT_EQ(e.bytes, "\x10hello");
    }
    EXPECT_FALSE(netSocketIsOpen(badId));
    EXPECT_TRUE(netSocketIsOpen(goodId));
}

TEST_F(NetSocketTest, FramedMessagesRoundTripThroughAnEchoPeer) {
    RunningPeer peer(PeerSetup{});
    ASSERT_TRUE(peer.started);
    const uint16_t id = netSocketConnect(kLoopback, peer.Port(), false, false);
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < 40; ++i) {
        // Types run from 8 to 47 and sizes from 1 to 38,884 bytes, so the messages include a
        // payload that is nothing but its type and ones that span many segments.
        sent.push_back(packet(static_cast<uint8_t>(8 + i), 1 + i * 997, i));
        post(id, sent.back());
    }
    std::vector<Event> events;
    pollUntil(events, [&] { return events.size() >= sent.size(); });
    ASSERT_EQ(events.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(events[i].bytes == sent[i]) << "message " << i;
    // The echo would also match if sending and receiving shared the same framing mistake.
    // Comparing the peer's raw bytes with frames built here checks the outgoing format on its own.
    EXPECT_EQ(peer.peer.Received(), [&] {
        std::string wire;
        for (const std::string& s : sent) wire += framed(s);
        return wire;
    }());
}

TEST_F(NetSocketTest, LocalMessageComesBackUnchangedAtTheNextPoll) {
    // The 12 bytes include a zero in the middle, so the payload must be carried by length. Type 2
    // is allowed here: the lower bound of 8 applies to frames from a peer, not to local messages.
    const std::string payload("\x02local\0event", 12);
    post(kNetLocalId, payload);
    NetMessage* m = netSocketPoll();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, kNetLocalId);
    EXPECT_EQ(text(m), payload);
    netSocketFree(m);
    EXPECT_EQ(netSocketPoll(), nullptr);
}

TEST_F(NetSocketTest, CloseWithFlushSendsEverythingQueuedBeforeIt) {
    struct Case {
        const char* name;
        bool        raw;
        bool        hold;
    };
    const Case cases[] = {{"framed", false, false}, {"raw", true, false}, {"framed, held", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSetup setup;
        setup.mode = PeerMode::collect;
        RunningPeer peer(setup);
        ASSERT_TRUE(peer.started);
        const uint16_t id = netSocketConnect(kLoopback, peer.Port(), c.raw, false);
        // Hold keeps small packets back to be sent together. It is still on when the close comes,
        // so the flush has to send the held bytes as well.
        if (c.hold) netSocketSetHold(id, true);
        std::string wire;
        for (uint32_t i = 0; i < 30; ++i) {
            const std::string p = packet(8, 100 + i * 1500, i);
            post(id, p);
            wire += c.raw ? p : framed(p);
        }
        netSocketClose(id, true);
        post(id, "\x08late");   // after the close: never sent
        std::vector<Event> events;
        // Both ends are awaited: the peer has seen the stream end, and the layer has released the
        // slot after its last byte.
        pollUntil(events, [&] { return peer.peer.PeerClosed() && netSocketsInUse() == 0; });
        EXPECT_TRUE(peer.peer.PeerClosed());
        // The late message is not part of wire, so the exact comparison also proves that a post
        // after the close is dropped.
        EXPECT_TRUE(peer.peer.Received() == wire) << peer.peer.ReceivedBytes() << " of " << wire.size() << " bytes";
        EXPECT_TRUE(events.empty()) << "no event after the owner's close";
        EXPECT_EQ(netSocketsInUse(), 0);
    }
}

TEST_F(NetSocketTest, PoolHandsOutEverySlotOnceThenNone) {
    // The fixture has already opened a pool of 32 slots; it is replaced by one of 2 so that it can
    // be used up.
    netSocketShutdown();
    ASSERT_TRUE(netSocketInit(2, 0, nullptr, nullptr, nullptr));
    RunningPeer peer(PeerSetup{});
    ASSERT_TRUE(peer.started);
    const uint16_t a = netSocketConnect(kLoopback, peer.Port(), true, false);
    const uint16_t b = netSocketConnect(kLoopback, peer.Port(), true, false);
    EXPECT_NE(a, b);
    EXPECT_LT(a, 2);
    EXPECT_LT(b, 2);
    // With both slots taken, connect reports it through the id instead of waiting for one.
    EXPECT_EQ(netSocketConnect(kLoopback, peer.Port(), true, false), kNetLocalId);
    netSocketClose(a, false);
    EXPECT_EQ(netSocketConnect(kLoopback, peer.Port(), true, false), kNetLocalId) << "released only at the next poll";
    EXPECT_EQ(netSocketPoll(), nullptr);
    // Slot b is still in use, so the released a is the one free index and must come back.
    EXPECT_EQ(netSocketConnect(kLoopback, peer.Port(), true, false), a);
}

// ---------------------------------------------------------------------------
// Connecting.

// A port nobody listens on: the system chose it for a listener that is gone.
uint16_t refusedPort() {
    CTcpListener listener;
    EXPECT_TRUE(listener.Listen("127.0.0.1", 0));
    const uint16_t port = listener.Port();
    listener.Close();
    return port;
}

TEST_F(NetSocketTest, RefusedPortGivesConnectFailed) {
    const uint16_t id = netSocketConnect(kLoopback, refusedPort(), false, false);
    // Posted before the outcome is known. It must be dropped with the failed attempt and must not
    // bring an event of its own.
    post(id, "\x08never");
    std::vector<Event> events;
    pollUntil(events, [&] { return !events.empty(); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, id);
    EXPECT_EQ(events[0].bytes, std::string(1, static_cast<char>(kNetEventConnectFailed)));
    // The condition never holds, so this polls for the full 50 ms to give a wrong second event the
    // chance to appear.
    pollUntil(events, [] { return false; }, 50);
    EXPECT_EQ(events.size(), 1u) << "no closed event after connect-failed";
}

TEST_F(NetSocketTest, ConnectDeadlineIsCheckedBeforeReadiness) {
    struct Case {
        const char* name;
        double      seconds;       // the clock moves this far before the first poll
        bool        fails;
    };
    // The limit itself counts as too late: 5.0 seconds fails and 4.9 does not.
    const Case cases[] = {{"5 s: connect failed at the first poll", 5.0, true},
                          {"4.9 s: still in time", 4.9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CManualTimeSource time(1000000, 1000);
        // The manual clock goes in before the connect, so the start of the attempt and the later
        // check are measured on the same clock.
        setClockTimeSource(&time);
        RunningPeer peer(PeerSetup{});
        ASSERT_TRUE(peer.started);
        const uint16_t id = netSocketConnect(kLoopback, peer.Port(), false, false);
        // The connection is ready by now; only the clock decides.
        const auto until = Clock::now() + std::chrono::seconds(5);
        // The wait uses the steady clock because the manual one stands still until the test moves
        // it. No poll happens here, so the first poll below meets a socket that is ready and a
        // clock that has moved.
        while (!peer.peer.Accepted() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        time.AdvanceSeconds(c.seconds);
        NetMessage* first = netSocketPoll();
        if (c.fails) {
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(text(first), std::string(1, static_cast<char>(kNetEventConnectFailed)));
            EXPECT_FALSE(netSocketIsOpen(id));
        } else {
            // A connection that comes up gives no event, so a null poll together with an open
            // socket is the success case.
            EXPECT_EQ(first, nullptr);
            EXPECT_TRUE(netSocketIsOpen(id));
        }
        if (first) netSocketFree(first);
        netSocketClose(id, false);
        netSocketPoll();
        // time ends with this pass of the loop, so the engine must let go of the pointer first.
        setClockTimeSource(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Host resolution.

struct ResolverLog {
    int                   calls = 0;
    std::vector<uint32_t> answer;
    bool                  found = true;
};
// The resolver is a plain function without a context argument, so its answer and its call count
// are passed through this global.
ResolverLog g_resolver;

bool fakeResolver(const char*, std::vector<uint32_t>& addresses) {
    ++g_resolver.calls;
    addresses = g_resolver.answer;
    return g_resolver.found;
}

TEST_F(NetSocketTest, ResolveHost) {
    struct Case {
        const char*           name;
        const char*           host;
        std::vector<uint32_t> answer;      // the name service's
        bool                  found;
        bool                  asksService;
        uint32_t              expected;
    };
    const Case cases[] = {
        {"four numbers", "127.1.2.3", {0x7F000009u}, true, false, 0x7F010203u},
        {"four numbers at their top", "127.255.255.255", {}, true, false, 0x7FFFFFFFu},
        {"a character behind", "127.1.2.3x", {0x7F000009u}, true, true, 0x7F000009u},
        {"a number above 255", "127.1.2.256", {0x7F000009u}, true, true, 0x7F000009u},
        {"three numbers", "127.1.2", {0x7F000009u}, true, true, 0x7F000009u},
        {"a name: 127.0.0.1 then another", "peer.quorvel.test", {0x7F000001u, 0x7F000002u}, true, true, 0x7F000002u},
        {"a name: 127.0.0.1 only", "peer.quorvel.test", {0x7F000001u}, true, true, 0u},
        {"an unknown name", "nowhere.quorvel.test", {}, false, true, 0u},
        {"an empty text", "", {}, false, true, 0u},
    };
    setHostResolver(fakeResolver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each case sets the call count back to 0, so the check below counts this
        // case alone.
        g_resolver = ResolverLog();
        g_resolver.answer = c.answer;
        g_resolver.found = c.found;
        EXPECT_EQ(netResolveHost(c.host), c.expected);
        EXPECT_EQ(g_resolver.calls, c.asksService ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// TLS.

std::string fileText(const std::string& path) {
    // A file that cannot be opened gives an empty text here, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NetSocketTlsTest : public testing::Test {
protected:
    // A fresh authority for each test, in a folder of its own: the cases
    // run side by side in processes of their own.
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = (fs::current_path() / "scratch" / "netSocketTls" / info->name()).string();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no case meets a
        // half-written set of certificates.
        ASSERT_TRUE(writeTestCa(folder_, TestCaOptions{}, error)) << error;
    }
    // These tests start the layer themselves, because the trusted roots are given at init. The
    // shutdown stands here so that it also happens when an assertion ends a test early.
    void TearDown() override { netSocketShutdown(); }
    std::string In(const char* file) const { return folder_ + "/" + file; }
    std::string folder_;
};

TEST_F(NetSocketTlsTest, PeersVerifyOrFailToConnect) {
    struct Case {
        const char* name;
        const char* trusted;       // the client's roots
        const char* chain;         // the peer's certificate and key (no peer: a refused port)
        const char* key;
        PeerMode    mode;
        const char* host;          // null: the address connected to
        bool        connects;
    };
    const Case cases[] = {
        {"the test CA for 127.0.0.1", kTestCaCertFile, kTestCaServerCertFile, kTestCaServerKeyFile, PeerMode::echo,
         nullptr, true},
        {"the test CA for backend.quorvel.test", kTestCaCertFile, kTestCaServerCertFile, kTestCaServerKeyFile,
         PeerMode::echo, kTestCaServerName, true},
        {"the address as host text", kTestCaCertFile, kTestCaServerCertFile, kTestCaServerKeyFile, PeerMode::echo,
         "127.0.0.1", true},
        {"trusting only the unrelated CA", kTestCaUnrelatedCertFile, kTestCaServerCertFile, kTestCaServerKeyFile,
         PeerMode::echo, nullptr, false},
        {"a look-alike signed by the unrelated CA", kTestCaCertFile, kTestCaUnrelatedServerCertFile,
         kTestCaUnrelatedServerKeyFile, PeerMode::echo, kTestCaServerName, false},
        {"a wrong name", kTestCaCertFile, kTestCaServerCertFile, kTestCaServerKeyFile, PeerMode::echo,
         kTestCaOtherName, false},
        {"a wrong address", kTestCaCertFile, kTestCaOtherHostCertFile, kTestCaOtherHostKeyFile, PeerMode::echo,
         nullptr, false},
        {"an expired certificate", kTestCaCertFile, kTestCaExpiredCertFile, kTestCaExpiredKeyFile, PeerMode::echo,
         nullptr, false},
        {"plain bytes answer the hello", kTestCaCertFile, nullptr, nullptr, PeerMode::garbage, nullptr, false},
        {"a refused port", kTestCaCertFile, nullptr, nullptr, PeerMode::echo, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string roots = fileText(In(c.trusted));
        // The roots are passed as certificate text, not as file names, and a null pointer ends the
        // list.
        const char* list[] = {roots.c_str(), nullptr};
        // Each case trusts its own roots, so the layer is started and shut down once per case.
        ASSERT_TRUE(netSocketInit(32, 0, list, nullptr, nullptr));
        PeerSetup setup;
        setup.mode = c.mode;
        if (c.chain) {
            setup.chainFile = In(c.chain);
            setup.keyFile = In(c.key);
        }
        // A case without a certificate is either the garbage peer or the refused port. The refused
        // case still starts a peer, so the later checks work for it too, but connects to another
        // port.
        const bool refused = !c.chain && c.mode != PeerMode::garbage;
        RunningPeer peer(setup);
        ASSERT_TRUE(peer.started);
        const uint16_t port = refused ? refusedPort() : peer.Port();
        const uint16_t id = netSocketConnect(kLoopback, port, true, true, c.host);
        ASSERT_NE(id, kNetLocalId);
        const std::string hello = "GET /tcp HTTP/1.0\r\n\r\n";
        // Sent before the peer has been verified. It must wait in the queue and be dropped if
        // verification fails, which the checks on the peer's bytes confirm.
        post(id, hello);   // waits for the handshake
        std::vector<Event> events;
        std::string echoed;
        pollUntil(events, [&] {
            echoed.clear();
            for (const Event& e : events)
                if (!e.bytes.empty() && e.bytes[0] == static_cast<char>(kNetEventRaw)) echoed += e.bytes.substr(1);
            return hasEventOfType(events, kNetEventConnectFailed) || hasEventOfType(events, kNetEventClosed) ||
                   echoed.size() >= hello.size();
        });
        if (c.connects) {
            EXPECT_EQ(echoed, hello);
            EXPECT_FALSE(hasEventOfType(events, kNetEventConnectFailed));
        } else {
            // A failed verification gives one connect-failed event and no closed event, the same
            // as a refused port, so callers handle both alike.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].bytes, std::string(1, static_cast<char>(kNetEventConnectFailed)));
            // Give a wrongly sent byte time to arrive before looking.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A TLS peer records only decrypted data, so for it nothing at all may have arrived.
            // The garbage peer reads the socket directly and does see the handshake's opening
            // bytes, so there only the request text must be missing.
            if (c.mode != PeerMode::garbage)
                EXPECT_EQ(peer.peer.Received(), "") << "no byte of the caller's reached the peer";
            else
                EXPECT_EQ(peer.peer.Received().find("GET /tcp"), std::string::npos);
        }
        netSocketClose(id, false);
        netSocketShutdown();
    }
}

TEST_F(NetSocketTlsTest, LargeStreamsGoBothWays) {
    const std::string roots = fileText(In(kTestCaCertFile));
    const char* list[] = {roots.c_str(), nullptr};
    ASSERT_TRUE(netSocketInit(32, 0, list, nullptr, nullptr));
    PeerSetup setup;
    setup.chainFile = In(kTestCaServerCertFile);
    setup.keyFile = In(kTestCaServerKeyFile);
    RunningPeer peer(setup);
    ASSERT_TRUE(peer.started);
    const uint16_t id = netSocketConnect(kLoopback, peer.Port(), true, true, kTestCaServerName);
    std::string sent;
    // Twelve packets of 60,000 bytes make 720,000 each way, far more than one TLS record or one
    // read holds. The first bytes run from 0 to 11, which is fine on a raw connection because no
    // type is checked.
    for (uint32_t i = 0; i < 12; ++i) {
        const std::string p = packet(static_cast<uint8_t>(i), 60000, i);
        post(id, p);
        sent += p;
    }
    std::vector<Event> events;
    std::string echoed;
    pollUntil(events, [&] {
        echoed.clear();
        for (const Event& e : events)
            if (!e.bytes.empty() && e.bytes[0] == static_cast<char>(kNetEventRaw)) echoed += e.bytes.substr(1);
        // A failure ends the wait as well, so a broken connection shows up at once and not after
        // 20 seconds.
        return echoed.size() >= sent.size() || hasEventOfType(events, kNetEventConnectFailed) ||
               hasEventOfType(events, kNetEventClosed);
    }, 20000);
    EXPECT_EQ(echoed.size(), sent.size());
    EXPECT_TRUE(echoed == sent) << "the stream comes back unchanged";
    EXPECT_EQ(netSocketUnsentBytes(id), 0u);
}

// ---------------------------------------------------------------------------
// The allocation hooks.

struct HookCount {
    int allocations = 0;
    int frees = 0;
};
HookCount g_hooks;

void* countingAlloc(void* previous, size_t size) {
    // A call with a previous block is a resize and does not count as a new block. With null frees
    // left out below, allocations minus frees is the number of live blocks.
    if (!previous) ++g_hooks.allocations;
    return std::realloc(previous, size);
}
void countingFree(void* block) {
    if (block) ++g_hooks.frees;
    std::free(block);
}

TEST(NetSocketHooks, EveryBlockOfTheLayerComesFromTheHooksAndGoesBack) {
    // OpenSSL set up first: it keeps its own memory functions then, and
    // only the layer's blocks are counted (in a fresh process it would take
    // the hooks too and keep its blocks for the life of the process).
    OPENSSL_init_ssl(0, nullptr);
    // The counts start after the OpenSSL call, and any left by another test are wiped.
    g_hooks = HookCount();
    ASSERT_TRUE(netSocketInit(4, 0, nullptr, countingAlloc, countingFree));
    RunningPeer peer(PeerSetup{});
    ASSERT_TRUE(peer.started);
    const uint16_t id = netSocketConnect(kLoopback, peer.Port(), false, false);
    post(id, "\x08one");
    post(kNetLocalId, "\x09local");
    std::vector<Event> events;
    // The two events are the echo from the peer and the local message, in whichever order they
    // come.
    pollUntil(events, [&] { return events.size() >= 2; });
    EXPECT_EQ(events.size(), 2u);
    // Left in the queue on purpose: the shutdown has to free messages that were neither sent nor
    // polled, or the two counts would differ.
    post(id, "\x08queued, never polled");
    netSocketShutdown();
    EXPECT_GT(g_hooks.allocations, 0);
    EXPECT_EQ(g_hooks.allocations, g_hooks.frees) << "every block went back through the free hook";
}

// ---------------------------------------------------------------------------
// A peer that floods.

// A peer that sends 100,000 one-byte messages while the caller takes one
// event a poll: what waits stays bounded (the layer's live blocks), and
// the peer is held back rather than dropped: every message arrives, in
// order.
TEST(NetSocketFlood, WhatWaitsStaysBoundedAndNothingIsLost) {
    OPENSSL_init_ssl(0, nullptr);
    g_hooks = HookCount();
    ASSERT_TRUE(netSocketInit(4, 0, nullptr, countingAlloc, countingFree));
    constexpr int kMessages = 100000;
    std::string flood;
    // Types run from 8 to 255 and start over: message 247 has type 255 and message 248 has type 8
    // again, so none falls below the lowest allowed type. Each message takes 3 bytes on the wire,
    // 300,000 in all.
    for (int i = 0; i < kMessages; ++i)
        flood += framed(std::string(1, static_cast<char>(8 + i % 248)));
    PeerSetup setup;
    setup.mode = PeerMode::script;
    setup.chunks = {flood};
    RunningPeer peer(setup);
    ASSERT_TRUE(peer.started);
    const uint16_t id = netSocketConnect(kLoopback, peer.Port(), false, false);
    int next = 0;
    int mostLive = 0;
    bool inOrder = true;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (next < kMessages && Clock::now() < deadline) {
        NetMessage* m = netSocketPoll();
        // Sampled straight after the poll, while the event in hand is still allocated, so the
        // bound below has to leave room for it.
        const int live = g_hooks.allocations - g_hooks.frees;
        mostLive = live > mostLive ? live : mostLive;
        if (!m) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        // next moves on only while all earlier checks hold. After the first wrong message it
        // stands still and the loop runs into its deadline, so both the count and the order check
        // fail.
        inOrder = inOrder && m->id == id && m->length == 1 && m->data[0] == 8 + next++ % 248;
        netSocketFree(m);
    }
    EXPECT_EQ(next, kMessages) << "every message arrives";
    EXPECT_TRUE(inOrder);
    // The pool's three arrays, the slot's ring and hold buffer, the event
    // in hand, and what may wait.
    EXPECT_LE(mostLive, static_cast<int>(kNetWaitingMessages) + 8);
    netSocketClose(id, false);
    netSocketPoll();
    netSocketShutdown();
}

// Posting to a peer that reads nothing (its own flood's answers, say) ends
// the connection with a send failure once 4 MiB wait, instead of keeping
// them.
TEST_F(NetSocketTest, PostsToAPeerThatReadsNothingEndTheConnection) {
    PeerSetup setup;
    setup.mode = PeerMode::collect;
    // The peer accepts but does not read, so once the kernel's buffers are full the posts pile up
    // inside the layer.
    setup.reading = false;
    RunningPeer peer(setup);
    ASSERT_TRUE(peer.started);
    const uint16_t id = netSocketConnect(kLoopback, peer.Port(), false, false);
    std::vector<Event> events;
    pollUntil(events, [&] { return peer.peer.Accepted(); });
    // One more poll after the accept lets the layer notice that the connection is up before the
    // posts begin.
    netSocketPoll();
    size_t posted = 0;
    // Each post adds 65,537 bytes with its length, so 64 of them, 4,194,368 bytes, already exceed
    // 4 MiB. The cap of 200, about 13 MB, leaves room for what the kernel takes. There is no poll
    // in the loop, so the post itself must end the connection.
    for (int i = 0; i < 200 && netSocketIsOpen(id); ++i) {
        post(id, packet(8, 65535, static_cast<uint32_t>(i)));
        posted += 65537;
    }
    EXPECT_FALSE(netSocketIsOpen(id)) << posted << " bytes posted";
    EXPECT_EQ(netSocketUnsentBytes(id), 0u) << "nothing kept";
    pollUntil(events, [&] { return hasEventOfType(events, kNetEventClosed); });
    ASSERT_EQ(events.size(), 1u);
    // Type 3 is the closed event, and reason 2 stands for the failed send.
    EXPECT_EQ(events[0].bytes, std::string("\x03\x02", 2));
    netSocketClose(id, false);
    netSocketPoll();
}

// ---------------------------------------------------------------------------
// A peer that stops reading.

// Posts numbered packets and keeps the bytes the wire must carry.
struct Sender {
    uint16_t    id = kNetLocalId;
    uint32_t    next = 0;
    std::string wire;

    void Packet(size_t length) {
        // Types run from 8 to 207 and the packet number is also the seed, so neighbouring packets
        // differ and a swap would be noticed.
        const std::string p = packet(static_cast<uint8_t>(8 + next % 200), length, next);
        ++next;
        post(id, p);
        wire += framed(p);
    }
    // Posts packets until at least total wire bytes are out, so it may run over by part of the
    // last packet. The sizes come from a small generator seeded by the packet number: they look
    // irregular but are the same in every run, so a failure can be repeated.
    void Bytes(size_t total, size_t smallest, size_t largest) {
        size_t sent = 0;
        uint32_t r = 12345u + next;
        while (sent < total) {
            r = r * 1103515245u + 12345u;
            // The remainder keeps the size within smallest and largest, both included: for 60,000
            // and 65,535 it is taken over 5,536 values.
            const size_t length = smallest + (r >> 8) % (largest - smallest + 1);
            Packet(length);
            // The two length bytes count as well, to match what Packet adds to wire.
            sent += length + 2;
        }
    }
};

TEST_F(NetSocketTest, PeerThatStopsReading) {
    struct Case {
        const char*                         name;
        std::function<void(Sender&)>        act;   // while the peer does not read
    };
    const Case cases[] = {
        {"the rest of a 1 MiB send waits at the head of the queue",
         [](Sender& s) { s.Bytes(1 << 20, 60000, 65535); }},
        {"a held burst of 200 KiB, held packets and a flush, then an unheld packet",
         [](Sender& s) {
             s.Bytes(1 << 20, 60000, 65535);   // the kernel's buffers are full
             netSocketSetHold(s.id, true);
             s.Bytes(200 << 10, 1, 9000);
             for (int i = 0; i < 10; ++i) s.Packet(40);
             // Turning hold off must release the held packets behind the bytes already waiting;
             // the unheld packet that follows must not overtake them.
             netSocketSetHold(s.id, false);
             s.Packet(500);
         }},
        {"a held burst over 8 KiB", [](Sender& s) {
             netSocketSetHold(s.id, true);
             s.Bytes(20 << 10, 1, 700);
             netSocketSetHold(s.id, false);
             // Hold goes off and on again with no poll between, so the first burst has to be dealt
             // with by the calls themselves before the second one collects.
             netSocketSetHold(s.id, true);
             s.Bytes(12 << 10, 1, 9000);
             netSocketSetHold(s.id, false);
         }},
        {"held packets around a turn of hold while bytes wait", [](Sender& s) {
             s.Bytes(1 << 20, 60000, 65535);
             netSocketSetHold(s.id, true);
             s.Bytes(30 << 10, 1, 2000);
             netSocketSetHold(s.id, false);
             s.Packet(100);
             netSocketSetHold(s.id, true);
             s.Packet(200);
             netSocketSetHold(s.id, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSetup setup;
        setup.mode = PeerMode::collect;
        setup.reading = false;
        RunningPeer peer(setup);
        ASSERT_TRUE(peer.started);
        Sender sender;
        sender.id = netSocketConnect(kLoopback, peer.Port(), false, false);
        // Connected before the packets go.
        std::vector<Event> events;
        pollUntil(events, [&] { return peer.peer.Accepted(); });
        netSocketPoll();
        c.act(sender);
        // Every pump returns while bytes wait.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(netSocketPoll(), nullptr);
        const size_t waiting = netSocketUnsentBytes(sender.id);
        // More than 1 MiB is expected to overfill the kernel's buffers. The case with about 32 KiB
        // may fit into them entirely, so nothing is asked of it here.
        if (sender.wire.size() > (1u << 20)) {
            EXPECT_GT(waiting, 0u) << "the peer reads nothing, so bytes wait";
        }
        peer.peer.SetReading(true);
        pollUntil(events, [&] {
            // No unsent bytes only means that the kernel has taken them. The peer's own count is
            // awaited too, or the comparison could run while data is still on its way.
            return netSocketUnsentBytes(sender.id) == 0 && peer.peer.ReceivedBytes() >= sender.wire.size();
        }, 20000);
        // Being held up is not an error: no closed event may come while the peer pauses, as the
        // amounts stay below the limit that ends a connection.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(netSocketUnsentBytes(sender.id), 0u);
        const std::string received = peer.peer.Received();
        // The size is asserted first, so a short stream is reported by its length before the
        // contents are compared.
        ASSERT_EQ(received.size(), sender.wire.size());
        EXPECT_TRUE(received == sender.wire) << "every byte arrives in order";
        netSocketClose(sender.id, false);
        netSocketPoll();
    }
}

}  // namespace
