// The sound front end: plays turned into mixer voices (the distance test,
// the "2D" flag, categories), loops steered by handle, the listener, the
// volume symbols, start-up with and without a device, and the six sound
// commands.

#include "TavoEngine/sound/tavoSoundFront.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoSoundOutput.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoMusic.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "tests/support/heardSounds.h"
#include "tests/support/testGameApp.h"
#include "tests/support/testPacks.h"
#include "tools/sndGen/sndFiles.h"

namespace {

using sound_test::audibleSound;
using sound_test::heardVoices;

// Puts the recorded plays and the on-demand sound defaults back around each test. The defaults are
// set explicitly because no definition file is loaded here, and sounds made on demand would
// otherwise have no usable gain or range.
class SoundPlay : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        sound_test::resetHeard();
        setSoundDefaultsForTest(CSoundParams());   // as the shipped "default" entry gives them
    }
};

TEST_F(SoundPlay, LookupsByNameAndHash) {
    EXPECT_EQ(getSound(nullptr), nullptr);
    EXPECT_EQ(getSound(""), nullptr);
    // A lookup by hash only finds records that exist already; it cannot make one, because a hash
    // does not give the name back.
    EXPECT_EQ(findSoundByHash(nameHashNoCase("Boom.wav")), nullptr) << "nothing made yet";

    SoundRef* boom = getSound("Boom.wav");
    ASSERT_NE(boom, nullptr) << "a name without a definition still has a record";
    EXPECT_EQ(getSound("BOOM.WAV"), boom) << "the case of A-Z does not matter";
    EXPECT_EQ(findSoundByHash(nameHashNoCase("boom.wav")), boom);
    EXPECT_EQ(soundNameHash("Boom.wav"), nameHashNoCase("boom.wav"));
    EXPECT_EQ(soundNameHash(""), 0u);
    EXPECT_EQ(boom->params.farDistance, 100.0f);
    EXPECT_EQ(boom->params.nearDistance, 5.0f);

    clearSoundRefs();
    EXPECT_EQ(findSoundByHash(nameHashNoCase("boom.wav")), nullptr) << "asked again by name after a clear";
    EXPECT_EQ(soundNameHash("boom.wav"), nameHashNoCase("boom.wav"));
    EXPECT_NE(findSoundByHash(nameHashNoCase("boom.wav")), nullptr) << "soundNameHash makes the record";
}

// Names are separated by spaces or tabs, and quotes keep a name with spaces together. Outer blanks
// do not count, so a list of blanks alone gives null.
TEST_F(SoundPlay, RandomSoundFromAList) {
    struct Case {
        const char* text;
        std::set<std::string> allowed;   // empty: null
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"Single.wav", {"Single.wav"}},
        {" Single.wav ", {"Single.wav"}},
        {"A.wav B.wav C.wav", {"A.wav", "B.wav", "C.wav"}},
        {"\"Two words.wav\"\tOther.wav", {"Two words.wav", "Other.wav"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        // With an even choice between two names, 64 draws all giving the same one has a chance of
        // 2 in 2^64, so seeing a single name means the choice is stuck.
        for (int i = 0; i < 64; ++i) {
            const SoundRef* s = getRandomSound(c.text);
            if (c.allowed.empty()) {
                EXPECT_EQ(s, nullptr) << c.text;
                continue;
            }
            ASSERT_NE(s, nullptr) << c.text;
            EXPECT_EQ(c.allowed.count(s->name), 1u) << c.text << " gave " << s->name;
            seen.insert(s->name);
        }
        if (c.allowed.size() > 1) {
            EXPECT_GT(seen.size(), 1u) << c.text << ": always the same pick";
        }
    }
}

// The far distance is measured from the listener and is itself still in range. Of the eight calls
// four are heard: Boom, the nearer Click, Announce and the flat Boom.
TEST_F(SoundPlay, OneShotsAndTheDistanceTest) {
    CSoundParams flat;
    flat.flags = kSoundFlag2D | kSoundFlagAnnouncer;
    flat.gain  = 0.5f;
    audibleSound("Announce", flat);
    // Click has both category flags so that the test shows which one decides. Its range of 10
    // gives the boundary checks below round numbers.
    CSoundParams shortRange;
    shortRange.farDistance = 10.0f;
    shortRange.flags       = kSoundFlagMenu | kSoundFlagAnnouncer;
    audibleSound("Click", shortRange);
    audibleSound("Boom");
    setSoundListener({100.0f, 0.0f, 0.0f});
    EXPECT_EQ(mixerSettingsState().listener[0], 100.0f) << "the mixer has the listener too";

    playSound3D(getSound("Boom"), {100.0f, 50.0f, 2.0f});
    // The offset from the listener is (0, 6, 8), whose length is exactly 10. The next call is off
    // by (10, 0.1, 0), about 10.0005, and falls just outside.
    playSound3D(getSound("Click"), {100.0f, 6.0f, 8.0f});     // exactly 10 away: heard
    playSound3D(getSound("Click"), {110.0f, 0.1f, 0.0f});     // just beyond 10: dropped
    playSound3D(getSound("Announce"), {0.0f, 0.0f, 0.0f});    // "2D": no position
    playSound3D(nullptr, {0.0f, 0.0f, 0.0f});
    playSound2D(nullptr);
    playSound2D(getSound("Boom"));
    playSound2D(getSound("NoSuchFile.wav"));                  // no sample: nothing

    const auto heard = heardVoices();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].name, "Boom");
    EXPECT_TRUE(heard[0].placed());
    EXPECT_EQ(heard[0].voice.y, 50.0f);
    EXPECT_EQ(heard[0].voice.z, 2.0f);
    EXPECT_EQ(heard[0].voice.nearDistance, 5.0f);
    // The voice stores the width of the falloff instead of the far distance: 100 minus the near
    // distance of 5 gives 95.
    EXPECT_EQ(heard[0].voice.distanceRange, 95.0f);
    EXPECT_EQ(heard[0].voice.category, 0);
    EXPECT_EQ(heard[1].name, "Click");
    EXPECT_EQ(heard[1].voice.category, 1) << "menu before announcer";
    EXPECT_EQ(heard[2].name, "Announce");
    EXPECT_FALSE(heard[2].placed());
    EXPECT_EQ(heard[2].voice.category, 2);
    EXPECT_EQ(heard[2].voice.gain, 0.5f);
    EXPECT_FALSE(heard[3].placed());
    EXPECT_FALSE(heard[3].looping());
}

