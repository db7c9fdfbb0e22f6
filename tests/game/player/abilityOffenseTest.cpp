// The offensive abilities of a craft: the enemy-craft search, the missile
// salvo's ticks and fire points, the air-to-air volley's cadence and
// targets, the EMP blast and its cooldown, bombs on the state controller's
// accepted triggers, the charged shot's animation states and its "sfire"
// release, the gun spray's cost, and the sword (its switch, attachments,
// attack directions and cooldown). Also the shipped fighter's bomb cadence
// data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/craftSupport.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/projectile.h"
#include "tests/game/player/craftPhysicsFixture.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// The dt handed to the tick methods. Whether a missile, an air-to-air volley or an EMP blast is
// due depends on stepCounter, which the tests set by hand, so passing this step does not bring a
// shot any nearer.
constexpr float kTick = 1.0f / 60.0f;
// Animation channels of the ground instance. The charge-up stops whatever plays on kPose and runs
// on kAttack, sword attacks also run on kAttack, and taking the sword out or putting it away runs
// on kSwordChannel.
constexpr int   kPose = 5, kSwordChannel = 6, kAttack = 7;
// The shotKind values the tests expect. A missile is kKindMissile when it has a target and
// kKindRocket when it has none, while the air-to-air volley is kKindA2A even with no enemy placed.
constexpr int   kKindMissile = 4, kKindA2A = 5, kKindRocket = 6;

// Base names without an extension; the craft definition refers to the same animations with ".aaf"
// added. MovingRight is not listed because DefineCraft writes its track by hand.
const char* const kAnimations[] = {
    "QuorvelFighterRobot_SwordFwd",    "QuorvelFighterRobot_SwordBack",   "QuorvelFighterRobot_SwordLeft",
    "QuorvelFighterRobot_SwordRight",  "QuorvelFighterRobot_SwordOut",    "QuorvelFighterRobot_SwordIn",
    "QuorvelFighterRobot_ChargeStart", "QuorvelFighterRobot_ChargeLoop",  "QuorvelFighterRobot_ChargeRelease",
    "QuorvelFighterRobot_ChargeCancel", "QuorvelFighterSword_Out",        "QuorvelFighterSword_In",
    "QuorvelFighterBuckler_On",        "QuorvelFighterBuckler_Off",
};

// The trigger states the abilities send, each noting itself in a symbol,
// and a bomb cadence for level 1 only.
const char* const kController =
    "StateController Test.sc {\n"
    "    State MissileFired {\n        Do [immediate] \"sym set fired missile\"\n    }\n"
    "    State AirToAirMissilesFired {\n        Do [immediate] \"sym set fired airToAir\"\n    }\n"
    "    State EMPFired {\n        Do [immediate] \"sym set fired emp\"\n    }\n"
    "    State MissilesEnter {\n        Do [immediate] \"sym set wait missilesEnter\"\n    }\n"
    "    State MissilesExit {\n        Do [immediate] \"sym set wait missilesExit\"\n    }\n"
    "    State BombEnter {\n        Do [immediate] \"sym set wait bombEnter\"\n    }\n"
    "    State AirFiringStop {\n        Do [immediate] \"sym set firing airStop\"\n    }\n"
    "    State BombTickLvl1 {\n        Cfg timeBlock 0.5\n    }\n"
    "}\n";

std::string sym(const char* name) {
    std::string value = "<none>";
    symGet(name, value);
    return value;
}

// Fixture for one fully armed craft that starts each test in flight with 100 energy. Tests drive
// the tick methods directly, then read results from missileList, the craft's timers, the channels
// of its ground instance and the symbols set by the test state controller.
class AbilityOffense : public craft_physics::CraftPhysicsTest {
protected:
    // The resets come first so that nothing from an earlier test is around while the base fixture
    // prepares the craft. The craft and its control are touched only after the base SetUp. A test
    // of a walking craft has to call Walk() itself.
    void SetUp() override {
        symTableReset();
        ResetCaches();
        CraftPhysicsTest::SetUp();
        craft->flying = 1;
        craft->control->energy = 100.0f;
    }
    void TearDown() override {
        CraftPhysicsTest::TearDown();
        ResetCaches();
        symTableReset();
    }
    // Empties the model, animation, material and state controller caches, so that names such as
    // "Test.sc" are looked up in the members this test mounts and not answered from an earlier
    // load.
    static void ResetCaches() {
        useTestParticleRecords();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
        stateControllerCacheClear();
    }

