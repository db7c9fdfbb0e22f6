// The "+gameValidation" menu conditions (names, sides by mode and session
// flag, unknown names), the army-slot build check, the wallet's price texts,
// the transform-plane lookup and the sub-model command.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/gameApp.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// Player slots 0 .. count-1 exist; the local and watched slots as given.
void setUpPlayers(int count, int local, int watched) {
    // Clearing the list first makes the new players' slots count from 0, whatever an earlier
    // set-up left behind.
    destroyAllPlayers();
    for (int i = 0; i < count; ++i)
        createPlayer()->SetExists(true);
    // The local index is not checked against count, so a test can make this client's slot one that
    // has no player, as the "!local_p3" test does with three players and slot 3.
    setNetLocalPlayerIndex(local);
    watchedPlayer = watched;
}

// The conditions read globals: the players, the match state, the clock, the session flags, the
// unit types and the console symbols. The fixture therefore resets them both before and after a
// test, so that neither an earlier suite nor a later one sees this one's values.
class MatchUtilities : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // It is static and may also be called in the middle of a test; the army-slot test runs it
    // before each of its cases. Unit types and symbols are emptied too, so a caller has to load or
    // set them again afterwards.
    static void reset() {
        destroyAllPlayers();
        matchStateReset();
        matchTime = 0.0f;
        setSessionFlags(0);
        setNetLocalPlayerIndex(0);
        unitTypeTableResetForTest();
        symTableReset();
    }
};

// ---------------------------------------------------------------------------
// Conditions

TEST_F(MatchUtilities, UnknownConditionNamesHold) {
    // With no players at all, a true answer cannot come from a slot that happens to match. It can
    // only come from the rule that a name with index -1 holds.
    setUpPlayers(0, 0, 0);
    for (const char* name : {"noSuchCondition", "survivl", "ok_p6", "canBuild8", "creepdue_p4", "local_p", "",
                             "watch_friend_p0_ex2"}) {
        // The index and the answer belong together: -1 means the name was not recognised, and an
        // unrecognised condition counts as true. A misspelt name such as "survivl" therefore
        // passes instead of failing.
        EXPECT_EQ(gameValidationIndex(name), -1) << name;
        EXPECT_TRUE(checkGameValidation(name)) << name;
        EXPECT_TRUE(theGameApp().CheckGameValidation(name)) << name;
    }
}

// Slots 0-3 exist, this client is slot 3 and watches slot 1.
TEST_F(MatchUtilities, SlotConditionsFollowTheSidesOfTheMode) {
    struct Case {
        const char* name;
        int         mode;
        bool        twoSides;
        bool        holds;
    };
    // Without the coop flag each slot is its own side in mode 0. Slot 1 is then a friend of the
    // watched slot 1, and "_ex" leaves out the watched slot itself. With the flag, 1 and 3 are
    // both odd, so "watch_friend_p3_ex" holds while "watch_enemy_p3" does not. Slots 4 and 5 do
    // not exist, so neither the friend nor the enemy form holds for them, even in survival.
    const Case cases[] = {
        {"ok_p3", 0, false, true},               {"ok_p4", 0, false, false},
        {"watch_p1", 0, false, true},            {"watch_p0", 0, false, false},
        {"watch_friend_p1", 0, false, true},     {"watch_friend_p3", 0, false, false},
        {"watch_friend_p1_ex", 0, false, false}, {"watch_enemy_p2", 0, false, true},
        {"watch_enemy_p1", 0, false, false},     {"watch_enemy_p5", 0, false, false},
        {"local_p3", 0, false, true},            {"local_p2", 0, false, false},
        {"!local_p3", 0, false, false},          {"!local_p2", 0, false, true},
        {"friend_p3", 0, false, true},           {"friend_p1", 0, false, false},
        {"enemy_p1", 0, false, true},            {"enemy_p3", 0, false, false},
        // Two sides by slot parity.
        {"watch_friend_p3", 0, true, true},      {"watch_friend_p3_ex", 0, true, true},
        {"watch_friend_p1_ex", 0, true, false},  {"watch_enemy_p2", 0, true, true},
        {"watch_enemy_p3", 0, true, false},      {"friend_p1", 0, true, true},
        {"enemy_p0", 0, true, true},             {"enemy_p1", 0, true, false},
        // Survival: everybody is on one side.
        {"friend_p0", 1, false, true},           {"watch_friend_p2", 1, false, true},
        {"watch_friend_p1_ex", 1, false, false}, {"friend_p4", 1, false, false},
        // Modes, in any case.
        {"survival", 1, false, true},            {"SURVIVAL", 1, false, true},
        {"!survival", 1, false, false},          {"survival", 0, false, false},
        {"tutorial", 2, false, true},            {"!tutorial", 2, false, false},
        {"!tutorial", 0, false, true},
        // Other platforms never.
        {"steam", 0, false, false},              {"!steam", 0, false, true},
        {"android", 0, false, false},            {"!nacl", 0, false, true},
    };
    setUpPlayers(4, 3, 1);
    for (const Case& c : cases) {
        // Mode and flags are written for every case because the players are set up only once,
        // before the loop; a value left from the previous row would otherwise decide the next one.
        GameMode = c.mode;
        setSessionFlags(c.twoSides ? kSessionCoop : 0);
        EXPECT_EQ(checkGameValidation(c.name), c.holds) << c.name << " mode " << c.mode << " two sides "
                                                        << c.twoSides;
    }
}

