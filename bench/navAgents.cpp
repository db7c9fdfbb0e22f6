// The navigation layer's tick against bare Detour doing the same agent work.
//
// The arena's two meshes are loaded from the packs (navLoadMeshes). Agents
// stand on polygon centres spread over each mesh (three in four on mesh 0,
// the small units' mesh, the rest on mesh 1) and each walks to another
// polygon centre at 5 units a second; the choice of places is a fixed
// sequence, so every run walks the same agents.
//
// Each iteration places the agents anew and lets the layer plan their paths
// (not timed), then times 60 ticks:
//   BM_NavAgentsTick/layer     navUpdate, with the layer's steering
//                              callback
//   BM_NavAgentsTick/bareDetour  the same ticks written directly over the
//                              library: the tile caches' update, a
//                              proximity grid and local boundaries, and per
//                              moving agent the corridor check, straight
//                              path, shortcut ray cast, separation and move
//                              along the surface, on the same meshes,
//                              starting from the corridors and targets the
//                              layer planned (copied from its agents)
// The argument is the number of agents. Counters: "agentTicks" agent ticks
// per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourProximityGrid.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavAgents.h"

namespace {

namespace fs = std::filesystem;

constexpr float kDt        = 1.0f / 60.0f;
constexpr float kSpeed     = 5.0f;
constexpr int   kTicks     = 60;
constexpr int   kWarmTicks = 30;   // the layer plans within these

// The result is kept in a static, so the packs are mounted and the meshes loaded once per process
// however many benchmarks ask. The state goes to 2 before the work starts, so a failure at any
// step stays recorded and later calls do not try again. Exactly two meshes are required because
// the placements and the bare side index slots 0 and 1 directly.
bool setUpOnce() {
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state == 0) {
        state = 2;
        const fs::path build = QUORVEL_BINARY_DIR;
        if (mountPack((build / "varnBase.tpk").c_str()) && mountPack((build / "varn.tpk").c_str())) {
            navInit();
            if (navLoadMeshes("ArenaAI.lvl") && navMeshCount() == 2)
                state = 1;
        }
    }
    return state == 1;
}

// The centres of a mesh's ground polygons, in navigation order.
std::vector<std::vector<float>> polygonCentres(const dtNavMesh* mesh) {
    std::vector<std::vector<float>> out;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        // getMaxTiles counts slots, not loaded tiles; an empty slot has a null header and is
        // passed over.
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            // Off-mesh connections are also stored as polygons but are links without an area to
            // stand on, so they are left out.
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount == 0)
                continue;
            // The centre is the mean of the vertices, which lies inside because Detour's ground
            // polygons are convex. Corners (0,0,0), (2,0,0), (2,0,2) and (0,0,2) give (1,0,1).
            // poly.verts holds indices into the tile's own vertex array, three floats per vertex.
            std::vector<float> c(3, 0.0f);
            for (int v = 0; v < poly.vertCount; ++v)
                for (int k = 0; k < 3; ++k)
                    c[k] += tile->verts[3 * poly.verts[v] + k];
            for (float& x : c)
                x /= static_cast<float>(poly.vertCount);
            out.push_back(c);
        }
    }
    return out;
}

struct SPlaced {
    int  mesh;
    Vec3 from, to;
};

// The fixed set of agents: start and target per agent, game order.
std::vector<SPlaced> placements(int count) {
    std::vector<SPlaced> out;
    uint32_t seed = 12345;
    // The low byte is shifted away because the low bits of a generator modulo a power of two
    // repeat quickly (the lowest just alternates), and the modulo by the number of centres would
    // expose that pattern.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::vector<float>> centres[2] = {polygonCentres(navMeshSlot(0)->mesh),
                                                  polygonCentres(navMeshSlot(1)->mesh)};
    for (int i = 0; i < count; ++i) {
        // Indices 0, 1 and 2 go to mesh 0 and index 3 to mesh 1, so 64 agents split 48 to 16. The
        // two meshes' agents are interleaved.
        const int mesh = i % 4 == 3 ? 1 : 0;
        const auto& c = centres[mesh];
        // A mesh without ground polygons ends the list early, so the result may be shorter than
        // asked for; the callers size everything by the returned vector.
        if (c.empty())
            break;
        // The two draws are independent, so an agent may get the same polygon as start and target.
        const std::vector<float>& a = c[next() % c.size()];
        const std::vector<float>& b = c[next() % c.size()];
        out.push_back({mesh, navToGame(a.data()), navToGame(b.data())});
    }
    return out;
}

