// Rigid bodies of placed objects: the build, the operations on an object's
// bodies, collision filtering by groups, compound parts and force boxes.

#include "TavoEngine/recorddb/tavoRecord.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::CBodyObj;
using phys_test::PhysicsTest;

// Scale argument for parts that keep the sizes in their text: "Box 3" with this scale still reads
// back as half extent 3.
constexpr Vec3 kOne = {1.0f, 1.0f, 1.0f};

// Goes to Build as its last argument and changes the description before the bodies are made, so
// that a body with mass stays where a test puts it.
void noGravity(CPhysBodyDesc& d) { d.noGravity = 1; }

// Copies the linked list of one world into a vector in list order, so index 0 is the body of the
// last part added. An object without bodies gives an empty vector. The pointers are borrowed and
// go stale once the object's bodies are destroyed.
std::vector<CPhysBody*> chain(const CPhysObj* object, int world) {
    std::vector<CPhysBody*> out;
    for (CPhysBody* b = physFirstBody(object, world); b != nullptr; b = b->next)
        out.push_back(b);
    return out;
}

// Gives null both for a missing body and for a body with a plain shape, so callers can use the
// result to tell a compound from a single shape. The const_cast is needed because a const body
// hands out only a const shape.
btCompoundShape* compoundOf(const CPhysBody* body) {
    return body != nullptr ? dynamic_cast<btCompoundShape*>(const_cast<btCollisionShape*>(body->getCollisionShape()))
                           : nullptr;
}

// Half extent x of a box shape (the boxes of these tests differ in it).
float boxSize(const btCollisionShape* shape) {
    // Bullet keeps a box's extents reduced by the collision margin, so the margin is added back to
    // get the size written in the text. A null shape or one that is not a box gives -1, which no
    // test expects as a size.
    const btBoxShape* box = dynamic_cast<const btBoxShape*>(shape);
    return box != nullptr ? box->getHalfExtentsWithMargin().x() : -1.0f;
}

class PhysicsBodyTest : public PhysicsTest {};

// ---------------------------------------------------------------------------
// Building

TEST_F(PhysicsBodyTest, TheBodyChoiceFollowsMassAndPlacement) {
    Start();
    struct Case {
        const char*              name;
        std::vector<std::string> texts;
        float                    mass;
        int                      bodies;      // per world
        int                      children;    // of the compound, 0 for none
    };
    // Static parts at the origin get a body each, while one placed part is enough to join them all
    // in a compound. With mass there is one body whatever the number of parts: "Box 1" and "Sphere
    // 2" make two bodies at mass 0, but one compound of two children at mass 1. In the last row
    // "Box 1 2" and "Nothing" yield no shape, so "Box 1" counts as a single part and needs no
    // compound.
    const Case cases[] = {
        {"static parts at the origin", {"Box 1", "Sphere 2"}, 0.0f, 2, 0},
        {"static, one part placed", {"Box 1", "at 0 0 2 Sphere 2"}, 0.0f, 1, 2},
        {"dynamic, one part", {"Box 1"}, 1.0f, 1, 0},
        {"dynamic, one part placed", {"at 1 0 0 Box 1"}, 1.0f, 1, 1},
        {"dynamic, two parts", {"Box 1", "Sphere 2"}, 1.0f, 1, 2},
        {"texts without shapes skipped", {"Box 1 2", "Box 1", "Nothing"}, 1.0f, 1, 0},
    };
    for (const Case& c : cases) {
        CBodyObj* object = Build(c.texts, c.mass, {0.0f, 0.0f, 0.0f});
        for (int w = 0; w < kPhysWorldCount; ++w) {
            EXPECT_EQ(physBodyCount(object, w), c.bodies) << c.name << " world " << w;
            // Looking at the first body is enough, since the rows that expect a compound expect
            // just one body. A plain shape gives null here and counts as 0 children.
            btCompoundShape* compound = compoundOf(physFirstBody(object, w));
            EXPECT_EQ(compound != nullptr ? compound->getNumChildShapes() : 0, c.children) << c.name;
        }
    }

    // When none of the texts yields a shape, the build reports failure and leaves the object with
    // no bodies at all.
    CPhysBodyDesc empty;
    empty.AddShape("Nothing", kOne);
    CBodyObj* none = Make();
    EXPECT_FALSE(physCreateBodies(empty, none));
    EXPECT_EQ(physFirstBody(none, kPhysWorldPrimary), nullptr);
}

