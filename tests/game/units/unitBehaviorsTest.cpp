// The per-kind update callbacks: the common frame (fall damage, the flash,
// stasis, the guard point, the first attacker, the pre-game freeze), the
// damage smoke and the abduct glow, the default unit's retarget and guard
// return, interest, the hold and slow traps, the turtle's shell, the
// driller's drill, the Aegis beam and the abducting flier.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/match/matchState.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

using test_units::UnitWorld;

// Length of one simulation step in seconds. The callbacks get it as their time step, and the
// expected values below are scaled by it, so a rate of 35 a second shows up as 35 / 60 in one
// tick.
constexpr float kTick = 1.0f / 60.0f;

// Equality as the engine's vec3NotEqual sees it, so the position checks follow the same rule as
// the engine code.
bool same(const Vec3& a, const Vec3& b) {
    return !vec3NotEqual(a, b);
}

// The triggers the units' state controllers accepted, in order.
std::vector<std::string> g_notes;
// Console command that the test states run. Joining from argument 1 leaves out the command's own
// name, so "behaviourNote Stasis" adds just "Stasis" to g_notes.
void behaviourNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
// Built during static initialisation, so the command exists before SetUp mounts the controller
// text that calls it.
CConsoleRegistrar gBehaviourNoteReg("behaviourNote", behaviourNoteCommand, false,
                                    "behaviourNote <word>: notes the word (tests)");

// SetUp turns each of these words into a state of NoteStates that notes its own name. A trigger
// that has no entry here leaves no trace in g_notes, so a test for a new trigger has to add it
// first.
const char* const kTriggers[] = {"Stasis", "StasisTick", "StopHold", "StartHold", "Tick"};

