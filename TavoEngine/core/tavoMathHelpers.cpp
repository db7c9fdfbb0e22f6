/*
 * Stateless numeric routines. The waves rescale a sine from -1..1 into the caller's range. Both
 * window functions settle fractions at or beyond 0 and 1 themselves and leave the rest, NaN
 * included, to one rounding helper.
 */
#include "TavoEngine/core/tavoMathHelpers.h"

Vec3 vec3FromTextZeroed(const char* text) {
    Vec3 v = {0.0f, 0.0f, 0.0f};
    vec3FromText(v, text);
    return v;
}

float sineWave(float time, float period, float low, float high) {
    const float s = mSin(kTwoPi * time / period);
    return low + (s + 1.0f) * (high - low) * 0.5f;
}

// Swings between base and base + amplitude, not to either side of base: base 2 and amplitude 4 at
// time 0 give 4.
float sineWaveAmplitude(float time, float period, float base, float amplitude) {
    const float s = mSin(kTwoPi * time / period);
    return base + (s + 1.0f) * amplitude * 0.5f;
}

namespace {

// count * fraction rounded (halves down), clamped to 0..count. The clamp
// happens on the float, so NaN and huge products never reach the integer
// conversion.
int32_t roundedShare(float fraction, int32_t count) {
    float r = roundToNearestMultiple(static_cast<float>(count) * fraction, 1.0f);
    // Negated so that NaN, which fails every ordered comparison, becomes 0 as well.
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > static_cast<float>(count))
        return count;
    return static_cast<int32_t>(r);
}

}  // namespace

int32_t fractionOfCount(float fraction, int32_t high, int32_t low) {
    if (low >= high || fraction <= 0.0f)
        return 0;
    const int32_t count = high - low;
    if (fraction >= 1.0f)
        return count;
    return roundedShare(fraction, count);
}

int32_t fractionOfCountStep(float fraction, int32_t high, int32_t low, int32_t step) {
    if (low >= high || fraction <= 0.0f || step <= 0)
        return 0;
    // With high 10, low 4, step 4: 13 / 4 - 4 / 4 = 2 steps, so fraction 0.5 returns 4.
    const int32_t c = (high + step - 1) / step - low / step;
    if (fraction >= 1.0f)
        return step * c;
    return step * roundedShare(fraction, c);
}

float pointSegmentDistanceSq(const Vec3& a, const Vec3& b, const Vec3& p) {
    const Vec3  d     = b - a;
    const Vec3  ap    = p - a;
    const float lenSq = vec3LengthSq(d);
    // A zero length would make the division below 0 / 0.
    if (lenSq == 0.0f)
        return vec3LengthSq(ap);
    const float t = vec3Dot(ap, d) / lenSq;
    if (t < 0.0f)
        return vec3LengthSq(ap);
    if (t > 1.0f)
        return vec3LengthSq(p - b);
    return vec3LengthSq(p - (a + d * t));
}
