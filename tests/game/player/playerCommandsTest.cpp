// Command execution: the queue cut, the automatic moves and actions, the
// location pin, a dropped player, the concede, dead players, a computer
// player's control events and the fire hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoInputActions.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/ai/aiController.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/player/craftPhysicsFixture.h"

namespace {

// One simulation tick at 60 ticks a second. The fire hold test depends on it: 0.15 s divided by
// this is nine ticks.
constexpr float kDt = 1.0f / 60.0f;

// A fortress that loses at most `loss` hit points a hit (0: it ignores
// damage, as a fortress does once the match is over).
class CStubbornFortress : public CFortress {
public:
    // The hit points belong to the base class, so they are assigned in the body, after the base
    // constructor has run.
    CStubbornFortress(int team, float hitPointsLeft, float lossPerHit) : CFortress(team), loss(lossPerHit) {
        hitPoints = hitPointsLeft;
    }
    // The damage amount and every other argument are ignored, so the result of a hit depends only
    // on `loss`. The return value says whether this fortress can lose hit points at all.
    bool TakeDamage(float, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        ++hits;
        // Clamped at zero. With 1000 hit points and a loss of 400 the hits leave 600, 200 and 0,
        // so the third one brings it down.
        hitPoints = hitPoints > loss ? hitPoints - loss : 0.0f;
        // Tested after the count goes up, so the 101st hit is the one that zeroes the hit points.
        if (hits > kGiveUpHits)
            hitPoints = 0.0f;   // a loop that never ends shows as too many hits, not as a hung test
        return loss > 0.0f;
    }
    static constexpr int kGiveUpHits = 100;
    float loss;
    int   hits = 0;
};

// Fixture for one player with one craft. Each test fills the player's queue, runs one of the two
// queue readers and then looks at what is left in the queue and what changed on the player, the
// craft and its control. The step counter, the symbol table, the input actions and the local
// player index are shared by the whole process, so what a test changes there has to be put back.
class Commands : public craft_physics::CraftPhysicsTest {
protected:
    // The base set-up comes first because the lines below use its player and craft. A fatal
    // assertion there only returns from the base function, hence the explicit check before going
    // on.
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        if (HasFatalFailure())
            return;
        symTableReset();
        // Mounted before the bindings are loaded, since they are read from here. The second member
        // is the settings file that the dropped player test expects the computer to take over
        // with.
        test_packs::mountMembers(
            {{kBindingsFile, test_packs::sourceText(kBindingsFile)},
             {"data/gameScripts/AI/aiSettingsHumanSwitch.txt", "BehaviorRecheckPeriod = 3\nAIPilot = Relief\n"}},
            "commands");
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        initPlayerInputActions();
        // Energy above zero keeps the out-of-energy pick-up and landing from injecting actions
        // into tests that are about something else. Tests that want them set it to zero.
        control().energy = 100.0f;
        player->hullPoints = 100.0f;
    }
    void TearDown() override {
        // The concede test deletes its fortresses and clears the list itself, so this frees only
        // what a test left behind by ending early.
        for (CFortress* fortress : fortresses)
            delete fortress;
        inputActionsResetForTest();
        initPlayerInputActions();
        // Some tests move the local index to 5 to make the player a remote one. The index is
        // global and would carry over into the next test.
        setNetLocalPlayerIndex(0);
        symTableReset();
        CraftPhysicsTest::TearDown();
    }

    CCraftControl& control() { return *craft->control; }

    // A command of the type due `delay` ticks from now (0: due now).
    static CPlayerCommand command(uint32_t type, int delay = 0, const Vec3& pos = {0.0f, 0.0f, 0.0f}) {
        // Fields such as `arg`, `objectId` and `stickX` are left for the caller to fill in.
        CPlayerCommand c;
        c.type = type;
        c.pos = pos;
        c.value = 1.0f;
        // The due tick is fixed when the command is built, so a test that advances the step
        // counter must build its command afterwards.
        c.execTick = stepCounter + static_cast<uint32_t>(delay);
        return c;
    }
    // Replaces the queue instead of adding to it, so nothing left by an earlier case takes part in
    // the next. The second craft's queue is not touched.
    void queue(const std::vector<CPlayerCommand>& commands) {
        player->commandQueue.Clear();
        for (const CPlayerCommand& c : commands)
            player->commandQueue.Append(c);
    }
    // Gives the types in queue order. Positions and due ticks are not part of it, so two moves of
    // one type look alike here.
    std::vector<uint32_t> queuedTypes() const {
        std::vector<uint32_t> types;
        for (int i = 0; i < player->commandQueue.Count(); ++i)
            types.push_back(player->commandQueue.At(i).type);
        return types;
    }
    // Runs the orders in the primary craft's queue for one tick. The step counter does not
    // advance, so a command not yet due stays so until a test moves the counter.
    void execute() { player->ExecuteCommands(kDt, player->commandQueue, craft); }
    // Runs the control events in the same queue. The result is true when the tick was idle, with
    // neither an event run nor an order due.
    bool events() { return player->ProcessInputEvents(kDt, player->commandQueue, craft); }
    bool injected(EPlayerAction action) const { return (player->input.injected & playerActionMask(action)) != 0; }
    // A missing symbol reads as an empty string, because building a std::string from a null
    // pointer is not allowed.
    static std::string sym(const char* name) {
        const char* value = symGetPtr(name);
        return value != nullptr ? value : "";
    }

