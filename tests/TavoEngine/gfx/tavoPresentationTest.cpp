// The presentation services game code calls: props, floating texts and
// numbers, beams, screen texts, deferred draws, camera shakes, material
// settings and the mesh pan.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"
#include "tests/support/propFixtures.h"

namespace {

// Drives the presentation services as game code does and reads the results back through their own
// lists and counters, or through the log of the last rendered frame. The services keep global
// state, so reset() clears it before and after every test. Spawning or adding fills a list, the
// update calls age it by the time passed in, and renderFrame consumes the queued texts and draws.
// Each test passes its own time steps, so lifetimes can be checked as exact numbers.
class Presentation : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        test_packs::Members members = prop_test::propSceneMembers();
        members.push_back({"data/materials/mat_Glass.mtl", "new $fn\ncastsShadows false\n"});
        script_test::mountScripts(members);
    }
    void TearDown() override {
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        // Props go before the caches below, because a live prop holds an instance built on a
        // cached model. Emptying the caches first would leave the props pointing at models that
        // are gone.
        clearProps();
        useTestParticleRecords();
        clearFloatingTexts();
        screenTextsResetForTest();
        frameRendererResetForTest();
        clearCameraShakes();
        cameraShakeResetForTest();   // the shake matrix of the last update too: the view reads it
        // CameraShakesAge ends with the effects off and FloatingTextsMerge ends with
        // kSessionSkipping set, so both switches are put back here for the next test.
        setCameraEffectsEnabled(true);
        setSessionFlags(0);
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }
};

Vec3 at(float x, float y, float z) {
    return {x, y, z};
}

TEST_F(Presentation, PropsByIdLifespanAndPool) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    reloadShaders();
    CPropDesc ring;
    ring.modelName     = "square1m.amf";
    ring.materialNames = {"mat_Missing", "mat_Ring"};
    ring.transform     = matTranslation(at(4.0f, 5.0f, 6.0f));
    ring.id            = 7;
    ring.lifespan      = 1.0f;
    ASSERT_TRUE(spawnPropFromDesc(ring));
    ASSERT_EQ(liveProps().size(), 1u);
    EXPECT_EQ(liveProps()[0]->materials.size(), 1u) << "names without a material are skipped";
    EXPECT_EQ(liveProps()[0]->drawFlags, kPropDefaultDrawFlags);

    // A prop left with no material at all is refused, and so is one whose model cannot be found. A
    // refused spawn takes no slot, which the pool size of 4 further down depends on.
    CPropDesc noMaterial = ring;
    noMaterial.materialNames = {"mat_Missing"};
    EXPECT_FALSE(spawnPropFromDesc(noMaterial));
    CPropDesc noModel = ring;
    noModel.modelName = "none.amf";
    EXPECT_FALSE(spawnPropFromDesc(noModel));

    Vec3 where = at(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(findPropPosition(8, where));
    EXPECT_EQ(where.x, -1.0f) << "untouched when there is none";
    ASSERT_TRUE(findPropPosition(7, where));
    EXPECT_EQ(where.x, 4.0f);
    EXPECT_EQ(where.z, 6.0f);

    // One prop of id 7 in the middle, one-frame props around it.
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), kPropOneFrame));
    ring.transform = matTranslation(at(9.0f, 0.0f, 0.0f));
    ASSERT_TRUE(spawnPropFromDesc(ring));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 10.0f));
    EXPECT_EQ(propPoolSize(), 4);
    // Id 7 sits in slots 0 and 2 of the four. Slot 3 is still in use, so neither freed slot is at
    // the end and the pool keeps all 4, with 2 of them live.
    removePropsById(7);
    EXPECT_EQ(liveProps().size(), 2u);
    EXPECT_EQ(propPoolSize(), 4) << "slots in the middle stay for reuse";
    EXPECT_FALSE(findPropPosition(7, where));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 10.0f));
    EXPECT_EQ(propPoolSize(), 4) << "a free slot is reused";

    // A one-frame prop survives updates until a frame draws it.
    updateProps(1.0f / 60.0f);
    EXPECT_EQ(liveProps().size(), 3u);
    renderFrame();
    EXPECT_EQ(drawn_models::partsOf(drawn_models::meshParts(renderer::lastFrameLog()), getModel("square1m.amf")).size(),
              3u);
    // The step counter has not moved since the spawn, so here it is the frame just rendered that
    // ends the one-frame prop. The update before the frame, with the same counter, kept it.
    updateProps(1.0f / 60.0f);
    EXPECT_EQ(liveProps().size(), 2u) << "drawn once, then gone";

    // Both 10 s props have already lost two ticks, so 10 more seconds take them below 0. Slot 3 is
    // deleted from the end; slot 2 was already free and stops the shrinking, which leaves 3 slots,
    // all free. This also shows that the earlier reuse took slot 0, not slot 2.
    updateProps(10.0f);
    EXPECT_TRUE(liveProps().empty());
    EXPECT_EQ(propPoolSize(), 3) << "the released run at the end is deleted; a free slot ends the run";
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 1.0f));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 1.0f));
    EXPECT_EQ(propPoolSize(), 3) << "free slots are taken first";
}

