/*
 * Checks the mixer through the stereo blocks it puts out and the voice and compressor state it
 * reports. Fixture tests start from a reset mixer, start voices on samples the fixture keeps,
 * steer them by handle and pull blocks with mixerRead; stops and fades take effect as blocks are
 * mixed. Voices hold samples by reference count, so teardown resets the mixer before it checks
 * that each sample is back at one reference. Table tests that need a clean mixer for each row
 * reset it themselves, and the settings tests load a text file from a mounted pack.
 */
#include "TavoEngine/sound/tavoMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "tests/support/testPacks.h"

namespace {

constexpr int kBlock = kMixerBlockFrames;

class Mixer : public testing::Test {
protected:
    void SetUp() override {
        mixerResetForTest();
        mixerInit(44100, nullptr);
    }
    void TearDown() override {
        // The reset must come first, as it makes the voices drop their references. Only then can a
        // count other than 1 mean that a reference was lost.
        mixerResetForTest();
        for (CSoundSample* s : samples_) {
            EXPECT_EQ(s->refCount, 1) << "a voice kept its reference";
            releaseSample(s);
        }
        unmountAllPacks();
    }

    // A sample held by its "wave entry" (reference 1), freed after the test.
    static constexpr int kWholeValues = std::numeric_limits<int>::min();   // frame count from the values
    CSoundSample* Sample(std::vector<int16_t> values, int channels, int frameCount = kWholeValues) {
        auto* s       = new CSoundSample;
        s->channels   = static_cast<uint8_t>(channels);
        // The lowest int stands for "not given", so that 0 and negative counts can be passed as
        // real test input. Taking at least one channel keeps the row with no channels from
        // dividing by zero.
        s->frameCount = frameCount != kWholeValues ? frameCount : static_cast<int>(values.size()) / std::max(channels, 1);
        // The move comes last because the line above still needs the number of values.
        s->data       = std::move(values);
        samples_.push_back(s);
        return s;
    }
    CSoundSample* Constant(int frames, int16_t value) {
        return Sample(std::vector<int16_t>(static_cast<size_t>(frames), value), 1);
    }

