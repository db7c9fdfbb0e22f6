// Path-length queries through the navigation layer against the same work
// done with bare Detour calls on the same navigation mesh.
//
// The mesh is the sample ground with its wall (tavoNavBuild.h), built and
// packed here, then loaded through navLoadMeshes. Both sides find the
// nearest polygons of the two points, a path and its straight path, and sum
// the segment lengths; the layer adds the axis conversion, its checks and
// the engine square root.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavBuild.h"

namespace {

struct Route {
    Vec3 from, to;
};
// Across the wall (round its end), through the gap, and a short hop.
const Route kRoutes[] = {
    {{-10, 0, 0}, {10, 0, 0}},
    {{-15, 15, 0}, {15, 12, 0}},
    {{-15, -15, 0}, {-12, -13, 0}},
    {{-18, -18, 0}, {18, -18, 0}},
};

bool setUpOnce() {
    static bool ready = false;
    if (ready)
        return true;
    CNavMeshSettings s;
    s.tileSizeInVoxels = 32;
    s.cellSize = 0.25f;
    s.cellHeight = 0.2f;
    s.walkableSlopeAngle = 45.0f;
    s.agentHeight = 2.0f;
    s.agentMaxClimb = 0.6f;
    s.agentRadius = 0.5f;
    CNavMeshFile mesh;
    std::vector<uint8_t> meshBytes, pack;
    std::string error;
    if (!navBuildMesh(navSampleGeometry(), s, mesh, error) || !encodeNavMeshFile(mesh, meshBytes, error))
        return false;
    const std::string settings = formatNavMeshSettings(s);
    std::vector<CPackSource> members = {
        {"data/navData/bench.lvl0.nmesh", meshBytes},
        {"data/gameScripts/NavMesh0.txt", std::vector<uint8_t>(settings.begin(), settings.end())},
    };
    if (!buildPack(members, pack, error))
        return false;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorvelNavQueryBench.tpk";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(pack.data(), 1, pack.size(), f);
    std::fclose(f);
    if (!mountPack(path.c_str()))
        return false;
    navInit();
    ready = navLoadMeshes("bench.lvl");
    return ready;
}

void BM_PathLengthNavLayer(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = kRoutes[i++ % 4];
        float length = 0.0f;
        benchmark::DoNotOptimize(navPathLength(0, r.from, r.to, length));
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_PathLengthNavLayer);

void BM_PathLengthBareDetour(benchmark::State& state) {
    if (!setUpOnce()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(navMeshSlot(0)->mesh, kNavQueryNodes);
    dtQueryFilter filter;
    filter.setAreaCost(3, 2.5f);
    filter.setAreaCost(4, 2.5f);
    std::vector<dtPolyRef> path(kNavMaxPathPolys);
    std::vector<float> points(3 * kNavMaxStraightPath);
    const float ext[3] = {4, 4, 4};
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = kRoutes[i++ % 4];
        // The points in navigation order, as a caller of the library holds them.
        const float a[3] = {r.from.y, r.from.z, r.from.x};
        const float b[3] = {r.to.y, r.to.z, r.to.x};
        float pa[3], pb[3];
        dtPolyRef ra = 0, rb = 0;
        query->findNearestPoly(a, ext, &filter, &ra, pa);
        query->findNearestPoly(b, ext, &filter, &rb, pb);
        int n = 0;
        query->findPath(ra, rb, pa, pb, &filter, path.data(), &n, kNavMaxPathPolys);
        int count = 0;
        query->findStraightPath(pa, pb, path.data(), n, points.data(), nullptr, nullptr, &count,
                                kNavMaxStraightPath);
        float length = 0.0f;
        for (int k = 1; k < count; ++k) {
            const float dx = points[3 * k] - points[3 * k - 3];
            const float dy = points[3 * k + 1] - points[3 * k - 2];
            const float dz = points[3 * k + 2] - points[3 * k - 1];
            length += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        benchmark::DoNotOptimize(length);
    }
    dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_PathLengthBareDetour);

}  // namespace
