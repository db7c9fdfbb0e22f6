// Unit behaviour steps and contacts: slow traps linking when set down,
// mines arming and going off (by contact, by a set-down, by a steamroller),
// units that are safe from mines, hold and slow traps, the driller's melee
// through the physics layer's contact dispatch, the pad latch, settling,
// spinning nodes, panic and which units a craft may pick up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/outpostFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

using test_units::UnitWorld;

// The triggers the units' state controllers fired, in order.
std::vector<std::string> g_steps;
// Joins from argument 1 on, leaving out the command word, so "stepNote MineCrushed" notes
// "MineCrushed".
void stepNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_steps.push_back(args.JoinArgs(1));
}
CConsoleRegistrar gStepNoteReg("stepNote", stepNoteCommand, false, "stepNote <word>: notes the word (tests)");

// SetUp writes one state for each of these. A trigger missing here leaves no note, so a test that
// wants to see a new trigger has to add it to the list.
const char* const kTriggers[] = {"MineTriggered", "MineCrushed", "MeleeDamage", "StartHold", "StopHold",
                                 "UnitSetDown"};

const Vec3 kUp = {0.0f, 0.0f, 1.0f};

// Does nothing; the latch test only compares its address, to see that a replaced agent keeps its
// steering function.
void testSteer(void*, Vec3&, const Vec3*, int, float) {}

// Adds the three ability types to the catalogue and a controller script that turns fired triggers
// into words in g_steps. Tests place units by hand, move stepCounter themselves and call the
// contact or step methods directly, then compare the notes and the units' fields. Players 0 and 1
// are the two sides.
class UnitSteps : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        test_units::loadCatalogueText(test_units::combatCatalogue() +
                          test_units::typeBlock("Driller", kUnitCategoryCombat, "ability Driller\n") +
                          test_units::typeBlock("SlowTrap", kUnitCategoryMine, "ability SlowTrap\n") +
                          test_units::typeBlock("HoldTrap", kUnitCategoryMine, "ability HoldTrap\n"));
        std::string states = "StateController StepStates {\n";
        // Builds a block such as: State MineTriggered { Do [immediate] "stepNote MineTriggered" }.
        // The line has to be immediate: a queued one would wait for the end of the tick, and the
        // tests read g_steps straight after the call.
        for (const char* trigger : kTriggers)
            states += std::string("    State ") + trigger + " {\n        Do [immediate] \"stepNote " + trigger +
                      "\"\n    }\n";
        states += "}\n";
        test_packs::mountMembers({{"data/stateControllers/StepStates.txt", states}}, "stepStates");
        g_steps.clear();
        addPlayer(0);
        addPlayer(1);
        // Well above zero, so a tick stamp of 0 reads as "not touched" and a stamp of 1000 as
        // "stamped now".
        stepCounter = 1000;
    }
    void TearDown() override {
        // The list outlives the test and holds plain pointers to this test's traps, so it is
        // emptied before the base class tears the world down.
        slowTrapList().clear();
        g_steps.clear();
        UnitWorld::TearDown();
    }

    // Use this instead of addUnit when a test has to see the unit's triggers: the StepStates
    // controller is what brings them into g_steps.
    CUnit* unitWithStates(int slot, const Vec3& at, const char* type) {
        CUnit* unit = addUnit(slot, at, type);
        EXPECT_TRUE(unit->InitStateController("StepStates"));
        unit->EnsureObjectId();
        return unit;
    }
    // Puts the trap into the global list by hand, so that other traps can find it without its own
    // SetDown, which would already link it.
    CUnit* slowTrap(int slot, const Vec3& at) {
        CUnit* trap = addUnit(slot, at, "SlowTrap");
        slowTrapList().push_back(trap);
        return trap;
    }
    // A mine of slot 1 set down at the tick, armed 120 ticks later.
    CUnit* mineSetDownAt(const Vec3& at, uint32_t tick) {
        // The clock stays at this tick after the return, so callers that want an armed mine must
        // move stepCounter on themselves.
        stepCounter = tick;
        CUnit* mine = unitWithStates(1, at, "Mine");
        mine->SetDown(kUp);
        // Setting the mine down fires UnitSetDown. Clearing here lets callers compare g_steps with
        // only what happens next, but it also drops notes from before the call.
        g_steps.clear();
        return mine;
    }
    // Fills in the two bodies and the point only. Which body comes first is up to the caller, and
    // the tests use both orders.
    static PhysContactRecord contactAt(CPhysObj* a, CPhysObj* b, const Vec3& at) {
        PhysContactRecord record;
        record.objectA = a;
        record.objectB = b;
        record.position = at;
        return record;
    }
};

