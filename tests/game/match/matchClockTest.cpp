// The match clock: phase announcements, overtime, the end rules per mode
// and the match-end message.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/matchResults.h"
#include "game/match/gameApp.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/outpostFixtures.h"

namespace {

class CRecordingApp : public CGameApp {
public:
    void FireTrigger(const char* trigger) override { fired.emplace_back(trigger); }
    std::vector<std::string> fired;
};

class MatchClockTest : public testing::Test {
protected:
    void SetUp() override {
        match_test::resetMatchState();
        matchClockResetForTest();
        netMessagesResetForTest();
    }
    void TearDown() override {
        match_test::resetMatchState();
        matchClockResetForTest();
        netMessagesResetForTest();
    }
    // A running match of `mode` with players in slots 0..teams-1, each on
    // its own team with a standing fortress.
    void startMatch(int mode, int players) {
        GameMode = mode;
        inGame = true;
        inRealMatch = true;
        symSet("MatchOver", "0");   // as the load's reset leaves it
        for (int i = 0; i < players; ++i) {
            CPlayer* player = createPlayer();
            player->exists = true;
            player->team = i;
            player->credits = 0;   // the income is what the cases count
            player->allianceMask = 1u << i;
            fortresses.push_back(std::make_unique<CFortress>(i));
        }
    }
    CRecordingApp app;
    std::vector<std::unique_ptr<CFortress>> fortresses;
};

TEST_F(MatchClockTest, PhaseAnnouncementFiresFirstCrossedThresholdOnly) {
    struct Case { int mode; float preGame; float previous, now; const char* trigger; };
    const Case cases[] = {
        {kGameModeFreeForAll, 0.0f, 0.0f, 1.0f / 60, "GameStart"},
        {kGameModeFreeForAll, 5.0f, 0.0f, 1.0f / 60, "PreGameStart"},
        {kGameModeSurvival,   0.0f, 0.0f, 1.0f / 60, ""},
        {kGameModeFreeForAll, 0.0f, 299.99f, 300.0f, "Quarter1Complete"},
        {kGameModeFreeForAll, 0.0f, 300.0f, 300.5f, ""},
        {kGameModeFreeForAll, 0.0f, 569.99f, 570.0f, "HalftimeIn30s"},
        {kGameModeFreeForAll, 0.0f, 599.99f, 600.0f, "Halftime"},
        {kGameModeFreeForAll, 0.0f, 1169.99f, 1170.0f, "Overtime1In30s"},
        {kGameModeFreeForAll, 0.0f, 1199.99f, 1200.0f, "Overtime1"},
        {kGameModeFreeForAll, 0.0f, 1499.99f, 1500.0f, "SuddenDeath"},
        // A long step crossing 570 and 600: the table's order decides.
        {kGameModeFreeForAll, 0.0f, 560.0f, 610.0f, "Halftime"},
        {kGameModeChallengeWin, 0.0f, 299.0f, 301.0f, ""},
    };
    for (const Case& c : cases) {
        app.fired.clear();
        GameMode = c.mode;
        preGameSeconds = c.preGame;
        app.AnnounceMatchPhase(c.previous, c.now);
        const std::string fired = app.fired.empty() ? "" : app.fired[0];
        EXPECT_EQ(fired, c.trigger) << c.previous << " -> " << c.now;
        EXPECT_LE(app.fired.size(), 1u);
    }
}

TEST_F(MatchClockTest, ClockTextAndOvertimeRules) {
    struct Text { float seconds; const char* text; };
    for (const Text& t : {Text{0.0f, "00:00.00"}, Text{59.5f, "00:59.50"}, Text{61.25f, "01:01.25"},
                          Text{1500.0f, "25:00.00"}}) {
        char out[32];
        formatMatchClock(t.seconds, out, sizeof(out));
        EXPECT_STREQ(out, t.text) << t.seconds;
    }

    struct Due { float time; int mode; bool net; bool coop; bool due; };
    const Due dues[] = {
        {1500.0f, kGameModeFreeForAll, true, false, true},
        {1499.9f, kGameModeFreeForAll, true, false, false},
        {1600.0f, kGameModeFreeForAll, false, false, false},   // offline
        {1600.0f, kGameModeSurvival, true, false, false},
        {1600.0f, kGameModeFreeForAll, true, true, false},     // co-op
    };
    for (const Due& d : dues)
        EXPECT_EQ(overtimeDue(d.time, d.mode, d.net, d.coop), d.due) << d.time << " mode " << d.mode;

    EXPECT_FLOAT_EQ(overtimeDamageFor(1, 3), 56.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(0, 3), 84.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(3, 3), 0.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(0, 0), 0.0f);
}

TEST_F(MatchClockTest, OvertimeStartsInNetworkGameAndDamagesFortresses) {
    startMatch(kGameModeFreeForAll, 2);
    setNetConnectionState(true, false);
    CTestOutpost held(0), other1(1), other2(1);
    symSet("ot_dmg", "1");
    matchTime = 1500.0f;
    matchStateUpdate(0.5f);
    EXPECT_TRUE(matchClockState().inOvertime);
    EXPECT_EQ(symGetInt("_InOvertime"), 1);
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints);
    matchStateUpdate(0.5f);   // one full second of overtime
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints - 56.0f);
    EXPECT_FLOAT_EQ(fortresses[1]->hitPoints, kFortressHitPoints - 28.0f);

    symSet("ot_dmg", "0");
    matchStateUpdate(1.0f);
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints - 56.0f);
}

