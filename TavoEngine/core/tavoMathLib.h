#pragma once
// The engine's single-precision maths library.
//
// Every client of a lockstep match must compute bit-identical floats from the
// same inputs. Processor instructions and the C library's routines differ
// between machines, builds and library versions, so every square root, sine,
// cosine, tangent, arc tangent, arc cosine, power, floor, ceiling and float
// remainder in the simulation, physics, navigation and the maths types goes
// through the functions below and nowhere else. They sit on SLEEF's portable
// scalar routines (the "purec" forms, 1.0 ULP where an accuracy is named),
// which compute the same bits on every x86-64 build because they use only
// ordinary IEEE single- and double-precision operations. The square root is
// the exception: IEEE 754 defines it exactly (the one correctly rounded
// result), so the processor's instruction (one sqrtss) gives the same bits
// on every machine, and it is inlined here.
//
// Any thread may call them (they keep no state). Cosmetic code may use them
// too; it simply needs not to.
//
// A change of the library underneath changes results bit for bit; the maths
// golden file (tests/fixtures/maths/golden.txt) shows any such change.
//
// Libraries that run inside the tick compute with the same routines. The
// physics library (Bullet, a shared library from the system) calls the C
// library's sinf, cosf, sincosf, acosf, asinf, atan2f and powf; every
// program of the project defines those names itself over the functions
// below (tavoMathLibC.cpp) and exports them from its dynamic symbol table,
// so the dynamic linker binds the physics library's calls to them ahead of
// the C library's. sqrtf and fmodf are exact IEEE operations and need no
// such routing. Other shared libraries of the process (the window and
// graphics libraries) then use them too, which only costs them a little
// speed.

#include <cstdint>
#include <cstring>

inline float mSqrt(float x) { return __builtin_sqrtf(x); }
float mSin(float radians);
float mCos(float radians);
float mTan(float radians);
float mAtan(float x);
float mAtan2(float y, float x);          // angle of (x, y), in [-pi, pi]
float mAcos(float x);                    // NaN outside [-1, 1]
float mAsin(float x);                    // NaN outside [-1, 1]
float mPow(float base, float exponent);
float mFloor(float x);
float mCeil(float x);
float mFmod(float x, float y);           // remainder with the sign of x

// Bit pattern of a float and back, for checksums, golden files and tests.
inline uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline float floatFromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Magnitude: the sign bit cleared, exact on every machine (NaN stays NaN).
inline float mAbs(float x) { return floatFromBits(floatBits(x) & 0x7FFFFFFFu); }
