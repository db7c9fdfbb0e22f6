// A player slot's input: the action bits from the shipped bindings file,
// the tick's roll and merge with command mode, the sticks and the tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/player/playerInput.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

// A vector, not an initializer list: the tables below keep their action
// lists in steps copied into vectors, and an initializer list's array would
// be gone by the time a copied step is read.
using Actions = std::vector<EPlayerAction>;

uint64_t bitsOf(const Actions& actions) {
    uint64_t bits = 0;
    for (EPlayerAction a : actions)
        bits |= playerActionMask(a);
    return bits;
}

class PlayerInput : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        inputActionsResetForTest();
        inputStateReset();
        loadBindings(test_packs::sourceText(kBindingsFile));
    }
    void TearDown() override {
        inputActionsResetForTest();
        inputStateReset();
        initPlayerInputActions();   // every action missing again
        ScriptTest::TearDown();
    }

    static void loadBindings(const std::string& text) {
        ASSERT_FALSE(text.empty());
        script_test::mountScripts({{kBindingsFile, text}});
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        initPlayerInputActions();
    }

    // One tick's sampling of the per-tick driver.
    void tick(uint64_t bits) {
        input.Roll();
        input.Update(bits);
        input.UpdateChanged();
    }

    CPlayerInput input;
};

// The bindings file declares the 60 actions in the game's order, so each
// action's bit is its own number, names with blanks and "&" included.
TEST_F(PlayerInput, ShippedBindingsGiveEveryActionItsOwnBit) {
    EXPECT_TRUE(playerInputActionsReady());
    EXPECT_EQ(inputActionCount(), kPlayerActionCount);
    for (int a = 0; a < kPlayerActionCount; ++a) {
        const EPlayerAction action = static_cast<EPlayerAction>(a);
        EXPECT_EQ(playerActionBit(action), a) << playerActionName(action);
        ASSERT_NE(inputAction(a), nullptr);
        EXPECT_EQ(inputAction(a)->name, playerActionName(action));
    }
    EXPECT_STREQ(playerActionName(kActTransformAndCommand), "Transform&Command");
    EXPECT_EQ(playerMovementMask(), bitsOf({kActMoveUp, kActMoveDown, kActMoveLeft, kActMoveRight,
                                            kActBuild1, kActBuild2, kActBuild3, kActBuild4}));
}

TEST_F(PlayerInput, MissingActionsShareBit63) {
    loadBindings("add \"build 1\" KB1\n"       // the table's case does not matter
                 "add \"Move Up\" KB2\n");
    EXPECT_EQ(playerActionBit(kActBuild1), 0);
    EXPECT_EQ(playerActionBit(kActMoveUp), 1);
    EXPECT_EQ(playerActionBit(kActMoveDown), kMissingActionBit);
    EXPECT_EQ(playerActionBit(kActOrderHold), kMissingActionBit);
    EXPECT_EQ(playerMovementMask(), (1ull << 0) | (1ull << 1) | (1ull << 63));

    // Bit 63 down holds every missing action at once.
    tick(1ull << 63);
    EXPECT_TRUE(input.IsHeld(kActMoveDown));
    EXPECT_TRUE(input.IsHeld(kActRecycle));
    EXPECT_FALSE(input.IsHeld(kActMoveUp));
}

