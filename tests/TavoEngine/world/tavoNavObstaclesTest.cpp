// Painted obstacles: an obstacle's area makes the ground under it costly
// (or closed to the move filters) instead of cutting it out. The sample
// ground has a 10 m gap between the wall's end (y = 10) and the edge
// (y = 20); the tests walk through it along y = 15.

#include "navTestUtil.h"

#include <algorithm>
#include <limits>

#include "TavoEngine/core/tavoAlloc.h"

using namespace nav_test;

namespace {

constexpr float kTick = 1.0f / 60.0f;
const Vec3 kGapWest{-10, 15, 0};
const Vec3 kGapEast{10, 15, 0};

class NavObstacles : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        LoadSample();
    }
    float GapPath() {
        float length = -1.0f;
        EXPECT_TRUE(navPathLength(0, kGapWest, kGapEast, length));
        return length;
    }
    dtObstacleRef Add(const Vec3& base, float radius, uint8_t area) {
        dtObstacleRef ref = 0;
        EXPECT_TRUE(navObstacleAdd(0, base, radius, 3.0f, area, ref));
        return ref;
    }
    CNavTileCache& Cache() { return navMeshSlot(0)->tileCache; }
};

// The area of the polygon under a game point (0 when there is none).
uint8_t areaUnder(const Vec3& point) {
    dtNavMeshQuery* query = navQueryFor(0);
    dtQueryFilter all;
    float centre[3], nearest[3];
    navFromGame(point, centre);
    const float ext[3] = {0.1f, 2.0f, 0.1f};
    dtPolyRef ref = 0;
    if (!query || dtStatusFailed(query->findNearestPoly(centre, ext, &all, &ref, nearest)) || !ref)
        return 0;
    unsigned char area = 0;
    navMeshSlot(0)->mesh->getPolyArea(ref, &area);
    return area;
}

}  // namespace

TEST_F(NavObstacles, HardObstacleMakesThePathCostlyNotBlocked) {
    const float open = GapPath();
    ASSERT_NEAR(open, 20.0f, 0.01f);
    EXPECT_EQ(areaUnder(Vec3{0, 15, 0}), kNavAreaWalkable);

    // A cylinder 4 m wide on the straight line: the ground under it stays,
    // painted area 4, and the cheaper way bends round it.
    const dtObstacleRef ref = Add(Vec3{0, 15, 0}, 2.0f, kNavAreaHardObstacle);
    ASSERT_NE(ref, 0u);
    EXPECT_NEAR(GapPath(), open, 0.001f);          // nothing changes before the update
    navUpdateTileCaches(kTick);
    EXPECT_EQ(areaUnder(Vec3{0, 15, 0}), kNavAreaHardObstacle);
    EXPECT_EQ(areaUnder(Vec3{0, 12, 0}), kNavAreaWalkable);
    const float round = GapPath();
    EXPECT_GT(round, open + 0.2f);
    EXPECT_LT(round, 26.0f);

    // The nearest point at its centre is the centre itself for the point
    // filter; move filter B keeps out of area 4 and finds none so close.
    Vec3 nearest;
    ASSERT_TRUE(navNearestPoint(0, false, Vec3{0, 15, 0.5f}, Vec3{0.2f, 0.2f, 2}, nearest));
    EXPECT_NEAR(nearest.x, 0.0f, 0.001f);
    EXPECT_NEAR(nearest.y, 15.0f, 0.001f);
    EXPECT_FALSE(navNearestPoint(0, true, Vec3{0, 15, 0.5f}, Vec3{0.2f, 0.2f, 2}, nearest));

    // Removed, the tiles are rebuilt as they were.
    ASSERT_TRUE(navObstacleRemove(0, ref));
    navUpdateTileCaches(kTick);
    EXPECT_EQ(GapPath(), open);
    EXPECT_EQ(areaUnder(Vec3{0, 15, 0}), kNavAreaWalkable);
    EXPECT_EQ(Cache().LiveObstacles(), 0);
}

