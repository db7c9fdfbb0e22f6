// Physics worlds, the step, the transform sync and the deferred commands.

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::CBodyObj;
using phys_test::PhysicsTest;

constexpr Vec3 kOne = {1.0f, 1.0f, 1.0f};

void noGravity(CPhysBodyDesc& d) { d.noGravity = 1; }

class PhysicsWorldTest : public PhysicsTest {
protected:
    CBodyObj* Ground() { return Build({"Box 50 50 1"}, 0.0f, {0.0f, 0.0f, -1.0f}); }
    // Ends with a reset (the worlds stay for the next run) or a shutdown.
    std::vector<uint32_t> RunScene(bool endWithReset = false);
};

TEST_F(PhysicsWorldTest, StartBuildsBothWorldsWithTheirSettings) {
    EXPECT_FALSE(physIsReady());
    physReset();                                    // before the start: nothing
    EXPECT_FALSE(physWorldExists(kPhysWorldPrimary));

    Start();
    EXPECT_TRUE(physIsReady());
    for (int w = 0; w < kPhysWorldCount; ++w) {
        ASSERT_TRUE(physWorldExists(w)) << w;
        CPhysWorld& world = physWorld(w);
        EXPECT_EQ(world.index, w);
        const btVector3 g = world.dynamics->getGravity();
        EXPECT_EQ(g.x(), 0.0f);
        EXPECT_EQ(g.y(), 0.0f);
        EXPECT_EQ(g.z(), -10.0f);
        EXPECT_NE(dynamic_cast<btDbvtBroadphase*>(world.broadphase), nullptr);
    }
    EXPECT_EQ(physGroupIndexByName("B"), 1);        // groups read
    EXPECT_EQ(physMaterialByName("Turf"), 1);       // materials read
    EXPECT_FLOAT_EQ(physFixedStep(), 1.0f / 60.0f);
}

TEST_F(PhysicsWorldTest, ABoxSettlesOnTheGroundAndThenSleeps) {
    Start();
    Ground();
    CBodyObj* box = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 5.0f});
    Ticks(120);
    EXPECT_LT(box->Position().z, 4.0f);              // it fell
    Ticks(480);
    EXPECT_NEAR(box->Position().z, 0.5f, 0.05f);
    EXPECT_NEAR(box->Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(physGetLinearVelocity(box).z, 0.0f, 1e-2f);
    EXPECT_EQ(physFirstBody(box, kPhysWorldPrimary)->getActivationState(), ISLAND_SLEEPING);

    // A sleeping body leaves the object's matrix alone, even when something
    // else moved the object.
    Matrix4 moved = box->worldMatrix;
    moved.m[12] = 7.0f;
    box->SetWorldMatrix(moved);
    Tick();
    EXPECT_EQ(box->Position().x, 7.0f);
}

TEST_F(PhysicsWorldTest, TheSyncWritesRotationRowsAndKeepsTheFourthColumn) {
    Start();
    CPhysBodyDesc desc;
    Matrix4 turned = matRotationZ(90.0f);
    turned.m[12] = 1.0f;
    turned.m[13] = 2.0f;
    turned.m[14] = 3.0f;
    desc.transform = turned;
    desc.mass = 1.0f;
    desc.noGravity = 1;
    desc.AddShape("Box 1 2 3", kOne);
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(desc, object));
    object->RegisterPhysicsSync();

    // Bullet's basis maps X to the matrix's row 0.
    const btTransform t = physFirstBody(object, kPhysWorldPrimary)->getWorldTransform();
    const btVector3 x = t.getBasis() * btVector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(x.x(), turned.m[0], 1e-6f);
    EXPECT_NEAR(x.y(), turned.m[1], 1e-6f);
    EXPECT_NEAR(x.z(), turned.m[2], 1e-6f);

    object->worldMatrix.m[3] = 0.25f;                // the fourth column is the object's
    object->worldMatrix.m[15] = 2.0f;
    physSetLinearVelocity(object, {6.0f, 0.0f, 0.0f});
    Tick();
    EXPECT_NEAR(object->Position().x, 1.1f, 1e-5f);
    EXPECT_NEAR(object->worldMatrix.m[1], 1.0f, 1e-5f);
    EXPECT_EQ(object->worldMatrix.m[3], 0.25f);
    EXPECT_EQ(object->worldMatrix.m[15], 2.0f);
}

