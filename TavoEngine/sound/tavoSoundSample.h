#pragma once
// A decoded sample file, shared by every mixer voice that plays it, and the
// mixer lock that guards what the audio thread shares with the main thread.
//
// The reference count starts at 1 for the wave entry that loaded the
// sample; a voice adds one while it plays it. Every change of a count is
// made under `mixerLock()`: the *Locked calls expect the caller to hold it,
// `releaseSample` takes it itself. The record is freed when its count
// drops to 0. The lock order is always mixer lock, then music lock.

#include <cstdint>
#include <mutex>
#include <vector>

struct CSoundSample {
    int32_t              refCount   = 1;
    int32_t              frameCount = 0;
    uint8_t              channels   = 1;   // 1 mono, 2 stereo
    std::vector<int16_t> data;             // frameCount x channels, interleaved
};

std::mutex& mixerLock();
void sampleAddRefLocked(CSoundSample* sample);
void sampleReleaseLocked(CSoundSample* sample);
void releaseSample(CSoundSample* sample);
