// Teams and alliances, whether a player is still in the match, the seat
// symbols, staff names, and the outposts by team with the nearest-base
// queries.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/support/outpostFixtures.h"

namespace {

// The fixture owns the crafts, outposts and fortresses, while players, match state, symbols and
// pads are global. Those globals are reset before and after a test, so nothing depends on the
// order in which the tests run.
class PlayerTeams : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        // The players go first, while the crafts they may refer to still exist; the vectors are
        // emptied after that.
        reset();
        crafts.clear();
        outposts.clear();
        fortresses.clear();
    }
    static void reset() {
        destroyAllPlayers();
        matchStateReset();
        symTableReset();
        setNetLocalPlayerIndex(0);
        setStaffNameHashesForTest(nullptr, 0);
        for (int slot = 0; slot < kMaxPlayerSlots; ++slot)
            setPadInUse(slot, false);
    }
    // Players in slots 0..count-1, each on its own team with its own bit;
    // those in `existing` exist.
    void addPlayers(int count, const std::vector<int>& existing) {
        // createPlayer appends to the list, so the bit 1 << i belongs to slot i only if the list
        // was empty. Tests that loop over cases therefore call destroyAllPlayers before this.
        for (int i = 0; i < count; ++i) {
            CPlayer* player = createPlayer();
            player->allianceMask = 1u << i;
        }
        // Writes the field directly and not through SetExists, so no P_Player…Exists symbol is
        // set. Tests that look at the symbols rely on that.
        for (int slot : existing)
            playerAt(slot)->exists = true;
    }
    // The craft belongs to `crafts`, the player just points to it. destroyAllPlayers queues a
    // player's crafts for deletion, so a test that calls this must set the player's craft back to
    // nullptr before the players are destroyed, or two owners would free it.
    CVarnTitan* giveCraft(int slot, const Vec3& at) {
        crafts.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        crafts.back()->SetPosition(at);
        playerAt(slot)->craft = crafts.back().get();
        return crafts.back().get();
    }
    // The queries are given no list by the test: making an outpost is enough for them to find it,
    // and destroying it takes it out again. The returned pointer stays valid while the vector
    // grows, until the vector is cleared.
    COutpost* addOutpost(int team, const Vec3& at, bool nocap = false) {
        outposts.push_back(std::make_unique<CTestOutpost>(team));
        outposts.back()->SetPosition(at);
        outposts.back()->nocap = nocap;
        return outposts.back().get();
    }
    CFortress* addFortress(int team, const Vec3& at) {
        fortresses.push_back(std::make_unique<CFortress>(team));
        fortresses.back()->SetPosition(at);
        return fortresses.back().get();
    }

    std::vector<std::unique_ptr<CVarnTitan>> crafts;
    std::vector<std::unique_ptr<COutpost>>   outposts;
    std::vector<std::unique_ptr<CFortress>>  fortresses;
};

// Gives both length and order to one comparison. The array is read in the body, after the
// arguments have been worked out, so the call that fills it can stand beside it as the count.
std::vector<int> listOf(const int* slots, int count) {
    return std::vector<int>(slots, slots + count);
}

