// The online and end-of-match stat rules: level gaps, friends, boosts,
// skins, pilot pairs, whole teams dead in match-made games and the unlock
// counters of challenge results. The connection is the network stand-in's,
// opened and closed by the tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/online/matching.h"
#include "tests/support/matchingStates.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchState.h"
#include "game/online/friends.h"
#include "game/online/presence.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerRecord.h"
#include "game/player/playerStatRules.h"
#include "game/player/varnTitan.h"
#include "game/units/unlockCatalogue.h"

namespace {

// These values index record.counters through Count. The enum is unscoped so that they convert to
// int without a cast, and one test reaches the neighbouring counter by adding 1 to kOwnStyle.
enum : int {
    kSocialite = 139, kHumanPlayers = 154, kSkinT = 166, kSkinA = 167, kVal3 = 168,
    kPPlay2v2m = 190, kPPlay3v3m = 191, kAllDead2v2m = 192, kAllDead3v3m = 193,
    kSvsJ1 = 194, kSvsJ2 = 195, kTeamStyle = 271, kTeamTroll = 272, kOwnStyle = 276,
};

// The rules read and write state shared by the whole process: the player list, symbols, console
// queue, connection and match flags. SetUp and TearDown both clear it through Reset, so no test
// depends on what ran before it.
class StatRules : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // The crafts go first, while the players they were built on still exist; Reset then
        // destroys those players.
        crafts.clear();
        Reset();
    }
    // Static and free of gtest state, so the table-driven tests also call it between rows. Without
    // that, counters and players of one row would carry over into the next.
    static void Reset() {
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        resetMatchEconomy();
        consoleCancelAll();
        // Every test starts offline, so a test that needs a connection has to open it after Reset,
        // not before.
        setNetConnectionState(false, false);
        matching_states::connecting(false);
        setNetLocalPlayerIndex(0);
        inGame = false;
        preGameSeconds = 0.0f;
    }
    // Players in slots 0..n-1, teams by parity, levels as given (1 when
    // the list is short), every one human.
    void AddPlayers(int n, std::vector<int> levels = {}) {
        for (int i = 0; i < n; ++i) {
            CPlayer* player = createPlayer();
            player->index = i;
            player->team = i % 2;
            player->SetExists(true);
            player->record.Start(i, i < static_cast<int>(levels.size()) ? levels[i] : 1, player, 0.0f);
        }
    }
    // The slot must already be filled by AddPlayers. The settings come first because the
    // controller's constructor takes them.
    static void MakeComputer(int slot) {
        CPlayer* player = playerAt(slot);
        player->aiSettings = new CVarnAIInfo();
        player->aiController = new CAIController(player, player->aiSettings);
    }
    void GiveCraft(int slot) {
        // The vector owns the craft and the player gets a plain pointer. When the vector grows,
        // only the unique_ptrs move, not the titans, so pointers handed out earlier stay valid.
        crafts.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        playerAt(slot)->craft = crafts.back().get();
    }
    static int Count(int slot, int stat) { return playerAt(slot)->record.counters[stat]; }
    static int QueuedLines(const char* line) {
        int n = 0;
        // Only live commands whose whole text equals the line are counted; a longer command that
        // merely contains it does not match.
        for (const CPendingCmd* cmd : consolePendingQueue())
            n += cmd->IsLive() && std::string(cmd->text) == line ? 1 : 0;
        return n;
    }

    // Owns what the players' craft pointers refer to, so it must outlive their use and be emptied
    // before the players are destroyed.
    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

