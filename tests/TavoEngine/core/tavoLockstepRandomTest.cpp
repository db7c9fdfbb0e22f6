#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

namespace {

TEST(LockstepRandom, FirstValuesAfterReseed) {
    lockstepRandomReseed();
    EXPECT_EQ(lockstepRandom(), 339454260);
    EXPECT_EQ(lockstepRandom(), 945039999);
    EXPECT_EQ(lockstepRandom(), 1201549353);
}

// Two sessions started one after the other draw the same sequence, whatever
// the first one drew.
TEST(LockstepRandom, ReseedRestartsTheSequence) {
    lockstepRandomReseed();
    std::vector<int32_t> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(lockstepRandom());
    lockstepRandomRange(0.0f, 1.0f);
    lockstepRandomReseed();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(lockstepRandom(), first[static_cast<size_t>(i)]) << "draw " << i;
    lockstepRandomReseed();
    EXPECT_EQ(lockstepRandomLanes().z, kLockstepSeedZ);
    EXPECT_EQ(lockstepRandomLanes().w, kLockstepSeedW);
}

TEST(LockstepRandom, ValuesHaveBit31Cleared) {
    // Lanes whose next value is 0xFFFFFFFF: Z becomes 0xFFFF, W becomes 0xFFFF.
    lockstepRandomSetLanes({0xFFFF0000u, 0xFFFF0000u});
    EXPECT_EQ(lockstepRandom(), 0x7FFFFFFF);
}

// Restoring lanes read earlier (a replay, a sync check) continues exactly
// where they were read, for both the integer and the range form.
TEST(LockstepRandom, LanesRoundTrip) {
    lockstepRandomReseed();
    for (int i = 0; i < 7; ++i)
        lockstepRandom();
    const LockstepLanes saved = lockstepRandomLanes();
    const int32_t a = lockstepRandom();
    const float   b = lockstepRandomRange(-3.0f, 10.0f);
    lockstepRandom();
    lockstepRandomSetLanes(saved);
    EXPECT_EQ(lockstepRandom(), a);
    EXPECT_EQ(floatBits(lockstepRandomRange(-3.0f, 10.0f)), floatBits(b));
}

TEST(LockstepRandom, RangeCanReturnExactlyOne) {
    lockstepRandomSetLanes({0xFFFF0000u, 0xFFFF0000u});
    EXPECT_EQ(lockstepRandomRange(0.0f, 1.0f), 1.0f);
}

// The range form's two roundings: the fraction is rounded to float first,
// then base + span * fraction is formed in double and rounded once.
TEST(LockstepRandom, RangeRoundings) {
    struct Case {
        const char* name;
        uint32_t    value;
        float       base, span;
        uint32_t    expectBits;
    };
    const Case cases[] = {
        {"zero value gives base", 0u, 5.0f, 10.0f, floatBits(5.0f)},
        {"half", 0x80000000u, 0.0f, 1.0f, floatBits(0.5f)},
        {"top value rounds to one", 0xFFFFFFFFu, 0.0f, 1.0f, floatBits(1.0f)},
        {"top value reaches base + span", 0xFFFFFFFFu, 2.0f, 3.0f, floatBits(5.0f)},
        // 0x01000003 * 2^-32 needs 25 bits: it rounds up before the product
        // (an unrounded fraction would give 0x3c400002).
        {"fraction rounded to float first", 0x01000003u, 0.0f, 3.0f, 0x3c400003u},
        // Float arithmetic for the sum would round twice and give 0x40190e30.
        {"sum formed in double", 0xf06c144au, -7.0f, 10.0f, 0x40190e32u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floatBits(lockstepRangeFromValue(c.value, c.base, c.span)), c.expectBits);
    }
}

TEST(LockstepRandom, StepMatchesTheRecurrence) {
    // One step from the cosmetic seeds gives the reseed lanes.
    LockstepLanes lanes = {12345u, 65435u};
    const uint32_t value = lockstepLanesStep(lanes);
    EXPECT_EQ(lanes.z, kLockstepSeedZ);
    EXPECT_EQ(lanes.w, kLockstepSeedW);
    EXPECT_EQ(value & 0x7FFFFFFFu, 496321136u);
}

}  // namespace
