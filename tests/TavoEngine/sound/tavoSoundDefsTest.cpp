/*
 * Checks how sound definition text becomes lookup data and how a play is then decided. A test
 * usually mounts a pack holding the definition text and any samples, loads it, and finds
 * definitions by case-folded name hash. From there it goes on to cached SoundRef records, to
 * beginSoundPlay for the rate limit and trigger commands, or to pickSoundSample for the wave. The
 * tick counter, the mounted packs, the console queue and the sound tables are global, so the
 * fixture clears them both before and after a test.
 */
#include "TavoEngine/sound/tavoSoundDefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "tests/TavoEngine/sound/soundFixtures.h"
#include "tests/support/testPacks.h"

using namespace sound_test;

namespace {

// Returns the text of the live queue entries in queue order. Entries that are no longer live are
// skipped, so a cancelled command does not count as one a play has queued. Each string is built
// from the entry's pointer and length.
std::vector<std::string> pendingLines() {
    std::vector<std::string> out;
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive()) out.emplace_back(c->text, c->length);
    return out;
}

class SoundDefs : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        soundDefsResetForTest();
        // Cancelling comes before running: a run at time 0 executes commands that are due, so in
        // the other order a trigger command left by another test would still take effect here.
        consoleCancelAll();
        consoleRunPending(0.0f);
        stepCounter = 0;
    }
    void TearDown() override {
        soundDefsResetForTest();
        consoleCancelAll();
        consoleRunPending(0.0f);
        unmountAllPacks();
        stepCounter = 0;
    }

    // Mounts the definition file (and any sample files) and loads it.
    void load(const std::string& text, test_packs::Members samples = {}) {
        // The definition text joins the samples in one member list, so a single mount provides
        // both. The list is taken by value because it is extended here.
        samples.push_back({kSoundDefsFile, text});
        // A fatal failure only returns from the function it happens in. The wrapper makes this
        // helper stop when mounting fails, and callers wrap load() in the same way to stop the
        // test itself.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(samples));
        ASSERT_TRUE(loadSoundDefs());
    }

    // Looks a definition up by name for tests that read it straight away. An unknown name records
    // a failure and yields an empty static definition, so the expectations that follow fail
    // normally instead of reading through null.
    static const CSoundDef& def(const char* name) {
        const CSoundDef* d = findSoundDef(nameHashNoCase(name));
        if (d == nullptr) {
            ADD_FAILURE() << "no definition " << name;
            static CSoundDef none;
            return none;
        }
        return *d;
    }
};

// ---------------------------------------------------------------------------
// The definition file

const char* const kDefinitions = R"(// the game's sounds
symbol $far 250
symbol $far 999
symbol $alias $far
symbol $weight 3
audio default {
  Gain 80
  dist 4 90
}
audio Foo.wav {
}
audio Weighted {
  assets
  {
    wave a.wav 1
    wave b.wav $weight
  }
}
audio ZeroWeights {
  assets
  {
    wave a.wav 0
    wave b.wav
    wave c.wav -0
  }
}
audio NoWaves {
  assets
  {
  }
}
audio Culled {
  CullAt 320
  Gain 55.5
  Pitch 150
}
AUDIO Flags {
  flag menu
  Flag 2D
  Flag Sparkly
  Gain
  dist 7
  Bogus 1 2
}
audio Heir {
  dist 1 2
  inherit Culled
  inherit NoSuchSound
}
audio Constants {
  dist 3 $alias
  Gain $unknown
}
audio Limited {
  MaxPlaybackInTicks 2 60
  TriggerCmd "camShake 1 2"
  TriggerCmd pfx_flash
}
stray line here
audio Unclosed {
  Gain 10
)";

