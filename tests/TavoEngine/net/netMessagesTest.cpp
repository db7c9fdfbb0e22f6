// The message handler table and the local message loop: dispatch by type,
// delivery at the pump in posting order, messages posted by a handler wait
// for the next pump, and what goes on the connection.

#include <gtest/gtest.h>

#include <vector>

#include "TavoEngine/net/tavoNetConnection.h"
#include "TavoEngine/net/tavoNetMessages.h"
#include "TavoEngine/net/tavoNetPump.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Registers handlers for message types, posts messages and runs the pump, then checks what reached
// the handlers and what went out on the connection. A posted message is queued first; netUpdate or
// netDeliverLocalMessages then hands it to the handler registered for its first byte, and record
// copies it into g_received, which the tests compare. The handler table, the queue and the
// connection are global, so the fixture clears them around each test.
std::vector<Bytes> g_received;

void record(const uint8_t* message, size_t length) {
    // The bytes are copied, so later comparisons do not depend on the buffer once the handler has
    // returned.
    g_received.emplace_back(message, message + length);
}

// Answers every message of type 7 by posting a type 8 message.
void answer(const uint8_t* message, size_t length) {
    record(message, length);
    const uint8_t reply[2] = {8, message[1]};
    netPostLocalMessage(reply, sizeof(reply));
}

class NetMessages : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        netMessagesResetForTest();
        netPumpResetForTest();
        setNetConnectionState(false, false);
        g_received.clear();
    }
};

TEST_F(NetMessages, PumpDeliversOwnMessagesInOrderToTheirTypesHandler) {
    netRegisterHandler(18, record);
    const Bytes a = {18, 1, 2};
    const Bytes b = {18, 3};
    const Bytes unhandled = {19, 0};
    ASSERT_TRUE(netSendMessage(a.data(), a.size()));
    ASSERT_TRUE(netSendMessage(unhandled.data(), unhandled.size()));
    ASSERT_TRUE(netSendMessage(b.data(), b.size()));
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(netUpdate(0, false));
    EXPECT_EQ(g_received, (std::vector<Bytes>{a, b}));
    EXPECT_EQ(netLocalMessagesPending(), 0);
    // The connection is closed here, so the messages went through the local loop alone.
    EXPECT_TRUE(netConnectionSentMessages().empty());

    netRegisterHandler(18, nullptr);
    // Registering nullptr removes the handler, so dispatch returns false and the count stays at 2.
    EXPECT_FALSE(netDispatchMessage(a.data(), a.size()));
    EXPECT_EQ(g_received.size(), 2u);
}

TEST_F(NetMessages, MessagesPostedDuringDeliveryWaitForTheNextPump) {
    netRegisterHandler(7, answer);
    netRegisterHandler(8, record);
    const Bytes m = {7, 42};
    netSendMessage(m.data(), m.size());
    EXPECT_EQ(netDeliverLocalMessages(), 1);
    EXPECT_EQ(g_received, (std::vector<Bytes>{m}));
    // The pending message is the type 8 reply that answer posted while the type 7 message was
    // being delivered. A pump that ran until the queue was empty would have returned 2 above.
    EXPECT_EQ(netLocalMessagesPending(), 1);
    EXPECT_EQ(netDeliverLocalMessages(), 1);
    EXPECT_EQ(g_received.back(), (Bytes{8, 42}));
}

TEST_F(NetMessages, ConnectionGetsTheMessageOnlyWhenOpen) {
    const Bytes m = {18, 0, 3, 1, 0, 0};
    netSendMessage(m.data(), m.size());
    EXPECT_TRUE(netConnectionSentMessages().empty());
    setNetConnectionState(true, false);
    netSendMessage(m.data(), m.size());
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0], m);
    // Both messages wait locally, including the one sent while closed: an open connection gets a
    // copy and does not replace local delivery.
    EXPECT_EQ(netLocalMessagesPending(), 2);
}

TEST_F(NetMessages, APacketOnTheLocalConnectionReachesItsHandlerOnce) {
    netRegisterHandler(23, record);
    netRegisterHandler(26, record);
    CNetConnection& local = netGetLocalConnection();
    EXPECT_EQ(local.connectionId, CNetConnection::kLocalConnectionId);
    EXPECT_FALSE(local.SendPacket());                      // nothing begun

    uint8_t* first = local.BeginPacket(3);
    ASSERT_NE(first, nullptr);
    first[0] = 23;
    first[1] = 'a';
    EXPECT_TRUE(local.SendPacket());
    EXPECT_FALSE(local.SendPacket());                      // sent once only
    uint8_t* dropped = local.BeginPacket(2);
    dropped[0] = 26;
    uint8_t* second = local.BeginPacket(2);                // replaces the unsent one
    second[0] = 26;
    second[1] = 9;
    EXPECT_TRUE(local.SendPacket());
    EXPECT_EQ(local.BeginPacket(0), nullptr);
    EXPECT_EQ(local.BeginPacket(kNetMessageMaxLength + 1), nullptr);
    EXPECT_FALSE(local.SendPacket());

    EXPECT_TRUE(g_received.empty());                       // not before the pump
    EXPECT_TRUE(netUpdate(0, false));
    // first[2] was not written, so the expected 0 relies on BeginPacket handing out zeroed bytes.
    // The packet begun before second is gone, which leaves one message of type 26.
    EXPECT_EQ(g_received, (std::vector<Bytes>{{23, 'a', 0}, {26, 9}}));
    EXPECT_TRUE(netUpdate(0, false));
    EXPECT_EQ(g_received.size(), 2u);
    EXPECT_TRUE(netConnectionSentMessages().empty());      // it never leaves the machine
}

TEST_F(NetMessages, EmptyAndOversizedMessagesAreNotSent) {
    setNetConnectionState(true, false);
    const Bytes big(kNetMessageMaxLength + 1, 18);
    EXPECT_FALSE(netSendMessage(nullptr, 3));
    EXPECT_FALSE(netSendMessage(big.data(), 0));
    EXPECT_FALSE(netSendMessage(big.data(), big.size()));
    // The limit is inclusive: exactly kNetMessageMaxLength bytes pass, and one more is refused.
    EXPECT_TRUE(netSendMessage(big.data(), kNetMessageMaxLength));
    EXPECT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netLocalMessagesPending(), 1);
    EXPECT_FALSE(netDispatchMessage(big.data(), 0));
}

}  // namespace
