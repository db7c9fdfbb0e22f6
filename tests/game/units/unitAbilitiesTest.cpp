// The units' special abilities: runs, generators, the creep spawner, fort
// repair, abduction, maintenance, command points, guardians and unit props.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/unitAbilities.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

using test_units::typeBlock;
using test_units::typeId;

// One tick of a sixtieth of a second. Rates below are chosen to give round amounts with it: 120
// damage a second is 2 per tick, and 30 ticks make half a second.
constexpr float kDt = 1.0f / 60.0f;

// What the units' state controllers heard, in order.
std::vector<std::string> g_notes;
// Joins the arguments from index 1 on, so the command's own name is left out: the line
// "abilityNote Tick" adds "Tick" to the list.
void abilityNote(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
// Being a namespace-scope object, it registers the command before a test body runs, so the script
// lines of the AbilityNotes controller find a handler.
CConsoleRegistrar gAbilityNoteReg("abilityNote", abilityNote, false, "abilityNote <word>: notes the word (tests)");

// A controller that notes every trigger and state the steps use. "Tick"
// may fire once every two seconds of game time.
std::string notesController() {
    // The two Data values are read back by the steps under test: a paid Tick adds 40 credits, and
    // RepairRate 30 over half a second puts 15 on a shield. Changing them here changes the numbers
    // expected below.
    std::string text = "StateController AbilityNotes {\n    Data int Earn 40\n    Data float RepairRate 30\n";
    text += "    State Tick {\n        Cfg timeBlock 2\n        Do [immediate] \"abilityNote Tick\"\n    }\n";
    // These states note their name immediately, so a test can read g_notes straight after the step
    // that triggered them, with no queue to run in between.
    for (const char* name : {"Kamikazee", "KamikazeeEnable", "KamikazeeDisable", "FortRepairing_Me"})
        text += std::string("    State ") + name + " {\n        Do [immediate] \"abilityNote " + name + "\"\n    }\n";
    // These states put their line on a timer of zero instead. The note arrives once the controller
    // has been updated and the pending commands have run, which the step lambda of the fort repair
    // test does.
    for (const char* name : {"FortRepairing", "FortRepaired", "OutpostSupported", "FortOutOfRange"})
        text += std::string("    State ") + name + " {\n        In 0 \"abilityNote " + name + "\"\n    }\n";
    return text + "}\n";
}

// Fixture for the ability tests. It extends the shared unit world with one unit type per ability,
// a controller that writes down what it is told, and forts and outposts that it owns itself. Tests
// set a unit's fields directly, call one step method and compare flags, notes and counters, so no
// full game tick runs between the setup and the checks.
class UnitAbilities : public test_units::UnitWorld {
protected:
    // The world is reset before the catalogue is loaded, and the catalogue and the controller file
    // are in place before a test adds units that look them up by name.
    void SetUp() override {
        reset();
        // Adds the types that carry the abilities. Others the tests use, such as Tank, Soldier,
        // Money and Guardian, have no block here and rely on combatCatalogue(). The Repairer's two
        // ranges, 20 and 30, decide which fort and which outposts lie in reach in the fort repair
        // test.
        test_units::loadCatalogueText(
            test_units::combatCatalogue() +
            typeBlock("Kamikaze", kUnitCategoryCombat, "ability Kamikazee\n") +
            typeBlock("FF2000", kUnitCategoryCombat, "ability FF2000\n") +
            typeBlock("XP", kUnitCategorySupport, "ability GenerateXP\n") +
            typeBlock("Spawner", kUnitCategorySupport, "ability CreepSpawn\n") +
            typeBlock("Repairer", kUnitCategorySupport, "ability FortRepair\nabilityRange 20\nabilityRange2 30\n") +
            typeBlock("Core", kUnitCategorySpecial, "ability CTFCore\n") +
            typeBlock("PadTurret", kUnitCategorySupport, "ability SupplyTurret\ncommandPointValue 3\n"));
        test_packs::mountMembers({{"data/stateControllers/AbilityNotes.txt", notesController()}}, "abilityNotes");
        g_notes.clear();
        // Players take slots in the order they are added, so these two get slots 0 and 1, on teams
        // 0 and 1. A test that adds one more gets slot 2.
        addPlayer(0);
        addPlayer(1);
        // The kamikaze tests depend on this number: a kamikazeTick equal to stepCounter is the
        // arming tick, while 50 lies behind it and lets the run call come at once.
        stepCounter = 100;
    }
    // The forts and outposts belong to this fixture and not to the base, so they are destroyed
    // first, while the world they were made in still stands.
    void TearDown() override {
        forts.clear();
        outposts.clear();
        g_notes.clear();
        UnitWorld::TearDown();
    }
    // Gives the unit the noting controller and hands the same pointer back, so that it can wrap
    // addUnit. The check is an EXPECT because the fatal ASSERT form cannot be used in a function
    // that returns a value.
    CUnit* noting(CUnit* unit) {
        EXPECT_TRUE(unit->InitStateController("AbilityNotes"));
        return unit;
    }
    // The vector owns the fortress, and the caller gets a plain pointer. That pointer stays good
    // when more forts are added, since growing the vector moves the unique_ptr and not the
    // fortress. The same holds for outpost().
    CFortress* fort(int team, const Vec3& at) {
        forts.push_back(std::make_unique<CFortress>(team));
        forts.back()->SetPosition(at);
        return forts.back().get();
    }
    COutpost* outpost(int side, const Vec3& at) {
        outposts.push_back(std::make_unique<CTestOutpost>(side));
        outposts.back()->SetPosition(at);
        return outposts.back().get();
    }
    // Owners of the forts and outposts that tests hold by raw pointer; TearDown empties both.
    std::vector<std::unique_ptr<CFortress>> forts;
    std::vector<std::unique_ptr<COutpost>>  outposts;
};

// ---------------------------------------------------------------- kamikaze

TEST_F(UnitAbilities, KamikazeStartsARunInsideTenAndNeverAtTen) {
    // One distance per case; runs says whether the charge bit, the kept target and the "Kamikazee"
    // note are all expected, or none of them.
    struct Case {
        const char* name;
        float       distance;
        bool        runs;
    };
    // The limit is strict: 9.9 starts a run and exactly 10.0 does not.
    const Case cases[] = {{"just inside", 9.9f, true}, {"at ten", 10.0f, false}, {"far", 30.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* kamikaze = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Kamikaze"));
        // Any tick other than the current 100 would do. With 100 the step would arm the unit and
        // note "KamikazeeEnable" instead.
        kamikaze->kamikazeTick = 50;
        CUnit* soldier = addUnit(1, {c.distance, 0.0f, 0.0f}, "Soldier");
        // Drops whatever was noted before, so the comparison below sees what this one KamikazeStep
        // caused.
        g_notes.clear();
        kamikaze->KamikazeStep();
        EXPECT_EQ((kamikaze->unitFlags & kUnitFlagCharging) != 0, c.runs);
        EXPECT_EQ(kamikaze->kamikazeTarget.Get() == soldier, c.runs);
        EXPECT_EQ(g_notes, c.runs ? std::vector<std::string>{"Kamikazee"} : std::vector<std::string>{});
        // Both units are removed before the next case. Otherwise the soldier at 9.9 would still be
        // in reach when the case at ten expects no run.
        kamikaze->Kill();
        soldier->Kill();
    }
}

// All the candidates stand within four units of the kamikaze, well inside its reach of ten, so a
// refusal here comes from what the candidate is and not from its distance.
TEST_F(UnitAbilities, KamikazeLeavesMinesCoresItsSideAndFlyingCrafts) {
    CUnit* kamikaze = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Kamikaze"));
    CUnit* mine = addUnit(1, {2.0f, 0.0f, 0.0f}, "Mine");
    mine->unitFlags |= kUnitFlagMine;
    CUnit* core = addUnit(1, {3.0f, 0.0f, 0.0f}, "Core");
    core->unitFlags |= kUnitFlagCore;
    addUnit(0, {1.0f, 0.0f, 0.0f}, "Soldier");            // its own side
    CVarnTitan* craft = giveCraft(1, {4.0f, 0.0f, 0.0f});
    craft->flying = 1;
    kamikaze->KamikazeStep();
    EXPECT_EQ(kamikaze->unitFlags & kUnitFlagCharging, 0u);
    EXPECT_EQ(kamikaze->kamikazeTarget.Get(), nullptr);

    // The same craft walking is run at, but kept by no pointer.
    craft->flying = 0;
    kamikaze->KamikazeStep();
    // A craft as target sets the charge bit while kamikazeTarget stays null. Code that wants to
    // know whether a run is on must therefore look at the flag, since the pointer alone would miss
    // this case.
    EXPECT_NE(kamikaze->unitFlags & kUnitFlagCharging, 0u);
    EXPECT_EQ(kamikaze->kamikazeTarget.Get(), nullptr);
}

// Follows one run through its three notes: Enable on the arming tick, the run call on the next
// tick, and Disable once the target is dead.
TEST_F(UnitAbilities, KamikazeArmsChargesAndGivesUpWhenItsTargetDies) {
    CUnit* kamikaze = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Kamikaze"));
    // Equal to the stepCounter that SetUp leaves, which makes the next step the arming tick.
    kamikaze->kamikazeTick = 100;
    CUnit* soldier = addUnit(1, {5.0f, 0.0f, 0.0f}, "Soldier");
    kamikaze->KamikazeStep();                          // arming tick: no run call yet
    EXPECT_EQ(g_notes, (std::vector<std::string>{"KamikazeeEnable"}));
    EXPECT_EQ(kamikaze->kamikazeTarget.Get(), soldier);
    // One tick later kamikazeTick no longer equals stepCounter, so the step goes over from arming
    // to the run call.
    stepCounter = 101;
    kamikaze->KamikazeStep();
    EXPECT_EQ(g_notes.back(), "Kamikazee");
    soldier->Kill();
    g_notes.clear();
    // The target is dead and no other enemy stands near, so the step has nothing to switch to: it
    // sends the disable trigger, clears the pointer and drops the charge bit together.
    kamikaze->KamikazeStep();
    EXPECT_EQ(g_notes, (std::vector<std::string>{"KamikazeeDisable"}));
    EXPECT_EQ(kamikaze->kamikazeTarget.Get(), nullptr);
    EXPECT_EQ(kamikaze->unitFlags & kUnitFlagCharging, 0u);
}

// Outposts are measured to a point 4 short of them. For the friendly one at 6 that point is 2
// away, so its side is what rules it out. The enemy one at 13 is itself beyond ten, but its point
// lies at 9 and starts the run.
TEST_F(UnitAbilities, KamikazeRunsAtAPointShortOfAnEnemyOutpost) {
    CUnit* kamikaze = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Kamikaze"));
    outpost(0, {6.0f, 0.0f, 0.0f});                    // its own side's: left alone
    kamikaze->KamikazeStep();
    EXPECT_EQ(kamikaze->unitFlags & kUnitFlagCharging, 0u);
    outpost(1, {13.0f, 0.0f, 0.0f});                   // the point 4 short lies 9 away
    kamikaze->KamikazeStep();
    EXPECT_NE(kamikaze->unitFlags & kUnitFlagCharging, 0u);
}

// The shipped scripts: a mine set off and a kamikaze on its run blow up at
// the end of the tick, through the lines their triggers queue.
TEST_F(UnitAbilities, ShippedScriptsDetonateThroughTheQueue) {
    // Mounts the real script files from the source tree in place of test text, so an edit to the
    // shipped triggers or their delays shows up here.
    test_packs::mountMembers(
        {{"data/stateControllers/UnitMine.txt", test_packs::sourceText("data/stateControllers/UnitMine.txt")},
         {"data/stateControllers/UnitKamikaze.txt",
          test_packs::sourceText("data/stateControllers/UnitKamikaze.txt")}},
        "shippedUnitScripts");
    CUnit* mine = addUnit(1, {0.0f, 0.0f, 0.0f}, "Mine");
    ASSERT_TRUE(mine->InitStateController("UnitMine"));
    EXPECT_TRUE(mine->Trigger("MineTriggered", nullptr));
    EXPECT_FALSE(mine->IsDead());                     // nothing runs inside the trigger
    // The trigger merely queued its line; this call executes it, and the mine dies.
    consoleRunPending(kDt);
    EXPECT_TRUE(mine->IsDead());

    CUnit* kamikaze = addUnit(0, {20.0f, 0.0f, 0.0f}, "Kamikaze");
    ASSERT_TRUE(kamikaze->InitStateController("UnitKamikaze"));
    addUnit(1, {25.0f, 0.0f, 0.0f}, "Soldier");
    // Keeps the unit off the arming tick, so the single step below already sends the run trigger
    // to the script.
    kamikaze->kamikazeTick = 50;
    kamikaze->KamikazeStep();
    // Fatal on purpose: without a run there would be no detonation to wait for, and the loops
    // below would prove nothing.
    ASSERT_NE(kamikaze->unitFlags & kUnitFlagCharging, 0u);
    // Thirty ticks are half a second, short of the script's one-second delay. The second loop adds
    // up to sixty more, so the wait may reach 1.5 seconds and the detonation has to fall in that
    // later part.
    for (int tick = 0; tick < 30 && !kamikaze->IsDead(); ++tick)
        consoleRunPending(kDt);
    EXPECT_FALSE(kamikaze->IsDead());                 // the detonation waits a second
    for (int tick = 0; tick < 60 && !kamikaze->IsDead(); ++tick)
        consoleRunPending(kDt);
    EXPECT_TRUE(kamikaze->IsDead());
}

// ---------------------------------------------------------------- FF2000

TEST_F(UnitAbilities, FF2000HurtsOnlyWithinReach) {
    // Separates moving from hurting: runs expects the charge bit, damage the amount taken in one
    // step.
    struct Case {
        const char* name;
        float       distance;
        bool        runs;
        float       damage;
    };
    // Two limits are shown. At 5 the unit goes for the soldier without harming it, at 3.9 it also
    // hurts, and at 10 it does nothing.
    const Case cases[] = {{"moves at 5", 5.0f, true, 0.0f},
                          {"hurts at 3.9", 3.9f, true, 2.0f},
                          {"too far at 10", 10.0f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* ff = addUnit(0, {0.0f, 0.0f, 0.0f}, "FF2000");
        // FF2000Step takes no time argument and deals one tick's share: 120 / 60 = 2, the damage
        // expected of the case at 3.9.
        ff->MeleeDPS = 120.0f;
        float taken = 0.0f;
        int kind = 0;
        // The callback holds taken and kind by reference, and both live for one pass of the loop.
        // The soldier is killed at the end of that pass.
        CUnit* soldier = addRecordingUnit(1, {c.distance, 0.0f, 0.0f}, kUnitCategoryInfantry,
                                          [&](float amount, int k, CPhysObj*, CPhysObj*) {
                                              taken += amount;
                                              kind = k;
                                          });
        ff->FF2000Step();
        EXPECT_EQ((ff->unitFlags & kUnitFlagCharging) != 0, c.runs);
        EXPECT_FLOAT_EQ(taken, c.damage);
        // Without a hit, kind keeps its starting 0, so the damage kind is compared just for the
        // case that did harm.
        if (c.damage > 0.0f) {
            EXPECT_EQ(kind, -1);
        }
        ff->Kill();
        soldier->Kill();
    }
}

TEST_F(UnitAbilities, FF2000GoesForFootSoldiersAndWalkingCraftsOnly) {
    CUnit* ff = addUnit(0, {0.0f, 0.0f, 0.0f}, "FF2000");
    // The bit is set beforehand so that the check proves the step clears it, and not merely that
    // the step left it unset.
    ff->unitFlags |= kUnitFlagCharging;
    // At 2 units the tank is nearer than the craft and well in reach, yet it must be passed over.
    addUnit(1, {2.0f, 0.0f, 0.0f}, "Tank");
    CVarnTitan* craft = giveCraft(1, {3.0f, 0.0f, 0.0f});
    craft->flying = 1;
    ff->FF2000Step();
    EXPECT_EQ(ff->unitFlags & kUnitFlagCharging, 0u);   // nothing to run at: the bit goes
    craft->flying = 0;
    ff->FF2000Step();
    EXPECT_NE(ff->unitFlags & kUnitFlagCharging, 0u);
}

// ---------------------------------------------------------------- generators

TEST_F(UnitAbilities, MoneyMakerPaysOnlyOnItsPad) {
    inGame = true;
    CUnit* money = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Money"));
    // The amount a step on the pad adds to the team's income. It is separate from the Earn value,
    // which goes to the player's credits.
    money->stateValue = 12;
    // The checks compare against this value, so they do not depend on how many credits a player
    // starts with.
    const int before = playerAt(0)->credits;

    money->MoneyStep();                               // off its pad
    EXPECT_EQ(teamIncomeThisTick(0), 0);
    EXPECT_EQ(playerAt(0)->credits, before);
    EXPECT_TRUE(g_notes.empty());

    money->latchMode = kUnitLatchPad;
    money->MoneyStep();                               // "Tick" accepted: Earn paid
    EXPECT_EQ(teamIncomeThisTick(0), 12);
    EXPECT_EQ(playerAt(0)->credits, before + 40);
    // No game time has passed, so the state's timeBlock of 2 seconds refuses the second Tick. The
    // income still grows from 12 to 24, while the credits and the notes stay as they were.
    money->MoneyStep();                               // refused: the income still counts
    EXPECT_EQ(teamIncomeThisTick(0), 24);
    EXPECT_EQ(playerAt(0)->credits, before + 40);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"Tick"}));
}

