// Navigation agents, the path request queue and the navigation tick, on the
// sample ground (40 x 40 at z = 0, with a wall 1 wide along x = 0 from the
// edge y = -20 up to y = 10; the gap north of it is open up to y = 20).

#include "navTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

#include <DetourNavMeshQuery.h>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoNavRequests.h"

using namespace nav_test;

namespace {

constexpr float kTick = 1.0f / 60.0f;

float horizontal(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return mSqrt(dx * dx + dy * dy);
}

// A unit that walks toward the first corner it is given, at its speed but
// never past the corner, so it lands on corners exactly.
struct CWalker {
    int   handle = -1;
    float speed  = 4.0f;
    int   steerCalls = 0;
    float nearestFirstCorner = 1.0e9f;   // the closest corners[0] was to the agent
    std::vector<Vec3> firstCorners;      // the corners of the first call
};

void seekFirstCorner(void* owner, Vec3& velocity, const Vec3* corners, int count, float dt) {
    CWalker& w = *static_cast<CWalker*>(owner);
    ASSERT_GE(count, 1);
    ASSERT_LE(count, kNavMaxCorners);
    Vec3 pos;
    navAgentPosition(w.handle, pos);
    const float d = horizontal(corners[0], pos);
    if (w.steerCalls++ == 0)
        w.firstCorners.assign(corners, corners + count);
    w.nearestFirstCorner = std::min(w.nearestFirstCorner, d);
    if (d <= 0.0f) {
        velocity = Vec3{0, 0, 0};
        return;
    }
    const float step = std::min(w.speed, d / dt);
    velocity = Vec3{(corners[0].x - pos.x) / d * step, (corners[0].y - pos.y) / d * step, 0};
}

int startWalker(CWalker& w, uint8_t flags, const Vec3& from) {
    w.handle = navAgentCreate(0, flags, seekFirstCorner, &w);
    navAgentSetPosition(w.handle, from);
    return w.handle;
}

// The area of the polygon under a game point of a mesh (0 when none).
uint8_t areaUnder(int mesh, const Vec3& point) {
    dtNavMeshQuery* query = navQueryFor(mesh);
    dtQueryFilter all;
    float centre[3], nearest[3];
    navFromGame(point, centre);
    const float ext[3] = {0.1f, 2.0f, 0.1f};
    dtPolyRef ref = 0;
    if (!query || dtStatusFailed(query->findNearestPoly(centre, ext, &all, &ref, nearest)) || !ref)
        return 0;
    unsigned char area = 0;
    navMeshSlot(mesh)->mesh->getPolyArea(ref, &area);
    return area;
}

const CNavObstacle* obstacleOf(int handle, int mesh) {
    return navMeshSlot(mesh)->tileCache.ObstacleByRef(navAgent(handle)->obstacles[mesh]);
}

void ticks(int n) {
    for (int i = 0; i < n; ++i)
        navUpdate(kTick);
}

std::vector<std::string>& warnings() {
    static std::vector<std::string> lines;
    return lines;
}
void captureWarning(const char* line) { warnings().push_back(line); }

class NavAgents : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        LoadSample();
    }
};

class NavRequests : public NavAgents {
protected:
    // The polygon under a game point, and the point in navigation order.
    dtPolyRef PolyAt(const Vec3& p, float out[3]) {
        float centre[3];
        navFromGame(p, centre);
        const float ext[3] = {1, 1, 1};
        dtPolyRef ref = 0;
        EXPECT_TRUE(dtStatusSucceed(
            navQueryFor(0)->findNearestPoly(centre, ext, &navModule().pointFilter, &ref, out)));
        EXPECT_NE(ref, 0u);
        return ref;
    }
    uint8_t RequestAcrossTheWall() {
        float a[3], b[3];
        const dtPolyRef ra = PolyAt(Vec3{-15, -15, 0}, a);
        const dtPolyRef rb = PolyAt(Vec3{15, -15, 0}, b);
        return navRequestQueue().Request(0, 0, ra, rb, a, b);
    }
    // The slots not free, counted one by one.
    static int SlotsInUse() {
        int n = 0;
        for (int i = 0; i < kNavRequestSlots; ++i)
            n += navRequestQueue().Slot(i).id != 0;
        return n;
    }
};

}  // namespace

// --- Request queue --------------------------------------------------------------------

TEST_F(NavRequests, UnfetchedRequestIsFreedAtTheThirdUpdateAfterItFinished) {
    CNavRequestQueue& queue = navRequestQueue();
    const uint8_t id = RequestAcrossTheWall();
    ASSERT_NE(id, 0);
    EXPECT_EQ(queue.Status(id), 0u);          // not started before an update
    queue.Update();
    ASSERT_TRUE(dtStatusSucceed(queue.Status(id)));
    for (int update = 1; update <= 2; ++update) {
        queue.Update();
        EXPECT_TRUE(dtStatusSucceed(queue.Status(id))) << update;
    }
    queue.Update();
    EXPECT_TRUE(dtStatusFailed(queue.Status(id)));
    EXPECT_EQ(queue.LiveRequests(), 0);
    dtPolyRef path[kNavRequestMaxPath];
    int count = -1;
    EXPECT_TRUE(dtStatusFailed(queue.Fetch(id, path, &count, kNavRequestMaxPath)));
    EXPECT_EQ(count, 0);

    // Updates of the empty queue pass; a new request is searched again.
    queue.Update();
    const uint8_t next = RequestAcrossTheWall();
    EXPECT_EQ(queue.LiveRequests(), 1);
    queue.Update();
    EXPECT_TRUE(dtStatusSucceed(queue.Status(next)));
}

