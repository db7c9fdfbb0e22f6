// The match clock: phase announcements, overtime, the end rules per mode
// and the match-end message.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "game/online/netConnection.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/matchHud.h"
#include "game/frontend/matchResults.h"
#include "game/match/gameApp.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/peerHarness.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

// Records the triggers fired and the winning team each of them could read
// (the end-of-match screen a trigger loads takes its texts in then).
class CRecordingApp : public CGameApp {
public:
    // Records the trigger and does not call the base class, so nothing is carried out for it. The
    // symbol has to be read here, at the moment of firing: a value set only afterwards would look
    // right at the end of the tick, but too late for the screen that needs it.
    void FireTrigger(const char* trigger) override {
        fired.emplace_back(trigger);
        const char* team = symGetPtr("_WinnerTeam");
        // A missing symbol is stored as "", which keeps both lists the same length: entry i of one
        // belongs to entry i of the other.
        winnerTeamSeen.emplace_back(team != nullptr ? team : "");
    }
    std::vector<std::string> fired;
    std::vector<std::string> winnerTeamSeen;
};

// This client joined to the lockstep relay (tools/lockstepRelay), which
// serves on a thread of the test: the game-server connection of a network
// match. The relay's join answer sets the local slot; the match starts
// once the ticket has joined.
class CJoinedRelay {
public:
    // Returns only when the relay's match has started or the wait has run out, so a test can go on
    // straight away as the joined client. The steps build on each other: clean client, sockets,
    // relay, its thread, then the connection.
    CJoinedRelay(int slot, bool spectator) : slot_(slot) {
        netClient().ResetForTest();
        EXPECT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
        SRelayScript script;
        // The relay admits only tickets from its script; this one ties the ticket to the slot that
        // the join answer will give.
        script.tickets.push_back({kRelayTicket, slot, "Ann", spectator, -1});
        script.pingMs = 0;
        std::string error;
        EXPECT_TRUE(relay_.Start(script, SLockstepRelayOptions(), &error)) << error;
        // The relay has to be served before the client connects, because the wait below pumps only
        // the client's side.
        thread_.Start();
        // The 64-bit ticket travels as two 32-bit halves, the low one first: 0x01020304, then
        // 0x0A0B0C0D.
        netClient().Connect("127.0.0.1", relay_.Ports().at(0), static_cast<uint32_t>(kRelayTicket),
                            static_cast<uint32_t>(kRelayTicket >> 32), spectator);
        // Both conditions are needed: the match counter is the relay's view, while the local slot
        // changes only once this client has handled the answer.
        PumpUntil([this] { return relay_.Match() >= 1 && netLocalPlayerIndex() == slot_; });
        // The wait gives up silently, so these two checks are what reports a join that never
        // happened.
        EXPECT_NE(netGetConnection(), nullptr);
        EXPECT_EQ(relay_.Match(), 1) << "joined and started";
    }
    // Takes things down in the reverse order: the client leaves while the relay is still served,
    // then the thread stops, and the socket layer goes last because the steps before it still use
    // it.
    ~CJoinedRelay() {
        netClient().Disconnect(0);
        thread_.Stop();
        netClient().ResetForTest();
        netSocketShutdown();
    }
    // The object owns a running thread and the process-wide socket layer; a copy would shut both
    // down a second time.
    CJoinedRelay(const CJoinedRelay&) = delete;
    CJoinedRelay& operator=(const CJoinedRelay&) = delete;