TEST_F(Presentation, PropEmittersRideTheirNodes) {
    CPropDesc walker;
    walker.modelName     = "units/walker.amf";
    walker.materialNames = {"mat_Ring"};
    walker.transform     = matTranslation(at(10.0f, 0.0f, 0.0f));
    walker.anims         = {{"idle.aaf", 1.5f, 0}};
    walker.emitters      = {{"Smoke", nameHash("Gun")}, {"Sparks", nameHash("NoSuchNode")}};
    walker.lifespan      = 2.0f;
    ASSERT_TRUE(spawnPropFromDesc(walker));
    const CProp* prop = liveProps().at(0);
    ASSERT_NE(prop->instance, nullptr) << "a model with a skeleton gets an instance";
    ASSERT_EQ(prop->emitters.size(), 1u) << "an emitter whose node is missing is dropped";
    ASSERT_EQ(prop->anims.size(), 1u);
    CParticleEmitter* smoke = prop->emitters[0].emitter;
    EXPECT_EQ(particleEmitterName(smoke), "Smoke");
    EXPECT_EQ(smoke->position.x, 10.0f);
    EXPECT_EQ(smoke->position.z, 2.0f);
    // The lifespan of 2 reaches exactly 0, which counts as over. The smoke pointer is still good
    // afterwards because releasing a prop only tells its emitters to finish; the particle system
    // frees them later.
    updateProps(2.0f);
    EXPECT_TRUE(liveProps().empty());
    EXPECT_TRUE(smoke->finishing) << "a released prop stops its emitters";
}

TEST_F(Presentation, PropAnimationsPlayOnTheirChannels) {
    CPropDesc walker;
    walker.modelName     = "units/walker.amf";
    walker.materialNames = {"mat_Ring"};
    // The place in this list is the channel number. The missing animation leaves channel 1 empty,
    // so the second spin still lands on channel 2.
    walker.anims         = {{"spin.aaf", 2.0f, 0}, {"missing.aaf", 1.0f, 0}, {"spin.aaf", 0.5f, 0}};
    walker.lifespan      = 5.0f;
    ASSERT_TRUE(spawnPropFromDesc(walker));
    CModelInstance* instance = liveProps().at(0)->instance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetChannelAnimName(0), "spin.aaf");
    EXPECT_EQ(instance->GetChannelAnim(1), nullptr) << "an animation that does not load plays nothing";
    EXPECT_EQ(instance->Channel(0)->speed, 2.0f);
    EXPECT_EQ(instance->Channel(2)->speed, 0.5f);
    // 0.25 s at speed 2 gives 0.5, and at speed 0.5 it gives 0.125.
    updatePresentationInstances(0.25f);
    EXPECT_EQ(instance->Channel(0)->time, 0.5f) << "the channel runs at the prop's speed";
    EXPECT_EQ(instance->Channel(2)->time, 0.125f);
}

