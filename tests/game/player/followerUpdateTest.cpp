// Pets at work: where each one follows the craft, the cloak freeze, the
// hat that each landing passes on and its perch, the alternative model
// rules with their switch effects, spinning and score-tracker parts,
// turning, the emitters and the draw.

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
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/craftControl.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/varnTitan.h"
#include "game/units/unlockCatalogue.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;

// The craft's rotation about z by `degrees` at `at`.
Matrix4 placed(float degrees, const Vec3& at) {
    // The translation goes into elements 12 to 14 after the rotation is built. The craft's forward
    // axis is +y, so 90 degrees makes it face -x.
    Matrix4 m = matRotationZ(degrees);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

// Runs pets on a whole player with a craft at (10, 20, 0) and a walking mesh; the player's
// UpdateFollowers drives the pets in its list. The drone carries score1 to score4 for the tracker
// test, and the alternative has a taller box, so its vertices differ and the draw checks can tell
// which model was drawn.
class Pets : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        test_packs::Members members = drawn_models::meshMaterialMembers({});
        const test_packs::Members own = {
            {"data/obj/pets/drone.amf",
             model_test::amf("node Root\nnode Fan Root 0 0 1\nnode score1 Root 0 0 0\nnode score2 Root 0 0 0\n"
                             "node score3 Root 0 0 0\nnode score4 Root 0 0 0\nbox Root 1 1 1\n")},
            {"data/obj/pets/droneAlt.amf", model_test::amf("node Root\nnode Fan Root 0 0 2\nbox Root 1 1 1.5\n")},
            {"data/animation/hover.aaf", model_test::aaf("track Fan\nkey 0 0 0 1\nkey 2 0 0 2\n")},
            {"data/materials/mat_Drone.mtl", "new $fn\ncore meshTest.mtc\n"},
            // The walking form: a head at (0, 0, 3) for the hat, and the
            // craft's own hat beside it.
            {"data/meshes/gnd.amf",
             model_test::amf("node Root\nnode Head Root 0 0 3\nnode Cap Head 0 0 0.5\nbox Root 1 1 1\n")},
        };
        members.insert(members.end(), own.begin(), own.end());
        script_test::mountScripts(members);
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        player->exists = true;
        player->def.GndMesh = "gnd.amf";
        player->def.HatBone = nameHash("Head");
        player->def.HatBoneScaled = nameHash("Cap");
        player->def.HatOffset = {0.0f, 0.0f, 0.25f};
        craft = new CVarnTitan(player);
        player->SetPrimaryCraft(craft);
        craft->SetWorldMatrix(placed(0.0f, {10.0f, 20.0f, 0.0f}));
        // The clock and the last spend start at the same tick, so the time without spending is 0
        // when a test begins.
        stepCounter = 1000;
        player->lastSpendTick = 1000;
    }
    void TearDown() override {
        // The pets go first, while the craft, the player and the particle and model caches they
        // refer to still exist; the caches are reset after all of them.
        player->followers.clear();
        playersDestroyCrafts();
        deleteAllPending();
        destroyAllPlayers();
        reset();
        frames.Stop();
        stepCounter = 0;
        ScriptTest::TearDown();
    }
    static void reset() {
        useTestParticleRecords();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }
    drawn_beams::CRecordedFrames frames;

    // The player's list owns the pet through a unique_ptr, so the returned reference stays good
    // while more pets are added, and ends at followers.clear().
    CFollower& addPet(const std::string& options = "") {
        auto pet = std::make_unique<CFollower>(player->index);
        EXPECT_TRUE(pet->Parse(CConsoleArgs("pet pets/drone.amf mat_Drone< " + options)));
        player->followers.push_back(std::move(pet));
        return *player->followers.back();
    }
    // The clock moves before the update, so rules that read the clock already count the new tick:
    // the first update of a test sees 1001.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++stepCounter;
            player->UpdateFollowers(kTick);
        }
    }
    ModelNode* cap() { return craft->groundInstance->FindNodeByHash(nameHash("Cap")); }

    CPlayer*    player = nullptr;
    CVarnTitan* craft  = nullptr;
};