// Survival overrides the parity rule: with the coop flag, slots 0 and 1 would be enemies in mode
// 0, but here no pair may be. All 36 pairs of viewer and slot are tried with the flag off and on.
TEST_F(MatchUtilities, InSurvivalNobodyIsAnEnemy) {
    setUpPlayers(6, 0, 0);
    GameMode = kGameModeSurvival;
    for (const bool twoSides : {false, true}) {
        setSessionFlags(twoSides ? kSessionCoop : 0);
        for (int local = 0; local < 6; ++local) {
            setNetLocalPlayerIndex(local);
            // The watched slot follows the local one so that "enemy_p" and "watch_enemy_p" are
            // asked from the same viewpoint.
            watchedPlayer = local;
            for (int slot = 0; slot < 6; ++slot) {
                const std::string n = std::to_string(slot);
                EXPECT_FALSE(checkGameValidation(("enemy_p" + n).c_str())) << slot << " for " << local;
                EXPECT_FALSE(checkGameValidation(("watch_enemy_p" + n).c_str())) << slot << " for " << local;
            }
        }
    }
}

TEST_F(MatchUtilities, NotLocalHoldsForASlotThatDoesNotExist) {
    setUpPlayers(3, 3, 0);   // this client's slot 3 has no player
    // The local index is 3, yet "local_p3" fails because the slot must also have a player. The "!"
    // inverts that whole answer, not just the index comparison, so the negated form holds.
    EXPECT_TRUE(checkGameValidation("!local_p3"));
    EXPECT_FALSE(checkGameValidation("local_p3"));
}

TEST_F(MatchUtilities, CustomisationModeConditions) {
    struct Case {
        const char* mode;      // "_cmode"; null: missing
        const char* condition;
        bool        holds;
    };
    // A missing "_cmode" lets the condition hold. A value that is set must equal the rest of the
    // condition's name exactly: "Pilot" fails on case, and "armyX" fails although it begins with
    // "army".
    const Case cases[] = {
        {nullptr, "cmodepilot", true}, {"", "cmodepet", true},       {"pilot", "cmodepilot", true},
        {"pilot", "cmodeitem", false}, {"Pilot", "cmodepilot", false}, {"army", "cmodearmy", true},
        {"armyX", "cmodearmy", false},
    };
    for (const Case& c : cases) {
        // The table is emptied for each case, otherwise a row with a null mode would still see the
        // "_cmode" of the row before it.
        symTableReset();
        if (c.mode != nullptr)
            symSet("_cmode", c.mode);
        EXPECT_EQ(checkGameValidation(c.condition), c.holds) << c.condition << " with " << (c.mode ? c.mode : "-");
    }
}