TEST_F(PhysicsWorldTest, StepAndSyncComeInPairs) {
    Start();
    CBodyObj* ball = Build({"Sphere 0.5"}, 1.0f, {0.0f, 0.0f, 10.0f});
    physSetLinearVelocity(ball, {0.0f, 0.0f, -6.0f});

    physStep(physFixedStep());
    EXPECT_TRUE(physStepInProgress());
    physStep(physFixedStep());                       // a second step before the sync: nothing
    physSyncTransforms();
    EXPECT_FALSE(physStepInProgress());
    const float afterOne = ball->Position().z;
    EXPECT_LT(afterOne, 10.0f);
    EXPECT_GT(afterOne, 10.0f - 0.2f);               // one step of 1/60 s, not two

    // A sync without a step copies nothing and runs no queued command.
    physSetPosition(ball, {0.0f, 0.0f, 3.0f});
    PhysDeferredCommand c;
    c.kind = kPhysCommandApplyForce;
    c.target = ball;
    c.force = {1.0f, 0.0f, 0.0f};
    physQueueCommand(c);
    physSyncTransforms();
    EXPECT_EQ(ball->Position().z, afterOne);
    EXPECT_EQ(physPendingCommandCount(), 1);
    physFlushCommands();
    EXPECT_EQ(physPendingCommandCount(), 0);
    EXPECT_EQ(physFirstBody(ball, kPhysWorldPrimary)->getTotalForce().x(), 1200.0f);
}

TEST_F(PhysicsWorldTest, AForceGivenDuringTheStepActsOnTheNextTick) {
    Start();
    CBodyObj* puck = Build({"Box 0.5"}, 2.0f, {0.0f, 0.0f, 0.0f}, noGravity);
    CPhysBody* body = physFirstBody(puck, kPhysWorldPrimary);

    physStep(physFixedStep());
    physApplyForce(puck, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(physPendingCommandCount(), 1);
    EXPECT_EQ(body->getTotalForce().x(), 0.0f);
    physSyncTransforms();
    EXPECT_EQ(physPendingCommandCount(), 0);
    EXPECT_EQ(body->getTotalForce().x(), 1200.0f);   // applied after the sync
    EXPECT_EQ(body->getLinearVelocity().x(), 0.0f);  // but it has not acted yet

    Tick();
    EXPECT_FLOAT_EQ(body->getLinearVelocity().x(), 1200.0f / 2.0f / 60.0f);
    EXPECT_EQ(body->getTotalForce().x(), 0.0f);      // used up by that step
}

TEST_F(PhysicsWorldTest, DampingActsBeforeTheForcesOfTheStep) {
    Start();
    auto damped = [](CPhysBodyDesc& d) {
        d.noGravity = 1;
        d.linearDamping = 0.5f;
        d.neverSleep = 1;
    };
    CBodyObj* still = Build({"Sphere 0.5"}, 1.0f, {0.0f, 0.0f, 0.0f}, damped);
    CBodyObj* moving = Build({"Sphere 0.5"}, 1.0f, {10.0f, 0.0f, 0.0f}, damped);
    physSetLinearVelocity(moving, {3.0f, 0.0f, 0.0f});
    physApplyForce(still, {1.0f, 0.0f, 0.0f});
    physApplyForce(moving, {1.0f, 0.0f, 0.0f});
    Tick();
    const float dt = physFixedStep();
    // Damping first: a body at rest keeps the whole push.
    EXPECT_FLOAT_EQ(physGetLinearVelocity(still).x, 1200.0f * dt);
    // A moving body loses (1 - 0.5)^dt of its old speed, then gets the push.
    EXPECT_NEAR(physGetLinearVelocity(moving).x, 3.0f * std::pow(0.5f, dt) + 1200.0f * dt, 1e-4f);
}

// The physics library's damping calls powf; the program routes that name to
// the engine's maths library, so a damped body keeps exactly v * mPow(1 - d,
// dt) of its speed, whatever the C library's powf would have given. The
// damping factor is picked where the two disagree, so the test tells them
// apart.
TEST_F(PhysicsWorldTest, DampingComputesWithTheEnginePower) {
    using PowFn = float (*)(float, float);
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(libm, nullptr);
    const auto libraryPow = reinterpret_cast<PowFn>(dlsym(libm, "powf"));
    ASSERT_NE(libraryPow, nullptr);

    const float dt = physFixedStep();
    float damping = 0.0f;
    for (int i = 1; i < 1000 && damping == 0.0f; ++i) {
        const float d = static_cast<float>(i) / 1000.0f;
        if (floatBits(mPow(1.0f - d, dt)) != floatBits(libraryPow(1.0f - d, dt)))
            damping = d;
    }
    ASSERT_NE(damping, 0.0f) << "the C library's powf agrees everywhere; nothing to tell apart";

    Start();
    static float s_damping;
    s_damping = damping;
    CBodyObj* body = Build({"Sphere 0.5"}, 1.0f, {0.0f, 0.0f, 0.0f}, [](CPhysBodyDesc& d) {
        d.noGravity = 1;
        d.neverSleep = 1;
        d.linearDamping = s_damping;
    });
    physSetLinearVelocity(body, {1.0f, -1.0f, 0.0f});
    Tick();
    const float engine = mPow(1.0f - damping, dt);
    const Vec3 v = physGetLinearVelocity(body);
    EXPECT_EQ(floatBits(v.x), floatBits(engine)) << "damping " << damping;
    EXPECT_EQ(floatBits(v.y), floatBits(-engine));
    EXPECT_NE(floatBits(v.x), floatBits(libraryPow(1.0f - damping, dt)));
}

TEST_F(PhysicsWorldTest, PendingEffectsRunAfterTheStepEndsAndBeforeTheCommands) {
    Start();
    CBodyObj* puck = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 0.0f}, noGravity);
    static bool sawStep;
    static int  sawCommands;
    static int  runs;
    sawStep = true;
    sawCommands = -1;
    runs = 0;
    physSetPendingEffectsRunner([] {
        sawStep = physStepInProgress();
        sawCommands = physPendingCommandCount();
        ++runs;
    });
    physStep(physFixedStep());
    physApplyForce(puck, {0.0f, 1.0f, 0.0f});
    physSyncTransforms();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(sawStep);
    EXPECT_EQ(sawCommands, 1);
    physSyncTransforms();                             // no step: no run
    EXPECT_EQ(runs, 1);
    physSetPendingEffectsRunner(nullptr);
}

