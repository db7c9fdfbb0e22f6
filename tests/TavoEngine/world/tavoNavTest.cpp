// The navigation layer: loading a map's meshes, nearest points and path
// lengths on the sample ground (40 x 40 at z = 0, with a wall along x = 0
// from y = -20 to y = 10).

#include "navTestUtil.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoMapMenuState.h"

using namespace nav_test;

namespace {

// Adds nothing to the base fixture: no mesh is loaded at the start, so each of these tests mounts
// its own files and calls the loader itself, directly or through LoadSample.
class NavLoad : public NavTest {};
// Loads the sample ground before each test, so the tests here can query mesh 0 at once.
class NavQuery : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        LoadSample();
    }
};

// Leaves z out because polygons lie on voxel tops, up to a cell height above the ground.
// NearestPoint checks the height on its own with a different tolerance.
float horizontalDistance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

}  // namespace

// --- Loading ------------------------------------------------------------------------

TEST_F(NavLoad, MapWithoutMeshFilesHasNoNavigation) {
    // Only the settings are mounted, without a mesh file. The load then returns false but leaves
    // the error empty: a map without navigation is not a failure, unlike a mesh whose settings are
    // missing.
    mountMembers({{"data/gameScripts/NavMesh0.txt", bytesOf(formatNavMeshSettings(testSettings()))}});
    EXPECT_FALSE(navLoadMeshes("plain.lvl"));
    EXPECT_EQ(navMeshCount(), 0);
    EXPECT_EQ(navLastError(), "");

    // The start values show what a refused call does to its output: the point keeps its 7s and the
    // length its -1, while the obstacle reference is reset from 5 to 0.
    Vec3 nearest{7, 7, 7};
    float length = -1.0f;
    dtObstacleRef ref = 5;
    EXPECT_FALSE(navNearestPoint(0, false, Vec3{0, 0, 0}, Vec3{4, 4, 4}, nearest));
    EXPECT_FALSE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, length));
    EXPECT_FALSE(navObstacleAdd(0, Vec3{0, 0, 0}, 1.0f, 1.0f, kNavAreaHardObstacle, ref));
    EXPECT_EQ(ref, 0u);
    // Checks nothing by value; the update just has to get through a tick with no mesh loaded.
    navUpdateTileCaches(1.0f / 60.0f);
    EXPECT_EQ(nearest.x, 7.0f);
    EXPECT_EQ(length, -1.0f);
}

TEST_F(NavLoad, MeshFilesAreNamedAfterTheMapAsLoaded) {
    mountMembers(mapMembers("Canyon.lvl", {sampleMeshBytes()}));
    EXPECT_FALSE(navLoadMeshes("Canyon"));               // extension is part of the name
    EXPECT_TRUE(navLoadMeshes("Canyon.lvl")) << navLastError();
    EXPECT_EQ(navMeshCount(), 1);

    // Without a name the current map is used.
    setCurrentMapName("Canyon.lvl");
    // Without this clear, the count of 1 below could come from the mesh of the load before.
    navClear();
    EXPECT_TRUE(navLoadMeshes());
    EXPECT_EQ(navMeshCount(), 1);
    mapMenuStateReset();
}

TEST_F(NavLoad, AtMostTwoMeshesAreLoaded) {
    const auto& mesh = sampleMeshBytes();
    // The third mesh is a good one, so the load still succeeds and just ignores it. Indices 0 and
    // 1 are then valid, and a query on 2 must be refused.
    mountMembers(mapMembers("three.lvl", {mesh, mesh, mesh}));
    EXPECT_TRUE(navLoadMeshes("three.lvl")) << navLastError();
    EXPECT_EQ(navMeshCount(), 2);
    float length = 0.0f;
    EXPECT_TRUE(navPathLength(1, Vec3{-10, 15, 0}, Vec3{10, 15, 0}, length));
    EXPECT_FALSE(navPathLength(2, Vec3{-10, 15, 0}, Vec3{10, 15, 0}, length));
}

