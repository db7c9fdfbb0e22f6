// The craft's supporting specials: switching cloak, shield, the heals and
// blink; the cost of the held states; the heal beam's target lock and what
// it does to each kind of target; the heal area's cone and its one target
// a tick; the blink's cost and its waits; and the switch events of the
// craft controllers, which every craft sends, change nothing in the match.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchCommands.h"
#include "game/player/craftControl.h"
#include "game/player/playerRecord.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/craftControllerChecks.h"
#include "tests/support/testPacks.h"

namespace {

// The events the craft's test controller saw, in order.
std::vector<std::string> g_events;
// The command's own name is argument 0, so joining from 1 leaves just the word: "abilityNote
// StealthOn" notes "StealthOn".
void abilityNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_events.push_back(args.JoinArgs(1));
}
// A static registrar runs before main, so the command already exists when the first controller
// script calls it.
CConsoleRegistrar gAbilityNoteReg("abilityNote", abilityNoteCommand, false,
                                  "abilityNote <word>: notes the word (tests)");

// The state and the word it notes are the same, so a test can compare g_events directly with the
// event names the craft sends.
std::string noteState(const char* name) {
    return std::string("    State ") + name + " {\n        Do [immediate] \"abilityNote " + name + "\"\n    }\n";
}

// Player 0 heals with its craft at the origin facing +y; player 1 is the
// enemy, player 2 an ally on player 0's team.
class SupportAbilities : public test_units::UnitWorld {
protected:
    // The order matters: the script has to be mounted before InitStateController looks it up by
    // name, and the players have to exist before the craft is tied to one of them.
    void SetUp() override {
        UnitWorld::SetUp();
        test_packs::mountMembers({{"data/stateControllers/AbilityNotes.txt",
                                   "StateController AbilityNotes {\n" + noteState("StealthOn") +
                                       noteState("StealthOff") + noteState("StealthTick") + noteState("ShieldOn") +
                                       noteState("ShieldOff") + noteState("ShieldTick") + "}\n"}},
                                 "abilityNotes");
        // The list is a global and outlives the fixture, so events of an earlier test would
        // otherwise show up in this one.
        g_events.clear();
        inGame = true;
        // The tick stays at 6000 unless a test advances it. It is far enough from 0 for cases that
        // place an event 60 ticks in the past, and it is a multiple of four, which the reclaim
        // cases need.
        stepCounter = 6000;
        // The argument is the team; the slots follow the order of the calls. So the ally is slot 2
        // on team 0, and the cases place allied units with slot 2 and enemy ones with slot 1.
        healer = addPlayer(0);
        enemy = addPlayer(1);
        ally = addPlayer(0);
        for (CPlayer* p : {healer, enemy, ally}) {
            p->def.HullMaxStrength = 100.0f;
            p->def.FuelCapacity = 100.0f;
            p->hullPoints = 100.0f;
            p->control[0].energy = 100.0f;
        }
        // These round values are what the expected numbers below are worked out from; changing one
        // here means reworking the cases that use it.
        CVarnDef& def = healer->def;
        def.EnterSpecialModeWaitStateTimer = 0.3f;
        def.LeaveSpecialModeWaitStateTimer = 0.2f;
        def.HealBeamRange = 20.0f;
        // For a unit with 100 hit points the two rates add up to 40 + 2 = 42 points a second, or
        // 0.7 in a tick of 1/60 second.
        def.HealBeamRepairRate = 40.0f;
        def.HealBeamRepairRatePct = 2.0f;
        // Energy use is stated per nominal amount healed: 10 energy for 40 points, so one point
        // costs 0.25.
        def.HealBeamEnergyUse = 10.0f;
        def.HealBeamEnergyUseNominalHP = 40.0f;
        def.HealBeamSalvageRate = 1.0f;
        // The spread is a cosine against straight down: 0.7 allows about 45 degrees to each side.
        def.HealAreaSpreadDot = 0.7f;
        def.HealAreaRepairRate = 25.0f;
        def.HealAreaRepairRatePct = 1.0f;
        def.HealAreaEnergyUse = 10.0f;
        def.HealAreaEnergyUseNominalHP = 25.0f;
        def.BlinkFuelCost = 25.0f;
        def.BlinkTickDuration = 12;
        def.CloakFuelToMaintain = 8.0f;
        def.ShieldFuelToMaintain = 10.0f;
        craft = giveCraft(0, {0.0f, 0.0f, 0.0f});
        // The craft works on the player's own control block. Cases reset that block by assigning a
        // fresh value in place, which keeps this pointer valid.
        craft->control = &healer->control[0];
        craft->facingDirection = {0.0f, 1.0f, 0.0f};
        // A fatal failure in SetUp keeps the test body from running, so no case goes on with a
        // craft that has no controller.
        ASSERT_TRUE(craft->InitStateController("AbilityNotes"));
    }
    // The scene goes first, because ClearScene still writes to the craft and the base class takes
    // the world down.
    void TearDown() override {
        ClearScene();
        g_events.clear();
        UnitWorld::TearDown();
    }

public:     // the scene builders and the state of the case tables
    // Units and wrecks placed by a case go again.
    void ClearScene() {
        // Dead units are passed over here and left to deleteAllPending. The list is emptied before
        // that call, so it never holds a pointer to a unit that has been freed.
        for (CUnit* unit : units) {
            if (!unit->IsDead())
                delete unit;
        }
        units.clear();
        deleteAllPending();
        for (CPhysObjSimple* piece : wrecks)
            delete piece;
        wrecks.clear();
        // A lock left on a deleted unit would cost the next case its first tick, which would go
        // into dropping the lock instead of finding the new target.
        craft->aimTargetId = 0;
    }
    // A unit of the slot with the share of 100 hit points and its shield
    // charged (a full unit is no work then).
    CUnit* Unit(int slot, const Vec3& at, float fraction, const char* type = "Tank") {
        // The id is assigned at once because the tests compare the beam's lock by id, and 0 stands
        // for no lock. A fraction of 0.2 gives 20 of 100 hit points.
        CUnit* unit = addUnit(slot, at, type);
        unit->EnsureObjectId();
        unit->maxHitPoints = 100.0f;
        unit->hitPoints = 100.0f * fraction;
        unit->shieldHits = 1;
        return unit;
    }
    // The unit is deleted: its id names nothing any more.
    void DeleteUnit(CUnit* unit) {
        // The unit has to leave the list before it is deleted, or ClearScene would delete it a
        // second time. It must be in the list: erasing the end iterator is undefined.
        units.erase(std::find(units.begin(), units.end(), unit));
        delete unit;
    }
    CPhysObjSimple* Wreck(const Vec3& at, float timeLeft) {
        // ClearScene deletes these pieces, so a case must not do it. No id is requested here; the
        // tests read objectId only after the beam has fired.
        auto* piece = new CPhysObjSimple(1.0f, 100.0f, false, 300.0f);
        piece->reclaimDuration = 1.0f;
        piece->reclaimTimeLeft = timeLeft;
        piece->SetPosition(at);
        wrecks.push_back(piece);
        return piece;
    }
    float Energy() const { return healer->control[0].energy; }
    // The lookup result is used as an index without a check, so the name has to be one the record
    // knows.
    int Stat(const char* name) const { return healer->record.counters[statCounterByName(name)]; }
    // The hit point is discarded. The caller sets target to null beforehand, so a miss can be
    // compared with null.
    bool BeamFinds(CPhysObj*& target) {
        Vec3 hit;
        return craft->FindHealBeamTarget(craft->Position(), craft->facingDirection, healer->def.HealBeamRange, true,
                                         0.9f, hit, target);
    }
    int AreaFinds() {
        // The array size and the limit of 4 passed below belong together; raising only the limit
        // would let the search write past the array.
        CPhysObj* found[4] = {};
        return craft->FindHealAreaTargets(craft->Position(), {0.0f, 0.0f, -1.0f}, 4, 10.0f, true,
                                          healer->def.HealAreaSpreadDot, found);
    }

