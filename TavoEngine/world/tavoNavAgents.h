#pragma once
// Navigation agents: the walkers of the navigation meshes, and the
// navigation tick that plans and moves them.
//
// Every ground unit owns one agent. `navAgentCreate` gives the unit a handle
// (an index into a table of kNavMaxAgents slots) and the unit releases it in
// its destructor (`navAgentRelease`). The unit tells the agent where it is
// (`navAgentSetPosition`) and where to go (`navAgentSetTarget`), may stop and
// resume it, and reads back where it has got to (`navAgentPosition`). The
// unit decides the speed: during the tick the agent calls the unit's steering
// callback with the next corners of its path and takes the velocity the unit
// writes. Functions here take and give game points; the agent stores
// positions, targets and velocities in navigation order (tavoNav.h).
//
// States of an agent:
//   free      slot unused
//   idle      needs nothing, or a new plan once a target is set; an idle
//             agent with an obstacle flag becomes an obstacle
//   needPath  has a start polygon and a target polygon; asks the request
//             queue (tavoNavRequests.h) for a path, each tick until a slot
//             is free
//   waiting   its path request runs
//   moving    walks its corridor
//   stopped   walks nowhere until resumed or given a new target
// Create and resume give idle; a target (or a new start polygon under a
// corridor) gives needPath; a needPath agent without a corridor (resumed)
// takes the polygon under its position as its start; failures go back to needPath (plan again) or to
// idle (no polygon near the position or the target).
//
// Corridor: the first up to 12 polygons of the agent's path, the first the
// polygon it stands on. It is shortened as the agent walks (the polygons it
// moved through, and shortcuts a ray finds) and replanned when it runs short
// (fewer than 5 polygons that do not reach the target polygon) or when one
// of its first polygons no longer exists (a tile was rebuilt under it).
//
// One navigation tick (`navUpdate`, the first step of the game tick, only
// while meshes are loaded):
//   1. free and stopped agents lose their obstacles; idle agents refresh
//      theirs; idle, needPath, waiting and moving agents form the active
//      list, moving agents first;
//   2. under the navigation lock every tile cache applies its obstacle
//      changes;
//   3. the request queue does its tick's search work;
//   4. needPath agents request paths, waiting agents take their results;
//   5. neighbours: the proximity grid finds, for every active agent, up to 6
//      others within 12 agent radii (and within half their summed heights
//      vertically), and the agent's local boundary is refreshed when it moved
//      more than a quarter of that range;
//   6. each moving agent steers (its next up to 5 corners go to its owner's
//      callback), is pushed apart from neighbours closer than its agent
//      radius, and moves along the surface by velocity x dt; moving agents'
//      obstacles are removed.
//
// Obstacles. An idle agent with flag 0x01 or 0x02 counts 8 ticks and then
// puts a cylinder into every loaded mesh (its own and the other walkers'),
// centred half its height below its position, 1.5 agent heights tall, as
// wide as its agent radius (tripled with 0x10) plus that mesh's agent
// radius, painted area 4 in mesh 0 with flag 0x02 and in the other meshes
// with flag 0x08, else area 3 (tavoNavObstacles.h). A tile cache that is
// full refuses silently; the agent tries again every tick. Moving, stopping,
// placing and releasing an agent take its obstacles away again; a removal
// the tile cache cannot take yet is kept and retried at the next tick, so no
// obstacle is left painted behind.
//
// Limits: kNavMaxAgents agents; beyond kNavAgentWarnAbove agents in use each
// creation runs "gamemsg syschat Warning approaching physical navmesh
// limit"; a full table gives -1. An agent keeps obstacles for two meshes,
// which is why at most two meshes are loaded.
//
// Determinism: agents are visited in index order (moving first, each group
// in index order), neighbours in the order the grid gives them, every square
// root comes from the engine maths library and nothing draws random numbers,
// so every client moves every agent to the same bits.
//
// Main thread only, inside the game tick.

#include <cstdint>

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include "TavoEngine/core/tavoMath.h"