// Toward the first corner at the agent's speed (game order).
void steerToward(const float* posGame, Vec3& velocity, const Vec3* corners, int cornerCount) {
    if (cornerCount < 1) {
        velocity = Vec3{0, 0, 0};
        return;
    }
    const float dx = corners[0].x - posGame[0];
    const float dy = corners[0].y - posGame[1];
    const float d = mSqrt(dx * dx + dy * dy);
    velocity = d > 1e-4f ? Vec3{dx / d * kSpeed, dy / d * kSpeed, 0.0f} : Vec3{0, 0, 0};
}

// The owner the layer hands back to layerSteer; its address is registered with the agent, so it
// must stay put while the agent exists.
struct SLayerAgent {
    int handle = -1;
};

// The callback is not given the position, so it looks it up through the handle.
void layerSteer(void* owner, Vec3& velocity, const Vec3* corners, int cornerCount, float) {
    Vec3 pos;
    navAgentPosition(static_cast<SLayerAgent*>(owner)->handle, pos);
    const float p[2] = {pos.x, pos.y};
    steerToward(p, velocity, corners, cornerCount);
}

// The layer's agents placed and planned (not timed).
void placeLayerAgents(std::vector<SLayerAgent>& agents, const std::vector<SPlaced>& placed) {
    // The previous iteration's agents go first, while their handles are still at hand; the assign
    // below overwrites them.
    for (SLayerAgent& a : agents)
        navAgentRelease(a.handle);
    // The vector gets its full size before the first agent is created, since each agent is given a
    // pointer to its element and a later growth would leave those pointers dangling.
    agents.assign(placed.size(), SLayerAgent());
    for (size_t i = 0; i < placed.size(); ++i) {
        agents[i].handle = navAgentCreate(placed[i].mesh, 0, layerSteer, &agents[i]);
        navAgentSetPosition(agents[i].handle, placed[i].from);
        navAgentSetTarget(agents[i].handle, placed[i].to, 1.0f);
    }
    // The warm-up is half a second of ordinary ticks, so the state the timed ticks start from is
    // the one after it, not the placement itself.
    for (int t = 0; t < kWarmTicks; ++t)
        navUpdate(kDt);
}

// --- The bare side ----------------------------------------------------------------------

struct SBareAgent {
    int               mesh = 0;
    float             pos[3] = {};
    float             target[3] = {};
    float             vel[3] = {};
    dtPolyRef         targetRef = 0;
    dtPolyRef         corridor[kNavCorridorMax] = {};
    int               corridorCount = 0;
    bool              moving = false;
    dtLocalBoundary   boundary;
    // Indices into SBare::agents, gathered anew in every tick.
    unsigned short    neighbours[kNavMaxNeighbours] = {};
    int               neighbourCount = 0;
};

struct SBare {
    std::unique_ptr<SBareAgent[]> agents;   // the library's boundary cannot be copied
    int                     count = 0;
    dtNavMeshQuery*         query[2] = {nullptr, nullptr};
    dtQueryFilter           pointFilter, moveFilter;
    dtProximityGrid*        grid = nullptr;
    float                   radius[2] = {}, height[2] = {};
};

