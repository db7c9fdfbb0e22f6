// Ray queries and ground probes: the closest hit by group mask, the filter
// of the filtered cast, the materials' archetypes, the support range and
// its scope object.

#include <string>
#include <vector>

#include "TavoEngine/world/tavoCollisionMesh.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::CBodyObj;
using phys_test::PhysicsTest;

// Groups A (0), B (1), C (2); the probes' masks see only the ground group A.
constexpr const char* kGroups =
    "group A 0\ngroup B 1\ngroup C 2\ngroupMask supportSeg A\ngroupMask archtypeSeg A\n";
// Stone is concrete (0), Turf grass (1), Ban off-limits (3).
constexpr const char* kMaterials =
    "Material Stone {\nArchtype concrete\n}\nMaterial Turf {\nArchtype grass\n}\n"
    "Material Ban {\nArchtype offlimits\n}\n";

// Each bit position is the number the group has in kGroups, so C, number 2, is the value 4.
constexpr uint32_t kA = 1u << 0;
constexpr uint32_t kB = 1u << 1;
constexpr uint32_t kC = 1u << 2;

// Passed to Build to change the body's description before the body is made.
void noCollision(CPhysBodyDesc& d) { d.noCollision = 1; }

// The walkable test is a plain function that receives only the object, so the chosen unit has to
// be kept in a global. Null means that no body of the scene is walkable.
CPhysObj* g_walkable = nullptr;
bool isTheWalkableUnit(CPhysObj* object) { return object == g_walkable; }

// Provides three bodies of known height in front of a ray. SetUp does not build them: a test calls
// Scene() itself, which lets it add files first or run with no world at all.
class PhysQueriesTest : public PhysicsTest {
protected:
    CBodyObj* ground = nullptr;     // group A, Turf, top at z = 0
    CBodyObj* crate  = nullptr;     // group B, Stone, dmult 3, z 4 .. 6 over the origin
    CBodyObj* pile   = nullptr;     // group A compound over (10, 0), top at z = 3

    void SetUp() override {
        PhysicsTest::SetUp();
        g_walkable = nullptr;
        physSetWalkableUnitTest(nullptr);
    }
    void TearDown() override {
        // The walkable test is global state, so it is removed here as well as in SetUp; otherwise
        // it would reach into the next test.
        physSetWalkableUnitTest(nullptr);
        PhysicsTest::TearDown();
        // Emptied last, so that a mesh file mounted by one test is not carried over into another.
        clearCollisionMeshCache();
    }

    void Scene(const std::vector<std::pair<std::string, std::string>>& extraFiles = {}) {
        std::vector<std::pair<std::string, std::string>> files = {{kCollisionGroupsFile, kGroups},
                                                                  {kMaterialsFile, kMaterials}};
        files.insert(files.end(), extraFiles.begin(), extraFiles.end());
        // The files must be mounted before physInit, and the bodies built after it, because their
        // texts refer to the groups and materials by name.
        phys_test::mountFiles(files);
        physInit(nullptr, nullptr);
        // The box numbers are half sizes: centred at z = -1 with a half height of 1, the top is at
        // 0. The crate at 5 likewise spans 4 to 6.
        ground = Build({"Group A Material Turf Box 30 30 1"}, 0.0f, {0.0f, 0.0f, -1.0f});
        crate  = Build({"Group B Material Stone dmult 3 Box 1"}, 0.0f, {0.0f, 0.0f, 5.0f});
        // These part texts name no group, so the callback sets number 0, which is A. The upper box
        // is centred at 2 and ends at 3, the height the tests expect.
        pile   = Build({"Material Stone at 0 0 1 Box 1", "Material Stone at 0 0 2 Box 1"}, 0.0f,
                       {10.0f, 0.0f, 0.0f}, [](CPhysBodyDesc& d) { d.group = 0; });
    }
};

// ---------------------------------------------------------------------------
// physRayTest

