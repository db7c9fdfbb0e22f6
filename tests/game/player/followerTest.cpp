/*
 * Checks how a pet is built from one line of text and taken down again. Each test hands a line to
 * Parse, which takes a model and a material followed by options, and then looks at the fields,
 * model instances and attachments left in the pet. The model, material and animation names resolve
 * against the small files that the fixture mounts. An attached emitter is held by the pet and
 * listed in the shared particle system at the same time, so several tests update that system to
 * see which emitters survive.
 */
#include "game/player/follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// The tests rely on what these files contain. The drone has two nodes, Root and Fan; the
// alternative has the same two with Fan one unit higher; plain has no Fan. mat_Drone has a Blue
// version and mat_Glow has none, which is how the team colour rule becomes visible.
class Follower : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        script_test::mountScripts({
            {"data/obj/pets/drone.amf", model_test::amf("node Root\nnode Fan Root 0 0 1\nbox Root 1 1 1\n")},
            {"data/obj/pets/droneAlt.amf", model_test::amf("node Root\nnode Fan Root 0 0 2\nbox Root 1 1 1\n")},
            {"data/obj/pets/plain.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/animation/hover.aaf", model_test::aaf("track Fan\nkey 0 0 0 1\nkey 2 0 0 2\n")},
            {"data/materials/mat_Drone.mtl", "new $fn\n"},
            {"data/materials/mat_DroneBlue.mtl", "new $fn\n"},
            {"data/materials/mat_Glow.mtl", "new $fn\n"},
        });
        symSet("TeamColor", "Blue");
        // Tests count reports from zero, so anything raised while mounting is dropped.
        clearConsoleReports();
    }
    void TearDown() override {
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }
    static bool parse(CFollower& pet, const std::string& line) { return pet.Parse(CConsoleArgs(line)); }
    // How often the particle system's live list holds `e` (compared by
    // address only: a deleted emitter is never read).
    static int liveEmitterCount(const CParticleEmitter* e) {
        const std::vector<CParticleEmitter*>& live = liveParticleEmitters();
        return static_cast<int>(std::count(live.begin(), live.end(), e));
    }
};

// A trailing < takes the material name as written; without it the team colour is appended. When
// the material is missing, the model that was found is not kept either, and the same pet can then
// be parsed again.
TEST_F(Follower, NeedsAModelAndAMaterial) {
    CFollower pet(2);
    EXPECT_FALSE(parse(pet, "pet pets/missing.amf mat_Drone<"));
    EXPECT_FALSE(parse(pet, "pet pets/drone.amf mat_Missing<"));
    EXPECT_EQ(pet.model, nullptr);
    EXPECT_EQ(pet.instance, nullptr);
    EXPECT_TRUE(parse(pet, "pet pets/drone.amf mat_Drone<"));
    ASSERT_NE(pet.instance, nullptr);
    EXPECT_EQ(pet.materials.size(), 1u);
}

TEST_F(Follower, MaterialsTakeTheTeamColourUnlessMarked) {
    CFollower pet(0);
    // Three names, three outcomes: mat_Drone becomes mat_DroneBlue, mat_Glow< stays mat_Glow, and
    // the last asks for mat_GlowBlue, which is dropped without failing the parse.
    ASSERT_TRUE(parse(pet, "pet pets/drone.amf mat_Drone /addlMaterial mat_Glow< /addlMaterial mat_Glow"));
    ASSERT_EQ(pet.materials.size(), 2u) << "mat_GlowBlue does not exist";
    EXPECT_EQ(pet.materials[0], getMaterial("mat_DroneBlue"));
    EXPECT_EQ(pet.materials[1], getMaterial("mat_Glow"));
}

