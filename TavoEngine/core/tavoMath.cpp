/*
 * Does the engine's vector, matrix and ramp arithmetic. Vectors are rows multiplied from the left,
 * so translation sits in elements 12 to 14 and in a product a * b the effect of a comes first.
 * Headings count counter-clockwise from +y, in both directions of the conversion. The synced
 * jitter draws from the lockstep generator and the local one does not, so the two must not be
 * exchanged in simulation code.
 */
#include "TavoEngine/core/tavoMath.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

// ---------------------------------------------------------------------------
// Vectors

float vec3LengthSq(const Vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Squared and without z, so compare it with a squared radius.
float vec3GroundDistSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y,
            a.z * b.x - a.x * b.z,
            a.x * b.y - a.y * b.x};
}

float vec3Length(const Vec3& v) {
    return mSqrt(vec3LengthSq(v));
}

// The zero vector is left as it is and gives 0, which callers can test before they use the
// direction. Only an exact zero length is caught.
float vec3NormalizeLen(Vec3& v) {
    const float len = vec3Length(v);
    if (len == 0.0f)
        return 0.0f;
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
    return len;
}

void vec3Normalize(Vec3& v) {
    vec3NormalizeLen(v);
}

Vec3 vec3Normalized(const Vec3& v) {
    Vec3 r = v;
    vec3NormalizeLen(r);
    return r;
}

// Compares exactly, with no tolerance; a vector with a NaN component is unequal even to itself.
bool vec3NotEqual(const Vec3& a, const Vec3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool vec3IsZero(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A component within 0.001 of zero counts as zero, so the axis directions
// come out exact and the zero vector (and anything within the dead zone of
// both axes) has heading pi.
float vec3Heading(const Vec3& v) {
    const float eps = 0.001f;
    const float x = v.x;
    const float y = v.y;
    // The +x side covers headings from pi to 2 pi: (1, 1) gives 2 pi - pi/4 = 7 pi/4, and (1, -1)
    // gives pi + pi/4 = 5 pi/4.
    if (x > eps) {
        if (y > eps)
            return kTwoPi - mAtan(x / y);
        if (mAbs(y) <= eps)
            return kThreeHalfPi;
        return kPi - mAtan(x / y);
    }
    if (mAbs(x) <= eps)
        return y > eps ? 0.0f : kPi;
    // x < -eps
    if (y > eps)
        return -mAtan(x / y);
    if (mAbs(y) <= eps)
        return kHalfPi;
    // Both components are negative here, so the quotient is positive: (-1, -1) gives pi - pi/4 = 3
    // pi/4.
    return kPi - mAtan(x / y);
}

float vec3HeadingDegrees(const Vec3& v) {
    return vec3Heading(v) * kRadToDeg;
}

// A (nearly) vertical vector has pitch +pi/2 whichever way it points.
float vec3Pitch(const Vec3& v) {
    // Pitch is measured against the ground length: (3, 4, 5) has h = 5 and pitch pi/4. The test
    // below keeps h from being a zero divisor.
    const float h = mSqrt(v.x * v.x + v.y * v.y);
    if (h < 0.0001f)
        return kHalfPi;
    return mAtan(v.z / h);
}

// The quarter turn is added because heading 0 is +y while cosine and sine count from +x: heading
// pi/2 gives (-1, 0, 0), which vec3Heading turns back into pi/2.
Vec3 vec3FromHeading(float heading) {
    const float a = heading + kHalfPi;
    return {mCos(a), mSin(a), 0.0f};
}

// The ground part has length 1, so the tangent of the pitch is the matching height: pitch pi/4 at
// heading 0 gives (0, 1, 1) before normalising. The tangent repeats every pi, so a pitch beyond
// pi/2 does not tip the direction over backwards.
Vec3 vec3FromHeadingPitch(float pitch, float heading) {
    Vec3 v = {-mSin(heading), mCos(heading), mTan(pitch)};
    vec3Normalize(v);
    return v;
}

Vec3 vec3MulMat3(const Vec3& v, const Matrix3& m) {
    const float* e = m.m;
    return {v.x * e[0] + v.y * e[3] + v.z * e[6],
            v.x * e[1] + v.y * e[4] + v.z * e[7],
            v.x * e[2] + v.y * e[5] + v.z * e[8]};
}

// Takes p with w = 1 and does not divide by a resulting w, so it suits turns, scales and moves but
// not a matPerspective matrix.
Vec3 vec3TransformPoint(const Vec3& p, const Matrix4& m) {
    const float* e = m.m;
    return {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12],
            p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
            p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]};
}

// Leaves out elements 12 to 14, so a direction is turned and scaled but not moved.
Vec3 vec3TransformVector(const Vec3& v, const Matrix4& m) {
    const float* e = m.m;
    return {v.x * e[0] + v.y * e[4] + v.z * e[8],
            v.x * e[1] + v.y * e[5] + v.z * e[9],
            v.x * e[2] + v.y * e[6] + v.z * e[10]};
}

