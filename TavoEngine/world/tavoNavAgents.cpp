#include "TavoEngine/world/tavoNavAgents.h"

#include <algorithm>
#include <vector>

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourProximityGrid.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavRequests.h"

namespace {

// The grid holds one item per cell an agent's square touches; a square of
// up to one cell spans at most four cells, so every agent always fits.
constexpr int   kGridItems              = 4 * kNavMaxAgents;
constexpr float kGridCellSize           = 10.0f;
// The grid is kept in sizes of kGridItems, kGridItems / 2, ... down to
// kGridSmallest items. A grid clears its whole bucket array (one bucket per
// item it can hold) every tick, so each tick uses the smallest size its
// items fit in rather than always the largest.
constexpr int   kGridSizes              = 8;
constexpr int   kGridSmallest           = kGridItems >> (kGridSizes - 1);
static_assert(kGridSmallest > 0 && (kGridSmallest << (kGridSizes - 1)) == kGridItems,
              "every grid size is the largest halved a whole number of times");
constexpr float kPlaceHalfExtent        = 4.0f;
constexpr float kPlaceUnmovedSq         = 0.01f;     // horizontal, squared
constexpr float kPlaceUnmovedHeight     = 0.5f;
constexpr float kRecoverHalfExtent      = 0.5f;
constexpr int   kValidLeadingPolys      = 3;
constexpr float kCornerReachedSq        = 0.0004f;   // 0.02 horizontally, squared
constexpr float kRayReachRadii          = 30.0f;
constexpr float kRayPassed              = 0.9f;
constexpr int   kRayMaxPolys            = 5;
constexpr int   kShortCorridor          = 5;
constexpr float kNeighbourRangeRadii    = 12.0f;
constexpr float kSeparationMinSq        = 0.00001f;
constexpr float kSeparationMinWeight    = 0.0001f;
constexpr float kObstacleHeightFactor   = 1.5f;
constexpr float kWideObstacleFactor     = 3.0f;
const char* const kLimitWarning = "gamemsg syschat Warning approaching physical navmesh limit";

// A removal the tile cache could not take yet.
struct CPendingRemoval {
    int           mesh;
    dtObstacleRef ref;
};

struct CAgentTable {
    CNavAgent                    agents[kNavMaxAgents];
    int                          inUse = 0;
    std::vector<uint16_t>        live;         // the agents not free, in index order
    dtProximityGrid*             grids[kGridSizes] = {};   // kGridSmallest items up to kGridItems
    dtProximityGrid*             grid  = nullptr;          // this tick's, one of `grids`
    std::vector<uint16_t>        active;       // this tick's active agents, moving first
    std::vector<uint8_t>         moving;       // per active entry: in this tick's moving set
    std::vector<CPendingRemoval> removals;
    void                         (*warningSink)(const char*) = nullptr;
};

CAgentTable& agentTable() {
    static CAgentTable table;
    return table;
}

// What one tick reads of the meshes, looked up once per tick instead of per
// agent and call: the module, and per agent mesh slot whether it is loaded
// and its agent radius and height. Set by `navUpdate` before any agent work.
struct CTickMeshes {
    CNavModule*         module = nullptr;
    const CNavMeshSlot* slots[kNavAgentMeshSlots] = {};
    float               radius[kNavAgentMeshSlots] = {};
    float               height[kNavAgentMeshSlots] = {};
    int                 obstacleMeshes = 0;   // meshes an idle agent marks
};
CTickMeshes g_tick;

void prepareTick() {
    g_tick.module = &navModule();
    const int count = navMeshCount();
    for (int m = 0; m < kNavAgentMeshSlots; ++m) {
        g_tick.slots[m] = m < count ? navMeshSlot(m) : nullptr;
        g_tick.radius[m] = g_tick.slots[m] ? g_tick.slots[m]->settings.agentRadius : 0.0f;
        g_tick.height[m] = g_tick.slots[m] ? g_tick.slots[m]->settings.agentHeight : 0.0f;
    }
    g_tick.obstacleMeshes = count < kNavAgentMeshSlots ? count : kNavAgentMeshSlots;
}

// The agent query pointed at the mesh, as `navQueryFor` gives it; the
// query already pointing there (the common case) skips the lookup.
dtNavMeshQuery* tickQueryFor(int mesh) {
    const CNavModule& m = *g_tick.module;
    return m.agentQueryMesh == mesh && m.agentQuery ? m.agentQuery : navQueryFor(mesh);
}

const dtQueryFilter& tickMoveFilter(const CNavAgent& a) {
    const CNavModule& m = *g_tick.module;
    return (a.flags & kNavAgentCostlySoftAreas) ? m.moveFilterB : m.moveFilterA;
}

CNavAgent* agentAt(int handle) {
    if (handle < 0 || handle >= kNavMaxAgents)
        return nullptr;
    CNavAgent& a = agentTable().agents[handle];
    return a.state == kNavAgentFree ? nullptr : &a;
}

float distSq2D(const float* a, const float* b) {
    const float dx = a[0] - b[0];
    const float dz = a[2] - b[2];
    return dx * dx + dz * dz;
}

void copy3(float* out, const float* in) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void runWarning() {
    CAgentTable& t = agentTable();
    if (t.warningSink)
        t.warningSink(kLimitWarning);
    else
        consoleExecute(kLimitWarning);
}

// --- Obstacles -----------------------------------------------------------------------

void removeObstacle(int mesh, dtObstacleRef ref) {
    // The mesh may be gone (nothing left to remove); a tile cache with a
    // full request queue takes the removal at a later tick.
    if (!navObstacleRemove(mesh, ref) && navMeshSlot(mesh))
        agentTable().removals.push_back({mesh, ref});
}

void removeObstacles(CNavAgent& a) {
    for (int m = 0; m < kNavAgentMeshSlots; ++m) {
        if (a.obstacles[m])
            removeObstacle(m, a.obstacles[m]);
        a.obstacles[m] = 0;
    }
    a.obstacleCountdown = kNavObstacleCountdown;
}

void retryRemovals() {
    std::vector<CPendingRemoval>& list = agentTable().removals;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const CPendingRemoval r = list[i];
        if (navMeshSlot(r.mesh) && !navObstacleRemove(r.mesh, r.ref))
            list[kept++] = r;
    }
    list.resize(kept);
}