TEST_F(PhysicsWorldTest, WithoutTheSecondaryWorldItIsSkippedEverywhere) {
    setVisLatency(false);
    Start();
    EXPECT_TRUE(physWorldExists(kPhysWorldPrimary));
    EXPECT_FALSE(physWorldExists(kPhysWorldSecondary));

    CPhysBodyDesc cosmetic;
    cosmetic.mass = 1.0f;
    cosmetic.inPrimaryWorld = 0;
    cosmetic.AddShape("Box 0.5", kOne);
    CBodyObj* chunk = Make(true);
    EXPECT_FALSE(physCreateBodies(cosmetic, chunk));
    EXPECT_EQ(physFirstBody(chunk, kPhysWorldSecondary), nullptr);

    CBodyObj* box = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 5.0f});
    EXPECT_EQ(physBodyCount(box, kPhysWorldPrimary), 1);
    EXPECT_EQ(physBodyCount(box, kPhysWorldSecondary), 0);
    Tick();
    EXPECT_LT(box->Position().z, 5.0f);
    physReset();
    EXPECT_FALSE(physWorldExists(kPhysWorldSecondary));
}

TEST_F(PhysicsWorldTest, ResetRebuildsTheWorldsAndLeavesOwnersWithoutBodies) {
    Start();
    CBodyObj* box = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 5.0f});
    ASSERT_NE(physFirstBody(box, kPhysWorldPrimary), nullptr);
    ASSERT_NE(physFirstBody(box, kPhysWorldSecondary), nullptr);

    physReset();
    EXPECT_TRUE(physWorldExists(kPhysWorldPrimary));
    EXPECT_TRUE(physWorldExists(kPhysWorldSecondary));
    EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(), 0);
    EXPECT_TRUE(physWorld(kPhysWorldPrimary).ownedShapes.empty());
    EXPECT_EQ(physFirstBody(box, kPhysWorldPrimary), nullptr);
    EXPECT_EQ(physFirstBody(box, kPhysWorldSecondary), nullptr);
    physDestroyBodiesNow(box);                        // nothing left to free twice
    EXPECT_EQ(physMaterialByName("Turf"), 1);         // materials read again
    Tick();                                           // the object without bodies is skipped
    EXPECT_EQ(box->Position().z, 5.0f);
}

