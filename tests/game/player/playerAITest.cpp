// A player slot as a computer player: its set-up from a settings file, its
// per-tick step (the controller's commands turned into sticks, actions and
// order-level effects), and its share of the sync checksum.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/fortress.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/game/player/craftPhysicsFixture.h"
#include "tests/support/testPacks.h"

namespace {

class PlayerAI : public match_test::MatchTest {
protected:
    void TearDown() override {
        // The observer's context is a local of a test, so it is taken out before the rest of the
        // teardown runs.
        setAICommandObserver(nullptr, nullptr);
        MatchTest::TearDown();
    }

    // Settings files with a recognisable recheck period each.
    void mountSettings() {
        // The periods 2, 3 and 4 tell which file was read; a period of 1 then stands for the
        // built-in defaults.
        test_packs::mountMembers({
            {"data/gameScripts/AI/aiSettingsCommon.txt",
             "BehaviorRecheckPeriod = 2\nAIPilot = Ace\nAIQuorvel = Alpha, Beta, Gamma, Delta\n"},
            {"data/gameScripts/AI/aiSettingsHumanSwitch.txt", "BehaviorRecheckPeriod = 3\nAIPilot = Relief\n"},
            {"data/gameScripts/AI/aiHard.txt", "BehaviorRecheckPeriod = 4\n"},
        });
    }
};

TEST_F(PlayerAI, SetupLoadsTheSettingsFileOfTheSlot) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    struct Case {
        const char* name;
        const char* settings;
        bool        handedOver;
        const char* file;
        float       period;
    };
    // A file named with the slot comes first, then the hand-over file, then the common one; an
    // empty name counts as none. A missing file still leaves its path in place and gives a set of
    // defaults, so the controller has tunables in that case too.
    const Case cases[] = {
        {"from the start",         nullptr,      false, "AI/aiSettingsCommon.txt",      2.0f},
        {"handed over",            "",           true,  "AI/aiSettingsHumanSwitch.txt", 3.0f},
        {"named with the slot",    "aiHard.txt", false, "AI/aiHard.txt",                4.0f},
        {"named wins over handed", "aiHard.txt", true,  "AI/aiHard.txt",                4.0f},
        {"missing file: defaults", "nope.txt",   false, "AI/nope.txt",                  1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new slot, since a second SetupAI on the same player would keep the
        // tunables of the first.
        destroyAllPlayers();
        CPlayer* player = createPlayer();
        player->SetupAI({1.0f, 2.0f, 3.0f}, c.settings, nullptr, c.handedOver);
        EXPECT_TRUE(player->computerPlayer);
        EXPECT_EQ(player->aiSettingsFile, c.file);
        ASSERT_NE(player->aiSettings, nullptr);
        EXPECT_EQ(player->aiSettings->fileName, c.file);
        ASSERT_NE(player->aiController, nullptr);
        EXPECT_EQ(player->aiController->player, player);
        // Pointers are compared: the controller works on the player's own settings object, not on
        // a copy.
        EXPECT_EQ(player->aiController->info, player->aiSettings);
        EXPECT_FLOAT_EQ(player->aiController->GetPeriod(), c.period);
        EXPECT_EQ(player->aiStartPosition.z, 3.0f);
    }
}

// A seat set up again (the game object making a computer seat of a slot
// the map already gave one) keeps the tunables it has and its controller.
TEST_F(PlayerAI, ASecondSetupKeepsTheTunablesAndTheController) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    CPlayer* player = createPlayer();
    player->SetupAI({}, "aiHard.txt", nullptr, false);
    CVarnAIInfo* info = player->aiSettings;
    CAIController* controller = player->aiController;
    // Without a name this call would pick the common file, with a period of 2, if the seat had no
    // tunables yet. The period stays at 4, and the start position is what changes.
    player->SetupAI({4.0f, 5.0f, 6.0f}, nullptr, nullptr, false);
    EXPECT_EQ(player->aiSettings, info);
    EXPECT_EQ(player->aiController, controller);
    EXPECT_FLOAT_EQ(controller->GetPeriod(), 4.0f);
    EXPECT_EQ(player->aiSettings->fileName, "AI/aiHard.txt");
    EXPECT_EQ(player->aiStartPosition.y, 5.0f);
}

