/*
 * Checks sound lookup by name and by hash, random choice from a list of names, one-shot playback
 * and looping voices. Nothing is listened to: the tests read back a play log and the state of null
 * voices. Those records, the sound definitions and the defaults are shared by the whole process,
 * so the fixture puts them back around each test. A test sets up definitions and the listener
 * first, because range and position are judged when a sound is played.
 */
#include "TavoEngine/sound/tavoSoundPlay.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/sound/tavoSoundServices.h"

namespace {

// Resets on both sides of a test, so that it neither starts with voices and log entries of an
// earlier one nor leaves its own to another suite in the same program. The exact handles and log
// sizes expected below depend on this.
class SoundPlay : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        soundDefsResetForTest();
        setSoundDefaultsForTest(CSoundParams());   // as the shipped "default" entry gives them
        soundPlayLogResetForTest();
        nullVoiceResetForTest();
        nullSoundResetForTest();
    }
};

// The order of the calls matters: a hash lookup finds just the records that a lookup by name has
// already made, so it is tried once before the first getSound and once after.
TEST_F(SoundPlay, LookupsByNameAndHash) {
    EXPECT_EQ(getSound(nullptr), nullptr);
    EXPECT_EQ(getSound(""), nullptr);
    EXPECT_EQ(findSoundByHash(nameHashNoCase("Boom.wav")), nullptr) << "nothing made yet";

    SoundRef* boom = getSound("Boom.wav");
    ASSERT_NE(boom, nullptr) << "a name without a definition still has a record";
    EXPECT_EQ(getSound("BOOM.WAV"), boom) << "the case of A-Z does not matter";
    EXPECT_EQ(findSoundByHash(nameHashNoCase("boom.wav")), boom);
    EXPECT_EQ(soundNameHash("Boom.wav"), nameHashNoCase("boom.wav"));
    EXPECT_EQ(soundNameHash(""), 0u);
    // No definition was set for this name, so both distances are those of the default CSoundParams
    // that the fixture installs.
    EXPECT_EQ(boom->params.farDistance, 100.0f);
    EXPECT_EQ(boom->params.nearDistance, 5.0f);

    // The pointer boom is not used after this call, since the records it points into have been
    // cleared.
    clearSoundRefs();
    EXPECT_EQ(findSoundByHash(nameHashNoCase("boom.wav")), nullptr) << "asked again by name after a clear";
    EXPECT_EQ(soundNameHash("boom.wav"), nameHashNoCase("boom.wav"));
    EXPECT_NE(findSoundByHash(nameHashNoCase("boom.wav")), nullptr) << "soundNameHash makes the record";
}