TEST_F(MatchClockTest, OvertimeDamageCountsOnlyScoringOutposts) {
    struct Site { int team; bool nocap; };
    struct Case {
        const char*       name;
        std::vector<Site> outposts;
        float             damage0;   // per second of overtime, team 0's fortress
        float             damage1;
    };
    const Case cases[] = {
        {"every outpost scores",              {{0, false}, {1, false}, {1, false}}, 56.0f, 28.0f},
        {"a nocap outpost counts for nobody", {{0, false}, {1, false}, {1, true}},  42.0f, 42.0f},
        {"holding only a nocap outpost",      {{0, true},  {1, false}},             84.0f, 0.0f},
        {"only nocap outposts: no damage",    {{0, true},  {1, true}},              0.0f,  0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fortresses.clear();
        startMatch(kGameModeFreeForAll, 2);
        setNetConnectionState(true, false);
        std::vector<std::unique_ptr<COutpost>> outposts;
        for (const Site& site : c.outposts) {
            outposts.push_back(std::make_unique<CTestOutpost>(site.team));
            outposts.back()->nocap = site.nocap;
        }
        symSet("ot_dmg", "1");
        matchTime = 1500.0f;
        matchStateUpdate(0.5f);
        ASSERT_TRUE(matchClockState().inOvertime);
        matchStateUpdate(0.5f);   // one full second of overtime
        EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints - c.damage0);
        EXPECT_FLOAT_EQ(fortresses[1]->hitPoints, kFortressHitPoints - c.damage1);
    }
}

