// The respawn tick of a player's crafts and the respawn placement: repair,
// blends, transform timers and fuel while alive; the fortress rule, the
// pre-respawn wait, the glide, the paid respawn with its retry, the second
// craft's window, reconstruction and revival while dead.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

// Steps a real player, craft and fortress through RespawnTick at 60 ticks a second and checks what
// each phase leaves behind. A dead craft first waits out preRespawnDelay, then glides to a point
// above its fortress while respawnCountdown runs. Credits are taken when that reaches zero, and
// reconstruction has to finish before the player lives again. The phases share the player's dead
// flag, hull and credits, the per-craft CCraftControl timers and the global stepCounter, which has
// to advance before the tick because frames are stamped and compared with it.
constexpr float kTick = 1.0f / 60.0f;
// Lies 50 units from the origin on a 3-4-5 triangle, so the direction to the centre has the round
// components -0.6 and -0.8.
const Vec3 kStart = {30.0f, 40.0f, 2.0f};
const Vec3 kFortressAt = {20.0f, 0.0f, 1.0f};

// Holds one complete setting: physics with its group and material files, player 0 on team 0 with
// 500 credits, its craft, and a fortress for that team. The player and the craft belong to the
// game's own tables and are plain pointers here; the fortress belongs to the fixture.
class Respawn : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        setVisLatency(true);   // the secondary world exists for a second craft
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        physInit(nullptr, nullptr);
        // A start well above zero keeps frame differences such as stepCounter - 60 positive, and
        // lies past the first ten ticks, in which a respawn also moves the pets.
        stepCounter = 1000;
        setPlayerStart(0, kStart);
        ensurePlayerCount(0);
        player = playerAt(0);
        player->team = 0;
        player->SetExists(true);
        CVarnDef& def = player->def;
        // Two shapes, a box and a sphere, so that the trimmed wreck (one shape) can be told from
        // the restored craft (two). The definition is filled in before the craft is spawned,
        // because the collision body is built from it and from VehicleScale.
        def.AirCollisionDef = {"Box 1 2 0.5", "at 0 -1 0 Sphere 0.5"};
        def.VehicleScale = {2.0f, 2.0f, 2.0f};
        def.PreRespawnTimer = 2.0f;
        def.RespawnTimer = 5.0f;
        def.RespawnCreditsCost = 100;
        def.InvincibleTimer = 3.0f;
        def.HullMaxStrength = 200.0f;
        def.FuelCapacity = 100.0f;
        def.Fuel_OnStart = 100.0f;
        def.FuelConsumption = 12.0f;
        def.FuelConsumptionRobotScalar = 0.5f;
        // The three numbers are the delay in seconds, the repair per second while flying, and the
        // repair per second while walking. The second set applies to a craft that is standing
        // still.
        def.VarnAutoRepair = {5.0f, 2.0f, 4.0f};
        def.VarnAutoRepairStill = {3.0f, 4.0f, 8.0f};
        def.CameraTransitionTimeToAir = 0.5f;
        def.CameraTransitionTimeToGnd = 0.25f;
        player->credits = 500;
        craft = spawnPlayerCraft(kStart, 0, false);
        ASSERT_NE(craft, nullptr);
        fortress = std::make_unique<CFortress>(0);
        fortress->SetPosition(kFortressAt);
    }
    void TearDown() override {
        // The fortress is freed while the players and the physics world still exist; Reset takes
        // those down.
        fortress.reset();
        Reset();
    }
    static void Reset() {
        playersDestroyCrafts();
        // Crafts are queued for deletion rather than freed at once, so the queue is emptied before
        // their players and the physics go. Deleting may queue more, hence several rounds, with a
        // limit of eight so that a queue that does not empty cannot hang the test.
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
        destroyAllPlayers();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        unmountAllPacks();
        clearPlayerStarts();
        setVisLatency(false);
        setDoubleRewards(false);
        GameMode = kGameModeFreeForAll;
        matchOver = false;
        stepCounter = 0;
    }

    // What the loss of the craft leaves behind: the player dead with the
    // respawn waits set, the wreck where it fell.
    void destroy(const Vec3& at) {
        player->SetDead(true);
        player->hullPoints = 0.0f;
        // Both crafts' waits are set, though the second slot matters only once a second craft
        // exists. respawnTimeBonus is a factor on the countdown: at 1 it stays the full 5 seconds.
        for (CCraftControl& c : player->control) {
            c.preRespawnDelay = player->def.PreRespawnTimer;
            c.respawnCountdown = player->def.RespawnTimer * player->totalStats.respawnTimeBonus;
        }
        craft->SetPosition(at);
        physTrimCompound(craft);   // the loss keeps the compound's last shape
    }
    int shapeCount() const {
        const btCollisionShape* shape = craft->bodies[kPhysWorldPrimary]->getCollisionShape();
        // A body whose shape is not a compound counts as one shape, so the helper works for either
        // form of the craft.
        return shape->isCompound() ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : 1;
    }
    float bodyWidth() const {
        btVector3 low, high;
        // The box is taken at the identity transform, so the width does not depend on where the
        // craft is or which way it faces.
        craft->bodies[kPhysWorldPrimary]->getCollisionShape()->getAabb(btTransform::getIdentity(), low, high);
        return high.x() - low.x();
    }
    // One player tick's respawn steps, then the tick's model update.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++stepCounter;
            // Read once before either craft is ticked. If the primary craft revives the player in
            // this tick, the second one is still handled as belonging to a player who was dead
            // when the tick began.
            const bool wasDead = player->dead;
            player->RespawnTick(kTick, craft, wasDead);
            if (player->secondCraft != nullptr)
                player->RespawnTick(kTick, player->secondCraft, wasDead);
            updateModelInstances(kTick);
        }
    }
    Vec3 spawnAbove() const { return {kFortressAt.x, kFortressAt.y, kFortressAt.z + 5.5f}; }

    CPlayer*                   player = nullptr;
    CVarnTitan*                craft  = nullptr;
    std::unique_ptr<CFortress> fortress;
};

