// The game tick and the sync checksum: the order of the tick's steps as far
// as they can be seen, the unit step's rules (a still tick, units born or
// killed in the loop), the level state controller and the countdown, the
// join tabs' room list, "pQuarter"; the checksum's lockstep draw (none
// outside a map session, one in a match and on the menu map) and the state
// it folds in.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/frontend/lobbyFrame.h"
#include "game/match/serviceNames.h"
#include "game/match/syncChecksum.h"
#include "game/player/playerMatch.h"
#include "game/units/fortress.h"
#include "game/units/pad.h"
#include "game/units/shotSpawners.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

using match_test::MatchTest;
using script_test::sym;

constexpr float kStep = 1.0f / 60.0f;

// What ran during a tick, in order.
std::vector<std::string> g_events;

void note(const std::string& event) {
    g_events.push_back(event);
}

// "tickNote <word>": notes the word (a level state controller's line).
void tickNoteCommand(CConsoleArgs& args, CBaseObject*) {
    note(args.JoinArgs(1));
}
// "rooms <...>" lines: the room-list requests of the join tabs, noted with
// the simulation time they ran at.
void watchRooms(const CConsoleArgs& args) {
    if (args.ArgIs(0, "rooms"))
        note(args.JoinArgs(1) + " @" + std::to_string(static_cast<int>(clockGameTime() + 0.5f)));
}
CConsoleRegistrar gTickNoteReg("tickNote", tickNoteCommand, false, "tickNote <word>: notes the word (tests)");

// A placed object on the update list (the tick's last step).
class CUpdateProbe : public CPhysObj {
public:
    explicit CUpdateProbe(bool early = false) : CPhysObj(false) { JoinUpdateList(early); }
    void     Update(float dt) override {
        note("object " + std::to_string(dt));
        CPhysObj::Update(dt);
    }
};

// A placed object in no list but the all-objects list.
class CPlacedProbe : public CPhysObj {
public:
    CPlacedProbe() : CPhysObj(false) {}
};

// A unit on the update list that notes its updates and may act on others
// when updated. The movement step of a standing unit stops it: a unit that
// finds its speed 0 at its update ("moved") had its movement step in the
// tick's unit step before; the update sets the speed again.
class CProbeUnit : public CUnit {
public:
    std::string                 tag;
    std::function<void()>       onUpdate;
    explicit CProbeUnit(const char* t, int slot = 0) : CUnit(0, slot), tag(t) {
        unitListAdd(slot, this);
        JoinUpdateList(false);
        heldTick = -2;   // not held in the first ticks
        speed = 1.0f;
    }
    void     Update(float dt) override {
        note("unit " + tag + (speed == 0.0f ? " moved " : " ") + std::to_string(dt));
        speed = 1.0f;
        if (onUpdate)
            onUpdate();
    }
};

// A unit that counts its updates and, through the wheels a moving unit
// turns, its movement steps since its last update.
class CCountingUnit : public CUnit {
public:
    static constexpr float kStartPhase = 0.5f;
    int      updates       = 0;
    float    phaseAtUpdate = kStartPhase;
    explicit CCountingUnit(int slot) : CUnit(0, slot) {
        unitListAdd(slot, this);
        JoinUpdateList(slot == 1);
        heldTick = -2;
        Restart();
    }
    void     Restart() {
        unitFlags |= kUnitFlagOnPath;
        speed = 1.0f;
        wheelPhase = kStartPhase;
    }
    void     Update(float dt) override {
        ++updates;
        phaseAtUpdate = wheelPhase;
        CUnit::Update(dt);
        // Its behaviour stops a unit that no order keeps moving: it moves
        // again in the next tick's unit step.
        Restart();
    }
};

class GameTick : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        g_events.clear();
        setConsoleExecuteWatch(watchRooms);
    }
    void TearDown() override {
        setConsoleExecuteWatch(nullptr);
        for (CPhysObj* object : objects)
            delete object;
        objects.clear();
        g_events.clear();
        MatchTest::TearDown();
    }

    template <typename T, typename... Args>
    T* make(Args&&... args) {
        T* object = new T(std::forward<Args>(args)...);
        objects.push_back(object);
        return object;
    }

    // One tick as the frame driver runs it: the clock, then the tick.
    void tick(float dt = kStep) {
        clockTick();
        app.Tick(dt);
    }

    std::vector<CPhysObj*> objects;   // deleted at the end (they leave their lists then)
};

