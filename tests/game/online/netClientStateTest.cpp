// What the rest of the program reads of the game-server client: the
// connection's ping and the local player count.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/online/matching.h"
#include "tests/support/matchingStates.h"
#include "game/online/netClient.h"

namespace {

// Drives the one shared client through its free functions in a fixed order of connection changes,
// sets and reads; the reset on both sides of each test keeps a connection, ping or count from
// leaking into the next.
class NetClientState : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        netClient().ResetForTest();
        matching_states::connecting(false);
    }
};

TEST_F(NetClientState, ThePingIsZeroWithoutAConnection) {
    EXPECT_EQ(netPingMs(), 0.0f);
    setNetPingMs(120.0f);
    EXPECT_EQ(netPingMs(), 0.0f) << "no connection to measure";

    setNetConnectionState(true, false);
    setNetPingMs(85.5f);
    EXPECT_EQ(netPingMs(), 85.5f);
    // Zero while disconnected could mean the 85.5 is only hidden; reconnecting without setting a
    // ping shows it is really gone.
    setNetConnectionState(false, false);
    EXPECT_EQ(netPingMs(), 0.0f);
    setNetConnectionState(true, false);
    EXPECT_EQ(netPingMs(), 0.0f) << "a new connection does not inherit the old ping";
}

TEST_F(NetClientState, OnlyASpectatorsLocalPlayerCountChanges) {
    EXPECT_EQ(netLocalPlayerCount(), 1);
    netSetLocalPlayerCount(3);
    EXPECT_EQ(netLocalPlayerCount(), 1) << "offline";
    setNetConnectionState(true, false);
    netSetLocalPlayerCount(3);
    EXPECT_EQ(netLocalPlayerCount(), 1) << "as a player";
    // The second flag makes this a spectator's connection, the one case here where the 3 is taken.
    setNetConnectionState(true, true);
    netSetLocalPlayerCount(3);
    EXPECT_EQ(netLocalPlayerCount(), 3);
}

}  // namespace
