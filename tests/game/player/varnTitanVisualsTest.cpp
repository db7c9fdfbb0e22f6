// The craft's looks: booster turbines and attachments, the throttle decay,
// the screen marker, trails, the reconstruction effect and the guardians'
// orbit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;

// Each test gets fresh model caches, a small set of files mounted from memory and one player.
// SetUp fills player->def but builds no craft, so a test can still change def before it calls
// MakeCraft. The tests then set the craft's fields by hand and step it by single ticks of 1/60 s,
// which is why the expected values can be worked out exactly.
class CraftVisuals : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The caches are emptied before the mount, so a model or material of the same name loaded
        // by an earlier test can't stand in for the text mounted below.
        reset();
        // Both booster models share this text. Its turbine and engine nodes are what the mounting
        // test relies on when it expects a turbine node and one emitter on each side.
        const std::string booster = model_test::amf(
            "node Root\nnode bone_turbine Root 0 0.3 0\nnode bone_engine Root 0 -0.6 0\nbox Root 0.2 0.5 0.2\n");
        // The air mesh carries one mount node for each side, at x -1 and 1, and their names must
        // hash to kBoosterMountHashes. Thrust.aaf has its last key at 0.25 and ThrustIdle.aaf at
        // 0.2; the thrust test tells the two apart by the animation pointer.
        script_test::mountScripts({
            {"data/meshes/air.amf", model_test::amf("node Root\nnode BoosterL_aa7_v9l0 Root -1 0 0\n"
                                                    "node BoosterR_aa7_v9l0 Root 1 0 0\nbox Root 1 1 1\n")},
            {"data/meshes/resp.amf", model_test::amf("node Root\nnode Arm Root 1 0 0\nbox Root 1 1 1\n")},
            {"data/animation/rebuild.aaf", model_test::aaf("track Arm\nkey 0 1 0 0\nkey 4 1 0 1\n")},
            {"data/obj/units/Booster/Booster.amf", booster},
            {"data/obj/units/BoosterGold/BoosterGold.amf", booster},
            {"data/obj/units/Booster/Thrust.aaf", model_test::aaf("track Root\nkey 0 0 0 0\nkey 0.25 0 0 0\n")},
            {"data/obj/units/Booster/ThrustIdle.aaf", model_test::aaf("track Root\nkey 0 0 0 0\nkey 0.2 0 0 0\n")},
            {"data/materials/mat_Booster_skin.mtl", "new $fn\n"},
            {"data/materials/mat_BoosterGold.mtl", "new $fn\n"},
        });
        destroyAllPlayers();
        player = createPlayer();
        // The definition goes back to its defaults first, so only the names assigned below differ
        // from them.
        player->def = CVarnDef();
        // With a bonus of 1 the carry capacity is the plain sum of the craft's own and the
        // boosters' share, as the mounting test expects.
        player->totalStats.unitsCarryMassBonus = 1.0f;   // no carry items fitted
        player->exists = true;
        // The mesh names have to be in place before MakeCraft, because the tests find airInstance
        // and respawnInstance already built when it returns.
        player->def.AirMesh = "air.amf";
        player->def.RespawnMesh = "resp.amf";
        player->def.RespawnAnimation = "rebuild.aaf";
        // Appended to the booster's material name when no part is fitted: "mat_Booster" becomes
        // "mat_Booster_skin".
        player->def.SkinMatExt = "_skin";
        player->def.BoosterParticles = "Flame";
    }
    void TearDown() override {
        // The guardian entries are made from units that a test owns in local variables, and those
        // are gone by the time of teardown.
        player->guardians.clear();
        // Thrown-off boosters stay in a pool shared by all tests. Pods left in it would upset the
        // exact counts of 2 and 4 that the mounting test asks for.
        for (int i = 0; i < localProjectilePool.Count(); ++i)
            static_cast<CProjectile*>(localProjectilePool.At(i))->Destroy();
        deleteAllPending();
        destroyAllPlayers();
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }
    // Hands the new craft to the player as its primary one. The tests use the returned pointer
    // freely but never delete it.
    CVarnTitan* MakeCraft() {
        CVarnTitan* craft = new CVarnTitan(player);
        player->SetPrimaryCraft(craft);
        return craft;
    }
    // boosterAttachments holds positions counted from 1, with 0 for an empty side, so a stored 1
    // means attachments[0]. AttachmentInstance takes the same stored number without the
    // subtraction.
    CSIAttachment* Booster(CVarnTitan& craft, int side) {
        const int index = craft.boosterAttachments[side];
        return index == 0 ? nullptr : craft.airInstance->attachments[static_cast<size_t>(index - 1)];
    }

    CPlayer* player = nullptr;
};

