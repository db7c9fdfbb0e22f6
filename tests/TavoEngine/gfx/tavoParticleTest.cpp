/*
 * Exercises the particle system from record text to drawn vertices: records become definitions,
 * definitions become emitters, and timed updates fill, age and free the particle slots that the
 * tests read directly. The emitter list, definitions, session flags, random stream, view and frame
 * counter are global, so the fixture sets them before a test body runs. Emitters are plain
 * pointers that an update may delete once they finish, so a test that runs them to their end asks
 * whether they are still listed before reading them. The geometry tests write particles straight
 * into slots and must collect the draw indices before sizing and building vertices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleDraw.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/particleFixtures.h"
#include "tests/support/testPacks.h"

namespace {

// The game's own template (every key with its default), so that the
// records below set only what they test.
std::vector<std::string> dataTemplateLines() {
    // Copies the file up to its first line that starts with "add ", which leaves the template and
    // drops the game's own effects. Changing a default in that file therefore changes what the
    // tests below see, notably DefinitionFilling.
    std::istringstream in(test_packs::sourceText("data/gameScripts/rdb_particleData.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A find from the end limited to position 0 matches a prefix only, so an "add " further
        // along a line does not stop the copy.
        if (line.rfind("add ", 0) == 0) break;
        lines.push_back(line);
    }
    return lines;
}

// One effect to append after the template. A settings string may hold several key and value pairs,
// and a value with spaces in it carries its own quotes, as the emission direction of Flags does.
struct Record {
    const char*              name;
    std::vector<std::string> settings;
};

// The table is built on the first call and shared from then on. Tests find effects by the hash of
// the name, so a new record needs a name of its own. Changing a setting here can alter numbers
// worked out by hand in the tests, and Drizzle, Burst and Steady also feed the stored emission
// log.
const std::vector<Record>& testRecords() {
    static const std::vector<Record> records = {
        {"OnlyName", {}},
        {"SizeYNoGrowth", {"ParticleSizeYBase 2"}},
        {"SizeYGrowth", {"ParticleSizeYBase 2 ParticleGrowthYBase 1"}},
        {"Frames4Still", {"FramesX 4 FrameCycleTime 0"}},
        {"Frames4Cycle", {"FramesX 4 FrameCycleTime 1"}},
        {"FramesNoColumns", {"FramesX 0 FramesY 3 FrameCycleTime 1"}},
        {"FramesNoRows", {"FramesX 4 FramesY 0 FrameCycleTime 1"}},
        {"NoCapacity", {"MaxParticles 0"}},
        {"HugeCapacity", {"MaxParticles 100000"}},
        {"Flags", {"Trail 1 GroundBounce 1 FinishOnExpire 1 ParticleEmissionDir \"0 1 0\""}},
        // Emitters: steady, exact values, always visible.
        {"Five", {"EmitCount 5 EmitPeriodBase 0.001 EmitPeriodVar 0 ParticleLifespanBase 10 ParticleLifespanVar 0",
                  "CullRadius 0"}},
        {"FiveCulled", {"EmitCount 5 EmitPeriodBase 0.001 EmitPeriodVar 0 ParticleLifespanBase 10",
                        "ParticleLifespanVar 0 CullRadius 1"}},
        {"Trail3", {"Trail 1 MaxParticles 3 EmitPeriodBase 0.01 EmitPeriodVar 0 ParticleLifespanBase 1",
                    "ParticleLifespanVar 0 CullRadius 0"}},
        {"Steady", {"EmitPeriodBase 0.1 EmitPeriodVar 0 EmitVelocityBase 10 EmitVelocityVar 0 EmitVelocityWiggle 0",
                    "GravityScalar 0 ParticleLifespanBase 10 ParticleLifespanVar 0 CullRadius 0"}},
        {"Locked", {"EmitPeriodBase 0.1 EmitPeriodVar 0 EmitVelocityBase 0 EmitVelocityVar 0 GravityScalar 0",
                    "ParticleLifespanBase 10 ParticleLifespanVar 0 CullRadius 0 LockParticlesToEmitter 1"}},
        {"Quads", {"MaxParticles 4 CullRadius 0"}},
        {"Sheet", {"MaxParticles 4 FramesX 2 FramesY 2 FrameCycleTime 1 CullRadius 0"}},
        {"Aligned", {"MaxParticles 4 VelocityAligned 1 CullRadius 0"}},
        // Ordinary effects with random periods and lives: slots die out of
        // order and are taken again; the drizzle fills its capacity at times.
        {"Drizzle", {"MaxParticles 10 EmitPeriodBase 0.005 EmitPeriodVar 0.02 ParticleLifespanBase 0.05",
                     "ParticleLifespanVar 0.4 EmitPositionVarX 1 EmitPositionVarY 0.5 CullRadius 0"}},
        {"Burst", {"MaxParticles 32 EmitCount 24 EmitPeriodBase 0 EmitPeriodVar 0.002 ParticleLifespanBase 0.2",
                   "ParticleLifespanVar 0.3 EmitSpherical 1 CullRadius 0"}},
        // A counted burst larger than one update may emit.
        {"BigBurst", {"MaxParticles 5000 EmitCount 3000 EmitPeriodBase 0 EmitPeriodVar 0 ParticleLifespanBase 10",
                      "ParticleLifespanVar 0 CullRadius 0"}},
    };
    return records;
}

// Gives each test the same starting point and small helpers for making, stepping and counting. The
// helpers are static because the state they work on is global or passed in.
class Particles : public testing::Test {
protected:
    void SetUp() override {
        clearParticleEmitters();
        particleDefinitionsResetForTest();
        std::vector<std::string> lines = dataTemplateLines();
        for (const Record& r : testRecords()) addParticleRecord(lines, r.name, r.settings);
        loadParticleDefinitionsFromLines(lines);
        // Restarts the random sequence so that a test draws the same numbers whether it runs alone
        // or after others; the stored emission log depends on this.
        resetLocalRandomForTest();
        setSessionFlags(0);
        setParticlesEnabled(true);
        viewResetForTest();
        frameCounter = 10;
    }
    // Emitters, definitions, session flags and the frame counter outlive a test, so they are put
    // back here for whichever suite runs next in the same process.
    void TearDown() override {
        clearParticleEmitters();
        particleDefinitionsResetForTest();
        setSessionFlags(0);
        frameCounter = 0;
    }

    // Looking a definition up also builds it the first time, so a call to this helper can raise
    // particleDefinitionCount.
    static const CParticleEmitterDef* def(const char* name) { return findParticleDefinition(nameHash(name)); }

    // Returns null when creation is refused, so callers check the result before use. The position
    // is set explicitly because a newly created emitter does not start at the origin:
    // CreationRefusals finds its z at -10.
    static CParticleEmitter* make(const char* name, const Vec3& at = {0.0f, 0.0f, 0.0f}) {
        CParticleEmitter* e = createParticleEmitterByName(name);
        if (e != nullptr) e->SetPosition(at);
        return e;
    }

    // One rendered frame of the particle system.
    static void frame(float dt) {
        // The counter moves before the update, so rules counted in frames see the new number: from
        // the starting value of 10, three calls give 13.
        ++frameCounter;
        updateParticleEmitters(dt);
    }

    // Compares addresses without reading through the pointer, so it may be asked about an emitter
    // that an update has already deleted.
    static bool live(const CParticleEmitter* e) {
        for (const CParticleEmitter* x : liveParticleEmitters())
            if (x == e) return true;
        return false;
    }

    // Counts over the whole slot array instead of using the emitter's own liveCount, so the result
    // does not depend on that bookkeeping being right.
    static int alive(const CParticleEmitter& e) {
        int n = 0;
        for (const Particle& p : e.particles) n += p.Alive() ? 1 : 0;
        return n;
    }
};

// ------------------------------------------------------------ definitions

TEST_F(Particles, DefinitionFilling) {
    // OnlyName sets no key, so the values checked first are the template's defaults as they come
    // out of the definition builder.
    const CParticleEmitterDef* d = def("OnlyName");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->maxParticles, 64u);
    EXPECT_FLOAT_EQ(d->emitPeriodBase, 0.1f);
    EXPECT_FLOAT_EQ(d->emitPeriodVar, 0.05f);
    EXPECT_FLOAT_EQ(d->emitVelocityBase, 10.0f);
    EXPECT_FLOAT_EQ(d->emitVelocityVar, 1.0f);
    EXPECT_EQ(d->emitDirectionAxis, 4);
    EXPECT_FLOAT_EQ(d->lifespanBase, 2.1f);
    EXPECT_FLOAT_EQ(d->lifespanVar, 0.3f);
    EXPECT_FLOAT_EQ(d->sizeXBase, 0.3f);
    EXPECT_FLOAT_EQ(d->sizeXVar, 0.1f);
    EXPECT_EQ(d->colorStart, 0xFFFFFFFFu);
    EXPECT_EQ(d->alphaMode, 0);
    // The whole flag word is compared: kPfxHeightSet is present although the record asks for
    // nothing, and no other flag may be.
    EXPECT_EQ(d->flags, kPfxHeightSet);
    EXPECT_FALSE(d->hasEmissionDir);
    EXPECT_FLOAT_EQ(d->gravityDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(d->emitVelocityScale.x, 1.0f);
    EXPECT_FLOAT_EQ(d->emitVelocityScale.z, 1.0f);

    const struct {
        const char* name;
        float       sizeYBase;
        int32_t     frameCount;
        float       frameCycleTime;
        float       invFramesX;
        uint32_t    maxParticles;
    } cases[] = {
        {"SizeYNoGrowth", 0.3f, 1, 0.0f, 1.0f, 64},    // Y values replaced by X: square quads
        {"SizeYGrowth", 2.0f, 1, 0.0f, 1.0f, 64},
        {"Frames4Still", 0.3f, 1, 0.0f, 1.0f, 64},
        {"Frames4Cycle", 0.3f, 4, 1.0f, 0.25f, 64},
        {"FramesNoColumns", 0.3f, 1, 0.0f, 1.0f, 64},  // no division by a frame count of 0
        {"FramesNoRows", 0.3f, 1, 0.0f, 1.0f, 64},
        {"NoCapacity", 0.3f, 1, 0.0f, 1.0f, 1},
        {"HugeCapacity", 0.3f, 1, 0.0f, 1.0f, kParticleMaxCapacity},
    };
    // A setting can be overridden by another. SizeYNoGrowth asks for a Y size of 2 but has no Y
    // growth, so it gets the X size of 0.3, while SizeYGrowth keeps its 2. Four columns with a
    // cycle time of 0 count as one frame with an inverse of 1; with a cycle time of 1 they give 4
    // frames and 1/4 = 0.25. Capacities of 0 and 100000 are brought to 1 and kParticleMaxCapacity.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CParticleEmitterDef* x = def(c.name);
        ASSERT_NE(x, nullptr);
        EXPECT_FLOAT_EQ(x->sizeYBase, c.sizeYBase);
        EXPECT_EQ(x->frameCount, c.frameCount);
        EXPECT_FLOAT_EQ(x->frameCycleTime, c.frameCycleTime);
        EXPECT_FLOAT_EQ(x->invFramesX, c.invFramesX);
        EXPECT_EQ(x->maxParticles, c.maxParticles);
    }

    const CParticleEmitterDef* flags = def("Flags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->flags, kPfxTrail | kPfxGroundBounce | kPfxFinishOnExpire | kPfxHeightSet);
    EXPECT_TRUE(flags->hasEmissionDir);
}

TEST_F(Particles, DefinitionsAreBuiltOnceAndOnlyForRecords) {
    // Loading the records builds none of them: the count rises by one at the first lookup of
    // OnlyName, and the second lookup returns the same pointer.
    const int before = particleDefinitionCount();
    const CParticleEmitterDef* first = def("OnlyName");
    EXPECT_EQ(def("OnlyName"), first);
    EXPECT_EQ(particleDefinitionCount(), before + 1);
    EXPECT_EQ(def("NoSuchEffect"), nullptr);
    EXPECT_EQ(particleDefinitionCount(), before + 1) << "a miss caches nothing";
}

TEST_F(Particles, TheGameRecordsLoad) {
    // Drops the small test records first, then loads the game's file whole, including the effects
    // that dataTemplateLines leaves out.
    particleDefinitionsResetForTest();
    std::istringstream in(test_packs::sourceText("data/gameScripts/rdb_particleData.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    loadParticleDefinitionsFromLines(lines);
    const struct {
        const char* name;
        uint32_t    flag;
    } effects[] = {
        {"Smoke", 0}, {"Fire", 0}, {"Sparks", kPfxVelocityAligned}, {"Missile_Trail", kPfxTrail},
        {"Fighter_MuzzleFlash", 0}, {"Proj_Explosion", 0}, {"Dust", kPfxEmitHorizontal}, {"EngineGlow", 0},
        {"Hover_Dust", kPfxFlatOnGround},
    };
    for (const auto& e : effects) {
        SCOPED_TRACE(e.name);
        const CParticleEmitterDef* d = def(e.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name, e.name);
        EXPECT_FALSE(d->materialName.empty());
        // Only the named bit is compared, so an effect may carry further flags; an entry of 0 asks
        // for none in particular.
        EXPECT_EQ(d->flags & e.flag, e.flag);
    }
    EXPECT_EQ(def("Fire")->frameCount, 4);
}

// ------------------------------------------------------------ creation

TEST_F(Particles, CreationRefusals) {
    const struct {
        const char* what;
        uint32_t    sessionFlags;
        const char* name;
        bool        made;
    } cases[] = {
        {"a record", 0, "OnlyName", true},
        {"no record", 0, "NoSuchEffect", false},
        {"one character", 0, "A", false},
        {"empty", 0, "", false},
        {"null", 0, nullptr, false},
        {"window moved or sized", kSessionNoDraw, "OnlyName", false},
        {"frames skipped", kSessionSkipping, "OnlyName", false},
    };
    // Session flags are set anew for each case, and the two refusals by flag use a name that
    // succeeds in the first case, so the flag alone accounts for the null.
    for (const auto& c : cases) {
        setSessionFlags(c.sessionFlags);
        CParticleEmitter* e = createParticleEmitterByName(c.name);
        EXPECT_EQ(e != nullptr, c.made) << c.what;
        if (e != nullptr) {
            EXPECT_STREQ(e->GetTypeName(), "_ParticleEmitter_");
            EXPECT_EQ(particleEmitterName(e), c.name);
            EXPECT_EQ(e->capacity, 64u);
            EXPECT_EQ(e->particles.size(), 64u);
            EXPECT_FLOAT_EQ(e->position.z, -10.0f);
        }
    }
    // Back to 0 before the last two checks, so that their refusals come from the zero hash and the
    // empty definition set and not from a session flag left by the loop.
    setSessionFlags(0);
    EXPECT_EQ(createParticleEmitter(0), nullptr);
    particleDefinitionsResetForTest();
    EXPECT_EQ(createParticleEmitterByName("OnlyName"), nullptr) << "no records loaded";
}

// ------------------------------------------------------------ emission

TEST_F(Particles, EmitCountFinishesAndLeavesWhenParticlesDie) {
    CParticleEmitter* e = make("Five");
    ASSERT_NE(e, nullptr);
    // With a period of 0.001 s, about a hundred particles would be due after 0.1 s; the count of 5
    // stops the emission and puts the emitter into its finishing state.
    frame(0.1f);
    EXPECT_EQ(alive(*e), 5) << "exactly the count, however overdue";
    EXPECT_TRUE(e->finishing);
    // Their 10 s of life, 9.9 s left: the emitter stays while they live and
    // goes in the frame they die.
    int frames = 0;
    // The emitter is looked up in the list before its slots are read, because the update that ends
    // its last particle also deletes it. With 9.9 s left, 19 steps of 0.5 s use 9.5 s and the 20th
    // finishes them. The limit of 100 stops the loop should the emitter never leave.
    while (live(e)) {
        EXPECT_EQ(alive(*e), 5);
        frame(0.5f);
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(frames, 20);
}

TEST_F(Particles, FinishingOffScreenLeavesAfterTheGrace) {
    buildView(35.0f, 16.0f / 9.0f, {0.0f, -20.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
              {0.0f, 0.0f, 0.0f});
    // The two emitters differ only in position: this one sits where the camera looks, the other
    // 5000 units to the side. The record's cull radius is 1 because the records with 0 count as
    // visible everywhere.
    CParticleEmitter* e = make("FiveCulled", {0.0f, 0.0f, 0.0f});
    CParticleEmitter* away = make("FiveCulled", {5000.0f, 0.0f, 0.0f});
    ASSERT_NE(e, nullptr);
    ASSERT_NE(away, nullptr);
    // Created at frame 10, the far emitter is still listed at frames 11 and 12 and gone at 13,
    // although its particles would have lived 10 s.
    const uint32_t created = frameCounter;
    frame(0.01f);
    frame(0.01f);
    EXPECT_TRUE(live(away)) << "frame " << frameCounter;
    frame(0.01f);
    EXPECT_EQ(frameCounter, created + 3);
    EXPECT_FALSE(live(away)) << "gone at the frame after the two-frame grace";
    EXPECT_TRUE(live(e)) << "the visible one keeps its particles";
}

TEST_F(Particles, TrailWaitsForItsOldestSlot) {
    CParticleEmitter* e = make("Trail3");
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 3; ++i) frame(0.05f);
    ASSERT_EQ(alive(*e), 3);
    // The ring index is the next slot to fill. After slots 0, 1 and 2 it has wrapped to 0, which
    // is still occupied, so the trail has to wait although further points are overdue.
    EXPECT_EQ(e->ringIndex, 0);
    int waited = 0;
    while (e->particles[0].Alive()) {
        const float life = e->particles[0].lifeLeft;
        frame(0.05f);
        ++waited;
        ASSERT_LT(waited, 100);
        // A slot filled again would start with a full life, so a life that keeps falling shows
        // that the old point was left alone.
        if (e->particles[0].Alive()) {
            EXPECT_LT(e->particles[0].lifeLeft, life) << "not re-emitted";
        }
        // This also holds in the frame in which slot 0 dies: emission comes before ageing within
        // an update, so the freed slot is taken one frame later.
        EXPECT_EQ(e->trailSlots[0], 2) << "no point emitted while slot 0 lives";
    }
    EXPECT_GT(waited, 0);
    frame(0.05f);
    EXPECT_TRUE(e->particles[0].Alive());
    // The newest point comes first in trailSlots: slot 2 while the trail waited, slot 0 once the
    // ring moves on.
    EXPECT_EQ(e->trailSlots[0], 0);
    EXPECT_EQ(e->ringIndex, 1);
}

TEST_F(Particles, OverdueEmissionsAreSteppedBack) {
    CParticleEmitter* e = make("Steady");
    ASSERT_NE(e, nullptr);
    frame(0.25f);
    ASSERT_EQ(alive(*e), 3);
    // Emitted along +Z at 10 per second, 0, 0.1 and 0.2 s overdue, then
    // moved by the frame's 0.25 s.
    const float expected[] = {2.5f, 1.5f, 0.5f};
    // The third particle, 0.2 s overdue, starts 0.2 x 10 = 2 units behind the emitter; the frame
    // then carries it 0.25 x 10 = 2.5 forward, to 0.5. Without the step back all three would sit
    // at 2.5.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(e->particles[i].pos.z, expected[i], 1e-4f);
        EXPECT_NEAR(e->particles[i].vel.z, 10.0f, 1e-4f);
    }
}

// Every live particle of the emitters after each of a run of frames: slot,
// position and life left, the floats written exactly.
std::string emissionLog(const std::vector<CParticleEmitter*>& emitters, const std::vector<float>& frames,
                        void (*step)(float)) {
    std::string out;
    // Sized for the longest line: a slot number and four hexadecimal floats of at most 24
    // characters each. A further field needs this checked, since snprintf would cut the line short
    // without an error here.
    char line[160];
    for (size_t f = 0; f < frames.size(); ++f) {
        // All emitters advance together in one step and are then written in the order given, so k
        // names the same emitter throughout the log.
        step(frames[f]);
        for (size_t k = 0; k < emitters.size(); ++k) {
            // Fetched again after the step, because an update can remove emitters from the list.
            const std::vector<CParticleEmitter*>& all = liveParticleEmitters();
            if (std::find(all.begin(), all.end(), emitters[k]) == all.end()) {
                // Finished and deleted: its pointer is not read again.
                std::snprintf(line, sizeof(line), "frame %zu emitter %zu gone\n", f, k);
                out += line;
                continue;
            }
            const CParticleEmitter& e = *emitters[k];
            std::snprintf(line, sizeof(line), "frame %zu emitter %zu live %u\n", f, k, e.liveCount);
            out += line;
            // Slots are walked in index order and written with their index, so a particle that
            // lands in a different slot changes the log even if its position is the same. %a
            // writes a float without rounding, so a change in its last bit shows too.
            for (uint32_t i = 0; i < e.capacity; ++i) {
                const Particle& p = e.particles[i];
                if (!p.Alive()) continue;
                std::snprintf(line, sizeof(line), "%u %a %a %a %a\n", i, static_cast<double>(p.pos.x),
                              static_cast<double>(p.pos.y), static_cast<double>(p.pos.z),
                              static_cast<double>(p.lifeLeft));
                out += line;
            }
        }
    }
    return out;
}

// Ordinary effects take the same slots, in the same order, with the same
// random draws as they always have: the log of a few dozen frames is kept
// in tests/fixtures/particles/ordinaryEmission.txt. On a difference the new
// log is written to ordinaryEmission.actual.txt in the working folder.
TEST_F(Particles, OrdinaryEffectsEmitAsTheyAlwaysHave) {
    // The order of the names decides the emitter numbers in the log, so reordering or adding one
    // calls for a new fixture file.
    std::vector<CParticleEmitter*> emitters;
    for (const char* name : {"Drizzle", "Burst", "Steady"}) {
        emitters.push_back(make(name, {1.0f, 2.0f, 3.0f}));
        ASSERT_NE(emitters.back(), nullptr) << name;
    }
    std::vector<float> frames;
    // Six passes over seven uneven steps, about 2.8 s in all. The 0.25 s step is longer than
    // Drizzle's base life of 0.05 s, so overdue emission and slots freed in bulk are both covered.
    const float pattern[] = {0.016f, 0.033f, 0.1f, 0.016f, 0.25f, 0.008f, 0.05f};
    for (int i = 0; i < 42; ++i) frames.push_back(pattern[i % 7]);
    const std::string log = emissionLog(emitters, frames, frame);
    const std::string kept = test_packs::sourceText("tests/fixtures/particles/ordinaryEmission.txt");
    if (log != kept) {
        // Written before FAIL, which returns from the test. Binary mode keeps the line ends as
        // they are in the string; if the file cannot be opened, the test still fails.
        std::FILE* f = std::fopen("ordinaryEmission.actual.txt", "wb");
        if (f != nullptr) {
            std::fwrite(log.data(), 1, log.size(), f);
            std::fclose(f);
        }
        FAIL() << "the emission differs from tests/fixtures/particles/ordinaryEmission.txt "
                  "(this run's log: ordinaryEmission.actual.txt in the working folder)";
    }
}

// A definition of the largest capacity, a period of 0 and a life of about
// a frame (tests/fixtures/fuzz/particleRecords/floodEmitter.txt) would fill
// every free slot in every update. One update emits at most
// kParticleEmitsPerUpdate particles, and the emitter goes on emitting.
TEST_F(Particles, OneUpdateEmitsABoundedNumber) {
    // The flood record is loaded alone, in place of the fixture's records.
    particleDefinitionsResetForTest();
    std::istringstream in(test_packs::sourceText("tests/fixtures/fuzz/particleRecords/floodEmitter.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    loadParticleDefinitionsFromLines(lines);
    CParticleEmitter* e = make("Flood");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->capacity, kParticleMaxCapacity);
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        // Emit and Integrate are called separately to look between them. After a whole update the
        // particles would already have died, and the count would be 0 whether or not the limit
        // held.
        e->Emit(0.05f);
        EXPECT_EQ(alive(*e), static_cast<int>(kParticleEmitsPerUpdate));
        e->Integrate(0.05f);
        EXPECT_EQ(alive(*e), 0) << "each lives less than a frame";
    }
    // Whole updates now follow: an emitter without an emission count must not finish merely
    // because none of its particles is alive.
    for (int f = 0; f < 3; ++f) frame(0.05f);
    EXPECT_TRUE(live(e));
    EXPECT_FALSE(e->finishing);
}

// A counted burst larger than one update's share is emitted over the
// following updates: none of it is lost.
TEST_F(Particles, ALargeCountedBurstSpreadsOverUpdates) {
    CParticleEmitter* e = make("BigBurst");
    ASSERT_NE(e, nullptr);
    const int share = static_cast<int>(kParticleEmitsPerUpdate);
    // The capacity of 5000 and the life of 10 s do not interfere, so the update's share is the
    // only limit. The table assumes that the third update reaches 3000, which holds for a share
    // from 1000 to 1500; another value of kParticleEmitsPerUpdate needs a new table.
    const int expected[] = {share, 2 * share, 3000, 3000};
    for (int f = 0; f < 4; ++f) {
        frame(0.016f);
        EXPECT_EQ(alive(*e), expected[f]) << f;
    }
    EXPECT_TRUE(e->finishing);
}

// ------------------------------------------------------------ owners and lists

class CountingOwner : public CBaseObject {
public:
    // Goes up by one for each notice that an emitter of this owner was destroyed, so a notice sent
    // twice is seen as well as one left out.
    int told = 0;
    void OnEmitterDestroyed(CParticleEmitter*) override { ++told; }
};

TEST_F(Particles, OwnerReleaseLetsTheEmitterFinish) {
    auto first  = std::make_unique<CountingOwner>();
    auto second = std::make_unique<CountingOwner>();
    CParticleEmitter* e = make("OnlyName");
    ASSERT_NE(e, nullptr);
    e->SetOwner(first.get());
    // Replaces the first owner. Its later destruction must leave the emitter alone, which the
    // checks after first.reset() confirm; only the current owner's end clears the owner and node
    // pointers and starts the finish.
    e->SetOwner(second.get());
    ModelNode node;
    e->SetNode(&node, nullptr, {0.0f, 1.0f, 0.0f});
    first.reset();
    EXPECT_EQ(e->owner, second.get());
    EXPECT_FALSE(e->finishing);
    second.reset();
    EXPECT_EQ(e->owner, nullptr);
    EXPECT_EQ(e->node, nullptr);
    EXPECT_TRUE(e->finishing);

    // The opposite order: the emitter goes first while its owner lives on, so the owner has to be
    // told in order to forget its pointer.
    auto kept = std::make_unique<CountingOwner>();
    CParticleEmitter* other = make("OnlyName");
    other->SetOwner(kept.get());
    clearParticleEmitters();
    EXPECT_EQ(kept->told, 1) << "the deleted emitter tells its owner once";
}

TEST_F(Particles, FollowedObjectReleaseEndsTheEmitter) {
    auto followed = std::make_unique<CBaseObject>();
    CParticleEmitter* e = make("Steady");
    ASSERT_NE(e, nullptr);
    e->SetFollowObject(followed.get());
    // The pointer is cleared during the object's destruction, before any update runs. The emitter
    // itself stays in the list until the next update removes it.
    followed.reset();
    EXPECT_EQ(e->followObject, nullptr) << "no pointer to a freed object";
    frame(0.1f);
    EXPECT_FALSE(live(e));
}

TEST_F(Particles, ListPositionMovesLockedParticles) {
    const struct {
        const char* name;
        float       particleX;
    } cases[] = {{"Locked", 5.0f}, {"Steady", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleEmitter* e = make(c.name);
        ASSERT_NE(e, nullptr);
        frame(0.15f);
        ASSERT_GT(alive(*e), 0);
        // The null entry is deliberate input: both list functions must pass over it and still
        // handle the emitter beside it.
        CEmitterList list = {e, nullptr};
        // Steady's particles fly along Z and have x = 0. Moving the emitter to x = 5 carries along
        // only the particles locked to it, while the others stay where they were released.
        setParticleEmittersPos(list, {5.0f, 0.0f, 0.0f});
        EXPECT_EQ(e->position.x, 5.0f);
        for (const Particle& p : e->particles)
            if (p.Alive()) {
                EXPECT_FLOAT_EQ(p.pos.x, c.particleX);
            }
        // Stopping empties the caller's list but deletes nothing at once: the emitter is marked as
        // finishing and can still be read here.
        stopParticleEmitters(list);
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(e->finishing);
    }
}

TEST_F(Particles, PausedEmittersDrawButNeitherAgeNorSpawn) {
    CParticleEmitter* e = make("Steady");
    ASSERT_NE(e, nullptr);
    frame(0.35f);
    const int count = alive(*e);
    ASSERT_GT(count, 0);
    const float life = e->particles[0].lifeLeft;
    for (int i = 0; i < 5; ++i) {
        ++frameCounter;
        // Called in place of the update. It refills the draw list from the particles as they
        // stand, so the life left can be compared exactly, without a tolerance.
        drawPausedParticleEmitters();
    }
    EXPECT_EQ(alive(*e), count);
    EXPECT_EQ(e->particles[0].lifeLeft, life);
    EXPECT_EQ(e->drawIndices.size(), static_cast<size_t>(count)) << "listed for drawing";
}

// ------------------------------------------------------------ geometry

class ParticleGeometry : public Particles {
protected:
    void SetUp() override {
        // Must come first: the base setup resets the view and would undo the camera set below.
        Particles::SetUp();
        // Looking along +Y: right +X, up +Z.
        buildView(35.0f, 16.0f / 9.0f, {0.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                  {0.0f, 0.0f, 0.0f});
    }
    // Writes a live particle into a slot, bypassing emission, so positions and sizes are exact.
    // Life left equals lifespan, which means an age of 0. The four bytes of the colour differ, so
    // a swapped order shows. highWater is raised to at least one past the slot and is not lowered
    // for an earlier one.
    static Particle& place(CParticleEmitter& e, int slot, const Vec3& pos, float size) {
        Particle& p = e.particles[static_cast<size_t>(slot)];
        p           = Particle();
        p.state     = kParticleAlive;
        p.pos       = pos;
        p.sizeX = p.sizeY = size;
        p.lifespan = p.lifeLeft = 1.0f;
        p.color     = 0x11223344u;
        e.highWater = std::max<uint32_t>(e.highWater, static_cast<uint32_t>(slot) + 1);
        return p;
    }
    static std::vector<CUiVertex> build(CParticleEmitter& e, std::vector<uint16_t>* indices = nullptr) {
        // The order matters: the sizes come from the collected indices, and the two arrays must
        // have those sizes before the builder writes into them. With nothing to draw, the builder
        // is not called.
        collectDrawIndices(e);
        uint32_t nv = 0, ni = 0;
        particleGeometrySize(e, nv, ni);
        std::vector<CUiVertex> v(nv);
        std::vector<uint16_t>  i(ni);
        if (nv > 0) buildParticleGeometry(e, v.data(), i.data());
        if (indices != nullptr) *indices = i;
        return v;
    }
};

TEST_F(ParticleGeometry, TrailSegments) {
    CParticleEmitter* e = make("Trail3");
    ASSERT_NE(e, nullptr);
    place(*e, 0, {0.0f, 0.0f, 0.0f}, 2.0f);
    EXPECT_TRUE(build(*e).empty()) << "one point draws nothing";

    place(*e, 1, {0.0f, 0.0f, 4.0f}, 1.0f);
    std::vector<uint16_t> idx;
    const std::vector<CUiVertex> v = build(*e, &idx);
    // Two points make one segment: vertices 0 and 1 lie on either side of the newer point, 2 and 3
    // on either side of the older one. The triangles therefore share the edge from 1 to 2, unlike
    // those of a quad.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    // Side = forward (+Y) x (0, 0, 4) normalised = +X; the far end (the
    // older point) uses this segment's own side.
    EXPECT_FLOAT_EQ(v[0].x, 0.5f);    // current + side x 0.5 x 1
    EXPECT_FLOAT_EQ(v[1].x, -0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);    // previous + side x 0.5 x 2
    EXPECT_FLOAT_EQ(v[3].x, -1.0f);
    EXPECT_FLOAT_EQ(v[2].z, 0.0f);
    EXPECT_EQ(v[0].rgba, 0x44332211u) << "colour bytes reversed";
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[1].u, 0.0f);
}

TEST_F(ParticleGeometry, VelocityAlongTheViewCollapsesToALine) {
    CParticleEmitter* e = make("Aligned");
    ASSERT_NE(e, nullptr);
    Particle& p = place(*e, 0, {1.0f, 2.0f, 3.0f}, 0.5f);
    // A velocity along the line of sight has no sideways direction on screen, so the width must
    // become zero. Dividing by that zero length would give NaN, which the float comparisons below
    // reject.
    p.vel = getView().forward[kCameraBasis] * 3.0f;
    const std::vector<CUiVertex> v = build(*e);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, v[1].x);
    EXPECT_FLOAT_EQ(v[0].y, v[1].y);
    EXPECT_FLOAT_EQ(v[2].x, v[3].x);
    EXPECT_FLOAT_EQ(v[2].y, v[3].y);
    EXPECT_NE(v[0].y, v[2].y) << "still stretched along the velocity";
}

TEST_F(ParticleGeometry, QuadCornersAndSpriteFrames) {
    CParticleEmitter* quads = make("Quads");
    ASSERT_NE(quads, nullptr);
    // Slot 0 is left empty, so this also shows that dead slots are skipped and that the vertices
    // still start at 0. A size of 1 puts the corners 1 unit from the centre on both axes, whereas
    // a trail takes half the size to each side.
    place(*quads, 1, {0.0f, 0.0f, 0.0f}, 1.0f);
    std::vector<uint16_t> idx;
    std::vector<CUiVertex> v = build(*quads, &idx);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);   // + right + up
    EXPECT_FLOAT_EQ(v[0].z, 1.0f);
    EXPECT_FLOAT_EQ(v[2].x, -1.0f);  // - right - up
    EXPECT_FLOAT_EQ(v[2].z, -1.0f);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 0.0f);

    CParticleEmitter* sheet = make("Sheet");
    ASSERT_NE(sheet, nullptr);
    Particle& p = place(*sheet, 0, {0.0f, 0.0f, 0.0f}, 1.0f);
    p.lifespan  = 4.0f;
    // The age is 4 - 3.7 = 0.3 s. With a cycle of 1 s over 2 x 2 = 4 frames that is 0.3 x 4 = 1.2,
    // so frame 1: the second column of the first row.
    p.lifeLeft  = 3.7f;
    v = build(*sheet);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);   // frame 1: u 0.5 to 1, v 0 to 0.5
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
}

// Returns a pointer into the log, good for as long as that log is unchanged. Null means that the
// frame recorded nothing for that view.
const renderer::CLogView* viewOf(const renderer::CFrameLog& log, int id) {
    for (const renderer::CLogView& v : log.views)
        if (v.id == id) return &v;
    return nullptr;
}

// The frame's transient buffers: an emitter that finds them full is skipped
// for that frame and drawn in the next.
TEST_F(ParticleGeometry, FullTransientBuffersSkipOneFrame) {
    using namespace renderer;
    // An earlier suite may have left the renderer running, so it is shut down before the null back
    // end starts. That back end shows no picture, so the recorded frame log tells whether
    // something was drawn.
    if (isInitialized()) shutdown();
    ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
    setRecording(true);
    resetGraphicsForTest();
    resetGraphics(1280, 720, 0, 0);
    CParticleEmitter* e = make("Quads");
    ASSERT_NE(e, nullptr);
    place(*e, 0, {0.0f, 0.0f, 0.0f}, 1.0f);
    collectDrawIndices(*e);

    TransientVertexBuffer tvb;
    TransientIndexBuffer  tib;
    // Takes nearly all of the vertex space, leaving less than the four vertices of a quad. Just
    // six indices are taken, so it is the vertices that run short.
    ASSERT_TRUE(allocTransientBuffers(getUiVertexLayout(), kTransientBufferSize / 24 - 2, 6, &tvb, &tib));
    // True does not mean that vertices were submitted: the skipped emitter returns it as well.
    // False, as the end of this test shows, is the answer to an empty draw list.
    EXPECT_TRUE(drawParticleEmitter(*e));
    // Qualified because the fixture's own frame(float) hides the renderer's function inside this
    // class. Ending the frame frees the transient space for the second attempt.
    renderer::frame();
    EXPECT_EQ(viewOf(lastFrameLog(), kParticleDrawView), nullptr) << "skipped";

    collectDrawIndices(*e);
    EXPECT_TRUE(drawParticleEmitter(*e));
    renderer::frame();
    const CLogView* drawn = viewOf(lastFrameLog(), kParticleDrawView);
    ASSERT_NE(drawn, nullptr) << "drawn the next frame";

    e->drawIndices.clear();
    EXPECT_FALSE(drawParticleEmitter(*e));
    resetGraphicsForTest();
    shutdown();
}

}  // namespace