// Pressed is true on the tick an action goes down and on no other; an
// injected action is held for the next tick only.
TEST_F(PlayerInput, PressedForOneTickAndInjectedForTheNext) {
    struct Tick {
        const char* name;
        uint64_t    bits;
        bool        inject;      // inject "Trigger Action" after this tick
        bool        held;        // "Trigger Action" held
        bool        pressed;     // "Trigger Action" pressed
    };
    const uint64_t trigger = playerActionMask(kActTriggerAction);
    const Tick ticks[] = {
        {"up",                0,       false, false, false},
        {"goes down",         trigger, false, true,  true},
        {"stays down",        trigger, false, true,  false},
        {"still down",        trigger, true,  true,  false},
        {"down and injected", trigger, false, true,  false},
        {"released",          0,       true,  false, false},
        {"injected",          0,       false, true,  true},
        {"injection over",    0,       false, false, false},
    };
    for (const Tick& t : ticks) {
        tick(t.bits);
        EXPECT_EQ(input.IsHeld(kActTriggerAction), t.held) << t.name;
        EXPECT_EQ(input.IsPressed(kActTriggerAction), t.pressed) << t.name;
        if (t.inject)
            input.InjectTriggerAction();
    }

    // Code that keeps its own previous set derives changed from it.
    input.Clear();
    input.Update(trigger);
    input.SetChanged(0);
    EXPECT_TRUE(input.IsPressed(kActTriggerAction));
    input.SetChanged(trigger);
    EXPECT_FALSE(input.IsPressed(kActTriggerAction));

    // ClearHeld forgets the tick's sample but keeps what is injected.
    input.InjectSecondaryAttack();
    input.SetMoveStick(100, 200);
    input.ClearHeld();
    EXPECT_EQ(input.held, 0u);
    EXPECT_EQ(input.changed, 0u);
    EXPECT_EQ(input.moveStick.x, 0);
    EXPECT_EQ(input.injected, playerActionMask(kActSecondaryAttack));
}

// Sequences of samples with "Transform&Command": what is held after each
// and whether command mode is on for the next.
TEST_F(PlayerInput, CommandModeSequences) {
    struct Step {
        Actions  down;
        Actions  held;            // exactly these are held
        bool     commandMode;     // after the sample
        int16_t  moveX, moveY;
    };
    struct Sequence {
        const char*       name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"pressed together from a standing start: no command mode",
         {{{kActTransformAndCommand, kActMoveUp}, {kActTransformAndCommand, kActMoveUp}, false, 0, 32767},
          {{kActTransformAndCommand, kActMoveUp}, {kActTransformAndCommand, kActMoveUp}, false, 0, 32767}}},
        {"Transform&Command first, then Move Up: an order, no movement",
         {{{kActTransformAndCommand}, {kActTransformAndCommand}, true, 0, 0},
          {{kActTransformAndCommand, kActMoveUp}, {kActTransformAndCommand, kActOrderCapture}, true, 0, 0},
          // the sample that releases it is still read in command mode
          {{kActMoveUp}, {kActOrderCapture}, false, 0, 0},
          {{kActMoveUp}, {kActMoveUp}, false, 0, 32767}}},
        {"Move Left and Move Right in command mode: the first pair wins",
         {{{kActTransformAndCommand}, {kActTransformAndCommand}, true, 0, 0},
          {{kActTransformAndCommand, kActMoveLeft, kActMoveRight},
           {kActTransformAndCommand, kActOrderAttack}, true, 0, 0}}},
        {"CargoOp and Build 1 in command mode: one pair, both keys removed",
         {{{kActTransformAndCommand}, {kActTransformAndCommand}, true, 0, 0},
          {{kActTransformAndCommand, kActCargoOp, kActBuild1},
           {kActTransformAndCommand, kActOrderHold}, true, 0, 0}}},
        {"Build 5 in command mode: an ability, and Build 5 stays",
         {{{kActTransformAndCommand}, {kActTransformAndCommand}, true, 0, 0},
          {{kActTransformAndCommand, kActBuild5}, {kActTransformAndCommand, kActBuild5, kActAbility5}, true, 0, 0}}},
        {"releasing Transform&Command ends command mode",
         {{{kActTransformAndCommand}, {kActTransformAndCommand}, true, 0, 0},
          {{}, {}, false, 0, 0},
          {{kActMoveLeft, kActMoveDown}, {kActMoveLeft, kActMoveDown}, false, -23169, -23169}}},
    };
    for (const Sequence& s : sequences) {
        input.Clear();
        int n = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(std::string(s.name) + ", sample " + std::to_string(n++));
            tick(bitsOf(step.down));
            EXPECT_EQ(input.held, bitsOf(step.held));
            EXPECT_EQ(input.IsCommandMode(), step.commandMode);
            EXPECT_EQ(input.moveStick.x, step.moveX);
            EXPECT_EQ(input.moveStick.y, step.moveY);
        }
    }
}