// A reset keeps a world that is still as it was built (nothing added, never
// stepped) and rebuilds any other.
TEST_F(PhysicsWorldTest, ResetKeepsOnlyWorldsThatAreStillAsBuilt) {
    struct Case {
        const char* name;
        std::function<void()> use;
        bool kept;
    };
    const Case cases[] = {
        {"untouched", [] {}, true},
        {"a body added", [this] { Ground(); }, false},
        {"a body added and freed", [this] { physDestroyBodiesNow(Ground()); }, false},
        {"stepped with nothing in it", [] { Tick(); }, false},
    };
    Start();
    for (const Case& c : cases) {
        physReset();                                  // every case starts from a new world
        // A mark a rebuilt world does not carry (its address may well be
        // the freed one's).
        int mark = 0;
        physWorld(kPhysWorldPrimary).dynamics->setWorldUserInfo(&mark);
        c.use();
        physReset();
        EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getWorldUserInfo() == &mark, c.kept) << c.name;
        EXPECT_TRUE(physWorld(kPhysWorldPrimary).AsCreated()) << c.name;
        EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(), 0) << c.name;
    }
}

// A small scene of stacked, falling, spinning and pushed bodies, stepped 600
// times: every transform of every tick, as bits.
std::vector<uint32_t> PhysicsWorldTest::RunScene(bool endWithReset) {
    PhysicsWorldTest& t = *this;
    std::vector<CBodyObj*> bodies;
    if (!physIsReady())
        t.Start();
    bodies.push_back(t.Build({"Box 50 50 1"}, 0.0f, {0.0f, 0.0f, -1.0f}));
    for (int i = 0; i < 4; ++i)
        bodies.push_back(t.Build({"Box 0.5"}, 1.0f, {0.05f * i, 0.0f, 0.5f + 1.01f * i}));
    bodies.push_back(t.Build({"Sphere 0.7"}, 2.0f, {3.0f, 1.0f, 6.0f}));
    bodies.push_back(t.Build({"CapsuleZ 0.3 1.2"}, 1.5f, {-3.0f, 0.5f, 4.0f}));
    bodies.push_back(t.Build({"Box 1 0.2 0.2", "at 0 0 0.5 Sphere 0.4"}, 3.0f, {0.0f, -4.0f, 3.0f}));
    physSetAngularVelocity(bodies.back(), {0.0f, 2.0f, 5.0f});
    physSetLinearVelocity(bodies[5], {-2.0f, 0.0f, 0.0f});

    std::vector<uint32_t> bits;
    for (int tick = 0; tick < 600; ++tick) {
        physStep(physFixedStep());
        if (tick % 50 == 0)
            physApplyForce(bodies[6], {0.0f, 0.5f, 1.0f});    // deferred to after the sync
        physSyncTransforms();
        for (const CBodyObj* b : bodies)
            for (float f : b->worldMatrix.m)
                bits.push_back(floatBits(f));
    }
    if (endWithReset)
        physReset();
    else
        physShutdown();
    t.objects.clear();
    return bits;
}

TEST_F(PhysicsWorldTest, SixHundredStepsOfASceneAreBitIdenticalInTwoRuns) {
    const std::vector<uint32_t> first = RunScene();
    const std::vector<uint32_t> second = RunScene();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    // The scene did move.
    const size_t perTick = first.size() / 600;
    EXPECT_NE(std::memcmp(first.data(), first.data() + first.size() - perTick, perTick * 4), 0);
}