// ---------------------------------------------------------------------------
// The steps

TEST_F(GameTick, UnitsMoveFirstAndUpdateWithThePlacedObjectsLast) {
    mountLevels({}, {{"data/stateControllers/TickOrder.txt",
                      "StateController TickOrder {\n"
                      "    State Tick {\n"
                      "        Do [immediate] \"tickNote controller\"\n"
                      "    }\n"
                      "}\n"}});
    levelStateController = createStateController("TickOrder");
    ASSERT_NE(levelStateController, nullptr);
    make<CUpdateProbe>();
    make<CProbeUnit>("a");
    lobbyFrameResetForTest();
    CShotSpec tracer;
    tracer.life = 1.0f;
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 60.0f, tracer);
    matchOver = true;   // outside a real match the match-state update clears it

    tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"controller", "object 0.016667", "unit a moved 0.016667"}));
    EXPECT_FALSE(matchOver) << "the match-state update ran";
    ASSERT_EQ(shotEffects().size(), 1u);
    EXPECT_FLOAT_EQ(shotEffects()[0].position.x, 1.0f) << "the shot effects moved one tick";
    EXPECT_EQ(lobbyFrameState().boostFrames, 1) << "the lobby's frame ran once";
    EXPECT_EQ(tutorialLog().ticks, 1);
}

// A tick multiplier of 0: the units stand still, everything else runs.
TEST_F(GameTick, AStillTickSkipsOnlyTheUnits) {
    make<CUpdateProbe>();
    make<CProbeUnit>("a");
    ensurePlayerCount(0);
    playerAt(0)->SetExists(true);
    playerAt(0)->inactiveTime = 1.0f;

    CShotSpec tracer;
    tracer.life = 0.0f;
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 60.0f, tracer);
    matchOver = true;

    tick(0.0f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"object 0.000000", "unit a 0.000000"}));
    EXPECT_FALSE(matchOver) << "the players' update ran the match-state update";
    EXPECT_TRUE(shotEffects().empty()) << "the shot-effect step ran: a spent tracer is gone";
}

TEST_F(GameTick, AUnitBornInTheLoopWaitsAndOneKilledBeforeItsTurnIsSkipped) {
    CProbeUnit* first = make<CProbeUnit>("first");
    CProbeUnit* doomed = make<CProbeUnit>("doomed");
    make<CProbeUnit>("other", 1);
    first->onUpdate = [this, first, doomed]() {
        if (!doomed->IsDead())
            doomed->Kill();
        if (objects.size() == 3)
            make<CProbeUnit>("born");
        first->onUpdate = nullptr;
    };

    // The first unit's update kills the second before its turn and makes a
    // new one, which waits for the next tick; the next tick's unit step
    // moves the new one and skips the dead one.
    tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"unit first moved 0.016667", "unit other moved 0.016667"}));
    g_events.clear();
    doomed->speed = 1.0f;
    tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"unit first moved 0.016667", "unit other moved 0.016667",
                                                  "unit born moved 0.016667"}));
    EXPECT_EQ(doomed->speed, 1.0f) << "no movement step for the dead";
}

// Every live unit of every slot takes one movement step and one update
// (its behaviour) per tick, early and late update lists alike.
TEST_F(GameTick, EachLiveUnitMovesAndUpdatesOncePerTick) {
    CCountingUnit* units[3] = {make<CCountingUnit>(0), make<CCountingUnit>(1), make<CCountingUnit>(7)};
    for (int i = 0; i < 5; ++i)
        tick();
    const float oneStep = CCountingUnit::kStartPhase - kStep * 1.0f * 0.44f;
    for (const CCountingUnit* unit : units) {
        EXPECT_EQ(unit->updates, 5);
        EXPECT_EQ(unit->phaseAtUpdate, oneStep);
    }
}

