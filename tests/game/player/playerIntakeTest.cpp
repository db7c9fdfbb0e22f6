// Command intake: a tick's input as commands (timing on both crafts, the
// fire request that waits for the executed command, the special's energy
// hysteresis), the received and replayed records that no client may run
// (a table of damaged bytes and a loop of mutated replays), and the replay
// reader's ids and chat lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoHudReadouts.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One tick at sixty a second. The input tests pass it as the elapsed time, while the tick a
// command belongs to comes from `stepCounter`, which each test sets itself.
constexpr float kDt = 1.0f / 60.0f;
// NaN and infinity are put into otherwise good records, so that a refusal can only come from the
// check for finite values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The buffer has the maximum wire size, but only the `n` bytes the encoder reports are kept. Tests
// that cut or lengthen a record by one byte depend on this exact length.
Bytes wireOf(const CPlayerCommand& command) {
    uint8_t wire[kPlayerCommandMaxWire];
    const size_t n = encodePlayerCommand(command, wire, sizeof(wire));
    return Bytes(wire, wire + n);
}

// Type byte, slot byte, then the encoded record. The same layout serves as a network message and
// as a replay record, so the damaged-replay tests feed these bytes to the reader unchanged.
Bytes message18(int slot, const CPlayerCommand& command) {
    Bytes m = {kNetMsgPlayerCommand, static_cast<uint8_t>(slot)};
    const Bytes wire = wireOf(command);
    m.insert(m.end(), wire.begin(), wire.end());
    return m;
}

// Sets only the type and the tick it is due; the other fields keep what the constructor gave them.
CPlayerCommand commandAt(uint32_t type, uint32_t tick) {
    CPlayerCommand c;
    c.type = type;
    c.execTick = tick;
    return c;
}

// Due at tick 5, which is the number the intake tests expect from `highestReceivedCommandTick()`
// once such a command is taken. y and z are fixed and finite, so x and the two values alone decide
// whether the record is accepted.
CPlayerCommand autoMove(float x, float value, float value2) {
    CPlayerCommand c = commandAt(kCmdAutoMoveDrop, 5);
    c.pos = {x, 2.0f, 3.0f};
    c.value = value;
    c.value2 = value2;
    return c;
}

// Works on a copy, so a row can reuse the fields of `autoMove` under another command type and
// differ from it in nothing else.
CPlayerCommand withType(CPlayerCommand c, uint32_t type) {
    c.type = type;
    return c;
}

// Only the army slot varies between callers; the first two parts of the packed argument stay at 3
// and 1. Slots up to 7 are expected to pass and 8 to be refused.
CPlayerCommand build(uint32_t armySlot) {
    CPlayerCommand c = commandAt(kCmdBuild, 5);
    c.arg = playerCommandBuildArg(3, 1, armySlot);
    return c;
}

// Keeps the queue's order, so one comparison with a list checks which commands arrived, how many,
// and in what sequence.
std::vector<uint32_t> typesOf(const CPlayerCommandQueue& queue) {
    std::vector<uint32_t> types;
    for (int i = 0; i < queue.Count(); ++i)
        types.push_back(queue.At(i).type);
    return types;
}

// For checks where the queue may hold other commands as well and only the number of one type
// matters.
int countOf(const CPlayerCommandQueue& queue, uint32_t type) {
    int n = 0;
    for (int i = 0; i < queue.Count(); ++i)
        n += queue.At(i).type == type ? 1 : 0;
    return n;
}

// Intake works on global state: the tick counter, the message handlers, the input bindings, the
// chat log and the match flags. The fixture puts all but the tick counter into a known state for
// each test; tests set `stepCounter` themselves before they give input.
class PlayerIntake : public match_test::MatchTest {
protected:
    // The order matters. The resets come before anything is loaded or registered, since they would
    // wipe it again, and the bindings file has to be mounted before `loadInputActions` can read
    // it.
    void SetUp() override {
        MatchTest::SetUp();
        netMessagesResetForTest();
        inputActionsResetForTest();
        inputStateReset();
        test_packs::mountMembers({{kBindingsFile, test_packs::sourceText(kBindingsFile)}});
        // A fatal failure here makes gtest skip the test body but still run TearDown, so no test
        // runs with keys that are not bound.
        ASSERT_TRUE(loadInputActions(kBindingsFile));
        initPlayerInputActions();
        registerPlayerNetHandlers();
        clearReplayCommandCounters();
        // Back to 0, so that a test can tell "no command received" from "a command for tick 5
        // received".
        resetReceivedCommandTick();
        chatLogResetForTest();
        // Both flags have to be up for the input tests: with `inRealMatch` down,
        // `LocalInputToCommands` gives no commands at all. Tests that reset the match between
        // cases and need key input raise them again.
        inGame = inRealMatch = true;
    }
    // Leaves the match first, then drops the handlers, bindings and input of this test, and runs
    // the base class last, the reverse of SetUp.
    void TearDown() override {
        inGame = inRealMatch = false;
        netMessagesResetForTest();
        inputActionsResetForTest();
        inputStateReset();
        initPlayerInputActions();
        chatLogResetForTest();
        MatchTest::TearDown();
    }

    // Player 0, local, with its craft (and its second craft with `second`).
    CPlayer* localPlayer(bool second) {
        // The player is looked up after the spawn, and a test that resets the match calls this
        // again for each case instead of keeping the old pointer.
        match_test::spawnTestCraft(0);
        if (second)
            match_test::spawnTestCraft(0, true);
        return playerAt(0);
    }