uint8_t obstacleArea(const CNavAgent& a, int mesh) {
    const uint8_t hardFlag = mesh == 0 ? kNavAgentHardObstacle : kNavAgentHardElsewhere;
    return (a.flags & hardFlag) ? kNavAreaHardObstacle : kNavAreaSoftObstacle;
}

void refreshObstacles(CNavAgent& a) {
    if (!(a.flags & (kNavAgentSoftObstacle | kNavAgentHardObstacle)))
        return;
    if (a.obstacleCountdown > 0)
        --a.obstacleCountdown;
    if (a.obstacleCountdown > 0)
        return;
    if (!g_tick.slots[a.mesh])
        return;
    const float height = g_tick.height[a.mesh];
    float radius = g_tick.radius[a.mesh];
    if (a.flags & kNavAgentWideObstacle)
        radius = radius * kWideObstacleFactor;
    float base[3];
    copy3(base, a.pos);
    base[1] = a.pos[1] - height * 0.5f;
    const int meshes = g_tick.obstacleMeshes;
    for (int m = 0; m < meshes; ++m) {
        if (a.obstacles[m])
            continue;
        dtObstacleRef ref = 0;
        // A refusal (tile cache full) leaves the slot empty: tried again next tick.
        if (navObstacleAdd(m, navToGame(base), radius + g_tick.radius[m],
                           height * kObstacleHeightFactor, obstacleArea(a, m), ref))
            a.obstacles[m] = ref;
    }
}

// --- Planning ------------------------------------------------------------------------

// The nearest polygon within the half-extent (point filter); 0 when none.
dtPolyRef nearestPoly(dtNavMeshQuery* query, const float* point, float halfExtent, float* found,
                      const dtQueryFilter& pointFilter = navModule().pointFilter) {
    const float extent[3] = {halfExtent, halfExtent, halfExtent};
    float scratch[3];
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(point, extent, &pointFilter, &ref,
                                              found ? found : scratch)))
        return 0;
    return ref;
}

