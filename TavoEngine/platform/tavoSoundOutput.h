#pragma once
// The sound output: hands the mixed stream to the desktop's audio device.
//
// `soundOutputStart` opens the default device through SDL audio at the
// given rate, signed 16-bit stereo, 2048 frames a period, with no changes
// allowed: SDL converts to whatever the device takes, so the caller always
// produces 16-bit stereo at its own rate. Nothing is primed here; SDL pulls.
// Its callback, on SDL's audio thread, fills whatever SDL asks for by
// calling the output function (the mixer's `mixerRead`) in pieces of at
// most 2048 frames; frames the function does not write are silence.
// `soundOutputStop` pauses and closes the device. A failed start leaves
// nothing open and the reason in `soundOutputError` (empty after a
// successful start).
//
// The null output stands in for the device in tests and headless runs: it
// opens nothing, and `soundOutputPump` feeds it by hand, calling the output
// function in the same pieces as the callback.
//
// `soundOutputStats` counts what the output was asked for (callbacks,
// pieces, frames) and how loud what it wrote was, for tests and the debug
// display; the counts are atomic because the callback runs on the audio
// thread. Everything else: main thread only.

#include <cstdint>

// Writes up to `frames` interleaved stereo frames; answers the frames written.
using SoundOutputFn = int (*)(int16_t* out, int frames);

constexpr int kSoundOutputPieceFrames = 2048;

bool        soundOutputStart(int sampleRate, SoundOutputFn output);
void        soundOutputStop();
const char* soundOutputError();

// The null output: no device; `soundOutputPump` asks for `frames` frames
// into `out` as one device callback would (answers the frames the function
// wrote; the rest of `out` is silence).
void        soundOutputStartNull(SoundOutputFn output);
int         soundOutputPump(int16_t* out, int frames);
bool        soundOutputRunning();            // a device or the null output is open

struct CSoundOutputStats {
    uint64_t callbacks = 0;     // device callbacks and pumps
    uint64_t pieces    = 0;     // calls of the output function
    uint64_t frames    = 0;     // frames asked for
    int      maxPiece  = 0;     // largest piece asked of the output function
    // What the output function wrote: whether anything was heard.
    uint64_t loudPieces = 0;    // pieces holding a sample other than zero
    int      peak       = 0;    // largest sample magnitude written
};
CSoundOutputStats soundOutputStats();
void              resetSoundOutputStats();
