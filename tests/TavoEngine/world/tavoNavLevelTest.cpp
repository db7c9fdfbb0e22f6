// The navigation of the shipped map Simple.lvl, read from the packs the
// build makes (varnBase.tpk and varn.tpk beside the program): both mesh
// kinds load with the level, they are what the builder makes of the map's
// navigation geometry, nearest points, paths and walking agents keep a
// unit's radius off the walls, the centre post and the slab's edge, and the
// two player starts are joined by a path round the post.
//
// The map, in game coordinates: the ground slab from -64 to 64 in x and y
// with its top at z = 0; walls 8 long and 1 thick across x = 0 at y = -12
// and y = 12; the beacon post, 0.5 square, at the centre; the starts at
// (-40, 0) and (40, 0). The loose crates are not part of the meshes.

#include "navTestUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <DetourNavMeshQuery.h>
#include <zlib.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNavAgents.h"

namespace {

constexpr float kTick     = 1.0f / 60.0f;
constexpr float kSlabHalf = 64.0f;

// What units must keep off, as boxes in the ground plane.
struct CBlocker {
    const char* name;
    float minX, minY, maxX, maxY;
};
const CBlocker kBlockers[] = {
    {"WallSouth", -4.0f, -12.5f, 4.0f, -11.5f},
    {"WallNorth", -4.0f, 11.5f, 4.0f, 12.5f},
    {"CentreBeacon", -0.25f, -0.25f, 0.25f, 0.25f},
};

float horizontal(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return mSqrt(dx * dx + dy * dy);
}

// Horizontal distance from p to the nearest blocker or to the slab's edge,
// and what that is.
float clearance(const Vec3& p, std::string* what = nullptr) {
    float best = kSlabHalf - std::max(mAbs(p.x), mAbs(p.y));
    if (what) *what = "the slab's edge";
    for (const CBlocker& b : kBlockers) {
        const float dx = std::max({b.minX - p.x, 0.0f, p.x - b.maxX});
        const float dy = std::max({b.minY - p.y, 0.0f, p.y - b.maxY});
        const float d = mSqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            if (what) *what = b.name;
        }
    }
    return best;
}

// How much closer than its agent radius a mesh may bring a unit to a
// blocker: contours are simplified within 1.3 cells of the eroded cells.
float slack(int mesh) { return 1.5f * navMeshSlot(mesh)->settings.cellSize; }
float radius(int mesh) { return navMeshSlot(mesh)->settings.agentRadius; }

// The point keeps the mesh's unit off everything and stands on the ground
// (the polygons of a tile-cache mesh may stand up to one cell above it).
void expectClear(int mesh, const Vec3& p, const char* where) {
    std::string what;
    const float d = clearance(p, &what);
    EXPECT_GE(d, radius(mesh) - slack(mesh))
        << where << " (" << p.x << ", " << p.y << ") is " << d << " from " << what;
    EXPECT_GE(p.z, -0.01f) << where << " (" << p.x << ", " << p.y << ")";
    EXPECT_LE(p.z, navMeshSlot(mesh)->settings.cellHeight + 0.01f) << where << " (" << p.x << ", " << p.y << ")";
}

// The straight path between two game points on a mesh, as navPathLength
// plans it (nearest polygons within 4, the point filter); empty when none.
std::vector<Vec3> straightPath(int mesh, const Vec3& from, const Vec3& to) {
    dtNavMeshQuery* query = navQueryFor(mesh);
    if (!query) return {};
    const dtQueryFilter* filter = &navModule().pointFilter;
    const float ext[3] = {4, 4, 4};
    float a[3], b[3], na[3], nb[3];
    navFromGame(from, a);
    navFromGame(to, b);
    dtPolyRef ra = 0, rb = 0;
    if (dtStatusFailed(query->findNearestPoly(a, ext, filter, &ra, na)) || !ra ||
        dtStatusFailed(query->findNearestPoly(b, ext, filter, &rb, nb)) || !rb)
        return {};
    std::vector<dtPolyRef> polys(kNavMaxPathPolys);
    int polyCount = 0;
    if (dtStatusFailed(query->findPath(ra, rb, na, nb, filter, polys.data(), &polyCount, kNavMaxPathPolys)))
        return {};
    std::vector<float> points(3 * 256);
    int count = 0;
    if (dtStatusFailed(query->findStraightPath(na, nb, polys.data(), polyCount, points.data(), nullptr,
                                               nullptr, &count, 256)))
        return {};
    std::vector<Vec3> corners;
    for (int i = 0; i < count; ++i) corners.push_back(navToGame(&points[3 * i]));
    return corners;
}