// A play beyond the far distance is not a play: it uses up no place in the
// play-rate window and runs no trigger command.
TEST_F(SoundPlay, APlayOutOfRangeIsNotCounted) {
    audibleSound("Limited");
    CSoundDef* def = findSoundDef(nameHashNoCase("Limited"));
    ASSERT_NE(def, nullptr);
    // One play per 1000 ticks, with the counter held at 50, means that a single counted play
    // closes the window for the rest of the test. That makes it visible if the distant play is
    // counted.
    def->maxPlays    = 1;
    def->windowTicks = 1000;
    def->triggerCommands.push_back("sym set triggered yes");
    // Set beforehand so that "no" shows the command has not run, rather than that the symbol was
    // missing.
    symSet("triggered", "no");
    stepCounter = 50;
    playSound3D(getSound("Limited"), {500.0f, 0.0f, 0.0f});
    consoleRunPending(0.0f);
    EXPECT_EQ(sound_test::heardCount(), 0);
    // Comparing with a std::string compares the text; two plain character pointers would be
    // compared by address.
    EXPECT_EQ(symGetPtr("triggered"), std::string("no"));
    playSound3D(getSound("Limited"), {5.0f, 0.0f, 0.0f});
    consoleRunPending(0.0f);
    EXPECT_EQ(sound_test::heardCount(), 1) << "the window was still free";
    EXPECT_EQ(symGetPtr("triggered"), std::string("yes"));
    playSound3D(getSound("Limited"), {5.0f, 0.0f, 0.0f});
    EXPECT_EQ(sound_test::heardCount(), 1) << "the window is full now";
    // The tick counter is shared by the whole test program, so it goes back to 0 for the tests
    // that follow.
    stepCounter = 0;
}

