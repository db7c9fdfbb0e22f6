// The craft's body on the shipped fighter's walking model and animations:
// the four-way walking blend, the turning scheme's hysteresis and standing
// turns, aim assist, the firing animation, the own-base test, lock-on aim,
// carried units parked out of the field and the body-facing smoother.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/player/craftControl.h"
#include "game/player/directionSmoother.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/support/outpostFixtures.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// Drives a walking craft through direct calls and reads the outcome from the animation channels of
// its ground model, from its fields and from its control block. The fixture mounts a mesh,
// animations and a generated state controller, fills in the player's definition and then makes the
// craft, in that order. Case tables run on one craft, so the loops set or clear the state their
// checks depend on. Weights are judged by where their ramps end, since a call merely starts a
// blend. The constants are channel numbers. The direction smoother is tested alone, without the
// fixture.
constexpr int kFwd = 0, kBack = 1, kLeft = 2, kRight = 3, kIdle = 5, kFiring = 8;

// Names without an extension: SetUp adds .aafdesc to mount the source, while the definition and
// getAnimation ask for the same name with .aaf. An animation the definition uses has to be listed
// here as well.
const char* const kAnimations[] = {
    "QuorvelFighterRobot_WalkFwd",  "QuorvelFighterRobot_WalkBack", "QuorvelFighterRobot_WalkLeft",
    "QuorvelFighterRobot_WalkRight", "QuorvelFighterRobot_Idle",    "QuorvelFighterRobot_Fire",
    "QuorvelFighterRobot_FireFwd",  "QuorvelFighterRobot_FireBack", "QuorvelFighterRobot_Melee1",
};

// A direction in the ground plane at a heading in degrees (0 along +y,
// counter-clockwise).
Vec3 heading(float degrees) {
    // The helper takes radians. A heading of 90 means -x, but rounding may leave a tiny y part,
    // which matters for a case that sits exactly on a limit.
    return vec3FromHeading(degrees * kDegToRad);
}

// Where a channel's weight is heading: its value at the end of the ramp.
float rampTarget(const AnimChannel& c) {
    // With a weight of 1, a rate of -10 and 0.1 remaining this gives 1 - 10 * 0.1 = 0. A channel
    // without a running ramp has 0 remaining and gives its present weight.
    return c.weight.value + c.weight.rate * c.weight.remaining;
}