// Runs through the whole life of a mounting: the default pair, its replacement by a part's pair,
// then removal. Each change must throw off exactly the pair that was on the craft before.
TEST_F(CraftVisuals, BoostersMountWithTheSkinOrThePartsMaterial) {
    CVarnTitan* craft = MakeCraft();
    ASSERT_NE(craft->airInstance, nullptr);
    // A null part is a valid choice and selects the plain Booster model, coloured through the
    // craft's skin suffix.
    craft->AttachBoosters(nullptr);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        CSIAttachment* booster = Booster(*craft, side);
        ASSERT_NE(booster, nullptr);
        EXPECT_EQ(booster->materials.at(0), getMaterial("mat_Booster_skin")) << "no part: the skin suffix";
        EXPECT_EQ(booster->nodeHash, kBoosterMountHashes[side]);
        EXPECT_NE(craft->boosterTurbineNodes[side], nullptr);
        EXPECT_EQ(craft->boosterEmitters[side].size(), 1u);
    }
    EXPECT_TRUE(craft->HasBoosters());
    EXPECT_EQ(craft->CarryCapacity(), craft->transportCapacity + craft->boosterCapacityAdd);

    CUnitTypeInfo gold;
    // The special skin picks both names: "Gold" gives units/BoosterGold/BoosterGold.amf and
    // mat_BoosterGold. The craft's own "_skin" suffix isn't added here.
    gold.specialSkin = "Gold";
    // No RemoveBoosters call is needed in between, since AttachBoosters clears the old pair
    // itself. The pods must still show the old model and material, so these have to be taken
    // before the new part replaces them.
    craft->AttachBoosters(&gold);
    ASSERT_EQ(localProjectilePool.Count(), 2) << "the old pair is thrown off first, as local pods";
    for (int i = 0; i < 2; ++i) {
        const auto* pod = static_cast<const CProjectile*>(localProjectilePool.At(i));
        EXPECT_EQ(pod->model, getModel("units/Booster/Booster.amf")) << "the old pair had no part";
        EXPECT_EQ(pod->material, getMaterial("mat_Booster_skin"));
        EXPECT_EQ(pod->damage, 0.0f);
    }
    EXPECT_EQ(projectileCount(), 0) << "nothing thrown off enters the match";
    ASSERT_NE(Booster(*craft, 0), nullptr);
    EXPECT_EQ(Booster(*craft, 0)->model, getModel("units/BoosterGold/BoosterGold.amf"));
    EXPECT_EQ(Booster(*craft, 0)->materials.at(0), getMaterial("mat_BoosterGold"));
    // The craft keeps the address of the part and not a copy, so the part has to live as long as
    // it is mounted.
    EXPECT_EQ(craft->booster, &gold);

    craft->RemoveBoosters();
    EXPECT_FALSE(craft->HasBoosters());
    EXPECT_TRUE(craft->airInstance->attachments.empty());
    EXPECT_EQ(craft->boosterTurbineNodes[0], nullptr);
    // The two plain pods are still in the pool, and the gold pair follows them at positions 2 and
    // 3.
    ASSERT_EQ(localProjectilePool.Count(), 4);
    EXPECT_EQ(static_cast<const CProjectile*>(localProjectilePool.At(3))->model,
              getModel("units/BoosterGold/BoosterGold.amf"));
}