TEST_F(Presentation, FloatingTextsMerge) {
    const Vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        Vec3        offset;
        const char* merged;     // null: two texts
    };
    // The two texts differ only in wording and offset. Heights count at 0.35: 3.5 up counts as
    // 1.225 and merges, while 1.4 sideways does not, so the limit lies between them. A merged text
    // is the sum of both numbers with its sign, and a sum of 0 has none. In the last row the
    // second number is cut to 2147483647, and the sum of 4294967294 no longer fits a signed 32-bit
    // integer.
    const Case cases[] = {
        {"credits 0.5 apart", "+25", "+25", at(0.5f, 0.0f, 0.0f), "+50"},
        {"to a negative sum", "+10", "-15", at(0.0f, 0.0f, 0.0f), "-5"},
        {"to zero", "+10", "-10", at(0.0f, 0.0f, 0.0f), "0"},
        {"text reads as 0", "+10", "gold", at(0.0f, 0.0f, 0.0f), "+10"},
        {"heights count at 0.35", "+1", "+1", at(0.0f, 0.0f, 3.5f), "+2"},
        {"too far", "+1", "+1", at(1.4f, 0.0f, 0.0f), nullptr},
        {"past 32 bits", "+2147483647", "+99999999999", at(0.0f, 0.0f, 0.0f), "+4294967294"},
    };
    for (const Case& c : cases) {
        clearFloatingTexts();
        addFloatingText(11, at(0.0f, 0.0f, 0.0f), 5.0f, white, 1.5f, -0.25f, c.first);
        addFloatingText(11, c.offset, 5.0f, white, 1.5f, -0.25f, c.second);
        const std::vector<CFloatingText>& list = floatingTexts(0);
        if (c.merged == nullptr) {
            EXPECT_EQ(list.size(), 2u) << c.what;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0].text, c.merged) << c.what;
    }
    clearFloatingTexts();
    addFloatingText(11, at(0.0f, 0.0f, 0.0f), 5.0f, white, 1.5f, -0.25f, "+1");
    addFloatingText(11, at(0.0f, 0.0f, 0.0f), 5.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 1.5f, -0.25f, "+1");
    EXPECT_EQ(floatingTexts(0).size(), 2u) << "another colour is another text";

    // List 0 still holds the two texts of the colour check. The new one is placed 50 away, so an
    // unchanged count cannot be a merge: the call really added nothing.
    setSessionFlags(kSessionSkipping);
    addFloatingText(11, at(50.0f, 0.0f, 0.0f), 5.0f, white, 1.5f, -0.25f, "+1");
    addFloatingNumber(11, 1, at(50.0f, 0.0f, 0.0f), -3.0f);
    EXPECT_EQ(floatingTexts(0).size(), 2u);
    EXPECT_TRUE(floatingTexts(1).empty()) << "nothing is added while frames are skipped";
}

