/*
 * Turns sample files into reference-counted PCM records. Loading opens a file, passes its bytes to
 * the WAVE or the Vorbis reader, and hands the decoded values to makeSample, which checks their
 * shape and allocates the record. Both readers reset the output and the error text before they
 * look at the input, and both hold to the same frame limit. The counting calls share one mutex and
 * work on records that already exist; loading itself does not take that lock.
 */
#include "TavoEngine/sound/tavoSoundSample.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoConsole.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

// Being a function-local static, the mutex is built on the first call, so it is ready even for a
// caller that runs during static initialisation.
std::mutex& mixerLock()
{
    static std::mutex lock;
    return lock;
}

void sampleAddRefLocked(CSoundSample* sample)
{
    if (sample) ++sample->refCount;
}

void sampleReleaseLocked(CSoundSample* sample)
{
    // The record may be deleted here, while the lock is still held, so the caller must not touch
    // the pointer after giving up its reference.
    if (sample && --sample->refCount <= 0) delete sample;
}

void releaseSample(CSoundSample* sample)
{
    // The mutex is not recursive: a thread that already holds it must call sampleReleaseLocked
    // instead, or it would lock the same mutex twice.
    std::lock_guard<std::mutex> hold(mixerLock());
    sampleReleaseLocked(sample);
}

// ---------------------------------------------------------------------------
// RIFF WAVE

