// The craft on screen, read from the recorded draws: the recharge lines
// from the nearest own base, the cloak fade, the hidden primary and the
// carried load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/game/units/unitTestFixtures.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testPacks.h"

namespace {

const Vec3 kCraftAt    = {0.0f, 10.0f, 5.0f};
const Vec3 kFortressAt = {0.0f, 0.0f, 0.0f};
constexpr float kTipHeight = 2.0f;   // "bone_tip" above each charger's root

class CraftRender : public test_units::UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        resetDrawing();
        frames.Start();
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(drawn_beams::beamMaterialMembers({"mat_Line"}), "craftLines"));
        // Each model has a shape of its own, so that the frame log tells
        // their draws apart; the body's material draws with the test core.
        test_packs::Members members = drawn_models::meshMaterialMembers({"defaultMaterial"});
        const test_packs::Members own = {
            {"data/meshes/air.amf", model_test::amf("node Root\nnode rc1 Root 1 0 0\nnode rc2 Root -1 0 0\n"
                                                    "node latch Root 0 0 -1\nbox Root 1 1 1\n")},
            {"data/meshes/gnd.amf", model_test::amf("node Root\nnode latch Root 0 0 -1\nbox Root 1 1 0.9\n")},
            {"data/meshes/trans.amf", model_test::amf("node Root\nbox Root 1 1 0.8\n")},
            {"data/meshes/resp.amf", model_test::amf("node Root\nnode fx Root 0 0 3\nbox Root 1 1 0.7\n")},
            {"data/meshes/charger.amf", model_test::amf("node Root\nnode bone_tip Root 0 0 2\nbox Root 0.2 0.2 0.2\n")},
            {"data/obj/units/core/coretransport.amf", model_test::amf("node Root\nbox Root 1 1 0.6\n")},
            {"data/materials/mat_Body.mtl", "new $fn\ncore meshTest.mtc\n"},
        };
        members.insert(members.end(), own.begin(), own.end());
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(members, "craftDraw"));
        reloadShaders();
        ASSERT_NE(getMaterial("defaultMaterial"), nullptr);   // loaded at start-up in the program
        CPlayer* pilot = addPlayer(0);
        addPlayer(1);
        CVarnDef& def = pilot->def;
        def.AirMesh = "air.amf";
        def.GndMesh = "gnd.amf";
        def.TransportMesh = "trans.amf";
        def.RespawnMesh = "resp.amf";
        def.RespawnFXBones = {nameHash("fx")};
        def.VehicleMaterial = "mat_Body<";
        def.RechargeLineMaterial = "mat_Line";
        def.RechargeBones = {nameHash("rc1"), nameHash("rc2")};
        def.TransportBoneLatch = nameHash("latch");
        def.RechargeAlphaRange = {0.5f, 0.5f, 0.0f};
        def.RechargeLineWidthRange = {1.0f, 0.0f, 0.0f};
        craft = giveCraft(0, kCraftAt);
        pilot->SetPrimaryCraft(craft);
        control = craft->control;
        control->autoRepairTimer = 10.0f;   // not hit lately
    }
    void TearDown() override {
        craft->carriedHead = nullptr;
        outposts.clear();
        forts.clear();
        setShowLocalSim(false);
        UnitWorld::TearDown();
        frames.Stop();
        resetDrawing();
    }
    static void resetDrawing() {
        craftDrawResetForTest();
        frameRendererResetForTest();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }

    // `count` charger parts on the structure, each at its offset with its
    // tip kTipHeight above.
    static void addChargers(CWorldObject& structure, const std::vector<Vec3>& offsets) {
        for (const Vec3& offset : offsets) {
            WorldSubModel part;
            part.model = getModel("charger.amf");
            part.instance = new CModelInstance(part.model, 0, nullptr);
            part.placement = matTranslation(offset);
            structure.subModels.push_back(std::move(part));
        }
    }
    CFortress* addFortress(int team, const Vec3& at) {
        forts.push_back(std::make_unique<CFortress>(team));
        CFortress* fortress = forts.back().get();
        fortress->SetPosition(at);
        addChargers(*fortress, {{3, 3, 0}, {-3, 3, 0}, {3, -3, 0}, {-3, -3, 0}});
        return fortress;
    }
    COutpost* addOutpost(int side, const Vec3& at) {
        outposts.push_back(std::make_unique<COutpost>(nullptr, Vec3{1.0f, 1.0f, 1.0f}, nullptr));
        COutpost* outpost = outposts.back().get();
        outpost->team = side;
        outpost->SetPosition(at);
        addChargers(*outpost, {{2, 0, 0}, {-2, 0, 0}});
        return outpost;
    }

    // One drawn frame of the craft alone: its look, then the deferred
    // draws, then the frame's submit.
    void drawFrame(uint32_t frame) {
        frameCounter = frame;
        craft->Render(&craft->worldMatrix);
        runDeferredDraws();
        endFrame();
    }
    // The beams of the last frame, as (start of the line, visible length):
    // each beam runs half a unit past both ends of its line.
    struct SLine {
        Vec3  tip;
        float length;
    };
    static std::vector<SLine> lines() {
        std::vector<SLine> out;
        for (const drawn_beams::CDrawnBeam& beam : drawn_beams::lastFrameBeams()) {
            Vec3 d = beam.end - beam.start;
            const float total = vec3NormalizeLen(d);
            out.push_back({beam.start + d * 0.5f, total - 1.0f});
        }
        return out;
    }
    // The last frame's first scene draw of a model, if any.
    const drawn_models::CDrawnPart* drawOf(const CModel* model) {
        found = drawn_models::partsOf(drawn_models::meshParts(renderer::lastFrameLog()), model);
        return found.empty() ? nullptr : &found[0];
    }
    // The last frame's scene draws of models.
    static size_t modelDraws() {
        return drawn_models::sceneParts(drawn_models::meshParts(renderer::lastFrameLog())).size();
    }

    std::vector<drawn_models::CDrawnPart> found;

    CVarnTitan*    craft   = nullptr;
    CCraftControl* control = nullptr;
    std::vector<std::unique_ptr<CFortress>> forts;
    std::vector<std::unique_ptr<COutpost>>  outposts;
    drawn_beams::CRecordedFrames frames;
};