TEST_F(PlayerInput, ClampStick) {
    struct Case {
        const char* name;
        int16_t     x, y, outX, outY;
    };
    const Case cases[] = {
        {"at rest",                  0,      0,      0,      0},
        {"inside the circle",        1000,   -2000,  1000,   -2000},
        {"on an axis at the edge",   32767,  0,      32767,  0},
        {"the full negative axis",   -32768, 0,      -32767, 0},
        {"the pad's corner",         32767,  32767,  23169,  23169},
        {"the far negative corner",  -32768, -32768, -23169, -23169},
        {"just outside",             30000,  14000,  29692,  13856},
    };
    for (const Case& c : cases) {
        const SStick s = clampStick(c.x, c.y);
        EXPECT_EQ(s.x, c.outX) << c.name;
        EXPECT_EQ(s.y, c.outY) << c.name;
    }
}

// The pad fills both sticks; move keys replace the move stick, face keys
// the aim stick, and without keys the pad's values stay.
TEST_F(PlayerInput, KeysOverrideThePadSticks) {
    const int slot = 2;
    setPadThumbs(slot, 32767, 32767, -32768, 0);
    struct Case {
        const char* name;
        Actions     keys;
        int16_t     moveX, moveY, aimX, aimY;
        bool        aimFromKeys;
    };
    const Case cases[] = {
        {"no keys: the pad",       {},                          23169,  23169,  -32767, 0,      false},
        {"Move Left",              {kActMoveLeft},              -32767, 0,      -32767, 0,      false},
        {"Move Left and Right",    {kActMoveLeft, kActMoveRight}, 23169, 23169, -32767, 0,      false},
        {"a diagonal",             {kActMoveRight, kActMoveUp}, 23169,  23169,  -32767, 0,      false},
        {"Move Down",              {kActMoveDown},              0,      -32767, -32767, 0,      false},
        {"Face Up and Face Right", {kActFaceUp, kActFaceRight}, 23169,  23169,  23169,  23169,  true},
        {"Face Down",              {kActFaceDown},              23169,  23169,  0,      -32767, true},
    };
    for (const Case& c : cases) {
        input.Roll();
        EXPECT_EQ(input.PollPadSticks(slot), 0u) << c.name;
        input.Update(bitsOf(c.keys));
        input.UpdateChanged();
        EXPECT_EQ(input.moveStick.x, c.moveX) << c.name;
        EXPECT_EQ(input.moveStick.y, c.moveY) << c.name;
        EXPECT_EQ(input.aimStick.x, c.aimX) << c.name;
        EXPECT_EQ(input.aimStick.y, c.aimY) << c.name;
        EXPECT_EQ((input.flags & kInputFlagAimFromKeys) != 0, c.aimFromKeys) << c.name;
    }

    // Another slot's pad is not this slot's.
    input.Roll();
    input.PollPadSticks(3);
    EXPECT_EQ(input.moveStick.x, 0);
    EXPECT_EQ(input.aimStick.x, 0);
}

TEST_F(PlayerInput, GroupTests) {
    struct Case {
        const char* name;
        Actions     down;
        bool        selfDestruct;
        bool        moveOrBuild;
    };
    const Case cases[] = {
        {"nothing",                      {},                                          false, false},
        {"Self Destruct alone",          {kActSelfDestruct},                          false, false},
        {"Self Destruct with Confirm",   {kActSelfDestruct, kActSelfDestructConfirm}, true,  false},
        {"Build 4",                      {kActBuild4},                                false, true},
        {"Build 5 is no move or build",  {kActBuild5},                                false, false},
        {"Move Right",                   {kActMoveRight},                             false, true},
    };
    for (const Case& c : cases) {
        input.Clear();
        tick(bitsOf(c.down));
        EXPECT_EQ(input.IsSelfDestructHeld(), c.selfDestruct) << c.name;
        EXPECT_EQ(input.AnyMoveOrBuildHeld(), c.moveOrBuild) << c.name;
    }
}

}  // namespace