TEST_F(Presentation, FloatingNumbersMergeAgeAndFade) {
    // The second number is near enough to join the first: -12 and -8 make -20, and the entry keeps
    // the first one's place, so its z is 0 + 3 and not 0.5 + 3. The indexes 5 and -1 lie outside
    // the lists in use and must be ignored.
    addFloatingNumber(11, 1, at(0.0f, 0.0f, 0.0f), -12.0f);
    addFloatingNumber(11, 1, at(0.5f, 0.0f, 0.5f), -8.0f);
    addFloatingNumber(11, 2, at(0.0f, 0.0f, 0.0f), 2.3f);
    addFloatingNumber(11, 5, at(0.0f, 0.0f, 0.0f), 1.0f);
    addFloatingNumber(11, -1, at(0.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_EQ(floatingTexts(1).size(), 1u);
    // This reference points into the vector, so it is read only until list 1 grows; later checks
    // index the list again.
    const CFloatingText& damage = floatingTexts(1)[0];
    EXPECT_EQ(damage.text, "-20");
    EXPECT_EQ(damage.position.z, 3.0f) << "raised by 3";
    EXPECT_EQ(damage.scale, 4.0f);
    EXPECT_EQ(damage.lifetime, 1.75f);
    EXPECT_EQ(floatingTexts(2)[0].text, "+3") << "positive values round up";
    EXPECT_TRUE(floatingTexts(5).empty());
    // 3.0e38 is far beyond 64 bits, and converting an out-of-range float to an integer is
    // undefined in C++. Only the first digits are compared, since the nearest float is not exactly
    // 3.0e38.
    addFloatingNumber(11, 4, at(0.0f, 0.0f, 0.0f), 3.0e38f);
    EXPECT_EQ(floatingTexts(4)[0].text.substr(0, 3), "+30") << "no conversion out of range";

    updateFloatingTexts(1.0f);
    addFloatingNumber(11, 1, at(0.0f, 0.0f, 0.0f), -2.3f);
    ASSERT_EQ(floatingTexts(1).size(), 2u) << "a number 1 s old takes no more";
    EXPECT_EQ(floatingTexts(1)[1].text, "-3") << "negative values round down";
    EXPECT_EQ(floatingTexts(1)[0].position.z, 3.0f + 3.0618622f);

    updateFloatingTexts(0.6f);   // the first: age 1.6 of 1.75, fading
    // The fade is in the alpha: with 0.15 s left it is down to half, while the second number, 0.6
    // s old, is still fully opaque.
    EXPECT_NEAR(floatingTexts(1)[0].colour.w, 0.5f, 1e-5f);
    EXPECT_EQ(floatingTexts(1)[1].colour.w, 1.0f);
    updateFloatingTexts(0.15f);  // the first reaches its lifetime
    ASSERT_EQ(floatingTexts(1).size(), 1u);
    EXPECT_EQ(floatingTexts(1)[0].text, "-3") << "the rest keep their order";
    clearFloatingTexts();
    EXPECT_TRUE(floatingTexts(1).empty());
}

TEST_F(Presentation, ScreenTextsAndDeferredDraws) {
    // The record of what was asked for keeps the text whether or not its
    // font could be had (this pack holds no font files).
    (void)printText2D(11, at(640.0f, 80.0f, 0.0f), 0.5f, {1, 1, 1, 1}, "%s wins by %d", "Blue", 3);
    ASSERT_EQ(screenTexts().size(), 1u);
    EXPECT_EQ(screenTexts()[0].text, "Blue wins by 3");
    const std::string longText(600, 'x');
    (void)printText2D(11, at(0.0f, 0.0f, 0.0f), 0.5f, {1, 1, 1, 1}, "%s", longText.c_str());
    EXPECT_EQ(screenTexts()[1].text.size(), 511u);

    // Notes the x of the transform it is drawn with (element 12 of the matrix), so one list of
    // floats shows which queued entries ran and in what order.
    struct Overlay : CDrawableObject {
        std::vector<float>* seen = nullptr;
        bool DrawQueued(const Matrix4* transform) override {
            seen->push_back(transform->m[12]);
            return true;
        }
    };
    std::vector<float> seen;
    auto kept = std::make_unique<Overlay>();
    auto gone = std::make_unique<Overlay>();
    kept->seen = gone->seen = &seen;
    queueDeferredDraw(kept.get(), matTranslation(at(1.0f, 0.0f, 0.0f)));
    queueDeferredDraw(gone.get(), matTranslation(at(2.0f, 0.0f, 0.0f)));
    queueDeferredDraw(kept.get(), matTranslation(at(3.0f, 0.0f, 0.0f)));
    EXPECT_EQ(deferredDrawCount(), 3);
    // Destroyed while its entry is still queued. The frame must skip that entry, and the two
    // entries of the other object must still draw, each with the transform it was queued with.
    gone.reset();
    EXPECT_TRUE(seen.empty()) << "nothing draws before the frame";
    renderFrame();
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 3.0f})) << "queue order; the object that went away is dropped";
    EXPECT_EQ(deferredDrawCount(), 0);
    EXPECT_EQ(frameRendererLog().deferredDraws, 2);
    EXPECT_TRUE(screenTexts().empty());
    EXPECT_EQ(lastFrameScreenTexts().size(), 2u);
    renderFrame();
    EXPECT_EQ(seen.size(), 2u) << "each queued draw runs once";
}