void planPath(CNavAgent& a) {
    if (a.state == kNavAgentNeedPath) {
        // A resumed agent has dropped its corridor, its start polygon with
        // it: it looks for the polygon under its position again, or it
        // could never plan until it was placed anew.
        if (a.corridorCount < 1) {
            dtNavMeshQuery* query = tickQueryFor(a.mesh);
            const dtPolyRef ref =
                query ? nearestPoly(query, a.pos, kRecoverHalfExtent, nullptr, g_tick.module->pointFilter) : 0;
            if (!ref)
                return;
            a.corridor[0] = ref;
            a.corridorCount = 1;
        }
        if (!a.targetRef)
            return;
        const uint8_t id = navRequestQueue().Request(a.mesh, a.flags, a.corridor[0], a.targetRef,
                                                     a.pos, a.target);
        if (id) {
            a.requestId = id;
            a.state = kNavAgentWaiting;
        }
        return;
    }
    if (a.state != kNavAgentWaiting)
        return;

    CNavRequestQueue& queue = navRequestQueue();
    const dtStatus status = queue.Status(a.requestId);
    if (dtStatusFailed(status)) {
        // Plan again; first make sure both ends still have polygons (a
        // rebuilt tile gives its polygons new references).
        a.requestId = 0;
        a.state = kNavAgentNeedPath;
        dtNavMeshQuery* query = tickQueryFor(a.mesh);
        const dtQueryFilter* filter = &g_tick.module->pointFilter;
        if (!query)
            return;
        if (a.corridorCount < 1 || !query->isValidPolyRef(a.corridor[0], filter)) {
            const dtPolyRef ref = nearestPoly(query, a.pos, kRecoverHalfExtent, nullptr, *filter);
            if (!ref) {
                a.state = kNavAgentIdle;
                return;
            }
            a.corridor[0] = ref;
            a.corridorCount = 1;
        }
        if (!query->isValidPolyRef(a.targetRef, filter)) {
            const dtPolyRef ref = nearestPoly(query, a.target, kRecoverHalfExtent, nullptr, *filter);
            if (!ref) {
                a.state = kNavAgentIdle;
                return;
            }
            a.targetRef = ref;
        }
    } else if (dtStatusSucceed(status)) {
        int count = 0;
        queue.Fetch(a.requestId, a.corridor, &count, kNavCorridorMax);
        a.requestId = 0;
        if (count > 0) {
            a.corridorCount = count;
            a.state = kNavAgentMoving;
        } else {
            a.state = kNavAgentNeedPath;
        }
    }
}

// --- Neighbours ----------------------------------------------------------------------

// The items the grid stores for a square: one per cell it touches, each
// bound's cell taken as the grid takes it (the floor of the bound over the
// cell size). A square whose cells are out of int range, or NaN, counts as
// a full grid.
int gridItemsOf(float minx, float miny, float maxx, float maxy) {
    const float inv = 1.0f / kGridCellSize;
    const float at[4] = {minx * inv, miny * inv, maxx * inv, maxy * inv};
    int64_t cells[4];
    for (int i = 0; i < 4; ++i) {
        if (!(mAbs(at[i]) < 1073741824.0f))   // 2^30; false for NaN
            return kGridItems;
        // The floor: truncated toward zero, one less for a negative fraction.
        const int64_t t = static_cast<int64_t>(at[i]);
        cells[i] = static_cast<float>(t) > at[i] ? t - 1 : t;
    }
    const int64_t columns = cells[2] - cells[0] + 1;
    const int64_t rows = cells[3] - cells[1] + 1;
    if (columns <= 0 || rows <= 0)
        return 0;
    const int64_t items = columns * rows;
    return items < kGridItems ? static_cast<int>(items) : kGridItems;
}

// The smallest grid this tick's items fit in. The grid answers a query
// from the items it holds, cell by cell, whatever its bucket count: a grid
// holding every item gives the same ids in the same order as the largest.
// More items than the largest grid holds go to the largest, which drops
// the same ones it always did.
dtProximityGrid* gridFor(int items) {
    CAgentTable& t = agentTable();
    int size = 0;
    while (size < kGridSizes - 1 && (kGridSmallest << size) < items)
        ++size;
    return t.grids[size];
}

