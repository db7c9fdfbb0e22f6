// The player slots and the per-tick driver: the list and its accessors, the
// input roll, the phase step, the recycle and self-destruct charges, and
// the end of the list.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/outpostFixtures.h"

namespace {

// Makes the slot's player exist and spawns its craft at the origin.
CVarnTitan* spawnCraftFor(int slot, bool second) {
    // Can be called twice for one slot, the second time with `second` set, to give a player both
    // crafts: the list is then already long enough and is left as it is.
    ensurePlayerCount(slot);
    playerAt(slot)->SetExists(true);
    return spawnPlayerCraft({0.0f, 0.0f, 0.0f}, slot, second);
}

// One tick at 60 per second. Rates are per second, so a rate of 60 moves a value by 1 in a tick.
constexpr float kDt = 1.0f / 60.0f;

// Reads a symbol whose name carries the slot number. One that was never set gives an empty string,
// so a test can tell "not written" from "x0".
std::string sym(const char* format, int index) {
    char name[32];
    std::snprintf(name, sizeof(name), format, index);
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

// Adds to the match fixture the things these tests change themselves: the frame counter, the
// outposts, and the key, mouse and action tables.
class PlayerTick : public match_test::MatchTest {
protected:
    void TearDown() override {
        // The frame counter is global and decides which player gets its phase step, so it must not
        // leak into the next test.
        stepCounter = 0;
        for (COutpost* outpost : outposts)
            delete outpost;
        outposts.clear();
        setMouseButtonMasks(0, 0);
        clearKeyStates();
        inputActionsResetForTest();
        // The base's cleanup comes last, when the outposts made here are already gone.
        MatchTest::TearDown();
    }

    // Goes through SetExists even for false, so the exists symbol is published in both cases.
    CPlayer* addPlayer(bool exists = true) {
        CPlayer* player = createPlayer();
        player->SetExists(exists);
        return player;
    }

    // Owned by the vector and deleted in TearDown; tests must not delete what they get here.
    COutpost* addOutpost(int team) {
        outposts.push_back(new CTestOutpost(team));
        return outposts.back();
    }

    std::vector<COutpost*> outposts;
};

// ---------------------------------------------------------------------------
// The list and its accessors

TEST_F(PlayerTick, TheListGrowsBySlotAndAnswersOnlyInRange) {
    EXPECT_EQ(playerCount(), 0);
    EXPECT_FALSE(playerExists(0));
    // The argument is a slot, not a count: slot 2 needs three players. A smaller slot afterwards
    // does not shorten the list.
    ensurePlayerCount(2);
    ASSERT_EQ(playerCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(playerAt(i)->index, i);
    ensurePlayerCount(1);   // already long enough
    EXPECT_EQ(playerCount(), 3);

    playerAt(1)->SetExists(true);
    playerAt(2)->SetExists(false);
    struct Case {
        const char* name;
        int         index;
        bool        exists;
    };
    const Case cases[] = {
        {"negative", -1, false}, {"existing", 1, true}, {"not existing", 2, false}, {"past the end", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerExists(c.index), c.exists) << c.name;
}

// An index without a player gets true and the horde's mask and team in Survival. In the other
// modes tried the result is false and the outputs stay untouched, so a caller has to check the
// result before using them.
TEST_F(PlayerTick, AllianceInfoOfAnInvalidSlotIsTheHordesOnlyInSurvival) {
    CPlayer* player = addPlayer();
    player->allianceMask = 0x15;
    player->team = 3;
    struct Case {
        const char* name;
        int         mode;
        int         index;
        bool        result;
        uint32_t    mask;
        int         team;
    };
    const Case cases[] = {
        {"valid slot",             kGameModeFreeForAll, 0,  true,  0x15u,        3},
        {"9 in Survival",          kGameModeSurvival,   9,  true,  0xFFFFFFC0u,  1},
        {"-1 in Survival",         kGameModeSurvival,   -1, true,  0xFFFFFFC0u,  1},
        {"9 in free-for-all",      kGameModeFreeForAll, 9,  false, 0xAAAAAAAAu,  77},
        {"9 in the Tutorial",      kGameModeTutorial,   9,  false, 0xAAAAAAAAu,  77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMode = c.mode;
        // Marker values, so that an output left alone can be told from one that was written.
        uint32_t mask = 0xAAAAAAAAu;
        int team = 77;
        EXPECT_EQ(playerAllianceInfo(c.index, mask, team), c.result);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(team, c.team);
    }
    // The mask has the bits from 6 upwards set and bits 0 to 5 clear, which read as a signed
    // number is -64.
    EXPECT_EQ(static_cast<int32_t>(0xFFFFFFC0u), -64);
}

TEST_F(PlayerTick, LocalOrActiveIsTheLocalSlotOrAnExistingPlayerAlliedWithItself) {
    addPlayer()->allianceMask = 1u << 0;          // slot 0: own bit
    // The mask names slot 0, not slot 1, so this player is accepted only because it is the local
    // one.
    addPlayer()->allianceMask = 1u << 0;          // slot 1: without its own bit
    addPlayer(false)->allianceMask = 1u << 2;     // slot 2: not existing
    setNetLocalPlayerIndex(1);
    struct Case {
        const char* name;
        int         index;
        bool        result;
    };
    const Case cases[] = {
        {"own bit", 0, true}, {"local slot", 1, true}, {"not existing", 2, false},
        {"out of range", 5, false}, {"negative", -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerIsLocalOrActive(c.index), c.result) << c.name;
    // No player has this index, so the comparison with the local slot has to come before the range
    // check. A true result does not mean that playerAt may be called with it.
    setNetLocalPlayerIndex(5);
    EXPECT_TRUE(playerIsLocalOrActive(5)) << "the local slot even without a player";
}

TEST_F(PlayerTick, ResettingInputsKeepsFlagsAndInjectedActions) {
    CPlayer* player = addPlayer();
    player->input.flags = 3;
    player->input.held = 0x0F;
    player->input.changed = 0xF0;
    // Injected actions wait here for the next input roll, which turns them into held ones.
    // Clearing them with the rest would lose actions that have not been seen yet.
    player->input.injected = 0x100;
    player->input.SetMoveStick(100, -100);
    player->input.SetAimStick(-5, 5);
    resetAllPlayerInputs();
    EXPECT_EQ(player->input.flags, 3u);
    EXPECT_EQ(player->input.held, 0u);
    EXPECT_EQ(player->input.changed, 0u);
    EXPECT_EQ(player->input.injected, 0x100u);
    EXPECT_EQ(player->input.moveStick.x, 0);
    EXPECT_EQ(player->input.aimStick.y, 0);
}

// Destroying the players kills both crafts at once and frees them with the
// deferred deletion; the list is empty and the crafts are gone after it.
TEST_F(PlayerTick, DestroyingAllPlayersDestroysBothCraftsDeferred) {
    spawnCraftFor(0, false);
    spawnCraftFor(0, true);
    spawnCraftFor(1, false);
    CVarnTitan* primary = playerAt(0)->craft;
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(playerAt(0)->secondCraft, nullptr);
    // Taken as a base line, since the spawns may have left something waiting already.
    const int pending = pendingDeleteCount();
    destroyAllPlayers();
    EXPECT_EQ(playerCount(), 0);
    EXPECT_EQ(pendingDeleteCount(), pending + 3);
    // Reading the craft is still allowed here because it is just queued. After deleteAllPending
    // the pointer must not be used.
    EXPECT_TRUE(primary->IsDead()) << "killed now, freed later";
    deleteAllPending();
    EXPECT_EQ(pendingDeleteCount(), 0);
}

// ---------------------------------------------------------------------------
// The input roll

TEST_F(PlayerTick, ASlotThatDoesNotExistOnlyRollsItsInput) {
    CPlayer* ghost = addPlayer(false);
    // 0x24 replaces the held actions, and `changed` gets the difference from before: 0x04 was held
    // already, so 0x20 is left. The injected set is then empty, so an action lasts one roll unless
    // it is injected again.
    ghost->input.injected = 0x24;
    ghost->input.held = 0x4;
    // Charges that a full tick would move: with recycling held the timer would grow. Finding it at
    // 0.5 shows that the slot was not ticked.
    ghost->recycleTimer = 0.5f;
    ghost->control[0].recycling = 1;
    ghost->selfDestructTimer = 0.25f;

    updateAllPlayers(kDt);
    EXPECT_EQ(ghost->input.held, 0x24u);
    EXPECT_EQ(ghost->input.changed, 0x20u);
    EXPECT_EQ(ghost->input.injected, 0u);
    EXPECT_FLOAT_EQ(ghost->inactiveTime, 0.0f) << "no tick";
    EXPECT_FLOAT_EQ(ghost->recycleTimer, 0.5f);
    EXPECT_EQ(sym("Factories%d", 0), "") << "no phase step";

    uint32_t state = 0x1234u;
    bool parity = true;
    ghost->AddToSyncHash(state, parity);
    EXPECT_EQ(state, 0x1234u) << "nothing in the checksum";
    EXPECT_TRUE(parity);

    // Existing, the same player ticks.
    ghost->SetExists(true);
    updateAllPlayers(kDt);
    EXPECT_FLOAT_EQ(ghost->inactiveTime, kDt);
    // The symbol was unset before, so "x0" shows that the phase step ran and found no factories.
    EXPECT_EQ(sym("Factories%d", 0), "x0");
}

// Devices are sampled only for a human slot while a match runs live; the
// injected actions become held either way.
TEST_F(PlayerTick, InjectedActionsAreHeldWhetherOrNotDevicesAreSampled) {
    CPlayer* human = addPlayer();
    CPlayer* computer = addPlayer();
    CFortress fortress0(0);   // both teams stand: the match goes on
    CFortress fortress1(1);
    // Two actions, held by their keys in both slots.
    test_packs::mountMembers({{kBindingsFile, "add One KB_One\nadd Two KB_Two\nbind Q One\nbind E Two\n"}});
    ASSERT_TRUE(loadInputActions(kBindingsFile));
    // The keys are down in both slots, so if the computer player does not show them it is because
    // its devices were not read.
    for (int slot : {0, 1})
        for (const char* key : {"Q", "E"})
            setKeyBits(slot, keyCodeByName(key), false);
    struct Case {
        const char* name;
        bool        match;
        bool        spectating;
        // One and Two are the first two actions, bits 0 and 1, so sampling adds 0x03 to the
        // injected 0x40 and gives 0x43.
        uint64_t    humanHeld;
    };
    const Case cases[] = {
        {"menu: nothing sampled", false, false, 0x40},
        {"spectating",            true,  true,  0x40},
        {"a live match",          true,  false, 0x43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMatchActive(c.match, c.match);   // leaving a match releases computer players
        // Has to be done in each round and after setMatchActive, which takes the AI away when a
        // match is left.
        computer->SetupAI({}, nullptr, nullptr, false);
        setNetConnectionState(c.spectating, c.spectating);
        // The roll uses up the injected actions, so they are set again for each case.
        human->input.injected = 0x40;
        computer->input.injected = 0x40;
        updateAllPlayers(kDt);
        // Guards the case itself: had the update ended the match, the devices would not have been
        // sampled for another reason.
        EXPECT_EQ(app.IsMatchRunning(), c.match);
        EXPECT_EQ(human->input.held, c.humanHeld);
        EXPECT_EQ(computer->input.held, 0x40u) << "a computer player never samples the devices";
        setNetConnectionState(false, false);
    }
}

// The craft events count as activity only with the fire button held or a
// dead craft (no event runs yet); the second craft's never do.
TEST_F(PlayerTick, CraftEventsResetTheInactiveTimeOnFireOrDeath) {
    CPlayer* player = addPlayer();
    struct Case {
        const char* name;
        uint8_t     fireHeld;
        uint8_t     secondFireHeld;
        bool        dead;
        float       inactive;
    };
    const Case cases[] = {
        {"idle",                      0, 0, false, 5.0f},
        {"fire held",                 1, 0, false, 0.0f},
        {"dead",                      0, 0, true,  0.0f},
        {"the second craft's fire",   0, 1, false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again per case, because a case that counts as activity leaves 0.
        player->inactiveTime = 5.0f;
        player->control[0].fireHeld = c.fireHeld;
        player->control[1].fireHeld = c.secondFireHeld;
        player->dead = c.dead;
        // Called directly and not through Tick, which would add kDt to the inactive time; so an
        // idle player keeps exactly 5.
        player->ProcessCraftEvents(kDt);
        EXPECT_FLOAT_EQ(player->inactiveTime, c.inactive);
    }
}

// ---------------------------------------------------------------------------
// The phase step

TEST_F(PlayerTick, PhaseStepsRunOnFramesZeroAndOneThenOncePerEightFrames) {
    // Eight players, one for each remainder, so that from frame 2 on exactly one of them gets its
    // step per frame.
    for (int i = 0; i < 8; ++i)
        addPlayer();
    for (uint32_t frame = 0; frame < 20; ++frame) {
        stepCounter = frame;
        for (int i = 0; i < 8; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "Factories%d", i);
            // A marker that the phase step overwrites. It is set for the whole list before the
            // first player ticks.
            symSet(name, "-");
        }
        for (int i = 0; i < 8; ++i)
            playerAt(i)->Tick(kDt);
        for (int i = 0; i < 8; ++i) {
            // Frames 0 and 1 serve everyone, so no player waits for its first values. After that
            // frame 10 belongs to player 2 (10 % 8), frame 16 to player 0.
            const bool expected = frame < 2 || frame % 8 == static_cast<uint32_t>(i);
            EXPECT_EQ(sym("Factories%d", i) != "-", expected) << "frame " << frame << " player " << i;
        }
    }
}

TEST_F(PlayerTick, ThePhaseStepMultipliesTheOwnTeamsOutposts) {
    CPlayer* player = addPlayer();
    player->team = 2;
    // The multipliers of the team's outposts are multiplied together. This one counts as a power
    // station because its power multiplier is above 1.
    COutpost* station = addOutpost(2);
    station->mPowerMult = 1.5f;
    station->mCreditsMult = 2.0f;
    station->mXpMult = 1.25f;
    COutpost* factory = addOutpost(2);
    // Shortens the build time, which makes it a factory. Its power multiplier is passed over, so
    // the product stays 1.5 and does not become 0.75.
    factory->mBuildTimeMult = 0.5f;
    factory->mPowerMult = 0.5f;     // below 1: multiplies nothing, no station
    COutpost* other = addOutpost(3);
    other->mPowerMult = 4.0f;
    other->mBuildTimeMult = 0.25f;

    stepCounter = 0;
    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->powerMult, 1.5f);
    EXPECT_FLOAT_EQ(player->creditsMult, 2.0f);
    EXPECT_FLOAT_EQ(player->buildTimeMult, 0.5f);
    EXPECT_FLOAT_EQ(player->xpMult, 1.25f);
    EXPECT_EQ(sym("Factories%d", 0), "x1");
    EXPECT_EQ(sym("HasFactories%d", 0), "1");
    EXPECT_EQ(sym("Powerstations%d", 0), "x1");
    EXPECT_EQ(sym("HasPowerstations%d", 0), "1");

    player->team = 5;   // owns nothing
    // The next frame that is slot 0's turn. In between, the player would keep the values of its
    // old team.
    stepCounter = 8;
    player->Tick(kDt);
    // The products start from 1 again in each phase step; they do not build on the result of the
    // last one.
    EXPECT_FLOAT_EQ(player->powerMult, 1.0f);
    EXPECT_FLOAT_EQ(player->buildTimeMult, 1.0f);
    EXPECT_EQ(sym("Factories%d", 0), "x0");
    EXPECT_EQ(sym("HasPowerstations%d", 0), "0");
}

// ---------------------------------------------------------------------------
// Power, timers, recycle and self-destruct

TEST_F(PlayerTick, PowerIntegratesWithinItsBoundsAndTimersStopAtZero) {
    CPlayer* player = addPlayer();
    stepCounter = 3;   // not this player's phase tick: the team power block stays as set
    struct Case {
        const char* name;
        float       power;
        float       rate;
        float       expected;
    };
    // One tick adds rate / 60: 100 + 1 is 101, 1499.5 + 1 is cut to powerMax, and 0.5 - 1 stops at
    // 0.
    const Case cases[] = {
        {"grows",          100.0f, 60.0f,   101.0f},
        {"capped",         1499.5f, 60.0f,  1500.0f},
        {"floored",        0.5f,   -60.0f,  0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->power = c.power;
        player->powerRate = c.rate;
        player->powerMax = 1500.0f;
        player->Tick(kDt);
        EXPECT_FLOAT_EQ(player->power, c.expected);
    }
    // Less than one tick, which is about 0.0167, so subtracting without a bound would give a
    // negative time.
    player->cooldownTimer = 0.01f;
    player->invincibleTime = 1.0f;
    player->inactiveTime = 2.0f;
    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->cooldownTimer, 0.0f);
    EXPECT_FLOAT_EQ(player->invincibleTime, 1.0f - kDt);
    EXPECT_FLOAT_EQ(player->inactiveTime, 2.0f + kDt);
}

TEST_F(PlayerTick, ARecycleHeldForItsTimeWithNothingCarriedPaysNothingAndRestarts) {
    spawnCraftFor(0, false);
    CPlayer* player = playerAt(0);
    player->credits = 100;
    player->patrolDrawing = 1;
    player->control[0].recycling = 1;
    // Puts the charge right at its end, so the next tick completes it.
    player->recycleTimer = player->def.RecycleTime;
    player->Tick(kDt);
    // The tick that completes a charge also begins the next one, so the timer shows one kDt and
    // not 0 while recycling is still held.
    EXPECT_FLOAT_EQ(player->recycleTimer, kDt);
    EXPECT_EQ(player->credits, 100);
    EXPECT_EQ(player->patrolDrawing, 1) << "nothing carried: nothing reset";
    EXPECT_FLOAT_EQ(player->control[0].actionCooldown, 0.0f);

    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->recycleTimer, 2.0f * kDt) << "charging";
    // Letting go drops the charge at once; it does not run down slowly.
    player->control[0].recycling = 0;
    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->recycleTimer, 0.0f) << "released";
}

TEST_F(PlayerTick, ARecycleWithUnitsCarriedResetsBothCrafts) {
    spawnCraftFor(0, false);
    spawnCraftFor(0, true);
    CPlayer* player = playerAt(0);
    player->craft->carriedLoad = 2.0f;
    player->secondCraft->carriedLoad = 3.0f;
    player->secondCraft->reservedPickups = 2;
    player->patrolDrawing = 1;
    player->control[0].recycling = 1;
    // Half a second past the end: the surplus is dropped, so the timer again restarts at one kDt.
    player->recycleTimer = player->def.RecycleTime + 0.5f;
    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->recycleTimer, kDt);
    EXPECT_EQ(player->patrolDrawing, 0);
    // The cooldown becomes 0.1 and loses one kDt in the same tick, which leaves about 0.083.
    EXPECT_FLOAT_EQ(player->control[0].actionCooldown, 0.1f - kDt) << "set, then counted down by the respawn tick";
    // The recycle flag was set on the first control block alone, yet the second craft gives up its
    // load and its reserved pickups too.
    EXPECT_FLOAT_EQ(player->secondCraft->carriedLoad, 0.0f);
    EXPECT_EQ(player->secondCraft->reservedPickups, 0);
}

TEST_F(PlayerTick, SteeringEveryTickKeepsTheSelfDestructChargeFromTheBlast) {
    spawnCraftFor(0, false);
    CPlayer* player = playerAt(0);
    // Half a second is 30 ticks, short enough for the loops below.
    player->def.SelfDestructTime = 0.5f;
    player->control[0].selfDestructArmed = 1;
    symSet("P_Name0", "Pilot");
    // Empties the feed, so the entries looked at below come from this test.
    eventFeedResetForTest();

    // Steering on every tick: the charge never grows.
    for (uint32_t frame = 10; frame < 130; ++frame) {
        stepCounter = frame;
        // Marks the input as made on the current frame; the charge looks at the distance between
        // the two.
        player->control[0].lastInputFrame = static_cast<int>(frame);
        player->Tick(kDt);
        ASSERT_FLOAT_EQ(player->selfDestructTimer, 0.0f) << "frame " << frame;
    }
    EXPECT_EQ(player->control[0].selfDestructArmed, 1);

    // Steering stops: two frames of grace, then the charge builds to the
    // blast, which disarms and restarts the charge.
    player->selfDestructTimer = 0.25f;
    int frames = 0;
    // lastInputFrame stays at 129 from here on, so the distance grows. The bound of 400 ends the
    // loop if no blast comes, and the check after it then fails instead of the test hanging.
    for (uint32_t frame = 130; player->control[0].selfDestructArmed != 0 && frame < 400; ++frame, ++frames) {
        stepCounter = frame;
        player->Tick(kDt);
    }
    EXPECT_EQ(player->control[0].selfDestructArmed, 0);
    EXPECT_FLOAT_EQ(player->selfDestructTimer, kDt) << "the blast's tick restarts the charge";
    // From 0.25 to 0.5 the charge would need 15 ticks without the grace, so the blast has to come
    // later than that.
    EXPECT_GT(frames, 15);
    bool fed = false;
    for (const EventFeedEntry& entry : eventFeedEntries()) {
        fed = true;
        EXPECT_EQ(entry.kind, 4);
        EXPECT_EQ(entry.textB, "Pilot");
    }
    // The loop above checks nothing when the feed is empty; this makes sure that the blast left an
    // entry at all.
    EXPECT_TRUE(fed);

    // Disarmed: the charge stays at 0.
    player->selfDestructTimer = 0.3f;
    player->Tick(kDt);
    EXPECT_FLOAT_EQ(player->selfDestructTimer, 0.0f);
}

}  // namespace