TEST_F(SoundPlay, LoopsAreSteeredByHandle) {
    // Starting the mixer afresh, without a music callback, makes the voice numbers predictable:
    // the first two loops get handles 1 and 2.
    mixerInit(kSoundSampleRate, nullptr);
    audibleSound("Hum");
    CSoundParams flat;
    flat.flags = kSoundFlag2D;
    audibleSound("Flat", flat);
    // The variable starts at 7 so that the checks can tell a handle set to 0 by a failed start
    // from one left untouched.
    SoundVoice first = 0, second = 0, none = 7, flatLoop = 0;
    ASSERT_TRUE(playSoundLoop3D(getSound("Hum"), {1.0f, 2.0f, 3.0f}, first));
    ASSERT_TRUE(playSoundLoop2D(getSound("Hum"), second));
    ASSERT_TRUE(playSoundLoop3D(getSound("Flat"), {1.0f, 2.0f, 3.0f}, flatLoop));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(playSoundLoop3D(nullptr, {0.0f, 0.0f, 0.0f}, none));
    EXPECT_EQ(none, 0);
    none = 7;
    EXPECT_FALSE(playSoundLoop2D(getSound("Silent.wav"), none)) << "no sample";
    EXPECT_EQ(none, 0);

    const MixerVoice placed = mixerVoiceState(first);
    EXPECT_TRUE(placed.flags & kVoice3D);
    EXPECT_TRUE(placed.flags & kVoiceLooping);
    EXPECT_EQ(placed.z, 3.0f);
    EXPECT_FALSE(mixerVoiceState(second).flags & kVoice3D);
    EXPECT_FALSE(mixerVoiceState(flatLoop).flags & kVoice3D) << "a \"2D\" loop has no position";

    // A loop starts at any distance.
    setSoundListener({1000.0f, 0.0f, 0.0f});
    SoundVoice far = 0;
    EXPECT_TRUE(playSoundLoop3D(getSound("Hum"), {0.0f, 0.0f, 0.0f}, far));

    setSoundLoopPosition(first, {7.0f, 8.0f, 9.0f});
    setSoundLoopPitch(first, 1.5f);
    setSoundLoopVolume(second, 0.25f);
    EXPECT_EQ(mixerVoiceState(first).x, 7.0f);
    EXPECT_EQ(mixerVoiceState(first).pitch, 1.5f);
    EXPECT_EQ(getSoundLoopVolume(second), 0.25f);
    fadeOutSoundLoop(first, 2.0f);
    EXPECT_TRUE(mixerVoiceState(first).flags & kVoiceFading);
    // The rate is per frame: 2 seconds at 44100 Hz are 88200 frames, so a full volume falls by
    // 1/88200 with each of them.
    EXPECT_FLOAT_EQ(mixerVoiceState(first).fadeRate, 1.0f / 88200.0f);
    stopSoundLoop(second);
    EXPECT_TRUE(sound_test::loopEnded(second));

    // Handle 0 is no voice.
    setSoundLoopVolume(0, 1.0f);
    stopSoundLoop(0);
    fadeOutSoundLoop(0, 1.0f);
    setSoundLoopPosition(0, {1.0f, 1.0f, 1.0f});
    setSoundLoopPitch(0, 2.0f);
    EXPECT_EQ(getSoundLoopVolume(0), 0.0f);
}

// Fills the mixer with loops and then asks for one more. A playing loop is not taken over for a
// new one, so the call fails and clears the handle.
TEST_F(SoundPlay, NoLoopWhenEveryVoiceLoops) {
    audibleSound("Hum");
    SoundVoice v = 0;
    for (int i = 0; i < kMixerVoiceCount; ++i) ASSERT_TRUE(playSoundLoop2D(getSound("Hum"), v)) << i;
    // Handles count from 1, so the last loop that fits has a handle equal to the voice count.
    EXPECT_EQ(v, kMixerVoiceCount);
    EXPECT_FALSE(playSoundLoop2D(getSound("Hum"), v));
    EXPECT_EQ(v, 0);
    // With the other voices still looping, the stopped one is the only place left, so the next
    // loop must come back with handle 17.
    stopSoundLoop(17);
    EXPECT_TRUE(playSoundLoop2D(getSound("Hum"), v)) << "a stopped loop gives way";
    EXPECT_EQ(v, 17);
}

