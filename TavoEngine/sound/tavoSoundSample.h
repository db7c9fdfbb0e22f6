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

// Reading sample files.
//
// Sample files live under "data/sounds/WAV/" in the packs. `loadSampleFile`
// tries, for a name ending in ".wav" (any case), the Ogg Vorbis file of the
// same name with "ogg" in place of "wav" first, then the name itself as RIFF
// WAVE; null when neither gives a sample. The result is a new record with
// reference count 1, owned by the caller (a wave entry).
//
// Ogg Vorbis is decoded whole, frame by frame; each value x becomes
// x * 32768 truncated toward zero and clamped to -32768..32767. Streams of
// more than two channels are refused (the mixer feeds one or two).
//
// RIFF WAVE: the chunk walk covers bytes 12 up to the RIFF size + 8 and
// never leaves the file's bytes; a chunk or RIFF size that claims more than
// the file holds refuses the file. "fmt " (at least 16 bytes) gives the
// channel count (1 or 2, else refused) and the rate; "data" the values,
// taken as signed 16-bit PCM whatever the format tag says, cut to whole
// frames. When an id occurs twice the later chunk counts. Both chunks are
// needed, and at least one frame.
//
// Samples play at 44100 frames a second: `makeSample` doubles a 22050 Hz
// sample (f0, f0, (f0+f1)/2, f1, ..., (f(n-2)+f(n-1))/2, f(n-1), averages
// truncated toward zero) and keeps every other rate as it is.
//
// The readers take any bytes at all: damaged input is refused with a
// message in `error`, never read past its end. Main thread only (the
// records are handed to the mixer afterwards).

#include <cstddef>
#include <string>

// What a reader decoded: interleaved values, channels x frames of them.
struct CDecodedSound {
    std::vector<int16_t> values;
    int                  channels   = 0;
    int                  frameCount = 0;
    int                  sampleRate = 0;
};

// The most frames one sample file may hold (about 25 minutes at 44100 Hz).
constexpr int kMaxSampleFrames = 1 << 26;

bool          readWaveSample(const uint8_t* bytes, size_t size, CDecodedSound& out, std::string& error);
bool          decodeOggSample(const uint8_t* bytes, size_t size, CDecodedSound& out, std::string& error);
CSoundSample* makeSample(const int16_t* values, int channels, int frameCount, int sampleRate);
CSoundSample* makeSample(const CDecodedSound& sound);
CSoundSample* loadSampleFile(const char* fileName);   // relative to "data/sounds/WAV/"

// One decoded Vorbis frame, planar as the decoder gives it, appended
// interleaved to the values; false (nothing appended) when the channel
// count is not 1 or 2.
bool          appendVorbisFrame(std::vector<int16_t>& values, const float* const* planes, int channels,
                                int frames);
int16_t       vorbisValueToPcm(float x);
