// The craft's form change on the shipped fighter's models and transform
// animations: the landing and the take-off on the action channel (a
// take-off before half of the landing plays it backwards), what the
// walking body faces, a level craft after taking off, the weapon pair
// moving between its poses, spinners bound on the new form, and when a
// walking craft must fly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// Landing and take-off play on this channel of the walking instance, while channel 0 carries the
// walk blend.
constexpr int kAction = kCraftActionChannel;

// Each test starts with one flying craft, so the first call of Transform lands it and the second
// takes it off again. Tests that need a walking craft rely on this order.
class CraftTransform : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        // The models and animations are listed as their text descriptions, while the definition
        // below asks for .amf and .aaf names. The list therefore goes through generate before it
        // is mounted.
        test_packs::Members members = {
            {"data/meshes/QuorvelFighterRobot.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterRobot.amfdesc")},
            {"data/meshes/QuorvelFighterShip.amfdesc",
             test_packs::sourceText("data/modelSrc/meshes/QuorvelFighterShip.amfdesc")},
            {"data/meshes/gun.amf", model_test::amf("node Root\nbox Root 0.05 0.3 0.05\n")},
            {"data/materials/mat_Gun.mtl", "new $fn\n"},
        };
        for (const char* name : {"QuorvelFighterRobot_ToRobot", "QuorvelFighterRobot_ToShip"}) {
            members.push_back({std::string("data/animation/") + name + ".aafdesc",
                               test_packs::sourceText(std::string("data/modelSrc/animation/") + name + ".aafdesc")});
        }
        model_test::generate(members);
        script_test::mountScripts(members);
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        CVarnDef& def = player->def;
        def.AirMesh = "QuorvelFighterShip.amf";
        def.GndMesh = "QuorvelFighterRobot.amf";
        def.AirToGroundAnim = "QuorvelFighterRobot_ToRobot.aaf";
        def.GroundToAirAnim = "QuorvelFighterRobot_ToShip.aaf";
        // The speed of a form change is the player's bonus times the factor for its direction: 1.5
        // x 2.0 = 3 for landing and 1.5 x 0.5 = 0.75 for taking off.
        def.AnimSpeedToRobot = 2.0f;
        def.AnimSpeedToAir = 0.5f;
        def.WeaponAttachmentModel_1 = "gun.amf";
        def.WeaponAttachmentModel_2 = "gun.amf";
        def.WeaponAttachmentMaterial = "mat_Gun";
        def.WeaponAttachmentBone_1 = "GunMountL";
        def.WeaponAttachmentBone_2 = "GunMountR";
        def.UpperBodyAimBone = nameHash("Spine");
        def.HeadLookBone = nameHash("Head");
        def.ZFixedBone = nameHash("Cockpit");
        def.ZSpinDef_10 = "Head 90";     // spinner 9: a node of the walking form only
        def.ZSpinDef_Sp = "Tail 45";     // spinner 15: a node of the flying form only
        player->totalStats.transformSpeedBonus = 1.5f;
        craft = new CVarnTitan(player);
        craft->control = &player->control[0];
        // A fatal failure here keeps the test body from running, so the helpers below can use both
        // instances without checking them.
        ASSERT_NE(craft->groundInstance, nullptr);
        ASSERT_NE(craft->airInstance, nullptr);
        ASSERT_EQ(craft->flying, 1);
    }
    void TearDown() override {
        // The craft goes before its player. If SetUp stopped early the pointer is still null, and
        // deleting null does nothing.
        delete craft;
        deleteAllPending();
        destroyAllPlayers();
        reset();
        // The plane's height is a global that one test moves to 0, so it is put back for the
        // others.
        transformPlaneHeight = kDefaultTransformPlane;
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }
    // The channel is looked up again on each call, so a test sees what the last Transform started
    // and does not hold on to an old reference.
    AnimChannel& action() { return *craft->groundInstance->Channel(kAction); }
    std::string playing() { return craft->groundInstance->GetChannelAnimName(kAction); }
    // A node of the same name may exist in both forms, so the lookups are kept apart. Comparing a
    // craft's node with one of these also tells which form it was bound on.
    ModelNode* walkingNode(const char* name) { return craft->groundInstance->FindNodeByHash(nameHash(name)); }
    ModelNode* flyingNode(const char* name) { return craft->airInstance->FindNodeByHash(nameHash(name)); }
    // The flag marks a node that code turns instead of the animation. A form change has to clear
    // it on the nodes it leaves, or they would stay out of the animation's reach.
    static bool controlled(const ModelNode* node) { return (node->flags & kNodeCodeControlled) != 0; }
    // The nodes the walking instance's attachments hang on, in order.
    std::vector<uint32_t> weaponNodes() {
        std::vector<uint32_t> out;
        for (const CSIAttachment* attachment : craft->groundInstance->attachments)
            out.push_back(attachment->nodeHash);
        return out;
    }
    // Facing `forward` with a pitch and a roll, at `at`.
    void tilt(const Vec3& at) {
        // Three turns about different axes leave none of the craft's axes level. The position is
        // written after the products, so it ends up exactly at `at`.
        Matrix4 m = matRotationX(20.0f);
        matMultiplyInPlace(m, matRotationY(-15.0f));
        matMultiplyInPlace(m, matRotationZ(30.0f));
        m.m[12] = at.x;
        m.m[13] = at.y;
        m.m[14] = at.z;
        craft->SetTransform(m);
    }

    CPlayer*    player = nullptr;
    CVarnTitan* craft  = nullptr;
};