TEST_F(MatchUtilities, TheEngineAnswersItsOwnConditionsFirst) {
    // An unknown name would hold, so the two false answers are the ones that prove these names are
    // recognised. The calls go through the game app's method, as the engine's conditions are the
    // subject here.
    setSessionFlags(kSessionNetGame);
    EXPECT_TRUE(theGameApp().CheckGameValidation("isNetGame"));
    EXPECT_FALSE(theGameApp().CheckGameValidation("NOTNETGAME"));
    setSessionFlags(0);
    EXPECT_FALSE(theGameApp().CheckGameValidation("isNetGame"));
}

TEST_F(MatchUtilities, CreepWaveDueNeedsAStandingFortressAndRoomForCreeps) {
    setUpPlayers(2, 0, 0);
    CFortress fortress(1);
    struct Case {
        const char* what;
        int         creeps;
        bool        due;
        float       fortressHitPoints;
        bool        holds;
    };
    // The first row satisfies all the rules, and each row after it breaks exactly one, so a
    // failure points to a single rule.
    const Case cases[] = {
        {"due", 3, true, 100.0f, true},
        {"not due", 3, false, 100.0f, false},
        {"at the creep limit", kDefaultCreepLimit, true, 100.0f, false},
        {"fortress down", 3, true, 0.0f, false},
    };
    for (const Case& c : cases) {
        // The economy is reset before the counters are set, so that a wave handled in the previous
        // case has no influence on this one.
        resetMatchEconomy();
        // The wave is due at kCreepWaveTicks itself; one tick earlier it is not.
        stepCounter = c.due ? kCreepWaveTicks : kCreepWaveTicks - 1;   // slot 1's first wave
        // The count has to be below the limit: a slot already holding kDefaultCreepLimit creeps
        // gets no wave.
        setCreepCount(1, c.creeps);
        fortress.hitPoints = c.fortressHitPoints;
        EXPECT_EQ(checkGameValidation("creepdue_p1"), c.holds) << c.what;
    }
    EXPECT_FALSE(checkGameValidation("creepdue_p1")) << "the wave just went: the next one is not due yet";
    EXPECT_FALSE(checkGameValidation("creepdue_p3")) << "slot 3 does not exist";
    // The step counter was written directly, so it is put back by hand for the tests that follow.
    stepCounter = 0;
    resetMatchEconomy();
}

// ---------------------------------------------------------------------------
// Army slots