// Volume symbols hold whole percentages and become fractions: 80 gives 0.8. "55.9" is cut to 55
// and text that is no number reads as 0. A missing master counts as full, while the other missing
// volumes count as 0.
TEST_F(SoundPlay, VolumesFromTheSymbols) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> symbols;
        float master, music, effects, menu, announcer;
    };
    const Case cases[] = {
        {"none set: only the master is full", {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"all set",
         {{"MasterVol", "80"}, {"MusicVol", "50"}, {"SoundVol", "70"}, {"MenuVol", "30"}, {"AnnouncerVol", "100"}},
         0.8f, 0.5f, 0.7f, 0.3f, 1.0f},
        {"a master of 0 mutes", {{"MasterVol", "0"}, {"SoundVol", "100"}}, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"read as integers", {{"MasterVol", "55.9"}, {"MusicVol", "junk"}}, 0.55f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty table, since the rows leave out symbols on purpose and
        // would otherwise inherit the values of the row before.
        symTableReset();
        for (const auto& s : c.symbols) symSet(s.first, s.second);
        updateSoundVolumes();
        const CMixerSettings m = mixerSettingsState();
        EXPECT_FLOAT_EQ(m.masterVolume, c.master) << c.what;
        EXPECT_FLOAT_EQ(m.musicVolume, c.music) << c.what;
        // Only the effects category is scaled by the mixer's premultiplier; menu and announcer
        // volumes are passed on as they are.
        EXPECT_FLOAT_EQ(m.categoryVolume[0], c.effects * mixerGetSfxPremultiplier()) << c.what;
        EXPECT_FLOAT_EQ(m.categoryVolume[1], c.menu) << c.what;
        EXPECT_FLOAT_EQ(m.categoryVolume[2], c.announcer) << c.what;
    }
    symTableReset();
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(SoundPlay, StartingOnSdlsDummyDevice) {
    // SDL reads this variable when its audio starts, so it has to be set before soundStart. The
    // dummy driver accepts sound without needing any hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(soundStart()) << soundOutputError();
    EXPECT_TRUE(soundFrontState().outputRunning);
    EXPECT_TRUE(soundFrontState().commandsOn);
    EXPECT_TRUE(soundOutputRunning());
    EXPECT_EQ(mixerSettingsState().sampleRate, kSoundSampleRate);
    soundStop();
    EXPECT_FALSE(soundOutputRunning());
    unsetenv("SDL_AUDIODRIVER");
}

// No device: the failure goes to the sound help page, whose browser is
// never started in a test (no window system here), and the game goes on
// with the commands on.
TEST_F(SoundPlay, ADeviceThatFailsIsReportedAndTheGameGoesOn) {
    // Recording is switched on before the start fails, so that the attempt to show a help page is
    // noted and no process is launched.
    processSetRecording(true, true);
    processClearStartLog();
    // The switch would suppress help pages, and this test needs the address, so it is removed from
    // the environment first.
    unsetenv(kNoHelpPagesSwitch);
    // A driver name SDL does not know makes the device fail to open on any machine, whether or not
    // it has sound hardware.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(soundStart());
    EXPECT_FALSE(soundFrontState().outputRunning);
    EXPECT_TRUE(soundFrontState().commandsOn);
    const std::string address = lastHelpPageAddress();
    // The description travels inside the address, so its spaces appear as %20 and its colon as
    // %3A. Only the fixed beginning is compared, because the text after it depends on SDL.
    EXPECT_NE(address.find("/err/err4.html?desc=Failed%20to%20initialize%20sound%20device%3A%20"), std::string::npos)
        << address;
    EXPECT_TRUE(processStartLog().empty()) << "no browser in a test";

    audibleSound("Boom");
    playSound2D(getSound("Boom"));
    EXPECT_EQ(sound_test::heardCount(), 1) << "voices are taken without being heard";
    unsetenv("SDL_AUDIODRIVER");
    // Recording is global to the process, so it is switched off again for later tests.
    processSetRecording(false);
}

// ---------------------------------------------------------------------------
// Commands

// A sine track through the sound generator's encoder.
std::vector<uint8_t> toneTrack(int frames) {
    SndFrames f;
    f.rate     = 44100;
    f.channels = 2;
    f.frames   = frames;
    for (int i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(12000.0 * std::sin(i * 0.05));
        // Pushed twice because the frames are interleaved stereo: left and right carry the same
        // value.
        f.values.push_back(v);
        f.values.push_back(v);
    }
    std::vector<uint8_t> out;
    std::string error;
    // ASSERT_TRUE cannot be used here because it returns without a value and this function returns
    // a vector. After a failure the caller gets whatever the encoder left in the output.
    EXPECT_TRUE(encodeOgg(f, 0.4, 7, out, error)) << error;
    return out;
}

// Stands in for the running game in the command tests: whether a match is on, and where one
// player's craft is. A slot other than craftSlot has no craft, and the starting value of -2
// matches no player index these tests use.
class CMatchApp : public CTestGameApp {
public:
    bool IsInMatch() const override { return inMatch; }
    bool GetPlayerCraftPosition(int slot, Vec3& out) override {
        if (slot != craftSlot) return false;
        out = craft;
        return true;
    }
    bool inMatch   = false;
    int  craftSlot = -2;
    Vec3 craft     = {0.0f, 0.0f, 0.0f};
};

// Adds registered commands and three known sounds to the base fixture: Boom with a position, Flat
// without one, and Goal as a flat announcer sound. The app object is built before SetUp and lives
// until after TearDown, so the commands can ask it throughout.
class SoundCommands : public SoundPlay {
protected:
    void SetUp() override {
        // The base reset comes first; run later, it would undo the sounds and recorded plays set
        // up below.
        SoundPlay::SetUp();
        registerSoundCommands(true);
        audibleSound("Boom");
        CSoundParams flat;
        flat.flags = kSoundFlag2D;
        audibleSound("Flat", flat);
        CSoundParams announcer;
        announcer.flags = kSoundFlag2D | kSoundFlagAnnouncer;
        audibleSound("Goal", announcer);
        // Done last, so that reports made while setting up are not mistaken for those of the
        // command under test.
        clearConsoleReports();
    }
    void TearDown() override {
        // A spaced announcement may still be waiting in the queue. It is cancelled before the run,
        // which would otherwise be free to execute it when due.
        consoleCancelAll();
        consoleRunPending(0.0f);
        // The music stops before the packs are unmounted, because its track comes from one of
        // them.
        musicStop();
        unmountAllPacks();
        setNetLocalPlayerIndex(0);
        stepCounter = 0;
        SoundPlay::TearDown();
    }
    CMatchApp app;
};

// Level binding is kept in the console entry itself, so it is checked by looking the entry up
// instead of running the command.
TEST_F(SoundCommands, TheSixAreRegisteredWithTheirLevelBinding) {
    const struct {
        const char* name;
        bool        levelBound;
    } cases[] = {{"music", false},       {"managedSoundLoop", false}, {"playSoundForPlayer", true},
                 {"playSound", true},    {"announce", true},         {"sound", false}};
    for (const auto& c : cases) {
        const CConsoleEntry* entry = consoleFind(nameHashNoCase(c.name));
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->levelBound, c.levelBound) << c.name;
    }
}

// Three numbers win over the target. With fewer, the numbers are ignored as a whole: "1 2" with a
// target at (9, 9, 9) plays at 9, not at 1. With neither numbers nor target the sound plays flat,
// and a "2D" sound stays flat whatever is given.
TEST_F(SoundCommands, PlaySoundTakesItsPositionFromTheNumbersThenTheTarget) {
    CPhysObj target(false);
    target.SetPosition({9.0f, 9.0f, 9.0f});
    struct Case {
        const char* line;
        bool        withTarget;
        bool        placed;
        Vec3        at;
    };
    const Case cases[] = {
        {"playSound Boom 1 2 3", true, true, {1.0f, 2.0f, 3.0f}},
        {"playSound Boom 1 2 3", false, true, {1.0f, 2.0f, 3.0f}},
        {"playSound Boom", true, true, {9.0f, 9.0f, 9.0f}},
        {"playSound Boom 1 2", true, true, {9.0f, 9.0f, 9.0f}},   // too few numbers: the target's
        {"playSound Boom", false, false, {0.0f, 0.0f, 0.0f}},
        {"playSound Flat 1 2 3", true, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Clears the voices of the previous row, so that exactly one voice belongs to this line.
        sound_test::silence();
        consoleExecute(c.line, c.withTarget ? &target : nullptr);
        const auto heard = heardVoices();
        ASSERT_EQ(heard.size(), 1u) << c.line;
        EXPECT_EQ(heard[0].placed(), c.placed) << c.line;
        EXPECT_EQ(heard[0].voice.x, c.at.x) << c.line;
        EXPECT_EQ(heard[0].voice.z, c.at.z) << c.line;
    }
    sound_test::silence();
    consoleExecute("playSound");
    consoleExecute("playSound NoSuchSound.wav");
    EXPECT_EQ(sound_test::heardCount(), 0);
}

TEST_F(SoundCommands, PlaySoundForPlayerPlaysOnlyForTheLocalPlayer) {
    // The command compares its first argument with the local player's index, so the test takes
    // index 2 and gives that same slot a craft.
    setNetLocalPlayerIndex(2);
    app.craftSlot = 2;
    app.craft     = {4.0f, 5.0f, 6.0f};
    consoleExecute("playSoundForPlayer 1 Boom");
    EXPECT_EQ(sound_test::heardCount(), 0) << "another player's sound";
    consoleExecute("playSoundForPlayer 2 Boom");
    auto heard = heardVoices();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].voice.y, 5.0f) << "at the player's craft";
    // The app now reports no craft for slot 2. The sound is still played, only its place falls
    // back to the origin.
    app.craftSlot = -2;
    consoleExecute("playSoundForPlayer 2 Boom");
    heard = heardVoices();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].voice.y, 0.0f) << "no craft: the origin";
}