    CPlayer*                     healer = nullptr;
    CPlayer*                     enemy  = nullptr;
    CPlayer*                     ally   = nullptr;
    CVarnTitan*                  craft  = nullptr;
    std::vector<CPhysObjSimple*> wrecks;
};

// ---------------------------------------------------------------- switching

TEST_F(SupportAbilities, SwitchesStartTheirWaitsUnlessRefused) {
    struct Case {
        const char*                             name;
        std::function<bool(CVarnTitan&, bool)>  change;
        bool                                    on;
        // Prepares the one condition under test, on top of the neutral state the loop restores
        // first.
        std::function<void(SupportAbilities&)> scene;
        bool                                    accepted;
    };
    // The lambdas give the five switches one signature, so a single table can drive them all.
    const auto cloak = [](CVarnTitan& c, bool on) { return c.SetCloakActive(on); };
    const auto shield = [](CVarnTitan& c, bool on) { return c.SetShieldActive(on); };
    const auto area = [](CVarnTitan& c, bool on) { return c.SetHealAreaActive(on); };
    const auto beam = [](CVarnTitan& c, bool on) { return c.SetHealBeamActive(on); };
    const auto blink = [](CVarnTitan& c, bool on) { return c.SetBlinkActive(on); };
    const auto none = [](SupportAbilities&) {};
    const Case cases[] = {
        {"cloak on", cloak, true, none, true},
        {"cloak off", cloak, false, none, true},
        {"cloak on while transforming", cloak, true, [](SupportAbilities& t) { t.craft->transforming = 1; }, false},
        {"cloak off while transforming", cloak, false, [](SupportAbilities& t) { t.craft->transforming = 1; }, true},
        {"cloak on within the decloak delay of a drop or hit",
         cloak, true,
         [](SupportAbilities& t) {
             // The drop or hit lies 60 ticks back, at 5940, and the delay is 120 ticks, so half of
             // it is still to run and the cloak is refused.
             t.craft->cloakDecloakTicks = 120;
             t.healer->control[0].specialTiming = static_cast<int32_t>(stepCounter) - 60;
         },
         false},
        {"cloak on within the decloak delay of an EMP blast",
         cloak, true,
         [](SupportAbilities& t) {
             // The same numbers for the EMP delay, which has its own length and start tick on the
             // craft instead of in the control block.
             t.craft->empDecloakTicks = 120;
             t.craft->activatedStartFrame = static_cast<int32_t>(stepCounter) - 60;
         },
         false},
        {"cloak on before the hull has rested the decloak time",
         cloak, true,
         [](SupportAbilities& t) {
             // The hull has rested 1 second of the 2 it needs.
             t.healer->def.CloakDecloakTime = 2.0f;
             t.healer->control[0].autoRepairTimer = 1.0f;
         },
         false},
        {"shield on", shield, true, none, true},
        {"shield off", shield, false, none, true},
        {"heal area on", area, true, none, true},
        {"heal area off", area, false, none, true},
        {"heal beam on", beam, true, none, true},
        {"heal beam off", beam, false, none, true},
        {"blink on flying", blink, true, none, true},
        {"blink off flying", blink, false, none, true},
        {"blink on walking", blink, true, [](SupportAbilities& t) { t.craft->flying = 0; }, false},
    };
    // All cases share one craft, so every field that a scene or a switch may have changed is put
    // back before the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->transforming = 0;
        craft->flying = 1;
        craft->specialEnterTimer = 0.0f;
        craft->specialLeaveTimer = 0.0f;
        craft->cloakDecloakTicks = 0;
        craft->empDecloakTicks = 0;
        craft->activatedStartFrame = 0;
        healer->control[0] = CCraftControl();
        healer->def.CloakDecloakTime = 0.0f;
        // The scene has to come after the resets, which would otherwise undo it.
        c.scene(*this);
        EXPECT_EQ(c.change(*craft, c.on), c.accepted);
        // An accepted switch starts just one wait: on gives enter 0.3 and leave 0, off gives enter
        // 0 and leave 0.2. A refused one leaves both at the 0 set above.
        const float enter = c.accepted && c.on ? 0.3f : 0.0f;
        const float leave = c.accepted && !c.on ? 0.2f : 0.0f;
        EXPECT_FLOAT_EQ(craft->specialEnterTimer, enter);
        EXPECT_FLOAT_EQ(craft->specialLeaveTimer, leave);
    }
}