TEST_F(NavObstacles, ObstacleFillingTheGapStillLetsPathsThrough) {
    float before = 0.0f, after = 0.0f;
    ASSERT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, before));
    // 14 m wide over a 10 m gap: cutting it out would leave no way round.
    Add(Vec3{0, 15, 0}, 7.0f, kNavAreaHardObstacle);
    navUpdateTileCaches(kTick);
    EXPECT_EQ(areaUnder(Vec3{0, 11.5f, 0}), kNavAreaHardObstacle);
    EXPECT_EQ(areaUnder(Vec3{0, 18.5f, 0}), kNavAreaHardObstacle);
    EXPECT_NEAR(GapPath(), 20.0f, 0.01f);
    ASSERT_TRUE(navPathLength(0, Vec3{-10, 0, 0}, Vec3{10, 0, 0}, after));
    EXPECT_GE(after, before - 0.01f);
    EXPECT_LT(after, before + 2.0f);
}

TEST_F(NavObstacles, AreaDecidesWhatTheMoveFilterSees) {
    struct Case {
        uint8_t area;
        bool    moveFilterFinds;   // move filter B excludes flag 2, the flag of area 4
    };
    const Case cases[] = {{kNavAreaSoftObstacle, true}, {kNavAreaHardObstacle, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        const dtObstacleRef ref = Add(Vec3{-12, -8, 0}, 1.5f, c.area);
        navUpdateTileCaches(kTick);
        EXPECT_EQ(areaUnder(Vec3{-12, -8, 0}), c.area);
        Vec3 nearest;
        EXPECT_EQ(navNearestPoint(0, true, Vec3{-12, -8, 0}, Vec3{0.2f, 0.2f, 1}, nearest), c.moveFilterFinds);
        EXPECT_TRUE(navNearestPoint(0, false, Vec3{-12, -8, 0}, Vec3{0.2f, 0.2f, 1}, nearest));
        navObstacleRemove(0, ref);
        navUpdateTileCaches(kTick);
    }
}

TEST_F(NavObstacles, HardAreaWinsWhereObstaclesOverlap) {
    // The soft obstacle takes the later slot and still does not paint over
    // the hard one.
    Add(Vec3{-12, -8, 0}, 1.5f, kNavAreaHardObstacle);
    Add(Vec3{-11, -8, 0}, 1.5f, kNavAreaSoftObstacle);
    navUpdateTileCaches(kTick);
    EXPECT_EQ(areaUnder(Vec3{-12.5f, -8, 0}), kNavAreaHardObstacle);
    EXPECT_EQ(areaUnder(Vec3{-11.5f, -8, 0}), kNavAreaHardObstacle);
    EXPECT_EQ(areaUnder(Vec3{-10.0f, -8, 0}), kNavAreaSoftObstacle);
}

TEST_F(NavObstacles, PaintingNeverMakesGround) {
    // A mesh whose layer has a hole of cells that keep their height but are
    // not walkable (area 0), 2 m square round (-16, -8), the middle of a
    // tile (no other tile's border reaches it). The cylinder marking step
    // would paint those cells too; they must stay holes.
    CNavMeshFile mesh = sampleMesh();
    float hole[3];
    navFromGame(Vec3{-16, -8, 0}, hole);
    const float cs = testSettings().cellSize;
    bool punched = false;
    for (CNavTileLayer& t : mesh.tiles) {
        const CNavTileLayerHeader& h = t.header;
        if (hole[0] < h.bmin[0] || hole[0] >= h.bmax[0] || hole[2] < h.bmin[2] || hole[2] >= h.bmax[2])
            continue;
        const int cells = h.width * h.height;
        std::vector<uint8_t> grids(3 * static_cast<size_t>(cells));
        ASSERT_TRUE(inflateExact(t.stream.data(), t.stream.size(), grids.data(), grids.size()));
        const int cx = static_cast<int>((hole[0] - h.bmin[0]) / cs);
        const int cz = static_cast<int>((hole[2] - h.bmin[2]) / cs);
        ASSERT_TRUE(cx >= 4 && cx + 4 <= h.width && cz >= 4 && cz + 4 <= h.height);
        // The hole's cells lose their connections, and so do the links
        // into the hole (directions -x, +y, +x, -y), as the builder leaves
        // them round empty cells.
        auto inHole = [&](int x, int z) { return x >= cx - 4 && x < cx + 4 && z >= cz - 4 && z < cz + 4; };
        const int dx[4] = {-1, 0, 1, 0}, dz[4] = {0, 1, 0, -1};
        for (int z = 0; z < h.height; ++z)
            for (int x = 0; x < h.width; ++x) {
                const size_t i = static_cast<size_t>(x + z * h.width);
                if (inHole(x, z)) {
                    ASSERT_NE(grids[i], 0xFF);   // a height
                    grids[cells + i] = kNavAreaNull;
                    grids[2 * cells + i] = 0;
                    continue;
                }
                for (int dir = 0; dir < 4; ++dir)
                    if (inHole(x + dx[dir], z + dz[dir]))
                        grids[2 * cells + i] &= static_cast<uint8_t>(~(1 << dir));
            }
        CNavZlibCompressor& z = navCompressor();
        t.stream.resize(static_cast<size_t>(z.maxCompressedSize(static_cast<int>(grids.size()))));
        int packed = 0;
        ASSERT_TRUE(dtStatusSucceed(z.compress(grids.data(), static_cast<int>(grids.size()), t.stream.data(),
                                               static_cast<int>(t.stream.size()), &packed)));
        t.stream.resize(static_cast<size_t>(packed));
        ASSERT_FALSE(punched);   // one layer holds the place
        punched = true;
    }
    ASSERT_TRUE(punched);
    navClear();
    unmountAllPacks();
    mountMembers(mapMembers("holed.lvl", {encodeMesh(mesh)}));
    ASSERT_TRUE(navLoadMeshes("holed.lvl")) << navLastError();

    Vec3 nearest;
    const Vec3 inHole{-16, -8, 0}, small{0.3f, 0.3f, 2};
    ASSERT_FALSE(navNearestPoint(0, false, inHole, small, nearest));
    for (uint8_t area : {kNavAreaSoftObstacle, kNavAreaHardObstacle}) {
        SCOPED_TRACE(static_cast<int>(area));
        const dtObstacleRef ref = Add(inHole, 2.5f, area);
        navUpdateTileCaches(kTick);
        EXPECT_FALSE(navNearestPoint(0, false, inHole, small, nearest)) << nearest.x << ", " << nearest.y;
        EXPECT_EQ(areaUnder(Vec3{-16, -10.3f, 0}), area);   // the ground round the hole is painted
        navObstacleRemove(0, ref);
        navUpdateTileCaches(kTick);
    }
}

TEST_F(NavObstacles, RequestAndSlotLimits) {
    // 64 requests between two updates, 128 obstacles in all.
    std::vector<dtObstacleRef> refs;
    auto addAt = [](int i, dtObstacleRef& ref) {
        const Vec3 base{-18.0f + 1.5f * static_cast<float>(i % 24), -18.0f + 1.5f * static_cast<float>(i / 24), 0};
        return navObstacleAdd(0, base, 0.3f, 1.0f, kNavAreaSoftObstacle, ref);
    };
    dtObstacleRef ref = 0;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(addAt(i, ref)) << i;
        refs.push_back(ref);
    }
    EXPECT_FALSE(addAt(64, ref));
    EXPECT_EQ(ref, 0u);
    EXPECT_FALSE(navObstacleRemove(0, refs[0]));   // removals queue too
    navUpdateTileCaches(kTick);
    for (int i = 64; i < 128; ++i)
        ASSERT_TRUE(addAt(i, ref)) << i;
    navUpdateTileCaches(kTick);
    EXPECT_EQ(Cache().LiveObstacles(), 128);
    EXPECT_FALSE(addAt(128, ref));                 // every slot taken

    // A removal frees its slot at the next update.
    ASSERT_TRUE(navObstacleRemove(0, refs[5]));
    EXPECT_FALSE(addAt(128, ref));
    navUpdateTileCaches(kTick);
    EXPECT_TRUE(addAt(128, ref));
}