TEST_F(MatchClockTest, EndRulesCountPlayersActiveInTheMatch) {
    // Slot 0 is local; `others` are the slots the row's state is given to.
    struct Case {
        const char*              name;
        int                      mode;
        std::vector<int>         others;
        bool                     fortressDown;
        bool                     dead;
        float                    hardcore;
        std::vector<std::string> triggers;   // empty: the match goes on
    };
    const Case cases[] = {
        {"all standing",                    kGameModeFreeForAll, {1}, false, false, 0.0f, {}},
        {"the other's fortress falls",      kGameModeFreeForAll, {1}, true,  false, 0.0f,
         {"GameWon", "GameWon_PVP"}},
        {"the other dead: it will respawn", kGameModeFreeForAll, {1}, false, true,  0.0f, {}},
        {"the other dead with hardcore",    kGameModeFreeForAll, {1}, false, true,  1.0f,
         {"GameWon", "GameWon_PVP"}},
        {"hardcore but alive",              kGameModeFreeForAll, {1}, false, false, 1.0f, {}},
        {"win challenge, dead hardcore",    kGameModeChallengeWin, {1}, false, true, 1.0f,
         {"GameWon", "GameWon_CWin"}},
        {"survival, all dead: respawning",  kGameModeSurvival, {0, 1}, false, true,  0.0f, {}},
        {"survival, all dead hardcore",     kGameModeSurvival, {0, 1}, false, true,  2.0f,
         {"GameLost", "GameLost_PVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app.fired.clear();
        fortresses.clear();
        startMatch(c.mode, 2);
        setNetConnectionState(true, false);
        for (int slot : c.others) {
            CPlayer* player = playerAt(slot);
            player->dead = c.dead;
            player->totalStats.hardcore = c.hardcore;
            if (c.fortressDown)
                fortresses[static_cast<size_t>(slot)]->hitPoints = 0.0f;
        }
        matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchOver, !c.triggers.empty());
        EXPECT_EQ(app.fired, c.triggers);
    }
}

TEST_F(MatchClockTest, OvertimeNeverStartsOffline) {
    startMatch(kGameModeFreeForAll, 2);
    matchTime = 2000.0f;
    matchStateUpdate(1.0f);
    EXPECT_FALSE(matchClockState().inOvertime);
    EXPECT_EQ(symGetInt("_CTime_"), 33);   // "33:20.00"
}

TEST_F(MatchClockTest, LastStandingDecision) {
    struct Case { uint32_t mask; int last; bool twoSides; int local; bool ended; bool won; int winner; };
    const Case cases[] = {
        {0b011, 1, false, 0, false, false, 1},   // two left: goes on
        {0b010, 1, false, 1, true, true, 1},
        {0b010, 1, false, 0, true, false, 1},
        {0, 0, false, 0, true, true, 0},          // nobody left: slot 0
        {0b0011, 1, true, 0, false, false, 1},    // both sides left
        {0b1010, 3, true, 1, true, true, 3},      // odd side left, odd local
        {0b1010, 3, true, 2, true, false, 3},
        {0b0101, 2, true, 0, true, true, 2},
        {0, 0, true, 1, true, true, 0},            // none left: odd side
    };
    for (const Case& c : cases) {
        const SLastStanding r = decideLastStanding(c.mask, c.last, c.twoSides, c.local);
        EXPECT_EQ(r.ended, c.ended) << c.mask << " local " << c.local;
        if (r.ended) {
            EXPECT_EQ(r.won, c.won) << c.mask << " local " << c.local;
            EXPECT_EQ(r.winner, c.winner) << c.mask;
        }
    }
}

TEST_F(MatchClockTest, MatchEndMessageBytes) {
    uint8_t bytes[kMatchEndMessageLength];
    encodeMatchEndMessage(0x12345678u, 3, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
              (std::vector<uint8_t>{22, 0x78, 0x56, 0x34, 0x12, 3}));
    encodeMatchEndMessage(7, -1, bytes);
    EXPECT_EQ(bytes[5], 0xFF);

    EXPECT_FALSE(sendMatchEndMessage(7, 0));   // no connection
    setNetConnectionState(true, true);
    EXPECT_FALSE(sendMatchEndMessage(7, 0));   // a spectator's connection
    EXPECT_TRUE(netConnectionSentMessages().empty());

    setNetConnectionState(true, false);
    EXPECT_TRUE(sendMatchEndMessage(7, 1));
    EXPECT_EQ(netConnectionSentMessages(), (std::vector<std::vector<uint8_t>>{{22, 7, 0, 0, 0, 1}}));
    EXPECT_EQ(netLocalMessagesPending(), 0) << "the game server's alone: no copy on the local loop";
}

TEST_F(MatchClockTest, FreeForAllWinSendsResultOnce) {
    startMatch(kGameModeFreeForAll, 2);
    setNetConnectionState(true, false);
    stepCounter = 1000;
    matchStateUpdate(1.0f / 60);
    EXPECT_FALSE(matchOver);

    fortresses[1]->hitPoints = 0.0f;
    matchStateUpdate(1.0f / 60);
    ASSERT_TRUE(matchOver);
    EXPECT_EQ(app.fired, (std::vector<std::string>{"GameWon", "GameWon_PVP"}));
    EXPECT_EQ(matchClockState().winnerSlot, 0);
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0],
              (std::vector<uint8_t>{22, 0xE8, 0x03, 0, 0, 0}));

    matchStateUpdate(1.0f / 60);   // over: nothing more
    EXPECT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(app.fired.size(), 2u);
}