TEST_F(CraftVisuals, BoostersBurnOutWithTheEnergy) {
    CVarnTitan* craft = MakeCraft();
    craft->AttachBoosters(nullptr);
    // One tick must not use up 5 units of energy, so the boosters stay; only the second update,
    // which starts from 0, takes them off.
    craft->control->energy = 5.0f;
    craft->Update(kTick);
    EXPECT_TRUE(craft->HasBoosters());
    craft->control->energy = 0.0f;
    craft->Update(kTick);
    EXPECT_FALSE(craft->HasBoosters());
}

TEST_F(CraftVisuals, TurbinesTurnOppositeWaysWithTheThrottle) {
    CVarnTitan* craft = MakeCraft();
    craft->AttachBoosters(nullptr);
    const struct {
        float throttle;
        float degreesPerSecond;
    } cases[] = {{0.0f, 380.0f}, {1.0f, 1321.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throttle);
        // Starting at 180 keeps a step in either direction well clear of 0 and 360, so the check
        // needs no wrapping.
        craft->boosterTurbineAngles[0] = craft->boosterTurbineAngles[1] = 180.0f;
        // Set anew for each case because UpdateVisuals also lowers the throttle. The full rate of
        // 1321 shows that the turbines use the value from before that decay.
        craft->throttle = c.throttle;
        craft->UpdateVisuals(kTick);
        EXPECT_NEAR(craft->boosterTurbineAngles[0], 180.0f + c.degreesPerSecond * kTick, 1e-3f);
        EXPECT_NEAR(craft->boosterTurbineAngles[1], 180.0f - c.degreesPerSecond * kTick, 1e-3f);
    }
}

TEST_F(CraftVisuals, TheBoosterThrustFollowsTheThrottle) {
    CVarnTitan* craft = MakeCraft();
    craft->AttachBoosters(nullptr);
    CModelInstance* booster = craft->airInstance->AttachmentInstance(craft->boosterAttachments[0]);
    ASSERT_NE(booster, nullptr);
    CAnimation* thrust = getAnimation("units/Booster/Thrust.aaf");
    CAnimation* idle = getAnimation("units/Booster/ThrustIdle.aaf");
    // With no throttle the thrust animation is the one that plays, but reversed and placed at its
    // end, so the booster folds shut.
    craft->throttle = 0.0f;
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(booster->GetChannelAnim(0), thrust);
    EXPECT_EQ(booster->Channel(0)->reverse, 1) << "folded back from its end";
    EXPECT_EQ(booster->Channel(0)->time, thrust->duration);

    craft->throttle = 1.0f;
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(booster->Channel(0)->reverse, 0);
    // Moving the time to the end by hand replaces the ticks it would take to play. The next update
    // then sees a finished opening and changes to the idle loop.
    booster->Channel(0)->time = thrust->duration;   // it has opened
    // The throttle is put back to 1 before each update, since every call takes a fifth of it away
    // and a falling value could affect the choice of animation.
    craft->throttle = 1.0f;
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(booster->GetChannelAnim(0), idle);
    craft->throttle = 1.0f;
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(booster->GetChannelAnim(0), idle) << "the idle thrust holds";
}

// Each tick keeps 0.8 of the throttle: 1, 0.8, 0.64, 0.512. The smoothed speed closes a quarter of
// its gap to the real speed each tick, so with 8 it goes 0, 2, 3.5, 4.625.
TEST_F(CraftVisuals, TheThrottleDecaysAndTheSpeedIsSmoothed) {
    CVarnTitan* craft = MakeCraft();
    craft->throttle = 1.0f;
    craft->speed = 8.0f;
    for (int i = 0; i < 3; ++i)
        craft->UpdateVisuals(kTick);
    EXPECT_FLOAT_EQ(craft->throttle, 0.512f) << "about half in three ticks";
    EXPECT_FLOAT_EQ(craft->smoothedSpeed, 8.0f * (1.0f - 0.75f * 0.75f * 0.75f));
}