    // One whole block, as the output back end asks for it.
    static std::vector<int16_t> Block() {
        // A block holds a left and a right value for each frame. The filler makes any value that
        // mixerRead fails to write stand out.
        std::vector<int16_t> out(2 * kBlock, 12345);
        EXPECT_EQ(mixerRead(out.data(), kBlock), kBlock);
        return out;
    }

private:
    std::vector<CSoundSample*> samples_;
};

// --- Voice pick ----------------------------------------------------------------

TEST_F(Mixer, VoicePickTakesFreeThenNearestEndThenNone) {
    struct Case {
        const char* name;
        int         shortest[2];   // indices with fewer frames (-1: none)
        int         loopsExcept;   // every voice loops but this one (-1: none loop, 32: all loop)
        uint8_t     expected;      // handle of the 33rd start
    };
    const Case cases[] = {
        {"one-shot nearest its end", {20, -1}, -1, 21},
        {"tie takes the lower index", {12, 5}, -1, 6},
        {"only the one-shot can go, however long", {3, -1}, 30, 31},
        {"every voice loops", {-1, -1}, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets the mixer once per test, not once per row. Without this the 32 voices
        // of the previous row would still be taken.
        mixerResetForTest();
        mixerInit(44100, nullptr);
        std::vector<CSoundSample*> started;
        for (int i = 0; i < kMixerVoiceCount; ++i) {
            const bool shortOne = i == c.shortest[0] || i == c.shortest[1];
            // The short voices have 3000 frames and the others at least 5000, so after one block
            // of 2048 the short ones are nearest their end with 952 left. In the third row voice 3
            // is short but loops, so voice 30 with its 5300 frames has to go.
            CSoundSample* s = Constant(shortOne ? 3000 : 5000 + 10 * i, 100);
            uint8_t handle = 0;
            const bool loops = c.loopsExcept == 32 || (c.loopsExcept >= 0 && i != c.loopsExcept);
            if (loops)
                mixerStartLoop(s, 0, 1.0f, handle);
            else
                handle = mixerStartVoice(s, 0, 1.0f);
            // Handles are the voice index plus one, which leaves 0 free to mean that no voice was
            // started.
            ASSERT_EQ(handle, i + 1) << "a free voice is taken in index order";
            started.push_back(s);
        }
        Block();   // every voice moves on by a block: what counts is the frames left
        CSoundSample* next = Constant(4000, 7);
        uint8_t loopHandle = 99;
        const uint8_t got = c.expected == 0 ? mixerStartLoop(next, 0, 1.0f, loopHandle) : mixerStartVoice(next, 0, 1.0f);
        EXPECT_EQ(got, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(loopHandle, 0) << "the loop start writes handle 0";
            EXPECT_EQ(next->refCount, 1);
            // No voice was taken, so there is nothing more to check, and the index expected - 1
            // below would be -1.
            continue;
        }
        EXPECT_EQ(next->refCount, 2) << "the voice holds the new sample";
        EXPECT_EQ(started[c.expected - 1]->refCount, 1) << "the old sample's reference is dropped";
        const MixerVoice v = mixerVoiceState(c.expected);
        EXPECT_EQ(v.sample, next);
        EXPECT_EQ(v.position, 0);
        EXPECT_EQ(v.flags, kVoiceActive) << "the looping flag of the taken voice is gone";
    }
}

TEST_F(Mixer, SamplesWithNothingToPlayAreRefused) {
    struct Case {
        const char*          name;
        std::vector<int16_t> values;
        int                  channels;
        int                  frameCount;
    };
    const Case cases[] = {
        {"no frames", {}, 1, 0},
        {"frame count 0 over data", {5, 5}, 1, 0},
        {"negative frame count", {5, 5}, 1, -3},
        {"no channels", {5, 5}, 0, 2},
        {"three channels", {5, 5, 5}, 3, 1},
        {"count beyond values, none whole", {5}, 2, 4},
    };
    // The last row has one value for two channels, which is not a single whole frame, so it is
    // refused although its frame count says 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundSample* s = Sample(c.values, c.channels, c.frameCount);
        // Starts at a value other than 0, so that the check below proves the refused loop start
        // really wrote the handle.
        uint8_t handle = 9;
        EXPECT_EQ(mixerStartVoice(s, 0, 1.0f), 0);
        EXPECT_EQ(mixerStartLoop(s, 0, 1.0f, handle), 0);
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(s->refCount, 1);
    }
    EXPECT_EQ(mixerStartVoice(nullptr, 0, 1.0f), 0);
}

TEST_F(Mixer, FrameCountBeyondTheValuesPlaysOnlyTheValues) {
    // Three mono values back a claimed count of 50. Index 2 * 2 is the left value of frame 2, the
    // last one with data, and frame 3 must already be silent.
    CSoundSample* s = Sample({1000, 1000, 1000}, 1, 50);
    const uint8_t h = mixerStartVoice(s, 0, 1.0f);
    ASSERT_NE(h, 0);
    const std::vector<int16_t> out = Block();
    EXPECT_EQ(out[2 * 2], 1000);
    EXPECT_EQ(out[2 * 3], 0);
    EXPECT_EQ(mixerVoiceState(h).sample, nullptr) << "ended with its last value";
}

// --- Gains ---------------------------------------------------------------------

TEST(MixerGains, DistanceAttenuationAndPan) {
    // Between near and far the gain falls in a straight line: at distance 52.5 with near 5 and far
    // 100 it is 1 - 47.5 / 95 = 0.5. Nothing is clamped at this stage, so distance 150 gives 1 -
    // 145 / 95 = -0.526, and one side may exceed 1. With no range between near and far, the gain
    // is full up to near and 0 beyond it.
    struct Case {
        const char* name;
        bool        placed;
        float       x, y, z;            // voice; the listener is at (0, 0, 0)
        float       nearDistance, farDistance;
        float       gain;
        float       left, right;
    };
    const Case cases[] = {
        {"2-D: category x master x gain", false, 50, 0, 0, 5, 100, 0.5f, 0.2f, 0.2f},
        {"at the near distance to the right", true, 5, 0, 0, 5, 100, 1.0f, 0.8232233f, 1.1767767f},
        {"at the near distance to the left", true, -5, 0, 0, 5, 100, 1.0f, 1.1767767f, 0.8232233f},
        {"half way, straight ahead", true, 0, 0, 52.5f, 5, 100, 1.0f, 0.5f, 0.5f},
        {"only x pans", true, 0, 30, 0, 0, 60, 1.0f, 0.5f, 0.5f},
        {"at the listener", true, 0, 0, 0, 5, 100, 0.7f, 0.7f, 0.7f},
        {"beyond the far distance", true, 0, 0, 150, 5, 100, 1.0f, -0.5263158f, -0.5263158f},
        {"no range: inside near", true, 0, 0, 5, 10, 10, 1.0f, 1.0f, 1.0f},
        {"no range: at near", true, 0, 0, 10, 10, 10, 1.0f, 1.0f, 1.0f},
        {"no range: beyond", true, 0, 0, 10.5f, 10, 10, 1.0f, 0.0f, 0.0f},
        {"far before near: beyond", true, 0, 0, 40, 30, 10, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MixerVoice v;
        v.gain  = c.gain;
        v.flags = kVoiceActive;
        if (c.placed) {
            v.flags |= kVoice3D;
            v.x = c.x;
            v.y = c.y;
            v.z = c.z;
            v.nearDistance  = c.nearDistance;
            // The voice stores the width of the range instead of the far distance, so near 5 and
            // far 100 become 95. It turns negative when far lies before near.
            v.distanceRange = c.farDistance - c.nearDistance;
        }
        // The 2-D row multiplies all three factors, 0.5 x 0.8 x 0.5 = 0.2. The placed rows use 1
        // for both volumes, so that their numbers show distance and pan alone.
        const float category = c.placed ? 1.0f : 0.5f;
        const float master   = c.placed ? 1.0f : 0.8f;
        // Both start at a value that no row expects, so an output left unwritten would fail the
        // check.
        float left = -9.0f, right = -9.0f;
        mixerVoiceGains(v, category, master, 0.0f, 0.0f, 0.0f, left, right);
        EXPECT_FLOAT_EQ(left, c.left);
        EXPECT_FLOAT_EQ(right, c.right);
        EXPECT_TRUE(std::isfinite(left) && std::isfinite(right));
    }
}

TEST_F(Mixer, PlacedVoicesAsHeard) {
    struct Case {
        const char* name;
        float       x, z, nearDistance, farDistance, gain;
        int16_t     left, right;
    };
    // The expected values fit a gain cut to whole 1024ths: 0.8232 becomes 842 / 1024, and 10000
    // times that is 8222, not 8232. At half gain the right side is 0.588, so nothing is clamped
    // and 602 / 1024 gives 5878.
    const Case cases[] = {
        {"near, to the right: right clamps to 1", 5, 0, 5, 100, 1.0f, 8222, 10000},
        {"near, to the right at half gain", 5, 0, 5, 100, 0.5f, 4111, 5878},
        {"beyond far: silent", 0, 150, 5, 100, 1.0f, 0, 0},
        {"no range, at near: full", 0, 10, 10, 10, 1.0f, 10000, 10000},
        {"no range, beyond: silent", 0, 11, 10, 10, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixerResetForTest();
        mixerInit(44100, nullptr);
        mixerSetListener(0.0f, 0.0f, 0.0f);
        // Three blocks of data keep the voice running after the first one, so that its position
        // can still be read.
        const uint8_t h = mixerStartVoice3D(Constant(3 * kBlock, 10000), 0, c.gain, c.x, 0.0f, c.z,
                                            c.nearDistance, c.farDistance);
        ASSERT_NE(h, 0);
        const std::vector<int16_t> out = Block();
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(out[2 * kBlock - 2], c.left);
        EXPECT_EQ(mixerVoiceState(h).position, kBlock) << "a silent voice still plays on";
    }
}

TEST_F(Mixer, VolumesMultiply) {
    CSoundSample* s = Constant(kBlock, 10000);
    mixerSetMasterVolume(0.5f);
    mixerSetCategoryVolume(1, 0.5f);
    mixerSetCategoryVolume(8, 0.0f);    // no such category: ignored
    mixerSetCategoryVolume(-1, 0.0f);
    ASSERT_NE(mixerStartVoice(s, 1, 1.0f), 0);
    ASSERT_NE(mixerStartVoice(s, 9, 0.5f), 0) << "an unknown category plays as effects";
    const std::vector<int16_t> out = Block();
    // The first voice gives 10000 x 0.5 category x 0.5 master = 2500. The second has gain 0.5 and
    // the full effects volume, so with the master it gives 2500 too.
    EXPECT_EQ(out[0], 2500 + 2500);
}

// --- Pitch ---------------------------------------------------------------------

TEST_F(Mixer, HalfPitchStereoRepeatsEachFrameWithTheAverageBetween) {
    // Three different frames are followed by a constant tail, long enough that the loop does not
    // wrap within the block.
    std::vector<int16_t> values = {100, -100, 300, -301, 500, -502};
    values.resize(2 * 4000, 700);
    uint8_t h = 0;
    mixerStartLoop(Sample(values, 2), 0, 1.0f, h);
    mixerSetLoopPitch(h, 0.5f);
    const std::vector<int16_t> out = Block();
    // Odd output frames lie halfway between two sample frames, and halves go toward zero: -100 and
    // -301 average to -200.5 and give -200. The last row mixes frame 2 with the tail: 500 and 700
    // give 600, -502 and 700 give 99.
    const int16_t expected[][2] = {{100, -100}, {200, -200}, {300, -301}, {400, -401}, {500, -502}, {600, 99}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], expected[i][0]) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], expected[i][1]) << "frame " << i;
    }
    EXPECT_EQ(mixerVoiceState(h).position, kBlock / 2);
}