TEST_F(PhysQueriesTest, TheRayTestFindsTheClosestBodyOfTheMasksGroups) {
    struct Case {
        const char* name;
        Vec3        from;
        Vec3        to;
        uint32_t    mask;
        bool        hit;
        float       z;              // of the hit point
        float       fraction;
        int         object;         // 0 ground, 1 crate, 2 pile
        int32_t     archetype;      // 99: left as it was
    };
    // The fraction is the distance to the hit over the ray's length. From 10 to -10 is 20 units:
    // the crate's top at 6 gives 4/20 = 0.2, the ground 10/20 = 0.5 and the pile 7/20 = 0.35. The
    // upward ray is 10 long and meets the crate's underside after 2, again 0.2.
    const Case cases[] = {
        {"all groups: the crate's top", {0, 0, 10}, {0, 0, -10}, kA | kB | kC, true, 6.0f, 0.2f, 1, 0},
        {"only A: through the crate to the ground", {0, 0, 10}, {0, 0, -10}, kA, true, 0.0f, 0.5f, 0, 1},
        {"only C: nothing", {0, 0, 10}, {0, 0, -10}, kC, false, 0, 0, 0, 99},
        {"an empty mask hits nothing", {0, 0, 10}, {0, 0, -10}, 0, false, 0, 0, 0, 99},
        {"too short to reach", {0, 0, 10}, {0, 0, 7}, kA | kB, false, 0, 0, 0, 99},
        {"upwards from below the crate", {0, 0, 2}, {0, 0, 12}, kB, true, 4.0f, 0.2f, 1, 0},
        {"a compound body carries no material", {10, 0, 10}, {10, 0, -10}, kA, true, 3.0f, 0.35f, 2, 99},
    };
    Scene();
    CPhysObj* const objects[] = {ground, crate, pile};
    for (const Case& c : cases) {
        // The presets are values a hit would not give, so they show whether an output was written.
        // A miss must leave the object and fraction alone, and 99 remains when the body hit has no
        // material to report.
        Vec3 point = {-1, -1, -1};
        float fraction = -1.0f;
        Vec3 normal = {0, 0, 0};
        CPhysObj* object = nullptr;
        int32_t archetype = 99;
        ASSERT_EQ(physRayTest(c.from, c.to, c.mask, &point, &fraction, &normal, &object, &archetype), c.hit)
            << c.name;
        if (!c.hit) {
            EXPECT_EQ(object, nullptr) << c.name;
            EXPECT_EQ(fraction, -1.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(point.z, c.z, 1e-3f) << c.name;
        EXPECT_NEAR(point.x, c.from.x, 1e-4f) << c.name;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f) << c.name;
        // The normal faces against the ray: up for a downward ray, down for the one from below.
        EXPECT_NEAR(normal.z, c.to.z < c.from.z ? 1.0f : -1.0f, 1e-4f) << c.name;
        EXPECT_EQ(object, objects[c.object]) << c.name;
        EXPECT_EQ(archetype, c.archetype) << c.name;
    }

    // The optional outputs may be left out.
    Vec3 point;
    float fraction;
    EXPECT_TRUE(physRayTest({0, 0, 10}, {0, 0, -10}, kA, &point, &fraction));
    EXPECT_NEAR(point.z, 0.0f, 1e-3f);
}

TEST_F(PhysQueriesTest, BodiesOutsideTheBroadphaseFiltersAreStillHit) {
    Scene();
    // Centred at z = 1 with a half size of 1, so the top is at 2. The ray query goes by the group
    // mask and finds the body despite its noCollision flag.
    CBodyObj* ghost = Build({"Group C Box 1"}, 0.0f, {-10.0f, 0.0f, 1.0f}, noCollision);
    CPhysObj* object = nullptr;
    Vec3 point;
    float fraction;
    ASSERT_TRUE(physRayTest({-10, 0, 10}, {-10, 0, -10}, kC, &point, &fraction, nullptr, &object));
    EXPECT_EQ(object, ghost);
    EXPECT_NEAR(point.z, 2.0f, 1e-3f);
}

// Scene() is left out on purpose, so physInit has not been called by this test. The queries must
// report a miss and leave the point and height at 7, but the surface probe still overwrites its
// output with kArchetypeNone.
TEST_F(PhysQueriesTest, QueriesAnswerNothingWithoutAPrimaryWorld) {
    Vec3 point = {7, 7, 7};
    float fraction = 7.0f;
    float height = 7.0f;
    int32_t archetype = 7;
    EXPECT_FALSE(physRayTest({0, 0, 10}, {0, 0, -10}, ~0u, &point, &fraction));
    EXPECT_EQ(physRayCastFiltered({0, 0, 10}, {0, 0, -1}, 20.0f, ~0u, nullptr, nullptr), nullptr);
    EXPECT_FALSE(probeSupportSeg({0, 0, 0}, &height));
    EXPECT_FALSE(probeArchtypeSeg({0, 0, 0}, &archetype));
    EXPECT_EQ(point.z, 7.0f);
    EXPECT_EQ(height, 7.0f);
    EXPECT_EQ(archetype, kArchetypeNone);
}

TEST_F(PhysQueriesTest, BodiesSharingAMeshShapeReportTheMaterialBuiltLast) {
    CColFile file;
    CColSection verts;
    verts.tag = "VERTS";
    // A flat square, 4 by 4, split into two triangles that share the diagonal from vertex 0 to
    // vertex 2.
    verts.vertices = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    CColSection faces;
    faces.tag = "FACES";
    faces.indices = {0, 1, 2, 0, 2, 3};
    file.objects.push_back({"pad", "", {CColSubMesh{{verts, faces}}}});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeCollisionMesh(file, bytes, error)) << error;
    // The string is built from a range, so zero bytes inside the encoded mesh do not cut it short.
    Scene({{"data/meshes/Pad.col", std::string(bytes.begin(), bytes.end())}});

    Build({"Group C Material Stone Mesh Pad.col"}, 0.0f, {-20.0f, 0.0f, 2.0f});
    // The order of the two Build calls decides the result. Both bodies use the same mesh file and
    // so share one shape, and the material set last, Ban, is reported at x = -20 as well, where
    // the text says Stone.
    Build({"Group C Material Ban Mesh Pad.col"}, 0.0f, {20.0f, 0.0f, 2.0f});
    for (float x : {-20.0f, 20.0f}) {
        Vec3 point;
        float fraction;
        int32_t archetype = 99;
        ASSERT_TRUE(physRayTest({x, 0, 10}, {x, 0, -10}, kC, &point, &fraction, nullptr, nullptr, &archetype)) << x;
        EXPECT_NEAR(point.z, 2.0f, 1e-3f);
        EXPECT_EQ(archetype, kArchetypeOffLimits) << x;
    }
}

