// The step's kept boxes: a static, kinematic or sleeping body keeps its
// broadphase box only while nothing it is made of changed. After any change
// of the body, its placement or its shape, the broadphase holds the box
// Bullet's own update gives, and queries find the body at its new place.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoPhysQueries.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::CBodyObj;
using phys_test::PhysicsTest;

constexpr Vec3     kOne   = {1.0f, 1.0f, 1.0f};
constexpr uint32_t kAll   = 0xFFFFFFFFu;
constexpr int      kSleep = 600;                   // ticks until the dropped bodies sleep

void kinematic(CPhysBodyDesc& d) { d.kinematic = 1; }
void noGravity(CPhysBodyDesc& d) { d.noGravity = 1; }

struct ProxyBox {
    btVector3 min;
    btVector3 max;
};

std::vector<ProxyBox> proxyBoxes(btCollisionWorld& world) {
    std::vector<ProxyBox> boxes;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        const btBroadphaseProxy* proxy = world.getCollisionObjectArray()[i]->getBroadphaseHandle();
        boxes.push_back({proxy->m_aabbMin, proxy->m_aabbMax});
    }
    return boxes;
}

bool sameBox(const ProxyBox& a, const ProxyBox& b) {
    return std::memcmp(&a.min, &b.min, sizeof a.min) == 0 && std::memcmp(&a.max, &b.max, sizeof a.max) == 0;
}

class PhysicsKeptBoxesTest : public PhysicsTest {
public:
    CBodyObj* block   = nullptr;   // static box at (3, 3, 1)
    CBodyObj* ball    = nullptr;   // static sphere at (5, 0, 1)
    CBodyObj* post    = nullptr;   // static capsule at (-5, 0, 1)
    CBodyObj* pile    = nullptr;   // static compound at (10, 0, 0): boxes at z 1 and 2.5
    CBodyObj* crate   = nullptr;   // dynamic box without gravity, asleep over the ground at (0, 5, 0.6)
    CBodyObj* dumbbell = nullptr;  // dynamic compound, asleep on the ground near (0, -4)
    CBodyObj* lift    = nullptr;   // kinematic box at (0, -8, 3)

    // The scene, stepped until the dropped bodies sleep.
    void Scene() {
        Start();
        Build({"Box 50 50 1"}, 0.0f, {0.0f, 0.0f, -1.0f});
        block    = Build({"Box 1"}, 0.0f, {3.0f, 3.0f, 1.0f});
        ball     = Build({"Sphere 0.7"}, 0.0f, {5.0f, 0.0f, 1.0f});
        post     = Build({"CapsuleZ 0.3 1.2"}, 0.0f, {-5.0f, 0.0f, 1.0f});
        pile     = Build({"at 0 0 1 Box 1", "at 0 0 2.5 Box 0.5"}, 0.0f, {10.0f, 0.0f, 0.0f});
        crate    = Build({"Box 0.5"}, 1.0f, {0.0f, 5.0f, 0.6f}, noGravity);
        dumbbell = Build({"Box 1 0.2 0.2", "at 0 0 0.5 Sphere 0.4"}, 3.0f, {0.0f, -4.0f, 1.0f});
        lift     = Build({"Box 0.5"}, 1.0f, {0.0f, -8.0f, 3.0f}, kinematic);
        Ticks(kSleep);
        ASSERT_EQ(Body(crate)->getActivationState(), ISLAND_SLEEPING);
        ASSERT_EQ(Body(dumbbell)->getActivationState(), ISLAND_SLEEPING);
    }

    static CPhysBody* Body(CPhysObj* object) { return physFirstBody(object, kPhysWorldPrimary); }
    static CPhysDynamicsWorld& World() { return *physWorld(kPhysWorldPrimary).dynamics; }
    static btCompoundShape* Compound(CPhysObj* object) {
        return static_cast<btCompoundShape*>(Body(object)->getCollisionShape());
    }

    // One tick; then every broadphase box of both worlds must be the one
    // Bullet's own update computes from the same state.
    static void TickAndCompare(const std::string& what) {
        Tick();
        for (int w = 0; w < kPhysWorldCount; ++w) {
            if (!physWorldExists(w))
                continue;
            CPhysDynamicsWorld& world = *physWorld(w).dynamics;
            const std::vector<ProxyBox> stepped = proxyBoxes(world);
            world.btCollisionWorld::updateAabbs();
            const std::vector<ProxyBox> bullets = proxyBoxes(world);
            ASSERT_EQ(stepped.size(), bullets.size()) << what;
            for (size_t i = 0; i < stepped.size(); ++i)
                EXPECT_TRUE(sameBox(stepped[i], bullets[i])) << what << ": world " << w << ", object " << i;
        }
    }
};