// Announcements keep 120 ticks apart during a match: a second one 60
// ticks after the first comes 2 s later; outside a match both play at once.
TEST_F(SoundCommands, AnnouncementsAreSpacedDuringAMatch) {
    for (bool inMatch : {true, false}) {
        SCOPED_TRACE(inMatch ? "in a match" : "outside a match");
        sound_test::silence();
        app.inMatch = inMatch;
        stepCounter = 1000;
        consoleExecute("announce Goal");
        stepCounter = 1060;
        consoleExecute("announce Goal");
        EXPECT_EQ(sound_test::heardCount(), inMatch ? 1 : 2);
        // Advances the tick counter and the console's own time together, one 60th of a second per
        // step, because the spacing is measured in ticks while the waiting command counts seconds.
        const auto ticks = [](int n) {
            for (int tick = 0; tick < n; ++tick) {
                ++stepCounter;
                consoleRunPending(1.0f / 60.0f);
            }
        };
        // 114 steps are 1.9 seconds and the 12 after them make 2.1. Leaving six ticks on either
        // side of the 2-second mark keeps rounding in the summed step times from deciding the
        // result.
        ticks(114);
        EXPECT_EQ(sound_test::heardCount(), inMatch ? 1 : 2) << "not before 2 s";
        ticks(12);
        EXPECT_EQ(sound_test::heardCount(), 2) << "about 2 s later";
        EXPECT_EQ(sound_test::lastHeard().voice.category, 2);
    }
    // Outside a match nothing is held back, so an unchanged count of 2 shows that a missing or
    // empty name announces nothing, not that it is waiting.
    consoleExecute("announce");
    consoleExecute("announce \"\"");
    EXPECT_EQ(sound_test::heardCount(), 2);
}

