// Tutorial steps: reading step scripts (grammar, bad lines, limits, script
// names), showing and clearing steps in the tick (events, step references,
// match time, the craft's form), the events and the tutorial filter of the
// local player's command submission, and the game's own lesson.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/match/playerCommand.h"
#include "game/match/tutorial.h"
#include "game/player/playerMatch.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;
using match_test::MatchTest;
using script_test::sym;

// Prefix of the mounted members and of the file name expected in error reports. It ends in a slash
// because names are joined straight to it: "Lesson.txt" becomes
// "data/gameScripts/Tutorial/Lesson.txt".
const char* const kScriptPath = "data/gameScripts/Tutorial/";

// Base fixture: one existing player at index 0, an empty queue of local messages, and helpers that
// drive a lesson by hand. A test loads a script with load(), submits commands or adds events,
// calls tick(), then reads the current step and the symbols that the step's console lines set.
class Tutorial : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // Many tests count the pending messages exactly, so the queue is emptied before the test
        // and again in TearDown; a message left over from another test would shift the counts.
        netMessagesResetForTest();
        // This player is the local one that playerAt(0) returns in submit() and giveCraft(). It is
        // made before a test touches GameMode, which ANewPlayerInTheTutorialModeMayDoEverything
        // relies on.
        createPlayer()->SetExists(true);
    }
    void TearDown() override {
        netMessagesResetForTest();
        MatchTest::TearDown();
    }

    // Mounts the members (paths below the tutorial folder) in a pack of
    // their own, the only one mounted.
    void mountScripts(const test_packs::Members& scripts) {
        // Tests that load several scripts in a loop reuse the name "Lesson.txt", so the pack of
        // the round before has to go first, or two members would share one path.
        unmountAllPacks();
        test_packs::Members members;
        for (const auto& s : scripts)
            members.emplace_back(kScriptPath + s.first, s.second);
        // The counter goes up before use, so the packs of one test are named "1", "2" and so on,
        // and no two mounts in a test share a name.
        test_packs::mountMembers(members, std::to_string(++mounts_));
    }

    // Mounts the text as "Lesson.txt" and loads it.
    bool load(const std::string& text) {
        mountScripts({{"Lesson.txt", text}});
        // Cleared between mounting and loading, so that the report count and the last report a
        // test reads afterwards come from reading the script.
        clearConsoleReports();
        return tutorialLoad("Lesson");
    }

    // One game tick of the tutorial, then the console lines it queued.
    static void tick(int count = 1) {
        // The order matters: tutorialTick() queues the show or clear lines of a step, and
        // consoleRunPending() then runs them. When tick() returns, the symbols already show what
        // this tick did.
        for (int i = 0; i < count; ++i) {
            tutorialTick();
            consoleRunPending(0.0f);
        }
    }

    // Sends a command through player 0's SubmitCommand(), the call that applies the tutorial
    // filter, reports events and queues the message. The argument is set after Init(), so nothing
    // Init() writes can replace it.
    static void submit(uint32_t type, uint32_t arg = 0) {
        CPlayerCommand c;
        c.Init(type);
        c.arg = arg;
        playerAt(0)->SubmitCommand(c);
    }

    // Spawns a craft for player 0 and puts it in the wanted form by writing the flag directly,
    // with no transform command and so no event. The pointer is read again from the player after
    // the spawn, so callers get the craft the player now has.
    static CVarnTitan* giveCraft(bool flying) {
        match_test::spawnTestCraft(0);
        playerAt(0)->craft->flying = flying;
        return playerAt(0)->craft;
    }

    // Collects the set bits by asking for each one from 0 up. The result is in ascending order, so
    // the expected lists in the tests must be written in ascending order too.
    static std::vector<int> eventsSet() {
        std::vector<int> bits;
        for (int bit = 0; bit < kTutorialEventBits; ++bit)
            if (tutorialHasEvent(bit)) bits.push_back(bit);
        return bits;
    }

    // Starts at 0 in every test, since gtest builds a new fixture object for each one.
    int mounts_ = 0;
};

// ---------------------------------------------------------------------------
// Events