TEST_F(NavObstacles, StaleReferencesDoNothing) {
    const dtObstacleRef first = Add(Vec3{-12, -8, 0}, 1.0f, kNavAreaHardObstacle);
    navUpdateTileCaches(kTick);
    ASSERT_TRUE(navObstacleRemove(0, first));
    navUpdateTileCaches(kTick);
    EXPECT_EQ(Cache().ObstacleByRef(first), nullptr);

    // The slot is taken again under a new salt; the old reference misses it.
    const dtObstacleRef second = Add(Vec3{12, -8, 0}, 1.0f, kNavAreaHardObstacle);
    EXPECT_EQ(second & 0xFFFFu, first & 0xFFFFu);
    EXPECT_NE(second, first);
    navUpdateTileCaches(kTick);
    EXPECT_TRUE(navObstacleRemove(0, first));
    EXPECT_TRUE(navObstacleRemove(0, 0));
    navUpdateTileCaches(kTick);
    ASSERT_NE(Cache().ObstacleByRef(second), nullptr);
    EXPECT_EQ(areaUnder(Vec3{12, -8, 0}), kNavAreaHardObstacle);
    EXPECT_EQ(areaUnder(Vec3{-12, -8, 0}), kNavAreaWalkable);
}

TEST_F(NavObstacles, AddAndRemoveBeforeAnUpdateLeavesNoTrace) {
    const float open = GapPath();
    const dtObstacleRef ref = Add(Vec3{0, 15, 0}, 2.0f, kNavAreaHardObstacle);
    ASSERT_TRUE(navObstacleRemove(0, ref));
    navUpdateTileCaches(kTick);
    EXPECT_EQ(GapPath(), open);
    EXPECT_EQ(Cache().LiveObstacles(), 0);
}

