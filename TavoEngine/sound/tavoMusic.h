#pragma once
// The music stream: one Ogg Vorbis track at a time, looping until stopped.
//
// `musicStart` reads the whole "data/sounds/music/<name>.ogg" through the
// file layer on the main thread (a name that is empty, absolute, holds
// ".." or control characters is refused), stops the track that played, and
// opens the Vorbis push decoder over the file in memory: first over 5000
// bytes, the window growing by half while the decoder asks for more, up to
// the whole file. False when the file is missing or is not Ogg Vorbis; the
// earlier track is stopped either way.
//
// `musicMix` is the mixer's music callback (`mixerInit`): on the audio
// thread, inside the mixer's block, it adds the next frames of the track
// to the block's accumulators: the frames left over from the last block
// first, then decoding steps over at most 4096 bytes of the file, the
// decoder opened again at the end so the track loops. Each frame adds
// value x 32768 x volume, computed in double and truncated toward zero; a
// one-channel track feeds both sides. The track stops (the rest of the
// block silent) when a step uses no bytes at all, or when the file yields
// no frame between two openings (a file of headers only), so a damaged
// track never spins inside the callback.
//
// Threads: the music lock (a std::mutex here) guards the stream; it is
// taken by `musicMix` while the mixer lock is held and by the main thread's
// start and stop, which never take the mixer lock while holding it: the
// order is always mixer lock, then music lock. Mixing allocates nothing.

#include <cstdint>
#include <mutex>

bool musicStart(const char* name);
void musicStop();
bool isMusicPlaying();
void musicMix(int32_t* mix, int frames, float volume);

std::mutex& musicLock();

// A copy of the stream taken under the music lock (tests, debug display).
struct CMusicState {
    bool playing       = false;
    int  channels      = 0;
    int  length        = 0;     // bytes of the file
    int  position      = 0;     // next undecoded byte
    int  headerWindow  = 0;     // bytes the decoder was last opened over
    int  pendingFrames = 0;     // decoded frames waiting for the next block
};
CMusicState musicState();