TEST_F(Presentation, CameraShakesAge) {
    EXPECT_FALSE(addCameraShake(at(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, 0.0f));
    ASSERT_TRUE(addCameraShake(at(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, 0.5f));
    ASSERT_TRUE(addCameraShake(at(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, 1.0f));
    // Turning the effects off refuses new shakes but leaves the two running ones, which still age:
    // the 0.5 s shake has 0.25 left after the first update and is removed at 0 by the second.
    setCameraEffectsEnabled(false);
    EXPECT_FALSE(addCameraShake(at(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, 1.0f));
    updateCameraShake(0.25f);
    ASSERT_EQ(cameraShakes().size(), 2u);
    EXPECT_EQ(cameraShakes()[0].timeLeft, 0.25f);
    updateCameraShake(0.25f);
    ASSERT_EQ(cameraShakes().size(), 1u);
    EXPECT_EQ(cameraShakes()[0].duration, 1.0f);
}

TEST_F(Presentation, MaterialSettingsAndMeshPan) {
    CMaterial* ring  = getMaterial("mat_Ring");
    CMaterial* glass = getMaterial("mat_Glass");
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(ring->castsShadows);
    EXPECT_FALSE(glass->castsShadows);
    // Pairs of the value set and the value kept: the reference is held to the range 0 to 1.
    const float refs[][2] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
    for (const auto& r : refs) {
        ring->SetAlphaRef(r[0]);
        EXPECT_EQ(ring->alphaRef, r[1]) << r[0];
    }
    setMeshPan(0.75f);
    EXPECT_EQ(meshPan(), 0.75f);
    setMeshPan(0.0f);
    const float values[3] = {1.0f, 2.0f, 3.0f};
    setShaderUniform(kUniformEyePos, values, 3);
    EXPECT_EQ(shaderUniformValues(kUniformEyePos)[2], 3.0f);
}

// Every presentation service, called as game code calls them, leaves the
// lockstep generator, the session's match time and the tick counter as
// they were: nothing here feeds the simulation.
TEST_F(Presentation, NothingSimulatedChanges) {
    setSessionFlags(0);
    // Known values that are not 0, so both a step of the generator and a reset to zero would show
    // at the end.
    sessionRecord().laneZ = 0x12345678u;
    sessionRecord().laneW = 0x9abcdef0u;
    matchTime             = 12.5f;
    stepCounter           = 321;
    const uint32_t z = sessionRecord().laneZ, w = sessionRecord().laneW;

    CEmitterList list;
    spawnParticleEmitters(list, "Smoke Fire", nullptr, 0, nullptr);
    setParticleEmittersPos(list, at(1.0f, 2.0f, 3.0f));
    stopParticleEmitters(list);
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 1.0f));
    updateProps(1.0f / 60.0f);
    addFloatingNumber(11, 1, at(0.0f, 0.0f, 0.0f), -5.0f);
    addFloatingText(11, at(0.0f, 0.0f, 0.0f), 5.0f, {1, 1, 1, 1}, 1.5f, -0.25f, "+5");
    updateFloatingTexts(0.1f);
    ASSERT_TRUE(addCameraShake(at(0.0f, 0.0f, 0.0f), 10.0f, 1.0f, 1.0f));
    updateCameraShake(0.1f);
    drawBeam(nullptr, at(0.0f, 0.0f, 0.0f), at(1.0f, 0.0f, 0.0f), 2, {1, 1, 1, 1}, 0.1f, 0.0f, 1.0f);
    float x = 0.0f, y = 0.0f;
    worldToScreen(at(0.0f, 5.0f, 0.0f), x, y);
    printText2D(11, at(0.0f, 0.0f, 0.0f), 1.0f, {1, 1, 1, 1}, "%d", 1);
    playSound3D(getRandomSound("A.wav B.wav C.wav"), at(0.0f, 0.0f, 0.0f));
    SoundVoice voice = 0;
    playSoundLoop3D(getSound("Hum"), at(0.0f, 0.0f, 0.0f), voice);
    stopSoundLoop(voice);
    (void)getPlayerBindingBits(0);
    (void)actionIndexByHash(nameHashNoCase("fire"));
    (void)getPadThumbLX(0);
    renderFrame();

    EXPECT_EQ(sessionRecord().laneZ, z);
    EXPECT_EQ(sessionRecord().laneW, w);
    EXPECT_EQ(matchTime, 12.5f);
    EXPECT_EQ(stepCounter, 321u);
    // reset() covers neither the counter and match time nor the sound state, so they are cleared
    // here for later tests.
    stepCounter = 0;
    matchTime   = 0.0f;
    soundDefsResetForTest();
    mixerResetForTest();
}

}  // namespace
