// Projectiles on the shipped map: shots of one unit at another fly in the
// primary world, strike through the contact callbacks and damage their
// target the same way in two runs, the checksums hashing the pool as
// removals reorder it; local-only pods flying in the secondary world into
// units that hold units change neither the lockstep generator, nor any
// unit's hit points, nor a single checksum.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/units/objectFactory.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"

namespace {

namespace fs = std::filesystem;

// A shot with a trigger sphere, flying at `velocity` from `at`.
template <class T>
T* fire(int team, const Vec3& at, const Vec3& velocity, bool localOnly) {
    T* shot = new T(20.0f, playerExists(team) ? playerAt(team) : nullptr, nullptr, at, localOnly);
    shot->teamID = team;
    shot->alliedTeamID = team;
    shot->shotKind = kDamageKindUnitMissile;
    shot->damage = 15.0f;
    CPhysBodyDesc desc;
    desc.transform = matTranslation(at);
    desc.AddShape("Trigger Sphere 0.4", {1.0f, 1.0f, 1.0f});
    desc.mass = 1.0f;
    desc.noGravity = 1;
    desc.neverSleep = 1;
    desc.initialVelocity = velocity;
    desc.group = physGroupIndexByName(team == 0 ? "0TP" : "1TP");
    desc.inPrimaryWorld = localOnly ? 0 : 1;
    desc.inSecondaryWorld = localOnly ? 1 : 0;
    physCreateBodies(desc, shot);
    shot->RegisterPhysicsSync();
    return shot;
}

CUnit* placeUnit(const char* record, int slot, const Vec3& at) {
    CPhysObj* object = createWorldObject(record, matTranslation(at), {1.0f, 1.0f, 1.0f}, {}, slot);
    return object != nullptr && object->GetKind() == kUnitKind ? static_cast<CUnit*>(object) : nullptr;
}

// Every unit's hit points, slot by slot in list order.
std::vector<float> allHitPoints() {
    std::vector<float> out;
    for (int slot = 0; slot < kUnitListCount; ++slot)
        for (int i = 0; i < unitListSize(slot); ++i)
            out.push_back(unitListAt(slot, i)->hitPoints);
    return out;
}

class ProjectileBench : public match_test::ShippedMapTest {
protected:
    std::vector<uint32_t> run(const SSimBenchConfig& config) {
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }
    // The point between the two starts, on the ground the units stand on.
    static Vec3 field() {
        const Vec3 a = playerStart(0).position;
        const Vec3 b = playerStart(1).position;
        return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    }
};

TEST_F(ProjectileBench, AUnitShootingAnotherDamagesItTheSameWayTwice) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    CUnit* target = nullptr;
    float startHitPoints = 0.0f;
    SSimBenchConfig config;
    config.ticks = 180;
    config.afterLoad = [&] {
        const Vec3 at = field();
        target = placeUnit("Tank", 1, at);
        ASSERT_NE(target, nullptr);
        startHitPoints = target->hitPoints;
        CUnit* shooter = placeUnit("Infantry", 0, {at.x - 12.0f, at.y, at.z});
        ASSERT_NE(shooter, nullptr);
        // The nearest shot is the pool's first and strikes first: the last
        // one moves into its slot while the middle one still flies.
        for (const float back : {3.0f, 6.0f, 9.0f}) {
            CProjectile* shot = fire<CProjectile>(0, {at.x - back, at.y, at.z + 0.6f}, {12.0f, 0.0f, 0.0f}, false);
            shot->SetShooter(shooter);
        }
        ASSERT_EQ(projectileCount(), 3);
    };
    const std::vector<uint32_t> first = run(config);
    ASSERT_NE(target, nullptr);
    const float firstHitPoints = target->hitPoints;
    EXPECT_LT(firstHitPoints, startHitPoints) << "the shots struck";
    EXPECT_EQ(projectileCount(), 0) << "every shot ended";