    // Builds the craft's pack in memory and then points the definition at it. Most numbers differ
    // from one another on purpose of the checks: a timer, speed or blend time read from the wrong
    // field shows up as a wrong value.
    void DefineCraft(CVarnDef& def) override {
        test_packs::Members members = {
            {"data/meshes/QuorvelFighterRobot.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterRobot.amfdesc")},
            {"data/meshes/QuorvelFighterSword.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterSword.amfdesc")},
            {"data/meshes/QuorvelFighterBuckler.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterBuckler.amfdesc")},
            {"data/animation/MovingRight.aafdesc", "track ShoulderR\nkey 0 0 0 0 1 0 0 0 1 0\nkey 0.5 0 0 0 1 0 0 0 1 0\n"},
            {"data/stateControllers/Test.txt", kController},
        };
        // The order matters: the members hold model and animation descriptions while the
        // definition asks for .amf and .aaf files, so the list has to be completed and run through
        // generate before it is mounted.
        model_test::addShippedAnimations(members, kAnimations);
        model_test::generate(members);
        test_packs::mountMembers(members, "craft");

        def.GndMesh = "QuorvelFighterRobot.amf";
        def.VarnStateController = "Test.sc";
        def.SkinMatExt = "_skin";
        // The two fire points differ only in x, so the x position of a new missile is enough to
        // tell which point it left.
        def.AirProjFirePoint1 = {-0.6f, 1.2f, 0.0f};
        def.AirProjFirePoint2 = {0.6f, 1.2f, 0.0f};
        def.MissilesLifespan = 2.5f;
        def.MissilesVelocity = 40.0f;
        def.MissilesHomingVelocity = 30.0f;
        def.MissilesHomingDamage = 45.0f;
        def.MissilesDamage = 60.0f;
        def.MissilesFuelToLoad = 15.0f;
        def.BombLifespan = 4.0f;
        def.BombVelocity = 5.0f;
        def.BombDamage = {150.0f, 100.0f, 6.0f};
        def.BombFuelToLoad = 20.0f;
        def.GunSprayEnergyUse = 10.0f;
        // The last number is the blast radius. The walking EMP test puts one enemy 2 away, inside
        // the 10, and another 30 away, outside it.
        def.EMPDamage = {0.0f, 80.0f, 10.0f};
        def.ChargeUpShotLifespan = 1.5f;
        def.ChargeUpShotVelocity = 50.0f;
        def.ChargeUpShotDamage = 250.0f;
        def.AbilityChargeUpStart = "QuorvelFighterRobot_ChargeStart.aaf";
        def.AbilityChargeUpLoop = "QuorvelFighterRobot_ChargeLoop.aaf";
        def.AbilityChargeUpRelease = "QuorvelFighterRobot_ChargeRelease.aaf";
        def.AbilityChargeUpCancel = "QuorvelFighterRobot_ChargeCancel.aaf";
        // These three waits come back as specialEnterTimer (0.3), specialLeaveTimer (0.2) and
        // abilityCooldown (0.6, set by each accepted sword attack).
        def.EnterSpecialModeWaitStateTimer = 0.3f;
        def.LeaveSpecialModeWaitStateTimer = 0.2f;
        def.DoSpecialActionWaitStateTimer = 0.6f;
        def.SpecialModeTransitionToAnim = "QuorvelFighterRobot_SwordOut.aaf";
        def.SpecialModeTransitionToPlaybackConfig = {1.0f, 0.1f, 0.1f, 0.2f};
        def.SpecialModeTransitionFromAnim = "QuorvelFighterRobot_SwordIn.aaf";
        def.SpecialModeTransitionFromPlaybackConfig = {1.0f, 0.1f, 0.1f, 0.2f};
        def.SpecialModeTransitionAnimSpeed = 1.5f;
        def.SwordModel = "QuorvelFighterSword.amf";
        def.SwordMaterial = "mat_QuorvelFighterSword";
        def.SwordAttachBone = "HandR";
        def.SwordAttachmentAnim_TakeOut = "QuorvelFighterSword_Out.aaf";
        def.SwordAttachmentAnim_PutAway = "QuorvelFighterSword_In.aaf";
        def.ShieldModel = "QuorvelFighterBuckler.amf";
        def.ShieldMaterial = "mat_QuorvelFighterBuckler";
        def.ShieldAttachBone = "ForearmL";
        def.ShieldPowerOnAnim = "QuorvelFighterBuckler_On.aaf";
        def.ShieldPowerOffAnim = "QuorvelFighterBuckler_Off.aaf";
        def.SwordAttackAnim_Forward = "QuorvelFighterRobot_SwordFwd.aaf";
        def.SwordAttackAnim_Back = "QuorvelFighterRobot_SwordBack.aaf";
        def.SwordAttackAnim_Left = "QuorvelFighterRobot_SwordLeft.aaf";
        def.SwordAttackAnim_Right = "QuorvelFighterRobot_SwordRight.aaf";
        // Among the attack directions only right and forward get a moving variant here. Back has
        // none, which lets the sword test check the fall back to the standing animation.
        def.SwordAttackAnim_RightMoving = "MovingRight.aaf";
        def.SwordAttackAnim_ForwardMoving = "MovingRight.aaf";   // never used: a zero vector has no moving variant
        // The attack test reads the last value, 0.15, back as the channel's blendOutTime, and the
        // 1.2 below as the channel's speed.
        def.SwordAttackPlaybackConfig = {1.0f, 0.05f, 0.1f, 0.15f};
        def.SwordAttackAnimSpeed = 1.2f;
    }

    // An existing player of `team` in `slot` with a craft at `at` (spawned
    // the first time).
    CVarnTitan* Enemy(int slot, const Vec3& at, bool flying = true, int team = 1) {
        // Has to come before playerAt(slot), so that the slot is there to be looked up.
        ensurePlayerCount(slot);
        CPlayer* other = playerAt(slot);
        other->team = team;
        other->SetExists(true);
        other->def.AirCollisionDef = {"Box 1 1 0.5"};
        other->def.VehicleScale = {1.0f, 1.0f, 1.0f};
        // A slot keeps its craft for the length of a test. Loops that call Enemy again for the
        // same slot therefore move the same craft and change its form, and do not leave a second
        // target behind.
        CVarnTitan* enemy = other->craft.Get();
        if (enemy == nullptr)
            enemy = spawnPlayerCraft(at, slot, false);
        // An EXPECT because ASSERT macros can only be used in functions returning void. The null
        // check below keeps the helper from using a missing craft, and callers that need the craft
        // assert on the result.
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) {
            place(enemy, at);
            enemy->flying = flying ? 1 : 0;
        }
        return enemy;
    }
    // Missiles spawned since `before` (missileList keeps construction order).
    static std::vector<CProjectileMissile*> Since(size_t before) {
        // With 3 missiles before a call and 5 after it, this returns the last two. It holds only
        // while no older missile leaves the list in between, so take the size right before the
        // call under test. The pointers are borrowed from the list.
        return std::vector<CProjectileMissile*>(missileList.begin() + static_cast<long>(before), missileList.end());
    }
    // Asks the player for the point instead of working it out from the definition, so the expected
    // position follows the craft's present place and form. The kind matters: missiles are checked
    // with kFirePointMissile, the air-to-air volley with kFirePointGun. The direction is dropped.
    Vec3 FirePoint(int index, int kind) const {
        Vec3 point = {0.0f, 0.0f, 0.0f};
        Vec3 direction = {0.0f, 0.0f, 0.0f};
        player->GetFirePoint(craft, index, point, direction, kind);
        return point;
    }
    // Only flips the form flag; no transformation runs and no timer starts. The assertion leaves
    // this helper alone, not the calling test, but it still marks the test as failed.
    void Walk() {
        craft->flying = 0;
        ASSERT_NE(craft->groundInstance, nullptr);
    }
    // Gives the live channel, not a copy, so tests can also write to it, for instance to move an
    // animation to its end.
    AnimChannel& Channel(int c) { return *craft->groundInstance->Channel(c); }
    std::string Playing(int c) { return craft->groundInstance->GetChannelAnimName(c); }
};

