#pragma once
// A scripted game-server client for the lockstep relay's tests and its
// benchmark: raw frames on a loopback socket, the packets of the protocol
// built byte by byte, and a small model of what the game client keeps for
// a rejoin (its record of sent packets, trimmed at each acknowledgement, and
// its count of packets received since the last one) so that a test can lose
// the socket and rejoin as the game does.
//
//   CRelayClient   Connect, Join / Rejoin, Send (framed), Read (the packets
//                  that have come, waiting at most the time given)
//   packet makers  join, rejoin, input, command, chat, ... (little-endian)
//
// The model: `Send` records every packet while `recording` is on (the test
// turns it on when the load line comes, as the game's map load does); an
// acknowledgement of s removes the recorded packets in front of the first
// input of sequence s or more and zeroes the count; `Rejoin` opens a new
// socket, sends the upgrade line, the rejoin packet and the whole record,
// and then swallows packets until the acknowledgement that matches the last
// one it had, and then as many as it had received since. What it does not
// swallow lands in `delivered`.
//
// Header only; one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "tools/lockstepRelay/relayCore.h"

namespace relay_client {

inline void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint32_t u32At(const std::string& s, size_t at) {
    if (at + 4 > s.size()) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

inline uint8_t typeOf(const std::string& p) { return p.empty() ? 0 : static_cast<uint8_t>(p[0]); }

inline std::string framed(const std::string& packet) { return relayFrame(packet); }

inline std::string join(uint64_t ticket, bool spectator = false, uint32_t version = kRelayProtocolVersion) {
    std::string p(1, static_cast<char>(kRelayJoin));
    putU32(p, static_cast<uint32_t>(ticket));
    putU32(p, static_cast<uint32_t>(ticket >> 32));
    putU32(p, version);
    p.push_back(spectator ? 1 : 0);
    p.resize(kRelayJoinLength, '\0');
    return p;
}

inline std::string rejoin(uint64_t ticket) {
    std::string p(1, static_cast<char>(kRelayRejoin));
    putU32(p, static_cast<uint32_t>(ticket));
    putU32(p, static_cast<uint32_t>(ticket >> 32));
    return p;
}

inline std::string input(uint32_t sequence, int32_t sync, uint32_t acknowledged) {
    std::string p(1, static_cast<char>(kRelayInput));
    putU32(p, static_cast<uint32_t>(sync));
    putU32(p, sequence);
    putU32(p, acknowledged);
    return p;
}

// Message 18 with a record of `type` (its wire size) stamped for `tick`;
// the fields behind the tick are `fill`.
inline std::string command(int slot, uint8_t type, uint32_t tick, char fill = 0) {
    std::string p;
    p.push_back(static_cast<char>(kRelayCommand));
    p.push_back(static_cast<char>(slot));
    p.push_back(static_cast<char>(type));
    for (int i = 0; i < 3; ++i) p.push_back(static_cast<char>((tick >> (8 * i)) & 0xFF));
    p.resize(2 + relayCommandSize(type), fill);
    return p;
}

inline std::string chat(const std::string& text) {
    std::string p(1, static_cast<char>(kRelayChat));
    p += text;
    p.resize(kRelayChatLength, '\0');
    return p;
}

inline std::string spectatorChat(uint32_t clock, const std::string& text) {
    std::string p(1, static_cast<char>(kRelaySpectatorChat));
    putU32(p, clock);
    p += text;
    p.resize(kRelaySpectatorChatLength, '\0');
    return p;
}

inline std::string ping(uint8_t request, uint64_t value) {
    std::string p(1, static_cast<char>(kRelayPing));
    p.push_back(static_cast<char>(request));
    putU32(p, static_cast<uint32_t>(value));
    putU32(p, static_cast<uint32_t>(value >> 32));
    return p;
}

inline std::string matchOver(uint32_t frame, int8_t team) {
    std::string p(1, static_cast<char>(kRelayMatchOver));
    putU32(p, frame);
    p.push_back(static_cast<char>(team));
    return p;
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string p;
    for (int v : values) p.push_back(static_cast<char>(v));
    return p;
}

// The sequence of an acknowledgement or an input (0 for others).
inline uint32_t sequenceOf(const std::string& p) {
    return (typeOf(p) == kRelayAck || typeOf(p) == kRelayInput) && p.size() == 13 ? u32At(p, 5) : 0;
}

class CRelayClient {
public:
    bool Connect(uint16_t port) {
        socket_ = CTcpConnection();
        in_.clear();
        closed_ = false;
        return tcpConnectLoopback("127.0.0.1", port, socket_, 5000);
    }

    void SendRaw(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size() && socket_.IsOpen()) {
            size_t moved = 0;
            const SocketIo r = socket_.Write(bytes.data() + at, bytes.size() - at, moved);
            if (r == SocketIo::ok) {
                at += moved;
            } else if (r == SocketIo::wouldBlock) {
                SSocketWait w;
                w.fd = socket_.fd();
                w.wantWrite = true;
                socketWait(&w, 1, 100);
            } else {
                closed_ = true;
                return;
            }
        }
    }

    void Send(const std::string& packet) {
        if (recording) record.push_back(packet);
        SendRaw(framed(packet));
    }

    // Upgrade line and join; the packets are not recorded.
    void Join(uint64_t ticket, bool spectator = false) {
        SendRaw(framed(std::string(kRelayUpgradeText, kRelayUpgradeLength)));
        SendRaw(framed(join(ticket, spectator)));
    }

    // A replacement socket: the upgrade line, the rejoin packet and the
    // whole record; packets are swallowed until the matching
    // acknowledgement, then as many as had come since the last one.
    bool Rejoin(uint16_t port, uint64_t ticket) {
        if (!Connect(port)) return false;
        SendRaw(framed(std::string(kRelayUpgradeText, kRelayUpgradeLength)));
        SendRaw(framed(rejoin(ticket)));
        for (const std::string& p : record) SendRaw(framed(p));
        skip = unacknowledged;
        rejoining = true;
        return true;
    }

    // The packets that have come (waiting at most `waitMs` for the first),
    // each passed through the model.
    std::vector<std::string> Read(int waitMs = 0) {
        std::vector<std::string> packets;
        if (!socket_.IsOpen()) return packets;
        SSocketWait w;
        w.fd = socket_.fd();
        w.wantRead = true;
        socketWait(&w, 1, waitMs);
        for (;;) {
            char buffer[16384];
            size_t got = 0;
            const SocketIo r = socket_.Read(buffer, sizeof(buffer), got);
            if (r == SocketIo::ok) {
                in_.append(buffer, got);
                continue;
            }
            if (r != SocketIo::wouldBlock) closed_ = true;
            break;
        }
        in_.erase(0, relayCutFrames(in_, packets));
        for (const std::string& p : packets) Model(p);
        return packets;
    }

    bool Closed() const { return closed_; }
    int  Fd() const { return socket_.fd(); }
    CTcpConnection& Socket() { return socket_; }   // raw writes of a flood (no record, no model)
    void Drop() { socket_.Close(); }

    // The model's state.
    bool                     recording = false;
    std::vector<std::string> record;
    int                      unacknowledged = 0;
    uint32_t                 acknowledged = 0;
    bool                     rejoining = false;
    int                      skip = 0;
    bool                     lostDuringRejoin = false;   // an acknowledgement beyond the last one came
    std::vector<std::string> delivered;                  // every packet the model let through

private:
    void Model(const std::string& p) {
        if (rejoining) {
            if (typeOf(p) == kRelayAck && p.size() == 13) {
                if (sequenceOf(p) == acknowledged) rejoining = false;
                else if (sequenceOf(p) > acknowledged) lostDuringRejoin = true;
            }
            return;
        }
        if (skip > 0) {
            --skip;
            return;
        }
        ++unacknowledged;
        delivered.push_back(p);
        if (typeOf(p) == kRelaySync && p.size() >= 15 && p[14] == 0) acknowledged = u32At(p, 2);
        if (typeOf(p) != kRelayAck || p.size() != 13) return;
        const uint32_t s = sequenceOf(p);
        acknowledged = s;
        unacknowledged = 0;
        for (size_t i = 0; i < record.size(); ++i)
            if (typeOf(record[i]) == kRelayInput && sequenceOf(record[i]) >= s) {
                record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }

    CTcpConnection socket_;
    std::string    in_;
    bool           closed_ = false;
};

}  // namespace relay_client
