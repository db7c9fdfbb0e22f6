// The HUD's craft-status queries: "checkVarn", "checkCreditsForUnitBuild"
// and the credits check the menus know by its hash.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/craftStatusCommands.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

using test_units::typeBlock;

// Runs the craft-status console lines against a match of two players and reads the answers back
// from two symbols: "_menucond" for a yes or no, "_menufloat" for a fraction. SetUp builds the
// catalogue and gives both players the same purse, power and level, so that a case differs from an
// affordable build in one point. Before each table line the answer symbol gets a marker, "unset"
// or -1, which tells a query that set nothing from one that answered 0. Catalogue, players and
// symbols are global, so Reset runs before and after each test.
class CraftStatusCommands : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        // Tank and Trooper fit the player set up below; the other types miss one condition each.
        // Rich costs 500 against 100 credits, Senior wants level 3 against 2, Hungry needs power
        // 80 against 50 and Big takes 20 command points against 10.
        test_units::loadCatalogueText(
            typeBlock("Tank", 1, "cost 50\npowerToBuild 5\ncommandPointValue 2\n") +
            typeBlock("Trooper", 0, "cost 10\npowerToBuild 1\n") +
            typeBlock("Rich", 1, "cost 500\npowerToBuild 1\n") +
            typeBlock("Senior", 1, "cost 10\npowerToBuild 1\nnplevelreq 3\n") +
            typeBlock("Late", 1, "cost 10\npowerToBuild 1\nquarterReq 9\n") +
            typeBlock("Hungry", 1, "cost 10\npowerToBuild 80\n") +
            typeBlock("Guard", 8, "cost 10\npowerToBuild 1\n") +
            typeBlock("Big", 1, "cost 10\npowerToBuild 1\ncommandPointValue 20\n"));
        setNetLocalPlayerIndex(0);
        ensurePlayerCount(1);
        for (int slot = 0; slot < 2; ++slot) {
            CPlayer& p = *playerAt(slot);
            p.index = slot;
            // Different teams, so that "localE" finds player 1 when player 0 is the local one.
            p.team = slot;
            p.SetExists(true);
            p.credits = 100;
            p.power = 50.0f;
            p.def.CommandPoints = 10;
            p.def.HullMaxStrength = 100.0f;
            p.totalStats.maxBuildQueue = 5;
            p.record.level = 2;
        }
        player = playerAt(0);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        destroyAllPlayers();
        matchStateReset();
        unitTypeTableResetForTest();
        setNetLocalPlayerIndex(0);
        symSet("_menucond", "unset");
        floatSymSet("_menufloat", -1.0f);
    }
    // An absent symbol reads as an empty string, because a std::string must not be built from a
    // null pointer.
    static std::string Cond() { return symGetPtr("_menucond") != nullptr ? symGetPtr("_menucond") : ""; }
    static float MenuFloat() {
        // Starts at a value other than the -1 marker, so the two are not confused in a failure
        // message.
        float value = -2.0f;
        floatSymGet("_menufloat", value);
        return value;
    }

    CPlayer* player = nullptr;
};

TEST_F(CraftStatusCommands, TheCreditsCheckSumsTheAmountsAgainstThePurse) {
    // The purse holds 100, so 50 + 50 just passes and 60 + 50 = 110 does not. 200 - 300 gives
    // -100, which is refused although it is below the purse.
    const struct {
        const char* line;
        const char* cond;
    } cases[] = {
        {"checkCredits 0 50 50", "1"},
        {"checkCredits 0 60 50", "0"},
        {"checkCredits 0 -5", "0"},            // a negative sum
        {"checkCredits 0 200 -300", "0"},      // a negative sum of several amounts
        {"checkCredits 7 1", "0"},             // no such player
        {"checkCredits -1 1", "0"},
        {"checkCredits someone 100", "1"},     // not a number: player 0
        {"checkCredits 1 101", "0"},
        {"checkCredits 0", "unset"},           // too few words: nothing set
    };
    for (const auto& c : cases) {
        // Without the marker the last line, which sets nothing, would show the answer of the line
        // before it.
        symSet("_menucond", "unset");
        // The return value is true even for a line with too few words; only the symbol carries the
        // verdict.
        EXPECT_TRUE(consoleExecute(c.line)) << c.line;
        EXPECT_EQ(Cond(), c.cond) << c.line;
    }
    // The menus reach it by the hash alone.
    EXPECT_EQ(consoleFind(kCheckCreditsHash), consoleFindWord("checkcredits"));
}