TEST_F(PhysicsBodyTest, BodiesTakeTheirPartsValuesAndTheLastPartComesFirst) {
    Start();
    CPhysBodyDesc desc;
    desc.transform = matTranslation({1.0f, 2.0f, 3.0f});
    // Group 2 and material 1 are defaults for the parts. The first part names neither and takes
    // both; the second overrides them with group B, index 1, and material 0.
    desc.group = 2;
    desc.material = 1;
    desc.AddShape("Box 1", kOne);
    desc.AddShape("Group B Material 0 dmult 3 staticOffset 0 0 5 Box 2", kOne);
    desc.AddShape("Trigger Box 3", kOne);
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(desc, object));
    const std::vector<CPhysBody*> bodies = chain(object, kPhysWorldPrimary);
    ASSERT_EQ(bodies.size(), 3u);

    EXPECT_EQ(boxSize(bodies[0]->getCollisionShape()), 3.0f);     // the last part heads the chain
    EXPECT_EQ(bodies[0]->extra.trigger, 1);
    // The test is for equality, not for one bit: a trigger's flags are replaced as a whole, so the
    // static flag is gone even though the mass is 0.
    EXPECT_EQ(bodies[0]->getCollisionFlags(), btCollisionObject::CF_NO_CONTACT_RESPONSE);
    EXPECT_EQ(boxSize(bodies[1]->getCollisionShape()), 2.0f);
    EXPECT_EQ(bodies[1]->group, 1);
    EXPECT_EQ(bodies[1]->extra.damageMultiplier, 3.0f);
    // The description's z of 3 plus the part's static offset of 5.
    EXPECT_EQ(bodies[1]->getWorldTransform().getOrigin().z(), 8.0f);   // offset in world axes
    EXPECT_EQ(bodies[1]->getCollisionShape()->getUserPointer(), physMaterialRecord(0));
    EXPECT_EQ(bodies[2]->group, 2);
    EXPECT_EQ(bodies[2]->getCollisionShape()->getUserPointer(), physMaterialRecord(1));
    EXPECT_TRUE(bodies[2]->isStaticObject());
    for (CPhysBody* b : bodies) {
        EXPECT_EQ(b->owner, object);
        EXPECT_EQ(b->getUserPointer(), object);
        EXPECT_EQ(b->worldIndex, kPhysWorldPrimary);
        // Holds for all three bodies, the trigger included, though that one no longer carries the
        // static flag.
        EXPECT_EQ(b->getActivationState(), DISABLE_SIMULATION);
        EXPECT_EQ(b->getFriction(), 0.5f);
        EXPECT_EQ(b->getRestitution(), 0.0f);
    }
    EXPECT_EQ(object->Position().x, 1.0f);                         // the desc's transform
    // The secondary world has a chain of its own with separate bodies, each marked with the world
    // it belongs to.
    EXPECT_EQ(chain(object, kPhysWorldSecondary).front()->worldIndex, kPhysWorldSecondary);
}

TEST_F(PhysicsBodyTest, ACompoundBodyTakesTheDescsGroupAndTheLastDamageMultiplier) {
    Start();
    CPhysBodyDesc desc;
    desc.mass = 2.0f;
    desc.group = 1;
    // In a compound this part's group and trigger words have no effect on the body: group stays 1
    // from the description and the trigger mark stays 0. Of the damage multipliers 4 and 6, the
    // later one wins.
    desc.AddShape("Group C dmult 4 Trigger Box 1", kOne);
    desc.AddShape("dmult 6 at 0 0 1 Box 1", kOne);
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(desc, object));
    CPhysBody* body = physFirstBody(object, kPhysWorldPrimary);
    ASSERT_NE(compoundOf(body), nullptr);
    EXPECT_EQ(body->group, 1);
    EXPECT_EQ(body->extra.damageMultiplier, 6.0f);
    EXPECT_EQ(body->extra.trigger, 0);
    EXPECT_EQ(body->getCollisionShape()->getUserPointer(), nullptr);   // compounds carry no material
    EXPECT_EQ(compoundOf(body)->getChildTransform(1).getOrigin().z(), 1.0f);
}

TEST_F(PhysicsBodyTest, DynamicBodiesGetKinematicCopiesInTheSecondaryWorld) {
    Start();
    // With a mass, the two worlds get different bodies: the primary one is simulated with inverse
    // mass 1/3, and the secondary one is kinematic with inverse mass 0, so forces in that world
    // cannot move it.
    CBodyObj* both = Build({"Box 1"}, 3.0f, {0.0f, 0.0f, 0.0f});
    CPhysBody* primary = physFirstBody(both, kPhysWorldPrimary);
    CPhysBody* copy = physFirstBody(both, kPhysWorldSecondary);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(primary->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT, 0);
    EXPECT_FLOAT_EQ(primary->getInvMass(), 1.0f / 3.0f);
    EXPECT_EQ(copy->getCollisionFlags(), btCollisionObject::CF_KINEMATIC_OBJECT);
    EXPECT_EQ(copy->getInvMass(), 0.0f);

    // A body only for the secondary world is simulated there.
    CPhysBodyDesc cosmetic;
    cosmetic.mass = 1.0f;
    // Without a primary body there is nothing for the secondary one to copy, so it must be
    // simulated itself. The kinematic flag is therefore absent, and the object falls below its
    // start at z 0 within the tick.
    cosmetic.inPrimaryWorld = 0;
    cosmetic.AddShape("Box 0.5", kOne);
    CBodyObj* chunk = Make(true);
    ASSERT_TRUE(physCreateBodies(cosmetic, chunk));
    EXPECT_EQ(physFirstBody(chunk, kPhysWorldPrimary), nullptr);
    EXPECT_EQ(physFirstBody(chunk, kPhysWorldSecondary)->getCollisionFlags() &
                  btCollisionObject::CF_KINEMATIC_OBJECT, 0);
    chunk->RegisterPhysicsSync();
    Tick();
    EXPECT_LT(chunk->Position().z, 0.0f);
}