// Slots 0 to 5 are the playing ones, 6 is the horde and 7 belongs to nobody. Allies are the
// existing playing slots whose bit is in the mask; enemies are the other existing playing slots,
// and then the horde unless the horde itself asks.
TEST_F(PlayerTeams, AlliesAndEnemiesOfAPlayer) {
    struct Case {
        const char*      name;
        int              players;     // slots 0..players-1 are in the list
        std::vector<int> existing;
        int              slot;
        uint32_t         mask;
        std::vector<int> allies;
        std::vector<int> enemies;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    // Mask 42 is binary 101010, so bits 1, 3 and 5. Mask 0x0B is bits 0, 1 and 3, but slot 1 does
    // not exist there, which leaves 0 and 3 as allies and 2 as an enemy. Mask 0x41 adds the
    // horde's bit 6, which changes neither list.
    const Case cases[] = {
        {"free for all: itself, every other and the horde", 8, all, 2, 1u << 2,
         {2}, {0, 1, 3, 4, 5, 6}},
        {"team of odd slots (mask 42)", 8, all, 3, 42u, {1, 3, 5}, {0, 2, 4, 6}},
        {"allies that do not exist are skipped", 8, {0, 2, 3, 6}, 0, 0x0Bu, {0, 3}, {2, 6}},
        {"the horde bit makes no ally of the horde", 8, all, 0, 0x41u, {0}, {1, 2, 3, 4, 5, 6}},
        {"the horde has no horde enemy", 8, all, 6, 1u << 6, {}, {0, 1, 2, 3, 4, 5}},
        {"slot 7 is nobody's; it sees the horde", 8, all, 7, 1u << 7, {}, {0, 1, 2, 3, 4, 5, 6}},
        {"the horde is an enemy even with no slot 6", 2, {0, 1}, 1, 1u << 1, {1}, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        addPlayers(c.players, c.existing);
        CPlayer* player = playerAt(c.slot);
        // Only the asking player's mask is replaced. Slots 1 and 5 keep just their own bits and
        // still count as allies of slot 3, so the relation is read from one side.
        player->allianceMask = c.mask;

        // The enemy array has its own bound because the horde can come on top of the playing
        // slots: slot 7 lists seven enemies.
        int allies[kPlayingSlots] = {};
        int enemies[kMaxEnemies] = {};
        EXPECT_EQ(listOf(allies, player->GetAllies(allies)), c.allies);
        EXPECT_EQ(listOf(enemies, player->GetEnemies(enemies)), c.enemies);
        EXPECT_EQ(player->AllyCount(), static_cast<int>(c.allies.size()));
        // With nullptr nothing is written and the count alone comes back, so a caller can ask for
        // the size first.
        EXPECT_EQ(player->GetEnemies(nullptr), static_cast<int>(c.enemies.size()));
        // For a player that does not exist the slot functions give a fixed answer instead, as the
        // next test shows, so the two ways are compared for existing players.
        if (player->exists) {
            int byAlly[kPlayingSlots] = {};
            int byEnemy[kMaxEnemies] = {};
            EXPECT_EQ(listOf(byAlly, playerAlliesOf(c.slot, byAlly)), c.allies);
            EXPECT_EQ(listOf(byEnemy, playerEnemiesOf(c.slot, byEnemy)), c.enemies);
        }
    }
}

// A slot without an existing player has team -1, is its own single ally and has no enemies. The
// lookups accept an index outside the list, even a negative one.
TEST_F(PlayerTeams, SlotQueriesWithoutAnExistingPlayer) {
    addPlayers(4, {0, 1, 3});
    // Differs from the slot number, so a function that returned the index would fail.
    playerAt(1)->team = 5;
    struct Case { const char* name; int slot; int team; };
    const Case cases[] = {
        {"existing",            1,  5},
        {"in the list, absent", 2,  -1},
        {"past the list",       6,  -1},
        {"past the slots",      9,  -1},
        {"negative",            -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playerTeam(c.slot), c.team);
        if (c.team >= 0)
            continue;
        // The 42 is there to be overwritten. The slot asked for is written as it came, so after a
        // call with -1 the list holds -1: an entry in it is no proof of a valid index.
        int out[kMaxEnemies] = {42, 42};
        EXPECT_EQ(playerAlliesOf(c.slot, out), 1);
        EXPECT_EQ(out[0], c.slot);
        EXPECT_EQ(playerAlliesOf(c.slot, nullptr), 1);
        EXPECT_EQ(playerEnemiesOf(c.slot, out), 0);
        EXPECT_EQ(playerEnemiesOf(c.slot, nullptr), 0);
    }
}

// Each existing player counts -1 if it is on the asking player's team, the asking one included,
// and +1 otherwise. The team decides, not the alliance mask: addPlayers gave the players separate
// bits, yet 0 and 2 count as one side.
TEST_F(PlayerTeams, EnemyMinusAllyCountOverExistingPlayers) {
    // Teams 0, 1, 0, 1, 0; slot 4 does not exist.
    addPlayers(5, {0, 1, 2, 3});
    const int teams[] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i)
        playerAt(i)->team = teams[i];
    EXPECT_EQ(playerAt(0)->EnemyMinusAllyCount(), 0);    // -1 -1 (itself, 2), +1 +1
    playerAt(3)->team = 0;
    // Teams are now 0, 1, 0, 0 among the existing four: -3 for slots 0, 2 and 3, +1 for slot 1.
    EXPECT_EQ(playerAt(0)->EnemyMinusAllyCount(), -2);   // three of its team, one other
    // Slot 1 is alone on its team: -1 for itself, +3 for the others.
    EXPECT_EQ(playerAt(1)->EnemyMinusAllyCount(), 2);
    EXPECT_EQ(playerAt(4)->EnemyMinusAllyCount(), -2);   // asked of an absent player: the same count
}

TEST_F(PlayerTeams, LocalPlayerIsTheClientsSlot) {
    addPlayers(3, {0, 1, 2});
    // reset() left the index at 0, so without this line slot 0 would be the local one.
    setNetLocalPlayerIndex(2);
    EXPECT_FALSE(playerAt(0)->IsLocal());
    EXPECT_TRUE(playerAt(2)->IsLocal());
}

// The two questions differ when the team has no fortress: that counts as standing, but not as
// active. Otherwise activity needs the fortress up and a player who is alive or will come back; a
// dead one does not come back with a hardcore item or in the Tutorial.
TEST_F(PlayerTeams, ActiveInMatch) {
    enum Fort { kNone, kStanding, kDown };
    struct Case {
        const char* name;
        Fort        fortress;
        bool        dead;
        float       hardcore;
        int         mode;
        bool        standing;   // IsFortressStanding
        bool        active;
    };
    const Case cases[] = {
        {"no fortress on the map",         kNone,     false, 0.0f, kGameModeFreeForAll, true,  false},
        {"fortress standing",              kStanding, false, 0.0f, kGameModeFreeForAll, true,  true},
        {"fortress at 0 hit points",       kDown,     false, 0.0f, kGameModeFreeForAll, false, false},
        {"dead: it will respawn",          kStanding, true,  0.0f, kGameModeFreeForAll, true,  true},
        {"dead with a hardcore item",      kStanding, true,  1.0f, kGameModeFreeForAll, true,  false},
        {"hardcore but alive",             kStanding, false, 1.0f, kGameModeFreeForAll, true,  true},
        {"dead in the Tutorial",           kStanding, true,  0.0f, kGameModeTutorial,   true,  false},
        {"alive in the Tutorial",          kStanding, false, 0.0f, kGameModeTutorial,   true,  true},
        {"dead hardcore, fortress down",   kDown,     true,  1.0f, kGameModeFreeForAll, false, false},
        {"hardcore exactly 0 is not",      kStanding, true,  0.0f, kGameModeSurvival,   true,  true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        // A fortress left from the case before would still be found for team 1 and spoil the case
        // without one.
        fortresses.clear();
        addPlayers(2, {0, 1});
        CPlayer* player = playerAt(1);
        // One hit point is enough to stand. The fortress is for team 1, the team of the player in
        // slot 1.
        if (c.fortress != kNone)
            addFortress(1, {})->hitPoints = c.fortress == kDown ? 0.0f : 1.0f;
        addFortress(0, {});   // another team's fortress changes nothing
        player->dead = c.dead;
        player->totalStats.hardcore = c.hardcore;
        GameMode = c.mode;
        EXPECT_EQ(player->IsFortressStanding(), c.standing);
        EXPECT_EQ(player->IsActiveInMatch(), c.active);
    }
}

TEST_F(PlayerTeams, ANewPlayerHasTheStatsOfNoItems) {
    CPlayer* player = createPlayer();
    EXPECT_EQ(player->totalStats.unlock, nullptr);
    EXPECT_EQ(player->totalStats.hardcore, 0.0f);
    EXPECT_EQ(player->totalStats.maxBuildQueue, kDefaultMaxBuildQueue);
    EXPECT_FALSE(player->dead);
    // The symbol table was emptied in reset(), so there is no P_Name0 for the constructor to look
    // up.
    EXPECT_FALSE(player->staffName);
}

TEST_F(PlayerTeams, SeatSymbolsAndExistence) {
    addPlayers(3, {});
    CPlayer* player = playerAt(2);
    // SetExists keeps the field and the symbol together, unlike the direct writes to `exists`
    // further down.
    player->SetExists(true);
    EXPECT_EQ(symGetInt("P_Player2Exists"), 1);
    player->SetExists(false);
    EXPECT_EQ(symGetInt("P_Player2Exists"), 0);

    symSet("P_BoostKd2", "1");
    symSet("P_BoostXp2", "1");
    symSet("P_BoostYC2", "1");
    // The symbol still says 0 after this, so the 1 found below can only come from
    // PublishSeatSymbols, which publishes the field as it stands.
    player->exists = true;
    player->PublishSeatSymbols(false);
    EXPECT_EQ(symGetInt("P_Player2IsAI"), 0);
    EXPECT_EQ(symGetInt("P_Player2Exists"), 1);
    EXPECT_EQ(symGetInt("P_BoostKd2"), 1);   // a human seat keeps its boosts

    player->exists = false;
    // Published as a computer seat, the slot loses its three boosts; publishing it as a human one
    // above left them alone.
    player->PublishSeatSymbols(true);
    EXPECT_EQ(symGetInt("P_Player2IsAI"), 1);
    EXPECT_EQ(symGetInt("P_Player2Exists"), 0);
    EXPECT_EQ(symGetInt("P_BoostKd2"), 0);
    EXPECT_EQ(symGetInt("P_BoostXp2"), 0);
    EXPECT_EQ(symGetInt("P_BoostYC2"), 0);
}

TEST_F(PlayerTeams, ClearAITurnsAComputerSeatBackToAHumanOne) {
    addPlayers(2, {0, 1});
    CPlayer* player = playerAt(1);
    // A text that the seat functions do not write themselves: if it is still there, ClearAI
    // returned without touching the symbols.
    symSet("P_Player1IsAI", "human");
    EXPECT_FALSE(player->ClearAI());   // a human seat: nothing to do
    EXPECT_STREQ(symGetPtr("P_Player1IsAI"), "human");

    player->SetupAI({}, nullptr, nullptr, true);
    ASSERT_NE(player->aiController, nullptr);
    // The symbols and the pad flag are set up here as they would be for a seated computer player,
    // so that their reset by ClearAI can be seen.
    player->PublishSeatSymbols(true);
    setPadInUse(1, true);
    EXPECT_TRUE(player->ClearAI());
    EXPECT_EQ(player->aiController, nullptr);
    EXPECT_EQ(player->aiSettings, nullptr);
    EXPECT_FALSE(player->computerPlayer);
    EXPECT_FALSE(isPadInUse(1));
    EXPECT_EQ(symGetInt("P_Player1IsAI"), 0);
    EXPECT_EQ(symGetInt("P_Player1Exists"), 1);
    // The controller is gone, so a second call finds nothing to do and says so. The result tells a
    // caller whether the seat changed.
    EXPECT_FALSE(player->ClearAI());
}

TEST_F(PlayerTeams, StaffNameFromTheNameSymbol) {
    // The table holds hashes, not names, and a name matches by its hash alone.
    const uint32_t staff[] = {nameHash("Vela Orn"), nameHash("Tamsin")};
    struct Case { const char* name; const char* playerName; bool withTable; bool staff; };
    const Case cases[] = {
        {"on the table",                 "Tamsin",   true,  true},
        {"the hash is exact: case counts", "tamsin", true,  false},
        {"not on the table",             "Rook",     true,  false},
        {"no name symbol",               nullptr,    true,  false},
        {"the built-in table is empty",  "Tamsin",   false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        symTableReset();
        destroyAllPlayers();
        // The table and the name symbol must both be in place before createPlayer, because the
        // constructor already does the check.
        setStaffNameHashesForTest(c.withTable ? staff : nullptr, c.withTable ? 2 : 0);
        if (c.playerName != nullptr)
            symSet("P_Name0", c.playerName);
        CPlayer* player = createPlayer();   // checked at construction
        EXPECT_EQ(player->staffName, c.staff);
        // Set to the wrong answer on purpose: CheckStaffName has to write the flag in both
        // directions, clearing it as well as setting it.
        player->staffName = !c.staff;
        player->CheckStaffName();
        EXPECT_EQ(player->staffName, c.staff);
    }
}

TEST_F(PlayerTeams, DropPlayersWithoutCraftTouchesOnlyExistingOnes) {
    addPlayers(3, {0, 1});
    giveCraft(0, {});
    // Slot 2 does not exist, so its symbol must not be rewritten; a text shows that better than a
    // 0, which a rewrite would also leave.
    symSet("P_Player2Exists", "left alone");
    dropPlayersWithoutCraft();
    EXPECT_TRUE(playerAt(0)->exists);
    EXPECT_FALSE(playerAt(1)->exists);
    EXPECT_EQ(symGetInt("P_Player1Exists"), 0);
    EXPECT_FALSE(playerAt(2)->exists);
    EXPECT_EQ(std::string(symGetPtr("P_Player2Exists")), "left alone");
    // `crafts` owns this craft, so the player lets go of it before TearDown destroys the players.
    playerAt(0)->craft = nullptr;
}

TEST_F(PlayerTeams, OutpostCountsAndTallies) {
    addOutpost(0, {});
    addOutpost(0, {}, true);    // nocap
    addOutpost(1, {});
    addOutpost(1, {}, true);    // nocap
    addOutpost(-1, {});         // neutral
    addOutpost(-1, {}, true);   // neutral nocap
    // `count` takes the team's outposts, `scoring` leaves out the nocap ones, `own` is what
    // teamOutpostTally returns, and `tally` adds the scoring outposts of everyone else to `own`.
    struct Case { int team; int count; int scoring; int own; int tally; };
    // For team 0: two of its own, nocap included, plus one scoring outpost each from team 1 and
    // the neutrals, makes 4. Team 3 owns none and gets the three scoring ones. Team -1 is counted
    // like any other, so the neutrals can be asked for too.
    const Case cases[] = {
        {0,  2, 1, 2, 4},   // its two and the other scoring ones (team 1's, the neutral)
        {1,  2, 1, 2, 4},
        {-1, 2, 1, 2, 4},
        {3,  0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        EXPECT_EQ(countTeamOutposts(c.team), c.count);
        EXPECT_EQ(countTeamScoringOutposts(c.team), c.scoring);
        // A value no case expects, so a tally that is not written shows up.
        int tally = -1;
        EXPECT_EQ(teamOutpostTally(c.team, tally), c.own);
        EXPECT_EQ(tally, c.tally);
    }
    EXPECT_EQ(countScoringOutposts(), 3);

    addPlayers(2, {0, 1});
    playerAt(1)->team = 0;
    EXPECT_EQ(playerAt(1)->TeamOutpostCount(), 2);
    int tally = 0;
    EXPECT_EQ(playerAt(1)->TeamOutpostTally(tally), 2);
    EXPECT_EQ(tally, 4);
}

// Distances are squared and measured in the ground plane. In the first case the own outposts are
// at 100 and 25, and the other team's at 1 is passed over. On a tie the earlier outpost wins, and
// an outpost wins over the fortress.
TEST_F(PlayerTeams, NearestOwnOutpostAndBase) {
    struct Site { int team; Vec3 at; };
    struct Case {
        const char*       name;
        std::vector<Site> outposts;   // in list order
        bool              fortress;   // team 0's fortress at (30, 0, 0)
        int               outpost;    // index of the nearest own outpost, -1 none
        float             outpostDist2;
        const char*       base;       // "outpost", "fortress" or "none"
        float             baseDist2;
    };
    // FLT_MAX is the answer for nothing found, so a caller looking for the smallest distance can
    // compare it without a special case.
    const float kFar = FLT_MAX;
    // The craft flies at (0, 0, 50): heights never count.
    const Case cases[] = {
        {"nearest in the ground plane", {{0, {10, 0, -500}}, {0, {0, 5, 500}}, {1, {1, 0, 50}}}, true,
         1, 25.0f, "outpost", 25.0f},
        {"equal outposts: the first wins", {{0, {0, 6, 0}}, {0, {6, 0, 0}}}, false,
         0, 36.0f, "outpost", 36.0f},
        {"outpost as near as the fortress wins", {{0, {0, -30, 0}}}, true,
         0, 900.0f, "outpost", 900.0f},
        {"fortress nearer", {{0, {40, 0, 0}}}, true, 0, 1600.0f, "fortress", 900.0f},
        {"no own outpost: the fortress", {{1, {1, 1, 0}}}, true, -1, kFar, "fortress", 900.0f},
        {"neither", {{1, {1, 1, 0}}}, false, -1, kFar, "none", kFar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        crafts.clear();
        outposts.clear();
        fortresses.clear();
        addPlayers(1, {0});
        giveCraft(0, {0.0f, 0.0f, 50.0f});
        // Keeps the outposts in list order, so a case can name the expected one by its index.
        std::vector<COutpost*> made;
        for (const Site& site : c.outposts)
            made.push_back(addOutpost(site.team, site.at));
        CFortress* fortress = c.fortress ? addFortress(0, {30.0f, 0.0f, 0.0f}) : nullptr;
        const CPlayer* player = playerAt(0);

        // Starts at 0, which no case expects: the query must write it, and must not take it as a
        // limit to the search.
        float dist2 = 0.0f;
        COutpost* nearest = player->NearestOwnOutpost(dist2);
        EXPECT_EQ(nearest, c.outpost < 0 ? nullptr : made[static_cast<size_t>(c.outpost)]);
        EXPECT_EQ(dist2, c.outpostDist2);

        const std::string base = c.base;
        // Outpost and fortress are different types; the casts to their common base let one
        // expression choose between them and match what NearestOwnBase returns.
        const CPhysObj* expected = base == "fortress" ? static_cast<CPhysObj*>(fortress)
                                 : base == "outpost"  ? static_cast<CPhysObj*>(nearest)
                                                      : nullptr;
        dist2 = 0.0f;
        EXPECT_EQ(player->NearestOwnBase(dist2), expected);
        EXPECT_EQ(dist2, c.baseDist2);
        // Must happen before the next round destroys the players, since `crafts` still owns the
        // craft.
        playerAt(0)->craft = nullptr;
    }
}

// The distance is measured from the craft, so without one there is no point to start from, and
// even an own outpost and fortress are not reported.
TEST_F(PlayerTeams, NearestQueriesWithoutACraftFindNothing) {
    addPlayers(1, {0});
    addOutpost(0, {});
    addFortress(0, {});
    float dist2 = 0.0f;
    EXPECT_EQ(playerAt(0)->NearestOwnOutpost(dist2), nullptr);
    EXPECT_EQ(dist2, FLT_MAX);
    EXPECT_EQ(playerAt(0)->NearestOwnBase(dist2), nullptr);
    EXPECT_EQ(dist2, FLT_MAX);
}

}  // namespace