TEST_F(Mixer, PitchNearOneIsUnpitched) {
    struct Case {
        float pitch;
        bool  pitched;
    };
    // The tolerance lies between 0.00005 and 0.001. Counted in 1024ths of a frame, 1.00005 is far
    // less than one step away from normal speed, while 1.001 is about one step.
    const Case cases[] = {{1.0f, false}, {1.00005f, false}, {0.99995f, false}, {1.001f, true}, {0.5f, true}};
    uint8_t h = 0;
    mixerStartLoop(Constant(100, 1), 0, 1.0f, h);
    for (const Case& c : cases) {
        mixerSetLoopPitch(h, c.pitch);
        EXPECT_EQ((mixerVoiceState(h).flags & kVoicePitched) != 0, c.pitched) << c.pitch;
    }
}

// A pitch so low that a step would be below a 1024th of a frame still moves
// the voice on (by a 1024th per output frame), and never reads before the
// data.
TEST_F(Mixer, StepsBelowOneCountAsOne) {
    // 0.0005 is about half a 1024th and would round down to no movement. Zero, negative and
    // not-a-number pitches must end up at the same smallest step.
    const float pitches[] = {0.0005f, 1.0f / 1024.0f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float pitch : pitches) {
        SCOPED_TRACE(pitch);
        mixerResetForTest();
        mixerInit(44100, nullptr);
        uint8_t h = 0;
        std::vector<int16_t> values(4000, 500);
        values[0] = 100;
        // The first two values differ by exactly 1024, so each output frame adds 1: frame 1023
        // gives 1123 and frame 1024 reaches 1124. After 2048 frames the position is 2.
        values[1] = 1124;
        mixerStartLoop(Sample(values, 1), 0, 1.0f, h);
        mixerSetLoopPitch(h, pitch);
        ASSERT_NE(mixerVoiceState(h).flags & kVoicePitched, 0);
        const std::vector<int16_t> out = Block();
        EXPECT_EQ(mixerVoiceState(h).position, 2);
        EXPECT_EQ(out[0], 100);
        EXPECT_EQ(out[2 * 1023], 100 + 1023);
        EXPECT_EQ(out[2 * 1024], 1124);
    }
}