void expectAt(const CVarnTitan* craft, const Vec3& p) {
    EXPECT_FLOAT_EQ(craft->Position().x, p.x);
    EXPECT_FLOAT_EQ(craft->Position().y, p.y);
    EXPECT_FLOAT_EQ(craft->Position().z, p.z);
}

TEST_F(Respawn, ADestroyedCraftWaitsGlidesPaysAndComesBack) {
    const Vec3 wreck = {-10.0f, 5.0f, 3.0f};
    const float width = bodyWidth();
    // The box's x value of 1 spans 2 units, and the scale of 2 makes that 4. The tolerance leaves
    // room for a collision margin.
    EXPECT_NEAR(width, 4.0f, 0.1f) << "the box at the definition's scale";
    destroy(wreck);
    EXPECT_EQ(shapeCount(), 1) << "the loss keeps one shape";
    CCraftControl& c = player->control[0];
    // Steering fuel left over from before the loss must not be charged to the rebuilt craft, so
    // the first dead tick clears it together with the repair timer.
    c.fuelDemand = 2.0f;
    tick();
    EXPECT_EQ(c.fuelDemand, 0.0f);
    EXPECT_EQ(c.autoRepairTimer, 0.0f);
    EXPECT_EQ(craft->lastCarryChangeFrame, static_cast<int32_t>(stepCounter)) << "the carry change is stamped";

    // The pre-respawn wait: the wreck stays where it fell.
    tick(118);
    expectAt(craft, wreck);
    // The wait is 2 s, or 120 ticks. The single tick above and the 118 after it leave one, and the
    // respawn countdown has not started yet.
    EXPECT_NEAR(c.preRespawnDelay, 1.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.respawnCountdown, 5.0f);
    tick();
    EXPECT_LE(c.preRespawnDelay, 1e-5f);

    // The glide: toward 5.5 above the fortress, ever closer.
    float lastDistance = vec3Length(wreck - spawnAbove());
    int glideTicks = 0;
    // The payment is what ends the glide, so the change in credits serves as the signal. The limit
    // of 400 ticks, against about 300 expected, keeps a craft that never pays from looping
    // forever.
    while (player->credits == 500 && glideTicks < 400) {
        tick();
        ++glideTicks;
        // The tick that pays also places the craft at the spawn point, so it is left out of the
        // distances. lastDistance then tells how near the glide alone had come.
        if (player->credits != 500)
            break;
        const float distance = vec3Length(craft->Position() - spawnAbove());
        EXPECT_LE(distance, lastDistance) << glideTicks;
        lastDistance = distance;
        EXPECT_TRUE(player->dead);
        EXPECT_TRUE(player->IsActiveInMatch()) << "a respawning player still counts";
    }
    EXPECT_NEAR(glideTicks, 301, 1) << "5 s of countdown";
    EXPECT_LT(lastDistance, 0.5f);

    // Paid: 100 credits at the tick the countdown ran out; the craft is
    // put at the spawn point with a full hull and stays dead until its
    // reconstruction is done.
    EXPECT_EQ(player->credits, 400);
    // The frame of the payment is kept because a second craft may respawn only shortly after it.
    EXPECT_EQ(player->respawnPaidFrame, static_cast<int>(stepCounter));
    expectAt(craft, spawnAbove());
    EXPECT_FLOAT_EQ(player->hullPoints, player->MaxHull());
    int rebuildTicks = 0;
    while (player->dead && rebuildTicks < 600) {
        EXPECT_TRUE(player->IsActiveInMatch());
        tick();
        ++rebuildTicks;
    }
    EXPECT_FALSE(player->dead);
    EXPECT_STREQ(symGetPtr("QVA0"), "1");
    EXPECT_FLOAT_EQ(player->invincibleTime, 3.0f);
    expectAt(craft, spawnAbove());
    EXPECT_EQ(player->credits, 400) << "paid once";
    EXPECT_EQ(physBodyCount(craft, kPhysWorldPrimary), 1);
    EXPECT_EQ(craft->bodies[kPhysWorldPrimary]->group, physGroupIndexByName("0AM"));
    // The body was trimmed to one shape by the loss and has to be rebuilt from the definition.
    // Count and width are both checked, since shapes put back without VehicleScale would give the
    // right count at half the width.
    EXPECT_EQ(shapeCount(), 2) << "its flying shapes are back";
    EXPECT_FLOAT_EQ(bodyWidth(), width) << "at their scale";
}