// ---------------------------------------------------------------------------
// The enemy-craft search

TEST_F(AbilityOffense, EnemyCraftSearchKeepsToRangeConeTeamLifeAndForm) {
    // The search is called with range 40 and a cone limit of 0.6, a cosine, or about 53 degrees
    // off the nose. The point (17.32, 10) is only 20 away, so the angle alone rules it out, while
    // (20, 20) is about 28.3 away at cosine 0.71 and passes. The range end is exclusive: 39 is
    // found, 40 is not.
    const struct Case {
        const char* name;
        Vec3        at;
        bool        flying;
        int         team;
        bool        dead;
        bool        flyingOnly;
        bool        found;
    } cases[] = {
        {"straight ahead within 40", {0.0f, 39.0f, 0.0f}, true, 1, false, false, true},
        {"at 40 exactly", {0.0f, 40.0f, 0.0f}, true, 1, false, false, false},
        {"45 degrees off the nose (cos 0.71)", {20.0f, 20.0f, 0.0f}, true, 1, false, false, true},
        {"60 degrees off the nose (cos 0.5)", {17.320508f, 10.0f, 0.0f}, true, 1, false, false, false},
        {"behind", {0.0f, -10.0f, 0.0f}, true, 1, false, false, false},
        {"a team mate", {0.0f, 10.0f, 0.0f}, true, 0, false, false, false},
        {"a dead enemy", {0.0f, 10.0f, 0.0f}, true, 1, true, false, false},
        {"walking, any form asked", {0.0f, 10.0f, 0.0f}, false, 1, false, false, true},
        {"walking, flying only asked", {0.0f, 10.0f, 0.0f}, false, 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVarnTitan* enemy = Enemy(1, c.at, c.flying, c.team);
        ASSERT_NE(enemy, nullptr);
        // Death is a flag on the player, not on the craft. It is cleared after the check so the
        // next case, which reuses the same slot, starts with a living enemy.
        playerAt(1)->dead = c.dead;
        EXPECT_EQ(craft->FindEnemyCraftTarget(40.0f, 0.6f, c.flyingOnly), c.found ? enemy : nullptr);
        playerAt(1)->dead = false;
    }
}

TEST_F(AbilityOffense, EnemyCraftSearchTakesTheNearestAndSkipsMissingPlayers) {
    CVarnTitan* far = Enemy(1, {0.0f, 30.0f, 0.0f});
    // About 20.6 away against 30 for the other. It sits slightly off the nose while the farther
    // one is dead ahead, so distance decides between two craft in the cone, not the better angle.
    CVarnTitan* near = Enemy(2, {5.0f, 20.0f, 0.0f});
    EXPECT_EQ(craft->FindEnemyCraftTarget(40.0f, 0.6f, false), near);
    playerAt(2)->SetExists(false);
    EXPECT_EQ(craft->FindEnemyCraftTarget(40.0f, 0.6f, false), far) << "a slot that does not exist is skipped";
}

// ---------------------------------------------------------------------------
// Missiles

TEST_F(AbilityOffense, MissilesFireEveryTwentyTicksAndEveryFortiethFromTheSecondPoint) {
    // A missile is due when the tick is a multiple of 20, and it leaves from the second point when
    // the tick is also a multiple of 40: 20 and 60 give point 0, 40 and 80 give point 1, and 30,
    // 41 and 59 give nothing.
    craft->specialActive = 1;
    const struct Case {
        uint32_t tick;
        int      point;   // -1: nothing fires
    } cases[] = {{20, 0}, {40, 1}, {60, 0}, {80, 1}, {30, -1}, {41, -1}, {59, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        stepCounter = c.tick;
        // Blanked for each case, so that a trigger from the case before cannot pass for one from
        // this tick.
        symSet("fired", "");
        const size_t before = missileList.size();
        craft->MissilesTick(kTick);
        const std::vector<CProjectileMissile*> fired = Since(before);
        if (c.point < 0) {
            EXPECT_TRUE(fired.empty());
            EXPECT_EQ(sym("fired"), "");
            continue;
        }
        ASSERT_EQ(fired.size(), 1u);
        const Vec3 expected = FirePoint(c.point, kFirePointMissile);
        // Compared exactly, because the missile has only been spawned and not yet moved by an
        // update.
        EXPECT_EQ(fired[0]->Position().x, expected.x);
        EXPECT_EQ(fired[0]->Position().y, expected.y);
        EXPECT_EQ(fired[0]->shotKind, kKindRocket) << "no target: unguided";
        EXPECT_EQ(sym("fired"), "missile");
    }
}

TEST_F(AbilityOffense, AFlyingCraftsMissileHomesOnAnEnemyAheadAWalkingOneFliesFree) {
    CVarnTitan* enemy = Enemy(1, {0.0f, 25.0f, 0.0f});
    craft->specialActive = 1;
    // 1020 is 51 times 20, so a missile is due. The counter is left alone for the second half:
    // calling MissilesTick again on the same tick fires again, so the method keeps no record of
    // its last shot.
    stepCounter = 1020;
    size_t before = missileList.size();
    craft->MissilesTick(kTick);
    std::vector<CProjectileMissile*> fired = Since(before);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->target.Get(), enemy);
    EXPECT_EQ(fired[0]->shotKind, kKindMissile);

    // The enemy stays where it was, 25 ahead. Only the shooter's form changes, so the missing
    // target comes from walking.
    Walk();
    before = missileList.size();
    craft->MissilesTick(kTick);
    fired = Since(before);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->target.Get(), nullptr);
    EXPECT_EQ(fired[0]->shotKind, kKindRocket);
}