// Shared ground for the tests below: two players, a catalogue with one unit type per special
// ability, controllers that write accepted triggers into g_notes, and a recorder for drawn beams.
// Tests place units, set their fields directly, call tick() and then read the fields back.
class UnitBehaviors : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        useTestParticleRecords();
        // The combat catalogue supplies the ordinary kinds. The added blocks give each special
        // behaviour its own type name, which addUnit takes to choose the kind. SlowTrap and
        // HoldTrap share the mine category, so the differences between them come from the ability
        // line.
        test_units::loadCatalogueText(test_units::combatCatalogue() +
                          test_units::typeBlock("Driller", kUnitCategoryCombat, "ability Driller\n") +
                          test_units::typeBlock("Turtle", kUnitCategoryCombat, "ability Turtle\n") +
                          test_units::typeBlock("Aegis", kUnitCategoryCombat, "ability Aegis\n") +
                          test_units::typeBlock("Interest", kUnitCategorySupport, "ability GenerateInterest\n") +
                          test_units::typeBlock("SlowTrap", kUnitCategoryMine, "ability SlowTrap\n") +
                          test_units::typeBlock("HoldTrap", kUnitCategoryMine, "ability HoldTrap\n") +
                          test_units::typeBlock("Saucer", kUnitCategoryFlier, "ability FlierAbduct\n"));
        // Two controllers go into one text. NoteStates accepts all the words in kTriggers, while
        // Silent has only an Idle state and so refuses a trigger such as Tick.
        std::string states = "StateController NoteStates {\n";
        for (const char* trigger : kTriggers)
            states += std::string("    State ") + trigger + " {\n        Do [immediate] \"behaviourNote " + trigger +
                      "\"\n    }\n";
        states += "}\nStateController Silent {\n    State Idle {\n    }\n}\n";
        test_packs::mountMembers({{"data/stateControllers/NoteStates.txt", states}}, "noteStates");
        g_notes.clear();
        addPlayer(0);
        addPlayer(1);
        // Starting well above zero leaves room for stamps in the past, such as a stasis begun at
        // tick 900. The first tick() of a test then runs at 1001.
        stepCounter = 1000;
        frames.Start();
        test_packs::mountMembers(drawn_beams::beamMaterialMembers({"mat_AegisBeam"}), "aegisBeam");
    }
    // Puts back the globals that outlive a test, such as the game mode that the fall damage table
    // changes, then hands over to the base fixture last. A test that changes another global has to
    // restore it itself, as the countdown test does with preGameSeconds.
    void TearDown() override {
        slowTrapList().clear();
        g_notes.clear();
        GameMode = kGameModeFreeForAll;
        killPlaneHeight = kDefaultKillPlaneHeight;
        frames.Stop();
        useTestParticleRecords();
        UnitWorld::TearDown();
    }
    // Runs from SetUp to TearDown, so beams drawn by a unit's callback can be read back after the
    // tick that drew them.
    drawn_beams::CRecordedFrames frames;

    // Gives the unit a state controller and an object id, and returns the same unit so that the
    // call can wrap addUnit. With the default controller its accepted triggers appear in g_notes.
    CUnit* noted(CUnit* unit, const char* controller = "NoteStates") {
        EXPECT_TRUE(unit->InitStateController(controller));
        unit->EnsureObjectId();
        return unit;
    }
    // One tick of the unit's own callback at the next tick.
    static void tick(CUnit* unit) {
        // The counter moves before the callback runs, so a test that sets stepCounter to N sees
        // the unit updated at N + 1. Expected stamps are therefore compared with stepCounter after
        // the call.
        ++stepCounter;
        // Through a copy: GCC's null check of a call through the object's
        // own member pointer reads the object as null (a false report, and
        // a crash, in the checked build).
        const CUnit::UpdateCallback update = unit->updateCallback;
        (unit->*update)(kTick);
    }
    // Mounts a small box model and two animations with mirrored keys, then hangs a new instance on
    // the unit. The instance takes the unit's TeamID as it stands at this call. Tests use the
    // returned pointer to play or inspect channels; the unit keeps the same pointer.
    CModelInstance* giveModel(CUnit* unit) {
        test_packs::mountMembers(
            {{"data/obj/units/shell.amf", model_test::amf("node Root\nnode Drill Root 0 0 1\nbox Root 1 1 1\n")},
             {"data/animation/shellDefend.aaf", model_test::aaf("track Root\nkey 0 0 0 0\nkey 1 0 0 1\n")},
             {"data/animation/shellDeploy.aaf", model_test::aaf("track Root\nkey 0 0 0 1\nkey 1 0 0 0\n")}},
            "shellModel");
        CModel* model = getModel("units/shell.amf");
        EXPECT_NE(model, nullptr);
        unit->modelInstance = new CModelInstance(model, unit->TeamID, unit);
        return unit->modelInstance;
    }
};

// ---------------------------------------------------------------- the frame

