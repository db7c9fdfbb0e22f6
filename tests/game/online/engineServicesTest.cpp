// What the game installs into the engine reaches the game's services: the
// engine's calls land where the game's own code would have called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/core/tavoStressReport.h"
#include "TavoEngine/core/tavoStressTest.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/backendStats.h"
#include "game/online/matching.h"
#include "tests/support/matchingStates.h"
#include "game/online/backendConnection.h"
#include "game/online/browserLogin.h"
#include "game/online/selfPatcher.h"
#include "game/player/playerNet.h"
#include "game/units/unitLists.h"

namespace {

// The services record what reaches them in global logs and flags, so each test starts from reset
// logs and most cases can assert absolute counts instead of differences.
class EngineServices : public testing::Test {
protected:
    void SetUp() override {
        patchResetForTest();
        browserLoginResetForTest();
        backendResetForTest();
    }
    void TearDown() override {
        // The lobby test leaves a menu entered and the group flag set after its last case; without
        // these two resets a later test would inherit both.
        lobbyFrameResetForTest();
        matching_states::inGroup(false);
        patchResetForTest();
        backendResetForTest();
    }
};

TEST_F(EngineServices, SessionStatisticsGoToTheBackendStatistics) {
    sessionStatsSink().Put("map:play:4e1ff11d:start");
    ASSERT_EQ(backendDiscardLog().requests.size(), 1u) << "offline: discarded, never sent";
    EXPECT_EQ(backendDiscardLog().requests[0].endpoint, "stats");
    EXPECT_EQ(backendDiscardLog().requests[0].body, "map:play:4e1ff11d:start");
}

TEST_F(EngineServices, StressReportIsTheHardwareFailureRequest) {
    // Compared against a count taken beforehand, so the check is that one Send makes exactly one
    // request, whatever the log held before.
    const int before = static_cast<int>(backendDiscardLog().requests.size());
    stressReportSink().Send("tavoStress pass 1 failed");
    EXPECT_EQ(static_cast<int>(backendDiscardLog().requests.size()), before + 1);
    EXPECT_EQ(backendLastDiscardedForTest(), kHwFailureEndpoint);
}

TEST_F(EngineServices, StartupStepsReachTheirServices) {
    IStartupServices& startup = startupServices();
    startup.StartLoginServer();
    startup.PrepareGameTables();
    startup.RegisterMessageHandlers();
    startup.RequestVersion();
    // The log counts the call itself, not a running server: the step is seen to arrive although
    // the next check finds no server up.
    EXPECT_EQ(browserLoginLog().serverStartCalls, 1);
    EXPECT_FALSE(oauthServerRunning()) << "offline play runs no web server";
    EXPECT_EQ(patchLog().versionQueries, 0) << "no version service and no patch key: no query";
    EXPECT_TRUE(unitListsCreated());
    EXPECT_TRUE(playerNetHandlersRegistered());
}

// The version step: there is no version service, so with a backend the
// check ends at once and the log-in screen comes up until the log-in is
// authorized; offline the log-in watcher starts the data load instead.
TEST_F(EngineServices, VersionStepShowsTheLogInOnlyWithABackend) {
    const struct {
        const char* name;
        int         state;
        int         loginScreens;
    } cases[] = {
        {"offline", kBackendOffline, 0},
        {"signed out", kBackendSignedOut, 1},
        {"a stored ticket, not yet accepted", kBackendTicketLoaded, 1},
    };
    // The patch log is reset for each case, so loginScreens is that case's own count, 0 or 1, and
    // not a running total.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        patchResetForTest();
        backendSetStateForTest(c.state);
        startupServices().RequestVersion();
        EXPECT_EQ(patchLog().versionQueries, 0);
        EXPECT_EQ(patchLog().loginScreens, c.loginScreens);
        // Zero in the offline case too: the version request itself loads no data, since that start
        // belongs to the log-in watcher.
        EXPECT_EQ(patchLog().dataLoads, 0);
    }
    // The fixture's resets do not cancel console lines directly, so anything still pending after
    // the cases is dropped here.
    consoleCancelAll();
}

TEST_F(EngineServices, LobbyStateAsksTheLobbyAndMatchMaking) {
    const struct {
        bool lobbyCommands;
        bool inGroup;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // All four combinations run, which shows that the two answers are independent: neither the
    // entered menu nor the group flag changes the other's result.
    for (const auto& c : cases) {
        lobbyFrameResetForTest();
        menuEntered(c.lobbyCommands ? "MF_NetGameSessionMaster" : "LobbyMatch");
        matching_states::inGroup(c.inGroup);
        EXPECT_EQ(lobbyState().TakesLobbyCommands(), c.lobbyCommands);
        EXPECT_EQ(lobbyState().InMatchmakingGroup(), c.inGroup);
    }
}

}  // namespace