TEST_F(MatchUtilities, AnArmySlotCanBeBuiltOnlyWhenEveryRulePasses) {
    // Each case's unit type is the fixture's tank with the case's keys
    // ("unitType Case initFrom Tank {").
    struct Case {
        const char*                   what;
        const char*                   keys;
        // Runs after the common set-up of a case and changes just what the row is about, either on
        // the player or in the match globals.
        std::function<void(CPlayer&)> arrange;
        bool                          buildable;
    };
    const auto none = [](CPlayer&) {};
    // The capacity rows show where the limit lies: with a cap of 10, 8 queued points leave room
    // for the type and 9 do not, so it costs 2. With commandPointMod at 1 the same 9 fit again.
    // For the price, 49 credits are too few in the match, while 30 are enough before the match if
    // the type has pregameSale.
    const Case cases[] = {
        {"every rule passes", "", none, true},
        {"no local player", "", [](CPlayer& p) { p.SetExists(false); }, false},
        {"slot names no unit type", "", [](CPlayer&) { symSet("ArmySlot2Custom0", "Nothing"); }, false},
        {"not buildable", "notBuildable\n", none, false},
        {"queue full", "", [](CPlayer& p) { p.buildQueue.resize(kMaxBuildQueue); }, false},
        {"queue limit below five", "", [](CPlayer& p) { p.totalStats.maxBuildQueue = 1; p.buildQueue.resize(1); }, false},
        {"capacity short", "", [](CPlayer& p) { p.buildQueue.resize(1); p.buildQueue[0].commandPoints = 9; }, false},
        {"capacity exact", "", [](CPlayer& p) { p.buildQueue.resize(1); p.buildQueue[0].commandPoints = 8; }, true},
        {"capacity raised by the match modifier", "",
         [](CPlayer& p) { p.buildQueue.resize(1); p.buildQueue[0].commandPoints = 9; commandPointMod = 1.0f; }, true},
        {"quarter too early", "quarterReq 2\n", none, false},
        {"second quarter", "quarterReq 2\n", [](CPlayer&) { matchTime = 300.0f; }, true},
        {"guardian without limit", "category Guardian\n", none, false},
        {"guardian with limit", "category Guardian\n", [](CPlayer& p) { p.def.LvlGuardians = {1}; }, true},
        {"tutorial vehicle not allowed", "quarterReq 0\n",
         [](CPlayer& p) {
             // Every bit but the vehicles' is set, so the refusal can come only from that one. The
             // rows use quarterReq 0 because the quarter is 0 outside free-for-all, which keeps
             // the quarter rule from deciding them.
             GameMode = kGameModeTutorial;
             p.tutorialActionMask = ~kTutorialAllowVehicles;
         }, false},
        {"tutorial vehicle with every action allowed", "quarterReq 0\n",
         [](CPlayer&) { GameMode = kGameModeTutorial; }, true},
        {"tutorial vehicle allowed", "quarterReq 0\n",
         [](CPlayer& p) {
             // The opposite mask: the vehicle bit alone is enough, no other tutorial action has to
             // be allowed.
             GameMode = kGameModeTutorial;
             p.tutorialActionMask = kTutorialAllowVehicles;
         }, true},
        {"tutorial infantry", "quarterReq 0\ncategory Infantry\n", [](CPlayer&) { GameMode = kGameModeTutorial; },
         true},
        {"price above credits", "", [](CPlayer& p) { p.credits = 49; }, false},
        {"sale price only before the match", "pregameSale\n", [](CPlayer& p) { p.credits = 30; }, false},
        {"pre-game sale price within credits", "pregameSale\n",
         [](CPlayer& p) { p.credits = 30; preGameSeconds = 5.0f; }, true},
        {"pre-game price of a type not on sale", "", [](CPlayer& p) { p.credits = 30; preGameSeconds = 5.0f; }, false},
        {"team block short", "", [](CPlayer& p) { p.power = 4.0f; }, false},
        {"no power to build", "powerToBuild 0\n", [](CPlayer& p) { p.power = 0.0f; }, true},
    };
    for (const Case& c : cases) {
        // Cases change globals such as GameMode, matchTime, preGameSeconds and commandPointMod, so
        // each starts from a full reset. The reset also empties the unit types and symbols, which
        // is why the catalogue and the slot symbol come after it.
        reset();
        // The macro is needed because a fatal failure inside a helper returns only from the
        // helper; without it the loop would go on with no unit type. Each case's keys end in a
        // line break, so the closing brace stands on its own line.
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue(
            "armyTank.txt", std::string("unitType Case initFrom Tank {\n") + c.keys + "}\n"));
        setUpPlayers(1, 0, 0);
        // Fetched anew for every case, since setting up the players destroys the previous ones.
        CPlayer& player = *playerAt(0);
        player.credits = 100;
        player.def.CommandPoints = 10;   // the cap, with no bonus and no modifier
        player.power = 10.0f;
        symSet("ArmySlot2Custom0", "Case");
        // Must come after the defaults above, or they would overwrite what the case arranges.
        c.arrange(player);
        // The direct call and the "canBuild2" condition have to agree, so a rule added to one path
        // alone shows up here.
        EXPECT_EQ(canBuildArmySlot(2), c.buildable) << c.what;
        EXPECT_EQ(checkGameValidation("canBuild2"), c.buildable) << c.what;
    }
    unmountAllPacks();
}

// ---------------------------------------------------------------------------
// Prices