// The full length of the line from a tip: to the nearer recharge node of
// the flying model (1 or -1 along x from the craft).
float fullLength(const Vec3& tip) {
    const Vec3 a = kCraftAt + Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 b = kCraftAt + Vec3{-1.0f, 0.0f, 0.0f};
    return std::sqrt(std::min(vec3LengthSq(a - tip), vec3LengthSq(b - tip)));
}

// Lines grow over five frames while the craft recharges and stay for four
// frames after the last recharge; then they retract by 0.76 a frame for as
// many frames as they showed, twelve at most, and stop.
TEST_F(CraftRender, RechargeLinesGrowStayAndRetract) {
    struct Case {
        const char* name;
        int         rechargedFrames;
        int         shownFrames;     // the recharged ones and four more
        int         retractFrames;
    };
    const Case cases[] = {
        {"recharged for one frame", 1, 5, 5},
        {"recharged for three frames", 3, 7, 7},
        {"recharged for twenty frames", 20, 24, 12},
    };
    addFortress(0, kFortressAt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->rechargeFade = 0;
        const uint32_t first = 1000u * static_cast<uint32_t>(c.rechargedFrames);
        uint32_t frame = first;
        float previous[4] = {};
        for (int k = 0; k < c.shownFrames + c.retractFrames + 2; ++k, ++frame) {
            SCOPED_TRACE(k);
            if (k < c.rechargedFrames) control->energyChangeFrame = static_cast<int32_t>(frame);
            drawFrame(frame);
            const std::vector<SLine> shown = lines();
            if (k >= c.shownFrames + c.retractFrames) {
                EXPECT_TRUE(shown.empty());
                continue;
            }
            ASSERT_EQ(shown.size(), 4u) << "one line from each of the fortress's chargers";
            for (size_t i = 0; i < shown.size(); ++i) {
                const float full = fullLength(shown[i].tip);
                float expected = 0.0f;
                if (k < c.shownFrames)
                    expected = full * std::min(static_cast<float>(k + 1) / 5.0f, 1.0f);
                else
                    expected = previous[i] * 0.76f;
                EXPECT_NEAR(shown[i].length, expected, 1e-3f) << "line " << i;
                previous[i] = shown[i].length;
            }
        }
    }
}