TEST_F(SoundPlay, RandomSoundFromAList) {
    struct Case {
        const char* text;
        std::set<std::string> allowed;   // empty: null
    };
    // Spaces and tabs separate names, and quotes keep a name with a space in one piece, so the
    // last list offers two names and not three.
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
        // With two names and even, independent picks, 64 draws would all agree with a chance of 2
        // in 2^64, so the check for variety below does not fail by bad luck.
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

TEST_F(SoundPlay, OneShotsRecordedWithTheirPosition) {
    CSoundParams flat;
    flat.flags = kSoundFlag2D | kSoundFlagAnnouncer;
    setSoundDefForTest("Announce", flat);
    CSoundParams shortRange;
    shortRange.farDistance = 10.0f;
    setSoundDefForTest("Click", shortRange);
    // Distances are taken from x = 100. The first Click is off by (0, 6, 8), and 36 + 64 = 100
    // gives exactly 10; the second is off by (10, 0.1, 0), whose square 100.01 lies just over the
    // limit.
    setListener({100.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});

    playSound3D(getSound("Boom"), {100.0f, 50.0f, 2.0f});
    playSound3D(getSound("Click"), {100.0f, 6.0f, 8.0f});     // exactly 10 away: heard
    playSound3D(getSound("Click"), {110.0f, 0.1f, 0.0f});     // just beyond 10: dropped
    playSound3D(getSound("Announce"), {0.0f, 0.0f, 0.0f});    // "2D": no position
    playSound3D(nullptr, {0.0f, 0.0f, 0.0f});
    playSound2D(getSound("Boom"));

    const CSoundPlayLog& log = soundPlayLog();
    // Of six calls four are logged, one is counted as out of range, and the null sound counts as
    // neither. The dropped Click leaves no gap, so index 2 is Announce.
    ASSERT_EQ(log.latest.size(), 4u);
    EXPECT_EQ(log.played, 4);
    EXPECT_EQ(log.outOfRange, 1);
    EXPECT_EQ(log.latest[0].soundHash, nameHashNoCase("boom"));
    EXPECT_TRUE(log.latest[0].positioned);
    EXPECT_EQ(log.latest[0].position.y, 50.0f);
    EXPECT_EQ(log.latest[0].position.z, 2.0f);
    EXPECT_EQ(log.latest[1].soundHash, nameHashNoCase("click"));
    EXPECT_FALSE(log.latest[2].positioned);
    EXPECT_EQ(log.latest[2].category, 2);
    EXPECT_FALSE(log.latest[3].positioned);
    EXPECT_FALSE(log.latest[3].looping);
}

TEST_F(SoundPlay, LoopsTakeVoicesAndGiveThemBack) {
    // The 7 is there to be overwritten: a loop that cannot start must set the handle to 0, which
    // stands for no voice.
    SoundVoice first = 0, second = 0, none = 7;
    ASSERT_TRUE(playSoundLoop3D(getSound("Hum"), {1.0f, 2.0f, 3.0f}, first));
    ASSERT_TRUE(playSoundLoop2D(getSound("Music"), second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(playSoundLoop3D(nullptr, {0.0f, 0.0f, 0.0f}, none));
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(nullVoiceState(first).positioned);
    EXPECT_EQ(nullVoiceState(first).position.z, 3.0f);
    EXPECT_EQ(nullVoiceState(first).soundHash, nameHashNoCase("hum"));
    EXPECT_FALSE(nullVoiceState(second).positioned);
    ASSERT_EQ(soundPlayLog().latest.size(), 2u);
    EXPECT_TRUE(soundPlayLog().latest[0].looping);
    EXPECT_EQ(soundPlayLog().latest[0].voice, first);

    // A loop started beyond its far distance still takes a voice.
    setListener({1000.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    SoundVoice far = 0;
    EXPECT_TRUE(playSoundLoop3D(getSound("Hum"), {0.0f, 0.0f, 0.0f}, far));

    setSoundLoopPitch(first, 1.5f);
    stopSound(first, 0.5f);
    setSoundLoopVolume(second, 0.25f);
    // The pitch is read after the voice was stopped, so its state has to stay readable until the
    // handle is given out again.
    EXPECT_EQ(nullVoiceState(first).pitch, 1.5f);
    EXPECT_EQ(nullVoiceState(second).volume, 0.25f);
    stopSoundLoop(second);

    SoundVoice again = 0;
    // Handles 1 and 2 are both free by now, which is why getting 1 shows that the search starts
    // from the bottom.
    ASSERT_TRUE(playSoundLoop2D(getSound("Hum"), again));
    EXPECT_EQ(again, 1) << "the lowest handle no longer playing";
    EXPECT_EQ(nullVoiceState(again).pitch, 1.0f) << "started afresh";
}

TEST_F(SoundPlay, NoLoopWhenEveryVoicePlays) {
    SoundVoice v = 0;
    // Handles run from 1 to 255, so this loop uses them up and the next request fails. Stopping 17
    // then leaves exactly one handle to be found.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(playSoundLoop2D(getSound("Hum"), v)) << i;
    EXPECT_EQ(v, 255);
    EXPECT_FALSE(playSoundLoop2D(getSound("Hum"), v));
    EXPECT_EQ(v, 0);
    stopSoundLoop(17);
    EXPECT_TRUE(playSoundLoop2D(getSound("Hum"), v));
    EXPECT_EQ(v, 17);
}

}  // namespace