// Frames past the sample's frame count hold a value the sample never has:
// no output frame may show it, whatever the pitch and looping.
TEST_F(Mixer, PitchedPassesNeverReadPastTheLastFrame) {
    const float pitches[] = {0.3f, 0.5f, 0.7f, 0.999f, 1.5f, 2.5f, 3.0f, 40.0f};
    for (bool loops : {false, true}) {
        for (float pitch : pitches) {
            SCOPED_TRACE(std::string(loops ? "loop " : "one-shot ") + std::to_string(pitch));
            mixerResetForTest();
            mixerInit(44100, nullptr);
            // The sample has 3 valid frames, and the three 30000s behind them act as markers.
            // Blending the last frame with the value after it would lift the output above 300.
            CSoundSample* s = Sample({100, 200, 300, 30000, 30000, 30000}, 1, 3);
            uint8_t h = 0;
            if (loops)
                mixerStartLoop(s, 0, 1.0f, h);
            else
                h = mixerStartVoice(s, 0, 1.0f);
            mixerSetLoopPitch(h, pitch);
            const std::vector<int16_t> out = Block();
            EXPECT_GE(out[0], 100);
            for (int i = 0; i < 2 * kBlock; ++i) {
                ASSERT_LE(out[i], 300) << "value " << i;
                if (loops) {
                    // The lower limit holds for loops, which fill the block with values from 100
                    // to 300. A one-shot ends within the block and leaves zeros behind it.
                    ASSERT_GE(out[i], 100) << "a short loop repeats within the block; value " << i;
                }
            }
            if (loops)
                EXPECT_NE(mixerVoiceState(h).sample, nullptr);
            else
                EXPECT_EQ(mixerVoiceState(h).sample, nullptr) << "the one-shot ended";
        }
    }
}