TEST_F(CraftVisuals, TheSpecialSpinnerSpinsUpWhileFiring) {
    player->def.ZSpinDef_Sp_UpRate = 600.0f;
    player->def.ZSpinDef_Sp_DownRate = 300.0f;
    CVarnTitan* craft = MakeCraft();
    // Entry 15 is the top speed of the special spinner. The rise is 600 / 60 = 10 a tick, so the
    // second tick would reach 20 and is held to 15.
    craft->spinSpeeds[15] = 15.0f;
    craft->control->fireHeld = 1;
    craft->UpdateSpinners(kTick);
    EXPECT_FLOAT_EQ(craft->specialSpinSpeed, 10.0f);
    craft->UpdateSpinners(kTick);
    EXPECT_FLOAT_EQ(craft->specialSpinSpeed, 15.0f) << "held at its speed";
    craft->control->fireHeld = 0;
    // The fall is 300 / 60 = 5 a tick, half as quick as the rise: 15 to 10 here, then 5 and 0 in
    // the loop below, whose third tick would give -5 without the lower limit.
    craft->UpdateSpinners(kTick);
    EXPECT_FLOAT_EQ(craft->specialSpinSpeed, 10.0f);
    for (int i = 0; i < 3; ++i)
        craft->UpdateSpinners(kTick);
    EXPECT_EQ(craft->specialSpinSpeed, 0.0f) << "not below 0";
}

// The limit that decides and the place where the marker is drawn differ. On a 1000 by 500 screen a
// point counts as on screen for x from -100 to 1100 and y from -60 to 560; beyond that it is
// pulled in to 70 or 930 across, 35 or 465 down. The axis that is within its limits keeps its
// value.
TEST(CraftMarker, OffScreenMarkersSitAtTheEdge) {
    const float w = 1000.0f;
    const float h = 500.0f;
    const struct {
        const char* name;
        float       x, y;
        bool        off;
        float       outX, outY;
    } cases[] = {
        {"exactly 1.1 W is on screen", 1100.0f, 250.0f, false, 1100.0f, 250.0f},
        {"one pixel beyond is drawn at 0.93 W", 1101.0f, 250.0f, true, 930.0f, 250.0f},
        {"left of -0.1 W", -101.0f, 250.0f, true, 70.0f, 250.0f},
        {"below 1.12 H", 500.0f, 561.0f, true, 500.0f, 465.0f},
        {"above -0.12 H", 500.0f, -61.0f, true, 500.0f, 35.0f},
    };
    for (const auto& c : cases) {
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_EQ(craftMarkerPlacement(c.x, c.y, w, h, x, y), c.off) << c.name;
        EXPECT_FLOAT_EQ(x, c.outX) << c.name;
        EXPECT_FLOAT_EQ(y, c.outY) << c.name;
    }
}