// A unit that walks toward the first corner at its speed, never past it.
struct CWalker {
    int   handle = -1;
    float speed  = 8.0f;
};

void seekFirstCorner(void* owner, Vec3& velocity, const Vec3* corners, int count, float dt) {
    CWalker& w = *static_cast<CWalker*>(owner);
    Vec3 pos;
    navAgentPosition(w.handle, pos);
    const float d = count > 0 ? horizontal(corners[0], pos) : 0.0f;
    if (d <= 0.0f) {
        velocity = Vec3{0, 0, 0};
        return;
    }
    const float step = std::min(w.speed, d / dt);
    velocity = Vec3{(corners[0].x - pos.x) / d * step, (corners[0].y - pos.y) / d * step, 0};
}

class NavLevel : public testing::Test {
protected:
    Vec3 starts[2];

    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        clearLevelLists();
        navInit();
        navClear();
        // The game's own packs, in the game's mount order.
        for (const char* pack : {"varnBase.tpk", "varn.tpk"}) {
            const std::string path = std::string(QUORVEL_BINARY_DIR) + "/" + pack;
            ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: build pack_varnBase";
            ASSERT_TRUE(mountPack(path.c_str())) << lastFileError();
        }
        setCurrentMapName("Simple.lvl");
        LevelObjectList signals, children;
        ASSERT_TRUE(readLevelByName("Simple.lvl", signals, children));
        ASSERT_EQ(navMeshCount(), 2) << navLastError();

        ASSERT_EQ(levelStarts().size(), 2u);
        for (const CLevelStart& s : levelStarts()) {
            ASSERT_TRUE(s.team == 0 || s.team == 1);
            starts[s.team] = s.position;
        }
    }
    void TearDown() override {
        clearLevelLists();
        navShutdown();
        unmountAllPacks();
        mapMenuStateReset();
    }
};

}  // namespace

TEST_F(NavLevel, MeshKindsLoadWithTheLevel) {
    // Mesh 1 is the one for large units.
    const CNavMeshSettings& small = navMeshSlot(0)->settings;
    const CNavMeshSettings& large = navMeshSlot(1)->settings;
    EXPECT_GT(large.agentRadius, small.agentRadius);
    EXPECT_GT(large.agentHeight, small.agentHeight);

    // Clearing the level lets them go; reading it again brings them back.
    navClear();
    EXPECT_EQ(navMeshCount(), 0);
    LevelObjectList signals, children;
    clearLevelLists();
    ASSERT_TRUE(readLevelByName("Simple.lvl", signals, children));
    EXPECT_EQ(navMeshCount(), 2) << navLastError();
}

