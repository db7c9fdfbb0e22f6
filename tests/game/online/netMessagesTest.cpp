// The message handler table and the local packet loop: dispatch by type,
// delivery at the pump in posting order, a packet a handler posts comes
// back within the same pump, and what goes on the connection.

#include <gtest/gtest.h>

#include <vector>

#include "game/online/netClient.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> g_received;

void record(CNetConnection&, const NetMessage& event) {
    g_received.emplace_back(event.data, event.data + event.length);
}

// Answers every packet of type 30 by posting a type 31 packet.
void answer(CNetConnection& connection, const NetMessage& event) {
    record(connection, event);
    const uint8_t reply[2] = {31, event.data[1]};
    netClient().PostLocal(reply, sizeof(reply));
}

class NetMessages : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        netClient().ResetForTest();
        netMessagesResetForTest();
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
    EXPECT_TRUE(netConnectionSentMessages().empty());

    netRegisterHandler(18, nullptr);
    EXPECT_FALSE(netDispatchMessage(a.data(), a.size()));
    netRegisterHandler(3, record);
    EXPECT_FALSE(netDispatchMessage(Bytes{3, 1}.data(), 2)) << "types below 8 are the connection layer's events";
    EXPECT_EQ(g_received.size(), 2u);
}

// The pump polls until a pass finds nothing: a packet a handler posts is
// the next event and arrives in the same pump, behind the one answered.
TEST_F(NetMessages, APacketPostedByAHandlerArrivesInTheSamePump) {
    netRegisterHandler(30, answer);
    netRegisterHandler(31, record);
    const Bytes m = {30, 42};
    netSendMessage(m.data(), m.size());
    EXPECT_TRUE(netUpdate(0, false));
    EXPECT_EQ(g_received, (std::vector<Bytes>{m, Bytes{31, 42}}));
    EXPECT_EQ(netLocalMessagesPending(), 0);
}

TEST_F(NetMessages, ConnectionGetsTheMessageOnlyWhenOpen) {
    const Bytes m = {18, 0, 3, 1, 0, 0};
    netSendMessage(m.data(), m.size());
    EXPECT_TRUE(netConnectionSentMessages().empty());
    setNetConnectionState(true, false);
    netSendMessage(m.data(), m.size());
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0], m);
    EXPECT_EQ(netLocalMessagesPending(), 2);
}

TEST_F(NetMessages, APacketOnTheLocalConnectionReachesItsHandlerOnce) {
    netRegisterHandler(23, record);
    netRegisterHandler(26, record);
    CNetConnection& local = netGetLocalConnection();
    EXPECT_EQ(local.connectionId, kNetLocalId);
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
    EXPECT_TRUE(netSendMessage(big.data(), kNetMessageMaxLength));
    EXPECT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netLocalMessagesPending(), 1);
    EXPECT_FALSE(netDispatchMessage(big.data(), 0));
}

}  // namespace