TEST_F(PhysicsBodyTest, FlagsOfTheDescription) {
    Start();
    // The three boxes have half extent 0.5 and stand at x 0, 5 and 9, so none touches another and
    // each result comes from its own flags.
    CBodyObj* floating = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 4.0f}, noGravity);
    CBodyObj* awake = Build({"Box 0.5"}, 1.0f, {5.0f, 0.0f, 4.0f}, [](CPhysBodyDesc& d) {
        d.neverSleep = 1;
        d.initialVelocity = {0.0f, 2.0f, 0.0f};
        d.linearDamping = 0.25f;
        d.angularDamping = 0.75f;
    });
    CBodyObj* kinematic = Build({"Box 0.5"}, 1.0f, {9.0f, 0.0f, 4.0f}, [](CPhysBodyDesc& d) { d.kinematic = 1; });
    Ticks(30);
    EXPECT_EQ(floating->Position().z, 4.0f);
    EXPECT_EQ(physFirstBody(floating, kPhysWorldPrimary)->getGravity().z(), 0.0f);
    EXPECT_EQ(physFirstBody(awake, kPhysWorldPrimary)->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_GT(awake->Position().y, 0.5f);
    EXPECT_EQ(physFirstBody(awake, kPhysWorldPrimary)->getAngularDamping(), 0.75f);
    EXPECT_EQ(kinematic->Position().z, 4.0f);
    // A kinematic body counts as dynamic here although gravity has not moved it in 30 ticks.
    EXPECT_TRUE(physIsDynamic(kinematic));

    // Bullet sets linear and angular damping in one call, so changing one means passing the
    // other's present value along. The angular 0.75 must survive the change from 0.25 to 0.5.
    physSetLinearDamping(awake, 0.5f);
    EXPECT_EQ(physFirstBody(awake, kPhysWorldPrimary)->getLinearDamping(), 0.5f);
    EXPECT_EQ(physFirstBody(awake, kPhysWorldPrimary)->getAngularDamping(), 0.75f);
}

TEST_F(PhysicsBodyTest, ShapesComeFromARecordsEarlierAndCurrentValues) {
    Start();
    CRecord root;
    // Collision is set three times on purpose: the earlier values stay readable in the record, and
    // each of them becomes a shape below.
    for (const char* line : {"template Thing", "property Name flag keyfield",
                             "property Collision type string", "property PhysMaterial type string",
                             "add Thing", "set Name rock", "set Collision \"Box 1\"",
                             "set Collision \"Box 2\"", "set Collision \"Box 3\"", "set PhysMaterial Turf"})
        ASSERT_TRUE(root.ExecLine(line)) << line;
    const CRecord* rock = root.children.back();

    CPhysBodyDesc desc;
    // One call adds a shape for every value of the property, oldest first, each with the scale
    // given. It also fills in the description's group from the argument and its material from the
    // record, where Turf resolves to index 1.
    ASSERT_TRUE(physAddShapesFromRecord(desc, rock, "Collision", "PhysMaterial", 2, {2, 2, 2}));
    ASSERT_EQ(desc.shapes.size(), 3u);
    EXPECT_EQ(desc.shapes[0].text, "Box 1");
    EXPECT_EQ(desc.shapes[2].text, "Box 3");
    EXPECT_EQ(desc.shapes[1].scale.y, 2.0f);
    EXPECT_EQ(desc.group, 2);
    EXPECT_EQ(desc.material, 1);

    // A property the record lacks must leave the description as it was: the group stays 0 and does
    // not become the 2 passed in.
    CPhysBodyDesc untouched;
    EXPECT_FALSE(physAddShapesFromRecord(untouched, rock, "Missing", "PhysMaterial", 2, kOne));
    EXPECT_TRUE(untouched.shapes.empty());
    EXPECT_EQ(untouched.group, 0);
}

// ---------------------------------------------------------------------------
// Collision filtering