// The packed meshes are the builder's output for the map's geometry with
// their own kind's settings: not stale, not built with the other kind's
// settings, and the same bytes from the build's run of the tool as from a
// run here. The arena's all-computer and network variants have the arena's
// meshes under their own names.
TEST_F(NavLevel, PackedMeshesAreBuiltFromTheMapsGeometry) {
    struct Case {
        const char*              geometry;
        std::vector<std::string> maps;
    };
    const Case cases[] = {
        {"Simple.obj", {"Simple.lvl"}},
        {"Arena.obj", {"Arena.lvl", "ArenaAI.lvl", "ArenaNet.lvl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        const std::filesystem::path source =
            std::filesystem::path(QUORVEL_SOURCE_DIR) / "data/navData/src" / c.geometry;
        std::ifstream in(source, std::ios::binary);
        ASSERT_TRUE(in) << source;
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CNavGeometry geometry;
        std::string error;
        ASSERT_TRUE(navParseObjGeometry(text.data(), text.size(), geometry, error)) << error;

        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE("mesh " + std::to_string(kind));
            CNavMeshSettings settings;
            ASSERT_TRUE(loadNavMeshSettings(kind, settings, error)) << error;
            CNavMeshFile built;
            ASSERT_TRUE(navBuildMesh(geometry, settings, built, error)) << error;
            const std::vector<uint8_t> expected = nav_test::encodeMesh(built);

            for (const std::string& map : c.maps) {
                const std::string member = "data/navData/" + map + std::to_string(kind) + ".nmesh";
                CMemReader packed;
                ASSERT_TRUE(fileOpen(member.c_str(), packed, kFileNoCache)) << member;
                const std::vector<uint8_t> bytes(packed.Data(), packed.Data() + packed.Size());
                packed.Reset();
                EXPECT_TRUE(bytes == expected) << member << " differs from a fresh build (" << bytes.size()
                                               << " against " << expected.size() << " bytes)";
            }
        }
    }
}

TEST_F(NavLevel, NearestPointsOnTheSlab) {
    struct Case {
        const char* name;
        Vec3        point;
        Vec3        extent;
        bool        found;
    };
    const Case cases[] = {
        {"open ground, from above", {10, 30, 2}, {1, 1, 4}, true},
        {"a player start", {-40, 0, 2}, {4, 4, 4}, true},
        {"far off the slab", {75, 10, 0}, {4, 4, 4}, false},
        {"far below the slab", {10, 30, -10}, {4, 4, 4}, false},
    };
    for (int mesh = 0; mesh < 2; ++mesh) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mesh " + std::to_string(mesh));
            Vec3 nearest{7, 7, 7};
            ASSERT_EQ(navNearestPoint(mesh, false, c.point, c.extent, nearest), c.found);
            if (!c.found) continue;
            expectClear(mesh, nearest, "the nearest point");
            EXPECT_NEAR(nearest.x, c.point.x, 0.001f);
            EXPECT_NEAR(nearest.y, c.point.y, 0.001f);
        }
    }
}

// A point in a wall, on the post or just off the slab is moved onto the
// mesh's edge: a unit's radius from what it was in, no farther.
TEST_F(NavLevel, NearestPointsFromOffTheMeshLandOnItsEdge) {
    struct Case {
        const char* name;
        Vec3        point;
    };
    const Case cases[] = {
        {"inside the south wall", {0, -12, 1.5f}},
        {"beside the south wall", {2, -12.7f, 0}},
        {"on the beacon", {0, 0, 1.25f}},
        {"just off the slab", {64.5f, 10, 0}},
    };
    for (int mesh = 0; mesh < 2; ++mesh) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mesh " + std::to_string(mesh));
            Vec3 nearest{7, 7, 7};
            ASSERT_TRUE(navNearestPoint(mesh, false, c.point, Vec3{4, 4, 4}, nearest))
                << "no point found: the nearest point lies on a polygon's edge, and the height there "
                   "must be taken even where the library's polygon height query refuses edge points";
            expectClear(mesh, nearest, "the nearest point");
            EXPECT_LE(clearance(nearest), radius(mesh) + slack(mesh));
            EXPECT_LE(horizontal(nearest, c.point), radius(mesh) + 1.0f + slack(mesh));
        }
    }
}