TEST_F(CraftStatusCommands, AUnitBuildIsCheckedStepByStep) {
    struct Case {
        const char* name;
        const char* line;
        const char* cond;
    };
    // Unlike checkCredits, a line with too few words answers "0" here instead of leaving the
    // symbol alone.
    const Case cases[] = {
        {"affordable", "checkCreditsForUnitBuild 0 Tank", "1"},
        {"the local player", "checkCreditsForUnitBuild local Tank", "1"},
        {"too few words", "checkCreditsForUnitBuild 0", "0"},
        {"unknown type", "checkCreditsForUnitBuild 0 Zeppelin", "0"},
        {"no such player", "checkCreditsForUnitBuild 5 Tank", "0"},
        {"price", "checkCreditsForUnitBuild 0 Rich", "0"},
        {"level", "checkCreditsForUnitBuild 0 Senior", "0"},
        {"quarter", "checkCreditsForUnitBuild 0 Late", "0"},
        {"power", "checkCreditsForUnitBuild 0 Hungry", "0"},
        {"no guardian allowed", "checkCreditsForUnitBuild 0 Guard", "0"},
        {"command points", "checkCreditsForUnitBuild 0 Big", "0"},
    };
    for (const Case& c : cases) {
        symSet("_menucond", "unset");
        consoleExecute(c.line);
        EXPECT_EQ(Cond(), c.cond) << c.name;
    }

    // A full queue refuses; so does a vehicle in the Tutorial until it is
    // allowed (infantry always passes).
    player->buildQueue.resize(5);
    consoleExecute("checkCreditsForUnitBuild 0 Tank");
    EXPECT_EQ(Cond(), "0") << "five queued";
    // The definition now allows seven, but with five queued the build is still refused: the limit
    // in force is the smaller of maxBuildQueue and 5.
    player->totalStats.maxBuildQueue = 7;
    consoleExecute("checkCreditsForUnitBuild 0 Tank");
    EXPECT_EQ(Cond(), "0") << "never more than five";
    // Emptied so that the next refusal can only come from the Tutorial rule and not from the
    // queue.
    player->buildQueue.clear();
    GameMode = kGameModeTutorial;
    player->tutorialActionMask = 0;
    consoleExecute("checkCreditsForUnitBuild 0 Tank");
    EXPECT_EQ(Cond(), "0");
    consoleExecute("checkCreditsForUnitBuild 0 Trooper");
    EXPECT_EQ(Cond(), "1");
    player->tutorialActionMask = kTutorialAllowVehicles;
    consoleExecute("checkCreditsForUnitBuild 0 Tank");
    EXPECT_EQ(Cond(), "1");
}

TEST_F(CraftStatusCommands, CheckVarnAnswersTheCraftStatusOfAPlayer) {
    // Set as a share of MaxHull() and not as a plain number, so the expected 0.25 and 0.75 hold
    // however MaxHull() works out its result.
    player->hullPoints = 0.25f * player->MaxHull();
    playerAt(1)->hullPoints = 0.75f * playerAt(1)->MaxHull();
    // 3.0 / 1.5 would be 2, which is cut to 1; the self-destruct pair below gives 1.0 / 2.0 = 0.5.
    player->recycleTimer = 3.0f;
    player->def.RecycleTime = 1.5f;
    player->selfDestructTimer = 1.0f;
    player->def.SelfDestructTime = 2.0f;
    player->record.levelProgress = 0.4f;
    struct Case {
        const char* line;
        float       value;
    };
    const Case cases[] = {
        {"checkVarn 0 health", 0.25f},
        {"checkVarn local HEALTH", 0.25f},
        {"checkVarn localE health", 0.75f},
        {"checkVarn 0 recycle", 1.0f},          // clamped
        {"checkVarn 0 sd", 0.5f},
        {"checkVarn 0 exp", 0.4f},
        {"checkVarn 0 base", 0.0f},             // no fortress
        {"checkVarn 0 mapcontrol", 0.0f},       // no outposts: divided by 1
        {"checkVarn localE mapcontrol", 0.0f},
        {"checkVarn 0 nonsense", -1.0f},        // reported, nothing set
        {"checkVarn 6 health", -1.0f},          // no such player
        {"checkVarn 0", -1.0f},
    };
    for (const Case& c : cases) {
        // A line that reports an error or finds no player must leave this -1 standing.
        floatSymSet("_menufloat", -1.0f);
        consoleExecute(c.line);
        EXPECT_FLOAT_EQ(MenuFloat(), c.value) << c.line;
    }

    // The held-unit panel of a player that carries nothing.
    player->def.TransportMaxUnitCount = 2;
    // The first digit of the symbol name is the place, counted from 0. This run has to come before
    // the one with ten, which fills more places and would leave their symbols behind.
    consoleExecute("checkVarn 0 carryunit");
    EXPECT_EQ(Cond(), "0");
    EXPECT_STREQ(symGetPtr("HeldUnitHidden00"), "1");
    EXPECT_STREQ(symGetPtr("HeldUnitHidden10"), "1");
    EXPECT_STREQ(symGetPtr("HeldUnitOrder0"), "");
    EXPECT_EQ(symGetPtr("HeldUnitHidden20"), nullptr) << "two places only";

    // A craft never carries more than eight units, whatever its definition
    // says.
    player->def.TransportMaxUnitCount = 10;
    // Ten is cut to eight, so the last place written is number 7.
    consoleExecute("checkVarn 0 carryunit");
    EXPECT_STREQ(symGetPtr("HeldUnitHidden70"), "1");
    EXPECT_EQ(symGetPtr("HeldUnitHidden80"), nullptr) << "eight places at most";
    EXPECT_EQ(symGetPtr("HeldUnitHidden90"), nullptr);
}

}  // namespace
