// The C library's single-precision maths names, defined over the engine's
// maths library (tavoMathLib.h explains why).
//
// The physics library is a shared library built elsewhere; it calls these
// names through the dynamic linker, which looks in the program before the C
// library. Every program links this file (the engine's libraries are linked
// whole) and exports the names (cmake/Dependencies.cmake), so the physics
// step computes with the same routines on every client. The compiler merges
// a sine and a cosine of the same angle into one sincosf call, so that name
// is here too; it gives exactly the two separate results.
//
// This file must not include <cmath> or <math.h>: the names are defined
// here, not called.

#include "TavoEngine/core/tavoMathLib.h"

extern "C" {

float sinf(float x) noexcept              { return mSin(x); }
float cosf(float x) noexcept              { return mCos(x); }
float acosf(float x) noexcept             { return mAcos(x); }
float asinf(float x) noexcept             { return mAsin(x); }
float atan2f(float y, float x) noexcept   { return mAtan2(y, x); }
float powf(float base, float e) noexcept  { return mPow(base, e); }

void sincosf(float x, float* sine, float* cosine) noexcept {
    *sine   = mSin(x);
    *cosine = mCos(x);
}

}  // extern "C"