    // One tick of input: `held` down, `pressed` going down this tick.
    static void setKeys(CPlayer& player, std::initializer_list<EPlayerAction> held,
                        std::initializer_list<EPlayerAction> pressed = {}) {
        // Both masks start from zero, so each call replaces the whole key state of the previous
        // one. A pressed key is set in `held` and in `changed`; a held key only in `held`, as if
        // it went down on an earlier tick. With {} and {kActCallout}, the callout bit ends up in
        // both.
        player.input.held = 0;
        player.input.changed = 0;
        for (EPlayerAction a : held)
            player.input.held |= playerActionMask(a);
        for (EPlayerAction a : pressed) {
            player.input.held |= playerActionMask(a);
            player.input.changed |= playerActionMask(a);
        }
    }

    // The replay's per-tick records in a file of its own, opened for
    // playing.
    void playTickBytes(const Bytes& records) {
        // The file is written with its extension, but `replayOpen` gets the path without it. Every
        // call overwrites the same file, so loops over many cases leave one file behind.
        const std::string path = scratch + "/ticks";
        std::ofstream out(path + ".replay", std::ios::binary | std::ios::trunc);
        out.put(0);   // the network-game byte
        out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
        // Closed before it is opened for reading; otherwise buffered bytes might not be in the
        // file yet and the replay would look cut.
        out.close();
        replayOpen(path.c_str(), true, 0);
        // Nothing but the network-game byte stands in front of the records, so the header must not
        // count as pending when the first tick is read.
        replayClearHeaderPending();
    }
};

// ---------------------------------------------------------------------------
// Local input

// Offline the delay is one tick: the primary craft's copy comes back
// through the message loop for the next tick, the second craft's is queued
// for that tick at once.
TEST_F(PlayerIntake, APressedCommandRunsNextTickOnThePrimaryAndTheSecondCraft) {
    CPlayer* player = localPlayer(true);
    ASSERT_NE(player->secondCraft, nullptr);
    // With the offline delay of one tick, input given at 300 is stamped 300 + 1 = 301, which both
    // queues are checked for.
    stepCounter = 300;
    // The stick and the callout key are given in the same tick, so one call has to produce two
    // commands for the primary craft and one for the second.
    player->input.SetMoveStick(kStickMax, 0);
    setKeys(*player, {}, {kActCallout});
    player->LocalInputToCommands(kDt, false);

    EXPECT_TRUE(player->commandQueue.Empty()) << "only the message loop fills the primary queue";
    ASSERT_EQ(typesOf(player->commandQueue2), (std::vector<uint32_t>{kCmdMoveStick}))
        << "the location pin is not the second craft's";
    EXPECT_EQ(player->commandQueue2.At(0).execTick, 301u);
    // A lower limit instead of an exact number: the test wants a nearly full deflection and leaves
    // room for how the stick is scaled.
    EXPECT_GT(player->commandQueue2.At(0).stickX, 32000);
    EXPECT_EQ(player->commandQueue2.At(0).stickY, 0);

    // Pumps the messages posted locally. Until this call the primary craft's commands are only
    // pending; the handler then puts them into `commandQueue`.
    netUpdate(0, false);
    // The pin is submitted before the move, which is why the stick command is looked for at index
    // 1 below.
    ASSERT_EQ(typesOf(player->commandQueue), (std::vector<uint32_t>{kCmdLocationCallout, kCmdMoveStick}));
    for (int i = 0; i < player->commandQueue.Count(); ++i)
        EXPECT_EQ(player->commandQueue.At(i).execTick, 301u);
    EXPECT_EQ(player->commandQueue.At(1).stickX, player->commandQueue2.At(0).stickX);
    EXPECT_EQ(highestReceivedCommandTick(), 301u);
}

// With a delay of several ticks the fire request goes out every second
// tick until the executed command sets `fireHeld`; then it stops, and a
// released stick asks for the release the same way.
TEST_F(PlayerIntake, FireIsAskedForEverySecondTickUntilItIsHeld) {
    CPlayer* player = localPlayer(false);
    setSpLatency(true);
    const uint32_t delay = getCommandDelayTicks();
    // The delay must be long enough for several requests to go out before the first could have
    // run, or the every-second-tick rhythm would not show.
    ASSERT_GT(delay, 4u);
    CCraftControl& ctl = player->control[0];
    std::vector<uint32_t> fireTicks;
    for (uint32_t tick = 100; tick < 112; ++tick) {
        stepCounter = tick;
        // Nothing in this test executes commands; the queue is only drained. The effect of the
        // first executed request is therefore set by hand at tick 107.
        if (tick == 107)
            ctl.fireHeld = 1;   // the first request has run
        player->input.SetAimStick(kStickMax, 0);
        // No key is down, so the fire requests come from the aim stick alone.
        setKeys(*player, {});
        player->LocalInputToCommands(kDt, false);
        netUpdate(0, false);
        // Emptied every tick, so each request is counted once. Subtracting the delay from the due
        // tick gives back the tick of asking: a request made at 104 is stamped 104 + delay.
        while (!player->commandQueue.Empty()) {
            if (player->commandQueue.At(0).type == kCmdFireOn)
                fireTicks.push_back(player->commandQueue.At(0).execTick - delay);
            player->commandQueue.RemoveAt(0);
        }
    }
    // Requests fall on even ticks up to 106. From 107 on fire is held, so 108 and 110 stay silent
    // although the stick is still pushed.
    EXPECT_EQ(fireTicks, (std::vector<uint32_t>{100, 102, 104, 106}));
    EXPECT_FALSE(player->aimIdle);

    // Let go: the release every second tick while fire is still held.
    std::vector<uint32_t> releaseTicks;
    // `fireHeld` stays 1 because nothing runs the release either. The request is therefore
    // repeated, at 112 and 114, with nothing at 113 and 115.
    for (uint32_t tick = 112; tick < 116; ++tick) {
        stepCounter = tick;
        player->input.SetAimStick(0, 0);
        player->LocalInputToCommands(kDt, false);
        netUpdate(0, false);
        releaseTicks.push_back(static_cast<uint32_t>(countOf(player->commandQueue, kCmdFireOff)));
        player->commandQueue.Clear();
    }
    EXPECT_EQ(releaseTicks, (std::vector<uint32_t>{1, 0, 1, 0}));
    EXPECT_TRUE(player->aimIdle);
}

