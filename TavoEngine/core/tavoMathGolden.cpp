/*
 * Builds a text table of maths results as exact float bits, so that two builds can be compared
 * line by line. `mathsGoldenLines` passes one growing list through four sections: library
 * functions, vectors, matrices and scalars. Each section starts its own `InputSequence` from a
 * fixed seed, feeds hand-picked and drawn inputs to the functions and appends one line per call
 * through `addValues`. Within a section the draws form one stream, so adding, removing or
 * reordering a draw changes every drawn input after it in that section, but none in the others.
 */
#include "TavoEngine/core/tavoMathGolden.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

namespace {

// A private xorshift sequence for the bulk inputs: the table must not
// depend on any generator the game uses.
struct InputSequence {
    // The state must never be seeded with 0: shifts and xors of 0 give 0, so the sequence would
    // stay there. From any other seed it never reaches 0.
    uint32_t state = 0x9E3779B9u;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform-ish in [lo, hi].
    float Uniform(float lo, float hi) {
        // The top 24 bits fit a float exactly, so f runs in steps of 1/16777216 from 0 to just
        // below 1. A draw of 0x80000000 gives 8388608 / 16777216 = 0.5, and Uniform(-10, 10) then
        // returns 0.
        const float f = static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
        return lo + (hi - lo) * f;
    }
    // Any finite float with a biased exponent in [minExp, maxExp], either sign.
    float WideRange(uint32_t minExp, uint32_t maxExp) {
        // Takes two draws: the first supplies sign and exponent, the second the 23 mantissa bits.
        // maxExp must stay at or below 254, since 255 encodes infinity and NaN, and minExp must
        // not exceed maxExp. Exponents 100 to 160 give magnitudes from 2^-27 to just under 2^34.
        const uint32_t r    = Next();
        const uint32_t exp  = minExp + (r >> 8) % (maxExp - minExp + 1);
        const uint32_t bits = (r & 0x80000000u) | (exp << 23) | (Next() & 0x007FFFFFu);
        return floatFromBits(bits);
    }
};

// Made from bit patterns because inputs are listed by their raw bits: the NaN has to be the same
// NaN in every build, or its input column would differ.
const float kInf = floatFromBits(0x7F800000u);
const float kNaN = floatFromBits(0x7FC00000u);

// Edge values every one-argument function sees.
const std::vector<float>& edgeValues() {
    // These 65 values use no draws, so a change here adds or moves lines without altering the
    // drawn inputs. 8388607.5 is the largest float that still has a fraction, which matters to
    // floor and ceil. The literal 16777217 has no float of its own and becomes 16777216.
    static const std::vector<float> values = {
        0.0f, -0.0f,
        floatFromBits(0x00000001u), floatFromBits(0x80000001u),   // smallest denormals
        floatFromBits(0x007FFFFFu), floatFromBits(0x807FFFFFu),   // largest denormals
        floatFromBits(0x00800000u), floatFromBits(0x80800000u),   // smallest normals
        1e-30f, -1e-30f, 1e-7f, -1e-7f, 1e-4f, -1e-4f,
        0.001f, -0.001f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f,
        0.99999994f, -0.99999994f, 1.0f, -1.0f, 1.00000012f, -1.00000012f,
        1.5f, -1.5f, 2.0f, -2.0f, 2.5f, -2.5f, 3.0f, 10.0f, -10.0f,
        kPi * 0.25f, kHalfPi, -kHalfPi, kPi, -kPi, kThreeHalfPi, kTwoPi, -kTwoPi,
        100.0f, 1000.5f, -1000.5f, 12345.678f, 1e5f, 1e6f, 8388607.5f, 8388608.0f,
        16777217.0f, 1e7f, -1e7f, 1e10f, 1e20f, 1e30f, -1e30f,
        floatFromBits(0x7F7FFFFFu), floatFromBits(0xFF7FFFFFu),   // largest finite
        kInf, -kInf, kNaN,
    };
    return values;
}

// Fixed width with leading zeros keeps the columns aligned: 1.0f prints as 3f800000. Eight digits
// and the terminator need 9 of the 16 bytes.
std::string hex(uint32_t bits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(bits));
    return buf;
}