// Slot 4 holds no player. The pad and a state value are set all the same, so the missing owner is
// the one thing that can stop the step.
TEST_F(UnitAbilities, MoneyMakerOfAMissingOwnerDoesNothing) {
    CUnit* money = noting(addUnit(4, {0.0f, 0.0f, 0.0f}, "Money"));
    money->latchMode = kUnitLatchPad;
    money->stateValue = 12;
    money->MoneyStep();
    EXPECT_EQ(teamIncomeThisTick(0), 0);
    EXPECT_TRUE(g_notes.empty());
}

// This controller accepts the Tick trigger but has no Data line for Earn, which brings in the
// default of 100 credits.
TEST_F(UnitAbilities, MoneyMakerWithoutEarnPaysAHundred) {
    inGame = true;
    test_packs::mountMembers({{"data/stateControllers/BareTick.txt",
                               "StateController BareTick {\n    State Tick {\n    }\n}\n"}},
                             "bareTick");
    CUnit* money = addUnit(0, {0.0f, 0.0f, 0.0f}, "Money");
    ASSERT_TRUE(money->InitStateController("BareTick"));
    money->latchMode = kUnitLatchPad;
    const int before = playerAt(0)->credits;
    money->MoneyStep();
    EXPECT_EQ(playerAt(0)->credits, before + 100);
}

