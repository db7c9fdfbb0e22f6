#include "game/online/netConnection.h"

#include <cstring>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "game/online/netClient.h"

namespace {

std::vector<std::vector<uint8_t>> g_sent;   // connections without a socket

bool sendable(const uint8_t* bytes, size_t length) {
    return bytes != nullptr && length > 0 && length <= kNetMessageMaxLength;
}

// Every packet sent on the game-server connection while the lockstep runs
// is kept for the resend after a rejoin: [u16 length][bytes].
void recordPacket(const uint8_t* bytes, size_t length) {
    CNetClient& client = netClient();
    if (client.connection == nullptr || client.lockstepInactive)
        return;
    client.resendBuffer.push_back(static_cast<uint8_t>(length & 0xFFu));
    client.resendBuffer.push_back(static_cast<uint8_t>(length >> 8));
    client.resendBuffer.insert(client.resendBuffer.end(), bytes, bytes + length);
}

}  // namespace

bool netConnectionSend(CNetConnection& connection, const uint8_t* bytes, size_t length) {
    if (!sendable(bytes, length))
        return false;
    if (connection.connectionId == kNetLocalId)
        return netClient().PostLocal(bytes, length);
    recordPacket(bytes, length);
    if (connection.connectionId == kNetNoSocket) {
        g_sent.emplace_back(bytes, bytes + length);
        return true;
    }
    NetMessage* message = netSocketNewMessage(connection.connectionId, static_cast<uint16_t>(length));
    if (message == nullptr)
        return false;
    std::memcpy(message->data, bytes, length);
    netSocketPost(message);
    return true;
}

uint8_t* CNetConnection::BeginPacket(size_t length) {
    if (length == 0 || length > kNetMessageMaxLength) {
        building_ = false;
        packet_.clear();
        return nullptr;
    }
    packet_.assign(length, 0);
    building_ = true;
    return packet_.data();
}

bool CNetConnection::SendPacket() {
    if (!building_)
        return false;
    building_ = false;
    const bool sent = netConnectionSend(*this, packet_.data(), packet_.size());
    packet_.clear();
    return sent;
}

void CNetConnection::Flush() {
    if (connectionId == kNetLocalId || connectionId == kNetNoSocket)
        return;
    netSocketSetHold(connectionId, false);
    netSocketSetHold(connectionId, true);
}

void CNetConnection::Close() {
    if (connectionId == kNetLocalId)
        return;
    if (connectionId != kNetNoSocket)
        netSocketClose(connectionId, false);
    consoleDebugLogf("Disconnected (%d) %d.%d.%d.%d:%d.", connectionId, static_cast<int>((address >> 24) & 0xFFu),
                     static_cast<int>((address >> 16) & 0xFFu), static_cast<int>((address >> 8) & 0xFFu),
                     static_cast<int>(address & 0xFFu), port);
}

bool netSendMessage(const uint8_t* message, size_t length) {
    if (!sendable(message, length))
        return false;
    if (CNetConnection* connection = netGetConnection())
        netConnectionSend(*connection, message, length);
    return netConnectionSend(netGetLocalConnection(), message, length);
}

bool netSendServerMessage(const uint8_t* message, size_t length) {
    CNetConnection* connection = netGetConnection();
    if (!sendable(message, length) || connection == nullptr)
        return false;
    return netConnectionSend(*connection, message, length);
}

const std::vector<std::vector<uint8_t>>& netConnectionSentMessages() {
    return g_sent;
}

void netConnectionSentClearForTest() {
    g_sent.clear();
}