TEST_F(NavLoad, LoadingStopsAtTheFirstBadMeshAndKeepsTheOnesBefore) {
    std::vector<uint8_t> damaged = sampleMeshBytes();
    // Overwrites the size stored in front of tile 2. 0x7FFFFFF0 is 2147483632, the number in the
    // expected message; it stays positive as a signed 32-bit value but runs far past the end of
    // the file.
    putLE32(damaged, tileOffset(damaged, 2), 0x7FFFFFF0u);
    std::vector<uint8_t> brokenStream = sampleMeshBytes();
    // Steps over the 4-byte size and the layer header to a byte inside the compressed stream. The
    // sizes stay right, so the damage shows only when the stream is inflated.
    brokenStream[tileOffset(brokenStream, 0) + 4 + kNavTileLayerHeaderSize + 3] ^= 0xFF;
    CNavMeshSettings coarse = testSettings();
    // The error message for this case follows from the number: 16 voxels at the sample's 0.25 cell
    // size make tiles 4 wide, while the mesh file holds tiles of 8.
    coarse.tileSizeInVoxels = 16;

    struct Case {
        const char* name;
        std::vector<CPackSource> members;   // mesh 0 is always the good sample
        const char* message;
    };
    const std::string settings = formatNavMeshSettings(testSettings());
    const Case cases[] = {
        {"damaged tile size",
         {{"data/navData/m.lvl1.nmesh", damaged}, {"data/gameScripts/NavMesh1.txt", bytesOf(settings)}},
         "data/navData/m.lvl1.nmesh: tile 2 claims 2147483632 bytes"},
        {"damaged layer stream",
         {{"data/navData/m.lvl1.nmesh", brokenStream}, {"data/gameScripts/NavMesh1.txt", bytesOf(settings)}},
         "tile 0: the stream does not inflate"},
        {"settings line of three tokens",
         {{"data/navData/m.lvl1.nmesh", sampleMeshBytes()},
          {"data/gameScripts/NavMesh1.txt", bytesOf(settings + "cellSize 0.25 0.5\n")}},
         "data/gameScripts/NavMesh1.txt line 8: 3 tokens"},
        {"settings missing", {{"data/navData/m.lvl1.nmesh", sampleMeshBytes()}},
         "data/gameScripts/NavMesh1.txt is missing"},
        {"settings of another tile size",
         {{"data/navData/m.lvl1.nmesh", sampleMeshBytes()},
          {"data/gameScripts/NavMesh1.txt", bytesOf(formatNavMeshSettings(coarse))}},
         "tiles of 8 x 8, the settings give 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use the same paths. If the packs stayed mounted, the case with missing
        // settings would find the NavMesh1.txt of the case before it.
        unmountAllPacks();
        std::vector<CPackSource> members = c.members;
        members.push_back({"data/navData/m.lvl0.nmesh", sampleMeshBytes()});
        members.push_back({"data/gameScripts/NavMesh0.txt", bytesOf(settings)});
        mountMembers(members);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(navLoadMeshes("m.lvl"));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(navLastError().find(c.message), std::string::npos) << navLastError();
        // The same message has to reach both stderr and navLastError, so the captured text is
        // searched for it.
        EXPECT_NE(printed.find(navLastError()), std::string::npos) << printed;
        // A false return does not mean that there is no navigation: mesh 0 was loaded before the
        // bad one, stays in its slot and still answers queries, while slot 1 stays empty.
        EXPECT_EQ(navMeshCount(), 1);
        float length = 0.0f;
        EXPECT_TRUE(navPathLength(0, Vec3{-10, 15, 0}, Vec3{10, 15, 0}, length));
        EXPECT_FALSE(navPathLength(1, Vec3{-10, 15, 0}, Vec3{10, 15, 0}, length));
    }
}

TEST_F(NavLoad, DamagedFirstMeshLeavesNavigationOff) {
    std::vector<uint8_t> damaged = sampleMeshBytes();
    // Cuts the end off the only mesh file. Since the bad mesh is the first one, there is none
    // before it to keep and the count is 0.
    damaged.resize(damaged.size() - 10);
    std::vector<CPackSource> members = mapMembers("m.lvl", {damaged});
    mountMembers(members);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(navLoadMeshes("m.lvl"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(navMeshCount(), 0);
    EXPECT_NE(navLastError().find("data/navData/m.lvl0.nmesh"), std::string::npos);
    Vec3 nearest;
    EXPECT_FALSE(navNearestPoint(0, false, Vec3{5, 5, 0}, Vec3{1, 1, 1}, nearest));
}

TEST_F(NavLoad, ReloadingAndClearing) {
    LoadSample();
    float first = 0.0f, second = 0.0f;
    ASSERT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, first));
    // A new load replaces the meshes; the query follows the new ones.
    ASSERT_TRUE(navLoadMeshes("sample.lvl"));
    ASSERT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, second));
    // Compared exactly, not within a tolerance: the same files must give the same length, whether
    // the second load builds the mesh again or keeps it, as it does when nothing has changed.
    EXPECT_EQ(first, second);

    navClear();
    EXPECT_EQ(navMeshCount(), 0);
    EXPECT_FALSE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, second));
}

