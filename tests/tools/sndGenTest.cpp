// The sound generator: the same description gives the same bytes, the WAVE
// and Ogg files it writes are well-formed, faulty descriptions are refused
// with their line and leave earlier output alone, and the rendering clamps,
// loops and ends cleanly.

#include "tools/sndGen/sndFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testPacks.h"

namespace {

// Reads a little-endian 16-bit value: the bytes 0x22 0x56 give 0x5622, which is 22050. The index
// is not checked, so a caller must first make sure that at + 1 lies inside the buffer.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Built from two le16 halves, low half first. le16 already returns uint32_t, so the shift by 16
// keeps the top bit without passing through a signed value.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// The explicit length of 4 keeps zero bytes in the string, so a damaged tag shows up as a mismatch
// and is not cut short.
std::string tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// A gtest ASSERT needs a function that returns void, so a failure here is only recorded and the
// caller carries on with whatever is in the buffer. Tests that index into the result must check
// its size themselves.
std::vector<uint8_t> generate(const std::string& text, const std::string& kind) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(generateSoundFile(text, kind, out, error)) << error;
    return out;
}

// Stops before any file format is written, so the synth tests can look at the sample values
// themselves.
SndFrames render(const std::string& text) {
    SndDescription description;
    std::string error;
    EXPECT_TRUE(parseSndDescription(text, description, error)) << error;
    return renderSnd(description);
}

// Names neither rate nor channels and so runs on the defaults. The Ogg test counts on these being
// 22050 Hz and mono: 0.3 s give 6615 frames.
const char* const kImpact =
    "length 0.3\nseed 9\n"
    "noise lowpass 1800 lowpassTo 300 decay 0.25\n"
    "tone freq 110 freqTo 45 decay 0.2 gain 0.8\n"
    "noise kind crackle density 300 highpass 2000 decay 0.15 gain 0.4\n";
// 0.5 s at 44100 Hz are 22050 frames, and the Ogg test expects exactly that many: the loop fade
// must not change the length.
const char* const kStereoLoop =
    "rate 44100\nchannels 2\nlength 0.5\nloop 0.05\nseed 4\n"
    "notes wave saw lowpass 900 bpm 240 beat 0.5 pan -0.5 decay 0.1 sustain 0.5 : A2 C3+E3 - G2:2\n"
    "noise bandpass 2000 resonance 2 pan 0.7 gain 0.3\n";
// Like the other two texts it needs a "seed " line, because the determinism test searches for that
// word to change the seed.
const char* const kWideBand =
    "rate 48000\nlength 0.2\nseed 77\n"
    "tone wave square freq 300 vibrato 6 depth 1 detune 10 release 0.05\n"
    "noise highpass 5000 repeat 3 every 0.05 length 0.02 gain 0.5\n";

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, no reflection,
// computed with the checksum field zeroed.
uint32_t oggCrc(const uint8_t* p, size_t n) {
    // Starts at zero and is returned without a final inversion, unlike the CRC-32 of zip files, so
    // a stock routine for those would not match.
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // The highest bit goes first, so each byte enters at the top of the register.
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

TEST(SndGenOutput, SameDescriptionGivesSameBytesAndTheSeedMatters) {
    struct Case { const char* name; const char* text; };
    const Case cases[] = {{"mono impact", kImpact}, {"stereo loop", kStereoLoop}, {"48 kHz", kWideBand}};
    for (const Case& c : cases) {
        for (const char* kind : {"wav", "ogg"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + kind);
            const std::vector<uint8_t> first = generate(c.text, kind);
            const std::vector<uint8_t> second = generate(c.text, kind);
            // Two empty results would compare equal below and prove nothing.
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(first, second);
            std::string reseeded = c.text;
            // Puts a 1 in front of the existing digits, so the seeds 9, 4 and 77 become 19, 14 and
            // 177. Everything else in the text stays the same.
            reseeded.replace(reseeded.find("seed "), 5, "seed 1");
            EXPECT_NE(first, generate(reseeded, kind));
        }
    }
}

// Goes through the tool's command-line entry twice with different output names, so a name or a
// leftover of the first run that leaked into the bytes would show. The last check ties the tool to
// the in-memory path the other tests use.
TEST(SndGenOutput, RunsOfTheToolWriteTheSameFile) {
    const std::string dir = test_packs::scratchFolder();
    const std::string description = dir + "/impact.wav.sdesc";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(description) << kImpact;
    std::vector<std::vector<uint8_t>> runs;
    for (const char* name : {"/a.wav", "/b.wav"}) {
        const std::string output = dir + name;
        std::vector<std::string> args = {"sndGen", description, output};
        // The pointers refer to the strings in args, so args must stay alive and unchanged until
        // the call returns.
        char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
        FILE* sink = std::tmpfile();
        ASSERT_EQ(runSndGenTool(3, argv, sink, sink), 0);
        std::fclose(sink);
        runs.push_back(test_packs::readFile(output));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], generate(kImpact, "wav"));
}