TEST_F(PlayerAI, PilotAndCraftComeFromTheSettingsForASlotThatStartsAsAComputer) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    CPlayer* player = createPlayer();   // slot 0
    // A craft given by the caller beats the settings' list, while the pilot still comes from the
    // file and is put into the slot's symbols.
    player->SetupAI({}, nullptr, "Given", false);
    EXPECT_EQ(player->aiCraftName, "Given");
    EXPECT_STREQ(symGetPtr("PilotCustom0"), "Ace");
    EXPECT_STREQ(symGetPtr("P_Name0"), "Ace");

    // Handed over from a human: the human's pilot and craft stay.
    symSet("P_Name1", "Human");
    CPlayer* relief = createPlayer();   // slot 1
    // The hand-over file names the pilot Relief, so an unchanged "P_Name1" shows that the name was
    // left alone and not that there was none to set.
    relief->SetupAI({}, nullptr, nullptr, true);
    EXPECT_STREQ(symGetPtr("P_Name1"), "Human");
    EXPECT_EQ(relief->aiCraftName, "");

    // Offline the pick is a local random number: some entry of the list.
    CPlayer* picker = createPlayer();   // slot 2
    picker->SetupAI({}, nullptr, nullptr, false);
    const std::vector<std::string> crafts = {"Alpha", "Beta", "Gamma", "Delta"};
    EXPECT_NE(std::find(crafts.begin(), crafts.end(), picker->aiCraftName), crafts.end()) << picker->aiCraftName;
}