// The axis may have any length; a zero axis gives v back unchanged.
Vec3 vec3RotateAxis(const Vec3& v, const Vec3& axis, float radians) {
    return vec3MulMat3(v, mat3AxisAngle(axis, radians));
}

namespace {

// r mod n - n/2 with r >= 0 and n > 0: an integer in [-(n/2), n - 1 - n/2].
float jitterOffset(int32_t r, int32_t n) {
    // For n = 5 the offsets are -2..2; for n = 4 they are -2..1, so an even n leans slightly to
    // the negative side.
    const int32_t offset = r % n - n / 2;
    return static_cast<float>(offset) * (1.0f / 1024.0f);
}

}  // namespace

// Draws three times, or not at all when n <= 0. Every client must pass the same n, or their
// lockstep sequences or positions part. Separate statements fix the order x, y, z.
void vec3JitterSynced(Vec3& v, int32_t n) {
    if (n <= 0)
        return;
    v.x += jitterOffset(lockstepRandom(), n);
    v.y += jitterOffset(lockstepRandom(), n);
    v.z += jitterOffset(lockstepRandom(), n);
}

// localRand gives at most 32767, so with n above 32768 the upper offsets are not reached.
void vec3JitterLocal(Vec3& v, int32_t n) {
    if (n <= 0)
        return;
    v.x += jitterOffset(localRand(), n);
    v.y += jitterOffset(localRand(), n);
    v.z += jitterOffset(localRand(), n);
}

// ---------------------------------------------------------------------------
// Vector from text

namespace {

void tokenizeNumbers(CConsoleArgs& args, const char* text) {
    args.Reset();
    args.splitOnEquals = true;      // commas split by default
    args.TokenizeStr(text);
}

}  // namespace

// Returns the number of tokens, which may be more than 3 though only the first three are used. On
// 0 the vector keeps its old value.
int vec3FromText(Vec3& v, const char* text) {
    if (text == nullptr)
        return 0;
    CConsoleArgs args;
    tokenizeNumbers(args, text);
    // A single token may itself hold several numbers, so its text is split once more. It is copied
    // first because tokenizeNumbers resets the args it came from.
    if (args.tokenCount == 1) {
        const std::string only = args.GetArgString(0);
        tokenizeNumbers(args, only.c_str());
    }
    switch (args.tokenCount) {
    case 0:
        return 0;
    case 1: {
        const float a = args.ArgFloat(0);
        v = {a, a, a};
        return 1;
    }
    case 2: {
        const float a = args.ArgFloat(0);
        const float b = args.ArgFloat(1);
        // The second number fills both y and z: 2 and 5 give (2, 5, 5).
        v = {a, b, b};
        return 2;
    }
    default:
        v = {args.ArgFloat(0), args.ArgFloat(1), args.ArgFloat(2)};
        return args.tokenCount;
    }
}

// ---------------------------------------------------------------------------
// Matrices

Matrix4 matIdentity() {
    return {{1, 0, 0, 0,
             0, 1, 0, 0,
             0, 0, 1, 0,
             0, 0, 0, 1}};
}

Matrix3 mat3Identity() {
    return {{1, 0, 0,
             0, 1, 0,
             0, 0, 1}};
}

Matrix4 matTranslation(const Vec3& t) {
    Matrix4 m = matIdentity();
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

// Both inputs are taken to have the fourth column 0, 0, 0, 1; what they really hold there is
// ignored, so a projection matrix cannot go through here. dst may be a or b, because nothing is
// stored before all four rows are computed.
void matMultiply(Matrix4& dst, const Matrix4& a, const Matrix4& b) {
    const float* A = a.m;
    const float* B = b.m;
#if defined(__SSE2__)
    // Four columns at once: each lane is summed in the same order as the
    // one-column loop below ((A0 * B0 + A1 * B1) + A2 * B2, then + B3 for
    // the translation row), with separate multiplies and adds, so every
    // element is the same float. Lane 3 is then set to 0 (rows 0-2) and 1.
    const __m128 b0 = _mm_loadu_ps(B);
    const __m128 b1 = _mm_loadu_ps(B + 4);
    const __m128 b2 = _mm_loadu_ps(B + 8);
    const __m128 b3 = _mm_loadu_ps(B + 12);
    // The arguments run from lane 3 down to lane 0, so the leading 0 is what clears the fourth
    // element.
    const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    auto row = [&](int r) {
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(A[4 * r]), b0),
                                                 _mm_mul_ps(_mm_set1_ps(A[4 * r + 1]), b1)),
                                      _mm_mul_ps(_mm_set1_ps(A[4 * r + 2]), b2));
        // Row 3 carries the translation and counts as having w = 1, hence the extra b3.
        return r < 3 ? sum : _mm_add_ps(sum, b3);
    };
    const __m128 r0 = _mm_and_ps(row(0), keepXyz);
    const __m128 r1 = _mm_and_ps(row(1), keepXyz);
    const __m128 r2 = _mm_and_ps(row(2), keepXyz);
    const __m128 r3 = _mm_or_ps(_mm_and_ps(row(3), keepXyz), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
    _mm_storeu_ps(dst.m, r0);
    _mm_storeu_ps(dst.m + 4, r1);
    _mm_storeu_ps(dst.m + 8, r2);
    _mm_storeu_ps(dst.m + 12, r3);
#else
    // Collected in a local array because dst may share storage with an input that is still being
    // read.
    float r[16];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            r[4 * row + col] = A[4 * row] * B[col] + A[4 * row + 1] * B[4 + col] + A[4 * row + 2] * B[8 + col];
        r[4 * row + 3] = 0.0f;
    }
    for (int col = 0; col < 3; ++col)
        r[12 + col] = A[12] * B[col] + A[13] * B[4 + col] + A[14] * B[8 + col] + B[12 + col];
    r[15] = 1.0f;
    std::memcpy(dst.m, r, sizeof r);