TEST_F(PhysicsBodyTest, GroupMasksDecideWhetherABoxLandsOnTheGround) {
    struct Case {
        const char* name;
        const char* groundText;
        const char* boxText;
        // Runs after both objects are built and before the first tick; null where the group texts
        // alone decide the outcome.
        void (*before)(CBodyObj* ground, CBodyObj* box);
        bool        lands;
    };
    // A contact needs the consent of both sides. The one-sided rows clear the bit of group C,
    // index 2, in just one of the two masks, and the box falls through either way. Ignoring works
    // the same from one side. The last two rows show that a change of group takes effect on bodies
    // already in the world, in both directions.
    const Case cases[] = {
        {"same group", "Group A Box 20 20 1", "Group A Box 0.5", nullptr, true},
        {"other group", "Group A Box 20 20 1", "Group C Box 0.5", nullptr, true},
        {"groups that do not collide", "Group A Box 20 20 1", "Group B Box 0.5", nullptr, false},
        {"box mask lacks the ground, one-sided", "Group C Box 20 20 1", "Group C Box 0.5",
         [](CBodyObj*, CBodyObj* box) { physFirstBody(box, 0)->collideMask &= ~physGroupBit(2); }, false},
        {"ground mask lacks the box, one-sided", "Group A Box 20 20 1", "Group C Box 0.5",
         [](CBodyObj* ground, CBodyObj*) { physFirstBody(ground, 0)->collideMask &= ~physGroupBit(2); }, false},
        {"the box ignores the ground", "Box 20 20 1", "Box 0.5",
         [](CBodyObj* ground, CBodyObj* box) { physIgnoreCollisionsWith(box, ground); }, false},
        {"the box moves to a group that does not collide", "Group A Box 20 20 1", "Group A Box 0.5",
         [](CBodyObj*, CBodyObj* box) { EXPECT_EQ(physSetCollisionGroup(box, 1), physGroupCollideMask(1)); },
         false},
        {"the box moves back", "Group A Box 20 20 1", "Group B Box 0.5",
         [](CBodyObj*, CBodyObj* box) { physSetCollisionGroupFirst(box, 0); }, true},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh start with the extra rule that A and B do not collide; C keeps
        // colliding with both and with itself.
        Start(std::string(phys_test::kThreeGroups) + "dontCollide A B\n");
        CBodyObj* ground = Build({c.groundText}, 0.0f, {0.0f, 0.0f, -1.0f});
        CBodyObj* box = Build({c.boxText}, 1.0f, {0.0f, 0.0f, 1.0f});
        if (c.before != nullptr)
            c.before(ground, box);
        Ticks(90);
        // The ground is centred at z -1 with half height 1, so its top is at 0. A box that lands
        // rests with its centre above 0, and one that passes through has fallen below it after 90
        // ticks.
        EXPECT_EQ(box->Position().z > 0.0f, c.lands) << c.name << ": z " << box->Position().z;
        // The next row starts the physics again, so this row's worlds and objects have to go
        // first.
        physShutdown();
        objects.clear();
    }
}

TEST_F(PhysicsBodyTest, ANoCollisionBodyCollidesOnceReinserted) {
    Start();
    Build({"Box 20 20 1"}, 0.0f, {0.0f, 0.0f, -1.0f});
    CBodyObj* ghost = Build({"Box 0.5"}, 1.0f, {0.0f, 0.0f, 1.0f}, [](CPhysBodyDesc& d) { d.noCollision = 1; });
    // Built with the same flag as the ghost and differing only in place and in the reinsertion
    // that follows. Reinserting puts it back with normal collision, so it lands while the ghost
    // falls through.
    CBodyObj* solid = Build({"Box 0.5"}, 1.0f, {5.0f, 0.0f, 1.0f}, [](CPhysBodyDesc& d) { d.noCollision = 1; });
    physReinsertBodies(solid);
    Ticks(90);
    EXPECT_LT(ghost->Position().z, 0.0f);
    EXPECT_GT(solid->Position().z, 0.0f);
}

TEST_F(PhysicsBodyTest, TheIgnoreLinkIsOneWayAndDiesWithTheIgnoredBodies) {
    Start();
    CBodyObj* a = Build({"Box 1"}, 0.0f, {0.0f, 0.0f, 0.0f});
    CBodyObj* b = Build({"Box 1"}, 0.0f, {0.0f, 0.0f, 0.0f});
    // The link is stored on the bodies of the first object, in each world separately, and points
    // at the other object's body there. Only the first object's side then refuses the pair; the
    // other still accepts it.
    physIgnoreCollisionsWith(a, b);
    for (int w = 0; w < kPhysWorldCount; ++w) {
        EXPECT_EQ(physFirstBody(a, w)->ignored, physFirstBody(b, w)) << w;
        EXPECT_EQ(physFirstBody(b, w)->ignored, nullptr) << w;
        EXPECT_FALSE(physFirstBody(a, w)->AcceptsBody(physFirstBody(b, w)));
        EXPECT_TRUE(physFirstBody(b, w)->AcceptsBody(physFirstBody(a, w)));
    }
    // The link is a raw pointer to a body of b, so destroying b has to clear it in both worlds, or
    // a would be left pointing at freed memory.
    physDestroyBodiesNow(b);
    EXPECT_EQ(physFirstBody(a, kPhysWorldPrimary)->ignored, nullptr);
    EXPECT_EQ(physFirstBody(a, kPhysWorldSecondary)->ignored, nullptr);
}