TEST_F(PhysicsKeptBoxesTest, AStillSceneKeepsEveryBoxAndAWokenBodyIsComputed) {
    Scene();
    const CPhysDynamicsWorld::AabbCounts before = World().aabbCounts();
    Ticks(10);
    const CPhysDynamicsWorld::AabbCounts after = World().aabbCounts();
    // Nothing moves but the lift, which does not either: every box is kept.
    const uint64_t objects = static_cast<uint64_t>(World().getNumCollisionObjects());
    EXPECT_EQ(after.kept - before.kept, 10 * objects);
    EXPECT_EQ(after.computed, before.computed);
    TickAndCompare("still");

    // A body woken by the game is computed by Bullet again.
    physActivate(crate);
    const CPhysDynamicsWorld::AabbCounts woken = World().aabbCounts();
    Tick();
    EXPECT_EQ(World().aabbCounts().computed - woken.computed, 1u);
}

// Each change is made between two ticks (some in two steps, each followed by
// a tick); the tick after it must give the broadphase Bullet's box.
TEST_F(PhysicsKeptBoxesTest, EveryChangeOfABodyOrItsShapeGivesBulletsBox) {
    using Change = std::function<void(PhysicsKeptBoxesTest&)>;
    struct Case {
        const char* name;
        Change      first;
        Change      then;      // null: none
    };
    const btVector3 up(0.0f, 0.0f, 2.0f);
    const Case cases[] = {
        {"a static box moved by the game", [](auto& t) { physSetPosition(t.block, {3.0f, 3.0f, 4.0f}); }, nullptr},
        {"a static box turned by the game", [](auto& t) { physSetRotation(t.block, matRotationZ(30.0f)); }, nullptr},
        {"a static compound moved by the game", [](auto& t) { physSetPosition(t.pile, {12.0f, 1.0f, 0.0f}); },
         nullptr},
        {"a sleeping body moved by the game", [](auto& t) { physSetPosition(t.crate, {0.0f, 7.0f, 0.5f}); }, nullptr},
        {"a sleeping compound turned by the game",
         [](auto& t) { physSetRotation(t.dumbbell, matRotationX(40.0f)); }, nullptr},
        {"a world transform written in place",
         [up](auto& t) { Body(t.block)->getWorldTransform().getOrigin() += up; }, nullptr},
        // A sleeping body given a velocity stays where it is, but the step
        // predicts its next place, and its box sweeps there (the step then
        // takes the velocity off a sleeping body). Without gravity the same
        // velocity predicts the same place again.
        {"a sleeping body given a velocity", [](auto& t) { physSetLinearVelocity(t.crate, {0.0f, 0.0f, 30.0f}); },
         nullptr},
        {"a sleeping body with a velocity made kinematic",
         [](auto& t) { physSetLinearVelocity(t.crate, {0.0f, 0.0f, 30.0f}); },
         [](auto& t) { Body(t.crate)->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT); }},
        {"continuous collision switched off for a sleeping body with a velocity",
         [](auto& t) { physSetLinearVelocity(t.crate, {0.0f, 0.0f, 30.0f}); },
         [](auto& t) {
             physSetLinearVelocity(t.crate, {0.0f, 0.0f, 30.0f});
             World().getDispatchInfo().m_useContinuous = false;
         }},
        {"a kinematic body moved through its motion state",
         [up](auto& t) { Body(t.lift)->MotionState()->transform.getOrigin() += up; }, nullptr},
        {"a compound child placed anew",
         [](auto& t) {
             btTransform child = Compound(t.pile)->getChildTransform(1);
             child.getOrigin() += btVector3(0.0f, 0.0f, 3.0f);
             Compound(t.pile)->updateChildTransform(1, child);
         },
         nullptr},
        {"a compound child moved in place, the local box recomputed",
         [](auto& t) {
             Compound(t.pile)->getChildTransform(1).getOrigin() += btVector3(4.0f, 0.0f, 0.0f);
             Compound(t.pile)->recalculateLocalAabb();
         },
         nullptr},
        {"a compound child moved in place only",
         [](auto& t) { Compound(t.pile)->getChildTransform(1).getOrigin() += btVector3(4.0f, 0.0f, 0.0f); },
         nullptr},
        {"a compound part added", [](auto& t) { physAddCompoundPart(t.pile, "at 0 0 6 Box 1", 0, 0, kOne); },
         nullptr},
        {"a compound trimmed", [](auto& t) { physTrimCompound(t.pile); }, nullptr},
        {"a compound scaled", [](auto& t) { Compound(t.pile)->setLocalScaling(btVector3(2.0f, 1.0f, 3.0f)); },
         nullptr},
        {"a compound's margin", [](auto& t) { Compound(t.pile)->setMargin(0.5f); }, nullptr},
        {"a box's margin", [](auto& t) { Body(t.block)->getCollisionShape()->setMargin(0.3f); }, nullptr},
        {"a box scaled",
         [](auto& t) { Body(t.block)->getCollisionShape()->setLocalScaling(btVector3(2.0f, 1.0f, 1.0f)); }, nullptr},
        {"a sphere scaled",
         [](auto& t) { Body(t.ball)->getCollisionShape()->setLocalScaling(btVector3(2.0f, 2.0f, 2.0f)); }, nullptr},
        {"a capsule scaled",
         [](auto& t) { Body(t.post)->getCollisionShape()->setLocalScaling(btVector3(1.0f, 1.0f, 3.0f)); }, nullptr},
        {"a body given another shape",
         [](auto& t) {
             btCollisionShape* larger = new btBoxShape(btVector3(2.0f, 2.0f, 2.0f));
             physWorld(kPhysWorldPrimary).AdoptShape(larger);
             Body(t.block)->setCollisionShape(larger);
         },
         nullptr},
        {"the contact threshold", [](auto&) { gContactBreakingThreshold = 0.25f; }, nullptr},
    };
    const btScalar threshold = gContactBreakingThreshold;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene();
        TickAndCompare(std::string(c.name) + ", before");
        const CPhysDynamicsWorld::AabbCounts before = World().aabbCounts();
        c.first(*this);
        TickAndCompare(c.name);
        if (c.then) {
            c.then(*this);
            TickAndCompare(std::string(c.name) + ", then");
        }
        TickAndCompare(std::string(c.name) + ", after");
        // The boxes of the bodies left alone were kept.
        EXPECT_GT(World().aabbCounts().kept - before.kept, 0u);
        gContactBreakingThreshold = threshold;
        physShutdown();
        objects.clear();
    }
}