TEST_F(CraftTransform, LandingFacesTheWalkingBodyForwardAndPlaysTheLanding) {
    tilt({4.0f, 5.0f, 6.0f});
    // Elements 4 to 6 are the forward axis. They are copied before the landing, so the check does
    // not depend on what Transform does to the matrix.
    const Vec3 forward = {craft->worldMatrix.m[4], craft->worldMatrix.m[5], craft->worldMatrix.m[6]};
    // These three start away from zero, so that the zeros expected below can come from the landing
    // alone.
    craft->bodyYawPrev = 35.0f;
    craft->idleTime = 3.0f;
    craft->ticksSinceTransform = 40;
    ASSERT_EQ(craft->zFixedNode, flyingNode("Cockpit"));
    // Something has to be playing on channel 0 beforehand; otherwise its weight of 0 after the
    // landing would prove nothing.
    craft->groundInstance->PlayAnim(getAnimation("QuorvelFighterRobot_ToShip.aaf"), kPlayLooping, 0);

    craft->Transform();

    // The form changes at once, and the animation follows: the craft already counts as walking
    // while it is still transforming.
    EXPECT_EQ(craft->flying, 0);
    EXPECT_EQ(craft->transforming, 1);
    EXPECT_EQ(craft->idleTime, 0.0f);
    EXPECT_EQ(craft->ticksSinceTransform, 0);
    // All three take the forward axis as it is, with its vertical part. The landing does not level
    // them.
    for (const Vec3* v : {&craft->bodyFacing, &craft->bodyDirection, &craft->control->viewDirection}) {
        EXPECT_EQ(v->x, forward.x);
        EXPECT_EQ(v->y, forward.y);
        EXPECT_EQ(v->z, forward.z);
    }
    EXPECT_EQ(craft->bodyYawPrev, 0.0f);
    ASSERT_EQ(craft->upperBodyAimNode, walkingNode("Spine"));
    EXPECT_TRUE(controlled(craft->upperBodyAimNode));
    EXPECT_EQ(craft->headLookNode, walkingNode("Head"));
    // The fixed node belongs to the flying form, so landing drops the pointer and also hands the
    // node back.
    EXPECT_EQ(craft->zFixedNode, nullptr);
    EXPECT_FALSE(controlled(flyingNode("Cockpit")));

    EXPECT_EQ(playing(), "QuorvelFighterRobot_ToRobot.aaf");
    EXPECT_EQ(action().playMode, kPlayOnce);
    EXPECT_EQ(action().reverse, 0);
    EXPECT_FLOAT_EQ(action().speed, 1.5f * 2.0f);
    EXPECT_FLOAT_EQ(action().Weight(), 0.1f);
    EXPECT_FLOAT_EQ(action().weight.rate, 19.0f);
    EXPECT_EQ(craft->groundInstance->Channel(0)->Weight(), 0.0f) << "the walk blend starts from nothing";
    EXPECT_EQ(weaponNodes(), (std::vector<uint32_t>{nameHash("GunMountL"), nameHash("GunMountR")}));
}