TEST_F(Respawn, TheRespawnWaitsWhileTheTeamsFortressIsDown) {
    struct Case {
        const char* name;
        bool        fortress;
        float       fortressHitPoints;
        int         mode;
        bool        over;
        bool        waits;
    } cases[] = {
        {"fortress standing", true, 1000.0f, kGameModeFreeForAll, false, false},
        {"fortress destroyed", true, 0.0f, kGameModeFreeForAll, false, true},
        {"no fortress", false, 0.0f, kGameModeFreeForAll, false, true},
        {"no fortress in a challenge", false, 0.0f, kGameModeChallengeCapture, false, false},
        {"fortress destroyed in a challenge", true, 0.0f, kGameModeChallengeDestroy, false, false},
        {"a challenge that is over", false, 0.0f, kGameModeChallengeCapture, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous fortress is freed before the next is made, so the team does not have two at
        // once and the cases without one really have none.
        fortress.reset();
        if (k.fortress) {
            fortress = std::make_unique<CFortress>(0);
            fortress->SetPosition(kFortressAt);
            fortress->hitPoints = k.fortressHitPoints;
        }
        GameMode = k.mode;
        matchOver = k.over;
        const Vec3 wreck = {1.0f, 2.0f, 3.0f};
        destroy(wreck);
        player->control[0].preRespawnDelay = 0.0f;
        tick(30);
        EXPECT_TRUE(player->dead);
        if (k.waits) {
            // While waiting, the countdown is frozen at its full 5 s and the wreck does not move.
            // Otherwise 30 ticks take off half a second and the glide is already under way.
            EXPECT_FLOAT_EQ(player->control[0].respawnCountdown, 5.0f);
            expectAt(craft, wreck);
        } else {
            EXPECT_NEAR(player->control[0].respawnCountdown, 4.5f, 1e-4f);
            EXPECT_NE(craft->Position().x, wreck.x) << "it glides";
        }
    }
}

TEST_F(Respawn, WithoutTheCreditsTheCraftWaitsAtItsSpawnPointAndRetriesEveryTick) {
    player->credits = 99;
    destroy({0.0f, 0.0f, 0.0f});
    CCraftControl& c = player->control[0];
    c.preRespawnDelay = 0.0f;
    // Shorter than one tick of about 0.0167 s, so the very first tick runs it past zero and asks
    // for the payment.
    c.respawnCountdown = 0.01f;
    for (int i = 0; i < 5; ++i) {
        tick();
        EXPECT_TRUE(player->dead);
        // The countdown is set to a tiny positive value instead of zero. The payment is tried at
        // the moment it crosses zero, so a value of zero or below would stop the retries.
        EXPECT_FLOAT_EQ(c.respawnCountdown, 0.0001f) << "crosses zero again next tick";
        EXPECT_EQ(player->credits, 99);
        expectAt(craft, spawnAbove());
    }
    player->credits = 100;
    tick();
    // Having exactly the cost is enough: 100 - 100 = 0.
    EXPECT_EQ(player->credits, 0);
    EXPECT_EQ(player->respawnPaidFrame, static_cast<int>(stepCounter));
    tick(400);
    EXPECT_FALSE(player->dead);
}

TEST_F(Respawn, AHardcorePlayerAndTheTutorialAreNeverRebuilt) {
    for (const bool hardcore : {true, false}) {
        SCOPED_TRACE(hardcore ? "hardcore" : "tutorial");
        player->totalStats.hardcore = hardcore ? 1.0f : 0.0f;
        GameMode = hardcore ? kGameModeFreeForAll : kGameModeTutorial;
        destroy({3.0f, 3.0f, 3.0f});
        // Twelve seconds, well beyond the 2 s wait and the 5 s countdown. The craft still glides
        // to the spawn point and the countdown runs on below zero, but nothing is paid, and the
        // player no longer counts as active in the match.
        tick(60 * 12);
        EXPECT_TRUE(player->dead);
        EXPECT_LT(player->control[0].respawnCountdown, 0.0f);
        EXPECT_EQ(player->credits, 500);
        expectAt(craft, spawnAbove());
        EXPECT_FALSE(player->IsActiveInMatch()) << "it cannot come back";
    }
}

TEST_F(Respawn, DoubledRewardsRunBothWaitsTwiceAsFast) {
    for (const bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        setDoubleRewards(doubled);
        player->credits = 500;
        destroy({0.0f, 0.0f, 10.0f});
        int waited = 0;
        for (; player->control[0].preRespawnDelay > 0.0f && waited < 400; ++waited)
            tick();
        int counted = 0;
        for (; player->credits == 500 && counted < 800; ++counted)
            tick();
        EXPECT_NEAR(waited, doubled ? 60 : 120, 1) << "2 s";
        // The countdown needs 300 ticks, or 150 at double speed, and the tick that pays is one
        // more. The tolerance of one covers rounding in the repeated subtraction of 1/60.
        EXPECT_NEAR(counted, doubled ? 151 : 301, 1) << "5 s, then the payment";
        tick(400);
        EXPECT_FALSE(player->dead);
    }
}

// The followed player's countdown goes when its craft is back; another
// player's return leaves the menus alone.
TEST_F(Respawn, TheFollowedPlayersReturnTakesItsRespawnWaitAway) {
    for (const int watched : {0, 1}) {
        SCOPED_TRACE(watched == 0 ? "followed" : "another player");
        watchedPlayer = watched;
        player->credits = 500;
        destroy({0.0f, 0.0f, 10.0f});
        // Lines queued by earlier steps are thrown away first, so that what is found afterwards
        // comes from this loss and return.
        script_test::drainPending();
        int ticks = 0;
        for (; player->dead && ticks < 1200; ++ticks)
            tick();
        ASSERT_FALSE(player->dead);
        std::vector<std::string> menuLines;
        // Other script lines may be queued by a return as well. Only those naming the respawn menu
        // are compared, and exactly one is expected for the followed player.
        for (const script_test::Pending& line : script_test::pendingLines())
            if (line.text.find("RespawnInfo") != std::string::npos) menuLines.push_back(line.text);
        EXPECT_EQ(menuLines, watched == 0 ? std::vector<std::string>{"clearmenu RespawnInfo.txt"}
                                          : std::vector<std::string>{});
    }
    // Reset does not touch the watched player, so it is put back here for the tests that follow.
    watchedPlayer = 0;
    script_test::drainPending();
}

TEST_F(Respawn, ASecondCraftFollowsOnlyWithin45TicksOfThePayment) {
    CVarnTitan* second = spawnPlayerCraft(kStart, 0, true);
    ASSERT_NE(second, nullptr);
    struct Case {
        int  paidAgo;
        bool proceeds;
    } cases[] = {{45, true}, {46, false}, {0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.paidAgo);
        player->SetDead(true);
        CCraftControl& c = player->control[1];
        c.preRespawnDelay = 0.0f;
        c.respawnCountdown = 0.001f;
        // The counter is raised just before the call below, so the payment frame is taken from
        // stepCounter + 1. With 45 the tick then sees a difference of exactly 45, the last one
        // that counts.
        player->respawnPaidFrame = static_cast<int>(stepCounter + 1) - k.paidAgo;
        second->SetPosition({0.0f, 0.0f, 0.0f});
        ++stepCounter;
        // The second craft is ticked on its own, not through tick(), so that the primary craft
        // cannot pay or revive the player in between.
        player->RespawnTick(kTick, second, true);
        EXPECT_EQ(player->credits, 500) << "the second craft never pays";
        if (k.proceeds) {
            EXPECT_LT(c.respawnCountdown, 0.0f);
            EXPECT_TRUE(player->dead) << "only the primary craft revives the player";
        } else {
            // Outside the window it falls back on the same tiny countdown as an unpaid primary
            // craft, and so asks again on the next tick.
            EXPECT_FLOAT_EQ(c.respawnCountdown, 0.0001f);
        }
        expectAt(second, spawnAbove());
    }
}

TEST_F(Respawn, AutoRepairStartsAfterItsDelayAtTheRateOfTheForm) {
    struct Case {
        const char* name;
        bool        still;
        bool        flying;
        bool        fireHeld;
        float       timer;
        float       gain;   // per second
    } cases[] = {
        {"moving, before the delay", false, true, false, 4.9f, 0.0f},
        {"moving, flying", false, true, false, 5.0f, 2.0f},
        {"moving, walking", false, false, false, 6.0f, 4.0f},
        {"still, before its delay", true, true, false, 2.9f, 0.0f},
        {"still, flying", true, true, false, 3.0f, 4.0f},
        {"still, walking", true, false, false, 3.0f, 8.0f},
        {"still but firing", true, true, true, 3.0f, 0.0f},
    };
    CCraftControl& c = player->control[0];
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        player->hullPoints = 50.0f;
        craft->flying = k.flying ? 1 : 0;
        c.fireHeld = k.fireHeld ? 1 : 0;
        c.autoRepairTimer = k.timer;
        // A craft counts as still by the age of its last input: 60 frames back here, against the
        // current frame for a moving one.
        c.lastInputFrame = k.still ? static_cast<int32_t>(stepCounter) - 60 : static_cast<int32_t>(stepCounter);
        tick();
        EXPECT_FLOAT_EQ(player->hullPoints, 50.0f + k.gain * kTick);
        EXPECT_FLOAT_EQ(c.autoRepairTimer, k.timer + kTick) << "the timer runs on";
    }
}

