/*
 * Follows a collision mesh from bytes to a Bullet shape: a CColFile is encoded, decoded, merged
 * under a scale into one block of vertices and 16-bit indices, and finally looked up by name as a
 * cached shape. The format and merge tests stay in memory and go through encode and
 * decodeAndMerge. The CollisionMeshTest cases mount packs and use the loader with its cache, state
 * that outlives a test and is therefore cleared on both sides of it. The last group turns text
 * descriptions into the same sections, by parser and by command line tool, and sends the result
 * back through the decoder.
 */
#include "TavoEngine/world/tavoCollisionMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

#include <btBulletCollisionCommon.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/world/tavoCollisionMeshTool.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "packedFilesTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Under kOne the merged vertices equal those of the file. Under kTwo the test square grows from 4
// x 4 at height 2 to 8 x 8 at height 4, so a ray can tell the two apart.
constexpr Vec3 kOne = {1.0f, 1.0f, 1.0f};
constexpr Vec3 kTwo = {2.0f, 2.0f, 2.0f};

// No count is set here. The written one follows from the vector, so damaged counts have to be
// patched into the encoded bytes afterwards.
CColSection verts(std::vector<Vec3> v) {
    CColSection s;
    s.tag = "VERTS";
    s.vertices = std::move(v);
    return s;
}
// The indices are a flat list, three to a triangle. A length that is not a multiple of three is
// let through here, because one of the writer tests needs such a section.
CColSection faces(std::vector<uint16_t> i) {
    CColSection s;
    s.tag = "FACES";
    s.indices = std::move(i);
    return s;
}
// Callers fill in the values of tags that carry numbers, one for BSPHERE and four for OBS. A tag
// unknown to the format is written as its bare string.
CColSection tagOnly(const char* tag) {
    CColSection s;
    s.tag = tag;
    return s;
}

// DamagedFilesAreRefusedWhole derives byte offsets from the lengths of the name "object" and the
// empty second string, so changing either moves the places it patches.
CColFile oneSubMesh(std::vector<CColSection> sections) {
    CColFile f;
    f.objects.push_back({"object", "", {CColSubMesh{std::move(sections)}}});
    return f;
}

// A 4 x 4 square at height 2 in two triangles.
CColFile square() {
    // Vertex 2 is the far corner (4, 4, 2), which the scale checks read. The header keeps its
    // default, and the damage test relies on that being the seven characters "colmesh".
    return oneSubMesh({verts({{0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2}}), faces({0, 1, 2, 0, 2, 3})});
}

// EXPECT is used because the fatal ASSERT macros need a function that returns void. After a
// failure the test carries on with whatever bytes were produced.
Bytes encode(const CColFile& f) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(encodeCollisionMesh(f, bytes, error)) << error;
    return bytes;
}

// The merge runs only on a file that decoded, so the error text comes from whichever step refused
// first.
bool decodeAndMerge(const Bytes& bytes, const Vec3& scale, CollisionMeshData& out, std::string& error) {
    CColFile file;
    return decodeCollisionMesh(bytes.data(), bytes.size(), file, error) &&
           mergeCollisionMesh(file, scale, out, error);
}

// Hand-made bytes, independent of the writer.
struct Raw {
    Bytes b;
    // Strings have no length in front, just a zero behind. Returning the object lets a test chain
    // the calls in file order.
    Raw& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); b.push_back(0); return *this; }
    // Shifting puts the low byte first whatever the byte order of the host: 0x11223344 becomes 44
    // 33 22 11.
    Raw& u32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); return *this; }
    Raw& u16(uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); return *this; }
    Raw& f32(float v)    { return u32(floatBits(v)); }
};