// Distances from the origin: full 1, enemy 1, carried 2, near3 3, near5 5, near7 7, far about
// 8.02. The first three are closer than the winners, so each must be refused for its own reason
// and not for its distance.
TEST_F(UnitSteps, ASlowTrapLinksToTheTwoNearestFriendlyTrapsWithRoom) {
    CUnit* full    = slowTrap(0, {1.0f, 0.0f, 0.0f});     // nearest, but both links taken
    CUnit* partA   = slowTrap(0, {20.0f, 0.0f, 0.0f});
    CUnit* partB   = slowTrap(0, {20.0f, 5.0f, 0.0f});
    // Links are kept on both sides, so the partners point back. They stand 20 away, out of reach
    // of the trap under test.
    full->links[0] = partA;
    full->links[1] = partB;
    partA->links[0] = full;
    partB->links[0] = full;
    CUnit* near3   = slowTrap(0, {3.0f, 0.0f, 0.0f});
    CUnit* near5   = slowTrap(0, {0.0f, 5.0f, 0.0f});
    CUnit* near7   = slowTrap(0, {0.0f, -7.0f, 0.0f});    // third nearest: left out
    CUnit* enemy   = slowTrap(1, {0.0f, 1.0f, 0.0f});
    // The square of the distance is 64 + 0.25, just over 8 squared.
    CUnit* far     = slowTrap(0, {8.0f, 0.5f, 0.0f});     // beyond 8
    CUnit* carried = slowTrap(0, {0.0f, 2.0f, 0.0f});
    carried->unitFlags |= kUnitFlagCarried;

    CUnit* trap = slowTrap(0, {0.0f, 0.0f, 0.0f});
    trap->SetDown(kUp);
    EXPECT_EQ(trap->links[0], near3);
    EXPECT_EQ(trap->links[1], near5);
    EXPECT_EQ(near3->links[0], trap);
    EXPECT_EQ(near5->links[0], trap);
    // Both slots are checked, since a wrong link could land in either one.
    for (const CUnit* other : {full, near7, enemy, far, carried}) {
        EXPECT_NE(other->links[0], trap);
        EXPECT_NE(other->links[1], trap);
    }

    // Set down again elsewhere: the old links go on both sides first
    // (near5 is 11 away now).
    trap->SetPosition({0.0f, -6.0f, 0.0f});
    // From (0, -6, 0) near7 is 1 away and near3 about 6.7. full is nearer than near3, at about
    // 6.1, but still has no room.
    trap->SetDown(kUp);
    EXPECT_EQ(trap->links[0], near7);
    EXPECT_EQ(trap->links[1], near3);
    EXPECT_EQ(near3->links[0], trap);
    // Shows that the former partner's side is cleared too. near3 also lost its link and then
    // gained it back in the same slot.
    EXPECT_EQ(near5->links[0], nullptr);
    EXPECT_EQ(near7->links[0], trap);
}

TEST_F(UnitSteps, AStandingUnitLeavesAMineAloneButOneSetDownOnItSetsItOff) {
    CUnit* mine  = mineSetDownAt({0.0f, 0.0f, 0.0f}, 100);
    CUnit* other = mineSetDownAt({2.5f, 0.0f, 0.0f}, 100);
    // Both mines were set down at tick 100 and are armed from 220, so at 400 it is not the arming
    // time that keeps them quiet.
    stepCounter = 400;
    // The tank has no kUnitFlagOnPath yet, which is what makes it a standing unit to the mine.
    CUnit* tank = addUnit(0, {0.5f, 0.0f, 0.0f});
    PhysContactRecord touch = contactAt(tank, mine, mine->Position());
    physContactToObjects(&touch, 0);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(mine->flags & kObjMineSpent, 0u);

    // The tank is 0.5 from the first mine and 2.5 - 0.5 = exactly 2 from the second, so a distance
    // of 2 is already out of reach. Unlike a touch, a set-down needs no path flag.
    tank->SetDown(kUp);       // within 2 of the first mine, not of the second
    EXPECT_EQ(g_steps, std::vector<std::string>{"MineTriggered"});
    EXPECT_NE(mine->flags & kObjMineSpent, 0u);
    EXPECT_EQ(other->flags & kObjMineSpent, 0u);

    // A moving unit sets off a mine by touching it.
    g_steps.clear();
    tank->unitFlags |= kUnitFlagOnPath;
    tank->SetPosition({2.0f, 0.0f, 0.0f});
    // Here the mine is the first body, while in the contact above it was the second, so the
    // dispatch has to reach the mine from either side.
    PhysContactRecord walk = contactAt(other, tank, other->Position());
    physContactToObjects(&walk, 0);
    EXPECT_EQ(g_steps, std::vector<std::string>{"MineTriggered"});
    EXPECT_NE(other->flags & kObjMineSpent, 0u);
}