TEST_F(Respawn, FuelAskedForWhileEmptyIsChargedOnceEnergyReturns) {
    CCraftControl& c = player->control[0];
    craft->flying = 1;   // flying: no ground regeneration, the full cost
    c.energy = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Demand is added to, not replaced, so the three empty ticks leave 3. When energy is back
        // they are charged together: 12 * 3 / 60 = 0.6, which takes 50 down to 49.4.
        c.fuelDemand += 1.0f;   // the tick's steering
        tick();
        EXPECT_EQ(c.energy, 0.0f);
    }
    EXPECT_FLOAT_EQ(c.fuelDemand, 3.0f) << "kept while empty";
    c.energy = 50.0f;
    tick();
    EXPECT_FLOAT_EQ(c.energy, 50.0f - player->def.FuelConsumption * 3.0f * kTick);
    EXPECT_EQ(c.fuelDemand, 0.0f);

    // A cost above what is left empties the craft.
    c.energy = 0.1f;
    c.fuelDemand = 100.0f;
    tick();
    // The cost would be 12 * 100 / 60 = 20 against 0.1 left, and the energy stops at zero instead
    // of turning negative.
    EXPECT_EQ(c.energy, 0.0f);
}

TEST_F(Respawn, BlendsTimersAndCountersOfALivingCraft) {
    CCraftControl& c = player->control[0];
    // Walking: toward the walking blend and the walking camera.
    craft->flying = 0;
    c.walkBlend = 0.5f;
    c.cameraBlend = 0.05f;
    tick();
    // The walk blend moves by 2 per second, taking half a second from end to end. The camera blend
    // moves by one over the transition time of the form: walking takes off kTick / 0.25, about
    // 0.067, which is more than the 0.05 left.
    EXPECT_FLOAT_EQ(c.walkBlend, 0.5f + 2.0f * kTick);
    EXPECT_FLOAT_EQ(c.cameraBlend, 0.0f) << "clamped";
    // Flying: back.
    craft->flying = 1;
    tick();
    EXPECT_FLOAT_EQ(c.walkBlend, 0.5f);
    EXPECT_FLOAT_EQ(c.cameraBlend, kTick / 0.5f);

    c.transformTimer = 0.35f;
    c.transformStart = 0.7f;
    c.actionCooldown = 0.01f;
    c.transformLock = 2;
    c.rechargeTicks = 1;
    tick();
    const float left = 0.35f - kTick;
    EXPECT_FLOAT_EQ(c.transformTimer, left);
    // Progress is the square of the elapsed share, so the change starts slowly. Of 0.7 s about
    // 0.333 s are left, which makes 0.524 squared, or about 0.27.
    EXPECT_FLOAT_EQ(c.transformProgress, (1.0f - left / 0.7f) * (1.0f - left / 0.7f));
    EXPECT_EQ(craft->transforming, 1);
    EXPECT_EQ(c.actionCooldown, 0.0f);
    EXPECT_EQ(c.transformLock, 1);
    EXPECT_EQ(c.rechargeTicks, 0);
    // Half a second is longer than what is left of the transform. Timers and tick counters have to
    // stop at zero and the progress at 1, rather than run on.
    tick(30);
    EXPECT_EQ(c.transformTimer, 0.0f);
    EXPECT_EQ(c.transformProgress, 1.0f);
    EXPECT_EQ(craft->transforming, 0);
    EXPECT_EQ(c.transformLock, 0);
    EXPECT_EQ(c.rechargeTicks, 0);
}