TEST_F(NavObstacles, BadShapesAndAreasAreRefused) {
    struct Case {
        const char* name;
        Vec3        base;
        float       radius, height;
        uint8_t     area;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"area 0 would cut", {0, 0, 0}, 1, 1, kNavAreaNull},
        {"area 5", {0, 0, 0}, 1, 1, 5},
        {"zero radius", {0, 0, 0}, 0, 1, kNavAreaHardObstacle},
        {"negative height", {0, 0, 0}, 1, -1, kNavAreaHardObstacle},
        {"radius beyond any map", {0, 0, 0}, 1.0e9f, 1, kNavAreaHardObstacle},
        {"position not finite", {inf, 0, 0}, 1, 1, kNavAreaHardObstacle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dtObstacleRef ref = 9;
        EXPECT_FALSE(navObstacleAdd(0, c.base, c.radius, c.height, c.area, ref));
        EXPECT_EQ(ref, 0u);
    }
    EXPECT_EQ(Cache().PendingRequests(), 0);
}

TEST(NavCompressor, LayerStreamsRoundTripThroughZlib) {
    std::vector<uint8_t> grids(300);
    for (size_t i = 0; i < grids.size(); ++i)
        grids[i] = static_cast<uint8_t>(i * 7 / 5);
    CNavZlibCompressor& z = navCompressor();
    std::vector<uint8_t> packed(static_cast<size_t>(z.maxCompressedSize(300)));
    int packedSize = 0;
    ASSERT_TRUE(dtStatusSucceed(z.compress(grids.data(), 300, packed.data(),
                                           static_cast<int>(packed.size()), &packedSize)));
    struct Case {
        const char* name;
        int         inSize;
        int         room;
        bool        ok;
    };
    const Case cases[] = {
        {"exact room", packedSize, 300, true},
        {"more room than the stream fills", packedSize, 400, true},
        {"too little room", packedSize, 299, false},
        {"stream cut", packedSize - 2, 300, false},
        {"no stream", 0, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(static_cast<size_t>(c.room), 0);
        int got = -1;
        EXPECT_EQ(dtStatusSucceed(z.decompress(packed.data(), c.inSize, out.data(), c.room, &got)), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, 300);
            EXPECT_TRUE(std::equal(grids.begin(), grids.end(), out.begin()));
        }
    }
}

TEST(NavMeshMemory, EverythingGoesBackToTheEngineAllocator) {
    sampleMeshBytes();   // built before counting
    unmountAllPacks();
    const long before = allocatorLiveBlocks();
    setFileEnableTavoFS(true);
    navInit();
    mountMembers(mapMembers("mem.lvl", {sampleMeshBytes()}));
    ASSERT_TRUE(navLoadMeshes("mem.lvl"));
    EXPECT_GT(allocatorLiveBlocks(), before);
    dtObstacleRef ref = 0;
    ASSERT_TRUE(navObstacleAdd(0, Vec3{0, 15, 0}, 2.0f, 3.0f, kNavAreaHardObstacle, ref));
    navUpdateTileCaches(kTick);
    navShutdown();
    unmountAllPacks();
    EXPECT_EQ(allocatorLiveBlocks(), before);
}
