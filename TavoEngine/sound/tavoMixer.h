#pragma once
// The software mixer: every sound effect, mixed into one stereo stream of
// 16-bit frames at 44100 frames a second, 2048 frames at a time.
//
// A fixed table of 32 voices, each playing one `CSoundSample`
// (tavoSoundSample.h) with its own gain, optional 3-D position, looping,
// fading and pitch. A voice is known outside by its handle, one byte: the
// voice's index + 1, 0 for no voice. The controls by handle ignore handle 0,
// handles beyond the table and handles of free voices.
//
// Starting a voice picks one: the first free voice; else the voice that is
// not looping and has the fewest frames left (the lower index on a tie),
// which is released first; when every voice loops the start does nothing
// and answers handle 0. A playing voice holds one reference to its sample.
//
// A block (`mixerMixBlock`):
//   - gains per voice: category volume x master volume x voice gain in
//     double, then float; a 3-D voice is attenuated linearly from its near
//     distance (full gain) to its far distance (silent) and panned by the x
//     axis only (pan scale sqrt(2)/8); near == far is full gain up to the
//     near distance and silence beyond it;
//   - integer mixing into 32-bit accumulators with 10-bit gains (1024 = 1);
//     a pitched voice interpolates between neighbouring frames and never
//     reads past its sample's last frame; a step below 1/1024 of a frame
//     counts as 1/1024; a short looping sample repeats within one block;
//   - the music callback adds the music stream (the master volume does not
//     apply to it);
//   - the compressor: a loudness-triggered one-pole smoothing whose strength
//     follows the block's peak with the attack and release rates;
//   - fades, and the release of voices that have ended.
// `mixerRead` hands the accumulators out clamped to 16 bits.
//
// Threads: the audio thread calls `mixerRead`; the main thread everything
// else. One lock guards all of it and every sample reference count:
// `mixerLock()` of tavoSoundSample.h, taken by every call here for its
// duration (none may be called with it held). The music callback runs
// with the mixer lock held and takes the music lock itself: the order is
// always mixer lock, then music lock.
//
// Until `mixerInit` every value is zero and every block is silence.
// Mixing allocates nothing.

#include <cstdint>

#include "TavoEngine/sound/tavoSoundSample.h"

constexpr int   kMixerVoiceCount  = 32;
constexpr int   kMixerBlockFrames = 2048;
constexpr int   kMixerCategories  = 8;       // 0 effects, 1 menu, 2 announcer
constexpr float kMixerPanScale    = 0.17677669f;

// Voice flags.
enum : uint8_t {
    kVoiceActive  = 0x01,
    kVoice3D      = 0x02,
    kVoiceLooping = 0x04,
    kVoiceFading  = 0x08,
    kVoicePitched = 0x10,
};

struct MixerVoice {
    CSoundSample* sample        = nullptr;   // null: free; one reference held
    int32_t       position      = 0;         // next frame to play
    float         x             = 0.0f;      // world position (3-D)
    float         y             = 0.0f;
    float         z             = 0.0f;
    float         fadeRate      = 0.0f;      // gain removed per output frame while fading
    float         gain          = 0.0f;
    float         nearDistance  = 0.0f;
    float         distanceRange = 0.0f;      // far - near
    float         pitch         = 0.0f;      // speed factor while pitched
    uint8_t       flags         = 0;
    uint8_t       category      = 0;
};

// Adds the music stream into the block: accumulators (frames x 2,
// interleaved), frame count, music volume.
using MixerMusicFn = void (*)(int32_t* mix, int frames, float volume);

// Starts; each answers the voice's handle, 0 when no voice could be had
// (or the sample has nothing to play). The loop starts also write the
// handle to `handle`.
uint8_t mixerStartVoice(CSoundSample* sample, int category, float gain);
uint8_t mixerStartVoice3D(CSoundSample* sample, int category, float gain, float x, float y, float z,
                          float nearDistance, float farDistance);
uint8_t mixerStartLoop(CSoundSample* sample, int category, float gain, uint8_t& handle);
uint8_t mixerStartLoop3D(CSoundSample* sample, int category, float gain, float x, float y, float z,
                         float nearDistance, float farDistance, uint8_t& handle);

// Controls by handle.
void    mixerStopLoop(uint8_t handle);                    // stops looping, ends after the next block
void    mixerFadeOutLoop(uint8_t handle, float seconds);  // 0 or less: ends after the next block
void    mixerSetLoopPosition(uint8_t handle, float x, float y, float z);
void    mixerSetLoopGain(uint8_t handle, float gain);     // also ends a fade
float   mixerGetLoopGain(uint8_t handle);                 // 0 for no voice
void    mixerSetLoopPitch(uint8_t handle, float pitch);   // about 1: unpitched

// Settings.
void    mixerSetListener(float x, float y, float z);
void    mixerSetMasterVolume(float volume);
void    mixerSetMusicVolume(float volume);
void    mixerSetCategoryVolume(int category, float volume);   // 0..7, others ignored
// Thresholds and multipliers are fractions of full scale (clamped to
// 0..1); times in seconds (0 or less: that direction never moves).
void    mixerSetCompressor(float threshold1, float threshold2, float multiplier1, float multiplier2,
                           float attackSeconds, float releaseSeconds);
void    mixerInit(int sampleRate, MixerMusicFn music);
// "data/sounds/effects.txt" by default; false when the file cannot be
// opened (nothing changes then).
bool    loadMixerSettings(const char* path = "data/sounds/effects.txt");
float   mixerGetSfxPremultiplier();

// Output. `mixerMixBlock` mixes the next block into the mix buffer (the
// caller holds the mixer lock); `mixerRead` takes the lock and writes up
// to `frames` interleaved stereo frames: the rest of the current block
// first, then at most one new block. Answers the frames written.
void    mixerMixBlock();
int     mixerRead(int16_t* out, int frames);

// The left and right gains of a voice before clamping (pure; what a block
// computes for it).
void    mixerVoiceGains(const MixerVoice& voice, float categoryVolume, float masterVolume, float listenerX,
                        float listenerY, float listenerZ, float& left, float& right);

// The compressor's state, as the next block will use it.
struct CMixerCompressor {
    int32_t threshold1  = 0;    // full scale 32768
    int32_t threshold2  = 0;
    int32_t multiplier1 = 0;    // 1024 = 1.0
    int32_t multiplier2 = 0;
    int32_t attackRate  = 0;
    int32_t releaseRate = 0;
    int32_t level       = 0;    // 1024 = no effect
    int32_t memoryLeft  = 0;
    int32_t memoryRight = 0;
};

// Copies taken under the lock, for tests and the debug display.
MixerVoice       mixerVoiceState(uint8_t handle);    // a free voice for 0 or out of range
CMixerCompressor mixerCompressorState();
// Releases every voice and puts every value back to zero, as before
// `mixerInit` (tests).
void             mixerResetForTest();

// Voice starts and settings as the mixer holds them (tests, debug display).
struct CMixerSettings {
    float listener[3]      = {0.0f, 0.0f, 0.0f};
    float masterVolume     = 0.0f;
    float musicVolume      = 0.0f;
    float categoryVolume[kMixerCategories] = {};
    int   sampleRate       = 0;
};
CMixerSettings   mixerSettingsState();
uint64_t         mixerStartCount();     // voices started since the reset
uint8_t          mixerLastStart();      // the handle the latest start took; 0 before one