TEST_F(NavRequests, FetchGivesTheFirstTwelvePolygonsAndFreesTheSlot) {
    CNavRequestQueue& queue = navRequestQueue();
    float a[3];
    const dtPolyRef start = PolyAt(Vec3{-15, -15, 0}, a);
    const uint8_t id = RequestAcrossTheWall();
    queue.Update();
    ASSERT_TRUE(dtStatusSucceed(queue.Status(id)));

    // The whole path for comparison.
    float b[3];
    const dtPolyRef end = PolyAt(Vec3{15, -15, 0}, b);
    dtPolyRef full[256];
    int fullCount = 0;
    ASSERT_TRUE(dtStatusSucceed(navQueryFor(0)->findPath(start, end, a, b, &navModule().pathFilterB,
                                                         full, &fullCount, 256)));
    ASSERT_GT(fullCount, kNavRequestMaxPath) << "the sample path should be longer than a corridor";

    dtPolyRef path[kNavRequestMaxPath];
    int count = 0;
    const dtStatus status = queue.Fetch(id, path, &count, kNavRequestMaxPath);
    ASSERT_TRUE(dtStatusSucceed(status));
    EXPECT_TRUE(dtStatusDetail(status, DT_BUFFER_TOO_SMALL));
    ASSERT_EQ(count, kNavRequestMaxPath);
    EXPECT_EQ(path[0], start);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(navQueryFor(0)->isValidPolyRef(path[i], &navModule().pointFilter)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(path[i], path[j]) << i << " repeats " << j;
    }
    EXPECT_TRUE(dtStatusFailed(queue.Status(id)));
    EXPECT_EQ(queue.LiveRequests(), 0);
}

TEST_F(NavRequests, SearchesShareTheIterationBudgetOneAtATime) {
    CNavRequestQueue& queue = navRequestQueue();
    const uint8_t first = RequestAcrossTheWall();
    const uint8_t second = RequestAcrossTheWall();
    ASSERT_NE(first, second);
    int updates = 0;
    while (!dtStatusSucceed(queue.Status(first)) && updates < 1000) {
        queue.Update(2);
        ++updates;
        if (!dtStatusSucceed(queue.Status(first))) {
            EXPECT_EQ(queue.Status(second), 0u) << "the second waits for the first";
        }
    }
    EXPECT_GT(updates, 3);
    EXPECT_TRUE(dtStatusSucceed(queue.Status(first)));
    for (int i = 0; i < 1000 && !dtStatusSucceed(queue.Status(second)); ++i)
        queue.Update(2);
    EXPECT_TRUE(dtStatusSucceed(queue.Status(second)));
}

TEST_F(NavRequests, FullQueueAndIdentifiers) {
    CNavRequestQueue& queue = navRequestQueue();
    std::vector<uint8_t> ids;
    for (int i = 0; i < kNavRequestSlots; ++i)
        ids.push_back(RequestAcrossTheWall());
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), kNavRequestSlots);
    EXPECT_EQ(RequestAcrossTheWall(), 0);      // full
    EXPECT_EQ(queue.LiveRequests(), kNavRequestSlots);
    for (size_t i = 1; i < ids.size(); ++i)
        queue.Fetch(ids[i], nullptr, nullptr, 0);
    queue.Fetch(ids[5], nullptr, nullptr, 0);  // already fetched: nothing
    EXPECT_EQ(queue.LiveRequests(), 1);
    EXPECT_EQ(SlotsInUse(), 1);

    // Identifiers run to 255 and wrap to 1, skipping one still in use (1).
    uint8_t id = 0;
    for (int n = kNavRequestSlots + 1; n <= 255; ++n) {
        id = RequestAcrossTheWall();
        ASSERT_EQ(id, n);
        queue.Fetch(id, nullptr, nullptr, 0);
    }
    EXPECT_EQ(RequestAcrossTheWall(), 2);
    EXPECT_EQ(queue.LiveRequests(), 2);
    EXPECT_EQ(SlotsInUse(), 2);
    EXPECT_EQ(queue.Status(1), 0u);             // the first request is untouched
    EXPECT_TRUE(dtStatusFailed(queue.Status(0)));
    EXPECT_TRUE(dtStatusFailed(queue.Status(200)));

    // Clearing the meshes empties the queue.
    navClear();
    EXPECT_EQ(queue.LiveRequests(), 0);
}

// --- Agent table -----------------------------------------------------------------------