TEST_F(MatchClockTest, EndRulesPerMode) {
    struct Case {
        const char* name;
        int mode;
        void (*arrange)(std::vector<std::unique_ptr<CFortress>>&);
        std::vector<std::string> triggers;
        int winnerTeam;
    };
    const Case cases[] = {
        {"ffa loss", kGameModeFreeForAll,
         [](std::vector<std::unique_ptr<CFortress>>& f) { f[0]->hitPoints = 0.0f; },
         {"GameLost", "GameLost_PVP"}, 1},
        {"win challenge loss", kGameModeChallengeWin,
         [](std::vector<std::unique_ptr<CFortress>>& f) { f[0]->hitPoints = 0.0f; },
         {"GameLost", "GameLost_CWin"}, -1},
        {"move lost with respawn", kGameModeChallengeMove,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             challengeInfo.respawnAllowed = true;
             playerAt(0)->dead = true;
         },
         {"GameLost", "GameLost_CMov"}, -1},
        {"build won", kGameModeChallengeBuild,
         [](std::vector<std::unique_ptr<CFortress>>&) { symSet("MatchOver", "1"); },
         {"GameWon", "GameWon_CBld"}, 0},
        {"destroy won", kGameModeChallengeDestroy,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             symSet("S_DCount", "5");
             symSet("S_DLimit", "5");
         },
         {"GameWon", "GameWon_CDes"}, 0},
        {"destroy lose time", kGameModeChallengeDestroy,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             symSet("S_DLimit", "5");
             challengeInfo.loseTime = 10.0f;
             matchTime = 10.0f;
         },
         {"GameLost", "GameLost_CDes"}, -1},
        {"survival won", kGameModeSurvival,
         [](std::vector<std::unique_ptr<CFortress>>&) { matchClockState().survivalWon = true; },
         {"GameWon", "GameWon_PVE"}, 0},
        {"survival lost", kGameModeSurvival,
         [](std::vector<std::unique_ptr<CFortress>>& f) {
             f[0]->hitPoints = 0.0f;
             f[1]->hitPoints = 0.0f;
         },
         {"GameLost", "GameLost_PVE"}, -1},
        {"tutorial", kGameModeTutorial,
         [](std::vector<std::unique_ptr<CFortress>>&) { symSet("TRComplete", "1"); },
         {"TutorialCompleted"}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        app.fired.clear();
        fortresses.clear();
        startMatch(c.mode, 2);
        setNetConnectionState(true, false);
        c.arrange(fortresses);
        matchStateUpdate(1.0f / 60);
        EXPECT_TRUE(matchOver) << c.name;
        EXPECT_EQ(app.fired, c.triggers) << c.name;
        ASSERT_EQ(netConnectionSentMessages().size(), 1u) << c.name;
        EXPECT_EQ(netConnectionSentMessages()[0][5], static_cast<uint8_t>(c.winnerTeam)) << c.name;
    }
}

TEST_F(MatchClockTest, NotInRealMatchOnlyClearsMatchOver) {
    startMatch(kGameModeFreeForAll, 2);
    inRealMatch = false;
    matchOver = true;
    fortresses[1]->hitPoints = 0.0f;
    matchStateUpdate(1.0f / 60);
    EXPECT_FALSE(matchOver);
    EXPECT_TRUE(app.fired.empty());
}