// An input as the bits it was given (some inputs are integers listed as
// floats, NaN patterns among them); a result as its canonical bits: which
// NaN an operation makes differs between processors, that it is a NaN does
// not.
std::string inputHex(float f) { return hex(floatBits(f)); }
std::string resultHex(float f) { return hex(canonicalFloatBits(f)); }

// One table line: the name, the inputs' bits, ":", the results' bits.
template <typename Results>
void addValues(std::vector<std::string>& out, const char* name,
               std::initializer_list<float> in, const Results& result) {
    // For floor of 1.5 the finished line is "floor 3fc00000 : 3f800000".
    std::string line = name;
    for (float f : in)
        line += " " + inputHex(f);
    line += " :";
    for (float f : result)
        line += " " + resultHex(f);
    out.push_back(line);
}

// A braced list cannot deduce the template parameter of `addValues`, so this wrapper gives the
// results a concrete type.
void addLine(std::vector<std::string>& out, const char* name,
             std::initializer_list<float> in, std::initializer_list<float> result) {
    addValues(out, name, in, result);
}

void addMatrix(std::vector<std::string>& out, const char* name,
               std::initializer_list<float> in, const Matrix4& m) {
    // Passing the array itself lets the loop in `addValues` see its size, so all 16 elements are
    // written, column 3 included.
    addValues(out, name, in, m.m);
}

void addMatrix3(std::vector<std::string>& out, const char* name,
                std::initializer_list<float> in, const Matrix3& m) {
    addValues(out, name, in, m.m);
}

// The edge values, then `bulk` inputs from the generator function.
template <typename Gen>
std::vector<float> unaryInputs(InputSequence& seq, int bulk, Gen gen) {
    // Works on a copy, so the shared edge list stays as it is. With 240 bulk inputs a function
    // gets 65 + 240 = 305 lines.
    std::vector<float> v = edgeValues();
    for (int i = 0; i < bulk; ++i)
        v.push_back(gen(seq));
    return v;
}

// Pairs: every edge value against a few partners, then bulk pairs.
struct InputPair {
    // Held in the order the function takes them: y and x for atan2, base and exponent for pow,
    // dividend and divisor for fmod.
    float first;
    float second;
};

template <typename Gen>
std::vector<InputPair> binaryInputs(InputSequence& seq, std::initializer_list<float> partners, int bulk, Gen gen) {
    // Four partners and 200 bulk pairs give 65 * 4 + 65 + 200 = 525 pairs.
    std::vector<InputPair> v;
    for (float a : edgeValues())
        for (float b : partners)
            v.push_back({a, b});
    // The edge values now take the second place, against a fixed 1.5, so divisors and exponents
    // also see infinities, NaN and denormals.
    for (float b : edgeValues())
        v.push_back({1.5f, b});
    for (int i = 0; i < bulk; ++i)
        v.push_back(gen(seq));
    return v;
}

Vec3 randomVec(InputSequence& seq, float range) {
    // Three statements fix the draw order as x, y, z.
    const float x = seq.Uniform(-range, range);
    const float y = seq.Uniform(-range, range);
    const float z = seq.Uniform(-range, range);
    return {x, y, z};
}

