// The match is heard: the arena's all-computer match played in this process
// with sound on, through SDL's dummy device (which pulls blocks at the audio
// rate) and through its disk device (which writes the stream to a file).
// While the match plays the device's callback is served by the mixer in
// pieces of at most 2048 frames; the music is in the stream from its start
// and the shots once they are fired. Sound changes nothing of the match:
// with sound on, with "/nosound" and in the headless bench the checksum of
// every tick is the same.
//
// Every wait here is for a number of device callbacks, never for a time
// (the deadline only keeps a broken driver from hanging the test). The
// block rate the dummy device ran at is printed, not asserted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/platform/tavoSoundOutput.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoMusic.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/simBench.h"
#include "game/player/playerInput.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = QUORVEL_BINARY_DIR;

constexpr int kMatchTicks      = 3600;   // the match's first minute
constexpr int kBlockFrames     = 2048;
constexpr int kBlockBytes      = kBlockFrames * 4;   // 16-bit stereo

// The sounds of shots: the units' fire and the projectiles' impacts.
const char* const kShotSounds[] = {
    "Unit_RifleFire",   "Unit_LightGunFire", "Unit_CannonLightFire", "Unit_TankFire",    "Unit_MissileLaunch",
    "Unit_TurretFire",  "Unit_ChainGunFire", "Proj_HitSmall",        "Proj_HitMedium",   "Proj_HitGround",
    "Proj_HitHeavy",    "Proj_MissilePop",   "Proj_ShellGround",     "Proj_BlastMedium", "Proj_MissileHit",
    "Fighter_LaserHit", "Fighter_LaserHitAir",
};

// The samples of the shots' sounds loaded so far (a sample loads on its
// first play).
std::set<const CSoundSample*> shotSamples() {
    std::set<const CSoundSample*> out;
    for (const char* name : kShotSounds) {
        const SoundRef* ref = getSound(name);
        if (ref == nullptr || ref->def == nullptr) continue;
        for (const CSoundWave& wave : ref->def->waves)
            if (wave.sample != nullptr) out.insert(wave.sample);
    }
    return out;
}

// The handle of a shot's one-shot voice with at least `frames` frames still
// to play; 0 when there is none.
uint8_t freshShotVoice(int frames) {
    const std::set<const CSoundSample*> shots = shotSamples();
    for (int handle = 1; handle <= kMixerVoiceCount; ++handle) {
        const MixerVoice v = mixerVoiceState(static_cast<uint8_t>(handle));
        if ((v.flags & kVoiceActive) == 0 || (v.flags & kVoiceLooping) != 0 || shots.count(v.sample) == 0)
            continue;
        if (v.sample->frameCount - v.position >= frames)
            return static_cast<uint8_t>(handle);
    }
    return 0;
}

// Silences every looping voice (the crafts' engines set their level again
// on their next tick).
void muteLoops() {
    for (int handle = 1; handle <= kMixerVoiceCount; ++handle)
        if ((mixerVoiceState(static_cast<uint8_t>(handle)).flags & kVoiceLooping) != 0)
            mixerSetLoopGain(static_cast<uint8_t>(handle), 0.0f);
}