    // What the relay has of the match (message 22 of each slot), once
    // `results` of them have come or the wait is over.
    SRelayMatchReport Sent(size_t results) {
        // Pushes out what is queued on the connection, so that the wait is spent on delivery only.
        if (CNetConnection* connection = netGetConnection())
            connection->Flush();
        // With `results` 0 this ends at once, and the extra rounds below do the waiting.
        PumpUntil([&] { return Current().results.size() >= results; });
        // A little longer: what should not come has had its chance too.
        for (int i = 0; i < 20; ++i) {
            PumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Current();
    }
    // Packets of the type the relay could not take (a spectator's 22).
    int Unhandled(int type) {
        // Works on a copy of the relay's report, and a type that was never counted gives 0.
        const SRelayReport report = relay_.Report();
        const auto it = report.unhandled.find(type);
        return it != report.unhandled.end() ? it->second : 0;
    }

private:
    // The latest match counts. Before there is one, an empty report is returned, so callers can
    // ask for the number of results without a check.
    SRelayMatchReport Current() {
        const SRelayReport report = relay_.Report();
        return report.matches.empty() ? SRelayMatchReport() : report.matches.back();
    }
    static void PumpOnce() {
        // Drains everything that has arrived; each event is freed after the client has handled it
        // and must not be used later.
        while (NetMessage* event = netSocketPoll()) {
            netClient().HandleEvent(*event);
            netSocketFree(event);
        }
    }
    // Bounded to 3000 rounds with a pause of a millisecond in each, about three seconds at least,
    // so a lost packet fails a check and does not hang the run. The condition is tested before
    // each pump, so one that already holds costs nothing.
    template <typename Done>
    static void PumpUntil(Done done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            PumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static constexpr uint64_t                 kRelayTicket = 0x0A0B0C0D01020304ull;
    const int                                 slot_;
    // Declared before the thread, which holds a reference to it: members are destroyed in reverse
    // order, so the relay outlives the thread that serves it.
    CLockstepRelay                            relay_;
    peer_harness::CPeerThread<CLockstepRelay> thread_{relay_};
};

class MatchClockTest : public testing::Test {
protected:
    // The table tests also call this at the start of each row. It resets the global match state
    // but not the fixture's own members, which is why those rows clear `fortresses` and
    // `app.fired` themselves.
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
        // These flags together make the match count as running; with inRealMatch false an update
        // would decide nothing.
        GameMode = mode;
        inGame = true;
        inRealMatch = true;
        symSet("MatchOver", "0");   // as the load's reset leaves it
        // Slot, team and alliance bit are the same number here, so every player is alone on its
        // side: slot 1 has team 1 and mask 2. With 0 players only the flags are set, which
        // startTwoTeamMatch uses.
        for (int i = 0; i < players; ++i) {
            CPlayer* player = createPlayer();
            player->exists = true;
            player->team = i;
            player->credits = 0;   // the income is what the cases count
            player->allianceMask = 1u << i;
            // The fixture owns the fortresses, so they stand until the vector is cleared or the
            // test ends; index i is team i's.
            fortresses.push_back(std::make_unique<CFortress>(i));
        }
    }
    // A running two-team match of `players` (even slots team 0, odd slots
    // team 1), each team with a standing fortress.
    void startTwoTeamMatch(int players) {
        // Asks for no players, because startMatch would give every slot a team of its own.
        startMatch(kGameModeFreeForAll, 0);
        for (int i = 0; i < players; ++i) {
            CPlayer* player = createPlayer();
            player->exists = true;
            player->team = i % 2;
            // 0xAA has the odd bits and 0x55 the even ones, so each player is allied with every
            // slot of its side, itself included.
            player->allianceMask = i % 2 != 0 ? 0xAAu : 0x55u;
        }
        for (int team = 0; team < 2; ++team)
            fortresses.push_back(std::make_unique<CFortress>(team));
    }
    static bool spectatorCompleteQueued() {
        // The line must match in full, and it is only queued at this point, not yet run.
        for (const script_test::Pending& p : script_test::pendingLines())
            if (p.text == "menuCmd OnSpectatorGameComplete")
                return true;
        return false;
    }
    // Lives as long as the test and gathers triggers across rows unless a row clears it.
    CRecordingApp app;
    std::vector<std::unique_ptr<CFortress>> fortresses;
};

TEST_F(MatchClockTest, PhaseAnnouncementFiresFirstCrossedThresholdOnly) {
    struct Case { int mode; float preGame; float previous, now; const char* trigger; };
    // A threshold fires when the previous time lies before it and the new time has reached it:
    // 299.99 to 300 fires, 300 to 300.5 does not, so no tick repeats it. The first tick gives
    // "PreGameStart" when there is a countdown and "GameStart" when there is none. Survival and
    // the win challenge expect nothing.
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
        // Checked apart from the text above, which compares only the first trigger and would miss
        // a second one from the step that crosses both 570 and 600.
        EXPECT_LE(app.fired.size(), 1u);
    }
}