// Gain and Pitch are percentages, so 80 gives 0.8 and 150 gives 1.5. The first value of a symbol
// wins and symbols may name each other: $alias leads to $far, which stays 250 despite the later
// 999. An unknown symbol reads as 0, while a Gain or dist line short of numbers changes nothing.
// Heir shows that inherit overwrites the dist before it and that an unknown parent leaves the
// values alone.
TEST_F(SoundDefs, TheDefinitionFileGivesParametersWavesAndLimits) {
    ASSERT_NO_FATAL_FAILURE(load(kDefinitions));
    struct Case {
        const char*              name;
        uint32_t                 flags;
        float                    pitch, gain, nearDistance, farDistance;
        std::vector<std::string> files;
        std::vector<float>       weights;
    };
    // Weights are shares of the sum: 1 and 3 give 0.25 and 0.75, and when the sum is 0 the waves
    // share evenly. A block with no assets part plays the file of its own name, whereas an empty
    // assets part leaves no waves at all.
    const Case cases[] = {
        {"default", 0, 1.0f, 0.8f, 4.0f, 90.0f, {"default"}, {1.0f}},
        {"Foo.wav", 0, 1.0f, 1.0f, 5.0f, 100.0f, {"Foo.wav"}, {1.0f}},
        {"Weighted", 0, 1.0f, 1.0f, 5.0f, 100.0f, {"a.wav", "b.wav"}, {0.25f, 0.75f}},
        {"ZeroWeights", 0, 1.0f, 1.0f, 5.0f, 100.0f, {"a.wav", "b.wav", "c.wav"}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {"NoWaves", 0, 1.0f, 1.0f, 5.0f, 100.0f, {}, {}},
        {"Culled", 0, 1.5f, 0.55f, 10.0f, 320.0f, {"Culled"}, {1.0f}},
        {"Flags", kSoundFlagMenu | kSoundFlag2D, 1.0f, 1.0f, 5.0f, 100.0f, {"Flags"}, {1.0f}},
        {"Heir", 0, 1.5f, 0.55f, 10.0f, 320.0f, {"Heir"}, {1.0f}},
        {"Constants", 0, 1.0f, 0.0f, 3.0f, 250.0f, {"Constants"}, {1.0f}},
        {"Unclosed", 0, 1.0f, 0.1f, 5.0f, 100.0f, {"Unclosed"}, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CSoundDef& d = def(c.name);
        EXPECT_EQ(d.params.flags, c.flags);
        EXPECT_FLOAT_EQ(d.params.pitch, c.pitch);
        EXPECT_FLOAT_EQ(d.params.gain, c.gain);
        EXPECT_FLOAT_EQ(d.params.nearDistance, c.nearDistance);
        EXPECT_FLOAT_EQ(d.params.farDistance, c.farDistance);
        // This has to be fatal, since the loop below uses the definition's wave count to index the
        // expected files and weights.
        ASSERT_EQ(d.waves.size(), c.files.size());
        for (size_t i = 0; i < d.waves.size(); ++i) {
            EXPECT_EQ(d.waves[i].fileName, c.files[i]);
            EXPECT_FLOAT_EQ(d.waves[i].weight, c.weights[i]);
            // Loading the definitions opens no sample; that is left to the first pick.
            EXPECT_EQ(d.waves[i].sample, nullptr);
        }
    }
    // The ten blocks in the table plus Limited make 11, so the stray line between blocks adds
    // none.
    EXPECT_EQ(audioSoundDefs().size(), 11u) << "every block, the unclosed last one included";
    EXPECT_EQ(def("Limited").maxPlays, 2);
    EXPECT_EQ(def("Limited").windowTicks, 60);
    EXPECT_EQ(def("Limited").triggerCommands, (std::vector<std::string>{"camShake 1 2", "pfx_flash"}));

    // The defaults of "default" go to every name the file does not define.
    const CSoundParams& defaults = onDemandSoundDefaults();
    EXPECT_FLOAT_EQ(defaults.gain, 0.8f);
    EXPECT_FLOAT_EQ(defaults.farDistance, 90.0f);
    // A name outside the file gets a definition on demand, with the "default" values and its own
    // name as the one wave. Blocks in the file do not take those values: Foo.wav above keeps a
    // gain of 1, not 0.8.
    const SoundRef* other = getSound("Undefined.wav");
    ASSERT_NE(other, nullptr);
    EXPECT_FLOAT_EQ(other->params.gain, 0.8f);
    EXPECT_FLOAT_EQ(other->params.nearDistance, 4.0f);
    ASSERT_NE(other->def, nullptr);
    ASSERT_EQ(other->def->waves.size(), 1u);
    EXPECT_EQ(other->def->waves[0].fileName, "Undefined.wav");
}

// With no file loaded the on-demand defaults are all zero, unlike an empty block in a file, which
// gets a gain of 1 and distances of 5 and 100.
TEST_F(SoundDefs, WithoutTheFileEveryNameIsOnDemandWithZeroDefaults) {
    EXPECT_FALSE(loadSoundDefs());
    EXPECT_TRUE(audioSoundDefs().empty());
    const SoundRef* s = getSound("Boom");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->def, nullptr);
    EXPECT_EQ(s->params.gain, 0.0f);
    EXPECT_EQ(s->params.farDistance, 0.0f);
    EXPECT_EQ(onDemandSoundDefCount(), 1);
    EXPECT_EQ(pickSoundSample(s->def), nullptr) << "not a file: plays nothing";
}

// ---------------------------------------------------------------------------
// SoundRef records

TEST_F(SoundDefs, RecordsByCaseFoldedNameCopyTheirParameters) {
    ASSERT_NO_FATAL_FAILURE(load("audio Click {\nGain 50\n}\n"));
    SoundRef* click = getSound("Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(getSound("CLICK"), click);
    EXPECT_EQ(getSound("click"), click);
    EXPECT_EQ(click->def, findSoundDef(nameHashNoCase("click")));
    // Changes the definition after the record exists. The record must keep 0.5, so later edits to
    // a definition do not reach records already handed out.
    click->def->params.gain = 0.9f;
    EXPECT_FLOAT_EQ(click->params.gain, 0.5f) << "a copy taken when the record was made";
    EXPECT_EQ(soundRefCount(), 1);
    EXPECT_EQ(getSound(""), nullptr);
    EXPECT_EQ(getSound(nullptr), nullptr);
    EXPECT_EQ(soundNameHash(""), 0u);
}

// A reload retires the records: none is found by hash until asked for by
// name again, and a record someone kept stays readable and plays nothing.
TEST_F(SoundDefs, RetiredRecordsStayReadableAndPlayNothing) {
    ASSERT_NO_FATAL_FAILURE(load("audio Boom {\nTriggerCmd shake\n}\n", {{"data/sounds/WAV/Boom", wave(1, 44100, {5})}}));
    SoundRef* kept = getSound("Boom");
    ASSERT_NE(kept, nullptr);
    const uint32_t hash = nameHashNoCase("boom");

    // The pack stays mounted, so the reload finds the same text again. The kept pointer is used on
    // purpose after both clears.
    clearSoundRefs();
    clearSoundDefs();
    ASSERT_TRUE(loadSoundDefs());
    EXPECT_EQ(findSoundByHash(hash), nullptr);
    EXPECT_EQ(kept->def, nullptr);
    EXPECT_EQ(kept->params.gain, 0.0f);
    EXPECT_EQ(kept->name, "Boom");
    // The reloaded Boom still has a trigger command, but the kept record no longer leads to any
    // definition, so the play is refused and the queue stays empty.
    EXPECT_FALSE(beginSoundPlay(kept->def));
    EXPECT_EQ(pickSoundSample(kept->def), nullptr);
    EXPECT_TRUE(pendingLines().empty());

    // Asking for the hash by name creates the record as a side effect, which is why the lookup by
    // hash succeeds on the next line when it failed above.
    EXPECT_EQ(soundNameHash("BOOM"), hash);
    SoundRef* fresh = findSoundByHash(hash);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->def, nullptr);
}

// Definitions cleared while records are still cached leave those records
// without a definition rather than pointing at freed ones.
TEST_F(SoundDefs, ClearingDefinitionsDetachesCachedRecords) {
    ASSERT_NO_FATAL_FAILURE(load("audio Boom {\n}\n", {{"data/sounds/WAV/Boom", wave(1, 44100, {5})}}));
    SoundRef* boom = getSound("Boom");
    CSoundSample* sample = pickSoundSample(boom->def);
    ASSERT_NE(sample, nullptr);
    {
        // sampleAddRefLocked expects the caller to hold the mixer lock. The inner block gives the
        // lock back before the definitions are cleared.
        std::lock_guard<std::mutex> hold(mixerLock());
        sampleAddRefLocked(sample);   // a voice playing it
    }
    clearSoundDefs();
    EXPECT_EQ(boom->def, nullptr);
    // Clearing drops the definition's own reference and leaves the one added above, so the data
    // can still be read until releaseSample gives that one up.
    EXPECT_EQ(sample->refCount, 1) << "the voice's reference keeps it";
    EXPECT_EQ(sample->data[0], 5);
    releaseSample(sample);
}

// ---------------------------------------------------------------------------
// The play-rate gate and trigger commands

TEST_F(SoundDefs, ThePlayRateGateCountsPlaysPerWindowOfTicks) {
    ASSERT_NO_FATAL_FAILURE(load(kDefinitions));
    CSoundDef* limited = findSoundDef(nameHashNoCase("Limited"));
    ASSERT_NE(limited, nullptr);
    struct Case {
        uint32_t tick;
        bool     allowed;
    };
    const Case plays[] = {
        {100, true},
        {110, true},
        {159, false},   // the third within 60 ticks of the play at 100
        {160, true},    // 60 ticks after it
        {169, false},
        {170, true},
        {170, false},
    };
    for (const Case& p : plays) {
        SCOPED_TRACE(p.tick);
        // Empties the queue before each play, so the lines compared below come from this play
        // alone. A refused play must queue none.
        consoleCancelAll();
        consoleRunPending(0.0f);
        stepCounter = p.tick;
        EXPECT_EQ(beginSoundPlay(limited), p.allowed);
        const std::vector<std::string> expected =
            p.allowed ? std::vector<std::string>{"camShake 1 2", "pfx_flash"} : std::vector<std::string>{};
        EXPECT_EQ(pendingLines(), expected);
    }

    // Without a limit every play is allowed; a negative count is no limit.
    CSoundDef* unlimited = findSoundDef(nameHashNoCase("Foo.wav"));
    ASSERT_NE(unlimited, nullptr);
    unlimited->maxPlays = -1;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(beginSoundPlay(unlimited));
    EXPECT_FALSE(beginSoundPlay(nullptr));
}

// A counter that starts again (a new map session) does not block plays.
TEST_F(SoundDefs, TheGateSurvivesTheTickCounterStartingAgain) {
    ASSERT_NO_FATAL_FAILURE(load("audio Once {\nMaxPlaybackInTicks 1 600\n}\n"));
    CSoundDef* once = findSoundDef(nameHashNoCase("Once"));
    stepCounter = 5000;
    EXPECT_TRUE(beginSoundPlay(once));
    // The recorded play at 5000 now lies ahead of the counter. It must not fill the window of 600,
    // but the play allowed at 10 does, so the third try is refused.
    stepCounter = 10;
    EXPECT_TRUE(beginSoundPlay(once));
    EXPECT_FALSE(beginSoundPlay(once));
}

// ---------------------------------------------------------------------------
// Picking a sample

TEST_F(SoundDefs, OneWaveDrawsNoRandomNumber) {
    ASSERT_NO_FATAL_FAILURE(load("audio Foo.wav {\n}\n", {{"data/sounds/WAV/Foo.wav", wave(1, 22050, {2, 4, 6})}}));
    // Resetting gives the generator the same sequence twice. The first number is noted, the
    // generator reset, and the pick made; if the pick had drawn a number, the next draw would be
    // the second of the sequence.
    resetLocalRandomForTest();
    const int first = mwcRand();
    resetLocalRandomForTest();
    CSoundSample* s = pickSoundSample(findSoundDef(nameHashNoCase("foo.wav")));
    ASSERT_NE(s, nullptr);
    // Three frames at 22050 Hz become six at the mixer's 44100 Hz.
    EXPECT_EQ(s->frameCount, 6);
    EXPECT_EQ(mwcRand(), first) << "the pick drew from the cosmetic generator";
    EXPECT_EQ(pickSoundSample(findSoundDef(nameHashNoCase("foo.wav"))), s) << "loaded once";
}

// The first value of each sample, 1 or 2, serves as the index into the counters, and slot 0 counts
// null picks. Weights 1 and 3 over 4000 picks give about 1000 and 3000, and even weights about
// 1333 each. The margin of 150 is about five standard deviations, so chance alone hardly ever
// fails the test.
TEST_F(SoundDefs, WeightedPicksFollowTheWeights) {
    ASSERT_NO_FATAL_FAILURE(load(kDefinitions, {{"data/sounds/WAV/a.wav", wave(1, 44100, {1})},
                                                {"data/sounds/WAV/b.wav", wave(1, 44100, {2})}}));
    CSoundDef* weighted = findSoundDef(nameHashNoCase("Weighted"));
    CSoundDef* even = findSoundDef(nameHashNoCase("ZeroWeights"));
    int counts[3] = {0, 0, 0};
    int evenCounts[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) {
        const CSoundSample* s = pickSoundSample(weighted);
        ASSERT_NE(s, nullptr);
        ++counts[s->data[0]];
        // A pick that lands on c.wav returns null and is not passed on to another wave, so slot 0
        // should also reach about a third.
        const CSoundSample* e = pickSoundSample(even);   // c.wav does not exist
        ++evenCounts[e == nullptr ? 0 : e->data[0]];
    }
    EXPECT_NEAR(counts[1], 1000, 150);
    EXPECT_NEAR(counts[2], 3000, 150);
    for (int n : evenCounts) EXPECT_NEAR(n, 1333, 150);
    EXPECT_EQ(pickSoundSample(findSoundDef(nameHashNoCase("NoWaves"))), nullptr);
    EXPECT_EQ(pickSoundSample(nullptr), nullptr);
}

// A missing or broken file is tried again on the next play.
TEST_F(SoundDefs, AFailedLoadIsTriedAgain) {
    ASSERT_NO_FATAL_FAILURE(load("audio Late.wav {\n}\n"));
    CSoundDef* late = findSoundDef(nameHashNoCase("Late.wav"));
    EXPECT_EQ(pickSoundSample(late), nullptr);
    EXPECT_EQ(pickSoundSample(late), nullptr);
    // The file appears after two failed picks and the definitions are not reloaded, so the same
    // definition has to look for it again.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/sounds/WAV/Late.wav", wave(2, 48000, {1, 2, 3, 4})}},
                                                     "samples"));
    CSoundSample* s = pickSoundSample(late);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 2) << "48000 Hz keeps its frames";
}

}  // namespace
