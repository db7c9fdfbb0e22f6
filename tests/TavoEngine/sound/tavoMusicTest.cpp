// The music stream: tracks found and refused by name, the header window
// growing until the headers fit, blocks filled across the track's end,
// one-channel tracks on both sides, and damaged tracks ending instead of
// spinning inside the mixer's callback.

#include "TavoEngine/sound/tavoMusic.h"

#include <gtest/gtest.h>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "tests/support/testPacks.h"
#include "tools/sndGen/sndFiles.h"

namespace {

// Counted in frames, not values: a two-sided block holds kBlock * 2 interleaved values, which is
// why buffers and indices below are doubled.
constexpr int kBlock = kMixerBlockFrames;

// A sine track of `frames` frames at 44100 Hz through the sound generator's
// encoder; the right side (when there is one) is half the left.
std::vector<uint8_t> toneTrack(int channels, int frames) {
    SndFrames f;
    f.rate     = 44100;
    f.channels = channels;
    f.frames   = frames;
    for (int i = 0; i < frames; ++i) {
        // The phase step of 0.05 makes one wave about 126 frames long, and the peak of 12000 stays
        // well inside int16_t. The wave starts at zero, so tests look for sound across a stretch
        // of frames, not in the first one.
        const int16_t v = static_cast<int16_t>(12000.0 * std::sin(i * 0.05));
        f.values.push_back(v);
        if (channels == 2) f.values.push_back(static_cast<int16_t>(v / 2));
    }
    std::vector<uint8_t> out;
    std::string error;
    // A non-fatal check, because gtest's ASSERT macros can't be used in a function that returns a
    // value. After a failed encode the caller still gets whatever is in out.
    EXPECT_TRUE(encodeOgg(f, 0.4, 7, out, error)) << error;
    return out;
}

// A two-channel track through libvorbis itself, with a comment of
// `commentBytes` bytes to make the headers as long as a test needs, and
// `frames` frames of a tone after them (none at all, not even the end of
// the stream, when `frames` is 0: a file of headers only).
std::vector<uint8_t> vorbisTrack(int commentBytes, int frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    // The encoder settings must be in info before the analysis state is built from it, and the
    // block in turn is built from that state.
    EXPECT_EQ(vorbis_encode_init_vbr(&info, 2, 44100, 0.4f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    const std::string text(static_cast<size_t>(commentBytes), 'x');
    if (commentBytes > 0) vorbis_comment_add_tag(&comment, "PADDING", text.c_str());
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 12);
    ogg_packet id, com, code;
    vorbis_analysis_headerout(&dsp, &comment, &id, &com, &code);
    // A Vorbis stream must begin with these three packets in this order: identification, comment,
    // then codebooks.
    ogg_stream_packetin(&stream, &id);
    ogg_stream_packetin(&stream, &com);
    ogg_stream_packetin(&stream, &code);
    std::vector<uint8_t> out;
    ogg_page page;
    // A page only points into memory owned by the stream, so its header and body are copied out
    // before the next page is asked for. The flush below forces the headers out even when they
    // don't fill a page, so audio begins on a page of its own.
    auto take = [&](ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0) take(page);
    if (frames > 0) {
        float** buffer = vorbis_analysis_buffer(&dsp, frames);
        for (int i = 0; i < frames; ++i)
            buffer[0][i] = buffer[1][i] = 0.3f * static_cast<float>(std::sin(i * 0.05));
        vorbis_analysis_wrote(&dsp, frames);
        // Writing zero frames marks the end of the input. Without it the encoder would hold back
        // the last blocks and never set the end-of-stream flag.
        vorbis_analysis_wrote(&dsp, 0);
        ogg_packet packet;
        // Each block is analysed, passed through the bitrate manager and collected as packets.
        // Inside the loop only full pages are taken; the flush after it writes the last, partly
        // filled one.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) take(page);
            }
        }
        while (ogg_stream_flush(&stream, &page) != 0) take(page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Maps a name as musicStart takes it to its path in the pack: "sub/menu" becomes
// "data/sounds/music/sub/menu.ogg".
std::string trackPath(const std::string& name) {
    return "data/sounds/music/" + name + ".ogg";
}

// The playing track and the mounted packs are global and outlive a test, so each test ends by
// stopping the music and then unmounting.
class Music : public testing::Test {
protected:
    void TearDown() override {
        musicStop();
        unmountAllPacks();
    }
    void Mount(std::vector<CPackSource> members) {
        // A fatal failure only leaves the function it happens in, so it is checked here and again
        // by callers, which wrap Mount in the same macro.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountSources(members));
    }
    // One block of music at full volume.
    static std::vector<int32_t> Block(int frames = kBlock) {
        // The buffer starts as zeros, so any other value in it came from musicMix. Each call also
        // moves the track on by the frames it mixes.
        std::vector<int32_t> mix(static_cast<size_t>(frames) * 2, 0);
        musicMix(mix.data(), frames, 1.0f);
        return mix;
    }
    // The range is in frames and excludes its end: 0 to 100 looks at values 0 to 199. The caller
    // must keep it within the block.
    static bool Silent(const std::vector<int32_t>& mix, int from, int to) {
        for (int i = from * 2; i < to * 2; ++i)
            if (mix[static_cast<size_t>(i)] != 0) return false;
        return true;
    }
};

TEST_F(Music, StartFindsTracksByFileNameAndStopsTheLastOne) {
    // The junk file starts with the real Ogg page mark, so looking at the first four bytes is not
    // enough to refuse it.
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("arena"), toneTrack(2, 20000)},
                                   {trackPath("sub/menu"), toneTrack(2, 20000)},
                                   {trackPath("junk"), test_packs::bytesOf("OggS but not really a stream")}}));
    // The climbing and absolute names would both lead to the existing arena track if followed, so
    // they must be refused for their form, not because a file is missing.
    struct Case {
        const char* what;
        const char* name;
        bool        plays;
    } const cases[] = {
        {"a track", "arena", true},
        {"a track in a folder", "sub/menu", true},
        {"a missing track", "nothere", false},
        {"a file that is not Ogg Vorbis", "junk", false},
        {"a name that climbs out", "../music/arena", false},
        {"an absolute name", "/data/sounds/music/arena", false},
        {"a name with a control character", "are\na", false},
        {"an empty name", "", false},
        {"no name", nullptr, false},
    };
    for (const Case& c : cases) {
        // Restarted for every case so there is a track to stop; otherwise a refused name would
        // pass simply because nothing was playing.
        ASSERT_TRUE(musicStart("arena")) << "set-up";
        EXPECT_EQ(musicStart(c.name), c.plays) << c.what;
        EXPECT_EQ(isMusicPlaying(), c.plays) << c.what << ": the earlier track is stopped either way";
        const CMusicState s = musicState();
        if (!c.plays) {
            EXPECT_EQ(s.length, 0) << c.what << ": the data is freed";
            EXPECT_TRUE(Silent(Block(), 0, kBlock)) << c.what;
        } else {
            EXPECT_FALSE(Silent(Block(), 0, kBlock)) << c.what;
        }
    }
}