// The special switches off at 5 percent of the fuel and, once cut, comes
// back only above 10 percent; above the cut without having dropped below
// it, it stays on.
TEST_F(PlayerIntake, TheSpecialKeepsOffBetweenFiveAndTenPercentOnceCut) {
    CPlayer* player = localPlayer(false);
    CVarnTitan* craft = player->craft;
    // The craft has to be in the air with a special of its own for the secondary attack key to be
    // tested as the special.
    craft->flying = 1;
    craft->airSpecialKind = kAbilityMissiles;
    setInputUsingMouseKeyboard(false);
    const float maxFuel = player->MaxFuel();
    ASSERT_GT(maxFuel, 0.0f);
    // The steps build on one another and must stay in this order. A fraction of 0.07 appears three
    // times: after 0.50 the special stays on, after the cut at 0.05 it stays off, and after 0.11
    // it stays on again. The exact limits count too: 0.05 already cuts, and 0.10 does not yet
    // bring it back.
    const struct {
        float    fraction;
        uint32_t sent;   // 39 on, 40 off, 0 nothing
        bool     low;
    } steps[] = {
        {0.50f, kCmdAbilityOn, false},  {0.07f, 0, false},  {0.05f, kCmdAbilityOff, true},
        {0.07f, 0, true},               {0.10f, 0, true},   {0.11f, kCmdAbilityOn, false},
        {0.07f, 0, false},              {0.04f, kCmdAbilityOff, true},
    };
    uint32_t tick = 201;   // the special is looked at on odd ticks
    for (const auto& step : steps) {
        SCOPED_TRACE(step.fraction);
        stepCounter = tick;
        // Steps of two keep the tick odd, from 201 to 215 over the eight rows; on even ticks the
        // special would not be looked at and a row would wrongly show nothing sent.
        tick += 2;
        player->control[0].energy = step.fraction * maxFuel;
        // The key is held in every step, so the fuel and the state left by the step before are all
        // that can change the outcome.
        setKeys(*player, {kActSecondaryAttack});
        player->LocalInputToCommands(kDt, false);
        netUpdate(0, false);
        const std::vector<uint32_t> sent = typesOf(player->commandQueue);
        player->commandQueue.Clear();
        EXPECT_EQ(sent, step.sent != 0 ? std::vector<uint32_t>{step.sent} : std::vector<uint32_t>{});
        // `energyLow` is the memory behind the hysteresis: it is what separates 0.07 on the way
        // down from 0.07 after a cut.
        EXPECT_EQ(player->control[0].energyLow != 0, step.low);
        // The sent command is not executed here, so its effect on the craft is filled in by hand;
        // the next step has to see whether the special is running.
        if (step.sent == kCmdAbilityOn) craft->specialActive = 1;
        if (step.sent == kCmdAbilityOff) craft->specialActive = 0;
    }
}

// The same key press is given in every case; what differs is whose player it is, which slot is
// local, and whether the match runs. Pending local messages are counted instead of queued
// commands, so the message loop need not run.
TEST_F(PlayerIntake, OnlyTheLocalPlayerAndComputerPlayersInARunningMatchGiveCommands) {
    CPlayer* player = localPlayer(false);
    match_test::spawnTestCraft(1);
    const struct {
        const char* name;
        int         slot;
        int         localSlot;
        bool        running;
        bool        sent;
    } cases[] = {
        {"the local player", 0, 0, true, true},
        {"another client's player", 1, 0, true, false},
        {"outside a running match", 0, 0, false, false},
    };
    for (const auto& c : cases) {
        // Drops what an earlier case left pending, since the count below must be this case's
        // alone.
        netMessagesResetForTest();
        setNetLocalPlayerIndex(c.localSlot);
        inRealMatch = c.running;
        stepCounter = 50;
        setKeys(*playerAt(c.slot), {}, {kActCallout});
        playerAt(c.slot)->LocalInputToCommands(kDt, false);
        EXPECT_EQ(netLocalMessagesPending(), c.sent ? 1 : 0) << c.name;
    }
    (void)player;
}

// Keys that become one command each (an odd tick, a walking craft with
// nothing carried, no cooldown).
TEST_F(PlayerIntake, KeysBecomeTheirCommands) {
    // `held` and `pressed` go to `setKeys`, and `sent` is the complete expected queue, so an extra
    // command fails a row as much as a missing one. Abilities are numbered from 0 in the argument:
    // the second ability key gives 1.
    const struct {
        const char*                         name;
        std::initializer_list<EPlayerAction> held;
        std::initializer_list<EPlayerAction> pressed;
        bool                                queuedBuild;
        std::vector<uint32_t>               sent;
        uint32_t                            arg;
    } cases[] = {
        {"cancel build with a queue", {}, {kActCancelBuild}, true, {kCmdCancelLastBuild}, 0},
        {"cancel build without one", {}, {kActCancelBuild}, false, {}, 0},
        {"the second ability", {}, {kActAbility2}, false, {kCmdSpendAbilityPoint}, 1},
        {"the location pin", {}, {kActCallout}, false, {kCmdLocationCallout}, 0},
        {"the special order", {}, {kActSpecialOrder}, false, {kCmdPatrolWaypoint}, 0},
        {"self-destruct needs both keys", {kActSelfDestruct}, {}, false, {}, 0},
        {"self-destruct", {kActSelfDestruct, kActSelfDestructConfirm}, {}, false, {kCmdSelfDestructOn}, 0},
        {"lock-on", {kActAutoAttack}, {}, false, {kCmdAutoAttackOn}, 0},
        {"transform", {}, {kActTransformAndCommand}, false, {kCmdTransform}, 0},
        {"cargo op walking transforms", {}, {kActCargoOp}, false, {kCmdTransform}, 0},
        {"trigger action walking transforms", {}, {kActTriggerAction}, false, {kCmdTransform}, 0},
    };
    for (const auto& c : cases) {
        // Every case starts from an empty match, so a key's effect cannot leak into the next row.
        // The handlers and the match flags are set up again after the resets.
        match_test::resetMatchState();
        netMessagesResetForTest();
        registerPlayerNetHandlers();
        inGame = inRealMatch = true;
        CPlayer* player = localPlayer(false);
        // On the ground, which the last rows depend on: the transform, cargo and trigger keys then
        // all give the same transform command.
        player->craft->flying = 0;
        // A default entry is enough, as cancelling only needs the build queue not to be empty.
        if (c.queuedBuild) player->buildQueue.emplace_back();
        stepCounter = 501;
        setKeys(*player, c.held, c.pressed);
        player->LocalInputToCommands(kDt, false);
        netUpdate(0, false);
        EXPECT_EQ(typesOf(player->commandQueue), c.sent) << c.name;
        // The check above does not stop the test when it fails, so the queue may be empty here
        // even if a command was expected; the count guards the access to the first entry.
        if (!c.sent.empty() && player->commandQueue.Count() > 0) {
            EXPECT_EQ(player->commandQueue.At(0).arg, c.arg) << c.name;
        }
    }
}