    const std::vector<uint32_t> second = run(config);
    ASSERT_EQ(first.size(), second.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(first[tick], second[tick]) << "the runs part at tick " << tick + 1;
    EXPECT_EQ(target->hitPoints, firstHitPoints);

    // The shots are part of the checksum: without them the run differs.
    config.afterLoad = [&] {
        const Vec3 at = field();
        placeUnit("Tank", 1, at);
        placeUnit("Infantry", 0, {at.x - 12.0f, at.y, at.z});
    };
    EXPECT_NE(simBenchFirstDifference(first, run(config)), 0);
    fs::remove_all(replayFolder());
}

TEST_F(ProjectileBench, SteeringStraightFlightAndGroundHugging) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 1;
    config.afterLoad = [&] {
        const float dt = 1.0f / 60.0f;
        const Vec3 at = field();
        const Vec3 ahead = {10.0f, 0.0f, 0.0f};

        // Homing: a third of the way from the flight direction toward the
        // target's aim point, at the same speed.
        CUnit* prey = placeUnit("Tank", 1, {at.x, at.y + 10.0f, at.z});
        ASSERT_NE(prey, nullptr);
        CProjectileMissile* homing = fire<CProjectileMissile>(0, at, ahead, false);
        homing->wiggle = 0;
        homing->SetTarget(prey);
        homing->Steer(dt);
        Vec3 aim = prey->Position();
        aim.z += prey->GetAimHeight();
        const Vec3 desired = vec3Normalized({aim.x - at.x, aim.y - at.y, aim.z - at.z});
        const Vec3 heading = vec3Normalized({1.0f + 0.3f * desired.x, 0.3f * desired.y, 0.3f * desired.z});
        const Vec3 v = physGetLinearVelocity(homing);
        EXPECT_NEAR(v.x, heading.x * 10.0f, 1e-4f);
        EXPECT_NEAR(v.y, heading.y * 10.0f, 1e-4f);
        EXPECT_NEAR(v.z, heading.z * 10.0f, 1e-4f);

        struct Case {
            const char* name;
            int         kind;
            Vec3        acceleration;
            Vec3        expect;
        };
        const Case cases[] = {
            {"a straight shot keeps its velocity", kDamageKindUnitMissile, {0.0f, 0.0f, 0.0f}, ahead},
            {"a bomb falls", kDamageKindBomb, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, -24.0f * dt}},
            {"a shell accelerates under gravity", kDamageKindUnitArtillery, {6.0f, 0.0f, 0.0f},
             {10.0f + 6.0f * dt, 0.0f, -70.0f * dt}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CProjectileMissile* missile = fire<CProjectileMissile>(0, {at.x, at.y, at.z + 20.0f}, ahead, false);
            missile->wiggle = 0;
            missile->shotKind = c.kind;
            missile->acceleration = c.acceleration;
            missile->FlyStraight(dt);
            const Vec3 got = physGetLinearVelocity(missile);
            EXPECT_NEAR(got.x, c.expect.x, 1e-4f);
            EXPECT_NEAR(got.y, c.expect.y, 1e-4f);
            EXPECT_NEAR(got.z, c.expect.z, 1e-4f);
        }

        // Rockets and shots of no missile kind keep 0.3 above the ground;
        // missiles, shells and bombs may go below it.
        float ground = 0.0f;
        ASSERT_TRUE(probeSupportSeg({at.x, at.y, at.z + 1.0f}, &ground));
        struct Hug {
            int  kind;
            bool hugs;
        };
        for (const Hug& h : {Hug{kDamageKindRocket, true}, Hug{kDamageKindUnitRocket, true}, Hug{0, true},
                             Hug{kDamageKindMissile, false}, Hug{kDamageKindBomb, false}}) {
            SCOPED_TRACE(h.kind);
            CProjectileMissile* low = fire<CProjectileMissile>(0, {at.x, at.y, ground - 0.5f}, ahead, false);
            low->shotKind = h.kind;
            low->wiggle = 0;
            low->Update(dt);
            EXPECT_NEAR(low->Position().z, h.hugs ? ground + 0.3f : ground - 0.5f, 1e-4f);
        }

        // The wiggle is three lockstep draws for a simulated missile and
        // none for a local-only one.
        for (const bool localOnly : {false, true}) {
            CProjectileMissile* missile = fire<CProjectileMissile>(0, {at.x, at.y, at.z + 20.0f}, ahead, localOnly);
            missile->shotKind = kDamageKindMissile;
            LockstepLanes expected = lockstepRandomLanes();
            if (!localOnly)
                for (int i = 0; i < 3; ++i)
                    lockstepLanesStep(expected);
            missile->FlyStraight(dt);
            const LockstepLanes lanes = lockstepRandomLanes();
            EXPECT_EQ(lanes.z, expected.z) << localOnly;
            EXPECT_EQ(lanes.w, expected.w) << localOnly;
        }
    };
    run(config);
    fs::remove_all(replayFolder());
}