TEST_F(PlayerAI, InANetworkGameEveryClientPicksTheSameCraft) {
    ASSERT_NO_FATAL_FAILURE(mountSettings());
    // Slot 0 "Abc" adds 'A' + 0 x 'b' + 'c' = 164; slot 1 "Zq" adds 'Z' +
    // 1 x 'q' + 0 = 203 (a short name counts 0 past its end); the own slot 2
    // adds 2. Slots in "ai_mask" and slots that do not exist add nothing.
    struct Case {
        const char* name;
        const char* aiMask;
        const char* craft;
    };
    // Bit n of "ai_mask" stands for slot n: 4 marks the own slot 2 alone, 6 adds slot 1, and 7
    // adds slot 0. The sum modulo the four crafts is the index into the list, so 369 gives 1,
    // Beta, while 166 and 2 both give 2, Gamma.
    const Case cases[] = {
        {"both humans count: 369 mod 4", "4", "Beta"},
        {"slot 1 masked: 166 mod 4",     "6", "Gamma"},
        {"everyone masked: 2 mod 4",     "7", "Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyAllPlayers();
        setSessionFlags(kSessionNetGame);
        symSet("ai_mask", c.aiMask);
        symSet("P_Name0", "Abc");
        symSet("P_Name1", "Zq");
        // Slots are numbered in the order of creation. SetupAI makes its pick from the names and
        // the exists marks of the other slots, so all of them have to be ready before it is
        // called.
        createPlayer()->SetExists(true);
        createPlayer()->SetExists(true);
        createPlayer()->SetExists(false);
        CPlayer* player = createPlayer();   // slot 3: does not exist, adds nothing
        player->SetExists(false);
        playerAt(2)->SetupAI({}, nullptr, nullptr, false);
        EXPECT_EQ(playerAt(2)->aiCraftName, c.craft);
    }
}

// Records what a computer player's step takes out of its queue.
struct SSeen {
    std::vector<int>      slots;
    std::vector<uint32_t> types;
};
void recordCommand(int slot, const CPlayerCommand& command, void* context) {
    // The context has to be the SSeen given to setAICommandObserver(). The type is copied out, so
    // nothing here holds on to the command.
    auto* seen = static_cast<SSeen*>(context);
    seen->slots.push_back(slot);
    seen->types.push_back(command.type);
}

TEST_F(PlayerAI, TheComputerStepRunsTheControllerThenEmptiesTheQueue) {
    CPlayer* human = createPlayer();
    human->SetExists(true);
    CPlayer* computer = createPlayer();
    computer->SetExists(true);
    computer->SetupAI({}, nullptr, nullptr, false);
    // The controller stays quiet while no fortress stands, so the team gets one. The bonus of 7
    // credits on a count of 0 then proves that the controller ran.
    CFortress fortress(computer->team);
    computer->aiSettings->varnBonusCredits = 7.0f;
    computer->credits = 0;

    SSeen seen;
    setAICommandObserver(recordCommand, &seen);
    CPlayerCommand command;
    command.Init(kCmdAiFire);
    computer->SubmitCommand(command);
    command.Init(kCmdAiTransform);
    computer->SubmitCommand(command);
    human->commandQueue.Append(command);   // a human's queue is not the step's business

    updateAllPlayers(1.5f);
    EXPECT_EQ(computer->credits, 7);           // the controller ran
    EXPECT_TRUE(computer->commandQueue.Empty());
    // At least two, as the controller may add commands of its own; the two queued beforehand come
    // out first and in order.
    ASSERT_GE(seen.types.size(), 2u);
    EXPECT_EQ(seen.types[0], static_cast<uint32_t>(kCmdAiFire));
    EXPECT_EQ(seen.types[1], static_cast<uint32_t>(kCmdAiTransform));
    for (const int slot : seen.slots)
        EXPECT_EQ(slot, 1);
    EXPECT_EQ(human->commandQueue.Count(), 1);
    EXPECT_FLOAT_EQ(computer->inactiveTime, 1.5f);

    // A computer player that does not exist is not stepped.
    computer->SetExists(false);
    updateAllPlayers(1.5f);
    EXPECT_EQ(computer->credits, 7);
}

TEST_F(PlayerAI, TheAbilityStateIsPartOfThePlayersChecksum) {
    CPlayer* player = createPlayer();
    player->SetExists(true);
    player->abilities.Clear();
    // Starts from the same state and parity each time, so that two results can differ by nothing
    // but what the player feeds in.
    auto checksum = [&] {
        uint32_t state = 0x12345678u;
        bool parity = false;
        player->AddToSyncHash(state, parity);
        return state;
    };
    const uint32_t plain = checksum();
    struct Case {
        const char* name;
        void (*change)(AbilityState&);
        bool counts;
    };
    // The points spent stay out of the checksum, so a difference in them alone would not show up
    // there. The other three kinds of value must each change it on their own.
    const Case cases[] = {
        {"points available", [](AbilityState& a) { a.pointsAvailable = 1; }, true},
        {"a level",          [](AbilityState& a) { a.level[4] = 2; }, true},
        {"a maximum",        [](AbilityState& a) { a.maxLevel[0] = 3; }, true},
        {"points spent",     [](AbilityState& a) { a.pointsSpent = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->abilities.Clear();
        c.change(player->abilities);
        EXPECT_EQ(checksum() != plain, c.counts);
    }
}

TEST(AbilityState, FeedsPointsThenEachAbilitysLevelAndMaximumInTurn) {
    AbilityState a;
    a.pointsAvailable = 7;
    a.pointsSpent = 99;   // not fed
    // Each level differs from its maximum and from its neighbours, so that a swapped order or a
    // skipped ability gives another sequence.
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        a.level[i] = 10 + i;
        a.maxLevel[i] = 20 + i;
    }
    // Both runs start from the same pair, and the parity is compared too because it carries over
    // into the next value appended after this one.
    uint32_t expected = 0xCAFEF00Du;
    bool expectedParity = true;
    nameHashAppendU32(7u, expected, expectedParity);
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        nameHashAppendU32(static_cast<uint32_t>(10 + i), expected, expectedParity);
        nameHashAppendU32(static_cast<uint32_t>(20 + i), expected, expectedParity);
    }
    uint32_t state = 0xCAFEF00Du;
    bool parity = true;
    a.AddToChecksum(state, parity);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(parity, expectedParity);

    a.flags[0] = a.flags[1] = true;
    a.Clear();
    EXPECT_EQ(a.pointsAvailable, 0);
    EXPECT_EQ(a.pointsSpent, 0);
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        EXPECT_EQ(a.level[i], 0);
        EXPECT_EQ(a.maxLevel[i], 0);
    }
}

// --- The seat's tick --------------------------------------------------------

