// Creeps and survival waves: the queued "spawn" line (name by quarter and
// type, heading toward the origin, team fields), requests that must do
// nothing, the fortress triggers, the wave-slot options (unit choice, count,
// the stop options, bad divisors and indexes outside the unit list), whole
// waves and ranges, the total, and the survival block check.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/creeps.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/armySlots.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using script_test::pendingLines;
using script_test::sym;

// A value that fails ordinary range comparisons. The tests below pass it in two places with
// opposite outcomes: spawnCreep refuses a position that contains it, while survivalBlockCheck
// takes it as an age of 0 ticks and still runs.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds the expected console line. The team number goes in twice, as the /team option and inside
// the first quoted /data command. Position and heading come in as ready text, so a test also pins
// the six decimals of the number format.
std::string creepLine(const char* name, int team, const char* pos, const char* zrot) {
    return std::string("spawn ") + name + " /team " + std::to_string(team) + " /data \". team " +
           std::to_string(team) + "\" /data \". order CaptureOutpost\" /pos " + pos + " /zrot " + zrot;
}

// Copies the text of the pending lines without emptying the queue on purpose, so a caller that
// wants one request's lines drains the queue first. A delay other than 0 fails here for whichever
// test made the line.
std::vector<std::string> queuedTexts() {
    std::vector<std::string> out;
    for (const auto& p : pendingLines()) {
        EXPECT_EQ(p.delay, 0.0f) << p.text;
        out.push_back(p.text);
    }
    return out;
}

// The players, unit lists, army slots, game mode and match time are program-wide state, so the
// fixture resets them before and after a test. Units made with addUnit belong to the fixture and
// are freed by it.
class Creeps : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
    }
    // The units are deleted through the fixture's own vector, and reset() then empties the unit
    // lists, so no later test can find a pointer to a freed unit in them.
    void TearDown() override {
        for (CUnit* unit : units) delete unit;
        units.clear();
        reset();
        ScriptTest::TearDown();
    }
    // Puts back Free-For-All and match time 0, which the tests rely on when they set neither. It
    // doesn't touch stepCounter, so a test that changes it must restore it itself.
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        armySlotsResetForTest();
        GameMode = kGameModeFreeForAll;
        matchTime = 0.0f;
    }
    // Players 0..n-1, player i on team i.
    static void addPlayers(int n) {
        // The index is read from the player count after the creation, so the first player gets 1 -
        // 1 = 0. Team equals index only because reset() emptied the player table before.
        for (int i = 0; i < n; ++i) {
            CPlayer* p = createPlayer();
            p->index = playerCount() - 1;
            p->team = p->index;
            p->SetExists(true);
        }
    }
    // The list number and the team are independent: a unit can stand in list 6 with team -1, which
    // the tests for refused requests need.
    CUnit* addUnit(int list, int team) {
        CUnit* unit = new CUnit(0, team);
        unitListAdd(list, unit);
        units.push_back(unit);
        return unit;
    }
    std::vector<CUnit*> units;
};

// ---------------------------------------------------------------------------
// Creep lines

TEST_F(Creeps, SpawnLineNamesTheQuarterCreepAndFacesTheOrigin) {
    struct Case {
        int         mode;
        float       time;
        int         type;
        int         slot;
        Vec3        pos;
        std::string line;
    };
    // The heading is measured counter-clockwise from +Y and points from the creep to the origin.
    // At (10, 0) the way back is -X, so 90; at (0, -10) it is +Y, so 0; at (-10, 0) it is +X, so
    // 270. The survival row uses the same 1500 seconds as the second row, yet keeps the plain
    // name: match time does not raise the creep there.
    const Case cases[] = {
        {kGameModeFreeForAll, 0.0f, 0, 2, {10.0f, 0.0f, 0.0f},
         creepLine("InfantryCreep", 2, "10.000000 0.000000 0.000000", "90.000000")},
        {kGameModeFreeForAll, 1500.0f, 0, 0, {0.0f, -10.0f, 2.5f},            // quarter 6
         creepLine("InfantryCreepL3", 0, "0.000000 -10.000000 2.500000", "0.000000")},
        {kGameModeFreeForAll, 650.0f, 1, 1, {0.0f, 10.0f, 0.0f},               // quarter 3, second table
         creepLine("InfantryCreepL2", 1, "0.000000 10.000000 0.000000", "180.000000")},
        {kGameModeSurvival, 1500.0f, 0, 3, {-10.0f, 0.0f, 0.0f},               // quarter 0
         creepLine("InfantryCreep", 3, "-10.000000 0.000000 0.000000", "270.000000")},
    };
    addPlayers(4);
    for (const Case& c : cases) {
        // The comparison below is against the whole queue, so the line of the case before must be
        // gone.
        script_test::drainPending();
        GameMode  = c.mode;
        matchTime = c.time;
        EXPECT_TRUE(spawnCreep(c.slot, c.pos, c.type)) << c.line;
        EXPECT_EQ(queuedTexts(), std::vector<std::string>{c.line});
    }
}