// The last announcement at tick 5000 lies ahead of the clock at 200. Waiting on 5000 would hold
// announcements back for a long time; counted from zero, 200 ticks already exceed the spacing of
// 120, so the second plays at once and its tick is stored.
TEST_F(SoundCommands, ASecondAnnouncementBeforeAnEarlierTickCountsFromZero) {
    app.inMatch = true;
    stepCounter = 5000;
    consoleExecute("announce Goal");
    stepCounter = 200;   // a new session's clock
    consoleExecute("announce Goal");
    EXPECT_EQ(sound_test::heardCount(), 2);
    EXPECT_EQ(soundFrontState().lastAnnounceTick, 200u);
}

TEST_F(SoundCommands, MusicStartsStopsAndToggles) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{"data/sounds/music/arena.ogg", toneTrack(20000)}}));
    consoleExecute("music start arena");
    EXPECT_TRUE(isMusicPlaying());
    consoleExecute("music stop");
    EXPECT_FALSE(isMusicPlaying());
    // The stop before this leaves no music playing, so the first toggle starts the track and the
    // second one ends it.
    consoleExecute("music toggle arena");
    EXPECT_TRUE(isMusicPlaying());
    consoleExecute("music toggle arena");
    EXPECT_FALSE(isMusicPlaying()) << "the second toggle stops it";

    struct Case {
        const char* line;
        const char* report;   // the debug log's last report
    };
    // Track names are taken relative to the music directory. "../music/arena" would lead back to
    // the mounted track, so its refusal shows that such a path is not followed. The last two rows
    // are usage errors and report the command's help text.
    const Case refused[] = {
        {"music start nothere", "Couldn't load music track: nothere"},
        {"music start ../music/arena", "Couldn't load music track: ../music/arena"},
        {"music start /data/sounds/music/arena", "Couldn't load music track: /data/sounds/music/arena"},
        {"music start", "ccmd.music"},
        {"music louder", "ccmd.music"},
    };
    for (const Case& c : refused) {
        // Clearing first ties the last report to this line; otherwise the message of an earlier
        // row could satisfy the search.
        clearConsoleReports();
        consoleExecute(c.line);
        EXPECT_FALSE(isMusicPlaying()) << c.line;
        EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << c.line << ": " << lastConsoleReport();
    }
}