void libraryLines(std::vector<std::string>& out) {
    InputSequence seq;
    auto trigArg = [](InputSequence& s) {
        // The first draw picks the range. A wide input then costs two more draws and a uniform one
        // a single draw, so changing the odds shifts all later inputs of this section too.
        const uint32_t pick = s.Next() % 4;
        if (pick == 0) return s.WideRange(100, 160);     // small to large magnitudes
        if (pick == 1) return s.Uniform(-1000.0f, 1000.0f);
        return s.Uniform(-7.0f, 7.0f);
    };
    struct Unary {
        const char* name;
        float (*fn)(float);
    };
    const Unary trig[] = {{"sin", mSin}, {"cos", mCos}, {"tan", mTan}};
    // The sequence runs on between the functions: sin, cos and tan share the edge values but get
    // different bulk inputs.
    for (const Unary& u : trig)
        for (float x : unaryInputs(seq, 240, trigArg))
            addLine(out, u.name, {x}, {u.fn(x)});

    for (float x : unaryInputs(seq, 240, [](InputSequence& s) { return s.WideRange(90, 170); }))
        addLine(out, "atan", {x}, {mAtan(x)});
    for (float x : unaryInputs(seq, 240, [](InputSequence& s) {
             // One input in eight comes from the wider range, a third of which lies outside -1 to
             // 1, where the arc cosine is undefined.
             return s.Next() % 8 == 0 ? s.Uniform(-1.5f, 1.5f) : s.Uniform(-1.0f, 1.0f);
         }))
        addLine(out, "acos", {x}, {mAcos(x)});
    for (float x : unaryInputs(seq, 240, [](InputSequence& s) {
             // Exponents 1 to 254 cover every normal float of either sign, so about half of these
             // wide inputs are negative.
             return s.Next() % 2 ? s.WideRange(1, 254) : s.Uniform(0.0f, 100.0f);
         }))
        addLine(out, "sqrt", {x}, {mSqrt(x)});

    auto roundingArg = [](InputSequence& s) {
        const uint32_t pick = s.Next() % 3;
        if (pick == 0) return s.WideRange(100, 160);
        // Gives multiples of one half from -500 to 500, so whole numbers and exact halves both
        // turn up. The cast to signed comes before the subtraction: a remainder of 3 becomes -997
        // and then -498.5, where unsigned arithmetic would wrap to a huge number.
        if (pick == 1) return static_cast<float>(static_cast<int32_t>(s.Next() % 2001) - 1000) * 0.5f;
        return s.Uniform(-100.0f, 100.0f);
    };
    for (float x : unaryInputs(seq, 240, roundingArg))
        addLine(out, "floor", {x}, {mFloor(x)});
    for (float x : unaryInputs(seq, 240, roundingArg))
        addLine(out, "ceil", {x}, {mCeil(x)});

    // Each bulk pair is drawn in separate statements, the second input
    // first (the order the table was first written in): the order in which
    // a call's arguments are evaluated is the compiler's choice, and the
    // file must be the same from any compiler.
    for (auto p : binaryInputs(seq, {1.0f, -1.0f, 0.0f, -0.0f}, 200, [](InputSequence& s) {
             const float x = s.Uniform(-10.0f, 10.0f);
             const float y = s.Uniform(-10.0f, 10.0f);
             return InputPair{y, x};
         }))
        addLine(out, "atan2", {p.first, p.second}, {mAtan2(p.first, p.second)});
    for (auto p : binaryInputs(seq, {2.0f, 0.5f, -1.0f}, 200, [](InputSequence& s) {
             if (s.Next() % 4 == 0) {   // negative bases with whole exponents
                 // Whole exponents from -5 to 5, because a negative base has no real power for a
                 // fractional exponent.
                 const float exponent = static_cast<float>(static_cast<int32_t>(s.Next() % 11) - 5);
                 const float base     = s.Uniform(-10.0f, 0.0f);
                 return InputPair{base, exponent};
             }
             const float exponent = s.Uniform(-8.0f, 8.0f);
             const float base     = s.Uniform(0.0f, 20.0f);
             return InputPair{base, exponent};
         }))
        addLine(out, "pow", {p.first, p.second}, {mPow(p.first, p.second)});
    for (auto p : binaryInputs(seq, {1.0f, 0.3f, -2.5f, 0.0f}, 200, [](InputSequence& s) {
             // A quarter of the pairs set a dividend of up to nearly 2^44 against a divisor of at
             // most about 10, so the quotient can be far beyond a 32-bit integer.
             if (s.Next() % 4 == 0) {
                 const float divisor  = s.Uniform(0.001f, 10.0f);
                 const float dividend = s.WideRange(100, 170);
                 return InputPair{dividend, divisor};
             }
             const float divisor  = s.Uniform(-10.0f, 10.0f);
             const float dividend = s.Uniform(-100.0f, 100.0f);
             return InputPair{dividend, divisor};
         }))
        addLine(out, "fmod", {p.first, p.second}, {mFmod(p.first, p.second)});
    // Last, so the inputs of the lines above stay as they were.
    for (float x : unaryInputs(seq, 240, [](InputSequence& s) {
             return s.Next() % 8 == 0 ? s.Uniform(-1.5f, 1.5f) : s.Uniform(-1.0f, 1.0f);
         }))
        addLine(out, "asin", {x}, {mAsin(x)});
}

