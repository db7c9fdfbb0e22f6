#pragma once
// The engine's small maths kit: vectors, matrices, angles, jitter, a value
// ramp and rounding to a step.
//
// Conventions (the whole program relies on them):
//   - The world is Z-up: gravity points along -Z, headings are angles in the
//     X-Y plane.
//   - Headings and pitches are radians. A heading is the angle turned
//     counter-clockwise about +Z from the +Y axis, in [0, 2pi): 0 along +Y,
//     pi/2 along -X, pi along -Y, 3pi/2 along +X.
//   - Matrices are stored row by row (element (r, c) at index 4r + c) and are
//     used with row vectors: a point p = (x, y, z, 1) transforms as p.M. Rows
//     0-2 are the images of the X, Y and Z axes, row 3 is the translation
//     (elements 12, 13, 14). The product A.B applies A first, then B.
//   - The rotation-matrix constructors take degrees (converted with
//     0.017453292 per degree); all are right-handed for row vectors: a
//     positive angle about Z turns +X towards +Y, about X turns +Y towards +Z,
//     about Y turns +Z towards +X.
//
// Lockstep: every result here must be bit-identical on every client. Floats
// are single precision, every expression is written out in a fixed order,
// and every square root, sine, cosine, tangent, arc tangent and remainder
// comes from the engine maths library (tavoMathLib.h). `vec3JitterSynced`
// draws from the lockstep generator and may run inside the simulation;
// `vec3JitterLocal` draws from the cosmetic generator `localRand`
// (tavoLocalRandom.h) and is for effects that never touch game state.
//
// The types are plain records; the free functions are the operations.

#include <cstdint>

#include "TavoEngine/core/tavoMathLib.h"

// ---------------------------------------------------------------------------
// Constants (single precision, as every client uses them)

constexpr float kPi           = 3.14159265f;
constexpr float kTwoPi        = 6.28318531f;
constexpr float kHalfPi       = 1.57079633f;
constexpr float kThreeHalfPi  = 4.712389f;
constexpr float kDegToRad     = 0.017453292f;
constexpr float kRadToDeg     = 57.295776f;

// ---------------------------------------------------------------------------
// Types

struct Vec3 {
    float x, y, z;
};

// Also the bounding sphere: centre in x, y, z and radius in w (a radius of
// -1 marks a missing sphere).
struct Vec4 {
    float x, y, z, w;
};

struct Matrix3 {
    float m[9];     // row by row: (r, c) at 3r + c
};

struct Matrix4 {
    float m[16];    // row by row: (r, c) at 4r + c

    // Turns the matrix by an angle in degrees about an axis through its
    // origin: M = M.R with R the right-handed rotation about the normalised
    // axis, the translation row kept as it was. An axis shorter than 0.0001
    // leaves the matrix alone.
    void RotateAboutAxis(float degrees, const Vec3& axis);
};

constexpr float kNoSphereRadius = -1.0f;

inline Vec3  operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3  operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3  operator-(const Vec3& a)                { return {-a.x, -a.y, -a.z}; }
inline Vec3  operator*(const Vec3& a, float s)       { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3  operator*(float s, const Vec3& a)       { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b)      { a.x += b.x; a.y += b.y; a.z += b.z; return a; }
inline Vec3& operator-=(Vec3& a, const Vec3& b)      { a.x -= b.x; a.y -= b.y; a.z -= b.z; return a; }
inline Vec3& operator*=(Vec3& a, float s)            { a.x *= s; a.y *= s; a.z *= s; return a; }

// ---------------------------------------------------------------------------
// Vector operations

float vec3LengthSq(const Vec3& v);                        // x*x + y*y + z*z
float vec3GroundDistSq(const Vec3& a, const Vec3& b);   // squared distance in the ground plane (x, y)
float vec3Dot(const Vec3& a, const Vec3& b);
Vec3  vec3Cross(const Vec3& a, const Vec3& b);            // right-handed a x b
float vec3Length(const Vec3& v);
void  vec3Normalize(Vec3& v);                             // times 1/length; zero stays zero
float vec3NormalizeLen(Vec3& v);                          // as above, returns the former length
Vec3  vec3Normalized(const Vec3& v);
bool  vec3NotEqual(const Vec3& a, const Vec3& b);         // any component differs
bool  vec3IsZero(const Vec3& v);                          // all three exactly 0

float vec3Heading(const Vec3& v);                         // [0, 2pi), see the .cpp
float vec3HeadingDegrees(const Vec3& v);
float vec3Pitch(const Vec3& v);                           // atan(z / horizontal), pi/2 when vertical
Vec3  vec3FromHeading(float heading);                     // (cos(h + pi/2), sin(h + pi/2), 0)
Vec3  vec3FromHeadingPitch(float pitch, float heading);   // (-sin h, cos h, tan p), normalised

Vec3  vec3MulMat3(const Vec3& v, const Matrix3& m);       // v.M
Vec3  vec3TransformPoint(const Vec3& p, const Matrix4& m);   // (p, 1).M, affine
Vec3  vec3TransformVector(const Vec3& v, const Matrix4& m);  // (v, 0).M: no translation
Vec3  vec3RotateAxis(const Vec3& v, const Vec3& axis, float radians);

// Jitter: when n > 0, for x, then y, then z one number r is drawn and
// (r mod n - n/2) / 1024 is added (integer arithmetic, then the float product
// with 1/1024). Three draws whenever n > 0, none otherwise.
void  vec3JitterSynced(Vec3& v, int32_t n);               // lockstep generator
void  vec3JitterLocal(Vec3& v, int32_t n);                // localRand, 0..32767 (cosmetic only)

// Reads one, two or three numbers from a text, split by the console
// tokenizer (CConsoleArgs) with commas and '=' as separators besides blanks:
// double quotes group, "//" starts a comment. One token that
// holds several numbers (a quoted "1 2 3") is split again. One number gives
// (a, a, a), two give (a, b, b), three or more (a, b, c); none leaves v as it
// was. A token without a numeric prefix reads as 0. Returns the number of
// tokens found (0 when v was left alone). A null text counts as empty.
int   vec3FromText(Vec3& v, const char* text);

// ---------------------------------------------------------------------------
// Matrix operations

Matrix4 matIdentity();
Matrix3 mat3Identity();
Matrix4 matTranslation(const Vec3& t);

// A row of a matrix as a vector (rows 0-2 the axes, row 3 the translation),
// and a row written from one; column 3 is left alone.
inline Vec3 matRow(const Matrix4& m, int r) { return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]}; }
inline void matSetRow(Matrix4& m, int r, const Vec3& v) {
    m.m[4 * r]     = v.x;
    m.m[4 * r + 1] = v.y;
    m.m[4 * r + 2] = v.z;
}
inline Vec3 matTranslationOf(const Matrix4& m) { return matRow(m, 3); }
inline void matSetTranslation(Matrix4& m, const Vec3& t) { matSetRow(m, 3, t); }