TEST_F(SoundCommands, SoundSubCommands) {
    symSet("SoundVol", "70");
    // -1 lies outside what a volume can give, so it shows whether a command wrote the symbol at
    // all.
    floatSymSet("_menufloat", -1.0f);
    float value = 0.0f;
    consoleExecute("sound uiGen SoundVol extra");
    ASSERT_TRUE(floatSymGet("_menufloat", value));
    EXPECT_EQ(value, -1.0f) << "exactly three tokens";
    consoleExecute("sound uiGen NoSuchVol");
    ASSERT_TRUE(floatSymGet("_menufloat", value));
    EXPECT_EQ(value, -1.0f) << "a missing symbol changes nothing";
    // The volume symbol is a percentage and the menu value a fraction, so 70 is written as 0.7.
    consoleExecute("sound uiGen SoundVol");
    ASSERT_TRUE(floatSymGet("_menufloat", value));
    EXPECT_FLOAT_EQ(value, 0.7f);

    symSet("MasterVol", "40");
    // Setting a volume symbol does not reach the mixer by itself; this command passes the symbols
    // on. SoundVol is still 70 from above, so the effects volume is checked along with the new
    // master.
    consoleExecute("sound updateVolumes");
    EXPECT_FLOAT_EQ(mixerSettingsState().masterVolume, 0.4f);
    EXPECT_FLOAT_EQ(mixerSettingsState().categoryVolume[0], 0.7f * mixerGetSfxPremultiplier());

    for (const char* line : {"sound", "sound louder"}) {
        clearConsoleReports();
        consoleExecute(line);
        EXPECT_NE(lastConsoleReport().find("cmd.sound"), std::string::npos) << line << ": " << lastConsoleReport();
    }
    symTableReset();
}

// Follows one object through starting, replacing, stopping and fading loops in its slots. A slot
// holds the voice handle, so the test copies the handle before each change to see afterwards what
// became of the old voice.
TEST_F(SoundCommands, ManagedSoundLoopsFillTheTargetsSlots) {
    CPhysObj object(false);
    object.SetPosition({3.0f, 0.0f, 0.0f});
    consoleExecute("managedSoundLoop start Boom 1", &object);
    ASSERT_TRUE(object.HasSoundSlot(1));
    const SoundVoice first = object.soundSlots[1].voice;
    EXPECT_EQ(mixerVoiceState(first).x, 3.0f);
    EXPECT_TRUE(mixerVoiceState(first).flags & kVoiceLooping);

    // With ifInactive a filled slot is left alone: the handle is the same and the number of plays
    // stays at 1. The same command without it, below, replaces the loop.
    consoleExecute("managedSoundLoop start Boom 1 ifInactive", &object);
    EXPECT_EQ(object.soundSlots[1].voice, first) << "already playing";
    EXPECT_EQ(sound_test::playsHeard(), 1);

    consoleExecute("managedSoundLoop start Boom 1", &object);
    EXPECT_NE(object.soundSlots[1].voice, first);
    EXPECT_TRUE(sound_test::loopEnded(first)) << "the slot's earlier sound stops";

    // Slots outside 0..3 start nothing at all (no voice is left behind).
    const long plays = sound_test::playsHeard();
    for (const char* line : {"managedSoundLoop start Boom 4", "managedSoundLoop start Boom -1",
                             "managedSoundLoop start Boom", "managedSoundLoop stop 4",
                             "managedSoundLoop fadeout 9 1"})
        consoleExecute(line, &object);
    EXPECT_EQ(sound_test::playsHeard(), plays);
    EXPECT_TRUE(object.HasSoundSlot(1));

    const SoundVoice second = object.soundSlots[1].voice;
    consoleExecute("managedSoundLoop stop 1", &object);
    EXPECT_FALSE(object.HasSoundSlot(1));
    EXPECT_TRUE(sound_test::loopEnded(second));

    consoleExecute("managedSoundLoop start Boom 0", &object);
    const SoundVoice third = object.soundSlots[0].voice;
    // A fade empties the slot at once while the voice plays on until it is silent, so the slot can
    // take a new loop during the fade.
    consoleExecute("managedSoundLoop fadeout 0 0.5", &object);
    EXPECT_FALSE(object.HasSoundSlot(0));
    EXPECT_TRUE(mixerVoiceState(third).flags & kVoiceFading);

    clearConsoleReports();
    // Without a target there is no object whose slots could be filled. Two reports are made, and
    // the later one is the command's usage text.
    consoleExecute("managedSoundLoop start Boom 2");
    EXPECT_EQ(consoleReportCount(), 2);
    EXPECT_NE(lastConsoleReport().find("ccmd.managedSoundLoop"), std::string::npos) << lastConsoleReport();
    clearConsoleReports();
    consoleExecute("managedSoundLoop louder 2", &object);
    EXPECT_NE(lastConsoleReport().find("ccmd.managedSoundLoop"), std::string::npos) << lastConsoleReport();
}