// With "GameShowMoneyNumbers" on, the one-member share shows above the unit.
TEST_F(UnitAbilities, MoneyMakerShowsItsShare) {
    inGame = true;
    // The extra player joins team 0, so the same 40 credits are now split between two allies.
    addPlayer(0);                                     // two allies: two thirds each
    // Floating texts are kept outside the fixture, so they are cleared before the count and again
    // at the end.
    clearFloatingTexts();
    symSet("GameShowMoneyNumbers", "1");
    CUnit* money = noting(addUnit(0, {3.0f, 4.0f, 0.0f}, "Money"));
    money->latchMode = kUnitLatchPad;
    money->MoneyStep();
    ASSERT_EQ(floatingTexts(0).size(), 1u);
    // Two thirds of 40 is 26.67, and the text drops the fraction.
    EXPECT_EQ(floatingTexts(0)[0].text, "+26");
    EXPECT_EQ(floatingTexts(0)[0].font, 11);
    clearFloatingTexts();
}

// Off its pad the unit awards nothing. On it, both players of team 0 have their counter raised by
// one, while slot 1 on the other team stays at 0.
TEST_F(UnitAbilities, ExperienceMakerAwardsItsShareToEveryAlly) {
    inGame = true;
    addPlayer(0);                                     // slot 2, team 0: two allies
    CUnit* xp = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "XP"));
    xp->XPStep();                                     // off its pad
    EXPECT_EQ(playerAt(0)->record.counters[kStatXPMaker], 0);
    xp->latchMode = kUnitLatchPad;
    xp->XPStep();
    EXPECT_EQ(playerAt(0)->record.counters[kStatXPMaker], 1);
    EXPECT_EQ(playerAt(2)->record.counters[kStatXPMaker], 1);
    EXPECT_EQ(playerAt(1)->record.counters[kStatXPMaker], 0);
}