// A reset keeps each world's collision configuration, and the scene played
// in the rebuilt worlds (whose pools the first run filled and freed in its
// own order) is bit-identical to the scene played in new worlds.
TEST_F(PhysicsWorldTest, ASceneAfterAResetIsBitIdenticalToOneInNewWorlds) {
    const std::vector<uint32_t> inNewWorlds = RunScene(true);
    const btDefaultCollisionConfiguration* kept[kPhysWorldCount];
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysWorld& world = physWorld(w);
        kept[w] = world.configuration;
        for (btPoolAllocator* pool : {world.configuration->getPersistentManifoldPool(),
                                      world.configuration->getCollisionAlgorithmPool()})
            EXPECT_EQ(pool->getFreeCount(), pool->getMaxCount()) << w;
    }
    const std::vector<uint32_t> afterReset = RunScene(true);
    // The pools handed to the configuration are the size it would make.
    btDefaultCollisionConfiguration own{btDefaultCollisionConstructionInfo()};
    for (int w = 0; w < kPhysWorldCount; ++w) {
        btDefaultCollisionConfiguration* given = physWorld(w).configuration;
        EXPECT_EQ(given->getPersistentManifoldPool(), physWorld(w).manifoldPool) << w;
        EXPECT_EQ(given->getCollisionAlgorithmPool(), physWorld(w).algorithmPool) << w;
        EXPECT_EQ(given->getCollisionAlgorithmPool()->getElementSize(),
                  own.getCollisionAlgorithmPool()->getElementSize());
        EXPECT_EQ(given->getPersistentManifoldPool()->getElementSize(),
                  own.getPersistentManifoldPool()->getElementSize());
        EXPECT_EQ(given->getPersistentManifoldPool()->getMaxCount(), kPhysPoolEntries);
    }
    for (int w = 0; w < kPhysWorldCount; ++w)
        EXPECT_EQ(physWorld(w).configuration, kept[w]) << w;
    EXPECT_TRUE(inNewWorlds == afterReset);
}

// The start-up's pools made ahead (mapped and faulted in on a thread of
// their own) are the ones the worlds take, and play as new ones do.
TEST_F(PhysicsWorldTest, PoolsMadeAheadAreTakenAndPlayTheSceneAsNewOnes) {
    const std::vector<uint32_t> inNewWorlds = RunScene();
    physMakePoolsAhead();
    EXPECT_EQ(physPoolsWaitingAhead(), 2 * kPhysWorldCount);
    const std::vector<uint32_t> inPoolsAhead = RunScene(true);
    EXPECT_EQ(physPoolsWaitingAhead(), 0);
    EXPECT_TRUE(inNewWorlds == inPoolsAhead);
    // Once physics is up nothing more is made ahead; a shutdown frees what
    // was not taken.
    physMakePoolsAhead();
    EXPECT_EQ(physPoolsWaitingAhead(), 0);
    physShutdown();
    physMakePoolsAhead();
    physShutdown();
    EXPECT_EQ(physPoolsWaitingAhead(), 0);
}

// A renewed pool hands out its elements from the first in address order,
// zeroed but for the link to the next, as a new pool does; one with an
// element in use is left alone.
TEST(PhysicsPoolTest, RenewingAFreePoolGivesTheStateOfANewOne) {
    constexpr int kCount = 6;
    constexpr int kSize  = 48;
    struct Case {
        const char*      name;
        std::vector<int> taken;      // elements taken, by order of handing out
        std::vector<int> freed;      // of those, given back in this order
        bool             renewed;
    };
    const Case cases[] = {
        {"never used", {}, {}, true},
        {"freed in another order", {0, 1, 2, 3, 4}, {2, 0, 4, 1, 3}, true},
        {"every element taken, freed first to last", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, true},
        {"one still in use", {0, 1, 2}, {2, 0}, false},
    };
    for (const Case& c : cases) {
        btPoolAllocator pool(kSize, kCount);
        unsigned char* base = pool.getPoolAddress();
        std::vector<void*> elements;
        for (size_t i = 0; i < c.taken.size(); ++i) {
            elements.push_back(pool.allocate(kSize));
            std::memset(elements.back(), 0xAB, kSize);
        }
        for (int i : c.freed)
            pool.freeMemory(elements[static_cast<size_t>(i)]);
        const int freeBefore = pool.getFreeCount();

        EXPECT_EQ(physRenewPool(pool), c.renewed) << c.name;
        if (!c.renewed) {
            EXPECT_EQ(pool.getFreeCount(), freeBefore) << c.name;
            continue;
        }
        ASSERT_EQ(pool.getFreeCount(), kCount) << c.name;
        for (int i = 0; i < kCount; ++i) {
            unsigned char* element = base + i * kSize;
            void* link = nullptr;
            std::memcpy(&link, element, sizeof link);
            EXPECT_EQ(link, i + 1 < kCount ? element + kSize : nullptr) << c.name << " " << i;
            for (int b = static_cast<int>(sizeof link); b < kSize; ++b)
                ASSERT_EQ(element[b], 0) << c.name << " " << i << " byte " << b;
        }
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(pool.allocate(kSize), base + i * kSize) << c.name << " " << i;
    }
}

}  // namespace