// Where a tag's payload starts (just past the tag and its zero).
size_t after(const Bytes& bytes, const char* tag) {
    // Appending the character '\0' adds a real zero, where appending the literal "\0" would add
    // nothing. With the zero in the search, a tag matches only where the string ends. The first
    // match wins, so no header or name may end in the same letters.
    const std::string t = std::string(tag) + '\0';
    // Adding on the left keeps the unsigned arithmetic from wrapping when the bytes are shorter
    // than the tag.
    for (size_t i = 0; i + t.size() <= bytes.size(); ++i)
        if (std::equal(t.begin(), t.end(), bytes.begin() + static_cast<long>(i)))
            return i + t.size();
    // ADD_FAILURE marks the test as failed without leaving it, so a number has to be returned all
    // the same.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Overwrites four bytes in place, low byte first, and leaves the length alone. The caller has to
// pick an offset with four bytes behind it.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A vertical ray through (x, y) from z = 10 down to z = -10 against the
// shape; the height it stops at, or NaN on a miss.
float rayHeight(btCollisionShape* shape, float x, float y) {
    // The ray is tested against one object directly, so no collision world has to be built. With
    // the identity transform the shape's own coordinates are the world's.
    btCollisionObject object;
    object.setCollisionShape(shape);
    btTransform identity;
    identity.setIdentity();
    object.setWorldTransform(identity);
    const btVector3 from(x, y, 10.0f), to(x, y, -10.0f);
    // The callback turns the hit fraction back into a point between its own two ends, so they must
    // match the origins of the transforms below. The ray is 20 long: a fraction of 0.4 gives 10 -
    // 8 = height 2.
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btTransform a, b;
    a.setIdentity();
    a.setOrigin(from);
    b.setIdentity();
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, &object, shape, identity, result);
    // NaN cannot pass for a height, since EXPECT_NEAR fails on it. Tests that want a miss ask
    // isnan.
    if (!result.hasHit())
        return std::numeric_limits<float>::quiet_NaN();
    return result.m_hitPointWorld.z();
}

class CollisionMeshTest : public testing::Test {
protected:
    // The cleanup also runs on entry, because a shape or pack left by another test in the same
    // process would change the cache sizes and the files found.
    void SetUp() override {
        physShutdown();
        clearCollisionMeshCache();
        unmountAllPacks();
        setFileEnableTavoFS(true);
    }
    // Several tests mount their own data/meshes/Square.col, so packs and cached shapes must not
    // reach the next one. Physics goes down before the cache that handed out its shapes is
    // cleared.
    void TearDown() override {
        physShutdown();
        clearCollisionMeshCache();
        unmountAllPacks();
    }
};

// ---------------------------------------------------------------------------
// The file format

TEST(CollisionMeshFormat, WriterLaysOutTheBytesOfTheFormat) {
    CColFile f;
    f.header = "h";
    CColSection bs = tagOnly("BSPHERE");
    // Four different bytes, so a swapped byte order would show in the comparison.
    bs.values[0] = 0x11223344u;
    f.objects.push_back({"o", "s", {CColSubMesh{{bs, verts({{1.0f, 2.0f, -1.0f}}), faces({0, 0, 0}),
                                                 tagOnly("NORMALS")}}}});
    // The layout is the header, the object count, then for an object its two strings and sub-mesh
    // count, followed by tagged sections up to the string END. The FACES count is in triangles, so
    // three indices are written with a count of 1. NORMALS has no payload, and the next tag
    // follows it directly.
    Raw expected;
    expected.str("h").u32(1).str("o").str("s").u32(1)
        .str("BSPHERE").u32(0x11223344u)
        .str("VERTS").u32(1).f32(1.0f).f32(2.0f).f32(-1.0f)
        .str("FACES").u32(1).u16(0).u16(0).u16(0)
        .str("NORMALS")
        .str("END");
    EXPECT_EQ(encode(f), expected.b);
}