// A level that imports others loads the map's meshes at every file read:
// the meshes are built again only when a load could give other meshes.
TEST_F(NavLoad, ASecondLoadBuildsAgainOnlyWhatCouldDiffer) {
    CNavMeshFile lessMesh = sampleMesh();
    // Dropping one tile gives a file that still loads but has other bytes. The path checked at the
    // end of each case must exist without this tile too.
    lessMesh.tiles[0].present = false;
    const std::vector<uint8_t> otherBytes = encodeMesh(lessMesh);
    CNavMeshSettings wider = testSettings();
    wider.agentRadius = 0.75f;

    struct Case {
        const char* name;
        std::function<void()> between;     // after the first load
        const char* map;                   // of the second load
        bool        built;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, "sample.lvl", false},
        {"an obstacle waits", [&] {
             dtObstacleRef ref = 0;
             // The request is only queued and no tile has changed yet, but keeping the mesh would
             // carry the obstacle into the new load at its next update.
             EXPECT_TRUE(navObstacleAdd(0, Vec3{5, 5, 0}, 1.0f, 2.0f, kNavAreaHardObstacle, ref));
         }, "sample.lvl", true},
        {"an obstacle came and went", [&] {
             dtObstacleRef ref = 0;
             EXPECT_TRUE(navObstacleAdd(0, Vec3{5, 5, 0}, 1.0f, 2.0f, kNavAreaHardObstacle, ref));
             // The first update paints the obstacle and the second takes it away. The ground is
             // then as it was, but the tiles were rebuilt on the way, so the cache no longer
             // counts as freshly loaded.
             navUpdateTileCaches(1.0f / 60.0f);
             EXPECT_TRUE(navObstacleRemove(0, ref));
             navUpdateTileCaches(1.0f / 60.0f);
         }, "sample.lvl", true},
        {"a tile rebuilt", [&] {
             CNavMeshSlot* slot = navMeshSlot(0);
             // Goes straight to the tile cache without an obstacle: rebuilding tiles is enough by
             // itself to make the next load build again.
             EXPECT_FALSE(dtStatusFailed(slot->tileCache.BuildAllTiles(slot->mesh)));
         }, "sample.lvl", true},
        {"the mesh file changed", [&] {
             unmountAllPacks();
             mountMembers(mapMembers("sample.lvl", {otherBytes}));
         }, "sample.lvl", true},
        {"the settings changed", [&] {
             unmountAllPacks();
             std::vector<CPackSource> members = {{"data/navData/sample.lvl0.nmesh", sampleMeshBytes()},
                                                 {navMeshSettingsPath(0), bytesOf(formatNavMeshSettings(wider))}};
             mountMembers(members);
         }, "sample.lvl", true},
        {"another map of the same files", [&] {
             // The bytes are the same under another map name, so equal content alone is not enough
             // for the loader to keep a mesh.
             mountMembers(mapMembers("copy.lvl", {sampleMeshBytes()}));
         }, "copy.lvl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first gives each case a fresh first load, free of the obstacles, files and
        // rebuilt tiles of the case before.
        navClear();
        unmountAllPacks();
        LoadSample();
        c.between();
        // Read after the step in between, so that the build done by LoadSample is not counted. The
        // map has one mesh, so the difference is 1 when it is built and 0 when it is kept.
        const int builtBefore = navModule().meshesBuilt;
        ASSERT_TRUE(navLoadMeshes(c.map)) << navLastError();
        EXPECT_EQ(navModule().meshesBuilt - builtBefore, c.built ? 1 : 0);
        // Whichever way, the meshes are those a first load gives.
        ASSERT_EQ(navMeshCount(), 1);
        EXPECT_TRUE(navMeshSlot(0)->tileCache.AsLoaded());
        EXPECT_EQ(navMeshSlot(0)->tileCache.LiveObstacles(), 0);
        float length = 0.0f;
        EXPECT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, length));
    }
}