TEST_F(MatchClockTest, ClockTextAndOvertimeRules) {
    struct Text { float seconds; const char* text; };
    // 61.25 seconds is one minute, one second and 25 hundredths, so "01:01.25".
    for (const Text& t : {Text{0.0f, "00:00.00"}, Text{59.5f, "00:59.50"}, Text{61.25f, "01:01.25"},
                          Text{1500.0f, "25:00.00"}}) {
        char out[32];
        formatMatchClock(t.seconds, out, sizeof(out));
        EXPECT_STREQ(out, t.text) << t.seconds;
    }
    // The text is snprintf's "%02d:%02d.%02d" of minutes, seconds and
    // hundredths, past 99 minutes too, and cut to the buffer as it cuts.
    for (const float seconds : {-3.0f, 0.004f, 9.99f, 599.99f, 5999.99f, 6000.0f, 59999.5f, 600000.25f}) {
        // A negative time is shown as zero, and fractions are cut rather than rounded: 599.99 is
        // still 9 minutes and 59 seconds.
        const int whole = static_cast<int>(seconds > 0.0f ? seconds : 0.0f);
        const int hundredths = static_cast<int>((seconds > 0.0f ? seconds : 0.0f) * 100.0f) % 100;
        // The sizes sit around the edges: 1 has room for the terminator only, 6 cuts "00:00.00" to
        // "00:00", and 9 is the exact fit of eight characters and the terminator.
        for (const size_t size : {size_t{1}, size_t{3}, size_t{6}, size_t{9}, size_t{32}}) {
            char expected[32], out[32];
            std::snprintf(expected, size, "%02d:%02d.%02d", whole / 60, whole % 60, hundredths);
            // Filled with 'x' so that a missing terminator shows up as extra characters and not as
            // a lucky zero.
            std::memset(out, 'x', sizeof out);
            formatMatchClock(seconds, out, size);
            EXPECT_STREQ(out, expected) << seconds << " in " << size;
        }
    }

    struct Due { float time; int mode; bool net; bool coop; bool due; };
    // Every row but the first breaks one condition and keeps the others: the time, the connection,
    // the mode or co-op. The start is inclusive, as 1500 itself is due.
    const Due dues[] = {
        {1500.0f, kGameModeFreeForAll, true, false, true},
        {1499.9f, kGameModeFreeForAll, true, false, false},
        {1600.0f, kGameModeFreeForAll, false, false, false},   // offline
        {1600.0f, kGameModeSurvival, true, false, false},
        {1600.0f, kGameModeFreeForAll, true, true, false},     // co-op
    };
    for (const Due& d : dues)
        EXPECT_EQ(overtimeDue(d.time, d.mode, d.net, d.coop), d.due) << d.time << " mode " << d.mode;

    // The full damage is 84 and shrinks with the share of outposts held: one of three gives 84 * 2
    // / 3 = 56, none gives 84, all give 0. With no outposts at all the answer is 0, so there is no
    // division by the zero count.
    EXPECT_FLOAT_EQ(overtimeDamageFor(1, 3), 56.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(0, 3), 84.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(3, 3), 0.0f);
    EXPECT_FLOAT_EQ(overtimeDamageFor(0, 0), 0.0f);
}

TEST_F(MatchClockTest, OvertimeStartsInNetworkGameAndDamagesFortresses) {
    startMatch(kGameModeFreeForAll, 2);
    setNetConnectionState(true, false);
    // Team 0 holds one of three outposts and team 1 holds two.
    CTestOutpost held(0), other1(1), other2(1);
    symSet("ot_dmg", "1");
    matchTime = 1500.0f;
    // The step that starts overtime does no damage yet, but its half second counts.
    matchStateUpdate(0.5f);
    EXPECT_TRUE(matchClockState().inOvertime);
    EXPECT_EQ(symGetInt("_InOvertime"), 1);
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints);
    // The second half completes the second, and only now is the damage dealt.
    matchStateUpdate(0.5f);   // one full second of overtime
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints - 56.0f);
    // Team 1 holds two of three, so it loses 84 / 3 = 28, half of what team 0 loses.
    EXPECT_FLOAT_EQ(fortresses[1]->hitPoints, kFortressHitPoints - 28.0f);

    // The setting is read while overtime runs, so it can stop the damage midway: the full second
    // that follows changes nothing.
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
    // Outposts marked `nocap` are left out of both the held count and the total. In the second row
    // that leaves one of two for each team, 84 / 2 = 42. Holding only such an outpost is the same
    // as holding none, 84, and if no other kind exists the total is 0 and so is the damage. One of
    // four gives 63 against 21.
    const Case cases[] = {
        {"every outpost scores",              {{0, false}, {1, false}, {1, false}}, 56.0f, 28.0f},
        {"a nocap outpost counts for nobody", {{0, false}, {1, false}, {1, true}},  42.0f, 42.0f},
        {"holding only a nocap outpost",      {{0, true},  {1, false}},             84.0f, 0.0f},
        {"only nocap outposts: no damage",    {{0, true},  {1, true}},              0.0f,  0.0f},
        {"a quarter against three quarters",  {{0, false}, {1, false}, {1, false}, {1, false}}, 63.0f, 21.0f},
        {"no outposts: no damage",            {},                                   0.0f,  0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The old fortresses have to go before the row makes its own, since index 0 and 1 are read
        // below as this row's teams.
        fortresses.clear();
        startMatch(kGameModeFreeForAll, 2);
        setNetConnectionState(true, false);
        // Declared inside the loop so that the outposts of one row are gone before the next row is
        // counted.
        std::vector<std::unique_ptr<COutpost>> outposts;
        for (const Site& site : c.outposts) {
            outposts.push_back(std::make_unique<CTestOutpost>(site.team));
            outposts.back()->nocap = site.nocap;
        }
        symSet("ot_dmg", "1");
        matchTime = 1500.0f;
        matchStateUpdate(0.5f);
        // Stops the test if overtime did not start, because the damage figures below would mean
        // nothing.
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
        // Counts as set for any value above zero; the rows use both 1 and 2.
        float                    hardcore;
        std::vector<std::string> triggers;   // empty: the match goes on
    };
    // Being dead does not put a player out, since it comes back; dead and hardcore together do,
    // and so does a fallen fortress. Hardcore alone changes nothing. In Survival both slots have
    // to be out for good before the match is lost.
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
        // The match is over exactly when the row expects triggers, so an end without a trigger
        // fails as well.
        EXPECT_EQ(matchOver, !c.triggers.empty());
        EXPECT_EQ(app.fired, c.triggers);
    }
}