TEST(CollisionMeshFormat, FileReadsBackSectionForSection) {
    CColFile f;
    f.header = "scenery";
    CColSection obs = tagOnly("OBS");
    // The last value has all its bits set and must come back as the same 32-bit word.
    obs.values[0] = 1; obs.values[1] = 2; obs.values[2] = 3; obs.values[3] = 0xFFFFFFFFu;
    f.objects.push_back({"rock", "lod0",
                         {CColSubMesh{{obs, verts({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), tagOnly("SKIPME"),
                                       faces({0, 1, 2})}},
                          CColSubMesh{}}});
    // The smallest object there is: two lone zeros and a count of 0, six bytes in all. Being last,
    // it also checks that the reader ends exactly at the end of the file.
    f.objects.push_back({"", "", {}});
    const Bytes bytes = encode(f);

    CColFile back;
    std::string error;
    ASSERT_TRUE(decodeCollisionMesh(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.header, "scenery");
    // Sizes are asserted rather than expected, so a short result stops the test before the
    // indexing below runs past the end.
    ASSERT_EQ(back.objects.size(), 2u);
    EXPECT_EQ(back.objects[0].name, "rock");
    EXPECT_EQ(back.objects[0].second, "lod0");
    ASSERT_EQ(back.objects[0].subMeshes.size(), 2u);
    const auto& s = back.objects[0].subMeshes[0].sections;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].tag, "OBS");
    EXPECT_EQ(s[0].values[3], 0xFFFFFFFFu);
    EXPECT_EQ(s[1].tag, "VERTS");
    ASSERT_EQ(s[1].vertices.size(), 3u);
    EXPECT_EQ(s[1].vertices[2].z, 9.0f);
    EXPECT_EQ(s[2].tag, "SKIPME") << "an unknown tag has no payload: the next string is the next tag";
    EXPECT_EQ(s[3].tag, "FACES");
    EXPECT_EQ(s[3].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(back.objects[0].subMeshes[1].sections.empty());
    EXPECT_TRUE(back.objects[1].subMeshes.empty());
    // Encoding once more compares everything the checks above do not name, such as the other OBS
    // values and the strings of the empty object.
    EXPECT_EQ(encode(back), bytes);
}

TEST(CollisionMeshFormat, WriterRefusesWhatNoReaderWouldTakeBack) {
    struct Case {
        const char* name;
        CColFile    file;
    };
    CColFile longName = square();
    // A string must find its zero within 128 bytes. With 128 characters the zero would be byte
    // 129, so 127 is the longest that fits, as checked at the end of this test.
    longName.objects[0].name.assign(128, 'n');
    CColFile zeroInside = square();
    // The length argument is needed, since a plain literal would stop at the zero and give "a".
    // Written out, the reader would end the header there and take the "b" for part of the object
    // count.
    zeroInside.header = std::string("a\0b", 3);
    // Two indices cannot be expressed by a count of whole triangles.
    CColFile partTriangle = oneSubMesh({verts({{0, 0, 0}}), faces({0, 0})});
    // A section tagged END would read back as the end of its sub-mesh, cutting off whatever
    // follows.
    const Case cases[] = {
        {"string of 128 characters", longName},
        {"string holding a zero", zeroInside},
        {"section tagged END", oneSubMesh({tagOnly("END")})},
        {"FACES that are not whole triangles", partTriangle},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(encodeCollisionMesh(c.file, bytes, error)) << c.name;
        // A refusal has to come with a reason, though its wording is left open here.
        EXPECT_FALSE(error.empty()) << c.name;
    }
    CColFile longest = square();
    longest.objects[0].name.assign(127, 'n');
    Bytes bytes = encode(longest);
    CollisionMeshData block;
    std::string error;
    EXPECT_TRUE(decodeAndMerge(bytes, kOne, block, error)) << "127 characters fit: " << error;
}

// ---------------------------------------------------------------------------
// Merging

TEST(CollisionMeshMerge, IndicesCountFromTheFirstVertexOfTheirSubMesh) {
    CColFile f;
    // Object 1: one sub-mesh of 3 vertices.
    f.objects.push_back({"a", "", {CColSubMesh{{verts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({0, 1, 2})}}}});
    // Object 2: a sub-mesh with its faces first and two VERTS sections; a
    // face reaching into the second section still counts from the first.
    f.objects.push_back({"b", "", {CColSubMesh{{faces({0, 1, 3, 2, 3, 0}), verts({{5, 5, 5}, {6, 5, 5}}),
                                                 tagOnly("BOGUS"), verts({{5, 6, 5}, {6, 6, 7}})}},
                                   CColSubMesh{{verts({{9, 9, 9}}), faces({0, 0, 0})}}}});
    CollisionMeshData block;
    std::string error;
    // A different factor per axis shows up any mix of axes. The negative y mirrors the mesh, yet
    // the index order expected below stays that of the file.
    ASSERT_TRUE(decodeAndMerge(encode(f), {2.0f, -1.0f, 0.5f}, block, error)) << error;

    uint32_t vertexCount = 0, indexCount = 0;
    const Vec3* v = collisionMeshVertices(&block, vertexCount);
    const uint16_t* idx = collisionMeshIndices(&block, indexCount);
    // The sub-meshes hold 3, 4 and 1 vertices, so their indices start from 0, 3 and 7. The second
    // one's 0 1 3 2 3 0 becomes 3 4 6 5 6 3. Its faces come before its vertices, so the range
    // check needs the vertex total of the whole sub-mesh.
    ASSERT_EQ(vertexCount, 8u);
    ASSERT_EQ(indexCount, 12u);
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + indexCount),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 6, 5, 6, 3, 7, 7, 7}));
    // Vertices in file order, times the scale per axis.
    EXPECT_EQ(v[1].x, 2.0f);
    // Vertex 6 is (6, 6, 7) in the file: 6 x 2 = 12, 6 x -1 = -6 and 7 x 0.5 = 3.5.
    EXPECT_EQ(v[6].x, 12.0f);
    EXPECT_EQ(v[6].y, -6.0f);
    EXPECT_EQ(v[6].z, 3.5f);
    EXPECT_EQ(v[7].z, 4.5f);
}