// Waits until the device has called back `count` more times; false when a
// broken driver never does.
bool awaitCallbacks(uint64_t count) {
    const uint64_t target = soundOutputStats().callbacks + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (soundOutputStats().callbacks < target) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The volume settings: music alone, or the effects alone.
void hearOnly(bool music) {
    symSet("MusicVol", music ? "60" : "0");
    symSet("SoundVol", music ? "0" : "80");
    symSet("MenuVol", "0");
    symSet("AnnouncerVol", "0");
}

std::vector<int16_t> readSamples(const fs::path& path, uintmax_t from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return out;
}

bool anyLoud(const std::vector<int16_t>& samples, size_t from, size_t to) {
    for (size_t i = from; i < to && i < samples.size(); ++i)
        if (samples[i] != 0) return true;
    return false;
}

uintmax_t fileSize(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

class SoundMatch : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        soundOutputStop();
        musicStop();
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"})
            unsetenv(name);
        ShippedMapTest::TearDown();
    }

    // The game data loaded as the program loads it once the log-in is
    // authorized, with the program's command line after its name (the sound
    // switch) and the boot script's volume settings.
    void prepare(std::vector<const char*> commandLine, bool musicAlone) {
        resetSoundOutputStats();
        settings.SetBaseFolder(kBuild.string());
        ASSERT_TRUE(settings.Load()) << "the base pack is missing: build the pack_varnBase target first";
        commandLine.insert(commandLine.begin(), "quorvel");
        app.ParseCommandLine(static_cast<int>(commandLine.size()), commandLine.data());
        hearOnly(musicAlone);
        app.GetVersionString();
        loadKeyBindings();
        initPlayerInputActions();
        app.LoadData();
        ASSERT_NE(gameDataRoot(), nullptr);
    }

    // The arena loaded as the headless program plays it (drawn, no pacing),
    // with no tick run yet.
    void loadArena() {
        SSimBenchConfig config = arenaBenchConfig(kMatchTicks);
        config.loadOptions = "nowait";
        config.ticks = 0;
        std::vector<uint32_t> none;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, none, error)) << error;
    }

    std::vector<uint32_t> headlessChecksums() {
        return match_test::headlessBenchChecksums(fs::path(scratch) / "headless", kArenaBenchMap, kMatchTicks);
    }

    // Runs the rest of the minute after its first tick; at the first shot
    // that has three blocks still to play, `onShot` is called with the match
    // held still.
    std::vector<uint32_t> playMinute(const std::function<void()>& onShot) {
        bool heard = false;
        return runFrames(kMatchTicks - 1, [&](size_t) {
            announcedStart = announcedStart || announcerPlays("MatchStart");
            if (heard || freshShotVoice(3 * kBlockFrames) == 0) return;
            heard = true;
            onShot();
        });
    }

    // A voice of the announcer's category plays the named sound.
    static bool announcerPlays(const char* name) {
        const SoundRef* sound = getSound(name);
        if (sound == nullptr || sound->def == nullptr) return false;
        for (int handle = 1; handle <= kMixerVoiceCount; ++handle) {
            const MixerVoice v = mixerVoiceState(static_cast<uint8_t>(handle));
            for (const CSoundWave& wave : sound->def->waves)
                if (v.sample != nullptr && v.sample == wave.sample && v.category == 2) return true;
        }
        return false;
    }

    bool announcedStart = false;   // seen while the minute played

    // The generated track's size: the track that plays is known by it.
    static int trackBytes(const char* name) {
        return static_cast<int>(fileSize(kBuild / "generated" / "data" / "sounds" / "music" / (std::string(name) + ".ogg")));
    }
};

TEST_F(SoundMatch, TheDummyDeviceIsServedByTheMixerWhileTheMatchPlays) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_NO_FATAL_FAILURE(prepare({}, true));
    ASSERT_TRUE(soundOutputRunning()) << "sound on, but no output: " << soundOutputError();
    ASSERT_NO_FATAL_FAILURE(loadArena());
    const auto started = std::chrono::steady_clock::now();
    resetSoundOutputStats();

    // The first tick runs the queued lines of the data load and the map
    // load: the volumes, then the match's track after the menus'.
    std::vector<uint32_t> checksums = runFrames(1);
    ASSERT_EQ(checksums.size(), 1u);
    ASSERT_TRUE(isMusicPlaying());
    EXPECT_EQ(musicState().length, trackBytes("MatchTheme")) << "the match plays another track than its own";
    const CMixerSettings volumes = mixerSettingsState();
    EXPECT_FLOAT_EQ(volumes.musicVolume, 0.6f) << "the player's volumes were not applied";
    for (int category = 0; category < 3; ++category)
        EXPECT_EQ(volumes.categoryVolume[category], 0.0f) << category;

    // The music alone: heard from its start.
    resetSoundOutputStats();
    ASSERT_TRUE(awaitCallbacks(3));
    CSoundOutputStats music = soundOutputStats();
    EXPECT_GT(music.loudPieces, 0u) << "the music's samples are not in the blocks";
    EXPECT_GT(music.peak, 0);

    // The effects alone: once a shot plays, and with every loop silenced,
    // the blocks hold its samples.
    hearOnly(false);
    consoleExecute("sound updateVolumes");
    CSoundOutputStats shot;
    const std::vector<uint32_t> rest = playMinute([&] {
        muteLoops();
        resetSoundOutputStats();
        awaitCallbacks(2);
        shot = soundOutputStats();
    });
    checksums.insert(checksums.end(), rest.begin(), rest.end());
    ASSERT_EQ(checksums.size(), static_cast<size_t>(kMatchTicks));
    EXPECT_GT(shot.callbacks, 0u) << "no shot was heard in the match's first minute";
    EXPECT_GT(shot.loudPieces, 0u) << "a shot played, but the blocks hold none of it";
    EXPECT_GT(shot.peak, 0);
    EXPECT_TRUE(announcedStart) << "the match began unannounced";

    // The callback asks the mixer in pieces of at most a block.
    const CSoundOutputStats last = soundOutputStats();
    for (const CSoundOutputStats& s : {music, shot, last}) {
        EXPECT_GT(s.maxPiece, 0);
        EXPECT_LE(s.maxPiece, kSoundOutputPieceFrames);
        EXPECT_GE(s.pieces, s.callbacks);
    }

    // Measured, not asserted: the blocks the device pulled a second.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const uint64_t blocks = music.callbacks + shot.callbacks + last.callbacks;
    if (seconds > 0.0) {
        std::printf("[ measured ] %llu device blocks in %.2f s: %.1f blocks a second\n",
                    static_cast<unsigned long long>(blocks), seconds, static_cast<double>(blocks) / seconds);
        RecordProperty("blocksPerSecond", std::to_string(static_cast<double>(blocks) / seconds));
    }

    // Sound changes nothing of the match.
    const std::vector<uint32_t> headless = headlessChecksums();
    ASSERT_EQ(headless.size(), checksums.size());
    EXPECT_EQ(simBenchFirstDifference(checksums, headless), 0) << "the match with sound parts from the headless one";
    fs::remove_all(replayFolder());
}