// The countdown runs in the players' update, before the level controller:
// the tick in which it ends already runs the controller.
TEST_F(GameTick, TheLevelControllerWaitsForTheCountdown) {
    mountLevels({}, {{"data/stateControllers/CountdownLevel.txt",
                      "StateController CountdownLevel {\n"
                      "    State Tick {\n"
                      "        Do [immediate] \"sym inc LevelTicks\"\n"
                      "    }\n"
                      "    State GameStart {\n"
                      "        Do [immediate] \"sym set Started 1\"\n"
                      "    }\n"
                      "}\n"}});
    levelStateController = createStateController("CountdownLevel");
    ASSERT_NE(levelStateController, nullptr);
    symSetInt("LevelTicks", 0);
    inGame = true;
    inRealMatch = true;
    preGameSeconds = 1.5f * kStep;

    tick();
    EXPECT_EQ(sym("LevelTicks"), "0");
    EXPECT_EQ(sym("Started"), "<missing>");
    tick();
    EXPECT_EQ(sym("Started"), "1");
    EXPECT_EQ(sym("LevelTicks"), "1");
    tick();
    EXPECT_EQ(sym("LevelTicks"), "2");
}

TEST_F(GameTick, TheRoomListIsAskedForEveryFiveSecondsThenCleared) {
    const std::vector<std::string> refreshed = {
        "requestListNoClear @5",  "requestListNoClear @10", "requestListNoClear @15",
        "requestListNoClear @20", "requestListNoClear @25", "clear @30"};
    struct Case {
        const char*              name;
        int                      mode;
        bool                     joinTabs;
        bool                     connected;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"free-for-all", kGameModeFreeForAll, true, false, refreshed},
        {"survival", kGameModeSurvival, true, false, refreshed},
        {"menu map", kGameModeMenu, true, false, refreshed},
        {"tutorial", kGameModeTutorial, true, false, {}},
        {"challenge", kGameModeChallengeCapture, true, false, {}},
        {"join tabs off", kGameModeFreeForAll, false, false, {}},
        {"connected to a game server", kGameModeFreeForAll, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        match_test::resetMatchState();
        g_events.clear();
        inGame = true;
        GameMode = c.mode;
        matchToggles.showJoinTabs = c.joinTabs;
        setNetConnectionState(c.connected, false);
        for (int i = 0; i < 40 * 60; ++i)
            tick();
        EXPECT_EQ(g_events, c.expected);
    }
}

TEST_F(GameTick, PQuarterIsThePartOfTheQuarterBeforeTheClockMoves) {
    const struct {
        float matchTime;
        float quarter;
    } cases[] = {{0.0f, 0.0f}, {150.0f, 0.5f}, {450.0f, 0.5f}, {1275.0f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matchTime);
        matchTime = c.matchTime;
        previousMatchTime = c.matchTime;
        tick();
        EXPECT_FLOAT_EQ(symGetFloat("pQuarter"), c.quarter);
        EXPECT_FLOAT_EQ(matchTime, c.matchTime + kStep) << "the match clock stepped at the end";
    }
}

TEST_F(GameTick, EachDrawnFrameUpdatesTheCrafts) {
    match_test::spawnTestCraft(0);
    app.UpdateObjects(kStep);
    app.UpdateObjects(0.0f);
    EXPECT_EQ(playerAt(0)->craft->frameFollowUps, 2);
}

