// The end of a match for the local player: the end-of-match counters, the
// challenge stars, the match report, and the results screen's rewards
// (the reward found, the kudos and experience bars as timed symbol lines,
// the wait for the backend's answer).

#include "game/frontend/matchResults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/frontend/progression.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "TavoEngine/net/tavoJson.h"
#include "tests/support/matchingStates.h"

namespace {

// A copied console line with the delay it was queued with. The text is an owned string, so a
// result stays usable after the queue is run or cancelled.
struct SLine {
    std::string text;
    float       delay;
};

// Entries that are not live are skipped, so a cancelled line still sitting in the queue is not
// counted. The text is built from pointer and length and needs no terminator. Lines keep the
// queue's order, which the tests rely on when they look at the first and last one.
std::vector<SLine> pending() {
    std::vector<SLine> out;
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive()) out.push_back({std::string(c->text, c->length), c->delay});
    return out;
}

// The queued lines that begin with `prefix`.
std::vector<SLine> pendingWith(const std::string& prefix) {
    // The comparison starts at position 0, which is valid even for an empty line, and a line
    // shorter than the prefix simply compares unequal.
    std::vector<SLine> out;
    for (const SLine& l : pending())
        if (l.text.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

// The marker text survives when the lookup finds no symbol, so a test can tell a symbol that was
// never set from one set to an empty string.
std::string sym(const char* name) {
    std::string value = "<missing>";
    symGet(name, value);
    return value;
}

// Goes through the counter's name, so the tests don't depend on the order of the counters. The
// slot must hold a player.
int counter(int slot, const char* name) { return playerAt(slot)->record.counters[statCounterByName(name)]; }

// Nearly everything these tests touch is global: the symbol table, the console queue, the players,
// the connection and the kept rewards. Reset therefore runs before and after a test, and the
// table-driven tests call it again for each row.
class MatchResults : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // Cancelling and then running for zero seconds empties the queue without letting time
        // pass. Several tests use the same pair halfway through, to drop what the match's end
        // queued before they look at the results screen's own lines.
        consoleCancelAll();
        consoleRunPending(0.0f);
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        setNetConnectionState(false, false);
        matching_states::connecting(false);
        setNetLocalPlayerIndex(0);
        backendResetForTest();
        backendEndpointsResetForTest();
        progressionResetForTest();
        setLocalPlayerLevel(-1);
        matchResultsResetForTest();
        matchTime = 0.0f;
    }
    // Human players in slots 0..n-1, teams by parity.
    static void AddPlayers(int n) {
        // The slot number is both index and team parity, so a fresh player table is expected. With
        // four players, slots 0 and 2 get the alliance mask 0b0101 and slots 1 and 3 get 0b1010; a
        // player's own bit is part of its mask.
        for (int i = 0; i < n; ++i) {
            CPlayer* player = createPlayer();
            player->index = i;
            player->team  = i % 2;
            player->allianceMask = 0;
            player->SetExists(true);
            player->record.Start(i, 1, nullptr, 0.0f);
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (j % 2 == i % 2) playerAt(i)->allianceMask |= 1u << j;
    }
    static void MakeComputer(int slot) {
        CPlayer* player = playerAt(slot);
        // The settings are assigned first because the controller is constructed from them. A slot
        // counts as a computer in these tests once both are there.
        player->aiSettings = new CVarnAIInfo();
        player->aiController = new CAIController(player, player->aiSettings);
    }
    // The star limits are times, so the smallest is the hardest. Integer division makes a target
    // of 60 into 60, 67 (60 + 7) and 72 (60 + 12) seconds for three, two and one star. The
    // challenge's number travels in the par field.
    static void SetChallenge(int mode, const char* name, int number, int target) {
        GameMode = mode;
        challengeInfo.name = name;
        challengeInfo.par = static_cast<float>(number);
        challengeInfo.stars[0] = static_cast<float>(target);
        challengeInfo.stars[1] = static_cast<float>(target + target / 8);
        challengeInfo.stars[2] = static_cast<float>(target + target / 5);
    }
};

// ---------------------------------------------------------------------------
// Challenge stars

TEST_F(MatchResults, ChallengeStarsByTimeResultAndConnection) {
    struct Case {
        const char* name;
        const char* challenge;
        int         number;
        float       seconds;
        bool        won;
        bool        online;
        const char* starsSymbol;    // "ChallengeStars" afterwards
        int         threeStarCount; // CapC<number>
        int         timeCount;      // min_CapT<number>
        const char* showNext;
        const char* nextAt;
        const char* starSymbol;     // "CSCap<number + 1>"
    };
    // With the limits 60, 67 and 72, the row at exactly 67 s still earns two stars, so that limit
    // is inclusive. At 70 s one star is left and the next one is announced at 67; at 80 s there is
    // none and the next is at 72. A win without stars leaves the star symbol unset instead of
    // writing 0.
    const Case cases[] = {
        {"three stars inside T3", "capture", 0, 59.9f, true, false, "3", 1, 60, "<missing>", "<missing>", "3"},
        {"two stars at T2", "capture", 0, 67.0f, true, false, "2", 0, 67, "1", "60", "2"},
        {"one star past T2", "capture", 2, 70.0f, true, false, "1", 0, 70, "1", "67", "1"},
        {"no star past T1", "capture", 0, 80.0f, true, false, "0", 0, 80, "1", "72", "<missing>"},
        {"online: nothing, symbol untouched", "capture", 0, 59.9f, true, true, "<missing>", 0, 0, "<missing>",
         "<missing>", "<missing>"},
        {"lost: no stars", "capture", 0, 59.9f, false, false, "0", 0, 0, "<missing>", "<missing>", "<missing>"},
        {"number out of range", "capture", 4, 59.9f, true, false, "<missing>", 0, 0, "<missing>", "<missing>",
         "<missing>"},
        {"name compared exactly", "Capture", 0, 59.9f, true, false, "<missing>", 0, 0, "<missing>", "<missing>",
         "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, symbols and counters of the row before would survive and the rows
        // expecting a missing symbol would fail.
        Reset();
        AddPlayers(1);
        SetChallenge(kGameModeChallengeCapture, c.challenge, c.number, 60);
        setNetConnectionState(c.online, false);
        symSetInt("CSDes2", 2);   // an earlier challenge's stars count in the sum
        // Milliseconds are truncated while the seconds passed beside them are rounded: 59.9 s
        // becomes 59900 ms and 60 s. That is why the first row earns three stars yet its time
        // counter reads 60.
        const int ms = static_cast<int>(c.seconds * 1000.0f);
        playerAt(0)->CountChallengeStars(c.won, static_cast<int>(c.seconds + 0.5f), ms);
        // Number 4 has no counters of its own here, so the names fall back to number 0. That row
        // then checks that an out-of-range number did not spill into the first challenge's
        // counters and symbol.
        const int n = c.number < 4 ? c.number : 0;
        EXPECT_EQ(sym("ChallengeStars"), c.starsSymbol);
        EXPECT_EQ(counter(0, ("CapC" + std::to_string(n)).c_str()), c.threeStarCount);
        EXPECT_EQ(counter(0, ("min_CapT" + std::to_string(n)).c_str()), c.timeCount);
        EXPECT_EQ(sym("_ShowNextStarTime_"), c.showNext);
        EXPECT_EQ(sym("_NextStarAt_"), c.nextAt);
        // Star symbols count from 1 while the counters count from 0: challenge 0 uses CapC0 and
        // CSCap1.
        const std::string starSymbol = "CSCap" + std::to_string(n + 1);
        EXPECT_EQ(sym(starSymbol.c_str()), c.starSymbol);
        // The sum of the 15 star symbols, for every won offline challenge.
        const bool summed = c.won && !c.online;
        // An expected value that begins with '<' is the marker for a missing symbol and adds no
        // stars. The first row sums to 2 + 3 = 5. The out-of-range and misspelt rows still expect
        // 2, because the sum is taken even when the challenge itself earns nothing.
        const int stars = c.starSymbol[0] == '<' ? 0 : std::stoi(c.starSymbol);
        EXPECT_EQ(counter(0, "max_ChalStars"), summed ? 2 + stars : 0);
    }
}

// Challenge number 1 maps to CSDes2, which already holds 3. Finishing in 70 s against 60, 67 and
// 72 earns one star: ChallengeStars reports this run's 1, while the stored best stays 3 and the
// sum is built from the stored value.
TEST_F(MatchResults, AStarSymbolOnlyRises) {
    AddPlayers(1);
    symSetInt("CSDes2", 3);
    SetChallenge(kGameModeChallengeDestroy, "destroy", 1, 60);
    playerAt(0)->CountChallengeStars(true, 70, 70000);
    EXPECT_EQ(sym("CSDes2"), "3");
    EXPECT_EQ(sym("ChallengeStars"), "1");
    EXPECT_EQ(counter(0, "max_ChalStars"), 3);
}

// ---------------------------------------------------------------------------
// End-of-match counters, through the results step

TEST_F(MatchResults, EndOfMatchCountersOfTheLocalPlayer) {
    // A row lists just the counters it cares about. A zero in the list is a deliberate check that
    // the counter was not touched.
    struct Case {
        const char* name;
        int         mode;
        float       time;
        bool        won;
        const char* craft;
        std::vector<std::pair<const char*, int>> counts;
    };
    // The craft's counter expects whole minutes, cut off, but at least 1: 50 s gives 1, 125 s
    // gives 2 and 1195 s gives 19. GameLength is rounded instead, so 1200.5 s gives 1201. The
    // skinned craft counts under its base name and adds one to Skin. The Tutorial and the
    // challenges count as played but leave the win and loss counters checked here at 0.
    const Case cases[] = {
        {"50 s with FighterA", kGameModeFreeForAll, 50.0f, false, "FighterA",
         {{"GameLength", 50}, {"UseFighterA", 1}, {"MatchLost", 1}, {"OfflineMatch", 1}, {"MatchWon", 0}}},
        {"a skin of the chopper, won", kGameModeFreeForAll, 125.0f, true, "chopper_Gold",
         {{"GameLength", 125}, {"UseChopper", 2}, {"Skin", 1}, {"MatchWon", 1}, {"OfflineMatchWon", 1},
          {"FastDestroy", 1}, {"OnlineMatch", 0}}},
        {"a win at 1195 s", kGameModeFreeForAll, 1195.0f, true, "Saucer", {{"BuzzerWin", 1}, {"UseSaucer", 19}}},
        {"a win at 1200.5 s", kGameModeFreeForAll, 1200.5f, true, "Saucer", {{"BuzzerWin", 0}, {"GameLength", 1201}}},
        {"a loss at 1195 s", kGameModeFreeForAll, 1195.0f, false, "Saucer", {{"BuzzerWin", 0}}},
        {"the Tutorial", kGameModeTutorial, 30.0f, true, "FighterA",
         {{"PlayTutorial", 1}, {"MatchWon", 0}, {"OfflineMatch", 0}, {"UseFighterA", 1}}},
        {"a survival", kGameModeSurvival, 90.0f, false, "Stealth",
         {{"PlaySurvival", 1}, {"MatchLost", 1}, {"UseStealth", 1}}},
        {"a capture challenge", kGameModeChallengeCapture, 90.0f, false, "FighterNeo",
         {{"PlayCapC", 1}, {"PlayAnyC", 1}, {"MatchLost", 0}, {"UseFighterNeo", 1}}},
        {"a win challenge", kGameModeChallengeWin, 90.0f, false, "FighterA", {{"PlayWinC", 1}, {"PlayAnyC", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddPlayers(1);
        GameMode = c.mode;
        playerAt(0)->skinName = c.craft;
        matchTime = c.time;
        // The mode, the craft's name and the match time must be in place before this call, since
        // they are read from the match and the player and not passed in.
        playerAt(0)->OnMatchEnd(c.won);
        for (const auto& count : c.counts) EXPECT_EQ(counter(0, count.first), count.second) << count.first;
    }
}

TEST_F(MatchResults, OnlineCountersAndTheEndGameSummary) {
    AddPlayers(4);
    setNetConnectionState(true, false);
    matching_states::connecting(true);
    setLocalPlayerLevel(12);
    // Slot 0 outscores its one ally by 50 to 40, so the zero expected for MVPPvp3 comes from the
    // size of the alliance and not from the score.
    playerAt(0)->record.score = 50;
    playerAt(2)->record.score = 40;
    // These pairs come back as the summary's "built/lost" text for slot 0, 7/2, and the
    // "destroyed" text for slot 1, 9/4.
    playerAt(0)->record.counters[kStatBuiltAnyUnit] = 7;
    playerAt(0)->record.counters[kStatLostVarn] = 2;
    playerAt(1)->record.counters[kStatVarnDestroyedAnyUnit] = 9;
    playerAt(1)->record.counters[statCounterByName("VarnDestroyedEnemyVarn")] = 4;
    matchTime = 300.0f;
    // One call on the local player closes the match for the others too: slot 1 gets its MatchLost
    // below although OnMatchEnd is not called on it.
    playerAt(0)->OnMatchEnd(true);

    EXPECT_EQ(counter(0, "MMPlay"), 1);
    EXPECT_EQ(counter(0, "MMWon"), 1);
    EXPECT_EQ(counter(0, "OnlineMatchWon"), 1);
    EXPECT_EQ(counter(0, "seq_OnlineWin"), 1);
    EXPECT_EQ(counter(0, "PlayPvP"), 1);
    EXPECT_EQ(counter(0, "max_PLvl"), 12);
    EXPECT_EQ(counter(1, "MatchLost"), 1);   // the other team lost
    EXPECT_EQ(counter(1, "MMWon"), 0);
    EXPECT_EQ(counter(0, "MVPPvp3"), 0);     // an alliance of two
    EXPECT_EQ(sym("EG_StatBuilt0"), "7/2");
    EXPECT_EQ(sym("EG_StatKilled1"), "9/4");
    EXPECT_EQ(sym("_LocalInd"), "0");
    EXPECT_EQ(sym("_OtherInd"), "1");
    EXPECT_EQ(sym("MR_KudosTotal"), "...");
}

// "_OtherInd" is the other side's parity for every local slot.
TEST_F(MatchResults, TheOtherIndexIsTheOtherSidesParity) {
    const struct {
        int         slot;
        const char* other;
    } cases[] = {{0, "1"}, {1, "0"}, {2, "1"}, {3, "0"}, {4, "1"}, {5, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        Reset();
        // Six players, so that every slot in the table exists. The local index has to be set
        // before the match's end, which writes both symbols.
        AddPlayers(6);
        setNetLocalPlayerIndex(c.slot);
        playerAt(c.slot)->OnMatchEnd(true);
        EXPECT_EQ(sym("_LocalInd"), std::to_string(c.slot));
        EXPECT_EQ(sym("_OtherInd"), c.other);
    }
}

// ---------------------------------------------------------------------------
// The match report

TEST_F(MatchResults, TheReportNamesQuittersOnlyFromTheLowestHuman) {
    struct Case {
        const char* name;
        int         local;
        bool        online;
        const char* quitters;
    };
    const Case cases[] = {
        {"the lowest human reports", 1, true, "\"Quitters\":[\"Bo\\\"b\"]"},
        {"a higher human does not", 3, true, "\"Quitters\":[]"},
        {"offline nobody quits", 1, false, "\"Quitters\":[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        backendSetStateForTest(kBackendConnected);
        // Slots 0 and 2 are computers, which leaves 1 as the lowest human and 3 as the higher one.
        // Slot 0 is marked as switched to a computer and so counts as a player who left; slot 2
        // was a computer all along and must not be named.
        AddPlayers(4);
        MakeComputer(0);
        playerAt(0)->switchedToAI = true;
        MakeComputer(2);
        // This name checks two things at once: the quote must be escaped in the JSON, and the part
        // from the star on is left out, giving Bo\"b in the report.
        symSet("P_Name0", "Bo\"b*2");
        symSet("P_Name2", "Bot");
        setNetConnectionState(c.online, false);
        setNetLocalPlayerIndex(c.local);
        playerAt(c.local)->OnMatchEnd(false);
        const std::string body = backendLastFormForTest("completeGame");
        EXPECT_NE(body.find(c.quitters), std::string::npos) << body;
        // Only the other human's stats go with the report.
        const int other = c.local == 1 ? 3 : 1;
        // The body must not hold an empty object for the other human, while computer slot 0 must
        // have exactly that. AgainstHumans follows the connection and not the number of humans,
        // which is two in all rows.
        EXPECT_EQ(body.find("\"OStats" + std::to_string(other) + "\":{}"), std::string::npos) << body;
        EXPECT_NE(body.find("\"OStats0\":{}"), std::string::npos) << body;
        EXPECT_NE(body.find("\"AgainstHumans\":" + std::string(c.online ? "true" : "false")), std::string::npos);
    }
}

TEST_F(MatchResults, AReplayOrSpectatorViewSendsNothingAndFinishes) {
    AddPlayers(2);
    // The second flag makes this a view of a match and not a played one. The report then stays
    // unsent, and the line that lets the screen finish has to be queued straight away because no
    // answer will follow.
    setNetConnectionState(true, true);
    matchTime = 100.0f;
    playerAt(0)->OnMatchEnd(true);
    EXPECT_TRUE(matchResultsLog().lastWasView);
    EXPECT_EQ(backendLastFormForTest("completeGame"), "");
    EXPECT_EQ(pendingWith("sym set _EgFinishOk_ 1").size(), 1u);
    EXPECT_EQ(counter(0, "GameLength"), 100);   // the counters still run
}

// ---------------------------------------------------------------------------
// The rewards screen

MatchRewards rewardsOf(int baseKudos, int bonusKudos, int baseXp) {
    // Entry 0 is the base amount and entry 3 a bonus; what is not set here keeps the defaults of
    // MatchRewards.
    MatchRewards r;
    r.kudos[0] = baseKudos;
    r.kudos[3] = bonusKudos;
    r.xp[0] = baseXp;
    return r;
}

TEST_F(MatchResults, KudosBarsAsTimedLines) {
    struct Case {
        const char* name;
        int         base, bonus;
        size_t      steps;
        const char* totalNow;     // "MR_KudosTotal" right after the call
        const char* lastTotal;    // the last queued total
    };
    // The number of steps is not the number of kudos: 300 kudos, half of them bonus, take 350
    // lines. The lines share the stretch from 1.5 s to just under 4 s whatever their count, so 700
    // steps lie about 3.6 ms apart and 350 about 7.1 ms.
    const Case cases[] = {
        {"700 base kudos fill the bar in 700 steps", 700, 0, 700, "...", "sym set MR_KudosTotal 700"},
        {"300 kudos, half of them bonus", 150, 150, 350, "...", "sym set MR_KudosTotal 300"},
        {"no kudos: the total at once", 0, 0, 0, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // No match end runs in this test, so the placeholder is written by hand. It must still be
        // there after the push when timed lines follow, and be replaced at once when there is
        // nothing to count.
        symSet("MR_KudosTotal", "...");
        resultsSnapshotRewards(rewardsOf(c.base, c.bonus, 0));
        resultsPushFetched();
        EXPECT_EQ(sym("MR_KudosTotal"), c.totalNow);
        const std::vector<SLine> totals = pendingWith("sym set MR_KudosTotal ");
        // A fatal check, because first and last element are read next; the row without steps
        // leaves before that.
        ASSERT_EQ(totals.size(), c.steps);
        if (c.steps == 0) continue;
        EXPECT_FLOAT_EQ(totals.front().delay, 1.5f);
        EXPECT_LT(totals.back().delay, 4.0f);
        EXPECT_GT(totals.back().delay, 3.99f);
        EXPECT_EQ(totals.back().text, c.lastTotal);
        EXPECT_EQ(pendingWith("gameui refreshFilterName EGKudosUpdate").size(), c.steps);
    }
}

TEST_F(MatchResults, ExperienceBarGrowsByTheLevelsShare) {
    struct Case {
        const char* name;
        int         xp;
        size_t      steps;
        const char* lastGrowth;
    };
    // Kept at the match's end: 100 to the next level of a 200 span.
    const Case cases[] = {
        {"60 of 200: 210 units", 60, 70, "sym set _PLevelProgNewTotal 210"},
        {"past the level: the rest of the bar", 150, 175, "sym set _PLevelProgNewTotal 350"},
        {"nothing: the total at once", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddPlayers(1);
        symSet("P_Level", "3");
        // What the progression keeps for the match end.
        const_cast<ProgressionState&>(progressionState()).xpToNextLevel = 100;
        const_cast<ProgressionState&>(progressionState()).levelSpan = 200.0f;
        playerAt(0)->OnMatchEnd(true);
        consoleCancelAll();
        consoleRunPending(0.0f);
        // Offline, the match's end has already taken the rewards as empty; this snapshot replaces
        // them, and the push below shows the new ones.
        resultsSnapshotRewards(rewardsOf(0, 0, c.xp));
        resultsPushFetched();
        const std::vector<SLine> growth = pendingWith("sym set _PLevelProgNewTotal ");
        ASSERT_EQ(growth.size(), c.steps);
        if (c.steps == 0) {
            EXPECT_EQ(sym("MR_ExpTotal"), "0");
            continue;
        }
        // The experience bar starts at 5 s, after the last kudos line, which falls before 4 s.
        EXPECT_FLOAT_EQ(growth.front().delay, 5.0f);
        EXPECT_EQ(growth.back().text, c.lastGrowth);
        EXPECT_EQ(sym("P_Level_now"), "3");
    }
}

TEST_F(MatchResults, ALevelWithoutSpanDoesNotGrowTheBar) {
    AddPlayers(1);
    playerAt(0)->OnMatchEnd(true);   // nothing kept: span 0
    // With a span of 0 there is no share to work out. The timed lines are still queued, but the
    // last one must leave the growth at 0.
    resultsSnapshotRewards(rewardsOf(0, 0, 50));
    resultsPushFetched();
    const std::vector<SLine> growth = pendingWith("sym set _PLevelProgNewTotal ");
    ASSERT_FALSE(growth.empty());
    EXPECT_EQ(growth.back().text, "sym set _PLevelProgNewTotal 0");
}

TEST_F(MatchResults, TheRewardFound) {
    struct Case {
        const char* name;
        const char* item;
        const char* lastAdd;
        const char* found, *tip, *icon, *alt;
    };
    // The rows below keep plain pointers into these three strings, so they are declared first and
    // must outlive the table. The tip is cut to 63 characters, 13 of prefix and 50 of the name;
    // the icon path to 127, 6 of prefix and 121 of the name.
    const std::string longName(200, 'x');
    const std::string longTip  = ("MF_CustomTip_" + longName).substr(0, 63);
    const std::string longIcon = ("units/" + longName).substr(0, 127);
    // An added unit takes precedence over an item: the first row has both and shows the unit. Its
    // trailing underscore is dropped, and the team colour from TC0 ends the icon's name.
    const Case cases[] = {
        {"a unit added", "Hat", "Tank_", "1", "MF_CustomTip_Tank", "units/Tank/IconsBlue", "units/Tank/IconUnique"},
        {"an item", "Hat", "", "1", "HatDesc", "items/HatIcon", "items/HatOpen"},
        {"nothing", "", "", "0", "", "", ""},
        {"a long name stays in its buffer", "", longName.c_str(), "1", longTip.c_str(), longIcon.c_str(),
         longIcon.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        symSet("TC0", "Blue");
        MatchRewards r;
        r.item = c.item;
        r.lastAdd = c.lastAdd;
        resultsSnapshotRewards(r);
        resultsPushFetched();
        EXPECT_EQ(sym("_FoundReward_"), c.found);
        EXPECT_EQ(sym("_FoundRewardTT_"), std::string(c.tip));
        // The icon is compared by its expected beginning, so more text may follow it.
        EXPECT_EQ(sym("_FoundRewardIcon_").substr(0, std::string(c.icon).size()), std::string(c.icon));
        EXPECT_EQ(sym("_FoundRewardIconAlt_"), std::string(c.alt));
        // The screen starts as not finished and a single queued line releases it later.
        EXPECT_EQ(sym("_EgFinishOk_"), "0");
        EXPECT_EQ(pendingWith("sym set _EgFinishOk_ 1").size(), 1u);
    }
}

// Before the rewards arrive the screen asks again every 0.25 s; clearing the
// level (the map cleared or the next match loading) ends the wait.
TEST_F(MatchResults, TheWaitForRewardsEndsWithTheLevel) {
    consoleExecute("varn pushFetchedGameResults");
    std::vector<SLine> polls = pendingWith("|varn pushFetchedGameResults");
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_FLOAT_EQ(polls[0].delay, 0.25f);
    // Slightly more than the 0.25 s delay, so the poll fires and queues itself again. After two
    // rounds there must still be one poll and not a growing pile.
    consoleRunPending(0.26f);
    consoleRunPending(0.26f);
    polls = pendingWith("|varn pushFetchedGameResults");
    ASSERT_EQ(polls.size(), 1u);   // asked again, nothing shown
    EXPECT_EQ(sym("_FoundReward_"), "<missing>");
    consoleLevelExit();
    EXPECT_TRUE(pendingWith("|varn pushFetchedGameResults").empty());

    // Rewards of that match arriving late are not the next match's.
    resultsSnapshotRewards(rewardsOf(10, 0, 0));
    AddPlayers(1);
    backendSetStateForTest(kBackendConnected);
    playerAt(0)->OnMatchEnd(true);
    consoleCancelAll();
    consoleRunPending(0.0f);
    resultsPushFetched();
    EXPECT_EQ(pendingWith("|varn pushFetchedGameResults").size(), 1u);
}

// Offline no answer comes: the match's end takes the rewards as empty, and
// the results screen finishes.
TEST_F(MatchResults, OfflineTheResultsScreenFinishes) {
    AddPlayers(1);
    matchTime = 200.0f;
    playerAt(0)->OnMatchEnd(true);
    // Ready before any push, which is what keeps the screen from polling. The queue is emptied
    // next so that the finishing line counted below comes from the push alone.
    EXPECT_TRUE(matchResultsLog().rewardsReady);
    consoleCancelAll();
    consoleRunPending(0.0f);
    resultsPushFetched();
    EXPECT_TRUE(pendingWith("|varn").empty());
    EXPECT_EQ(sym("MR_KudosTotal"), "0");
    EXPECT_EQ(sym("MR_ExpTotal"), "0");
    EXPECT_EQ(pendingWith("sym set _EgFinishOk_ 1").size(), 1u);
    EXPECT_EQ(pendingWith("gamemsg log Reward XP: <BG>0</> Kudos: <Gd>0</>").size(), 1u);
}

}  // namespace