TEST_F(MatchClockTest, OvertimeNeverStartsOffline) {
    startMatch(kGameModeFreeForAll, 2);
    // Far past the 1500 seconds that start overtime in a network match, so the missing connection
    // is the only thing holding it back.
    matchTime = 2000.0f;
    matchStateUpdate(1.0f);
    EXPECT_FALSE(matchClockState().inOvertime);
    // Reading the clock text as a number stops at the colon: 2000 seconds is 33 minutes and 20
    // seconds, which gives 33.
    EXPECT_EQ(symGetInt("_CTime_"), 33);   // "33:20.00"
}

TEST_F(MatchClockTest, LastStandingDecision) {
    struct Case { uint32_t mask; int last; bool twoSides; int local; bool ended; bool won; int winner; };
    // Bit n of the mask is slot n still standing. With every player for itself the match ends at
    // one bit or none. With two sides, even against odd slots, it ends when one side has no bit
    // left: 0b1010 is slots 1 and 3, so an odd local slot has won even if it is not the last one.
    // With no bit left, slot 0 is named the winner but the odd side has won.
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
        // While the match goes on, the other two fields are not part of the decision and are not
        // compared.
        if (r.ended) {
            EXPECT_EQ(r.won, c.won) << c.mask << " local " << c.local;
            EXPECT_EQ(r.winner, c.winner) << c.mask;
        }
    }
}

TEST_F(MatchClockTest, MatchEndMessageBytes) {
    uint8_t bytes[kMatchEndMessageLength];
    // Six bytes: the type 22, the tick as 32 bits with the low byte first, then the winner's team
    // in one byte.
    encodeMatchEndMessage(0x12345678u, 3, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
              (std::vector<uint8_t>{22, 0x78, 0x56, 0x34, 0x12, 3}));
    // Team -1, no winner, is sent as the byte 0xFF.
    encodeMatchEndMessage(7, -1, bytes);
    EXPECT_EQ(bytes[5], 0xFF);

    // The return value tells whether the message went out: refused without a connection and
    // refused for a spectator, with nothing queued in either case.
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
    // 1000 is 0x3E8, which appears in the message below as E8 03.
    stepCounter = 1000;
    // A tick with both fortresses standing, to show that the end comes from the fall and not from
    // the first update.
    matchStateUpdate(1.0f / 60);
    EXPECT_FALSE(matchOver);

    fortresses[1]->hitPoints = 0.0f;
    matchStateUpdate(1.0f / 60);
    ASSERT_TRUE(matchOver);
    EXPECT_EQ(app.fired, (std::vector<std::string>{"GameWon", "GameWon_PVP"}));
    EXPECT_EQ(matchClockState().winnerSlot, 0);
    // An ASSERT, because the next check reads entry 0.
    ASSERT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(netConnectionSentMessages()[0],
              (std::vector<uint8_t>{22, 0xE8, 0x03, 0, 0, 0}));

    // The fortress is still down in this tick, so only the match-over state keeps the result from
    // being sent and the triggers from firing a second time.
    matchStateUpdate(1.0f / 60);   // over: nothing more
    EXPECT_EQ(netConnectionSentMessages().size(), 1u);
    EXPECT_EQ(app.fired.size(), 2u);
}