void vectorLines(std::vector<std::string>& out) {
    InputSequence seq;
    seq.state = 0x2545F491u;

    // Direction inputs: the axes, the heading dead zone around them, zero,
    // then random vectors of several sizes.
    std::vector<Vec3> dirs = {
        {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1},
        {0.0005f, 0.0005f, 0}, {0.001f, 1, 0}, {0.0011f, 1, 0}, {-0.001f, -1, 0}, {1, 0.001f, 0},
        {1, -0.0011f, 0}, {-1, 0.0011f, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0},
        {0.00005f, 0.00005f, 3}, {0.0001f, 0, -1}, {3, 4, 12}, {1e-20f, 0, 0}, {1e20f, 1e20f, 1e20f},
    };
    for (int i = 0; i < 180; ++i) {
        // The range cycles through 0.01, 1 and 500, giving 60 vectors of each size.
        const float range = (i % 3 == 0) ? 0.01f : (i % 3 == 1 ? 1.0f : 500.0f);
        dirs.push_back(randomVec(seq, range));
    }
    for (const Vec3& v : dirs) {
        addLine(out, "vec3Length", {v.x, v.y, v.z}, {vec3Length(v)});
        // Normalising works in place, so it gets a copy and v can still be listed as the input.
        Vec3 n = v;
        const float len = vec3NormalizeLen(n);
        addLine(out, "vec3NormalizeLen", {v.x, v.y, v.z}, {n.x, n.y, n.z, len});
        addLine(out, "vec3Heading", {v.x, v.y, v.z}, {vec3Heading(v)});
        addLine(out, "vec3HeadingDegrees", {v.x, v.y, v.z}, {vec3HeadingDegrees(v)});
        addLine(out, "vec3Pitch", {v.x, v.y, v.z}, {vec3Pitch(v)});
    }

    std::vector<float> angles = {0.0f, -0.0f, kHalfPi, kPi, kThreeHalfPi, kTwoPi, -kHalfPi, 0.001f, 100.0f};
    for (int i = 0; i < 200; ++i)
        angles.push_back(seq.Uniform(-10.0f, 10.0f));
    for (float h : angles) {
        const Vec3 f = vec3FromHeading(h);
        addLine(out, "vec3FromHeading", {h}, {f.x, f.y, f.z});
    }
    for (size_t i = 0; i < angles.size(); ++i) {
        // Every fifth pitch is a quarter turn, where the tangent is at its steepest. Those rounds
        // draw nothing, so the stream depends on this condition.
        const float pitch = (i % 5 == 0) ? kHalfPi : seq.Uniform(-1.5f, 1.5f);
        const Vec3  f     = vec3FromHeadingPitch(pitch, angles[i]);
        addLine(out, "vec3FromHeadingPitch", {pitch, angles[i]}, {f.x, f.y, f.z});
    }

    const Vec3 segA = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 200; ++i) {
        // Rounds 0 to 9 use the same point for both ends, a segment of zero length. Rounds 10 to
        // 19 keep only the first end fixed, and later ones draw both. Points come from a wider
        // range than the ends, so they can fall well outside the segment.
        const Vec3 a = (i < 20) ? segA : randomVec(seq, 50.0f);
        const Vec3 b = (i < 10) ? segA : randomVec(seq, 50.0f);
        const Vec3 p = randomVec(seq, 60.0f);
        addLine(out, "pointSegmentDistanceSq", {a.x, a.y, a.z, b.x, b.y, b.z, p.x, p.y, p.z},
                {pointSegmentDistanceSq(a, b, p)});
    }
}