TEST_F(Follower, ReadsItsOptions) {
    CFollower pet(1);
    // The scale ends at 2 x 1.5 = 3, and the tracker's seven parts are cut to two, of which half
    // show at first. Entries that name the missing NoNode are dropped without a report; the
    // unknown option and the one lacking its value are reported, yet the parse still succeeds.
    ASSERT_TRUE(parse(pet,
                      "pet pets/drone.amf mat_Drone< /pos 1 2 3 /scale 2 /scaleMult 1.5 /hat /REVERSEROT "
                      "/boneScoreTracker bone_score 7 /moveVelThresh 0.5 /bogus /altModel pets/droneAlt.amf "
                      "/zSpinDef Fan 90 /zSpinDef NoNode 1 /altToggle miser 4 /pfxToAlt Poof "
                      "/pfx Smoke Fan 0.5 /pfxAlt Smoke NoNode 1 /followDist"));
    EXPECT_EQ(pet.position.y, 2.0f);
    EXPECT_EQ(pet.scale.x, 3.0f) << "the scale is multiplied by scaleMult at the end";
    EXPECT_EQ(pet.hat, 1);
    EXPECT_EQ(pet.reverseRot, 1) << "options ignore case";
    EXPECT_EQ(pet.boneScoreTracker.prefix, "bone_score");
    EXPECT_EQ(pet.boneScoreTracker.count, 2) << "seven parts on a model of two nodes";
    EXPECT_EQ(pet.boneScoreTracker.shown, 1);
    EXPECT_EQ(pet.turnVelThresh, 0.5f) << "the turn threshold follows the move threshold while it is 0";
    ASSERT_NE(pet.altInstance, nullptr);
    ASSERT_EQ(pet.spinNodes.size(), 1u) << "a spin on a missing node is dropped";
    EXPECT_NE(pet.spinNodes[0].altNode, nullptr);
    EXPECT_EQ(pet.spinNodes[0].speed, 90.0f);
    EXPECT_EQ(pet.altToggle, kFollowerAltMiser);
    EXPECT_EQ(pet.altToggleSeconds, 4);
    ASSERT_EQ(pet.pfxToAlt.size(), 1u);
    EXPECT_EQ(pet.pfxToAlt[0], nameHash("Poof"));
    ASSERT_EQ(pet.pfx.size(), 1u);
    EXPECT_EQ(pet.pfx[0].scale, 0.5f);
    EXPECT_EQ(pet.followDist, 2.0f) << "an option without its value is not read";
    EXPECT_EQ(consoleReportCount(), 2) << "/bogus and the unfinished /followDist are reported";

    // A reset also takes options back to their defaults, here the scale of 1.
    pet.Reset();
    EXPECT_EQ(pet.instance, nullptr);
    EXPECT_EQ(pet.scale.z, 1.0f);
}