// A computer seat with a craft at the origin and the shipped key bindings,
// so that every injected action has its own bit. No fortress stands, so
// the controller itself stays quiet: the tests queue its commands.
class ComputerSeat : public craft_physics::CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // An ASSERT in the base set-up ends that function alone, so its failure has to be looked
        // at here before the player and the craft are used.
        if (HasFatalFailure())
            return;
        inputActionsResetForTest();
        ASSERT_NO_FATAL_FAILURE(
            test_packs::mountMembers({{kBindingsFile, test_packs::sourceText(kBindingsFile)}}, "bindings"));
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        // Comes after the bindings are loaded, since the actions get their bits from them.
        initPlayerInputActions();
        player->SetupAI({}, nullptr, nullptr, false);
        ASSERT_NE(player->aiController, nullptr);
        place(craft, {0.0f, 0.0f, 0.0f});
        craft->flying = 1;
        player->input.Clear();
    }
    void TearDown() override {
        setAICommandObserver(nullptr, nullptr);
        setNetLocalPlayerIndex(0);
        inputActionsResetForTest();
        // After the reset the actions are set up again, so that no bits from this test's bindings
        // stay behind.
        initPlayerInputActions();
        CraftPhysicsTest::TearDown();
    }

    void queue(uint32_t type, const Vec3& at = {0.0f, 0.0f, 0.0f}, float value = 0.0f, uint32_t arg = 0) {
        CPlayerCommand command;
        command.InitAtValue(type, at, value);
        command.arg = arg;
        command.execTick = stepCounter + 100;   // a computer seat does not wait for the frame
        player->SubmitCommand(command);
    }
    // Calls the seat's step directly, so that no other player is stepped along with it.
    void step() { player->UpdateAI(1.0f / 60.0f); }
    CCraftControl& ctl() { return player->control[0]; }

    static uint64_t actions(std::initializer_list<EPlayerAction> list) {
        uint64_t bits = 0;
        for (EPlayerAction a : list)
            bits |= playerActionMask(a);
        return bits;
    }
};