#endif
}

// b acts after m and so also turns and moves m's translation row.
void matMultiplyInPlace(Matrix4& m, const Matrix4& b) {
    matMultiply(m, m, b);
}

// A positive angle turns +y towards +z.
Matrix4 matRotationX(float degrees) {
    const float a = degrees * kDegToRad;
    const float c = mCos(a);
    const float s = mSin(a);
    return {{1, 0, 0, 0,
             0, c, s, 0,
             0, -s, c, 0,
             0, 0, 0, 1}};
}

// A positive angle turns +z towards +x, which is why the signs of s are placed the other way round
// from the X and Z matrices.
Matrix4 matRotationY(float degrees) {
    const float a = degrees * kDegToRad;
    const float c = mCos(a);
    const float s = mSin(a);
    return {{c, 0, -s, 0,
             0, 1, 0, 0,
             s, 0, c, 0,
             0, 0, 0, 1}};
}

// A positive angle turns +x towards +y.
Matrix4 matRotationZ(float degrees) {
    const float a = degrees * kDegToRad;
    const float c = mCos(a);
    const float s = mSin(a);
    return {{c, s, 0, 0,
             -s, c, 0, 0,
             0, 0, 1, 0,
             0, 0, 0, 1}};
}

// Applies y, then z, then x, and the order matters: starting from identity with x = y = 90, +x
// goes to -z and then to +y. matrixRotateEulerXZY takes the same angles to -z.
void matrixRotateEulerDeg(Matrix4& m, float x, float y, float z) {
    if (y != 0.0f)
        matMultiplyInPlace(m, matRotationY(y));
    if (z != 0.0f)
        matMultiplyInPlace(m, matRotationZ(z));
    if (x != 0.0f)
        matMultiplyInPlace(m, matRotationX(x));
}

// Applies x, then z, then y. Angles within 1e-7 of zero are skipped, where matrixRotateEulerDeg
// skips only exact zeros.
void matrixRotateEulerXZY(Matrix4& m, float x, float y, float z) {
    if (mAbs(x) > 1e-7f)
        matMultiplyInPlace(m, matRotationX(x));
    if (mAbs(z) > 1e-7f)
        matMultiplyInPlace(m, matRotationZ(z));
    if (mAbs(y) > 1e-7f)
        matMultiplyInPlace(m, matRotationY(y));
}

// The order is x, y, z with the x and z angles negated, so z = 90 alone turns +x to -y, opposite
// to matRotationZ(90).
Matrix4 matRotationEulerDegrees(const Vec3& degrees) {
    Matrix4 xy;
    matMultiply(xy, matRotationX(-degrees.x), matRotationY(degrees.y));
    Matrix4 r;
    matMultiply(r, xy, matRotationZ(-degrees.z));
    return r;
}

// n must have length 1, which is not checked; other lengths give a matrix that is no pure
// rotation. The layout is for row vectors: n = +z with pi/2 makes row 0 (0, 1, 0), as
// matRotationZ(90) does.
Matrix3 mat3AxisAngleUnit(const Vec3& n, float radians) {
    const float c = mCos(radians);
    const float s = mSin(radians);
    const float t = 1.0f - c;
    return {{t * n.x * n.x + c,        t * n.x * n.y + n.z * s,  t * n.x * n.z - n.y * s,
             t * n.x * n.y - n.z * s,  t * n.y * n.y + c,        t * n.y * n.z + n.x * s,
             t * n.x * n.z + n.y * s,  t * n.y * n.z - n.x * s,  t * n.z * n.z + c}};
}