// The kinds with a running cost pay it only while on and past their waits,
// and the missiles and bombs announce the end of the enter wait.
TEST_F(AbilityOffense, RunningCostsStartAfterTheEnterWaitAndStopWhenOff) {
    using Tick = void (*)(CVarnTitan&, float);
    const struct Kind {
        const char* name;
        Tick        tick;
        const char* enterEvent;
    } kinds[] = {
        {"missiles", [](CVarnTitan& c, float dt) { c.MissilesTick(dt); }, "missilesEnter"},
        {"bomb", [](CVarnTitan& c, float dt) { c.BombTick(dt); }, "bombEnter"},
        {"gun spray", [](CVarnTitan& c, float dt) { c.GunSprayTick(dt); }, nullptr},
    };
    stepCounter = 1001;   // no missile tick
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        symSet("wait", "");
        craft->specialActive = 1;
        // Two steps of 0.25 use up the 0.5 exactly, since these values have no rounding in binary,
        // and the timer can be compared with zero. The first step leaves 0.25 and costs nothing;
        // the second ends the wait and already charges energy in the same call.
        craft->specialEnterTimer = 0.5f;
        craft->control->energy = 100.0f;
        k.tick(*craft, 0.25f);
        EXPECT_EQ(craft->control->energy, 100.0f) << "still in the enter wait";
        EXPECT_EQ(sym("wait"), "");
        k.tick(*craft, 0.25f);
        EXPECT_EQ(craft->specialEnterTimer, 0.0f);
        // The gun spray has no enter event, so for it the symbol must still be blank.
        EXPECT_EQ(sym("wait"), k.enterEvent != nullptr ? k.enterEvent : "");
        EXPECT_LT(craft->control->energy, 100.0f) << "the wait is over";
        const float paid = craft->control->energy;
        craft->specialActive = 0;
        k.tick(*craft, 0.25f);
        EXPECT_EQ(craft->control->energy, paid) << "switched off";
    }
}

TEST_F(AbilityOffense, TheMissilesLeaveWaitEndsWithItsExitEvent) {
    // Each step takes 0.1, so the first leaves half the wait and stays silent and the second
    // reaches zero and sends the event.
    craft->specialLeaveTimer = 0.2f;
    craft->MissilesTick(0.1f);
    EXPECT_EQ(sym("wait"), "<none>");
    craft->MissilesTick(0.1f);
    EXPECT_EQ(sym("wait"), "missilesExit");
}

// ---------------------------------------------------------------------------
// Air-to-air