// One row per option: the options after the model and material, and what
// they must leave in the pet.
TEST_F(Follower, EachOptionSetsItsOwnValue) {
    struct Case {
        const char*                            options;
        std::function<bool(const CFollower&)>  holds;
        int                                    reports;
    };
    // A turn threshold of 0 counts as not set. /moveVelThresh 2 copies itself there, so a second
    // value of 3 finds the 2 and leaves it, while an explicit 7 stays in either order. /altToggle
    // miser without its seconds is not taken, so the earlier cycle remains; it costs two reports,
    // as does the unknown /rot 5, after which /hat is still read. The unknown mode in /altToggle
    // sometimes gives no toggle and no report.
    const Case cases[] = {
        {"/followDist 5 /moveSlew 0.2", [](const CFollower& p) { return p.followDist == 5.0f && p.moveSlew == 0.2f; }, 0},
        {"/rotX 10 /rotY 20", [](const CFollower& p) { return p.rotX == 10.0f && p.rotY == 20.0f; }, 0},
        {"/turnToMove 45 /zOffRobot 3 /animEaseTime 0.25",
         [](const CFollower& p) { return p.turnToMove == 45.0f && p.zOffRobot == 3.0f && p.animEaseTime == 0.25f; }, 0},
        {"/movieCam", [](const CFollower& p) { return p.movieCam == 1 && p.hat == 0 && p.reverseRot == 0; }, 0},
        {"/moveVelThresh 2 /turnVelThresh 7",
         [](const CFollower& p) { return p.moveVelThresh == 2.0f && p.turnVelThresh == 7.0f; }, 0},
        {"/turnVelThresh 7 /moveVelThresh 2",
         [](const CFollower& p) { return p.moveVelThresh == 2.0f && p.turnVelThresh == 7.0f; }, 0},
        {"/altToggle cycle", [](const CFollower& p) { return p.altToggle == kFollowerAltCycle; }, 0},
        {"/boneScoreTracker score 2",
         [](const CFollower& p) { return p.boneScoreTracker.count == 2 && p.boneScoreTracker.shown == 1; }, 0},
        {"/boneScoreTracker score 2000000000",   // the drone has two nodes
         [](const CFollower& p) { return p.boneScoreTracker.count == 2 && p.boneScoreTracker.shown == 1; }, 0},
        {"/boneScoreTracker score -5",
         [](const CFollower& p) { return p.boneScoreTracker.count == 0 && p.boneScoreTracker.shown == 0; }, 0},
        {"/altToggle sometimes /hat", [](const CFollower& p) { return p.altToggle == kFollowerAltNone && p.hat == 1; }, 0},
        {"/pfxFromAlt Poof /pfxToAlt Coins",
         [](const CFollower& p) {
             return p.pfxFromAlt == std::vector<uint32_t>{nameHash("Poof")} &&
                    p.pfxToAlt == std::vector<uint32_t>{nameHash("Coins")};
         }, 0},
        {"/moveVelThresh 2 /moveVelThresh 3",
         [](const CFollower& p) { return p.moveVelThresh == 3.0f && p.turnVelThresh == 2.0f; }, 0},
        {"/altToggle cycle /altToggle miser",
         [](const CFollower& p) { return p.altToggle == kFollowerAltCycle && p.altToggleSeconds == 10; }, 2},
        {"/altToggle miser 3 /altToggle cycle", [](const CFollower& p) { return p.altToggle == kFollowerAltCycle; }, 0},
        {"/scaleMult 2 /scale 1.5", [](const CFollower& p) { return p.scale.y == 3.0f; }, 0},
        {"/scale 2 /scaleMult 1.5",
         [](const CFollower& p) { return p.scale.x == 3.0f && p.scale.y == 3.0f && p.scale.z == 3.0f; }, 0},
        {"/pfx Smoke NoSuchNode 1 /pfxAlt Smoke Fan 1", [](const CFollower& p) { return p.pfx.empty(); }, 0},
        {"/rotx 5 /ROTY 6", [](const CFollower& p) { return p.rotX == 5.0f && p.rotY == 6.0f; }, 0},
        {"/rot 5 /hat", [](const CFollower& p) { return p.hat == 1; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Each row states its own number of reports, so the count restarts here.
        clearConsoleReports();
        CFollower pet(0);
        ASSERT_TRUE(parse(pet, std::string("pet pets/drone.amf mat_Drone< ") + c.options));
        EXPECT_TRUE(c.holds(pet));
        EXPECT_EQ(consoleReportCount(), c.reports);
    }
}

// An attached emitter is a live one of the particle system, and stays so
// until the pet lets it go: the reset kills it and the system deletes it at
// its next update.
TEST_F(Follower, AnAttachedEmitterLivesUntilTheReset) {
    CFollower pet(0);
    ASSERT_TRUE(parse(pet, "pet pets/drone.amf mat_Drone< /pfx Smoke Fan 0.5"));
    ASSERT_EQ(pet.pfx.size(), 1u);
    // Kept for its address: once the emitter is deleted after the reset, this pointer may be
    // compared but not followed.
    const CParticleEmitter* smoke = pet.pfx[0].emitter;
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(pet.pfx[0].node, pet.instance->FindNodeByHash(nameHash("Fan")));
    for (int frame = 0; frame < 3; ++frame) updateParticleEmitters(1.0f / 60.0f);
    EXPECT_EQ(liveEmitterCount(smoke), 1) << "it lives on while the pet holds it";

    pet.Reset();
    EXPECT_TRUE(pet.pfx.empty());
    updateParticleEmitters(1.0f / 60.0f);
    EXPECT_EQ(liveEmitterCount(smoke), 0) << "gone at the next update, particles and all";

    // The same when the pet itself goes.
    auto owned = std::make_unique<CFollower>(0);
    ASSERT_TRUE(parse(*owned, "pet pets/drone.amf mat_Drone< /pfx Smoke Fan 0.5"));
    const CParticleEmitter* second = owned->pfx.at(0).emitter;
    owned.reset();
    updateParticleEmitters(1.0f / 60.0f);
    EXPECT_EQ(liveEmitterCount(second), 0);
}

// A "/pfx" or "/pfxAlt" whose emitter or node is not found attaches
// nothing, and leaves no emitter behind in the particle system.
TEST_F(Follower, FailedEmitterAndNodeLookupsAttachNothing) {
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"no such emitter", "/pfx NotAnEffect Fan 1"},
        {"no such node", "/pfx Smoke Bogus 1"},
        {"no alternative model", "/pfxAlt Smoke Fan 1"},
        {"the alternative model lacks the node", "/altModel pets/plain.amf /pfxAlt Smoke Fan 1"},
        {"no such alternative model", "/altModel pets/missing.amf /pfxAlt Smoke Fan 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearParticleEmitters();
        CFollower pet(0);
        ASSERT_TRUE(parse(pet, std::string("pet pets/drone.amf mat_Drone< ") + c.options));
        EXPECT_TRUE(pet.pfx.empty());
        // Checked without an update in between, because a killed emitter stays listed until the
        // next one. An emitter that was made and then killed for want of a node would therefore
        // show up here.
        EXPECT_TRUE(liveParticleEmitters().empty());
    }
}

// A later "/altModel" replaces the alternative instance: the spin and the
// emitter that rode its nodes move to the same-named nodes of the new one,
// or go when it has none; nothing keeps a node of the deleted instance.
TEST_F(Follower, ALaterAlternativeModelTakesOverItsNodes) {
    const struct {
        const char* name;
        const char* second;     // the replacing "/altModel" argument
        bool        keeps;      // the new model has the "Fan" node
    } cases[] = {
        {"a model with the node", "pets/drone.amf", true},
        {"a model without it", "pets/plain.amf", false},
        {"no model", "pets/missing.amf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearParticleEmitters();
        CFollower pet(0);
        // The spin, the alternative's emitter and the main model's emitter are all named before
        // the second /altModel, so this one line runs through the whole handover.
        ASSERT_TRUE(parse(pet, std::string("pet pets/drone.amf mat_Drone< /altModel pets/droneAlt.amf "
                                           "/zSpinDef Fan 90 /pfxAlt Smoke Fan 1 /pfx Sparks Fan 0 /altModel ") +
                                   c.second));
        ASSERT_EQ(pet.spinNodes.size(), 1u);
        // Looked up afresh on the present alternative. After the missing file there is none, since
        // the failed option drops the old one too, and the expected node is null. The spin entry
        // itself stays in each case, because the main model still has its Fan.
        ModelNode* fan = pet.altInstance != nullptr ? pet.altInstance->FindNodeByHash(nameHash("Fan")) : nullptr;
        EXPECT_EQ(pet.spinNodes[0].altNode, fan);
        EXPECT_EQ(pet.spinNodes[0].node, pet.instance->FindNodeByHash(nameHash("Fan")));
        // The /pfxAlt came first in the line, so it is entry 0 when kept, and the /pfx entry is
        // the last one either way.
        ASSERT_EQ(pet.pfx.size(), c.keeps ? 2u : 1u);
        EXPECT_EQ(pet.pfx.back().onAlt, 0) << "the main model's emitter stays";
        if (c.keeps) {
            EXPECT_EQ(pet.pfx[0].node, fan);
        }
        updateParticleEmitters(1.0f / 60.0f);
        EXPECT_EQ(liveParticleEmitters().size(), c.keeps ? 2u : 1u) << "a dropped emitter is killed";
        // Both calls work through the stored nodes, so a pointer left over from the deleted
        // instance would be followed here.
        pet.AnimateParts(1.0f / 60.0f);
        pet.UpdateEffects(1.0f / 60.0f);
    }
}

TEST_F(Follower, AnimationsTakeTheirChannelModeSpeedAndBlend) {
    CFollower pet(0);
    // /anim plays on channel 0 and gets its speed from /animSpeed, while /animation names its
    // channel, mode and speed itself and starts at full weight.
    ASSERT_TRUE(parse(pet,
                      "pet pets/drone.amf mat_Drone< /altModel pets/droneAlt.amf /anim hover.aaf /animSpeed 3 "
                      "/animation hover.aaf 2 playonce 0.5 /moveAnim hover.aaf 3 stopandhold 2"));
    EXPECT_EQ(pet.instance->GetChannelAnimName(0), "hover.aaf");
    EXPECT_EQ(pet.instance->Channel(0)->speed, 3.0f);
    const AnimChannel* two = pet.instance->Channel(2);
    EXPECT_EQ(two->playMode, kPlayOnce);
    EXPECT_EQ(two->speed, 0.5f);
    EXPECT_EQ(two->Weight(), 1.0f);
    EXPECT_EQ(pet.altInstance->GetChannelAnimName(2), "hover.aaf") << "the alternative plays it too";
    // A move animation waits at a weight of 0.01 instead of 1, ready to be blended up when the pet
    // moves.
    EXPECT_EQ(pet.instance->Channel(3)->Weight(), 0.01f);
    EXPECT_EQ(pet.altInstance->GetChannelAnim(3), nullptr) << "move animations play on the main instance only";
}

}  // namespace
