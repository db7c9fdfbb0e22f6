// A match's end against the mock backend, over a real loopback TLS
// connection: the report goes out with its members in the backend's order
// and the quests completed in the match, the answer's rewards reach the
// results screen's snapshot and its experience the account, and the
// screen's bars are queued from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/matchResults.h"
#include "game/frontend/quests.h"
#include "game/match/gameValidation.h"
#include "game/match/matchState.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/wallet.h"
#include "game/online/walletCommand.h"
#include "game/player/player.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockMatchEnd.h"

namespace {

constexpr const char* kToken = "tok-results";

size_t queued(const std::string& prefix) {
    size_t n = 0;
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive() && std::string(c->text, c->length).compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

class MatchEndMock : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        matchEnd_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
    }
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        Reset();
    }
    static void Reset() {
        consoleCancelAll();
        consoleRunPending(0.0f);
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        storeStateResetForTest();
        walletCommandResetForTest();
        questsResetForTest();
        matchResultsResetForTest();
        setLocalPlayerLevel(-1);
        setNetLocalPlayerIndex(0);
        matchTime = 0.0f;
    }
    // The local human in slot 0 and a computer player in slot 1.
    static void AddPlayers() {
        for (int i = 0; i < 2; ++i) {
            CPlayer* player = createPlayer();
            player->index = i;
            player->team  = i;
            player->allianceMask = 1u << i;
            player->SetExists(true);
            player->record.Start(i, 1, nullptr, 0.0f);
        }
    }

    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockMatchEnd                           matchEnd_;
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

TEST_F(MatchEndMock, TheReportGoesOutAndTheAnswerFillsTheResultsScreen) {
    const std::string quests = "{\"WinOne\":{\"KudosReward\":100,\"Cond\":[\"MatchWon>=1\"]},"
                               "\"WinMany\":{\"KudosReward\":900,\"Cond\":[\"MatchWon>=50\"]}}";
    setLocalPlayerLevel(1);   // a quest is open from level 0 up
    questsInitFromText(quests.data(), quests.size());
    AddPlayers();
    matchTime = 321.4f;
    playerAt(0)->OnMatchEnd(true);

    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return !matchEnd_.Reports().empty(); }));
    const SMockMatchReport report = matchEnd_.Reports().at(0);
    EXPECT_EQ(report.gameSeconds, 321);
    EXPECT_TRUE(report.won);
    EXPECT_EQ(report.map, currentMapName());
    // The members in the backend's order.
    const char* const members[] = {"GameSeconds", "PilotBonusXP", "PilotBonusKudos", "WasWin", "WasMM",
                                   "AgainstHumans", "Mode", "Map", "MapProgress", "MapProgressMax", "Stats",
                                   "OStats0", "OStats1", "OStats2", "OStats3", "OStats4", "OStats5", "Quests",
                                   "KudoBoosts", "XPBoosts", "Quitters", "ItemUsed", "VarUsed", "EUsed"};
    size_t at = 0;
    for (const char* member : members) {
        const size_t found = report.body.find("\"" + std::string(member) + "\":", at);
        ASSERT_NE(found, std::string::npos) << member << " in order in " << report.body;
        at = found;
    }
    EXPECT_EQ(report.quests, std::vector<std::string>{"WinOne"});

    // The answer: the rewards wait for the results screen, the experience
    // is the account's.
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return matchResultsLog().rewardsReady; }));
    EXPECT_EQ(matchResultsLog().lastRewards.kudos[0], 170);   // 120 and 50 for the quest
    EXPECT_EQ(matchResultsLog().lastRewards.kudos[3], 80);    // the win
    EXPECT_EQ(matchResultsLog().lastRewards.xp[0], 240);
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return storeState().experience == 300; }));

    consoleExecute("varn pushFetchedGameResults");
    EXPECT_EQ(symGetInt("MR_KudosBase"), 170);
    EXPECT_EQ(symGetInt("MR_KudosFWOD"), 80);
    EXPECT_EQ(queued("sym set MR_KudosTotal "), 291u);   // 250 kudos: 291 of the bar's 700 units
    EXPECT_EQ(queued("sym set MR_ExpTotal "), 350u);     // 300 experience
    EXPECT_EQ(queued("|varn pushFetchedGameResults"), 0u);
}

}  // namespace