TEST_F(UnitBehaviors, FallDamageUnderTheKillPlaneOrWithoutSupport) {
    // One row of starting conditions and the hit points a single tick should take.
    struct Case {
        const char* name;
        const char* type;
        float       height;
        bool        supported;
        float       mountTime;
        int         mode;
        float       damage;
    };
    // The first two rows pin the edge: -6 already hurts and -5.99 does not, so the height
    // comparison includes the plane. Being mounted or in the Tutorial spares a tank, and the
    // Tutorial spares a plain mine, but a slow trap is hurt in both situations. Missing support
    // costs the same 20 at a harmless height, even for a turret.
    const Case cases[] = {
        {"at the kill plane", "Tank", -6.0f, true, 0.0f, kGameModeFreeForAll, 20.0f},
        {"just above it, on support", "Tank", -5.99f, true, 0.0f, kGameModeFreeForAll, 0.0f},
        {"no support under it", "Tank", 0.0f, false, 0.0f, kGameModeFreeForAll, 20.0f},
        {"mounted", "Tank", -6.0f, true, 1.0f, kGameModeFreeForAll, 0.0f},
        {"in the Tutorial", "Tank", -6.0f, true, 0.0f, kGameModeTutorial, 0.0f},
        {"a mine in the Tutorial", "Mine", -6.0f, true, 0.0f, kGameModeTutorial, 0.0f},
        {"a slow trap in the Tutorial", "SlowTrap", -6.0f, true, 0.0f, kGameModeTutorial, 20.0f},
        {"a mounted slow trap", "SlowTrap", -7.0f, true, 1.0f, kGameModeFreeForAll, 20.0f},
        {"a turret without support", "Turret", 3.0f, false, 0.0f, kGameModeFreeForAll, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMode = c.mode;
        CUnit* unit = addUnit(0, {0.0f, 0.0f, c.height}, c.type);
        // Both branches write the flag, so a row does not depend on what addUnit left in it.
        unit->unitFlags = c.supported ? (unit->unitFlags | kUnitFlagOnSupport) : (unit->unitFlags & ~kUnitFlagOnSupport);
        unit->mountTime = c.mountTime;
        tick(unit);
        EXPECT_FLOAT_EQ(unit->maxHitPoints - unit->hitPoints, c.damage);
    }
}

// The fall takes 20 and the unit has 15, so it dies in the common frame. The retarget timer is set
// shorter than one tick, so a retarget step that still ran would visibly change it.
TEST_F(UnitBehaviors, AFallThatKillsEndsTheTick) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, -8.0f});
    unit->hitPoints = 15.0f;
    unit->retargetTimer = 0.001f;
    tick(unit);
    EXPECT_TRUE(unit->IsDead());
    EXPECT_FLOAT_EQ(unit->retargetTimer, 0.001f) << "nothing after the fall runs";
}

TEST_F(UnitBehaviors, TheCommonFrameCountsItsTimers) {
    CUnit* unit = noted(addUnit(0, {3.0f, 4.0f, 0.0f}));
    unit->flashFrames = 2;
    unit->stasisTick = 900;               // 101 ticks ago at the next tick: still in stasis
    unit->firstAttacker = 2;
    unit->firstAttackerTimer = 0.0f;
    // One and a half ticks: after the first tick the timer stands at 1 tick and the attacker is
    // kept, after the second it stands at 2 ticks and the attacker is reset to -1.
    unit->firstAttackerHold = 1.5f * kTick;
    // With the flag cleared, the next tick has to record the unit's own position as its guard
    // point.
    unit->unitFlags &= ~kUnitFlagGuardPointSet;
    tick(unit);
    EXPECT_EQ(unit->flashFrames, 1);
    // The mark follows the count left after the decrement: 2 becomes 1 and the unit is marked,
    // then 1 becomes 0 and the mark goes.
    EXPECT_NE(unit->flags & kObjRenderMark, 0u);
    EXPECT_EQ(g_notes, std::vector<std::string>{"Stasis"});
    EXPECT_TRUE(same(unit->guardPoint, {3.0f, 4.0f, 0.0f}));
    EXPECT_NE(unit->unitFlags & kUnitFlagGuardPointSet, 0u);
    EXPECT_FLOAT_EQ(unit->idleTime, kTick);
    EXPECT_EQ(unit->firstAttacker, 2);

    // Moved away so that a second recording of the guard point would show as (9, 9).
    unit->SetPosition({9.0f, 9.0f, 0.0f});
    // The two ticks bracket the length of the stasis: still on after 101 ticks, over after 210.
    stepCounter = 900 + 209;
    g_notes.clear();
    tick(unit);                           // tick 1110: the stasis is over
    EXPECT_EQ(unit->flashFrames, 0);
    EXPECT_EQ(unit->flags & kObjRenderMark, 0u);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_TRUE(same(unit->guardPoint, {3.0f, 4.0f, 0.0f})) << "recorded once";
    EXPECT_EQ(unit->firstAttacker, -1) << "the hold ran out";
}