// The state is in the sync checksum: a new match must not inherit the
// previous match's winner or overtime, or a client that played another
// match before parts from the others at the first tick.
TEST_F(MatchClockTest, ActivationStartsFromTheDefaultsWhateverCameBefore) {
    uint32_t freshState = kNameHashStart;
    bool     freshParity = true;
    matchClockAddToSyncHash(freshState, freshParity);

    SMatchClockState& clock = matchClockState();
    clock.inOvertime          = true;
    clock.overtimeAccumulator = 0.25f;
    clock.winnerSlot          = 1;
    clock.winnerTeam          = 1;
    clock.survivalWon         = true;
    matchClockActivate();

    uint32_t state  = kNameHashStart;
    bool     parity = true;
    matchClockAddToSyncHash(state, parity);
    EXPECT_EQ(state, freshState);
    EXPECT_EQ(clock.winnerSlot, 0);
    EXPECT_EQ(clock.winnerTeam, 0);
    EXPECT_EQ(clock.overtimeAccumulator, 0.0f);
}

TEST_F(MatchClockTest, CountdownEndsWithGameStartAndClockText) {
    startMatch(kGameModeSurvival, 1);
    matchClockState().survivalWon = false;
    preGameSeconds = 1.0f;
    matchTime = 0.5f;
    matchStateUpdate(0.4f);
    EXPECT_EQ(symGetInt("_PreGameTimer"), 1);
    EXPECT_TRUE(isPreGameTimerRunning());
    EXPECT_TRUE(app.fired.empty());
    matchStateUpdate(0.7f);
    EXPECT_FALSE(isPreGameTimerRunning());
    EXPECT_EQ(app.fired, std::vector<std::string>{"GameStart"});
    EXPECT_EQ(script_test::sym("ArmySale3"), "0");
    EXPECT_EQ(script_test::sym("_CTime_"), "00:00.50");
}

TEST_F(MatchClockTest, CreditsIncomeOncePerSecondToPlayingSlots) {
    startMatch(kGameModeFreeForAll, 2);
    creditsIncomeMod = 7;
    for (uint32_t tick = 0; tick < 120; ++tick) {
        stepCounter = tick;
        matchStateUpdate(1.0f / 60);
    }
    EXPECT_EQ(playerAt(0)->credits, 14);
    EXPECT_EQ(playerAt(1)->credits, 14);
}

TEST_F(MatchClockTest, SpectatorIsToldTheMatchIsComplete) {
    startMatch(kGameModeFreeForAll, 2);
    setNetConnectionState(true, true);
    fortresses[0]->hitPoints = 0.0f;
    matchStateUpdate(1.0f / 60);
    ASSERT_TRUE(matchOver);
    bool queued = false;
    for (const script_test::Pending& p : script_test::pendingLines())
        queued = queued || p.text == "menuCmd OnSpectatorGameComplete";
    EXPECT_TRUE(queued);
    EXPECT_TRUE(netConnectionSentMessages().empty()) << "a spectator sends no result";
}

// The local player's results step runs once, in the tick that decides the
// end, whatever the ticks after it do; a replay or spectator view only
// marks the end-game screen ready.
TEST_F(MatchClockTest, TheResultsStepRunsOncePerMatch) {
    struct Case { const char* name; bool spectator; bool view; };
    const Case cases[] = {{"a player", false, false}, {"a spectator", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app.fired.clear();
        fortresses.clear();
        startMatch(kGameModeFreeForAll, 2);
        setNetConnectionState(true, c.spectator);
        matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchResultsLog().matchEnds, 0);
        fortresses[1]->hitPoints = 0.0f;
        for (int tick = 0; tick < 5; ++tick)
            matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchResultsLog().matchEnds, 1);
        EXPECT_TRUE(matchResultsLog().lastWon);
        EXPECT_EQ(matchResultsLog().lastWasView, c.view);
        bool finishQueued = false;
        for (const script_test::Pending& p : script_test::pendingLines())
            finishQueued = finishQueued || p.text == "sym set _EgFinishOk_ 1";
        EXPECT_EQ(finishQueued, c.view);
    }
}

}  // namespace