TEST(SndGenWave, HeadersAreWellFormed) {
    struct Case { int rate, channels; const char* length; int frames; };
    const Case cases[] = {
        {22050, 1, "0.5", 11025},
        {44100, 2, "0.25", 11025},
        {48000, 1, "0.1", 4800},
        {48000, 2, "0.001", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        const std::string text = "rate " + std::to_string(c.rate) + "\nchannels " + std::to_string(c.channels) +
                                 "\nlength " + c.length + "\nnoise lowpass 3000\ntone freq 440 pan 0.5\n";
        const std::vector<uint8_t> b = generate(text, "wav");
        ASSERT_GE(b.size(), 44u);
        // Two bytes a sample: 11025 stereo frames make 44100 bytes.
        const uint32_t dataBytes = static_cast<uint32_t>(c.frames * c.channels * 2);
        EXPECT_EQ(tag(b, 0), "RIFF");
        // The RIFF size leaves out the tag and the size field itself, hence the 8.
        EXPECT_EQ(le32(b, 4), b.size() - 8);
        EXPECT_EQ(tag(b, 8), "WAVE");
        EXPECT_EQ(tag(b, 12), "fmt ");
        EXPECT_EQ(le32(b, 16), 16u);
        EXPECT_EQ(le16(b, 20), 1u);                                  // PCM
        EXPECT_EQ(le16(b, 22), static_cast<uint32_t>(c.channels));
        EXPECT_EQ(le32(b, 24), static_cast<uint32_t>(c.rate));
        // Bytes per second, for example 44100 * 2 * 2 = 176400; the field after it holds the bytes
        // of one frame.
        EXPECT_EQ(le32(b, 28), static_cast<uint32_t>(c.rate * c.channels * 2));
        EXPECT_EQ(le16(b, 32), static_cast<uint32_t>(c.channels * 2));
        EXPECT_EQ(le16(b, 34), 16u);
        EXPECT_EQ(tag(b, 36), "data");
        EXPECT_EQ(le32(b, 40), dataBytes);
        EXPECT_EQ(b.size(), 44u + dataBytes);
        // A sound that plays once ends in silence, never on a click.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(le16(b, b.size() - 2 * (c.channels - ch)), 0u);
    }
}

// Walks the file page by page, taking each page's size from its own segment table, so one wrong
// length derails all that follows. Every size is asserted before the bytes it covers are read.
TEST(SndGenOgg, PagesAreWellFormedAndEndAtTheLastFrame) {
    struct Case { const char* name; const char* text; int rate, channels, frames; };
    const Case cases[] = {
        {"mono 22050", kImpact, 22050, 1, 6615},
        {"stereo 44100", kStereoLoop, 44100, 2, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = generate(c.text, "ogg");
        size_t at = 0;
        int pages = 0;
        uint32_t serial = 0;
        int64_t lastGranule = -1;
        bool sawEnd = false;
        while (at < b.size()) {
            ASSERT_GE(b.size() - at, 27u);
            ASSERT_EQ(tag(b, at), "OggS");
            EXPECT_EQ(b[at + 4], 0u);                                 // version
            const uint8_t flags = b[at + 5];
            EXPECT_EQ((flags & 0x02) != 0, pages == 0);             // begins the stream
            EXPECT_FALSE(sawEnd);                                    // nothing after the end
            sawEnd = (flags & 0x04) != 0;
            int64_t granule = 0;
            // The position is stored low byte first, so the loop starts at the highest byte. Eight
            // bytes of 0xFF give -1, which marks a page on which no packet ends.
            for (int k = 7; k >= 0; --k)
                granule = (granule << 8) | b[at + 6 + k];
            if (pages == 0) serial = le32(b, at + 14);
            EXPECT_EQ(le32(b, at + 14), serial);
            EXPECT_EQ(le32(b, at + 18), static_cast<uint32_t>(pages));   // page sequence
            const uint32_t crc = le32(b, at + 22);
            // The table after the 27 fixed bytes holds one length of 0 to 255 per segment, and
            // their sum is the page body. A packet of 600 bytes takes the segments 255, 255 and
            // 90.
            const size_t segments = b[at + 26];
            ASSERT_GE(b.size() - at, 27 + segments);
            size_t body = 0;
            for (size_t s = 0; s < segments; ++s)
                body += b[at + 27 + s];
            const size_t pageSize = 27 + segments + body;
            ASSERT_LE(at + pageSize, b.size());
            std::vector<uint8_t> page(b.begin() + at, b.begin() + at + pageSize);
            // Only the copy is changed; the stored checksum was read from the original beforehand.
            page[22] = page[23] = page[24] = page[25] = 0;
            EXPECT_EQ(oggCrc(page.data(), page.size()), crc) << "page " << pages;
            if (pages == 0) {
                // The Vorbis identification header: type 1, "vorbis", version 0, channels, rate.
                const size_t p = at + 27 + segments;
                // The fields read below end at byte 16: 1 for the type, 6 for the name, 4 for the
                // version, 1 for the channels and 4 for the rate.
                ASSERT_GE(body, 16u);
                EXPECT_EQ(b[p], 1u);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[p + 1]), 6), "vorbis");
                EXPECT_EQ(le32(b, p + 7), 0u);
                EXPECT_EQ(b[p + 11], static_cast<uint32_t>(c.channels));
                EXPECT_EQ(le32(b, p + 12), static_cast<uint32_t>(c.rate));
            }
            // A page without a finished packet carries no position and must not replace the last
            // real one.
            if (granule != -1) lastGranule = granule;
            at += pageSize;
            ++pages;
        }
        EXPECT_TRUE(sawEnd);
        // The identification header has the first page to itself and audio starts on a fresh page
        // after the other headers, so a valid stream has at least three.
        EXPECT_GE(pages, 3);
        // Vorbis codes in whole blocks, so the final position is what tells a decoder where to
        // cut. It counts frames, not samples: 22050 for the stereo case.
        EXPECT_EQ(lastGranule, c.frames);
    }
}

