/*
 * Plays one Ogg Vorbis track by decoding a copy of the file in memory into the mixer's 32-bit
 * accumulators. A start loads the file and opens the decoder; each mixed block then pulls as many
 * Vorbis frames as it needs and keeps the surplus for the next block. Everything works on the
 * single `gStream`, touched only with the music lock held, and the helpers that take a stream
 * expect their caller to hold it.
 */
#include "TavoEngine/sound/tavoMusic.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

#include <stb/stb_vorbis.h>

namespace {

constexpr int kFirstHeaderWindow = 5000;
constexpr int kDecodeWindow      = 4096;
// The pending vectors are reserved to this size in `musicStart` and leftovers are cut to it, so
// adding them inside the mixer callback does not reallocate.
constexpr int kPendingCapacity   = 8192;     // frames; more than one Vorbis frame holds

struct CMusicStream {
    stb_vorbis*          decoder  = nullptr;
    std::vector<uint8_t> data;
    int                  position = 0;
    int                  channels = 0;
    int                  window   = 0;
    // Set once a decoding step yields sound. If it is still false at the end of the data, the
    // track stops instead of reopening forever.
    bool                 framesSinceOpen = false;
    std::vector<float>   pendingLeft;
    std::vector<float>   pendingRight;
    size_t               pendingAt = 0;      // first pending frame not yet mixed
};

CMusicStream gStream;

int pendingCount(const CMusicStream& s) {
    return static_cast<int>(s.pendingLeft.size() - s.pendingAt);
}

void clearPending(CMusicStream& s) {
    s.pendingLeft.clear();
    s.pendingRight.clear();
    s.pendingAt = 0;
}

void closeDecoder(CMusicStream& s) {
    if (s.decoder) stb_vorbis_close(s.decoder);
    s.decoder = nullptr;
}

// Opens the decoder over the file from its start; the window grows by half
// while the headers do not fit. The caller holds the music lock.
bool openDecoder(CMusicStream& s) {
    closeDecoder(s);
    const int length = static_cast<int>(s.data.size());
    if (length <= 0) return false;
    int window = std::min(length, kFirstHeaderWindow);
    for (;;) {
        int used  = 0;
        int error = 0;
        stb_vorbis* decoder = stb_vorbis_open_pushdata(s.data.data(), window, &used, &error, nullptr);
        if (decoder != nullptr) {
            const stb_vorbis_info info = stb_vorbis_get_info(decoder);
            if (info.channels < 1) {
                stb_vorbis_close(decoder);
                return false;
            }
            s.decoder         = decoder;
            s.channels        = info.channels;
            // `used` counts the header bytes, so decoding goes on with the first byte behind them.
            s.position        = used;
            s.window          = window;
            s.framesSinceOpen = false;
            return true;
        }
        if (error != VORBIS_need_more_data || window >= length) return false;
        // 5000 bytes become 7500, then 11250, up to the file's length. The product is taken in 64
        // bits because window * 3 can pass the int range in a very large file.
        window = static_cast<int>(std::min<long long>(length, static_cast<long long>(window) * 3 / 2));
    }
}

// Stops the track: no decoder, no pending frames, no data. The caller
// holds the music lock.
void stopLocked(CMusicStream& s) {
    closeDecoder(s);
    clearPending(s);
    // Swapping with an empty vector gives the file's memory back, which clear() would not; the
    // pending vectors keep their capacity.
    std::vector<uint8_t>().swap(s.data);
    s.position = 0;
    s.channels = 0;
}

// A sample of 0.5 at volume 0.5 adds 8192. Nothing is clamped here, as the sum with the voices is
// cut to 16 bits only in `mixerRead`.
int32_t scaled(float value, double volume) {
    return static_cast<int32_t>(static_cast<double>(value) * 32768.0 * volume);
}

}  // namespace

std::mutex& musicLock() {
    static std::mutex lock;
    return lock;
}

