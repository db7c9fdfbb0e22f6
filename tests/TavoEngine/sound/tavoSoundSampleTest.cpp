/*
 * Follows sound data from file bytes to a finished sample: WAVE and Ogg Vorbis decoding,
 * conversion of Vorbis floats to 16-bit values, the building of a reference-counted CSoundSample,
 * and loading by name from mounted packs. Values are interleaved at each stage, so their number is
 * the frame count times the channels. The decoder tests work on byte strings in memory, and just
 * the SoundSampleFiles tests mount packs. A sample starts with one reference that belongs to the
 * caller, who has to release it.
 */
#include "TavoEngine/sound/tavoSoundSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TavoEngine/files/tavoFile.h"
#include "tests/TavoEngine/sound/soundFixtures.h"
#include "tests/support/testPacks.h"

using namespace sound_test;

namespace {

// Returns a copy, which stays valid after the sample is released.
std::vector<int16_t> sampleValues(const CSoundSample& s) {
    return s.data;
}

// ---------------------------------------------------------------------------
// RIFF WAVE files that load

TEST(SoundSample, WaveFilesThatLoad) {
    // The body has seven bytes and one pad byte follows it. A walk that went by the stored size
    // alone would look for the next chunk header one byte too early.
    const std::string list = chunk("LIST", "INFOabc");   // odd size: padded
    struct Case {
        const char*          name;
        std::string          file;
        int                  channels;
        int                  rate;
        std::vector<int16_t> values;
    };
    // The cut cases in numbers: three values in stereo make one whole frame, so two values remain;
    // five bytes of mono data make two values, and the fifth byte is dropped. In the last case the
    // second data chunk lies behind the end that the RIFF size gives, so it does not replace the
    // first as a later chunk inside would.
    const Case cases[] = {
        {"mono 44100", wave(1, 44100, {1, -2, 3}), 1, 44100, {1, -2, 3}},
        {"stereo 48000", wave(2, 48000, {1, 2, 3, 4}), 2, 48000, {1, 2, 3, 4}},
        {"chunks before and after are skipped",
         riff(list + chunk("fmt ", fmtBody(1, 44100)) + list + chunk("data", pcm({7, 8})) + list), 1, 44100, {7, 8}},
        {"a longer fmt chunk", riff(chunk("fmt ", fmtBody(1, 22050) + "xx") + chunk("data", pcm({5}))), 1, 22050, {5}},
        {"the later fmt chunk counts",
         riff(chunk("fmt ", fmtBody(1, 8000)) + chunk("fmt ", fmtBody(2, 44100)) + chunk("data", pcm({1, 2}))), 2,
         44100, {1, 2}},
        {"the later data chunk counts",
         riff(chunk("fmt ", fmtBody(1, 44100)) + chunk("data", pcm({1})) + chunk("data", pcm({4, 5}))), 1, 44100,
         {4, 5}},
        {"part of a stereo frame is cut", riff(chunk("fmt ", fmtBody(2, 44100)) + chunk("data", pcm({1, 2, 3}))), 2,
         44100, {1, 2}},
        {"an odd byte at the end of mono data is cut",
         riff(chunk("fmt ", fmtBody(1, 44100)) + chunk("data", pcm({9, 10}) + "x")), 1, 44100, {9, 10}},
        {"bytes after the RIFF size are not walked",
         wave(1, 44100, {3}) + chunk("data", pcm({1, 2, 3, 4})), 1, 44100, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDecodedSound out;
        std::string error;
        ASSERT_TRUE(readWaveSample(bytes(c.file), c.file.size(), out, error)) << error;
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.sampleRate, c.rate);
        // The cast comes before the division, which is then one of whole numbers: four values in
        // two channels are two frames.
        EXPECT_EQ(out.frameCount, static_cast<int>(c.values.size()) / c.channels);
        EXPECT_EQ(out.values, c.values);
    }
}

// ---------------------------------------------------------------------------
// Damaged WAVE files are refused

TEST(SoundSample, DamagedWaveFilesAreRefused) {
    const std::string good = wave(1, 44100, {1, 2, 3, 4});
    std::string riffTooLong = good;
    // Offset 4 holds the low byte of the little-endian RIFF size, so the header now claims two
    // bytes more than the file has.
    riffTooLong[4] = static_cast<char>(riffTooLong[4] + 2);
    std::string chunkTooLong = riff(chunk("fmt ", fmtBody(1, 44100)) + chunk("data", pcm({1, 2})));
    // The last 8 bytes are the four size bytes and the four bytes of the two values, so this sets
    // the low byte of the size: 40 where 4 are present.
    chunkTooLong[chunkTooLong.size() - 8] = 40;   // the data chunk's size
    std::string hugeChunk = riff(chunk("fmt ", fmtBody(1, 44100)) + chunk("data", pcm({1, 2})));
    // All four size bytes become 0xFF. Added to a chunk's offset in 32-bit arithmetic, such a size
    // would wrap round to a small number and pass a simple check against the end.
    for (int i = 0; i < 4; ++i) hugeChunk[hugeChunk.size() - 8 + i] = static_cast<char>(0xFF);
    struct Case {
        const char* name;
        std::string file;
    };
    // Each row breaks one rule. The partial header has 11 bytes, one short of the 12 that RIFF,
    // size and WAVE take; "no whole frame" has one value for two channels; the last row has its
    // data chunk only behind the RIFF size, where the walk does not go.
    const Case cases[] = {
        {"empty", ""},
        {"header only part", good.substr(0, 11)},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"RIFF size past the end", riffTooLong},
        {"chunk size past the end", chunkTooLong},
        {"chunk size 0xFFFFFFFF", hugeChunk},
        {"fmt shorter than 16", riff(chunk("fmt ", fmtBody(1, 44100).substr(0, 14)) + chunk("data", pcm({1})))},
        {"no channels", riff(chunk("fmt ", fmtBody(0, 44100)) + chunk("data", pcm({1, 2})))},
        {"three channels", riff(chunk("fmt ", fmtBody(3, 44100)) + chunk("data", pcm({1, 2, 3})))},
        {"65535 channels", riff(chunk("fmt ", fmtBody(65535, 44100)) + chunk("data", pcm({1, 2})))},
        {"no fmt", riff(chunk("data", pcm({1, 2})))},
        {"no data", riff(chunk("fmt ", fmtBody(1, 44100)))},
        {"no whole frame", riff(chunk("fmt ", fmtBody(2, 44100)) + chunk("data", pcm({1})))},
        {"data before the walk's end only", riff(chunk("fmt ", fmtBody(1, 44100))) + chunk("data", pcm({1}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDecodedSound out;
        std::string error;
        // A refusal has three parts that callers can rely on: the result is false, the error has a
        // text, and no values are left in the output.
        EXPECT_FALSE(readWaveSample(bytes(c.file), c.file.size(), out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.values.empty());
    }
}

// Every cut of a valid file and every single garbled byte of its headers:
// refused, or read without leaving the bytes and with values that match
// the frame count.
TEST(SoundSample, TruncatedAndGarbledWaveFilesNeverReadPastTheirBytes) {
    const std::string good = riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(2, 22050)) +
                                  chunk("data", pcm({1, 2, 3, 4, 5, 6})));
    // The header still gives the size of the whole file, so losing even the last byte is a
    // refusal. At n = 0 the vector is empty and its data pointer may be null, which the reader has
    // to accept together with a size of 0.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);   // exactly n bytes on the heap
        CDecodedSound out;
        std::string error;
        EXPECT_FALSE(readWaveSample(cut.data(), cut.size(), out, error)) << n;
    }
    const uint8_t garbles[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    // The last 12 bytes are the six 16-bit values. Changing one of those would just give another
    // valid sound, so the loop stops before them.
    for (size_t at = 0; at < good.size() - 12; ++at) {
        for (uint8_t g : garbles) {
            std::vector<uint8_t> file(good.begin(), good.end());
            file[at] = g;
            CDecodedSound out;
            std::string error;
            // Either outcome is allowed, because a garbled byte can equal the one it replaces or
            // fall in the skipped LIST body. What counts is that an accepted file gives consistent
            // results and a refused one gives an error.
            if (readWaveSample(file.data(), file.size(), out, error)) {
                EXPECT_TRUE(out.channels == 1 || out.channels == 2) << at;
                EXPECT_EQ(out.values.size(), static_cast<size_t>(out.frameCount) * out.channels) << at;
                // Each value takes two bytes, so more values than this could not have come from
                // the file.
                EXPECT_LE(out.values.size() * 2, file.size()) << at;
            } else {
                EXPECT_FALSE(error.empty()) << at;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Ogg Vorbis

TEST(SoundSample, DamagedOggStreamsAreRefused) {
    std::string page = "OggS";
    // The zero bytes are added by count and character, because a string literal would be taken to
    // end at its first zero.
    page += std::string(1, '\0') + std::string(1, '\x02') + std::string(20, '\0') + std::string(1, '\x01') +
            std::string(1, '\x1e') + "\x01vorbis" + std::string(22, '\x01');
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"empty", ""},
        {"a WAVE file", wave(1, 44100, {1, 2, 3})},
        {"capture pattern only", "OggS"},
        {"a garbled first page", page},
        {"text", std::string(4096, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDecodedSound out;
        std::string error;
        EXPECT_FALSE(decodeOggSample(bytes(c.file), c.file.size(), out, error));
        EXPECT_FALSE(error.empty());
        // Cuts stop at 64 bytes, which keeps the 4096-byte text from being decoded thousands of
        // times. The error string still holds the text of the full run, so just the return value
        // says anything here.
        for (size_t n = 0; n < c.file.size() && n < 64; ++n) {
            std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + n);
            EXPECT_FALSE(decodeOggSample(cut.data(), cut.size(), out, error)) << n;
        }
    }
}

TEST(SoundSample, VorbisValuesBecomeClampedPcm) {
    struct Case {
        float   x;
        int16_t pcm;
    };
    // Values are scaled by 32768 and truncated toward zero: 0.00004 gives 1.31 and becomes 1,
    // while 0.00002 gives 0.66 and becomes 0. The positive end needs the clamp already at 1.0,
    // since 32768 is one more than an int16_t holds, whereas -1.0 fits exactly. Infinities and NaN
    // have to be dealt with before the conversion, because casting them to an integer is undefined
    // in C++.
    const Case cases[] = {
        {0.0f, 0},           {0.5f, 16384},         {-0.5f, -16384},      {0.00004f, 1},
        {-0.00004f, -1},     {0.00002f, 0},         {-0.00002f, 0},       {0.99999f, 32767},
        {1.0f, 32767},       {-1.0f, -32768},       {3.0f, 32767},        {-3.0f, -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(vorbisValueToPcm(c.x), c.pcm) << c.x;
}

// Frames arrive planar; they are stored frame by frame, and a stream of more
// than two channels is refused rather than fed to a mixer of one or two.
TEST(SoundSample, VorbisFramesAreInterleavedAndWideStreamsRefused) {
    const float left[] = {0.5f, -0.5f};
    const float right[] = {0.25f, 1.5f};
    const float third[] = {0.0f, 0.0f};
    const float* planes[] = {left, right, third};
    // The 7 shows that frames are appended to what is there. The two planes then come out as left,
    // right, left, right, with 1.5 clamped to 32767.
    std::vector<int16_t> values = {7};
    ASSERT_TRUE(appendVorbisFrame(values, planes, 2, 2));
    EXPECT_EQ(values, (std::vector<int16_t>{7, 16384, 8192, -16384, 32767}));
    ASSERT_TRUE(appendVorbisFrame(values, planes, 1, 1));
    EXPECT_EQ(values.back(), 16384);
    // A refused frame must leave the vector as it was, or a part of it would shift the channels of
    // whatever is appended later.
    const size_t before = values.size();
    EXPECT_FALSE(appendVorbisFrame(values, planes, 3, 2));
    EXPECT_FALSE(appendVorbisFrame(values, planes, 0, 2));
    EXPECT_EQ(values.size(), before);
}

// ---------------------------------------------------------------------------
// makeSample

TEST(SoundSample, MakeSampleDoubles22050AndKeepsOtherRates) {
    struct Case {
        const char*          name;
        int                  channels;
        int                  rate;
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    };
    // At 22050 each frame is preceded by its average with the frame before it, and the first by a
    // copy of itself: 10, 20, -5 become 10, 10, 15, 20, 7, -5. Stereo averages stay within their
    // channel. The sum needs more than 16 bits, as 32767 + 32767 is 65534, and its half is
    // truncated toward zero, so -7 / 2 gives -3.
    const Case cases[] = {
        {"22050 mono, 3 frames become 6", 1, 22050, {10, 20, -5}, {10, 10, 15, 20, 7, -5}},
        {"averages truncate toward zero", 1, 22050, {-3, -4, 3, 4}, {-3, -3, -3, -4, 0, 3, 3, 4}},
        {"extremes do not overflow", 1, 22050, {32767, 32767, -32768, -32768},
         {32767, 32767, 32767, 32767, 0, -32768, -32768, -32768}},
        {"22050 stereo per channel", 2, 22050, {0, 100, 10, -100}, {0, 100, 0, 100, 5, 0, 10, -100}},
        {"22050 one frame", 1, 22050, {42}, {42, 42}},
        {"48000 keeps its frames", 1, 48000, {1, 2, 3}, {1, 2, 3}},
        {"44100 stereo unchanged", 2, 44100, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"11025 unchanged", 1, 11025, {4, 5}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundSample* s = makeSample(c.in.data(), c.channels, static_cast<int>(c.in.size()) / c.channels, c.rate);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->refCount, 1);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->frameCount, static_cast<int>(c.out.size()) / c.channels);
        EXPECT_EQ(sampleValues(*s), c.out);
        releaseSample(s);
    }
    const int16_t one = 1;
    // The channel count has to be checked before the data is read: one holds a single value, while
    // three channels would take three for one frame.
    EXPECT_EQ(makeSample(&one, 0, 1, 44100), nullptr);
    EXPECT_EQ(makeSample(&one, 3, 1, 44100), nullptr);
    EXPECT_EQ(makeSample(nullptr, 1, 1, 44100), nullptr);
}

// ---------------------------------------------------------------------------
// Loading from the packs

class SoundSampleFiles : public testing::Test {
protected:
    // Starts with no pack mounted, so that a pack of an earlier test cannot answer for a name that
    // is meant to be missing.
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
    }
    void TearDown() override { unmountAllPacks(); }
};

TEST_F(SoundSampleFiles, OggFirstForWavNamesThenTheWaveFile) {
    const std::string damagedOgg = "OggS" + std::string(60, '\x03');
    // A fatal assertion inside the helper would only return from the helper. The macro makes it
    // end this test too, before names are looked up in packs that were never mounted.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
        {"data/sounds/WAV/Foo.wav", wave(1, 22050, {2, 4, 6})},
        {"data/sounds/WAV/Foo.ogg", damagedOgg},
        {"data/sounds/WAV/Plain.wav", wave(2, 44100, {1, 2})},
        {"data/sounds/WAV/Other.snd", wave(1, 48000, {9})},
        {"data/sounds/WAV/Bad.wav", riff(chunk("fmt ", fmtBody(0, 44100)) + chunk("data", pcm({1, 2})))},
        {"data/sounds/WAV/OnlyOgg.ogg", damagedOgg},
    }));
    struct Case {
        const char*          name;
        std::vector<int16_t> values;   // empty: no sample
        int                  channels;
    };
    // Names are given without a folder and found under data/sounds/WAV/. Foo.wav holds 2, 4, 6 at
    // 22050, so the expected values are the doubled ones. OnlyOgg.wav has a damaged Ogg file and
    // no WAVE file to fall back on, so it gives no sample.
    const Case cases[] = {
        {"Foo.wav", {2, 2, 3, 4, 5, 6}, 1},   // the damaged Ogg beside it is passed over
        {"FOO.WAV", {2, 2, 3, 4, 5, 6}, 1},
        {"Plain.wav", {1, 2}, 2},
        {"Other.snd", {9}, 1},
        {"Bad.wav", {}, 0},
        {"OnlyOgg.wav", {}, 0},
        {"Missing.wav", {}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundSample* s = loadSampleFile(c.name);
        if (c.values.empty()) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->data, c.values);
        releaseSample(s);
    }
    EXPECT_EQ(loadSampleFile(nullptr), nullptr);
}

// A voice's reference keeps a sample alive after its wave entry lets go.
TEST(SoundSample, TheLastReferenceFreesTheRecord) {
    const int16_t v[] = {1, 2};
    CSoundSample* s = makeSample(v, 1, 2, 44100);
    ASSERT_NE(s, nullptr);
    {
        // The lock is held for this block alone. A std::mutex must not be locked twice by one
        // thread, and releaseSample is called without holding it throughout these tests.
        std::lock_guard<std::mutex> hold(mixerLock());
        sampleAddRefLocked(s);
    }
    releaseSample(s);
    // The count went from 1 to 2 and back to 1, so the record may still be read here. After the
    // next release the pointer is dead.
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(s->data[1], 2);
    releaseSample(s);   // freed here (a sanitizer build sees a leak or double free otherwise)
}

}  // namespace
