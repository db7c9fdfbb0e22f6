#pragma once
// Numeric helpers built on the maths kit: a vector read from text into a
// zeroed vector, sine waves for pulsing values, the first row of a scroll
// window from a scroll fraction, and the squared distance of a point from a
// segment.
//
// Rules the callers rely on:
//   - the waves take the sine from the engine maths library, so they agree
//     between clients when fed simulated values;
//   - the fractions round with `roundToNearestMultiple` (step 1): a product
//     of exactly n + 0.5 rounds down to n;
//   - everything is single precision, evaluated in the order written.
//
// Free functions without state; any thread.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

// (0, 0, 0), then one to three numbers from the text as `vec3FromText` reads
// them (no numbers: the zero vector).
Vec3    vec3FromTextZeroed(const char* text);

// low + (sin(2pi time / period) + 1) * (high - low) * 0.5
float   sineWave(float time, float period, float low, float high);
// base + (sin(2pi time / period) + 1) * amplitude * 0.5
float   sineWaveAmplitude(float time, float period, float base, float amplitude);

// First shown row of a window of `low` rows over `high` rows, scrolled by a
// fraction 0..1: 0 when low >= high or fraction <= 0, high - low when
// fraction >= 1, else (high - low) * fraction rounded, clamped to
// 0..high - low.
int32_t fractionOfCount(float fraction, int32_t high, int32_t low);
// The same in whole steps (a grid of `step` columns): with
// c = (high + step - 1) / step - low / step (integer division) the result is
// step * c when fraction >= 1, else step * (c * fraction rounded, clamped to
// 0..c). A step of 0 or less gives 0.
int32_t fractionOfCountStep(float fraction, int32_t high, int32_t low, int32_t step);

// Squared distance from p to the segment a-b (to a when the segment has
// length 0, to the nearer end beyond either end).
float   pointSegmentDistanceSq(const Vec3& a, const Vec3& b, const Vec3& p);