// Each row below changes what matters for one condition: the side, the side's creep count, the
// match state or the pad.
TEST_F(UnitAbilities, CreepSpawnerFiresTickOnlyForSidesBelowTheLimit) {
    struct Case {
        const char* name;
        int         side;
        int         creeps;
        bool        running;
        bool        onPad;
        bool        fires;
    };
    const Case cases[] = {
        {"side 0 below the limit", 0, 0, true, true, true},
        {"side 1 below the limit", 1, 19, true, true, true},
        {"side 2", 2, 0, true, true, false},
        {"at the limit", 0, 20, true, true, false},
        {"no match", 0, 0, false, true, false},
        {"off its pad", 0, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inGame = c.running;
        // The count has to be below this number: 19 fires and 20 does not.
        creepLimit = 20;
        setCreepCount(c.side, c.creeps);
        CUnit* spawner = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Spawner"));
        // The unit belongs to slot 0 in every case, so the side is written over by hand. It must
        // match the side whose creep count was set above.
        spawner->alliedTeamID = c.side;
        spawner->latchMode = c.onPad ? kUnitLatchPad : kUnitLatchFree;
        g_notes.clear();
        spawner->CreepSpawnStep(kDt);
        EXPECT_EQ(!g_notes.empty(), c.fires);
        // The count outlives the case. Left at 20 for side 0, it would keep the later cases from
        // firing for the wrong reason.
        setCreepCount(c.side, 0);
        spawner->Kill();
    }
}

// ---------------------------------------------------------------- fort repair

TEST_F(UnitAbilities, FortRepairRechargesReportsFullShieldsAndSupportsOutposts) {
    // Distances are picked around the Repairer's ranges: the fort at 10 is within 20, the near
    // outpost at 25 within 30, and the far one at 40 beyond both. The enemy fort at 5 is the
    // closest, so choosing by distance alone would fail.
    CFortress* own = fort(0, {10.0f, 0.0f, 0.0f});
    fort(1, {5.0f, 0.0f, 0.0f});                      // the other side's: never repaired
    COutpost* near = outpost(0, {25.0f, 0.0f, 0.0f});
    COutpost* far  = outpost(0, {40.0f, 0.0f, 0.0f});
    CUnit* repairer = noting(addUnit(0, {0.0f, 0.0f, 0.0f}, "Repairer"));
    // Runs one step and then everything it set off. The controller update and the pending commands
    // both get a time of zero, so lines timed "In 0" are noted within the same call without
    // letting game time pass.
    auto step = [&](float dt) {
        g_notes.clear();
        repairer->FortRepairStep(dt);
        repairer->stateController->Update(0.0f, repairer);
        consoleRunPending(0.0f);
    };

    step(0.5f);                                       // off its pad
    EXPECT_EQ(g_notes, (std::vector<std::string>{"FortOutOfRange"}));

    repairer->latchMode = kUnitLatchPad;
    own->shield = 0.0f;
    own->maxShield = 100.0f;
    step(0.5f);
    EXPECT_FLOAT_EQ(own->shield, 15.0f);              // RepairRate 30 for half a second
    EXPECT_EQ(g_notes, (std::vector<std::string>{"FortRepairing_Me"}));   // the owner plays here

    // With the shield full the step reports FortRepaired and stops there, before it reaches the
    // outposts.
    own->shield = own->maxShield;
    // An outpost that gets support stores this number in mSupportedFrame. It differs from the
    // starting 0, so support given and support withheld can be told apart.
    stepCounter = 300;
    step(0.5f);
    EXPECT_EQ(near->mSupportedFrame, 0);              // a full fortress in reach ends the step
    EXPECT_EQ(repairer->stateController->CurrentState()->name, "FortRepaired");

    own->SetPosition({100.0f, 0.0f, 0.0f});           // out of reach: the outposts
    step(0.5f);
    EXPECT_EQ(near->mSupportedFrame, 300);
    EXPECT_EQ(far->mSupportedFrame, 0);
}

// ---------------------------------------------------------------- abduction

TEST_F(UnitAbilities, AbductionGrowsByTheResistanceLeft) {
    // The gain is scaled by the resistance less the reductions of both allies. With 1.0 and 0.25
    // from each, half is left: 55 x 0.5 = 27.5. With 0.5 and 0.5 from each the factor would be
    // -0.5, and progress has to stay at 0 and not run backwards.
    struct Case {
        const char* name;
        float       resistance;
        float       reduction;    // of each of the owner's two allies
        float       progress;     // after one step
    };
    // (50 % of 200 + 10) x 0.5 = 55 at resistance 1.
    const Case cases[] = {{"full resistance", 1.0f, 0.0f, 55.0f},
                          {"partly reduced", 1.0f, 0.25f, 27.5f},
                          {"reduced to nothing", 0.5f, 0.25f, 0.0f},
                          {"reduced below nothing", 0.5f, 0.5f, 0.0f}};
    addPlayer(1);                                     // slot 2 allied with slot 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f}, "Tank");
        unit->maxHitPoints = 200.0f;
        unit->AbductRes = c.resistance;
        // Both allies must carry the reduction, because the sum over the team is what the expected
        // values rest on.
        playerAt(1)->totalStats.abductResReduction = c.reduction;
        playerAt(2)->totalStats.abductResReduction = c.reduction;
        // The arguments are the time step, a flat amount and a percentage of the maximum hit
        // points. Even the largest result, 55, is far from the unit's 200, so no case completes.
        EXPECT_FALSE(unit->AbductStep(0.5f, 10.0f, 50.0f));
        EXPECT_FLOAT_EQ(unit->abductProgress, c.progress);
        unit->Kill();
    }
}