// A click in the world with a carried unit: a patrol waypoint, a new route
// unless one is being drawn, or a link to a clicked unit.
TEST_F(PlayerIntake, AClickOrdersTheCarriedUnit) {
    CPlayer* player = localPlayer(false);
    CUnit carried(0, 0);
    CUnit other(0, 1);
    other.flags |= kObjKeepOnClear;
    carried.flags |= kObjKeepOnClear;
    const Vec3 point = {4.0f, 5.0f, 0.0f};
    EXPECT_FALSE(player->CommandAtPoint(point, &other)) << "nothing carried";

    // Set only after the check without a carried unit. The craft now points to a local variable of
    // this test, so the pointer has to be cleared again before the function returns.
    player->craft->carriedHead = &carried;
    // For a patrol order the argument is 1 when the click starts a new route and 0 when
    // `patrolDrawing` says one is under way. A link needs a clicked unit, and an order of another
    // kind submits nothing whatever is clicked.
    const struct {
        const char* name;
        int         order;
        bool        drawing;
        bool        clickUnit;
        bool        submitted;
        uint32_t    type;
        uint32_t    arg;
    } cases[] = {
        {"patrol: a new route", kOrderPatrolArea, false, false, true, kCmdAddWaypoint, 1},
        {"patrol: the route goes on", kOrderPatrolArea, true, false, true, kCmdAddWaypoint, 0},
        {"link to a unit", kOrderLinkUnit, false, true, true, kCmdLinkUnit, 0},
        {"link to the ground", kOrderLinkUnit, false, false, false, 0, 0},
        {"another order", kOrderAttackEnemy, false, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Each row reads the first entry as its own command, so what the row before queued has to
        // go.
        player->commandQueue.Clear();
        carried.order = c.order;
        player->patrolDrawing = c.drawing;
        EXPECT_EQ(player->CommandAtPoint(point, c.clickUnit ? &other : nullptr), c.submitted) << c.name;
        netUpdate(0, false);
        // Fatal on purpose: the lines below read the first entry, which must exist.
        ASSERT_EQ(player->commandQueue.Count(), c.submitted ? 1 : 0) << c.name;
        if (!c.submitted) continue;
        const CPlayerCommand& got = player->commandQueue.At(0);
        EXPECT_EQ(got.type, c.type) << c.name;
        // A waypoint is checked by its argument and position, a link by the id of the clicked
        // unit, as those are the fields each type uses here.
        if (c.type == kCmdAddWaypoint) {
            EXPECT_EQ(got.arg, c.arg) << c.name;
            EXPECT_EQ(got.pos.x, 4.0f) << c.name;
        } else {
            EXPECT_EQ(got.objectId, static_cast<int16_t>(other.objectId)) << c.name;
            // Without this the id check could pass with both sides at 0, which would not show that
            // the unit was named.
            EXPECT_NE(other.objectId, 0) << c.name;
        }
    }
    player->craft->carriedHead = nullptr;
}

// A drop is refused while a cooldown runs, and without a drop point.
TEST_F(PlayerIntake, ADropWaitsForTheCooldownsAndADropPoint) {
    CPlayer* player = localPlayer(false);
    // The two cooldowns are tried one at a time, each put back to 0 before the next check, so each
    // refusal has a single cause. With both at 0 only the absent drop point is left.
    player->cooldownTimer = 0.05f;
    EXPECT_FALSE(player->RequestDrop());
    player->cooldownTimer = 0.0f;
    player->control[0].actionCooldown = 0.2f;
    EXPECT_FALSE(player->RequestDrop());
    player->control[0].actionCooldown = 0.0f;
    EXPECT_FALSE(player->RequestDrop()) << "no drop point";
    // A refused drop leaves no trace: no message is posted, and the cooldown is not started, so a
    // later valid request is not held up.
    EXPECT_EQ(netLocalMessagesPending(), 0);
    EXPECT_EQ(player->cooldownTimer, 0.0f);
}

// Message 18 goes to the game server only from a player's connection, not
// a spectator's, and always names this client's own player.
TEST_F(PlayerIntake, TheServerHearsOnlyAPlayersOwnCommands) {
    // The submitter is slot 1 while the local slot is 0, so a message naming the submitter would
    // be told apart from one naming this client's own player.
    const struct {
        const char* name;
        bool        connected;
        bool        spectating;
        int         submitter;
        size_t      toServer;
    } cases[] = {
        {"offline", false, false, 1, 0},
        {"a player", true, false, 1, 1},
        {"a spectator", true, true, 1, 0},
    };
    for (const auto& c : cases) {
        match_test::resetMatchState();
        netMessagesResetForTest();
        registerPlayerNetHandlers();
        // Both slots get a player, so that a command arriving at the wrong one would show up in
        // its queue and not just vanish.
        for (int i = 0; i < 2; ++i) createPlayer()->SetExists(true);
        setNetLocalPlayerIndex(0);
        setNetConnectionState(c.connected, c.spectating);
        CPlayerCommand pin;
        pin.Init(kCmdLocationCallout);
        playerAt(c.submitter)->SubmitCommand(pin);
        ASSERT_EQ(netConnectionSentMessages().size(), c.toServer) << c.name;
        if (c.toServer > 0) {
            // Compares the whole message byte for byte, including the slot byte, which has to be 0
            // although player 1 submitted.
            EXPECT_EQ(netConnectionSentMessages()[0], message18(0, pin)) << c.name;
        }
        EXPECT_EQ(netLocalMessagesPending(), 1) << c.name << ": posted locally in every case";
        netUpdate(0, false);
        // The local copy follows the same rule as the one for the server: it lands with player 0,
        // and the submitter's queue stays empty.
        EXPECT_EQ(playerAt(0)->commandQueue.Count(), 1) << c.name;
        EXPECT_TRUE(playerAt(1)->commandQueue.Empty()) << c.name;
    }
}

// A paused player lets go of everything that is on, and nothing else.
TEST_F(PlayerIntake, APausedPlayerReleasesWhatIsOn) {
    CPlayer* player = localPlayer(false);
    CCraftControl& ctl = player->control[0];
    // Everything that can be let go is switched on, seven states with the special on the next
    // lines, to match the seven releases expected below.
    ctl.moveActive = ctl.aimActive = ctl.fireHeld = ctl.recycling = 1;
    ctl.selfDestructArmed = ctl.specialHeld = 1;
    player->craft->specialActive = 1;
    // The stick is still pushed while paused. The expected list holds its release and no new move,
    // so the pause outranks live input.
    player->input.SetMoveStick(kStickMax, 0);
    stepCounter = 41;
    player->LocalInputToCommands(kDt, true);
    netUpdate(0, false);
    EXPECT_EQ(typesOf(player->commandQueue),
              (std::vector<uint32_t>{kCmdMoveStickRelease, kCmdAimStickRelease, kCmdFireOff, kCmdRecycleOff,
                                     kCmdSelfDestructOff, kCmdCargoOpOff, kCmdAbilityOff}));
}

// A computer player's commands skip the network and land in its queue.
TEST_F(PlayerIntake, AComputerPlayersFireModeQueuesFireDirectly) {
    // A computer player needs no stick or key here; `aiFireMode` alone makes it ask for fire.
    match_test::spawnTestCraft(0);
    CPlayer* computer = playerAt(0);
    computer->computerPlayer = true;
    computer->aiFireMode = 1;
    stepCounter = 10;
    computer->LocalInputToCommands(kDt, false);
    // No message is pending and `netUpdate` is not called, so the fire command counted next can
    // only have been queued directly.
    EXPECT_EQ(netLocalMessagesPending(), 0);
    ASSERT_EQ(countOf(computer->commandQueue, kCmdFireOn), 1);
}

// ---------------------------------------------------------------------------
// Records no client may run

TEST_F(PlayerIntake, DamagedMessages18AreRefused) {
    // The refused rows change one thing each against this record. One byte less or one byte more
    // is enough, because the record has to fill the message exactly.
    const Bytes good = message18(0, autoMove(1.0f, 0.5f, 0.25f));
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes oversized = good;
    oversized.push_back(0);
    // The speed in `value` runs from 0 to 1 with both ends included: 0.0 and 1.0 are taken, while
    // -0.5 and 1.0001 are not. The plain move is held to the same upper limit. Army slots end at
    // 7.
    const struct {
        const char* name;
        Bytes       bytes;
        bool        queued;
    } cases[] = {
        {"whole", good, true},
        {"truncated", truncated, false},
        {"oversized", oversized, false},
        {"empty", Bytes{}, false},
        {"NaN position", message18(0, autoMove(kNaN, 0.5f, 0.25f)), false},
        {"infinite value", message18(0, autoMove(1.0f, kInf, 0.25f)), false},
        {"infinite heading", message18(0, autoMove(1.0f, 0.5f, -kInf)), false},
        {"full speed", message18(0, autoMove(1.0f, 1.0f, 0.25f)), true},
        {"standing still", message18(0, autoMove(1.0f, 0.0f, 0.25f)), true},
        {"a speed beyond the stick", message18(0, autoMove(1.0f, 98271.8f, 0.25f)), false},
        {"a speed just above full", message18(0, autoMove(1.0f, 1.0001f, 0.25f)), false},
        {"a backward speed", message18(0, autoMove(1.0f, -0.5f, 0.25f)), false},
        {"a plain move beyond the stick", message18(0, withType(autoMove(1.0f, 2.0f, 0.0f), kCmdAutoMove)), false},
        {"a plain move at half speed", message18(0, withType(autoMove(1.0f, 0.5f, 0.0f), kCmdAutoMove)), true},
        {"build from army slot 7", message18(0, build(7)), true},
        {"build from army slot 8", message18(0, build(8)), false},
        {"build from army slot 255", message18(0, build(255)), false},
    };
    for (const auto& c : cases) {
        match_test::resetMatchState();
        resetReceivedCommandTick();
        netMessagesResetForTest();
        registerPlayerNetHandlers();
        createPlayer()->SetExists(true);
        // A recording is opened for each case, so that the growth of its bytes shows whether the
        // handler recorded the message.
        replayOpen("", false, 0);
        // Opening may already have written something, so only the difference to this size is
        // compared.
        const size_t recordedBefore = replayLastGameBytes().size();
        // Calls the handler directly, past the message pump, which lets a row pass any length. The
        // empty row is given as a null pointer with length 0.
        onNetPlayerCommand(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size());
        EXPECT_EQ(playerAt(0)->commandQueue.Count(), c.queued ? 1 : 0) << c.name;
        // A taken message grows the recording by its full size, type and slot bytes included; a
        // refused one by nothing.
        EXPECT_EQ(replayLastGameBytes().size() - recordedBefore, c.queued ? c.bytes.size() : 0u)
            << c.name << ": only a record that is taken is recorded";
        // 5 is the due tick of every record in the table. A refused record must leave the reset
        // value 0, or damaged data could push the newest received tick forward.
        EXPECT_EQ(highestReceivedCommandTick(), c.queued ? 5u : 0u) << c.name;
    }
}

// The packets whose handlers take any length check their own bounds: short,
// long and garbage packets of the types 18, 20, 23 and 26 travel the real
// pump (the local packet loop) and change nothing, and a whole command
// posted behind them still arrives.
TEST_F(PlayerIntake, ShortLongAndGarbagePacketsThroughThePumpChangeNothing) {
    const Bytes good = message18(0, autoMove(1.0f, 0.5f, 0.25f));
    // A whole valid record with 40 bytes behind it: the good start must not be enough to get it
    // queued.
    Bytes longCommand = good;
    longCommand.insert(longCommand.end(), 40, 0xEE);
    const Bytes garbage = {0x9C, 0x01, 0xFF, 0x7F, 0x00, 0x80, 0x3F, 0xC0, 0x7F, 0x13, 0x37, 0xFE, 0xED};
    // Puts a type byte in front of the same tail, so the garbage reaches the handler of each type
    // under test.
    auto typed = [&](uint8_t type, const Bytes& tail) {
        Bytes m = {type};
        m.insert(m.end(), tail.begin(), tail.end());
        return m;
    };
    // The row cut at 5 bytes keeps the type, the slot and three bytes of the record. The row for
    // slot 200 is well formed, but only slot 0 has a player.
    const struct {
        const char* name;
        Bytes       bytes;
    } cases[] = {
        {"18 alone", {kNetMsgPlayerCommand}},
        {"18 with a slot only", {kNetMsgPlayerCommand, 0}},
        {"18 cut inside its record", Bytes(good.begin(), good.begin() + 5)},
        {"18 too long", longCommand},
        {"18 garbage", typed(kNetMsgPlayerCommand, garbage)},
        {"18 for a slot without a player", message18(200, autoMove(1.0f, 0.5f, 0.25f))},
        {"20 short", {kNetMsgPlayerDropped, 0, 5, 0}},
        {"20 long", {kNetMsgPlayerDropped, 0, 5, 0, 0, 0, 0}},
        {"20 garbage", typed(kNetMsgPlayerDropped, garbage)},
        {"23 alone", {kNetMsgGameData}},
        {"23 garbage", typed(kNetMsgGameData, garbage)},
        {"26 short", {kNetMsgConcede, 0}},
        {"26 long", typed(kNetMsgConcede, Bytes(300, 0))},
        {"26 garbage", typed(kNetMsgConcede, garbage)},
    };
    for (const auto& c : cases) {
        match_test::resetMatchState();
        resetReceivedCommandTick();
        netMessagesResetForTest();
        registerPlayerNetHandlers();
        createPlayer()->SetExists(true);
        CNetConnection& local = netGetLocalConnection();
        // The damaged packet goes first and the good one second, before the pump runs once. If the
        // first stopped the pump or upset the packet boundaries, the good one would not arrive.
        for (const Bytes* packet : {&c.bytes, &good}) {
            // `BeginPacket` hands out the space to write into and `SendPacket` completes the
            // packet, so the bytes have to be copied in between the two.
            uint8_t* bytes = local.BeginPacket(packet->size());
            ASSERT_NE(bytes, nullptr) << c.name;
            std::memcpy(bytes, packet->data(), packet->size());
            ASSERT_TRUE(local.SendPacket()) << c.name;
        }
        EXPECT_TRUE(netUpdate(0, false)) << c.name;
        EXPECT_EQ(netLocalMessagesPending(), 0) << c.name;
        // Exactly one command is expected, so a damaged packet that queued anything would fail
        // here as well as one that swallowed its neighbour.
        EXPECT_EQ(typesOf(playerAt(0)->commandQueue), std::vector<uint32_t>{kCmdAutoMoveDrop})
            << c.name << ": only the whole command behind it";
        EXPECT_EQ(highestReceivedCommandTick(), 5u) << c.name;
    }
}

// The spectator clock of the HUD readouts reads the newest received
// command tick through the query the game installs: at tick 7200 with
// commands up to 7600 it is far behind, up to 7450 it is not.
TEST_F(PlayerIntake, TheSpectatorClockComparesWithTheNewestReceivedCommand) {
    // Drawing needs the counter at 7200 for a moment. It is put back right after the draw, before
    // the result is checked and the next case is set up.
    const uint32_t savedStep = stepCounter;
    // Against tick 7200 the rows lie 7600 - 7200 = 400 and 7450 - 7200 = 250 ticks ahead. The
    // first gives "0", far behind, the second "1".
    const struct {
        uint32_t    newest;
        const char* specRT;
    } cases[] = {{7600, "0"}, {7450, "1"}};
    for (const auto& c : cases) {
        match_test::resetMatchState();
        resetReceivedCommandTick();
        netMessagesResetForTest();
        registerPlayerNetHandlers();
        createPlayer()->SetExists(true);
        CPlayerCommand command = autoMove(1.0f, 0.5f, 0.25f);
        command.execTick = c.newest;
        const Bytes message = message18(0, command);
        // The tick is raised by a received message and not set directly, so the whole way from the
        // handler to the readout is covered.
        onNetPlayerCommand(message.data(), message.size());
        ASSERT_EQ(highestReceivedCommandTick(), c.newest);
        stepCounter = 7200;
        MenuTextBlock block;
        drawSpecGameTime(0.0f, 0.0f, block);
        stepCounter = savedStep;
        EXPECT_STREQ(symGetPtr("_SpecRT"), c.specRT) << c.newest;
    }
}

// Per-tick replay records, damaged: what is dropped queues nothing and the
// reader goes on; what cannot be read whole ends the replay without
// reading past its end, and so does data that stops inside a tick.
TEST_F(PlayerIntake, DamagedReplayRecordsAreRefused) {
    // Joins records into one stream; the end of a tick is a record like the others and has to be
    // listed where it belongs.
    auto rec = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes fine = message18(0, commandAt(kCmdLocationCallout, 9));
    const Bytes end = {0};
    Bytes cut(fine.begin(), fine.end() - 1);
    // `failed` separates two kinds of damage. A record of known length with bad content is dropped
    // and reading goes on, so the good command after it is queued. A record of unknown type, or
    // one running past the data, ends the replay, and the good command after it is not reached. In
    // the row with data after the last end, both commands are queued, yet it fails as the second
    // tick has no end.
    const struct {
        const char*           name;
        Bytes                 records;
        std::vector<uint32_t> queued;     // player 0's queue after reading everything
        std::vector<std::string> chat;    // lines shown
        bool                  failed;     // the replay was refused as damaged
    } cases[] = {
        {"a command", rec({fine, end}), {kCmdLocationCallout}, {}, false},
        {"an unknown record stops the replay", rec({{99, 5, 77}, end, fine, end}), {}, {}, true},
        {"a NaN position is dropped, the next tick read",
         rec({message18(0, autoMove(kNaN, 1.0f, 0.0f)), end, fine, end}), {kCmdLocationCallout}, {}, false},
        {"an infinite value is dropped", rec({message18(0, autoMove(1.0f, kInf, 0.0f)), fine, end}),
         {kCmdLocationCallout}, {}, false},
        {"a speed beyond the stick is dropped",
         rec({message18(0, autoMove(1.0f, 98271.8f, 0.0f)), fine, end}), {kCmdLocationCallout}, {}, false},
        {"army slot 8 is dropped", rec({message18(0, build(8)), message18(0, build(2)), end}), {kCmdBuild}, {},
         false},
        {"a command for a slot without a player", rec({message18(4, commandAt(kCmdFireOn, 9)), end}), {}, {},
         false},
        {"records after the last tick's end", rec({fine, end, fine}), {kCmdLocationCallout, kCmdLocationCallout}, {}, true},
        {"a cut command", rec({cut}), {}, {}, true},
        {"a command of type 54", rec({{18, 0, 54, 1, 2, 3}, end, fine, end}), {}, {}, true},
        {"a chat line", rec({{250, 1, 2, 'g', 'g'}, end}), {}, {"gg"}, false},
        {"a chat line with its value", rec({{251, 2, 7, 0, 0, 0, 3, 'y', 'e', 's'}, end}), {}, {"yes"}, false},
        {"a chat line is only ever text",
         rec({{250, 0, 11, 'A', 'n', 'n', ':', '%', 's', ' ', '$', 'x', ';', 'q'}, end}), {},
         {"Ann (all):%s $x;q"}, false},
        {"a chat line past the data", rec({{250, 1, 200, 'g', 'g'}}), {}, {}, true},
        {"a chat line cut in its value", rec({{251, 2, 7, 0}}), {}, {}, true},
        {"a marker cut", rec({{20, 0, 1, 0}}), {}, {}, true},
    };
    for (const auto& c : cases) {
        match_test::resetMatchState();
        chatLogResetForTest();
        // At tick 0 the chat line with value 7 is still waiting for its tick, which is why the
        // waiting lines are gathered below along with the shown ones.
        stepCounter = 0;
        createPlayer()->SetExists(true);
        playTickBytes(c.records);
        ASSERT_TRUE(replayIsPlaying()) << c.name;
        // The cap of 10 ticks is well above the two a row can hold. A reader that never stopped
        // would fail the check after the loop and not hang the test.
        for (int tick = 0; tick < 10 && replayIsReading(); ++tick)
            replayReadTickToPlayers();
        EXPECT_FALSE(replayIsReading()) << c.name << ": the replay ends with its data";
        EXPECT_EQ(typesOf(playerAt(0)->commandQueue), c.queued) << c.name;
        // Shown, or waiting for their tick.
        std::vector<std::string> shown = chatWindow(kChatWindowMain).lines;
        for (const ChatLine& line : delayedChatLines()) shown.push_back(line.text);
        EXPECT_EQ(shown, c.chat) << c.name;
        // A replay that ends normally and one refused as damaged both stop reading; only this flag
        // tells them apart.
        EXPECT_EQ(replayFailed(), c.failed) << c.name << ": " << replayFailure();
        EXPECT_EQ(highestReceivedCommandTick(), 0u) << c.name << ": replayed records do not raise it";
    }
    // The value of a 251 line is its tick: the line waits for it.
    match_test::resetMatchState();
    chatLogResetForTest();
    stepCounter = 0;
    // Record 251, type 2, the tick 7 in four bytes with the lowest first, length 1, the text, and
    // the end of the tick.
    playTickBytes({251, 2, 7, 0, 0, 0, 1, 'x', 0});
    // Reading the tick only stores the line, with its type and tick; the window stays empty until
    // the counter reaches 7 and the waiting lines are drained.
    replayReadTickToPlayers();
    ASSERT_EQ(delayedChatLines().size(), 1u);
    EXPECT_EQ(delayedChatLines()[0].type, 2);
    EXPECT_EQ(delayedChatLines()[0].tick, 7);
    EXPECT_TRUE(chatWindow(kChatWindowMain).lines.empty());
    stepCounter = 7;
    drainDelayedChatLines();
    EXPECT_EQ(chatWindow(kChatWindowMain).lines, std::vector<std::string>{"x"});
    // Puts back the counter and the log this last part changed.
    stepCounter = 0;
    chatLogResetForTest();
}

// A replayed command reaches the second craft too, due at once.
TEST_F(PlayerIntake, AReplayedCommandAlsoDrivesTheSecondCraft) {
    CPlayer* player = localPlayer(true);
    stepCounter = 60;
    CPlayerCommand move = commandAt(kCmdMoveStick, 61);
    move.stickX = 100;
    CPlayerCommand pin = commandAt(kCmdLocationCallout, 61);
    // Both commands go through their wire form, as that is what `QueueReplayCommand` takes.
    for (const CPlayerCommand* c : {&move, &pin}) {
        CPlayerCommandWire wire;
        ASSERT_TRUE(c->Encode(wire));
        EXPECT_TRUE(player->QueueReplayCommand(wire));
    }
    EXPECT_EQ(typesOf(player->commandQueue), (std::vector<uint32_t>{kCmdMoveStick, kCmdLocationCallout}));
    // The pin is left out for the second craft, just as it is for live input.
    ASSERT_EQ(typesOf(player->commandQueue2), (std::vector<uint32_t>{kCmdMoveStick}));
    // The second craft's copy is stamped with the current tick, 60, while the primary craft's
    // keeps the recorded 61.
    EXPECT_EQ(player->commandQueue2.At(0).execTick, 60u);
    EXPECT_EQ(player->commandQueue.At(0).execTick, 61u);
}

// A recorded replay with every kind of record, mutated at random (a fixed
// seed: the same mutations every run) and played back: nothing crashes,
// the reader stops within the data, and whatever reaches a queue is a
// record every client can run.
TEST_F(PlayerIntake, MutatedReplaysPlayWithoutHarm) {
    // Starts as a sound stream for two players, so that a mutation often damages one record in the
    // midst of good ones.
    Bytes recorded;
    auto add = [&](const Bytes& b) { recorded.insert(recorded.end(), b.begin(), b.end()); };
    for (uint32_t tick = 1; tick <= 20; ++tick) {
        add(message18(0, autoMove(1.0f + tick, 0.5f, 0.25f)));
        // The remainder keeps the army slot between 0 and 7, so the unmutated builds are
        // acceptable.
        add(message18(1, build(tick % 8)));
        CPlayerCommand stick = commandAt(kCmdMoveStick, tick);
        stick.stickX = static_cast<int16_t>(tick * 100);
        add(message18(0, stick));
        CPlayerCommand report = commandAt(kCmdScoreReport, tick);
        report.SetBlockU16(3, 77);
        add(message18(1, report));
        // The rarer records are spread over the 20 ticks: type `kReplayDropped` at 5, 10, 15 and
        // 20, `kReplayChat` at 7 and 14, `kReplayChatSender` at 9 and 18.
        if (tick % 5 == 0) add({kReplayDropped, 1, static_cast<uint8_t>(tick), 0, 0, 0});
        if (tick % 7 == 0) add({kReplayChat, 1, 3, 'a', 'b', 'c'});
        if (tick % 9 == 0) add({kReplayChatSender, 2, 1, 0, 0, 0, 2, 'h', 'i'});
        add({kReplayEndOfTick});
    }

    // The standard fixes the output of this generator for a given seed, and the numbers are cut
    // down with plain remainders, not with library distributions whose results may differ between
    // implementations.
    std::mt19937 random(0x51C0FFEEu);
    for (int round = 0; round < 300; ++round) {
        Bytes mutated = recorded;
        // Between 1 and 8 changes a round, applied one after another, so a later one works on data
        // an earlier one has already cut.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % mutated.size();
            switch (random() % 4) {
            case 0: mutated[at] = static_cast<uint8_t>(random()); break;
            case 1: mutated[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            case 2: mutated.resize(at); break;   // cut short
            // In a float stored lowest byte first, FF 7F as its upper two bytes sets every
            // exponent bit and makes it a NaN. The position is random, so this only sometimes hits
            // a float; elsewhere it is plain damage.
            default: {                           // a non-finite float's high bytes
                mutated[at] = 0xFF;
                if (at + 1 < mutated.size()) mutated[at + 1] = 0x7F;
            }
            }
            // A cut at position 0 leaves nothing, and the next change would take a remainder by
            // zero. One 0 byte, an empty tick, keeps the data non-empty.
            if (mutated.empty()) mutated.push_back(0);
        }
        // Names the round in a failure; with the fixed seed, that round has the same bytes on the
        // next run.
        SCOPED_TRACE(round);
        match_test::resetMatchState();
        for (int i = 0; i < 2; ++i) createPlayer()->SetExists(true);
        playTickBytes(mutated);
        int ticks = 0;
        // A changed byte can turn into a tick end, so the number of ticks is not known beforehand.
        // The limit turns a reader that makes no progress into a failed check.
        while (replayIsReading() && ticks < 1000) {
            replayReadTickToPlayers();
            ++ticks;
        }
        ASSERT_FALSE(replayIsReading()) << "the reader stops at the end of the data";
        // Checked with the intake's own test for received commands, so a replay can queue nothing
        // that a network message would be refused for.
        for (int slot = 0; slot < 2; ++slot) {
            const CPlayerCommandQueue& queue = playerAt(slot)->commandQueue;
            for (int i = 0; i < queue.Count(); ++i)
                EXPECT_TRUE(receivedCommandIsSound(queue.At(i))) << "slot " << slot << " record " << i;
        }
    }
}

}  // namespace