namespace {

uint32_t le32(const uint8_t* p)
{
    // Built byte by byte, so neither the alignment of p nor the host's byte order matters. Each
    // byte is widened to unsigned before its shift, because a top byte of 128 or more shifted by
    // 24 would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The result is false in every case, which lets a reader set its message and leave in one
// statement.
bool refuse(std::string& error, const char* message)
{
    error = message;
    return false;
}

}  // namespace

bool readWaveSample(const uint8_t* bytes, size_t size, CDecodedSound& out, std::string& error)
{
    out = CDecodedSound();
    error.clear();
    if (bytes == nullptr || size < 12) return refuse(error, "too short for a RIFF WAVE header");
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return refuse(error, "not a RIFF WAVE file");
    // The RIFF size leaves out the first 8 bytes. The sum is made in 64 bits because a claimed
    // size of 0xFFFFFFFF would wrap to 7 in 32 bits and pass the check below.
    const uint64_t end = static_cast<uint64_t>(le32(bytes + 4)) + 8;
    if (end > size) return refuse(error, "the RIFF size claims more bytes than the file holds");

    bool     haveFormat = false;
    bool     haveData   = false;
    int      channels   = 0;
    uint32_t rate       = 0;
    uint64_t dataAt     = 0;
    uint64_t dataSize   = 0;
    uint64_t at = 12;
    // A chunk header needs 8 bytes; a shorter tail ends the walk without an error.
    while (at + 8 <= end) {
        const uint8_t* chunk = bytes + at;
        const uint64_t chunkSize = le32(chunk + 4);
        const uint64_t body = at + 8;
        // Compared by subtraction: the loop condition guarantees body <= end, so the right side
        // cannot wrap.
        if (chunkSize > end - body) return refuse(error, "a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return refuse(error, "the \"fmt \" chunk is shorter than 16 bytes");
            channels   = le16(bytes + body + 2);
            rate       = le32(bytes + body + 4);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataAt   = body;
            dataSize = chunkSize;
            haveData = true;
        }
        // Chunks are padded to an even length: a 5-byte body advances the walk by 6. A missing pad
        // byte at the very end puts `at` one past `end`, which simply ends the loop.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) return refuse(error, "no \"fmt \" chunk");
    if (!haveData) return refuse(error, "no \"data\" chunk");
    if (channels < 1 || channels > 2) return refuse(error, "the \"fmt \" chunk gives neither 1 nor 2 channels");

    // Only whole frames are taken; a trailing part frame is dropped.
    const uint64_t frames = dataSize / (static_cast<uint64_t>(channels) * 2);
    if (frames == 0) return refuse(error, "no whole frame of sample data");
    // This limit also keeps the narrowing to int below valid, and leaves room for makeSample to
    // double the count: 2^26 frames become 2^27.
    if (frames > static_cast<uint64_t>(kMaxSampleFrames)) return refuse(error, "too many frames");
    out.channels   = channels;
    out.frameCount = static_cast<int>(frames);
    out.sampleRate = rate > INT_MAX ? INT_MAX : static_cast<int>(rate);
    out.values.resize(static_cast<size_t>(frames) * channels);
    const uint8_t* p = bytes + dataAt;
    // le16 yields 0..65535; the cast restores the sign, so the bytes FF FF become -1.
    for (size_t i = 0; i < out.values.size(); ++i, p += 2) out.values[i] = static_cast<int16_t>(le16(p));
    return true;
}

// ---------------------------------------------------------------------------
// Ogg Vorbis

int16_t vorbisValueToPcm(float x)
{
    const float scaled = x * 32768.0f;
    // NaN must go first: it fails both range tests below and would reach the integer cast, which
    // is undefined for it. The range tests likewise keep infinities and oversized values away from
    // that cast. For example, 1.0 scales to 32768 and is held at 32767.
    if (!(scaled == scaled)) return 0;   // NaN
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return static_cast<int16_t>(static_cast<int>(scaled));   // toward zero
}

bool appendVorbisFrame(std::vector<int16_t>& values, const float* const* planes, int channels, int frames)
{
    if (channels < 1 || channels > 2 || planes == nullptr) return false;
    // An empty frame counts as success, with nothing appended.
    if (frames <= 0) return true;
    values.reserve(values.size() + static_cast<size_t>(frames) * channels);
    // Stereo planes L and R come out as L0 R0 L1 R1.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) values.push_back(vorbisValueToPcm(planes[c][i]));
    return true;
}

bool decodeOggSample(const uint8_t* bytes, size_t size, CDecodedSound& out, std::string& error)
{
    out = CDecodedSound();
    error.clear();
    if (bytes == nullptr || size == 0) return refuse(error, "empty Ogg file");
    // The decoder takes its lengths as int, so a larger size could not be passed on.
    if (size > static_cast<size_t>(INT_MAX)) return refuse(error, "Ogg file too large");
    const int length = static_cast<int>(size);

    int used = 0;
    int code = 0;
    // `used` receives the bytes taken by the Vorbis headers; audio decoding starts right behind
    // them. The whole file is offered at once, so a failed open cannot be cured by supplying more
    // data.
    stb_vorbis* decoder = stb_vorbis_open_pushdata(bytes, length, &used, &code, nullptr);
    if (decoder == nullptr) return refuse(error, "not a readable Ogg Vorbis stream");
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    if (info.channels < 1 || info.channels > 2) {
        stb_vorbis_close(decoder);
        return refuse(error, "the Ogg stream has neither 1 nor 2 channels");
    }

    bool ok = true;
    int at = used;
    while (at < length) {
        int     channels = 0;
        float** planes   = nullptr;
        int     frames   = 0;
        const int step = stb_vorbis_decode_frame_pushdata(decoder, bytes + at, length - at, &channels, &planes, &frames);
        // A step of 0 asks for more bytes, and there are none to add: decoding ends here and the
        // frames gathered so far are kept.
        if (step <= 0) break;
        at += step;
        // The decoder can consume bytes without yielding samples, as it does for the first audio
        // packet, so this is not the end of the stream.
        if (frames <= 0) continue;
        if (channels != info.channels || !appendVorbisFrame(out.values, planes, channels, frames)) {
            ok = refuse(error, "the Ogg stream changes its channel count");
            break;
        }
        // Tested after each frame, so the buffer outgrows the limit by at most one decoded frame
        // before the stream is refused.
        if (out.values.size() / info.channels > static_cast<size_t>(kMaxSampleFrames)) {
            ok = refuse(error, "too many frames");
            break;
        }
    }
    stb_vorbis_close(decoder);
    if (!ok) {
        // Drops the frames decoded before the refusal; the caller gets an empty result beside the
        // message.
        out = CDecodedSound();
        return false;
    }
    if (out.values.size() < static_cast<size_t>(info.channels)) {
        out = CDecodedSound();
        return refuse(error, "the Ogg stream decodes to no sound");
    }
    out.channels   = info.channels;
    out.frameCount = static_cast<int>(out.values.size() / info.channels);
    out.values.resize(static_cast<size_t>(out.frameCount) * info.channels);
    out.sampleRate = info.sample_rate > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(info.sample_rate);
    return true;
}

// ---------------------------------------------------------------------------
// Samples

CSoundSample* makeSample(const int16_t* values, int channels, int frameCount, int sampleRate)
{
    if (channels < 1 || channels > 2 || frameCount < 0 || frameCount > kMaxSampleFrames) return nullptr;
    if (values == nullptr && frameCount > 0) return nullptr;
    auto* sample = new CSoundSample();
    sample->channels = static_cast<uint8_t>(channels);
    // Zero frames take the plain copy too, since the doubling path writes a first frame
    // unconditionally.
    if (sampleRate != 22050 || frameCount == 0) {
        sample->frameCount = frameCount;
        sample->data.assign(values, values + static_cast<size_t>(frameCount) * channels);
        return sample;
    }
    // 22050 Hz: every frame twice, the average of neighbours between.
    sample->frameCount = frameCount * 2;
    sample->data.resize(static_cast<size_t>(sample->frameCount) * channels);
    int16_t* out = sample->data.data();
    for (int c = 0; c < channels; ++c) {
        // The first frame has no neighbour before it, so it is simply repeated. These 2 frames
        // plus 2 for each of the remaining n - 1 fill the buffer exactly.
        out[c]            = values[c];
        out[channels + c] = values[c];
    }
    out += 2 * channels;
    for (int k = 1; k < frameCount; ++k) {
        const int16_t* prev = values + static_cast<size_t>(k - 1) * channels;
        const int16_t* here = prev + channels;
        // The sum is formed in int, so two loud values cannot overflow. Mono 10, 13, 20 becomes
        // 10, 10, 11, 13, 16, 20.
        for (int c = 0; c < channels; ++c) out[c] = static_cast<int16_t>((prev[c] + here[c]) / 2);
        for (int c = 0; c < channels; ++c) out[channels + c] = here[c];
        out += 2 * channels;
    }
    return sample;
}

CSoundSample* makeSample(const CDecodedSound& sound)
{
    // The pointer overload cannot see how long the array is, so a count that disagrees with the
    // vector must be stopped here, before it reads past the end.
    if (sound.values.size() != static_cast<size_t>(sound.frameCount) * static_cast<size_t>(sound.channels > 0 ? sound.channels : 0))
        return nullptr;
    return makeSample(sound.values.data(), sound.channels, sound.frameCount, sound.sampleRate);
}

namespace {

bool endsWithWav(const std::string& path)
{
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    // Setting bit 0x20 lowers an ASCII letter, so 'W' and 'w' compare alike.
    return tail[0] == '.' && (tail[1] | 0x20) == 'w' && (tail[2] | 0x20) == 'a' && (tail[3] | 0x20) == 'v';
}

// One sample file through its reader (WAVE or Ogg Vorbis); none when the
// file is missing or the reader refuses it.
CSoundSample* loadWith(const std::string& path,
                       bool (*read)(const uint8_t*, size_t, CDecodedSound&, std::string&))
{
    CMemReader file;
    if (!fileOpen(path.c_str(), file, kFileNoCache)) return nullptr;
    CDecodedSound sound;
    std::string   error;
    if (!read(file.Data(), file.Size(), sound, error)) {
        debugPrintf("Sound sample %s refused: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    return makeSample(sound);
}

}  // namespace

CSoundSample* loadSampleFile(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    const std::string path = std::string("data/sounds/WAV/") + fileName;
    if (endsWithWav(path)) {
        std::string ogg = path;
        // The dot stays in place: "hum.WAV" becomes "hum.ogg".
        ogg.replace(ogg.size() - 3, 3, "ogg");
        if (CSoundSample* sample = loadWith(ogg, decodeOggSample)) return sample;
    }
    return loadWith(path, readWaveSample);
}
