/*
 * Sends framed messages to the game server and opens, flushes and closes its connection.
 * `netConnectionSend` routes by the kind of connection: the client's local one, one without a
 * socket, or a real socket reached through `netPostFrame`. On the way it keeps a copy of match
 * packets in the client's resend buffer. A packet can also be built in steps with `BeginPacket`,
 * `Append` and `SendPacket`, in that order. Opening posts the upgrade frame first, then a join or
 * rejoin packet.
 */
#include "game/online/netConnection.h"

#include <cstdio>
#include <cstring>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "game/online/serverLocations.h"

const char kNetUpgradeFrame[] = "GET /tcp HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
// The array's size includes the closing zero, which is not sent: 19 + 19 + 2 = 40 bytes with the
// line ends.
static_assert(sizeof kNetUpgradeFrame - 1 == kNetUpgradeFrameLength, "the upgrade frame is 40 bytes");

namespace {

// Gathers copies in sending order and grows until `netConnectionSentClearForTest` empties it.
std::vector<std::vector<uint8_t>> g_sent;   // connections without a socket

bool sendable(const uint8_t* bytes, size_t length) {
    return bytes != nullptr && length > 0 && length <= kNetMessageMaxLength;
}

// Every packet sent on the game-server connection while the lockstep runs
// is kept for the resend after a rejoin: [u16 length][bytes]. A server
// that acknowledges nothing would let it grow for as long as the match
// runs: past kNetResendBytes the connection counts as lost (the pump ends
// it; a rejoin could not resend what no longer fits).
void recordPacket(const CNetConnection& connection, const uint8_t* bytes, size_t length) {
    CNetClient& client = netClient();
    if (client.connection != &connection || client.lockstepInactive)
        return;
    // The 2 is the length prefix. Once set, the overflow flag stops all further recording here,
    // because a smaller packet that still fitted would leave a gap in the sequence.
    if (client.resendOverflow || client.resendBuffer.size() + 2 + length > kNetResendBytes) {
        client.resendOverflow = true;
        return;
    }
    // Low byte first: a length of 300 (0x012C) is stored as 0x2C, 0x01.
    client.resendBuffer.push_back(static_cast<uint8_t>(length & 0xFFu));
    client.resendBuffer.push_back(static_cast<uint8_t>(length >> 8));
    client.resendBuffer.insert(client.resendBuffer.end(), bytes, bytes + length);
}

}  // namespace

bool netConnectionSend(CNetConnection& connection, const uint8_t* bytes, size_t length) {
    if (!sendable(bytes, length))
        return false;
    CNetClient& client = netClient();
    // Told apart by object address and handled first, so local messages are neither recorded nor
    // sent to a socket.
    if (&connection == &client.localConnection)
        return client.PostLocal(bytes, length);
    if (connection.connectionId == kNetLocalId)
        return false;   // no socket: nothing goes anywhere
    // Recorded before posting, so a packet is kept for the resend even when the post fails.
    recordPacket(connection, bytes, length);
    if (connection.connectionId == kNetNoSocket) {
        g_sent.emplace_back(bytes, bytes + length);
        return true;
    }
    return netPostFrame(connection.connectionId, bytes, length);
}

bool netPostFrame(uint16_t id, const uint8_t* bytes, size_t length) {
    // Does no recording, which keeps the upgrade, join and rejoin frames out of the resend buffer.
    if (!sendable(bytes, length) || id == kNetLocalId)
        return false;
    if (id == kNetNoSocket) {
        g_sent.emplace_back(bytes, bytes + length);
        return true;
    }
    NetMessage* message = netSocketNewMessage(id, static_cast<uint16_t>(length));
    if (message == nullptr)
        return false;
    std::memcpy(message->data, bytes, length);
    netSocketPost(message);
    return true;
}