TEST_F(NavTest, AgentLimitsWarningAndHandles) {
    warnings().clear();
    navSetAgentWarningSinkForTest(captureWarning);
    for (int i = 0; i < kNavMaxAgents; ++i)
        ASSERT_EQ(navAgentCreate(i & 1, 0, nullptr, nullptr), i);
    EXPECT_EQ(navAgentsInUse(), kNavMaxAgents);
    // Every creation beyond 398 agents in use warns: the 399th to the 512th.
    ASSERT_EQ(warnings().size(), static_cast<size_t>(kNavMaxAgents - kNavAgentWarnAbove));
    for (const std::string& line : warnings())
        EXPECT_EQ(line, "gamemsg syschat Warning approaching physical navmesh limit");
    EXPECT_EQ(navAgentCreate(0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(warnings().size(), 114u);

    int handle = 7;
    navAgentRelease(handle);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(navAgentsInUse(), kNavMaxAgents - 1);
    navAgentRelease(handle);                   // negative: nothing
    int stale = 7;
    navAgentRelease(stale);                    // already free: not counted twice
    EXPECT_EQ(navAgentsInUse(), kNavMaxAgents - 1);
    // Stop and resume of a free slot must not take it out of the table.
    navAgentStop(7);
    navAgentResume(7);
    navAgentStop(-1);
    navAgentResume(-1);
    EXPECT_EQ(navAgentCreate(1, 0, nullptr, nullptr), 7);
    EXPECT_EQ(warnings().size(), 115u);

    // Agents keep obstacles for two meshes; another mesh index is refused.
    int released = 9;
    navAgentRelease(released);
    EXPECT_EQ(navAgentCreate(2, 0, nullptr, nullptr), -1);
    EXPECT_EQ(navAgentCreate(-1, 0, nullptr, nullptr), -1);
    navSetAgentWarningSinkForTest(nullptr);
}

// --- Placing and targets --------------------------------------------------------------

TEST_F(NavTest, WithoutMeshesAgentsGoNowhere) {
    CWalker w;
    startWalker(w, kNavAgentHardObstacle, Vec3{-10, 15, 0});
    EXPECT_FALSE(navAgentSetTarget(w.handle, Vec3{10, 15, 0}, 1.0f));
    ticks(20);
    Vec3 p;
    EXPECT_FALSE(navAgentPosition(w.handle, p));
    EXPECT_EQ(p.x, -10.0f);
    EXPECT_EQ(navAgent(w.handle)->obstacles[0], 0u);
    EXPECT_EQ(w.steerCalls, 0);
}

TEST_F(NavAgents, PlacingAndTargeting) {
    CWalker w;
    w.handle = navAgentCreate(0, 0, seekFirstCorner, &w);
    const CNavAgent& a = *navAgent(w.handle);

    // A new agent placed where it was made (the origin, inside the wall)
    // still gets a polygon: the nearest walkable point beside the wall.
    navAgentSetPosition(w.handle, Vec3{0, 0, 0});
    ASSERT_EQ(a.corridorCount, 1);
    Vec3 p;
    navAgentPosition(w.handle, p);
    EXPECT_GE(mAbs(p.x), 0.9f);
    EXPECT_EQ(a.state, kNavAgentIdle);

    navAgentSetPosition(w.handle, Vec3{-10, -10, 0});
    navAgentPosition(w.handle, p);
    EXPECT_NEAR(p.x, -10.0f, 1e-4f);
    EXPECT_NEAR(p.y, -10.0f, 1e-4f);
    EXPECT_EQ(a.state, kNavAgentNeedPath);    // a new polygon under an old corridor
    navAgentResume(w.handle);
    EXPECT_EQ(a.state, kNavAgentIdle);
    EXPECT_EQ(a.corridorCount, 0);
    navAgentSetPosition(w.handle, Vec3{-10, -10, 0});
    EXPECT_EQ(a.corridorCount, 1);

    // A small move is ignored; a larger one places the agent.
    navAgentSetPosition(w.handle, Vec3{-10.05f, -10, 0.2f});
    navAgentPosition(w.handle, p);
    EXPECT_EQ(p.x, -10.0f);

    // Targets: none off the mesh; in state idle a target always plans.
    EXPECT_FALSE(navAgentSetTarget(w.handle, Vec3{30, 30, 0}, 1.0f));
    ASSERT_TRUE(navAgentSetTarget(w.handle, Vec3{-10, 15, 0}, 1.0f));
    EXPECT_EQ(a.state, kNavAgentNeedPath);
    ticks(3);
    ASSERT_EQ(a.state, kNavAgentMoving);

    // Moving: a target within the tolerance of the current one changes nothing.
    const dtPolyRef targetRef = a.targetRef;
    const float targetX = a.target[2];
    EXPECT_TRUE(navAgentSetTarget(w.handle, Vec3{-10.5f, 15.3f, 0}, 1.0f));
    EXPECT_EQ(a.state, kNavAgentMoving);
    EXPECT_EQ(a.targetRef, targetRef);
    EXPECT_EQ(a.target[2], targetX);
    // Beyond it, to another polygon: planned again.
    EXPECT_TRUE(navAgentSetTarget(w.handle, Vec3{15, 15, 0}, 1.0f));
    EXPECT_EQ(a.state, kNavAgentNeedPath);
    EXPECT_NEAR(a.target[2], 15.0f, 1e-4f);

    // Resumed (its corridor dropped) and given a target where it stands:
    // it finds its start polygon again and walks.
    navAgentResume(w.handle);
    ASSERT_TRUE(navAgentSetTarget(w.handle, Vec3{-10, 15, 0}, 1.0f));
    ticks(3);
    EXPECT_EQ(a.state, kNavAgentMoving);
    EXPECT_GE(a.corridorCount, 1);

    navAgentStop(w.handle);
    EXPECT_EQ(a.state, kNavAgentStopped);
    EXPECT_EQ(a.corridorCount, 0);
    const int calls = w.steerCalls;
    ticks(5);
    EXPECT_EQ(w.steerCalls, calls);
    EXPECT_FALSE(navAgentPosition(w.handle, p));
}

// --- Walking ----------------------------------------------------------------------------

TEST_F(NavAgents, WalksRoundTheWallToItsTarget) {
    CWalker w;
    const Vec3 target{10, 0, 0};
    startWalker(w, 0, Vec3{-10, 0, 0});
    ASSERT_TRUE(navAgentSetTarget(w.handle, target, 0.5f));

    float northmost = -100.0f, longestStep = 0.0f;
    bool sawMoving = false, intoWall = false;
    int arrived = -1;
    Vec3 previous{-10, 0, 0};
    for (int tick = 0; tick < 1200 && arrived < 0; ++tick) {
        navUpdate(kTick);
        Vec3 p;
        sawMoving |= navAgentPosition(w.handle, p);
        longestStep = std::max(longestStep, horizontal(p, previous));
        previous = p;
        northmost = std::max(northmost, p.y);
        // The wall with the agent's radius round it.
        intoWall |= p.y < 10.0f && mAbs(p.x) < 0.95f;
        EXPECT_NEAR(p.z, 0.0f, 0.3f);
        if (horizontal(p, target) < 0.05f)
            arrived = tick;
    }
    EXPECT_TRUE(sawMoving);
    ASSERT_GE(arrived, 0) << "the agent never reached its target";
    EXPECT_GT(northmost, 10.0f);              // round the wall's end
    EXPECT_FALSE(intoWall);
    EXPECT_LE(longestStep, w.speed * kTick + 1e-4f);   // never faster than the unit asked
    // About 29 m at 4 m/s, plus a few ticks of planning.
    EXPECT_GT(arrived, 400);
    EXPECT_LT(arrived, 520);
    // The walker lands exactly on the corners; corners it reached are dropped
    // (with their polygons cut from the corridor), so it never steers for
    // one it stands on.
    EXPECT_GT(w.nearestFirstCorner, 0.02f);

    // Arrived: no corners left, so the callback is no longer asked and the
    // agent stands.
    const int calls = w.steerCalls;
    Vec3 before, after;
    navAgentPosition(w.handle, before);
    ticks(10);
    navAgentPosition(w.handle, after);
    EXPECT_EQ(w.steerCalls, calls);
    EXPECT_EQ(horizontal(before, after), 0.0f);
}

TEST_F(NavAgents, CornersTheAgentStandsOnAreDropped) {
    // The first corner of the way round the wall, from a scout's first steer.
    CWalker scout;
    startWalker(scout, 0, Vec3{-10, 0, 0});
    ASSERT_TRUE(navAgentSetTarget(scout.handle, Vec3{10, 0, 0}, 0.5f));
    ticks(3);
    ASSERT_GE(scout.firstCorners.size(), 2u);
    const Vec3 corner = scout.firstCorners[0];
    const Vec3 after = scout.firstCorners[1];
    ASSERT_GT(corner.y, 9.0f);
    navAgentRelease(scout.handle);

    // An agent 0.015 short of that corner: its straight path starts with its
    // own position and the corner, both within 0.02; it steers for the next.
    CWalker w;
    const Vec3 from{-10, 0, 0};
    const float back = 0.015f / horizontal(corner, from);
    const Vec3 nearCorner{corner.x + (from.x - corner.x) * back, corner.y + (from.y - corner.y) * back, 0};
    startWalker(w, 0, nearCorner);
    ASSERT_TRUE(navAgentSetTarget(w.handle, Vec3{10, 0, 0}, 0.5f));
    ticks(3);
    ASSERT_GE(w.firstCorners.size(), 1u);
    EXPECT_NEAR(w.firstCorners[0].x, after.x, 0.05f);
    EXPECT_NEAR(w.firstCorners[0].y, after.y, 0.05f);
    ticks(600);
    Vec3 p;
    navAgentPosition(w.handle, p);
    EXPECT_LT(horizontal(p, Vec3{10, 0, 0}), 0.05f);
}

TEST_F(NavAgents, NeighboursArePushedApart) {
    // Two walkers side by side, closer than an agent radius (0.5), on
    // parallel courses: separation spreads them while they walk.
    CWalker a, b;
    startWalker(a, 0, Vec3{-16, 15, 0});
    startWalker(b, 0, Vec3{-16, 15.3f, 0});
    ASSERT_TRUE(navAgentSetTarget(a.handle, Vec3{-4, 15, 0}, 0.5f));
    ASSERT_TRUE(navAgentSetTarget(b.handle, Vec3{-4, 15.3f, 0}, 0.5f));
    ticks(30);
    Vec3 pa, pb;
    EXPECT_TRUE(navAgentPosition(a.handle, pa));
    EXPECT_TRUE(navAgentPosition(b.handle, pb));
    EXPECT_GT(pa.x, -15.0f);
    EXPECT_GT(horizontal(pa, pb), 0.45f);
    EXPECT_LT(pa.y, 15.0f);
    EXPECT_GT(pb.y, 15.3f);
    ASSERT_EQ(navAgent(a.handle)->neighbourCount, 1);
}

// Groups of idle agents, each agent's square across a corner of the
// neighbour grid's 10 x 10 cells, so it covers four cells. The corners are
// 20 apart: a group's search (6 around an agent) covers the four cells
// round its corner, which hold no other group's items (a search gives at
// most six agents, taken cell by cell, in range or not). Each tick must
// give every agent the others of its group and no one else, however many
// agents (and grid cells) the tick before had.
namespace {

struct CGroupAgent {
    int handle;
    int group;
};

const Vec3 kGroupCorners[] = {{-10, -10, 0}, {10, -10, 0}, {-10, 10, 0}, {10, 10, 0}};
constexpr int kGroups = 4;
constexpr int kGroupSize = 5;
const Vec3 kGroupOffsets[] = {{0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}, {0.25f, -0.25f, 0}, {-0.25f, -0.25f, 0},
                              {0.1f, -0.05f, 0}};

void addGroupAgent(std::vector<CGroupAgent>& agents, int group, int member) {
    const int handle = navAgentCreate(0, 0, nullptr, nullptr);
    ASSERT_GE(handle, 0);
    navAgentSetPosition(handle, kGroupCorners[group] + kGroupOffsets[member]);
    agents.push_back({handle, group});
}

// Idle agents make up the whole active list, in handle order, which is
// what their neighbour indices count in.
void expectGroupsSeeEachOther(const std::vector<CGroupAgent>& agents, const char* phase) {
    std::vector<int> byIndex;
    for (const CGroupAgent& a : agents)
        byIndex.push_back(a.handle);
    std::sort(byIndex.begin(), byIndex.end());
    for (const CGroupAgent& a : agents) {
        const CNavAgent* nav = navAgent(a.handle);
        ASSERT_EQ(nav->state, kNavAgentIdle);
        std::vector<int> seen, expected;
        for (int i = 0; i < nav->neighbourCount; ++i) {
            ASSERT_LT(static_cast<size_t>(nav->neighbours[i]), byIndex.size());
            seen.push_back(byIndex[nav->neighbours[i]]);
        }
        for (const CGroupAgent& b : agents)
            if (b.group == a.group && b.handle != a.handle)
                expected.push_back(b.handle);
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << phase << ", agent " << a.handle << " of group " << a.group;
    }
}

}  // namespace

TEST_F(NavAgents, NeighboursAsAgentsLeaveAndComeBack) {
    std::vector<CGroupAgent> agents;
    for (int group = 0; group < kGroups; ++group)
        for (int member = 0; member < kGroupSize; ++member)
            addGroupAgent(agents, group, member);
    ticks(1);
    expectGroupsSeeEachOther(agents, "all agents");

    // All but two of the first group leave.
    for (size_t i = 2; i < agents.size(); ++i)
        navAgentRelease(agents[i].handle);
    agents.resize(2);
    ticks(1);
    expectGroupsSeeEachOther(agents, "two agents");

    // The others come back, the last group first (in the lowest free slots).
    for (int group = kGroups - 1; group >= 0; --group)
        for (int member = group == 0 ? 2 : 0; member < kGroupSize; ++member)
            addGroupAgent(agents, group, member);
    ticks(1);
    expectGroupsSeeEachOther(agents, "all agents again");
    ticks(1);
    expectGroupsSeeEachOther(agents, "a tick later");
    for (CGroupAgent& a : agents)
        navAgentRelease(a.handle);
}

// The tick walks only the agents in use, in index order, whatever order
// their slots were taken and given back in: steering runs in handle order,
// a released agent is never steered, and a reused slot is walked again.
std::vector<int>& steerOrder() {
    static std::vector<int> order;
    return order;
}

void recordSteer(void* owner, Vec3& velocity, const Vec3* corners, int count, float dt) {
    steerOrder().push_back(static_cast<CWalker*>(owner)->handle);
    seekFirstCorner(owner, velocity, corners, count, dt);
}

TEST_F(NavAgents, TickWalksAgentsInUseInIndexOrder) {
    CWalker w[5];
    auto start = [](CWalker& walker, float y) {
        walker.handle = navAgentCreate(0, 0, recordSteer, &walker);
        navAgentSetPosition(walker.handle, Vec3{-16, y, 0});
        ASSERT_TRUE(navAgentSetTarget(walker.handle, Vec3{-4, y, 0}, 0.5f));
    };
    for (int i = 0; i < 4; ++i)
        start(w[i], 5.0f + 2.0f * static_cast<float>(i));
    navAgentRelease(w[1].handle);
    navAgentRelease(w[0].handle);
    start(w[4], 13.0f);                 // takes slot 0 back
    ASSERT_EQ(w[4].handle, 0);
    ticks(10);

    steerOrder().clear();
    ticks(1);
    EXPECT_EQ(steerOrder(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(w[0].steerCalls, 0);
    EXPECT_EQ(w[1].steerCalls, 0);
    for (CWalker* walker : {&w[2], &w[3], &w[4]})
        navAgentRelease(walker->handle);
    steerOrder().clear();
    ticks(1);
    EXPECT_TRUE(steerOrder().empty());
}

// --- Obstacles of idle agents -----------------------------------------------------------

TEST_F(NavTest, IdleAgentsMarkEveryMeshAfterEightTicks) {
    const auto& mesh = sampleMeshBytes();
    mountMembers(mapMembers("two.lvl", {mesh, mesh}));
    ASSERT_TRUE(navLoadMeshes("two.lvl")) << navLastError();
    // Settings of both meshes: agent radius 0.5, agent height 2.
    struct Case {
        const char* name;
        uint8_t     flags;
        bool        obstacle;
        uint8_t     area0, area1;
        float       radius;     // own radius (tripled with 0x10) plus the mesh's
    };
    const Case cases[] = {
        {"no obstacle flag", kNavAgentCostlySoftAreas | kNavAgentHardElsewhere, false, 0, 0, 0},
        {"soft", kNavAgentSoftObstacle, true, 3, 3, 1.0f},
        {"hard in mesh 0", kNavAgentHardObstacle, true, 4, 3, 1.0f},
        {"hard elsewhere", kNavAgentSoftObstacle | kNavAgentHardElsewhere, true, 3, 4, 1.0f},
        {"hard everywhere, wide", kNavAgentHardObstacle | kNavAgentHardElsewhere | kNavAgentWideObstacle,
         true, 4, 4, 2.0f},
    };
    const Vec3 spot{-12, -12, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int h = navAgentCreate(1, c.flags, nullptr, nullptr);
        navAgentSetPosition(h, spot);
        ticks(7);
        EXPECT_EQ(navAgent(h)->obstacles[0], 0u);
        navUpdate(kTick);
        if (!c.obstacle) {
            EXPECT_EQ(navAgent(h)->obstacles[0], 0u);
            EXPECT_EQ(navAgent(h)->obstacles[1], 0u);
            ticks(2);
            EXPECT_EQ(areaUnder(0, spot), kNavAreaWalkable);
        } else {
            for (int m = 0; m < 2; ++m) {
                SCOPED_TRACE(m);
                const CNavObstacle* ob = obstacleOf(h, m);
                ASSERT_NE(ob, nullptr);
                EXPECT_EQ(ob->area, m == 0 ? c.area0 : c.area1);
                EXPECT_FLOAT_EQ(ob->radius, c.radius);
                EXPECT_FLOAT_EQ(ob->height, 3.0f);
                const Vec3 base = navToGame(ob->pos);
                Vec3 at;
                navAgentPosition(h, at);
                EXPECT_NEAR(base.x, spot.x, 1e-4f);
                EXPECT_NEAR(base.y, spot.y, 1e-4f);
                EXPECT_FLOAT_EQ(base.z, at.z - 1.0f);   // half the agent's height below it
            }
            navUpdate(kTick);
            EXPECT_EQ(areaUnder(0, spot), c.area0);
            EXPECT_EQ(areaUnder(1, spot), c.area1);
        }
        // Released, the marks go at the next tile update.
        navAgentRelease(h);
        navUpdate(kTick);
        EXPECT_EQ(navMeshSlot(0)->tileCache.LiveObstacles(), 0);
        EXPECT_EQ(navMeshSlot(1)->tileCache.LiveObstacles(), 0);
        EXPECT_EQ(areaUnder(0, spot), kNavAreaWalkable);
        EXPECT_EQ(areaUnder(1, spot), kNavAreaWalkable);
    }
}

TEST_F(NavAgents, OthersWalkRoundAnIdleHardObstacle) {
    // A walker crosses the gap north of the wall along y = 15; an idle unit
    // stands on its line. Only an area 4 mark keeps the walker off it
    // (move filter A is closed to area 4 and open to area 3).
    const Vec3 stand{-10, 15, 0}, from{-16, 15, 0}, to{-4, 15, 0};
    struct Case {
        const char* name;
        uint8_t     standerFlags;
        float       minClearance;   // of the walker from the stander's centre
        float       maxClearance;
    };
    const Case cases[] = {
        {"no obstacle", 0, 0.0f, 0.3f},
        {"area 3", kNavAgentSoftObstacle, 0.0f, 0.3f},
        {"area 4", kNavAgentHardObstacle, 0.7f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int stander = navAgentCreate(0, c.standerFlags, nullptr, nullptr);
        navAgentSetPosition(stander, stand);
        ticks(9);
        CWalker w;
        startWalker(w, 0, from);
        ASSERT_TRUE(navAgentSetTarget(w.handle, to, 0.5f));
        float clearance = 100.0f;
        bool arrived = false;
        for (int tick = 0; tick < 600 && !arrived; ++tick) {
            navUpdate(kTick);
            Vec3 p;
            navAgentPosition(w.handle, p);
            clearance = std::min(clearance, horizontal(p, stand));
            arrived = horizontal(p, to) < 0.05f;
        }
        EXPECT_TRUE(arrived);
        EXPECT_GE(clearance, c.minClearance);
        EXPECT_LE(clearance, c.maxClearance);
        // The stander stayed idle and kept its mark while the other passed.
        EXPECT_EQ(navAgent(stander)->state, kNavAgentIdle);
        EXPECT_EQ(navAgent(stander)->obstacles[0] != 0, c.standerFlags != 0);
        navAgentRelease(stander);
        navAgentRelease(w.handle);
        ticks(1);
    }
}

TEST_F(NavAgents, MovingAgentTakesItsMarkAway) {
    CWalker w;
    startWalker(w, kNavAgentHardObstacle, Vec3{-12, 15, 0});
    ticks(9);
    ASSERT_EQ(areaUnder(0, Vec3{-12, 15, 0}), kNavAreaHardObstacle);
    ASSERT_TRUE(navAgentSetTarget(w.handle, Vec3{-4, 15, 0}, 0.5f));
    for (int i = 0; i < 10 && navAgent(w.handle)->state != kNavAgentMoving; ++i)
        navUpdate(kTick);
    ASSERT_EQ(navAgent(w.handle)->state, kNavAgentMoving);
    navUpdate(kTick);
    EXPECT_EQ(navAgent(w.handle)->obstacles[0], 0u);
    navUpdate(kTick);
    EXPECT_EQ(areaUnder(0, Vec3{-12, 15, 0}), kNavAreaWalkable);
    // Standing mid-way it plans again through its own former mark and arrives.
    ticks(300);
    Vec3 p;
    navAgentPosition(w.handle, p);
    EXPECT_LT(horizontal(p, Vec3{-4, 15, 0}), 0.05f);
}

TEST_F(NavAgents, RefusedObstaclesAreTriedAgainEveryTick) {
    // 129 idle agents: the tile cache takes 64 requests per update and holds
    // 128 obstacles.
    std::vector<int> handles;
    for (int i = 0; i < 129; ++i) {
        const int h = navAgentCreate(0, kNavAgentSoftObstacle, nullptr, nullptr);
        navAgentSetPosition(h, Vec3{-18.0f + 1.5f * static_cast<float>(i % 13),
                                    -18.0f + 3.0f * static_cast<float>(i / 13), 0});
        handles.push_back(h);
    }
    auto marked = [&] {
        int n = 0;
        for (int h : handles)
            n += h >= 0 && navAgent(h)->obstacles[0] != 0;
        return n;
    };
    ticks(8);
    EXPECT_EQ(marked(), 64);
    ticks(1);
    EXPECT_EQ(marked(), 128);
    ticks(1);
    EXPECT_EQ(marked(), 128);
    EXPECT_EQ(navAgent(handles[128])->obstacles[0], 0u);
    navAgentRelease(handles[0]);
    ticks(2);
    EXPECT_EQ(marked(), 128);
    EXPECT_NE(navAgent(handles[128])->obstacles[0], 0u);
}

TEST_F(NavAgents, RefusedRemovalIsTriedAgain) {
    int h = navAgentCreate(0, kNavAgentHardObstacle, nullptr, nullptr);
    navAgentSetPosition(h, Vec3{-12, 15, 0});
    ticks(9);
    const dtObstacleRef mark = navAgent(h)->obstacles[0];
    ASSERT_NE(mark, 0u);
    // Fill the tile cache's request queue, then release the agent.
    for (int i = 0; i < kNavMaxObstacleRequests; ++i) {
        dtObstacleRef ref = 0;
        ASSERT_TRUE(navObstacleAdd(0, Vec3{10, -15.0f + 0.1f * static_cast<float>(i), 0}, 0.3f, 1.0f,
                                   kNavAreaSoftObstacle, ref));
    }
    navAgentRelease(h);
    ticks(2);
    EXPECT_EQ(navMeshSlot(0)->tileCache.ObstacleByRef(mark), nullptr);
    EXPECT_EQ(areaUnder(0, Vec3{-12, 15, 0}), kNavAreaWalkable);
}

TEST_F(NavAgents, ReloadedMeshesForgetOldMarks) {
    // After the meshes are reloaded an old agent's obstacle references would
    // name new obstacles of other agents.
    int old = navAgentCreate(0, kNavAgentHardObstacle, nullptr, nullptr);
    navAgentSetPosition(old, Vec3{-12, -12, 0});
    ticks(9);
    const dtObstacleRef oldMark = navAgent(old)->obstacles[0];
    ASSERT_NE(oldMark, 0u);
    ASSERT_TRUE(navLoadMeshes("sample.lvl"));
    EXPECT_EQ(navAgent(old)->obstacles[0], 0u);
    navAgentStop(old);                          // stopped agents drop their marks every tick

    int fresh = navAgentCreate(0, kNavAgentHardObstacle, nullptr, nullptr);
    navAgentSetPosition(fresh, Vec3{-12, 15, 0});
    ticks(9);
    ASSERT_EQ(navAgent(fresh)->obstacles[0], oldMark);   // the same slot and salt again
    ticks(3);
    EXPECT_NE(navMeshSlot(0)->tileCache.ObstacleByRef(oldMark), nullptr);
    EXPECT_EQ(areaUnder(0, Vec3{-12, 15, 0}), kNavAreaHardObstacle);
    navAgentRelease(old);
    ticks(1);
    EXPECT_EQ(areaUnder(0, Vec3{-12, 15, 0}), kNavAreaHardObstacle);
}

// --- Determinism ------------------------------------------------------------------------

namespace {

struct CCrowdRun {
    std::vector<uint32_t> tickDigests;   // one per tick over every agent's position
    float                 travelled = 0.0f;
    int                   arrivals  = 0;
};

// 50 agents of mixed flags wander between random points for 1,000 ticks;
// every choice comes from the lockstep generator.
CCrowdRun runCrowd() {
    constexpr int kAgents = 50;
    const uint8_t flagMix[] = {0, kNavAgentSoftObstacle, kNavAgentHardObstacle, kNavAgentCostlySoftAreas,
                               kNavAgentHardObstacle | kNavAgentWideObstacle};
    lockstepRandomReseed();
    auto randomPoint = [] {
        const float x = lockstepRandomRange(-18.0f, 36.0f);
        const float y = lockstepRandomRange(-18.0f, 36.0f);
        return Vec3{x, y, 0};
    };
    std::vector<CWalker> walkers(kAgents);
    for (int i = 0; i < kAgents; ++i) {
        walkers[i].speed = lockstepRandomRange(2.0f, 4.0f);
        startWalker(walkers[i], flagMix[i % 5], randomPoint());
    }
    CCrowdRun run;
    std::vector<Vec3> last(kAgents);
    for (int i = 0; i < kAgents; ++i)
        navAgentPosition(walkers[i].handle, last[i]);
    for (int tick = 0; tick < 1000; ++tick) {
        for (CWalker& w : walkers) {
            const uint8_t state = navAgent(w.handle)->state;
            const int roll = lockstepRandom() % 100;
            if (state == kNavAgentIdle && roll < 5)
                navAgentSetTarget(w.handle, randomPoint(), 1.0f);
            else if (state == kNavAgentMoving && roll == 7 && w.steerCalls % 3 == 0)
                navAgentStop(w.handle);
            else if (state == kNavAgentStopped && roll < 10)
                navAgentResume(w.handle);
        }
        navUpdate(kTick);
        uint32_t digest = 2166136261u;
        for (int i = 0; i < kAgents; ++i) {
            Vec3 p;
            const bool moving = navAgentPosition(walkers[i].handle, p);
            for (float f : {p.x, p.y, p.z})
                digest = (digest ^ floatBits(f)) * 16777619u;
            run.travelled += horizontal(p, last[i]);
            last[i] = p;
            // An agent that got there (no corners left) rests until a new target.
            if (moving && navAgent(walkers[i].handle)->vel[0] == 0.0f &&
                navAgent(walkers[i].handle)->vel[2] == 0.0f) {
                navAgentResume(walkers[i].handle);
                ++run.arrivals;
            }
        }
        run.tickDigests.push_back(digest);
    }
    for (CWalker& w : walkers)
        navAgentRelease(w.handle);
    return run;
}

}  // namespace

TEST_F(NavAgents, CrowdRunsAreBitIdentical) {
    const CCrowdRun first = runCrowd();
    // A second client: the navigation layer from its start.
    navShutdown();
    navInit();
    ASSERT_TRUE(navLoadMeshes("sample.lvl"));
    const CCrowdRun second = runCrowd();

    ASSERT_EQ(first.tickDigests.size(), 1000u);
    EXPECT_EQ(first.tickDigests, second.tickDigests);
    EXPECT_EQ(floatBits(first.travelled), floatBits(second.travelled));
    // Not a crowd standing still.
    EXPECT_GT(first.travelled, 300.0f);
    EXPECT_GT(first.arrivals, 10);
}