// The timer goes 2.5, 1.5, 0.5, then -0.5 ticks, so the target survives two ticks and is dropped
// on the third. Two seconds are added to the overshoot rather than set afresh, which gives 2 s
// minus half a tick and keeps the period from drifting.
TEST_F(UnitBehaviors, TheDefaultUnitLetsGoOfItsTargetEveryTwoSeconds) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    CUnit* enemy = addUnit(1, {3.0f, 0.0f, 0.0f});
    unit->SetTarget(enemy);
    // A value other than 0, so that the reset on release can be seen.
    unit->lastScanTick = 990;
    unit->retargetTimer = 2.5f * kTick;
    tick(unit);
    EXPECT_EQ(unit->target.Get(), enemy);
    tick(unit);
    tick(unit);
    EXPECT_EQ(unit->target.Get(), nullptr);
    EXPECT_EQ(unit->lastScanTick, 0) << "the next engage step scans at once";
    EXPECT_NEAR(unit->retargetTimer, 2.0f - 0.5f * kTick, 1e-5f);
}

TEST_F(UnitBehaviors, TheGuardPointCallsAUnitBackUntilItIsClose) {
    struct Case {
        const char* name;
        float       distance;
        bool        stillReturning;
    };
    // The arrival distance is set to 0.75 below, so the return ends within 0.375: 0.3 is inside
    // and 3.0 is well outside.
    const Case cases[] = {
        {"far: walks back", 3.0f, true},
        {"inside half the arrival distance", 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(0, {c.distance, 0.0f, 0.0f});
        unit->guardPoint = {0.0f, 0.0f, 0.0f};
        // Both flags are needed. Without kUnitFlagGuardPointSet the common frame would take the
        // unit's present position as its guard point, and the distance under test would be gone.
        unit->unitFlags |= kUnitFlagGuardPointSet | kUnitFlagReturningToGuard;
        unit->AtTargetDistance = 0.75f;
        tick(unit);
        EXPECT_EQ((unit->unitFlags & kUnitFlagReturningToGuard) != 0, c.stillReturning);
    }
}

TEST_F(UnitBehaviors, TheCountdownFreezesUnitsAndAnActionAnimationHoldsThem) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    // Less than one tick, so the first tick that reaches the unit's own steps runs the timer out
    // and sets it to nearly 2 s. An unchanged value proves the tick stopped earlier.
    unit->retargetTimer = 0.001f;
    preGameSeconds = 3.0f;
    tick(unit);
    EXPECT_FLOAT_EQ(unit->retargetTimer, 0.001f) << "frozen before its own steps";
    // Cleared before the animation part, or the countdown alone would explain the frozen timer
    // there.
    preGameSeconds = 0.0f;

    CModelInstance* instance = giveModel(unit);
    instance->PlayAnim(getAnimation("shellDefend.aaf"), kPlayStopAndHold, 4);
    tick(unit);
    EXPECT_FLOAT_EQ(unit->retargetTimer, 0.001f) << "stopped while channel 4 plays";
    instance->StopChannel(4);
    tick(unit);
    // 0.001 minus one tick plus 2 s is about 1.98, so the retarget step has run again.
    EXPECT_GT(unit->retargetTimer, 1.9f);
}

// ---------------------------------------------------------------- smoke and glow

TEST_F(UnitBehaviors, DamageSmokeComesAndGoesAtItsMarks) {
    CUnit* unit = addUnit(0, {1.0f, 2.0f, 0.0f});
    unit->damageEmitterNames[0] = nameHash("UnitDamage50");
    unit->damageEmitterNames[1] = nameHash("UnitDamage80");
    unit->damageEmitterNames[2] = nameHash("FireBurnDamage");
    struct Case {
        float  hitPoints;
        size_t lists[3];
    };
    // The rows run in order on one unit, so each starts from the emitters the last one left. Smoke
    // is absent at 61 and present at 60, a second kind joins by 30 and a third by 10. The repeated
    // 10 shows that a running emitter is not doubled. Recovery to 45 keeps just the first, and 80
    // clears them all.
    const Case cases[] = {
        {100.0f, {0, 0, 0}}, {61.0f, {0, 0, 0}}, {60.0f, {1, 0, 0}}, {30.0f, {1, 1, 0}},
        {10.0f, {1, 1, 1}},  {10.0f, {1, 1, 1}}, {45.0f, {1, 0, 0}}, {80.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitPoints);
        unit->hitPoints = c.hitPoints;
        unit->UpdateDamageSmoke(kTick);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(unit->damageEmitters[i].size(), c.lists[i]) << "list " << i;
            for (CParticleEmitter* emitter : unit->damageEmitters[i]) {
                // The list index must match the name slot, so that list 1 holds the emitter named
                // in damageEmitterNames[1].
                EXPECT_EQ(nameHash(particleEmitterName(emitter).c_str()), unit->damageEmitterNames[i]);
                EXPECT_TRUE(same(emitter->position, {1.0f, 2.0f, 0.0f}));
                EXPECT_TRUE(!emitter->paused);
            }
        }
    }
}