// A touch before the mine is armed does not merely fail: it restarts the wait. Touched at tick
// 1119, the mine is put back to 1119 + 120 = 1239, while a touch at 1120 or later sets it off and
// leaves the tick at 1120.
TEST_F(UnitSteps, AMineArmsOneHundredTwentyTicksAfterItsSetDown) {
    struct Case {
        const char* name;
        uint32_t    touchedAfter;
        bool        goesOff;
        int32_t     armedAt;      // kamikazeTick afterwards
    };
    const Case cases[] = {
        {"at 119 ticks it waits another 120", 119, false, 1000 + 119 + 120},
        {"at 120 ticks it goes off", 120, true, 1000 + 120},
        {"later still it goes off", 500, true, 1000 + 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* mine = mineSetDownAt({0.0f, 0.0f, 0.0f}, 1000);
        EXPECT_EQ(mine->kamikazeTick, 1120);
        CUnit* tank = addUnit(0, {0.5f, 0.0f, 0.0f});
        tank->unitFlags |= kUnitFlagOnPath;
        // Set only now because mineSetDownAt put the clock back to 1000 for this case's new mine.
        stepCounter = 1000 + c.touchedAfter;
        // OnContact answers true only when the mine goes off. The lines below check that the
        // trigger, the arming tick and the pick-up rule agree with that answer.
        EXPECT_EQ(mine->OnContact(tank, nullptr, nullptr, 0), c.goesOff);
        EXPECT_EQ(mine->kamikazeTick, c.armedAt);
        EXPECT_EQ(g_steps.size(), c.goesOff ? 1u : 0u);
        EXPECT_EQ(mine->IsSelectable(), !c.goesOff);
    }
}

TEST_F(UnitSteps, MinesSpareTheirSideAndUnitsThatDisarm) {
    // Not used until the end of the test, where it is the craft that touches a mine of its own
    // side.
    giveCraft(1, {0.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        int         slot;
        float       disarmRate;
    };
    const Case cases[] = {
        {"a unit of the mine's side", 1, 0.0f},
        {"an enemy that disarms mines", 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* mine = mineSetDownAt({0.0f, 0.0f, 0.0f}, 100);
        // Long past the arming tick of 220, so only the side or the disarm rate can spare the
        // unit.
        stepCounter = 1000;
        CUnit* unit = addUnit(c.slot, {0.5f, 0.0f, 0.0f});
        unit->unitFlags |= kUnitFlagOnPath;
        // The first case has a rate of 0, so its side alone protects it; the second is an enemy,
        // so its rate alone does.
        unit->MineDisarmRate = c.disarmRate;
        EXPECT_FALSE(mine->OnContact(unit, nullptr, nullptr, 0));
        // The same pair through the set-down path, where the unit does not have to be moving.
        EXPECT_FALSE(mine->MineContact(unit, true));     // set down on it too
        EXPECT_EQ(mine->flags & kObjMineSpent, 0u);
    }
    CUnit* mine = mineSetDownAt({0.0f, 0.0f, 0.0f}, 100);
    stepCounter = 1000;
    EXPECT_FALSE(mine->OnContact(crafts.back().get(), nullptr, nullptr, 0));   // its side's craft
    // mineSetDownAt empties the notes each time, so this speaks for the last mine; those in the
    // loop are checked by their spent flag.
    EXPECT_TRUE(g_steps.empty());
}

// The reach is measured from the crush point and not from the steamroller's middle. A mine at y
// 2.2 is crushed, being 2.2 - 0.9 = 1.3 from the point, while one at y -0.6, much nearer the
// middle, is 1.5 from the point and stays. The cases place the limit between 1.3 and 1.5 in every
// direction tried.
TEST_F(UnitSteps, ASteamrollerCrushesMinesJustAheadOfIt) {
    // The steamroller at the origin faces +y: its crush point is (0, 0.9, 0).
    struct Case {
        const char* name;
        Vec3        mineAt;
        bool        crushed;
    };
    const Case cases[] = {
        {"on the point", {0.0f, 0.9f, 0.0f}, true},
        {"1.3 ahead of the point", {0.0f, 2.2f, 0.0f}, true},
        {"1.5 ahead of the point", {0.0f, 2.4f, 0.0f}, false},
        {"at its own middle, 0.9 behind the point", {0.0f, 0.0f, 0.0f}, true},
        {"1.5 behind the point", {0.0f, -0.6f, 0.0f}, false},
        {"1.2 to the side", {1.2f, 0.9f, 0.0f}, true},
        {"1.5 to the side", {1.5f, 0.9f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_steps.clear();
        CUnit* mine = mineSetDownAt(c.mineAt, 100);
        // The mine is armed from 220. An ordinary moving unit touching it now would only restart
        // the wait.
        stepCounter = 110;      // not armed: only the crush can set it off
        CUnit* roller = addUnit(0, {0.0f, 0.0f, 0.0f});
        roller->unitFlags2 |= kUnitFlag2Steamroller;
        roller->unitFlags |= kUnitFlagOnPath;
        EXPECT_EQ(mine->OnContact(roller, nullptr, nullptr, 0), c.crushed);
        // The note has to be MineCrushed and not MineTriggered: the two triggers lead to different
        // states in the mine's script.
        EXPECT_EQ(g_steps, c.crushed ? std::vector<std::string>{"MineCrushed"} : std::vector<std::string>{});
        EXPECT_EQ((mine->flags & kObjMineSpent) != 0, c.crushed);
        EXPECT_EQ(mine->kamikazeTick, 220);     // a steamroller never pushes the arming back
    }
}

// All three units overlap the trap and are on a path, so only their type and the order of contact
// decide. The tank is refused for not being infantry, the soldier is taken, and the creep comes
// too late.
TEST_F(UnitSteps, HoldTrapsHoldInfantryAndLetGoWhenSetDown) {
    CUnit* trap    = unitWithStates(1, {0.0f, 0.0f, 0.0f}, "HoldTrap");
    CUnit* tank    = addUnit(0, {0.5f, 0.0f, 0.0f}, "Tank");
    CUnit* soldier = addUnit(0, {0.5f, 0.0f, 0.0f}, "Soldier");
    CUnit* second  = addUnit(0, {0.5f, 0.0f, 0.0f}, "Creep");
    for (CUnit* unit : {tank, soldier, second})
        unit->unitFlags |= kUnitFlagOnPath;
    EXPECT_FALSE(trap->OnContact(tank, nullptr, nullptr, 0));
    EXPECT_EQ(trap->heldUnit, nullptr);
    // Taking hold still returns false. The result of the contact does not tell whether a unit was
    // caught; heldUnit does.
    EXPECT_FALSE(trap->OnContact(soldier, nullptr, nullptr, 0));
    EXPECT_FALSE(trap->OnContact(second, nullptr, nullptr, 0));
    EXPECT_EQ(trap->heldUnit, soldier);               // the first one stays held
    // One note for two infantry contacts: the trigger fires when a hold begins, not on each touch.
    EXPECT_EQ(g_steps, std::vector<std::string>{"StartHold"});
    trap->SetDown(kUp);
    EXPECT_EQ(trap->heldUnit, nullptr);
    // The order matters: the held unit is let go before the trap reports its set-down.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"StartHold", "StopHold", "UnitSetDown"}));
}

TEST_F(UnitSteps, SlowTrapsSlowWhatComesNearThemOrTheirLinks) {
    CUnit* trap    = slowTrap(1, {0.0f, 0.0f, 0.0f});
    // With the partner 6 away, the middle of the link is (3, 0, 0). A walker beside it is more
    // than 3 from both traps, so only its distance to the link itself can slow it.
    CUnit* partner = slowTrap(1, {6.0f, 0.0f, 0.0f});
    CUnit* walker  = addUnit(0, {0.0f, 0.0f, 0.0f});
    walker->unitFlags |= kUnitFlagOnPath;
    struct Case {
        const char* name;
        bool        linked;
        Vec3        at;
        bool        slowed;
    };
    const Case cases[] = {
        {"alone, 1.4 from it", false, {1.4f, 0.0f, 0.0f}, true},
        {"alone, 1.6 from it", false, {1.6f, 0.0f, 0.0f}, false},
        {"linked, 1.4 beside the link's middle", true, {3.0f, 1.4f, 0.0f}, true},
        {"linked, 1.6 beside the link's middle", true, {3.0f, 1.6f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The links of the case before are dropped first, as trap and partner are shared by all
        // cases.
        trap->ClearLinks();
        if (c.linked) {
            // Linked by hand on both sides, as SetDown would leave them, so the case does not
            // depend on the search for partners.
            trap->links[0] = partner;
            partner->links[0] = trap;
        }
        // The stamp stays until something overwrites it, so without this a case that should not
        // slow the walker would see the 1000 of an earlier one.
        walker->stasisTick = 0;
        walker->SetPosition(c.at);
        EXPECT_FALSE(trap->OnContact(walker, nullptr, nullptr, 0));
        EXPECT_EQ(walker->stasisTick, c.slowed ? 1000 : 0);
    }

    // A craft slows its player, a second craft nobody.
    CVarnTitan* craft = giveCraft(0, {0.5f, 0.0f, 0.0f});
    // The craft gets a control of the test's own, so that isSecondCraft can be switched. The
    // original is kept to be put back.
    CCraftControl* const own = craft->control;
    CCraftControl control;
    craft->control = &control;
    control.isSecondCraft = 1;
    EXPECT_FALSE(trap->OnContact(craft, nullptr, nullptr, 0));
    // The slowing is stamped on the player and not on the craft, so that is where both checks
    // look.
    EXPECT_EQ(playerAt(0)->stasisFrame, 0);
    control.isSecondCraft = 0;
    EXPECT_FALSE(trap->OnContact(craft, nullptr, nullptr, 0));
    EXPECT_EQ(playerAt(0)->stasisFrame, 1000);
    // The local control ends with this test, but the craft lives on into TearDown and must not
    // keep pointing to it.
    craft->control = own;
}

// Sets up a driller whose drill turns at full speed, and helpers to make enemies and report
// contacts with them. A blow shows up twice: as an amount in the victim's book and as a
// MeleeDamage note.
class DrillerMelee : public UnitSteps {
protected:
    void SetUp() override {
        UnitSteps::SetUp();
        driller = unitWithStates(0, {0.0f, 0.0f, 0.0f}, "Driller");
        driller->MeleeDPS = 120.0f;          // 2 a tick
        // There is no model node to turn; the strike only needs the speeds, and 300 of a target of
        // 300 is well above the half speed it asks for.
        driller->zSpins.push_back(CZSpin{nullptr, 0.0f, 300.0f, 300.0f});
    }
    // An enemy unit that notes the damage it takes.
    CUnit* victim(std::vector<float>& taken) {
        // The callback keeps a reference to taken, so the vector must stay alive and in place for
        // as long as the unit can still be struck.
        CUnit* unit = addRecordingUnit(1, {0.0f, 2.5f, 0.0f}, kUnitCategoryCombat,
                                       [this, &taken](float amount, int kind, CPhysObj* source, CPhysObj* by) {
                                           EXPECT_EQ(kind, -1);
                                           EXPECT_EQ(source, nullptr);
                                           EXPECT_EQ(by, driller);
                                           taken.push_back(amount);
                                       });
        unit->EnsureObjectId();
        return unit;
    }
    // The physics layer reports a new contact at the point 2 ahead of the
    // driller (the driller as the manifold's second body).
    void touch(CPhysObj* other, const Vec3& at = {0.0f, 2.0f, 0.0f}) {
        PhysContactRecord record = contactAt(other, driller, at);
        // Melee hangs on the start of a contact, so this uses the begin dispatch and not
        // physContactToObjects, which the mine tests use.
        physContactBeginToObjects(&record);
    }
    CUnit* driller = nullptr;
};

TEST_F(DrillerMelee, SevenObjectsATickAndAnEighthNotAtAll) {
    // Sized once and not grown afterwards: the callbacks hold references to its elements, and a
    // reallocation would leave them dangling.
    std::vector<std::vector<float>> taken(8);
    std::vector<CUnit*> victims;
    for (std::vector<float>& book : taken)
        victims.push_back(victim(book));
    for (CUnit* unit : victims)
        touch(unit);
    // Must not land a second blow; the loop below expects exactly one entry for victim 0.
    touch(victims[0]);                           // the same object again this tick
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(taken[static_cast<size_t>(i)].size(), 1u) << "victim " << i;
        // 120 damage a second over 60 ticks is 2 for each blow.
        EXPECT_FLOAT_EQ(taken[static_cast<size_t>(i)][0], 2.0f);
    }
    EXPECT_TRUE(taken[7].empty());
    // Neither the eighth object nor the repeated touch may fire the trigger.
    EXPECT_EQ(g_steps.size(), 7u);               // "MeleeDamage" for each blow

    // The next tick the driller's update forgets them.
    driller->Update(1.0f / 60.0f);
    touch(victims[7]);
    EXPECT_EQ(taken[7].size(), 1u);
}

// The rows come in pairs around each limit. The speed counts without its sign and has to exceed
// half the target: 151 strikes, 150 does not. The reach ends between 2.2 and 2.3 from the drill
// point at (0, 2, 0). Stasis halves the blow from 2 to 1.
TEST_F(DrillerMelee, OnlyATurningDrillStrikesAnEnemyInFrontOfIt) {
    struct Case {
        const char* name;
        float       spin;         // the drill's speed; its target speed is 300
        Vec3        at;           // contact point
        int         victimSlot;
        bool        inStasis;
        float       damage;       // 0: none
    };
    const Case cases[] = {
        {"turning, in front", 300.0f, {0.0f, 2.0f, 0.0f}, 1, false, 2.0f},
        {"turning backwards", -300.0f, {0.0f, 2.0f, 0.0f}, 1, false, 2.0f},
        {"just above half speed", 151.0f, {0.0f, 2.0f, 0.0f}, 1, false, 2.0f},
        {"at half speed", 150.0f, {0.0f, 2.0f, 0.0f}, 1, false, 0.0f},
        {"2.2 off the drill point", 300.0f, {2.2f, 2.0f, 0.0f}, 1, false, 2.0f},
        {"2.3 off the drill point", 300.0f, {2.3f, 2.0f, 0.0f}, 1, false, 0.0f},
        {"behind the driller", 300.0f, {0.0f, -1.0f, 0.0f}, 1, false, 0.0f},
        {"a unit of its side", 300.0f, {0.0f, 2.0f, 0.0f}, 0, false, 0.0f},
        {"in stasis: at its stasis rate", 300.0f, {0.0f, 2.0f, 0.0f}, 1, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No update runs between the cases, so the blows of the case before are forgotten by hand.
        driller->meleeHitCount = 0;
        driller->zSpins.front().speed = c.spin;
        // A stamp of the current tick puts the driller in stasis now; 0 lies 1000 ticks back and
        // no longer counts.
        driller->stasisTick = c.inStasis ? static_cast<int32_t>(stepCounter) : 0;
        std::vector<float> taken;
        CUnit* unit = victim(taken);
        // victim makes a unit of slot 1; this moves it to the side the case asks for.
        unit->SetOwner(c.victimSlot, c.victimSlot);
        touch(unit, c.at);
        // Asserted, not just expected, because the next lines read the first entry.
        ASSERT_EQ(taken.size(), c.damage > 0.0f ? 1u : 0u);
        if (!taken.empty()) {
            EXPECT_FLOAT_EQ(taken[0], c.damage);
        }
    }
}

// With no spin entry there is no drill speed to compare, and the contact has to pass without a
// blow or a trigger.
TEST_F(DrillerMelee, ADrillerWithoutASpinningNodeDoesNoHarm) {
    driller->zSpins.clear();
    std::vector<float> taken;
    touch(victim(taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_TRUE(g_steps.empty());
}

TEST_F(DrillerMelee, ItStrikesCraftsButNotMines) {
    CVarnTitan* craft = giveCraft(1, {0.0f, 2.5f, 0.0f});
    craft->EnsureObjectId();
    // A craft keeps no book of its damage here, so the trigger's note stands for the blow.
    touch(craft);
    EXPECT_EQ(g_steps, std::vector<std::string>{"MeleeDamage"});

    g_steps.clear();
    // Same side, place and contact point as the craft, so only its being a mine can spare it.
    CUnit* mine = addUnit(1, {0.0f, 2.5f, 0.0f}, "Mine");
    mine->EnsureObjectId();
    touch(mine);
    EXPECT_TRUE(g_steps.empty());
}

// The pause is a stamp of the current tick in waitTick. Touching another unit instead of the rock,
// as the soldier does, leaves the stamp at 0.
TEST_F(UnitSteps, TouchingAnEnvironmentalObjectPausesOrders) {
    CUnit* rock = addUnit(6, {0.0f, 1.0f, 0.0f}, "Rock");
    CUnit* tank = addUnit(0, {0.0f, 0.0f, 0.0f});
    CUnit* soldier = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    PhysContactRecord record = contactAt(tank, rock, {0.0f, 0.5f, 0.0f});
    physContactBeginToObjects(&record);
    EXPECT_EQ(tank->waitTick, 1000);
    // Called directly, without the dispatch. It is the object passed in, the tank, that decides
    // here.
    EXPECT_FALSE(soldier->OnContactBegin(tank, nullptr, &record));
    EXPECT_EQ(soldier->waitTick, 0);
}

TEST_F(UnitSteps, WhoACraftMayPickUp) {
    struct Case {
        const char* name;
        uint32_t    unitFlags;
        float       mountTime;
        uint32_t    objectFlags;
        bool        selectable;
    };
    const Case cases[] = {
        {"a plain unit", 0, 0.0f, 0, true},
        {"a carried unit (the pick-up search skips it itself)", kUnitFlagCarried, 0.0f, 0, true},
        {"a charging kamikaze unit", kUnitFlagCharging, 0.0f, 0, false},
        {"a killed unit", kUnitFlagKilled, 0.0f, 0, false},
        {"a guardian", kUnitFlagGuardian, 0.0f, 0, false},
        {"a unit following its mount", 0, 0.5f, 0, false},
        {"a mount time run out", 0, 0.0f, 0, true},
        {"a mine that went off", 0, 0.0f, kObjMineSpent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
        // Only the three flags that can rule a unit out are cleared before the case's own are
        // added; the others addUnit gave the unit stay as they are.
        unit->unitFlags = (unit->unitFlags & ~(kUnitFlagCharging | kUnitFlagKilled | kUnitFlagGuardian)) | c.unitFlags;
        unit->mountTime = c.mountTime;
        unit->flags |= c.objectFlags;
        EXPECT_EQ(unit->IsSelectable(), c.selectable);
    }
}

// Follows one soldier through the whole latch: set on a pad, holding there, choosing an outpost to
// capture on its phase tick, then released to go and take it. The steps build on each other, so
// their order cannot be changed.
TEST_F(UnitSteps, ALatchedSoldierAsksForACaptureAndGoesWhenReleased) {
    CTestOutpost near(1);
    CTestOutpost far(1);
    CTestOutpost own(0);
    near.SetPosition({10.0f, 0.0f, 0.0f});
    far.SetPosition({30.0f, 0.0f, 0.0f});
    own.SetPosition({40.0f, 0.0f, 0.0f});
    near.EnsureObjectId();
    CUnit* soldier = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    soldier->EnsureObjectId();
    soldier->order = kOrderPatrolArea;
    // The flags the agent had before the latch; the release below has to bring back this 5 in
    // place of the pad's 3.
    soldier->navFlags = 5;
    soldier->navAgent = navAgentCreate(0, 5, &testSteer, soldier);
    ASSERT_GE(soldier->navAgent, 0);
    soldier->SetPadLatch(kUnitLatchPad, 2);
    // A new agent for the pad, steered as before.
    const CNavAgent* agent = navAgent(soldier->navAgent);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->flags, 3);
    EXPECT_EQ(agent->steer, &testSteer);
    EXPECT_EQ(agent->owner, soldier);

    // Off its phase tick it only holds position.
    stepCounter = (soldier->objectId & 0x7f) + 129u;
    soldier->LatchStep();
    EXPECT_EQ(soldier->order, kOrderHoldPosition);
    EXPECT_EQ(soldier->latchFlag, 0);
    stepCounter = (soldier->objectId & 0x7f) + 128u;
    soldier->LatchStep();
    EXPECT_EQ(soldier->latchFlag, 1);
    // Of the two outposts of the other side, the one 10 away is chosen over the one 30 away.
    EXPECT_EQ(soldier->captureOutpostId, static_cast<int16_t>(near.objectId));

    soldier->SetPadLatch(kUnitLatchFree, -1);
    // Looked up again through the soldier, because changing the latch replaces the agent and an
    // older pointer cannot be relied on.
    EXPECT_EQ(navAgent(soldier->navAgent)->flags, 5);
    EXPECT_EQ(soldier->latchFlag, 0);
    // The request noted while latched becomes an order only now; until the release the soldier
    // holds its position.
    EXPECT_EQ(soldier->order, kOrderCaptureOutpost);
    EXPECT_EQ(soldier->moveState, 1);
    EXPECT_TRUE(soldier->SettleStep(1.0f / 60.0f));     // one tick of standing still
    EXPECT_FALSE(soldier->SettleStep(1.0f / 60.0f));

    // On a pad of its own side's outpost nothing is asked.
    near.team = 0;
    soldier->SetPadLatch(kUnitLatchPad, 2);
    // The clock is still on the phase tick, so it is the outpost's side and not the timing that
    // keeps the flag at 0.
    soldier->LatchStep();
    EXPECT_EQ(soldier->latchFlag, 0);
}

TEST_F(UnitSteps, SpinsWrapMountsRunOutAndEnvironmentalObjectsStayPut) {
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    // At 1200 degrees a second one tick turns 20 degrees: 350 + 20 wraps to 10, and below, 10 - 20
    // wraps to 350.
    unit->zSpins.push_back(CZSpin{nullptr, 350.0f, 1200.0f, 1200.0f});
    unit->zSpins.push_back(CZSpin{nullptr, 10.0f, -1200.0f, -1200.0f});
    unit->UpdateZSpins(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(unit->zSpins[0].angle, 10.0f);
    EXPECT_FLOAT_EQ(unit->zSpins[1].angle, 350.0f);

    CUnit* carrier = addUnit(0, {5.0f, 0.0f, 0.0f});
    ModelNode node;
    node.world = matTranslation({0.0f, 0.0f, 2.0f});
    unit->mount = carrier;
    unit->mountNode = &node;
    // Lasts one step and a bit: 0.02 - 0.015 leaves 0.005 and the unit still follows; the second
    // step runs it out, returns false and clears both mount pointers. The third call finds no
    // mount.
    unit->mountTime = 0.02f;
    EXPECT_TRUE(unit->FollowMount(0.015f));
    // x comes from the carrier at 5 and z from the node at 2, so the two are combined.
    EXPECT_EQ(unit->Position().x, 5.0f);
    EXPECT_EQ(unit->Position().z, 2.0f);
    EXPECT_FALSE(unit->FollowMount(0.015f));
    EXPECT_EQ(unit->mount, nullptr);
    EXPECT_EQ(unit->mountNode, nullptr);
    EXPECT_FALSE(unit->FollowMount(0.015f));

    CUnit* rock = addUnit(6, {0.0f, 0.0f, 0.0f}, "Rock");
    // The local matrix keeps the place the rock belongs to. The moves below shift only its
    // position, by 0.005, which is tolerated, and then by 0.5, which the update takes back.
    rock->SetLocalMatrix(matTranslation({3.0f, 4.0f, 0.0f}));
    rock->SetPosition({3.005f, 4.0f, 0.0f});
    rock->Update(1.0f / 60.0f);
    EXPECT_EQ(rock->Position().x, 3.005f);        // within a hundredth: left alone
    rock->SetPosition({3.0f, 4.5f, 0.0f});
    rock->Update(1.0f / 60.0f);
    EXPECT_EQ(rock->Position().y, 4.0f);
}

TEST_F(UnitSteps, PanicComesNearEnemyCraftsAndWaitsForItsCooldown) {
    giveCraft(1, {0.0f, 8.0f, 0.0f});
    CUnit* soldier = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    soldier->unitFlags |= kUnitFlagCanBePaniced;
    // A squared radius, so 100 means 10; the craft 8 away has a square of 64 and is inside.
    soldier->panicRadiusSq = 100.0f;
    soldier->PanicDuration = 0.5f;
    soldier->PanicCooldownTimer = 1.0f;
    // panicTimer serves both as the panic's length and as the cooldown. At 0 with no panic
    // running, the next step may start one.
    soldier->panicTimer = 0.0f;
    soldier->PanicStep(0.25f);
    EXPECT_NE(soldier->unitFlags & kUnitFlagPanicking, 0u);
    EXPECT_EQ(soldier->panicTimer, 0.5f);
    soldier->PanicStep(0.25f);
    soldier->PanicStep(0.25f);                    // the panic is over
    EXPECT_EQ(soldier->unitFlags & kUnitFlagPanicking, 0u);
    EXPECT_EQ(soldier->panicTimer, 1.0f);
    // The timer goes 0.75, 0.5, 0.25, 0. The step that reaches 0 does not start a panic yet; the
    // one after it does. Quarters are exact in binary, so no rounding shifts the count.
    for (int i = 0; i < 4; ++i) {                 // the cooldown runs out
        soldier->PanicStep(0.25f);
        EXPECT_EQ(soldier->unitFlags & kUnitFlagPanicking, 0u);
    }
    soldier->PanicStep(0.25f);
    EXPECT_NE(soldier->unitFlags & kUnitFlagPanicking, 0u);

    // A friendly craft, or an enemy one just outside the radius, does not
    // frighten it.
    EXPECT_FALSE(soldier->EnemyCraftWithin(64.0f, true));
    // The craft's squared distance is exactly 64, and the limit itself counts as outside, so a
    // hair more is needed.
    EXPECT_TRUE(soldier->EnemyCraftWithin(64.01f, true));
    EXPECT_FALSE(soldier->EnemyCraftWithin(64.01f, false));   // the craft flies
}

TEST_F(UnitSteps, IdleMoveAndSpinAnimationsPlayOnTheModel) {
    // A small model whose Drill node sits 1 above its root, and an animation with a track for that
    // node.
    test_packs::mountMembers(
        {{"data/obj/units/stepDrill.amf", model_test::amf("node Root\nnode Drill Root 0 0 1\nbox Root 1 1 1\n")},
         {"data/animation/stepIdle.aaf", model_test::aaf("track Drill\nkey 0 0 0 1\nkey 2 0 0 2\n")}},
        "unitAnims");
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    CModel* model = getModel("units/stepDrill.amf");
    ASSERT_NE(model, nullptr);
    unit->modelInstance = new CModelInstance(model, 0, unit);
    unit->IdleAnimation = getAnimation("stepIdle.aaf");
    ASSERT_NE(unit->IdleAnimation, nullptr);
    unit->IdleAnimationSpeed = 0.7f;
    AnimChannel* channel = unit->modelInstance->Channel(0);
    unit->PlayIdleAnimation();
    EXPECT_EQ(channel->animation, unit->IdleAnimation);
    EXPECT_EQ(channel->speed, 0.7f);
    // Values PlayIdleAnimation would not set itself, so that a restart of the running animation
    // would show.
    channel->time  = 1.0f;
    channel->speed = 3.0f;
    unit->PlayIdleAnimation();                      // already playing: left as it is
    EXPECT_EQ(channel->time, 1.0f);
    EXPECT_EQ(channel->speed, 3.0f);

    unit->MoveAnimationSpeed  = 2.0f;
    unit->PanicAnimationSpeed = 5.0f;
    struct Case {
        const char* name;
        bool        force;
        bool        inStasis;
        uint32_t    flags;
        float       speed;
    };
    const Case cases[] = {
        {"not forced, no stasis: unchanged", false, false, 0, 3.0f},
        {"forced", true, false, 0, 2.0f},
        {"forced, slowed by an outpost", true, false, kUnitFlagSlowedByOutpost, 1.0f},
        {"forced, panicking and slowed", true, false, kUnitFlagPanicking | kUnitFlagSlowedByOutpost, 2.5f},
        {"in stasis: refreshed, not slowed by it", false, true, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the refreshed speeds is 3, so a case that leaves the channel alone can be told
        // from one that sets it.
        channel->speed = 3.0f;
        // Ten ticks before the clock's 1000, which still counts as being in stasis.
        unit->stasisTick = c.inStasis ? 990 : 0;
        unit->unitFlags = (unit->unitFlags & ~(kUnitFlagPanicking | kUnitFlagSlowedByOutpost)) | c.flags;
        // The base is the move speed of 2, or 5 when panicking, and an outpost's slowing halves
        // it: 1 and 2.5. Stasis makes the refresh happen without force but does not change the
        // value.
        unit->RefreshMoveAnimSpeed(c.force);
        EXPECT_EQ(channel->speed, c.speed);
    }

    ModelNode* drill = unit->modelInstance->GetControlledNode("Drill");
    ASSERT_NE(drill, nullptr);
    unit->zSpins.push_back(CZSpin{drill, 80.0f, 600.0f, 600.0f});
    unit->UpdateZSpins(1.0f / 60.0f);
    // 600 degrees a second is 10 in one tick, which takes 80 to 90.
    EXPECT_FLOAT_EQ(unit->zSpins[0].angle, 90.0f);
    // The cosine of a quarter turn is not exactly 0 in floats, hence the tolerance.
    EXPECT_NEAR(drill->local.m[0], 0.0f, 1e-6f);    // turned a quarter about Z
    EXPECT_NEAR(drill->local.m[1], 1.0f, 1e-6f);
    // The turn must not lose the node's offset of 1 above the root, or the drill would jump to the
    // unit's origin.
    EXPECT_EQ(drill->local.m[14], 1.0f);             // on its rest place
}

TEST_F(UnitSteps, TheDropEffectShowsOnlyUnderACraftSeenOfLate) {
    CVarnTitan* craft = giveCraft(0, {0.0f, 0.0f, 5.0f});
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
    unit->dropParticles = nameHash("UnitPlacedFromVarn");
    struct Case {
        const char* name;
        uint32_t    framesSinceSeen;
        int32_t     special;
        int         emitters;
    };
    const Case cases[] = {
        {"seen this frame", 0, 0, 1},
        {"seen two frames ago", 2, 0, 1},
        {"seen three frames ago", 3, 0, 0},
        {"a special unit", 0, kUnitSpecialSweep, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew in each case so that the count starts from none: the second case expects one
        // emitter again, not two.
        useTestParticleRecords();
        frameCounter = 100;
        // The limit lies between two and three frames: at frame 100, a craft last seen at 98 still
        // shows the effect and one seen at 97 does not.
        craft->lastVisibleFrame = frameCounter - c.framesSinceSeen;
        // The special case is seen this very frame, so only the unit's kind can hold the effect
        // back.
        unit->UnitSpecial = c.special;
        unit->ShowDropEffect(craft, {1.0f, 2.0f, 3.0f});
        EXPECT_EQ(liveSpawnedEmitters(), c.emitters);
    }
    // Leaves no emitter of the last case behind for the tests that follow.
    useTestParticleRecords();
}

}  // namespace