// The shipped fighter's walking form with its walk, idle and fire
// animations, and a state controller that notes the body-turn triggers.
class CraftBody : public script_test::ScriptTest {
protected:
    // The caches are emptied before the new files are mounted, so nothing loaded for an earlier
    // test is used again. The craft comes last because its definition must be complete by then.
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        test_packs::Members members = {
            {"data/meshes/QuorvelFighterRobot.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterRobot.amfdesc")},
        };
        for (const char* name : kAnimations) {
            const std::string source = std::string("data/modelSrc/animation/") + name;
            members.push_back({std::string("data/animation/") + name + ".aafdesc",
                               test_packs::sourceText(source + ".aafdesc")});
        }
        model_test::generate(members);
        // Builds one state per turn trigger. Entering a state sets the symbol "turn" to the
        // state's own name, so a test can read back which trigger fired, for example
        // "RobotBodyTurn90Deg".
        std::string controller = "StateController Test.sc {\n";
        for (const char* turn : {"RobotBodyTurn90Deg", "RobotBodyTurn150Deg", "RobotBodyTurnOver5Deg",
                                 "RobotBodyTurnOver15Deg", "RobotBodyTurnOver25Deg"})
            controller += std::string("    State ") + turn + " {\n        Do [immediate] \"sym set turn " + turn +
                          "\"\n    }\n";
        members.push_back({"data/stateControllers/Test.txt", controller + "}\n"});
        script_test::mountScripts(members);
        // Players and unit lists are global. They are emptied before the player is created because
        // the tests count on it having slot 0: AddUnit(0, ...) stands for an own unit.
        destroyAllPlayers();
        unitListsClear();
        player = createPlayer();
        player->def = CVarnDef();
        player->SetExists(true);
        player->team = 0;
        player->allianceMask = 1u;
        CVarnDef& def = player->def;
        def.GndMesh = "QuorvelFighterRobot.amf";
        def.VarnStateController = "Test.sc";
        def.GroundMoveCycleAnim_Fwd = "QuorvelFighterRobot_WalkFwd.aaf";
        def.GroundMoveCycleAnim_Back = "QuorvelFighterRobot_WalkBack.aaf";
        def.GroundMoveCycleAnim_Left = "QuorvelFighterRobot_WalkLeft.aaf";
        def.GroundMoveCycleAnim_Right = "QuorvelFighterRobot_WalkRight.aaf";
        def.GroundIdleAnim = "QuorvelFighterRobot_Idle.aaf";
        def.FiringAnimation = "QuorvelFighterRobot_Fire.aaf";
        def.FiringAnimation_MoveFwd = "QuorvelFighterRobot_FireFwd.aaf";
        def.FiringAnimation_MoveBack = "QuorvelFighterRobot_FireBack.aaf";
        // The firing test expects these three values back: the weight the animation ramps to
        // (1.0), the length of that ramp (0.1) and the fade-out once firing ends (0.3).
        def.FiringAnimationCtrl = {1.0f, 0.1f, 0.3f};
        def.GndMeleeAnimation = "QuorvelFighterRobot_Melee1.aaf";
        def.UpperBodyAimBone = nameHash("Spine");
        def.LeftShoulderTargetingBone = nameHash("ShoulderL");
        def.RightShoulderTargetingBone = nameHash("ShoulderR");
        def.HeadLookBone = nameHash("Head");
        def.UpperBodyAimMinXRot = -30.0f;
        def.UpperBodyAimMaxXRot = 45.0f;
        def.UpperBodyAimXRotSlewRate = 0.2f;
        def.ShoulderZRotSlewRate = 0.2f;
        craft = MakeCraft(player);
        // Puts the craft in its walking form. While flying, MoveAnimation would start no walking
        // cycle.
        craft->flying = 0;
        // A fatal failure in SetUp keeps the test body from running, which matters because the
        // channel helpers below use the ground model without a null check.
        ASSERT_NE(craft->groundInstance, nullptr);
    }
    // The fixture owns the units in `units` and deletes them first, while the players still exist.
    // The caches are emptied after the players are gone.
    void TearDown() override {
        for (CUnit* unit : units)
            delete unit;
        units.clear();
        unitListsClear();
        deleteAllPending();
        destroyAllPlayers();
        reset();
        ScriptTest::TearDown();
    }
    // Runs at both ends of a test, so a test neither inherits cached models, animations, materials
    // and controllers nor leaves its own behind.
    static void reset() {
        useTestParticleRecords();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
        stateControllerCacheClear();
    }
    // Makes the craft its owner's primary one and stands it at the origin, looking along +y with
    // +z up. So heading(0) is straight ahead of it and positive angles lie to its left.
    static CVarnTitan* MakeCraft(CPlayer* owner) {
        CVarnTitan* made = new CVarnTitan(owner);
        owner->SetPrimaryCraft(made);
        made->SetOrientation({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        made->SetPosition({0.0f, 0.0f, 0.0f});
        return made;
    }
    // A second player on another side, with its craft.
    CPlayer* MakeEnemy() {
        CPlayer* enemy = createPlayer();
        enemy->def = CVarnDef();
        enemy->SetExists(true);
        enemy->team = 1;
        // The mask has the bit of team 1 set, the player's has the bit of team 0. They share no
        // bit, so the two sides are not allied.
        enemy->allianceMask = 2u;
        MakeCraft(enemy);
        return enemy;
    }
    // A unit in the ground list of the slot.
    CUnit* AddUnit(int slot, const Vec3& at) {
        // The pointer is also kept in `units`, and TearDown deletes it from there. A test may take
        // the unit out of its list but must not delete it.
        CUnit* unit = new CUnit(-1, slot);
        unit->SetPosition(at);
        unitListAdd(slot, unit);
        units.push_back(unit);
        return unit;
    }
    AnimChannel& channel(int c) { return *craft->groundInstance->Channel(c); }
    // The name is empty when nothing plays on the channel, which the standing-turn table uses as
    // the expected value for "no turn".
    std::string playing(int c) { return craft->groundInstance->GetChannelAnimName(c); }
    // Clears the channels between cases, so that an animation or weight left by the case before is
    // not mistaken for a result of the next call.
    void StopAll() {
        for (int c = 0; c < kAnimChannels; ++c)
            craft->groundInstance->channels[c].Reset();
    }

    CPlayer*            player = nullptr;
    CVarnTitan*         craft  = nullptr;
    std::vector<CUnit*> units;
};

// ---------------------------------------------------------------------------
// Walking cycles

TEST_F(CraftBody, TheFourWayBlendFollowsTheMovementAgainstTheAim) {
    struct Case {
        const char* name;
        float       degrees;    // heading of the movement, left of the aim
        float       forward, backward, left, right;
        // A quarter turn still counts as forward: 90 degrees gives 1, 91 gives 0.
        int         facingForward;
    };
    // The weights change linearly with the angle and add up to 1. At 45 degrees half goes to
    // forward and half to left. At 91 the movement is 1 degree past the side, so backward gets
    // 1/90 = 0.0111 and left the other 0.9889. At -135 it is 45 degrees past the right side, which
    // gives 0.5 backward and 0.5 right.
    const Case cases[] = {
        {"straight ahead", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1},
        {"half left", 45.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1},
        {"a quarter turn left", 90.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1},
        {"one degree further", 91.0f, 0.0f, 0.0111f, 0.9889f, 0.0f, 0},
        {"half right", -45.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1},
        {"back and to the right", -135.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0},
        {"straight back", 180.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0},
    };
    // The value 1 selects the four-way blend. The tests of the turning scheme set 2.
    player->def.QuorvelAnimV = 1;
    craft->facingDirection = {0.0f, 1.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a value other than 0, so that the 0 checked below must come from
        // MoveAnimation.
        craft->idleTime = 3.0f;
        // The quarter turn is the axis itself, not a rounded heading.
        craft->moveDirection = c.degrees == 90.0f ? Vec3{-1.0f, 0.0f, 0.0f} : heading(c.degrees);
        craft->MoveAnimation(0.7f);
        EXPECT_EQ(craft->throttle, 0.7f);
        EXPECT_EQ(craft->idleTime, 0.0f);
        // The tolerance of 1e-4 leaves room for the table's rounding to four places.
        EXPECT_NEAR(rampTarget(channel(kFwd)), c.forward, 1e-4f);
        EXPECT_NEAR(rampTarget(channel(kBack)), c.backward, 1e-4f);
        EXPECT_NEAR(rampTarget(channel(kLeft)), c.left, 1e-4f);
        EXPECT_NEAR(rampTarget(channel(kRight)), c.right, 1e-4f);
        EXPECT_EQ(craft->bodyFacingForward, c.facingForward);
        EXPECT_EQ(rampTarget(channel(kIdle)), 0.0f);
    }
    EXPECT_EQ(playing(kFwd), "QuorvelFighterRobot_WalkFwd.aaf");
    EXPECT_EQ(playing(kBack), "QuorvelFighterRobot_WalkBack.aaf");
    EXPECT_EQ(playing(kLeft), "QuorvelFighterRobot_WalkLeft.aaf");
    EXPECT_EQ(playing(kRight), "QuorvelFighterRobot_WalkRight.aaf");
    EXPECT_EQ(channel(kFwd).playMode, kPlayLooping);

    // A flying craft only notes the throttle.
    StopAll();
    // The channels were cleared just before, so an empty forward channel afterwards shows that no
    // cycle was started. The idle time also keeps its 3.0, where a walking craft would have had it
    // set to 0.
    craft->flying = 1;
    craft->idleTime = 3.0f;
    craft->MoveAnimation(0.5f);
    EXPECT_EQ(craft->throttle, 0.5f);
    EXPECT_EQ(craft->idleTime, 3.0f);
    EXPECT_EQ(craft->groundInstance->GetChannelAnim(kFwd), nullptr);
}

// Turning the aim away from the movement: the body turns its back to the
// movement only past 100 degrees, and faces it again only below 80.
TEST_F(CraftBody, TheTurningSchemeKeepsItsFacingBetween80And100Degrees) {
    struct Step {
        float aim;             // heading of the aim, degrees from the movement
        int   facingForward;
    };
    // The order of the steps matters, because the result depends on the facing before. 95 degrees
    // keeps the body forward when coming from 0, but keeps it backward when coming from 101. 81 is
    // still backward and 79 turns it round. The last three steps go through the same limits on the
    // other side.
    const Step steps[] = {{0.0f, 1}, {95.0f, 1}, {101.0f, 0}, {95.0f, 0}, {81.0f, 0},
                          {79.0f, 1}, {-101.0f, 0}, {-85.0f, 0}, {-79.0f, 1}};
    player->def.QuorvelAnimV = 2;
    // The movement is at 30 degrees instead of 0, so the steps test the angle between aim and
    // movement and not the aim's own heading.
    craft->moveDirection = heading(30.0f);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.aim);
        craft->facingDirection = heading(30.0f + s.aim);
        craft->MoveAnimation(1.0f);
        EXPECT_EQ(craft->bodyFacingForward, s.facingForward);
        // Walking backward means the body points away from the movement: 30 + 180 = 210 degrees.
        const Vec3 expected = heading(s.facingForward ? 30.0f : 210.0f);
        EXPECT_NEAR(craft->bodyFacing.x, expected.x, 1e-5f);
        EXPECT_NEAR(craft->bodyFacing.y, expected.y, 1e-5f);
        const int on = s.facingForward ? kFwd : kBack;
        EXPECT_EQ(playing(on), s.facingForward ? "QuorvelFighterRobot_WalkFwd.aaf" : "QuorvelFighterRobot_WalkBack.aaf");
        EXPECT_EQ(rampTarget(channel(on)), 1.0f);
        // `1 - on` names the other of the channels 0 and 1. On the first step the backward cycle
        // has not been started yet, so its fade is checked only where an animation is present.
        if (craft->groundInstance->GetChannelAnim(1 - on) != nullptr) {
            EXPECT_NEAR(rampTarget(channel(1 - on)), 0.0f, 1e-6f);
        }
    }

    // A cycle that has faded below 0.05 is stopped; letting the stick go
    // fades both cycles.
    channel(kBack).weight.value = 0.04f;
    // The last step faced forward, so the backward cycle is the one fading out. Its weight was set
    // just below the limit, and this call takes it off the channel.
    craft->MoveAnimation(1.0f);
    EXPECT_EQ(craft->groundInstance->GetChannelAnim(kBack), nullptr);
    // Sets full weight with no ramp running. The ramp found after the next call is therefore that
    // call's own: from 1 down to 0 within 0.06.
    channel(kFwd).weight = {1.0f, 0.0f, 0.0f, 0};
    craft->MoveAnimation(0.0f);
    EXPECT_EQ(craft->throttle, 0.0f);
    EXPECT_NEAR(rampTarget(channel(kFwd)), 0.0f, 1e-6f);
    EXPECT_NEAR(channel(kFwd).weight.remaining, 0.06f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Upper body

TEST_F(CraftBody, AStandingCraftTurnsInPlaceWhenItsAimSwingsFarOff) {
    struct Case {
        const char* name;
        float       aim;        // degrees left of the craft's forward
        float       throttle;
        float       idle;
        bool        actionBusy;
        const char* event;      // "" none
        float       turn;       // degrees the body facing turns
        const char* animation;  // on channel 2
    };
    // The aim decides the size of the turn: 120 degrees off turns the body by 90, 160 by 150, and
    // 55 leaves it alone. Negative angles mirror this to the right. The last three rows keep the
    // first row's aim and change one condition each (throttle, standing time, a running action),
    // so each shows that this condition alone prevents the turn.
    const Case cases[] = {
        {"120 degrees to the left", 120.0f, 0.0f, 0.2f, false, "RobotBodyTurn90Deg", 90.0f,
         "QuorvelFighterRobot_WalkLeft.aaf"},
        {"160 degrees to the left", 160.0f, 0.0f, 0.2f, false, "RobotBodyTurn150Deg", 150.0f,
         "QuorvelFighterRobot_WalkLeft.aaf"},
        {"120 degrees to the right", -120.0f, 0.0f, 0.2f, false, "RobotBodyTurn90Deg", -90.0f,
         "QuorvelFighterRobot_WalkRight.aaf"},
        {"160 degrees to the right", -160.0f, 0.0f, 0.2f, false, "RobotBodyTurn150Deg", -150.0f,
         "QuorvelFighterRobot_WalkRight.aaf"},
        {"within 60 degrees", 55.0f, 0.0f, 0.2f, false, "", 0.0f, ""},
        {"still moving", 120.0f, 0.05f, 0.2f, false, "", 0.0f, ""},
        {"only just stopped", 120.0f, 0.0f, 0.05f, false, "", 0.0f, ""},
        {"an action plays", 120.0f, 0.0f, 0.2f, true, "", 0.0f, ""},
    };
    player->def.QuorvelAnimV = 2;
    CAnimation* action = getAnimation("QuorvelFighterRobot_Melee1.aaf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopAll();
        // An animation on the action channel is what makes the craft busy. StopAll removes it
        // again before the next case.
        if (c.actionBusy)
            craft->groundInstance->PlayAnim(action, kPlayOnce, kCraftActionChannel);
        // The symbol keeps its value between cases. Without clearing it, a case that expects no
        // trigger would read the one from the case before.
        symSet("turn", "");
        // A turn changes the body facing, so it goes back to the craft's own forward, from which
        // the table measures its angles.
        craft->bodyFacing = {0.0f, 1.0f, 0.0f};
        craft->throttle = c.throttle;
        craft->idleTime = c.idle;
        craft->AimUpperBody(heading(c.aim));
        EXPECT_EQ(script_test::sym("turn"), c.event);
        const Vec3 expected = heading(c.turn);
        EXPECT_NEAR(craft->bodyFacing.x, expected.x, 1e-5f);
        EXPECT_NEAR(craft->bodyFacing.y, expected.y, 1e-5f);
        // Turns to both sides play on channel 2. A right turn puts the walk-right animation there
        // and does not use channel 3.
        EXPECT_EQ(playing(kLeft), c.animation);
        if (c.event[0] != '\0') {
            EXPECT_EQ(channel(kLeft).playMode, kPlayOnce);
            // The turning step heads for a weight of 14, where a walking cycle gets at most 1, so
            // it dominates a blend with them. It plays once and has a blend-out of 0.1.
            EXPECT_NEAR(rampTarget(channel(kLeft)), 14.0f, 1e-4f);
            EXPECT_EQ(channel(kLeft).blendOutTime, 0.1f);
        }
    }
    // The aim is kept for the control block and the walking cycles.
    EXPECT_NEAR(craft->control->viewDirection.x, heading(120.0f).x, 1e-6f);
    // The last case aimed at 120 degrees and did not turn because an action was playing. Its aim
    // is stored all the same, so storing does not depend on the turn.
    EXPECT_NEAR(craft->facingDirection.x, heading(120.0f).x, 1e-6f);
}

// ---------------------------------------------------------------------------
// Aim assist

TEST_F(CraftBody, AimAssistTakesTheNearestEnemyAheadWithin23Units) {
    CPlayer* enemy = MakeEnemy();
    CVarnTitan* enemyCraft = enemy->craft;
    struct Case {
        const char* name;
        int         slot;        // of the unit; -1: the enemy craft
        Vec3        at;
        bool        enemyFlying;
        uint32_t    flags;       // added to the unit's flags
        bool        found;
    };
    // The search starts at the origin and looks along +y. Taken as a cosine, the limit of 0.98
    // passed below allows about 11.5 degrees to the side. The unit at (5, 10) has 10 / 11.18 =
    // 0.894 and is left out, and the one behind has -1. The rows with a flag use a place where a
    // plain enemy unit is found, so the flag is what rules them out.
    const Case cases[] = {
        {"an enemy unit ahead", 1, {0.0f, 10.0f, 0.0f}, false, 0, true},
        {"just inside 23 units", 1, {0.0f, 22.9f, 0.0f}, false, 0, true},
        {"23.1 units away", 1, {0.0f, 23.1f, 0.0f}, false, 0, false},
        {"high above, 22.9 away in the plane", 1, {0.0f, 22.9f, 2.0f}, false, 0, true},
        {"off to the side", 1, {5.0f, 10.0f, 0.0f}, false, 0, false},
        {"behind", 1, {0.0f, -10.0f, 0.0f}, false, 0, false},
        {"an own unit", 0, {0.0f, 10.0f, 0.0f}, false, 0, false},
        {"a carried unit", 1, {0.0f, 10.0f, 0.0f}, false, kUnitFlagCarried, false},
        {"a flag core", 1, {0.0f, 10.0f, 0.0f}, false, kUnitFlagCore, false},
        {"a mine holding nothing", 1, {0.0f, 10.0f, 0.0f}, false, kUnitFlagMine, false},
        {"a walking enemy craft", -1, {0.0f, 10.0f, 0.0f}, false, 0, true},
        {"a flying enemy craft", -1, {0.0f, 10.0f, 0.0f}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysObj* expected = enemyCraft;
        enemyCraft->flying = c.enemyFlying ? 1 : 0;
        // For a case about a unit the enemy craft goes 500 units behind the player, out of range
        // and out of the cone, where it cannot become the target instead.
        enemyCraft->SetPosition(c.slot < 0 ? c.at : Vec3{0.0f, -500.0f, 0.0f});
        CUnit* unit = nullptr;
        if (c.slot >= 0) {
            unit = AddUnit(c.slot, c.at);
            unit->unitFlags |= c.flags;
            unit->TargetZOffset = 0.75f;
            expected = unit;
        }
        Vec3 point = {0.0f, 0.0f, 0.0f};
        CPhysObj* target = nullptr;
        EXPECT_EQ(craft->FindAimTarget(point, craft->Position(), {0.0f, 1.0f, 0.0f}, &target, 0.98f), c.found);
        if (c.found) {
            EXPECT_EQ(target, expected);
            EXPECT_EQ(point.z, c.at.z + expected->GetAimHeight()) << "raised by the aim height";
        }
        if (unit != nullptr) {
            // The unit lives on until TearDown, so it is taken out of the list and moved far
            // behind to keep it out of the next case's search.
            unitListRemove(unit);
            unit->SetPosition({0.0f, -500.0f, 0.0f});
        }
    }

    // The preferred target counts half its squared distance: at 14 units
    // (98) it beats a plain one at 10 (100), at 14.2 it does not.
    enemyCraft->SetPosition({0.0f, -500.0f, 0.0f});
    CUnit* nearer = AddUnit(1, {0.0f, 10.0f, 0.0f});
    CUnit* farther = AddUnit(1, {0.0f, 14.0f, 0.0f});
    Vec3 point;
    CPhysObj* target = nullptr;
    ASSERT_TRUE(craft->FindAimTarget(point, craft->Position(), {0.0f, 1.0f, 0.0f}, &target, 0.98f));
    EXPECT_EQ(target, nearer);
    // The control block names the preferred target by its object id, in a 16-bit field.
    craft->control->eventValue = static_cast<int16_t>(farther->EnsureObjectId());
    ASSERT_TRUE(craft->FindAimTarget(point, craft->Position(), {0.0f, 1.0f, 0.0f}, &target, 0.98f));
    EXPECT_EQ(target, farther);
    // 14.2 squared is 201.64 and half of that 100.82, just more than the 100 of the unit at 10, so
    // the preference no longer decides.
    farther->SetPosition({0.0f, 14.2f, 0.0f});
    ASSERT_TRUE(craft->FindAimTarget(point, craft->Position(), {0.0f, 1.0f, 0.0f}, &target, 0.98f));
    EXPECT_EQ(target, nearer);
    // A half-deflected aim stick points the same way.
    ASSERT_TRUE(craft->FindAimTarget(point, craft->Position(), {0.0f, 0.5f, 0.0f}, &target, 0.98f));
    // Used at its length of 0.5, the direction would give a product of 0.5 for a unit straight
    // ahead, below the limit of 0.98. Finding the target shows that the length does not matter.
    EXPECT_EQ(target, nearer);
}

// ---------------------------------------------------------------------------
// Firing animation

TEST_F(CraftBody, TheFiringAnimationFollowsTheMovementAndTheSword) {
    struct Case {
        const char* name;
        float       throttle;
        int         facingForward;
        bool        withFwd;
        bool        withBack;
        const char* expected;
    };
    // A throttle of 0.05 still counts as standing. When the walking variant for the direction is
    // absent, the standing animation is used in its place.
    const Case cases[] = {
        {"standing", 0.05f, 1, true, true, "QuorvelFighterRobot_Fire.aaf"},
        {"walking forward", 0.5f, 1, true, true, "QuorvelFighterRobot_FireFwd.aaf"},
        {"walking backward", 0.5f, 0, true, true, "QuorvelFighterRobot_FireBack.aaf"},
        {"forward without its animation", 0.5f, 1, false, true, "QuorvelFighterRobot_Fire.aaf"},
        {"backward without its animation", 0.5f, 0, true, false, "QuorvelFighterRobot_Fire.aaf"},
    };
    // The loop overwrites both entries with null for some cases, so the pointers are kept here and
    // put back for the second half of the test.
    CAnimation* const fwd = craft->anims[kAnimFiringFwd];
    CAnimation* const back = craft->anims[kAnimFiringBack];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopAll();
        craft->anims[kAnimFiringFwd] = c.withFwd ? fwd : nullptr;
        craft->anims[kAnimFiringBack] = c.withBack ? back : nullptr;
        craft->throttle = c.throttle;
        craft->bodyFacingForward = static_cast<uint8_t>(c.facingForward);
        craft->SetGroundFiring(true);
        EXPECT_EQ(playing(kFiring), c.expected);
        EXPECT_EQ(channel(kFiring).playMode, kPlayLooping);
        EXPECT_EQ(channel(kFiring).weight.value, 0.0f);
        EXPECT_NEAR(rampTarget(channel(kFiring)), 1.0f, 1e-5f);
        EXPECT_NEAR(channel(kFiring).weight.remaining, 0.1f, 1e-6f);
    }
    craft->anims[kAnimFiringFwd] = fwd;
    craft->anims[kAnimFiringBack] = back;

    // Held while it starts walking: the walking variant replaces the
    // standing one, unless a special other than the gun's allies runs.
    craft->throttle = 0.0f;
    craft->SetGroundFiring(true);
    craft->throttle = 0.5f;
    craft->bodyFacingForward = 1;
    // A running special decides whether the animation may change while fire is held. With the
    // cloak the standing one stays although the craft now walks; with the shield the same call
    // switches to the forward variant.
    craft->specialActive = 1;
    craft->groundSpecialKind = kAbilityCloak;
    craft->UpdateGroundFiring();
    EXPECT_EQ(playing(kFiring), "QuorvelFighterRobot_Fire.aaf");
    craft->groundSpecialKind = kAbilityShield;
    craft->UpdateGroundFiring();
    EXPECT_EQ(playing(kFiring), "QuorvelFighterRobot_FireFwd.aaf");

    // Let go, or with the sword out: played once more, fading out.
    craft->groundSpecialKind = kAbilitySword;
    // The call still asks for firing, but the sword overrides it: the channel goes to a single
    // play and fades to 0. The special is still active from the steps above, which IsSwordActive
    // relies on here.
    craft->SetGroundFiring(true);
    EXPECT_EQ(channel(kFiring).playMode, kPlayOnce);
    EXPECT_EQ(channel(kFiring).blendOutTime, 0.3f);
    EXPECT_NEAR(rampTarget(channel(kFiring)), 0.0f, 1e-6f);
    EXPECT_TRUE(craft->IsSwordActive());
}

// ---------------------------------------------------------------------------
// Own base

TEST_F(CraftBody, TheOwnBaseIsAnOwnFortressWithin7Point5OrAnAlliedOutpostWithin5) {
    struct Case {
        const char* name;
        bool        outpost;
        int         team;
        // Measured in the ground plane. The base is placed at (0.6, 0.8) times this value, so 5
        // becomes (3, 4) and 7.5 becomes (4.5, 6). Both limits are exclusive: a base exactly at
        // 7.5 or 5 no longer counts.
        float       distance;
        // Set on a fortress only. The 0 in the outpost rows is not used.
        float       hitPoints;
        bool        near;
    };
    const Case cases[] = {
        {"own fortress inside", false, 0, 7.4f, 100.0f, true},
        {"own fortress at 7.5", false, 0, 7.5f, 100.0f, false},
        {"destroyed own fortress", false, 0, 3.0f, 0.0f, false},
        {"enemy fortress", false, 1, 3.0f, 100.0f, false},
        {"allied outpost inside", true, 0, 4.9f, 0.0f, true},
        {"allied outpost at 5", true, 0, 5.0f, 0.0f, false},
        {"enemy outpost", true, 1, 2.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base is destroyed at the end of each pass, so a case does not meet the base of the
        // one before.
        std::unique_ptr<CPhysObj> base;
        if (c.outpost) {
            base = std::make_unique<CTestOutpost>(c.team);
        } else {
            auto fortress = std::make_unique<CFortress>(c.team);
            fortress->hitPoints = c.hitPoints;
            base = std::move(fortress);
        }
        // Height does not count.
        base->SetPosition({0.6f * c.distance, 0.8f * c.distance, 30.0f});
        EXPECT_EQ(craft->IsNearOwnBase(), c.near);
    }
}

// ---------------------------------------------------------------------------
// Lock-on aim

TEST_F(CraftBody, LockOnAimFollowsItsTargetInRangeAndHoldsWhenItDies) {
    player->def.GndAutoTargetRange = 20.0f;
    // Ten units to the left, within the range of 20, so the expected stick direction is (-1, 0).
    CUnit* unit = AddUnit(1, {-10.0f, 0.0f, 0.0f});
    craft->lockTargetId = unit->EnsureObjectId();
    uint8_t active = 0;
    float x = 0.0f;
    float y = 0.0f;
    craft->LockOnAim(active, x, y);
    EXPECT_EQ(active, 1);
    EXPECT_NEAR(x, -1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
    EXPECT_EQ(craft->control->lockOnDirection[0], x);

    // Killed: the aim keeps its direction from now on.
    unit->SetPosition({0.0f, 10.0f, 0.0f});
    // The unit was moved straight ahead before being marked as killed. If the aim still followed
    // it, x would become 0; it stays at -1, the direction stored in the control block.
    unit->unitFlags |= kUnitFlagKilled;
    active = 0;
    craft->LockOnAim(active, x, y);
    EXPECT_EQ(craft->control->lockHold, 1);
    EXPECT_EQ(active, 1);
    EXPECT_NEAR(x, -1.0f, 1e-6f);

    // Out of range: the lock is dropped and the stick stays.
    craft->control->lockHold = 0;
    unit->unitFlags &= ~kUnitFlagKilled;
    // Just beyond the range of 20. The stick gets 0.5 on both axes first, so a call that wrote to
    // it would show.
    unit->SetPosition({0.0f, 20.5f, 0.0f});
    active = 0;
    x = y = 0.5f;
    craft->LockOnAim(active, x, y);
    EXPECT_EQ(craft->lockTargetId, 0);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(x, 0.5f);

    // The hovered target gives the aim while lock-on is off.
    craft->aimTargetId = unit->EnsureObjectId();
    // The unit is still 20.5 away, beyond the lock-on range, yet it gives the aim: that range does
    // not limit the hovered target.
    craft->AimFromTarget(active, x, y);
    EXPECT_EQ(active, 1);
    EXPECT_NEAR(y, 1.0f, 1e-6f);
    craft->lockTargetId = 5;
    // The flag tells whether the lock is to be kept: true leaves the id alone, false sets it to 0.
    craft->ClearLockTarget(true);
    EXPECT_EQ(craft->lockTargetId, 5);
    craft->ClearLockTarget(false);
    EXPECT_EQ(craft->lockTargetId, 0);
}

// ---------------------------------------------------------------------------
// Attachments

TEST_F(CraftBody, CarriedUnitsWaitAboveTheCraftOutOfTheField) {
    CUnit* chain[3];
    for (CUnit*& unit : chain) {
        unit = new CUnit(-1, 0);
        units.push_back(unit);
    }
    // The chain is linked by hand through carryNext[0], the primary craft's link, so the test does
    // not depend on the pick-up rules.
    craft->carriedHead = chain[0];
    chain[0]->carryNext[0] = chain[1];
    chain[1]->carryNext[0] = chain[2];
    const Vec3 at = {12.0f, -7.0f, 4.0f};
    craft->UpdateAttachments(&at, 1.0f / 60.0f);
    // The heights are absolute, 1000 plus 5 for each place in the chain. The craft's own height of
    // 4 is not added.
    const float heights[3] = {1000.0f, 1005.0f, 1010.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i]->Position().x, at.x);
        EXPECT_EQ(chain[i]->Position().y, at.y);
        EXPECT_EQ(chain[i]->Position().z, heights[i]);
    }
    // A second craft carries only copies: it moves none of them.
    for (CUnit* unit : chain)
        unit->SetPosition({0.0f, 0.0f, 0.0f});
    craft->control->isSecondCraft = 1;
    craft->UpdateAttachments(&at, 1.0f / 60.0f);
    craft->control->isSecondCraft = 0;
    for (CUnit* unit : chain)
        EXPECT_EQ(unit->Position().z, 0.0f);
    // TearDown deletes the units before the players, so the craft must not keep a pointer to them.
    craft->carriedHead = nullptr;
}

TEST_F(CraftBody, TheIdleAnimationComesInAfterAQuarterSecondStanding) {
    const Vec3 at = {0.0f, 0.0f, 0.0f};
    // Fourteen ticks make 14/60 = 0.233 s, just short of the limit. The fifteenth reaches 0.25 s
    // and starts the idle animation.
    for (int tick = 0; tick < 14; ++tick)
        craft->UpdateAttachments(&at, 1.0f / 60.0f);
    EXPECT_EQ(craft->groundInstance->GetChannelAnim(kIdle), nullptr) << "not before 0.25 s";
    craft->UpdateAttachments(&at, 1.0f / 60.0f);
    EXPECT_EQ(playing(kIdle), "QuorvelFighterRobot_Idle.aaf");
    EXPECT_NEAR(rampTarget(channel(kIdle)), 5.0f, 1e-4f);
    // An action takes over: the idle fades out.
    craft->groundInstance->PlayAnim(getAnimation("QuorvelFighterRobot_Melee1.aaf"), kPlayOnce, kCraftActionChannel);
    // The craft is still standing, so the action on its channel is the reason the idle weight now
    // heads for 0 instead of 5.
    craft->UpdateAttachments(&at, 1.0f / 60.0f);
    EXPECT_NEAR(rampTarget(channel(kIdle)), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Body-facing smoother

TEST(DirectionSmoother, TurnsTowardTheTargetFasterTheFurtherAwayItIs) {
    struct Case {
        const char* name;
        Vec3        target;
        Vec3        expected;   // before normalising
    };
    const float t = 1.0f / 60.0f;
    // A step adds (target - current) * rate * t and normalises the sum. For the target (1, 0) the
    // difference from (0, 1) is (1, -1), which at rate 4 gives (4t, 1 - 4t) = (0.067, 0.933). A
    // target almost opposite would mostly shorten the vector and hardly turn it, so the step goes
    // toward the right side at rate 8 instead, whichever side the target is on.
    const Case cases[] = {
        {"ahead of a quarter turn: 4 ticks' worth", {1.0f, 0.0f, 0.0f}, {4.0f * t, 1.0f - 4.0f * t, 0.0f}},
        {"further round: 6", {0.6f, -0.8f, 0.0f}, {0.6f * 6.0f * t, 1.0f - 1.8f * 6.0f * t, 0.0f}},
        {"almost behind, on the left: turns right", {-0.1f, -0.995f, 0.0f}, {8.0f * t, 1.0f - 8.0f * t, 0.0f}},
        {"almost behind, on the right: turns right", {0.1f, -0.995f, 0.0f}, {8.0f * t, 1.0f - 8.0f * t, 0.0f}},
        {"on target", {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Step writes the new direction back into `current`, so each case needs a fresh one.
        Vec3 current = {0.0f, 1.0f, 0.0f};
        const Vec3 result = CDirectionSmoother{current, c.target}.Step();
        const Vec3 expected = vec3Normalized(c.expected);
        EXPECT_NEAR(result.x, expected.x, 1e-6f);
        EXPECT_NEAR(result.y, expected.y, 1e-6f);
        EXPECT_EQ(current.x, result.x) << "the current direction is the record's";
        // The plain sum is shorter than 1, about 0.936 in the first case. Without normalising, the
        // stored direction would shrink from step to step.
        EXPECT_NEAR(vec3Length(current), 1.0f, 1e-6f);
    }
}

}  // namespace