// Progress is taken as a share of maxHitPoints, so 25 of 100 gives 0.25. The colour runs from red
// to green as the share grows, and once the abduction stops the glow ends at once while the
// progress drains slowly.
TEST_F(UnitBehaviors, TheAbductGlowShowsWhileAbductedAndProgressFadesAfter) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    unit->maxHitPoints = 100.0f;
    unit->abductProgress = 25.0f;
    // A stamp equal to the current step marks the unit as being abducted now. The later check
    // moves the counter on by 2 to make the stamp stale.
    unit->abductTick = static_cast<int32_t>(stepCounter);
    unit->UpdateAbductEffect(kTick);
    ASSERT_FALSE(unit->abductEmitters.empty());
    EXPECT_EQ(particleEmitterName(unit->abductEmitters[0]), "SaucerConvert");
    // p = 0.25: red 0.9, green and blue 0.05.
    EXPECT_EQ(unit->abductEmitters[0]->color, colorToPackedABGR(Color{0.9f, 0.05f, 0.05f, 1.0f}));
    unit->abductProgress = 75.0f;
    unit->UpdateAbductEffect(kTick);
    // The existing emitter is recoloured; no second one is added.
    EXPECT_EQ(unit->abductEmitters.size(), 1u);
    // Past the half the green takes over: red and blue fall to 0.05 and green rises to 0.2 + 1.6 *
    // 0.25 = 0.6.
    const float p = 0.75f;
    EXPECT_EQ(unit->abductEmitters[0]->color,
              colorToPackedABGR(Color{0.2f * (1.0f - p), 0.2f + 1.6f * (p - 0.5f), 0.2f * (1.0f - p), 1.0f}));

    stepCounter += 2;                     // no abduction last tick
    unit->UpdateAbductEffect(kTick);
    EXPECT_TRUE(unit->abductEmitters.empty());
    EXPECT_FLOAT_EQ(unit->abductProgress, 75.0f - 35.0f * kTick);
    // One tick drains 35 / 60, about 0.58, which is more than the 0.1 left, so the progress has to
    // stop at exactly 0 and not go below it.
    unit->abductProgress = 0.1f;
    unit->UpdateAbductEffect(kTick);
    EXPECT_EQ(unit->abductProgress, 0.0f);
}

// ---------------------------------------------------------------- kinds