TEST_F(MatchClockTest, EndRulesPerMode) {
    struct Case {
        const char* name;
        int mode;
        // A plain function pointer: the lambdas capture nothing and can only touch global state
        // and the fortresses handed to them.
        void (*arrange)(std::vector<std::unique_ptr<CFortress>>&);
        std::vector<std::string> triggers;
        // -1 means that no team won, which the symbol shows as "-1" and the message as 255.
        int winnerTeam;
    };
    const Case cases[] = {
        {"ffa loss", kGameModeFreeForAll,
         [](std::vector<std::unique_ptr<CFortress>>& f) { f[0]->hitPoints = 0.0f; },
         {"GameLost", "GameLost_PVP"}, 1},
        {"win challenge loss", kGameModeChallengeWin,
         [](std::vector<std::unique_ptr<CFortress>>& f) { f[0]->hitPoints = 0.0f; },
         {"GameLost", "GameLost_CWin"}, 1},   // the last one standing's team
        {"move lost with respawn", kGameModeChallengeMove,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             // The row needs both: the local player is dead, and the challenge has its respawn
             // flag set.
             challengeInfo.respawnAllowed = true;
             playerAt(0)->dead = true;
         },
         {"GameLost", "GameLost_CMov"}, -1},
        {"build won", kGameModeChallengeBuild,
         [](std::vector<std::unique_ptr<CFortress>>&) { symSet("MatchOver", "1"); },
         {"GameWon", "GameWon_CBld"}, 0},
        {"destroy won", kGameModeChallengeDestroy,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             // The count has reached the limit, 5 of 5. The row without either symbol wins in the
             // same way, 0 of 0.
             symSet("S_DCount", "5");
             symSet("S_DLimit", "5");
         },
         {"GameWon", "GameWon_CDes"}, 0},
        {"destroy without a limit or a count", kGameModeChallengeDestroy,
         [](std::vector<std::unique_ptr<CFortress>>&) {}, {"GameWon", "GameWon_CDes"}, 0},
        {"capture without outposts", kGameModeChallengeCapture,
         [](std::vector<std::unique_ptr<CFortress>>&) {}, {"GameWon", "GameWon_CCap"}, 0},
        {"an unknown mode: the last one standing", 9,
         [](std::vector<std::unique_ptr<CFortress>>& f) { f[1]->hitPoints = 0.0f; },
         {"GameWon", "GameWon_PVP"}, 0},
        {"destroy lose time", kGameModeChallengeDestroy,
         [](std::vector<std::unique_ptr<CFortress>>&) {
             // The limit is set here only to keep the match from being won at once as 0 of 0. With
             // 0 of 5 the time decides, and it is up when the match time equals it.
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
             // Both have to fall: Survival is lost only when no player is left, and then nobody is
             // the winner.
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
        app.winnerTeamSeen.clear();
        fortresses.clear();
        startMatch(c.mode, 2);
        setNetConnectionState(true, false);
        // After startMatch, which makes the players and writes "MatchOver" as 0; arranged earlier,
        // the build row's 1 would be overwritten.
        c.arrange(fortresses);
        matchStateUpdate(1.0f / 60);
        EXPECT_TRUE(matchOver) << c.name;
        EXPECT_EQ(app.fired, c.triggers) << c.name;
        // Every trigger of the row must have seen the same team, so the expected list repeats it
        // once per trigger: the symbol has to be written before the first of them fires.
        EXPECT_EQ(app.winnerTeamSeen, std::vector<std::string>(c.triggers.size(), std::to_string(c.winnerTeam)))
            << c.name << ": the winner is known to every end trigger";
        ASSERT_EQ(netConnectionSentMessages().size(), 1u) << c.name;
        EXPECT_EQ(netConnectionSentMessages()[0][5], static_cast<uint8_t>(c.winnerTeam)) << c.name;
    }
}

TEST_F(MatchClockTest, NotInRealMatchOnlyClearsMatchOver) {
    startMatch(kGameModeFreeForAll, 2);
    // The fallen fortress would end a real match, so the empty trigger list shows that the rules
    // were not even asked.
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
    // The reference is the hash of the state as SetUp leaves it. Both hashes start from the same
    // value and parity, so any difference comes from the fields alone.
    uint32_t freshState = kNameHashStart;
    bool     freshParity = true;
    matchClockAddToSyncHash(freshState, freshParity);

    // A reference to the live state, so the values written here are what the activation has to
    // clear, and the checks at the end read the result through it.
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
    // A countdown of one second, stepped by hand: 0.4 leaves 0.6, and 0.7 more goes past the end.
    preGameSeconds = 1.0f;
    matchTime = 0.5f;
    matchStateUpdate(0.4f);
    // The remaining 0.6 seconds is shown as 1, so the display is rounded up and does not reach 0
    // while the countdown still runs.
    EXPECT_EQ(symGetInt("_PreGameTimer"), 1);
    EXPECT_TRUE(isPreGameTimerRunning());
    EXPECT_TRUE(app.fired.empty());
    matchStateUpdate(0.7f);
    EXPECT_FALSE(isPreGameTimerRunning());
    // The end of the countdown fires this in Survival too, although the phase announcement fires
    // nothing in that mode.
    EXPECT_EQ(app.fired, std::vector<std::string>{"GameStart"});
    EXPECT_EQ(script_test::sym("ArmySale3"), "0");
    // The match time was 0.5 throughout: the update shows the clock but does not move it.
    EXPECT_EQ(script_test::sym("_CTime_"), "00:00.50");
}

