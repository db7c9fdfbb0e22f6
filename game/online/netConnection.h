#pragma once
// A game-server connection record, and the sends of game packets.
//
// A `CNetConnection` is what other modules build and send packets through.
// The network client (netClient.h) keeps two kinds:
//   the local connection    no socket (connection id 0xffff): a packet sent
//                           on it goes to the connection layer as a local
//                           event and comes back at the next pump through
//                           the client's handler table, with this record
//                           as the connection (the local packet loop)
//   the current connection  the game-server connection while one exists,
//                           on its socket (framed mode). Until the
//                           game-server protocol opens real ones, a record
//                           without a socket (`kNetNoSocket`) stands for an
//                           open connection; what is sent on it is kept in
//                           `netConnectionSentMessages` for tests to read.
//
// `BeginPacket` starts a packet of a given length (zeroed) and hands out its
// bytes to fill, the type first; `SendPacket` sends it once. A packet begun
// again before it was sent is replaced; sending without a begun packet sends
// nothing. A packet is 1 to 65,535 bytes.
//
// `netSendMessage` sends a message on the current connection when one is
// open and also on the local packet loop, so this client sees its own
// messages through the same handler as everyone else's, online and offline
// alike. `netSendServerMessage` sends on the current connection only.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TavoEngine/net/tavoNetSocket.h"

constexpr uint16_t kNetNoSocket         = 0xFFFE;   // an open record without a socket
constexpr size_t   kNetMessageMaxLength = 0xFFFF;   // a packet's u16 length
constexpr size_t   kNetResendBytes      = 256u << 10;   // the resend buffer's bound

constexpr size_t   kNetUpgradeFrameLength = 40;
constexpr size_t   kNetJoinLength         = 128;
constexpr size_t   kNetRejoinLength       = 9;
constexpr uint8_t  kNetPacketRejoin       = 28;
extern const char  kNetUpgradeFrame[];      // the 40 characters, no terminator counted

class CNetConnection {
public:
    uint32_t        ticketLow         = 0;       // the backend's ticket for this player and game
    uint32_t        ticketHigh        = 0;
    uint16_t        connectionId      = kNetLocalId;
    uint32_t        address           = 0;       // host byte order
    uint16_t        port              = 0;
    bool            spectator         = false;   // opened as a spectator
    bool            spectatorPaused   = false;   // a spectator paused the match it watches
    float           pingMs            = 0.0f;    // the measured ping
    uint32_t        acknowledgedFrame = 0;       // the last input frame the server acknowledged
    uint32_t        serverFrame       = 0;       // the server's frame at that acknowledgement
    CNetConnection* nextClosing       = nullptr; // the client's closing list
    int64_t         closeDeadline     = 0;       // on the closing list: closed by then (performance-counter ticks)

    // Null, nothing begun, for 0 or more than a packet holds.
    uint8_t* BeginPacket(size_t length);
    // Copies bytes at the write position and moves it on; false (nothing
    // written) without a begun packet or when they would not fit.
    bool     Append(const void* bytes, size_t length);
    size_t   WritePosition() const { return writePos_; }
    // False when no packet was begun or it could not be handed on.
    bool     SendPacket();
    size_t   PacketLength() const { return packet_.size(); }
    // Sends what the socket holds back (hold off, then on again).
    void     Flush();
    // Closes the socket (without flushing) and logs it.
    void     Close();

private:
    std::vector<uint8_t> packet_;
    size_t               writePos_ = 0;
    bool                 building_ = false;
};

// Opens a game-server socket and sends the upgrade frame and the join (or,
// with `rejoin`, the rejoin packet). The socket's id; 0xffff when the pool
// is full, and then nothing was sent. Address in host byte order.
uint16_t netOpenGameConnection(uint16_t port, uint32_t address, uint32_t ticketLow, uint32_t ticketHigh,
                               bool spectator, bool rejoin);
// One frame straight onto a socket, not recorded (the opening frames and a
// rejoin's resend); false when it cannot go.
bool netPostFrame(uint16_t id, const uint8_t* bytes, size_t length);

// Little-endian numbers in packets.
inline void netPutU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t netReadU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Hands one packet to the connection's socket (or to the local loop for the
// local connection); false when it cannot go.
bool netConnectionSend(CNetConnection& connection, const uint8_t* bytes, size_t length);

bool netSendMessage(const uint8_t* message, size_t length);
bool netSendServerMessage(const uint8_t* message, size_t length);

// What went on connections without a socket, in order; and clearing it.
const std::vector<std::vector<uint8_t>>& netConnectionSentMessages();
void netConnectionSentClearForTest();