bool musicStart(const char* name) {
    musicStop();
    if (name == nullptr || !isSafeMemberPath(name)) return false;
    const std::string path = std::string("data/sounds/music/") + name + ".ogg";
    CMemReader file;
    if (!fileOpen(path.c_str(), file, kFileNoCache)) return false;
    if (file.Size() == 0 || file.Size() > static_cast<size_t>(INT_MAX)) return false;
    // The copy and the reserves are made before the lock is taken, so the audio thread does not
    // wait for them.
    std::vector<uint8_t> data(file.Data(), file.Data() + file.Size());
    std::vector<float>   left, right;
    left.reserve(kPendingCapacity);
    right.reserve(kPendingCapacity);

    std::lock_guard<std::mutex> hold(musicLock());
    stopLocked(gStream);
    gStream.data = std::move(data);
    // The old buffers move into the locals, which are declared before `hold` and so are freed
    // after the lock is released.
    gStream.pendingLeft.swap(left);
    gStream.pendingRight.swap(right);
    if (!openDecoder(gStream)) {
        stopLocked(gStream);
        return false;
    }
    return true;
}

void musicStop() {
    std::lock_guard<std::mutex> hold(musicLock());
    if (gStream.decoder == nullptr && gStream.data.empty()) return;
    stopLocked(gStream);
}

bool isMusicPlaying() {
    std::lock_guard<std::mutex> hold(musicLock());
    return gStream.decoder != nullptr;
}

void musicMix(int32_t* mix, int frames, float volume) {
    if (mix == nullptr || frames <= 0) return;
    std::lock_guard<std::mutex> hold(musicLock());
    CMusicStream& s = gStream;
    if (s.decoder == nullptr) return;
    const double gain = volume;

    // Frames left over from the last block.
    const int k = std::min(pendingCount(s), frames);
    for (int i = 0; i < k; ++i) {
        mix[i * 2]     += scaled(s.pendingLeft[s.pendingAt + i], gain);
        mix[i * 2 + 1] += scaled(s.pendingRight[s.pendingAt + i], gain);
    }
    s.pendingAt += static_cast<size_t>(k);
    if (pendingCount(s) == 0) clearPending(s);
    // Pending frames remain only if they filled the block. Then `at` equals `frames` and the loop
    // below does not run, so it can clear the buffers without losing sound.
    int at = k;

    const int length = static_cast<int>(s.data.size());
    while (at < frames) {
        if (s.position >= length) {
            // The end: open again so the track loops, unless nothing played
            // since the last opening (the file holds no sound).
            if (!s.framesSinceOpen || !openDecoder(s)) {
                stopLocked(s);
                return;
            }
            continue;
        }
        int     channels = 0;
        float** planes   = nullptr;
        int     decoded  = 0;
        int     window   = std::min(kDecodeWindow, length - s.position);
        int     used     = 0;
        for (;;) {
            used = stb_vorbis_decode_frame_pushdata(s.decoder, s.data.data() + s.position, window, &channels,
                                                    &planes, &decoded);
            // A page longer than the step's window: give it the rest.
            if (used == 0 && window < length - s.position) {
                // 4096 grows to 8192, 16384 and so on until the decoder uses some bytes or the
                // window covers the rest of the file.
                window = std::min(length - s.position, window * 2);
                continue;
            }
            break;
        }
        if (used <= 0) {
            stopLocked(s);
            return;
        }
        s.position += used;
        // A step may use bytes without giving sound, as with the first audio packet after opening.
        // The position has moved, so the loop still comes to an end.
        if (decoded <= 0 || channels < 1 || planes == nullptr) continue;
        s.framesSinceOpen = true;
        const float* left  = planes[0];
        const float* right = channels >= 2 ? planes[1] : planes[0];
        const int n = std::min(frames - at, decoded);
        for (int i = 0; i < n; ++i) {
            mix[(at + i) * 2]     += scaled(left[i], gain);
            mix[(at + i) * 2 + 1] += scaled(right[i], gain);
        }
        clearPending(s);
        // With 2048 frames wanted, 2000 mixed and 1024 decoded, 48 are used and 976 saved. They
        // are copied because the planes belong to the decoder and do not outlast its next step.
        const int rest = std::min(decoded - n, kPendingCapacity);
        s.pendingLeft.insert(s.pendingLeft.end(), left + n, left + n + rest);
        s.pendingRight.insert(s.pendingRight.end(), right + n, right + n + rest);
        at += n;
    }
}

CMusicState musicState() {
    std::lock_guard<std::mutex> hold(musicLock());
    CMusicState out;
    out.playing       = gStream.decoder != nullptr;
    out.channels      = gStream.channels;
    out.length        = static_cast<int>(gStream.data.size());
    out.position      = gStream.position;
    out.headerWindow  = gStream.window;
    out.pendingFrames = pendingCount(gStream);
    return out;
}
