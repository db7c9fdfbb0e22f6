#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <sleef.h>

#include "TavoEngine/core/tavoMathLib.h"

// The golden table pins the library's bits; these tests pin that each
// wrapper is the function its name says and is accurate, so a miswired or
// low-accuracy routine cannot be frozen into the table unnoticed.

namespace {

// Distance in representable floats (both finite).
int64_t ulpDistance(float a, float b) {
    auto ordered = [](float f) {
        const int64_t i = static_cast<int32_t>(floatBits(f));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : i;
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct UnaryCase {
    const char* name;
    float (*fn)(float);
    double (*reference)(double);
    float lo, hi;
    int64_t maxUlps;
};

double refSin(double x) { return std::sin(x); }
double refCos(double x) { return std::cos(x); }
double refTan(double x) { return std::tan(x); }
double refAtan(double x) { return std::atan(x); }
double refAcos(double x) { return std::acos(x); }
double refAsin(double x) { return std::asin(x); }
double refSqrt(double x) { return std::sqrt(x); }
double refFloor(double x) { return std::floor(x); }
double refCeil(double x) { return std::ceil(x); }

TEST(MathLib, UnaryMatchesReference) {
    const UnaryCase cases[] = {
        {"sin", mSin, refSin, -100.0f, 100.0f, 1},
        {"cos", mCos, refCos, -100.0f, 100.0f, 1},
        {"tan", mTan, refTan, -1.5f, 1.5f, 1},
        {"atan", mAtan, refAtan, -50.0f, 50.0f, 1},
        {"acos", mAcos, refAcos, -1.0f, 1.0f, 1},
        {"asin", mAsin, refAsin, -1.0f, 1.0f, 1},
        {"sqrt", mSqrt, refSqrt, 0.0f, 1e6f, 0},   // exact: the one correctly rounded result
        {"floor", mFloor, refFloor, -1000.0f, 1000.0f, 0},
        {"ceil", mCeil, refCeil, -1000.0f, 1000.0f, 0},
    };
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = 20000;
        for (int i = 0; i <= steps; ++i) {
            const float x = c.lo + (c.hi - c.lo) * (static_cast<float>(i) / steps);
            const float expect = static_cast<float>(c.reference(x));
            const float got = c.fn(x);
            ASSERT_LE(ulpDistance(got, expect), c.maxUlps) << "x = " << x << " got " << got << " expected " << expect;
        }
    }
}

// The square root is exact in IEEE arithmetic: over every binade of the
// floats (subnormals and the largest included) it must give the correctly
// rounded result, which the double square root rounded to float is.
TEST(MathLib, SqrtIsCorrectlyRoundedEverywhere) {
    uint32_t bits = 1;
    while (bits < 0x7F800000u) {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        const float expect = static_cast<float>(std::sqrt(static_cast<double>(x)));
        ASSERT_EQ(floatBits(mSqrt(x)), floatBits(expect)) << "x bits 0x" << std::hex << bits;
        bits += 4093;   // a prime stride: every binade, varied mantissas
    }
    EXPECT_EQ(floatBits(mSqrt(0.0f)), floatBits(0.0f));
    EXPECT_EQ(floatBits(mSqrt(-0.0f)), floatBits(-0.0f));
    EXPECT_TRUE(std::isinf(mSqrt(INFINITY)));
}

// The sine and cosine answer a zero angle without calling the library:
// with what the library answers for it, bit for bit.
TEST(MathLib, ZeroAnglesAnswerAsTheLibrary) {
    for (const float zero : {0.0f, -0.0f}) {
        EXPECT_EQ(floatBits(mSin(zero)), floatBits(Sleef_sinf1_u10purec(zero))) << zero;
        EXPECT_EQ(floatBits(mCos(zero)), floatBits(Sleef_cosf1_u10purec(zero))) << zero;
    }
}

TEST(MathLib, BinaryMatchesReference) {
    for (int i = -60; i <= 60; ++i) {
        for (int j = -60; j <= 60; ++j) {
            const float y = static_cast<float>(i) * 0.37f;
            const float x = static_cast<float>(j) * 0.41f;
            SCOPED_TRACE(testing::Message() << "y = " << y << ", x = " << x);
            if (x != 0.0f || y != 0.0f) {
                ASSERT_LE(ulpDistance(mAtan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))), 1);
            }
            if (x != 0.0f) {
                ASSERT_EQ(floatBits(mFmod(y, x)), floatBits(std::fmod(y, x)));   // fmod is exact
            }
            if (y > 0.0f) {
                ASSERT_LE(ulpDistance(mPow(y, x), static_cast<float>(std::pow(double(y), double(x)))), 1);
            }
        }
    }
}

// Values whose exact form matters to callers: signs of remainders, the
// quadrant of atan2, NaN outside a domain, exact results at exact inputs.
TEST(MathLib, SpecialValues) {
    struct Case {
        const char* name;
        float       got;
        float       expect;   // NaN: expect a NaN
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"sqrt 4", mSqrt(4.0f), 2.0f},
        {"sqrt -1", mSqrt(-1.0f), nan},
        {"acos 1", mAcos(1.0f), 0.0f},
        {"acos 1.5", mAcos(1.5f), nan},
        {"asin 1", mAsin(1.0f), 1.5707964f},
        {"asin -1.5", mAsin(-1.5f), nan},
        {"atan2 second quadrant", mAtan2(1.0f, -1.0f), 2.3561945f},
        {"atan2 third quadrant", mAtan2(-1.0f, -1.0f), -2.3561945f},
        {"fmod sign of x", mFmod(-7.5f, 5.0f), -2.5f},
        {"fmod negative divisor", mFmod(7.5f, -5.0f), 2.5f},
        {"fmod by zero", mFmod(1.0f, 0.0f), nan},
        {"floor -0.5", mFloor(-0.5f), -1.0f},
        {"pow 2^10", mPow(2.0f, 10.0f), 1024.0f},
        {"pow x^0", mPow(-3.0f, 0.0f), 1.0f},
        {"pow negative base odd", mPow(-2.0f, 3.0f), -8.0f},
        {"pow negative base fraction", mPow(-2.0f, 0.5f), nan},
        {"sin 0", mSin(0.0f), 0.0f},
        {"sin -0", mSin(-0.0f), -0.0f},
        {"cos 0", mCos(0.0f), 1.0f},
        {"cos -0", mCos(-0.0f), 1.0f},
        {"abs -0", mAbs(-0.0f), 0.0f},
        {"abs -3", mAbs(-3.0f), 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(c.got)) << c.got;
        else
            EXPECT_EQ(floatBits(c.got), floatBits(c.expect)) << c.got;
    }
}

}  // namespace