TEST_F(CraftVisuals, TheMarkerFollowsTheLocationPin) {
    int width = 0;
    int height = 0;
    // The screen size is shared state, so the old one is kept here and put back at the end.
    getScreenSize(width, height);
    setScreenSize(1000, 500);
    setViewParameters(60.0f, 0.1f, 1000.0f);
    CGameCameraPose camera;
    // The camera stands 20 units back on y and looks along +y, so the world's origin falls on the
    // middle of the screen, x = 500 of 1000.
    camera.position  = {0.0f, -20.0f, 0.0f};
    camera.lookAt    = {0.0f, -19.0f, 0.0f};
    camera.direction = {0.0f, 1.0f, 0.0f};
    camera.fov       = 60.0f;
    setupCameraFromRecord(camera);

    CVarnTitan* craft = MakeCraft();
    // Far enough to the side to pass the right limit, so the marker is drawn at 0.93 * 1000 = 930.
    craft->SetPosition({500.0f, 0.0f, 0.0f});
    craft->SyncRenderTransform();
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(craft->offScreen, 1);
    EXPECT_EQ(craft->onScreen, 0);
    EXPECT_FLOAT_EQ(craft->screenPos[0], 930.0f) << "at the right edge";

    CPropDesc pin;
    pin.modelName = "air.amf";
    pin.materialNames = {"mat_Booster_skin"};
    pin.lifespan = 10.0f;
    // This id ties the pin to the player: 10900 plus the player's index. While such a prop exists
    // the marker is placed from it, though the craft itself hasn't moved.
    pin.id = 10900 + player->index;
    ASSERT_TRUE(spawnPropFromDesc(pin));
    craft->UpdateVisuals(kTick);
    EXPECT_EQ(craft->offScreen, 0);
    EXPECT_EQ(craft->onScreen, 1);
    EXPECT_NEAR(craft->screenPos[0], 500.0f, 0.5f) << "the pin at the screen's centre";

    clearProps();
    viewResetForTest();
    setScreenSize(width, height);
}

// The trail compares how far the wingtip moved in a tick with the threshold of 14 units a second.
// The tip is the offset carried through the matrix, so its x is 1 plus m[12].
TEST_F(CraftVisuals, ASlowWingtipShowsNoTrail) {
    CVarnTitan* craft = MakeCraft();
    SCraftTrail trail;
    spawnParticleEmitters(trail.emitters, "Contrail", craft, 0, nullptr);
    ASSERT_EQ(trail.emitters.size(), 1u);
    trail.offset = {1.0f, 0.0f, 0.0f};
    Matrix4 m = matIdentity();
    craft->UpdateTrail(trail, kTick, m, 14.0f, true);   // first sight: from the origin
    m.m[12] = 0.2f;                                     // 12 units a second
    craft->UpdateTrail(trail, kTick, m, 14.0f, true);
    EXPECT_FALSE(!trail.emitters[0]->paused);
    // The last position moves on even while the trail is paused. The next step is therefore 1.5 -
    // 1.2 = 0.3, or 18 a second, and not measured from the older 1.0.
    EXPECT_FLOAT_EQ(trail.lastPosition.x, 1.2f);
    m.m[12] = 0.5f;                                     // 18 units a second
    craft->UpdateTrail(trail, kTick, m, 14.0f, true);
    EXPECT_TRUE(!trail.emitters[0]->paused);
    EXPECT_FLOAT_EQ(trail.emitters[0]->position.x, 1.5f);
    // A step of 0.5 is 30 units a second, well over the threshold, so only the false flag can be
    // what pauses the emitter.
    m.m[12] = 1.0f;
    craft->UpdateTrail(trail, kTick, m, 14.0f, false);
    EXPECT_FALSE(!trail.emitters[0]->paused) << "not shown";
    stopParticleEmitters(trail.emitters);
}