TEST_F(CraftTransform, ATakeOffBeforeHalfOfTheLandingPlaysTheLandingBackwards) {
    struct Case {
        const char* name;
        float       landed;      // fraction of the landing played; below 0: the landing has ended
        const char* expected;
        uint8_t     reverse;
    };
    // The limit is half of the landing's length. At 0.49 the same animation turns round where it
    // stands, and at exactly 0.5 the take-off animation starts instead. With the landing over
    // there is nothing left to turn round.
    const Case cases[] = {
        {"a quarter landed", 0.25f, "QuorvelFighterRobot_ToRobot.aaf", 1},
        {"just before half", 0.49f, "QuorvelFighterRobot_ToRobot.aaf", 1},
        {"at half", 0.5f, "QuorvelFighterRobot_ToShip.aaf", 0},
        {"the landing is over", -1.0f, "QuorvelFighterRobot_ToShip.aaf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that failed could leave the craft walking, and the first Transform would then
        // take off instead of landing.
        craft->flying = 1;
        craft->Transform();
        ASSERT_EQ(playing(), "QuorvelFighterRobot_ToRobot.aaf");
        if (c.landed < 0.0f)
            craft->groundInstance->StopChannel(kAction);
        else
            action().time = c.landed * action().duration;

        craft->Transform();

        EXPECT_EQ(craft->flying, 1);
        EXPECT_EQ(playing(), c.expected);
        EXPECT_EQ(action().reverse, c.reverse);
        // The take-off's speed, 0.75, also applies when the landing is played backwards, although
        // that animation ran at 3 on the way down.
        EXPECT_FLOAT_EQ(action().speed, 1.5f * 0.5f);
        EXPECT_FLOAT_EQ(action().Weight(), 0.1f);
        EXPECT_FLOAT_EQ(action().blendOutTime, 0.5f);
    }
}

TEST_F(CraftTransform, TakingOffLevelsTheCraftTowardTheViewAndLetsTheWalkingNodesGo) {
    craft->Transform();
    ModelNode* spine = walkingNode("Spine");
    // The spine is bent away from its rest pose first, so that finding it at rest later shows the
    // take-off put it back.
    const Matrix4 bent = matRotationZ(40.0f);
    craft->groundInstance->SetNodeTransform(spine, bent);
    tilt({4.0f, 5.0f, 6.0f});
    // The view points upward as well. Without its height it is (3, 3), and at length 1 that is
    // 0.7071 on both axes, which is sqrt(0.5).
    craft->control->viewDirection = {3.0f, 3.0f, 1.0f};

    craft->Transform();

    const float* m = craft->worldMatrix.m;
    // Elements 0 to 2, 4 to 6 and 8 to 10 are the right, forward and up axes. A level craft has no
    // height in the first two, and its up axis is (0, 0, 1).
    EXPECT_EQ(m[2], 0.0f) << "no roll";
    EXPECT_EQ(m[6], 0.0f) << "no pitch";
    EXPECT_EQ(m[8], 0.0f);
    EXPECT_EQ(m[9], 0.0f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_NEAR(m[4], std::sqrt(0.5f), 1e-6f) << "forward along the view, on the ground plane";
    EXPECT_NEAR(m[5], std::sqrt(0.5f), 1e-6f);
    // Levelling replaces the rotation alone; the place in the world must not jump when the craft
    // takes off.
    EXPECT_EQ(m[12], 4.0f);
    EXPECT_EQ(m[13], 5.0f);
    EXPECT_EQ(m[14], 6.0f);

    EXPECT_EQ(craft->upperBodyAimNode, nullptr);
    EXPECT_FALSE(controlled(spine));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(spine->local.m[i], spine->rest.m[i]) << "the upper body back in its rest pose";
    EXPECT_EQ(craft->headLookNode, nullptr);
    EXPECT_FALSE(controlled(walkingNode("Head")));
    EXPECT_EQ(craft->zFixedNode, flyingNode("Cockpit"));
    EXPECT_TRUE(controlled(craft->zFixedNode));
    EXPECT_EQ(craft->ticksSinceTransform, 0);
}

// The weapon pair follows the form: the gun mounts while walking, their
// transform poses while taking off; however often the craft changes form,
// the walking instance holds one pair (the guns' fire animation plays on
// attachments 1 and 2).
TEST_F(CraftTransform, TheWeaponPairMovesBetweenItsPosesAndIsNeverAttachedTwice) {
    const std::vector<uint32_t> walking = {nameHash("GunMountL"), nameHash("GunMountR")};
    const std::vector<uint32_t> takingOff = {nameHash("GunMountL_tf"), nameHash("GunMountR_tf")};
    // One round would not show a pair left behind. After three, each forgotten pair would lengthen
    // the list, and the comparison covers the whole list.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        craft->Transform();
        EXPECT_EQ(weaponNodes(), walking);
        craft->Transform();
        EXPECT_EQ(weaponNodes(), takingOff);
    }
    const CSIAttachment& left = *craft->groundInstance->attachments[0];
    // The attachment stores its node twice, as a name hash and as an index, and both have to
    // follow the change of pose.
    EXPECT_EQ(left.node, walkingNode("GunMountL_tf")->index);
}

TEST_F(CraftTransform, SpinnersNineToFifteenAreBoundOnTheNewForm) {
    EXPECT_EQ(craft->spinNodes[15], flyingNode("Tail"));
    EXPECT_EQ(craft->spinNodes[9], nullptr) << "the flying form has no head";

    // Spinner 3 has no entry in the definition and lies outside the range bound again here, which
    // shows that the angles are cleared separately from the binding.
    craft->spinAngles[3] = 50.0f;
    craft->Transform();
    EXPECT_EQ(craft->spinNodes[9], walkingNode("Head"));
    // The speed is the second word of the spinner's entry, "Head 90".
    EXPECT_EQ(craft->spinSpeeds[9], 90.0f);
    EXPECT_EQ(craft->spinNodes[15], nullptr) << "the walking form has no tail";
    EXPECT_EQ(craft->spinAngles[3], 50.0f) << "landing keeps the spinners' angles";

    craft->Transform();
    EXPECT_EQ(craft->spinNodes[9], nullptr);
    EXPECT_EQ(craft->spinNodes[15], flyingNode("Tail"));
    EXPECT_EQ(craft->spinAngles[3], 0.0f) << "taking off starts every spinner over";
}

TEST_F(CraftTransform, AWalkingCraftUnderTheTransformPlaneMustFly) {
    struct Case {
        const char* name;
        float       z;
        uint8_t     flying;
        uint8_t     transforming;
        uint8_t     belowPlane;
        uint8_t     forced;
        bool        expected;
    };
    // For a walking craft, each of the three causes is enough alone: its own height, its support's
    // or the forced flag. The last two cases show what overrides them: a running transform, and
    // flying, even with every cause present.
    const Case cases[] = {
        {"walking above the plane", 1.0f, 0, 0, 0, 0, false},
        {"walking under the plane", -1.0f, 0, 0, 0, 0, true},
        {"its support under the plane", 1.0f, 0, 0, 1, 0, true},
        {"its air form forced", 1.0f, 0, 0, 0, 1, true},
        {"under the plane while transforming", -1.0f, 0, 1, 0, 0, false},
        {"flying under the plane", -1.0f, 1, 0, 1, 1, false},
    };
    transformPlaneHeight = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->SetPosition({0.0f, 0.0f, c.z});
        craft->flying = c.flying;
        craft->transforming = c.transforming;
        craft->belowTransformPlane = c.belowPlane;
        craft->forceAirForm = c.forced;
        EXPECT_EQ(craft->MustTransformToAir(), c.expected);
    }
}

TEST_F(CraftTransform, ThePreviewKeepsItsFormAndSetsItUpAgain) {
    craft->Transform();
    // The pointer is cleared by hand. Finding it set again shows that ShowAsProp sets the walking
    // form up anew and does not just leave it as it was.
    craft->upperBodyAimNode = nullptr;
    craft->ShowAsProp();
    EXPECT_EQ(craft->flying, 0);
    EXPECT_EQ(craft->upperBodyAimNode, walkingNode("Spine"));
    EXPECT_EQ(craft->propDisplay, 1);
}

}  // namespace
