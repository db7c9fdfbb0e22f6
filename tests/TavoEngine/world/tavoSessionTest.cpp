/*
 * Checks the game session: its lockstep and cosmetic random draws, the record and flag word that
 * beginSession fills, the clock and extents that advanceSession moves, and the map symbols and
 * statistics lines it sends. The fixture installs a fake replay and a recording statistics sink,
 * and puts the shared session, symbol, network and input state back before and after each test.
 * Tests that look at statistics call beginSession first, because the map id printed in those lines
 * comes from the session it starts.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testGameApp.h"

namespace {

// The session's replay and its statistics sink, as the game would install
// them.
CTestSessionReplay g_replay;
CTestStatsSink     g_stats;

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        installSessionReplay(&g_replay);
        installSessionStatsSink(&g_stats);
        reset();
    }
    // Resets while the fakes are still installed and only then unhooks them. The session is given
    // plain pointers to the two globals.
    void TearDown() override {
        reset();
        installSessionReplay(nullptr);
        installSessionStatsSink(nullptr);
    }

    static void reset() {
        // Overwrites the fake in place, so the pointer already given to installSessionReplay stays
        // good while closes and playing return to their initial values.
        g_replay = CTestSessionReplay();
        sessionResetForTest();
        g_stats.sent.clear();
        // Symbols set by one progress case, such as PlayerVarn0, would otherwise turn up in the
        // line expected from the next case.
        symTableReset();
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        setInputUsingMouseKeyboard(true);
    }

    // Steps the lockstep lanes n times, so a second call goes on with the sequence instead of
    // repeating it. Call beginSession in between to start again.
    static std::vector<int32_t> draws(int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) out.push_back(lockstepRandom());
        return out;
    }
};

// An application that reports the match over on demand and records the
// match-phase announcements.
class CClockApp : public CTestGameApp {
public:
    bool                                   over = false;
    std::vector<std::pair<float, float>>   announced;

    bool     IsMatchOver() const override { return over; }
    // Records the pair of clock values of every call, so a test can check both the order and the
    // calls made while the clock stands still.
    void     AnnounceMatchPhase(float previous, float now) override { announced.push_back({previous, now}); }
    bool     IsMatchOverToo() const override { return over; }
};

// ---------------------------------------------------------------- generator

TEST_F(SessionTest, FirstDrawsAfterASessionStart) {
    lockstepRandomSetLanes({1u, 2u});              // whatever an earlier match left
    beginSession("Duel.lvl", 0);
    // Fixed values pin the seeds and the step together: a change to either breaks this line even
    // if sessions still agree with one another.
    EXPECT_EQ(draws(3), (std::vector<int32_t>{339454260, 945039999, 1201549353}));

    // The next session of the same map draws the same sequence again.
    beginSession("Duel.lvl", kSessionNetGame);
    const std::vector<int32_t> first = draws(40);
    // One more draw, of the range form, moves the lanes on past the 40 draws. The repeat below
    // then holds only if beginSession sets the lanes anew.
    lockstepRandomRange(0.0f, 1.0f);
    beginSession("Duel.lvl", kSessionNetGame);
    EXPECT_EQ(draws(40), first);
}

TEST_F(SessionTest, RangeDrawCanReturnExactlyOne) {
    beginSession("Duel.lvl", 0);
    // Lanes whose next 32-bit value is 0xFFFFFFFF: 2^-32 * (2^32 - 1) rounds
    // to 1 in single precision.
    lockstepRandomSetLanes({0xFFFF0000u, 0xFFFF0000u});
    EXPECT_EQ(randomRange(0.0f, 1.0f, false), 1.0f);
    // Both lanes were set to 0xFFFF0000, so a changed z shows that passing false as the last
    // argument of randomRange drew from the lockstep lanes.
    EXPECT_EQ(lockstepRandomLanes().z, 0x0000FFFFu);   // it was the lockstep lanes that stepped
}

// Cosmetic draws between lockstep draws leave the lockstep sequence alone.
TEST_F(SessionTest, LocalDrawsDoNotDisturbTheLockstepSequence) {
    // Holds only while nothing has stepped the lanes of localRandom since they were seeded.
    EXPECT_EQ(localRandom(), 496321136);           // first value after program start

    beginSession("Duel.lvl", 0);
    const std::vector<int32_t> plain = draws(6);

    beginSession("Duel.lvl", 0);
    std::vector<int32_t> mixed;
    for (int i = 0; i < 6; ++i) {
        localRandom();
        localRandomRange(-1.0f, 2.0f);
        // The last argument true picks the cosmetic lanes here, where false picked the lockstep
        // lanes in the range test above.
        randomRange(0.0f, 5.0f, true);
        mixed.push_back(lockstepRandom());
    }
    EXPECT_EQ(mixed, plain);
}

// The two cosmetic forms keep lanes of their own: each starts from the seeds.
TEST_F(SessionTest, CosmeticFormsHaveTheirOwnLanes) {
    LockstepLanes seeds = {12345u, 65435u};
    // Steps a copy of the seeds by hand. Both cosmetic forms must build their first result from
    // this one value; with shared lanes the second form called would get the next value instead.
    const uint32_t firstValue = lockstepLanesStep(seeds);
    // Compares bit patterns, so even a difference in the last place of the float fails.
    EXPECT_EQ(floatBits(localRandomRange(0.0f, 1.0f)),
              floatBits(lockstepRangeFromValue(firstValue, 0.0f, 1.0f)));
    // localRandom drops the top bit of the 32-bit value, so its result is never negative.
    EXPECT_EQ(static_cast<uint32_t>(localRandom()), firstValue & 0x7FFFFFFFu);
}

// ---------------------------------------------------------------- session start

TEST_F(SessionTest, SessionStartStoresMapIdReplayNumberAndFlags) {
    struct Case {
        const char* name;
        const char* map;
        uint32_t    flags;
        uint32_t    mapId;
        int32_t     replayNumber;
    };
    // One run of sessions in this order: the replay number goes on from the
    // number a replay name gives.
    const Case cases[] = {
        {"first session is number 1", "Duel.lvl", kSessionNetGame | 0x05000000u, 0x4e1ff11du, 1},
        {"next session counts on", "Survival.lvl", kSessionCoop, 0x2d775ea0u, 2},
        {"a replay name gives the number", "replay007", kSessionNoReplay, 0xc2fc89afu, 7},
        {"and the next one follows it", "Duel.lvl", 0, 0x4e1ff11du, 8},
        {"an empty name", "", 0, 0u, 9},
    };
    // No reset between the cases, since the replay number depends on the row before: 1, 2, then 7
    // from "replay007", then 8 and 9. The map id depends on the name alone, so both "Duel.lvl"
    // rows expect the same id, and an empty name gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginSession(c.map, c.flags);
        const CSessionRecord& s = sessionRecord();
        EXPECT_EQ(s.mapId, c.mapId);
        EXPECT_EQ(s.replayNumber, c.replayNumber);
        // The flag word is stored as passed, upper bits included: 0x05000000 in the first row
        // survives whole.
        EXPECT_EQ(getSessionFlags(), c.flags);
        EXPECT_EQ(s.open, 1);
        EXPECT_EQ(s.progressSent, 0);
    }
}

TEST_F(SessionTest, SessionStartClosesTheOpenSessionsReplay) {
    closeSessionReplay();                          // no session: nothing to close
    EXPECT_EQ(g_replay.closes, 0);
    beginSession("Duel.lvl", 0);
    EXPECT_EQ(g_replay.closes, 0);
    beginSession("Duel.lvl", 0);                   // the open session's replay closes
    EXPECT_EQ(g_replay.closes, 1);

    // A closed session leaves a replay opened since alone.
    closeSessionReplay();
    // The count rises to 2 because the second session was still open. That close ends it, so the
    // same call right after changes nothing.
    EXPECT_EQ(g_replay.closes, 2);
    closeSessionReplay();
    EXPECT_EQ(g_replay.closes, 2);
}

// ---------------------------------------------------------------- flags

TEST_F(SessionTest, FlagOperations) {
    struct Case {
        const char*           name;
        uint32_t              before;
        std::function<void()> op;
        uint32_t              after;
    };
    // The after values can be worked out by hand: 0xFF without 0x20 is 0xDF, 0xFF0000FF without
    // 0x06 is 0xFF0000F9, and without 0x01000041 it is 0xFE0000BE. The window rows also check the
    // returned value, false when kSessionNoDraw was clear before the call and true when it was
    // set.
    const Case cases[] = {
        {"skipping on", kSessionNetGame, [] { setSessionSkipping(true); }, kSessionNetGame | kSessionSkipping},
        {"skipping off", 0xFFu, [] { setSessionSkipping(false); }, 0xDFu},
        {"clear keeps all but 0x02 and 0x04", 0xFF0000FFu, [] { clearSessionFlags(); }, 0xFF0000F9u},
        {"clear bits", 0xFF0000FFu, [] { clearSessionFlagBits(0x01000041u); }, 0xFE0000BEu},
        {"window moving on", 0u, [] { EXPECT_FALSE(setSessionWindowMoving(true)); }, kSessionNoDraw},
        {"window moving off", kSessionNoDraw | kSessionCoop,
         [] { EXPECT_TRUE(setSessionWindowMoving(false)); }, kSessionCoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the whole word first, so no bit is left over from the case before.
        setSessionFlags(c.before);
        c.op();
        EXPECT_EQ(getSessionFlags(), c.after);
    }
}

TEST_F(SessionTest, NetGameAndSlotsPresent) {
    // A slot's presence is the flag bit 24 + slot, so bits 24 and 31 mean slots 0 and 7, the two
    // ends of the range.
    setSessionFlags(kSessionNetGame | (1u << 24) | (1u << 31));
    EXPECT_TRUE(isNetGame());
    const bool expected[8] = {true, false, false, false, false, false, false, true};
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(isSlotPresent(slot), expected[slot]) << slot;
    // Slots outside 0 to 7 answer false instead of testing some other bit of the word.
    EXPECT_FALSE(isSlotPresent(-1));
    EXPECT_FALSE(isSlotPresent(8));
    setSessionFlags(kSessionCoop);
    EXPECT_FALSE(isNetGame());
}

// ---------------------------------------------------------------- per update

TEST_F(SessionTest, AdvanceMovesTheClockUnlessTheMatchIsOver) {
    // Never passed to advanceSession, yet its answers and announcements are what the test goes by,
    // so it has to exist before the first update.
    CClockApp app;
    advanceSession(0.5f);
    advanceSession(0.25f);
    // 0.5 and 0.25 add up without rounding in a float, so an exact comparison is right here.
    EXPECT_EQ(matchTime, 0.75f);
    app.over = true;
    advanceSession(0.5f);
    EXPECT_EQ(matchTime, 0.75f);
    // The last pair shows that the phase is still announced once the match is over, with the same
    // time twice because the clock stood still.
    EXPECT_EQ(app.announced,
              (std::vector<std::pair<float, float>>{{0.0f, 0.5f}, {0.5f, 0.75f}, {0.75f, 0.75f}}));

    clearSessionLevel();
    EXPECT_EQ(matchTime, 0.0f);
    EXPECT_EQ(previousMatchTime, 0.0f);
}

TEST_F(SessionTest, ExtentsMoveTowardTheirTargets) {
    CSessionRecord& s = sessionRecord();
    EXPECT_EQ(s.currentMin.x, FLT_MIN);
    EXPECT_EQ(s.currentMax.z, FLT_MAX);

    // Three kinds of axis at once: min x has to rise, min y and max y have to fall, and the others
    // already sit on their targets and must not move.
    s.currentMin = {0.0f, 0.0f, 0.0f};
    s.targetMin  = {60.0f, -60.0f, 0.0f};
    s.currentMax = {100.0f, 100.0f, 5.0f};
    s.targetMax  = {100.0f, 40.0f, 5.0f};
    advanceSession(1.0f / 60.0f);
    // Both distances are 60, and the expected first move is 60 * 1/60 * 0.35, about 0.35, so max y
    // goes from 100 to about 99.65.
    const float step = 60.0f * (1.0f / 60.0f) * 0.35f;
    EXPECT_EQ(s.currentMin.x, step);
    EXPECT_EQ(s.currentMin.y, -step);
    EXPECT_EQ(s.currentMin.z, 0.0f);
    EXPECT_EQ(s.currentMax.x, 100.0f);
    EXPECT_EQ(s.currentMax.y, 100.0f - step);

    // Many updates close in on the target without passing it.
    for (int i = 0; i < 5000; ++i) advanceSession(1.0f / 60.0f);
    EXPECT_NEAR(s.currentMin.x, 60.0f, 1e-3f);
    EXPECT_LE(s.currentMin.x, 60.0f);

    // Clearing the level puts current and target extents back to their starting values. The
    // reference s still reads the live record afterwards.
    clearSessionLevel();
    EXPECT_EQ(s.currentMin.x, FLT_MIN);
    EXPECT_EQ(s.targetMax.y, FLT_MAX);
}

// ---------------------------------------------------------------- symbols and statistics

TEST_F(SessionTest, MapSymbols) {
    struct Case {
        const char* name;
        std::string map;
        std::string published;
    };
    // The name is cut to 63 characters before the last dot is looked for. Sixty letters plus
    // ".b.lvl" are 66 characters, the cut leaves ".b." at the end, and dropping from the last dot
    // gives ".b". Seventy letters lose their dot in the cut, so all 63 stay.
    const Case cases[] = {
        {"without extension", "Duel", "Duel"},
        {"extension dropped", "Duel.lvl", "Duel"},
        {"cut at the last dot", "maps.v2.Duel.lvl", "maps.v2.Duel"},
        {"first 63 characters, then the dot", std::string(60, 'a') + ".b.lvl", std::string(60, 'a') + ".b"},
        {"a dot beyond 63 characters is not seen", std::string(70, 'a') + ".lvl", std::string(63, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publishMapSymbols(c.map.c_str());
        EXPECT_EQ(std::string(symGetPtr("_Map_")), c.published);
        EXPECT_EQ(std::string(symGetPtr("_MiniMapTx_")), c.published);
    }
}

// Start and result lines have no once-per-session limit, unlike the progress line. The second word
// follows the state at the time of sending: play, spectate or replay.
TEST_F(SessionTest, StartAndResultStatistics) {
    beginSession("Duel.lvl", 0);
    sendMapStartStats();
    sendMapResultStats(true);
    sendMapResultStats(false);
    setNetConnectionState(true, true);
    sendMapStartStats();
    // Leaves the spectating state first, so that the replay flag alone decides the last line.
    setNetConnectionState(false, false);
    g_replay.playing = true;                       // a recorded game is watched
    sendMapStartStats();
    EXPECT_EQ(g_stats.sent,
              (std::vector<std::string>{"map:play:4e1ff11d:start", "map:play:4e1ff11d:victory",
                                        "map:play:4e1ff11d:loss", "map:spectate:4e1ff11d:start",
                                        "map:replay:4e1ff11d:start"}));
}

TEST_F(SessionTest, ProgressStatistics) {
    struct Case {
        const char*           name;
        std::function<void()> setUp;
        std::string           expected;   // "" = nothing sent
    };
    // A solo game reads slot 0 even though the local index is 3, while a network game reads slot
    // 3, and "Wrong" in slot 0 would betray a mix-up. The craft name loses its last extension and
    // is held to 31 characters, so 40 letters become 31. Unset symbols print as [varn] and
    // [pilot].
    const Case cases[] = {
        {"solo game with defaults", [] {}, "map:inprogress:sologame:Win32:4e1ff11d:[varn]:[pilot]:mk"},
        {"solo game reads slot 0",
         [] {
             setNetLocalPlayerIndex(3);
             symSet("PlayerVarn0", "Hornet.v2.craft");
             symSet("PilotCustom0", "Ada");
             setInputUsingMouseKeyboard(false);
         },
         "map:inprogress:sologame:Win32:4e1ff11d:Hornet.v2:Ada:pad"},
        {"network game reads the local slot",
         [] {
             setSessionFlags(kSessionNetGame);
             setNetLocalPlayerIndex(3);
             symSet("PlayerVarn3", (std::string(40, 'x') + ".craft").c_str());
             symSet("PlayerVarn0", "Wrong");
         },
         "map:inprogress:netgame:Win32:4e1ff11d:" + std::string(31, 'x') + ":[pilot]:mk"},
        {"not while spectating", [] { setNetConnectionState(true, true); }, ""},
        {"not while a replay plays", [] { g_replay.playing = true; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        beginSession("Duel.lvl", 0);
        // Runs after beginSession, which stores its own flags and would wipe out the
        // kSessionNetGame that a case sets.
        c.setUp();
        sendMapProgressStats();
        sendMapProgressStats();                    // once per session at most
        const std::vector<std::string>& sent = g_stats.sent;
        if (c.expected.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent, std::vector<std::string>{c.expected});
        }
    }
    // The next session may send again.
    reset();
    beginSession("Duel.lvl", 0);
    sendMapProgressStats();
    // Starting a session clears progressSent, so the same map gives a second line without any
    // reset.
    beginSession("Duel.lvl", 0);
    sendMapProgressStats();
    EXPECT_EQ(g_stats.sent.size(), 2u);
}

}  // namespace
