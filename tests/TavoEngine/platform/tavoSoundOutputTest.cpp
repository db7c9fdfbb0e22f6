// The sound output: the device's callback and the null output's pump both
// ask the output function in pieces of at most 2048 frames and pad what it
// leaves with silence; a device that cannot open reports why.

#include "TavoEngine/platform/tavoSoundOutput.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gCalls{0};
std::atomic<int> gLargest{0};
std::atomic<int> gAnswer{-1};      // frames to answer; -1: all asked

int countingOutput(int16_t* out, int frames) {
    gCalls.fetch_add(1);
    if (frames > gLargest.load()) gLargest.store(frames);
    const int answer = gAnswer.load() < 0 ? frames : std::min(frames, gAnswer.load());
    for (int i = 0; i < answer * 2; ++i) out[i] = 1000;
    return answer;
}

class SoundOutput : public testing::Test {
protected:
    void SetUp() override {
        gCalls   = 0;
        gLargest = 0;
        gAnswer  = -1;
        resetSoundOutputStats();
    }
    void TearDown() override {
        soundOutputStop();
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST_F(SoundOutput, TheNullOutputAsksInPiecesAndPadsWithSilence) {
    struct Case {
        const char* what;
        int         frames;
        int         answer;       // what the function writes per piece (-1: all)
        int         pieces;
        int         written;
    } const cases[] = {
        {"less than a piece", 100, -1, 1, 100},
        {"exactly a piece", 2048, -1, 1, 2048},
        {"more than two pieces", 5000, -1, 3, 5000},
        {"a function that writes less", 5000, 1000, 3, 2904},   // 1000 + 1000 + 904
        {"a function that writes nothing", 3000, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        gAnswer = c.answer;
        soundOutputStartNull(countingOutput);
        EXPECT_TRUE(soundOutputRunning()) << c.what;
        std::vector<int16_t> out(static_cast<size_t>(c.frames) * 2, -7);
        EXPECT_EQ(soundOutputPump(out.data(), c.frames), c.written) << c.what;
        EXPECT_EQ(gCalls.load(), c.pieces) << c.what;
        EXPECT_LE(gLargest.load(), kSoundOutputPieceFrames) << c.what;
        int heard = 0;
        for (int16_t v : out) {
            ASSERT_TRUE(v == 1000 || v == 0) << c.what << ": a value neither written nor silenced";
            heard += v == 1000;
        }
        EXPECT_EQ(heard, c.written * 2) << c.what;
        const CSoundOutputStats s = soundOutputStats();
        EXPECT_EQ(s.callbacks, 1u) << c.what;
        EXPECT_EQ(s.frames, static_cast<uint64_t>(c.frames)) << c.what;
        // Only what the function wrote counts as heard, not the padding.
        EXPECT_EQ(s.loudPieces, c.written > 0 ? static_cast<uint64_t>(c.pieces) : 0u) << c.what;
        EXPECT_EQ(s.peak, c.written > 0 ? 1000 : 0) << c.what;
        soundOutputStop();
        EXPECT_FALSE(soundOutputRunning()) << c.what;
        EXPECT_EQ(soundOutputPump(out.data(), c.frames), 0) << c.what << ": a stopped output pumps nothing";
    }
}

TEST_F(SoundOutput, TheDummyDeviceCallsBackUntilStopped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(soundOutputStart(44100, countingOutput)) << soundOutputError();
    EXPECT_STREQ(soundOutputError(), "");
    // Wait for a few callbacks: counted, never timed (the deadline only
    // keeps a broken driver from hanging the test).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (soundOutputStats().callbacks < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const CSoundOutputStats running = soundOutputStats();
    EXPECT_GE(running.callbacks, 3u);
    EXPECT_GE(running.pieces, running.callbacks);
    EXPECT_LE(running.maxPiece, kSoundOutputPieceFrames);
    EXPECT_GT(running.maxPiece, 0);

    soundOutputStop();
    EXPECT_FALSE(soundOutputRunning());
    const int calls = gCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(gCalls.load(), calls) << "no callback after the stop";
}

TEST_F(SoundOutput, ADeviceThatCannotOpenReportsWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(soundOutputStart(44100, countingOutput));
    EXPECT_NE(std::string(soundOutputError()), "");
    EXPECT_FALSE(soundOutputRunning());
    EXPECT_EQ(gCalls.load(), 0);
}

}  // namespace