TEST_F(Tutorial, EventNamesMatchTheirBitsIgnoringCase) {
    // A name must match whole, whatever its case: "Move" is just the start of "Moved" and gives
    // -1. The "!" of a script's req line is not part of a name either, so "!Moved" is unknown to
    // this lookup.
    const struct {
        const char* name;
        int         bit;
    } cases[] = {
        {"Moved", 0},        {"moved", 0},          {"FIREDAIR", 2},    {"TFormToAir", 6},
        {"PickupMulti", 10}, {"OrderAttack", 14},   {"Jumped", -1},     {"", -1},
        {"!Moved", -1},      {"Move", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tutorialEventFromName(c.name), c.bit) << c.name;
    EXPECT_STREQ(tutorialEventName(4), "TForm");
    EXPECT_EQ(tutorialEventName(15), nullptr);
}

TEST_F(Tutorial, TheEventSetHoldsBitsZeroTo255AndIgnoresOthers) {
    // The bits next to both ends and one far outside are tried along with the two valid ends. If
    // numbers wrapped at 256, 1000 would set bit 232, and the exact comparison below would show
    // it.
    for (int bit : {-1, 256, 1000, 255, 0})
        tutorialAddEvent(bit);
    EXPECT_EQ(eventsSet(), (std::vector<int>{0, 255}));
    EXPECT_FALSE(tutorialHasEvent(256));
}

// ---------------------------------------------------------------------------
// Showing and clearing

TEST_F(Tutorial, AStepWithoutConditionsShowsAndNeverClears) {
    // A step with no req line has nothing that could end it. It stays current for good, and
    // "Later" never gets its turn although nothing else holds it back.
    ASSERT_TRUE(load("state Always {\n"
                     "    onShow {\n        sym set Shown Always\n    }\n"
                     "    onClear {\n        sym set Cleared Always\n    }\n"
                     "}\n"
                     "state Later {\n"
                     "    onShow {\n        sym set Shown Later\n    }\n"
                     "}\n"));
    tick();
    EXPECT_EQ(tutorialCurrentStep(), 0);
    EXPECT_EQ(sym("Shown"), "Always");

    // Overwrites what the show lines wrote. If they ran a second time, or if "Later" showed, the
    // symbol would change from "-".
    symSet("Shown", "-");
    // Every named event, a late match time and a hundred ticks together: none of them may clear a
    // step that names no condition.
    for (int bit = 0; bit < kTutorialNamedEvents; ++bit)
        tutorialAddEvent(bit);
    matchTime = 1000.0f;
    tick(100);
    EXPECT_EQ(tutorialCurrentStep(), 0);
    EXPECT_EQ(sym("Shown"), "-") << "shown once, and nothing after it";
    EXPECT_EQ(sym("Cleared"), "<missing>");
    EXPECT_FALSE(tutorialStep(0)->cleared);
}

TEST_F(Tutorial, ANotMovedStepClearsWhenThePlayerMoves) {
    // "req !Moved" lets the step show while the player has not moved, and clears it once the event
    // is set. A forbidden event is thus both the condition to show and the signal that the lesson
    // was learned.
    ASSERT_TRUE(load("state Hint {\n"
                     "    req !Moved\n"
                     "    onShow {\n        sym set Hint on\n    }\n"
                     "    onClear {\n        sym set Hint off\n    }\n"
                     "}\n"
                     "state After {\n"
                     "    onShow {\n        sym set After on\n    }\n"
                     "}\n"));
    tick();
    EXPECT_EQ(sym("Hint"), "on");
    EXPECT_EQ(tutorialCurrentStep(), 0);

    submit(kCmdAimStick);   // not a move
    tick();
    EXPECT_EQ(tutorialCurrentStep(), 0);

    submit(kCmdMoveStick);
    // The event is set during submission itself, before a tick runs. The step reacts to it in the
    // next tick.
    EXPECT_TRUE(tutorialHasEvent(kTutEventMoved));
    tick();
    EXPECT_EQ(sym("Hint"), "off");
    EXPECT_TRUE(tutorialStep(0)->cleared);
    // The tick that clears a step does not pick another, so for one tick there is no current step,
    // which reads as -1.
    EXPECT_EQ(tutorialCurrentStep(), -1);
    EXPECT_EQ(sym("After"), "<missing>") << "the next step shows a tick later";

    tick();
    EXPECT_EQ(tutorialCurrentStep(), 1);
    EXPECT_EQ(sym("After"), "on");
    // A marker again: five more ticks must not rerun the show or clear lines of the first step,
    // whose "!Moved" can no longer hold.
    symSet("Hint", "-");
    tick(5);
    EXPECT_EQ(sym("Hint"), "-") << "a cleared step never shows again";
}

TEST_F(Tutorial, StepsChainThroughRequiredAndExcludedSteps) {
    // reqState names steps that must have cleared, and "!" before a name means the step must not
    // have cleared. The script combines both kinds, so that one walk covers waiting for a step,
    // being shut out by one, and being passed over for an earlier one.
    ASSERT_TRUE(load("state A {\n    req !Moved\n    onShow {\n        sym set Seen A\n    }\n}\n"
                     "state B {\n    reqState A\n    req !Fired\n    onShow {\n        sym set Seen B\n    }\n}\n"
                     // Its conditions hold from the start, but earlier steps go first.
                     "state C {\n    reqState !B\n    onShow {\n        sym set Seen C\n    }\n}\n"
                     // "Nowhere" is no step: it adds no condition.
                     "state D {\n    reqState A Nowhere\n    onShow {\n        sym set Seen D\n    }\n}\n"));
    // Names are turned into step indices at load: A is 0 and B is 1. The unknown "Nowhere" leaves
    // no entry, so D needs step 0 and nothing else.
    EXPECT_EQ(tutorialStep(1)->requiredSteps, (std::vector<int>{0}));
    EXPECT_EQ(tutorialStep(2)->excludedSteps, (std::vector<int>{1}));
    EXPECT_EQ(tutorialStep(3)->requiredSteps, (std::vector<int>{0}));

    // Each row is one tick, and the rows build on each other. Moved clears A (current -1), the
    // next tick shows B, Fired clears B, and then C fails its "!B" while D, which needs A cleared,
    // shows as step 3.
    const struct {
        const char* action;
        int         event;        // added before the ticks; -1 none
        const char* seen;
        int         current;
    } walk[] = {
        {"start: A shows, C waits behind it", -1, "A", 0},
        {"move: A clears", kTutEventMoved, "A", -1},
        {"then B, which needed A cleared", -1, "B", 1},
        {"fire: B clears", kTutEventFired, "B", -1},
        {"C is excluded by B; D shows", -1, "D", 3},
    };
    for (const auto& w : walk) {
        // Rows without an event pass -1, which the event set ignores as out of range, so no test
        // for it is needed here.
        tutorialAddEvent(w.event);
        tick();
        EXPECT_EQ(sym("Seen"), w.seen) << w.action;
        EXPECT_EQ(tutorialCurrentStep(), w.current) << w.action;
    }
}

TEST_F(Tutorial, StepNamesResolveToTheFirstStepWithThatName) {
    ASSERT_TRUE(load("state {\n}\n"                       // no name
                     "state Twice {\n    req Moved\n}\n"
                     "state twice {\n}\n"                  // names fold case
                     "state User {\n    reqState TWICE !Twice\n}\n"));
    ASSERT_EQ(tutorialStepCount(), 4);
    // A step without a name is still a step and takes index 0; its name value is 0.
    EXPECT_EQ(tutorialStep(0)->name, 0u);
    // "Twice" is step 1 and "twice" step 2. As case is ignored and the first match wins, every
    // reference leads to step 1, and step 2 cannot be reached by name.
    EXPECT_EQ(tutorialFindStep("twice"), 1);
    EXPECT_EQ(tutorialStep(3)->requiredSteps, (std::vector<int>{1}));
    EXPECT_EQ(tutorialStep(3)->excludedSteps, (std::vector<int>{1}));
}

TEST_F(Tutorial, MatchTimeAndTheCraftsFormDecideWhenAStepMayShow) {
    enum Craft { none, flying, walking };
    // The time limit is inclusive: 4.9 is too early for "enableTime 5" and 5.0 is enough. A rule
    // about the craft's form applies only when there is a craft, so with none both the air-only
    // and the ground-only step show.
    const struct {
        const char* name;
        const char* rule;
        float       time;
        Craft       craft;
        bool        shows;
    } cases[] = {
        {"before its time", "enableTime 5", 4.9f, none, false},
        {"at its time", "enableTime 5", 5.0f, none, true},
        {"after its time", "enableTime 5", 60.0f, none, true},
        {"air only, flying", "enableAirOnly", 0.0f, flying, true},
        {"air only, walking", "enableAirOnly", 0.0f, walking, false},
        {"air only, no craft", "enableAirOnly", 0.0f, none, true},
        {"ground only, walking", "enableGndOnly", 0.0f, walking, true},
        {"ground only, flying", "enableGndOnly", 0.0f, flying, false},
        {"ground only, no craft", "enableGndOnly", 0.0f, none, true},
    };
    for (const auto& c : cases) {
        // Removes the craft of the row before; without this the "no craft" rows would be judged by
        // that craft's form.
        playersDestroyCrafts();
        ASSERT_TRUE(load(std::string("state S {\n    req !Moved\n    ") + c.rule + "\n}\n")) << c.name;
        matchTime = c.time;
        if (c.craft != none) giveCraft(c.craft == flying);
        tick();
        EXPECT_EQ(tutorialCurrentStep(), c.shows ? 0 : -1) << c.name;
    }

    // Once shown, only the step's conditions keep it: landing does not
    // clear an air-only step.
    ASSERT_TRUE(load("state S {\n    req !Moved\n    enableAirOnly\n}\n"));
    giveCraft(true);
    tick();
    playerAt(0)->craft->flying = false;
    tick();
    EXPECT_EQ(tutorialCurrentStep(), 0);
}

TEST_F(Tutorial, AResetForgetsStepsAndEvents) {
    ASSERT_TRUE(load("state S {\n    req !Fired\n}\n"));
    tick();
    // Adds an event after the step is showing, so that the reset has both a current step and a set
    // event to forget.
    tutorialAddEvent(kTutEventMoved);
    tutorialReset();
    EXPECT_FALSE(tutorialIsActive());
    EXPECT_EQ(tutorialCurrentStep(), -1);
    EXPECT_TRUE(eventsSet().empty());
    tick();   // nothing to do, nothing breaks
    EXPECT_EQ(tutorialCurrentStep(), -1);
}

// ---------------------------------------------------------------------------
// Command submission

TEST_F(Tutorial, TheLocalPlayersCommandsReportEvents) {
    // The carrying column decides whether a pickup also counts as a second one, which adds
    // PickupMulti. For orders the argument selects the event: 0 reports a capture, 4 an attack,
    // and 2 nothing. An empty list means that the command is sent but teaches nothing.
    const struct {
        const char*      name;
        uint32_t         type;
        uint32_t         arg;
        bool             flying;
        bool             carrying;
        std::vector<int> events;
    } cases[] = {
        {"move stick", kCmdMoveStick, 0, false, false, {kTutEventMoved}},
        {"aim stick", kCmdAimStick, 0, false, false, {}},
        {"fire flying", kCmdFireOn, 0, true, false, {kTutEventFired, kTutEventFiredAir}},
        {"fire walking", kCmdFireOn, 0, false, false, {kTutEventFired, kTutEventFiredGnd}},
        {"transform flying", kCmdTransform, 0, true, false, {kTutEventTForm, kTutEventTFormToGnd}},
        {"transform walking", kCmdTransform, 0, false, false, {kTutEventTForm, kTutEventTFormToAir}},
        {"pick up", kCmdPickUpUnit, 0, true, false, {kTutEventPickupGnd}},
        {"pick up a second", kCmdPickUpUnit, 0, true, true, {kTutEventPickupGnd, kTutEventPickupMulti}},
        {"take a built unit", kCmdTakeFinishedUnit, 0, true, false, {kTutEventPickupBuilt}},
        {"take a second", kCmdTakeFinishedUnit, 0, true, true, {kTutEventPickupBuilt, kTutEventPickupMulti}},
        {"drop at a point", kCmdDropAt, 0, true, true, {kTutEventDrop}},
        {"drop on a pad", kCmdDropOnPad, 0, true, true, {kTutEventDrop}},
        {"build", kCmdBuild, playerCommandBuildArg(2, 0, 0), false, false, {kTutEventBuild}},
        {"order capture", kCmdGiveOrder, 0, false, false, {kTutEventOrderCapture}},
        {"order attack", kCmdGiveOrder, 4, false, false, {kTutEventOrderAttack}},
        {"order hold", kCmdGiveOrder, 2, false, false, {}},
        {"ability point", kCmdSpendAbilityPoint, 1, false, false, {kTutEventLvlAbility}},
        {"taunt", kCmdTaunt, 0, false, false, {}},
    };
    // Mounted once for all rows. The script needs at least one step, because events are recorded
    // only while steps exist.
    mountScripts({{"Lesson.txt", "state S {\n    req Build\n}\n"}});
    for (const auto& c : cases) {
        ASSERT_TRUE(tutorialLoad("Lesson")) << c.name;   // a fresh event set
        CVarnTitan* craft = giveCraft(c.flying);
        craft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        submit(c.type, c.arg);
        EXPECT_EQ(eventsSet(), c.events) << c.name;
        // GameMode is not set to the tutorial here, so no action filter applies: a command that
        // reports an event must still go out exactly once, and so must one that reports none.
        EXPECT_EQ(netLocalMessagesPending(), 1) << c.name << ": sent as well";
        netMessagesResetForTest();
    }
}

TEST_F(Tutorial, OnlyTheLocalPlayerReportsAndOnlyWhileStepsExist) {
    // No script is loaded yet. The same move command that sets Moved in other tests leaves the
    // event set empty.
    submit(kCmdMoveStick);
    EXPECT_TRUE(eventsSet().empty()) << "no script loaded";

    ASSERT_TRUE(load("state S {\n    req !Moved\n}\n"));
    createPlayer()->SetExists(true);
    // The second player becomes a computer player, then submits the same command while a step
    // exists. The set stays empty because of who sent it and not because the tutorial is inactive.
    playerAt(1)->SetupAI({0.0f, 0.0f, 0.0f}, nullptr, nullptr, false);
    CPlayerCommand c;
    c.Init(kCmdMoveStick);
    playerAt(1)->SubmitCommand(c);
    EXPECT_TRUE(eventsSet().empty()) << "a computer player's command";
}

TEST_F(Tutorial, InTheTutorialModeTheActionMaskFiltersCommands) {
    // The bit that orders need in general. Capture and attack need their own bit on top of it,
    // while order 3 has no bit of its own and passes with this one alone.
    const uint32_t orders = kTutActionSetOrder;
    // Firing needs the Fire bit and also either the FireGuns bit or an active special. Transform
    // needs its bit only while walking; a flying craft may always land. Ability points use the bit
    // LvlAbility1 shifted by the argument, so argument 2 needs LvlAbility1 << 2, and argument 7,
    // which is out of range, passes even with an empty mask. Some rows pass with mask 0 because
    // the filter does not cover their type.
    const struct {
        const char* name;
        int         mode;
        uint32_t    type;
        uint32_t    arg;
        uint32_t    mask;
        bool        flying;
        bool        special;
        bool        sent;
        const char* symbol;   // set to "1" when sent; null: none
    } cases[] = {
        {"move refused", kGameModeTutorial, kCmdMoveStick, 0, 0, false, false, false, "TAMove"},
        {"move allowed", kGameModeTutorial, kCmdMoveStick, 0, kTutActionMove, false, false, true, "TAMove"},
        {"everything allowed", kGameModeTutorial, kCmdMoveStick, 0, 0xFFFFFFFFu, false, false, true, "TAMove"},
        {"aim", kGameModeTutorial, kCmdAimStick, 0, kTutActionAim, false, false, true, nullptr},
        {"aim refused", kGameModeTutorial, kCmdAimStick, 0, kTutActionMove, false, false, false, nullptr},
        {"transform refused walking", kGameModeTutorial, kCmdTransform, 0, 0, false, false, false, "TATransform"},
        {"transform passes flying", kGameModeTutorial, kCmdTransform, 0, 0, true, false, true, "TATransform"},
        {"transform allowed", kGameModeTutorial, kCmdTransform, 0, kTutActionTransform, false, false, true, "TATransform"},
        {"fire without guns", kGameModeTutorial, kCmdFireOn, 0, kTutActionFire, false, false, false, "TAFire"},
        {"fire with guns", kGameModeTutorial, kCmdFireOn, 0, kTutActionFire | kTutActionFireGuns, false, false, true, "TAFire"},
        {"fire with the special on", kGameModeTutorial, kCmdFireOn, 0, kTutActionFire, false, true, true, "TAFire"},
        {"guns alone", kGameModeTutorial, kCmdFireOn, 0, kTutActionFireGuns, false, false, false, "TAFire"},
        {"lock-on", kGameModeTutorial, kCmdAutoAttackOn, 0, kTutActionFire | kTutActionFireGuns, false, false, true, "TAFire"},
        {"build refused", kGameModeTutorial, kCmdBuild, 0, 0, false, false, false, "TABuild"},
        {"build allowed", kGameModeTutorial, kCmdBuild, 0, kTutActionBuild, false, false, true, "TABuild"},
        {"capture without orders", kGameModeTutorial, kCmdGiveOrder, 0, kTutActionOrderCap, false, false, false, "TAOrderCap"},
        {"orders without capture", kGameModeTutorial, kCmdGiveOrder, 0, orders, false, false, false, "TAOrderCap"},
        {"capture", kGameModeTutorial, kCmdGiveOrder, 0, orders | kTutActionOrderCap, false, false, true, "TAOrderCap"},
        {"attack", kGameModeTutorial, kCmdGiveOrder, 4, orders | kTutActionOrderAtk, false, false, true, "TAOrderAtk"},
        {"link refused", kGameModeTutorial, kCmdGiveOrder, 5, orders | kTutActionOrderAtk, false, false, false, nullptr},
        {"an order without a bit", kGameModeTutorial, kCmdGiveOrder, 3, orders, false, false, true, nullptr},
        {"ability 3", kGameModeTutorial, kCmdSpendAbilityPoint, 2, kTutActionLvlAbility1 << 2, false, false, true, "TALvlAbility"},
        {"ability 3 refused", kGameModeTutorial, kCmdSpendAbilityPoint, 2, kTutActionLvlAbility1, false, false, false, "TALvlAbility"},
        {"ability out of range", kGameModeTutorial, kCmdSpendAbilityPoint, 7, 0, false, false, true, "TALvlAbility"},
        {"drop refused", kGameModeTutorial, kCmdDropAt, 0, 0, false, false, false, "TADropUnit"},
        {"drop allowed", kGameModeTutorial, kCmdDropAt, 0, kTutActionDropUnit, false, false, true, "TADropUnit"},
        {"drop on a pad", kGameModeTutorial, kCmdDropOnPad, 0, 0, false, false, true, nullptr},
        {"pick up refused", kGameModeTutorial, kCmdPickUpUnit, 0, 0, false, false, false, "TAPickup"},
        {"pick up allowed", kGameModeTutorial, kCmdPickUpUnit, 0, kTutActionPickup, false, false, true, "TAPickup"},
        {"take a built unit", kGameModeTutorial, kCmdTakeFinishedUnit, 0, 0, false, false, true, "TAPickup"},
        {"recycle refused", kGameModeTutorial, kCmdRecycleOn, 0, 0, false, false, false, nullptr},
        {"recycle allowed", kGameModeTutorial, kCmdRecycleOff, 0, kTutActionRecycle, false, false, true, nullptr},
        {"cancel passes", kGameModeTutorial, kCmdCancelLastBuild, 0, 0, false, false, true, nullptr},
        {"cancel all passes", kGameModeTutorial, kCmdCancelAllBuilds, 0, 0, false, false, true, nullptr},
        {"location pin passes", kGameModeTutorial, kCmdLocationCallout, 0, 0, false, false, true, nullptr},
        {"above the filtered types", kGameModeTutorial, kCmdAutoAttackOff, 0, 0, false, false, true, nullptr},
        {"another mode", kGameModeFreeForAll, kCmdMoveStick, 0, 0, false, false, true, nullptr},
    };
    for (const auto& c : cases) {
        // A sent command sets its symbol to "1" and a refused one leaves it missing. Without a
        // fresh table a "1" from an earlier row, such as TAFire from "fire with the special on",
        // would still be there when "guns alone" expects none.
        symTableReset();
        netMessagesResetForTest();
        // No script is loaded in this test: the filter goes by the game mode and the player's
        // mask, not by whether a lesson has steps. In another mode an empty mask refuses nothing
        // and no symbol is set.
        GameMode = c.mode;
        CVarnTitan* craft = giveCraft(c.flying);
        craft->specialActive = c.special ? 1 : 0;
        playerAt(0)->tutorialActionMask = c.mask;
        submit(c.type, c.arg);
        EXPECT_EQ(netLocalMessagesPending(), c.sent ? 1 : 0) << c.name;
        if (c.symbol != nullptr) {
            EXPECT_EQ(sym(c.symbol), c.sent ? "1" : "<missing>") << c.name;
        }
    }
}

// A player made before the mode is the Tutorial keeps its full mask: a
// lesson that waits for a move is reached by moving.
TEST_F(Tutorial, ANewPlayerInTheTutorialModeMayDoEverything) {
    ASSERT_TRUE(load("state S {\n    req !Moved\n}\n"));
    GameMode = kGameModeTutorial;
    EXPECT_EQ(playerAt(0)->tutorialActionMask, kTutorialAllowAll);
    // The craft walks, because a flying craft's transform would pass with any mask and prove
    // nothing about the full one.
    giveCraft(false);
    for (const uint32_t type : {kCmdMoveStick, kCmdFireOn, kCmdBuild, kCmdTransform}) {
        netMessagesResetForTest();
        submit(type);
        EXPECT_EQ(netLocalMessagesPending(), 1) << "command type " << type;
    }
    EXPECT_TRUE(tutorialHasEvent(kTutEventMoved));
    EXPECT_TRUE(tutorialHasEvent(kTutEventFired));
}

// The "player" command's mask edits are what the filter obeys.
TEST_F(Tutorial, AnActionThePlayerCommandEnablesPassesAndADisabledOneIsRefused) {
    GameMode = kGameModeTutorial;
    giveCraft(false);
    // The mask carries over from row to row, so the order of the rows matters. After row 2 both
    // move and fire are enabled, yet row 3 still refuses firing for lack of fireGuns; row 4 adds
    // that bit and the same command passes. Row 5 then takes away move alone.
    const struct {
        const char* line;     // run first
        uint32_t    type;
        bool        sent;
    } steps[] = {
        {"player local disableFn all", kCmdMoveStick, false},
        {"player local enableFn move fire", kCmdMoveStick, true},
        {"player local enableFn move", kCmdFireOn, false},     // fire also needs the guns
        {"player local enableFn fireGuns", kCmdFireOn, true},
        {"player local disableFn move", kCmdMoveStick, false},
        {"player local enableFn build", kCmdBuild, true},
        {"player local disableFn all", kCmdBuild, false},
        {"player local enableFn all", kCmdRecycleOn, true},
    };
    for (const auto& s : steps) {
        netMessagesResetForTest();
        EXPECT_TRUE(consoleExecute(s.line));
        submit(s.type);
        EXPECT_EQ(netLocalMessagesPending(), s.sent ? 1 : 0) << s.line << ", then command " << s.type;
    }
}

TEST_F(Tutorial, ARefusedCommandIsNoEvent) {
    ASSERT_TRUE(load("state S {\n    req !Moved\n}\n"));
    GameMode = kGameModeTutorial;
    // The same command is submitted twice with only the mask changed. The event appears the second
    // time, so a command must pass the filter before it counts; otherwise a player could finish a
    // step with an action that was never sent.
    playerAt(0)->tutorialActionMask = 0;
    submit(kCmdMoveStick);
    EXPECT_FALSE(tutorialHasEvent(kTutEventMoved));
    playerAt(0)->tutorialActionMask = kTutActionMove;
    submit(kCmdMoveStick);
    EXPECT_TRUE(tutorialHasEvent(kTutEventMoved));
}

// ---------------------------------------------------------------------------
// Reading scripts

TEST_F(Tutorial, OnloadLinesAreQueuedAndOnloadrunLinesRunAtOnce) {
    // Both blocks are read in the same load, but at different times: the onloadrun line has
    // already run when tutorialLoad() returns, while the onload line waits in the console queue
    // with no delay and local origin. A script without steps still loads successfully.
    ASSERT_TRUE(load("onload {\n    sym set Queued 1\n}\n"
                     "onloadrun {\n    sym set Ran 1\n}\n"));
    EXPECT_FALSE(tutorialIsActive()) << "no steps";
    EXPECT_EQ(sym("Ran"), "1");
    EXPECT_EQ(sym("Queued"), "<missing>");
    EXPECT_EQ(script_test::pendingLines(),
              (std::vector<script_test::Pending>{{"sym set Queued 1", 0.0f, ConsoleOrigin::local}}));
    consoleRunPending(0.0f);
    EXPECT_EQ(sym("Queued"), "1");
    EXPECT_EQ(consoleReportCount(), 0);
}

TEST_F(Tutorial, TheGrammarReadsEveryPartOfAStep) {
    ASSERT_TRUE(load("// a comment\n"
                     "state Full {\n"
                     "    onShow {\n        sym set A 1\n        menucmd ShowHint   Fly\n    }\n"
                     "    onClear {\n        sym set A 0\n    }\n"
                     "    enableTime 2.5\n"
                     "    enableAirOnly\n"
                     "    enableGndOnly\n"
                     "    req Moved !fired TForm Moved\n"
                     "}\n"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    ASSERT_EQ(tutorialStepCount(), 1);
    const CTutorialStep& s = *tutorialStep(0);
    // Lines in a block are kept as text: the indentation goes, but the three spaces inside the
    // menucmd line stay.
    EXPECT_EQ(s.showLines, (std::vector<std::string>{"sym set A 1", "menucmd ShowHint   Fly"}));
    EXPECT_EQ(s.clearLines, (std::vector<std::string>{"sym set A 0"}));
    EXPECT_EQ(s.enableTime, 2.5f);
    // The two form rules are separate flags, and the reader accepts both on one step without a
    // report.
    EXPECT_TRUE(s.airOnly);
    EXPECT_TRUE(s.groundOnly);
    // The single req line is split into two lists. "!fired" goes to the forbidden events, with
    // case ignored, and the second "Moved" is dropped as a duplicate, which leaves Moved and TForm
    // in the order they were written.
    EXPECT_EQ(s.requiredEvents, (std::vector<int>{kTutEventMoved, kTutEventTForm}));
    EXPECT_EQ(s.forbiddenEvents, (std::vector<int>{kTutEventFired}));
}

TEST_F(Tutorial, ABrokenLineIsReportedWithItsFileAndLineAndSkipped) {
    const std::string file = std::string(" in file ") + kScriptPath + "Lesson.txt line ";
    // Each script has one broken part and enough good text around it to show that reading went on.
    // An unknown block is skipped with everything inside it, so the "state B" within "extra" is no
    // step. A missing brace is reported at the last line of the text, and what was read up to
    // there is kept.
    const struct {
        const char* name;
        const char* script;
        const char* report;      // found in the last report
        int         line;        // the line it names
        int         steps;
        const char* check;       // what the step read around it: "events" or "show"
    } cases[] = {
        {"unknown top-level line", "bogus line here\nstate A {\n    req !Moved\n}\n", "[bogus]", 1, 1, "events"},
        {"unknown step line", "state A {\n    jump high\n    req !Moved\n}\n", "[jump]", 2, 1, "events"},
        {"unknown block skipped whole", "extra {\n  state B {\n  }\n}\nstate A {\n    req !Moved\n}\n", "[extra]", 1, 1,
         "events"},
        {"enableTime without seconds", "state A {\n    enableTime soon\n    req !Moved\n}\n", "enableTime", 2, 1, "events"},
        {"enableTime twice", "state A {\n    enableTime 1 2\n    req !Moved\n}\n", "enableTime", 2, 1, "events"},
        {"unknown event", "state A {\n    req Jumped !Moved\n}\n", "[Jumped]", 2, 1, "events"},
        {"req without names", "state A {\n    req\n    req !Moved\n}\n", "req names no event", 2, 1, "events"},
        {"onShow without a block", "state A {\n    onShow\n    req !Moved\n}\n", "[onShow]", 2, 1, "events"},
        {"state without a block", "state A\nstate B {\n    req !Moved\n}\n", "[state]", 1, 1, "events"},
        {"a block among show lines",
         "state A {\n    onShow {\n        sym set X 1\n        if {\n        }\n        sym set Y 1\n    }\n}\n",
         "block inside", 4, 1, "show"},
        {"missing close brace", "state A {\n    req !Moved\n", "missing '}'", 2, 1, "events"},
        {"missing close brace in show lines", "state A {\n    onShow {\n        sym set X 1\n        sym set Y 1\n",
         "missing '}'", 4, 1, "show"},
    };
    for (const auto& c : cases) {
        // A broken line does not fail the load; the result is true and the report is the only
        // sign.
        EXPECT_TRUE(load(c.script)) << c.name;
        EXPECT_GE(consoleReportCount(), 1) << c.name;
        EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << c.name << ": " << lastConsoleReport();
        EXPECT_NE(lastConsoleReport().find(file + std::to_string(c.line)), std::string::npos)
            << c.name << ": " << lastConsoleReport();
        ASSERT_EQ(tutorialStepCount(), c.steps) << c.name;
        const CTutorialStep& s = *tutorialStep(0);
        if (std::string(c.check) == "events")
            EXPECT_EQ(s.forbiddenEvents, (std::vector<int>{kTutEventMoved})) << c.name;
        else
            EXPECT_EQ(s.showLines, (std::vector<std::string>{"sym set X 1", "sym set Y 1"})) << c.name;
        // Holds for the two enableTime rows above all: a line with a bad or extra argument leaves
        // the time at its default of 0 and does not apply part of it.
        EXPECT_EQ(s.enableTime, 0.0f) << c.name;
    }
}

TEST_F(Tutorial, AHostileScriptIsCutAtItsLimits) {
    // Every list in the script is made longer than its limit: onload lines, show lines, the
    // references of one step, and the steps themselves. The step "Big" comes first and refers to
    // itself a hundred times; repeated references each take a place, unlike repeated events.
    std::string script = "onload {\n";
    for (int i = 0; i < kTutorialMaxOnloadLines + 20; ++i)
        script += "    sym set L" + std::to_string(i) + " 1\n";
    script += "}\nstate Big {\n    onShow {\n";
    for (int i = 0; i < kTutorialMaxLines + 10; ++i)
        script += "        sym set S" + std::to_string(i) + " 1\n";
    script += "    }\n    reqState";
    for (int i = 0; i < 100; ++i)
        script += " Big";
    script += "\n}\n";
    for (int i = 0; i < kTutorialMaxSteps + 50; ++i)
        script += "state S" + std::to_string(i) + " {\n}\n";

    // Running over a limit cuts the list and reports it, but the load still succeeds with what
    // fits.
    ASSERT_TRUE(load(script));
    EXPECT_EQ(static_cast<int>(script_test::pendingLines().size()), kTutorialMaxOnloadLines);
    ASSERT_EQ(tutorialStepCount(), kTutorialMaxSteps);
    EXPECT_EQ(static_cast<int>(tutorialStep(0)->showLines.size()), kTutorialMaxLines);
    EXPECT_EQ(static_cast<int>(tutorialStep(0)->requiredSteps.size()), kTutorialMaxConditions);
    // "Big" is step 0, so "S0" is step 1 and "S254" is step 255, the last that fits in 256. "S255"
    // would be step 256 and is not there.
    EXPECT_EQ(tutorialFindStep("S254"), kTutorialMaxSteps - 1);
    EXPECT_EQ(tutorialFindStep("S255"), -1);
    EXPECT_NE(lastConsoleReport().find("more than 256 steps"), std::string::npos) << lastConsoleReport();
}

TEST_F(Tutorial, ScriptNamesGetTxtUnlessTheyHaveADot) {
    // The number of steps tells which file was read, as each mounted script has a different count.
    // If ".txt" were also added to "Lesson.tut", the decoy "Lesson.tut.txt" would give 4 steps and
    // not 2.
    const struct {
        const char* name;
        bool        loads;
        int         steps;
    } cases[] = {
        {"Lesson", true, 1},             // Lesson.txt
        {"Lesson.tut", true, 2},         // as named
        {"Course/Part", true, 3},        // a subfolder
        {"", true, 0},                   // no script
        {"Nope", false, 0},              // missing
        {"../Lesson", false, 0},         // refused names
        {"/data/gameScripts/Tutorial/Lesson", false, 0},
        {"Les\x01son", false, 0},
    };
    mountScripts({{"Lesson.txt", "state A {\n}\n"},
                  {"Lesson.tut", "state A {\n}\nstate B {\n}\n"},
                  {"Lesson.tut.txt", "state A {\n}\nstate B {\n}\nstate C {\n}\nstate D {\n}\n"},
                  {"Course/Part.txt", "state A {\n}\nstate B {\n}\nstate C {\n}\n"}});
    for (const auto& c : cases) {
        clearConsoleReports();
        // The rows run in one session without a reset. The empty name comes after a script with 3
        // steps and must leave none, so loading drops the old steps even when there is nothing new
        // to read. A name that fails gives exactly one report.
        EXPECT_EQ(tutorialLoad(c.name), c.loads) << c.name;
        EXPECT_EQ(tutorialStepCount(), c.steps) << c.name;
        EXPECT_EQ(consoleReportCount(), c.loads ? 0 : 1) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The game's own lesson

class ShippedTutorial : public Tutorial {
protected:
    // The packs the build makes from the data tree.
    void mountShipped() {
        // A failed ASSERT leaves only this helper and not the test that called it, which is why
        // the callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        for (const char* pack : {"varnBase.tpk", "varn.tpk"}) {
            const fs::path path = fs::path(QUORVEL_BINARY_DIR) / pack;
            ASSERT_TRUE(fs::exists(path)) << pack << " is missing: build the pack_varnBase target first";
            ASSERT_TRUE(mountPack(path.c_str())) << lastFileError();
        }
    }
};

TEST_F(ShippedTutorial, FirstFlightLoadsAndLeadsThroughEveryLesson) {
    ASSERT_NO_FATAL_FAILURE(mountShipped());
    clearConsoleReports();
    ASSERT_TRUE(tutorialLoad("FirstFlight"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    ASSERT_EQ(tutorialStepCount(), 7);

    GameMode = kGameModeTutorial;
    // All bits are set so that no command is held back by the filter; this test is about the order
    // of the steps, and the next one about permissions.
    playerAt(0)->tutorialActionMask = 0xFFFFFFFFu;
    giveCraft(true);
    consoleRunPending(0.0f);   // the onload lines
    EXPECT_EQ(sym("TRComplete"), "0");

    // The TutStep symbol is written by the show lines and keeps its value when a step clears.
    // After the drop it therefore still reads "Drop" while the current step is -1, until match
    // time 10 lets "Build" show as step 5.
    const struct {
        const char* step;          // the step on screen after the action
        uint32_t    command;       // submitted first; 0: none
        float       time;
        int         current;
    } walk[] = {
        {"Move", 0, 0.0f, 0},
        {"Transform", kCmdMoveStick, 1.0f, 1},
        {"Fire", kCmdTransform, 2.0f, 2},
        {"Pickup", kCmdFireOn, 3.0f, 3},
        {"Drop", kCmdPickUpUnit, 4.0f, 4},
        {"Drop", kCmdDropAt, 5.0f, -1},     // building waits for its time
        {"Build", 0, 10.0f, 5},
        {"Done", kCmdBuild, 11.0f, 6},
    };
    for (const auto& w : walk) {
        matchTime = w.time;
        if (w.command != 0) submit(w.command);
        tick(2);   // one tick clears the step, the next shows the next one
        EXPECT_EQ(sym("TutStep"), w.step) << w.step;
        EXPECT_EQ(tutorialCurrentStep(), w.current) << w.step;
    }
    EXPECT_EQ(sym("TRComplete"), "1");
    EXPECT_EQ(consoleReportCount(), 0) << "every line it ran is a known command: " << lastConsoleReport();
}

// What a Tutorial-mode player gets: nothing allowed until the lesson's
// steps allow it, one step at a time.
TEST_F(ShippedTutorial, FirstFlightAllowsEachActionWhenItsStepShows) {
    ASSERT_NO_FATAL_FAILURE(mountShipped());
    ASSERT_TRUE(tutorialLoad("FirstFlight"));
    GameMode = kGameModeTutorial;
    // Nothing is allowed at the start, so each action that passes below was enabled by a line of
    // the lesson itself.
    playerAt(0)->tutorialActionMask = 0;
    CVarnTitan* craft = giveCraft(false);
    consoleRunPending(0.0f);   // the onload lines
    // Drops the reports made so far, so that the count at the end covers the lines the steps run.
    clearConsoleReports();

    // Played by scripted commands: a command submitted, or a "player" line.
    const struct {
        const char* name;
        uint32_t    command;       // submitted; 0: none
        const char* line;          // run; null: none
        bool        flying;        // the craft's form before the action
        bool        sent;
        const char* step;          // on screen after two ticks
    } walk[] = {
        {"fire before its step", kCmdFireOn, nullptr, false, false, "Move"},
        {"move", kCmdMoveStick, nullptr, false, true, "Transform"},
        {"fire before its step", kCmdFireOn, nullptr, false, false, "Transform"},
        {"pick up before its step", kCmdPickUpUnit, nullptr, true, false, "Transform"},
        {"transform", 0, "player local do transform", false, true, "Fire"},
        {"fire", kCmdFireOn, nullptr, true, true, "Pickup"},
        {"drop before its step", kCmdDropAt, nullptr, true, false, "Pickup"},
        {"pick up", kCmdPickUpUnit, nullptr, true, true, "Drop"},
        {"build before its step", kCmdBuild, nullptr, true, false, "Drop"},
        {"drop", kCmdDropAt, nullptr, true, true, "Drop"},   // building waits for its time
    };
    for (const auto& w : walk) {
        SCOPED_TRACE(w.name);
        // The tests' tick runs the tutorial and the console but not the craft, so the form each
        // row needs is set by hand.
        craft->flying = w.flying;
        netMessagesResetForTest();
        if (w.command != 0) {
            submit(w.command);
        }
        if (w.line != nullptr) {
            EXPECT_TRUE(consoleExecute(w.line));
        }
        EXPECT_EQ(netLocalMessagesPending(), w.sent ? 1 : 0);
        tick(2);
        EXPECT_EQ(sym("TutStep"), w.step);
    }
    // Permissions add up: the bits of steps already cleared stay set. The build bit is not among
    // them yet, because its step is still waiting for its time.
    EXPECT_EQ(playerAt(0)->tutorialActionMask, kTutActionMove | kTutActionAim | kTutActionTransform |
                                                   kTutActionFire | kTutActionFireGuns | kTutActionPickup |
                                                   kTutActionDropUnit);

    // Reaches the time the "Build" step waits for, after which the same command that was refused
    // earlier is sent.
    matchTime = 10.0f;
    tick(2);
    EXPECT_EQ(sym("TutStep"), "Build");
    netMessagesResetForTest();
    submit(kCmdBuild);
    EXPECT_EQ(netLocalMessagesPending(), 1);
    tick(2);
    EXPECT_EQ(sym("TutStep"), "Done");
    EXPECT_EQ(sym("TRComplete"), "1");
    EXPECT_EQ(playerAt(0)->tutorialActionMask, kTutorialAllowAll) << "the lesson over, everything is allowed";
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

TEST_F(ShippedTutorial, AMapLoadNamingItReadsIt) {
    // The map's pack and the shipped packs are mounted together: the small map comes from the
    // first and the lesson from the others.
    mountLevels({{"Lesson.lvl", "quorvel {\n    P_START 0 0 0 2\n}\n"}});
    ASSERT_NO_FATAL_FAILURE(mountShipped());
    // The script name travels as an option after the map name. The load must read the lesson
    // itself, as the test never calls tutorialLoad(); the 7 steps match those of a direct load.
    loadMap("Lesson.lvl /tutScript FirstFlight");
    EXPECT_EQ(tutorialLog().lastScript, "FirstFlight");
    EXPECT_TRUE(tutorialIsActive());
    EXPECT_EQ(tutorialStepCount(), 7);
    EXPECT_EQ(tutorialFindStep("Move"), 0);
}

}  // namespace