// In the first row the gaps to slot 0 are 3, 3, 4, 6 and 3, so exactly 3 is enough. The second row
// changes only slot 2 to level 6, a gap of 2; that slot is on slot 0's own team, so team mates are
// held to the gap too. The remaining rows each break one other condition.
TEST_F(StatRules, Val3NeedsSixPlayersAllThreeLevelsBelowAndAConnection) {
    struct Case {
        const char*      name;
        int              players;
        std::vector<int> levels;
        bool             connected;
        bool             asked;
        int              expected;
    } cases[] = {
        {"six, all 3 below", 6, {8, 5, 5, 4, 2, 5}, true, true, 1},
        {"one only 2 below", 6, {8, 5, 6, 4, 2, 5}, true, true, 0},
        {"five players", 5, {8, 5, 5, 4, 2}, true, true, 0},
        {"not asked", 6, {8, 5, 5, 4, 2, 5}, true, false, 0},
        {"offline", 6, {8, 5, 5, 4, 2, 5}, false, true, 0},
    };
    for (const Case& c : cases) {
        Reset();
        AddPlayers(c.players, c.levels);
        setNetConnectionState(c.connected, false);
        playerAt(0)->CountVal3Stat(c.asked);
        EXPECT_EQ(Count(0, kVal3), c.expected) << c.name;
    }
}

TEST_F(StatRules, SocialiteCountsOnceForAnyNumberOfFriendsAndNotForItself) {
    AddPlayers(4);
    for (int i = 0; i < 4; ++i)
        symSet(("P_Name" + std::to_string(i)).c_str(), ("pilot" + std::to_string(i)).c_str());
    setNetConnectionState(true, false);

    // Reset does not call this, so the test clears the friend list itself before it relies on who
    // is in it.
    friendsResetForTest();
    setFriendState("online", "pilot0");   // only the player's own name
    playerAt(0)->CountSocialiteStat();
    EXPECT_EQ(Count(0, kSocialite), 0);

    for (const char* name : {"pilot1", "pilot2", "pilot3"})
        setFriendState("online", name);
    // Three friends are now in the match, yet the counter goes from 0 to 1, not to 3.
    playerAt(0)->CountSocialiteStat();
    EXPECT_EQ(Count(0, kSocialite), 1);

    setNetConnectionState(false, false);
    playerAt(0)->CountSocialiteStat();
    EXPECT_EQ(Count(0, kSocialite), 1) << "offline nothing counts";
}

TEST_F(StatRules, BoostStatsSumTheTeamAndTheOwnCounts) {
    AddPlayers(3);   // slots 0 and 2 are team 0
    playerAt(0)->totalStats.Style = 2;
    playerAt(2)->totalStats.Style = 3;
    playerAt(1)->totalStats.Style = 7;   // the other team
    playerAt(2)->totalStats.Troll = 1;
    setNetConnectionState(true, false);
    // Team 0 has Style 2 + 3 = 5 and Troll 0 + 1 = 1; the 7 of slot 1 stays out. The own counter
    // takes slot 0's 2 alone.
    playerAt(0)->CountTeamBoostStats(true);
    EXPECT_EQ(Count(0, kTeamStyle), 5);
    EXPECT_EQ(Count(0, kTeamTroll), 1);
    EXPECT_EQ(Count(0, kOwnStyle), 2);
    EXPECT_EQ(Count(0, kOwnStyle + 1), 0) << "a sum of 0 counts nothing";

    // Slot 2 shares the team sum of 5, so the zero below comes from the false argument and not
    // from a lack of boosts.
    playerAt(2)->CountTeamBoostStats(false);
    EXPECT_EQ(Count(2, kTeamStyle), 0);
}

TEST_F(StatRules, BoostedPlayersCountHumansWithBoostSymbolsOnly) {
    AddPlayers(4);
    MakeComputer(3);
    symSet("P_BoostXp0", "1");
    symSet("P_BoostKd0", "1");
    symSet("P_BoostXp1", "0");
    symSet("P_BoostKd2", "2");
    symSet("P_BoostXp3", "1");   // a computer player
    // Starting at -1 shows that the function sets both results itself instead of adding to what
    // the caller passed in.
    int kd = -1;
    int xp = -1;
    countBoostedPlayers(kd, xp);
    // Slots 0 and 2 make two. The value "2" in slot 2 marks one boosted player; adding up the
    // values would give 3.
    EXPECT_EQ(kd, 2);
    EXPECT_EQ(xp, 1);
}

