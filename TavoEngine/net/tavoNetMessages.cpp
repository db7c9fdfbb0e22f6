/*
 * Routes messages by their first byte through a handler table and queues the client's own messages
 * for a later delivery. Sends and finished packets all end in netPostLocalMessage, which copies
 * the bytes, and netDeliverLocalMessages feeds the queue to netDispatchMessage.
 */
#include "TavoEngine/net/tavoNetMessages.h"

#include "TavoEngine/net/tavoNetConnection.h"

namespace {

struct NetMessageState {
    // One entry for each uint8_t value, so a type byte can index the table without a range check.
    NetMessageHandler                  handlers[256] = {};
    CNetConnection                     local;
    std::vector<std::vector<uint8_t>>  localLoop;       // posted, not yet delivered
    std::vector<std::vector<uint8_t>>  sent;            // stand-in connection
};

NetMessageState& state() {
    // Built on first use, so a handler registered during another file's static initialisation
    // still finds a constructed table.
    static NetMessageState s;
    return s;
}

bool sendable(const uint8_t* message, size_t length) {
    return message != nullptr && length > 0 && length <= kNetMessageMaxLength;
}

}  // namespace

void netRegisterHandler(uint8_t type, NetMessageHandler handler) {
    state().handlers[type] = handler;
}

NetMessageHandler netMessageHandler(uint8_t type) {
    return state().handlers[type];
}

bool netDispatchMessage(const uint8_t* message, size_t length) {
    if (message == nullptr || length == 0)
        return false;
    NetMessageHandler handler = state().handlers[message[0]];
    if (handler == nullptr)
        return false;
    handler(message, length);
    return true;
}

bool netSendMessage(const uint8_t* message, size_t length) {
    if (!sendable(message, length))
        return false;
    // While connected the message is stored twice, in sent and in the local loop; offline it goes
    // to the loop only.
    if (netIsConnected())
        state().sent.emplace_back(message, message + length);
    return netPostLocalMessage(message, length);
}

bool netSendServerMessage(const uint8_t* message, size_t length) {
    if (!sendable(message, length) || !netIsConnected())
        return false;
    state().sent.emplace_back(message, message + length);
    return true;
}

bool netPostLocalMessage(const uint8_t* message, size_t length) {
    if (!sendable(message, length))
        return false;
    state().localLoop.emplace_back(message, message + length);
    return true;
}

int netDeliverLocalMessages() {
    // Take the posted messages first: a handler may post again.
    std::vector<std::vector<uint8_t>> batch;
    // The swap leaves localLoop empty for posts made by handlers; appending to the vector being
    // walked could reallocate it and invalidate the loop.
    batch.swap(state().localLoop);
    int delivered = 0;
    // With three messages posted and one lacking a handler, all three leave the queue and the
    // result is 2.
    for (const std::vector<uint8_t>& message : batch)
        if (netDispatchMessage(message.data(), message.size()))
            ++delivered;
    return delivered;
}

int netLocalMessagesPending() {
    return static_cast<int>(state().localLoop.size());
}

uint8_t* CNetConnection::BeginPacket(size_t length) {
    // A refused length also discards a packet begun earlier, so a following SendPacket returns
    // false.
    if (length == 0 || length > kNetMessageMaxLength) {
        building_ = false;
        packet_.clear();
        return nullptr;
    }
    // The pointer handed out goes into packet_, so it must not be used after the next BeginPacket
    // or SendPacket.
    packet_.assign(length, 0);
    building_ = true;
    return packet_.data();
}

bool CNetConnection::SendPacket() {
    if (!building_)
        return false;
    building_ = false;
    const bool posted = netPostLocalMessage(packet_.data(), packet_.size());
    packet_.clear();
    return posted;
}

CNetConnection& netGetLocalConnection() {
    return state().local;
}

const std::vector<std::vector<uint8_t>>& netConnectionSentMessages() {
    return state().sent;
}

void netMessagesResetForTest() {
    state() = NetMessageState();
}