// dst = A.B with both treated as affine: column 3 of the operands is ignored
// and dst gets 0, 0, 0, 1 there. dst may be one of the operands.
void    matMultiply(Matrix4& dst, const Matrix4& a, const Matrix4& b);
void    matMultiplyInPlace(Matrix4& m, const Matrix4& b);         // m = m.B

Matrix4 matRotationX(float degrees);     // rows (1,0,0) (0,c,s) (0,-s,c)
Matrix4 matRotationY(float degrees);     // rows (c,0,-s) (0,1,0) (s,0,c)
Matrix4 matRotationZ(float degrees);     // rows (c,s,0) (-s,c,0) (0,0,1)

// m = m.RotY(y), then m = m.RotZ(z), then m = m.RotX(x); a step whose angle
// is 0 is skipped (so all zeros leave m untouched, column 3 included).
void    matrixRotateEulerDeg(Matrix4& m, float x, float y, float z);
// m = m.RotX(x), then m = m.RotZ(z), then m = m.RotY(y); an angle whose
// magnitude is at most 1e-7 is skipped. Attachments build their rotation
// matrix with it.
void    matrixRotateEulerXZY(Matrix4& m, float x, float y, float z);
// RotX(-x).RotY(y).RotZ(-z), translation 0.
Matrix4 matRotationEulerDegrees(const Vec3& degrees);

// Rotation by an angle in radians about an axis, for row vectors (v.M turns
// v right-handedly about the axis). The plain form normalises the axis first
// (a zero axis gives the identity); the Unit form takes it as unit length.
Matrix3 mat3AxisAngle(const Vec3& axis, float radians);
Matrix3 mat3AxisAngleUnit(const Vec3& axis, float radians);

// Placement of a viewer at eye looking at target: rows (s, 0), (u, 0),
// (-f, 0), (eye, 1) with f = target - eye, s = f x up, u = s x f (f and s
// normalised unless zero). The view matrix is its inverse.
Matrix4 matLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
// Vertical field of view in degrees; depth maps to -1 .. +1.
Matrix4 matPerspective(float fovDegrees, float aspect, float zNear, float zFar);
// Depth maps to 0 .. 1.
Matrix4 matOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

// ---------------------------------------------------------------------------
// Scalars

// Rounds to a multiple of step: r = value mod step (sign of value); above
// step/2 the value goes up to the next multiple, otherwise down by r. So a
// remainder of exactly half the step rounds down, and negative values move
// toward zero. A step of 0 (or NaN) leaves the value unchanged.
float roundToNearestMultiple(float value, float step);

// A linear ramp of a value, embedded in animation channels. Start and RampTo
// do nothing while the ramp is frozen. Advance is the channel's per-update
// step: while time remains, the value moves by rate * min(t, remaining),
// never below 0, and the remaining time shrinks by that much.
class CFloatRamp {
public:
    float   value     = 0.0f;    // current value
    float   remaining = 0.0f;    // seconds of ramp left
    float   rate      = 0.0f;    // change per second
    uint8_t frozen    = 0;

    void Start(float startValue, float target, float duration);
    void RampTo(float target, float duration);
    void Advance(float t);
};