namespace {

struct Route {
    const char* name;
    int         from;       // index of a player start, or -1: use fromPoint
    int         to;
    Vec3        fromPoint;
    Vec3        toPoint;
};
// From one player start to the other (the beacon stands between them), and
// from one side of the south wall to the other.
const Route kRoutes[] = {
    {"start 0 to start 1", 0, 1, {}, {}},
    {"start 1 to start 0", 1, 0, {}, {}},
    {"across the south wall", -1, -1, {0, -16, 0}, {0, -8, 0}},
};

}  // namespace

TEST_F(NavLevel, PathsBendRoundWhatStandsBetween) {
    for (int mesh = 0; mesh < 2; ++mesh) {
        for (const Route& r : kRoutes) {
            SCOPED_TRACE(std::string(r.name) + ", mesh " + std::to_string(mesh));
            const Vec3 from = r.from >= 0 ? starts[r.from] : r.fromPoint;
            const Vec3 to = r.to >= 0 ? starts[r.to] : r.toPoint;
            float length = 0.0f;
            ASSERT_TRUE(navPathLength(mesh, from, to, length));
            const std::vector<Vec3> corners = straightPath(mesh, from, to);
            ASSERT_GE(corners.size(), 3u) << "the path goes straight through";
            EXPECT_LT(horizontal(corners.front(), from), 0.01f);
            EXPECT_LT(horizontal(corners.back(), to), 0.01f);

            // Every point along the way keeps the unit off the blockers.
            float walked = 0.0f;
            for (size_t i = 1; i < corners.size(); ++i) {
                const Vec3 a = corners[i - 1], b = corners[i];
                walked += horizontal(a, b);
                for (int s = 0; s <= 100; ++s) {
                    const float t = static_cast<float>(s) / 100.0f;
                    expectClear(mesh, Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t},
                                "a point of the path");
                }
            }
            EXPECT_NEAR(length, walked, 0.01f);
            EXPECT_GT(length, horizontal(from, to) + 0.01f);
        }
    }

    // Nothing leads off the slab.
    float length = -1.0f;
    EXPECT_FALSE(navPathLength(0, starts[0], Vec3{90, 0, 0}, length));
    EXPECT_EQ(length, -1.0f);
}

TEST_F(NavLevel, AgentsWalkTheRoutes) {
    for (int mesh = 0; mesh < 2; ++mesh) {
        for (const Route& r : kRoutes) {
            SCOPED_TRACE(std::string(r.name) + ", mesh " + std::to_string(mesh));
            // A unit stands on the ground: starts are placed on the mesh first.
            Vec3 from, to;
            ASSERT_TRUE(navNearestPoint(mesh, false, r.from >= 0 ? starts[r.from] : r.fromPoint,
                                        Vec3{4, 4, 4}, from));
            ASSERT_TRUE(navNearestPoint(mesh, false, r.to >= 0 ? starts[r.to] : r.toPoint, Vec3{4, 4, 4}, to));
            float length = 0.0f;
            ASSERT_TRUE(navPathLength(mesh, from, to, length));

            CWalker w;
            w.handle = navAgentCreate(mesh, 0, seekFirstCorner, &w);
            ASSERT_GE(w.handle, 0);
            navAgentSetPosition(w.handle, from);
            ASSERT_TRUE(navAgentSetTarget(w.handle, to, 0.5f));

            int arrived = -1;
            float walked = 0.0f;
            Vec3 previous = from;
            for (int tick = 0; tick < 3000 && arrived < 0; ++tick) {
                navUpdate(kTick);
                Vec3 p;
                navAgentPosition(w.handle, p);
                walked += horizontal(p, previous);
                previous = p;
                expectClear(mesh, p, "the agent");
                if (HasFailure()) break;
                if (horizontal(p, to) < 0.05f) arrived = tick;
            }
            navAgentRelease(w.handle);
            ASSERT_GE(arrived, 0) << "the agent never reached its target";
            // It followed the planned path, not a detour.
            EXPECT_LT(walked, length + 0.5f);
            EXPECT_LT(static_cast<float>(arrived) * kTick, length / w.speed + 0.5f);
        }
    }
}