TEST_F(AbilityOffense, AnAirToAirVolleyComesAtMostOncePer480Ticks) {
    // A volley needs more than 480 ticks since the last one. From 1000, tick 1480 is exactly 480
    // and too early, 1481 fires and becomes the new start, so 1961 is again 480 and 1962 fires.
    // The cases depend on each other and must stay in this order.
    craft->specialActive = 1;
    craft->lastAirToAirFrame = 1000;
    const struct Case {
        uint32_t tick;
        bool     volley;
    } cases[] = {{1200, false}, {1480, false}, {1481, true}, {1482, false}, {1961, false}, {1962, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        stepCounter = c.tick;
        const size_t before = missileList.size();
        craft->AirToAirTick(kTick);
        const std::vector<CProjectileMissile*> fired = Since(before);
        if (!c.volley) {
            EXPECT_TRUE(fired.empty());
            continue;
        }
        EXPECT_EQ(craft->lastAirToAirFrame, static_cast<int32_t>(c.tick));
        ASSERT_EQ(fired.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(fired[i]->shotKind, kKindA2A);
            EXPECT_EQ(fired[i]->Position().x, FirePoint(i, kFirePointGun).x) << "fire point 0, then 1";
        }
    }
    EXPECT_EQ(sym("Varn0AB0CD"), "1") << "the cooldown is published on slot 0";
}

TEST_F(AbilityOffense, AirToAirMissilesTakeOnlyFlyingEnemies) {
    craft->specialActive = 1;
    for (const bool flying : {true, false}) {
        SCOPED_TRACE(flying ? "a flying enemy ahead" : "a walking enemy ahead");
        CVarnTitan* enemy = Enemy(1, {0.0f, 15.0f, 0.0f}, flying);
        // Set back for each round, so the volley from the first round does not hold up the second
        // one.
        craft->lastAirToAirFrame = 0;
        const size_t before = missileList.size();
        craft->AirToAirTick(kTick);
        const std::vector<CProjectileMissile*> fired = Since(before);
        // Both missiles leave in either round. A walking enemy does not hold back the volley; its
        // missiles just carry no target.
        ASSERT_EQ(fired.size(), 2u);
        for (CProjectileMissile* missile : fired)
            EXPECT_EQ(missile->target.Get(), flying ? enemy : nullptr);
    }
}

TEST_F(AbilityOffense, ASecondCraftFiresNoVolleyAndNoMissile) {
    craft->control->isSecondCraft = 1;
    craft->specialActive = 1;
    craft->lastAirToAirFrame = 0;
    // Both weapons would be due: 1020 is more than 480 ticks after 0 and a multiple of 20. That
    // leaves the second-craft flag as the reason nothing fires.
    stepCounter = 1020;
    const size_t before = missileList.size();
    craft->AirToAirTick(kTick);
    craft->MissilesTick(kTick);
    EXPECT_EQ(missileList.size(), before);
    // A refused volley must not use up the cooldown either, so the frame stays as it was.
    EXPECT_EQ(craft->lastAirToAirFrame, 0);
    craft->control->isSecondCraft = 0;
}

// ---------------------------------------------------------------------------
// EMP

TEST_F(AbilityOffense, TheEmpCooldownIsScalarTimesCooldownTimesSixty) {
    player->def.EMPCooldown = 10.0f;
    // The level picks the scalar: level 1 takes the entry at index 1, so 0.5 * 10 * 60 = 300
    // ticks. Entry 0 would have given 600.
    player->def.AbilityEMPScalars = {1.0f, 0.5f};
    player->def.AbilityActiveSecondarySlot = 2;
    player->abilities.level[2] = 1;
    craft->activatedKind = kAbilityEMP;
    craft->UpdateActivatedCooldown();
    ASSERT_EQ(craft->activatedCooldownTicks, 300);

    Walk();
    craft->specialActive = 1;
    craft->activatedStartFrame = 1000;
    // The blast needs more than the cooldown to pass: 1300 - 1000 is exactly 300 and is refused,
    // 1301 goes through and restarts the count from there.
    stepCounter = 1300;
    craft->EMPTick(kTick);
    EXPECT_EQ(craft->activatedStartFrame, 1000) << "300 ticks are not over yet";
    EXPECT_EQ(sym("fired"), "<none>");
    stepCounter = 1301;
    craft->EMPTick(kTick);
    EXPECT_EQ(craft->activatedStartFrame, 1301);
    EXPECT_EQ(sym("fired"), "emp");
}

// Without the activated EMP the special keeps its own level's cooldown
// rather than blasting on every tick.
TEST_F(AbilityOffense, AnEmpSpecialWithoutTheActivatedEmpKeepsItsOwnCooldown) {
    player->def.EMPCooldown = 10.0f;
    player->def.AbilityEMPScalars = {1.0f, 0.5f};
    // The level is now read from the ground special's slot, which gives the same 300 ticks (0.5 *
    // 10 * 60) without a call to UpdateActivatedCooldown.
    player->def.AbilityGndSpecialSlot = 1;
    player->abilities.level[1] = 1;
    craft->activatedKind = kAbilityNone;
    Walk();
    craft->specialActive = 1;
    // The first tick blasts and stamps 1000. Ticks 1001 and 1300 fall within the 300 ticks after
    // it, and 1301 is the first one past them.
    const struct Case {
        uint32_t tick;
        int32_t  lastBlast;
    } cases[] = {{1000, 1000}, {1001, 1000}, {1300, 1000}, {1301, 1301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        stepCounter = c.tick;
        craft->EMPTick(kTick);
        EXPECT_EQ(craft->activatedStartFrame, c.lastBlast);
    }
}

TEST_F(AbilityOffense, TheEmpDoesNothingInFlightOrWhileTransforming) {
    CVarnTitan* enemy = Enemy(1, {0.0f, 2.0f, 0.0f}, false);
    const float hull = playerAt(1)->hullPoints;
    craft->specialActive = 1;
    // Each round leaves just one obstacle: first a craft in flight that is not transforming, then
    // a craft out of flight that is. Either one alone must stop the blast.
    for (const bool transforming : {false, true}) {
        craft->flying = transforming ? 0 : 1;
        craft->transforming = transforming ? 1 : 0;
        craft->EMPTick(kTick);
        EXPECT_EQ(craft->activatedStartFrame, 0);
        EXPECT_EQ(sym("fired"), "<none>");
    }
    EXPECT_EQ(playerAt(1)->hullPoints, hull);
    EXPECT_NE(enemy, nullptr);
}

TEST_F(AbilityOffense, AWalkingEmpHurtsAnEnemyInItsRadius) {
    Enemy(1, {0.0f, 2.0f, 0.0f}, false);
    Enemy(2, {0.0f, 30.0f, 0.0f}, false);
    const float hull = playerAt(1)->hullPoints;
    const float farHull = playerAt(2)->hullPoints;
    Walk();
    inGame = true;   // damage counts while a match runs
    // Called directly, so neither specialActive nor the cooldown plays a part. FireEMP itself
    // stamps activatedStartFrame, which is what the cooldown counts from.
    craft->FireEMP();
    inGame = false;
    EXPECT_EQ(craft->activatedStartFrame, static_cast<int32_t>(stepCounter));
    EXPECT_LT(playerAt(1)->hullPoints, hull);
    EXPECT_EQ(playerAt(2)->hullPoints, farHull) << "beyond the radius of 10";
}

// ---------------------------------------------------------------------------
// Bombs

TEST_F(AbilityOffense, OneBombForEachTriggerTheStateControllerTakes) {
    // BombTick drops a bomb only if the state controller accepts the trigger for the current
    // level. The test controller has BombTickLvl1 with a 0.5 second block, so the second call,
    // made right after the first, is refused, and level 2 finds no state at all. The second case
    // relies on the first having run.
    craft->specialActive = 1;
    const struct Case {
        const char* name;
        int         level;
        int         bombs;
    } cases[] = {
        {"level 1: the trigger is taken", 1, 1},
        {"level 1 again within its time block", 1, 0},
        {"level 2: the controller has no such trigger", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The craft is in flight, so the level that counts is the one in the air special's slot.
        player->abilities.level[player->def.AbilityAirSpecialSlot] = c.level;
        const size_t before = missileList.size();
        craft->BombTick(kTick);
        EXPECT_EQ(missileList.size() - before, static_cast<size_t>(c.bombs));
    }
}

// The shipped fighter's controller answers the bomb triggers of every level
// on every client alike: a local-only state or a line skipped when unseen
// would drop bombs on one client and not on another.
TEST(FighterBombCadence, TheBombTriggersFireAlikeOnEveryClient) {
    const std::string text = test_packs::sourceText("data/stateControllers/Fighter.txt");
    ASSERT_FALSE(text.empty());
    int found = 0;
    size_t at = 0;
    // Walks the controller's text from one bomb state to the next. The header line is searched for
    // the local flag and the body for the visibility condition, then the search goes on from the
    // end of that block so no state is counted twice.
    while ((at = text.find("State BombTickLvl", at)) != std::string::npos) {
        const size_t lineEnd = text.find('\n', at);
        const std::string header = text.substr(at, lineEnd - at);
        SCOPED_TRACE(header);
        EXPECT_EQ(header.find("[local]"), std::string::npos);
        // A closing brace indented by exactly four spaces ends the state. Deeper braces do not
        // match, because their line has another space where the brace is expected.
        const size_t blockEnd = text.find("\n    }", lineEnd);
        ASSERT_NE(blockEnd, std::string::npos);
        EXPECT_EQ(text.substr(lineEnd, blockEnd - lineEnd).find("ifVisible"), std::string::npos);
        ++found;
        at = blockEnd;
    }
    // Without this count the loop would pass without checking anything if the states were renamed.
    EXPECT_EQ(found, 3) << "levels 1 to 3";

    test_packs::mountMembers({{"data/stateControllers/Fighter.txt", text}}, "fighter");
    // Cleared before the lookup so the definition is parsed from the text just mounted. This test
    // has no fixture, so it also clears the cache and unmounts the pack itself at the end.
    stateControllerCacheClear();
    const std::shared_ptr<const CStateControllerDef> def = getStateControllerDef("Fighter.sc");
    ASSERT_NE(def, nullptr);
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const GameStateBlock* state = def->FindState(nameHash(("BombTickLvl" + std::to_string(level)).c_str()));
        ASSERT_NE(state, nullptr);
        EXPECT_GT(state->timeBlock, 0.0f) << "the time between two bombs";
    }
    stateControllerCacheClear();
    unmountAllPacks();
}

// ---------------------------------------------------------------------------
// Switching the weapon specials

TEST_F(AbilityOffense, SwitchingAWeaponSpecialStartsItsWaitAndEndsTheFiringEvent) {
    craft->firingEventOn = 1;
    EXPECT_TRUE(craft->SetWeaponSpecialActive(true));
    EXPECT_FLOAT_EQ(craft->specialEnterTimer, 0.3f);
    EXPECT_EQ(craft->firingEventOn, 0);
    EXPECT_EQ(sym("firing"), "airStop");

    craft->specialEnterTimer = 0.0f;
    // The state is set by hand here, along with the enter timer, so that the next call is a real
    // switch from on to off.
    craft->specialActive = 1;
    EXPECT_TRUE(craft->SetWeaponSpecialActive(false));
    EXPECT_FLOAT_EQ(craft->specialLeaveTimer, 0.2f);

    // A primary with a second craft leaves the firing event to the shown one.
    symSet("firing", "");
    craft->specialActive = 0;
    craft->firingEventOn = 1;
    craft->control->hasSecondCraft = 1;
    craft->SetWeaponSpecialActive(true);
    EXPECT_EQ(craft->firingEventOn, 1);
    EXPECT_EQ(sym("firing"), "");
    craft->control->hasSecondCraft = 0;
}

// ---------------------------------------------------------------------------
// Charged shot

TEST_F(AbilityOffense, TheChargeUpStartsHoldsLoopsAndIsReleased) {
    Walk();
    craft->specialActive = 1;
    // Something has to be playing on the pose channel first, otherwise the check that the
    // charge-up stops it would prove nothing.
    craft->groundInstance->PlayAnimByName("QuorvelFighterRobot_SwordFwd.aaf", kPlayLooping, kPose);
    craft->ChargeShotTick(kTick);
    EXPECT_EQ(Channel(kPose).animation, nullptr) << "the firing pose stops";
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeStart]);
    EXPECT_EQ(Channel(kAttack).playMode, kPlayStopAndHold);
    EXPECT_EQ(Channel(kAttack).Weight(), 3.0f);

    craft->ChargeShotTick(kTick);
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeStart]) << "still charging";
    // Jumps the held start animation to its end without running any updates. The tick before shows
    // that the loop does not begin while the start is still playing.
    Channel(kAttack).time = Channel(kAttack).duration;
    craft->ChargeShotTick(kTick);
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeLoop]);
    EXPECT_EQ(Channel(kAttack).playMode, kPlayLooping);

    // Let go during the loop, so the release animation follows. The next test lets go during the
    // start animation and gets the cancel instead.
    EXPECT_TRUE(craft->SetChargeShotActive(false));
    EXPECT_FLOAT_EQ(craft->specialLeaveTimer, 0.2f);
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeRelease]);
    EXPECT_EQ(Channel(kAttack).playMode, kPlayOnce);
    EXPECT_EQ(Channel(kAttack).Weight(), 3.0f);
}