void matrixLines(std::vector<std::string>& out) {
    InputSequence seq;
    seq.state = 0x6A09E667u;

    std::vector<float> degrees = {0.0f, -0.0f, 30.0f, 45.0f, 90.0f, -90.0f, 180.0f, 270.0f, 360.0f, 720.0f, 1e6f};
    for (int i = 0; i < 150; ++i)
        degrees.push_back(seq.Uniform(-400.0f, 400.0f));
    for (float d : degrees) {
        addMatrix(out, "matRotationX", {d}, matRotationX(d));
        addMatrix(out, "matRotationY", {d}, matRotationY(d));
        addMatrix(out, "matRotationZ", {d}, matRotationZ(d));
    }
    for (int i = 0; i < 150; ++i) {
        const Vec3 e = (i == 0) ? Vec3{0, 90, 0} : randomVec(seq, 360.0f);
        addMatrix(out, "matRotationEulerDegrees", {e.x, e.y, e.z}, matRotationEulerDegrees(e));
        // Starts from a translation instead of the identity, so the results also show what the
        // rotation does to row 3. This start is not among the listed inputs, and changing it
        // changes the results while the input columns stay the same.
        Matrix4 m = matTranslation({1.0f, 2.0f, 3.0f});
        // Clears x in one round of four and z in another, which exercises the skipping of zero
        // angles. The vector is drawn in full either way, so the stream is not affected.
        const float x = (i % 4 == 1) ? 0.0f : e.x;
        const float z = (i % 4 == 2) ? 0.0f : e.z;
        matrixRotateEulerDeg(m, x, e.y, z);
        addMatrix(out, "matrixRotateEulerDeg", {x, e.y, z}, m);
    }
    for (int i = 0; i < 150; ++i) {
        Matrix4 a = matRotationEulerDegrees(randomVec(seq, 180.0f));
        Matrix4 b = matRotationEulerDegrees(randomVec(seq, 180.0f));
        const Vec3 ta = randomVec(seq, 100.0f);
        const Vec3 tb = randomVec(seq, 100.0f);
        a.m[12] = ta.x; a.m[13] = ta.y; a.m[14] = ta.z;
        b.m[12] = tb.x; b.m[13] = tb.y; b.m[14] = tb.z;
        // Left unset, because `matMultiply` fills the whole matrix, column 3 included.
        Matrix4 r;
        matMultiply(r, a, b);
        // The line is put together by hand because its 32 inputs come from two arrays, which an
        // initializer list cannot take over. All of A is listed before B.
        std::string line = "matMultiply";
        for (float f : a.m) line += " " + inputHex(f);
        for (float f : b.m) line += " " + inputHex(f);
        line += " :";
        for (float f : r.m) line += " " + resultHex(f);
        out.push_back(line);
    }
    for (int i = 0; i < 200; ++i) {
        // Round 0 has no axis at all and round 1 an exact unit axis. The others are rarely of unit
        // length, so the result depends on the axis being normalised.
        const Vec3  axis  = (i == 0) ? Vec3{0, 0, 0} : (i == 1 ? Vec3{0, 0, 1} : randomVec(seq, 3.0f));
        const float angle = seq.Uniform(-7.0f, 7.0f);
        addMatrix3(out, "mat3AxisAngle", {axis.x, axis.y, axis.z, angle}, mat3AxisAngle(axis, angle));
        const Vec3 v = randomVec(seq, 10.0f);
        const Vec3 r = vec3RotateAxis(v, axis, angle);
        addLine(out, "vec3RotateAxis", {v.x, v.y, v.z, axis.x, axis.y, axis.z, angle}, {r.x, r.y, r.z});
    }
    for (int i = 0; i < 150; ++i) {
        const Vec3 eye    = randomVec(seq, 100.0f);
        // In round 0 the viewer looks at its own position, so there is no viewing direction to
        // normalise.
        const Vec3 target = (i == 0) ? eye : randomVec(seq, 100.0f);
        const Vec3 up     = (i % 3 == 0) ? Vec3{0, 0, 1} : randomVec(seq, 1.0f);
        addMatrix(out, "matLookAt", {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z},
                  matLookAt(eye, target, up));
    }
    for (int i = 0; i < 150; ++i) {
        const float fov    = (i == 0) ? 90.0f : seq.Uniform(10.0f, 170.0f);
        const float aspect = seq.Uniform(0.5f, 3.0f);
        const float zNear  = seq.Uniform(0.01f, 10.0f);
        // The far plane lies at least 1 beyond the near one, so the depth range that the
        // projections divide by is never 0. The same two planes serve both matrices.
        const float zFar   = zNear + seq.Uniform(1.0f, 10000.0f);
        addMatrix(out, "matPerspective", {fov, aspect, zNear, zFar}, matPerspective(fov, aspect, zNear, zFar));
        // Declarators are evaluated from left to right, so left is drawn before right. Adding at
        // least 1 keeps the width above 0, and the next line does the same for the height.
        const float left = seq.Uniform(-1000.0f, 0.0f), right = left + seq.Uniform(1.0f, 2000.0f);
        const float bottom = seq.Uniform(-1000.0f, 0.0f), top = bottom + seq.Uniform(1.0f, 2000.0f);
        addMatrix(out, "matOrtho", {left, right, bottom, top, zNear, zFar},
                  matOrtho(left, right, bottom, top, zNear, zFar));
    }
}