TEST_F(SoundMatch, TheDiskDeviceWritesTheMusicFromItsStartAndTheShots) {
    const fs::path stream = fs::path(scratch) / "stream.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(prepare({}, true));
    ASSERT_TRUE(soundOutputRunning()) << soundOutputError();
    ASSERT_NO_FATAL_FAILURE(loadArena());

    // Until the first tick applies the volumes every block is silence; the
    // stream written after it holds the music (nothing else is heard).
    ASSERT_EQ(runFrames(1).size(), 1u);
    ASSERT_TRUE(isMusicPlaying());
    const uintmax_t musicFrom = fileSize(stream);
    ASSERT_TRUE(awaitCallbacks(4));
    const std::vector<int16_t> music = readSamples(stream, musicFrom);
    ASSERT_GE(music.size(), static_cast<size_t>(2 * kBlockFrames));
    EXPECT_TRUE(anyLoud(music, 0, music.size())) << "the stream holds no music after its start";

    // The effects alone; at the first shot the loops are silenced, and the
    // blocks mixed after that (the second on) hold the shot.
    hearOnly(false);
    consoleExecute("sound updateVolumes");
    uintmax_t shotFrom = 0;
    bool written = false;
    playMinute([&] {
        muteLoops();
        shotFrom = fileSize(stream);
        written = awaitCallbacks(4);
    });
    ASSERT_NE(shotFrom, 0u) << "no shot was heard in the match's first minute";
    ASSERT_TRUE(written);
    const std::vector<int16_t> shot = readSamples(stream, shotFrom);
    EXPECT_TRUE(anyLoud(shot, kBlockBytes / 2, 3 * kBlockBytes / 2))
        << "the stream holds no sound after the shot (" << shot.size() << " values written after it)";
    fs::remove_all(replayFolder());
}

TEST_F(SoundMatch, WithNosoundNothingStartsAndTheMatchTicksAlike) {
    ASSERT_NO_FATAL_FAILURE(prepare({"/nosound"}, true));
    EXPECT_FALSE(app.options.soundEnabled);
    EXPECT_FALSE(soundOutputRunning());
    ASSERT_NO_FATAL_FAILURE(loadArena());
    const std::vector<uint32_t> checksums = runFrames(kMatchTicks);
    ASSERT_EQ(checksums.size(), static_cast<size_t>(kMatchTicks));
    EXPECT_FALSE(isMusicPlaying()) << "\"music start\" loaded a track with sound off";
    EXPECT_EQ(soundOutputStats().callbacks, 0u);

    const std::vector<uint32_t> headless = headlessChecksums();
    ASSERT_EQ(headless.size(), checksums.size());
    EXPECT_EQ(simBenchFirstDifference(checksums, headless), 0) << "the match with /nosound parts from the headless one";
    fs::remove_all(replayFolder());
}

}  // namespace
