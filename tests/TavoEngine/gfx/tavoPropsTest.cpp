// Props: the pool and its free stack, one-frame props with and without a
// renderer, emitters riding nodes, the presentation registry their
// instances sit in, and the "mdlProp" command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"
#include "tests/support/propFixtures.h"

namespace {

// Puts props through spawning, ticks, frames and removal, and checks both which ones are live and
// how the pool keeps its slots. Direct spawns and "mdlProp" console lines end in the same global
// pool, so the tables clear it at the start of each case. The order inside a tick matters: the
// counter decides whether a one-frame prop has outlived its step, and the animated instances move
// before the props place emitters on their nodes. Draws are counted from recorded frames, by the
// parts that belong to the model.
constexpr float kTick = 1.0f / 60.0f;

class Props : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Taken before anything steps the counter: tick() advances the global stepCounter, and
        // TearDown puts the old value back so that later tests do not see it moved.
        savedStep_ = stepCounter;
        reset();
        script_test::mountScripts(prop_test::propSceneMembers());
    }
    void TearDown() override {
        reset();
        stepCounter = savedStep_;
        ScriptTest::TearDown();
    }
    static void reset() {
        // Releases the props while the models, animations and materials they use are still cached.
        // The session flags matter too, because one test ends with kSessionNoDraw set and would
        // leave the next without emitters.
        clearProps();
        useTestParticleRecords();
        frameRendererResetForTest();
        setSessionFlags(0);
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }

    // One game tick as the engine runs it: the clock steps, then the
    // instances and the props are updated.
    static void tick() {
        // Stepped first, so that a one-frame prop spawned before this tick counts as old in
        // updateProps below; one spawned under the current value is kept. Without the step a
        // one-frame prop that is never drawn would stay.
        ++stepCounter;
        // Runs before updateProps, which places emitters on nodes: the other way round the smoke
        // would trail the animation by a tick.
        updatePresentationInstances(kTick);
        updateProps(kTick);
    }

    static std::vector<int> liveIds() {
        std::vector<int> ids;
        for (const CProp* prop : liveProps()) ids.push_back(prop->id);
        return ids;
    }

    // A prop that uses everything at once: a skeleton, a looping animation and an emitter on the
    // Gun node. Tests remove it by its id 3 and expect its emitter at x 10.
    static CPropDesc walkerDesc(float lifespan) {
        CPropDesc d;
        d.modelName     = "units/walker.amf";
        d.materialNames = {"mat_Ring"};
        d.transform     = matTranslation({10.0f, 0.0f, 0.0f});
        d.anims         = {{"spin.aaf", 1.0f, kPlayLooping}};
        d.emitters      = {{"fx_Smoke", nameHash("Gun")}};
        d.lifespan      = lifespan;
        d.id            = 3;
        return d;
    }

private:
    uint32_t savedStep_ = 0;
};

// A placed object as a line's target.
struct CPlaced : public CPhysObj {
    CPlaced() : CPhysObj(false) {}
};

// ---------------------------------------------------------------- the pool