TEST_F(Mixer, ShortLoopRepeatsWithinABlock) {
    uint8_t h = 0;
    mixerStartLoop(Sample({1, 2, 3}, 1), 0, 1.0f, h);
    const std::vector<int16_t> out = Block();
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(out[2 * i], 1 + i % 3) << i;
    // 2048 frames are 682 full rounds of three plus 2, so the voice stops at frame 2.
    EXPECT_EQ(mixerVoiceState(h).position, kBlock % 3);
}

// --- Controls ------------------------------------------------------------------

TEST_F(Mixer, FadeOutEndsThroughTheGain) {
    uint8_t h = 0;
    CSoundSample* s = Constant(100, 1000);
    mixerStartLoop(s, 0, 1.0f, h);
    // Two seconds at 44100 Hz are 88200 frames, so each block of 2048 lowers the gain by about
    // 0.0232. After 43 blocks, 88064 frames, a trace of gain is left; the 44th block uses it up.
    mixerFadeOutLoop(h, 2.0f);
    Block();
    EXPECT_NEAR(mixerGetLoopGain(h), 1.0f - 2048.0f / 88200.0f, 1e-6f);
    for (int block = 2; block <= 43; ++block) Block();
    EXPECT_NE(mixerVoiceState(h).sample, nullptr) << "still fading after 43 blocks";
    EXPECT_GT(mixerGetLoopGain(h), 0.0f);
    Block();
    EXPECT_EQ(mixerVoiceState(h).sample, nullptr) << "ended with the 44th block";
    EXPECT_EQ(s->refCount, 1);
}

TEST_F(Mixer, GainSetDuringAFadeStopsIt) {
    uint8_t h = 0;
    mixerStartLoop(Constant(100, 1000), 0, 1.0f, h);
    mixerFadeOutLoop(h, 2.0f);
    Block();
    mixerSetLoopGain(h, 0.7f);
    // The fade would have ended the voice with its 44th block. Sixty more blocks show that it was
    // cancelled and not merely covered by the new gain.
    for (int i = 0; i < 60; ++i) Block();
    EXPECT_EQ(mixerGetLoopGain(h), 0.7f);
    EXPECT_EQ(mixerVoiceState(h).flags & kVoiceFading, 0);
}

TEST_F(Mixer, FadeWithoutTimeEndsAfterTheNextBlock) {
    // Zero, negative and not-a-number times all end the voice with the next block. Each row
    // therefore finds a free voice again without a reset.
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(seconds);
        uint8_t h = 0;
        mixerStartLoop(Constant(100, 1000), 0, 1.0f, h);
        mixerFadeOutLoop(h, seconds);
        Block();
        EXPECT_EQ(mixerVoiceState(h).sample, nullptr);
    }
}

TEST_F(Mixer, StopLoopEndsAfterTheNextBlock) {
    uint8_t h = 0;
    mixerStartLoop(Constant(5000, 1000), 0, 1.0f, h);
    Block();
    mixerStopLoop(h);
    // Stopping marks the voice, and the sample is let go when the next block is mixed. Until then
    // the voice still holds its reference.
    EXPECT_NE(mixerVoiceState(h).sample, nullptr);
    const std::vector<int16_t> out = Block();
    EXPECT_EQ(out[0], 0) << "the stopped loop plays nothing more";
    EXPECT_EQ(mixerVoiceState(h).sample, nullptr);
}

TEST_F(Mixer, HandlesOfNoVoiceAreIgnored) {
    uint8_t h = 0;
    mixerStartLoop3D(Constant(100, 1000), 0, 0.9f, 1.0f, 2.0f, 3.0f, 5.0f, 100.0f, h);
    ASSERT_EQ(h, 1);
    const MixerVoice before = mixerVoiceState(h);
    // These are the handle for no voice, a voice that is not playing, the first number above the
    // 32 voices and the largest value the type can hold.
    for (uint8_t other : {uint8_t(0), uint8_t(5), uint8_t(33), uint8_t(255)}) {
        SCOPED_TRACE(int(other));
        mixerStopLoop(other);
        mixerFadeOutLoop(other, 1.0f);
        mixerSetLoopPosition(other, 9.0f, 9.0f, 9.0f);
        mixerSetLoopGain(other, 0.1f);
        mixerSetLoopPitch(other, 2.0f);
        EXPECT_EQ(mixerGetLoopGain(other), 0.0f);
        EXPECT_EQ(mixerVoiceState(other).sample, nullptr);
    }
    const MixerVoice after = mixerVoiceState(h);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.gain, 0.9f);
    EXPECT_EQ(after.x, 1.0f);
    EXPECT_EQ(after.distanceRange, 95.0f);
    // The same call with the real handle does move the voice, so the ignored calls above did not
    // pass just because nothing works.
    mixerSetLoopPosition(h, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(mixerVoiceState(h).z, 6.0f);
}

