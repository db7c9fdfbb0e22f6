/*
 * Checks colour arithmetic and two pseudo-random generators against fixed numbers. The packing and
 * HSV tests run over tables of known colours, and the HSV table is read in both directions, so
 * both conversions answer to the same rows. The blend tests cover the weight shortcuts as exact
 * copies and ordinary mixes within a tolerance. The generators keep state between calls, so each
 * of their tests starts with resetLocalRandomForTest and then depends on the exact number and
 * order of draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoLocalRandom.h"

namespace {

// EXPECT rather than ASSERT lets all four components report after one has failed. The default
// tolerance suits a single multiplication or sum; callers whose colour comes out of HSV pass 1e-5.
void expectColorNear(const Color& actual, const Color& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// --- packing -----------------------------------------------------------------

struct PackCase {
    const char* name;
    Color       color;
    uint32_t    abgr;
    uint32_t    rgba;
};

// A component becomes a byte by multiplying by 255 and truncating, so 0.5 gives 127.5 and is
// stored as 0x7F. ABGR has alpha in the top byte and red in the lowest, RGBA the reverse. Opaque
// red is therefore the same word in both and cannot tell the layouts apart; orange, or red with
// alpha 0, can.
const PackCase kPackCases[] = {
    {"opaque red",              {1.0f, 0.0f, 0.0f, 1.0f},  0xFF0000FFu, 0xFF0000FFu},
    {"orange truncates 127.5",  {1.0f, 0.5f, 0.0f, 1.0f},  0xFF007FFFu, 0xFF7F00FFu},
    {"each byte in its place",  {1.0f, 0.0f, 0.0f, 0.0f},  0x000000FFu, 0xFF000000u},
    {"alpha only",              {0.0f, 0.0f, 0.0f, 1.0f},  0xFF000000u, 0x000000FFu},
    {"blue half alpha",         {0.0f, 0.0f, 1.0f, 0.5f},  0x7FFF0000u, 0x0000FF7Fu},
    {"all zero",                {0.0f, 0.0f, 0.0f, 0.0f},  0x00000000u, 0x00000000u},
};

TEST(ColorPacking, KnownWords) {
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colorToPackedABGR(c.color), c.abgr);
        EXPECT_EQ(colorToPackedRGBA(c.color), c.rgba);
    }
}

TEST(ColorPacking, UnpackReadsEachByteInItsLayout) {
    // Four different byte values, so that any two swapped channels show up as a mismatch.
    const Color expected{0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f};
    expectColorNear(colorFromPackedABGR(0x80402010u), expected);
    expectColorNear(colorFromPackedRGBA(0x10204080u), expected);
    // High bytes are unsigned: 0xFF is 1, not -1/255.
    expectColorNear(colorFromPackedRGBA(0xFFFFFFFFu), Color{1.0f, 1.0f, 1.0f, 1.0f});
    expectColorNear(colorFromPackedABGR(0xFFFFFFFFu), Color{1.0f, 1.0f, 1.0f, 1.0f});
}

// Pins the missing clamp: with one, the word would be 0x000000FF.
TEST(ColorPacking, ComponentAboveOneSpillsIntoNeighbour) {
    // Not clamped: 2.0 * 255 = 510 = 0x1FE carries into the green byte.
    EXPECT_EQ(colorToPackedABGR(Color{2.0f, 0.0f, 0.0f, 0.0f}), 0x000001FEu);
}

TEST(ColorScale, ScalesAlphaToo) {
    expectColorNear(colorScale(Color{0.2f, 0.4f, 0.6f, 0.8f}, 0.5f), Color{0.1f, 0.2f, 0.3f, 0.4f});
}

// --- HSV ---------------------------------------------------------------------

struct HsvCase {
    const char* name;
    Color       color;
    float       h, s, v;
};

// Black is marked with hue -1, while grey and white, which have no hue either, get 0. Dim orange
// worked through: the largest component 0.5 is the value, the spread 0.5 gives saturation 0.5 /
// 0.5 = 1, and the hue is 60 * 0.25 / 0.5 = 30.
const HsvCase kHsvCases[] = {
    {"black",              {0.0f, 0.0f, 0.0f, 1.0f},  -1.0f,   0.0f, 0.0f},
    {"grey has hue 0",     {0.5f, 0.5f, 0.5f, 1.0f},   0.0f,   0.0f, 0.5f},
    {"white has hue 0",    {1.0f, 1.0f, 1.0f, 1.0f},   0.0f,   0.0f, 1.0f},
    {"red",                {1.0f, 0.0f, 0.0f, 1.0f},   0.0f,   1.0f, 1.0f},
    {"green",              {0.0f, 1.0f, 0.0f, 1.0f},   120.0f, 1.0f, 1.0f},
    {"blue",               {0.0f, 0.0f, 1.0f, 1.0f},   240.0f, 1.0f, 1.0f},
    {"magenta wraps",      {1.0f, 0.0f, 1.0f, 1.0f},   300.0f, 1.0f, 1.0f},
    {"dim orange",         {0.5f, 0.25f, 0.0f, 1.0f},  30.0f,  1.0f, 0.5f},
    {"pale cyan",          {0.5f, 1.0f, 1.0f, 1.0f},   180.0f, 0.5f, 1.0f},
};

TEST(ColorHsv, ToHsvKnownValues) {
    for (const HsvCase& c : kHsvCases) {
        SCOPED_TRACE(c.name);
        const ColorHSV hsv = colorToHSV(c.color);
        // Grey and white have no spread between components, where a hue division would be 0 / 0.
        EXPECT_FALSE(std::isnan(hsv.h));
        EXPECT_NEAR(hsv.h, c.h, 1e-4f);
        EXPECT_NEAR(hsv.s, c.s, 1e-6f);
        EXPECT_NEAR(hsv.v, c.v, 1e-6f);
    }
}

TEST(ColorHsv, FromHsvInvertsAndKeepsAlpha) {
    for (const HsvCase& c : kHsvCases) {
        SCOPED_TRACE(c.name);
        // The 9s reveal a component that was not written, and 0.25 differs from the table's alpha
        // of 1, so it must survive untouched. The black row also feeds its hue of -1 back in.
        Color back{9.0f, 9.0f, 9.0f, 0.25f};
        colorFromHSV(back, c.h, c.s, c.v);
        expectColorNear(back, Color{c.color.r, c.color.g, c.color.b, 0.25f}, 1e-5f);
    }
}

TEST(ColorHsv, HueWrapsAroundTheCircle) {
    struct Case { const char* name; float hue; Color expected; };
    // Hues a full turn apart must match: 420 - 360 = 60 and -60 + 360 = 300. 330 lies halfway from
    // magenta (300) to red (360), so blue has fallen to 0.5.
    const Case cases[] = {
        {"360 is red like 0",       360.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"420 is yellow like 60",   420.0f, {1.0f, 1.0f, 0.0f, 1.0f}},
        {"-60 is magenta like 300", -60.0f, {1.0f, 0.0f, 1.0f, 1.0f}},
        {"330 between magenta and red", 330.0f, {1.0f, 0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Color out{0.0f, 0.0f, 0.0f, 1.0f};
        colorFromHSV(out, c.hue, 1.0f, 1.0f);
        expectColorNear(out, c.expected, 1e-5f);
    }
}

// --- blends --------------------------------------------------------------------

TEST(ColorBlend, WeightShortcutsReturnExactCopies) {
    const Color a{0.1f, 0.2f, 0.3f, 0.4f};
    const Color b{0.9f, 0.8f, 0.7f, 0.6f};
    struct Case { const char* name; float wa, wb; bool expectA; };
    // A weight of 0 or 1 selects one input whole, even where the weights do not add up to 1.
    // Weights 1 and 0.3 give red 0.1, where a weighted sum would give 0.1 + 0.27 = 0.37.
    const Case cases[] = {
        {"weightA 1",                      1.0f, 0.3f, true},
        {"weightB 0",                      0.3f, 0.0f, true},
        {"weightA 1 wins over weightB 1",  1.0f, 1.0f, true},
        {"weightA 0",                      0.0f, 0.3f, false},
        {"weightB 1",                      0.3f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color& want = c.expectA ? a : b;
        for (const Color& got : {colorBlend(a, b, c.wa, c.wb), colorBlendHSV(a, b, c.wa, c.wb)}) {
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(got.a, want.a);
        }
    }
}

TEST(ColorBlend, RgbBlendAveragesAlphaToo) {
    expectColorNear(colorBlend(Color{1.0f, 0.0f, 0.2f, 1.0f}, Color{0.0f, 1.0f, 0.6f, 0.0f}, 0.5f, 0.5f),
                    Color{0.5f, 0.5f, 0.4f, 0.5f});
}

TEST(ColorBlend, HsvBlendWalksHueAndReturnsOpaque) {
    // red (hue 0) and green (hue 120) halfway: hue 60, yellow; alpha 1 even
    // though both inputs are half transparent.
    expectColorNear(colorBlendHSV(Color{1.0f, 0.0f, 0.0f, 0.5f}, Color{0.0f, 1.0f, 0.0f, 0.5f}, 0.5f, 0.5f),
                    Color{1.0f, 1.0f, 0.0f, 1.0f}, 1e-5f);
}

TEST(ColorBlend, HsvBlendOfGreyStaysFinite) {
    // Grey enters with hue 0, so the midpoint with blue is (0 + 240) / 2 = 120, a green. Its
    // smallest component is 0.75 * (1 - 0.5) = 0.375.
    const Color c = colorBlendHSV(Color{0.5f, 0.5f, 0.5f, 1.0f}, Color{0.0f, 0.0f, 1.0f, 1.0f}, 0.5f, 0.5f);
    EXPECT_TRUE(std::isfinite(c.r));
    EXPECT_TRUE(std::isfinite(c.g));
    EXPECT_TRUE(std::isfinite(c.b));
    // hue 120, saturation 0.5, value 0.75
    expectColorNear(c, Color{0.375f, 0.75f, 0.375f, 1.0f}, 1e-5f);
}

// --- local generators ------------------------------------------------------------

TEST(LocalRandom, LehmerFirstValuesFromStart) {
    resetLocalRandomForTest();
    // The result is the state halved and rounded down: the first state 22470959 gives 11235479.
    EXPECT_EQ(lehmerRand(), 11235479);
    EXPECT_EQ(lehmerRand(), 929884756);
    EXPECT_EQ(lehmerRand(), 260854175);
}

TEST(LocalRandom, LehmerRangeUsesLow14BitsOfState) {
    resetLocalRandomForTest();
    // first state 22470959; 22470959 mod 16384 = 8495
    EXPECT_EQ(lehmerRandRange(10.0f, 2.0f), 10.0f + 2.0f * (8495.0f / 16384.0f));
    // second state 1859769513; mod 16384 = 5289
    EXPECT_EQ(lehmerRandRange(-1.0f, 4.0f), -1.0f + 4.0f * (5289.0f / 16384.0f));
}

TEST(LocalRandom, MwcFirstValuesFromStart) {
    resetLocalRandomForTest();
    EXPECT_EQ(mwcRand(), 496321136);
    EXPECT_EQ(mwcRand(), 339454260);
    EXPECT_EQ(mwcRand(), 945039999);
}

TEST(LocalRandom, MwcRangeIsFractionOf2To32) {
    resetLocalRandomForTest();
    // The same draws as mwcRand, divided by 2 to the 32: 496321136 / 4294967296 = 0.11555877. The
    // second argument is a width, not an upper end, so (5, 10) covers 5 to 15.
    EXPECT_FLOAT_EQ(mwcRandRange(0.0f, 1.0f), 0.11555877f);
    EXPECT_FLOAT_EQ(mwcRandRange(5.0f, 10.0f), 5.0f + 10.0f * 0.07903535f);
}

TEST(LocalRandom, GeneratorsAreIndependent) {
    resetLocalRandomForTest();
    lehmerRand();
    lehmerRand();
    // Two Lehmer draws leave this at its first value, and this draw leaves the Lehmer sequence at
    // its third.
    EXPECT_EQ(mwcRand(), 496321136);
    EXPECT_EQ(lehmerRand(), 260854175);
}

TEST(LocalRandom, ValuesStayInTheirRanges) {
    resetLocalRandomForTest();
    for (int i = 0; i < 10000; ++i) {
        const int l = lehmerRand();
        ASSERT_GE(l, 0);
        ASSERT_LT(l, 1 << 30);
        ASSERT_GE(mwcRand(), 0);
        const float f = lehmerRandRange(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        const float m = mwcRandRange(2.0f, 3.0f);
        ASSERT_GE(m, 2.0f);
        // The end is included here because a fraction just below 1 can round up to 5 as a float.
        // The Lehmer fraction stops at 16383 / 16384, which a float holds exactly, so its check is
        // strict.
        ASSERT_LE(m, 5.0f);
    }
}

}  // namespace