// Each pet's place at a follow rate of 1 (one tick closes the whole gap),
// with the craft at (10, 20, 0).
TEST_F(Pets, EachPetHasItsPlaceAroundTheCraft) {
    struct Case {
        const char* name;
        float       craftDegrees;
        float       walkBlend;
        Vec3        expected[4];
    };
    // The first three places lie about 2 units from the craft; the second is off by (-1.826,
    // -0.812). A turn of 90 degrees takes that offset to (0.812, -1.826), hence (10.812, 18.174).
    // The height is walkBlend x zOffRobot, 0.5 x 1.5 = 0.75, and the pet on the craft gets it too.
    const Case cases[] = {
        {"facing +y: behind, behind right, behind left, on the craft", 0.0f, 0.0f,
         {{10.0f, 18.0f, 0.0f}, {8.174f, 19.188f, 0.0f}, {11.826f, 19.188f, 0.0f}, {10.0f, 20.0f, 0.0f}}},
        {"facing -x: the places turn with the craft", 90.0f, 0.0f,
         {{12.0f, 20.0f, 0.0f}, {10.812f, 18.174f, 0.0f}, {10.812f, 21.826f, 0.0f}, {10.0f, 20.0f, 0.0f}}},
        {"walking halfway raises them by half zOffRobot", 0.0f, 0.5f,
         {{10.0f, 18.0f, 0.75f}, {8.174f, 19.188f, 0.75f}, {11.826f, 19.188f, 0.75f}, {10.0f, 20.0f, 0.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->followers.clear();
        for (int i = 0; i < 4; ++i) {
            // The present rate and the one it eases toward are both 1, since a lower /moveSlew
            // would draw the rate down and leave part of the gap open.
            CFollower& pet = addPet("/zOffRobot 1.5 /moveSlew 1");
            pet.followRate = 1.0f;
        }
        craft->SetWorldMatrix(placed(c.craftDegrees, {10.0f, 20.0f, 0.0f}));
        craft->control->walkBlend = c.walkBlend;
        ticks(1);
        for (int i = 0; i < 4; ++i) {
            const Vec3 at = player->followers[static_cast<size_t>(i)]->position;
            EXPECT_NEAR(at.x, c.expected[i].x, 1e-3f) << "pet " << i;
            EXPECT_NEAR(at.y, c.expected[i].y, 1e-3f) << "pet " << i;
            EXPECT_NEAR(at.z, c.expected[i].z, 1e-3f) << "pet " << i;
        }
    }
}

// The cloak acts on the follow rate, not on the position. The rate eases down, so the pet still
// covers part of the 100 unit gap before it stops, and it eases up again afterwards. That is why
// the first step after uncloaking is tiny although the gap is large, and a step 100 ticks later is
// over ten times as long.
TEST_F(Pets, CloakingFreezesThemAndUncloakingLetsThemCatchUp) {
    CFollower& pet = addPet("/followDist 0");
    pet.position = {10.0f, 20.0f, 0.0f};
    ticks(200);
    EXPECT_NEAR(pet.followRate, pet.moveSlew, 0.001f) << "the rate eases toward moveSlew";

    craft->SetWorldMatrix(placed(0.0f, {110.0f, 20.0f, 0.0f}));
    craft->airSpecialKind = kAbilityCloak;
    craft->specialActive = 1;
    ticks(400);
    const Vec3 frozen = pet.position;
    ticks(100);
    EXPECT_NEAR(pet.position.x, frozen.x, 0.001f) << "the pet stopped where it was";
    EXPECT_LT(pet.position.x, 40.0f) << "far from the cloaked craft";

    craft->specialActive = 0;
    ticks(1);
    const float firstStep = pet.position.x - frozen.x;
    EXPECT_LT(firstStep, 0.05f) << "no jump on uncloaking (the gap is about 80)";
    ticks(100);
    const Vec3 before = pet.position;
    ticks(1);
    EXPECT_GT(pet.position.x - before.x, 10.0f * firstStep) << "it speeds up again";
    ticks(1500);
    EXPECT_NEAR(pet.position.x, 110.0f, 0.5f) << "and catches up";
}

// The landings pass the worn mark along the hat pets in list order.
TEST_F(Pets, EachLandingPassesTheHat) {
    struct Case {
        const char*      name;
        std::vector<int> hats;       // per pet: wearable
        std::vector<int> wearer;     // the worn pet after each landing
    };
    // The search goes on from the present wearer and wraps round: with hats on 0 and 2, pet 1 is
    // passed over and the wearers run 0, 2, 0, 2. A lone hat finds itself again, and -1 stands for
    // no marked pet.
    const Case cases[] = {
        {"two hats among three pets", {1, 0, 1}, {0, 2, 0, 2}},
        {"one hat stays on", {0, 1}, {1, 1, 1}},
        {"no hat: nobody wears one", {0, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->followers.clear();
        for (int hat : c.hats)
            addPet(hat ? "/hat" : "");
        for (size_t landing = 0; landing < c.wearer.size(); ++landing) {
            player->CycleActivePet();
            int worn = -1, count = 0;
            for (size_t i = 0; i < player->followers.size(); ++i) {
                if (player->followers[i]->selected) {
                    worn = static_cast<int>(i);
                    ++count;
                }
            }
            EXPECT_EQ(worn, c.wearer[landing]) << "landing " << landing;
            EXPECT_LE(count, 1);
        }
    }
}

TEST_F(Pets, TheWornPetPerchesOnTheWalkingCraft) {
    CFollower& first = addPet("/hat /moveSlew 0");
    CFollower& second = addPet("/hat /moveSlew 0");
    player->CycleActivePet();
    ASSERT_TRUE(first.selected);
    craft->flying = 0;
    ticks(1);
    EXPECT_NEAR(first.hatBlend, 1.5f * kTick, 1e-6f);
    EXPECT_NEAR(cap()->boneScale, 1.0f - first.hatBlend, 1e-6f) << "the craft's own hat shrinks away";
    ticks(40);
    EXPECT_EQ(first.hatBlend, 1.0f);
    EXPECT_NEAR(first.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(first.position.y, 20.0f, 1e-4f);
    EXPECT_NEAR(first.position.z, 3.25f, 1e-4f) << "the head plus the hat offset";
    EXPECT_EQ(cap()->boneScale, 0.0f);
    EXPECT_EQ(second.hatBlend, 0.0f);

    // The next landing: the mark moves on, the first pet leaves the head.
    player->CycleActivePet();
    ticks(1);
    // The old wearer drops to 0 in a single tick instead of fading out the way it faded in.
    EXPECT_EQ(first.hatBlend, 0.0f);
    EXPECT_GT(second.hatBlend, 0.0f);

    // Flying (or cloaked, or dead) nobody perches, and the craft's hat is back.
    craft->flying = 1;
    ticks(1);
    EXPECT_EQ(second.hatBlend, 0.0f);
    EXPECT_EQ(cap()->boneScale, 1.0f);
    craft->flying = 0;
    player->dead = true;
    ticks(1);
    EXPECT_EQ(second.hatBlend, 0.0f) << "an inactive craft wears no hat";
}

// The wait runs from the player's lastSpendTick: 2 seconds are 120 ticks, so 119 are not enough
// and one more is. A spend renews that tick, and the main model returns at the next update. Each
// switch makes one effect, Coins on the way to the alternative and Poof on the way back.
TEST_F(Pets, AMiserPetSwitchesAfterItsSecondsWithoutSpending) {
    frames.Start();
    reloadShaders();
    CFollower& pet = addPet("/altModel pets/droneAlt.amf /altToggle miser 2 /pfxToAlt Coins /pfxFromAlt Poof");
    renderer::frame();
    struct Step {
        const char* name;
        int         ticks;
        bool        spend;
        bool        alt;
        const char* burst;   // the switch effect made at this step, or null
    };
    const Step steps[] = {
        {"one tick short of two seconds", 119, false, false, nullptr},
        {"two seconds without spending", 1, false, true, "Coins"},
        {"it stays while nothing is spent", 300, false, true, nullptr},
        {"the next spend brings the main model back", 1, true, false, "Poof"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.spend) {
            player->credits = 100;
            ASSERT_TRUE(player->SpendCredits(10));
        }
        const int emittersBefore = liveSpawnedEmitters();
        ticks(s.ticks);
        EXPECT_EQ(pet.AltModelWanted(), s.alt);
        EXPECT_EQ(pet.altShown, s.alt ? 1 : 0);
        if (s.burst != nullptr) {
            ASSERT_EQ(liveSpawnedEmitters(), emittersBefore + 1);
            const CParticleEmitter* burst = spawnedEmitters().back();
            EXPECT_EQ(particleEmitterName(burst), s.burst);
            EXPECT_EQ(burst->position.y, pet.position.y) << "at the pet";
        } else {
            EXPECT_EQ(liveSpawnedEmitters(), emittersBefore);
        }
        pet.Draw();
        const std::vector<drawn_models::CDrawnPart> drawn = drawn_models::sceneParts(drawn_models::closeFrame());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].vertexBuffer, drawn_models::vertexHashOf(s.alt ? pet.altModel : pet.model));
        EXPECT_EQ(drawn[0].program, drawn_models::meshTestProgramHash()) << "with mat_Drone";
        EXPECT_EQ(drawn[0].transform().m[12], pet.position.x);
    }
}

// For a cycling pet the clock alone decides: the alternative shows while tick / 128 is odd, so 128
// to 255 show it and 256 to 383 do not. Pets that cycle therefore switch on the same tick.
TEST_F(Pets, ACyclePetSwitchesEvery128Ticks) {
    CFollower& pet = addPet("/altModel pets/droneAlt.amf /altToggle cycle");
    const struct {
        uint32_t tick;
        bool     alt;
    } cases[] = {{127, false}, {128, true}, {255, true}, {256, false}, {384, true}};
    for (const auto& c : cases) {
        stepCounter = c.tick;
        EXPECT_EQ(pet.AltModelWanted(), c.alt) << c.tick;
    }
    CFollower& plain = addPet("/altModel pets/droneAlt.amf");
    stepCounter = 128;
    EXPECT_FALSE(plain.AltModelWanted()) << "without a toggle the main model shows";
}

TEST_F(Pets, PartsSpinAndTheScoreTrackerShowsKills) {
    CFollower& pet = addPet("/altModel pets/droneAlt.amf /zSpinDef Fan 90 /boneScoreTracker score 4");
    ASSERT_EQ(pet.spinNodes.size(), 1u);
    for (int i = 0; i < 5; ++i)
        pet.AnimateParts(1.0f);
    EXPECT_NEAR(pet.spinNodes[0].angle, 90.0f, 1e-3f) << "450 degrees wrap to 90";
    // Rotated about z, the fan's local x axis points along +y; it keeps its
    // place at (0, 0, 1), and its twin turns alike.
    EXPECT_NEAR(pet.spinNodes[0].node->local.m[1], 1.0f, 1e-5f);
    EXPECT_NEAR(pet.spinNodes[0].node->local.m[14], 1.0f, 1e-5f);
    EXPECT_NEAR(pet.spinNodes[0].altNode->local.m[1], 1.0f, 1e-5f);

    auto scales = [&] {
        std::vector<float> out;
        for (int i = 1; i <= 4; ++i)
            out.push_back(pet.instance->FindNodeByHash(nameHash(("score" + std::to_string(i)).c_str()))->boneScale);
        return out;
    };
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f})) << "half the count shows at first";
    // The player passes kills and losses on to its pets, which move the shown count by one. The
    // node scales follow at 1 a second, so half a second takes score3 to 0.5.
    player->OnCraftKill();
    pet.AnimateParts(0.5f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 1.0f, 0.5f, 0.0f})) << "a kill fades one more in";
    player->OnCraftLost();
    player->OnCraftLost();
    // Two losses bring the shown count from 3 to 1. Without the clamp at 0, two seconds of fading
    // would take score2 from 1 to -1.
    pet.AnimateParts(2.0f);
    EXPECT_EQ(scales(), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f})) << "losses fade them out, clamped";
}