// ---------------------------------------------------------------------------
// physRayCastFiltered

struct FilterLog {
    // Owners in the order the filter was asked about them, including those it refused.
    std::vector<CPhysObj*> asked;
    CPhysObj*              refused = nullptr;
    bool                   refuseAll = false;
};

// Logs the owner before deciding. Returning false makes the cast ignore that object and go on to
// what lies behind it.
bool loggingFilter(CPhysObj* owner, void* userData) {
    FilterLog* log = static_cast<FilterLog*>(userData);
    log->asked.push_back(owner);
    return !log->refuseAll && owner != log->refused;
}

TEST_F(PhysQueriesTest, TheFilteredCastAsksTheFilterFirstAndTheGroupsSecond) {
    Scene();
    const Vec3 from = {0, 0, 10};
    const Vec3 down = {0, 0, -1};

    FilterLog log;
    Vec3 point = {0, 0, 0};
    Vec3 normal = {0, 0, 0};
    float dmult = 0.0f;
    EXPECT_EQ(physRayCastFiltered(from, down, 20.0f, kA | kB, &loggingFilter, &log, &point, &normal, &dmult), crate);
    EXPECT_NEAR(point.z, 6.0f, 1e-3f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-4f);
    EXPECT_EQ(dmult, 3.0f);

    log.refused = crate;
    // With the crate refused, the same ray reaches the ground. Its text sets no dmult, so the 3
    // left from the cast before must be replaced by 1.
    EXPECT_EQ(physRayCastFiltered(from, down, 20.0f, kA | kB, &loggingFilter, &log, &point, nullptr, &dmult), ground);
    EXPECT_NEAR(point.z, 0.0f, 1e-3f);
    EXPECT_EQ(dmult, 1.0f);

    // A filter that refuses everything is asked even about bodies whose
    // group is not in the mask.
    log = FilterLog();
    log.refuseAll = true;
    EXPECT_EQ(physRayCastFiltered(from, down, 20.0f, kC, &loggingFilter, &log), nullptr);
    EXPECT_FALSE(log.asked.empty());

    // No filter: the groups alone; the length scales the direction.
    EXPECT_EQ(physRayCastFiltered(from, {0, 0, -2}, 10.0f, kA, nullptr, nullptr), ground);
    EXPECT_EQ(physRayCastFiltered(from, {0, 0, -2}, 1.4f, kA | kB, nullptr, nullptr), nullptr);   // ends at 7.2
    EXPECT_EQ(physRayCastFiltered(from, {0, 0, -2}, 2.1f, kA | kB, nullptr, nullptr), crate);     // ends at 5.8
}