TEST(CollisionMeshMerge, IndicesOutsideTheVerticesAreRefused) {
    // Sub-mesh 1 of 60000 vertices, sub-mesh 2 of 10000: an index of 6000
    // in sub-mesh 2 is vertex 66000, past what 16 bits can address (it
    // would wrap onto vertex 464).
    std::vector<Vec3> many(60000, Vec3{0, 0, 0});
    std::vector<Vec3> more(10000, Vec3{1, 1, 1});
    CColFile wide;
    // Within their own sub-meshes all indices are in range, 2 below 60000 and 6000 below 10000.
    // That leaves the sum 60000 + 6000 as the one reason to refuse.
    wide.objects.push_back({"w", "", {CColSubMesh{{verts(many), faces({0, 1, 2})}},
                                      CColSubMesh{{verts(more), faces({0, 1, 6000})}}}});
    // Times infinity, an x of 0 in the square becomes NaN and an x of 4 becomes infinite, and
    // neither is finite.
    const Vec3 inf = {std::numeric_limits<float>::infinity(), 1.0f, 1.0f};

    struct Case {
        const char* name;
        CColFile    file;
        Vec3        scale;
        const char* message;
    };
    const Case cases[] = {
        {"index equal to the vertex count",
         oneSubMesh({verts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({0, 1, 3})}), kOne,
         "index 3 of triangle 0 is at or beyond the vertex count 3"},
        {"index far past the vertices", oneSubMesh({verts({{0, 0, 0}}), faces({0, 0, 0, 0, 65535, 0})}), kOne,
         "index 65535 of triangle 1"},
        {"faces without vertices", oneSubMesh({faces({0, 1, 2})}), kOne, "vertex count 0"},
        {"merged index past 16 bits", wide, kOne, "passes 16 bits"},
        {"scale that is not finite", square(), inf, "not a finite point"},
    };
    for (const Case& c : cases) {
        CollisionMeshData block;
        std::string error;
        EXPECT_FALSE(decodeAndMerge(encode(c.file), c.scale, block, error)) << c.name;
        // Matching a fragment leaves the rest of the message free to change. The fresh error
        // string per case keeps an earlier text from satisfying a later one.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// ---------------------------------------------------------------------------
// Names, paths and loading

TEST(CollisionMeshPath, NamesChooseTheirFolder) {
    struct Case {
        const char* name;
        const char* path;    // null: not a mesh name
    };
    // A separator of either kind sends the name to data/obj/ and is kept as written, while a bare
    // name goes to data/meshes/. The ending must be ".col" with its dot, in upper or lower case.
    // Parent steps and absolute paths are refused even with that ending.
    const Case cases[] = {
        {"terrain/Cliff.col", "data/obj/terrain/Cliff.col"},
        {"terrain\\Cliff.col", "data/obj/terrain\\Cliff.col"},
        {"Barrel.col", "data/meshes/Barrel.col"},
        {"ROCK.COL", "data/meshes/ROCK.COL"},
        {"a.col", "data/meshes/a.col"},
        {"mesh.obj", nullptr},
        {"col", nullptr},
        {"barrelcol", nullptr},
        {"..", nullptr},
        {"../Barrel.col", nullptr},
        {"/abs/Barrel.col", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(collisionMeshPath(c.name, path), c.path != nullptr) << c.name;
        // After a refusal the content of path is not looked at, so callers should go by the return
        // value.
        if (c.path != nullptr) {
            EXPECT_EQ(path, c.path) << c.name;
        }
    }
    std::string path;
    EXPECT_FALSE(collisionMeshPath(nullptr, path));
    // The limit applies to the full path: the name has 254 characters and would fit, but
    // "data/meshes/" adds 12 and makes 266.
    EXPECT_FALSE(collisionMeshPath((std::string(250, 'x') + ".col").c_str(), path)) << "path over 259";
}

TEST_F(CollisionMeshTest, FolderNamesReadDataObjAndBareNamesReadDataMeshes) {
    // The same relative name under both folders, with different contents.
    const CColFile one = oneSubMesh({verts({{1, 0, 0}}), faces({0, 0, 0})});
    const CColFile two = oneSubMesh({verts({{2, 0, 0}}), faces({0, 0, 0})});
    // Two members are decoys: the Cliff.col under data/meshes/terrain/ and the Stray.col under
    // data/obj/ would be picked up if the loader tried the other folder as well.
    packed_test::mountMembers({{"data/obj/terrain/Cliff.col", encode(one)},
                               {"data/meshes/terrain/Cliff.col", encode(two)},
                               {"data/meshes/Barrel.col", encode(two)},
                               {"data/obj/Stray.col", encode(one)},
                               {"data/meshes/mesh.obj", encode(one)}});
    // The x of the first vertex tells which file was read, 1 or 2. Neither file has a negative x,
    // so -1 is free to stand for a failed load.
    auto firstX = [](const char* name) {
        std::unique_ptr<CollisionMeshData> block = loadCollisionMesh(name, kOne);
        return block ? block->vertices[0].x : -1.0f;
    };
    EXPECT_EQ(firstX("terrain/Cliff.col"), 1.0f);
    // The path keeps the backslash, as NamesChooseTheirFolder shows, and still has to reach the
    // member mounted with a forward slash.
    EXPECT_EQ(firstX("terrain\\Cliff.col"), 1.0f);
    EXPECT_EQ(firstX("Barrel.col"), 2.0f);
    EXPECT_EQ(firstX("Stray.col"), -1.0f) << "a bare name is never looked for in data/obj/";
    // Read straight after the failed load, before another failure replaces the text.
    EXPECT_EQ(lastCollisionMeshError(), "collisionMesh: data/meshes/Stray.col: cannot be read");
    EXPECT_EQ(firstX("mesh.obj"), -1.0f) << "not a .col name, although the file is there";
}

TEST_F(CollisionMeshTest, CacheKeepsOneShapePerFileAndScale) {
    packed_test::mountMembers({{"data/meshes/Square.col", encode(square())}});
    CollisionMeshData* block1 = nullptr;
    CollisionMeshData* block2 = nullptr;
    // The third argument hands back the merged block behind the shape. It may be left out, as the
    // lookups further down do.
    btCollisionShape* one = getCollisionMeshShape("Square.col", kOne, &block1);
    btCollisionShape* two = getCollisionMeshShape("Square.col", kTwo, &block2);
    ASSERT_NE(one, nullptr) << lastCollisionMeshError();
    ASSERT_NE(two, nullptr) << lastCollisionMeshError();
    EXPECT_NE(one, two);
    EXPECT_EQ(collisionMeshCacheSize(), 2);
    ASSERT_NE(block1, nullptr);
    ASSERT_NE(block2, nullptr);
    EXPECT_EQ(block1->vertices[2].x, 4.0f);
    // The block already holds scaled vertices: the x of 4 has become 8. This is why file and scale
    // together make up the cache key.
    EXPECT_EQ(block2->vertices[2].x, 8.0f);

    CollisionMeshData* again = nullptr;
    EXPECT_EQ(getCollisionMeshShape("Square.col", kOne, &again), one);
    EXPECT_EQ(again, block1);
    EXPECT_EQ(getCollisionMeshShape("square.COL", kTwo), two) << "names compare without case";
    EXPECT_EQ(collisionMeshCacheSize(), 2);

    // The shape is a triangle mesh with a hierarchy over the scaled square.
    ASSERT_EQ(one->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(one);
    EXPECT_TRUE(mesh->usesQuantizedAabbCompression());
    ASSERT_NE(mesh->getOptimizedBvh(), nullptr);
    // The scale is already in the vertices. If Bullet applied it again, the doubled square would
    // be hit at height 8 instead of 4.
    EXPECT_EQ(mesh->getMeshInterface()->getScaling(), btVector3(1, 1, 1));
    // The point (1, 3) lies in the triangle 0 2 3, so the second half of the square is tested too.
    EXPECT_NEAR(rayHeight(one, 1.0f, 3.0f), 2.0f, 1e-4f);
    EXPECT_TRUE(std::isnan(rayHeight(one, 5.0f, 5.0f))) << "outside the square";
    // The same point that misses the 4 x 4 square lies inside the 8 x 8 one, and 2 x 2 gives
    // height 4.
    EXPECT_NEAR(rayHeight(two, 5.0f, 5.0f), 4.0f, 1e-4f);
    EXPECT_TRUE(std::isnan(rayHeight(two, 9.0f, 1.0f)));
}

TEST_F(CollisionMeshTest, NoMeshWhileAPhysicsStepIsInProgress) {
    packed_test::mountMembers({{"data/meshes/Square.col", encode(square())},
                               {"data/meshes/Other.col", encode(square())}});
    physInit(nullptr, nullptr);
    // Loaded before the step, so that the refusal during it can be tried on a cached shape as well
    // as on a new file.
    btCollisionShape* cached = getCollisionMeshShape("Square.col", kOne);
    ASSERT_NE(cached, nullptr);

    // A step stays in progress after this call returns, until physSyncTransforms ends it.
    physStep(physFixedStep());
    ASSERT_TRUE(physStepInProgress());
    // A pointer that is not null shows that the refusal clears the output itself. It is never
    // followed.
    CollisionMeshData* block = reinterpret_cast<CollisionMeshData*>(1);
    EXPECT_EQ(getCollisionMeshShape("Square.col", kOne, &block), nullptr) << "not even a cached one";
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(getCollisionMeshShape("Other.col", kOne), nullptr);
    EXPECT_EQ(collisionMeshCacheSize(), 1) << "nothing loaded during the step";

    physSyncTransforms();
    ASSERT_FALSE(physStepInProgress());
    // The refusal leaves the cache as it was: the same shape comes back once the step is over.
    EXPECT_EQ(getCollisionMeshShape("Square.col", kOne), cached);
    EXPECT_NE(getCollisionMeshShape("Other.col", kOne), nullptr);
}

TEST_F(CollisionMeshTest, ShapeTextsShareTheCachedShapes) {
    packed_test::mountMembers({{"data/meshes/Square.col", encode(square())},
                               {"data/obj/terrain/Cliff.col", encode(square())}});
    PhysShapeParams params;
    // The number after the name is a uniform scale. Multiplied by the entry's scale of 1 it gives
    // 2 per axis, the key that kTwo finds.
    btCollisionShape* viaText = physParseShape(nullptr, "Mesh Square.col 2", params, kOne);
    ASSERT_NE(viaText, nullptr);
    EXPECT_EQ(viaText, getCollisionMeshShape("Square.col", kTwo));
    EXPECT_EQ(physParseShape(nullptr, "Model Square.col", params, kTwo), viaText)
        << "the entry's scale times the text's";
    EXPECT_NE(physParseShape(nullptr, "Model terrain/Cliff.col", params, kOne), nullptr);
    EXPECT_EQ(physParseShape(nullptr, "Model Missing.col", params, kOne), nullptr);
    // Square.col at scale 2 and Cliff.col at scale 1. The missing file has left no entry.
    EXPECT_EQ(collisionMeshCacheSize(), 2);
}

TEST_F(CollisionMeshTest, MeshWithoutTrianglesGivesNoShape) {
    // Points.col has vertices but no faces, and Empty.col does not even have an object.
    packed_test::mountMembers({{"data/meshes/Points.col", encode(oneSubMesh({verts({{0, 0, 0}})}))},
                               {"data/meshes/Empty.col", encode(CColFile{})}});
    // Loading and shape building refuse on different grounds: a block without triangles is a valid
    // result here and fails only when a shape is asked of it.
    EXPECT_NE(loadCollisionMesh("Points.col", kOne), nullptr) << "the file itself is sound";
    EXPECT_EQ(getCollisionMeshShape("Points.col", kOne), nullptr);
    EXPECT_NE(lastCollisionMeshError().find("holds no triangles"), std::string::npos);
    EXPECT_EQ(getCollisionMeshShape("Empty.col", kOne), nullptr);
    // Failures are not kept in the cache.
    EXPECT_EQ(collisionMeshCacheSize(), 0);
}

TEST_F(CollisionMeshTest, DamagedFilesAreRefusedWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Base file: header "colmesh", one object "object" with one sub-mesh of
    // the square (VERTS, FACES, END).
    const size_t objectCount = 8;                                 // after "colmesh\0"
    // 8 + 4 + 7 + 1 = 20, where the four bytes are the object count itself.
    const size_t subMeshCount = objectCount + 4 + 7 + 1;         // after "object\0" and "\0"
    struct Case {
        const char*                name;
        std::function<void(Bytes&)> damage;
        const char*                message;
    };
    // Counts are read as signed, so 0xFFFFFFF0 is reported as -16. The FACES count of 3 needs 18
    // bytes where 12 of indices and 4 of "END" with its zero remain, so it is caught although the
    // file goes on after the faces. The face index is patched four bytes into the payload, past
    // the count, and the vertex likewise at its first x.
    const Case cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, "header at byte 0 has no end"},
        {"header without its zero", [](Bytes& b) { b.assign(200, 'a'); }, "header at byte 0 has no end"},
        {"header of 128 characters", [](Bytes& b) {
             Bytes longer(128, 'h');
             // The old zero stays and now ends a string of 128 characters, one byte later than a
             // reader will look.
             b.erase(b.begin(), b.begin() + 7);                  // drop "colmesh"
             b.insert(b.begin(), longer.begin(), longer.end());
         }, "header at byte 0 has no end within 128 bytes"},
        {"negative object count", [&](Bytes& b) { put32(b, objectCount, 0xFFFFFFFFu); },
         "object count -1 is negative"},
        {"more objects than bytes", [&](Bytes& b) { put32(b, objectCount, 1000); }, "object count 1000 needs"},
        {"negative sub-mesh count", [&](Bytes& b) { put32(b, subMeshCount, 0x80000000u); }, "is negative"},
        {"second sub-mesh missing", [&](Bytes& b) { put32(b, subMeshCount, 2); }, "section tag at byte"},
        {"VERTS count past the end", [](Bytes& b) { put32(b, after(b, "VERTS"), 100); }, "VERTS count 100 needs"},
        {"VERTS count negative", [](Bytes& b) { put32(b, after(b, "VERTS"), 0xFFFFFFF0u); }, "VERTS count -16"},
        {"FACES count past the end", [](Bytes& b) { put32(b, after(b, "FACES"), 3); }, "FACES count 3 needs"},
        {"cut before END", [](Bytes& b) { b.resize(b.size() - 4); }, "section tag at byte"},
        {"cut inside the vertices", [](Bytes& b) { b.resize(after(b, "VERTS") + 10); }, "VERTS count 4 needs"},
        {"cut inside a BSPHERE", [](Bytes& b) { b.resize(after(b, "VERTS") - 6); Raw r; r.str("BSPHERE").u16(1);
                                                // Six bytes before the VERTS payload is where that
                                                // tag began, so BSPHERE takes its place, followed by
                                                // two of its four payload bytes.
                                                b.insert(b.end(), r.b.begin(), r.b.end()); },
         "inside a BSPHERE"},
        {"bytes after the last object", [](Bytes& b) { b.push_back(0); }, "1 bytes follow the last object"},
        {"face index at the vertex count", [](Bytes& b) { b[after(b, "FACES") + 4] = 4; },
         "index 4 of triangle 0 is at or beyond the vertex count 4"},
        {"vertex not a number", [&](Bytes& b) { put32(b, after(b, "VERTS") + 4, floatBits(nan)); },
         "vertex 0 is not a finite point"},
    };

    std::vector<packed_test::Member> members;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Bytes bytes = encode(square());
        // The damage is done to a fresh encoding, so the cases cannot affect one another.
        cases[i].damage(bytes);
        members.push_back({"data/meshes/bad" + std::to_string(i) + ".col", bytes});
    }
    members.push_back({"data/meshes/good.col", encode(square())});
    packed_test::mountMembers(members);
    // Shows that the pack is mounted and readable. Without it, the null results below could simply
    // mean that nothing was found.
    ASSERT_NE(getCollisionMeshShape("good.col", kOne), nullptr) << lastCollisionMeshError();

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string name = "bad" + std::to_string(i) + ".col";
        EXPECT_EQ(loadCollisionMesh(name.c_str(), kOne), nullptr) << cases[i].name;
        // Taken before the shape lookup below, which fails on the same name and may set the text
        // anew.
        const std::string& error = lastCollisionMeshError();
        // With a start position of 0, rfind can match only at the front, so this asks whether the
        // error begins with the prefix.
        EXPECT_EQ(error.rfind("collisionMesh: data/meshes/" + name + ": ", 0), 0u) << cases[i].name << ": " << error;
        EXPECT_NE(error.find(cases[i].message), std::string::npos) << cases[i].name << ": " << error;
        EXPECT_EQ(getCollisionMeshShape(name.c_str(), kOne), nullptr) << cases[i].name;
    }
    EXPECT_EQ(collisionMeshCacheSize(), 1);
}

