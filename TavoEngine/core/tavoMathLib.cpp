#include "TavoEngine/core/tavoMathLib.h"

#include <sleef.h>

// A zero angle (half the physics step's bodies turn by none) answers what
// the library answers for it, without the call: sin(+-0) = +-0, cos(+-0) = 1.
float mSin(float radians)        { return radians == 0.0f ? radians : Sleef_sinf1_u10purec(radians); }
float mCos(float radians)        { return radians == 0.0f ? 1.0f : Sleef_cosf1_u10purec(radians); }
float mTan(float radians)        { return Sleef_tanf1_u10purec(radians); }
float mAtan(float x)             { return Sleef_atanf1_u10purec(x); }
float mAtan2(float y, float x)   { return Sleef_atan2f1_u10purec(y, x); }
float mAcos(float x)             { return Sleef_acosf1_u10purec(x); }
float mAsin(float x)             { return Sleef_asinf1_u10purec(x); }
float mPow(float base, float e)  { return Sleef_powf1_u10purec(base, e); }
float mFloor(float x)            { return Sleef_floorf1_purec(x); }
float mCeil(float x)             { return Sleef_ceilf1_purec(x); }
float mFmod(float x, float y)    { return Sleef_fmodf1_purec(x, y); }