TEST_F(ComputerSeat, MovesAndAimsPointTheSticksAndRestThemWithinTheValue) {
    struct Case {
        const char* name;
        uint32_t    type;
        Vec3        at;
        float       value;
        SStick      move;
        SStick      aim;
    };
    // Moves measure the distance in the plane and push the stick fully: a height of 50 is ignored,
    // and a distance of exactly 2 already counts as arrived. Aims measure in space and push to
    // 0.6, cut down to a whole number: {3, 0, 4} is 5 away, so 3 / 5 * 0.6 * 32767 gives 11796.
    // {1, 0, 5} is about 5.1 away and still aims, though in the plane it lies within 2.
    const Case cases[] = {
        {"move east",                        kCmdAiMoveToward, {10.0f, 0.0f, 0.0f}, 2.0f, {32767, 0}, {}},
        {"move: the height does not count",  kCmdAiMoveToward, {0.0f, -3.0f, 40.0f}, 2.0f, {0, -32767}, {}},
        {"move within the value",            kCmdAiMoveToward, {1.0f, 1.0f, 50.0f}, 2.0f, {}, {}},
        {"move just at the value",           kCmdAiMoveToward, {2.0f, 0.0f, 0.0f}, 2.0f, {}, {}},
        {"aim east at 0.6 of full",          kCmdAiAimToward, {10.0f, 0.0f, 0.0f}, 0.0f, {}, {19660, 0}},
        {"aim: the height shortens it",      kCmdAiAimToward, {3.0f, 0.0f, 4.0f}, 0.0f, {}, {11796, 0}},
        {"aim within the value",             kCmdAiAimToward, {1.0f, 1.0f, 1.0f}, 2.0f, {}, {}},
        {"aim past the value by its height", kCmdAiAimToward, {1.0f, 0.0f, 5.0f}, 2.0f, {}, {3855, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->input.Clear();
        queue(c.type, c.at, c.value);
        step();
        EXPECT_EQ(player->input.moveStick.x, c.move.x);
        EXPECT_EQ(player->input.moveStick.y, c.move.y);
        EXPECT_EQ(player->input.aimStick.x, c.aim.x);
        EXPECT_EQ(player->input.aimStick.y, c.aim.y);
        EXPECT_TRUE(player->commandQueue.Empty());
    }

    // Of two moves in one tick the later one counts, an arrival too.
    player->input.Clear();
    // The first command alone would set the stick to 32767, so the 0 comes from the second, whose
    // point lies within its value of 2.
    queue(kCmdAiMoveToward, {10.0f, 0.0f, 0.0f}, 2.0f);
    queue(kCmdAiMoveToward, {0.5f, 0.0f, 0.0f}, 2.0f);
    step();
    EXPECT_EQ(player->input.moveStick.x, 0);
}

TEST_F(ComputerSeat, TheAimStickIsInTheViewOfTheLevelCamera) {
    ASSERT_NO_FATAL_FAILURE(readLevelCamera("LEVELCAMERA_ZROT 90\n"));
    queue(kCmdAiAimToward, {10.0f, 0.0f, 0.0f});
    step();
    EXPECT_EQ(player->input.aimStick.x, 0);
    // The size is checked without the sign: east turns into the stick's y, still at 0.6 of full,
    // and which way it points is left open.
    EXPECT_EQ(std::abs(player->input.aimStick.y), 19660) << "a quarter turn";
}

TEST_F(ComputerSeat, EachCommandTypeGivesItsActionAndOthersAreDropped) {
    struct Case {
        const char*   name;
        uint32_t      type;
        uint64_t      injected;
        int           fireMode;
    };
    // Fire is a mode and not an injected action, so its mask is 0 and aiFireMode carries it. The
    // entries from the automatic move on are orders that a computer seat takes off its queue and
    // ignores.
    const Case cases[] = {
        {"fire keeps the button down",      kCmdAiFire, 0, 1},
        {"secondary attack",                kCmdAiSecondaryAttack, actions({kActSecondaryAttack}), 0},
        {"special ability",                 kCmdAiSpecialAbility, actions({kActSpecialAbilityTrigger}), 0},
        {"drop with nothing carried",       kCmdAiTriggerAction, 0, 0},
        {"cargo operation",                 kCmdAiCargoOp, actions({kActCargoOp}), 0},
        {"abduct without a target changes form", kCmdAiTransform, actions({kActTransformAndCommand}), 0},
        {"automatic move",                  kCmdAutoMove, 0, 0},
        {"automatic pick-up of a unit",     kCmdAutoMovePickUpUnit, 0, 0},
        {"automatic pick-up of a structure", kCmdAutoMovePickUpStructure, 0, 0},
        {"automatic drop",                  kCmdAutoMoveDrop, 0, 0},
        {"exact automatic move",            kCmdAutoMoveExact, 0, 0},
        {"waypoint",                        kCmdAddWaypoint, 0, 0},
        {"link",                            kCmdLinkUnit, 0, 0},
        {"give order",                      kCmdGiveOrder, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->input.Clear();
        // Starting from 1 shows that the mode falls back to 0 in a tick without a fire command; to
        // keep shooting, the command has to come each tick.
        player->aiFireMode = 1;   // from the tick before
        // The point lies far off, and the value and the argument are not zero, so that a dropped
        // order which was carried out after all would show in a stick, the move vector or the
        // patrol mark.
        queue(c.type, {20.0f, 0.0f, 0.0f}, 1.0f, 1);
        step();
        EXPECT_EQ(player->input.injected, c.injected);
        EXPECT_EQ(player->aiFireMode, c.fireMode);
        EXPECT_EQ(player->input.moveStick.x, 0);
        EXPECT_EQ(player->input.aimStick.x, 0);
        EXPECT_EQ(ctl().autoMoveVector.x, 0.0f);
        EXPECT_EQ(ctl().autoInjected, 0);
        EXPECT_FALSE(player->patrolDrawing);
        EXPECT_TRUE(player->commandQueue.Empty());
    }
}

TEST_F(ComputerSeat, OutOfEnergyItLetsGoOrLandsButNeverTwoTicksRunning) {
    struct Case {
        const char* name;
        float       energy;
        bool        carrying;
        float       noFuelFlight;    // AirMoveForceMultWhenNoFuel
        uint8_t     injectedBefore;  // autoInjected from the tick before
        bool        drop;            // a type-6 drop queued
        uint64_t    injected;
        uint8_t     injectedAfter;
    };
    // autoInjected remembers that the tick injected an action. With 1 from the tick before, the
    // step injects nothing and sets it back to 0, so the tick after may act again. The pick-up
    // goes ahead of a queued drop: with both due in one tick, the pick-up alone goes out. A craft
    // whose no-fuel multiplier is above 0 stays up without energy and does not land.
    const Case cases[] = {
        {"carrying: pick up",                   0.0f, true, 0.0f, 0, false, actions({kActPickUp}), 1},
        {"carrying, again the next tick",       0.0f, true, 0.0f, 1, false, 0, 0},
        {"empty and flightless: land",          0.0f, false, 0.0f, 0, false, actions({kActTransformAndCommand}), 1},
        {"empty, flies without energy",         0.0f, false, 0.5f, 0, false, 0, 0},
        {"below zero counts as out",            -1.0f, false, 0.0f, 0, false, actions({kActTransformAndCommand}), 1},
        {"energy left",                         10.0f, true, 0.0f, 0, false, 0, 0},
        {"a drop with energy left",             10.0f, true, 0.5f, 0, true, actions({kActTriggerAction}), 1},
        {"a drop after last tick's action",     10.0f, true, 0.5f, 1, true, 0, 0},
        {"a drop on the pick-up's tick",        0.0f, true, 0.0f, 0, true, actions({kActPickUp}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->input.Clear();
        ctl().energy = c.energy;
        ctl().autoInjected = c.injectedBefore;
        craft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        player->def.AirMoveForceMultWhenNoFuel = c.noFuelFlight;
        if (c.drop)
            queue(kCmdAiTriggerAction);
        step();
        EXPECT_EQ(player->input.injected, c.injected);
        EXPECT_EQ(ctl().autoInjected, c.injectedAfter);
    }
}

TEST_F(ComputerSeat, OrderLevelCommandsActAtOnce) {
    // An ability point.
    player->abilities.pointsAvailable = 1;
    player->abilities.maxLevel[2] = 3;
    // The argument is the index of the ability: its level goes from 0 to 1 and uses up the one
    // point.
    queue(kCmdSpendAbilityPoint, {}, 0.0f, 2);
    step();
    EXPECT_EQ(player->abilities.level[2], 1);
    EXPECT_EQ(player->abilities.pointsAvailable, 0);

    // A location pin: the frame, no marker.
    stepCounter = 1234;
    symSet("P_LocPin0", "kept");
    symSet("P_Loc0", "kept");
    queue(kCmdLocationCallout);
    step();
    EXPECT_EQ(player->lastLocPinFrame, 1234);
    EXPECT_TRUE(player->locPinSet);
    EXPECT_STREQ(symGetPtr("P_LocPin0"), "kept");
    EXPECT_STREQ(symGetPtr("P_Loc0"), "kept");

    // Lagging marks count for another client's seat only.
    queue(kCmdLaggingOn);
    step();
    EXPECT_FALSE(player->remoteState) << "the local seat";
    // With slot 1 as the local player, this seat in slot 0 becomes another client's, and the same
    // command now takes effect.
    setNetLocalPlayerIndex(1);
    queue(kCmdLaggingOn);
    step();
    EXPECT_TRUE(player->remoteState);
    queue(kCmdLaggingOff);
    step();
    EXPECT_FALSE(player->remoteState);
}

TEST_F(ComputerSeat, EveryCommandTakenIsSeenAndCounted) {
    SSeen seen;
    setAICommandObserver(recordCommand, &seen);
    const int before = player->aiCommandsTaken;
    queue(kCmdAiFire);
    queue(kCmdAutoMove);
    queue(kCmdAiCargoOp);
    step();
    // A computer seat drops the automatic move, yet it is still reported and counted: both go by
    // what leaves the queue, not by what is carried out.
    EXPECT_EQ(seen.types, (std::vector<uint32_t>{kCmdAiFire, kCmdAutoMove, kCmdAiCargoOp}));
    EXPECT_EQ(player->aiCommandsTaken, before + 3);
}

}  // namespace