TEST_F(ProjectileBench, DrawnAlongItsFlightTurnedByItsSpin) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 1;
    config.afterLoad = [&] {
        // The headless run draws nothing: the shot's draw goes to a render
        // layer of its own, with a model and a look loaded into it.
        drawn_beams::CRecordedFrames frames;
        frames.Start();
        test_packs::Members members = drawn_models::meshMaterialMembers({});
        members.push_back({"data/meshes/shotTest.amf", model_test::amf("box - 0.2 0.6 0.2\n")});
        test_packs::mountMembers(members, "shotDraw");
        reloadShaders();
        CModel* model = getModel("shotTest.amf");
        CMaterial look;
        look.name = "shot";
        look.core = getCoreMaterial("meshTest.mtc");
        CMaterial* material = &look;
        std::vector<CProjectile*> fired;
        ASSERT_NE(model, nullptr);
        const Vec3 at = {field().x, field().y, field().z + 20.0f};
        struct Case {
            const char* name;
            bool        withMaterial;
            float       life;
            float       spin;
            bool        drawn;
        };
        const Case cases[] = {
            {"along the flight", true, 5.0f, 0.0f, true},
            {"turned about the flight", true, 5.0f, 90.0f, true},
            {"without a material", false, 5.0f, 0.0f, false},
            {"ended", true, 0.0f, 0.0f, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CProjectile* shot = fire<CProjectile>(0, at, {0.0f, 10.0f, 0.0f}, false);
            fired.push_back(shot);
            shot->model = model;
            shot->material = c.withMaterial ? material : nullptr;
            shot->life = c.life;
            shot->spinAngle = c.spin;
            shot->SyncRenderTransform();
            renderer::frame();
            EXPECT_TRUE(shot->Render(nullptr));
            const std::vector<drawn_models::CDrawnPart> drawn =
                drawn_models::partsOf(drawn_models::closeFrame(), model);
            ASSERT_EQ(drawn.size(), c.drawn ? model->meshes.size() : 0u);
            if (!c.drawn) continue;
            const Matrix4& m = drawn[0].transform();
            // The second axis is the flight direction; the first lies in the
            // ground plane without a spin and leaves it with one.
            EXPECT_NEAR(m.m[4], 0.0f, 1e-5f);
            EXPECT_NEAR(m.m[5], 1.0f, 1e-5f);
            EXPECT_NEAR(m.m[6], 0.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(m.m[0]), c.spin == 0.0f ? 1.0f : 0.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(m.m[2]), c.spin == 0.0f ? 0.0f : 1.0f, 1e-5f);
            EXPECT_FLOAT_EQ(m.m[12], at.x);
            EXPECT_FLOAT_EQ(m.m[13], at.y);
            EXPECT_FLOAT_EQ(m.m[14], at.z);
        }
        for (CProjectile* shot : fired) {
            shot->model = nullptr;
            shot->material = nullptr;
        }
    };
    run(config);
    fs::remove_all(replayFolder());
}

TEST_F(ProjectileBench, LocalPodsIntoUnitsHoldingUnitsChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    // The pods' dodge rolls come from the local generator, whose state
    // depends on whatever drew from it before (a computer seat draws at
    // set-up): whatever the rolls, the simulation must not change.
    struct Case {
        const char* name;
        bool        secondCraft;
        int         localDraws;   // local numbers drawn before the pods fire
    };
    const Case cases[] = {
        {"one craft", false, 0},
        {"with a second craft", true, 0},
        {"one craft, local generator shifted by 1", false, 1},
        {"with a second craft, shifted by 5", true, 5},
        {"one craft, shifted by 12", false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool pods = false;
        SSimBenchConfig config;
        config.ticks = 120;
        config.afterLoad = [&] {
            if (c.secondCraft) spawnPlayerCraft(playerStart(0).position, 0, true);
            const Vec3 at = field();
            CUnit* holder = placeUnit("Tank", 1, at);
            CUnit* held = placeUnit("Infantry", 1, {at.x, at.y, at.z + 3.0f});
            ASSERT_NE(holder, nullptr);
            ASSERT_NE(held, nullptr);
            holder->heldUnit = held;
            if (!pods) return;
            resetLocalRandomForTest();
            for (int i = 0; i < c.localDraws; ++i)
                mwcRand();
            for (const float back : {2.0f, 4.0f}) {
                CProjectileMissile* pod =
                    fire<CProjectileMissile>(0, {at.x - back, at.y, at.z + 0.6f}, {10.0f, 0.0f, 0.0f}, true);
                pod->splashDamage = 200.0f;
                pod->splashRadius = 10.0f;
                pod->SetDodgeable(1.0f);
            }
        };
        const std::vector<uint32_t> without = run(config);
        const std::vector<float> hitPointsWithout = allHitPoints();
        const LockstepLanes lanesWithout = lockstepRandomLanes();

        pods = true;
        const std::vector<uint32_t> with = run(config);
        // From the program-start state neither pod is dodged.
        if (c.localDraws == 0) {
            EXPECT_EQ(localProjectilePool.Count(), 0) << "the pods struck and ended";
        }
        EXPECT_EQ(simBenchFirstDifference(without, with), 0);
        EXPECT_EQ(allHitPoints(), hitPointsWithout);
        const LockstepLanes lanes = lockstepRandomLanes();
        EXPECT_EQ(lanes.z, lanesWithout.z);
        EXPECT_EQ(lanes.w, lanesWithout.w);
    }
    fs::remove_all(replayFolder());
}

}  // namespace