TEST_F(Respawn, ACraftAtTheOriginKeepsItsFacingAndPetsFollowEarlyOn) {
    setPlayerStart(0, {0.0f, 0.0f, 0.0f});
    craft->SetOrientation({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    player->followers.push_back(std::make_unique<CFollower>(0));
    stepCounter = 9;
    // Called directly, the placement uses the player start plus 5.5 in height, even though the
    // fortress stands elsewhere. From the origin there is no direction to the centre, so the
    // facing must be kept rather than computed from a zero vector.
    player->RespawnCraft(craft, true);
    EXPECT_NEAR(craft->worldMatrix.m[4], 1.0f, 1e-6f) << "the facing it had";
    EXPECT_NEAR(craft->worldMatrix.m[5], 0.0f, 1e-6f);
    expectAt(craft, {0.0f, 0.0f, 5.5f});
    EXPECT_FLOAT_EQ(player->followers[0]->position.z, 5.5f) << "the pets are placed in the first 10 ticks";

    stepCounter = 10;
    setPlayerStart(0, kStart);
    player->RespawnCraft(craft, true);
    // Tick 10 is the first one that leaves the pets alone: the craft moves to x = 30 while the pet
    // stays at 0.
    EXPECT_FLOAT_EQ(player->followers[0]->position.x, 0.0f) << "later they find their own way";
    // The start is 50 units from the centre, so the x part of the direction is -30 / 50.
    EXPECT_NEAR(craft->worldMatrix.m[4], -0.6f, 1e-6f) << "far out it faces the centre";
}

}  // namespace