void scalarLines(std::vector<std::string>& out) {
    InputSequence seq;
    seq.state = 0xBB67AE85u;

    // The first pair is an exact tie: 7.5 leaves 2.5, half of 5, and goes down to 5, while 8
    // leaves 3 and goes up to 10. -8 moves toward zero to -5, and a step of 0 returns 3 unchanged.
    const std::pair<float, float> fixed[] = {
        {7.5f, 5.0f}, {8.0f, 5.0f}, {2.5f, 1.0f}, {-8.0f, 5.0f}, {0.0f, 1.0f}, {3.0f, 0.0f},
        {1e20f, 3.0f}, {kInf, 1.0f}, {kNaN, 1.0f}, {1.0f, kNaN}, {4.0f, -3.0f},
    };
    for (const auto& f : fixed)
        addLine(out, "roundToNearestMultiple", {f.first, f.second}, {roundToNearestMultiple(f.first, f.second)});
    for (int i = 0; i < 250; ++i) {
        const float step  = (i % 2 == 0) ? 1.0f : seq.Uniform(0.01f, 50.0f);
        // Every fifth value lies halfway between two multiples. With a step of 1 the tie is exact,
        // such as 7.5; with a drawn step the product is rounded and may land just beside it.
        const float value = (i % 5 == 0) ? step * (static_cast<float>(seq.Next() % 200) + 0.5f)
                                         : seq.Uniform(-500.0f, 500.0f);
        addLine(out, "roundToNearestMultiple", {value, step}, {roundToNearestMultiple(value, step)});
    }
    for (int i = 0; i < 250; ++i) {
        const float time   = seq.Uniform(0.0f, 1000.0f);
        // Round 0 covers a period of 0, which the drawn periods never reach.
        const float period = (i == 0) ? 0.0f : seq.Uniform(0.05f, 20.0f);
        const float low    = seq.Uniform(-5.0f, 5.0f);
        const float high   = low + seq.Uniform(0.0f, 10.0f);
        addLine(out, "sineWave", {time, period, low, high}, {sineWave(time, period, low, high)});
        addLine(out, "sineWaveAmplitude", {time, period, low, high}, {sineWaveAmplitude(time, period, low, high)});
    }
    // Floats just below 2^32 are 256 apart. 0xFFFFFF7F therefore converts to 2^32 - 256, while
    // 0xFFFFFF80 is a tie that rounds to 2^32 itself. As float bits several of these values are
    // NaN patterns, which only raw input bits keep apart.
    const uint32_t values[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFFu};
    for (uint32_t v : values)
        addLine(out, "lockstepRangeFromValue", {floatFromBits(v), 0.0f, 1.0f},
                {lockstepRangeFromValue(v, 0.0f, 1.0f)});
    for (int i = 0; i < 250; ++i) {
        const uint32_t v    = seq.Next();
        const float    base = seq.Uniform(-1000.0f, 1000.0f);
        const float    span = seq.Uniform(-1000.0f, 1000.0f);
        // The value is listed by its bits, like every other input.
        addLine(out, "lockstepRangeFromValue", {floatFromBits(v), base, span},
                {lockstepRangeFromValue(v, base, span)});
    }
}

}  // namespace

// Every call returns the same list, since all sequences are local to the sections. The two lines
// starting with # carry no values, and the order of the section calls is the order of the lines in
// the table.
std::vector<std::string> mathsGoldenLines() {
    std::vector<std::string> out;
    out.push_back("# Maths golden table: name inputs : results, each the bits of a float in hex.");
    out.push_back("# Written by the mathsGolden program; checked bit for bit by the core tests.");
    libraryLines(out);
    vectorLines(out);
    matrixLines(out);
    scalarLines(out);
    return out;
}
