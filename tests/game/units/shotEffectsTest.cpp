// The flying shot effects (tracers): trails and bursts at launch, flight,
// the impact (particles, sound, the decal only below ground), the end of a
// game, emitters freed under a tracer; and the artillery's launch-speed
// search.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/units/shotSpawners.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"
#include "tests/support/decalFixtures.h"
#include "tests/support/heardSounds.h"
#include "tests/support/testPacks.h"
#include "tests/support/particleFixtures.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr const char* kGroups = "group Ground 0\ngroupMask supportSeg Ground\n";

// A ground whose top lies at z = 0 around the origin.
class ShotEffects : public phys_test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        reset();
        setSoundDefaultsForTest(CSoundParams());   // undefined sounds as a "default" entry gives them
        Start(kGroups);
        Build({"Group Ground Box 50 50 1"}, 0.0f, {0.0f, 0.0f, -1.0f});
        test_packs::mountMembers({decal_test::kMaterialMember}, "shotDecals");
        decal_test::loadTypes(decal_test::block("ScorchSmall", ""));
    }
    void TearDown() override {
        reset();
        decalsResetForTest();
        clearMaterialCache();
        unmountAllPacks();
        PhysicsTest::TearDown();
    }
    static void reset() {
        shotEffectsFree();
        useTestParticleRecords();
        clearDecals();
        sound_test::resetHeard();
        sound_test::listenFor({"Hit_A"});
    }
    static void run(int ticks) {
        for (int i = 0; i < ticks; ++i)
            shotEffectsUpdate(kTick);
    }
};

TEST_F(ShotEffects, OnlyTheFirstTwoTrailsAreMadeAndTheyTravelWithTheTracer) {
    const std::string trails[] = {"TrailOne", "TrailTwo", "TrailThree"};
    CShotSpec spec;
    spec.life       = 0.99f;   // spent at the 60th tick
    spec.trailNames = trails;
    spec.trailCount = 3;
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {0.0f, 1.0f, 0.0f}, 30.0f, spec);
    EXPECT_EQ(liveSpawnedEmitters(), 2);
    ASSERT_EQ(shotEffects().size(), 1u);
    CParticleEmitter* a = shotEffects()[0].trailA;
    CParticleEmitter* b = shotEffects()[0].trailB;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(particleEmitterName(a), "TrailOne");
    EXPECT_EQ(particleEmitterName(b), "TrailTwo");

    run(30);
    ASSERT_EQ(shotEffects().size(), 1u);
    EXPECT_NEAR(a->position.y, 15.0f, 1e-3f);
    EXPECT_NEAR(b->position.y, 15.0f, 1e-3f);
    EXPECT_FALSE(a->finishing);

    run(30);
    EXPECT_TRUE(shotEffects().empty());
    EXPECT_TRUE(a->finishing) << "a spent tracer's trails finish";
    EXPECT_TRUE(b->finishing);
}

TEST_F(ShotEffects, BurstsFireOnceAtTheMuzzleWithTheTracersLifeAndScale) {
    const uint32_t bursts[] = {nameHash("Flash"), nameHash("Smoke")};
    const float scale[] = {2.0f, 0.5f};
    CShotSpec spec;
    spec.life        = 0.25f;
    spec.burstHashes = bursts;
    spec.burstCount  = 2;
    spec.burstScale  = scale;
    spawnShotEffect({1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, spec);
    ASSERT_EQ(spawnedEmitters().size(), 2u);
    ASSERT_EQ(shotEffects().size(), 1u);
    EXPECT_EQ(shotEffects()[0].trailA, nullptr) << "no trail names: no trails";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CParticleEmitter* burst = spawnedEmitters()[i];
        EXPECT_EQ(nameHash(particleEmitterName(burst).c_str()), bursts[i]);
        EXPECT_EQ(burst->position.y, 2.0f);
        EXPECT_TRUE(burst->hasEmissionDir);
        EXPECT_EQ(burst->emissionDir.x, 1.0f);
        EXPECT_EQ(burst->lifespanTotal, 0.25f);
        EXPECT_EQ(burst->lifespanLeft, 0.25f);
        EXPECT_FLOAT_EQ(burst->sizeXBase, 2.0f * burst->def->sizeXBase);
        EXPECT_FLOAT_EQ(burst->sizeYBase, 0.5f * burst->def->sizeYBase);
    }
    run(20);
    EXPECT_EQ(liveSpawnedEmitters(), 2) << "the bursts are fired once, not moved or ended by the tracer";
}