// ---------------------------------------------------------------------------
// The ground probes

TEST_F(PhysQueriesTest, TheSupportProbeReachesAsFarAsTheSupportRange) {
    Scene();
    float height = -1.0f;
    const Vec3 high = {5.0f, 5.0f, 25.0f};     // 25 above the ground
    EXPECT_EQ(supportSegAbove(), 2.0f);
    EXPECT_EQ(supportSegBelow(), -20.0f);
    // With the default range the segment runs from 25 + 2 = 27 down to 25 - 20 = 5 and stops short
    // of the ground. The height must keep its preset.
    EXPECT_FALSE(probeSupportSeg(high, &height));
    EXPECT_EQ(height, -1.0f);
    {
        // Now the segment runs from 55 to -5 and crosses the ground at 0.
        CSupportSegRange range(30.0f, -30.0f);
        ASSERT_TRUE(probeSupportSeg(high, &height));
        EXPECT_NEAR(height, 0.0f, 1e-3f);
        // Restoring early puts the former range back while the object is still in scope, so the
        // same probe misses again.
        range.Restore();
        EXPECT_FALSE(probeSupportSeg(high, &height));
        {
            CSupportSegRange inner(1.0f, -1.0f);
            inner.Restore();
            inner.Restore();                    // once only
        }
        EXPECT_EQ(supportSegAbove(), 2.0f);
    }
    EXPECT_EQ(supportSegBelow(), -20.0f);
    {
        CSupportSegRange range(30.0f, -30.0f);  // put back when it goes out of scope
        EXPECT_EQ(supportSegAbove(), 30.0f);
    }
    EXPECT_EQ(supportSegAbove(), 2.0f);
    EXPECT_EQ(supportSegBelow(), -20.0f);

    // A point just below the surface is still supported: the segment starts 2 above.
    ASSERT_TRUE(probeSupportSeg({5.0f, 5.0f, -1.5f}, &height));
    EXPECT_NEAR(height, 0.0f, 1e-3f);

    CSupportSegRange scope(30.0f, -30.0f);
    // The reset returns to the default range even while a scope object is still holding a wider
    // one.
    resetSupportSegRange();
    EXPECT_EQ(supportSegAbove(), 2.0f);
    EXPECT_EQ(supportSegBelow(), -20.0f);
}

TEST_F(PhysQueriesTest, TheSupportProbeReportsTheGroundUnderAPoint) {
    struct Case {
        const char* name;
        Vec3        point;
        uint32_t    mask;
        bool        walkableCrate;
        bool        askObject;
        float       height;
        int         object;          // 0 ground, 1 crate, 2 pile
        int32_t     archetype;
    };
    // A mask of 0 stands for the named mask "supportSeg", which holds only A. From (0, 0, 7) the
    // segment therefore passes through the crate to the ground at 0, while kB stops it at the
    // crate's top, 6.
    const Case cases[] = {
        {"the named mask skips the crate's group", {0, 0, 7}, 0, false, true, 0.0f, 0, 1},
        {"an explicit mask finds the crate", {0, 0, 7}, kB, false, true, 6.0f, 1, 0},
        {"a walkable unit is off-limits", {0, 0, 7}, kB, true, true, 6.0f, 1, kArchetypeOffLimits},
        {"... but only when the object is asked for too", {0, 0, 7}, kB, true, false, 6.0f, 1, 0},
        {"a compound body gives no archetype", {10, 0, 4}, 0, false, true, 3.0f, 2, kArchetypeNone},
    };
    Scene();
    CPhysObj* const objects[] = {ground, crate, pile};
    physSetWalkableUnitTest(&isTheWalkableUnit);
    for (const Case& c : cases) {
        g_walkable = c.walkableCrate ? crate : nullptr;
        float height = -1.0f;
        Vec3 normal = {0, 0, 0};
        int32_t archetype = 99;
        CPhysObj* object = nullptr;
        // Leaving out the object output changes the archetype: the walkable test is applied only
        // when the object is requested, so the same crate gives off-limits with it and concrete
        // without.
        ASSERT_TRUE(probeSupportSeg(c.point, &height, &normal, c.mask, &archetype, c.askObject ? &object : nullptr))
            << c.name;
        EXPECT_NEAR(height, c.height, 1e-3f) << c.name;
        EXPECT_NEAR(normal.z, 1.0f, 1e-4f) << c.name;
        EXPECT_EQ(archetype, c.archetype) << c.name;
        if (c.askObject) {
            EXPECT_EQ(object, objects[c.object]) << c.name;
        }
    }
    // Without the archetype output nothing else is needed.
    float height = -1.0f;
    // At z = 1 the segment begins at 3, below the crate's underside at 4, and the mask is left at
    // its default.
    EXPECT_TRUE(probeSupportSeg({1, 1, 1}, &height));
    EXPECT_NEAR(height, 0.0f, 1e-3f);
}

