// What the rest of the program reads of the game-server client: the tuning
// record's defaults, the connection's ping and the local player count.

#include <gtest/gtest.h>

#include <cstdint>

#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/net/tavoNetConnection.h"
#include "TavoEngine/net/tavoNetPump.h"

namespace {

// Puts the client's connection state, ping and player count through their setters, then reads back
// what callers would see. The state under test is global and outlives a test, so the fixture
// returns it to a disconnected client with one local player before and after each one. The tests
// use the first flag of setNetConnectionState for a connection and the second for a spectator, and
// the ping and player count depend on those flags.
class NetClientState : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        netPumpResetForTest();
        // The player count takes a new value only while connected as a spectator, so the reset
        // opens such a connection first, sets the count to 1 and closes last. Setting it after the
        // close would leave a 3 from an earlier test in place.
        setNetConnectionState(true, true);
        netSetLocalPlayerCount(1);
        setNetConnectionState(false, false);
        setMatchmakingConnecting(false);
    }
};

// The values the HUD and the frame pacing use until game data sets others.
TEST_F(NetClientState, TheTuningRecordStartsWithItsDefaults) {
    const CServerTuning& t = serverTuning();
    EXPECT_EQ(t.badConnectionStart, 5.0f) << "bad-connection window start";
    EXPECT_EQ(t.badConnectionEnd, 900.0f) << "bad-connection window end";
    struct Case {
        const char* what;
        int64_t     value;
        int64_t     expected;
    };
    const Case cases[] = {
        {"red ping", t.pingRed, 1500},
        {"orange ping", t.pingOrange, 250},
        {"yellow ping", t.pingYellow, 180},
        {"counter threshold 1", t.counterThreshold1, 280},
        {"counter threshold 2", t.counterThreshold2, 450},
        {"counter threshold 3", t.counterThreshold3, 850},
        {"counter threshold 4", t.counterThreshold4, 1200},
        {"counter limit", t.counterLimit, 6},
        {"counter decay", t.counterDecay, 2},
        {"vote-kick in match-made games", t.voteKickMatchmade, 1},
        {"vote-kick in other games", t.voteKickOther, 1},
        {"frame budget divisor", t.frameBudgetDivisor, 30},
        {"score decrement", t.scoreDecrement, 4},
        {"score step limit", t.scoreStepLimit, 12},
        {"slow limit", t.slowLimit, 120},
        {"lag threshold 1", t.e1, 15},
        {"pacing divisor 1", t.n1, 10},
        {"lag threshold 2", t.e2, 9},
        {"pacing divisor 2", t.n2, 20},
        {"lead threshold 3", t.e3, -10},
        {"pacing divisor 3", t.n3, 10},
        {"lead threshold 4", t.e4, -5},
        {"pacing divisor 4", t.n4, 20},
    };
    // The rows hold int64_t, so one loop can check the integer fields whatever their width, and a
    // mismatch prints the row's name.
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST_F(NetClientState, ThePingIsZeroWithoutAConnection) {
    EXPECT_EQ(netPingMs(), 0.0f);
    setNetPingMs(120.0f);
    EXPECT_EQ(netPingMs(), 0.0f) << "no connection to measure";

    setNetConnectionState(true, false);
    setNetPingMs(85.5f);
    EXPECT_EQ(netPingMs(), 85.5f);
    setNetConnectionState(false, false);
    EXPECT_EQ(netPingMs(), 0.0f);
    // Reopening tells a cleared ping from a hidden one: had the close merely masked 85.5, it would
    // show again here.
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
    setNetConnectionState(true, true);
    netSetLocalPlayerCount(3);
    EXPECT_EQ(netLocalPlayerCount(), 3);
}

}  // namespace