// --- Output --------------------------------------------------------------------

TEST_F(Mixer, ReadServesTheRestOfABlockFirst) {
    // Frame i holds the value i, so each output value names the frame it came from, and a gap or a
    // repeat at a block border shows at once.
    std::vector<int16_t> ramp(3 * kBlock);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    ASSERT_NE(mixerStartVoice(Sample(ramp, 1), 0, 1.0f), 0);
    std::vector<int16_t> out(2 * 6000, -1);
    ASSERT_EQ(mixerRead(out.data(), 1000), 1000);
    // The first read mixed 2048 frames and took 1000. This one gets the 1048 left over and one new
    // block, 3096 in all, although it asked for 5000. Callers must use the returned count.
    EXPECT_EQ(mixerRead(out.data() + 2 * 1000, 5000), (kBlock - 1000) + kBlock)
        << "the rest of the block, then one block";
    for (int i = 0; i < 1000 + (kBlock - 1000) + kBlock; ++i) ASSERT_EQ(out[2 * i], i) << i;
    // Frame 4096 is the first one after everything delivered and still holds the filler.
    EXPECT_EQ(out[2 * (2 * kBlock)], -1) << "nothing written beyond";
    EXPECT_EQ(mixerRead(out.data(), 0), 0);
    EXPECT_EQ(mixerRead(nullptr, 10), 0);
}

TEST_F(Mixer, SumsClampOnlyAtTheOutput) {
    struct Case {
        int16_t value;
        int     voices;
        int16_t expected;
    };
    // Two voices of 30000 sum to 60000 and come out as 32767. All 32 voices at -32768 reach
    // -1048576, which still fits the 32-bit mix, so no sum overflows before the clamp.
    const Case cases[] = {{30000, 2, 32767}, {-30000, 2, -32768}, {20000, 1, 20000}, {-32768, 32, -32768}};
    for (const Case& c : cases) {
        mixerResetForTest();
        mixerInit(44100, nullptr);
        CSoundSample* s = Constant(kBlock, c.value);
        for (int i = 0; i < c.voices; ++i) ASSERT_NE(mixerStartVoice(s, 0, 1.0f), 0);
        EXPECT_EQ(Block()[5], c.expected) << c.value << " x " << c.voices;
    }
}

// The music callback receives no user pointer, so it reports what it was called with through these
// globals. The test clears the call count first.
int   musicCalls  = 0;
float musicVolume = 0.0f;
void addMusic(int32_t* mix, int frames, float volume) {
    ++musicCalls;
    musicVolume = volume;
    // Adds to the mix instead of overwriting it, and to the left side alone, so that the right
    // side shows the voice without music.
    for (int i = 0; i < frames; ++i) mix[2 * i] += static_cast<int32_t>(4000 * volume);
}

TEST_F(Mixer, MusicIsAddedWithoutTheMasterVolume) {
    musicCalls = 0;
    mixerInit(44100, addMusic);
    mixerSetMasterVolume(0.5f);
    mixerSetMusicVolume(0.25f);
    ASSERT_NE(mixerStartVoice(Constant(kBlock, 1000), 0, 1.0f), 0);
    const std::vector<int16_t> out = Block();
    EXPECT_EQ(musicCalls, 1);
    EXPECT_EQ(musicVolume, 0.25f);
    // The master volume halves the voice from 1000 to 500. The music gives 4000 x 0.25 = 1000 and
    // would have been 500 if the master applied to it as well.
    EXPECT_EQ(out[0], 500 + 1000);
    EXPECT_EQ(out[1], 500);
}

TEST_F(Mixer, BeforeInitEveryBlockIsSilent) {
    // Undoes the initialisation from SetUp. A voice can still be started in this state and takes
    // its sample, but its blocks come out as zeros.
    mixerResetForTest();
    const uint8_t h = mixerStartVoice(Constant(3 * kBlock, 10000), 0, 1.0f);
    ASSERT_NE(h, 0);
    const std::vector<int16_t> out = Block();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * kBlock - 1], 0);
    mixerFadeOutLoop(h, 1.0f);   // no sample rate yet: ends with the next block
    Block();
    EXPECT_EQ(mixerVoiceState(h).sample, nullptr);
}

// --- Compressor and settings ----------------------------------------------------

class MixerSettings : public Mixer {
protected:
    // Mounts a pack holding only the settings file (in place of the last).
    void Load(const std::string& text) {
        unmountAllPacks();
        // mountMembers may fail with a fatal assertion, which would otherwise only leave that
        // function. A failure here likewise leaves Load but not the test that called it.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/sounds/effects.txt", text}}));
        ASSERT_TRUE(loadMixerSettings());
    }
};