TEST_F(PhysQueriesTest, TheSurfaceProbeNamesTheSurfaceUnderAPoint) {
    struct Case {
        const char* name;
        Vec3        point;
        uint32_t    mask;
        bool        walkableGround;
        bool        hit;
        int32_t     archetype;       // expected, from a preset of 99
    };
    // The probe reaches down at least 50 and less than 61, and up less than 33. A miss overwrites
    // the 99 with kArchetypeNone, but a compound body counts as a hit and leaves it, unlike in the
    // support probe. Off-limits needs no object output here.
    const Case cases[] = {
        {"the ground through the crate (named mask)", {0, 0, 7}, 0, false, true, 1},
        {"the crate with an explicit mask", {0, 0, 7}, kB, false, true, 0},
        {"50 above the ground is still in reach", {5, 5, 50}, 0, false, true, 1},
        {"61 above the ground is not", {5, 5, 61}, 0, false, false, kArchetypeNone},
        {"33 below the surface is not", {5, 5, -33}, 0, false, false, kArchetypeNone},
        {"a walkable unit", {5, 5, 1}, 0, true, true, kArchetypeOffLimits},
        {"a compound keeps the caller's value", {10, 0, 1}, 0, false, true, 99},
    };
    Scene();
    physSetWalkableUnitTest(&isTheWalkableUnit);
    for (const Case& c : cases) {
        g_walkable = c.walkableGround ? ground : nullptr;
        int32_t archetype = 99;
        EXPECT_EQ(probeArchtypeSeg(c.point, &archetype, c.mask), c.hit) << c.name;
        EXPECT_EQ(archetype, c.archetype) << c.name;
    }
}

TEST_F(PhysQueriesTest, TheProbesLookTheirNamedMasksUpOncePerStart) {
    Scene();
    float height = -1.0f;
    ASSERT_TRUE(probeSupportSeg({0, 0, 7}, &height));
    EXPECT_NEAR(height, 0.0f, 1e-3f);      // "supportSeg" is group A only

    // Restarted with masks that see the crate's group.
    physShutdown();
    objects.clear();
    unmountAllPacks();
    phys_test::mountFiles({{kCollisionGroupsFile, "group A 0\ngroup B 1\ngroupMask supportSeg A B\n"},
                           {kMaterialsFile, kMaterials}});
    physInit(nullptr, nullptr);
    Build({"Group A Box 30 30 1"}, 0.0f, {0.0f, 0.0f, -1.0f});
    Build({"Group B Box 1"}, 0.0f, {0.0f, 0.0f, 5.0f});
    // The same point and the same default mask now stop at the crate, 6 instead of 0, because
    // "supportSeg" includes B since the restart.
    ASSERT_TRUE(probeSupportSeg({0, 0, 7}, &height));
    EXPECT_NEAR(height, 6.0f, 1e-3f);
    int32_t archetype = 99;
    EXPECT_TRUE(probeArchtypeSeg({0, 0, 7}, &archetype)) << "no \"archtypeSeg\": every group";
}

}  // namespace