TEST(SndGenDescription, FaultsAreRefusedWithTheirLine) {
    struct Case { const char* name; const char* text; const char* error; };
    const Case cases[] = {
        {"odd rate", "rate 8000\nlength 1\ntone\n", "line 1: rate must be 22050, 44100 or 48000"},
        {"three channels", "channels 3\nlength 1\ntone\n", "line 1: channels must be 1 or 2"},
        {"unknown statement", "length 1\nvolume 3\ntone\n", "line 2: unknown statement \"volume\""},
        {"unknown key", "length 1\n\n// a comment\ntone colour red\n", "line 4: unknown key \"colour\""},
        {"noise key on a tone", "length 1\ntone density 4\n", "line 2: unknown key \"density\""},
        {"key without value", "length 1\nnoise gain\n", "line 2: key \"gain\" has no value"},
        {"not a number", "length 1\ntone freq 4x0\n", "line 2: freq needs a number, not \"4x0\""},
        {"not finite", "length 1\ntone gain nan\n", "line 2: gain needs a number"},
        {"out of range", "length 1\ntone freq 0\n", "line 2: freq 0 is outside"},
        {"negative length", "length -2\ntone\n", "line 1: length -2 is outside"},
        {"bad note", "length 1\nnotes : A4 H2\n", "line 2: \"H2\" is not a note"},
        {"notes without notes", "length 1\nnotes bpm 90\n", "line 2: notes needs"},
        {"repeat without every", "length 1\ntone repeat 3\n", "line 2: repeat needs every > 0"},
        {"statement with two values", "length 1 2\ntone\n", "line 1: \"length\" takes exactly one value"},
        {"no length", "tone freq 200\n", "the description has no length"},
        {"no layer", "length 1\n", "the description has no layer"},
        {"loop fade too long", "length 0.1\nloop 0.2\ntone\n", "the loop fade is not shorter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SndDescription d;
        std::string error;
        EXPECT_FALSE(parseSndDescription(c.text, d, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SndGenDescription, AFailedRunLeavesTheEarlierOutputAlone) {
    const std::string dir = test_packs::scratchFolder();
    const std::string description = dir + "/broken.wav.sdesc";
    const std::string output = dir + "/broken.wav";
    std::ofstream(description) << "length 1\ntone freq high\n";
    std::ofstream(output) << "earlier";
    struct Case { const char* name; std::string input, output; int code; };
    const Case cases[] = {
        {"faulty description", description, output, 1},
        {"missing description", dir + "/none.sdesc", output, 1},
        {"output of another kind", description, dir + "/broken.mp3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"sndGen", c.input, c.output};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
        FILE* sink = std::tmpfile();
        EXPECT_EQ(runSndGenTool(3, argv, sink, sink), c.code);
        std::fclose(sink);
        EXPECT_EQ(test_packs::readFile(output), test_packs::bytesOf("earlier"));
        // No partial file may stay beside the output after a refused run.
        EXPECT_FALSE(std::filesystem::exists(c.output + ".part"));
    }
}

TEST(SndGenSynth, LoudLayersClampAtFullScaleInsteadOfWrapping) {
    // Without normalising, a square at 16 times full scale sits on the rails:
    // a wrapped conversion would scatter values over the whole range.
    const SndFrames f = render("length 0.1\npeak 0\ntone wave triangle freq 100 gain 16\n");
    // The text renders 2205 mono frames. A triangle that peaks at full scale with gain 1 is beyond
    // it for about 15/16 of the time at gain 16, well above the 80 percent asked for.
    int rails = 0, positive = 0;
    for (int16_t v : f.values) {
        if (v == 32767 || v == -32768) ++rails;
        if (v > 0) ++positive;
    }
    EXPECT_GT(rails, static_cast<int>(f.values.size()) * 8 / 10);
    // Catches what the rail count alone would miss: positive overflow turned into -32768 also sits
    // on a rail, but leaves too few values above zero.
    EXPECT_GT(positive, static_cast<int>(f.values.size()) * 4 / 10);
}

TEST(SndGenSynth, ALoopRunsFromItsLastFrameIntoItsFirstWithoutAJump) {
    // 7.3 Hz leaves a part cycle over the second: only the fade of the tail
    // over the head joins the ends. Played round and round, no step across
    // the joint or the faded head is much bigger than the steps of the
    // untouched rest of the sound.
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        {"tone", "length 1\nloop 0.1\ntone freq 7.3\n"},
        {"filtered noise", "length 1\nloop 0.1\nseed 5\nnoise lowpass 200\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SndFrames f = render(c.text);
        ASSERT_EQ(f.frames, 22050);
        // 0.1 s at 22050 Hz: frames 0 to 2204 hold the fade and frame 2205 is the first untouched
        // one.
        const int faded = 2205;
        // The distance from the frame before, wrapping round: for frame 0 that is frame 22049, the
        // joint of the loop. Values can be indexed by frame only because both cases are mono.
        auto step = [&](int i) { return std::abs(f.values[i] - f.values[(i + f.frames - 1) % f.frames]); };
        int natural = 0;
        // Starts one past the first untouched frame, so both ends of every measured step lie
        // outside the fade.
        for (int i = faded + 1; i < f.frames; ++i)
            natural = std::max(natural, step(i));
        // A silent result would set the limit to zero and then pass every step below.
        ASSERT_GT(natural, 0);
        // Covers the joint, the fade and the step out of it at frame 2205. The assertion stops at
        // the first bad frame instead of reporting thousands.
        for (int i = 0; i <= faded; ++i)
            ASSERT_LE(step(i), 2 * natural) << "frame " << i;
    }
}

TEST(SndGenSynth, NoteNames) {
    struct Case { const char* name; double hz; };
    // Valid names follow equal temperament from A4 = 440 Hz: C4 lies nine semitones lower, 440 *
    // 2^(-9/12) = 261.6256. Zero is the answer for a name that is refused: a lower-case letter, a
    // doubled sharp, a missing octave, trailing text or an empty name.
    const Case cases[] = {
        {"A4", 440.0}, {"A2", 110.0}, {"C4", 261.6256}, {"C#4", 277.1826}, {"Db4", 277.1826},
        {"Bb3", 233.0819}, {"G#1", 51.9131}, {"E8", 5274.0409},
        {"H2", 0.0}, {"A9", 0.0}, {"A", 0.0}, {"C##4", 0.0}, {"a4", 0.0}, {"A4x", 0.0}, {"", 0.0},
    };
    // The table is rounded to four decimals, so the tolerance has to be wider than that rounding.
    for (const Case& c : cases)
        EXPECT_NEAR(sndNoteFrequency(c.name), c.hz, 1e-3) << c.name;
}