TEST_F(MatchClockTest, CreditsIncomeOncePerSecondToPlayingSlots) {
    startMatch(kGameModeFreeForAll, 2);
    creditsIncomeMod = 7;
    // The update does not advance the step counter, so the loop does. Ticks 0 to 119 are two whole
    // seconds and pay twice, 2 * 7 = 14; a payment in every tick would give 840.
    for (uint32_t tick = 0; tick < 120; ++tick) {
        stepCounter = tick;
        matchStateUpdate(1.0f / 60);
    }
    EXPECT_EQ(playerAt(0)->credits, 14);
    EXPECT_EQ(playerAt(1)->credits, 14);
}

TEST_F(MatchClockTest, SpectatorIsToldTheMatchIsComplete) {
    startMatch(kGameModeFreeForAll, 2);
    // The second argument makes this connection a spectator's.
    setNetConnectionState(true, true);
    fortresses[0]->hitPoints = 0.0f;
    matchStateUpdate(1.0f / 60);
    ASSERT_TRUE(matchOver);
    bool queued = false;
    for (const script_test::Pending& p : script_test::pendingLines())
        queued = queued || p.text == "menuCmd OnSpectatorGameComplete";
    EXPECT_TRUE(queued);
    // The match end is still decided locally, as the check of matchOver shows; only the message to
    // the server is left out.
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
        // A tick before the fall: the results step must not run while the match is open.
        matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchResultsLog().matchEnds, 0);
        fortresses[1]->hitPoints = 0.0f;
        // The first of the five ticks decides the end, and the other four find the fortress still
        // down. A step tied to that condition and not to the change would count 5.
        for (int tick = 0; tick < 5; ++tick)
            matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchResultsLog().matchEnds, 1);
        EXPECT_TRUE(matchResultsLog().lastWon);
        EXPECT_EQ(matchResultsLog().lastWasView, c.view);
        bool finishQueued = false;
        for (const script_test::Pending& p : script_test::pendingLines())
            finishQueued = finishQueued || p.text == "sym set _EgFinishOk_ 1";
        // The line that marks the end-game screen ready is queued for the view alone; for a player
        // it must be absent at this point.
        EXPECT_EQ(finishQueued, c.view);
    }
}

