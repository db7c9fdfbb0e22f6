#include <gtest/gtest.h>

#include <memory>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

class Particles : public testing::Test {
protected:
    void SetUp() override {
        particleSpawnResetForTest();
        setSessionFlags(0);
    }
    void TearDown() override {
        particleSpawnResetForTest();
        setSessionFlags(0);
    }
};

TEST_F(Particles, CreationRefusals) {
    struct Case {
        const char* what;
        uint32_t    sessionFlags;
        const char* name;
        bool        made;
    };
    const Case cases[] = {
        {"a record name", 0, "Smoke", true},
        {"two characters", 0, "Ab", true},
        {"one character", 0, "A", false},
        {"empty", 0, "", false},
        {"null", 0, nullptr, false},
        {"nothing drawn", kSessionNoDraw, "Smoke", false},
        {"frames skipped", 0x20, "Smoke", false},
    };
    for (const Case& c : cases) {
        setSessionFlags(c.sessionFlags);
        CParticleEmitter* e = createParticleEmitterByName(c.name);
        EXPECT_EQ(e != nullptr, c.made) << c.what;
        if (e != nullptr) {
            EXPECT_EQ(e->nameHash, nameHash(c.name)) << c.what;
            EXPECT_EQ(particleEmitterName(e), c.name) << c.what;
        }
    }
    setSessionFlags(0);
    EXPECT_EQ(createParticleEmitter(0), nullptr);
    CParticleEmitter* byHash = createParticleEmitter(0x1234u);
    ASSERT_NE(byHash, nullptr);
    EXPECT_EQ(byHash->nameHash, 0x1234u);
    EXPECT_EQ(byHash->owner, nullptr);
}

TEST_F(Particles, EmitterSetters) {
    CParticleEmitter* e = createParticleEmitterByName("Spark");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->SetOffset({0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(e->hasEmissionDir);
    EXPECT_FALSE(e->SetOffset({0.0f, 0.0f, 2.0f}));
    EXPECT_TRUE(e->hasEmissionDir);

    e->SetEnabled(true);
    EXPECT_FALSE(e->active);
    frameCounter = 77;
    e->SetEnabled(false);
    EXPECT_TRUE(e->active);
    EXPECT_EQ(e->lastVisibleFrame, 77u);
    frameCounter = 0;

    e->TranslateParticles({1.0f, 0.0f, 0.0f});
    e->TranslateParticlesByAge({0.0f, 2.0f, 0.0f}, 0.5f);
    EXPECT_EQ(e->particlesMoved.x, 1.0f);
    EXPECT_EQ(e->particlesMoved.y, 2.0f);
    EXPECT_EQ(e->translations, 2);
    EXPECT_EQ(e->lastAgeFade, 0.5f);
}

TEST_F(Particles, OwnerReleaseAndSetOwner) {
    auto first  = std::make_unique<CBaseObject>();
    auto second = std::make_unique<CBaseObject>();
    CParticleEmitter* e = createParticleEmitterByName("Trail");
    ASSERT_NE(e, nullptr);
    e->SetOwner(first.get());
    e->SetOwner(second.get());
    first.reset();
    EXPECT_EQ(e->owner, second.get()) << "the earlier owner no longer holds it";
    EXPECT_FALSE(e->finishing);
    second.reset();
    EXPECT_EQ(e->owner, nullptr);
    EXPECT_TRUE(e->finishing);

    CParticleEmitter* orphan = createParticleEmitterByName("Orphan");
    ASSERT_NE(orphan, nullptr);
    orphan->SetOwner(nullptr);
    EXPECT_FALSE(orphan->finishing) << "no change: it had no owner";
}

TEST_F(Particles, ListOperations) {
    auto owner = std::make_unique<CBaseObject>();
    CEmitterList list;
    spawnParticleEmitters(list, "Smoke, Fire", owner.get(), kSpawnEmittersStayPut, "_red");
    spawnParticleEmittersByHash(list, {nameHash("Dust"), 0u}, owner.get(), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(particleEmitterName(list[1]), "Fire_red");
    EXPECT_EQ(list[0]->flags, kEmitterNoFollowOwner);
    EXPECT_EQ(list[2]->flags, 0u);
    EXPECT_EQ(list[2]->owner, owner.get());
    list.push_back(nullptr);   // null entries are skipped

    setParticleEmittersFlags(list, kEmitterMoveParticles);
    setParticleEmittersColor(list, 0xff0000ffu);
    setParticleEmittersOffset(list, {1.0f, 0.0f, 0.0f});
    setParticleEmittersPos(list, {10.0f, 0.0f, 0.0f});
    setParticleEmittersPos(list, {12.0f, 1.0f, 0.0f});
    attachEmittersToNode(list, owner.get(), nameHash("Muzzle"), {0.0f, 0.5f, 0.0f});
    for (size_t i = 0; i < 3; ++i) {
        const CParticleEmitter* e = list[i];
        EXPECT_EQ(e->color, 0xff0000ffu);
        EXPECT_TRUE(e->hasEmissionDir);
        EXPECT_EQ(e->position.x, 12.0f);
        EXPECT_EQ(e->particlesMoved.x, 12.0f) << "flag 0x200 takes the particles along";
        EXPECT_EQ(e->followNodeHash, nameHash("Muzzle"));
        EXPECT_EQ(e->followOffset.y, 0.5f);
    }

    removeParticleEffectsByName(owner.get(), "Fire_red");
    EXPECT_TRUE(list[1]->killNow);
    EXPECT_FALSE(list[0]->killNow);

    CEmitterList finished = {list[0]};
    finishParticleEmitters(finished);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(liveSpawnedEmitters(), 3);
    freeFinishedParticleEmitters();
    EXPECT_EQ(liveSpawnedEmitters(), 1) << "killed emitters are freed";
    owner.reset();
    EXPECT_EQ(list[2]->followNodeHash, 0u) << "the followed node goes with the owner";
}

}  // namespace