Matrix3 mat3AxisAngle(const Vec3& axis, float radians) {
    const float len = vec3Length(axis);
    if (len == 0.0f)
        return mat3Identity();   // no axis, no turn (instead of a matrix of NaNs)
    const float inv = 1.0f / len;
    return mat3AxisAngleUnit({axis.x * inv, axis.y * inv, axis.z * inv}, radians);
}

// Turns the object in place. The axis is given in the space m maps into, not in the object's own
// axes, because the rotation is multiplied on the right.
void Matrix4::RotateAboutAxis(float degrees, const Vec3& axis) {
    if (vec3Length(axis) < 0.0001f)
        return;
    const Matrix3 r = mat3AxisAngle(axis, degrees * kDegToRad);
    Matrix4 rotation = matIdentity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rotation.m[4 * row + col] = r.m[3 * row + col];
    // The product would swing the position around the origin, so it is saved here and put back
    // afterwards.
    const float tx = m[12];
    const float ty = m[13];
    const float tz = m[14];
    matMultiplyInPlace(*this, rotation);
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

// Gives the viewer's placement in the world, not its inverse: the rows are right, up, backward and
// position, so local -z points at the target. The eye must differ from the target and up must not
// be parallel to the view line, or the axes collapse to zero.
Matrix4 matLookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 f = target - eye;
    vec3Normalize(f);
    Vec3 s = vec3Cross(f, up);
    vec3Normalize(s);
    // Needs no normalising, since s and f are already perpendicular unit vectors.
    const Vec3 u = vec3Cross(s, f);
    return {{s.x, s.y, s.z, 0,
             u.x, u.y, u.z, 0,
             -f.x, -f.y, -f.z, 0,
             eye.x, eye.y, eye.z, 1}};
}

// The field of view is the vertical one; at 90 degrees k is 1. The view looks along -z and w
// becomes -z, so after the division z = -zNear gives depth -1 and z = -zFar gives 1. zNear and
// zFar must differ.
Matrix4 matPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    const float k = mTan(fovDegrees * kDegToRad * 0.5f);
    const float invK = 1.0f / k;
    Matrix4 m = {};
    m.m[0]  = invK / aspect;
    m.m[5]  = invK;
    m.m[10] = (zNear + zFar) / (zNear - zFar);
    m.m[11] = -1.0f;
    m.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    m.m[15] = 0.0f;
    return m;
}

// Maps left..right and bottom..top to -1..1: with left 0 and right 800, x = 800 gives 2 - 1 = 1.
// Depth differs from matPerspective: z is not negated, and zNear..zFar maps to 0..1.
Matrix4 matOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4 m = {};
    m.m[0]  = 2.0f / (right - left);
    m.m[5]  = 2.0f / (top - bottom);
    m.m[10] = 1.0f / (zFar - zNear);
    m.m[12] = -(left + right) / (right - left);
    m.m[13] = -(bottom + top) / (top - bottom);
    m.m[14] = -zNear / (zFar - zNear);
    m.m[15] = 1.0f;
    return m;
}

// ---------------------------------------------------------------------------
// Scalars

float roundToNearestMultiple(float value, float step) {
    // A NaN is the one value unequal to itself, so this also catches a NaN step.
    if (step == 0.0f || step != step)
        return value;
    const float r = mFmod(value, step);
    // With step 5, 8 leaves r = 3 and goes up to 10, while 7 leaves 2 and goes down to 5; an exact
    // half such as 7.5 goes down too.
    if (r > step / 2.0f)
        return value + (step - r);
    return value - r;
}

// Replaces any ramp still running. Without a positive duration no ramp runs and the value rests at
// startValue.
void CFloatRamp::Start(float startValue, float target, float duration) {
    if (frozen)
        return;
    value     = startValue;
    remaining = 0.0f;
    rate      = 0.0f;
    if (startValue != target && duration > 0.0f) {
        rate      = (target - startValue) / duration;
        remaining = duration;
    }
}

// Starts from the current value, so a ramp can be redirected midway without a jump: from 2 to 10
// over 4 the rate is 2.
void CFloatRamp::RampTo(float target, float duration) {
    if (frozen)
        return;
    remaining = 0.0f;
    rate      = 0.0f;
    if (value != target && duration > 0.0f) {
        rate      = (target - value) / duration;
        remaining = duration;
    }
}

void CFloatRamp::Advance(float t) {
    if (!(remaining > 0.0f))
        return;
    // Cut to the time left so the ramp does not run past its end: with 0.5 remaining, t = 2 moves
    // the value by only 0.5 * rate.
    const float step = t < remaining ? t : remaining;
    value += rate * step;
    // The value is held at zero or above while a ramp runs, whatever its target.
    if (value < 0.0f)
        value = 0.0f;
    remaining -= step;
}