// The switch events go out from the second craft as well; the tick events
// do not, while both crafts pay for the held state from their own blocks.
TEST_F(SupportAbilities, HeldStatesCostEnergyAfterTheEnterWaitAndTickOnThePrimaryOnly) {
    struct Case {
        const char* name;
        int         kind;
        bool        second;
        // Energy per second once the enter wait is over, with the level scalar already applied.
        float       perSecond;
        const char* on;
        // Null means that no tick event may be sent, as for the second craft.
        const char* tick;
    };
    const Case cases[] = {
        {"cloak", kAbilityCloak, false, 8.0f * 0.5f, "StealthOn", "StealthTick"},
        {"cloak of the second craft", kAbilityCloak, true, 8.0f * 0.5f, "StealthOn", nullptr},
        {"shield", kAbilityShield, false, 10.0f, "ShieldOn", "ShieldTick"},
        {"shield of the second craft", kAbilityShield, true, 10.0f, "ShieldOn", nullptr},
    };
    // The cloak's scalar multiplies its upkeep: 8 * 0.5 = 4 energy a second. The blink's scalar,
    // further down, divides its cost instead.
    healer->def.AbilityCloakScalars = {0.5f};
    healer->def.EnterSpecialModeWaitStateTimer = 0.25f;
    const float dt = 0.125f;   // the enter wait ends on the second tick, which already pays
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        healer->control[0] = CCraftControl();
        healer->control[0].energy = 100.0f;
        healer->control[0].isSecondCraft = c.second ? 1 : 0;
        // The tick methods are called directly here, so the test itself sets the kind of special
        // and, after the switch, the active flag that go with a held state.
        craft->airSpecialKind = c.kind;
        ASSERT_TRUE(c.kind == kAbilityCloak ? craft->SetCloakActive(true) : craft->SetShieldActive(true));
        craft->specialActive = 1;
        const auto tick = [&] {
            if (c.kind == kAbilityCloak)
                craft->CloakTick(dt);
            else
                craft->ShieldTick(dt);
        };
        // The first tick takes the wait from 0.25 to 0.125, so it must be free.
        tick();
        EXPECT_FLOAT_EQ(Energy(), 100.0f) << "nothing during the enter wait";
        for (int i = 0; i < 4; ++i)
            tick();
        // Four paying ticks make half a second: the cloak costs 4 * 0.125 * 4 = 2 and leaves 98,
        // the shield costs 5 and leaves 95.
        EXPECT_FLOAT_EQ(Energy(), 100.0f - 4.0f * dt * c.perSecond);
        // The whole list is compared, so this also checks the order, that the switch event comes
        // once, and that the unpaid first tick sends no tick event.
        std::vector<std::string> expected = {c.on};
        if (c.tick != nullptr)
            expected.insert(expected.end(), 4, c.tick);
        EXPECT_EQ(g_events, expected);
        craft->specialActive = 0;
    }
}

