// Units walking on the shipped map with its navigation meshes: one walks
// round a wall to its move target, a patrol goes round its waypoints and
// starts over, a unit picked up and set down elsewhere settles and walks on
// from where it was put, and a slowed unit in stasis crawls with its walk
// at half speed. The order steps that ask for these moves are played by
// the test, once per tick, as a unit's behaviour asks for them. Two runs
// give the same unit positions and the same checksum at every tick.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/match/simBench.h"
#include "game/player/varnTitan.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

constexpr int kTicks = 1500;

const Vec3 kWallFrom   = {0.0f, -16.0f, 0.0f};   // south of the wall at y = -12, x -4..4
const Vec3 kWallTo     = {0.0f, -8.0f, 0.0f};
const Vec3 kRoute[3]   = {{24.0f, -30.0f, 0.0f}, {34.0f, -30.0f, 0.0f}, {34.0f, -20.0f, 0.0f}};
const Vec3 kPickedAt   = {-30.0f, -30.0f, 0.0f};
const Vec3 kSetDownAt  = {-30.0f, 20.0f, 0.0f};
const Vec3 kSetDownGoal = {-22.0f, 20.0f, 0.0f};
const Vec3 kCrawlFrom  = {-40.0f, -20.0f, 0.0f};
const Vec3 kCrawlTo    = {-40.0f, -5.0f, 0.0f};
constexpr int kPickUpTick = 60;
constexpr int kSetDownTick = 120;

struct SWalks {
    std::vector<uint8_t>  positions;     // every unit's position after every tick
    std::vector<uint32_t> checksums;     // the checksum taken before every tick
    Vec3  wallEnd          = {0.0f, 0.0f, 0.0f};
    float wallPath         = 0.0f;       // ground distance walked
    bool  throughWall      = false;
    int   patrolWraps      = 0;
    int   patrolVisits     = 0;          // waypoint changes
    Vec3  afterSetDown     = {0.0f, 0.0f, 0.0f};   // where it stood 3 ticks after the set-down
    Vec3  setDownEnd       = {0.0f, 0.0f, 0.0f};
    float carriedDrift     = 0.0f;       // how far it moved while carried
    float crawlTopSpeed    = 0.0f;
    float crawlAnimSpeed   = 0.0f;
    Vec3  crawlEnd         = {0.0f, 0.0f, 0.0f};
};

float groundDistance(const Vec3& a, const Vec3& b) {
    return vec3Length(Vec3{a.x - b.x, a.y - b.y, 0.0f});
}

class UnitWalkMap : public match_test::ShippedMapTest {
protected:
    CUnit* spawn(const char* record, const Vec3& at, int slot) {
        CPhysObj* object = createWorldObject(record, matTranslation(at), {1.0f, 1.0f, 1.0f}, {}, slot);
        CUnit* unit = dynamic_cast<CUnit*>(object);
        EXPECT_NE(unit, nullptr) << record;
        return unit;
    }

    void oneTick() {
        const uint32_t before = stepCounter;
        for (int frames = 0; stepCounter == before && frames < 8; ++frames)
            app.Frame();
        ASSERT_EQ(stepCounter, before + 1) << "a frame ran no tick";
    }

    void walk(SWalks& out) {
        SSimBenchConfig config;
        config.ticks = 1;
        std::vector<uint32_t> first;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, first, error)) << error;
        ASSERT_GT(navMeshCount(), 1) << "the map's navigation meshes";
        CVarnTitan* craft = playerAt(0)->craft;
        ASSERT_NE(craft, nullptr);

        CUnit* walker = spawn("Infantry", kWallFrom, 0);
        CUnit* patrol = spawn("Bike", kRoute[0], 0);
        CUnit* carried = spawn("Tank", kPickedAt, 0);
        CUnit* crawler = spawn("Infantry", kCrawlFrom, 0);
        ASSERT_TRUE(walker && patrol && carried && crawler);
        EXPECT_EQ(carried->NavmeshIndex, 1) << "a tank walks the large units' mesh";
        EXPECT_EQ(walker->NavmeshIndex, 0);
        for (const Vec3& point : kRoute)
            ASSERT_TRUE(patrol->AddWaypoint(point));
        patrol->order = kOrderPatrolArea;
        crawler->unitFlags |= kUnitFlagSlowedByOutpost;
        CUnit* const units[4] = {walker, patrol, carried, crawler};

        Vec3 last = walker->Position();
        int lastIndex = patrol->waypointIndex;
        Vec3 carriedLast = carried->Position();
        for (int tick = 0; tick < kTicks; ++tick) {
            // What the units' order steps ask for this tick.
            walker->MoveTo(kWallTo, 1.0f);
            patrol->PatrolStep();
            if (tick == kPickUpTick) {
                carried->SetPickedUp(craft, true);
                carried->HaltNavigation();
                carriedLast = carried->Position();
            } else if (tick == kSetDownTick) {
                carried->SetPosition(kSetDownAt);
                carried->SetPickedUp(craft, false);
            } else if (tick > kSetDownTick && carried->moveState > 0) {
                --carried->moveState;     // settling
                carried->StopMoving();
            } else if (tick < kPickUpTick || tick > kSetDownTick) {
                carried->MoveTo(tick < kPickUpTick ? Vec3{-30.0f, -20.0f, 0.0f} : kSetDownGoal, 1.0f);
            }
            crawler->stasisTick = static_cast<int32_t>(stepCounter);
            crawler->MoveTo(kCrawlTo, 1.0f);

            ASSERT_NO_FATAL_FAILURE(oneTick());
            out.checksums.push_back(frameDriverState().sendValue);   // taken before the tick

            for (const CUnit* unit : units) {
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&unit->worldMatrix.m[12]);
                out.positions.insert(out.positions.end(), bytes, bytes + 3 * sizeof(float));
            }
            const Vec3 p = walker->Position();
            out.wallPath += groundDistance(p, last);
            last = p;
            if (p.x > -4.0f && p.x < 4.0f && p.y > -12.5f && p.y < -11.5f)
                out.throughWall = true;
            if (patrol->waypointIndex != lastIndex) {
                ++out.patrolVisits;
                if (patrol->waypointIndex < lastIndex)
                    ++out.patrolWraps;
                lastIndex = patrol->waypointIndex;
            }
            if (tick > kPickUpTick && tick < kSetDownTick)
                out.carriedDrift = std::max(out.carriedDrift, groundDistance(carried->Position(), carriedLast));
            if (tick == kSetDownTick + 3)
                out.afterSetDown = carried->Position();
            out.crawlTopSpeed = std::max(out.crawlTopSpeed, crawler->speed);
            if (crawler->modelInstance != nullptr && crawler->modelInstance->GetChannelAnim(0) == crawler->MoveAnimation)
                out.crawlAnimSpeed = crawler->modelInstance->Channel(0)->speed;
        }
        out.wallEnd = walker->Position();
        out.setDownEnd = carried->Position();
        out.crawlEnd = crawler->Position();
    }
};