// One tick in separate passes: fill the grid, find neighbours, steer, separate, move. Positions
// change in the last pass alone, so steering and separation see every agent where it stood at the
// start of the tick, whatever its index.
void bareTick(SBare& b) {
    navUpdateTileCaches(kDt);
    const int n = b.count;
    b.grid->clear();
    for (int k = 0; k < n; ++k) {
        const SBareAgent& a = b.agents[k];
        const float r = b.radius[a.mesh];
        b.grid->addItem(static_cast<unsigned short>(k), a.pos[0] - r, a.pos[2] - r, a.pos[0] + r, a.pos[2] + r);
    }
    for (int k = 0; k < n; ++k) {
        SBareAgent& a = b.agents[k];
        dtNavMeshQuery* q = b.query[a.mesh];
        // Boundary and neighbours share a range of 12 radii. The factor 0.0625 is a quarter
        // squared, so the boundary is rebuilt once the agent is more than a quarter of the range
        // from where it was last built: with a radius of 0.5 the range is 6 and the limit 1.5
        // units. A reset boundary holds no polygons and fails isValid, so it is rebuilt on the
        // first tick.
        const float range = 12.0f * b.radius[a.mesh];
        const float* c = a.boundary.getCenter();
        const float dx = a.pos[0] - c[0], dz = a.pos[2] - c[2];
        if (dx * dx + dz * dz > range * range * 0.0625f || !a.boundary.isValid(q, &b.moveFilter))
            a.boundary.update(a.corridorCount > 0 ? a.corridor[0] : 0, a.pos, range, q, &b.moveFilter);
        unsigned short ids[kNavMaxNeighbours];
        // The grid answers by cell, so it returns the agent itself and others outside the range;
        // the tests below sort these out.
        const int found = b.grid->queryItems(a.pos[0] - range, a.pos[2] - range, a.pos[0] + range,
                                             a.pos[2] + range, ids, kNavMaxNeighbours);
        a.neighbourCount = 0;
        for (int i = 0; i < found; ++i) {
            if (ids[i] == k)
                continue;
            const SBareAgent& o = b.agents[ids[i]];
            // Agents whose height spans do not overlap, such as one on a floor above, are not
            // neighbours. Two agents of height 2 are dropped once they are 2 or more apart
            // vertically.
            if (std::fabs(a.pos[1] - o.pos[1]) >= (b.height[a.mesh] + b.height[o.mesh]) * 0.5f)
                continue;
            const float ox = a.pos[0] - o.pos[0], oz = a.pos[2] - o.pos[2];
            if (ox * ox + oz * oz <= range * range)
                a.neighbours[a.neighbourCount++] = ids[i];
        }
    }
    for (SBareAgent* ap = b.agents.get(); ap != b.agents.get() + b.count; ++ap) {
        SBareAgent& a = *ap;
        if (!a.moving || a.corridorCount < 1)
            continue;
        dtNavMeshQuery* q = b.query[a.mesh];
        // The tile cache update may have replaced tiles, which invalidates references into them.
        // The nearest three polygons are tested; a bad one stops the agent, and it stays stopped
        // until the next iteration copies a fresh state.
        for (int i = 0; i < a.corridorCount && i < 3; ++i)
            if (!q->isValidPolyRef(a.corridor[i], &b.pointFilter))
                a.moving = false;
        float verts[3 * kNavMaxCorners];
        unsigned char flags[kNavMaxCorners];
        dtPolyRef polys[kNavMaxCorners];
        int count = 0;
        if (!a.moving || dtStatusFailed(q->findStraightPath(a.pos, a.target, a.corridor, a.corridorCount, verts,
                                                            flags, polys, &count, kNavMaxCorners))) {
            a.moving = false;
            continue;
        }
        int dropped = 0;
        // Corners within 0.02 units in the ground plane (0.0004 is the square) count as reached.
        // The first point findStraightPath returns is the start itself, so it normally goes here.
        while (dropped < count) {
            const float ddx = verts[3 * dropped] - a.pos[0], ddz = verts[3 * dropped + 2] - a.pos[2];
            if (ddx * ddx + ddz * ddz > 0.0004f)
                break;
            ++dropped;
        }
        // When a reached corner leads into a later polygon, the corridor is cut to begin there: A
        // B C D with the corner entering C becomes C D. A match with entry 0 needs no cut, so the
        // search starts at 1.
        if (dropped > 0 && dropped < count) {
            for (int i = 1; i < a.corridorCount; ++i)
                if (a.corridor[i] == polys[dropped - 1]) {
                    for (int j = i; j < a.corridorCount; ++j)
                        a.corridor[j - i] = a.corridor[j];
                    a.corridorCount -= i;
                    break;
                }
        }
        // Every corner is reached, so the agent has arrived. It stays marked as moving, and
        // neighbours can still push it in the separation pass.
        if (dropped == count) {
            a.vel[0] = a.vel[1] = a.vel[2] = 0.0f;
            continue;
        }
        // The ray aims at the last corner found. A corner nearer than the reach is overshot, a
        // farther one is where the ray ends: with a radius of 0.5 the reach is 15, so a corner 5
        // away gives a scale of about 3, and one 20 away a scale of 1. The added 0.01 keeps the
        // divisor above zero.
        const float* last = &verts[3 * (count - 1)];
        const float reach = 30.0f * b.radius[a.mesh];
        const float ox = last[0] - a.pos[0], oz = last[2] - a.pos[2];
        const float d = mSqrt(ox * ox + oz * oz) + 0.01f;
        const float scale = reach / (reach < d ? reach : d);
        const float rayEnd[3] = {a.pos[0] + ox * scale, last[1], a.pos[2] + oz * scale};
        float t = 0.0f, normal[3];
        dtPolyRef rayPolys[5];
        int rayCount = 0;
        // A ray that gets past nine tenths of its length shows a straight way across, and the
        // polygons it crossed replace the corridor's start up to the last one both share. The
        // corners were computed before this, so the shorter corridor shows in the next tick's
        // path.
        if (dtStatusSucceed(q->raycast(a.corridor[0], a.pos, rayEnd, &b.moveFilter, &t, normal, rayPolys,
                                       &rayCount, 5)) &&
            t > 0.9f && rayCount > 1)
            a.corridorCount = dtMergeCorridorStartShortcut(a.corridor, a.corridorCount, kNavCorridorMax,
                                                           rayPolys, rayCount);
        Vec3 corners[kNavMaxCorners];
        for (int i = dropped; i < count; ++i)
            corners[i - dropped] = navToGame(&verts[3 * i]);
        // Game x is Detour's z and game y is Detour's x, hence the swapped elements.
        const float posGame[2] = {a.pos[2], a.pos[0]};
        Vec3 velocity;
        steerToward(posGame, velocity, corners, count - dropped);
        navFromGame(velocity, a.vel);
    }
    for (SBareAgent* ap = b.agents.get(); ap != b.agents.get() + b.count; ++ap) {
        SBareAgent& a = *ap;
        if (!a.moving)
            continue;
        const float r = b.radius[a.mesh];
        float sx = 0.0f, sz = 0.0f, w = 0.0f;
        for (int i = 0; i < a.neighbourCount; ++i) {
            const SBareAgent& o = b.agents[a.neighbours[i]];
            const float dx = a.pos[0] - o.pos[0], dz = a.pos[2] - o.pos[2];
            const float dsq = dx * dx + dz * dz;
            // Agents at nearly the same spot give no direction to push in and would divide by
            // almost zero; those beyond one radius do not push.
            if (dsq < 0.00001f || dsq > r * r)
                continue;
            const float dist = mSqrt(dsq);
            // Multiplied by the offset, this gives a push of 2 x (1 - (dist / r)^2) away from the
            // neighbour: at half the radius 1.5 units a second, at the full radius nothing.
            const float push = 2.0f * (1.0f - (dist / r) * (dist / r)) / dist;
            sx += dx * push;
            sz += dz * push;
            w += 1.0f;
        }
        // The pushes are averaged, not summed, so a dense crowd does not throw an agent out at a
        // growing speed.
        if (w > 0.0001f) {
            a.vel[0] += sx / w;
            a.vel[2] += sz / w;
        }
    }
    for (SBareAgent* ap = b.agents.get(); ap != b.agents.get() + b.count; ++ap) {
        SBareAgent& a = *ap;
        if (!a.moving || a.corridorCount < 1)
            continue;
        dtNavMeshQuery* q = b.query[a.mesh];
        const float next[3] = {a.pos[0] + a.vel[0] * kDt, a.pos[1] + a.vel[1] * kDt, a.pos[2] + a.vel[2] * kDt};
        float result[3];
        dtPolyRef visited[kNavCorridorMax];
        int visitedCount = 0;
        // The move slides along walls instead of leaving the mesh. If it fails, the agent keeps
        // its place and corridor for this tick.
        if (dtStatusFailed(q->moveAlongSurface(a.corridor[0], a.pos, next, &b.moveFilter, result, visited,
                                               &visitedCount, kNavCorridorMax)))
            continue;
        // The visited polygons are merged in so that entry 0 is again the polygon under the agent.
        // This comes before the height query, which needs that polygon.
        a.corridorCount = dtMergeCorridorStartMoved(a.corridor, a.corridorCount, kNavCorridorMax, visited,
                                                    visitedCount);
        // moveAlongSurface does not fit the height to the ground, so it is read from the polygon;
        // if that fails, the height from the move stands.
        float h = 0.0f;
        if (dtStatusSucceed(q->getPolyHeight(a.corridor[0], result, &h)))
            result[1] = h;
        a.pos[0] = result[0];
        a.pos[1] = result[1];
        a.pos[2] = result[2];
    }
}

