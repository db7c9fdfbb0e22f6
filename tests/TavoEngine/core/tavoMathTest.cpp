#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

namespace {

constexpr float kTol = 1e-5f;

void expectVecNear(const Vec3& got, const Vec3& expect, float tol = kTol) {
    EXPECT_NEAR(got.x, expect.x, tol);
    EXPECT_NEAR(got.y, expect.y, tol);
    EXPECT_NEAR(got.z, expect.z, tol);
}

// ---------------------------------------------------------------------------
// Headings and pitches

TEST(MathHeading, KnownDirections) {
    struct Case {
        const char* name;
        Vec3        v;
        float       heading;
    };
    const Case cases[] = {
        {"+Y", {0, 1, 0}, 0.0f},
        {"-X", {-1, 0, 0}, kHalfPi},
        {"-Y", {0, -1, 0}, kPi},
        {"+X", {1, 0, 0}, kThreeHalfPi},
        {"zero vector", {0, 0, 0}, kPi},
        {"inside both dead zones", {0.0005f, 0.0005f, 0}, kPi},
        {"x in dead zone, y positive", {0.001f, 5, 0}, 0.0f},
        {"y in dead zone, x positive", {2, -0.001f, 0}, kThreeHalfPi},
        {"y in dead zone, x negative", {-2, 0.0009f, 0}, kHalfPi},
        {"z is ignored", {0, 1, -7}, 0.0f},
        {"+X+Y", {1, 1, 0}, 7.0f * kPi / 4.0f},
        {"-X+Y", {-1, 1, 0}, kPi / 4.0f},
        {"-X-Y", {-1, -1, 0}, 3.0f * kPi / 4.0f},
        {"+X-Y", {1, -1, 0}, 5.0f * kPi / 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(vec3Heading(c.v), c.heading, kTol);
        const float degrees = vec3HeadingDegrees(c.v);
        EXPECT_NEAR(degrees, c.heading * kRadToDeg, 1e-3f);
        EXPECT_GE(degrees, 0.0f);
        EXPECT_LT(degrees, 360.0f);
    }
}

// vec3Heading inverts vec3FromHeading over the whole circle (up to the
// 0.001 dead zones around the axes, and 2pi wrapping to 0).
TEST(MathHeading, InvertsFromHeading) {
    for (int i = 0; i < 6283; ++i) {
        const float h = static_cast<float>(i) * 0.001f;
        const Vec3  d = vec3FromHeading(h);
        EXPECT_EQ(d.z, 0.0f);
        EXPECT_NEAR(vec3Length(d), 1.0f, 1e-6f);
        float diff = vec3Heading(d) - h;
        if (diff > kPi) diff -= kTwoPi;
        if (diff < -kPi) diff += kTwoPi;
        ASSERT_NEAR(diff, 0.0f, 1.1e-3f) << "heading " << h;
        const float back = vec3Heading(d);
        ASSERT_GE(back, 0.0f);
        ASSERT_LT(back, kTwoPi);
    }
}

TEST(MathHeading, FromHeadingPointsTheDocumentedWay) {
    expectVecNear(vec3FromHeading(0.0f), {0, 1, 0});
    expectVecNear(vec3FromHeading(kHalfPi), {-1, 0, 0});
    expectVecNear(vec3FromHeading(kThreeHalfPi), {1, 0, 0});
}

TEST(MathHeading, Pitch) {
    struct Case {
        const char* name;
        Vec3        v;
        float       pitch;
    };
    const Case cases[] = {
        {"straight up", {0, 0, 1}, kHalfPi},
        {"straight down is also +pi/2", {0, 0, -1}, kHalfPi},
        {"nearly vertical", {0.00005f, 0.00005f, -3}, kHalfPi},
        {"zero vector", {0, 0, 0}, kHalfPi},
        {"level", {3, 4, 0}, 0.0f},
        {"45 up", {1, 0, 1}, kPi / 4.0f},
        {"45 down", {0, 2, -2}, -kPi / 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(vec3Pitch(c.v), c.pitch, kTol);
    }
}

TEST(MathHeading, FromHeadingPitch) {
    // Pitch first, then heading.
    expectVecNear(vec3FromHeadingPitch(0.0f, 0.0f), {0, 1, 0});
    const float r = 1.0f / std::sqrt(2.0f);
    expectVecNear(vec3FromHeadingPitch(kPi / 4.0f, kHalfPi), {-r, 0, r});
    expectVecNear(vec3FromHeadingPitch(-kPi / 4.0f, kPi), {0, -r, -r});
    expectVecNear(vec3FromHeadingPitch(kPi / 4.0f, 0.0f), {0, r, r});   // 45 degrees up, heading 0
}

// ---------------------------------------------------------------------------
// Vector basics

TEST(MathVector, NormalizeAndZero) {
    Vec3 z = {0, 0, 0};
    vec3Normalize(z);
    EXPECT_TRUE(vec3IsZero(z));
    EXPECT_EQ(vec3NormalizeLen(z), 0.0f);
    EXPECT_TRUE(vec3IsZero(z));
    EXPECT_TRUE(vec3IsZero(vec3Normalized(z)));

    Vec3 v = {3, 4, 0};
    EXPECT_EQ(vec3NormalizeLen(v), 5.0f);
    expectVecNear(v, {0.6f, 0.8f, 0.0f}, 1e-7f);

    const Vec3 src = {0, -2, 0};
    expectVecNear(vec3Normalized(src), {0, -1, 0}, 0.0f);
    EXPECT_EQ(src.y, -2.0f);   // the copy form leaves its argument

    EXPECT_TRUE(vec3IsZero({-0.0f, 0.0f, -0.0f}));
    EXPECT_FALSE(vec3IsZero({0.0f, 1e-30f, 0.0f}));
    EXPECT_FALSE(vec3NotEqual({1, 2, 3}, {1, 2, 3}));
    EXPECT_TRUE(vec3NotEqual({1, 2, 3}, {1, 2, 3.0001f}));
    EXPECT_FALSE(vec3NotEqual({0.0f, 0, 0}, {-0.0f, 0, 0}));
}

TEST(MathVector, DotCrossLength) {
    EXPECT_EQ(vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ(vec3LengthSq({1, 2, 2}), 9.0f);
    EXPECT_EQ(vec3Length({1, 2, 2}), 3.0f);
    const Vec3 c = vec3Cross({1, 0, 0}, {0, 1, 0});
    expectVecNear(c, {0, 0, 1}, 0.0f);
}

// ---------------------------------------------------------------------------
// Matrices

// Row vectors: A.B applies A first. Rotate +X a quarter turn about Z, then
// move by (10, 0, 0).
TEST(MathMatrix, CompositionAppliesLeftFirst) {
    const Matrix4 rot   = matRotationZ(90.0f);
    const Matrix4 trans = matTranslation({10, 0, 0});
    Matrix4 rotThenMove;
    matMultiply(rotThenMove, rot, trans);
    expectVecNear(vec3TransformPoint({1, 0, 0}, rotThenMove), {10, 1, 0});
    Matrix4 moveThenRot;
    matMultiply(moveThenRot, trans, rot);
    expectVecNear(vec3TransformPoint({1, 0, 0}, moveThenRot), {0, 11, 0});

    // In place: m = m.B
    Matrix4 m = rot;
    matMultiplyInPlace(m, trans);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], rotThenMove.m[i]) << i;
}

TEST(MathMatrix, MultiplyIgnoresColumnThree) {
    Matrix4 a = matRotationX(30.0f);
    Matrix4 b = matTranslation({1, 2, 3});
    Matrix4 plain;
    matMultiply(plain, a, b);
    a.m[3]  = 5.0f;    // projective elements in both operands
    a.m[15] = 4.0f;
    b.m[7]  = 7.0f;
    b.m[11] = -2.0f;
    b.m[15] = 2.0f;
    Matrix4 r;
    matMultiply(r, a, b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.m[i], plain.m[i]) << i;
    EXPECT_EQ(r.m[3], 0.0f);
    EXPECT_EQ(r.m[7], 0.0f);
    EXPECT_EQ(r.m[11], 0.0f);
    EXPECT_EQ(r.m[15], 1.0f);
}

// Every element is the sum in one fixed order, ((a0 * b0 + a1 * b1) + a2 * b2)
// (+ b3 in the translation row), with separate roundings: the clients of a
// lockstep match must agree to the bit, whichever way the product is formed.
// Mixed magnitudes make a different order or a fused multiply-add show.
uint32_t floatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST(MathMatrix, MultiplySumsEachElementInOneOrder) {
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const float unit = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        const float scales[4] = {1e-3f, 1.0f, 3.0f, 1e4f};
        return unit * scales[(seed >> 4) & 3];
    };
    for (int round = 0; round < 200; ++round) {
        Matrix4 a, b;
        for (int i = 0; i < 16; ++i) {
            a.m[i] = next();
            b.m[i] = next();
        }
        float expect[16];
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col) {
                volatile float p0 = a.m[4 * row] * b.m[col];
                volatile float p1 = a.m[4 * row + 1] * b.m[4 + col];
                volatile float p2 = a.m[4 * row + 2] * b.m[8 + col];
                volatile float sum = p0 + p1;
                sum = sum + p2;
                if (row == 3)
                    sum = sum + b.m[12 + col];
                expect[4 * row + col] = sum;
            }
            expect[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
        }
        Matrix4 r;
        matMultiply(r, a, b);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(floatBits(r.m[i]), floatBits(expect[i])) << "round " << round << ", element " << i;
    }
}