// Heading 0 is +y and 90 is -x, so moving toward +x means 270. The short way there from 0 is
// downward: 90 degrees a second is 1.5 in a tick, and 360 - 1.5 = 358.5.
TEST_F(Pets, TheyTurnTowardWhereTheyMoveOrFaceTheCraft) {
    struct Case {
        const char* name;
        const char* options;
        bool        firing;
        float       heading;   // after one tick, from 0
    };
    // /moveVelThresh 1000 also sets the turn threshold, which is still 0, and that is what stops
    // the turn. In the last row the pet reaches the craft within the tick, so the direction to it
    // has no length and the heading stays.
    const Case cases[] = {
        {"moving toward +x turns by at most 90 degrees a second", "/turnToMove 90", false, 358.5f},
        {"without /turnToMove it never turns", "", false, 0.0f},
        {"below the turn threshold it keeps its heading", "/turnToMove 90 /moveVelThresh 1000", false, 0.0f},
        {"a movie-camera pet on the craft has nowhere to look", "/movieCam /turnToMove 600", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->followers.clear();
        CFollower& pet = addPet(std::string("/followDist 0 /moveSlew 1 ") + c.options);
        pet.followRate = 1.0f;
        pet.position = {0.0f, 20.0f, 0.0f};
        craft->control->fireHeld = c.firing ? 1 : 0;
        ticks(1);
        EXPECT_NEAR(pet.heading, c.heading, 1e-3f);
    }
    // A movie-camera pet behind a craft that faces -x: toward the craft is
    // -x (90 degrees), its aim while firing is its forward axis, also -x.
    for (const bool firing : {false, true}) {
        player->followers.clear();
        // 6000 degrees a second is 100 in a tick, enough to finish the quarter turn at once.
        CFollower& pet = addPet("/movieCam /turnToMove 6000 /moveSlew 0");
        // For the firing case the pet stands on the other side, where the craft lies toward +x. A
        // heading of 90 can then come from the craft's aim but not from looking at the craft.
        pet.position = {10.0f + (firing ? -5.0f : 5.0f), 20.0f, 0.0f};
        craft->SetWorldMatrix(placed(90.0f, {10.0f, 20.0f, 0.0f}));
        craft->control->fireHeld = firing ? 1 : 0;
        ticks(1);
        EXPECT_NEAR(pet.heading, 90.0f, 1e-3f) << (firing ? "firing" : "not firing");
    }
}

// Channel 1 is for idling, 2 for moving and 3 for the head. One is raised to 1 while the others go
// to 0.01: fast movement picks the move channel, standing still the idle one, and perching the
// head one.
TEST_F(Pets, MovingAndPerchedPetsBlendTheirChannels) {
    CFollower& pet = addPet("/hat /animation hover.aaf 1 looping 1 /moveAnim hover.aaf 2 looping 1 "
                            "/headAnim hover.aaf 3 looping 1 /animEaseTime 0.5 /moveVelThresh 1 /moveSlew 1");
    pet.followRate = 1.0f;
    craft->SetWorldMatrix(placed(0.0f, {100.0f, 20.0f, 0.0f}));
    ticks(1);
    const AnimChannel* idle = pet.instance->Channel(1);
    const AnimChannel* move = pet.instance->Channel(2);
    const AnimChannel* head = pet.instance->Channel(3);
    // Works out the value the blend will end on. The blends take half a second, so after one tick
    // the weight itself has barely begun to change.
    auto target = [](const AnimChannel* c) { return c->weight.value + c->weight.rate * c->weight.remaining; };
    EXPECT_NEAR(target(move), 1.0f, 1e-5f) << "moving fast";
    EXPECT_NEAR(target(idle), 0.01f, 1e-5f);
    EXPECT_NEAR(move->weight.remaining, 0.5f, 1e-5f) << "over animEaseTime";
    ticks(1);
    EXPECT_NEAR(target(move), 0.01f, 1e-5f) << "arrived, it idles";
    EXPECT_NEAR(target(idle), 1.0f, 1e-5f);

    player->CycleActivePet();
    craft->flying = 0;
    ticks(1);
    EXPECT_NEAR(target(head), 1.0f, 1e-5f) << "perched, the head channel plays";
    EXPECT_NEAR(target(idle), 0.01f, 1e-5f);
    EXPECT_NEAR(target(move), 0.01f, 1e-5f);
}

// The rows are the pet's axes times its scale of 2, while elements 12 to 14 hold the position
// unscaled. The perch rotation is used when the pet has the mark and the craft walks without
// transforming; otherwise the fixed /rotX turn applies.
TEST_F(Pets, TheMountTransform) {
    CFollower& pet = addPet("/scale 2 /rotX 90 /hat");
    pet.position = {1.0f, 2.0f, 3.0f};
    Matrix4 m;
    pet.MountTransform(m, craft);
    // Rotated 90 degrees about x: y goes to z; then every row scaled by 2.
    EXPECT_NEAR(m.m[0], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[6], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[9], -2.0f, 1e-5f);
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[14], 3.0f);

    // Worn on a walking craft, the perch rotation replaces the fixed one.
    pet.selected = 1;
    pet.perchRotation = {{0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    craft->flying = 0;
    pet.MountTransform(m, craft);
    EXPECT_NEAR(m.m[1], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[4], -2.0f, 1e-5f);
    EXPECT_NEAR(m.m[10], 2.0f, 1e-5f);
    craft->transforming = 1;
    pet.MountTransform(m, craft);
    EXPECT_NEAR(m.m[0], 2.0f, 1e-5f) << "not while transforming";
}

TEST_F(Pets, EmittersRideTheirNodeAndShowWithTheirModel) {
    CFollower& pet = addPet("/altModel pets/droneAlt.amf /altToggle cycle /pfx Smoke Fan 0.5 "
                            "/pfxAlt Sparks Fan 0");
    ASSERT_EQ(pet.pfx.size(), 2u);
    CParticleEmitter* smoke = pet.pfx[0].emitter;
    CParticleEmitter* sparks = pet.pfx[1].emitter;
    pet.owner = player;
    stepCounter = 0;
    pet.position = {5.0f, 0.0f, 0.0f};
    pet.UpdateEffects(kTick);
    EXPECT_EQ(smoke->position.z, 1.0f) << "at the fan";
    // An emitter is kept at its node even while its model is hidden; pausing is what separates the
    // two.
    EXPECT_EQ(sparks->position.z, 2.0f) << "at the alternative model's fan";
    EXPECT_TRUE(!smoke->paused) << "the main model shows";
    EXPECT_FALSE(!sparks->paused);
    seedParticle(*smoke, {0.0f, 0.0f, 0.0f});
    seedParticle(*sparks, {0.0f, 0.0f, 0.0f});
    pet.position = {7.0f, 0.0f, 0.0f};
    pet.UpdateEffects(kTick);
    // The pet moved 2 units, so Smoke's particle shifts by 2 x 0.5 = 1, and the one of Sparks by 2
    // x 0 = 0.
    EXPECT_EQ(smoke->particles[0].pos.x, 1.0f) << "live particles follow by the entry's scale";
    EXPECT_EQ(sparks->particles[0].pos.x, 0.0f);
    stepCounter = 128;
    pet.UpdateEffects(kTick);
    EXPECT_FALSE(!smoke->paused);
    EXPECT_TRUE(!sparks->paused);

    // The particle system frees its emitters (the level clear does): the
    // pet lets go of them and carries on.
    useTestParticleRecords();
    // The entries remain with a null emitter, so the update and the reset below must cope with
    // null. From here on smoke and sparks point at freed objects and are not used again.
    EXPECT_EQ(pet.pfx[0].emitter, nullptr);
    EXPECT_EQ(pet.pfx[1].emitter, nullptr);
    pet.UpdateEffects(kTick);
    pet.Reset();
}

// Flair and pet items reach the player through their effect lines.
TEST_F(Pets, ItemEffectLinesReachThePlayer) {
    // The first word of an item's line decides what it makes: pet adds a follower, shotColor a
    // cosmetic. A null item and one without a line add nothing, which the counts of 1 below
    // confirm.
    CUnlockInfo pet;
    pet.flairConfig = "pet pets/drone.amf mat_Drone< /hat";
    CUnlockInfo flair;
    flair.flairConfig = "shotColor ShotKey Green /mzlAir Flash";
    CUnlockInfo none;
    player->ApplyCosmeticEffect(nullptr);
    player->ApplyCosmeticEffect(&none);
    player->ApplyCosmeticEffect(&pet);
    player->ApplyCosmeticEffect(&flair);
    ASSERT_EQ(player->followers.size(), 1u);
    EXPECT_EQ(player->followers[0]->position.y, 20.0f) << "placed at the craft";
    EXPECT_EQ(player->followers[0]->ownerSlot, player->index);
    EXPECT_EQ(player->cosmetics.shotColorCount, 1);
    EXPECT_EQ(player->cosmetics.shotColors[0].muzzleAir, std::vector<uint32_t>{nameHash("Flash")});
}

}  // namespace