TEST_F(UnitAbilities, AbductionCompletesAtFullHitPoints) {
    CUnit* unit = addUnit(5, {0.0f, 0.0f, 0.0f}, "Tank");   // no such player: no reduction
    unit->maxHitPoints = 100.0f;
    // With a percentage of 0 just the flat amounts count. The first call reaches 60 of 100, and
    // the second brings it to exactly 100, which is enough to complete.
    EXPECT_FALSE(unit->AbductStep(1.0f, 60.0f, 0.0f));
    EXPECT_TRUE(unit->AbductStep(1.0f, 40.0f, 0.0f));
}

// ---------------------------------------------------------------- power and command points

TEST_F(UnitAbilities, MaintenanceOnPlainPads) {
    // Latch and padKind are set independently, to show that the kind of pad matters only while the
    // unit is latched to a pad.
    struct Case {
        const char* type;
        int         latch;
        int         padKind;
        bool        pays;
    };
    // On a pad of kind 0 a Tank is spared the cost, while the generators, the spawner, the
    // repairer and the pad turret still pay. Having an ability is not what decides it, since the
    // Kamikaze is spared too. A Tank with latch "other" pays although its padKind is 0.
    const Case cases[] = {
        {"Tank", kUnitLatchFree, -1, true},   {"Tank", kUnitLatchPad, 0, false},
        {"Tank", kUnitLatchPad, 1, true},     {"Tank", kUnitLatchOther, 0, true},
        {"Money", kUnitLatchPad, 0, true},    {"XP", kUnitLatchPad, 0, true},
        {"Spawner", kUnitLatchPad, 0, true},  {"Repairer", kUnitLatchPad, 0, true},
        {"PadTurret", kUnitLatchPad, 0, true}, {"Kamikaze", kUnitLatchPad, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " latch " + std::to_string(c.latch) + " pad " + std::to_string(c.padKind));
        // Built on the stack and not added to the world: the answer needs nothing but the type and
        // the two latch fields.
        CUnit unit(typeId(c.type), 0);
        unit.latchMode = static_cast<uint8_t>(c.latch);
        unit.latchPadKind = c.padKind;
        EXPECT_EQ(unit.PaysMaintenance(), c.pays);
    }
}