// ---------------------------------------------------------------------------
// The writer tool

TEST(CollisionMeshText, DescriptionsBecomeSections) {
    const char* text =
        "# two objects\n"
        "header \"rock set\"\n"
        "v 0 0 0\n"                        // opens object \"mesh\" and its sub-mesh
        "v 1 0 0\n"
        "v 0 1 0\n"
        "f 0 1 2\n"
        "object Rock lod0\n"
        "mesh\n"
        "bsphere 2.5\n"
        "v 0 0 0   # a comment\n"
        "break\n"
        "v 1 1 1\n"
        "tag NORMALS\n"
        "f 0 1 1\n"
        "f 1 0 0\n"
        "mesh\n"
        "obs 1 2 3 4\n";
    // The first object is opened by a bare v line. Successive v lines gather in one VERTS section,
    // and so do f lines in one FACES, until another directive comes between.
    CColFile f;
    std::string error;
    ASSERT_TRUE(colMeshFromText(text, f, error)) << error;
    EXPECT_EQ(f.header, "rock set");
    ASSERT_EQ(f.objects.size(), 2u);
    EXPECT_EQ(f.objects[0].name, "mesh");
    ASSERT_EQ(f.objects[0].subMeshes.size(), 1u);
    ASSERT_EQ(f.objects[0].subMeshes[0].sections.size(), 2u);
    EXPECT_EQ(f.objects[0].subMeshes[0].sections[0].vertices.size(), 3u);
    EXPECT_EQ(f.objects[1].name, "Rock");
    EXPECT_EQ(f.objects[1].second, "lod0");
    ASSERT_EQ(f.objects[1].subMeshes.size(), 2u);
    const auto& s = f.objects[1].subMeshes[0].sections;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].tag, "BSPHERE");
    // The number is kept as the bits of a float, since section values are 32-bit words.
    EXPECT_EQ(s[0].values[0], floatBits(2.5f));
    EXPECT_EQ(s[1].tag, "VERTS");
    EXPECT_EQ(s[2].tag, "VERTS") << "break starts a new section";
    EXPECT_EQ(s[3].tag, "NORMALS");
    EXPECT_EQ(s[4].indices, (std::vector<uint16_t>{0, 1, 1, 1, 0, 0})) << "one FACES run";
    EXPECT_EQ(f.objects[1].subMeshes[1].sections[0].values[3], floatBits(4.0f));

    CollisionMeshData block;
    ASSERT_TRUE(decodeAndMerge(encode(f), kOne, block, error)) << error;
    // The first object has 3 vertices, so the faces of Rock count from 3 and 0 1 1 1 0 0 becomes 3
    // 4 4 4 3 3. The sub-mesh with just an obs line adds nothing.
    EXPECT_EQ(block.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 3, 3}));
}