TEST_F(Music, StopWithoutATrackAndTwiceIsHarmless) {
    musicStop();
    EXPECT_FALSE(isMusicPlaying());
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("arena"), toneTrack(2, 20000)}}));
    ASSERT_TRUE(musicStart("arena"));
    // Leaves the track part-way through, so the check for zero pending frames follows real
    // decoding.
    Block(100);
    musicStop();
    musicStop();
    EXPECT_FALSE(isMusicPlaying());
    EXPECT_EQ(musicState().pendingFrames, 0);
    EXPECT_TRUE(Silent(Block(), 0, kBlock));
}

TEST_F(Music, HeadersLongerThanTheFirstWindowOpenInAWiderOne) {
    // The expected windows grow by half each time: 5000, 7500, 11250. The comment lengths work
    // only while the headers without padding take roughly 2000 to 4500 bytes, so a change in
    // encoder settings can shift a case into another window.
    struct Case {
        const char* what;
        int         comment;
        int         window;
    } const cases[] = {
        {"short headers", 0, 5000},
        {"headers past 5000 bytes", 3000, 7500},
        {"headers past 7500 bytes", 6000, 11250},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> track = vorbisTrack(c.comment, 40000);
        ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("long"), track}}));
        EXPECT_TRUE(musicStart("long")) << c.what;
        const CMusicState s = musicState();
        EXPECT_EQ(s.headerWindow, c.window) << c.what << " (" << track.size() << " bytes)";
        EXPECT_GT(s.position, 0) << c.what;
        EXPECT_FALSE(Silent(Block(), 0, kBlock)) << c.what;
        // Every round mounts its track under the same path, so the previous one is stopped and
        // unmounted first.
        musicStop();
        unmountAllPacks();
    }
}

