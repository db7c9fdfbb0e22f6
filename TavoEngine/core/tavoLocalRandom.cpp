/*
 * Draws throw-away random numbers from three generators whose states are shared by the whole
 * program, so each draw changes what the next caller of that generator gets. The integer and range
 * forms of the first two advance the same state.
 */
#include "TavoEngine/core/tavoLocalRandom.h"

#include <cstdint>

#include "TavoEngine/core/tavoClock.h"

namespace {

constexpr uint32_t kLehmerStart = 1337u;
constexpr uint32_t kMwcStartZ   = 12345u;
constexpr uint32_t kMwcStartW   = 65435u;
constexpr uint32_t kLocalStart  = 1u;

uint32_t gLehmerState = kLehmerStart;
uint32_t gMwcZ        = kMwcStartZ;
uint32_t gMwcW        = kMwcStartW;
uint32_t gLocalState  = kLocalStart;

uint32_t lehmerStep() {
    // The first step from 1337 gives 1337 * 16807 = 22470959.
    gLehmerState = (gLehmerState * 16807u) & 0x7FFFFFFFu;
    return gLehmerState;
}

uint32_t mwcStep() {
    gMwcZ = 36969u * (gMwcZ & 0xFFFFu) + (gMwcZ >> 16);
    gMwcW = 18000u * (gMwcW & 0xFFFFu) + (gMwcW >> 16);
    return (gMwcZ << 16) + gMwcW;
}

}  // namespace

int lehmerRand() {
    // Start value and multiplier are both odd, so bit 0 of the state is always 1; the shift drops
    // it.
    return static_cast<int>(lehmerStep() >> 1);
}

float lehmerRandRange(float base, float span) {
    const float fraction = static_cast<float>(lehmerStep() & 0x3FFFu) / 16384.0f;
    return base + span * fraction;
}

int mwcRand() {
    return static_cast<int>(mwcStep() & 0x7FFFFFFFu);
}

float mwcRandRange(float base, float span) {
    // The product is rounded to float, so values just below 2^32 give 1.0.
    const float fraction = static_cast<float>(static_cast<double>(mwcStep()) * (1.0 / 4294967296.0));
    return base + span * fraction;
}

int localRand() {
    // From state 1 the new state is 2745024, and its bits from 16 up give 41 as the first draw.
    gLocalState = gLocalState * 214013u + 2531011u;
    return static_cast<int>((gLocalState >> 16) & 0x7FFFu);
}

void localRandSeed(uint32_t seed) {
    gLocalState = seed;
}

void localRandSeedFromClock() {
    localRandSeed(static_cast<uint32_t>(perfTicks()));
}

void resetLocalRandomForTest() {
    gLocalState  = kLocalStart;
    gLehmerState = kLehmerStart;
    gMwcZ        = kMwcStartZ;
    gMwcW        = kMwcStartW;
}