TEST(CollisionMeshText, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"v 0 0 0\nf 0 1\n", "line 2: f takes three"},
        {"v 0 0 zero\n", "line 1: v takes three finite numbers"},
        {"v 0 0 1e99\n", "line 1: v takes three finite numbers"},
        {"f 0 1 65536\n", "line 1: f takes three vertex indices"},
        {"f 0 -1 2\n", "line 1: f takes three vertex indices"},
        {"\n\nvertex 1 2 3\n", "line 3: unknown directive vertex"},
        {"tag END\n", "line 1: tag END"},
        {"object \"open\n", "line 1: unclosed quote"},
        {"header\n", "line 1: header takes one text"},
    };
    for (const Case& c : cases) {
        CColFile f;
        std::string error;
        EXPECT_FALSE(colMeshFromText(c.text, f, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(CollisionMeshText, ToolWritesFilesThatLoad) {
    const std::filesystem::path folder = packed_test::scratchFolder() / packed_test::testFileName("");
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) {
        const std::string path = (folder / name).string();
        // Binary mode keeps the line ends as written on every platform.
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    };
    const std::string good = write("square.txt", "v 0 0 2\nv 4 0 2\nv 4 4 2\nv 0 4 2\nf 0 1 2\nf 0 2 3\n");
    const std::string bad = write("bad.txt", "v 0 0 0\nf 0 0 1\n");
    const std::string out = (folder / "square.col").string();
    const std::string badOut = (folder / "bad.col").string();
    // A file left by an earlier run would make the check that nothing was written fail.
    std::filesystem::remove(badOut);

    // Takes the tool's messages, so the expected failures do not clutter the test output.
    FILE* sink = std::tmpfile();
    const char* args[] = {"colmeshWrite", good.c_str(), out.c_str()};
    EXPECT_EQ(runColMeshTool(3, args, sink, sink), 0);
    Bytes written;
    ASSERT_TRUE(readDiskFile(out, written));
    CollisionMeshData block;
    std::string error;
    ASSERT_TRUE(decodeAndMerge(written, kOne, block, error)) << error;
    EXPECT_EQ(block.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    CColFile expected = square();
    expected.objects[0].name = "mesh";                 // the name of an object the text did not open
    // Byte for byte the same as the square built by hand, so the text route adds and drops
    // nothing.
    EXPECT_EQ(written, encode(expected));

    const char* badArgs[] = {"colmeshWrite", bad.c_str(), badOut.c_str()};
    // The text parses, but index 1 is out of range for a single vertex. The tool has to notice
    // before it creates the output file.
    EXPECT_EQ(runColMeshTool(3, badArgs, sink, sink), 1) << "an index past the vertices";
    EXPECT_FALSE(std::filesystem::exists(badOut));
    const std::string none = (folder / "none.txt").string();
    const char* missing[] = {"colmeshWrite", none.c_str(), badOut.c_str()};
    EXPECT_EQ(runColMeshTool(3, missing, sink, sink), 1);
    // A count of 2 hides the output path from the tool. A wrong call returns 2, where a failed
    // conversion returns 1.
    EXPECT_EQ(runColMeshTool(2, args, sink, sink), 2);
    std::fclose(sink);
}

}  // namespace