// A patch pack mounted before the game's packs brings a damaged mesh 0 of
// the map: one ground cell of a layer connects out of the layer
// (the tile cache's contour tracer would read outside the grids). The map
// still loads, like one without meshes: the whole file is refused with a
// message, navigation stays off, and the navigation tick and queries run
// without a fault.
TEST(NavLevelPatched, DamagedMeshInAPackLoadsTheMapWithoutNavigation) {
    unmountAllPacks();
    setFileEnableTavoFS(true);
    clearLevelLists();
    navInit();
    navClear();
    const std::string base = std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk";
    const std::string game = std::string(QUORVEL_BINARY_DIR) + "/varn.tpk";
    ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    ASSERT_TRUE(mountPack(game.c_str())) << lastFileError();
    const char* member = "data/navData/Simple.lvl0.nmesh";
    CMemReader packed;
    ASSERT_TRUE(fileOpen(member, packed, kFileNoCache));
    CNavMeshFile mesh;
    std::string error;
    ASSERT_TRUE(decodeNavMeshFile(packed.Data(), packed.Size(), mesh, error)) << error;
    packed.Reset();
    unmountAllPacks();

    // The first layer with ground in its first column.
    size_t tile = 0;
    int row = -1;
    std::vector<uint8_t> grids;
    for (; tile < mesh.tiles.size() && row < 0; ++tile) {
        const CNavTileLayer& t = mesh.tiles[tile];
        const size_t cells = static_cast<size_t>(t.header.width) * t.header.height;
        grids.resize(3 * cells);
        ASSERT_TRUE(t.present && inflateExact(t.stream.data(), t.stream.size(), grids.data(), grids.size()));
        for (int y = 0; y < t.header.height && row < 0; ++y)
            if (grids[cells + static_cast<size_t>(y) * t.header.width] == kNavAreaWalkable)
                row = y;
    }
    ASSERT_GE(row, 0) << "no layer has ground in its first column";
    CNavTileLayer& layer = mesh.tiles[--tile];
    // A link toward -x, where the tile border has a portal: out of the layer.
    uint8_t& cons = grids[2 * grids.size() / 3 + static_cast<size_t>(row) * layer.header.width];
    cons = static_cast<uint8_t>((cons & ~0x10) | 0x01);
    uLongf size = compressBound(static_cast<uLong>(grids.size()));
    layer.stream.resize(size);
    ASSERT_EQ(Z_OK, compress(layer.stream.data(), &size, grids.data(), grids.size()));
    layer.stream.resize(size);

    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{member, nav_test::encodeMesh(mesh)}}, "patch"));
    ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    ASSERT_TRUE(mountPack(game.c_str())) << lastFileError();
    setCurrentMapName("Simple.lvl");
    LevelObjectList signals, children;
    testing::internal::CaptureStderr();
    const bool loaded = readLevelByName("Simple.lvl", signals, children);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(levelStarts().size(), 2u);
    EXPECT_EQ(navMeshCount(), 0);
    EXPECT_EQ(navLastError().rfind(member, 0), 0u) << navLastError();
    const std::string cell = "tile " + std::to_string(tile) + ": cell (0, " + std::to_string(row) +
                             ") connects in direction 0 out of the";
    EXPECT_NE(navLastError().find(cell), std::string::npos) << navLastError();
    EXPECT_NE(printed.find(navLastError()), std::string::npos) << printed;

    for (int tick = 0; tick < 10; ++tick)
        navUpdate(kTick);
    Vec3 nearest;
    float length = 0.0f;
    EXPECT_FALSE(navNearestPoint(0, false, Vec3{-40, 0, 0}, Vec3{4, 4, 4}, nearest));
    EXPECT_FALSE(navPathLength(0, Vec3{-40, 0, 0}, Vec3{40, 0, 0}, length));

    clearLevelLists();
    navShutdown();
    unmountAllPacks();
    mapMenuStateReset();
}
