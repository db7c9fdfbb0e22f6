/*
 * Pulls sound from one output function, either on SDL's audio thread through audioCallback or by
 * hand through soundOutputPump; both end in fill, which splits the request, pads it with silence
 * and counts it. Both ways of starting call soundOutputStop first, so the device and the null
 * output are not open together. The output function and the counters are atomics because the audio
 * thread uses them too. The counters run on across stops and starts until resetSoundOutputStats.
 */
#include "TavoEngine/platform/tavoSoundOutput.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

SDL_AudioDeviceID     gDevice       = 0;
bool                  gOwnsAudio    = false;    // we started SDL's audio subsystem
bool                  gNullOutput   = false;
std::atomic<SoundOutputFn> gOutput{nullptr};
char                  gError[128]   = "";

std::atomic<uint64_t> gCallbacks{0};
std::atomic<uint64_t> gPieces{0};
std::atomic<uint64_t> gFrames{0};
std::atomic<int>      gMaxPiece{0};
std::atomic<uint64_t> gLoudPieces{0};
std::atomic<int>      gPeak{0};

// Notes how loud a written piece was.
void noteLoudness(const int16_t* samples, int count) {
    int peak = 0;
    for (int i = 0; i < count; ++i) {
        // Widened to int before negating, because -32768 becomes 32768, which int16_t cannot hold.
        const int v = samples[i] < 0 ? -static_cast<int>(samples[i]) : samples[i];
        if (v > peak) peak = v;
    }
    if (peak == 0) return;
    gLoudPieces.fetch_add(1, std::memory_order_relaxed);
    int seen = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this peak is stored or one at least as
    // large is already there.
    while (peak > seen && !gPeak.compare_exchange_weak(seen, peak)) {}
}

// Fills `frames` stereo frames from the output function, piece by piece;
// what it leaves unwritten is silence. Answers the frames it wrote.
int fill(int16_t* out, int frames) {
    gCallbacks.fetch_add(1, std::memory_order_relaxed);
    gFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    const SoundOutputFn output = gOutput.load();
    int written = 0;
    for (int at = 0; at < frames;) {
        // A request of 5000 frames is served as pieces of 2048, 2048 and 904.
        const int piece = std::min(kSoundOutputPieceFrames, frames - at);
        gPieces.fetch_add(1, std::memory_order_relaxed);
        int seen = gMaxPiece.load(std::memory_order_relaxed);
        while (piece > seen && !gMaxPiece.compare_exchange_weak(seen, piece)) {}
        int got = output ? output(out + at * 2, piece) : 0;
        // Keeps an answer outside 0 to piece from carrying the loudness scan and the silence
        // beyond this piece.
        got = std::max(0, std::min(got, piece));
        noteLoudness(out + at * 2, got * 2);
        // A frame is two 16-bit samples, four bytes. A short answer does not end the loop: the
        // next piece is still asked for at its own place, and the gap stays silent.
        if (got < piece) std::memset(out + (at + got) * 2, 0, static_cast<size_t>(piece - got) * 4);
        written += got;
        at += piece;
    }
    return written;
}

void audioCallback(void*, Uint8* stream, int bytes) {
    if (bytes <= 0) return;
    fill(reinterpret_cast<int16_t*>(stream), bytes / 4);
    if (bytes % 4) std::memset(stream + (bytes - bytes % 4), 0, static_cast<size_t>(bytes % 4));
}

bool fail(const char* what) {
    // SDL's message is copied before the stop, whose SDL calls could replace it; soundOutputStop
    // leaves gError alone, so the reason survives.
    std::snprintf(gError, sizeof gError, "%s: %s", what, SDL_GetError());
    soundOutputStop();
    return false;
}

}  // namespace

bool soundOutputStart(int sampleRate, SoundOutputFn output) {
    soundOutputStop();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("failed to start the audio subsystem");
        // Set only when the subsystem was started here, so that stopping does not take it from
        // another user in the program.
        gOwnsAudio = true;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq     = sampleRate;
    want.format   = AUDIO_S16SYS;
    want.channels = 2;
    want.samples  = kSoundOutputPieceFrames;
    want.callback = audioCallback;
    SDL_AudioSpec have;
    SDL_zero(have);
    // Stored before the device is unpaused, so the first callback already finds it.
    gOutput.store(output);
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gDevice == 0) return fail("failed to open the audio device");
    SDL_PauseAudioDevice(gDevice, 0);
    gError[0] = '\0';
    return true;
}

void soundOutputStop() {
    if (gDevice != 0) {
        SDL_PauseAudioDevice(gDevice, 1);
        SDL_CloseAudioDevice(gDevice);     // waits for a running callback
        gDevice = 0;
    }
    if (gOwnsAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gOwnsAudio = false;
    }
    gNullOutput = false;
    gOutput.store(nullptr);
}

const char* soundOutputError() {
    return gError;
}

void soundOutputStartNull(SoundOutputFn output) {
    soundOutputStop();
    gOutput.store(output);
    gNullOutput = true;
    gError[0]   = '\0';
}

int soundOutputPump(int16_t* out, int frames) {
    if (!gNullOutput || out == nullptr || frames <= 0) return 0;
    return fill(out, frames);
}

bool soundOutputRunning() {
    return gDevice != 0 || gNullOutput;
}

CSoundOutputStats soundOutputStats() {
    CSoundOutputStats s;
    s.callbacks = gCallbacks.load();
    s.pieces    = gPieces.load();
    s.frames    = gFrames.load();
    s.maxPiece  = gMaxPiece.load();
    s.loudPieces = gLoudPieces.load();
    s.peak      = gPeak.load();
    return s;
}

void resetSoundOutputStats() {
    gCallbacks = 0;
    gPieces    = 0;
    gFrames    = 0;
    gMaxPiece  = 0;
    gLoudPieces = 0;
    gPeak      = 0;
}
