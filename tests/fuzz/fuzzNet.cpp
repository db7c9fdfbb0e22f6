// The connection layer's cutters: random byte streams, as a peer might
// send them, fed into a receive ring in chunks and cut into messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoNetRing.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/online/netClient.h"
#include "game/player/playerNet.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

// What the framed cutter must give for the whole stream: the messages, and
// whether the stream turned bad (an empty message or a type below 8).
struct Expected {
    std::vector<std::string> messages;
    bool                     bad = false;
};

Expected referenceFrames(const uint8_t* stream, size_t size) {
    Expected out;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = stream[at] | (stream[at + 1] << 8);
        if (length == 0 || (at + 2 < size && stream[at + 2] < kNetFirstPacketType)) {
            out.bad = true;
            break;
        }
        if (at + 2 + length > size)
            break;
        out.messages.emplace_back(reinterpret_cast<const char*>(stream + at + 2), length);
        at += 2 + length;
    }
    return out;
}

}  // namespace

// Input: [mode][chunk seed][start offset, 2 bytes LE][stream...]. Bit 0 of
// mode chooses raw (1) or framed (0). The ring starts at the given offset,
// so streams run across its end; chunks are 1 to 4,096 bytes long.
// Between chunks the caller takes 0 to 63 of the messages waiting (one at
// least when the connection is full), and the cutter cuts only while the
// connection has room to wait, as the connection layer does: a flood of
// small messages fills what may wait, then the ring, and is held back.
// Contract: the messages are the stream's, whole and in order, nothing
// lost; what waits never passes its bound.
bool fuzzNetCutter(const uint8_t* data, size_t size) {
    if (size < 4)
        return true;
    const bool raw = (data[0] & 1) != 0;
    uint32_t seed = data[1] + 1u;
    const uint32_t offset = data[2] | (data[3] << 8);
    const uint8_t* stream = data + 4;
    const size_t streamSize = size - 4;

    // Exactly the ring's bytes, so a sanitizer sees any step outside it.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kNetRingBytes));
    if (!buffer)
        return true;
    CNetRing ring;
    ring.Attach(buffer, kNetRingBytes);
    std::vector<uint8_t> filler(offset, 0);
    bool ok = ring.Append(filler.data(), offset) && ring.Skip(offset);

    std::vector<std::string> messages;
    std::string rawOut;
    bool bad = false;
    int32_t pending = -1;
    size_t fed = 0;
    CNetWaiting waiting;
    std::deque<uint32_t> waitingLengths;
    while (ok && !bad) {
        // Cut what there is room to wait for.
        bool stoppedFull = false;
        for (;;) {
            if (waiting.Full()) {
                stoppedFull = true;
                break;
            }
            uint32_t length = 0;
            std::string message;
            if (raw) {
                if (netCutRaw(ring, length) != NetCut::raw)
                    break;
                if (length > kNetRawChunkBytes) ok = false;
                message.assign(length, '\0');
                ok = ok && ring.Read(reinterpret_cast<uint8_t*>(&message[0]), length);
                rawOut += message;
            } else {
                const NetCut cut = netCutFramed(ring, pending, length);
                if (cut == NetCut::none)
                    break;
                if (cut == NetCut::bad) {
                    bad = true;
                    break;
                }
                message.assign(length, '\0');
                ok = ok && length > 0 && ring.Read(reinterpret_cast<uint8_t*>(&message[0]), length);
                if (ok && static_cast<uint8_t>(message[0]) < kNetFirstPacketType) ok = false;
                messages.push_back(message);
            }
            waiting.Add(length);
            waitingLengths.push_back(length);
        }
        if (waiting.messages > kNetWaitingMessages || waiting.bytes >= kNetWaitingBytes + 65536u)
            ok = false;
        // The caller takes some of what waits.
        seed = seed * 1103515245u + 12345u;
        uint32_t taken = (seed >> 16) % 64;
        if (taken == 0 && waiting.Full())
            taken = 1;
        for (; taken > 0 && !waitingLengths.empty(); --taken) {
            waiting.Take(waitingLengths.front());
            waitingLengths.pop_front();
        }
        if (!ok || bad)
            break;
        if (fed == streamSize) {
            if (!stoppedFull)
                break;   // the cutter had nothing more to cut
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 4096;
        if (chunk > streamSize - fed) chunk = streamSize - fed;
        if (chunk > ring.Room()) chunk = ring.Room();
        if (chunk == 0) {
            if (!stoppedFull) {
                ok = false;   // full, and the cutter took nothing while it could: stuck
                break;
            }
            continue;         // the caller makes room first
        }
        // Through the receive step's spans, as the socket fills them.
        size_t left = chunk;
        while (left > 0) {
            uint32_t span = 0;
            uint8_t* at = ring.WriteSpan(span);
            if (!at || span == 0) {
                ok = false;
                break;
            }
            const uint32_t take = left < span ? static_cast<uint32_t>(left) : span;
            for (uint32_t i = 0; i < take; ++i) at[i] = stream[fed + i];
            ok = ok && ring.Commit(take);
            fed += take;
            left -= take;
        }
        if (ring.Available() > ring.size) ok = false;
    }
    std::free(buffer);
    if (!ok)
        return false;
    if (raw)
        return rawOut.size() == streamSize && rawOut == std::string(reinterpret_cast<const char*>(stream), streamSize);
    const Expected expected = referenceFrames(stream, streamSize);
    return bad == expected.bad && messages == expected.messages;
}

// The network pump's packet path: a run of events as the connection layer
// hands them over, some from the game server, some this client's own local
// packets, through the client's handler table with the player module's
// handlers (which check their packets' lengths themselves).
//
// Input: [rejoin skip count][records...], each record [flags][length, 2
// bytes LE][bytes]; bit 0 of flags makes it a local packet (posted on the
// local loop and pumped), else a packet of the game-server connection. A
// record longer than the rest of the input takes what is left; a server
// record the connection layer would never deliver (empty, a type below 8) is
// skipped.
// Contract: no local packet is counted as unacknowledged and no server
// packet twice (an acknowledgement zeroes the count, the rejoin filter
// swallows without counting); the connection stays (nothing ends it
// outside a rejoin); the local loop is empty after the pump unless a
// packet suspended the polling. The pump has a time budget
// (kNetPumpBudgetMs): one that runs out leaves the rest of the loop to the
// next pump, which drains that backlog first. Any pump can run out on a
// loaded machine, so the target pumps again while the last one ran out
// (a bounded number of times: a loop that never empties still fails).
bool fuzzNetPump(const uint8_t* data, size_t size) {
    if (size < 1)
        return true;
    CNetClient& client = netClient();
    client.ResetForTest();
    registerPlayerNetHandlers();
    setNetConnectionState(true, false);
    client.rejoinSkipCount = data[0] % 4;
    int serverPackets = 0;
    size_t at = 1;
    while (at + 3 <= size) {
        const bool local = (data[at] & 1) != 0;
        size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        if (local) {
            client.PostLocal(bytes.data(), bytes.size());
            continue;
        }
        // The connection layer hands over no empty frame and none of a type
        // below 8 from a peer (it closes the connection instead).
        if (bytes.empty() || bytes[0] < kNetFirstGamePacket)
            continue;
        NetMessage event;
        event.data = bytes.data();
        event.length = static_cast<uint16_t>(bytes.size());
        event.id = client.connection->connectionId;
        ++serverPackets;
        client.HandleEvent(event);
        if (client.connection == nullptr)
            return false;   // nothing a packet says ends the connection outside a rejoin
    }
    netUpdate(0, false);
    for (int again = 0; again < 100 && client.pumpOverBudget && !client.packetsSuspended; ++again)
        netUpdate(0, false);
    const bool kept = client.unacknowledgedPackets >= 0 && client.unacknowledgedPackets <= serverPackets &&
                      (client.packetsSuspended || netLocalMessagesPending() == 0);
    client.ResetForTest();
    consoleCancelAll();
    netConnectionSentClearForTest();
    return kept;
}

namespace {

// The packet types the pump hands to a handler: the game-server protocol's
// own and the player module's.
constexpr uint8_t kHandledTypes[] = {8, 9, 10, 11, 12, 13, 15, 18, 19, 20, 23, 24, 25, 26};

// The resend buffer is whole entries, [u16 length][bytes] each.
bool resendBufferWhole(const std::vector<uint8_t>& buffer) {
    size_t at = 0;
    while (at + 2 <= buffer.size()) {
        const size_t length = buffer[at] | (buffer[at + 1] << 8);
        if (length == 0 || at + 2 + length > buffer.size())
            return false;
        at += 2 + length;
    }
    return at == buffer.size();
}

}  // namespace

// The game server's packets of every handled type through the pump's
// handling, in any state of a match.
//
// Input: [state][records...]. State: bit 0 the lockstep runs, bit 1 a
// spectator's connection, bit 2 a rejoin is under way, bits 3-4 the rejoin
// skip count, bit 5 the spectator's pause. Each record is [type index]
// [length][bytes]: the type is kHandledTypes[index % count], the bytes
// (up to 255, fewer when the input ends) follow it in the packet. After
// every record the lockstep and buffering step runs; after the last, one
// tick's input and the ping timer.
// Contract: the connection ends only during a rejoin (an acknowledgement
// beyond the known frame); the skip count never grows; the resend buffer
// stays whole entries; the unacknowledged count stays within the packets
// that arrived; the frame sequence moves only with a sync packet or a tick.
bool fuzzGameServerPackets(const uint8_t* data, size_t size) {
    if (size < 1)
        return true;
    CNetClient& client = netClient();
    client.ResetForTest();
    consoleCancelAll();
    netConnectionSentClearForTest();
    registerPlayerNetHandlers();
    const uint8_t state = data[0];
    setNetConnectionState(true, (state & 2) != 0);
    if (state & 1)
        netResetLockstep();
    client.rejoining = (state & 4) != 0;
    client.rejoinSkipCount = (state >> 3) & 3;
    client.connection->spectatorPaused = (state & 32) != 0;
    const bool wasRejoining = client.rejoining;
    const int skipAtStart = client.rejoinSkipCount;
    bool ok = true;
    int serverPackets = 0;
    size_t at = 1;
    while (ok && at + 2 <= size && client.connection != nullptr) {
        const uint8_t type = kHandledTypes[data[at] % sizeof kHandledTypes];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> packet(1 + length);   // exactly the packet: a read past it is caught
        packet[0] = type;
        std::memcpy(packet.data() + 1, data + at, length);
        at += length;
        NetMessage event;
        event.data = packet.data();
        event.length = static_cast<uint16_t>(packet.size());
        event.id = client.connection->connectionId;
        ++serverPackets;
        client.HandleEvent(event);
        ok = ok && client.rejoinSkipCount >= 0 && client.rejoinSkipCount <= skipAtStart;
        ok = ok && client.unacknowledgedPackets >= 0 && client.unacknowledgedPackets <= serverPackets;
        ok = ok && resendBufferWhole(client.resendBuffer);
        if (client.connection == nullptr) {
            ok = ok && wasRejoining;
            break;
        }
        client.UpdateSpectatorBuffering();
    }
    if (ok && client.connection != nullptr) {
        const uint32_t frame = client.frameSequence;
        client.SendInputSequence(0x1234);
        client.PingTimer();
        ok = client.frameSequence == frame + (client.lockstepInactive ? 0u : 1u) &&
             resendBufferWhole(client.resendBuffer);
    }
    client.ResetForTest();
    consoleCancelAll();
    netConnectionSentClearForTest();
    return ok;
}