TEST_F(CraftVisuals, AReconstructionHalfDonePlaysAtTwiceTheRate) {
    CVarnTitan* craft = MakeCraft();
    ASSERT_NE(craft->respawnInstance, nullptr);
    // The rate is divided by the share still to build: 1.5 / (1 - 0.5) = 3.
    craft->SetReconstructEffect(true, 1.5f, 50.0f);
    EXPECT_EQ(craft->reconstructing, 1);
    EXPECT_EQ(craft->respawnInstance->GetChannelAnim(0), getAnimation("rebuild.aaf"));
    EXPECT_FLOAT_EQ(craft->respawnInstance->Channel(0)->speed, 3.0f);
    // Taken as a new start this would give a speed of 1. A repeated call while the effect is on
    // must leave the running animation alone.
    craft->SetReconstructEffect(true, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(craft->respawnInstance->Channel(0)->speed, 3.0f) << "already on";
    // Switching off is also what lets the next call start afresh, as a second start without it
    // would be ignored.
    craft->SetReconstructEffect(false, 0.0f, 0.0f);
    EXPECT_EQ(craft->reconstructing, 0);
    EXPECT_EQ(craft->respawnInstance->GetChannelAnim(0), nullptr);
    // At 100 percent the remaining share is 0 and can't be divided by, so the animation is set to
    // its end instead.
    craft->SetReconstructEffect(true, 1.0f, 100.0f);
    EXPECT_EQ(craft->respawnInstance->Channel(0)->time, craft->respawnInstance->Channel(0)->duration)
        << "nothing left to build";
}

TEST(CraftGuardians, TheOrbitPoint) {
    const Vec3 center = {10.0f, 20.0f, 5.0f};
    // Guardian 1 of 4 at game time 1 of a 4 s orbit: a half turn.
    const Vec3 p = guardianOrbitPoint(center, 1, 4, 1.0f, 4.0f, 3.0f, 1.0f, 2.0f);
    // A quarter turn for place 1 of 4 and another for 1 s of 4 make the half turn: x = 10 - 3 = 7,
    // with y back at the centre's 20.
    EXPECT_NEAR(p.x, 7.0f, 1e-5f);
    EXPECT_NEAR(p.y, 20.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f + sineWave(1.33f, 1.0f, -0.5f, 0.5f) + 2.0f, 1e-5f);
    const Vec3 still = guardianOrbitPoint(center, 0, 1, 3.0f, 0.0f, 3.0f, 0.0f, 2.0f);
    // A period of 0 must not be divided by. The angle then stays at 0 whatever the time, giving x
    // = 10 + 3 = 13.
    EXPECT_NEAR(still.x, 13.0f, 1e-5f) << "no period: the orbit stands";
}

TEST_F(CraftVisuals, TheOrbitIsTheSameWithAndWithoutASecondCraft) {
    player->def.GuardianOrbitPeriod = 4.0f;
    player->def.GuardianOrbitRadius = 3.0f;
    player->def.GuardianOrbitGndHeight = 2.0f;
    std::vector<std::unique_ptr<CUnit>> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(std::make_unique<CUnit>(0, 0));
        player->guardians.emplace_back(units.back().get());
    }
    CVarnTitan* craft = MakeCraft();
    craft->SetPosition({10.0f, 20.0f, 5.0f});
    craft->Update(kTick);
    std::vector<Vec3> alone;
    for (const auto& unit : units)
        alone.push_back(unit->guardianPos);
    // Shows that the update really wrote the positions; otherwise the comparison below could
    // succeed on untouched zeros.
    EXPECT_NE(alone[0].x, 0.0f);

    // A second craft elsewhere changes nothing: the orbit is the primary's.
    CVarnTitan* echo = new CVarnTitan(player, true);
    player->SetSecondCraft(echo);
    echo->SetPosition({-50.0f, 0.0f, 5.0f});
    // Cleared so that equal values can only come from a new write by the updates below.
    for (const auto& unit : units)
        unit->guardianPos = {};
    // The second craft is updated last, so an orbit written around its own place at x -50 would
    // overwrite the right one and show up. Exact equality holds because the orbit follows the game
    // clock, which these updates don't advance.
    craft->Update(kTick);
    echo->Update(kTick);
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i]->guardianPos.x, alone[i].x) << i;
        EXPECT_EQ(units[i]->guardianPos.y, alone[i].y) << i;
        EXPECT_EQ(units[i]->guardianPos.z, alone[i].z) << i;
        EXPECT_EQ(units[i]->guardianState, 0);
    }

    // Cloaked, the guardians hide too.
    craft->specialActive = 1;
    craft->airSpecialKind = kAbilityCloak;
    craft->Update(kTick);
    EXPECT_EQ(units[0]->guardianState, 1);
    // The units are local to the test and die at its end, so the player's entries for them go
    // first.
    player->guardians.clear();
}

}  // namespace