TEST_F(Props, RemovingByIdKeepsMiddleSlotsAndShrinksTheTail) {
    struct Case {
        const char*                   what;
        std::vector<int>              spawned;    // ids, in slot order
        std::vector<int>              removals;   // one removePropsById each
        int                           poolSize;
        int                           freeSlots;
        std::vector<int>              live;
    };
    // The third row shows the rule: removing 2 frees slot 1 while slots 2 and 3 are in use, so it
    // stays. Removing 3 then releases slots 2 and 3, which go from the end, and slot 1, free since
    // the earlier call, stops the shrinking: 2 slots, 1 free. In {4, 1, 4} slot 2 goes but slot 0
    // stays, as the live slot 1 lies behind it. With {5, 5} one call releases both and the pool is
    // empty.
    const Case cases[] = {
        {"one in the middle leaves its slot", {1, 2, 3}, {2}, 3, 1, {1, 3}},
        {"the last slot goes", {1, 2, 3}, {3}, 2, 0, {1, 2}},
        {"a free slot ends the trailing run", {1, 2, 3, 3}, {2, 3}, 2, 1, {1}},
        {"every prop of the id", {4, 1, 4}, {4}, 2, 1, {1}},
        {"an id nobody has", {1, 2}, {9}, 2, 0, {1, 2}},
        {"all of them", {5, 5}, {5}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        for (int id : c.spawned) {
            CPropDesc d;
            d.modelName     = "square1m.amf";
            d.materialNames = {"mat_Ring"};
            d.id            = id;
            ASSERT_TRUE(spawnPropFromDesc(d));
        }
        for (int id : c.removals) removePropsById(id);
        EXPECT_EQ(propPoolSize(), c.poolSize);
        EXPECT_EQ(propFreeSlots(), c.freeSlots);
        EXPECT_EQ(liveIds(), c.live);
    }
}

TEST_F(Props, AFreedSlotIsTheNextSpawnsWithItsOwnIdAndFlags) {
    CPropDesc d;
    d.modelName     = "square1m.amf";
    d.materialNames = {"mat_Ring"};
    for (int id : {1, 2, 3}) {
        d.id = id;
        ASSERT_TRUE(spawnPropFromDesc(d));
    }
    removePropsById(2);
    // The new prop differs from the old id 2 in its id, lifespan, flags and position, so a value
    // left over in the reused slot would show in the checks below.
    d.id        = 9;
    d.lifespan  = 5.0f;
    d.drawFlags = 0x300000u;
    d.transform = matTranslation({7.0f, 8.0f, 9.0f});
    ASSERT_TRUE(spawnPropFromDesc(d));
    EXPECT_EQ(propPoolSize(), 3) << "the free slot is taken before the pool grows";
    EXPECT_EQ(liveIds(), (std::vector<int>{1, 9, 3}));
    const CProp* reused = liveProps()[1];
    EXPECT_EQ(reused->lifeLeft, 5.0f);
    EXPECT_EQ(reused->drawFlags, 0x300000u);
    Vec3 at = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(findPropPosition(9, at));
    EXPECT_EQ(at.y, 8.0f);
    EXPECT_FALSE(findPropPosition(2, at));

    // The next one has no free slot left: a new one, id 0, default flags.
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 1.0f));
    EXPECT_EQ(propPoolSize(), 4);
    EXPECT_EQ(liveProps()[3]->id, 0);
    EXPECT_EQ(liveProps()[3]->drawFlags, kPropDefaultDrawFlags);
}

TEST_F(Props, LifespansRunDownPerTick) {
    // Two ticks leave half a tick and the third takes it to minus half a tick, so rounding in the
    // small steps cannot shift the result.
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 2.5f * kTick));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 100.0f));
    tick();
    tick();
    EXPECT_EQ(liveProps().size(), 2u);
    tick();
    EXPECT_EQ(liveProps().size(), 1u) << "gone at 0 or below";
    EXPECT_EQ(propPoolSize(), 2) << "a kept prop after it keeps its slot";
    // Takes the slot the first prop freed, so the pool stays at 2. After the tick that slot is
    // free again and, with the 100 s prop behind it, is kept.
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 0.0f));
    tick();
    EXPECT_EQ(propPoolSize(), 2) << "a lifespan of 0 goes at the next update";
}

// ---------------------------------------------------------------- one-frame props

TEST_F(Props, AOneFramePropIsDrawnOnceAndGoesAtTheNextTickDrawnOrNot) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    reloadShaders();
    struct Case {
        const char* what;
        bool        inTick;        // spawned inside a tick, before its update
        int         frames;        // drawn frames before the next tick
        size_t      draws;         // draws of the prop over those frames
        size_t      liveAfterTick;
    };
    const Case cases[] = {
        {"drawn in one frame", false, 1, 1, 0},
        {"two frames between two ticks draw it once", false, 2, 1, 0},
        {"headless", false, 0, 0, 0},
        {"spawned in the tick before the update: kept by that update", true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        ++stepCounter;   // the tick the prop is spawned in (or after)
        ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), kPropOneFrame));
        // Not tick(), which would step the counter: the prop must meet an update with the same
        // value it was spawned under, and survive it.
        if (c.inTick) updateProps(kTick);   // the same tick's update
        size_t draws = 0;
        for (int f = 0; f < c.frames; ++f) {
            renderFrame();
            draws += drawn_models::partsOf(drawn_models::meshParts(renderer::lastFrameLog()),
                                           getModel("square1m.amf")).size();
        }
        EXPECT_EQ(draws, c.draws);
        // In the inTick row the update has already run, so the prop is counted before any later
        // step and must still be there. The tick after that removes it, though it was never drawn.
        if (!c.inTick) tick();
        EXPECT_EQ(liveProps().size(), c.liveAfterTick);
        tick();
        EXPECT_TRUE(liveProps().empty());
        EXPECT_EQ(propPoolSize(), 0);
    }
}