// The lines come from the nearest own base: a nearer own outpost's two
// chargers, else the fortress's four. The chargers named turn to the craft.
TEST_F(CraftRender, RechargeLinesComeFromTheNearestOwnBase) {
    struct Case {
        const char* name;
        int         outpostSide;
        Vec3        outpostAt;
        size_t      lines;
        bool        fromOutpost;
    };
    const Case cases[] = {
        {"own outpost nearer", 0, {0, 14, 0}, 2, true},
        {"own outpost farther", 0, {0, 40, 0}, 4, false},
        {"enemy outpost nearer", 1, {0, 14, 0}, 4, false},
        {"neutral outpost nearer", -1, {0, 14, 0}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forts.clear();
        outposts.clear();
        CFortress* fortress = addFortress(0, kFortressAt);
        COutpost* outpost = addOutpost(c.outpostSide, c.outpostAt);
        craft->rechargeFade = 0;
        control->energyChangeFrame = 50;
        drawFrame(50);
        const std::vector<SLine> shown = lines();
        ASSERT_EQ(shown.size(), c.lines);
        const Vec3 base = c.fromOutpost ? c.outpostAt : kFortressAt;
        for (const SLine& line : shown)
            EXPECT_NEAR(line.tip.z, base.z + kTipHeight, 1e-4f) << "from a charger's tip";
        EXPECT_NEAR(shown[0].tip.y, base.y + (c.fromOutpost ? 0.0f : 3.0f), 1e-4f);
        for (int part = 0; part < 2; ++part) {
            EXPECT_EQ(outpost->mPartAimHold[part] > 0, c.fromOutpost) << "outpost charger " << part;
            EXPECT_EQ(fortress->partAimHold[part] > 0, !c.fromOutpost) << "fortress charger " << part;
        }
    }
}

// A definition without recharge nodes shows no lines, neither while it
// recharges nor after.
TEST_F(CraftRender, NoRechargeNodesNoLines) {
    addFortress(0, kFortressAt);
    playerAt(0)->def.RechargeBones.clear();
    control->energyChangeFrame = 10;
    for (uint32_t frame = 10; frame < 30; ++frame) {
        drawFrame(frame);
        EXPECT_TRUE(lines().empty()) << "frame " << frame;
    }
}

// A lost craft being rebuilt shows only its reconstruction model, and the
// lines run to the respawn effect node instead of the recharge nodes.
TEST_F(CraftRender, ReconstructionDrawsItsModelAndLinesToTheRespawnNode) {
    addFortress(0, kFortressAt);
    playerAt(0)->dead = true;
    craft->reconstructing = 1;
    ASSERT_NE(craft->respawnModel, nullptr);
    drawFrame(300);
    EXPECT_NE(drawOf(craft->respawnModel), nullptr);
    EXPECT_EQ(drawOf(craft->airModel), nullptr);
    EXPECT_EQ(drawOf(craft->groundModel), nullptr);
    const std::vector<drawn_beams::CDrawnBeam> beams = drawn_beams::lastFrameBeams();
    ASSERT_EQ(beams.size(), 4u);
    const Vec3 node = kCraftAt + Vec3{0.0f, 0.0f, 3.0f};
    for (const SLine& line : lines()) {
        Vec3 toNode = node - line.tip;
        const float full = vec3NormalizeLen(toNode);
        EXPECT_NEAR(line.length, full * 0.2f, 1e-3f) << "the first frame of the fade-in";
    }
    for (const drawn_beams::CDrawnBeam& beam : beams) {
        Vec3 along = beam.end - beam.start;
        vec3Normalize(along);
        Vec3 tip = beam.start + along * 0.5f;
        Vec3 toNode = node - tip;
        vec3Normalize(toNode);
        EXPECT_GT(vec3Dot(along, toNode), 0.9999f) << "heading for the respawn node";
    }
    playerAt(0)->dead = false;
    craft->reconstructing = 0;
}

// Cloaked, the craft fades by 0.04 a frame and is gone from 0.9 (the 23rd
// frame); a hit within 0.15 s brings it back at 0.6. The stealth uniform
// and the material's shadow flag are put back after each draw.
TEST_F(CraftRender, CloakFadesOutAndAHitShowsItAgain) {
    craft->specialActive = 1;
    craft->airSpecialKind = kAbilityCloak;
    const ShaderUniform stealth = kUniformStealthArgs;
    const float look[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    setShaderUniform(stealth, look, 4);
    ASSERT_NE(craft->vehicleMaterial, nullptr);
    int drawn = 0;
    for (uint32_t frame = 1; frame <= 30; ++frame) {
        drawFrame(frame);
        if (modelDraws() == 0) break;
        ++drawn;
        ASSERT_EQ(modelDraws(), 1u);
        ASSERT_NE(drawOf(craft->airModel), nullptr);
        EXPECT_EQ(drawOf(craft->airModel)->view, 6) << "an effect mesh";
    }
    EXPECT_EQ(drawn, 22) << "seen until the fade reaches 0.9";
    EXPECT_FLOAT_EQ(shaderUniformValues(stealth)[3], 1.0f);
    EXPECT_TRUE(craft->vehicleMaterial->castsShadows);

    control->autoRepairTimer = 0.2f;   // a hit longer ago
    drawFrame(40);
    EXPECT_EQ(modelDraws(), 0u);
    control->autoRepairTimer = 0.1f;   // a fresh hit
    drawFrame(41);
    EXPECT_FLOAT_EQ(craft->cloakFade, 0.6f);
    EXPECT_EQ(modelDraws(), 1u);

    // Uncloaked, it fades back in and then draws as ever.
    craft->specialActive = 0;
    control->autoRepairTimer = 10.0f;
    for (uint32_t frame = 42; frame < 42 + 16; ++frame)
        drawFrame(frame);
    EXPECT_EQ(craft->cloakFade, 0.0f);
    drawFrame(60);
    ASSERT_NE(drawOf(craft->airModel), nullptr);
    EXPECT_NE(drawOf(craft->airModel)->view, 6) << "no longer an effect mesh";
}

// A primary craft flown through its local echo is not drawn, unless the
// local simulation is to be shown.
TEST_F(CraftRender, HiddenPrimaryOnlyWithShowLocalSim) {
    struct Case {
        const char* name;
        uint8_t     hasSecondCraft;
        bool        showLocalSim;
        bool        drawn;
    };
    const Case cases[] = {
        {"unpaired", 0, false, true},
        {"flown through its echo", 1, false, false},
        {"flown through its echo, /showlocalsim", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->hasSecondCraft = c.hasSecondCraft;
        setShowLocalSim(c.showLocalSim);
        drawFrame(5);
        EXPECT_EQ(drawOf(craft->airModel) != nullptr, c.drawn);
    }
}

// What hangs under a carrying craft, at the flying model's latch node: a
// capture-the-flag core as the core-transport model, anything else (a
// unit, a dead one, a reserved pick-up) as the transport.
TEST_F(CraftRender, CarriedLoadHangsAtTheLatch) {
    struct Case {
        const char* name;
        bool        unit;
        bool        core;
        bool        dead;
        const char* model;
    };
    const Case cases[] = {
        {"a capture-the-flag core", true, true, false, "units/core/coretransport.amf"},
        {"a plain unit", true, false, false, "trans.amf"},
        {"a dead core", true, true, true, "trans.amf"},
        {"a reserved pick-up", false, false, false, "trans.amf"},
    };
    CUnit* carried = addUnit(0, {50, 50, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->carriedHead = c.unit ? carried : nullptr;
        craft->reservedPickups = c.unit ? 0 : 1;
        carried->unitFlags = c.core ? (carried->unitFlags | kUnitFlagCore) : (carried->unitFlags & ~kUnitFlagCore);
        if (c.dead)
            carried->flags |= kObjDead;
        drawFrame(7);
        carried->flags &= ~kObjDead;
        const drawn_models::CDrawnPart* load = drawOf(getModel(c.model));
        ASSERT_NE(load, nullptr);
        EXPECT_FLOAT_EQ(load->transform().m[12], kCraftAt.x);
        EXPECT_FLOAT_EQ(load->transform().m[13], kCraftAt.y);
        EXPECT_FLOAT_EQ(load->transform().m[14], kCraftAt.z - 1.0f) << "at the latch node";
        EXPECT_EQ(drawOf(getModel("units/core/coretransport.amf")) != nullptr, c.core && !c.dead);
    }
    craft->carriedHead = nullptr;
    craft->reservedPickups = 0;
}

}  // namespace