void BM_NavAgentsTick(benchmark::State& state, bool bare) {
    if (!setUpOnce()) {
        state.SkipWithError("the arena's navigation meshes did not load (are the packs built?)");
        return;
    }
    const std::vector<SPlaced> placed = placements(static_cast<int>(state.range(0)));
    std::vector<SLayerAgent> layer;
    SBare b;
    if (bare) {
        for (int m = 0; m < 2; ++m) {
            b.query[m] = dtAllocNavMeshQuery();
            b.query[m]->init(navMeshSlot(m)->mesh, kNavQueryNodes);
            b.radius[m] = navMeshSlot(m)->settings.agentRadius;
            b.height[m] = navMeshSlot(m)->settings.agentHeight;
        }
        // The filters are the layer's own, so both sides accept the same polygons at the same
        // costs.
        b.pointFilter = navModule().pointFilter;
        b.moveFilter = navModule().moveFilterA;
        b.agents.reset(new SBareAgent[placed.size()]);
        b.grid = dtAllocProximityGrid();
        // An agent takes one pool entry for each cell its box touches, at most four while the box
        // is no wider than the 10-unit cell.
        b.grid->init(4 * kNavMaxAgents, 10.0f);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The bare run needs this too, since its starting state comes from the layer. During its
        // timed ticks navUpdate is not called, so the layer's agents add no agent work.
        placeLayerAgents(layer, placed);
        if (bare) {
            // The same corridors and targets as the layer planned.
            b.count = static_cast<int>(layer.size());
            for (size_t i = 0; i < layer.size(); ++i) {
                const CNavAgent& from = *navAgent(layer[i].handle);
                SBareAgent& to = b.agents[i];
                // The bare agents are reused between iterations, so boundary, velocity and
                // neighbours are cleared to keep the last run's state out of this one.
                to.boundary.reset();
                to.vel[0] = to.vel[1] = to.vel[2] = 0.0f;
                to.neighbourCount = 0;
                to.mesh = from.mesh;
                for (int k = 0; k < 3; ++k) {
                    to.pos[k] = from.pos[k];
                    to.target[k] = from.target[k];
                }
                to.targetRef = from.targetRef;
                to.corridorCount = from.corridorCount;
                for (int k = 0; k < from.corridorCount; ++k)
                    to.corridor[k] = from.corridor[k];
                // Agents the layer has not brought to the moving state stay idle on the bare side,
                // yet still count in agentTicks.
                to.moving = from.state == kNavAgentMoving;
            }
        }
        state.ResumeTiming();
        for (int t = 0; t < kTicks; ++t) {
            if (bare)
                bareTick(b);
            else
                navUpdate(kDt);
        }
    }
    // The agents are released before the vector their owner pointers refer to is destroyed.
    for (SLayerAgent& a : layer)
        navAgentRelease(a.handle);
    if (bare) {
        for (dtNavMeshQuery* q : b.query)
            dtFreeNavMeshQuery(q);
        dtFreeProximityGrid(b.grid);
    }
    // The total is divided by the measured time. With 64 agents placed, one iteration adds 60 x 64
    // = 3840 agent ticks.
    state.counters["agentTicks"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTicks *
                                                          static_cast<double>(placed.size()),
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_NavAgentsTick, layer, false)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NavAgentsTick, bareDetour, true)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