constexpr int     kNavMaxAgents          = 512;
constexpr int     kNavAgentWarnAbove     = 398;
constexpr int     kNavCorridorMax        = 12;
constexpr int     kNavMaxNeighbours      = 6;
constexpr int     kNavMaxCorners         = 5;
constexpr int     kNavAgentMeshSlots     = 2;
constexpr int32_t kNavObstacleCountdown  = 8;

// Agent states.
enum ENavAgentState : uint8_t {
    kNavAgentFree     = 0,
    kNavAgentIdle     = 1,
    kNavAgentNeedPath = 2,
    kNavAgentWaiting  = 3,
    kNavAgentMoving   = 4,
    kNavAgentStopped  = 5,
};

// Agent flags.
constexpr uint8_t kNavAgentSoftObstacle    = 0x01;   // an obstacle while idle
constexpr uint8_t kNavAgentHardObstacle    = 0x02;   // an obstacle while idle, area 4 in mesh 0
constexpr uint8_t kNavAgentCostlySoftAreas = 0x04;   // move filter B, path filter A
constexpr uint8_t kNavAgentHardElsewhere   = 0x08;   // area 4 in the other meshes
constexpr uint8_t kNavAgentWideObstacle    = 0x10;   // its radius tripled in its obstacles

// The unit's steering: corners (game points, the straight path ahead) in,
// the desired velocity (game order, units per second) written into velocity.
using NavSteerFn = void (*)(void* owner, Vec3& velocity, const Vec3* corners, int cornerCount,
                            float dt);

struct CNavAgent {
    uint8_t         state          = kNavAgentFree;
    uint8_t         mesh           = 0;
    uint8_t         flags          = 0;
    uint8_t         requestId      = 0;
    dtPolyRef       targetRef      = 0;
    dtObstacleRef   obstacles[kNavAgentMeshSlots] = {};
    int32_t         obstacleCountdown = kNavObstacleCountdown;
    float           pos[3]         = {0, 0, 0};      // navigation order
    float           target[3]      = {0, 0, 0};
    float           prevVel[3]     = {0, 0, 0};
    float           vel[3]         = {0, 0, 0};
    dtLocalBoundary boundary;
    int32_t         corridorCount  = 0;
    dtPolyRef       corridor[kNavCorridorMax] = {};
    int32_t         neighbourCount = 0;
    uint16_t        neighbours[kNavMaxNeighbours] = {};   // indices into this tick's active list
    NavSteerFn      steer          = nullptr;
    void*           owner          = nullptr;           // the unit

    void            Clear();                            // back to a free slot
};

// --- The unit's interface ------------------------------------------------------------

// A new agent on the mesh (0 or 1), idle, or -1 when the table is full or
// the mesh index is not one an agent can use.
int          navAgentCreate(int mesh, uint8_t flags, NavSteerFn steer, void* owner);
// Frees the agent and its obstacles and sets handle to -1; nothing for a
// negative handle.
void         navAgentRelease(int& handle);
// The agent's game position; true while it is moving.
bool         navAgentPosition(int agent, Vec3& point);
void         navAgentStop(int agent);                // stopped, corridor emptied
void         navAgentResume(int agent);              // idle, corridor emptied
// Places the agent on the nearest polygon (within 4 units). A move of less
// than 0.1 horizontally and 0.5 vertically is ignored once the agent has a
// polygon.
void         navAgentSetPosition(int agent, const Vec3& point);
// Gives the agent a target on the nearest polygon within tolerance; false
// when there is none. While the agent is not idle, a target within
// tolerance (horizontally) of the current one changes nothing.
bool         navAgentSetTarget(int agent, const Vec3& point, float tolerance);

// One navigation tick.
void         navUpdate(float dt);

// --- The navigation layer's own use ---------------------------------------------------

const CNavAgent* navAgent(int handle);              // null out of range
int          navAgentsInUse();
// navInit: the proximity grid, an empty table.
bool         navAgentsInit();
// navShutdown: the grid is freed.
void         navAgentsShutdown();
// navClear: the tile caches are gone, so the agents' obstacle references
// (and removals still waiting) are forgotten; the agents stay.
void         navAgentsMeshesCleared();

// The warning line goes through this sink instead of the console when set
// (null: the console again).
void         navSetAgentWarningSinkForTest(void (*sink)(const char* line));