void findNeighbours(CNavAgent& a, int self) {
    CAgentTable& t = agentTable();
    const float range = kNeighbourRangeRadii * g_tick.radius[a.mesh];
    const float height = g_tick.height[a.mesh];

    dtNavMeshQuery* query = tickQueryFor(a.mesh);
    if (query) {
        const float quarter = range * 0.25f;
        const dtQueryFilter& filter = tickMoveFilter(a);
        if (distSq2D(a.pos, a.boundary.getCenter()) > quarter * quarter || !a.boundary.isValid(query, &filter))
            a.boundary.update(a.corridorCount > 0 ? a.corridor[0] : 0, a.pos, range, query, &filter);
    }

    unsigned short ids[kNavMaxNeighbours];
    const int found = t.grid->queryItems(a.pos[0] - range, a.pos[2] - range, a.pos[0] + range,
                                         a.pos[2] + range, ids, kNavMaxNeighbours);
    a.neighbourCount = 0;
    for (int i = 0; i < found; ++i) {
        if (ids[i] == self)
            continue;
        const CNavAgent& other = t.agents[t.active[ids[i]]];
        const float otherHeight = g_tick.height[other.mesh];
        if (mAbs(a.pos[1] - other.pos[1]) >= (height + otherHeight) * 0.5f)
            continue;
        if (distSq2D(a.pos, other.pos) > range * range)
            continue;
        a.neighbours[a.neighbourCount++] = ids[i];
    }
}

// --- Steering, separation, movement ----------------------------------------------------

// False when the agent cannot steer this tick (it then plans again).
bool steerAgent(CNavAgent& a, float dt) {
    const CNavModule& m = *g_tick.module;
    dtNavMeshQuery* query = tickQueryFor(a.mesh);
    if (!query || a.corridorCount < 1) {
        a.state = kNavAgentNeedPath;
        return false;
    }
    const int leading = a.corridorCount < kValidLeadingPolys ? a.corridorCount : kValidLeadingPolys;
    for (int i = 0; i < leading; ++i)
        if (!query->isValidPolyRef(a.corridor[i], &m.pointFilter)) {
            a.state = kNavAgentNeedPath;
            return false;
        }

    float verts[3 * kNavMaxCorners];
    unsigned char cornerFlags[kNavMaxCorners];
    dtPolyRef cornerPolys[kNavMaxCorners];
    int count = 0;
    if (dtStatusFailed(query->findStraightPath(a.pos, a.target, a.corridor, a.corridorCount, verts,
                                               cornerFlags, cornerPolys, &count, kNavMaxCorners))) {
        a.state = kNavAgentNeedPath;
        return false;
    }

    // Corners the agent has reached (the start point always among them) are
    // dropped. The polygon entered at the last one reached is the one the
    // agent now stands on, so the corridor starts there.
    int dropped = 0;
    while (dropped < count && distSq2D(&verts[3 * dropped], a.pos) <= kCornerReachedSq)
        ++dropped;
    const int kept = count - dropped;
    if (dropped > 0 && kept > 0) {
        const dtPolyRef reached = cornerPolys[dropped - 1];
        for (int i = 1; i < a.corridorCount; ++i)
            if (a.corridor[i] == reached) {
                for (int j = i; j < a.corridorCount; ++j)
                    a.corridor[j - i] = a.corridor[j];
                a.corridorCount -= i;
                break;
            }
    }

    if (kept == 0) {
        a.vel[0] = a.vel[1] = a.vel[2] = 0.0f;
        return true;
    }
    // Only the end of the corridor is left: a short corridor that does not
    // reach the target polygon is planned again (the agent goes on for now).
    if (dropped > 0 && kept == 1 && cornerPolys[dropped] == 0 && a.corridorCount <= kShortCorridor &&
        a.corridor[a.corridorCount - 1] != a.targetRef)
        a.state = kNavAgentNeedPath;

    Vec3 corners[kNavMaxCorners];
    for (int i = 0; i < kept; ++i)
        corners[i] = navToGame(&verts[3 * (dropped + i)]);

    // A ray toward the last corner, pushed out to at least 30 agent radii,
    // finds shortcuts across the corridor's first polygons.
    const float* last = &verts[3 * (count - 1)];
    const float reach = kRayReachRadii * g_tick.radius[a.mesh];
    const float offX = last[0] - a.pos[0];
    const float offZ = last[2] - a.pos[2];
    const float d = mSqrt(offX * offX + offZ * offZ) + 0.01f;
    const float scale = reach > 0.0f ? reach / (reach < d ? reach : d) : 1.0f;
    const float rayEnd[3] = {a.pos[0] + offX * scale, last[1], a.pos[2] + offZ * scale};
    float t = 0.0f, normal[3];
    dtPolyRef rayPolys[kRayMaxPolys];
    int rayCount = 0;
    if (dtStatusSucceed(query->raycast(a.corridor[0], a.pos, rayEnd, &tickMoveFilter(a), &t, normal,
                                       rayPolys, &rayCount, kRayMaxPolys)) &&
        t > kRayPassed && rayCount > 1)
        a.corridorCount = dtMergeCorridorStartShortcut(a.corridor, a.corridorCount, kNavCorridorMax,
                                                       rayPolys, rayCount);

    Vec3 velocity = navToGame(a.vel);
    if (a.steer)
        a.steer(a.owner, velocity, corners, kept, dt);
    else
        velocity = Vec3{0, 0, 0};
    navFromGame(velocity, a.vel);
    return true;
}