// Where a tracer ends decides its decal: above the ground none, below it
// one; particles appear at the given impact point, or where it ended.
TEST_F(ShotEffects, TheImpactLeavesADecalOnlyBelowTheGround) {
    const std::vector<uint32_t> sparks = {nameHash("Spark")};
    const uint32_t scorch = nameHashNoCase("ScorchSmall");
    const struct {
        const char* name;
        Vec3        impactPoint;
        float       endZ;           // the tracer falls from 5 for one second
        bool        decal;
        Vec3        particlesAt;
    } kCases[] = {
        {"ends above the ground", {0.0f, 0.0f, 0.0f}, 1.0f, false, {0.0f, 0.0f, 1.0f}},
        {"ends below the ground", {0.0f, 0.0f, 0.0f}, -0.5f, true, {0.0f, 0.0f, -0.5f}},
        {"an impact point of its own", {7.0f, 8.0f, 9.0f}, 1.0f, false, {7.0f, 8.0f, 9.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        reset();
        CShotSpec spec;
        spec.life            = 0.99f;   // spent at the 60th tick
        spec.decalType       = scorch;
        spec.impactSounds    = "Hit_A";
        spec.impactParticles = &sparks;
        spec.impactPoint     = c.impactPoint;
        spawnShotEffect({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 5.0f - c.endZ, spec);
        run(60);
        ASSERT_TRUE(shotEffects().empty());
        const CDecalType* type = findDecalType(scorch);
        ASSERT_NE(type, nullptr);
        if (c.decal) {
            ASSERT_EQ(type->instances.size(), 1u);
            EXPECT_NEAR(type->instances[0]->position.z, c.endZ, 1e-3f);
        } else {
            EXPECT_TRUE(type->instances.empty());
        }
        ASSERT_EQ(spawnedEmitters().size(), 1u);
        const Vec3 at = spawnedEmitters()[0]->position;
        EXPECT_EQ(nameHash(particleEmitterName(spawnedEmitters()[0]).c_str()), sparks[0]);
        EXPECT_NEAR(at.x, c.particlesAt.x, 1e-3f);
        EXPECT_NEAR(at.z, c.particlesAt.z, 1e-3f);
        const auto heard = sound_test::heardVoices();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, "Hit_A");
        EXPECT_NEAR(heard[0].voice.z, c.endZ, 1e-3f) << "the sound plays where it ended";
    }
}

// A spent tracer leaves the pool and the next one is moved in the same
// step; the order of the others is kept.
TEST_F(ShotEffects, ASpentTracerMakesRoomAndTheNextStillMoves) {
    CShotSpec shortLived;
    shortLived.life = 0.01f;
    CShotSpec longLived;
    longLived.life = 5.0f;
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 60.0f, shortLived);
    spawnShotEffect({0.0f, 0.0f, 6.0f}, {1.0f, 0.0f, 0.0f}, 60.0f, longLived);
    spawnShotEffect({0.0f, 0.0f, 7.0f}, {1.0f, 0.0f, 0.0f}, 60.0f, longLived);
    run(1);
    ASSERT_EQ(shotEffects().size(), 2u);
    EXPECT_EQ(shotEffects()[0].position.z, 6.0f);
    EXPECT_FLOAT_EQ(shotEffects()[0].position.x, 1.0f);
    EXPECT_EQ(shotEffects()[1].position.z, 7.0f);
    EXPECT_FLOAT_EQ(shotEffects()[1].position.x, 1.0f);
}

TEST_F(ShotEffects, TheEndOfAGameEndsEveryTracerAndItsTrails) {
    const std::string trail = "Trail";
    CShotSpec spec;
    spec.life       = 5.0f;
    spec.trailNames = &trail;
    spec.trailCount = 1;
    spec.impactSounds = "Hit_A";
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, spec);
    CParticleEmitter* a = shotEffects().at(0).trailA;
    ASSERT_NE(a, nullptr);
    shotEffectsFree();
    EXPECT_TRUE(shotEffects().empty());
    EXPECT_TRUE(a->finishing);
    EXPECT_EQ(sound_test::heardCount(), 0) << "no impact is shown";
}

// The level clear frees every free-standing emitter: a tracer still in
// flight forgets its trails instead of moving freed ones.
TEST_F(ShotEffects, ATrailFreedUnderAFlyingTracerIsForgotten) {
    const std::string trails[] = {"TrailOne", "TrailTwo"};
    CShotSpec spec;
    spec.life       = 5.0f;
    spec.trailNames = trails;
    spec.trailCount = 2;
    spawnShotEffect({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, spec);
    clearParticleEmitters();
    ASSERT_EQ(shotEffects().size(), 1u);
    EXPECT_EQ(shotEffects()[0].trailA, nullptr);
    EXPECT_EQ(shotEffects()[0].trailB, nullptr);
    run(3);
    shotEffectsFree();
}

// ---------------------------------------------------------------------------
// The artillery's launch speed

TEST(ArtillerySpeed, TheSearchLandsWithinHalfAUnit) {
    const struct {
        const char* name;
        float       range;
        float       drop;
        float       angle;
    } kCases[] = {
        {"30 units on level ground at 45 degrees", 30.0f, 0.0f, 45.0f},
        {"a target lower down", 40.0f, 12.0f, 30.0f},
        {"steep and far", 120.0f, 0.0f, 80.0f},
        // Halfway through this search a speed cannot lift the shell 100
        // units: that speed counts as short and the search goes on up.
        {"a target high above", 30.0f, -100.0f, 80.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int steps = 0;
        const float v = artilleryLaunchSpeed(c.range, c.drop, c.angle, &steps);
        EXPECT_TRUE(v > 0.0f && v < 1000.0f) << v;
        EXPECT_LE(mAbs(artilleryRange(v, c.drop, c.angle) - c.range), 0.5f) << v;
        EXPECT_GT(steps, 0);
        EXPECT_LT(steps, 100);
    }
}

// A speed that cannot reach the aim point's height reads as the flat part
// of the formula, never as "not a number".
TEST(ArtillerySpeed, AnUnreachableHeightCountsAsZeroUnderTheRoot) {
    const float angle = 80.0f * kDegToRad;
    const float flat  = 62.5f * mSin(angle) * 62.5f * mCos(angle) / 70.0f;
    EXPECT_FLOAT_EQ(artilleryRange(62.5f, -100.0f, 80.0f), flat);
    EXPECT_FLOAT_EQ(artilleryRange(62.5f, -1.0e6f, 80.0f), flat);
}

// A point right below the gun still runs the search (toward a slow shot).
TEST(ArtillerySpeed, APointStraightDownStillSearches) {
    int steps = 0;
    const float v = artilleryLaunchSpeed(0.0f, 10.0f, 45.0f, &steps);
    EXPECT_GT(steps, 0);
    EXPECT_LT(v, 500.0f);
    EXPECT_LE(artilleryRange(v, 10.0f, 45.0f), 0.5f);
}

}  // namespace