// ---------------------------------------------------------------------------
// Velocities, forces and state

TEST_F(PhysicsBodyTest, ForcesAreScaledAndGoToTheFirstBodiesOnly) {
    Start();
    CBodyObj* object = Build({"Box 1", "Box 2"}, 0.0f, {0.0f, 0.0f, 0.0f});
    // Forces are multiplied by 1200 and add up: 1 gives 1200 along x and -0.5 gives -600 along y.
    // Torque is passed on unscaled, so 3 stays 3. No step is open, so they take effect at once and
    // can be read below.
    physApplyForce(object, {1.0f, 0.0f, 0.0f});
    physApplyForce(object, {0.0f, -0.5f, 0.0f});
    physApplyTorque(object, {0.0f, 0.0f, 3.0f});
    for (int w = 0; w < kPhysWorldCount; ++w) {
        const std::vector<CPhysBody*> bodies = chain(object, w);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_EQ(bodies[0]->getTotalForce().x(), 1200.0f) << w;
        EXPECT_EQ(bodies[0]->getTotalForce().y(), -600.0f) << w;
        EXPECT_EQ(bodies[0]->getTotalTorque().z(), 3.0f) << w;
        EXPECT_EQ(bodies[1]->getTotalForce().x(), 0.0f) << w;
        EXPECT_EQ(bodies[1]->getTotalTorque().z(), 0.0f) << w;
    }
    // Clears the gathered force as well as the velocities, so a push made before this call is
    // lost.
    physClearVelocities(object);
    EXPECT_EQ(chain(object, 0)[0]->getTotalForce().x(), 0.0f);
}

TEST_F(PhysicsBodyTest, VelocitiesAndStateOfAnObjectsBodies) {
    Start();
    CBodyObj* object = Build({"Box 1", "Box 2"}, 0.0f, {0.0f, 0.0f, 0.0f});
    // Unlike a force, a velocity goes to every body of the object in both worlds, as the loop over
    // both chains checks.
    physSetLinearVelocity(object, {1.0f, 2.0f, 3.0f});
    physSetAngularVelocity(object, {0.0f, 0.0f, 4.0f});
    for (int w = 0; w < kPhysWorldCount; ++w)
        for (CPhysBody* b : chain(object, w)) {
            EXPECT_EQ(b->getLinearVelocity().y(), 2.0f);
            EXPECT_EQ(b->getAngularVelocity().z(), 4.0f);
        }
    EXPECT_EQ(physGetLinearVelocity(object).z, 3.0f);
    EXPECT_EQ(object->GetVelocity().x, 1.0f);
    physClearVelocities(object);
    EXPECT_EQ(physGetLinearVelocity(object).z, 0.0f);
    EXPECT_EQ(chain(object, 1)[1]->getAngularVelocity().z(), 0.0f);

    // An object without bodies is valid input for these calls: reads give zero or false, and
    // writes return without effect.
    CBodyObj* bare = Make();
    EXPECT_EQ(physGetLinearVelocity(bare).x, 0.0f);
    EXPECT_FALSE(physIsDynamic(bare));
    EXPECT_FALSE(physIsDynamic(nullptr));
    Matrix4 m = matIdentity();
    EXPECT_FALSE(physGetBodyTransform(bare, m));
    physApplyForce(bare, {1.0f, 0.0f, 0.0f});        // nothing to do, nothing breaks
    physTrimCompound(bare);

    EXPECT_FALSE(physIsDynamic(object));
    CBodyObj* trigger = Build({"Trigger Box 1"}, 0.0f, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(physIsDynamic(trigger));             // its flags lost the static mark
}

TEST_F(PhysicsBodyTest, ASleepingBodyIsWokenButAStaticOneStaysAsleep) {
    Start();
    CBodyObj* moving = Build({"Box 1"}, 1.0f, {0.0f, 0.0f, 10.0f});
    CBodyObj* still  = Build({"Box 1"}, 0.0f, {5.0f, 0.0f, 0.0f});
    EXPECT_TRUE(physBodyAwake(moving));
    // Bullet's setActivationState does not override a state that disables simulation, so this puts
    // the moving object's bodies to sleep but leaves the static ones in DISABLE_SIMULATION.
    for (CBodyObj* object : {moving, still})
        for (int w = 0; w < kPhysWorldCount; ++w)
            for (CPhysBody* b : chain(object, w))
                b->setActivationState(ISLAND_SLEEPING);
    EXPECT_FALSE(physBodyAwake(moving));
    physActivate(moving);
    physActivate(still);
    EXPECT_TRUE(physBodyAwake(moving));
    // Only the simulated body is woken. Bullet's own activate also passes over static and
    // kinematic objects unless it is forced.
    EXPECT_EQ(chain(moving, 1)[0]->getActivationState(), ISLAND_SLEEPING);   // its kinematic copy
    EXPECT_FALSE(physBodyAwake(still));                  // static bodies are left alone
    EXPECT_FALSE(physBodyAwake(Make()));
    EXPECT_FALSE(physBodyAwake(nullptr));
}

TEST_F(PhysicsBodyTest, PlacingBodiesKeepsTheirRotation) {
    Start();
    CPhysBodyDesc desc;
    desc.transform = matRotationZ(90.0f);
    desc.mass = 1.0f;
    desc.noGravity = 1;
    desc.AddShape("Box 1", kOne);
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(desc, object));
    // Changes only the origin; the quarter turn from the description has to stay in both worlds.
    object->SetPosition({4.0f, 5.0f, 6.0f});
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysBody* b = physFirstBody(object, w);
        // All three transforms must move together. Bullet reads a kinematic body's pose from its
        // motion state during a step, so a stale one would carry the secondary copy back to the
        // old place.
        for (const btTransform& t : {b->getWorldTransform(), b->getInterpolationWorldTransform(),
                                      b->MotionState()->transform}) {
            EXPECT_EQ(t.getOrigin().y(), 5.0f) << w;
            EXPECT_NEAR((t.getBasis() * btVector3(1, 0, 0)).y(), 1.0f, 1e-6f) << w;
        }
    }
    Matrix4 m = matIdentity();
    // A marker to show which elements are written: the call fills the rotation and the
    // translation, which starts at element 12, and leaves element 3 as the caller had it.
    m.m[3] = 9.0f;
    ASSERT_TRUE(physGetBodyTransform(object, m));
    EXPECT_EQ(m.m[12], 4.0f);
    EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);
    EXPECT_EQ(m.m[3], 9.0f);
}

