// The lobby's bad-connection rule on a real game-server connection: the
// lockstep relay, served on a thread of the test, tells the client its ping
// with "varn p" lines, and the lobby frame reads the result from "Ping0".

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/netClient.h"
#include "game/online/netConnection.h"
#include "tests/support/peerHarness.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

constexpr uint32_t kLow  = 0x0B0C0D0Eu;
constexpr uint32_t kHigh = 0x01020304u;
constexpr uint64_t kTicket = static_cast<uint64_t>(kHigh) << 32 | kLow;
constexpr const char* kLeaveLine = "menuCmd net_clientLeaveDueToBadConnection";

class LobbyRelayPing : public testing::Test {
protected:
    void SetUp() override {
        netClient().ResetForTest();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
        consoleCancelAll();
        symTableReset();
        lobbyFrameResetForTest();
    }
    void TearDown() override {
        netClient().ResetForTest();
        netSocketShutdown();
        consoleCancelAll();
        consoleRunPending(0.0f);
        symTableReset();
        lobbyFrameResetForTest();
    }

    // The connection's events, then the lines they queued.
    static void Pump() {
        while (NetMessage* event = netSocketPoll()) {
            netClient().HandleEvent(*event);
            netSocketFree(event);
        }
        consoleRunPending(0.0f);
    }
    static bool PumpUntilPing(const char* value) {
        for (int i = 0; i < 3000; ++i) {
            Pump();
            const char* ping = symGetPtr("Ping0");
            if (ping != nullptr && std::string(ping) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lobby frames of 1/60 s with the connection pumped in between; the
    // leave lines they queued.
    static int LobbyFrames(int frames) {
        int leaves = 0;
        for (int i = 0; i < frames; ++i) {
            Pump();
            lobbyFrameUpdate(1.0f / 60.0f);
            for (const CPendingCmd* c : consolePendingQueue())
                if (c->IsLive() && std::string(c->text, c->length) == kLeaveLine) ++leaves;
            consoleCancelAll();
        }
        return leaves;
    }
};

TEST_F(LobbyRelayPing, PingLinesFromTheRelayDriveTheBadConnectionRule) {
    SRelayScript script;
    script.tickets.push_back({kTicket, 0, "Ann", false, -1});
    script.autoStart = false;   // the lobby, no match
    script.pingMs = 0;          // nothing measured: the relay's lines say "N/A"
    CLockstepRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(script, SLockstepRelayOptions(), &error)) << error;
    peer_harness::CPeerThread<CLockstepRelay> thread(relay);
    thread.Start();
    netClient().Connect("127.0.0.1", relay.Ports().at(0), kLow, kHigh, false);
    ASSERT_TRUE(PumpUntilPing("N/A")) << "the lobby lines of the join";
    ASSERT_TRUE(netIsConnected());
    ASSERT_EQ(netLocalPlayerIndex(), 0);
    symSet("PrivateRoom", "0");

    EXPECT_EQ(LobbyFrames(60), 0);
    EXPECT_FALSE(isConnectionSlow()) << "no ping measured counts as good";

    relay.SendServerLine(0, "varn p 0 281 -1");
    ASSERT_TRUE(PumpUntilPing("281"));
    EXPECT_EQ(LobbyFrames(16 * 60), 1) << "15 s of a bad ping: one leave line";
    EXPECT_TRUE(isConnectionSlow());
    EXPECT_LT(lobbyFrameState().badConnectionTime, 1.5f) << "the count started again";

    relay.SendServerLine(0, "varn p 0 280 -1");
    ASSERT_TRUE(PumpUntilPing("280"));
    const float bad = lobbyFrameState().badConnectionTime;
    EXPECT_EQ(LobbyFrames(3 * 60), 0);
    EXPECT_LT(lobbyFrameState().badConnectionTime, bad) << "280 ms is good";
    EXPECT_FALSE(isConnectionSlow());

    netClient().Disconnect(0);
    thread.Stop();
}

}  // namespace