TEST_F(MatchUtilities, PricesAreWrittenInTheWalletsCurrency) {
    struct Case {
        const char* currency;   // null: "P_Currency" missing
        int         price;
        const char* text;
    };
    // Prices are in hundredths, except for Q7C and ZP, which are counted whole: 1234 is "12.34
    // USD", but 50 is "50 Q7C". Zero hundredths are dropped, so 1200 gives "12 USD". RUB shows
    // whole units and cuts the rest, so 99 gives "0". EUR, GBP, BRL and RUB get no code after the
    // number. A missing or unlisted currency such as JPY is written as USD, and the code's case
    // does not matter.
    const Case cases[] = {
        {"USD", 1234, "12.34 USD"}, {"USD", 1200, "12 USD"},   {"EUR", 1234, "12.34"},
        {"RUB", 1234, "12"},        {"Q7C", 50, "50 Q7C"},     {"GBP", 5, "0.05"},
        {"BRL", 100, "1"},          {"ZP", 7, "7 ZP"},         {"usd", 1234, "12.34 USD"},
        {"q7c", 3, "3 Q7C"},        {"JPY", 1234, "12.34 USD"}, {nullptr, 1999, "19.99 USD"},
        {"USD", 0, "0 USD"},        {"USD", -1234, "-12.34 USD"}, {"RUB", 99, "0"},
    };
    for (const Case& c : cases) {
        symTableReset();
        if (c.currency != nullptr)
            symSet("P_Currency", c.currency);
        char text[64];
        formatCurrency(text, sizeof(text), c.price);
        EXPECT_STREQ(text, c.text) << (c.currency ? c.currency : "-") << " " << c.price;
    }
}

TEST_F(MatchUtilities, APriceTextIsCutToItsBuffer) {
    symSet("P_Currency", "USD");
    // Filling the buffer with a character other than zero means the end of the string must be
    // written by formatCurrency itself. Five bytes hold four characters and the terminator, so
    // "12.34 USD" becomes "12.3".
    char text[5] = {'x', 'x', 'x', 'x', 'x'};
    formatCurrency(text, sizeof(text), 1234);
    EXPECT_STREQ(text, "12.3");
}

// ---------------------------------------------------------------------------
// Transform plane

TEST_F(MatchUtilities, TheFirstZoneHoldingThePointGivesTheTransformPlane) {
    transformPlaneHeight = -10.0f;
    // A zone is its lower x and y, its upper x and y, and its height. The two overlap between 5
    // and 10 on both axes, so the order in the list decides there.
    transformPlaneZones = {{0.0f, 0.0f, 10.0f, 10.0f, 5.0f}, {5.0f, 5.0f, 20.0f, 20.0f, 7.0f}};
    struct Case {
        float x, y;
        float height;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 5.0f},     // first zone
        {6.0f, 6.0f, 5.0f},     // both: the first added wins
        {15.0f, 15.0f, 7.0f},   // second zone only
        {10.0f, 8.0f, 7.0f},    // on the first zone's edge: only the second holds it
        {0.0f, 0.0f, -10.0f},   // on a corner: outside
        {25.0f, 1.0f, -10.0f},  // outside both
    };
    // The point's own height of 3 never appears in a result; only x and y choose the zone.
    for (const Case& c : cases)
        EXPECT_EQ(transformPlaneHeightAt({c.x, c.y, 3.0f}), c.height) << c.x << ", " << c.y;
    // With no zones left, a point that was inside the first one falls back to the general height.
    transformPlaneZones.clear();
    EXPECT_EQ(transformPlaneHeightAt({1.0f, 1.0f, 0.0f}), -10.0f);
}

TEST_F(MatchUtilities, ClampIntRaisesOrLowers) {
    const struct { int value, min, max, result; } cases[] = {
        {5, 0, 10, 5}, {-3, 0, 10, 0}, {12, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10},
    };
    for (const auto& c : cases) {
        // clampInt changes its argument in place, so it is given a copy of the table's value. Both
        // bounds belong to the range.
        int v = c.value;
        clampInt(v, c.min, c.max);
        EXPECT_EQ(v, c.result) << c.value;
    }
}

TEST_F(MatchUtilities, QuartersCountFiveMinutePeriodsInFreeForAllOnly) {
    // The quarter is the number of full 300-second periods plus one: 299.9 s is still the first,
    // 300 s the second. It is not capped at four, as 1200 s gives 5. The other modes tried here
    // give 0, whatever the time.
    const struct { int mode; float time; int quarter; } cases[] = {
        {0, 0.0f, 1}, {0, 299.9f, 1}, {0, 300.0f, 2}, {0, 1200.0f, 5}, {1, 600.0f, 0}, {8, 0.0f, 0},
    };
    for (const auto& c : cases) {
        GameMode = c.mode;
        matchTime = c.time;
        EXPECT_EQ(currentQuarter(), c.quarter) << c.mode << " at " << c.time;
    }
}