// What the game sees: a body moved while static or asleep, or a compound
// whose part moved, is found by a ray at its new place after the next tick
// (and a moved body no longer at its old one).
TEST_F(PhysicsKeptBoxesTest, ARayFindsAMovedBodyAtItsNewPlaceAfterTheNextTick) {
    struct Case {
        const char* name;
        void (*move)(PhysicsKeptBoxesTest& t);
        CBodyObj* PhysicsKeptBoxesTest::*object;
        Vec3 oldPlace;          // a ray straight down here hit it before
        Vec3 newPlace;          // and here after
        bool leavesOldPlace;
    };
    const Case cases[] = {
        {"a static box", [](auto& t) { physSetPosition(t.block, {-3.0f, 3.0f, 1.0f}); },
         &PhysicsKeptBoxesTest::block, {3.0f, 3.0f, 10.0f}, {-3.0f, 3.0f, 10.0f}, true},
        {"a sleeping box", [](auto& t) { physSetPosition(t.crate, {-6.0f, 6.0f, 0.5f}); },
         &PhysicsKeptBoxesTest::crate, {0.0f, 5.0f, 10.0f}, {-6.0f, 6.0f, 10.0f}, true},
        {"a compound's part",
         [](auto& t) {
             btTransform child = Compound(t.pile)->getChildTransform(1);
             child.setOrigin(btVector3(6.0f, 0.0f, 1.0f));
             Compound(t.pile)->updateChildTransform(1, child);
         },
         &PhysicsKeptBoxesTest::pile, {10.0f, 0.0f, 10.0f}, {16.0f, 0.0f, 10.0f}, false},
    };
    const Vec3 down = {0.0f, 0.0f, -20.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene();
        CPhysObj* hit = nullptr;
        Vec3 point;
        float fraction;
        ASSERT_TRUE(physRayTest(c.oldPlace, c.oldPlace + down, kAll, &point, &fraction, nullptr, &hit));
        EXPECT_EQ(hit, this->*c.object);
        ASSERT_FALSE(physRayTest(c.newPlace, c.newPlace + down, kAll, &point, &fraction, nullptr, &hit) &&
                     hit == this->*c.object);

        c.move(*this);
        Tick();
        hit = nullptr;
        ASSERT_TRUE(physRayTest(c.newPlace, c.newPlace + down, kAll, &point, &fraction, nullptr, &hit));
        EXPECT_EQ(hit, this->*c.object);
        if (c.leavesOldPlace && physRayTest(c.oldPlace, c.oldPlace + down, kAll, &point, &fraction, nullptr, &hit)) {
            EXPECT_NE(hit, this->*c.object);
        }
        physShutdown();
        objects.clear();
    }
}

}  // namespace