// The destination may be one of the operands: the product is formed in a
// temporary first.
TEST(MathMatrix, MultiplyIntoAnOperand) {
    const Matrix4 a = matRotationEulerDegrees({10, 20, 30});
    Matrix4       b = matRotationEulerDegrees({-40, 50, 60});
    b.m[12] = 3.0f;
    Matrix4 expect;
    matMultiply(expect, a, b);
    Matrix4 intoA = a;
    matMultiply(intoA, intoA, b);
    Matrix4 intoB = b;
    matMultiply(intoB, a, intoB);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoA.m[i], expect.m[i]) << i;
        EXPECT_EQ(intoB.m[i], expect.m[i]) << i;
    }
}

// Right-handed for row vectors: about Z +X turns to +Y, about X +Y to +Z,
// about Y +Z to +X.
TEST(MathMatrix, RotationsAreRightHanded) {
    struct Case {
        const char* name;
        Matrix4     m;
        Vec3        from, to;
    };
    const Case cases[] = {
        {"Z", matRotationZ(90.0f), {1, 0, 0}, {0, 1, 0}},
        {"X", matRotationX(90.0f), {0, 1, 0}, {0, 0, 1}},
        {"Y", matRotationY(90.0f), {0, 0, 1}, {1, 0, 0}},
        {"Z negative", matRotationZ(-90.0f), {0, 1, 0}, {1, 0, 0}},
        {"X half turn", matRotationX(180.0f), {0, 0, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVecNear(vec3TransformVector(c.from, c.m), c.to);
        EXPECT_EQ(c.m.m[12], 0.0f);
        EXPECT_EQ(c.m.m[15], 1.0f);
    }
}

TEST(MathMatrix, EulerDegreesOrderAndSigns) {
    const Matrix4 y90 = matRotationEulerDegrees({0, 90, 0});
    EXPECT_NEAR(y90.m[0], 0.0f, kTol);
    EXPECT_NEAR(y90.m[1], 0.0f, kTol);
    EXPECT_NEAR(y90.m[2], -1.0f, kTol);
    EXPECT_EQ(y90.m[12], 0.0f);

    // X is applied first and negated: +Y goes to -Z under X(-90) and stays
    // there under Z(-90) (the other order would give +X).
    expectVecNear(vec3TransformVector({0, 1, 0}, matRotationEulerDegrees({90, 0, 90})), {0, 0, -1});
    // Z last and negated: +X under Z(-90) goes to -Y.
    expectVecNear(vec3TransformVector({1, 0, 0}, matRotationEulerDegrees({0, 0, 90})), {0, -1, 0});
}

TEST(MathMatrix, RotateEulerDegOrder) {
    // Zero angles: untouched, even elements a multiply would reset.
    Matrix4 m = matTranslation({1, 2, 3});
    m.m[3] = 9.0f;
    matrixRotateEulerDeg(m, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m.m[3], 9.0f);
    EXPECT_EQ(m.m[13], 2.0f);

    struct Case {
        const char* name;
        float       x, y, z;
        Vec3        from, to;
    };
    const Case cases[] = {
        // Z before X: +X -> +Y (Z 90) -> +Z (X 90); X first would give +Y.
        {"Z then X", 90, 0, 90, {1, 0, 0}, {0, 0, 1}},
        // Y before Z: +Z -> +X (Y 90) -> +Y (Z 90); Z first would give +X.
        {"Y then Z", 0, 90, 90, {0, 0, 1}, {0, 1, 0}},
        // Y before X: +Z -> +X (Y 90), X 90 leaves it.
        {"Y then X", 90, 90, 0, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 r = matIdentity();
        matrixRotateEulerDeg(r, c.x, c.y, c.z);
        expectVecNear(vec3TransformVector(c.from, r), c.to);
    }

    // The rotations follow what the matrix already does (m = m.R).
    Matrix4 moved = matTranslation({5, 0, 0});
    matrixRotateEulerDeg(moved, 0, 0, 90);
    expectVecNear(vec3TransformPoint({0, 0, 0}, moved), {0, 5, 0});
}

TEST(MathMatrix, RotateEulerXZYAppliesXThenZThenY) {
    // Zero angles (and angles within 1e-7): untouched, even elements a
    // multiply would reset.
    for (const float tiny : {0.0f, 1e-8f, -1e-7f}) {
        Matrix4 m = matTranslation({1, 2, 3});
        m.m[3] = 9.0f;
        matrixRotateEulerXZY(m, tiny, tiny, tiny);
        EXPECT_EQ(m.m[3], 9.0f) << tiny;
        EXPECT_EQ(m.m[13], 2.0f) << tiny;
    }
    struct Case {
        const char* name;
        float       x, y, z;
        Vec3        from, to;
    };
    const Case cases[] = {
        // Only X: the X axis stays, Y turns the way X alone turns it.
        {"X alone keeps X", 90, 0, 0, {1, 0, 0}, {1, 0, 0}},
        {"X alone turns Y", 90, 0, 0, {0, 1, 0}, vec3TransformVector({0, 1, 0}, matRotationX(90))},
        // X before Z before Y: the product I.X.Z.Y.
        {"X, Z, Y", 30, 50, 70, {0.3f, -0.4f, 0.8f},
         vec3TransformVector(vec3TransformVector(vec3TransformVector({0.3f, -0.4f, 0.8f}, matRotationX(30)),
                                                 matRotationZ(70)),
                             matRotationY(50))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 r = matIdentity();
        matrixRotateEulerXZY(r, c.x, c.y, c.z);
        expectVecNear(vec3TransformVector(c.from, r), c.to);
    }
}

TEST(MathMatrix, AxisAngle) {
    // A non-unit axis is normalised: a quarter turn about Z.
    expectVecNear(vec3MulMat3({1, 0, 0}, mat3AxisAngle({0, 0, 2}, kHalfPi)), {0, 1, 0});
    expectVecNear(vec3RotateAxis({0, 1, 0}, {5, 0, 0}, kHalfPi), {0, 0, 1});
    // A third of a turn about (1, 1, 1) cycles the axes.
    const Matrix3 cyc = mat3AxisAngle({1, 1, 1}, kTwoPi / 3.0f);
    expectVecNear(vec3MulMat3({1, 0, 0}, cyc), {0, 1, 0});
    expectVecNear(vec3MulMat3({0, 1, 0}, cyc), {0, 0, 1});
    // The unit form on a unit axis is the same matrix.
    const Vec3    n = vec3Normalized({1, 2, -3});
    const Matrix3 a = mat3AxisAngle(n, 0.7f);
    const Matrix3 b = mat3AxisAngleUnit(n, 0.7f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << i;
    // No axis: no turn, rather than a matrix of NaNs.
    const Matrix3 none = mat3AxisAngle({0, 0, 0}, 1.0f);
    const Matrix3 id   = mat3Identity();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(none.m[i], id.m[i]) << i;
}

// Turning a placed frame about an axis: the rows turn as v.R, the
// translation stays, a (nearly) zero axis changes nothing.
TEST(MathMatrix, RotateAboutAxisKeepsThePosition) {
    struct Case {
        const char* name;
        float       degrees;
        Vec3        axis;
        Vec3        row0;   // where the frame's first axis ends up
        Vec3        row1;
    };
    const Case cases[] = {
        {"quarter turn about z", 90.0f, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"axis not of unit length", 90.0f, {0, 0, 5}, {0, 1, 0}, {-1, 0, 0}},
        {"quarter turn about y", 90.0f, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
        {"negative angle", -90.0f, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"half turn about x", 180.0f, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {"axis too short", 90.0f, {0, 0, 0.00005f}, {1, 0, 0}, {0, 1, 0}},
        {"zero axis", 45.0f, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m = matTranslation({3, -4, 5});
        m.RotateAboutAxis(c.degrees, c.axis);
        expectVecNear({m.m[0], m.m[1], m.m[2]}, c.row0);
        expectVecNear({m.m[4], m.m[5], m.m[6]}, c.row1);
        EXPECT_FLOAT_EQ(m.m[12], 3.0f);
        EXPECT_FLOAT_EQ(m.m[13], -4.0f);
        EXPECT_FLOAT_EQ(m.m[14], 5.0f);
    }
    // The turn comes after the matrix's own rotation (M.R): a frame whose
    // second axis is the turning axis keeps that axis.
    Matrix4 frame = matRotationZ(30.0f);
    frame.m[12] = 7.0f;
    const Vec3 along = {frame.m[4], frame.m[5], frame.m[6]};
    frame.RotateAboutAxis(50.0f, along);
    expectVecNear({frame.m[4], frame.m[5], frame.m[6]}, along);
    EXPECT_FLOAT_EQ(frame.m[12], 7.0f);
}

TEST(MathMatrix, LookAt) {
    const Matrix4 m = matLookAt({1, 2, 3}, {1, 12, 3}, {0, 0, 1});
    const float expect[16] = {1, 0, 0, 0,
                              0, 0, 1, 0,
                              0, -1, 0, 0,
                              1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expect[i], kTol) << i;
    // The viewer's local -Z row points at the target.
    const Matrix4 diag = matLookAt({0, 0, 0}, {3, 3, 3}, {0, 0, 1});
    const float   r    = 1.0f / std::sqrt(3.0f);
    expectVecNear({-diag.m[8], -diag.m[9], -diag.m[10]}, {r, r, r});
}

// Depth of a point at distance d in front of the viewer after projection
// and the divide.
float projectedDepth(const Matrix4& m, float d) {
    const float z = -d;
    const float clipZ = z * m.m[10] + m.m[14];
    const float clipW = z * m.m[11] + m.m[15];
    return clipZ / clipW;
}

TEST(MathMatrix, Projections) {
    const Matrix4 p = matPerspective(90.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p.m[0], 0.5f, kTol);
    EXPECT_NEAR(p.m[5], 1.0f, kTol);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_NEAR(projectedDepth(p, 1.0f), -1.0f, kTol);
    EXPECT_NEAR(projectedDepth(p, 101.0f), 1.0f, kTol);

    const Matrix4 o = matOrtho(-4.0f, 6.0f, 0.0f, 10.0f, 2.0f, 12.0f);
    EXPECT_NEAR(vec3TransformPoint({-4, 0, 0}, o).x, -1.0f, kTol);
    EXPECT_NEAR(vec3TransformPoint({6, 10, 0}, o).x, 1.0f, kTol);
    EXPECT_NEAR(vec3TransformPoint({6, 10, 0}, o).y, 1.0f, kTol);
    EXPECT_NEAR(vec3TransformPoint({0, 0, 2}, o).z, 0.0f, kTol);
    EXPECT_NEAR(vec3TransformPoint({0, 0, 12}, o).z, 1.0f, kTol);
    EXPECT_EQ(o.m[15], 1.0f);
}

// ---------------------------------------------------------------------------
// Jitter

int lockstepDrawsBetween(const LockstepLanes& before, const LockstepLanes& after) {
    LockstepLanes l = before;
    for (int n = 0; n <= 10; ++n) {
        if (l.z == after.z && l.w == after.w)
            return n;
        lockstepLanesStep(l);
    }
    return -1;
}

TEST(MathJitter, SyncedDrawCounts) {
    struct Case {
        int32_t n;
        int     draws;
        bool    unchanged;
    };
    const Case cases[] = {
        {-5, 0, true}, {0, 0, true}, {1, 3, true}, {2, 3, false}, {1000, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        lockstepRandomReseed();
        const LockstepLanes before = lockstepRandomLanes();
        Vec3 v = {1.0f, 2.0f, 3.0f};
        vec3JitterSynced(v, c.n);
        EXPECT_EQ(lockstepDrawsBetween(before, lockstepRandomLanes()), c.draws);
        if (c.unchanged)
            expectVecNear(v, {1, 2, 3}, 0.0f);
    }
}

// After a reseed the draws are 339454260, 945039999, 1201549353: with
// n = 1000 the offsets are (260 - 500), (999 - 500), (353 - 500) / 1024,
// for x, y, z in that order.
TEST(MathJitter, SyncedOffsets) {
    lockstepRandomReseed();
    Vec3 v = {0, 0, 0};
    vec3JitterSynced(v, 1000);
    EXPECT_EQ(v.x, -240.0f / 1024.0f);
    EXPECT_EQ(v.y, 499.0f / 1024.0f);
    EXPECT_EQ(v.z, -147.0f / 1024.0f);

    // An odd n is centred on n/2 rounded down: n = 7 gives -3 .. +3
    // (the draws mod 7 are 5, 1 and 4).
    lockstepRandomReseed();
    Vec3 w = {10, 10, 10};
    vec3JitterSynced(w, 7);
    EXPECT_EQ(w.x, 10.0f + 2.0f / 1024.0f);
    EXPECT_EQ(w.y, 10.0f - 2.0f / 1024.0f);
    EXPECT_EQ(w.z, 10.0f + 1.0f / 1024.0f);
}

// The local form draws the cosmetic generator localRand (41, 18467, 6334
// from its start, then 26500) and never touches the lockstep lanes; a seed
// makes it repeat.
TEST(MathJitter, LocalUsesTheCosmeticGenerator) {
    resetLocalRandomForTest();
    lockstepRandomReseed();
    Vec3 v = {0, 0, 0};
    vec3JitterLocal(v, 1000);
    EXPECT_EQ(v.x, -459.0f / 1024.0f);
    EXPECT_EQ(v.y, -33.0f / 1024.0f);
    EXPECT_EQ(v.z, -166.0f / 1024.0f);
    EXPECT_EQ(lockstepRandomLanes().z, kLockstepSeedZ);
    EXPECT_EQ(lockstepRandomLanes().w, kLockstepSeedW);

    vec3JitterLocal(v, 0);   // n <= 0: no draw
    EXPECT_EQ(localRand(), 26500);

    localRandSeed(777);
    Vec3 a = {1, 2, 3};
    vec3JitterLocal(a, 64);
    localRandSeed(777);
    Vec3 b = {1, 2, 3};
    vec3JitterLocal(b, 64);
    expectVecNear(a, b, 0.0f);
}

// ---------------------------------------------------------------------------
// Vector from text

TEST(MathFromText, Table) {
    struct Case {
        const char* name;
        const char* text;
        Vec3        expect;
        int         tokens;
    };
    const Vec3 kStart = {7, 8, 9};
    const Case cases[] = {
        {"one number", "2", {2, 2, 2}, 1},
        {"two numbers", "1,2", {1, 2, 2}, 2},
        {"three numbers", "1 2 3", {1, 2, 3}, 3},
        {"four numbers", "1 2 3 4", {1, 2, 3}, 4},
        {"empty leaves it", "", kStart, 0},
        {"blanks only", "  \t ", kStart, 0},
        {"quoted triple splits again", "\"1 2 3\"", {1, 2, 3}, 3},
        {"quoted pair splits again", "\"4 5\"", {4, 5, 5}, 2},
        {"equals and tabs separate", "1=2\t3", {1, 2, 3}, 3},
        {"commas with blanks", " -1.5 , 2e1 ,0.25", {-1.5f, 20, 0.25f}, 3},
        {"non-number reads 0", "abc", {0, 0, 0}, 1},
        {"numeric prefix", "3x 4.5y", {3, 4.5f, 4.5f}, 2},
        {"comment ends the numbers", "6 // 7 8", {6, 6, 6}, 1},
        {"empty quotes are a token", "\"\" 5", {0, 5, 5}, 2},
        {"lone empty quotes leave it", "\"\"", kStart, 0},
        {"no inf or nan words", "inf nan 1", {0, 0, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 v = kStart;
        EXPECT_EQ(vec3FromText(v, c.text), c.tokens);
        EXPECT_EQ(v.x, c.expect.x);
        EXPECT_EQ(v.y, c.expect.y);
        EXPECT_EQ(v.z, c.expect.z);
    }
    Vec3 v = kStart;
    EXPECT_EQ(vec3FromText(v, nullptr), 0);
    EXPECT_EQ(v.x, 7.0f);
}

// ---------------------------------------------------------------------------
// Scalars

TEST(MathScalar, RoundToNearestMultiple) {
    struct Case {
        const char* name;
        float       value, step, expect;
    };
    const Case cases[] = {
        {"half rounds down", 7.5f, 5.0f, 5.0f},
        {"above half rounds up", 8.0f, 5.0f, 10.0f},
        {"below half rounds down", 7.0f, 5.0f, 5.0f},
        {"exact multiple", 15.0f, 5.0f, 15.0f},
        {"unit step half", 2.5f, 1.0f, 2.0f},
        {"unit step", 2.6f, 1.0f, 3.0f},
        {"fractional step", 0.74f, 0.5f, 0.5f},
        {"negative moves toward zero", -8.0f, 5.0f, -5.0f},
        {"zero step leaves the value", 3.3f, 0.0f, 3.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundToNearestMultiple(c.value, c.step), c.expect);
    }
    EXPECT_EQ(roundToNearestMultiple(3.3f, std::nanf("")), 3.3f);
}

TEST(MathScalar, FloatRamp) {
    CFloatRamp r;
    r.Start(2.0f, 2.0f, 1.0f);        // already there
    EXPECT_EQ(r.value, 2.0f);
    EXPECT_EQ(r.rate, 0.0f);
    EXPECT_EQ(r.remaining, 0.0f);

    r.Start(0.0f, 10.0f, 2.0f);
    EXPECT_EQ(r.rate, 5.0f);
    EXPECT_EQ(r.remaining, 2.0f);
    r.Start(4.0f, 10.0f, 0.0f);       // no duration: jump to the start value, no ramp
    EXPECT_EQ(r.value, 4.0f);
    EXPECT_EQ(r.rate, 0.0f);
    EXPECT_EQ(r.remaining, 0.0f);

    r.RampTo(6.0f, 0.5f);             // from the current value
    EXPECT_EQ(r.rate, 4.0f);
    EXPECT_EQ(r.remaining, 0.5f);
    r.Advance(0.25f);
    EXPECT_EQ(r.value, 5.0f);
    r.Advance(1.0f);                  // only the time that remains counts
    EXPECT_EQ(r.value, 6.0f);
    EXPECT_EQ(r.remaining, 0.0f);
    r.Advance(1.0f);
    EXPECT_EQ(r.value, 6.0f);

    r.RampTo(6.0f, 3.0f);             // same target: nothing runs
    EXPECT_EQ(r.rate, 0.0f);
    EXPECT_EQ(r.remaining, 0.0f);

    r.Start(1.0f, -1.0f, 1.0f);       // ramps below zero are clamped
    r.Advance(0.75f);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.remaining, 0.25f);

    r.frozen = 1;                     // frozen: both starts do nothing
    r.Start(9.0f, 1.0f, 1.0f);
    r.RampTo(3.0f, 1.0f);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.rate, -2.0f);
    EXPECT_EQ(r.remaining, 0.25f);
}

}  // namespace
