#include "TavoEngine/core/tavoLocalRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoClockSource.h"

namespace {

std::vector<int> draw(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(localRand());
    return values;
}

// From its start state (1) the step state * 214013 + 2531011 gives these
// values (bits 16..30 of each new state).
TEST(LocalRand, FirstValuesFromStart) {
    resetLocalRandomForTest();
    EXPECT_EQ(draw(4), (std::vector<int>{41, 18467, 6334, 26500}));
}

// A seed restarts the sequence: the same seed gives the same numbers again,
// whatever was drawn in between, and every number is within 0..32767.
TEST(LocalRand, SeedRepeatsItsSequence) {
    const uint32_t seeds[] = {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        localRandSeed(seed);
        const std::vector<int> first = draw(200);
        for (int v : first) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, kLocalRandMax);
        }
        draw(17);
        localRandSeed(seed);
        EXPECT_EQ(draw(200), first);
    }
    localRandSeed(1);
    const std::vector<int> one = draw(8);
    localRandSeed(2);
    EXPECT_NE(draw(8), one);
}

// The start-up's seed is the clocks' counter, not the time of day: on a
// manual source the same counter gives the same sequence run after run (a
// headless run paced by hand draws the same frames), another counter
// another one.
TEST(LocalRand, TheStartUpSeedFollowsTheClocksCounter) {
    CManualTimeSource source(6000, 1000);
    setClockTimeSource(&source);
    source.Advance(250);
    localRandSeedFromClock();
    const std::vector<int> first = draw(8);
    draw(5);
    localRandSeedFromClock();
    EXPECT_EQ(draw(8), first);
    source.Advance(1);
    localRandSeedFromClock();
    EXPECT_NE(draw(8), first);
    setClockTimeSource(nullptr);
    resetLocalRandomForTest();
}

// The three cosmetic generators keep separate states.
TEST(LocalRand, IndependentOfTheOtherGenerators) {
    resetLocalRandomForTest();
    draw(5);
    EXPECT_EQ(mwcRand(), 496321136);
    EXPECT_EQ(lehmerRand(), 11235479);
    resetLocalRandomForTest();
    mwcRand();
    lehmerRand();
    EXPECT_EQ(localRand(), 41);
}

}  // namespace