// Slot 0 adds up to 4: the PadTurret's 3 and the Tank's 1, while the Flier counts for nothing.
// Slots outside the valid range, here -1 and 8, answer 0 like a slot without units.
TEST_F(UnitAbilities, CommandPointsAndTypeNames) {
    addUnit(0, {0.0f, 0.0f, 0.0f}, "PadTurret");
    addUnit(0, {0.0f, 0.0f, 0.0f}, "Tank");
    addUnit(1, {0.0f, 0.0f, 0.0f}, "PadTurret");
    addUnit(0, {0.0f, 0.0f, 0.0f}, "Flier");           // fliers are in no ground list
    EXPECT_EQ(commandPointsOfSlot(0), 4);
    EXPECT_EQ(commandPointsOfSlot(1), 3);
    EXPECT_EQ(commandPointsOfSlot(2), 0);
    EXPECT_EQ(commandPointsOfSlot(-1), 0);
    EXPECT_EQ(commandPointsOfSlot(8), 0);
    EXPECT_STREQ(unitTypeNameById(typeId("Kamikaze")), "Kamikaze");
    // An id below zero or one past the last type gives an empty string and not a null pointer;
    // EXPECT_STREQ would tell the two apart.
    EXPECT_STREQ(unitTypeNameById(-1), "");
    EXPECT_STREQ(unitTypeNameById(unitTypeCount()), "");
}