// A loud block (peak 30000, above threshold 1 at 50 %) asks for
// multiplier 1 (512); the attack time decides how far the level gets.
TEST_F(MixerSettings, AttackTimeDecidesTheLevelStep) {
    struct Case {
        int     attackMs;
        int32_t rate;
        int32_t levelAfterOneBlock;   // k = rate x 2048 / 1024000
        int16_t secondValue;          // the block's second left value
    };
    // The rates fit 1024000 divided by the attack time in frames: 30 ms are 1323 frames, which
    // gives 773. Each block moves the level by k times its distance to the target. From 1024
    // toward 512, k 1 lands on 512, while k 4 would pass far below and is held at 256.
    const Case cases[] = {
        {30, 773, 512, 22500},     // k 1: straight to the target
        {100, 232, 1024, 30000},   // k 0: never falls, the block passes
        {10, 2321, 256, 13125},    // k 4: overshoots, held at multiplier 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackMs);
        mixerResetForTest();
        mixerInit(44100, nullptr);
        // The key is spelled compressorMutliplier in the settings, and a corrected spelling here
        // would be skipped as an unknown key. The peak of 30000 lies above threshold 1 at 16384
        // and below threshold 2 at 32768.
        Load("compressorThreshold1 50\ncompressorThreshold2 100\n"
             "compressorMutliplier1 50\ncompressorMutliplier2 25\n"
             "compressorAttack " + std::to_string(c.attackMs) + "\n");
        const CMixerCompressor before = mixerCompressorState();
        EXPECT_EQ(before.attackRate, c.rate);
        EXPECT_EQ(before.level, 1024);
        ASSERT_NE(mixerStartVoice(Constant(3 * kBlock, 30000), 0, 1.0f), 0);
        const std::vector<int16_t> out = Block();
        EXPECT_EQ(mixerCompressorState().level, c.levelAfterOneBlock);
        // The level acts as a filter: each output moves from the previous one toward the input by
        // level / 1024. At 512 the first two values are 15000 and 22500; at 256 they are 7500 and
        // 13125.
        EXPECT_EQ(out[2], c.secondValue);
        Block();
        EXPECT_EQ(mixerCompressorState().level, c.levelAfterOneBlock) << "the target holds";
    }
}

TEST_F(MixerSettings, ReleaseBringsTheLevelBack) {
    Load("compressorThreshold1 50\ncompressorMutliplier1 50\ncompressorMutliplier2 0\n"
         "compressorAttack 30\ncompressorRelease 30\n");
    // The sound lasts exactly one block, so the second block is silence and asks for the full
    // level again.
    const uint8_t h = mixerStartVoice(Constant(kBlock, 30000), 0, 1.0f);
    ASSERT_NE(h, 0);
    Block();
    EXPECT_EQ(mixerCompressorState().level, 512);
    Block();   // silence: back to 1024, and the block passes unchanged
    EXPECT_EQ(mixerCompressorState().level, 1024);
    const CMixerCompressor c = mixerCompressorState();
    EXPECT_NE(c.memoryLeft, 0) << "the filter memory is kept while blocks pass";
}

