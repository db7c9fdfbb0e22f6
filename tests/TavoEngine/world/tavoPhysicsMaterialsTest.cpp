// Physics materials and the collision shape texts.

#include <cmath>

#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::PhysicsTest;

class PhysicsMaterialsTest : public PhysicsTest {
protected:
    // Groups are read before materials, and the tests that use this helper without Start read only
    // the tables, so they need no physics world.
    void Load(const std::string& groups, const std::string& materials) {
        phys_test::mountFiles({{kCollisionGroupsFile, groups}, {kMaterialsFile, materials}});
        physLoadCollisionGroups();
        physLoadMaterials();
    }
};

// Seven headers give five materials: the second Stone and the unclosed Open take no index. Keyword
// and archetype match in any case (archtype GRASS), unlike the material names.
const char* const kMaterialsFixture =
    "Stray line before any material\n"
    "Material Stone {\n"
    "  Archtype Concrete\n"
    "}\n"
    "Material Turf\n"
    "{\n"                                  // reported, harmless
    "  archtype GRASS\n"
    "  Restitution 0.3\n"
    "  StaticFriction 0.9\n"
    "}\n"
    "Material Stone {\n"                   // repeated: the first is kept
    "  Archtype dirt\n"
    "}\n"
    "Material Lava {\n"
    "  Archtype molten\n"                  // unknown archetype: -1
    "}\n"
    "Material Plain {\n"                   // no archetype line: 0
    "}\n"
    "Material Mud {\n"
    "  Archtype dirt }\n"                  // closes on its last token
    "Material Open {\n"
    "  Archtype dirt\n";                   // never closed: not added

TEST_F(PhysicsMaterialsTest, MaterialsTakeFileOrderIndicesAndTheirArchetypes) {
    Load("", kMaterialsFixture);
    // Stone, Turf, Lava, Plain and Mud take 0 to 4 in file order. Lava follows Turf directly, so
    // the repeated Stone between them leaves no gap in the numbering.
    ASSERT_EQ(physMaterialCount(), 5);

    struct Case {
        const char* name;
        int         index;
        int         archetype;
    };
    // Lava keeps its entry although its archetype is unknown; only the archetype becomes
    // kArchetypeNone. Mud closes on its archetype line and must come out with the same archetype
    // as Plain, which names none.
    const Case cases[] = {
        {"Stone", 0, kArchetypeConcrete}, {"Turf", 1, kArchetypeGrass}, {"Lava", 2, kArchetypeNone},
        {"Plain", 3, kArchetypeConcrete}, {"Mud", 4, kArchetypeConcrete},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(physMaterialByName(c.name), c.index) << c.name;
        const PhysMaterial* record = physMaterialRecord(c.index);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->index, c.index) << c.name;
        EXPECT_EQ(record->archetype, c.archetype) << c.name;
    }
    // One past the last index and a negative index both give null, not a clamped record, so a
    // caller holding an unchecked index has to test the result.
    EXPECT_EQ(physMaterialRecord(5), nullptr);
    EXPECT_EQ(physMaterialRecord(-1), nullptr);
    EXPECT_NE(lastConsoleReport().find("phys_materials"), std::string::npos);
}

