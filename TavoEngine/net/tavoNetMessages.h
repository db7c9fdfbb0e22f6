#pragma once
// Game-server messages: the handler table and the local message loop.
//
// A game-server message is a run of bytes whose first byte is its type. The
// client hands each received message to the handler registered for its
// type (one handler per type; the modules that own a message register
// theirs once at start-up). A message without a handler, or an empty one,
// is dropped. Handlers get the whole message, type byte included, and must
// check its length themselves: the bytes come from another machine.
//
// Sending (`netSendMessage`) puts the message on the game-server connection
// when one is open, and also posts it on the client's own unconnected
// message path, the local message loop: the next pump delivers it to this
// client's own handler exactly like a message relayed by the server. So a
// client sees its own messages through the same handler as everyone
// else's, online and offline alike. The pump (`netUpdate`) delivers the
// messages posted before it started, in posting order; one posted by a
// handler during the delivery waits for the next pump.
//
// The local connection (`netGetLocalConnection`) is the connection record
// of packets that never leave the machine (a single-player match, a replay,
// a lobby without a server): `CNetConnection::BeginPacket` starts a packet
// of a given length and hands out its bytes to fill (the type first),
// `CNetConnection::SendPacket` posts it on the local message loop, so the
// next pump hands it to this client's own handler of its type exactly
// once, in posting order. A packet begun again before it was sent is
// replaced; sending without a begun packet sends nothing.
//
// This is the network client's stand-in until the game-server client is
// built: there is no socket, so what would go on the connection is kept in
// `netConnectionSentMessages` for tests to read; the local message loop is
// the real one.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

using NetMessageHandler = void (*)(const uint8_t* message, size_t length);

constexpr size_t kNetMessageMaxLength = 0xFFFF;   // a packet's u16 length

void              netRegisterHandler(uint8_t type, NetMessageHandler handler);  // null removes
NetMessageHandler netMessageHandler(uint8_t type);
// Hands one received message to its type's handler; false when it is empty
// or its type has none.
bool              netDispatchMessage(const uint8_t* message, size_t length);

// Sends a message (see above); false, nothing sent, when it is empty or
// longer than a packet.
bool              netSendMessage(const uint8_t* message, size_t length);
// Puts a message on the game-server connection only, not on the local
// message loop; false, nothing sent, without a connection or when it is
// empty or longer than a packet.
bool              netSendServerMessage(const uint8_t* message, size_t length);
// Posts a message on the local message loop only.
bool              netPostLocalMessage(const uint8_t* message, size_t length);
// Delivers the messages posted so far; answers how many were handed over.
int               netDeliverLocalMessages();
int               netLocalMessagesPending();

class CNetConnection {
public:
    static constexpr uint16_t kLocalConnectionId = 0xFFFF;

    uint16_t             connectionId = kLocalConnectionId;

    // Starts a packet of `length` bytes (zeroed) and returns them to fill;
    // null, nothing begun, for 0 or more than a packet holds.
    uint8_t*             BeginPacket(size_t length);
    // Posts the begun packet; false when none was begun.
    bool                 SendPacket();
    size_t               PacketLength() const     { return packet_.size(); }

private:
    std::vector<uint8_t> packet_;
    bool                 building_ = false;
};

CNetConnection&   netGetLocalConnection();

// Stand-in: what went on the game-server connection, in order.
const std::vector<std::vector<uint8_t>>& netConnectionSentMessages();
// Tests: no handlers, nothing pending, nothing sent.
void              netMessagesResetForTest();