// ---------------------------------------------------------------- heal area

TEST_F(SupportAbilities, TheHealAreaReachesOnlyWithinItsSpreadBelowTheCraft) {
    struct Case {
        const char* name;
        Vec3        at;
        bool        healed;
    };
    // The third case has a cosine of 0.96, well inside the cone, so only its sideways distance can
    // rule it out. The others are decided by the angle.
    const Case cases[] = {
        {"3 below and 5 aside: cosine 0.51", {5.0f, 0.0f, -3.0f}, false},
        {"5 below and 3 aside: cosine 0.86", {0.0f, 3.0f, -5.0f}, true},
        {"steeply below but 11 aside, beyond reach", {11.0f, 0.0f, -40.0f}, false},
        {"above the craft", {0.0f, 0.0f, 2.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        healer->control[0].energy = 100.0f;
        craft->healSeconds = 0.0f;
        CUnit* patient = Unit(0, c.at, 0.5f);
        craft->HealAreaFire();
        EXPECT_EQ(patient->hitPoints > 50.0f, c.healed);
        if (c.healed) {
            // The cost follows the points actually healed, at 10 energy for 25 points: healing 0.5
            // would cost 0.2.
            EXPECT_NEAR(Energy(), 100.0f - (patient->hitPoints - 50.0f) * 10.0f / 25.0f, 1e-4f);
            EXPECT_GT(craft->healSeconds, 0.0f);
        } else {
            EXPECT_EQ(Energy(), 100.0f) << "a search that finds nothing costs nothing";
            EXPECT_EQ(craft->healSeconds, 0.0f);
        }
    }
}

TEST_F(SupportAbilities, TheHealAreaTakesOneTargetATickInSlotOrder) {
    // This unit is also the nearer one, 2 away against about 4.1, so neither distance nor order of
    // placement can explain the result below.
    CUnit* allied = Unit(2, {0.0f, 0.0f, -2.0f}, 0.5f);   // placed first, but of a later slot
    CUnit* own = Unit(0, {0.0f, 1.0f, -4.0f}, 0.5f);
    craft->HealAreaFire();
    EXPECT_GT(own->hitPoints, 50.0f);
    // An exact comparison is right here: a unit that was not chosen must not change at all.
    EXPECT_EQ(allied->hitPoints, 50.0f);
    // A full unit is skipped: the next one in order gets the tick.
    own->hitPoints = 100.0f;
    craft->HealAreaFire();
    EXPECT_GT(allied->hitPoints, 50.0f);
}

// ---------------------------------------------------------------- heal beam

TEST_F(SupportAbilities, FullAlliesAreSkippedUnlessTheBeamCanChargeTheirShield) {
    struct Case {
        const char* name;
        float       health;
        int         shieldHits;
        bool        beam;
        bool        area;
    };
    const Case cases[] = {
        {"damaged", 0.5f, 1, true, true},
        {"full, shield charged", 1.0f, 1, false, false},
        {"full, shield not yet charged", 1.0f, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // One spot serves both searches: 7.07 away, and at 45 degrees below the craft, where the
        // cosine of 0.707 just passes the area's limit of 0.7.
        CUnit* unit = Unit(2, {0.0f, 5.0f, -5.0f}, c.health);
        // Overrides the charged shield that Unit gives by default.
        unit->shieldHits = c.shieldHits;
        CPhysObj* target = nullptr;
        EXPECT_EQ(BeamFinds(target), c.beam);
        EXPECT_EQ(target, c.beam ? unit : nullptr);
        EXPECT_EQ(AreaFinds(), c.area ? 1 : 0);
    }
}

TEST_F(SupportAbilities, TheBeamChargesAFullAlliesShieldAndPaysForIt) {
    CUnit* unit = Unit(2, {0.0f, 5.0f, 0.0f}, 1.0f);
    unit->shieldHits = 0;
    const float dt = clockStep();
    int ticks = 0;
    // The limit of 200 ends the loop if the shield never charges; the checks below then fail
    // instead of the test hanging.
    while (unit->shieldHits == 0 && ticks < 200) {
        craft->HealBeamFire();
        ++ticks;
    }
    EXPECT_EQ(unit->shieldHits, 1);
    // Two seconds are 120 ticks of 1/60 second. One more is allowed, since adding up the float
    // steps may fall just short of the full charge.
    EXPECT_GE(ticks, 120) << "one charge per 2 seconds";
    EXPECT_LE(ticks, 121);
    // Each tick that leaves the shield uncharged counts as 200 points a
    // second of healing.
    EXPECT_NEAR(Energy(), 100.0f - static_cast<float>(ticks - 1) * 200.0f * dt * 10.0f / 40.0f, 1e-2f);
    // With full hit points and a charged shield the unit would no longer be picked by a new
    // search, so this shows that the lock does not depend on there being work left.
    craft->HealBeamFire();
    EXPECT_EQ(craft->aimTargetId, unit->objectId) << "the lock stays on the full unit";
}

TEST_F(SupportAbilities, AlliedCraftsAreBeamTargetsEvenWhenFullyRepaired) {
    struct Case {
        const char* name;
        float       hull;
        float       after;
    };
    // The damaged craft gains one tick of healing: 42 / 60 = 0.7, giving 50.7.
    const Case cases[] = {
        {"fully repaired", 100.0f, 100.0f},
        {"damaged", 50.0f, 50.0f + (40.0f + 2.0f) / 60.0f},
    };
    CVarnTitan* friendCraft = giveCraft(2, {0.0f, 8.0f, 0.0f});
    friendCraft->control = &ally->control[0];
    friendCraft->EnsureObjectId();
    Unit(2, {0.0f, 6.0f, 0.0f}, 1.0f);   // nearer, but full: no work
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would run on the lock of the first and would not test the
        // search.
        craft->aimTargetId = 0;
        // The hull points belong to the player, not to the craft object, so the healing is read
        // from there too.
        ally->hullPoints = c.hull;
        craft->HealBeamFire();
        EXPECT_EQ(craft->aimTargetId, friendCraft->objectId);
        EXPECT_NEAR(ally->hullPoints, c.after, 1e-4f);
    }
}

TEST_F(SupportAbilities, TheBeamWorksOnEachKindOfTarget) {
    healer->def.HealBeamMineDisarmRate = 0.0f;   // a mine gives way on the first tick
    struct Case {
        const char*                                         name;
        // Returns the object the beam should lock on, or null when it should find none; check
        // receives the same pointer.
        std::function<CPhysObj*(SupportAbilities&)>         scene;
        std::function<void(SupportAbilities&, CPhysObj*)>   check;
        bool                                                costs;
    };
    const Case cases[] = {
        {"an ally is healed",
         [](SupportAbilities& t) -> CPhysObj* { return t.Unit(0, {0.0f, 5.0f, 0.0f}, 0.5f); },
         [](SupportAbilities&, CPhysObj* o) {
             EXPECT_NEAR(static_cast<CUnit*>(o)->hitPoints, 50.0f + (40.0f + 2.0f) / 60.0f, 1e-4f);
         },
         true},
        {"an enemy mine is disarmed and destroyed",
         [](SupportAbilities& t) -> CPhysObj* { return t.Unit(1, {0.0f, 5.0f, 0.0f}, 1.0f, "Mine"); },
         [](SupportAbilities& t, CPhysObj* o) {
             // The dead mine can still be read here; ClearScene removes it before the next case.
             EXPECT_TRUE(o->IsDead());
             EXPECT_EQ(t.Stat("OspreyMD"), 1);
             EXPECT_EQ(t.Stat("MineDisarmed"), 1);
         },
         false},
        {"an enemy unit that is no mine is no target",
         [](SupportAbilities& t) -> CPhysObj* {
             t.Unit(1, {0.0f, 5.0f, 0.0f}, 0.5f);
             return nullptr;
         },
         [](SupportAbilities&, CPhysObj*) {}, false},
        {"a wreck is reclaimed for credits",
         [](SupportAbilities& t) -> CPhysObj* { return t.Wreck({0.0f, 5.0f, 0.0f}, 0.0001f); },
         [](SupportAbilities& t, CPhysObj*) {
             EXPECT_GT(t.healer->credits, 0);
             EXPECT_EQ(t.Stat("ReclaimQV"), 1);
             EXPECT_EQ(t.Stat("ReclaimAll"), 1);
         },
         false},
    };
    stepCounter = 6000;   // a reclaim step (every fourth tick)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        healer->control[0].energy = 100.0f;
        healer->credits = 0;
        // The counters add up over the match, so without this a count from an earlier case could
        // satisfy or break a later one.
        std::fill(std::begin(healer->record.counters), std::end(healer->record.counters), 0);
        CPhysObj* expected = c.scene(*this);
        craft->HealBeamFire();
        EXPECT_EQ(craft->aimTargetId, expected != nullptr ? expected->objectId : 0);
        c.check(*this, expected);
        if (c.costs)
            EXPECT_LT(Energy(), 100.0f);
        else
            EXPECT_EQ(Energy(), 100.0f);
    }
}

// The locked target stays while it is within range and the wide cone, even
// when a nearer candidate lies straight ahead.
TEST_F(SupportAbilities, ALockedTargetIsKeptWithinTheWideCone) {
    // Starting at 20 points, the unit stays far from full over the whole test: six ticks of 0.7
    // add 4.2 at most.
    CUnit* locked = Unit(0, {0.0f, 10.0f, 0.0f}, 0.2f);
    craft->HealBeamFire();
    ASSERT_EQ(craft->aimTargetId, locked->objectId);
    // Placed only after the lock is made, so it cannot be chosen first. It lies on +x, exactly
    // where the beam points in the 90 degree case.
    CUnit* decoy = Unit(0, {5.0f, 0.0f, 0.0f}, 0.2f);
    struct Case {
        const char* name;
        float       degrees;   // the beam turned away from the locked target
        bool        healed;
    };
    // The cases at 95 and 100 degrees put the limit of the wide cone between cosines of -0.09 and
    // -0.17. The last one shows that healing resumes on the same lock.
    const Case cases[] = {
        {"60 degrees: cosine 0.5", 60.0f, true},
        {"90 degrees: cosine 0", 90.0f, true},
        {"95 degrees: cosine -0.09", 95.0f, true},
        {"100 degrees: cosine -0.17", 100.0f, false},
        {"straight at it again", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float r = c.degrees * kPi / 180.0f;
        // Turns from +y towards +x: 0 degrees gives (0, 1, 0), 90 degrees gives (1, 0, 0).
        craft->facingDirection = {mSin(r), mCos(r), 0.0f};
        const float before = locked->hitPoints;
        craft->HealBeamFire();
        EXPECT_EQ(locked->hitPoints > before, c.healed);
        EXPECT_EQ(craft->aimTargetId, locked->objectId) << "the lock is kept";
        EXPECT_FLOAT_EQ(decoy->hitPoints, 20.0f);
    }
}

// A locked target out of range is not replaced until it comes back, dies,
// disappears, or the special is switched.
TEST_F(SupportAbilities, ALockedTargetOutOfRangeHoldsTheBeamUntilItEnds) {
    struct Case {
        const char*                                    name;
        std::function<void(SupportAbilities&, CUnit*)> end;
        bool                                           lockedHealed;   // on the tick after the end
        // -1 means that the other unit must not be healed at all, because the old lock goes on.
        int                                            ticksToOther;   // fire ticks before the other is healed
    };
    // A dead or missing target takes two ticks: the first only drops the lock, the second searches
    // and heals. Switching has already dropped the lock, so there the first tick heals the other
    // unit.
    const Case cases[] = {
        {"it comes back", [](SupportAbilities&, CUnit* u) { u->SetPosition({0.0f, 10.0f, 0.0f}); }, true, -1},
        {"it dies", [](SupportAbilities&, CUnit* u) { u->Kill(); }, false, 2},
        {"it is gone",
         [](SupportAbilities& t, CUnit* u) { t.DeleteUnit(u); },
         false, 2},
        {"the special is switched off and on",
         [](SupportAbilities& t, CUnit*) {
             t.craft->SetHealBeamActive(false);
             t.craft->SetHealBeamActive(true);
         },
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        CUnit* locked = Unit(0, {0.0f, 10.0f, 0.0f}, 0.2f);
        craft->HealBeamFire();
        ASSERT_EQ(craft->aimTargetId, locked->objectId);
        const uint16_t lockedId = locked->objectId;
        // 25 is beyond the beam's range of 20. The other unit is added only after the first lock,
        // at 5 and straight ahead, so it would win any new search.
        locked->SetPosition({0.0f, 25.0f, 0.0f});
        CUnit* other = Unit(0, {0.0f, 5.0f, 0.0f}, 0.2f);
        for (int i = 0; i < 3; ++i)
            craft->HealBeamFire();
        EXPECT_FLOAT_EQ(other->hitPoints, 20.0f) << "no other target while the lock holds";
        EXPECT_EQ(craft->aimTargetId, lockedId);

        // Read before the end runs, which may delete the unit. After that, locked is used only in
        // the branch where it came back.
        const float lockedBefore = locked->hitPoints;
        c.end(*this, locked);
        if (c.ticksToOther < 0) {
            craft->HealBeamFire();
            EXPECT_EQ(locked->hitPoints > lockedBefore, c.lockedHealed);
            EXPECT_FLOAT_EQ(other->hitPoints, 20.0f);
            continue;
        }
        // Runs once for the cases that take two ticks and not at all for the one that takes a
        // single tick.
        for (int i = 1; i < c.ticksToOther; ++i) {
            craft->HealBeamFire();
            EXPECT_EQ(craft->aimTargetId, 0) << "the lock is dropped on the spot";
            EXPECT_FLOAT_EQ(other->hitPoints, 20.0f);
        }
        craft->HealBeamFire();
        EXPECT_GT(other->hitPoints, 20.0f);
        EXPECT_EQ(craft->aimTargetId, other->objectId);
    }
}

TEST_F(SupportAbilities, ALockedWreckStaysLockedWhileItIsReclaimed) {
    CPhysObjSimple* wreck = Wreck({0.0f, 5.0f, 0.0f}, 1.0f);
    // The ticks run from 6001 to 6008, and only 6004 and 6008 are reclaim steps. The lock has to
    // hold on the ticks in between as well, when nothing is reclaimed.
    for (int i = 0; i < 8; ++i) {
        ++stepCounter;
        craft->HealBeamFire();
        EXPECT_EQ(craft->aimTargetId, wreck->objectId) << i;
    }
    EXPECT_LT(wreck->reclaimTimeLeft, 1.0f);
}

// ---------------------------------------------------------------- blink

TEST_F(SupportAbilities, ABlinkCostsEnergyOnlyWhenNoBoostOrCooldownRuns) {
    struct Case {
        const char*        name;
        int                endFrameAhead;   // of the current tick
        uint8_t            cooldown;
        float              energy;
        std::vector<float> scalars;
        float              cost;            // 0: nothing happens
    };
    // The level scalar divides the cost: 25 / 2 = 12.5, which is also why 10 energy is too little.
    // A scalar of 0 cannot divide, so the full 25 is due.
    const Case cases[] = {
        {"ready", -1, 0, 100.0f, {2.0f}, 12.5f},
        {"the boost still runs", 3, 0, 100.0f, {2.0f}, 0.0f},
        {"the cooldown runs", -1, 5, 100.0f, {2.0f}, 0.0f},
        {"too little energy", -1, 0, 10.0f, {2.0f}, 0.0f},
        {"a level scalar of 0 counts as 1", -1, 0, 100.0f, {0.0f}, 25.0f},
    };
    const int32_t now = static_cast<int32_t>(stepCounter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCraftControl& block = healer->control[0];
        block.blinkEndFrame = now + c.endFrameAhead;
        block.blinkCooldown = c.cooldown;
        block.energy = c.energy;
        healer->def.AbilityBlinkScalars = c.scalars;
        craft->FireBlink();
        EXPECT_FLOAT_EQ(block.energy, c.energy - c.cost);
        // A blink that fires ends 12 ticks from now, at 6012. A refused one must leave the value
        // set above: 5999, or 6003 while a boost still runs.
        EXPECT_EQ(block.blinkEndFrame, c.cost > 0.0f ? now + 12 : now + c.endFrameAhead);
    }
}

// ---------------------------------------------------------------- data

// The switch events of the cloak and shield go out from the second craft
// too, which only this client has: nothing they run in any craft's
// controller may change the match.
class SupportAbilityData : public script_test::ScriptTest {};

TEST_F(SupportAbilityData, SwitchEventsOfTheCraftControllersChangeNothingInTheMatch) {
    const std::vector<std::string> crafts = craft_test::mountCraftScripts();
    // With no crafts found the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(crafts.empty());
    for (const std::string& craft : crafts) {
        // Only the four switch events are picked. The tick events are left out, since the second
        // craft does not send them.
        const int handlers = craft_test::checkPickedStatesChangeNothing(craft, [](const std::string& name) {
            return name == "StealthOn" || name == "StealthOff" || name == "ShieldOn" || name == "ShieldOff";
        });
        // Without this count, a craft whose states are missing or named differently would pass
        // with nothing checked.
        EXPECT_EQ(handlers, 4) << craft << ": the check saw the four switch events' handlers";
    }
}

}  // namespace