// Open ground repeats one layer over many tiles; the loader checks and
// builds such a layer once and places its polygons at every tile of it.
TEST_F(NavLoad, RepeatedLayersGiveTheTilesEachBuiltOnItsOwnGives) {
    const CNavMeshFile& file = sampleMesh();
    // Has one entry per tile, the index of the first tile with the same layer. A tile that names
    // itself is a first copy, and negative entries are left out of the count.
    const std::vector<int> firstCopies = navLayerFirstCopies(file);
    int repeats = 0;
    for (size_t i = 0; i < firstCopies.size(); ++i)
        repeats += firstCopies[i] >= 0 && static_cast<size_t>(firstCopies[i]) != i;
    ASSERT_GT(repeats, 0) << "the sample ground has no repeated layer to show it";
    LoadSample();
    const CNavMeshSlot& loaded = *navMeshSlot(0);

    // The same tiles, each decompressed and built from its own layer, added
    // in the same order.
    dtNavMesh* own = dtAllocNavMesh();
    ASSERT_NE(own, nullptr);
    // Taking the loaded mesh's parameters gives both meshes the same origin, tile size and limits,
    // without which the tiles could not match byte for byte.
    ASSERT_FALSE(dtStatusFailed(own->init(loaded.mesh->getParams())));
    CNavTileCache cache;
    ASSERT_FALSE(dtStatusFailed(cache.Init(loaded.tileCache.Params())));
    // The order matters: Detour hands out tile slots as tiles are added, and the comparison below
    // goes slot by slot.
    for (const CNavTileLayer& layer : file.tiles) {
        if (!layer.present)
            continue;
        int blockSize = 0;
        uint8_t* block = navTileLayerToLibraryBlock(layer, &blockSize);
        dtCompressedTileRef ref = 0;
        ASSERT_FALSE(dtStatusFailed(cache.AddTile(block, blockSize, &ref)));
        ASSERT_FALSE(dtStatusFailed(cache.BuildTile(ref, own, true)));
    }
    const dtNavMesh& a = *loaded.mesh;
    const dtNavMesh& b = *own;
    ASSERT_EQ(a.getMaxTiles(), b.getMaxTiles());
    int tiles = 0;
    for (int t = 0; t < a.getMaxTiles(); ++t) {
        const dtMeshTile* x = a.getTile(t);
        const dtMeshTile* y = b.getTile(t);
        // Equal sizes are asserted first, so the memcmp below reads the same length from both
        // blocks. A slot that is empty on both sides has size 0 and is skipped.
        ASSERT_EQ(x->dataSize, y->dataSize) << "tile " << t;
        if (x->dataSize == 0)
            continue;
        ++tiles;
        // A Detour tile block also holds the links between polygons, so this compares the
        // connections as well as the shapes.
        EXPECT_EQ(std::memcmp(x->data, y->data, static_cast<size_t>(x->dataSize)), 0) << "tile " << t;
    }
    // Keeps the loop from passing on empty slots alone: there must be more filled tiles than
    // repeats, since every repeat also needs its first copy.
    EXPECT_GT(tiles, repeats);
    cache.Release();
    dtFreeNavMesh(own);

    // Where a repeat lies is still checked tile by tile.
    size_t repeat = 0;
    // Needs no end check, because the assertion above made sure that there is at least one repeat.
    while (firstCopies[repeat] < 0 || static_cast<size_t>(firstCopies[repeat]) == repeat)
        ++repeat;
    CNavMeshFile moved = file;
    // Shifts the bounds by 8, one tile width, and leaves the layer's stream alone. The layer is
    // still a copy of an earlier one, so only a check of this tile's own header can notice.
    moved.tiles[repeat].header.bmin[0] += 8.0f;
    moved.tiles[repeat].header.bmax[0] += 8.0f;
    navClear();
    unmountAllPacks();
    mountMembers(mapMembers("moved.lvl", {encodeMesh(moved)}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(navLoadMeshes("moved.lvl"));
    testing::internal::GetCapturedStderr();
    const std::string expected = "tile " + std::to_string(repeat) + ": the layer's bounds do not lie on its tile";
    EXPECT_NE(navLastError().find(expected), std::string::npos) << navLastError();
}

// --- Nearest point ----------------------------------------------------------------------

TEST_F(NavQuery, NearestPoint) {
    struct Case {
        const char* name;
        int   mesh;
        Vec3  point;
        Vec3  extent;
        bool  found;
        Vec3  expected;     // when found
        float tolerance;    // horizontal
    };
    // The extent reaches out both ways from the point: at z = 3 an extent of 5 spans -2 to 8 and
    // meets the ground, while an extent of 1 spans 2 to 4 and misses it. In the wall case x = 0.2
    // is nearer to the east side, hence the expected x of 1.
    const Case cases[] = {
        {"above the ground", 0, {5, 12, 3}, {1, 1, 5}, true, {5, 12, 0}, 0.001f},
        {"below the ground", 0, {-7, -3, -1}, {1, 1, 2}, true, {-7, -3, 0}, 0.001f},
        // The wall and the agent radius beside it are not walkable: the
        // nearest point lies 0.5 + 0.5 off the wall's middle.
        {"inside the wall", 0, {0.2f, -5, 0}, {3, 1, 2}, true, {1.0f, -5, 0}, 0.3f},
        {"beyond the edge of the ground", 0, {50, 50, 0}, {1, 1, 1}, false, {}, 0},
        {"box too low to reach the ground", 0, {5, 5, 3}, {1, 1, 1}, false, {}, 0},
        {"mesh not loaded", 1, {5, 12, 0}, {1, 1, 1}, false, {}, 0},
        {"negative mesh", -1, {5, 12, 0}, {1, 1, 1}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 nearest{99, 99, 99};
        EXPECT_EQ(navNearestPoint(c.mesh, false, c.point, c.extent, nearest), c.found);
        if (!c.found)
            continue;
        EXPECT_LE(horizontalDistance(nearest, c.expected), c.tolerance)
            << nearest.x << ", " << nearest.y;
        // Polygons lie on the voxel tops: at most one cell height above the ground.
        EXPECT_GE(nearest.z, c.expected.z);
        EXPECT_LE(nearest.z, c.expected.z + testSettings().cellHeight + 0.001f);
    }
}

// --- Path length ---------------------------------------------------------------------------

TEST_F(NavQuery, PathLength) {
    struct Case {
        const char* name;
        int   mesh;
        Vec3  from, to;
        bool  found;
        float atLeast, atMost;
    };
    // The first case moves 1 m along both axes, so its length is the square root of 2, about
    // 1.414.
    const float diagonal = std::sqrt(2.0f);
    // Round the wall's end: from (-10, 0) to its corner near (-1, 11), across
    // the 1 m end and its clearance, down to (10, 0).
    const Case cases[] = {
        {"one polygon: the straight distance", 0, {-15, -15, 0}, {-14, -14, 0}, true, diagonal - 0.001f,
         diagonal + 0.001f},
        {"the same point", 0, {-15, -15, 0}, {-15, -15, 0}, true, 0.0f, 0.0f},
        {"in sight past the wall's end", 0, {-10, 15, 0}, {10, 15, 0}, true, 19.99f, 20.01f},
        {"across the wall", 0, {-10, 0, 0}, {10, 0, 0}, true, 28.5f, 31.0f},
        {"start off the mesh", 0, {50, 0, 0}, {10, 0, 0}, false, 0, 0},
        {"end off the mesh", 0, {10, 0, 0}, {0, 0, 20}, false, 0, 0},
        {"mesh out of range", 3, {-10, 0, 0}, {10, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float length = -1.0f;
        EXPECT_EQ(navPathLength(c.mesh, c.from, c.to, length), c.found);
        if (!c.found) {
            // A failed query must leave the caller's length as it was, whichever check stopped it.
            EXPECT_EQ(length, -1.0f);
            continue;
        }
        // For the path across the wall, each slanted leg is about 14.2 (9 across, 11 along) and
        // the end adds 2, so about 30.4 in all. A path straight through the wall would be 20 and
        // fall below the lower bound.
        EXPECT_GE(length, c.atLeast);
        EXPECT_LE(length, c.atMost);
    }
}

TEST_F(NavQuery, PathLengthIsTheSumOfTheStraightPathSegments) {
    // Recompute the sum from the library's straight path with the engine's
    // square root: the layer adds exactly these segments, in order.
    dtNavMeshQuery* query = navQueryFor(0);
    ASSERT_NE(query, nullptr);
    CNavModule& m = navModule();
    float a[3], b[3], pa[3], pb[3];
    // The library works in its own axes, so both ends are converted first. The search box is equal
    // on all axes and needs no conversion.
    navFromGame(Vec3{-10, 0, 0}, a);
    navFromGame(Vec3{10, 0, 0}, b);
    const float ext[3] = {4, 4, 4};
    dtPolyRef ra = 0, rb = 0;
    ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(a, ext, &m.pointFilter, &ra, pa)));
    ASSERT_TRUE(dtStatusSucceed(query->findNearestPoly(b, ext, &m.pointFilter, &rb, pb)));
    std::vector<dtPolyRef> path(kNavMaxPathPolys);
    int n = 0;
    // Runs between the points snapped to the mesh, not the ones asked for, and with the same
    // filter that found the polygons.
    ASSERT_TRUE(dtStatusSucceed(query->findPath(ra, rb, pa, pb, &m.pointFilter, path.data(), &n,
                                                kNavMaxPathPolys)));
    std::vector<float> points(3 * kNavMaxStraightPath);
    int count = 0;
    ASSERT_TRUE(dtStatusSucceed(query->findStraightPath(pa, pb, path.data(), n, points.data(), nullptr,
                                                        nullptr, &count, kNavMaxStraightPath)));
    // With only a start and an end there would be a single segment, and the order of adding would
    // not be tested.
    ASSERT_GE(count, 4);   // start, both corners of the wall's end, end
    float expected = 0.0f;
    // Each point takes three floats, so 3 * i - 3 is the x of the point before. Starting at 1
    // gives one segment fewer than there are points.
    for (int i = 1; i < count; ++i) {
        const float dx = points[3 * i] - points[3 * i - 3];
        const float dy = points[3 * i + 1] - points[3 * i - 2];
        const float dz = points[3 * i + 2] - points[3 * i - 1];
        // Uses mSqrt and adds from start to end because another square root or order could round
        // differently in the last bit.
        expected += mSqrt(dx * dx + dy * dy + dz * dz);
    }
    float length = 0.0f;
    ASSERT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, length));
    // Compares the bit patterns, so even the smallest rounding difference from the layer's own sum
    // fails the test.
    EXPECT_EQ(floatBits(length), floatBits(expected));
}