// A skin repeated inside a team fails that team and the six, while one repeated across teams fails
// only the six. "Plain" is unique but still fails both, since it has no underscore.
TEST_F(StatRules, SkinStatsByTeamParityAndForAllSix) {
    struct Case {
        const char*              name;
        std::vector<std::string> skins;   // slots 0..5
        int                      skinT0;  // for slot 0 (team 0)
        int                      skinT1;  // for slot 1 (team 1)
        int                      skinA;
    } cases[] = {
        {"all different", {"A_1", "A_2", "A_3", "A_4", "A_5", "A_6"}, 1, 1, 1},
        {"two equal in team 0", {"A_1", "A_2", "A_1", "A_4", "A_5", "A_6"}, 0, 1, 0},
        {"no underscore", {"A_1", "A_2", "Plain", "A_4", "A_5", "A_6"}, 0, 1, 0},
        {"equal across teams", {"A_1", "A_1", "A_3", "A_4", "A_5", "A_6"}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        Reset();
        AddPlayers(6);
        // One computer player makes the human count 5 of 6. The first row still expects all skin
        // stats, so its presence does not block them.
        MakeComputer(5);
        for (int i = 0; i < 6; ++i)
            playerAt(i)->skinName = c.skins[i];
        playerAt(0)->CountSkinStats(true);
        playerAt(1)->CountSkinStats(true);
        EXPECT_EQ(Count(0, kSkinT), c.skinT0) << c.name;
        EXPECT_EQ(Count(1, kSkinT), c.skinT1) << c.name;
        EXPECT_EQ(Count(0, kSkinA), c.skinA) << c.name;
        EXPECT_EQ(Count(0, kHumanPlayers), 5) << c.name;
    }
    // Not asked: only the human count.
    Reset();
    AddPlayers(2);
    playerAt(0)->skinName = "A_1";
    playerAt(0)->CountSkinStats(false);
    EXPECT_EQ(Count(0, kSkinT), 0);
    EXPECT_EQ(Count(0, kHumanPlayers), 2);
}

TEST_F(StatRules, PilotPairsCountThreeAgainstThree) {
    std::vector<std::unique_ptr<CUnlockInfo>> pilots;
    // Returns a plain pointer to an entry that the vector keeps alive; later additions do not move
    // the entry itself.
    auto pilot = [&](const char* name) {
        pilots.push_back(std::make_unique<CUnlockInfo>());
        pilots.back()->name = name;
        pilots.back()->kind = kUnlockPilot;
        return pilots.back().get();
    };
    const CUnlockInfo* first = pilot("sable");    // names compare without case
    const CUnlockInfo* second = pilot(kPilotPairSecondName);
    AddPlayers(6);
    // Team 0 (even slots) flies the second name, team 1 the first.
    for (int i = 0; i < 6; ++i)
        playerAt(i)->pilotStats.unlock = i % 2 == 0 ? second : first;
    setNetConnectionState(true, false);
    // The counter depends on the opposing trio: slot 0 flies the second name, faces three of the
    // first and gets kSvsJ1, while slot 1 sees the reverse.
    playerAt(0)->CountBotNameStats(true);
    playerAt(1)->CountBotNameStats(true);
    EXPECT_EQ(Count(0, kSvsJ1), 1);
    EXPECT_EQ(Count(0, kSvsJ2), 0);
    EXPECT_EQ(Count(1, kSvsJ2), 1);
    EXPECT_EQ(Count(1, kSvsJ1), 0);

    // The counters are not reset here, so a wrongly counted second call would show as 2.
    playerAt(4)->pilotStats.unlock = nullptr;   // only two left
    playerAt(0)->CountBotNameStats(true);
    EXPECT_EQ(Count(0, kSvsJ1), 1);
}

// A team wiped out alone awards the survivors' side, but when everybody is dead all slots get the
// other stat instead. In the three-player row slots 0 and 2 are the whole of team 0, so only the
// player count can stop the award.
TEST_F(StatRules, AllDeadStatsOnlyInMatchMadeGamesOfHumans) {
    struct Case {
        const char*      name;
        int              players;
        std::vector<int> dead;       // slots
        int              computer;   // slot, -1 none
        bool             matchMade;
        int              stat;       // counted ...
        std::vector<int> awarded;    // ... for these slots
    } cases[] = {
        {"2v2 team 0 dead", 4, {0, 2}, -1, true, kPPlay2v2m, {1, 3}},
        {"2v2 all dead", 4, {0, 1, 2, 3}, -1, true, kAllDead2v2m, {0, 1, 2, 3}},
        {"3v3 team 1 dead", 6, {1, 3, 5}, -1, true, kPPlay3v3m, {0, 2, 4}},
        {"3v3 all dead", 6, {0, 1, 2, 3, 4, 5}, -1, true, kAllDead3v3m, {0, 1, 2, 3, 4, 5}},
        {"2v2 with a computer player", 4, {0, 2}, 3, true, kPPlay2v2m, {}},
        {"not match-made", 4, {0, 2}, -1, false, kPPlay2v2m, {}},
        {"one of a team dead", 4, {0}, -1, true, kPPlay2v2m, {}},
        {"three players", 3, {0, 2}, -1, true, kPPlay2v2m, {}},
    };
    for (const Case& c : cases) {
        Reset();
        // Has to follow Reset, which sets the flag back to false.
        inGame = true;
        AddPlayers(c.players);
        for (int i = 0; i < c.players; ++i)
            GiveCraft(i);
        // The computer sits in slot 3, on the surviving side, and its presence also costs the
        // human in slot 1 the award.
        if (c.computer >= 0)
            MakeComputer(c.computer);
        for (int slot : c.dead)
            playerAt(slot)->dead = true;
        matching_states::connecting(c.matchMade);
        countAllDeadStats();
        // Each slot is checked against all four stats, so an award to the wrong player or of the
        // wrong kind fails as well as a missing one.
        for (int i = 0; i < c.players; ++i) {
            bool expected = false;
            for (int slot : c.awarded)
                expected = expected || slot == i;
            for (int stat : {kPPlay2v2m, kPPlay3v3m, kAllDead2v2m, kAllDead3v3m})
                EXPECT_EQ(Count(i, stat), expected && stat == c.stat ? 1 : 0) << c.name << " slot " << i;
        }
        // The next row's Reset destroys the players, so the crafts are released before it, in the
        // same order as in TearDown.
        crafts.clear();
    }
}

// Going from 2 to 5 saves but leaves CUnlock at 3, because the counter did not start at 0. From 0,
// CUnlock goes from 3 to 4, stays at 10 when that is the maximum, and goes from -5 to 1, where
// simply adding one would give -4. A counter already at or above the value is neither lowered nor
// saved.
TEST_F(StatRules, UnlockCountersRaiseCUnlockOnlyFromZeroAndAlwaysQueueASave) {
    struct Case {
        const char* name;
        int         before;
        int         value;
        int         unlockBefore;
        int         unlockMax;
        int         after;
        int         unlockAfter;
        int         saves;
    } cases[] = {
        {"2 to 5", 2, 5, 3, 10, 5, 3, 1},
        {"0 to 4", 0, 4, 3, 10, 4, 4, 1},
        {"0 to 4 at the maximum", 0, 4, 10, 10, 4, 10, 1},
        {"0 to 1 from a counter below 0", 0, 1, -5, 10, 1, 1, 1},
        {"already there", 5, 5, 3, 10, 5, 3, 0},
        {"already higher", 7, 5, 3, 10, 7, 3, 0},
    };
    for (const Case& c : cases) {
        Reset();
        symSetInt("Chal1", c.before);
        symSetInt("CUnlock", c.unlockBefore);
        symSetInt("CUnlockMax", c.unlockMax);
        raiseUnlockCounter(c.value, "Chal1");
        EXPECT_EQ(symGetInt("Chal1"), c.after) << c.name;
        EXPECT_EQ(symGetInt("CUnlock"), c.unlockAfter) << c.name;
        // Reset cancels pending commands before each row, so the number belongs to this row's
        // single call.
        EXPECT_EQ(QueuedLines("backend save"), c.saves) << c.name;
    }
}

}  // namespace