TEST_F(PhysicsBodyTest, TurningAnObjectCarriesItsPlacedChildren) {
    Start();
    CPhysBodyDesc desc;
    desc.transform = matTranslation({1.0f, 0.0f, 0.0f});
    desc.AddShape("Box 0.5", kOne);
    CBodyObj* parent = Make();
    ASSERT_TRUE(physCreateBodies(desc, parent));
    CBodyObj* child = Make();                         // no bodies
    // The child sits 1 beyond the parent along x. After the parent's quarter turn that offset
    // points along y, so the child goes from (2, 0) to (1, 1). It has no bodies and can move only
    // through its parent.
    child->SetWorldMatrix(matTranslation({2.0f, 0.0f, 0.0f}));
    parent->AddChild(child);

    Matrix4 turned = matRotationZ(90.0f);
    // Keeps the parent at x 1, so that the child's movement comes from the turn alone.
    turned.m[12] = 1.0f;
    parent->SetTransform(turned);
    EXPECT_NEAR(child->Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(child->Position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(child->worldMatrix.m[1], 1.0f, 1e-5f);   // X now points along +Y
    const btTransform t = physFirstBody(parent, kPhysWorldPrimary)->getWorldTransform();
    EXPECT_EQ(t.getOrigin().x(), 1.0f);
    EXPECT_NEAR((t.getBasis() * btVector3(1, 0, 0)).y(), 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Compound parts

CPhysBodyDesc fourParts() {
    // The mass makes this one compound body. Each box has its own size, so a test can tell from
    // the size which child is left, whatever its index has become.
    CPhysBodyDesc desc;
    desc.mass = 1.0f;
    desc.noGravity = 1;
    desc.AddShape("at 0 0 0 Box 1", kOne);           // A
    desc.AddShape("at 0 0 1 Box 2", kOne);           // B
    desc.AddShape("at 0 0 2 Box 3", kOne);           // C
    desc.AddShape("at 0 0 3 Box 4", kOne);           // D
    return desc;
}

TEST_F(PhysicsBodyTest, TrimmingAFourPartCompoundLeavesTheSecondPart) {
    Start();
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(fourParts(), object));
    // Taken before the trim to show that the three parts removed also leave each world's list of
    // owned shapes and do not linger there.
    const size_t owned[2] = {physWorld(0).ownedShapes.size(), physWorld(1).ownedShapes.size()};
    physTrimCompound(object);
    for (int w = 0; w < kPhysWorldCount; ++w) {
        btCompoundShape* compound = compoundOf(physFirstBody(object, w));
        ASSERT_EQ(compound->getNumChildShapes(), 1) << w;
        EXPECT_EQ(boxSize(compound->getChildShape(0)), 2.0f) << w;
        EXPECT_EQ(physWorld(w).ownedShapes.size(), owned[w] - 3) << w;
    }
    physTrimCompound(object);                         // one child: nothing
    EXPECT_EQ(compoundOf(physFirstBody(object, 0))->getNumChildShapes(), 1);
}

TEST_F(PhysicsBodyTest, TrimmingDuringAStepWaitsForTheSync) {
    Start();
    CBodyObj* object = Make();
    ASSERT_TRUE(physCreateBodies(fourParts(), object));
    // Steps without the sync that a full tick includes. Until physSyncTransforms runs, changes to
    // bodies are queued, so the compound still has four children and one command is pending.
    physStep(physFixedStep());
    physTrimCompound(object);
    EXPECT_EQ(compoundOf(physFirstBody(object, 0))->getNumChildShapes(), 4);
    EXPECT_EQ(physPendingCommandCount(), 1);
    physSyncTransforms();
    EXPECT_EQ(compoundOf(physFirstBody(object, 0))->getNumChildShapes(), 1);
    // Puts the body back after its shape has changed, then runs a whole tick on the trimmed
    // compound.
    physReinsertBodies(object);
    Tick();
}

TEST_F(PhysicsBodyTest, PartsAreAddedOnlyToASingleCompoundBody) {
    Start();
    CBodyObj* compound = Make();
    ASSERT_TRUE(physCreateBodies(fourParts(), compound));
    // The part becomes the fifth child, index 4, with the offset from its text. A text that yields
    // no shape, such as "Boks 1" below, is refused.
    EXPECT_TRUE(physAddCompoundPart(compound, "Group B at 0 0 9 Box 5", 0, 0, kOne));
    btCompoundShape* shape = compoundOf(physFirstBody(compound, 0));
    ASSERT_EQ(shape->getNumChildShapes(), 5);
    EXPECT_EQ(boxSize(shape->getChildShape(4)), 5.0f);
    EXPECT_EQ(shape->getChildTransform(4).getOrigin().z(), 9.0f);
    EXPECT_EQ(physFirstBody(compound, 0)->group, 0);   // the text's group is not used
    EXPECT_FALSE(physAddCompoundPart(compound, "Boks 1", 0, 0, kOne));
    physReinsertBodies(compound);

    // The text is valid in both refusals that follow, so the bodies decide: the first object has
    // one body with a plain shape, the second has two bodies and no compound.
    CBodyObj* plain = Build({"Box 1"}, 1.0f, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(physAddCompoundPart(plain, "Box 1", 0, 0, kOne));
    CBodyObj* twoBodies = Build({"Box 1", "Box 1"}, 0.0f, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(physAddCompoundPart(twoBodies, "Box 1", 0, 0, kOne));
}

TEST_F(PhysicsBodyTest, DestroyingBodiesRemovesThemAndTheirQueuedCommands) {
    Start();
    CBodyObj* object = Build({"Box 1", "Box 2"}, 0.0f, {0.0f, 0.0f, 0.0f});
    CBodyObj* other = Build({"Box 1"}, 1.0f, {5.0f, 0.0f, 0.0f}, noGravity);
    const int before = physWorld(0).dynamics->getNumCollisionObjects();
    // Opens the phase in which commands wait, so the three calls below are queued: two for the
    // object about to be destroyed and one for the other.
    physStep(physFixedStep());
    physApplyForce(object, {1.0f, 0.0f, 0.0f});
    physTrimCompound(object);
    physApplyForce(other, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(physPendingCommandCount(), 3);
    // Takes effect at once even though commands are waiting, and has to drop the object's own two.
    // Left in the queue, they would reach destroyed bodies at the sync. The other object's force
    // stays and is applied there as 1200.
    physDestroyBodiesNow(object);
    EXPECT_EQ(physPendingCommandCount(), 1);
    physSyncTransforms();
    EXPECT_EQ(physFirstBody(other, 0)->getTotalForce().x(), 1200.0f);
    // Two fewer, since the static object had one body for each of its two parts in this world.
    EXPECT_EQ(physWorld(0).dynamics->getNumCollisionObjects(), before - 2);
    EXPECT_EQ(physFirstBody(object, 0), nullptr);
    EXPECT_EQ(physFirstBody(object, 1), nullptr);
}

// An object freed outside the delete pass takes its bodies with it, in both
// worlds, and a later step or shutdown meets none of them.
TEST_F(PhysicsBodyTest, AnObjectFreedDirectlyTakesItsBodiesOutOfTheWorlds) {
    Start();
    Build({"Box 1"}, 0.0f, {0.0f, 0.0f, -5.0f});
    int before[kPhysWorldCount];
    for (int w = 0; w < kPhysWorldCount; ++w) before[w] = physWorld(w).dynamics->getNumCollisionObjects();
    Build({"Box 1", "Box 2"}, 1.0f, {0.0f, 0.0f, 0.0f});
    // Build put the new object at the end of the list, so this frees that one and keeps the
    // ground. Its bodies must leave both worlds here, which brings the counts back to those taken
    // before it was built.
    objects.back().reset();
    for (int w = 0; w < kPhysWorldCount; ++w)
        EXPECT_EQ(physWorld(w).dynamics->getNumCollisionObjects(), before[w]) << "world " << w;
    Ticks(3);
    physShutdown();
}

// ---------------------------------------------------------------------------
// Force boxes

TEST_F(PhysicsBodyTest, ForceBoxesPushBackAlongTheAxesOutside) {
    Start();
    struct Case {
        const char* name;
        Vec3        at;
        bool        pushed;
        Vec3        force;     // before the scaling by 1200
    };
    // The push is 4 for each unit outside, directed back in, with each axis handled alone. At x 12
    // against a limit of 10 that is 2 times 4, so -8. At the corner, 1 below min x gives 4 and 1.5
    // above max y gives -6. Height plays no part: z 5 adds no force.
    const Case cases[] = {
        {"inside", {0.0f, 0.0f, 0.0f}, false, {0, 0, 0}},
        {"2 beyond max x", {12.0f, 3.0f, 0.0f}, true, {-8, 0, 0}},
        {"1 below min y", {0.0f, -11.0f, 5.0f}, true, {0, 4, 0}},
        {"outside a corner", {-11.0f, 11.5f, 0.0f}, true, {4, -6, 0}},
    };
    ForceBox& box = forceBoxRecord(0);
    box.enabled = 1;
    box.minX = -10.0f;
    box.maxX = 10.0f;
    box.minY = -10.0f;
    box.maxY = 10.0f;
    // Several indices can share a record: 2 leads to the same box as 0, while 3 leads to a
    // different one.
    EXPECT_EQ(&forceBoxRecord(2), &box);
    EXPECT_NE(&forceBoxRecord(3), &box);
    for (const Case& c : cases) {
        // A new craft for every row, because forces add up on a body until they are cleared.
        CBodyObj* craft = Build({"Sphere 1"}, 1.0f, c.at, noGravity);
        craft->SetWorldMatrix(matTranslation(c.at));
        EXPECT_EQ(physApplyForceBoxes(craft), c.pushed) << c.name;
        const btVector3 f = physFirstBody(craft, 0)->getTotalForce();
        EXPECT_EQ(f.x(), c.force.x * 1200.0f) << c.name;
        EXPECT_EQ(f.y(), c.force.y * 1200.0f) << c.name;
        EXPECT_EQ(f.z(), 0.0f) << c.name;
    }
    // After this the same kind of craft gets no push even at x 50, far beyond the old limit.
    physClearForceBoxes();
    CBodyObj* outside = Build({"Sphere 1"}, 1.0f, {50.0f, 0.0f, 0.0f}, noGravity);
    EXPECT_FALSE(physApplyForceBoxes(outside));
}

TEST_F(PhysicsBodyTest, AForceBoxThatFollowsTheCameraWorksInItsFrame) {
    Start();
    ForceBox& box = forceBoxRecord(1);
    box.enabled = 1;
    box.followsCamera = 1;
    box.minX = -10.0f;
    box.maxX = 10.0f;
    box.minY = -1.0f;
    box.maxY = 1.0f;
    // Rotation and inverse must undo each other: the inverse takes the craft's position into the
    // camera's frame, and the rotation takes the resulting push back to world axes.
    physSetCameraFrameSource([] {
        PhysCameraFrame frame;
        frame.yaw = 90.0f;
        frame.rotation = matRotationZ(90.0f);
        frame.inverse = matRotationZ(-90.0f);
        return frame;
    });
    // At (5, 0): in the camera frame that is (0, 5), 4 beyond max y.
    CBodyObj* craft = Build({"Sphere 1"}, 1.0f, {5.0f, 0.0f, 0.0f}, noGravity);
    // The inverse turns (5, 0) into (0, -5), which is 4 below min y. At 4 per unit that gives 16
    // along the frame's +Y, and the quarter turn brings it back as -16 along world x.
    ASSERT_TRUE(physApplyForceBoxes(craft));
    const btVector3 f = physFirstBody(craft, 0)->getTotalForce();
    // Compared with a tolerance because the rotation goes through sines and cosines, unlike the
    // exact values of the unrotated box.
    EXPECT_NEAR(f.x(), -16.0f * 1200.0f, 0.05f);
    EXPECT_NEAR(f.y(), 0.0f, 0.05f);

    // During a step the push waits like any force.
    CBodyObj* late = Build({"Sphere 1"}, 1.0f, {5.0f, 0.0f, 0.0f}, noGravity);
    physStep(physFixedStep());
    // True means that the craft was outside and a push was issued, not that it has arrived: the
    // force still reads 0 until the sync applies it.
    EXPECT_TRUE(physApplyForceBoxes(late));
    EXPECT_EQ(physFirstBody(late, 0)->getTotalForce().x(), 0.0f);
    physSyncTransforms();
    EXPECT_NEAR(physFirstBody(late, 0)->getTotalForce().x(), -16.0f * 1200.0f, 0.05f);
}

}  // namespace