TEST_F(UnitBehaviors, InterestGrowsByAWholePercentOnEachAcceptedTick) {
    struct Case {
        const char* name;
        const char* controller;
        int         bank;
        int         after;
    };
    // The gain is a whole number: 250 / 100 gives 2, and 99 / 100 gives 0. The last row has the
    // same bank as the first but a controller that refuses the Tick trigger, so the gain depends
    // on that trigger being accepted.
    const Case cases[] = {
        {"250 earns 2", "NoteStates", 250, 252},
        {"99 earns nothing", "NoteStates", 99, 99},
        {"no Tick state: nothing", "Silent", 250, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = noted(addUnit(0, {0.0f, 0.0f, 0.0f}, "Interest"), c.controller);
        unit->interestBank = c.bank;
        tick(unit);
        EXPECT_EQ(unit->interestBank, c.after);
    }
}

TEST_F(UnitBehaviors, AHoldTrapPullsAndHurtsWhatItHoldsAndLetsGoOfTheDead) {
    std::vector<float> hits;
    CPhysObj* source = nullptr;
    // This unit reports the damage it is dealt to the lambda, which writes to the locals above by
    // reference. They are declared first so that they exist for as long as the test ticks the
    // trap.
    CUnit* held = addRecordingUnit(1, {2.0f, 0.0f, 0.0f}, kUnitCategoryInfantry,
                                   [&](float amount, int kind, CPhysObj*, CPhysObj* object) {
                                       EXPECT_EQ(kind, -1);
                                       hits.push_back(amount);
                                       source = object;
                                   });
    CUnit* trap = noted(addUnit(0, {0.0f, 0.0f, 0.0f}, "HoldTrap"));
    trap->ShotDamage = 30.0f;
    trap->SetHeldUnit(held);
    // Drops whatever taking hold may have noted, so the last check sees just what the ticks
    // triggered.
    g_notes.clear();
    tick(trap);
    // One tick pulls the unit 0.6 towards the trap, from 2.0 to 1.4.
    EXPECT_NEAR(held->Position().x, 1.4f, 1e-6f);
    EXPECT_EQ(held->heldTick, static_cast<int32_t>(stepCounter));
    ASSERT_EQ(hits.size(), 1u);
    // Weapon damage acts as a rate per second here, so one tick deals a sixtieth of it, with the
    // trap passed as the source object.
    EXPECT_FLOAT_EQ(hits[0], trap->GetWeaponDamage(false, false) * kTick);
    EXPECT_EQ(source, trap);

    // Its distance is about 0.07. That close the trap neither moves nor hurts the unit, so the hit
    // count stays at 1.
    held->SetPosition({0.05f, 0.05f, 0.0f});   // within 0.1: left where it is
    tick(trap);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(held->Position().x, 0.05f);

    // Setting the flag directly makes the unit dead without going through damage. The trap notices
    // on its next tick, empties heldUnit and triggers StopHold.
    held->flags |= kObjDead;
    tick(trap);
    EXPECT_EQ(trap->heldUnit.Get(), nullptr);
    EXPECT_EQ(g_notes, std::vector<std::string>{"StopHold"});
    held->flags &= ~kObjDead;
}

TEST_F(UnitBehaviors, AnUnlinkedSlowTrapTicksItsStasis) {
    CUnit* trap = noted(addUnit(0, {0.0f, 0.0f, 0.0f}, "SlowTrap"));
    CUnit* partner = addUnit(0, {4.0f, 0.0f, 0.0f}, "SlowTrap");
    tick(trap);
    EXPECT_EQ(g_notes, std::vector<std::string>{"StasisTick"});
    // A link is written on both sides: slot 1 of one trap points to the partner, whose slot 0
    // points back. One linked neighbour is enough to stop the StasisTick trigger.
    trap->links[1] = partner;
    partner->links[0] = trap;
    g_notes.clear();
    tick(trap);
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(UnitBehaviors, ATurtleCurlsUnderSixtyDamageInTwoSecondsAndDeploysOnceCalm) {
    struct Case {
        const char* name;
        int         gapTicks;     // between two hits of 30
        bool        curls;
    };
    // Both rows deal 30 + 30 = 60 damage. At 60 ticks a second, 110 ticks are about 1.8 s and 150
    // are 2.5 s, so the rows differ only in whether the second hit falls inside the two seconds.
    const Case cases[] = {
        {"within 2 s", 110, true},
        {"2.5 s apart", 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* turtle = addUnit(0, {0.0f, 0.0f, 0.0f}, "Turtle");
        CModelInstance* instance = giveModel(turtle);
        turtle->DefendAnim = getAnimation("shellDefend.aaf");
        turtle->DeployAnim = getAnimation("shellDeploy.aaf");
        // Enough hit points that the two hits of 30 come nowhere near killing the turtle.
        turtle->maxHitPoints = turtle->hitPoints = 1000.0f;
        turtle->TakeDamage(30.0f, nullptr, nullptr, -1, nullptr, nullptr);
        for (int i = 0; i < c.gapTicks; ++i)
            tick(turtle);
        turtle->TakeDamage(30.0f, nullptr, nullptr, -1, nullptr, nullptr);
        tick(turtle);
        // Channel 4 carries the action animations, so what plays there tells whether the turtle
        // has curled or come out.
        AnimChannel* action = instance->Channel(4);
        EXPECT_EQ(action->animation == turtle->DefendAnim, c.curls);
        if (!c.curls)
            continue;
        EXPECT_EQ(action->playMode, kPlayStopAndHold);
        EXPECT_FLOAT_EQ(action->speed, 0.6f);
        // Calm for 2 s, the meter drains at 500 a second and the turtle
        // comes out again.
        int ticks = 0;
        // The limit of 600 ticks ends the loop if the turtle stays curled; the check after it then
        // fails instead of the test hanging.
        while (action->animation == turtle->DefendAnim && ticks < 600) {
            tick(turtle);
            ++ticks;
        }
        EXPECT_EQ(action->animation, turtle->DeployAnim);
        EXPECT_EQ(action->playMode, kPlayOnce);
        EXPECT_EQ(turtle->damageTaken, 0.0f);
        // Two calm seconds are 120 ticks, and draining 60 at 500 a second takes 0.12 s, about 7
        // ticks more. The bounds leave a little room around that.
        EXPECT_GT(ticks, 110);
        EXPECT_LT(ticks, 130);
    }
}

TEST_F(UnitBehaviors, TheDrillSpinsUpWhileMovingAndDownWhileStanding) {
    struct Case {
        const char* name;
        float       speed;
        bool        moving;
        float       after;
    };
    // The target speed is 600 and a fifth of it is 120 a second, or 2 per tick: 100 becomes 102
    // when moving and 98 when standing. The other two rows hold the ends, so the speed neither
    // passes 600 nor drops below 0.
    const Case cases[] = {
        {"moving: up by a fifth of the target a second", 100.0f, true, 100.0f + 600.0f * 0.2f * kTick},
        {"moving at full speed: kept there", 600.0f, true, 600.0f},
        {"standing: down", 100.0f, false, 100.0f - 600.0f * 0.2f * kTick},
        {"standing still: kept at 0", 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* driller = addUnit(0, {0.0f, 0.0f, 0.0f}, "Driller");
        driller->zSpins.push_back(CZSpin{nullptr, 0.0f, c.speed, 600.0f});
        // The driller's tick also sets the melee hit count back to 0, whether it moves or not.
        driller->meleeHitCount = 3;
        if (c.moving)
            driller->unitFlags |= kUnitFlagOnPath;
        tick(driller);
        EXPECT_FLOAT_EQ(driller->zSpins[0].speed, c.after);
        EXPECT_EQ(driller->meleeHitCount, 0);
    }
    // In move state 2 the drill does not wind down by 2 a tick: it goes from 300 to 0 in a single
    // one.
    CUnit* settling = addUnit(0, {0.0f, 0.0f, 0.0f}, "Driller");
    settling->zSpins.push_back(CZSpin{nullptr, 0.0f, 300.0f, 600.0f});
    settling->moveState = 2;
    tick(settling);
    EXPECT_EQ(settling->zSpins[0].speed, 0.0f) << "a settling driller's drill stops";
}

TEST_F(UnitBehaviors, TheAegisBeamFadesOverThreeTicks) {
    CUnit* aegis = addUnit(0, {0.0f, 0.0f, 0.0f}, "Aegis");
    aegis->beamFrom = {0.0f, 0.0f, 1.0f};
    aegis->beamTo = {5.0f, 0.0f, 1.0f};
    aegis->beamFrames = 3;
    std::vector<drawn_beams::CDrawnBeam> beams;
    // One tick more than beamFrames allows. The beams are collected after each tick, and a total
    // of 3 shows that the fourth drew nothing.
    for (int i = 0; i < 4; ++i) {
        tick(aegis);
        for (const drawn_beams::CDrawnBeam& beam : drawn_beams::closeFrameBeams())
            beams.push_back(beam);
    }
    ASSERT_EQ(beams.size(), 3u);
    // Expected values in drawing order, for 3, 2 and 1 frames left. Opacity and half width shrink
    // by different steps.
    const float alpha[] = {1.0f, 0.75f, 0.5f};
    const float width[] = {1.0f, 0.5f, 0.2f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(beams[i].segments, 12);
        EXPECT_EQ(beams[i].material, "mat_AegisBeam");
        // Alpha sits in the top byte and is cut down to a whole number, so 0.75 gives 191 and 0.5
        // gives 127.
        EXPECT_EQ(beams[i].rgba >> 24, static_cast<uint32_t>(alpha[i] * 255.0f));
        EXPECT_NEAR(beams[i].halfWidth, width[i], 1e-5f);
        EXPECT_TRUE(same(beams[i].start, aegis->beamFrom));
        EXPECT_TRUE(same(beams[i].end, aegis->beamTo));
    }
    EXPECT_EQ(aegis->beamFrames, 0);
}

TEST_F(UnitBehaviors, AnAbductingFlierHoldsTheNearestEnemyUnitWithinReach) {
    CUnit* saucer = addUnit(1, {0.0f, 0.0f, 0.0f}, "Saucer");
    saucer->EnsureObjectId();
    CUnit* own = addUnit(1, {5.0f, 0.0f, 0.0f}, "Soldier");
    CUnit* soldier = addUnit(0, {0.5f, 0.3f, 0.0f}, "Soldier");
    soldier->EnsureObjectId();
    own->EnsureObjectId();
    // Keep away from the tick that makes the flier forget its target.
    stepCounter = (saucer->objectId & 0xff) + 10;
    tick(saucer);
    EXPECT_EQ(saucer->abductTargetId, soldier->objectId);
    EXPECT_EQ(soldier->abductTick, static_cast<int32_t>(stepCounter));

    // Only its own side near: it takes none.
    soldier->SetPosition({50.0f, 0.0f, 0.0f});
    // Now the flier's own unit is the closest, well within reach, so its side alone is what rules
    // it out.
    own->SetPosition({0.2f, 0.0f, 0.0f});
    // Forgets the soldier by hand, so the next tick has to search afresh instead of keeping its
    // earlier choice.
    saucer->abductTargetId = 0;
    tick(saucer);
    EXPECT_EQ(saucer->abductTargetId, 0);
    EXPECT_EQ(own->abductTick, 0);
}

// Runs an abduction to its end. The soldier takes over both team fields of the flier and an attack
// order, and the flier lets go of its target.
TEST_F(UnitBehaviors, AnAbductedUnitChangesSidesAndAttacks) {
    CUnit* saucer = addUnit(1, {0.0f, 0.0f, 0.0f}, "Saucer");
    saucer->EnsureObjectId();
    CUnit* soldier = addUnit(0, {0.4f, 0.0f, 0.0f}, "Soldier");
    soldier->EnsureObjectId();
    soldier->maxHitPoints = soldier->hitPoints = 60.0f;
    stepCounter = (saucer->objectId & 0xff) + 10;
    tick(saucer);
    ASSERT_GT(soldier->abductProgress, 0.0f);
    // Starts at 1 because one tick has already run. The limit of 600, ten seconds of play, ends
    // the loop if the soldier never changes sides, and the team check below then fails.
    int ticks = 1;
    while (soldier->TeamID == 0 && ticks < 600) {
        tick(saucer);
        ++ticks;
    }
    EXPECT_EQ(soldier->TeamID, saucer->TeamID);
    EXPECT_EQ(soldier->alliedTeamID, saucer->alliedTeamID);
    EXPECT_EQ(soldier->order, kOrderAttackEnemy);
    EXPECT_EQ(saucer->abductTargetId, 0);
}

}  // namespace