void separate(CNavAgent& a) {
    const CAgentTable& t = agentTable();
    const float r = g_tick.radius[a.mesh];
    float sumX = 0.0f, sumZ = 0.0f, weight = 0.0f;
    for (int i = 0; i < a.neighbourCount; ++i) {
        const CNavAgent& other = t.agents[t.active[a.neighbours[i]]];
        const float dx = a.pos[0] - other.pos[0];
        const float dz = a.pos[2] - other.pos[2];
        const float distSq = dx * dx + dz * dz;
        if (distSq < kSeparationMinSq || distSq > r * r)
            continue;
        const float dist = mSqrt(distSq);
        const float q = dist / r;
        const float push = 2.0f * (1.0f - q * q) / dist;
        sumX += dx * push;
        sumZ += dz * push;
        weight += 1.0f;
    }
    if (weight > kSeparationMinWeight) {
        a.vel[0] += sumX / weight;
        a.vel[2] += sumZ / weight;
    }
}

void moveAgent(CNavAgent& a, float dt) {
    float next[3];
    for (int i = 0; i < 3; ++i)
        next[i] = a.pos[i] + a.vel[i] * dt;
    copy3(a.prevVel, a.vel);
    dtNavMeshQuery* query = tickQueryFor(a.mesh);
    if (!query || a.corridorCount < 1)
        return;
    float result[3];
    dtPolyRef visited[kNavCorridorMax];
    int visitedCount = 0;
    if (dtStatusFailed(query->moveAlongSurface(a.corridor[0], a.pos, next, &tickMoveFilter(a), result,
                                               visited, &visitedCount, kNavCorridorMax)))
        return;
    a.corridorCount = dtMergeCorridorStartMoved(a.corridor, a.corridorCount, kNavCorridorMax,
                                                visited, visitedCount);
    float height = 0.0f;
    if (dtStatusSucceed(query->getPolyHeight(a.corridor[0], result, &height)))
        result[1] = height;
    copy3(a.pos, result);
    if (a.corridorCount < kShortCorridor && a.corridor[a.corridorCount - 1] != a.targetRef)
        a.state = kNavAgentNeedPath;
}

void freeGrids() {
    CAgentTable& t = agentTable();
    for (dtProximityGrid*& grid : t.grids) {
        if (grid)
            dtFreeProximityGrid(grid);
        grid = nullptr;
    }
    t.grid = nullptr;
}

}  // namespace

void CNavAgent::Clear() {
    state = kNavAgentFree;
    mesh = 0;
    flags = 0;
    requestId = 0;
    targetRef = 0;
    for (dtObstacleRef& ref : obstacles)
        ref = 0;
    obstacleCountdown = kNavObstacleCountdown;
    for (int i = 0; i < 3; ++i)
        pos[i] = target[i] = prevVel[i] = vel[i] = 0.0f;
    boundary.reset();
    corridorCount = 0;
    for (dtPolyRef& ref : corridor)
        ref = 0;
    neighbourCount = 0;
    for (uint16_t& n : neighbours)
        n = 0;
    steer = nullptr;
    owner = nullptr;
}

// --- Table ---------------------------------------------------------------------------