// ---------------------------------------------------------------- callbacks

TEST_F(UnitAbilities, KindsChooseTheirAbilityCallbacks) {
    // The callbacks are set by the constructor from the unit's type, so a bare object is enough to
    // check them.
    CUnit guardian(typeId("Guardian"), 0);
    EXPECT_TRUE(guardian.updateCallback == &CUnit::UpdateGuardian);
    EXPECT_TRUE(guardian.drawCallback == &CUnit::DrawGuardian);
    CUnit core(typeId("Core"), 0);
    EXPECT_TRUE(core.updateCallback == &CUnit::UpdateCTFCore);

    // ". unitProp 3" makes a prop of slot 3.
    CUnit prop(typeId("Tank"), 0);
    CConsoleArgs line;
    line.TokenizeStr(". unitProp 3");
    ASSERT_TRUE(prop.ApplyConfigCommand(&line));
    EXPECT_TRUE(prop.IsUnitPropInSlot(3));
    EXPECT_FALSE(prop.IsUnitPropInSlot(2));
    // A unit that was given no unitProp line is not taken for a prop of slot 0, so an unset slot
    // must stay distinct from 0.
    EXPECT_FALSE(core.IsUnitPropInSlot(0));
}

TEST_F(UnitAbilities, UnitPropSitsOnItsShowcaseSlotAndDrawsScaled) {
    CUnit prop(typeId("Tank"), 0);
    // The prop callbacks are set by hand, as no unitProp line is applied to this unit.
    prop.updateCallback = &CUnit::UpdateUnitProp;
    prop.drawCallback = &CUnit::DrawUnitProp;
    Matrix4 placed = matIdentity();
    // Element 12 is the x part of the translation, which Position() reports once the update has
    // taken over the local matrix.
    placed.m[12] = 7.0f;
    prop.localMatrix = placed;
    prop.UpdateUnitProp(kDt);                          // no showcase: its own matrix
    EXPECT_FLOAT_EQ(prop.Position().x, 7.0f);
    EXPECT_EQ(prop.mount.Get(), nullptr);
    EXPECT_EQ(prop.boneAimHorizontal, nullptr);
}