TEST_F(AbilityOffense, ACancelledChargeUpPlaysTheCancelOrFadesOut) {
    Walk();
    // Before the loop: the cancel animation.
    craft->groundInstance->PlayAnim(craft->anims[kAnimChargeStart], kPlayStopAndHold, kAttack);
    // The choice hangs on what the attack channel is playing at this moment, which is why the
    // start animation is put there by hand instead of through ChargeShotTick.
    craft->ReleaseChargeShot();
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeCancel]);
    EXPECT_EQ(Channel(kAttack).playMode, kPlayOnce);

    // Without a cancel animation the start plays out once and fades.
    craft->anims[kAnimChargeCancel] = nullptr;
    craft->groundInstance->PlayAnim(craft->anims[kAnimChargeStart], kPlayStopAndHold, kAttack);
    craft->ReleaseChargeShot();
    EXPECT_EQ(Channel(kAttack).animation, craft->anims[kAnimChargeStart]);
    EXPECT_EQ(Channel(kAttack).playMode, kPlayOnce);
    // Time left and a negative rate together mean that the weight is on its way down but the fade
    // has not finished.
    EXPECT_GT(Channel(kAttack).weight.remaining, 0.0f);
    EXPECT_LT(Channel(kAttack).weight.rate, 0.0f);
}