bool navAgentsInit() {
    CAgentTable& t = agentTable();
    for (CNavAgent& a : t.agents)
        a.Clear();
    t.inUse = 0;
    t.live.clear();
    t.live.reserve(kNavMaxAgents);
    t.removals.clear();
    t.active.reserve(kNavMaxAgents);
    t.moving.reserve(kNavMaxAgents);
    if (!t.grid) {
        bool made = true;
        for (int size = 0; size < kGridSizes; ++size) {
            t.grids[size] = dtAllocProximityGrid();
            made = made && t.grids[size] && t.grids[size]->init(kGridSmallest << size, kGridCellSize);
        }
        if (made) {
            t.grid = t.grids[kGridSizes - 1];
        } else {
            freeGrids();
        }
    }
    return t.grid != nullptr;
}

void navAgentsShutdown() {
    CAgentTable& t = agentTable();
    for (CNavAgent& a : t.agents)
        a.Clear();
    t.inUse = 0;
    t.live.clear();
    t.removals.clear();
    freeGrids();
}

void navAgentsMeshesCleared() {
    CAgentTable& t = agentTable();
    for (CNavAgent& a : t.agents) {
        for (dtObstacleRef& ref : a.obstacles)
            ref = 0;
        a.boundary.reset();
    }
    t.removals.clear();
}

void navSetAgentWarningSinkForTest(void (*sink)(const char* line)) { agentTable().warningSink = sink; }

const CNavAgent* navAgent(int handle) {
    if (handle < 0 || handle >= kNavMaxAgents)
        return nullptr;
    return &agentTable().agents[handle];
}

int navAgentsInUse() { return agentTable().inUse; }

int navAgentCreate(int mesh, uint8_t flags, NavSteerFn steer, void* owner) {
    if (mesh < 0 || mesh >= kNavAgentMeshSlots)
        return -1;
    CAgentTable& t = agentTable();
    for (int i = 0; i < kNavMaxAgents; ++i) {
        CNavAgent& a = t.agents[i];
        if (a.state != kNavAgentFree)
            continue;
        a.Clear();
        a.mesh  = static_cast<uint8_t>(mesh);
        a.flags = flags;
        a.state = kNavAgentIdle;
        a.steer = steer;
        a.owner = owner;
        ++t.inUse;
        t.live.insert(std::lower_bound(t.live.begin(), t.live.end(), static_cast<uint16_t>(i)),
                      static_cast<uint16_t>(i));
        if (t.inUse > kNavAgentWarnAbove)
            runWarning();
        return i;
    }
    return -1;
}

void navAgentRelease(int& handle) {
    if (handle < 0)
        return;
    if (CNavAgent* a = agentAt(handle)) {
        removeObstacles(*a);
        a->Clear();
        CAgentTable& t = agentTable();
        --t.inUse;
        const auto at = std::lower_bound(t.live.begin(), t.live.end(), static_cast<uint16_t>(handle));
        if (at != t.live.end() && *at == handle)
            t.live.erase(at);
    }
    handle = -1;
}

bool navAgentPosition(int agent, Vec3& point) {
    const CNavAgent* a = agentAt(agent);
    if (!a)
        return false;
    point = navToGame(a->pos);
    return a->state == kNavAgentMoving;
}

void navAgentStop(int agent) {
    if (CNavAgent* a = agentAt(agent)) {
        a->state = kNavAgentStopped;
        a->corridorCount = 0;
    }
}

void navAgentResume(int agent) {
    if (CNavAgent* a = agentAt(agent)) {
        a->state = kNavAgentIdle;
        a->corridorCount = 0;
    }
}

void navAgentSetPosition(int agent, const Vec3& point) {
    CNavAgent* a = agentAt(agent);
    if (!a)
        return;
    float p[3];
    navFromGame(point, p);
    // An agent without a polygon is always placed, or it could never plan.
    if (a->corridorCount > 0 && distSq2D(p, a->pos) < kPlaceUnmovedSq &&
        mAbs(p[1] - a->pos[1]) < kPlaceUnmovedHeight)
        return;

    dtNavMeshQuery* query = navQueryFor(a->mesh);
    float found[3];
    const dtPolyRef ref = query ? nearestPoly(query, p, kPlaceHalfExtent, found) : 0;
    a->state = kNavAgentIdle;
    if (!ref) {
        // Off the mesh: the agent is where its unit is, with nothing to plan from.
        copy3(a->pos, p);
        a->corridorCount = 0;
    } else {
        copy3(a->pos, found);
        if (a->corridorCount == 0) {
            a->corridor[0] = ref;
            a->corridorCount = 1;
        } else if (a->corridor[0] != ref) {
            a->corridor[0] = ref;
            a->state = kNavAgentNeedPath;
        }
    }
    removeObstacles(*a);
}