TEST_F(Creeps, HugeCoordinatesStillFitTheLine) {
    addPlayers(1);
    // Printed with six decimals, such a coordinate takes 46 characters, or 47 with its sign, which
    // brings the whole line to 239. Squaring these values in float would overflow, so the heading
    // is checked too: from (-, +) back to the origin is 225 degrees.
    ASSERT_TRUE(spawnCreep(0, {-3e38f, 3e38f, 3e38f}, 0));
    const auto lines = queuedTexts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 256u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 16), "/zrot 225.000000") << lines[0];
}

TEST_F(Creeps, GenCreepUsesTheTargetsTeamAndPosition) {
    addPlayers(2);
    matchTime = 300.0f;                                  // quarter 2
    CUnit* unit = addUnit(1, 1);
    // Straight above the origin there is no horizontal direction to face, and the expected line
    // settles this case at 180 degrees.
    unit->SetPosition({0.0f, 0.0f, 4.0f});
    EXPECT_TRUE(genCreep(unit));
    EXPECT_EQ(queuedTexts(),
              std::vector<std::string>{creepLine("InfantryCreepL1", 1, "0.000000 0.000000 4.000000", "180.000000")});
}

TEST_F(Creeps, RequestsWithoutAValidSlotOrTargetDoNothing) {
    addPlayers(3);
    // The player stays in the table and is merely marked as gone, so index 2 is still within the
    // player count of 3. That separates "left" from "past the players".
    playerAt(2)->SetExists(false);
    CUnit* noTeam   = addUnit(6, -1);
    CUnit* farTeam  = addUnit(6, 3);                     // == player count
    CUnit* leftTeam = addUnit(6, 2);                     // a valid index: still spawns
    struct Case {
        const char* what;
        bool        done;
        bool        expected;
    };
    // The requests run while this array is being filled, in the order written. The empty queue
    // checked after the loop therefore covers them all together.
    const Case cases[] = {
        {"slot -1", spawnCreep(-1, {1.0f, 0.0f, 0.0f}, 0), false},
        {"slot past the players", spawnCreep(3, {1.0f, 0.0f, 0.0f}, 0), false},
        {"slot that left", spawnCreep(2, {1.0f, 0.0f, 0.0f}, 0), false},
        {"position not a number", spawnCreep(0, {kNaN, 0.0f, 0.0f}, 0), false},
        {"genCreep without target", genCreep(nullptr), false},
        {"genCreep team -1", genCreep(noTeam), false},
        {"genCreep team past the players", genCreep(farTeam), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.done, c.expected) << c.what;
    EXPECT_TRUE(queuedTexts().empty());
    // genCreep checks the team's range and not whether that player still exists, so this succeeds
    // for the same index 2 that spawnCreep refused above.
    EXPECT_TRUE(genCreep(leftTeam));
    EXPECT_EQ(queuedTexts().size(), 1u);
}

// ---------------------------------------------------------------------------
// Fortress triggers

TEST_F(Creeps, BeginAndEndFireOnTheFirstFortressOfTheSlotsTeam) {
    // Each controller names its fortress in the symbols it sets.
    auto controller = [](const char* name) {
        // The initial state is empty, so setting up a controller leaves the symbols alone. The two
        // other states write different symbols, which shows which trigger arrived and at which
        // fortress.
        return std::string("StateController ") + name + " {\n"
               "  State initial {\n"
               "  }\n"
               "  State SpawnCreepBegin {\n"
               "    Do [immediate] \"sym set FortBegin " + name + "\"\n"
               "  }\n"
               "  State SpawnCreepEnd {\n"
               "    Do [immediate] \"sym set FortEnd " + name + "\"\n"
               "  }\n"
               "}\n";
    };
    script_test::mountScripts({{"data/stateControllers/FortOther.txt", controller("FortOther")},
                               {"data/stateControllers/FortFirst.txt", controller("FortFirst")},
                               {"data/stateControllers/FortSecond.txt", controller("FortSecond")}});
    addPlayers(3);
    CFortress other(0);                                  // another team's fortress
    // Both fortresses are on team 1, and the order of construction decides which one counts as the
    // first. Swapping these two lines would change the expected name.
    CFortress first(1);
    CFortress second(1);
    ASSERT_TRUE(other.InitStateController("FortOther"));
    ASSERT_TRUE(first.InitStateController("FortFirst"));
    ASSERT_TRUE(second.InitStateController("FortSecond"));

    EXPECT_TRUE(spawnCreepBegin(1));
    EXPECT_EQ(sym("FortBegin"), "FortFirst");
    // Begin must not run the End state as well.
    EXPECT_EQ(sym("FortEnd"), "<missing>");
    EXPECT_TRUE(spawnCreepEnd(1));
    EXPECT_EQ(sym("FortEnd"), "FortFirst");

    // Without this the values left by the calls above would hide whether the refused requests set
    // anything.
    symTableReset();
    EXPECT_FALSE(spawnCreepBegin(2));                    // team 2 has no fortress
    EXPECT_FALSE(spawnCreepBegin(5));                    // no such slot
    EXPECT_FALSE(spawnCreepEnd(-1));
    EXPECT_EQ(sym("FortBegin"), "<missing>");
    EXPECT_EQ(sym("FortEnd"), "<missing>");
    // Team 2 now has a fortress, so the false result below comes from the lacking controller and
    // no longer from a lacking fortress.
    CFortress bare(2);                                   // no state controller
    EXPECT_FALSE(spawnCreepBegin(2));
}

// ---------------------------------------------------------------------------
// Wave slots

struct WaveCase {
    const char* text;
    int         wave;
    // An empty string differs from "<missing>": a choice option ran but picked no name, for
    // instance with an index outside the list.
    const char* unit;     // "<missing>" when never set
    const char* max;
};

// Runs the cases on slot 4, hence the T4 in the symbol names. The symbol table is cleared before
// each case, because "<missing>" can only be seen if nothing is left from the case before.
void runWaveCases(const std::vector<WaveCase>& cases) {
    for (const WaveCase& c : cases) {
        symTableReset();
        computeWaveSlot(c.text, 4, c.wave);
        EXPECT_EQ(sym("CSWaveUnitT4"), c.unit) << c.text << " wave " << c.wave;
        EXPECT_EQ(sym("CSWaveMaxT4"), c.max) << c.text << " wave " << c.wave;
    }
}

TEST_F(Creeps, UnitChoiceOptions) {
    // The index is (wave - 1) mod 2: wave 3 gives 0, so A, and wave 4 gives 1, so B.
    const char* mod    = "/unit A /unit B /unitWaveMod 2 /waveNum 1";
    // Here the index is (wave - 1 - 2) mod 3: wave 4 gives 1, so B, and wave 1 gives -2, which
    // picks nothing.
    const char* subMod = "/unit A /unit B /unit C /unitWaveSubMod 2 3";
    // The division takes the wave itself, without the - 1 of the mod options: (5 - 2) / 3 = 1
    // picks B, and (11 - 2) / 3 = 3 is past the end of the list.
    const char* subDiv = "/unit A /unit B /unit C /unitWaveSubDiv 2 3";
    runWaveCases({
        {mod, 1, "A", "1"}, {mod, 2, "B", "1"}, {mod, 3, "A", "1"}, {mod, 4, "B", "1"},
        {mod, 0, "", "1"},                                   // (0 - 1) mod 2 = -1: outside the list
        {subMod, 3, "A", "<missing>"}, {subMod, 4, "B", "<missing>"}, {subMod, 6, "A", "<missing>"},
        {subMod, 1, "", "<missing>"},                        // negative index
        {subDiv, 2, "A", "<missing>"}, {subDiv, 4, "A", "<missing>"}, {subDiv, 5, "B", "<missing>"},
        {subDiv, 10, "C", "<missing>"}, {subDiv, 11, "", "<missing>"},
        {subDiv, 0, "A", "<missing>"},                       // -2 / 3 truncates to 0
        {"/unit A /unit B /useUnit 1", 9, "B", "<missing>"},
        {"/unit A /useUnit 5", 9, "", "<missing>"},
        {"/unit A /useUnit -1", 9, "", "<missing>"},
        {"/useUnit 0", 9, "", "<missing>"},                  // empty list
        {"/unit NA /unit B /useUnit 0", 9, "", "<missing>"}, // "NA" is the empty name
        {"/unit A /useUnit 0 /unit B /useUnit 1", 9, "B", "<missing>"},   // later wins
    });
}

TEST_F(Creeps, CountOptions) {
    std::vector<WaveCase> cases;
    // The count is wave / 3 in whole numbers, held between 2 and 6: wave 8 gives 2, wave 9 gives
    // 3, and from wave 18 on it stays at 6.
    const char* minMax = "/waveMinMaxDiv 2 6 3";
    for (int w = 0; w <= 8; ++w) cases.push_back({minMax, w, "<missing>", "2"});
    for (int w = 9; w <= 11; ++w) cases.push_back({minMax, w, "<missing>", "3"});
    for (int w : {18, 19, 40, 1000}) cases.push_back({minMax, w, "<missing>", "6"});
    // The count is (wave - 10) / 2, held between 1 and 4: wave 16 gives 3, wave 30 gives 10 and is
    // cut to 4, and wave 0 gives -5 and is raised to 1.
    const char* subDiv = "/waveMinMaxSubDiv 1 4 10 2";
    // The empty text at the end still writes a count of 0. A text that has options but none for
    // the count leaves the symbol missing, as the unit choice cases show.
    cases.insert(cases.end(), {
        {subDiv, 0, "<missing>", "1"}, {subDiv, 10, "<missing>", "1"}, {subDiv, 16, "<missing>", "3"},
        {subDiv, 30, "<missing>", "4"},
        {"/waveNum 7", 3, "<missing>", "7"},
        {"/waveNum 7 /waveMinMaxDiv 1 1 1", 3, "<missing>", "1"},     // later wins
        {"", 3, "<missing>", "0"},
    });
    runWaveCases(cases);
}

TEST_F(Creeps, StopOptionsSilenceTheSlotAndEndTheText) {
    std::vector<WaveCase> cases;
    // Up to wave 10 the text is read on and the later 9 replaces the 4. From wave 11 the stop
    // option writes 0 over the 4, and the 9 is not reached.
    const char* stop   = "/waveNum 4 /stopAfterWave 10 /waveNum 9";
    const char* ignore = "/ignoreBeforeWave 5 /waveNum 4";
    // ">7" stands for the waves from 8 on, beside the exact wave 3. The unit options come after
    // the stop option, so a silenced wave shows as a missing unit symbol as well as a count of 0.
    const char* exact  = "/waveNum 2 /onExactWaves 3 >7 /unit A /useUnit 0";
    const char* never  = "/waveNum 2 /neverOnWaves 4 6 /unit A /useUnit 0";
    for (int w = 0; w <= 14; ++w) {
        cases.push_back({stop, w, "<missing>", w <= 10 ? "9" : "0"});
        cases.push_back({ignore, w, "<missing>", w < 5 ? "0" : "4"});
        const bool plays = w == 3 || w >= 8;
        cases.push_back({exact, w, plays ? "A" : "<missing>", plays ? "2" : "0"});
        const bool never46 = w == 4 || w == 6;
        cases.push_back({never, w, never46 ? "<missing>" : "A", never46 ? "0" : "2"});
    }
    runWaveCases(cases);
}

TEST_F(Creeps, BadDivisorsAndUnknownOptionsAreReportedAndSkipped) {
    struct Case {
        WaveCase    wave;
        const char* report;   // the last report
    };
    // The number in the first brackets is the position of the word, counted from 0: in "/unit A
    // /unitWaveMod 0" the option is word 2. A refused option is skipped along with its values, and
    // reading goes on, so a later /waveNum 3 still takes effect.
    const Case cases[] = {
        {{"/unit A /unitWaveMod 0 /waveNum 3", 1, "<missing>", "3"},
         " - unknown Arg [2], [/unitWaveMod] [msg: divisor must be above 0]"},
        {{"/unit A /unitWaveSubMod 1 -2 /waveNum 3", 1, "<missing>", "3"},
         " - unknown Arg [2], [/unitWaveSubMod] [msg: divisor must be above 0]"},
        {{"/unit A /unitWaveSubDiv 1 0 /useUnit 0", 1, "A", "<missing>"},
         " - unknown Arg [2], [/unitWaveSubDiv] [msg: divisor must be above 0]"},
        {{"/waveNum 3 /waveMinMaxDiv 1 5 0", 9, "<missing>", "3"},
         " - unknown Arg [2], [/waveMinMaxDiv] [msg: divisor must be above 0]"},
        {{"/waveNum 3 /waveMinMaxSubDiv 1 5 2 -1", 9, "<missing>", "3"},
         " - unknown Arg [2], [/waveMinMaxSubDiv] [msg: divisor must be above 0]"},
        {{"/bogus /waveNum 3", 1, "<missing>", "3"}, " - unknown Arg [0], [/bogus]"},
        // An option without all its values is unknown; its would-be values are then
        // unknown words in turn.
        {{"/waveNum 3 /waveMinMaxDiv 1 2", 9, "<missing>", "3"}, " - unknown Arg [4], [2]"},
        {{"/waveNum 3 /onExactWaves", 9, "<missing>", "3"}, " - unknown Arg [2], [/onExactWaves]"},
        {{"/waveNum 3 /neverOnWaves x", 9, "<missing>", "3"}, " - unknown Arg [3], [x]"},
    };
    for (const Case& c : cases) {
        // Clearing first makes sure that the last report was made by this case, even if the case
        // reports nothing.
        clearConsoleReports();
        runWaveCases({c.wave});
        EXPECT_EQ(lastConsoleReport(), c.report) << c.wave.text;
    }
}

TEST_F(Creeps, SlotsOutsideTheTableAreIgnored) {
    computeWaveSlot("/waveNum 3", 16, 1);
    computeWaveSlot("/waveNum 3", -1, 1);
    // A null text behaves like an empty one and writes a count of 0, whereas a slot outside 0 to
    // 15 writes no symbol.
    computeWaveSlot(nullptr, 2, 1);
    EXPECT_EQ(sym("CSWaveMaxT16"), "<missing>");
    EXPECT_EQ(sym("CSWaveMaxT-1"), "<missing>");
    EXPECT_EQ(sym("CSWaveMaxT2"), "0");
}

// ---------------------------------------------------------------------------
// Whole waves and the total

TEST_F(Creeps, ComputeWaveRunsEverySlotFromItsSymbol) {
    symSet("CSWaveProgT0", "/unit A /unit B /unitWaveMod 2 /waveNum 5");
    symSet("CSWaveProgT15", "/unit C /useUnit 0 /waveMinMaxDiv 1 9 2");
    symSet("CSWaveProgT16", "/waveNum 1");               // beyond the slots
    // For wave 4, slot 0 has (4 - 1) mod 2 = 1, so B, and slot 15 has 4 / 2 = 2. The slots between
    // have no program and get a count of 0.
    computeWave(4);
    EXPECT_EQ(sym("CSWaveUnitT0"), "B");
    EXPECT_EQ(sym("CSWaveMaxT0"), "5");
    EXPECT_EQ(sym("CSWaveUnitT15"), "C");
    EXPECT_EQ(sym("CSWaveMaxT15"), "2");
    for (int i = 1; i < 15; ++i) EXPECT_EQ(sym(("CSWaveMaxT" + std::to_string(i)).c_str()), "0") << i;
    EXPECT_EQ(sym("CSWaveMaxT16"), "<missing>");

    // Later waves overwrite the symbols of earlier ones, so wave 7 is what remains: (7 - 1) mod 2
    // = 0 gives A, and 7 / 2 = 3.
    computeWaveRange(5, 7);                              // ends with wave 7
    EXPECT_EQ(sym("CSWaveUnitT0"), "A");
    EXPECT_EQ(sym("CSWaveMaxT15"), "3");
    // Wave 8 or 9 would have set this count to 4, so the unchanged 3 proves that nothing ran.
    computeWaveRange(9, 8);                              // empty range
    EXPECT_EQ(sym("CSWaveMaxT15"), "3");

    // A script's absurd range computes only its last waves, so it ends at
    // once with the values of the last wave.
    computeWaveRange(0, 2000000000);
    // Wave 2000000000 gives (2000000000 - 1) mod 2 = 1, so B, and its half is cut to the upper
    // limit of 9.
    EXPECT_EQ(sym("CSWaveUnitT0"), "B");
    EXPECT_EQ(sym("CSWaveMaxT15"), "9");
}

TEST_F(Creeps, TotalSumsTheSlotsThatHaveBothValues) {
    // With no values set, the total is still written to both symbols, so a display that reads them
    // gets 0.
    EXPECT_EQ(computeWaveTotal(), 0);
    EXPECT_EQ(sym("S_DCount_ForInf"), "0");
    EXPECT_EQ(sym("S_Total"), "/0");

    symSet("CSWaveMaxT0", "3");
    symSet("CSWaveSizeT0", "2");
    symSet("CSWaveMaxT7", "4");                          // no size: left out
    symSet("CSWaveSizeT8", "9");                         // no count: left out
    symSet("CSWaveMaxT15", "5");
    symSet("CSWaveSizeT15", "3");
    symSet("CSWaveMaxT16", "100");                       // beyond the slots
    symSet("CSWaveSizeT16", "100");
    // Count times size, added over the complete slots: 3 * 2 + 5 * 3 = 21.
    EXPECT_EQ(computeWaveTotal(), 21);
    EXPECT_EQ(sym("S_DCount_ForInf"), "21");
    EXPECT_EQ(sym("S_Total"), "/21");
}

// ---------------------------------------------------------------------------
// Survival block check

TEST_F(Creeps, BlockCheckBoostsOldUnitsOfListsOneToSevenInSurvivalOnly) {
    CUnit* own = addUnit(0, 0);
    CUnit* a = addUnit(1, 1);
    CUnit* b = addUnit(1, 1);
    CUnit* creep = addUnit(7, 7);
    for (CUnit* unit : units) {
        // Close enough to the limit of 500 that one boost reaches it, while the missile damage
        // starts low and shows the plain step of 1.
        unit->ShotDamage = 498.0f;
        unit->MissileDamage = 10.0f;
        unit->spawnTick = 0;
    }
    b->spawnTick = 20;                                   // younger than the age asked for
    // An age of 1.5 seconds is 90 ticks, and a unit is old enough when the counter is past its
    // spawn tick plus 90. For spawn tick 0 that holds, 100 > 90; for b it does not, since 20 + 90
    // = 110.
    stepCounter = 100;
    EXPECT_EQ(survivalBlockCheck(1.5f), 0);              // Free-For-All
    EXPECT_EQ(a->ShotDamage, 498.0f);

    GameMode = kGameModeSurvival;
    // The result counts the units visited, not those boosted: b is among the 3 although its damage
    // stays as it was.
    EXPECT_EQ(survivalBlockCheck(1.5f), 3);              // list 0 is not visited
    EXPECT_EQ(own->ShotDamage, 498.0f);
    EXPECT_EQ(a->ShotDamage, 500.0f);                    // kept at 500, not 502
    EXPECT_EQ(a->MissileDamage, 11.0f);
    EXPECT_EQ(a->AbductRes, 0.0f);
    EXPECT_EQ(b->ShotDamage, 498.0f);                    // tick 100 is not past 20 + 90
    EXPECT_EQ(creep->ShotDamage, 500.0f);
    EXPECT_EQ(survivalBlockCheck(kNaN), 3);              // 0 ticks: every unit is old enough
    EXPECT_EQ(b->ShotDamage, 500.0f);
    // The boost adds up over calls: no unit is remembered as done, so a second check takes the
    // missile damage from 11 to 12.
    EXPECT_EQ(a->MissileDamage, 12.0f);
    // The fixture's reset() leaves this counter alone, so the test puts it back for those that
    // follow.
    stepCounter = 0;
}

}  // namespace