uint16_t netOpenGameConnection(uint16_t port, uint32_t address, uint32_t ticketLow, uint32_t ticketHigh,
                               bool spectator, bool rejoin) {
    const uint16_t id = netSocketConnect(address, port, false, false);
    // `kNetLocalId` stands for "no connection" here; callers get it back with nothing posted.
    if (id == kNetLocalId)
        return id;
    netPostFrame(id, reinterpret_cast<const uint8_t*>(kNetUpgradeFrame), kNetUpgradeFrameLength);
    if (rejoin) {
        // Layout: the type in byte 0, the ticket's low half in bytes 1 to 4 and its high half in 5
        // to 8.
        uint8_t packet[kNetRejoinLength] = {kNetPacketRejoin};
        netPutU32(packet + 1, ticketLow);
        netPutU32(packet + 5, ticketHigh);
        netPostFrame(id, packet, sizeof packet);
    } else {
        // Begins like the rejoin packet, then adds the protocol version in bytes 9 to 12, the
        // spectator flag in 13 and the 16-byte program digest in 14 to 29.
        uint8_t packet[kNetJoinLength] = {kNetPacketJoin};
        netPutU32(packet + 1, ticketLow);
        netPutU32(packet + 5, ticketHigh);
        netPutU32(packet + 9, static_cast<uint32_t>(kNetProtocolVersion));
        packet[13] = spectator ? 1 : 0;
        std::memcpy(packet + 14, programDigest(), 16);
        netPostFrame(id, packet, sizeof packet);
    }
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    consoleDebugLogf("Connected to (%d) %s:%d.", id, dotted, port);
    serverLocationForHost(dotted);
    return id;
}

uint8_t* CNetConnection::BeginPacket(size_t length) {
    // A bad length also drops a packet still being built, so a later `Append` or `SendPacket`
    // returns false.
    if (length == 0 || length > kNetMessageMaxLength) {
        building_ = false;
        packet_.clear();
        return nullptr;
    }
    // The full length is fixed and zeroed now; bytes never filled in go out as zeros. The returned
    // pointer holds until the packet is sent or begun again.
    packet_.assign(length, 0);
    writePos_ = 0;
    building_ = true;
    return packet_.data();
}

bool CNetConnection::Append(const void* bytes, size_t length) {
    // Subtracting cannot wrap, since `writePos_` never passes the size. With 8 of 10 bytes
    // written, 3 more are refused whole, not cut.
    if (!building_ || (bytes == nullptr && length > 0) || length > packet_.size() - writePos_)
        return false;
    if (length > 0)
        std::memcpy(packet_.data() + writePos_, bytes, length);
    writePos_ += length;
    return true;
}

bool CNetConnection::SendPacket() {
    if (!building_)
        return false;
    // The packet is given up whether or not the send succeeds; another try needs a new
    // `BeginPacket`.
    building_ = false;
    const bool sent = netConnectionSend(*this, packet_.data(), packet_.size());
    packet_.clear();
    writePos_ = 0;
    return sent;
}

void CNetConnection::Flush() {
    if (connectionId == kNetLocalId || connectionId == kNetNoSocket)
        return;
    // Lifting the hold lets gathered data go out, and setting it again gathers what follows until
    // the next flush.
    netSocketSetHold(connectionId, false);
    netSocketSetHold(connectionId, true);
}

void CNetConnection::Close() {
    if (connectionId == kNetLocalId)
        return;
    // A connection without a socket has nothing to close and is just logged.
    if (connectionId != kNetNoSocket)
        netSocketClose(connectionId, false);
    consoleDebugLogf("Disconnected (%d) %d.%d.%d.%d:%d.", connectionId, static_cast<int>((address >> 24) & 0xFFu),
                     static_cast<int>((address >> 16) & 0xFFu), static_cast<int>((address >> 8) & 0xFFu),
                     static_cast<int>(address & 0xFFu), port);
}

bool netSendMessage(const uint8_t* message, size_t length) {
    if (!sendable(message, length))
        return false;
    // The server gets the message when there is a connection, the local side in either case; the
    // result is the local side's.
    if (CNetConnection* connection = netGetConnection())
        netConnectionSend(*connection, message, length);
    return netConnectionSend(netGetLocalConnection(), message, length);
}

bool netSendServerMessage(const uint8_t* message, size_t length) {
    CNetConnection* connection = netGetConnection();
    // Unlike `netSendMessage`, this has no local copy, so without a connection it fails.
    if (!sendable(message, length) || connection == nullptr)
        return false;
    return netConnectionSend(*connection, message, length);
}

const std::vector<std::vector<uint8_t>>& netConnectionSentMessages() {
    // Returns the live list, not a copy: later sends and the clear below change what the caller
    // sees.
    return g_sent;
}

void netConnectionSentClearForTest() {
    g_sent.clear();
}
