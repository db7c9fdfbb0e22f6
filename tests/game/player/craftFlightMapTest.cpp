// A craft flown by a scripted stick sequence over the shipped map, with the
// game's own craft file: it flies, stays over the map and upright, and two
// runs give the same transform bytes at every tick.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoSettings.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int   kTicks        = 600;
constexpr float kHoverSupport = 2.0f;   // what the support probe reports over the slab

struct SFlight {
    std::vector<uint8_t> transforms;   // the craft's world matrix after every tick
    Vec3                 start   = {0.0f, 0.0f, 0.0f};
    Vec3                 finish  = {0.0f, 0.0f, 0.0f};
    float                path    = 0.0f;   // ground distance flown
    float                lowest  = 1e9f;
    float                liftPeak = -1e9f;   // highest after the lift
    float                topSpeed = 0.0f;
    float                maxTilt = 0.0f;   // largest |up.z - 1|
    bool                 leftMap = false;
};

// The stick sequence: move stick x, y, aim stick x, y for a stretch of
// ticks (0, 0 is a released stick).
struct SStickStep {
    int   ticks;
    float mx, my, ax, ay;
};
const SStickStep kSequence[] = {
    {120, 1.0f, 0.0f, 0.0f, 0.0f},     // from the west start toward the centre
    {90, 0.4f, 1.0f, 0.0f, 0.0f},      // bank to the north
    {90, 0.0f, -1.0f, -1.0f, 0.0f},    // back south, aiming west
    {60, 0.0f, 0.0f, 0.0f, 0.0f},      // coast
    {120, 0.7f, -0.7f, 0.7f, -0.7f},   // south-east, both sticks
    {120, -0.5f, 0.0f, 0.0f, 0.0f},    // half a stick west
};

class CraftFlightMap : public match_test::ShippedMapTest {
protected:
    void prepare() { prepareShippedMap(); }

    // Loads the map (one tick runs), then flies player 0's craft for the
    // sequence, steering before each tick; the tick settles its flight.
    void fly(SFlight& out) {
        SSimBenchConfig config;
        config.ticks = 1;
        std::vector<uint32_t> checksums;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        ASSERT_TRUE(playerExists(0));
        CPlayer& player = *playerAt(0);
        CVarnTitan* craft = player.craft;
        ASSERT_NE(craft, nullptr);
        ASSERT_EQ(player.def.BaseName, "FighterA");
        out.start = craft->Position();
        Vec3 last = out.start;
        int tick = 0;
        for (const SStickStep& step : kSequence) {
            for (int i = 0; i < step.ticks; ++i, ++tick) {
                const bool move = step.mx != 0.0f || step.my != 0.0f;
                const bool aim = step.ax != 0.0f || step.ay != 0.0f;
                if (move)
                    player.SteerCraft(craft, step.mx, step.my, false, aim);
                if (aim)
                    player.SteerCraft(craft, step.ax, step.ay, true, false);
                if (!move && !aim)
                    player.SteerIdle(craft);
                if (tick == 200)
                    craft->control->fho = 4.0f;   // the titan command's lift
                // The tick's respawn step settles the flight.
                craft->supportProbeHeight = kHoverSupport;
                const uint32_t before = stepCounter;
                for (int frames = 0; stepCounter == before && frames < 8; ++frames)
                    app.Frame();
                ASSERT_EQ(stepCounter, before + 1) << "a frame ran no tick";

                const Matrix4& w = craft->worldMatrix;
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(w.m);
                out.transforms.insert(out.transforms.end(), bytes, bytes + sizeof(w.m));
                const Vec3 p = craft->Position();
                const Vec3 d = {p.x - last.x, p.y - last.y, 0.0f};
                out.path += vec3Length(d);
                out.topSpeed = std::max(out.topSpeed, vec3Length(d) * 60.0f);
                last = p;
                out.lowest = std::min(out.lowest, p.z);
                if (tick >= 200)
                    out.liftPeak = std::max(out.liftPeak, p.z);
                out.maxTilt = std::max(out.maxTilt, std::fabs(w.m[10] - 1.0f));
                if (p.x < -64.0f || p.x > 64.0f || p.y < -64.0f || p.y > 64.0f)
                    out.leftMap = true;
            }
        }
        out.finish = craft->Position();
    }

};

TEST_F(CraftFlightMap, AScriptedFlightOverTheShippedMapRepeatsByteForByte) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    SFlight first;
    ASSERT_NO_FATAL_FAILURE(fly(first));
    ASSERT_EQ(first.transforms.size(), static_cast<size_t>(kTicks) * 64u);

    // It flew: across a good part of the map at a flying pace, over the
    // map, upright, at its hover height (and higher under the lift).
    EXPECT_GT(first.path, 60.0f);
    EXPECT_GT(first.topSpeed, 8.0f);
    EXPECT_LT(first.topSpeed, 40.0f);
    EXPECT_FALSE(first.leftMap);
    EXPECT_EQ(first.maxTilt, 0.0f);
    EXPECT_GT(first.lowest, kHoverSupport - 0.5f);
    EXPECT_GT(first.liftPeak, kHoverSupport + 2.0f);
    EXPECT_NEAR(first.finish.z, kHoverSupport, 0.5f) << "the lift has faded";
    std::printf("flight: path %.1f, top speed %.1f, z %.2f..%.2f, from (%.1f %.1f) to (%.1f %.1f)\n", first.path,
                first.topSpeed, first.lowest, first.liftPeak, first.start.x, first.start.y, first.finish.x,
                first.finish.y);

    SFlight second;
    ASSERT_NO_FATAL_FAILURE(fly(second));
    ASSERT_EQ(second.transforms.size(), first.transforms.size());
    for (size_t tick = 0; tick < static_cast<size_t>(kTicks); ++tick)
        ASSERT_EQ(std::memcmp(&first.transforms[tick * 64], &second.transforms[tick * 64], 64), 0)
            << "the runs part at tick " << tick + 1;
}

}  // namespace