TEST_F(Props, AReusedSlotOfADrawnOneFramePropIsDrawnAgain) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    reloadShaders();
    const CModel* square = getModel("square1m.amf");
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), kPropOneFrame));
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), 100.0f));
    renderFrame();
    EXPECT_EQ(drawn_models::partsOf(drawn_models::meshParts(renderer::lastFrameLog()), square).size(), 2u);
    // Frees slot 0, which holds the drawn one-frame prop; the 100 s prop keeps the pool at 2. The
    // next spawn lands in that slot, and a drawn mark left over from the old prop would give 1
    // part instead of 2.
    tick();
    ASSERT_EQ(propFreeSlots(), 1);
    ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), kPropOneFrame));
    renderFrame();
    EXPECT_EQ(drawn_models::partsOf(drawn_models::meshParts(renderer::lastFrameLog()), square).size(), 2u);
}

TEST_F(Props, PropsOutsideTheViewAreNotDrawn) {
    drawn_beams::CRecordedFrames frames;
    frames.Start();
    reloadShaders();
    // Looking down +Y from the origin: a prop ahead is seen, one behind is
    // not, and one just beside the left edge is seen once its scale makes
    // it reach into the view.
    buildView(35.0f, 16.0f / 9.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
              {0.0f, 10.0f, 0.0f});
    const CModel* square = getModel("square1m.amf");
    struct Case {
        const char* what;
        Matrix4     transform;
        size_t      draws;
    };
    Matrix4 scaledBeside = matTranslation({-30.0f, 20.0f, 0.0f});
    // Scales the three axis rows by 40 and leaves the translation row alone, so the prop grows in
    // place at (-30, 20, 0).
    for (int row = 0; row < 3; ++row) matSetRow(scaledBeside, row, matRow(scaledBeside, row) * 40.0f);
    const Case cases[] = {
        {"ahead", matTranslation({0.0f, 20.0f, 0.0f}), 1},
        {"behind", matTranslation({0.0f, -20.0f, 0.0f}), 0},
        {"beside, unscaled", matTranslation({-30.0f, 20.0f, 0.0f}), 0},
        {"beside, scaled into the view", scaledBeside, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", c.transform, 1.0f));
        // Called directly, without a whole renderFrame, so the prop is tested against the view
        // built above. closeFrame then gives the parts drawn.
        drawProps();
        EXPECT_EQ(drawn_models::partsOf(drawn_models::closeFrame(), square).size(), c.draws);
    }
}

// ---------------------------------------------------------------- emitters

TEST_F(Props, EmittersRideTheirNodeButOneFramePropsNeverMoveThem) {
    struct Case {
        const char* what;
        float       lifespan;
        Vec3        atSpawn;
        Vec3        afterASecond;
    };
    // The first prop stands at x 10 with its Gun node at height 2; a second of the spin animation
    // raises the node to 3 and the smoke goes with it. The one-frame prop has the same node and
    // animation, yet its emitter stays where it was made.
    const Case cases[] = {
        {"a prop that runs down", 5.0f, {10.0f, 0.0f, 2.0f}, {10.0f, 0.0f, 3.0f}},
        // never placed: where a new emitter starts
        {"a one-frame prop", kPropOneFrame, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, -10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        useTestParticleRecords();
        ASSERT_TRUE(spawnPropFromDesc(walkerDesc(c.lifespan)));
        ASSERT_EQ(liveProps().at(0)->emitters.size(), 1u);
        CParticleEmitter* smoke = liveProps()[0]->emitters[0].emitter;
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(particleEmitterName(smoke), "fx_Smoke");
        EXPECT_EQ(smoke->position.x, c.atSpawn.x);
        EXPECT_EQ(smoke->position.z, c.atSpawn.z);
        // A second of animation, then the update in the same tick (a
        // one-frame prop spawned in this tick is kept by it).
        updatePresentationInstances(1.0f);
        updateProps(kTick);
        ASSERT_EQ(liveProps().size(), 1u);
        EXPECT_EQ(smoke->position.x, c.afterASecond.x);
        EXPECT_FLOAT_EQ(smoke->position.z, c.afterASecond.z);
    }
}

TEST_F(Props, EmittersWithoutANodeOrARecordAreDroppedAndReleaseStopsTheRest) {
    CPropDesc d = walkerDesc(5.0f);
    // Only the first pair is complete: the second names a node the model does not have, the third
    // a record that does not exist. Both are dropped and the prop still spawns with one emitter.
    d.emitters = {{"fx_Smoke", nameHash("Gun")}, {"fx_Sparks", nameHash("NoSuchNode")}, {"x", nameHash("Gun")}};
    ASSERT_TRUE(spawnPropFromDesc(d));
    ASSERT_EQ(liveProps().at(0)->emitters.size(), 1u);
    CParticleEmitter* smoke = liveProps()[0]->emitters[0].emitter;
    removePropsById(3);
    EXPECT_TRUE(smoke->finishing) << "a released prop's emitters finish and fade out";
    EXPECT_EQ(liveSpawnedEmitters(), 1) << "the particle system frees it, not the prop";

    // While nothing is drawn no emitter is made: the prop still is.
    setSessionFlags(kSessionNoDraw);
    ASSERT_TRUE(spawnPropFromDesc(walkerDesc(5.0f)));
    EXPECT_TRUE(liveProps().at(0)->emitters.empty());
}

TEST_F(Props, AnEmitterTheLevelClearFreesFirstLeavesItsPair) {
    ASSERT_TRUE(spawnPropFromDesc(walkerDesc(5.0f)));
    // Frees the emitter while the prop still refers to it. The pair stays in the list with a null
    // pointer, so code that walks a prop's emitters has to check for null, both when placing them
    // and when releasing the prop.
    clearParticleEmitters();
    ASSERT_EQ(liveProps().at(0)->emitters.size(), 1u);
    EXPECT_EQ(liveProps()[0]->emitters[0].emitter, nullptr);
    tick();   // placing the emitters skips the freed one
    removePropsById(3);
    EXPECT_TRUE(liveProps().empty());
}

// ---------------------------------------------------------------- the presentation registry

TEST_F(Props, PropInstancesSitInThePresentationRegistry) {
    CModel* walker = getModel("units/walker.amf");
    ASSERT_NE(walker, nullptr);
    const int simBefore = modelInstancesRegistered();
    const int presentationBefore = presentationInstancesRegistered();

    // A prop first, then two simulated instances: taking the prop away must
    // not move them in their registry.
    ASSERT_TRUE(spawnPropFromDesc(walkerDesc(5.0f)));
    CModelInstance* instance = liveProps().at(0)->instance;
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->presentation);
    EXPECT_FALSE(instance->simEvents);
    auto a = std::make_unique<CModelInstance>(walker, 0, nullptr);
    auto b = std::make_unique<CModelInstance>(walker, 0, nullptr);
    a->PlayAnimByName("spin.aaf", kPlayLooping, 0);
    b->PlayAnimByName("spin.aaf", kPlayLooping, 0);
    EXPECT_EQ(modelInstancesRegistered(), simBefore + 2);
    EXPECT_EQ(presentationInstancesRegistered(), presentationBefore + 1);
    // The handles tell where the two instances sit in their registry. If the prop shared that
    // registry, taking it out below could shift the two added after it; unchanged handles show
    // that the registries are apart.
    const uint16_t handleA = a->updateHandle, handleB = b->updateHandle;

    updateModelInstances(0.5f);
    EXPECT_EQ(instance->Channel(0)->time, 0.0f) << "the simulation's update leaves props alone";
    updatePresentationInstances(0.5f);
    EXPECT_EQ(instance->Channel(0)->time, 0.5f);
    EXPECT_EQ(a->Channel(0)->time, 0.5f) << "and the presentation update leaves the simulation's alone";

    removePropsById(3);
    EXPECT_EQ(presentationInstancesRegistered(), presentationBefore);
    EXPECT_EQ(a->updateHandle, handleA);
    EXPECT_EQ(b->updateHandle, handleB);

    // Marking a registered instance moves it; what it attaches follows.
    makePresentationInstance(b.get());
    EXPECT_EQ(modelInstancesRegistered(), simBefore + 1);
    EXPECT_EQ(presentationInstancesRegistered(), presentationBefore + 1);
    const int index = b->AttachModel("units/walker.amf", {}, nameHash("Gun"), {0.0f, 0.0f, 0.0f},
                                     {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0);
    ASSERT_EQ(index, 1);
    ASSERT_NE(b->AttachmentInstance(1), nullptr);
    EXPECT_TRUE(b->AttachmentInstance(1)->presentation);
    // Takes b and the instance attached to it out together, which brings the count back to where
    // it began. Both unique_ptrs also end before TearDown empties the model cache their instances
    // are built on.
    b.reset();
    EXPECT_EQ(presentationInstancesRegistered(), presentationBefore);
}

// ---------------------------------------------------------------- "mdlProp"

TEST_F(Props, MdlPropLines) {
    struct Case {
        const char* what;
        const char* line;
        bool        onPlacedObject;   // the line's target stands at (10, 20, 0)
        size_t      props;
        Vec3        at;
        float       axis;             // length of the X axis row
        float       lifespan;
    };
    // The first three rows spawn nothing: a prop needs a model and at least one material that
    // exist. Options left out give scale 1, a lifespan of 1 and the identity or the target's
    // transform. An option without enough words, such as /pos 1 2 or a final /lifespan, leaves
    // those values as they are. With /pos 5 0 0 /scale 3 the x stays 5, not 15, because scaling
    // touches only the axis rows.
    const Case cases[] = {
        {"a model that does not exist", "mdlProp /mdl missing.amf /mtl mat_Ring", false, 0, {}, 0, 0},
        {"no material that exists", "mdlProp /mdl square1m.amf /mtl mat_Missing", false, 0, {}, 0, 0},
        {"no material at all", "mdlProp /mdl square1m.amf", false, 0, {}, 0, 0},
        {"every option", "mdlProp /mdl square1m.amf /mtl mat_Missing /mtl mat_Ring /pos 1 2 3 /scale 2 /lifespan 4",
         false, 1, {1, 2, 3}, 2, 4},
        {"any case; an option short of its words is skipped", "mdlProp /MDL square1m.amf /Mtl mat_Ring /pos 1 2",
         false, 1, {0, 0, 0}, 1, 1},
        {"scaling keeps the translation", "mdlProp /mdl square1m.amf /mtl mat_Ring /pos 5 0 0 /scale 3", false, 1,
         {5, 0, 0}, 3, 1},
        {"unknown words are passed over", "mdlProp junk /mdl square1m.amf 7 /mtl mat_Ring /lifespan", false, 1,
         {0, 0, 0}, 1, 1},
        {"the target's transform", "mdlProp /mdl square1m.amf /mtl mat_Ring", true, 1, {10, 20, 0}, 1, 1},
        {"/pos over the target's transform", "mdlProp /mdl square1m.amf /mtl mat_Ring /pos 1 1 1", true, 1,
         {1, 1, 1}, 1, 1},
    };
    CPlaced placed;
    placed.worldMatrix = matTranslation({10.0f, 20.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        ASSERT_TRUE(consoleExecute(c.line, c.onPlacedObject ? &placed : nullptr));
        ASSERT_EQ(liveProps().size(), c.props);
        if (c.props == 0) continue;
        const CProp& prop = *liveProps()[0];
        EXPECT_EQ(prop.id, 0);
        EXPECT_EQ(prop.materials.size(), 1u);
        const Vec3 at = matTranslationOf(prop.transform);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
        EXPECT_EQ(at.z, c.at.z);
        EXPECT_FLOAT_EQ(vec3Length(matRow(prop.transform, 0)), c.axis);
        EXPECT_EQ(prop.lifeLeft, c.lifespan);
    }
}

TEST_F(Props, MdlPropAnimationsPlayOnTheirChannels) {
    struct Case {
        const char* what;
        const char* line;
        const char* channel0;   // null: nothing plays
        float       speed0;
        int         mode0;
        int         mode1;
    };
    // An /anim takes a name, a speed and a play mode, and the options fill the channels in order
    // from 0. An unknown mode such as odd means looping. With one word missing the whole option is
    // skipped, so nothing plays, and the speed and modes in that row are not read.
    const Case cases[] = {
        {"two animations", "mdlProp /mdl units/walker.amf /mtl mat_Ring /anim spin.aaf 2 playonce /anim spin.aaf 0.5 odd",
         "spin.aaf", 2.0f, kPlayOnce, kPlayLooping},
        {"short of its words", "mdlProp /mdl units/walker.amf /mtl mat_Ring /anim spin.aaf 2", nullptr, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProps();
        ASSERT_TRUE(consoleExecute(c.line));
        ASSERT_EQ(liveProps().size(), 1u);
        CModelInstance* instance = liveProps()[0]->instance;
        ASSERT_NE(instance, nullptr) << "a model with a skeleton gets an instance";
        if (c.channel0 == nullptr) {
            EXPECT_EQ(instance->GetChannelAnim(0), nullptr);
            continue;
        }
        EXPECT_EQ(instance->GetChannelAnimName(0), c.channel0);
        EXPECT_EQ(instance->Channel(0)->speed, c.speed0);
        EXPECT_EQ(instance->Channel(0)->playMode, c.mode0);
        EXPECT_EQ(instance->Channel(1)->speed, 0.5f);
        EXPECT_EQ(instance->Channel(1)->playMode, c.mode1);
    }
}

TEST_F(Props, MdlPropClearallEmptiesThePoolWhilePropsAreActive) {
    struct Case {
        const char* line;
        bool        clears;
    };
    // clearall counts only when it is the one word after mdlProp, in upper or lower case. With a
    // second word the line is read as options, names no model, and so neither clears nor spawns.
    const Case cases[] = {
        {"mdlProp clearall", true},
        {"mdlProp CLEARALL", true},
        {"mdlProp clearall now", false},   // not exactly one word: read as options
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearProps();
        const int presentationBefore = presentationInstancesRegistered();
        // An animated prop with an emitter, a free slot, a one-frame prop.
        ASSERT_TRUE(spawnPropFromDesc(walkerDesc(5.0f)));
        CPropDesc square;
        square.modelName     = "square1m.amf";
        square.materialNames = {"mat_Ring"};
        square.id            = 5;
        ASSERT_TRUE(spawnPropFromDesc(square));
        ASSERT_TRUE(spawnProp("square1m.amf", "mat_Ring", matIdentity(), kPropOneFrame));
        // The one-frame prop in slot 2 keeps slot 1 from being deleted, which leaves a free slot
        // for clearall to drop as well.
        removePropsById(5);
        ASSERT_EQ(propFreeSlots(), 1);
        CParticleEmitter* smoke = liveProps().at(0)->emitters.at(0).emitter;
        ASSERT_TRUE(consoleExecute(c.line));
        if (!c.clears) {
            EXPECT_EQ(liveProps().size(), 2u);
            continue;
        }
        EXPECT_TRUE(liveProps().empty());
        EXPECT_EQ(propPoolSize(), 0);
        EXPECT_EQ(propFreeSlots(), 0);
        EXPECT_TRUE(smoke->finishing);
        EXPECT_EQ(presentationInstancesRegistered(), presentationBefore);
    }
}

}  // namespace