TEST_F(Music, AShortTrackLoopsWithinOneBlock) {
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("short"), toneTrack(2, 600)}}));
    ASSERT_TRUE(musicStart("short"));
    for (int block = 0; block < 3; ++block) {
        const std::vector<int32_t> mix = Block();
        // Checking by quarters catches a block that goes quiet after the track's end, which a
        // check of the whole block would miss.
        for (int quarter = 0; quarter < 4; ++quarter)
            EXPECT_FALSE(Silent(mix, quarter * kBlock / 4, (quarter + 1) * kBlock / 4))
                << "block " << block << ", quarter " << quarter;
    }
    EXPECT_TRUE(isMusicPlaying());
}

TEST_F(Music, BlocksJoinWithoutLosingFramesAcrossTheirEdges) {
    // The same stretch of a track mixed as one block or as pieces whose
    // edges fall inside decoded frames gives the same values.
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("arena"), toneTrack(2, 30000)}}));
    ASSERT_TRUE(musicStart("arena"));
    const std::vector<int32_t> whole = Block(3000);
    // Starting again rewinds the track, so the pieces cover the same frames as the whole: 1 + 999
    // + 7 + 1993 = 3000.
    ASSERT_TRUE(musicStart("arena"));
    std::vector<int32_t> pieces;
    for (int n : {1, 999, 7, 1993}) {
        const std::vector<int32_t> part = Block(n);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(pieces, whole);
}

TEST_F(Music, AOneChannelTrackFeedsBothSidesAndVolumeScales) {
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("mono"), toneTrack(1, 20000)}}));
    ASSERT_TRUE(musicStart("mono"));
    EXPECT_EQ(musicState().channels, 1);
    const std::vector<int32_t> full = Block();
    // Without this, two silent sides would pass as equal.
    ASSERT_FALSE(Silent(full, 0, kBlock));
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(full[i * 2], full[i * 2 + 1]) << "frame " << i;

    // Restarted so that both volumes are compared over the same frames. The tolerance of 1 allows
    // for rounding: a full value of 7 halves to 3 here, while 3.5 may be rounded to 4.
    ASSERT_TRUE(musicStart("mono"));
    std::vector<int32_t> half(kBlock * 2, 0);
    musicMix(half.data(), kBlock, 0.5f);
    for (int i = 0; i < kBlock * 2; ++i)
        ASSERT_LE(std::abs(half[i] - full[i] / 2), 1) << "value " << i;
}

TEST_F(Music, DamagedTracksEndInsteadOfSpinning) {
    // A file of headers only opens but never yields a frame; a file cut
    // inside the head of its first audio page yields no step at all.
    std::vector<uint8_t> cut = toneTrack(2, 20000);
    // The intact track is played first only to learn where its audio begins.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{trackPath("whole"), cut}}, "whole"));
    ASSERT_TRUE(musicStart("whole"));
    // An Ogg page header is at least 27 bytes long, so keeping 20 bytes past the headers ends the
    // file inside it. The position is read before musicStop clears the track.
    cut.resize(static_cast<size_t>(musicState().position) + 20);
    musicStop();
    ASSERT_NO_FATAL_FAILURE(
        test_packs::mountSources({{trackPath("headers"), vorbisTrack(0, 0)}, {trackPath("cut"), cut}}, "damaged"));
    for (const char* name : {"headers", "cut"}) {
        // Both files have whole headers, so starting succeeds and the damage only shows once
        // mixing asks for audio. That Block returns at all is part of the test.
        ASSERT_TRUE(musicStart(name)) << name;
        EXPECT_TRUE(Silent(Block(), 0, kBlock)) << name;
        EXPECT_FALSE(isMusicPlaying()) << name;
        EXPECT_TRUE(Silent(Block(), 0, kBlock)) << name;
    }
}

TEST_F(Music, TheMixerAddsTheTrackThroughItsCallback) {
    ASSERT_NO_FATAL_FAILURE(Mount({{trackPath("arena"), toneTrack(2, 20000)}}));
    // The mixer's state is global too, and the fixture doesn't reset it, so this test does so
    // before and after.
    mixerResetForTest();
    mixerInit(44100, musicMix);
    mixerSetMusicVolume(1.0f);
    ASSERT_TRUE(musicStart("arena"));
    std::vector<int16_t> out(kBlock * 2, 0);
    // The result is in frames, so it equals kBlock although the buffer holds twice as many values.
    EXPECT_EQ(mixerRead(out.data(), kBlock), kBlock);
    bool heard = false;
    for (int16_t v : out) heard = heard || v != 0;
    EXPECT_TRUE(heard);
    mixerResetForTest();
}

}  // namespace
