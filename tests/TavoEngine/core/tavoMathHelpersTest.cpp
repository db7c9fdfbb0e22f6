/*
 * Checks the text, wave, index and distance helpers against tables of inputs and expected results.
 * Each test calls its helper with one row after another, so the tests share no state and can run
 * in any order. Exact results are compared for equality, while the sine and distance results get a
 * 1e-5 tolerance. The trace label names the row that failed, and the loop still goes on to the
 * next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "TavoEngine/core/tavoMathHelpers.h"

namespace {

// Empty or null text gives the zero vector, where vec3FromText would leave its target as it was.
TEST(MathHelpers, Vec3FromTextZeroed) {
    struct Case {
        const char* text;
        Vec3        expect;
    };
    const Case cases[] = {
        {"", {0, 0, 0}},
        {nullptr, {0, 0, 0}},
        {"4", {4, 4, 4}},
        {"1,2", {1, 2, 2}},
        {"\"1 2 3\"", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const Vec3 v = vec3FromTextZeroed(c.text);
        EXPECT_EQ(v.x, c.expect.x);
        EXPECT_EQ(v.y, c.expect.y);
        EXPECT_EQ(v.z, c.expect.z);
    }
}

// The amplitude form runs from base up to base + amplitude, so 4 is the full height of the wave
// and not the swing to each side. Time 10.5 is 5.25 periods, which lands on the top again.
TEST(MathHelpers, SineWaves) {
    struct Case {
        const char* name;
        float       time, period, expectWave, expectAmplitude;
    };
    // Between low 1 and high 3; base 10 with amplitude 4.
    const Case cases[] = {
        {"start is the middle", 0.0f, 2.0f, 2.0f, 12.0f},
        {"quarter period is the top", 0.5f, 2.0f, 3.0f, 14.0f},
        {"half period is the middle", 1.0f, 2.0f, 2.0f, 12.0f},
        {"three quarters is the bottom", 1.5f, 2.0f, 1.0f, 10.0f},
        {"whole periods repeat", 10.5f, 2.0f, 3.0f, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sineWave(c.time, c.period, 1.0f, 3.0f), c.expectWave, 1e-5f);
        EXPECT_NEAR(sineWaveAmplitude(c.time, c.period, 10.0f, 4.0f), c.expectAmplitude, 1e-5f);
    }
}

TEST(MathHelpers, FractionOfCount) {
    struct Case {
        const char* name;
        float       fraction;
        int32_t     high, low, expect;
    };
    // The fraction scales high - low and an exact half goes down: rounding half to even would turn
    // 1.5 into 2.
    const Case cases[] = {
        {"1.5 rounds down", 0.5f, 3, 0, 1},
        {"2.5 rounds down", 0.25f, 10, 0, 2},
        {"above half rounds up", 0.26f, 10, 0, 3},
        {"plain", 0.3f, 20, 10, 3},
        {"full", 1.0f, 10, 5, 5},
        {"beyond full", 7.0f, 10, 5, 5},
        {"zero", 0.0f, 10, 5, 0},
        {"negative", -0.5f, 10, 5, 0},
        {"window covers all", 0.5f, 5, 5, 0},
        {"window larger", 0.5f, 4, 5, 0},
        {"just below full", 0.99f, 10, 0, 10},
        {"NaN", std::nanf(""), 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fractionOfCount(c.fraction, c.high, c.low), c.expect);
    }
}

// A grid of 3 columns and 33 visible cells over 40 entries: c = 14 - 11 = 3
// rows of scrolling, so the first cell is 0, 3, 6 or 9.
TEST(MathHelpers, FractionOfCountStep) {
    struct Case {
        const char* name;
        float       fraction;
        int32_t     high, low, step, expect;
    };
    // Rounding is done in rows, before the step is applied: 0.5 of 3 rows is 1.5, which becomes 1
    // row and so cell 3.
    const Case cases[] = {
        {"full", 1.0f, 40, 33, 3, 9},
        {"1.5 rows round down", 0.5f, 40, 33, 3, 3},
        {"2.7 rows round up", 0.9f, 40, 33, 3, 9},
        {"a little", 0.1f, 40, 33, 3, 0},
        {"zero", 0.0f, 40, 33, 3, 0},
        {"window covers all", 0.5f, 33, 33, 3, 0},
        {"partial last row counts", 1.0f, 34, 33, 3, 3},   // 12 - 11 = 1 row
        {"step 1 is fractionOfCount", 0.5f, 13, 10, 1, 1},
        {"zero step", 0.5f, 40, 33, 0, 0},
        {"negative step", 0.5f, 40, 33, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fractionOfCountStep(c.fraction, c.high, c.low, c.step), c.expect);
    }
}

TEST(MathHelpers, PointSegmentDistanceSq) {
    struct Case {
        const char* name;
        Vec3        a, b, p;
        float       expect;
    };
    // The nearest point is held between the ends: for {-3, 4, 0} it is the start, giving 9 + 16 =
    // 25, not the 16 to the endless line.
    const Case cases[] = {
        {"beside the middle", {0, 0, 0}, {10, 0, 0}, {5, 3, 4}, 25.0f},
        {"on the segment", {0, 0, 0}, {10, 0, 0}, {7, 0, 0}, 0.0f},
        {"before the start", {0, 0, 0}, {10, 0, 0}, {-3, 4, 0}, 25.0f},
        {"beyond the end", {0, 0, 0}, {10, 0, 0}, {13, 0, 4}, 25.0f},
        {"at the end", {1, 1, 1}, {2, 2, 2}, {2, 2, 2}, 0.0f},
        {"zero length", {1, 2, 3}, {1, 2, 3}, {1, 2, 6}, 9.0f},
        {"slanted", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pointSegmentDistanceSq(c.a, c.b, c.p), c.expect, 1e-5f);
    }
}

}  // namespace
