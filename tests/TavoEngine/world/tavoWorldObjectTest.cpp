/*
 * Builds world objects from fixture records through the shared fixture's Make and checks what the
 * record values turn into: flags, sub-models, materials, queued console lines and emitters. The
 * construction tests read the object's fields directly. The drawing tests render into a recorded
 * frame, close it and compare the parts it holds. Objects refer to records, models and materials
 * owned by the database and the caches, so the fixtures tear objects down before those. Console
 * symbols such as the team colours have to be set before the call that looks them up.
 */
#include "TavoEngine/world/tavoWorldObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/gfx/tavoMeshDraw.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "tests/support/drawnBeams.h"
#include "worldObjectTestUtil.h"

namespace {

using wo_test::materialNames;
using Names = std::vector<std::string>;

class WorldObjectBuild : public wo_test::WorldObjectTest {};

// ---------------------------------------------------------------- construction

TEST_F(WorldObjectBuild, ReadsTheRecord) {
    auto crate = Make("Crate");
    EXPECT_STREQ(crate->GetTypeName(), "Crate");
    EXPECT_EQ(crate->modelName, "props/crate.amf");
    ASSERT_NE(crate->model, nullptr);
    EXPECT_EQ(crate->modelInstance, nullptr);                     // a rigid model has no instance
    EXPECT_EQ(materialNames(crate->materials), (Names{"mat_A", "mat_B"}));
    EXPECT_EQ(crate->GetMaterial(), crate->materials[0]);
    EXPECT_EQ(crate->GetImpactSoundTag(), nameHashNoCase("Wood"));
    EXPECT_FLOAT_EQ(crate->GetSampleHeightOffset(), 0.25f);
    // The render group is a bit field inside flags, so it is masked and then shifted down before
    // it compares with a plain number.
    EXPECT_EQ((crate->flags & kObjRenderGroupMask) >> kObjRenderGroupShift, 4u);   // FX
    EXPECT_TRUE(crate->IsModelObject());
    // Compared by address: the object refers to the database's own record, so the records must
    // outlive the object.
    EXPECT_EQ(crate->definition, Record("Crate"));
    EXPECT_TRUE(objectList(kListAllObjects).Contains(crate.get()));
    EXPECT_FALSE(objectList(kListUpdate).Contains(crate.get()));   // a plain object joins no update list
}

TEST_F(WorldObjectBuild, FlagsAndLayersFromTheRecord) {
    // Named before any object is made, because the EditorOnly row expects its object to land on
    // layer 3.
    setEditorLayerName(3, "Props");
    struct Case {
        const char* record;
        // Bits that must all be set. A bit named neither here nor in flagsClear is not checked at
        // all.
        uint32_t    flagsSet;
        uint32_t    flagsClear;
        int         editLayer;
        uint32_t    renderGroup;
    };
    const Case cases[] = {
        {"Crate", 0, kObjTerrain | kObjTerrainMesh | kObjHidden | kObjTunedSphere, 1, 4},   // "" is layer 1's name
        {"Terrain", kObjTerrain | kObjTerrainMesh, kObjHidden, 6, 3},
        {"EditorOnly", kObjHidden | kObjEditorOnly | kObjAlwaysVisible | kObjDetail, kObjTerrain, 3, 2},
        {"Tuned", kObjTunedSphere, 0, 1, 1},
    };
    for (const Case& c : cases) {
        auto object = Make(c.record);
        // Compared with the whole mask rather than with zero, so one missing bit fails the row. A
        // mask of 0, as for Crate, passes trivially.
        EXPECT_EQ(object->flags & c.flagsSet, c.flagsSet) << c.record;
        EXPECT_EQ(object->flags & c.flagsClear, 0u) << c.record;
        EXPECT_EQ(object->editLayer, c.editLayer) << c.record;
        EXPECT_EQ((object->flags & kObjRenderGroupMask) >> kObjRenderGroupShift, c.renderGroup) << c.record;
    }
}

TEST_F(WorldObjectBuild, SubModels) {
    auto parts = Make("Parts");
    // An ASSERT, because the lines below index entries 0 and 1 and would read past the end of a
    // shorter list.
    ASSERT_EQ(parts->subModels.size(), 2u);   // the missing model is skipped, the third moves up

    const WorldSubModel& first = parts->subModels[0];
    EXPECT_EQ(first.modelName, "props/crate.amf");
    EXPECT_EQ(first.instance, nullptr);
    // The angle is in degrees and the translation sits in elements 12 to 14. The rotation comes
    // from matRotationZ so that rounding near zero matches; EXPECT_FLOAT_EQ has almost no
    // tolerance there.
    const Matrix4 expected = [] {
        Matrix4 m = matRotationZ(90.0f);
        m.m[12] = 1.0f, m.m[13] = 2.0f, m.m[14] = 3.0f;
        return m;
    }();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(first.placement.m[i], expected.m[i]) << i;

    // No translation entry for it: at the object's origin, turned by its z.
    const WorldSubModel& second = parts->subModels[1];
    EXPECT_EQ(second.modelName, "units/walker20.amf");
    EXPECT_NE(second.instance, nullptr);                       // skinned: its own instance
    // Differs from the object's own instance, which names the object as its owner (see
    // PropertiesReloadTheModel).
    EXPECT_EQ(second.instance->owner, nullptr);
    EXPECT_FALSE(second.instance->IsRegistered());
    const Matrix4 turned = matRotationZ(90.0f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(second.placement.m[i], turned.m[i]) << i;
    EXPECT_EQ(materialNames(second.materials), (Names{"mat_C", "mat_D"}));

    // Two SubModel values but one SubRotation: one part.
    EXPECT_EQ(Make("TwoModelsOneRotation")->subModels.size(), 1u);
}

TEST_F(WorldObjectBuild, ConsoleLinesOfTheRecord) {
    struct Case {
        const char* record;
        Names       destruction;
        Names       queued;
    };
    const Case cases[] = {
        {"Commands", {"x", "explode big"}, {"sym set woCreated 1", "sym set woCreatedAgain 1"}},
        // A current value of two characters counts for nothing, earlier values included.
        {"ShortCommands", {}, {}},
    };
    for (const Case& c : cases) {
        auto object = Make(c.record);
        EXPECT_EQ(object->destructionCmds, c.destruction) << c.record;
        Names queued;
        // The queue is walked without running it. Entries that are no longer live stay in it and
        // have to be skipped.
        for (const CPendingCmd* p : consolePendingQueue()) {
            if (!p->IsLive()) continue;
            // Built from pointer and length, so the check doesn't rely on a terminator after the
            // text.
            queued.push_back(std::string(p->text, p->length));
            EXPECT_EQ(p->target, object.get()) << c.record;
            EXPECT_EQ(p->delay, 0.0f) << c.record;
        }
        EXPECT_EQ(queued, c.queued) << c.record;
        // Emptied while the object the entries target still exists, and so that the next row
        // doesn't count this row's lines.
        script_test::drainPending();
    }
}

TEST_F(WorldObjectBuild, CreationLinesRunAtTheEndOfTheTickOnTheObject) {
    auto object = Make("Commands");
    EXPECT_EQ(script_test::sym("woCreated"), "<missing>");
    // One tick is enough for both lines, since they were queued with a delay of 0.
    consoleRunPending(1.0f / 60.0f);
    EXPECT_EQ(script_test::sym("woCreated"), "1");
    EXPECT_EQ(script_test::sym("woCreatedAgain"), "1");
}

TEST_F(WorldObjectBuild, ParticlesOfTheRecord) {
    auto smoky = Make("Smoky");
    Names names;
    for (const CParticleEmitter* e : smoky->recordEmitters) names.push_back(particleEmitterName(e));
    EXPECT_EQ(names, (Names{"fx_smoke", "fx_fire"}));   // "x" is too short a name
    EXPECT_TRUE(objectList(kListAttachments).Contains(smoky.get()));

    const Vec3 at = {4.0f, 5.0f, 6.0f};
    smoky->UpdateAttachments(&at, 1.0f / 60.0f);
    for (const CParticleEmitter* e : smoky->recordEmitters) EXPECT_EQ(e->position.y, 5.0f);
    smoky->SetEmittersActive(false);
    // The double negation passes when paused is true: switching the emitters off pauses them and
    // leaves them in the list.
    for (const CParticleEmitter* e : smoky->recordEmitters) EXPECT_FALSE(!e->paused);

    // Fetched before the reset, because recordEmitters goes away with the object. The emitter
    // itself outlives it and is only marked as finishing, which is why it can still be read below.
    CParticleEmitter* first = smoky->recordEmitters[0];
    smoky.reset();                                      // stops them
    EXPECT_TRUE(first->finishing);

    EXPECT_FALSE(objectList(kListAttachments).Contains(Make("Crate").get()));
}

// ---------------------------------------------------------------- team colours

TEST_F(WorldObjectBuild, TeamMaterials) {
    // The symbol name is TC plus the team number, and its text is the ending put on material
    // names: team 1 turns mat_A into mat_ARed.
    symSet("TC1", "Red");
    auto crate = Make("Crate");
    EXPECT_EQ(crate->shieldMaterial, nullptr);

    // ApplyTeamColors takes no team number, so the member has to be set first. SetShieldTeamColor
    // below gets the team as an argument instead.
    crate->team = 1;
    crate->ApplyTeamColors(nullptr);
    // The swap is decided entry by entry: mat_A changes while mat_B in the same list stays.
    EXPECT_EQ(materialNames(crate->materials), (Names{"mat_ARed", "mat_B"}));
    EXPECT_EQ(wo_test::materialName(crate->shieldMaterial), "mat_PowerShieldRed");

    // Sub-models take the colour too; unknown coloured names stay as null entries.
    auto parts = Make("Parts");
    parts->SetShieldTeamColor(1);
    EXPECT_EQ(materialNames(parts->subModels[0].materials), (Names{"mat_ARed"}));
    EXPECT_EQ(materialNames(parts->subModels[1].materials), (Names{"mat_CRed", "mat_D"}));
    // Takes the colour text itself, without a symbol. The fixture has no Blue materials, so the
    // list keeps its length with a null in it, and code walking materials must expect nulls.
    parts->BuildShieldMaterials("Blue");
    EXPECT_EQ(materialNames(parts->materials), (Names{"<null>"}));
    EXPECT_EQ(parts->shieldMaterial, nullptr);
}

TEST_F(WorldObjectBuild, TeamColoursApplyOnlyAboveTeamZero) {
    // A colour is defined for team 0 on purpose: the unchanged materials then show that the team
    // number decides, not a missing symbol.
    symSet("TC0", "Red");
    auto crate = Make("Crate");
    crate->team = 0;
    crate->ApplyTeamColors(nullptr);
    EXPECT_EQ(materialNames(crate->materials), (Names{"mat_A", "mat_B"}));
    EXPECT_EQ(CWorldObject::TeamColorName(0), "Red");
    EXPECT_EQ(CWorldObject::TeamColorName(5), "");
}

// ---------------------------------------------------------------- bounding spheres and scale

TEST_F(WorldObjectBuild, BoundingRadius) {
    auto crate = Make("Crate");                               // scale (1, 2, 0.5), radius 3, modifier 1
    // The largest scale axis counts: 3 * 2 + 1 = 7.
    EXPECT_FLOAT_EQ(crate->GetBoundingRadius(), 7.0f);
    auto bare = Make("Commands");                             // no model
    EXPECT_FLOAT_EQ(bare->GetBoundingRadius(), 3.0f);
    Vec4 sphere;
    bare->GetLocalBoundingSphere(&sphere);
    // Without a model the radius is a marker value, not a size, so callers must test for it before
    // using the sphere.
    EXPECT_EQ(sphere.w, kNoSphereRadius);
}

TEST_F(WorldObjectBuild, TunedWorldSphere) {
    struct Case {
        const char* record;
        float       secondX;   // centre x after the object moved from 5 to 9
    };
    // Both objects are asked at x = 5 and then at x = 9. Tuned still answers 5, the centre from
    // its first query, while TunedLive follows the move. The order of the two queries therefore
    // matters.
    const Case cases[] = {{"Tuned", 5.0f}, {"TunedLive", 9.0f}};
    for (const Case& c : cases) {
        auto object = Make(c.record);
        Vec4 sphere;
        const Matrix4 first = matTranslation({5.0f, 0.0f, 0.0f});
        object->GetWorldBoundingSphere(&sphere, &first);
        EXPECT_FLOAT_EQ(sphere.x, 5.0f) << c.record;
        EXPECT_FLOAT_EQ(sphere.z, 2.0f) << c.record;          // model centre 1 + tuning 1
        EXPECT_FLOAT_EQ(sphere.w, 2.5f) << c.record;          // radius 2 + 0.5, not scaled
        const Matrix4 second = matTranslation({9.0f, 0.0f, 0.0f});
        object->GetWorldBoundingSphere(&sphere, &second);
        EXPECT_FLOAT_EQ(sphere.x, c.secondX) << c.record;
    }
}

TEST_F(WorldObjectBuild, RelativeScale) {
    const Vec3 scale = {2.0f, 2.0f, 2.0f};
    // Constructed directly because Make passes the record's own scale, which would make every
    // ratio 1. A null list of configuration lines is accepted.
    CWorldObject crate(Record("Crate"), scale, nullptr, true, false);
    Vec3 relative;
    crate.GetRelativeScale(&relative);
    // Actual scale divided by the record's (1, 2, 0.5), axis by axis: 2/1 = 2, 2/2 = 1, 2/0.5 = 4.
    EXPECT_FLOAT_EQ(relative.x, 2.0f);
    EXPECT_FLOAT_EQ(relative.y, 1.0f);
    EXPECT_FLOAT_EQ(relative.z, 4.0f);
}

// ---------------------------------------------------------------- drawing

class WorldObjectRender : public wo_test::WorldObjectTest {
protected:
    void SetUp() override {
        WorldObjectTest::SetUp();
        frames.Start();
        reloadShaders();
        // Has to come after the base SetUp, which sets the counter back to 0.
        frameCounter = 4;   // a blinking part shows its colour on this frame
        renderer::frame();
    }
    void TearDown() override {
        // The base TearDown does these two resets as well. They run here first so that objects,
        // and then the cached resources they use, are gone before frame recording stops.
        world_test::resetWorld();
        resetCaches();
        frames.Stop();
        WorldObjectTest::TearDown();
    }
    // Comparing a draw's program with these two hashes tells a highlighted draw from an ordinary
    // one.
    static uint64_t highlightProgram() { return drawn_models::fixedProgramHash(kProgramHighlight); }
    static uint64_t plainProgram() { return drawn_models::meshTestProgramHash(); }

    drawn_beams::CRecordedFrames frames;
};

// The diffuse red of each fixture material (worldObjectTestUtil.h).
constexpr float kMatA = 1.0f, kMatC = 4.0f, kMatPowerShieldRed = 9.0f;

TEST_F(WorldObjectRender, DrawFlagsAndScaledMatrix) {
    auto crate = Make("Crate", {". nsc"});
    crate->flashFrames = 1;
    crate->flashValue  = 3;
    const Matrix4 at = matTranslation({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(crate->Render(&at));
    // Set after the first draw, which used up the single flash frame. The second draw is thus
    // highlighted by the mark alone and clears it, and the third has neither.
    crate->flags |= kObjRenderMark;
    crate->Render(&at);
    crate->Render(&at);

    // Closed once, after all three draws, and kept, since both the per-model and the per-view
    // checks read the same frame.
    const std::vector<drawn_models::CDrawnPart> parts = drawn_models::closeFrame();
    const auto draws = drawn_models::partsOf(parts, crate->model);
    ASSERT_EQ(draws.size(), 3u);
    for (const auto& d : draws) EXPECT_EQ(d.view, 6) << "render group FX: selector 4";
    EXPECT_TRUE(drawn_models::inView(parts, 1).empty()) << "nsc: no shadow";
    // Flashing with value 3, one frame left: the blink colour 3 on this frame.
    EXPECT_EQ(draws[0].program, highlightProgram());
    EXPECT_EQ(draws[0].highlight.x, 1.0f);
    EXPECT_EQ(draws[0].highlight.y, 0.0f);
    EXPECT_EQ(draws[1].program, highlightProgram()) << "the one-frame mark";
    EXPECT_EQ(draws[2].program, plainProgram()) << "mark cleared, flash over";
    EXPECT_EQ(crate->flashFrames, 0);
    EXPECT_EQ(draws[0].diffuse.x, kMatA) << "the list's first entry";
    // The scale (1, 2, 0.5) lies on the diagonal and the translation stays (1, 2, 3): scaling
    // comes before the move and doesn't stretch it.
    const float expected[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(draws[0].transform().m[i], expected[i]) << i;
}

TEST_F(WorldObjectRender, TerrainRenderModeAndSubModels) {
    auto parts = Make("Parts", {". mtmm 5"});
    parts->flags |= kObjTerrain;
    parts->flashFrames = 2;
    parts->flashValue  = 1;
    // Only the second part gets a flash of its own, so the three draws can be told apart: object
    // flash, none, part flash.
    parts->subModels[1].flashFrames = 1;
    parts->subModels[1].flashValue  = 2;
    const Matrix4 at = matTranslation({10.0f, 0.0f, 0.0f});
    parts->Render(&at);

    const std::vector<drawn_models::CDrawnPart> all = drawn_models::sceneParts(drawn_models::closeFrame());
    ASSERT_EQ(all.size(), 3u);                                    // the model, then two parts
    const Vec3 tile5 = meshTileUV(5);
    for (const auto& d : all) {
        EXPECT_EQ(d.view, 3) << "render group 1";
        EXPECT_EQ(d.tileUV.x, tile5.x) << "the terrain render mode is the atlas tile";
        EXPECT_EQ(d.tileUV.y, tile5.y);
    }
    EXPECT_EQ(all[0].program, highlightProgram()) << "the object's flash, colour 1";
    EXPECT_EQ(all[0].highlight.y, 0.0f);
    EXPECT_EQ(all[1].program, plainProgram()) << "parts lose the object's flash";
    EXPECT_EQ(all[2].program, highlightProgram()) << "the part's own flash, colour 2";
    EXPECT_EQ(all[2].highlight.x, 0.0f);
    EXPECT_EQ(all[2].highlight.y, 1.0f);
    EXPECT_EQ(all[2].diffuse.x, kMatC);
    // Placement first, then the object: (1, 2, 3) turned by 90 about z, then moved by 10.
    EXPECT_NEAR(all[1].transform().m[12], 11.0f, 1e-5f);
    EXPECT_NEAR(all[1].transform().m[13], 2.0f, 1e-5f);
    EXPECT_NEAR(all[1].transform().m[14], 3.0f, 1e-5f);
}

TEST_F(WorldObjectRender, PowerShieldPass) {
    symSet("TC1", "Red");
    auto crate = Make("Crate");
    crate->SetShieldTeamColor(1);
    crate->configFlags |= kObjCfgPowerShield;
    // The pass's own strength runs from 0.25 to 1, so 0.125 lies outside it and can't be mistaken
    // for a value the pass computed.
    setShieldPulse(0.125f);

    const Matrix4 at = matIdentity();
    crate->Render(&at);
    const auto draws = drawn_models::partsOf(drawn_models::closeFrame(), crate->model);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].diffuse.x, kMatPowerShieldRed);
    EXPECT_EQ(draws[1].view, draws[0].view);
    const float t = clockGameTime();
    // Cosine plus sine plus 2 lies in 0 to 4; times 0.25 gives 0 to 1, and the last two factors
    // map that to 0.25 to 1. The comparison needs the game clock to read the same here as during
    // Render.
    EXPECT_FLOAT_EQ(draws[1].strength, (mCos(3.1f * t) + mSin(7.0f * t) + 2.0f) * 0.25f * 0.75f + 0.25f);
    EXPECT_EQ(draws[0].strength, 0.125f) << "the pulse in force before the pass";
    EXPECT_EQ(shieldPulse(), 0.125f);              // put back after the pass
}

TEST_F(WorldObjectRender, NothingWithoutAModel) {
    auto bare = Make("Commands");
    const Matrix4 at = matIdentity();
    // Having nothing to draw still counts as success.
    EXPECT_TRUE(bare->Render(&at));
    EXPECT_TRUE(drawn_models::closeFrame().empty());
}

// ---------------------------------------------------------------- destruction and properties

TEST_F(WorldObjectBuild, DestroyQueuesTheObjectAndItsPlacedChildren) {
    // Released from the unique_ptr because Destroy hands the objects to the pending deletions.
    // Keeping them here as well would delete them twice.
    CWorldObject* parent = Make("Crate").release();
    CWorldObject* child  = Make("Crate").release();
    parent->AddChild(child);
    EXPECT_TRUE(parent->Destroy());
    EXPECT_TRUE(parent->IsDead());
    EXPECT_TRUE(child->IsDead());
    EXPECT_EQ(pendingDeleteCount(), 2);
    parent->Destroy();                                            // queued once only
    EXPECT_EQ(pendingDeleteCount(), 2);
}

TEST_F(WorldObjectBuild, PropertiesReloadTheModel) {
    auto crate = Make("Crate");
    CPropertyTable table;
    CKeywordTable keywords;
    crate->RegisterProperties(table, keywords);
    const Names expected = {"Position", "HighlightOnMouseOver", "Model", "MaterialDef", "RenderScale",
                            "BoundingSphereMod", "OptBSphereMod"};
    // An ASSERT, because entries 2, 3 and 6 are used by index below. The keyword table maps each
    // name to that same index.
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(keywords.ValueOfName(expected[i].c_str()), static_cast<int>(i)) << expected[i];
    EXPECT_STREQ(table[2].defaultText, "props/crate.amf");

    propertySetFromText(table[2], "units/walker20.amf");
    EXPECT_EQ(crate->model, getModel("units/walker20.amf"));
    // The crate started without an instance; setting the skinned walker model by text creates one
    // that belongs to the object.
    EXPECT_NE(crate->modelInstance, nullptr);
    EXPECT_EQ(crate->modelInstance->owner, crate.get());
    propertySetFromText(table[3], "mat_C");
    EXPECT_EQ(materialNames(crate->materials), (Names{"mat_C"}));
    propertySetFromText(table[6], "1 2 3 4");
    EXPECT_FLOAT_EQ(crate->tunedSphereMod.w, 4.0f);
    // Taken apart while the object whose properties it lists still exists.
    destroyPropertyTable(table);
}

TEST_F(WorldObjectBuild, RecordListReaders) {
    const CRecord* walker = Record("Walker");
    Names texts;
    EXPECT_TRUE(CWorldObject::ReadStringListProperty(walker, nameHash("Attachments"), texts));
    EXPECT_EQ(texts, (Names{"props/flag.amf mat_Flag Barrel", "props/flag.amf mat_Flag< Root"}));
    Names none;
    EXPECT_FALSE(CWorldObject::ReadStringListProperty(walker, nameHash("NoSuchKey"), none));
    // The result says whether the record has the key, not whether anything was added, so callers
    // must check the list too.
    EXPECT_TRUE(CWorldObject::ReadStringListProperty(walker, nameHash("SubModel"), none));
    EXPECT_TRUE(none.empty());                                    // the empty default is skipped

    std::vector<Vec3> rotations;
    EXPECT_TRUE(CWorldObject::ReadVec3ListProperty(Record("Parts"), nameHash("SubRotation"), rotations));
    // Three rotations are read although the built object keeps two parts: the reader returns the
    // raw list, and missing models are dropped only when the parts are built.
    ASSERT_EQ(rotations.size(), 3u);
    EXPECT_EQ(rotations[2].z, 90.0f);
}

}  // namespace