TEST_F(UnitWalkMap, UnitsWalkRoundAWallPatrolAndWalkOnAfterASetDownTheSameTwice) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SWalks first;
    ASSERT_NO_FATAL_FAILURE(walk(first));

    // Round the wall, not through it, to the target.
    EXPECT_FALSE(first.throughWall);
    EXPECT_LT(groundDistance(first.wallEnd, kWallTo), 1.5f);
    EXPECT_GT(first.wallPath, 10.0f) << "longer than the straight 8";

    // The patrol went round and started over.
    EXPECT_GE(first.patrolWraps, 1);
    EXPECT_GE(first.patrolVisits, 3);

    // Carried, the unit stays where the craft holds it; set down, it
    // stays put while it settles and then walks on from there.
    EXPECT_LT(first.carriedDrift, 0.01f);
    EXPECT_LT(groundDistance(first.afterSetDown, kSetDownAt), 0.6f);
    EXPECT_LT(groundDistance(first.setDownEnd, kSetDownGoal), 1.5f);

    // Slowed and in stasis: MoveSpeed x 0.5 x 0.333, the walk at half speed.
    EXPECT_LE(first.crawlTopSpeed, 1.6f * 0.5f * 0.333f + 1e-6f);
    EXPECT_GT(first.crawlTopSpeed, 0.0f);
    EXPECT_FLOAT_EQ(first.crawlAnimSpeed, 0.5f);
    EXPECT_GT(groundDistance(first.crawlEnd, kCrawlFrom), 3.0f);
    std::printf("walks: wall path %.2f to (%.2f %.2f), patrol %d changes %d wraps, set down (%.2f %.2f) -> "
                "(%.2f %.2f), crawl %.3f/s to (%.2f %.2f)\n",
                first.wallPath, first.wallEnd.x, first.wallEnd.y, first.patrolVisits, first.patrolWraps,
                first.afterSetDown.x, first.afterSetDown.y, first.setDownEnd.x, first.setDownEnd.y,
                first.crawlTopSpeed, first.crawlEnd.x, first.crawlEnd.y);

    SWalks second;
    ASSERT_NO_FATAL_FAILURE(walk(second));
    ASSERT_EQ(second.positions.size(), first.positions.size());
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    const size_t stride = 4 * 3 * sizeof(float);
    for (size_t tick = 0; tick < first.checksums.size(); ++tick) {
        ASSERT_EQ(std::memcmp(&first.positions[tick * stride], &second.positions[tick * stride], stride), 0)
            << "the runs part at tick " << tick + 1;
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the checksums part at tick " << tick + 1;
    }
}

// A body pushed off its unit is pulled back by the path step, as long as
// the first corner's and the unit's positions (as vectors from the world's
// origin) point the same way: the guard compares positions, not
// directions, so the same push and the same way ahead give no pull for a
// unit about to cross the origin.
TEST_F(UnitWalkMap, APushedBodyIsPulledBackWhereTheGuardAllows) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 1;
    std::vector<uint32_t> checksums;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;

    struct SCase {
        const char* name;
        Vec3        at;
        bool        pulled;
    };
    const SCase cases[] = {
        {"north of the origin, heading north", {10.0f, 10.0f, 0.0f}, true},
        {"heading north across the origin", {0.0f, -2.0f, 0.0f}, false},
    };
    const float dt = 1.0f / 60.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = spawn("Infantry", c.at, 0);
        ASSERT_NE(unit, nullptr);
        physSetPosition(unit, c.at + Vec3{0.1f, 0.0f, 0.0f});
        unit->speed = 1.0f;
        const Vec3 corner = c.at + Vec3{0.0f, 5.0f, 0.0f};
        Vec3 velocity;
        unit->PathStep(velocity, &corner, 1, dt);
        const float expectX = c.pulled ? 0.8f * 0.1f / dt : 0.0f;
        EXPECT_NEAR(velocity.x, expectX, 1e-3f);
        EXPECT_GT(velocity.y, 0.0f);
    }
}

}  // namespace
