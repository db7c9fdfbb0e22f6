#pragma once
// The navigation layer: the current map's navigation meshes and the direct
// queries on them. The agents that walk the meshes and the per-tick
// `navUpdate` are in tavoNavAgents.h, their path searches in
// tavoNavRequests.h.
//
// Ground units walk on navigation meshes built offline per map, one mesh
// per kind of walker (tavoNavBuild.h builds them, tavoNavMeshFile.h holds
// the file formats). At the start of each level read `navLoadMeshes` loads
// "data/navData/<map><n>.nmesh" for n = 0, 1, ... up to the first file the
// packs do not hold, each with its settings "data/gameScripts/NavMesh<n>.txt";
// a map with no such file has no navigation (every query fails, the tile
// update does nothing). Only meshes 0 and 1 are ever loaded (an agent keeps
// obstacle slots for two meshes); further files are left alone. Loading
// stops at the first mesh that fails; the meshes before it stay loaded and
// the failed one is dropped whole (a damaged file is refused with a
// message, kept in `navLastError` and written to stderr). `navClear` frees
// them all at the level clear.
//
// A level that imports others reads several files, and each read loads the
// current map's meshes again. When the meshes in memory were loaded for
// the same map from the same bytes (mesh file and settings) and nothing has
// changed them since (`CNavTileCache::AsLoaded`), they are kept instead of
// being built a second time: the load would give exactly them. Everything
// else `navClear` does still happens (request queue emptied, agents forget
// obstacles and boundaries, the agent query re-pointed at first use).
//
// Coordinates. The navigation library's up axis is y: a game point
// (x, y, z) is the navigation point (y, z, x). Every value handed to or
// taken from the library crosses through `navFromGame` / `navToGame`;
// functions of this header take and give game points unless they say
// otherwise.
//
// Module state (`CNavModule`, one for the program): per loaded mesh its
// navigation mesh, its tile cache with the painted obstacles
// (tavoNavObstacles.h) and its settings; the agent query object (2048
// nodes), pointed at whichever mesh was used last; the five query filters;
// and the navigation lock. Filters (include flags 0xFFFF; areas not named
// cost 1):
//   point filter   areas 3 and 4 cost 2.5              nearest point, path length
//   move filter A  area 4 costs 2.5, excludes flag 2   surface moves, ray casts
//   move filter B  areas 3 and 4 cost 2.5, excl. 2     (agents with flag 0x04)
//   path filter A  areas 3 and 4 cost 2.5              path requests (flag 0x04)
//   path filter B  area 4 costs 2.5                    path requests
// Polygons of area 4 carry flag 2, all others flag 1, so the move filters
// keep out of area 4 while paths may cross it at a cost.
//
// Sums of lengths and every other float this layer computes take their
// square roots from the engine maths library (tavoMathLib.h).
//
// Threads: everything runs on the main thread inside the game tick. The
// tile-cache update (`navUpdateTileCaches`) runs under the navigation
// lock, and so do obstacle additions and removals.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoNavMeshFile.h"
#include "TavoEngine/world/tavoNavObstacles.h"

constexpr int   kNavMaxMeshes        = 2;
constexpr int   kNavQueryNodes       = 2048;
constexpr int   kNavMaxPathPolys     = 2048;
constexpr int   kNavMaxStraightPath  = 2048;
constexpr int   kNavMaxObstacles     = 128;
constexpr float kNavObstacleAreaCost = 2.5f;

// Game order <-> navigation order.
inline void navFromGame(const Vec3& g, float out[3]) {
    out[0] = g.y;
    out[1] = g.z;
    out[2] = g.x;
}
inline Vec3 navToGame(const float n[3]) { return Vec3{n[2], n[0], n[1]}; }

// One loaded mesh.
struct CNavMeshSlot {
    dtNavMesh*       mesh = nullptr;       // owned (dtFreeNavMesh)
    CNavTileCache    tileCache;
    CNavMeshSettings settings;
    std::vector<uint8_t> fileBytes;        // the mesh file it was loaded from

                     CNavMeshSlot() = default;
                     ~CNavMeshSlot();
                     CNavMeshSlot(const CNavMeshSlot&) = delete;
    CNavMeshSlot&    operator=(const CNavMeshSlot&) = delete;
};

struct CNavModule {
    std::vector<std::unique_ptr<CNavMeshSlot>> meshes;   // the loaded meshes, 0 .. count-1
    dtNavMeshQuery*  agentQuery     = nullptr;            // owned; 2048 nodes
    int              agentQueryMesh = -1;                 // mesh the query points at
    dtQueryFilter    pointFilter;
    dtQueryFilter    moveFilterA;
    dtQueryFilter    moveFilterB;
    dtQueryFilter    pathFilterA;
    dtQueryFilter    pathFilterB;
    std::mutex       lock;                                // the navigation lock
    std::string      lastError;
    std::string      loadedMap;                           // map of the meshes, when all of its loaded
    int              meshesBuilt    = 0;                  // meshes built by loads since the start
    // Scratch of the path-length query.
    std::vector<dtPolyRef> pathPolys;
    std::vector<float>     straightPath;
};
CNavModule&  navModule();

// Program start: allocation hooks (engine allocator), the agent query, the
// filters, the path request queue (emptied) and the agent table (cleared,
// with its proximity grid; tavoNavAgents.h). Loading and the queries call it
// when it has not run.
void         navInit();
// Program end and tests: navClear, then the queries, the grid and the
// agent table are freed.
void         navShutdown();

// Loads the meshes of the map (its name as loaded, extension included; null
// = the current map name). False when the map has no mesh files or loading
// stopped early.
bool         navLoadMeshes(const char* mapName = nullptr);
// Level clear: the request queue is emptied and the meshes are freed. The
// agents stay (their units release them) but forget their obstacles, which
// went with the tile caches.
void         navClear();
int          navMeshCount();
CNavMeshSlot* navMeshSlot(int mesh);                  // null out of range
// The agent query pointed at the mesh (re-initialised when it pointed at
// another); null when the mesh is not loaded.
dtNavMeshQuery* navQueryFor(int mesh);
const std::string& navLastError();

// Nearest point of the mesh within the box of half-size extent around
// point, with its z the polygon's height there. useMoveFilterB selects move
// filter B, else the point filter.
bool         navNearestPoint(int mesh, bool useMoveFilterB, const Vec3& point, const Vec3& extent,
                             Vec3& nearest);
// Length of the straight path between the points (nearest polygons within
// (4, 4, 4), point filter); false when the mesh is not loaded or no complete
// path exists.
bool         navPathLength(int mesh, const Vec3& from, const Vec3& to, float& length);

// Obstacles: a cylinder standing on base (game point), painted with area 3
// or 4 at the next tile update. False when the mesh is not loaded or the
// tile cache refuses (full; the caller retries later).
bool         navObstacleAdd(int mesh, const Vec3& base, float radius, float height, uint8_t area,
                            dtObstacleRef& ref);
bool         navObstacleRemove(int mesh, dtObstacleRef ref);
// Every mesh's tile cache applies its obstacle changes (under the lock).
void         navUpdateTileCaches(float dt);