TEST_F(MixerSettings, KeysValuesAndDefaults) {
    struct Case {
        const char*      name;
        std::string      text;
        float            premultiplier;
        CMixerCompressor expected;   // level and memory not compared
    };
    CMixerCompressor defaults;
    // 32768 and 1024 both stand for 100 percent, of the sample range and of the gain.
    defaults.threshold1 = defaults.threshold2 = 32768;
    defaults.multiplier1 = defaults.multiplier2 = 1024;
    CMixerCompressor mixed = defaults;
    // 80 percent of 32768 is 26214.4 and is cut to 26214. The multiplier of -5 percent is held at
    // 0. A release of 500 ms is 22050 frames, which gives 46. The attack line has no value and
    // leaves its rate at the default.
    mixed.threshold1  = 26214;   // 80 %
    mixed.multiplier2 = 0;
    mixed.releaseRate = 46;      // 500 ms
    const Case cases[] = {
        {"empty file: the defaults", "", 1.0f, defaults},
        {"keys ignore case, one-token lines and other keys are skipped",
         "SFXGAINPREMULTIPLIER 80\ncompressorthreshold1 80\ncompressorMutliplier2 -5\ncompressorRelease 500\n"
         "compressorAttack\nsomethingElse 4\n",
         0.8f, mixed},
        {"out of range", "sfxGainPremultiplier 150\ncompressorThreshold2 400\ncompressorMutliplier1 2147483647\n"
                         "compressorAttack -30\ncompressorRelease 99999999999\n",
         1.0f, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The premultiplier keeps its last value when a file does not name it, so a row must not
        // start from the state of the row before.
        mixerResetForTest();
        mixerInit(44100, nullptr);
        Load(c.text);
        EXPECT_FLOAT_EQ(mixerGetSfxPremultiplier(), c.premultiplier);
        const CMixerCompressor got = mixerCompressorState();
        EXPECT_EQ(got.threshold1, c.expected.threshold1);
        EXPECT_EQ(got.threshold2, c.expected.threshold2);
        EXPECT_EQ(got.multiplier1, c.expected.multiplier1);
        EXPECT_EQ(got.multiplier2, c.expected.multiplier2);
        EXPECT_EQ(got.attackRate, c.expected.attackRate);
        EXPECT_EQ(got.releaseRate, c.expected.releaseRate);
        EXPECT_EQ(got.level, 1024) << "the level stays";
    }
}

TEST_F(MixerSettings, PremultiplierStaysWhenAbsentAndAMissingFileChangesNothing) {
    Load("sfxGainPremultiplier 40\ncompressorAttack 30\n");
    Load("compressorAttack 10\n");
    // The second file does not name the premultiplier, so the 40 percent from the first file
    // stays, while the attack rate follows the new file: 10 ms are 441 frames, which gives 2321.
    EXPECT_FLOAT_EQ(mixerGetSfxPremultiplier(), 0.4f);
    EXPECT_EQ(mixerCompressorState().attackRate, 2321);
    EXPECT_FALSE(loadMixerSettings("data/sounds/none.txt"));
    EXPECT_FALSE(loadMixerSettings(nullptr));
    EXPECT_EQ(mixerCompressorState().attackRate, 2321);
    EXPECT_FLOAT_EQ(mixerGetSfxPremultiplier(), 0.4f);
}

// --- Threads -------------------------------------------------------------------

// The audio thread pulls blocks while the main thread starts, steers and
// ends voices: every reference a voice took is given back.
TEST_F(Mixer, AudioThreadAndMainThreadShareTheVoices) {
    std::vector<CSoundSample*> pool;
    for (int i = 0; i < 8; ++i) pool.push_back(Constant(500 + 300 * i, static_cast<int16_t>(100 * i)));
    std::vector<int> held;
    // The counts are noted before the audio thread exists, so they show the state with no voice
    // holding any sample.
    for (const CSoundSample* s : pool) held.push_back(s->refCount);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * kBlock);
        while (!done.load()) mixerRead(out.data(), kBlock);
    });
    for (int i = 0; i < 4000; ++i) {
        CSoundSample* s = pool[static_cast<size_t>(i) % pool.size()];
        uint8_t h = 0;
        // Far more voices are started than the 32 there are, so some starts take over a voice and
        // others may be refused. A refused loop leaves handle 0, which the fade, pitch and stop
        // calls ignore.
        switch (i % 4) {
        case 0: mixerStartVoice(s, 0, 1.0f); break;
        case 1: mixerStartLoop3D(s, 1, 0.5f, 1.0f, 0.0f, 0.0f, 5.0f, 50.0f, h); mixerFadeOutLoop(h, 0.01f); break;
        case 2: mixerStartLoop(s, 2, 0.5f, h); mixerSetLoopPitch(h, 0.7f); mixerStopLoop(h); break;
        default: mixerStartVoice3D(s, 0, 1.0f, 3.0f, 0.0f, 0.0f, 5.0f, 5.0f); break;
        }
    }
    // The flag ends the thread's loop and join waits for its last block, so the checks below run
    // with no other thread using the mixer.
    done = true;
    audio.join();

    // Whatever the race left playing ends: every voice stopped, one block
    // mixed, and no voice holds a sample any more.
    for (int h = 1; h <= kMixerVoiceCount; ++h) mixerStopLoop(static_cast<uint8_t>(h));
    Block();
    for (int h = 1; h <= kMixerVoiceCount; ++h) {
        const MixerVoice v = mixerVoiceState(static_cast<uint8_t>(h));
        EXPECT_FALSE(v.flags & kVoiceActive) << "voice " << h;
        EXPECT_EQ(v.sample, nullptr) << "voice " << h;
    }
    // A count above the noted one means that a voice kept a reference when it ended or was taken
    // over; a count below means that one was dropped twice.
    for (size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(pool[i]->refCount, held[i]) << "sample " << i;
}

}  // namespace