// Sound switched off differs from a device that failed: there the commands stay on, here they are
// recognised but have no effect. The track is mounted and SoundVol is set so that each line would
// have something to do if it ran.
TEST_F(SoundCommands, WithSoundSwitchedOffTheCommandsDoNothing) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{"data/sounds/music/arena.ogg", toneTrack(20000)}}));
    soundStartDisabled();
    EXPECT_FALSE(soundFrontState().commandsOn);
    CPhysObj object(false);
    symSet("SoundVol", "70");
    floatSymSet("_menufloat", -1.0f);
    for (const char* line : {"playSound Boom", "playSound Boom 1 2 3", "music start arena", "music toggle arena",
                             "announce Goal", "playSoundForPlayer 0 Boom", "managedSoundLoop start Boom 0",
                             "sound uiGen SoundVol"}) {
        // A true result means the console knew the command, so scripts that play sounds do not run
        // into unknown commands when sound is off.
        EXPECT_TRUE(consoleExecute(line, &object)) << line << ": still a command";
    }
    EXPECT_EQ(sound_test::playsHeard(), 0);
    EXPECT_FALSE(isMusicPlaying());
    EXPECT_FALSE(object.HasSoundSlot(0));
    float value = 0.0f;
    ASSERT_TRUE(floatSymGet("_menufloat", value));
    EXPECT_EQ(value, -1.0f);
    symTableReset();
}

// The audio thread pulls blocks while the main thread plays, steers loops,
// changes the volumes and starts and stops the music. Counted, never
// timed (the deadline only keeps a broken build from hanging); the
// thread-sanitizer run (scripts/tsan-sound) checks the locking, mixer
// lock before music lock.
TEST_F(SoundCommands, TheAudioThreadMixesWhileTheMainThreadPlays) {
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{"data/sounds/music/arena.ogg", toneTrack(20000)}}));
    // Here the mixer gets the music callback, unlike in the loop test, so that each pull may also
    // go into the music code on the audio thread.
    mixerInit(kSoundSampleRate, musicMix);
    symSet("MusicVol", "100");
    symSet("SoundVol", "100");
    updateSoundVolumes();
    // The null output opens no device. Blocks move only when soundOutputPump is called, which lets
    // the test's own thread decide how often.
    soundOutputStartNull(mixerRead);
    std::atomic<bool> stop{false};
    std::atomic<long> pulls{0};
    std::atomic<bool> sounding{false};
    std::thread audio([&] {
        // Room for 3000 stereo frames, 6000 values, allocated once and reused for every pull.
        std::vector<int16_t> out(3000 * 2);
        while (!stop.load()) {
            soundOutputPump(out.data(), 3000);
            for (int16_t v : out)
                if (v != 0) sounding.store(true);
            pulls.fetch_add(1);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    // Goes on until both sides have done at least 200 turns. If one thread is scheduled rarely,
    // the other keeps working, so the two still overlap instead of one finishing alone.
    for (; (rounds < 200 || pulls.load() < 200) && std::chrono::steady_clock::now() < deadline; ++rounds) {
        consoleExecute("playSound Boom 1 2 3");
        SoundVoice loop = 0;
        // A start may fail when loops still fading hold the voices, so the steering runs only with
        // a valid handle. Failure is no error here.
        if (playSoundLoop3D(getSound("Boom"), {1.0f, 0.0f, 0.0f}, loop)) {
            setSoundLoopPosition(loop, {2.0f, 0.0f, 0.0f});
            setSoundLoopPitch(loop, 1.5f);
            setSoundLoopVolume(loop, getSoundLoopVolume(loop) * 0.5f);
            // Alternates the two ways a loop ends. The fade lasts 0.01 seconds, 441 frames at
            // 44100 Hz, so a single pull of 3000 frames can carry a voice through its end.
            if (rounds % 2 == 0)
                fadeOutSoundLoop(loop, 0.01f);
            else
                stopSoundLoop(loop);
        }
        if (rounds % 10 == 0) consoleExecute("music toggle arena");
        if (rounds % 25 == 0) consoleExecute("music start arena");
        setSoundListener({static_cast<float>(rounds % 7), 0.0f, 0.0f});
        updateSoundVolumes();
    }
    // The rounds toggle the music on and off as fast as they run, so the
    // audio thread may have pulled only while it was off: with the music on
    // for good, it must be heard mixing it.
    consoleExecute("music start arena");
    while (!sounding.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The thread has to be joined before the output stops, so that no pump is still running in it.
    // The join also ends its use of the local variables it captured by reference.
    stop.store(true);
    audio.join();
    soundOutputStop();
    EXPECT_GE(pulls.load(), 200);
    EXPECT_GE(rounds, 200);
    EXPECT_TRUE(sounding.load());
    // The pulls ask for 3000 frames at a time, and this checks that the output hands the mixer
    // pieces no larger than its limit.
    EXPECT_LE(soundOutputStats().maxPiece, kSoundOutputPieceFrames);
    symTableReset();
}

}  // namespace