bool navAgentSetTarget(int agent, const Vec3& point, float tolerance) {
    CNavAgent* a = agentAt(agent);
    if (!a)
        return false;
    float p[3];
    navFromGame(point, p);
    if (a->state != kNavAgentIdle && tolerance > 0.0f && distSq2D(p, a->target) < tolerance * tolerance)
        return true;
    dtNavMeshQuery* query = navQueryFor(a->mesh);
    if (!query)
        return false;
    float found[3];
    const dtPolyRef ref = nearestPoly(query, p, tolerance, found);
    if (!ref)
        return false;
    copy3(a->target, found);
    if (ref != a->targetRef || a->state == kNavAgentIdle) {
        a->targetRef = ref;
        a->state = kNavAgentNeedPath;
    }
    return true;
}

// --- The tick ------------------------------------------------------------------------

void navUpdate(float dt) {
    if (navMeshCount() == 0)
        return;
    CAgentTable& t = agentTable();
    if (!t.grid)
        return;
    retryRemovals();
    prepareTick();

    // 1. Obstacles of the agents that stand; the active list, moving first.
    // Only the live agents are walked, in index order: a free slot holds no
    // obstacle (its release removed them) and never joins the list.
    t.active.clear();
    for (const uint16_t i : t.live) {
        CNavAgent& a = t.agents[i];
        if (a.state == kNavAgentStopped)
            removeObstacles(a);
        else if (a.state == kNavAgentIdle && g_tick.slots[a.mesh])
            refreshObstacles(a);
        if (a.state == kNavAgentMoving && g_tick.slots[a.mesh])
            t.active.push_back(i);
    }
    for (const uint16_t i : t.live) {
        const CNavAgent& a = t.agents[i];
        if (g_tick.slots[a.mesh] && a.state != kNavAgentFree && a.state != kNavAgentStopped &&
            a.state != kNavAgentMoving)
            t.active.push_back(i);
    }
    const int active = static_cast<int>(t.active.size());

    // 2. Obstacle changes reach the meshes; 3. the path searches advance.
    navUpdateTileCaches(dt);
    navRequestQueue().Update(kNavRequestIterations);

    // 4. Path requests and results.
    for (int k = 0; k < active; ++k)
        planPath(t.agents[t.active[k]]);

    // 5. Neighbours.
    int items = 0;
    for (int k = 0; k < active && items < kGridItems; ++k) {
        const CNavAgent& a = t.agents[t.active[k]];
        const float r = g_tick.radius[a.mesh];
        items += gridItemsOf(a.pos[0] - r, a.pos[2] - r, a.pos[0] + r, a.pos[2] + r);
    }
    t.grid = gridFor(items);
    t.grid->clear();
    for (int k = 0; k < active; ++k) {
        const CNavAgent& a = t.agents[t.active[k]];
        const float r = g_tick.radius[a.mesh];
        t.grid->addItem(static_cast<unsigned short>(k), a.pos[0] - r, a.pos[2] - r, a.pos[0] + r,
                        a.pos[2] + r);
    }
    for (int k = 0; k < active; ++k)
        findNeighbours(t.agents[t.active[k]], k);

    // 6. Steering, separation and movement of the moving set.
    t.moving.assign(static_cast<size_t>(active), 0);
    for (int k = 0; k < active; ++k) {
        CNavAgent& a = t.agents[t.active[k]];
        if (a.state == kNavAgentMoving)
            t.moving[k] = steerAgent(a, dt) ? 1 : 0;
    }
    for (int k = 0; k < active; ++k)
        if (t.moving[k])
            separate(t.agents[t.active[k]]);
    for (int k = 0; k < active; ++k)
        if (t.moving[k])
            moveAgent(t.agents[t.active[k]], dt);
    for (int k = 0; k < active; ++k)
        if (t.moving[k])
            removeObstacles(t.agents[t.active[k]]);
}
