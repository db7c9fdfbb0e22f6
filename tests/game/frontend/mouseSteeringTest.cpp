// Mouse steering and the drop ring of the local player: what the pointer
// and its buttons submit (the records reach the player's queue through the
// local command connection, as in play), the drop ring's turning, and the
// hover commands.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "game/online/netClient.h"
#include "game/frontend/mouseSteering.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/playerMatch.h"
#include "game/player/playerNet.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/outpostFixtures.h"

namespace {

// Button numbers in the form setMenuMouseButton takes them. They are not consecutive: the right
// button is 2, not 1.
constexpr int kLeft  = 0;
constexpr int kRight = 2;

// Runs the steering without a window or a game loop. A test places the pointer with Point, presses
// or releases with Button, advances one step with Tick, then looks at the returned commands, the
// player's input or mouseSteerState(). Nearly all of that state is global, so it is reset both
// before and after a test.
class MouseSteering : public match_test::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        netMessagesResetForTest();
        inputActionsResetForTest();
        inputStateReset();
        menuMouseResetForTest();
        mouseSteerResetForTest();
        // The bindings must be mounted before loadInputActions, which reads them by file name, and
        // initPlayerInputActions follows once they are loaded.
        test_packs::mountMembers({{kBindingsFile, test_packs::sourceText(kBindingsFile)}});
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        initPlayerInputActions();
        // Registered after netMessagesResetForTest above. Tick relies on these handlers to carry a
        // submitted record into the player's command queue.
        registerPlayerNetHandlers();
        setInputUsingMouseKeyboard(true);
        matchToggles.rightClickOrders = true;
        inGame = inRealMatch = true;
        craft = match_test::spawnTestCraft(0);
        ASSERT_NE(craft, nullptr);
        player = playerAt(0);
        craft->flying = 1;
        stepCounter = 100;
        Point({6.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        inGame = inRealMatch = false;
        // One test leaves this toggle switched off after its last case, so the value is put back
        // here for whatever runs next.
        matchToggles.rightClickOrders = true;
        mouseSteerResetForTest();
        menuMouseResetForTest();
        netMessagesResetForTest();
        inputActionsResetForTest();
        inputStateReset();
        initPlayerInputActions();
        // The units are destroyed while the base fixture is still up; MatchTest::TearDown comes
        // last, mirroring its place at the start of SetUp.
        units.clear();
        MatchTest::TearDown();
    }

    // The pointer on the ground at `at`, over `object`.
    static void Point(const Vec3& at, CPhysObj* object = nullptr) {
        // Each call writes all three fields. Leaving out `object` therefore ends an earlier hover,
        // and overGround becomes true again after a case that cleared it.
        SSelectionRingState& pointer = selectionRingState();
        pointer.overGround = true;
        pointer.groundPoint = at;
        pointer.pointerObject = object;
    }
    // The menu mouse state is inverted: 0 is stored for a held button and 1 for a released one.
    static void Button(int button, bool down) { setMenuMouseButton(button, down ? 0 : 1); }

    // One tick of the steering; the records it submitted, as the player's
    // queue receives them.
    std::vector<CPlayerCommand> Tick() {
        // Rolling comes before the steering, so the stick and the injected buttons the steering
        // writes are still in the input when a test reads them after Tick.
        player->input.Roll();
        mouseSteerAndDropRing(*player, player->input);
        // The steering only submits its records; this update delivers them. Without it the loop
        // below would find none of this tick's commands.
        netUpdate(0, false);
        std::vector<CPlayerCommand> out;
        for (int i = 0; i < player->commandQueue.Count(); ++i)
            out.push_back(player->commandQueue.At(i));
        // Emptied so that the next Tick returns its own commands and not these again.
        player->commandQueue.Clear();
        // No game loop runs here, so the step counter is advanced by hand.
        ++stepCounter;
        return out;
    }
    static std::vector<uint32_t> Types(const std::vector<CPlayerCommand>& commands) {
        std::vector<uint32_t> types;
        for (const CPlayerCommand& c : commands) types.push_back(c.type);
        return types;
    }
    // Commands of one type among many ticks.
    static std::vector<CPlayerCommand> OfType(const std::vector<CPlayerCommand>& commands, uint32_t type) {
        std::vector<CPlayerCommand> out;
        for (const CPlayerCommand& c : commands)
            if (c.type == type) out.push_back(c);
        return out;
    }

    // Creates a unit of the given team that the fixture owns. It gets an object id at once,
    // because the hover and pick-up commands are checked against that id.
    CUnit* Unit(int alliedTeam) {
        units.emplace_back(new CUnit(-1, alliedTeam));
        units.back()->alliedTeamID = alliedTeam;
        units.back()->EnsureObjectId();
        return units.back().get();
    }

    // Both pointers are borrowed from the match and set in SetUp; the fixture does not delete
    // them.
    CPlayer*                           player = nullptr;
    CVarnTitan*                        craft  = nullptr;
    // Held through unique_ptr so that the raw pointers returned by Unit stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<CUnit>> units;
};

// The pointer lies on the x axis, so x stands for the distance. The third case is the midpoint of
// the sloping part: 2.35 is halfway between 0.7 and 4, and the expected 0.7 is halfway between the
// strengths 0.4 and 1.
TEST_F(MouseSteering, ADropCarriesTheStrengthOfItsDistance) {
    craft->reservedPickups = 1;   // carrying
    struct Case {
        const char* name;
        float       x;
        float       strength;
    };
    const Case cases[] = {
        {"within 0.2 of the craft", 0.15f, 0.0f},
        {"within 0.7", 0.5f, 0.4f},
        {"between 0.7 and 4", 2.35f, 0.7f},
        {"from 4 on", 9.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point({c.x, 0.0f, 0.0f});
        Button(kRight, true);
        EXPECT_TRUE(OfType(Tick(), kCmdAutoMoveDrop).empty()) << "pressing shows the ring only";
        Button(kRight, false);
        // The drop belongs to the release, not the press. Filtering by type keeps other commands
        // of the same tick out of the count.
        const std::vector<CPlayerCommand> drops = OfType(Tick(), kCmdAutoMoveDrop);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_NEAR(drops[0].value, c.strength, 1e-5f);
        EXPECT_EQ(drops[0].pos.x, c.x);
    }
}

TEST_F(MouseSteering, DraggingWithTheRightButtonTurnsTheRingAndTheDropKeepsTheLastAngle) {
    craft->reservedPickups = 1;
    Point({6.0f, 0.0f, 0.0f});
    Button(kRight, true);
    Tick();
    const float first = selectionRingState().ringAngle;
    // The ring starts out facing along the line from the origin to the drop point, before any
    // drag.
    EXPECT_NEAR(first, vec3Heading({6.0f, 0.0f, 0.0f}), 1e-6f);
    float last = first;
    // A circle round the drop point.
    for (int i = 1; i <= 12; ++i) {
        // Steps of half a radian from 0.5 to 6.0, just short of a full turn, on a circle of radius
        // 1 around the point where the button went down.
        const float a = 0.5f * static_cast<float>(i);
        Point({6.0f + mCos(a), mSin(a), 0.0f});
        EXPECT_TRUE(OfType(Tick(), kCmdAutoMoveDrop).empty());
        last = selectionRingState().ringAngle;
    }
    EXPECT_GT(std::fabs(last - first), 0.05f) << "the drag turned the ring";
    const int shownWhileHeld = mouseSteerState().ringsShown;
    // The press tick shows one ring and the 12 drag ticks one each, which gives 13. The release
    // tick then adds the fourteenth.
    EXPECT_EQ(shownWhileHeld, 13) << "one ring a tick while the button is held";
    Button(kRight, false);
    const std::vector<CPlayerCommand> drops = OfType(Tick(), kCmdAutoMoveDrop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].value2, selectionRingState().ringAngle) << "the angle field carries the ring's angle";
    EXPECT_EQ(drops[0].value2, last) << "the pointer did not move on the release";
    EXPECT_EQ(mouseSteerState().ringsShown, shownWhileHeld + 1) << "the ring stays after the drop";
}

TEST_F(MouseSteering, ReleasingOnAnAlliedStructureOrUnitFetchesItWithoutARing) {
    // One structure of each team. The player in slot 0 may fetch only the first, so the pair shows
    // that the team decides.
    CTestOutpost outpost(0);
    CTestOutpost enemyOutpost(1);
    struct Case {
        const char* name;
        CPhysObj*   object;
        bool        carrying;
        bool        rightClickOrders;
        uint32_t    type;   // 0: none
    };
    CUnit* ally = Unit(0);
    CUnit* enemy = Unit(1);
    // The last case reuses the allied outpost of the first with the toggle off, so the toggle
    // alone accounts for the missing command.
    const Case cases[] = {
        {"an allied outpost", &outpost, false, true, kCmdAutoMovePickUpStructure},
        {"an enemy outpost", &enemyOutpost, false, true, 0},
        {"an allied unit", ally, false, true, kCmdAutoMovePickUpUnit},
        {"an enemy unit", enemy, false, true, 0},
        {"right-click orders off", &outpost, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the ring count and the button history of the previous case; the check for zero
        // rings below is made per case.
        mouseSteerResetForTest();
        matchToggles.rightClickOrders = c.rightClickOrders;
        Point({6.0f, 0.0f, 0.0f}, c.object);
        Button(kRight, true);
        std::vector<CPlayerCommand> all = Tick();
        Button(kRight, false);
        const std::vector<CPlayerCommand> release = Tick();
        all.insert(all.end(), release.begin(), release.end());
        // A fetch is looked for in the release tick alone, while the checks for unwanted commands
        // cover the press tick too.
        const std::vector<CPlayerCommand> fetched = OfType(release, c.type);
        EXPECT_TRUE(OfType(all, kCmdAutoMoveDrop).empty());
        if (c.type == 0) {
            EXPECT_TRUE(OfType(all, kCmdAutoMovePickUpStructure).empty());
            EXPECT_TRUE(OfType(all, kCmdAutoMovePickUpUnit).empty());
        } else {
            ASSERT_EQ(fetched.size(), 1u);
            // The command carries the object's own position, not the ground point under the
            // pointer.
            EXPECT_EQ(fetched[0].pos.x, c.object->Position().x);
            EXPECT_EQ(fetched[0].pos.y, c.object->Position().y);
            EXPECT_FLOAT_EQ(fetched[0].value, 1.0f) << "the ring lifespan at 6 units";
            if (c.type == kCmdAutoMovePickUpUnit) {
                EXPECT_EQ(static_cast<uint16_t>(fetched[0].objectId), ally->objectId);
                EXPECT_NE(unitOrderHoverFrame(*ally), 0u) << "stamped as hovered by an order";
            }
        }
        EXPECT_EQ(mouseSteerState().ringsShown, 0);
    }
    // The enemy unit was under the pointer with the button pressed as well, yet its stamp stays at
    // zero: hovering alone does not set it.
    EXPECT_EQ(unitOrderHoverFrame(*enemy), 0u);
}

// The hover is reported on change, not per tick: 40 ticks over the unit and 10 ticks away from it
// give two commands in total, the unit's id and then 0.
TEST_F(MouseSteering, HoveringAUnitSendsItsIdOnceAndZeroWhenThePointerLeaves) {
    CUnit* unit = Unit(1);
    Point({6.0f, 0.0f, 0.0f}, unit);
    std::vector<CPlayerCommand> all;
    for (int i = 0; i < 40; ++i) {
        const std::vector<CPlayerCommand> tick = Tick();
        all.insert(all.end(), tick.begin(), tick.end());
    }
    // The ground point stays the same and only the object goes away, so the second command comes
    // from the lost target and not from pointer movement.
    Point({6.0f, 0.0f, 0.0f}, nullptr);
    for (int i = 0; i < 10; ++i) {
        const std::vector<CPlayerCommand> tick = Tick();
        all.insert(all.end(), tick.begin(), tick.end());
    }
    const std::vector<CPlayerCommand> hovers = OfType(all, kCmdHoverTarget);
    ASSERT_EQ(hovers.size(), 2u);
    EXPECT_EQ(static_cast<uint16_t>(hovers[0].objectId), unit->objectId);
    EXPECT_EQ(hovers[1].objectId, 0);
}

TEST_F(MouseSteering, TheLeftButtonSteersTheFlyingCraftTowardThePointer) {
    Point({0.0f, 10.0f, 0.0f});
    Button(kLeft, true);
    Tick();   // the press switches steering on
    EXPECT_TRUE(mouseSteerState().steering);
    // The stick is read after a second tick, because the first one only turns steering on.
    Tick();
    // The pointer is straight ahead along y, so the sideways part must be exactly 0. The stick is
    // a 16-bit value with a maximum of 32767.
    EXPECT_EQ(player->input.aimStick.x, 0);
    EXPECT_GT(player->input.aimStick.y, 20000) << "straight at the pointer";
    Button(kLeft, false);
    Tick();
    Tick();
    EXPECT_FALSE(mouseSteerState().steering) << "the release ends it";
}

// In a match of two humans the per-tick driver passes every human through
// the steering in slot order; the pointer's clicks must reach the local
// one wherever it sits. The same clicks through the driver steer, fire and
// transform the local human of slot 1 tick by tick as they do the local
// human of slot 0.
TEST_F(MouseSteering, TheClicksActForTheLocalPlayerWhateverItsSlot) {
    CFortress fortress0(0);   // both teams stand: the match goes on
    CFortress fortress1(1);
    // Puts a craft in slot 1, so that the driver has two humans to pass through the steering.
    ASSERT_NE(match_test::spawnTestCraft(1), nullptr);
    struct Click {
        int  button;          // -1: none
        bool down;
        bool onOwnCraft;
    };
    // An entry with -1 leaves the buttons as they are. In the third entry the left button is
    // therefore still held, and that is the tick in which the aim is read.
    const Click clicks[] = {
        {-1, false, false},
        {kLeft, true, false},     // steering on
        {-1, false, false},
        {kLeft, false, false},    // and off
        {-1, false, false},
        {kRight, true, true},     // a right click on the own craft transforms it
        {kRight, false, true},
        {-1, false, false},
    };
    // A snapshot of one driver tick. Equality covers the steering flag, aim, buttons and the types
    // of the commands, but not the commands' other fields.
    struct Tick {
        bool                  steering;
        int16_t               aimX, aimY;
        uint64_t              held, injected;
        std::vector<uint32_t> commands;
        bool operator==(const Tick& o) const {
            return steering == o.steering && aimX == o.aimX && aimY == o.aimY && held == o.held &&
                   injected == o.injected && commands == o.commands;
        }
    };
    // Plays the whole click list with `local` as the local player's slot and returns one snapshot
    // per click. The steering is reset first, so the second run does not inherit state from the
    // first.
    auto play = [&](int local) {
        mouseSteerResetForTest();
        setNetLocalPlayerIndex(local);
        CPlayer& human = *playerAt(local);
        human.craft->flying = 1;
        std::vector<Tick> ticks;
        for (const Click& click : clicks) {
            Point({0.0f, 10.0f, 0.0f}, click.onOwnCraft ? human.craft.Get() : nullptr);
            if (click.button >= 0)
                Button(click.button, click.down);
            // The real per-tick driver is used here instead of the fixture's Tick, which would
            // hand the steering one chosen player directly.
            updateAllPlayers(1.0f / 60.0f);
            netUpdate(0, false);
            Tick t{mouseSteerState().steering, human.input.aimStick.x, human.input.aimStick.y,
                   human.input.held, human.input.injected, {}};
            for (int i = 0; i < human.commandQueue.Count(); ++i)
                t.commands.push_back(human.commandQueue.At(i).type);
            human.commandQueue.Clear();
            ticks.push_back(t);
            ++stepCounter;
        }
        return ticks;
    };
    const std::vector<Tick> first = play(0);
    // These three checks make the comparison below meaningful: two runs in which nothing happened
    // would also be equal.
    ASSERT_TRUE(first[1].steering) << "the press steers";
    ASSERT_GT(first[2].aimY, 20000);
    ASSERT_NE(first[6].injected, 0u) << "the release on the own craft transforms it";

    const std::vector<Tick> second = play(1);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(second[i] == first[i]) << "tick " << i << ": steering " << second[i].steering << " aim ("
                                           << second[i].aimX << ", " << second[i].aimY << ") injected "
                                           << second[i].injected;
}

TEST_F(MouseSteering, NothingHappensForOthersOrWithoutThePointer) {
    struct Case {
        const char* name;
        void (*set)(CPlayer&);
    };
    const Case cases[] = {
        {"a pad plays", [](CPlayer&) { setInputUsingMouseKeyboard(false); }},
        {"not the local player", [](CPlayer&) { setNetLocalPlayerIndex(1); }},
        {"a computer player", [](CPlayer& p) { p.computerPlayer = true; }},
        {"no pointer on the ground", [](CPlayer&) { selectionRingState().overGround = false; }},
    };
    // A unit lies under the pointer in each case, so there is a possible hover target as well as a
    // right press that must be ignored.
    CUnit* unit = Unit(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouseSteerResetForTest();
        Point({6.0f, 0.0f, 0.0f}, unit);
        // Applied after Point, because Point would set overGround back to true and undo the last
        // case.
        c.set(*player);
        Button(kRight, true);
        const std::vector<CPlayerCommand> sent = Tick();
        Button(kRight, false);
        EXPECT_TRUE(Types(sent).empty());
        EXPECT_EQ(player->input.injected, 0u);
        // Undoes what the cases changed. The cleared overGround needs no line here, since the next
        // Point sets it.
        setInputUsingMouseKeyboard(true);
        setNetLocalPlayerIndex(0);
        player->computerPlayer = false;
        player->commandQueue.Clear();
    }
}

}  // namespace