// ---------------------------------------------------------------------------
// Objects

// A placed object that records the sub-model it was given.
class CSubModelProbe : public CPhysObj {
public:
    CSubModelProbe() : CPhysObj(false) {}
    bool SetSubModel(int index, const char* model, const char* material) override {
        ++calls;
        lastIndex = index;
        // Assigning to std::string copies the text, so it can be compared after the command's own
        // strings are gone. Neither pointer may be null here, which is why an omitted material has
        // to arrive as an empty text.
        lastModel = model;
        lastMaterial = material;
        return true;
    }
    int         calls = 0;
    int         lastIndex = -1;
    std::string lastModel;
    std::string lastMaterial;
};

TEST_F(MatchUtilities, SetObjectSubModelFindsItsTargetByLineTargetOrName) {
    // Only this probe gets a name, so the other one can be reached solely as the target handed
    // over with the line.
    CSubModelProbe tower;
    tower.SetName("Tower");
    CSubModelProbe other;

    // The name is written in capitals although the object is called "Tower": the search ignores
    // case.
    consoleExecute("setObjectSubModel TOWER 2 turret.mdl steel");
    EXPECT_EQ(tower.calls, 1);
    EXPECT_EQ(tower.lastIndex, 2);
    EXPECT_EQ(tower.lastModel, "turret.mdl");
    EXPECT_EQ(tower.lastMaterial, "steel");

    // The line's target comes first; the material may be left out.
    consoleExecute("setObjectSubModel Tower 1 dish.mdl", &other);
    // The line still names Tower, but the object passed with it wins, so Tower's count stays at 1.
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(other.lastMaterial, "");
    EXPECT_EQ(tower.calls, 1);

    // Too few tokens, or no object: nothing.
    consoleExecute("setObjectSubModel Tower 2");
    consoleExecute("setObjectSubModel Nobody 2 x.mdl");
    consoleExecute("setObjectSubModel pBase9 2 x.mdl");
    // The recorded counts are compared, since a rejected line is visible only in no probe having
    // been called.
    EXPECT_EQ(tower.calls, 1);
    EXPECT_EQ(other.calls, 1);
}

TEST_F(MatchUtilities, LookupByIdSortsCraftsUnitsAndOthers) {
    CUnit unit(0, 1);
    CVarnTitan craft(nullptr);
    CFortress fortress(0);
    const uint16_t unitId = unit.EnsureObjectId();
    const uint16_t craftId = craft.EnsureObjectId();
    const uint16_t fortressId = fortress.EnsureObjectId();

    // Both pointers start out set, so the null checks below prove that the lookup clears the one
    // it does not fill.
    CVarnTitan* foundCraft = &craft;
    CUnit* foundUnit = &unit;
    EXPECT_EQ(lookupCraftOrUnit(unitId, foundCraft, foundUnit), 0);
    EXPECT_EQ(foundUnit, &unit);
    EXPECT_EQ(foundCraft, nullptr);
    EXPECT_EQ(lookupCraftOrUnit(craftId, foundCraft, foundUnit), 0);
    EXPECT_EQ(foundCraft, &craft);
    EXPECT_EQ(foundUnit, nullptr);
    // A nonzero result means the id belongs to an object that is neither a craft nor a unit.
    EXPECT_NE(lookupCraftOrUnit(fortressId, foundCraft, foundUnit), 0);
    EXPECT_EQ(foundCraft, nullptr);
    EXPECT_EQ(foundUnit, nullptr);
    fortress.ReleaseObjectId();
    // Zero does not promise that something was found: an id without an object gives it too, so a
    // caller has to look at the pointers.
    EXPECT_EQ(lookupCraftOrUnit(fortressId, foundCraft, foundUnit), 0) << "a free id";
}

}  // namespace