TEST_F(UnitAbilities, GuardianFadesIntoItsStealthLookAndBack) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    test_packs::Members members = drawn_models::meshMaterialMembers({"mat_Guardian"});
    members.push_back({"data/meshes/guardian.amf", model_test::amf("box - 0.5 0.5 1\n")});
    test_packs::mountMembers(members, "guardian");
    // The shaders are loaded anew once the pack is mounted, before the material is fetched by name
    // below.
    reloadShaders();
    CModel* model = getModel("guardian.amf");
    ASSERT_NE(model, nullptr);
    CUnit guardian(typeId("Guardian"), 0);
    guardian.model = model;
    guardian.materials = {getMaterial("mat_Guardian")};
    renderer::frame();
    const ShaderUniform stealth = kUniformStealthArgs;
    // The fourth value, 0.8, is the one checked again after the fade: a stealth draw may change
    // this shared uniform but has to restore it.
    const float args[4] = {1.0f, 1.0f, 1.0f, 0.8f};
    setShaderUniform(stealth, args, 4);
    const Matrix4 m = matIdentity();
    // Closes the current frame and returns the model's last part in it, so the draws gathered so
    // far are used up by the call. If nothing was drawn it returns a default part, and the
    // caller's comparison fails instead of reading past the end.
    auto lastDraw = [model] {
        const std::vector<drawn_models::CDrawnPart> parts = drawn_models::partsOf(drawn_models::closeFrame(), model);
        return parts.empty() ? drawn_models::CDrawnPart() : parts.back();
    };

    guardian.DrawGuardian(&m);                        // visible: a plain draw
    std::vector<drawn_models::CDrawnPart> parts = drawn_models::closeFrame();
    // Fatal, because the next line indexes the first part.
    ASSERT_EQ(drawn_models::partsOf(parts, model).size(), 1u);
    EXPECT_NE(drawn_models::partsOf(parts, model)[0].view, 6) << "not an effect mesh";
    EXPECT_EQ(drawn_models::inView(parts, 1).size(), 1u) << "with its shadow";

    guardian.guardianState = 1;
    // The draw itself moves the timer, by 0.04 a call. Thirty calls would make 1.2, so the exact
    // 1.0 below also shows that the timer is capped.
    for (int frame = 0; frame < 30; ++frame)
        guardian.DrawGuardian(&m);
    EXPECT_FLOAT_EQ(guardian.guardianTimer, 1.0f);    // 25 frames reach the full fade
    parts = drawn_models::closeFrame();
    EXPECT_EQ(drawn_models::partsOf(parts, model).back().view, 6) << "an effect mesh";
    EXPECT_TRUE(drawn_models::inView(parts, 1).empty()) << "the stealth look casts no shadow";
    // The shadow is switched off on the material, which other units may share, so the flag has to
    // be back on after the draw.
    EXPECT_TRUE(getMaterial("mat_Guardian")->castsShadows) << "put back";
    EXPECT_FLOAT_EQ(shaderUniformValues(stealth)[3], 0.8f);   // put back after each draw

    guardian.guardianState = 0;
    guardian.DrawGuardian(&m);                        // fading back: still the stealth look
    EXPECT_EQ(lastDraw().view, 6);
    // One draw takes the timer from 1.0 to 0.96. The stealth look is still used although
    // guardianState is already 0, so it follows the timer and not the state.
    EXPECT_NEAR(guardian.guardianTimer, 0.96f, 1e-5f);
    // The guardian is a local that outlives the cache reset below, so it lets go of the model and
    // material first.
    guardian.model = nullptr;
    guardian.materials.clear();
    modelCacheResetForTest();
}

}  // namespace