// A network match's overtime: it starts in the first tick at 1500 s of game
// time, and only with a game-server connection, outside Survival and co-op.
TEST_F(MatchClockTest, OvertimeStartsAt1500SecondsOfANetworkMatchOnly) {
    struct Case {
        const char* name;
        bool        joined;    // a game-server connection to the relay
        int         mode;
        const char* netMode;
        bool        starts;
    };
    const Case cases[] = {
        {"network free-for-all",      true,  kGameModeFreeForAll, "pvp",  true},
        {"offline",                   false, kGameModeFreeForAll, "pvp",  false},
        {"network survival",          true,  kGameModeSurvival,   "pvp",  false},
        {"network co-op",             true,  kGameModeFreeForAll, "coop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fortresses.clear();
        // Held by a pointer so that only the joined rows have a relay. It goes away at the end of
        // the row, which disconnects the client before the next one begins.
        std::unique_ptr<CJoinedRelay> relay;
        if (c.joined)
            relay = std::make_unique<CJoinedRelay>(0, false);
        startMatch(c.mode, 2);
        symSet("NetMode", c.netMode);
        // Turns the symbol into the co-op flag that the overtime rule looks at; without it the
        // co-op row would run as a plain match.
        readNetMode();
        // With the step added this would be past 1500 (1499.99 + 0.017), yet overtime must not
        // start: the rule goes by the match time as it stands and not by where the step would end.
        matchTime = 1499.99f;
        matchStateUpdate(1.0f / 60);
        EXPECT_FALSE(matchClockState().inOvertime);
        matchTime = 1500.0f;
        matchStateUpdate(1.0f / 60);
        EXPECT_EQ(matchClockState().inOvertime, c.starts);
        // The symbol is written only when overtime starts, so in the other rows it does not exist
        // at all, which is not the same as "0".
        EXPECT_EQ(script_test::sym("_InOvertime"), c.starts ? "1" : "<missing>");
    }
}

// The last-standing rule of a two-team match where only slots 1 and 3
// stand, seen from either team and by a spectator, on a connection to the
// relay: the triggers, the spectator camera, and message 22 with the
// winner's team.
TEST_F(MatchClockTest, TwoTeamEndAsEachClientSeesIt) {
    struct Case {
        const char*              name;
        int                      local;
        bool                     spectator;
        std::vector<std::string> triggers;
        std::string              watch;         // "_WinnerWatch"
        bool                     sends;         // message 22 reaches the relay
        bool                     completeLine;  // "menuCmd OnSpectatorGameComplete" queued
    };
    // Both sides see the same winner, slot 3, but only the side that lost, or a spectator, gets a
    // player to watch. The spectator sits at slot 0 and so fires the triggers of a loss, yet sends
    // nothing.
    const Case cases[] = {
        {"the winning side",   1, false, {"GameWon", "GameWon_PVP"},   "<missing>", true,  false},
        {"the losing side",    0, false, {"GameLost", "GameLost_PVP"}, "3",         true,  false},
        {"a spectator",        0, true,  {"GameLost", "GameLost_PVP"}, "3",         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app.fired.clear();
        fortresses.clear();
        // Made after SetUp, because the join sets the local slot and a reset afterwards would undo
        // it.
        CJoinedRelay relay(c.local, c.spectator);
        ASSERT_EQ(netLocalPlayerIndex(), c.local);
        // This flag makes the last-standing rule work on two sides. Without it slots 1 and 3, both
        // standing, would keep the match going.
        setSessionFlags(getSessionFlags() | kSessionCoop);
        startTwoTeamMatch(4);
        // The fortresses stay up, so slots 0 and 2 are out only through being dead and hardcore
        // together.
        for (int slot : {0, 2}) {   // out for good: dead without a respawn
            playerAt(slot)->dead = true;
            playerAt(slot)->totalStats.hardcore = 1.0f;
        }
        // A number easy to recognise, found again as the frame in the relay's report.
        stepCounter = 4321;
        EXPECT_TRUE(matchStateUpdate(1.0f / 60));
        EXPECT_EQ(app.fired, c.triggers);
        EXPECT_EQ(script_test::sym("_WinnerWatch"), c.watch);
        // Slot 1 stands as well; the winner slot is the last standing one in slot order.
        EXPECT_EQ(matchClockState().winnerSlot, 3);
        EXPECT_EQ(matchClockState().winnerTeam, 1);
        EXPECT_EQ(spectatorCompleteQueued(), c.completeLine);

        // For the spectator this asks for 0 results and still waits the extra rounds, so a message
        // sent by mistake has time to arrive.
        const SRelayMatchReport report = relay.Sent(c.sends ? 1 : 0);
        if (c.sends) {
            ASSERT_EQ(report.results.size(), 1u);
            EXPECT_EQ(report.results[0].slot, c.local);
            EXPECT_EQ(report.results[0].frame, 4321u);
            EXPECT_EQ(report.results[0].team, 1) << "slot 3's team";
        } else {
            EXPECT_TRUE(report.results.empty());
            // The relay counts a spectator's message as unhandled and not as a result, so an empty
            // result list alone would not prove that none was sent.
            EXPECT_EQ(relay.Unhandled(kMatchEndMessage), 0) << "nothing sent at all";
        }
        // Taken back by hand, so that the two-sided rule does not carry over into a later row or
        // test.
        setSessionFlags(getSessionFlags() & ~kSessionCoop);
    }
}

// Nobody stands: slot 0 and its team are the winner; on two sides the odd
// side has won, every player for itself slot 0 has.
TEST_F(MatchClockTest, WithNobodyStandingSlotZeroIsTheWinner) {
    struct Case { const char* name; bool twoSides; int local; const char* outcome; };
    // With two sides the odd local slot wins, although slot 0 and team 0 are recorded as the
    // winner: outcome and winner are separate answers here. With every player for itself they
    // agree, and only slot 0 wins.
    const Case cases[] = {
        {"two sides, odd local",     true,  1, "GameWon"},
        {"two sides, even local",    true,  0, "GameLost"},
        {"free-for-all, slot 0",     false, 0, "GameWon"},
        {"free-for-all, slot 1",     false, 1, "GameLost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app.fired.clear();
        fortresses.clear();
        if (c.twoSides)
            setSessionFlags(getSessionFlags() | kSessionCoop);
        // After SetUp, whose reset would otherwise come later and could replace the slot.
        setNetLocalPlayerIndex(c.local);
        startTwoTeamMatch(2);
        for (const auto& fortress : fortresses)
            fortress->hitPoints = 0.0f;
        EXPECT_TRUE(matchStateUpdate(1.0f / 60));
        // Guards the read of the first entry below.
        ASSERT_FALSE(app.fired.empty());
        EXPECT_EQ(app.fired[0], c.outcome);
        EXPECT_EQ(matchClockState().winnerSlot, 0);
        EXPECT_EQ(matchClockState().winnerTeam, 0);
        // The results step gets the same outcome as the trigger, not one worked out again from the
        // winner slot, which would differ in the two-sided rows.
        EXPECT_EQ(matchResultsLog().lastWon, std::string(c.outcome) == "GameWon");
        setSessionFlags(getSessionFlags() & ~kSessionCoop);
    }
}

TEST_F(MatchClockTest, FreeForAllGoesOnWhileTwoOfThreeStand) {
    startMatch(kGameModeFreeForAll, 3);
    // Slots 0 and 2 still stand, so the fall of one fortress ends nothing while two players are
    // left.
    fortresses[1]->hitPoints = 0.0f;
    EXPECT_FALSE(matchStateUpdate(1.0f / 60));
    EXPECT_TRUE(app.fired.empty());
    // The local player's own fortress falls. Slot 2 is the only one left, so the match ends as a
    // loss here.
    fortresses[0]->hitPoints = 0.0f;
    EXPECT_TRUE(matchStateUpdate(1.0f / 60));
    EXPECT_EQ(matchClockState().winnerSlot, 2);
    EXPECT_EQ(matchClockState().winnerTeam, 2);
    EXPECT_EQ(app.fired, (std::vector<std::string>{"GameLost", "GameLost_PVP"}));
}

TEST_F(MatchClockTest, TutorialEndsOnlyOnTheExactText1) {
    struct Case { const char* value; bool ends; };   // null: no symbol
    // The value is compared as text. Read as a number, " 1" and "1 " would pass for 1, and they
    // must not end the tutorial.
    const Case cases[] = {{"1", true}, {nullptr, false}, {"", false}, {"true", false},
                          {"2", false}, {"11", false}, {" 1", false}, {"1 ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
        SetUp();
        app.fired.clear();
        fortresses.clear();
        startMatch(kGameModeTutorial, 1);
        if (c.value != nullptr)
            symSet("TRComplete", c.value);
        EXPECT_EQ(matchStateUpdate(1.0f / 60), c.ends);
        EXPECT_EQ(app.fired, c.ends ? std::vector<std::string>{"TutorialCompleted"} : std::vector<std::string>{});
    }
}

// Overtime damage is the fortress's alone: a hit at the fortress itself
// (where its damage number shows), travelling straight down, of the
// overtime kind and from nobody.
TEST_F(MatchClockTest, OvertimeDamageHitsTheFortressWhereItStands) {
    class CRecordingFortress : public CFortress {
    public:
        using CFortress::CFortress;
        // Notes the arguments and then passes them on to the real fortress, so the hit points
        // still fall and can be checked together with the record.
        bool TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind, CPhysObj* source,
                        CPhysObj* secondSource) override {
            ++hits;
            // A missing position is noted as -1 in every part, which cannot be mistaken for the
            // place the fortress stands at.
            hitAt = at != nullptr ? *at : Vec3{-1.0f, -1.0f, -1.0f};
            direction = info != nullptr ? info->vector : Vec3{};
            pointGiven = info != nullptr && info->isPoint;
            damageKind = kind;
            sourceGiven = source != nullptr || secondSource != nullptr;
            return CFortress::TakeDamage(amount, at, info, kind, source, secondSource);
        }
        int  hits = 0;
        Vec3 hitAt{};
        Vec3 direction{};
        bool pointGiven = false;
        int  damageKind = 0;
        // Starts as true, so the check that no source was given holds only if a hit really set it
        // to false.
        bool sourceGiven = true;
    };
    startMatch(kGameModeFreeForAll, 1);
    // Team 1's fortress is made here, because startMatch with one player only makes team 0's.
    CRecordingFortress fortress(1);
    // Away from the origin and different in each part, so a hit reported at a default position or
    // with swapped parts fails.
    fortress.SetPosition({40.0f, -25.0f, 3.0f});
    setNetConnectionState(true, false);
    // Team 0 holds one of one and team 1 none, which gives the full 84 against team 1 and 0
    // against team 0.
    CTestOutpost held(0);
    matchTime = 1500.0f;
    matchStateUpdate(1.0f);   // overtime starts
    matchStateUpdate(1.0f);   // its first second
    // Two whole-second steps give a single hit, since the one that starts overtime deals none.
    ASSERT_EQ(fortress.hits, 1);
    EXPECT_EQ(fortress.hitAt.x, 40.0f);
    EXPECT_EQ(fortress.hitAt.y, -25.0f);
    EXPECT_EQ(fortress.hitAt.z, 3.0f);
    EXPECT_EQ(fortress.direction.z, 1.0f);
    EXPECT_FALSE(fortress.pointGiven);
    EXPECT_EQ(fortress.damageKind, kDamageKindOvertime);
    EXPECT_FALSE(fortress.sourceGiven);
    EXPECT_FLOAT_EQ(fortress.hitPoints, kFortressHitPoints - 84.0f);
    EXPECT_FLOAT_EQ(fortresses[0]->hitPoints, kFortressHitPoints) << "team 0 holds the only outpost";
}

}  // namespace