    // Owns the fortresses. An entry must leave the list when its fortress is deleted, or TearDown
    // deletes it a second time.
    std::vector<CFortress*> fortresses;
};

// ---------------------------------------------------------------------------
// The queue cut

TEST_F(Commands, TheLastDueCutDropsWhatIsAheadOfItUnexecuted) {
    setNetLocalPlayerIndex(5);   // commands 24 and 25 act on remote players only
    struct Case {
        const char*                 name;
        std::vector<CPlayerCommand> commands;
        std::vector<uint32_t>       left;
        bool                        remoteState;
    };
    // A due cancel or move cuts everything ahead of it, even commands that are not due yet. The
    // cancel goes with them, while the move stays at the head to steer. `remoteState` shows
    // whether the lagging notice ran or was cut.
    const Case cases[] = {
        {"a due cancel removes a build of the same frame", {command(kCmdBuild), command(kCmdCancelAutoMove)}, {}, false},
        {"a due cancel removes a command it would have run",
         {command(kCmdLaggingOn), command(kCmdCancelAutoMove)}, {}, false},
        {"a due cancel removes what is not due yet",
         {command(kCmdLaggingOn, 5), command(kCmdCancelAutoMove)}, {}, false},
        {"a cancel not due yet cuts nothing",
         {command(kCmdLaggingOn), command(kCmdCancelAutoMove, 1)}, {kCmdCancelAutoMove}, true},
        {"what comes after the cut runs",
         {command(kCmdCancelAutoMove), command(kCmdLaggingOn)}, {}, true},
        {"a due move keeps itself and drops the lagging notice",
         {command(kCmdLaggingOn), command(kCmdAutoMove, 0, {0.0f, 50.0f, 0.0f})}, {kCmdAutoMove}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case: the fifth case leaves it true, and the sixth expects it to stay
        // false.
        player->remoteState = false;
        queue(c.commands);
        execute();
        EXPECT_EQ(queuedTypes(), c.left);
        EXPECT_EQ(player->remoteState, c.remoteState);
    }
}

TEST_F(Commands, ANewerDueMoveCutsTheOlderOneBeforeTheWalk) {
    // The two targets lie on different axes, so an older move that still steered would show up in
    // the x stick.
    queue({command(kCmdAutoMove, 0, {30.0f, 0.0f, 0.0f}), command(kCmdAutoMovePickUpStructure, 0, {0.0f, 30.0f, 0.0f})});
    execute();
    EXPECT_EQ(queuedTypes(), std::vector<uint32_t>{kCmdAutoMovePickUpStructure});
    // Only the newer move steered: straight along +y.
    EXPECT_EQ(player->input.moveStick.x, 0);
    EXPECT_EQ(player->input.moveStick.y, kStickMax);
    EXPECT_EQ(craft->autoMoving, 1);
}

// ---------------------------------------------------------------------------
// Automatic moves and actions

TEST_F(Commands, OnlyTheCraftThatReadsTheInputWritesIt) {
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(player->secondCraft.Get(), second);
    // The primary's queue steers and injects into a scratch input.
    control().energy = 0.0f;
    // Empty and loaded, the craft wants to inject a pick-up on this tick, which gives the test an
    // action to look for besides the steering.
    craft->carriedLoad = 50.0f;
    queue({command(kCmdAutoMove, 0, {30.0f, 0.0f, 0.0f})});
    execute();
    EXPECT_EQ(craft->autoMoving, 1);
    EXPECT_EQ(player->input.moveStick.x, 0);
    EXPECT_EQ(player->input.injected, 0u);
    // The control did record an injected action, so the untouched player input above means the
    // action went elsewhere, not that none was chosen.
    EXPECT_EQ(control().autoInjected, 1);
    // The second craft's queue steers the player's own input.
    player->commandQueue2.Append(command(kCmdAutoMove, 0, {30.0f, 0.0f, 0.0f}));
    // Called directly because execute() always uses the primary craft and its queue.
    player->ExecuteCommands(kDt, player->commandQueue2, second);
    EXPECT_EQ(second->autoMoving, 1);
    EXPECT_EQ(player->input.moveStick.x, kStickMax);
}


TEST_F(Commands, AutomaticMovesStayUntilTheyArriveOrTheCarryEndsThem) {
    // No action has this value, so the comparison below expects neither action to be injected.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        uint32_t    type;
        float       distance;      // along +x
        bool        carrying;
        bool        injectedLast;  // an automatic action on the tick before
        uint16_t    abductTarget;
        int16_t     objectId;
        // Kept apart from `autoMoving` because the two can differ: the exact move at 0.3 stays in
        // the queue although the craft no longer counts as moving.
        bool        kept;
        uint8_t     autoMoving;
        uint32_t    action;        // the action injected, kNone for none
    };
    // The distances sit on either side of the arrival limits, for example 1.9 for a plain move
    // that ends within 2. A pick-up move stays queued after it arrives and ends once something is
    // carried. A drop ends when its action is injected, so with an action on the tick before it
    // waits another tick.
    const Case cases[] = {
        {"move far: steers",                 kCmdAutoMove, 5.0f, false, false, 0, 0, true, 1, kNone},
        {"move within 2: arrived",           kCmdAutoMove, 1.9f, false, false, 0, 0, false, 0, kNone},
        {"exact move at 0.3: goes on",       kCmdAutoMoveExact, 0.3f, false, false, 0, 0, true, 0, kNone},
        {"exact move at 0.1: arrived",       kCmdAutoMoveExact, 0.1f, false, false, 0, 0, false, 0, kNone},
        {"structure pick-up arrived",        kCmdAutoMovePickUpStructure, 1.4f, false, false, 0, 0, true, 1,
         kActPickUp},
        {"structure pick-up, action last tick", kCmdAutoMovePickUpStructure, 1.4f, false, true, 0, 0, true, 1,
         kNone},
        {"structure pick-up while carrying", kCmdAutoMovePickUpStructure, 1.4f, true, false, 0, 0, false, 0, kNone},
        {"unit pick-up at its target",       kCmdAutoMovePickUpUnit, 1.9f, false, false, 7, 7, true, 1, kActPickUp},
        {"unit pick-up, another target",     kCmdAutoMovePickUpUnit, 1.9f, false, false, 8, 7, true, 1, kNone},
        {"unit pick-up without an id",       kCmdAutoMovePickUpUnit, 1.9f, false, false, 0, 0, true, 1, kNone},
        {"drop with nothing carried",        kCmdAutoMoveDrop, 0.5f, false, false, 0, 0, false, 0, kNone},
        {"drop arrived",                     kCmdAutoMoveDrop, 0.5f, true, false, 0, 0, false, 0, kActTriggerAction},
        {"drop arrived, action last tick",   kCmdAutoMoveDrop, 0.5f, true, true, 0, 0, true, 1, kNone},
        {"drop on the way",                  kCmdAutoMoveDrop, 0.8f, true, false, 0, 0, true, 1, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->input.injected = 0;
        craft->carriedLoad = c.carrying ? 100.0f : 0.0f;
        craft->abductTargetId = c.abductTarget;
        // Stands for the previous tick. The call reads it to hold back a second action in a row
        // and then overwrites it, so it ends at 0 whenever nothing was injected, even if it began
        // at 1.
        control().autoInjected = c.injectedLast ? 1 : 0;
        CPlayerCommand move = command(c.type, 0, {c.distance, 0.0f, 0.0f});
        move.objectId = c.objectId;
        queue({move});
        execute();
        EXPECT_EQ(player->commandQueue.Count(), c.kept ? 1 : 0);
        EXPECT_EQ(craft->autoMoving, c.autoMoving);
        // Both actions are checked in every case, so injecting the wrong one fails as well as
        // injecting none.
        for (EPlayerAction action : {kActPickUp, kActTriggerAction})
            EXPECT_EQ(injected(action), c.action == static_cast<uint32_t>(action)) << playerActionName(action);
        EXPECT_EQ(control().autoInjected, c.action != kNone ? 1 : 0);
    }
}

// An action injected on the last tick blocks this one and clears the mark, which lets the next
// tick inject again. That gives the action every second tick.
TEST_F(Commands, OutOfEnergyTheCraftPicksUpOrLandsOnceInTwoTicks) {
    struct Case {
        const char* name;
        bool        carrying;
        bool        injectedLast;
        uint32_t    action;
    };
    const Case cases[] = {
        {"carrying: pick up", true, false, kActPickUp},
        {"carrying, action last tick", true, true, kPlayerActionCount},
        {"empty and flying: land", false, false, kActTransformAndCommand},
        {"empty, action last tick", false, true, kPlayerActionCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->input.injected = 0;
        control().energy = 0.0f;
        control().autoInjected = c.injectedLast ? 1 : 0;
        craft->carriedLoad = c.carrying ? 50.0f : 0.0f;
        // With no command queued, the action can only come from the lack of energy.
        queue({});
        execute();
        for (EPlayerAction action : {kActPickUp, kActTransformAndCommand})
            EXPECT_EQ(injected(action), c.action == static_cast<uint32_t>(action)) << playerActionName(action);
        EXPECT_EQ(control().autoInjected, c.action != kPlayerActionCount ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Orders for the carried units

TEST_F(Commands, OrdersReachTheCarriedUnitsOfThePlayersSide) {
    // Declared before the units, which keep a pointer to it, so that it is destroyed after them.
    CUnitTypeInfo obeys;
    obeys.category = kUnitCategoryCombat;
    obeys.acceptsOrders = true;
    std::vector<std::unique_ptr<CUnit>> units;
    // The foreign unit sits in the middle of the chain, so the order has to skip it and go on to
    // the third unit, not stop there.
    for (int side : {0, 1, 0}) {
        units.emplace_back(new CUnit(-1, 0));
        units.back()->typeInfo = &obeys;
        units.back()->alliedTeamID = side;
        units.back()->order = kOrderHoldPosition;
    }
    // The carried units form a linked list, built by hand here: the craft points to the first and
    // each unit to the next.
    craft->carriedHead = units[0].get();
    units[0]->carryNext[0] = units[1].get();
    units[1]->carryNext[0] = units[2].get();
    // The link target is owned by the vector like the others but stays out of the carried chain.
    auto* partner = new CUnit(-1, 1);
    units.emplace_back(partner);

    CPlayerCommand order = command(kCmdGiveOrder);
    order.arg = kOrderAttackEnemy;
    queue({order});
    execute();
    EXPECT_EQ(units[0]->order, kOrderAttackEnemy);
    EXPECT_EQ(units[1]->order, kOrderHoldPosition) << "another side's unit keeps its order";
    EXPECT_EQ(units[2]->order, kOrderAttackEnemy);

    struct Case {
        const char* name;
        uint16_t    id;
        CUnit*      linked;
    };
    const Case cases[] = {
        {"no object", 0, nullptr},
        {"the craft is no unit", craft->EnsureObjectId(), nullptr},
        {"a unit", partner->EnsureObjectId(), partner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerCommand link = command(kCmdLinkUnit);
        // The command stores the id as a signed 16-bit value, while objects hand it out unsigned.
        link.objectId = static_cast<int16_t>(c.id);
        queue({link});
        execute();
        EXPECT_EQ(units[0]->linkTarget.Get(), c.linked);
        EXPECT_TRUE(player->commandQueue.Empty());
    }

    // A waypoint starts the patrol drawing only with a unit on board.
    queue({command(kCmdAddWaypoint, 0, {5.0f, 5.0f, 0.0f})});
    execute();
    EXPECT_TRUE(player->patrolDrawing);
    // Cleared by hand so that the second waypoint would have to set it again to be noticed.
    player->patrolDrawing = false;
    craft->carriedHead = nullptr;
    queue({command(kCmdAddWaypoint, 0, {5.0f, 5.0f, 0.0f})});
    execute();
    EXPECT_FALSE(player->patrolDrawing);
    // The waypoint is used up even when no unit is there to take it.
    EXPECT_TRUE(player->commandQueue.Empty());
    // Unlinked before the vector destroys the units, so that none still points to one already
    // freed.
    for (auto& unit : units)
        unit->carryNext[0] = nullptr;
}

// ---------------------------------------------------------------------------
// The location pin

TEST_F(Commands, ASecondPinWithin60TicksTogglesTheMarker) {
    struct Case {
        const char* name;
        std::vector<int> gaps;      // ticks between the pins
        const char* marker;         // "P_LocPin0" after the last pin
    };
    // The limit is inclusive: a gap of 60 ticks toggles and 61 does not. With two gaps of 10 the
    // marker goes from "0" to "1" and back to "0".
    const Case cases[] = {
        {"one pin", {}, "0"},
        {"60 ticks apart: on", {60}, "1"},
        {"61 ticks apart: only refreshed", {61}, "0"},
        {"three quick pins: on and off", {10, 10}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        symTableReset();
        symSet("P_LocPin0", "0");   // the HUD's pin anchor keeps it at "0" while no pin is recent
        player->locPinSet = false;
        player->lastLocPinFrame = 0;
        // The step counter is global, so each case puts it back after moving it.
        const uint32_t start = stepCounter;
        queue({command(kCmdLocationCallout)});
        execute();
        for (int gap : c.gaps) {
            stepCounter += static_cast<uint32_t>(gap);
            queue({command(kCmdLocationCallout)});
            execute();
        }
        EXPECT_EQ(sym("P_LocPin0"), c.marker);
        EXPECT_EQ(sym("P_Loc0"), "1");
        // Every pin renews the time, also one that came too late to toggle, so the gap is measured
        // from the previous pin and not from the first.
        EXPECT_EQ(player->lastLocPinFrame, static_cast<int>(stepCounter));
        EXPECT_TRUE(player->commandQueue.Empty());
        stepCounter = start;
    }
}

// ---------------------------------------------------------------------------
// A dropped player and the concede

TEST_F(Commands, ADroppedPlayersSeatGoesToTheComputerWithItsNameAndLosesTheCraft) {
    symSet("P_Name0", "Bob");
    // The settings file names another pilot, "Relief", so finding this name unchanged shows that
    // the takeover kept the player's own choice.
    symSet("PilotCustom0", "Natasha");
    queue({command(kCmdPlayerDropped)});
    execute();
    EXPECT_NE(player->aiController, nullptr);
    EXPECT_EQ(player->aiSettingsFile, "AI/aiSettingsHumanSwitch.txt");
    EXPECT_EQ(sym("P_Name0"), "Bob*");
    EXPECT_EQ(sym("PilotCustom0"), "Natasha");
    EXPECT_TRUE(player->dead);
    EXPECT_TRUE(player->commandQueue.Empty());
}

TEST_F(Commands, TheConcedeHitsUntilTheFortressFallsOrStopsTakingDamage) {
    struct Case {
        const char* name;
        float       hitPoints;
        float       lossPerHit;
        int         hits;
        float       left;
    };
    // The loop can end in two ways, by hit points at zero or by a hit that takes nothing. The
    // third case ends the second way, after a single hit with all 1000 points left.
    const Case cases[] = {
        {"one hit brings it down", 1000.0f, 100000.0f, 1, 0.0f},
        {"armour leaves 400 a hit", 1000.0f, 400.0f, 3, 0.0f},
        {"a fortress that ignores damage ends the loop", 1000.0f, 0.0f, 1, 1000.0f},
        {"already down: no hit", 0.0f, 100000.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built for the player's own team, since it is the conceding side's fortress that has to
        // fall.
        auto* fortress = new CStubbornFortress(player->team, c.hitPoints, c.lossPerHit);
        fortresses.push_back(fortress);
        queue({command(kCmdConcede)});
        execute();
        EXPECT_EQ(fortress->hits, c.hits);
        EXPECT_EQ(fortress->hitPoints, c.left);
        EXPECT_TRUE(player->commandQueue.Empty());
        // Deleted within the case, so that the next concede meets only its own fortress.
        delete fortress;
        fortresses.clear();
    }
}

// ---------------------------------------------------------------------------
// Dead players

TEST_F(Commands, ADeadPlayerKeepsOnlyWhatOutlivesElimination) {
    // Makes the player a remote one; otherwise the lagging notice would have no effect to check.
    setNetLocalPlayerIndex(5);
    player->dead = true;
    // Orders: the due move and the due control events go, the lagging
    // notice is kept and runs, the move not due yet waits.
    queue({command(kCmdMoveStick), command(kCmdAutoMove, 0, {30.0f, 0.0f, 0.0f}), command(kCmdLaggingOn),
           command(kCmdFireOn), command(kCmdAutoMove, 3, {30.0f, 0.0f, 0.0f})});
    execute();
    EXPECT_TRUE(player->remoteState);
    EXPECT_EQ(craft->autoMoving, 0);
    EXPECT_EQ(queuedTypes(), std::vector<uint32_t>{kCmdAutoMove});

    // Control events: the due ones are dropped unexecuted; a due order
    // still counts as activity.
    queue({command(kCmdMoveStick), command(kCmdFireOn), command(kCmdBuild), command(kCmdMoveStick, 3)});
    EXPECT_FALSE(events());
    // The due build stays because this call runs control events only and leaves orders to
    // ExecuteCommands. The later stick event stays because it is not due.
    EXPECT_EQ(queuedTypes(), (std::vector<uint32_t>{kCmdBuild, kCmdMoveStick}));
    EXPECT_EQ(control().moveActive, 0);
    EXPECT_EQ(control().fireHeld, 0);
}

// ---------------------------------------------------------------------------
// Control events

TEST_F(Commands, AComputerPlayersEventsRunOnTheTickTheyAreQueued) {
    struct Case {
        const char*           name;
        bool                  computer;
        uint32_t              type;
        int                   delay;
        // The expected result of the call, true when nothing happened on the tick.
        bool                  idle;
        uint8_t               moveActive;
        std::vector<uint32_t> left;
    };
    // For a computer player the due tick of a control event is ignored, whether 1 or 20 ticks
    // ahead. Orders are left in the queue for either kind of player.
    const Case cases[] = {
        {"computer, event for the next tick", true, kCmdMoveStick, 1, false, 1, {}},
        {"computer, event far ahead", true, kCmdMoveStick, 20, false, 1, {}},
        {"computer, an order stays for its step", true, kCmdBuild, 1, false, 0, {kCmdBuild}},
        {"human, event not due", false, kCmdMoveStick, 1, true, 0, {kCmdMoveStick}},
        {"human, event due", false, kCmdMoveStick, 0, false, 1, {}},
        {"human, a due order counts as activity", false, kCmdBuild, 0, false, 0, {kCmdBuild}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->computerPlayer = c.computer;
        // Cleared for each case, since an earlier stick event leaves it at 1.
        control().moveActive = 0;
        CPlayerCommand event = command(c.type, c.delay);
        event.stickX = 16384;
        queue({event});
        EXPECT_EQ(events(), c.idle);
        EXPECT_EQ(control().moveActive, c.moveActive);
        EXPECT_EQ(queuedTypes(), c.left);
    }
    player->computerPlayer = false;
}

TEST_F(Commands, FireIsHeldFor015SecondsAfterTheButtonIsLetGo) {
    // Three ticks of cooldown, enough to see that one call takes off exactly one tick.
    control().fireCooldown = 0.05f;
    queue({command(kCmdFireOn)});
    events();
    EXPECT_EQ(control().fireHeld, 1);
    EXPECT_FLOAT_EQ(control().fireHoldTime, 0.15f);
    EXPECT_FLOAT_EQ(control().fireCooldown, 0.05f - kDt);
    queue({});
    events();                                             // still held
    // While the button is held the time stays at its full value; it starts to run down only on
    // release.
    EXPECT_FLOAT_EQ(control().fireHoldTime, 0.15f);

    queue({command(kCmdFireOff)});
    events();
    EXPECT_EQ(control().fireHeld, 0);
    // 0.15 s is nine ticks: the hold runs down over them and then rests at 0.
    std::vector<float> holds;
    // The tick of the release already counts, so the first entry is 0.15 s less one tick, about
    // 0.133 s, with eight ticks to go.
    holds.push_back(control().fireHoldTime);
    for (int tick = 0; tick < 10; ++tick) {
        queue({});
        events();
        holds.push_back(control().fireHoldTime);
    }
    // Entry 7 still has about one tick left. Entry 8 is where the time runs out and rounding may
    // leave a tiny rest, so it is not checked; from entry 9 on the value must be exactly 0.
    for (int tick = 0; tick < 8; ++tick)
        EXPECT_GT(holds[static_cast<size_t>(tick)], 0.0f) << tick;
    EXPECT_EQ(holds[9], 0.0f);
    EXPECT_EQ(holds[10], 0.0f);
    EXPECT_FLOAT_EQ(holds[0], 0.15f - kDt);
}

}  // namespace