// The walking model's "sfire" word launches the charged shot.
TEST_F(AbilityOffense, TheReleasesSfireEventLaunchesTheChargedShot) {
    Walk();
    const size_t before = missileList.size();
    // The word is only queued here. The craft's Update handles it and launches the shot, so both
    // steps are needed.
    craft->groundInstance->QueueCommand("sfire");
    craft->Update(kTick);
    const std::vector<CProjectileMissile*> fired = Since(before);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->shotKind, kKindRocket) << "a walking craft's shot has no target";

    craft->control->isSecondCraft = 1;
    craft->groundInstance->QueueCommand("sfire");
    craft->Update(kTick);
    EXPECT_EQ(missileList.size(), before + 1) << "a second craft launches nothing";
    craft->control->isSecondCraft = 0;
}

// ---------------------------------------------------------------------------
// Sword

TEST(SwordAttackDirection, ByTheAngleOfTheMoveAgainstTheFacing) {
    // Four sectors of 90 degrees, with positive angles to the left. The borders belong to the side
    // and back sectors: 45 is already left and 135 already back, and the same holds mirrored on
    // the right. Both 180 and -180 must give back.
    const struct Case {
        float degrees;
        int   direction;
    } cases[] = {
        {0.0f, CVarnTitan::kSwordForward},   {44.9f, CVarnTitan::kSwordForward},
        {-44.9f, CVarnTitan::kSwordForward}, {45.0f, CVarnTitan::kSwordLeft},
        {90.0f, CVarnTitan::kSwordLeft},     {134.9f, CVarnTitan::kSwordLeft},
        {-45.0f, CVarnTitan::kSwordRight},   {-90.0f, CVarnTitan::kSwordRight},
        {-134.9f, CVarnTitan::kSwordRight},  {135.0f, CVarnTitan::kSwordBack},
        {-135.0f, CVarnTitan::kSwordBack},   {180.0f, CVarnTitan::kSwordBack},
        {-180.0f, CVarnTitan::kSwordBack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVarnTitan::SwordAttackDirection(c.degrees), c.direction) << c.degrees;
}

TEST_F(AbilityOffense, ASwordAttackPicksItsAnimationByMoveAndFacing) {
    Walk();
    // The direction is the signed angle from facing to move. Facing west and moving north is a
    // turn of 90 degrees to the right, and from north-east to north-west it is 90 to the left. A
    // zero move or facing gives the standing forward attack even with throttle, and the moving
    // variants come in only when throttle and move are both there.
    const struct Case {
        const char* name;
        Vec3        facing;
        Vec3        move;
        float       throttle;
        const char* expected;
    } cases[] = {
        {"moving right of the facing", {0, 1, 0}, {1, 0, 0}, 0.0f, "QuorvelFighterRobot_SwordRight.aaf"},
        {"moving left of the facing", {0, 1, 0}, {-1, 0, 0}, 0.0f, "QuorvelFighterRobot_SwordLeft.aaf"},
        {"moving along the facing", {0, 1, 0}, {0, 1, 0}, 0.0f, "QuorvelFighterRobot_SwordFwd.aaf"},
        {"moving against the facing", {0, 1, 0}, {0, -1, 0}, 0.0f, "QuorvelFighterRobot_SwordBack.aaf"},
        {"facing west, moving north", {-1, 0, 0}, {0, 1, 0}, 0.0f, "QuorvelFighterRobot_SwordRight.aaf"},
        {"across the wrap: facing north-east, moving north-west", {1, 1, 0}, {-1, 1, 0}, 0.0f,
         "QuorvelFighterRobot_SwordLeft.aaf"},
        {"no move", {0, 1, 0}, {0, 0, 0}, 0.5f, "QuorvelFighterRobot_SwordFwd.aaf"},
        {"no facing", {0, 0, 0}, {1, 0, 0}, 0.5f, "QuorvelFighterRobot_SwordFwd.aaf"},
        {"right while moving: its moving variant", {0, 1, 0}, {1, 0, 0}, 0.5f, "MovingRight.aaf"},
        {"back while moving: no variant, the standing one", {0, 1, 0}, {0, -1, 0}, 0.5f,
         "QuorvelFighterRobot_SwordBack.aaf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each accepted attack starts a 0.6 second cooldown that would make the next case's attack
        // be ignored. The channel is stopped as well, so the name read below can only come from
        // this attack.
        craft->abilityCooldown = 0.0f;
        craft->groundInstance->StopChannel(kAttack);
        craft->facingDirection = c.facing;
        craft->moveDirection = c.move;
        craft->throttle = c.throttle;
        craft->SwordAttack();
        EXPECT_EQ(Playing(kAttack), c.expected);
        EXPECT_EQ(Channel(kAttack).playMode, kPlayOnce);
        EXPECT_FLOAT_EQ(Channel(kAttack).speed, 1.2f);
        EXPECT_FLOAT_EQ(Channel(kAttack).blendOutTime, 0.15f) << "the playback values";
        EXPECT_FLOAT_EQ(craft->abilityCooldown, 0.6f);
    }
}

TEST_F(AbilityOffense, TheSwordWaitsOutItsCooldownThenClearsTheAttack) {
    Walk();
    craft->facingDirection = {0, 1, 0};
    craft->moveDirection = {1, 0, 0};
    craft->SwordAttack();
    ASSERT_EQ(Playing(kAttack), "QuorvelFighterRobot_SwordRight.aaf");
    // A marker: an attack that restarted the animation would put the time back, even if it picked
    // the same animation.
    Channel(kAttack).time = 0.25f;
    craft->moveDirection = {-1, 0, 0};
    craft->SwordAttack();
    EXPECT_EQ(Playing(kAttack), "QuorvelFighterRobot_SwordRight.aaf") << "ignored during the cooldown";
    EXPECT_EQ(Channel(kAttack).time, 0.25f);

    // Leaves 0.1 of the 0.6. The next step of 0.2 overshoots, and the cooldown must stop at zero
    // instead of going negative.
    craft->SwordTick(0.5f);
    EXPECT_NE(Channel(kAttack).animation, nullptr);
    craft->SwordTick(0.2f);
    EXPECT_EQ(craft->abilityCooldown, 0.0f);
    EXPECT_EQ(Channel(kAttack).animation, nullptr) << "the cooldown's end stops the attack channel";
    craft->SwordAttack();
    EXPECT_EQ(Playing(kAttack), "QuorvelFighterRobot_SwordLeft.aaf");
}

TEST_F(AbilityOffense, TheSwordIsRefusedInFlightWithoutAWait) {
    craft->groundSpecialKind = kAbilitySword;
    EXPECT_FALSE(craft->SetSwordActive(true));
    // The craft is still in flight from SetUp. A refusal must leave no trace: no timer started and
    // no model attached.
    EXPECT_EQ(craft->specialEnterTimer, 0.0f);
    EXPECT_EQ(craft->specialLeaveTimer, 0.0f);
    EXPECT_EQ(craft->swordAttachments[0], 0);
    EXPECT_TRUE(craft->groundInstance->attachments.empty());
}

TEST_F(AbilityOffense, TheSwordAndShieldComeOutAtTheirBonesAndGoAfterTheLeaveWait) {
    Walk();
    craft->groundSpecialKind = kAbilitySword;
    craft->facingDirection = {0, 0, 0};
    ASSERT_TRUE(craft->SetSwordActive(true));
    EXPECT_FLOAT_EQ(craft->specialEnterTimer, 0.3f);
    const struct Held {
        int         entry;
        const char* bone;
    } held[] = {{0, "HandR"}, {1, "ForearmL"}};
    for (const Held& h : held) {
        SCOPED_TRACE(h.bone);
        // The stored number is the attachment's position plus one, with 0 meaning nothing is
        // attached, hence the minus one in the lookup below. Entry 0 is the sword and entry 1 the
        // shield.
        const int index = craft->swordAttachments[h.entry];
        ASSERT_GT(index, 0);
        const CSIAttachment* attachment = craft->groundInstance->attachments[static_cast<size_t>(index - 1)];
        EXPECT_EQ(attachment->nodeHash, nameHash(h.bone));
        ASSERT_NE(attachment->instance, nullptr) << "the model has a skeleton that animates";
        EXPECT_EQ(attachment->instance->channels[0].playMode, kPlayStopAndHold);
        EXPECT_NE(attachment->instance->channels[0].animation, nullptr);
    }
    EXPECT_FLOAT_EQ(craft->groundInstance->AttachmentInstance(craft->swordAttachments[0])->channels[0].speed, 3.0f)
        << "the blade comes out fast";
    EXPECT_EQ(Playing(kSwordChannel), "QuorvelFighterRobot_SwordOut.aaf");
    EXPECT_FLOAT_EQ(Channel(kSwordChannel).speed, 1.5f);
    EXPECT_EQ(Channel(kSwordChannel).playMode, kPlayOnce);
    EXPECT_EQ(craft->facingDirection.y, 1.0f) << "a zero facing becomes the forward axis";

    // Putting it away: the models stay until the leave wait is over.
    craft->SwordTick(0.3f);
    craft->specialActive = 1;
    ASSERT_TRUE(craft->SetSwordActive(false));
    EXPECT_FLOAT_EQ(craft->specialLeaveTimer, 0.2f);
    EXPECT_EQ(Playing(kSwordChannel), "QuorvelFighterRobot_SwordIn.aaf");
    craft->SwordTick(0.1f);
    EXPECT_EQ(craft->groundInstance->attachments.size(), 2u);
    // The leave wait is 0.2: after 0.1 both models are still attached, and 0.11 more takes it past
    // the end. Both go in the same tick, and their entries return to 0.
    craft->SwordTick(0.11f);
    EXPECT_TRUE(craft->groundInstance->attachments.empty());
    EXPECT_EQ(craft->swordAttachments[0], 0);
    EXPECT_EQ(craft->swordAttachments[1], 0);
}

}  // namespace