TEST_F(PhysicsMaterialsTest, MaterialNamesNumbersAndDefault) {
    Load("", kMaterialsFixture);
    struct Case {
        const char* text;
        int         index;
    };
    // Numbers come back as written, without a check against the table: 7 and -3 are returned
    // though only 0 to 4 exist. Names are case-sensitive except default, so turf misses Turf.
    // Unknown, empty and null texts fall back to 0, which is also Stone's index, so a result of 0
    // does not tell a hit from a miss.
    const Case cases[] = {
        {"default", 0}, {"Default", 0}, {"0", 0},     {"7", 7},     {"-3", -3},
        {"Turf", 1},    {"turf", 0},    {"Open", 0},  {"", 0},      {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(physMaterialByName(c.text), c.index) << (c.text ? c.text : "(null)");
}

TEST_F(PhysicsMaterialsTest, ArecordOutlivesAReloadOfTheTable) {
    Load("", kMaterialsFixture);
    // The pointer is taken before the reload and read after it. Code may hold a record across a
    // reload, so the loader must leave old records alive.
    const PhysMaterial* turf = physMaterialRecord(1);
    physLoadMaterials();
    ASSERT_NE(turf, nullptr);
    EXPECT_EQ(turf->archetype, kArchetypeGrass);       // still readable, not freed
    EXPECT_NE(physMaterialRecord(1), nullptr);
}

// ---------------------------------------------------------------------------
// Shape texts

enum class Kind { None, Box, Sphere, CapsuleY, CapsuleZ, CapsuleX };

// The meaning of size follows kind, and components a kind does not use stay 0, as sizeOf returns
// them.
struct ShapeCase {
    const char* text;
    Vec3        scale;
    Kind        kind;
    Vec3        size;        // box: half extents; sphere: (radius); capsule: (radius, height)
    PhysShapeParams expect;  // the values after the parse (starting from kStart)
};

PhysShapeParams params(bool trigger, int group, int material, const Vec3& at, const Vec3& offset,
                       float dmult) {
    PhysShapeParams p;
    p.trigger = trigger;
    p.group = group;
    p.material = material;
    p.localPlacement = matTranslation(at);
    p.staticOffset = offset;
    p.damageMultiplier = dmult;
    return p;
}

// Every parse starts from group 2, material 1.
const PhysShapeParams kStart = params(false, 2, 1, {0, 0, 0}, {0, 0, 0}, 1.0f);

// Null and shapes of other classes both give None. Bullet's X and Z capsules derive from
// btCapsuleShape, so one cast catches all three and the up axis tells them apart.
Kind kindOf(const btCollisionShape* shape) {
    if (shape == nullptr)
        return Kind::None;
    if (dynamic_cast<const btBoxShape*>(shape))
        return Kind::Box;
    if (dynamic_cast<const btSphereShape*>(shape))
        return Kind::Sphere;
    if (auto capsule = dynamic_cast<const btCapsuleShape*>(shape)) {
        switch (capsule->getUpAxis()) {
            case 0: return Kind::CapsuleX;
            case 1: return Kind::CapsuleY;
            default: return Kind::CapsuleZ;
        }
    }
    return Kind::None;
}

// Turns Bullet's values back into the numbers of the text. A box stores its half extents less the
// margin, so the margin is added again. A capsule's height is the distance between its cap
// centres: radius 0.5 and height 2 make a body 3 long.
Vec3 sizeOf(const btCollisionShape* shape) {
    if (auto box = dynamic_cast<const btBoxShape*>(shape))
        return physVec3(box->getHalfExtentsWithMargin());
    if (auto sphere = dynamic_cast<const btSphereShape*>(shape))
        return {sphere->getRadius(), 0.0f, 0.0f};
    if (auto capsule = dynamic_cast<const btCapsuleShape*>(shape))
        return {capsule->getRadius(), 2.0f * capsule->getHalfHeight(), 0.0f};
    return {0.0f, 0.0f, 0.0f};
}

TEST_F(PhysicsMaterialsTest, ShapeTexts) {
    Load(phys_test::kThreeGroups, phys_test::kTwoMaterials);
    const Vec3 one = {1, 1, 1};
    const Vec3 none = {0, 0, 0};
    // A single box number serves all three axes before scaling: 2 with scale (1, 2, 3) gives (2,
    // 4, 6). Two numbers fail, and a fourth is ignored. A sphere takes the largest scale
    // component: 1 with (1, 3, 2) gives 3. A capsule scales its radius by x and its height by y
    // whatever its axis: CapsuleZ 0.5 3.5 with (2, 2, 4) gives 1 and 7, not 14.
    const ShapeCase cases[] = {
        {"None", one, Kind::None, none, kStart},
        {"Box 2", {1, 2, 3}, Kind::Box, {2, 4, 6}, kStart},
        {"Box 1 2 3", {2, 1, 0.5f}, Kind::Box, {2, 2, 1.5f}, kStart},
        {"box 1 2 3 4", one, Kind::Box, {1, 2, 3}, kStart},
        {"Box", one, Kind::None, none, kStart},
        {"Box 1 2", one, Kind::None, none, kStart},
        {"Sphere 1", {1, 3, 2}, Kind::Sphere, {3, 0, 0}, kStart},
        {"Sphere", one, Kind::None, none, kStart},
        {"Capsule 0.5 2", one, Kind::CapsuleY, {0.5f, 2, 0}, kStart},
        {"CapsuleZ 0.5 3.5", {2, 2, 4}, Kind::CapsuleZ, {1, 7, 0}, kStart},
        {"CapsuleX 1 2", {3, 1, 1}, Kind::CapsuleX, {3, 2, 0}, kStart},
        {"Capsule 1", one, Kind::None, none, kStart},
        {"Trigger Box 1", one, Kind::Box, {1, 1, 1}, params(true, 2, 1, none, none, 1)},
        {"at 0 0 1.5 CapsuleZ 0.5 3.5", one, Kind::CapsuleZ, {0.5f, 3.5f, 0},
         params(false, 2, 1, {0, 0, 1.5f}, none, 1)},
        {"staticOffset 1 2 3 Box 1", one, Kind::Box, {1, 1, 1}, params(false, 2, 1, none, {1, 2, 3}, 1)},
        {"Group B Box 1", one, Kind::Box, {1, 1, 1}, params(false, 1, 1, none, none, 1)},
        {"Group 7 Box 1", one, Kind::Box, {1, 1, 1}, params(false, 7, 1, none, none, 1)},
        {"Group Nope Box 1", one, Kind::Box, {1, 1, 1}, params(false, 0, 1, none, none, 1)},
        {"Material default Box 1", one, Kind::Box, {1, 1, 1}, params(false, 2, 0, none, none, 1)},
        {"Material 0 Box 1", one, Kind::Box, {1, 1, 1}, params(false, 2, 0, none, none, 1)},
        {"Material Turf Box 1", one, Kind::Box, {1, 1, 1}, params(false, 2, 1, none, none, 1)},
        {"dmult 2.5 Box 1", one, Kind::Box, {1, 1, 1}, params(false, 2, 1, none, none, 2.5f)},
        {"NoNavMesh NavMeshIgnore Box 1", one, Kind::Box, {1, 1, 1}, kStart},
        {"!Editor Box 1", one, Kind::Box, {1, 1, 1}, kStart},
        {"NavMeshOnly Box 1", one, Kind::None, none, kStart},
        {"Trigger Editor Box 1", one, Kind::None, none, params(true, 2, 1, none, none, 1)},
        {"Boks 1", one, Kind::None, none, kStart},
        {"Model rocks/Cliff.col", one, Kind::None, none, kStart},
        {"Mesh Barrel.col 2", one, Kind::None, none, kStart},
        {"at 0 0", one, Kind::None, none, kStart},
        {"Group", one, Kind::None, none, kStart},
        {"Trigger", one, Kind::None, none, params(true, 2, 1, none, none, 1)},
        {"", one, Kind::None, none, kStart},
    };
    // Prefixes are checked even where no shape results: a lone Trigger still sets the flag, while
    // an incomplete at or Group leaves the start values. An unknown group name gives 0, not the
    // starting 2.
    for (const ShapeCase& c : cases) {
        // The parse writes into p, so each case needs a fresh copy; otherwise a Trigger would
        // carry over to the cases after it.
        PhysShapeParams p = kStart;
        // No world is passed, so none takes ownership and the unique_ptr must delete the shape.
        std::unique_ptr<btCollisionShape> shape(physParseShape(nullptr, c.text, p, c.scale));
        EXPECT_EQ(kindOf(shape.get()), c.kind) << c.text;
        const Vec3 size = sizeOf(shape.get());
        // Sizes get a tolerance because taking off and adding the margin can round; the parameters
        // below must match exactly.
        EXPECT_NEAR(size.x, c.size.x, 1e-5f) << c.text;
        EXPECT_NEAR(size.y, c.size.y, 1e-5f) << c.text;
        EXPECT_NEAR(size.z, c.size.z, 1e-5f) << c.text;
        EXPECT_EQ(p.trigger, c.expect.trigger) << c.text;
        EXPECT_EQ(p.group, c.expect.group) << c.text;
        EXPECT_EQ(p.material, c.expect.material) << c.text;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(p.localPlacement.m[i], c.expect.localPlacement.m[i]) << c.text << " element " << i;
        EXPECT_EQ(p.staticOffset.x, c.expect.staticOffset.x) << c.text;
        EXPECT_EQ(p.staticOffset.y, c.expect.staticOffset.y) << c.text;
        EXPECT_EQ(p.staticOffset.z, c.expect.staticOffset.z) << c.text;
        EXPECT_EQ(p.damageMultiplier, c.expect.damageMultiplier) << c.text;
    }
}

TEST_F(PhysicsMaterialsTest, PrimitiveShapesJoinTheWorldsOwnedList) {
    Start();
    CPhysWorld& world = physWorld(kPhysWorldPrimary);
    // The list is measured against its size after Start, so the test does not depend on it being
    // empty.
    const size_t before = world.ownedShapes.size();
    PhysShapeParams p;
    // The world owns this shape, so the test must not delete it, unlike the shapes parsed without
    // a world above.
    btCollisionShape* box = physParseShape(&world, "Box 1", p, {1, 1, 1});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(world.ownedShapes.size(), before + 1);
    EXPECT_TRUE(world.OwnsShape(box));
    // A failed parse must leave no entry behind, so the count stays at one more than before.
    EXPECT_EQ(physParseShape(&world, "Box 1 2", p, {1, 1, 1}), nullptr);
    EXPECT_EQ(world.ownedShapes.size(), before + 1);
}

// The game's own materials file: the debris material and the archetypes the
// ground probes tell apart.
TEST_F(PhysicsMaterialsTest, TheGamesMaterialsFileNamesChunksAndEveryArchetype) {
    Load("", phys_test::readSourceFile("data/gameScripts/Physics/Materials.txt"));
    EXPECT_GT(physMaterialCount(), 3);
    // An unknown name also gives 0, so only a nonzero index proves that the file defines Chunks.
    EXPECT_NE(physMaterialByName("Chunks"), 0);
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < physMaterialCount(); ++i) {
        const PhysMaterial* m = physMaterialRecord(i);
        ASSERT_NE(m, nullptr) << i;
        // These bounds must be asserts: an unknown archetype is -1 and would index outside seen
        // below.
        ASSERT_GE(m->archetype, 0) << i;
        ASSERT_LE(m->archetype, 3) << i;
        seen[m->archetype] = true;
    }
    // Each of the four archetypes must be used by at least one material.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    // Unlike the fixture, this file must load without any report; a failure prints the last one.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