// A craft freed by anyone leaves its player with no pointer to it.
TEST_F(GameTick, APlayerForgetsACraftFreedBehindItsBack) {
    match_test::spawnTestCraft(0);
    match_test::spawnTestCraft(0, true);
    ASSERT_NE(playerAt(0)->craft, nullptr);
    ASSERT_NE(playerAt(0)->secondCraft, nullptr);
    destroyPlacedObject(playerAt(0)->craft);
    EXPECT_NE(playerAt(0)->craft, nullptr) << "a destroyed craft stays until it is freed";
    deleteAllPending();
    EXPECT_EQ(playerAt(0)->craft, nullptr) << "deferred deletion";
    EXPECT_NE(playerAt(0)->secondCraft, nullptr);
    // The player's tick and its checksum part run on without the craft.
    playerAt(0)->control[0].recycling = 1;
    playerAt(0)->control[0].selfDestructArmed = 1;
    playerAt(0)->stasisFrame = 1;
    updateAllPlayers(kStep);
    app.ComputeSyncChecksum();
    app.ClearMap(false);
    EXPECT_EQ(playerCount(), 0) << "the map clear frees the players";
    EXPECT_TRUE(craftList().empty()) << "and both crafts";
    app.UpdateObjects(kStep);   // nothing reads a freed craft
    updateAllPlayers(kStep);
    app.ComputeSyncChecksum();
    destroyAllPlayers();
    EXPECT_EQ(playerCount(), 0);
}

// ---------------------------------------------------------------------------
// The sync checksum

TEST_F(GameTick, TheChecksumDrawsOneLockstepNumberOnlyInAMapSession) {
    struct Case {
        const char* name;
        bool        inGameFlag;
        bool        realMatch;
        int         draws;
    };
    const Case cases[] = {
        {"no map session", false, false, 0},
        {"a match", true, true, 1},
        {"the menu map", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lockstepRandomReseed();
        setMatchActive(c.inGameFlag, c.realMatch);
        LockstepLanes expected = lockstepRandomLanes();
        for (int i = 0; i < c.draws; ++i)
            lockstepLanesStep(expected);

        app.ComputeSyncChecksum();
        EXPECT_EQ(lockstepRandomLanes().z, expected.z);
        EXPECT_EQ(lockstepRandomLanes().w, expected.w);
    }

    // In a session every tick's checksum differs through the draw alone;
    // outside one the same state gives the same value.
    setMatchActive(false, false);
    EXPECT_EQ(computeSyncChecksum(), computeSyncChecksum());
    setMatchActive(true, true);
    EXPECT_NE(computeSyncChecksum(), computeSyncChecksum());
}

// Every piece of simulated state the checksum holds changes it; a second
// craft, which only its own client has, must not.
TEST_F(GameTick, TheChecksumFoldsInTheSimulatedState) {
    struct Case {
        const char*           name;
        std::function<void()> change;
        bool                  changes;
    };
    const auto unitAt = [](int slot, int index) { return unitListAt(slot, index); };
    const Case cases[] = {
        {"an object joins the update list", [this] { make<CUpdateProbe>(false); }, true},
        {"an object joins the early-update list", [this] { make<CUpdateProbe>(true); }, true},
        {"an object is placed", [this] { make<CPlacedProbe>(); }, true},
        {"a unit moves", [&] { unitAt(7, 0)->SetPosition({1.0f, 0.0f, 0.0f}); }, true},
        {"a dead unit moves", [&] { unitAt(7, 0)->Kill(); unitAt(7, 0)->SetPosition({0.0f, 0.0f, 1.0f}); }, true},
        {"a unit loses hit points", [&] { unitAt(7, 0)->hitPoints -= 1.0f; }, true},
        {"a pad gets an ally", [] { padAt(0)->alliedTeamID = 1; }, true},
        {"a fog cell is seen", [] { fogRebuildTeam(0); }, true},
        {"a player gains credits", [] { playerAt(0)->credits += 1; }, true},
        {"a player's craft moves", [] { playerAt(0)->craft->SetPosition({0.0f, 0.5f, 0.0f}); }, true},
        {"a player stops existing", [] { playerAt(0)->SetExists(false); }, true},
        {"the local player gets its second craft", [] { match_test::spawnTestCraft(0, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outside a map session: the value depends on the state alone.
        for (CPhysObj* object : objects)
            delete object;
        objects.clear();
        match_test::resetMatchState();
        match_test::spawnTestCraft(0);
        make<CProbeUnit>("u", 7);
        make<CPad>(kPadKindPad, 0);
        make<CFortress>(0);   // what fog team 0 sees
        const uint32_t before = computeSyncChecksum();
        c.change();
        EXPECT_EQ(computeSyncChecksum() != before, c.changes);
    }
}

}  // namespace
