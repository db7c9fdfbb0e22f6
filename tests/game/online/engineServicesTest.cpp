// What the game installs into the engine reaches the game's services: the
// engine's calls land where the game's own code would have called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/core/tavoStressReport.h"
#include "TavoEngine/core/tavoStressTest.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "game/frontend/lobbyCommands.h"
#include "game/online/backendStats.h"
#include "game/online/matching.h"
#include "game/online/backendConnection.h"
#include "game/online/browserLogin.h"
#include "game/online/onlineServices.h"
#include "game/online/selfPatcher.h"
#include "game/player/playerNet.h"
#include "game/units/unitLists.h"

namespace {

class EngineServices : public testing::Test {
protected:
    void SetUp() override {
        onlineServicesResetForTest();
        patchResetForTest();
        browserLoginResetForTest();
        backendResetForTest();
    }
    void TearDown() override {
        setLobbyCommandsAllowed(false);
        setInMatchmakingGroup(false);
        onlineServicesResetForTest();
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
    EXPECT_EQ(browserLoginLog().serverStartCalls, 1);
    EXPECT_FALSE(oauthServerRunning()) << "offline play runs no web server";
    EXPECT_EQ(patchLog().versionQueries, 0) << "no version service and no patch key: no query";
    EXPECT_TRUE(unitListsCreated());
    EXPECT_TRUE(playerNetHandlersRegistered());
}

TEST_F(EngineServices, LobbyStateAsksTheLobbyAndMatchMaking) {
    const struct {
        bool lobbyCommands;
        bool inGroup;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        setLobbyCommandsAllowed(c.lobbyCommands);
        setInMatchmakingGroup(c.inGroup);
        EXPECT_EQ(lobbyState().TakesLobbyCommands(), c.lobbyCommands);
        EXPECT_EQ(lobbyState().InMatchmakingGroup(), c.inGroup);
    }
}

}  // namespace
