// Mesh part drawing, model drawing, bone palettes and attachments, read back
// from the null back end's frame log.
#include "TavoEngine/gfx/tavoMeshDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoView.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"

namespace {

using drawn_models::CDrawnPart;
using drawn_models::closeFrame;
using drawn_models::fixedProgramHash;
using drawn_models::inView;
using drawn_models::partsOf;

// Materials by place: mat_A red 1, mat_B red 2, mat_Top red 3; besides them
// mat_Glass (casts no shadow) and mat_CutA, mat_CutB on one alpha-tested core.
const std::vector<std::string> kMaterials = {"mat_A", "mat_B", "mat_Top"};

// Fixture for tests that draw a model, close the frame and look at the parts it recorded. SetUp
// mounts small materials and models written as text, loads the materials and closes one empty
// frame; after that a test calls Draw, takes the result of closeFrame and filters it with partsOf
// for the scene or inView for one view. Several draws before one closeFrame land in the same list,
// in drawing order.
class MeshDraw : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        frames.Start();
        test_packs::Members members = drawn_models::meshMaterialMembers(kMaterials);
        members.push_back({"data/materials/mat_Glass.mtl", "new $fn\ncore meshTest.mtc\ndiffuse 4 0 0\ncastsShadows 0\n"});
        // mat_CutA and mat_CutB name this one core, so an alpha reference set through either is
        // seen by both. Its own 0.9 lies far from the 0.5 that a test sets later.
        members.push_back({"data/materials/core/meshCut.mtc", "core $fn\nshaders meshTest meshTest\nalphaTest GREATER 0.9\n"});
        members.push_back({"data/materials/mat_CutA.mtl", "new $fn\ncore meshCut.mtc\ndiffuse 5 0 0\n"});
        members.push_back({"data/materials/mat_CutB.mtl", "new $fn\ncore meshCut.mtc\ndiffuse 6 0 0\n"});
        // This box names no material, so what it is drawn with depends on the override and on the
        // default material. The "-" stands where a node name would, and the file has no nodes.
        members.push_back({"data/meshes/plain.amf", model_test::amf("box - 1 1 1\n")});
        members.push_back({"data/meshes/painted.amf", model_test::amf("box - 1 1 2 material mat_A\n")});
        members.push_back({"data/meshes/roofed.amf", model_test::amf("box - 1 1 3 material mat_A top mat_Top\n")});
        members.push_back({"data/meshes/glass.amf", model_test::amf("box - 1 1 4 material mat_Glass\n")});
        // A skeleton with a rigid part on "Arm" and a part following two bones.
        members.push_back({"data/meshes/rig.amf", model_test::amf("node Root\nnode Arm Root 0 0 2\nnode Hand Arm 1 0 0\n"
                                                               "box Arm 0.5 0.5 0.5 material mat_A\n"
                                                               "box - 0.2 0.2 0.2 material mat_B bind 1 bones Root Arm\n")});
        // Arm is node 1, and the box lists it as its single bone, so the part is drawn with one
        // matrix that still goes through the bone scale.
        members.push_back({"data/meshes/onebone.amf", model_test::amf("node Root\nnode Arm Root 0 0 2\n"
                                                                   "box - 0.3 0.3 0.3 material mat_A bones Arm\n")});
        test_packs::mountMembers(members, "meshDraw");
        reloadShaders();
        // Loading the materials here makes a bad one stop the test in SetUp. Otherwise it would
        // show up later as a subset that is silently skipped. A fatal failure in SetUp also keeps
        // the test body from running.
        for (const std::string& name : kMaterials) ASSERT_NE(getMaterial(name.c_str()), nullptr) << name;
        ASSERT_NE(getMaterial("mat_CutA"), nullptr);
        ASSERT_NE(getMaterial("mat_CutB"), nullptr);
        ASSERT_NE(getMaterial("mat_Glass"), nullptr);
        // The counter is global and drives both the blink and the attachment stamps, so a value
        // left by an earlier test would change what is drawn and recorded.
        frameCounter = 0;
        setMeshDrawFlags(0);
        renderer::frame();   // an empty frame: the log starts clean
    }
    void TearDown() override {
        // The caches are emptied so that models built from this fixture's text do not reach the
        // next test. The base class goes last, the reverse of SetUp.
        model_test::resetModelCaches();
        viewResetForTest();
        frames.Stop();
        ScriptTest::TearDown();
    }

    drawn_beams::CRecordedFrames frames;
};

// ---------------------------------------------------------------- the draw flags

struct SFlagCase {
    const char* name;
    uint32_t    flags;
    int         view;
    // Expected tileUV. A cell is a quarter of the sheet wide, its corner moved in by 1/1024 and
    // its size cut by the same: column 3 gives 0.75 + 1/1024 = 0.7509765625, and z is 0.25 -
    // 1/1024 = 0.2490234375. These are exact binary fractions, so the test can compare with
    // EXPECT_EQ.
    Vec3        tile;
    bool        shadow;
};

TEST_F(MeshDraw, DrawFlagsChooseTileViewAndShadow) {
    // The low four bits pick the tile, but not as row times four plus column: 6 lands in column 3,
    // row 0 and 13 in column 2, row 3, which fits a column from bits 1 and 2 and a row from bits 0
    // and 3. The selector in bits 20 to 22 picks the view, where 0 means view 2 and both 5 and 6
    // mean view 7. Bit 15 drops the shadow.
    const SFlagCase cases[] = {
        {"tile 0, default view", 0x0, 2, {0.0009765625f, 0.0009765625f, 0.2490234375f}, true},
        {"tile 6", 0x6, 2, {0.7509765625f, 0.0009765625f, 0.2490234375f}, true},
        {"tile 13 (column 2, row 3)", 0xD, 2, {0.5009765625f, 0.7509765625f, 0.2490234375f}, true},
        {"selector 1", 1u << 20, 3, {0.0009765625f, 0.0009765625f, 0.2490234375f}, true},
        {"selector 5", 5u << 20, 7, {0.0009765625f, 0.0009765625f, 0.2490234375f}, true},
        {"selector 6 shares view 7", 6u << 20, 7, {0.0009765625f, 0.0009765625f, 0.2490234375f}, true},
        {"selector 7", 7u << 20, 22, {0.0009765625f, 0.0009765625f, 0.2490234375f}, true},
        {"no shadow", 0x8000, 2, {0.0009765625f, 0.0009765625f, 0.2490234375f}, false},
    };
    CModel* painted = getModel("painted.amf");
    ASSERT_NE(painted, nullptr);
    for (const SFlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        painted->Draw(nullptr, matTranslation({1.0f, 2.0f, 3.0f}), nullptr, c.flags);
        const std::vector<CDrawnPart> parts = closeFrame();
        // The closed frame holds the shadow parts too; partsOf leaves those out, so one box counts
        // as one part here while its shadow is looked up by view below.
        const std::vector<CDrawnPart> scene = partsOf(parts, painted);
        ASSERT_EQ(scene.size(), 1u);
        EXPECT_EQ(scene[0].view, c.view);
        EXPECT_EQ(scene[0].tileUV.x, c.tile.x);
        EXPECT_EQ(scene[0].tileUV.y, c.tile.y);
        EXPECT_EQ(scene[0].tileUV.z, c.tile.z);
        EXPECT_EQ(scene[0].program, drawn_models::meshTestProgramHash());
        EXPECT_EQ(scene[0].translation().z, 3.0f);
        const std::vector<CDrawnPart> shadow = inView(parts, kViewShadow);
        ASSERT_EQ(shadow.size(), c.shadow ? 1u : 0u);
        if (c.shadow) {
            EXPECT_EQ(shadow[0].state, renderer::kStateDefault);
            EXPECT_EQ(shadow[0].program, fixedProgramHash(kProgramShadow));
            EXPECT_EQ(shadow[0].vertexBuffer, scene[0].vertexBuffer) << "the same buffers again";
            EXPECT_EQ(shadow[0].indexBuffer, scene[0].indexBuffer);
            EXPECT_EQ(shadow[0].translation().z, 3.0f) << "the cached transform";
        }
    }
}

// Walks the order of choice: a material passed to Draw beats the subset's own, and a subset
// without one falls back to defaultMaterial. With none of the three the subset is left out and the
// frame stays empty.
TEST_F(MeshDraw, TheMaterialComesFromTheOverrideTheSubsetOrTheDefault) {
    CModel* plain   = getModel("plain.amf");
    CModel* painted = getModel("painted.amf");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(painted, nullptr);

    plain->Draw(nullptr, matIdentity(), nullptr, 0);
    EXPECT_TRUE(closeFrame().empty()) << "no material at all: the subset is skipped";

    painted->Draw(getMaterial("mat_B"), matIdentity(), nullptr, 0);
    std::vector<CDrawnPart> parts = partsOf(closeFrame(), painted);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].materialPlace(), 1) << "the override wins";

    // The default is mounted this late because the first draw needs it to be absent. No fixture
    // material has red 9, so that value can come from nowhere else, and the draw shows that the
    // earlier miss was not remembered.
    test_packs::mountMembers({{"data/materials/defaultMaterial.mtl", "new $fn\ncore meshTest.mtc\ndiffuse 9 0 0\n"}},
                             "default");
    ASSERT_NE(getMaterial("defaultMaterial"), nullptr);
    plain->Draw(nullptr, matIdentity(), nullptr, 0);
    parts = partsOf(closeFrame(), plain);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].diffuse.x, 9.0f) << "the cached default";
}

// A single material given to Draw is used for both subsets, while a null one lets each subset keep
// the material named in the file.
TEST_F(MeshDraw, OneEntryListCoversEverySubsetOrLeavesThemTheirOwn) {
    CModel* roofed = getModel("roofed.amf");
    ASSERT_NE(roofed, nullptr);
    ASSERT_EQ(roofed->meshes[0]->subsets.size(), 2u);

    roofed->Draw(getMaterial("mat_B"), matIdentity(), nullptr, 0);
    std::vector<CDrawnPart> parts = partsOf(closeFrame(), roofed);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].materialPlace(), 1);
    EXPECT_EQ(parts[1].materialPlace(), 1);
    // A box has 6 faces of 2 triangles, 36 indices in all. The top face is split off with 6 of
    // them, which leaves 5 x 6 = 30 for the first subset.
    EXPECT_EQ(parts[0].numIndices, 30u);
    EXPECT_EQ(parts[1].numIndices, 6u) << "the top face";

    roofed->Draw(nullptr, matIdentity(), nullptr, 0);
    parts = partsOf(closeFrame(), roofed);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].materialPlace(), 0) << "mat_A";
    EXPECT_EQ(parts[1].materialPlace(), 2) << "mat_Top";
}

// The part must still appear in the scene, so an empty shadow view is due to castsShadows 0 and
// not to a draw that failed.
TEST_F(MeshDraw, AMaterialWithoutShadowsCastsNone) {
    CModel* glass = getModel("glass.amf");
    ASSERT_NE(glass, nullptr);
    glass->Draw(nullptr, matIdentity(), nullptr, 0);
    const std::vector<CDrawnPart> parts = closeFrame();
    EXPECT_EQ(partsOf(parts, glass).size(), 1u);
    EXPECT_TRUE(inView(parts, kViewShadow).empty());
}

TEST_F(MeshDraw, AlphaReferenceOfTheSharedCoreReachesTheBoundState) {
    CModel* painted = getModel("painted.amf");
    // The reference is changed through mat_CutA but the draw uses mat_CutB, so the value can get
    // there solely by way of the core they share.
    getMaterial("mat_CutA")->SetAlphaRef(0.5f);
    painted->Draw(getMaterial("mat_CutB"), matIdentity(), nullptr, 0);
    const std::vector<CDrawnPart> parts = partsOf(closeFrame(), painted);
    ASSERT_EQ(parts.size(), 1u);
    // 0.5 x 255 = 127.5, cut down to 127. The 0.9 written in the core would have given 229.
    EXPECT_EQ((parts[0].state & renderer::kStateAlphaRefMask) >> renderer::kStateAlphaRefShift, 127u);
}

// ---------------------------------------------------------------- highlight and blink

TEST_F(MeshDraw, ASkinnedHighlightedPartUsesTheSkinnedProgramAndStillCastsItsShadow) {
    CModel* rig = getModel("rig.amf");
    ASSERT_NE(rig, nullptr);
    // The instance supplies the node matrices; a null one, as in the tests of single boxes, leaves
    // just the transform passed to Draw.
    CModelInstance instance(rig, 0, nullptr);
    rig->Draw(nullptr, matIdentity(), &instance, kMeshHighlight);
    const std::vector<CDrawnPart> parts = closeFrame();
    const std::vector<CDrawnPart> scene = partsOf(parts, rig);
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0].program, fixedProgramHash(kProgramHighlight)) << "the rigid part: one matrix";
    EXPECT_EQ(scene[1].program, fixedProgramHash(kProgramHighlightSkinned));
    // One matrix for each listed bone, Root and Arm. The count of matrices goes together with the
    // skinned program, here and in the shadow view.
    EXPECT_EQ(scene[1].transforms.size(), 2u);
    EXPECT_EQ(scene[1].highlight.x, 1.0f);
    // The strength is accepted anywhere from 0.05 to 0.15, with a little slack for rounding, so
    // the test does not fix its exact value.
    EXPECT_NEAR(scene[1].highlight.w, 0.1f, 0.05f + 1e-6f);
    const std::vector<CDrawnPart> shadow = inView(parts, kViewShadow);
    ASSERT_EQ(shadow.size(), 2u);
    EXPECT_EQ(shadow[1].program, fixedProgramHash(kProgramShadowSkinned));
    EXPECT_EQ(shadow[1].transforms.size(), 2u);
}

// The colour is compared only on a frame that blinks, so the case that never blinks can leave it
// empty.
struct SBlinkCase {
    const char* name;
    uint32_t    flags;
    bool        blinks;
    Vec4        colour;
};

TEST_F(MeshDraw, BlinkShowsItsColourOnOneFrameInEight) {
    // Bit 12 or bit 13 starts the blink. Bit 14 does nothing alone, but together with bit 12 it
    // turns colour 0 into colour 2.
    const SBlinkCase cases[] = {
        {"bit 14 alone", 0x4000, false, {}},
        {"bit 12: colour 0", 0x1000, true, {1.0f, 1.0f, 1.0f, 0.4f}},
        {"bits 12 and 14: colour 2", 0x5000, true, {0.0f, 1.0f, 1.0f, 1.0f}},
        {"bit 13: colour 1", 0x2000, true, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    CModel* painted = getModel("painted.amf");
    for (const SBlinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        int blinked = 0;
        for (uint32_t f = 0; f < 8; ++f) {
            // Eight frames in a row, 16 to 23, cover every remainder once; the blink is due on 20,
            // since 20 % 8 = 4.
            frameCounter = 16 + f;
            painted->Draw(nullptr, matIdentity(), nullptr, c.flags);
            const std::vector<CDrawnPart> parts = partsOf(closeFrame(), painted);
            ASSERT_EQ(parts.size(), 1u);
            // The highlight program is the sign of a blink. On the other frames the part is drawn
            // as usual and has no blink colour to compare.
            if (parts[0].program != fixedProgramHash(kProgramHighlight)) continue;
            ++blinked;
            EXPECT_EQ(frameCounter % 8, 4u);
            EXPECT_EQ(parts[0].highlight.x, c.colour.x);
            EXPECT_EQ(parts[0].highlight.y, c.colour.y);
            EXPECT_EQ(parts[0].highlight.z, c.colour.z);
            EXPECT_EQ(parts[0].highlight.w, c.colour.w);
        }
        // Counting after the loop catches a blink that never comes, which the checks inside the
        // loop would pass over.
        EXPECT_EQ(blinked, c.blinks ? 1 : 0);
    }
}

// ---------------------------------------------------------------- model instances

TEST_F(MeshDraw, RigidPartsSitAtTheirNodeAndBonePartsUseThePalette) {
    CModel* rig = getModel("rig.amf");
    CModelInstance instance(rig, 0, nullptr);
    rig->Draw(nullptr, matTranslation({10.0f, 0.0f, 0.0f}), &instance, 0);
    const std::vector<CDrawnPart> scene = partsOf(closeFrame(), rig);
    ASSERT_EQ(scene.size(), 2u);
    // The rigid part gets its node's matrix times the transform passed to Draw: Arm brings z 2 and
    // the draw brings x 10.
    EXPECT_EQ(scene[0].translation().x, 10.0f);
    EXPECT_EQ(scene[0].translation().z, 2.0f) << "the Arm node";
    // The palette follows the order of the bone list, Root then Arm. In the rest pose Arm's matrix
    // still moves by 2, so no inverse of the rest pose is folded in, and vertices count as lying
    // in their bone's space.
    ASSERT_EQ(scene[1].transforms.size(), 2u);
    EXPECT_EQ(scene[1].transforms[0].m[12], 10.0f) << "Root x transform";
    EXPECT_EQ(scene[1].transforms[0].m[14], 0.0f);
    EXPECT_EQ(scene[1].transforms[1].m[14], 2.0f) << "Arm x transform";
}

TEST_F(MeshDraw, ABoneScaledByHalfHalvesItsPaletteMatrixButNotItsTranslation) {
    CModel* oneBone = getModel("onebone.amf");
    ASSERT_NE(oneBone, nullptr);
    CModelInstance instance(oneBone, 0, nullptr);
    // Set before the first draw, because that draw computes the bone matrices and later ones reuse
    // them until a node moves.
    instance.skeleton.nodes[1].boneScale = 0.5f;
    oneBone->Draw(nullptr, matTranslation({0.0f, 5.0f, 0.0f}), &instance, 0);
    const std::vector<CDrawnPart> scene = partsOf(closeFrame(), oneBone);
    ASSERT_EQ(scene.size(), 1u);
    const Matrix4& m = scene[0].transform();
    for (int e : {0, 5, 10}) EXPECT_EQ(m.m[e], 0.5f) << e;
    for (int e : {1, 2, 4, 6, 8, 9}) EXPECT_EQ(m.m[e], 0.0f) << e;
    // The translation is Arm's (0, 0, 2) plus the draw's (0, 5, 0). Scaling the whole matrix would
    // have given 2.5 and 1 instead of 5 and 2.
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[13], 5.0f);
    EXPECT_EQ(m.m[14], 2.0f);
}

TEST_F(MeshDraw, BoneMatricesAreRefreshedOnlyWhenTheSkeletonMoved) {
    CModel* oneBone = getModel("onebone.amf");
    CModelInstance instance(oneBone, 0, nullptr);
    oneBone->Draw(nullptr, matIdentity(), &instance, 0);
    // A new instance starts with its matrices due; the first draw computes them and clears the
    // flag.
    EXPECT_FALSE(instance.skinningDirty);
    instance.skeleton.nodes[1].boneScale = 0.5f;   // not a move: the matrices stay
    oneBone->Draw(nullptr, matIdentity(), &instance, 0);
    std::vector<CDrawnPart> scene = partsOf(closeFrame(), oneBone);
    // No frame was closed between the two draws, so both are in this list and index 1 is the later
    // one. It still has scale 1, since writing boneScale directly does not set the flag.
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[1].transform().m[0], 1.0f);

    ModelNode* arm = instance.GetControlledNode("Arm");
    // SetNodeTransform does mark the matrices as due, so the next draw picks up the new position
    // and, with it, the scale written earlier.
    instance.SetNodeTransform(arm, matTranslation({0.0f, 0.0f, 3.0f}));
    oneBone->Draw(nullptr, matIdentity(), &instance, 0);
    scene = partsOf(closeFrame(), oneBone);
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0].transform().m[0], 0.5f);
    EXPECT_EQ(scene[0].transform().m[14], 3.0f);
}

// ---------------------------------------------------------------- attachments

TEST_F(MeshDraw, AttachmentsAreDrawnWithTheirOwnLookAndStamped) {
    CModel* rig = getModel("rig.amf");
    CModel* painted = getModel("painted.amf");
    CModelInstance instance(rig, 0, nullptr);
    // Attach calls return numbers counted from 1, while the attachments list is indexed from 0:
    // number 1 is attachments[0].
    ASSERT_EQ(instance.AttachModelWithMaterial("painted.amf", "mat_B", nameHash("Hand"), {0.0f, 0.0f, 0.0f},
                                               {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0),
              1);
    ASSERT_EQ(instance.AttachModelCmd("painted.amf mat_A< Arm /fx", ""), 2);
    // A value other than 0 lets the stamps tell an attachment that was drawn from one that was
    // passed over, which keeps its 0.
    frameCounter = 42;
    instance.attachments[1]->visible = 0;
    rig->Draw(nullptr, matIdentity(), &instance, 0);
    std::vector<CDrawnPart> drawn = partsOf(closeFrame(), painted);
    ASSERT_EQ(drawn.size(), 1u) << "the invisible one is not drawn";
    EXPECT_EQ(drawn[0].materialPlace(), 1);
    EXPECT_EQ(drawn[0].translation().x, 1.0f) << "Hand: (1, 0, 2)";
    EXPECT_EQ(drawn[0].translation().z, 2.0f);
    EXPECT_EQ(instance.attachments[0]->lastRenderedFrame, 42u);
    EXPECT_EQ(instance.attachments[1]->lastRenderedFrame, 0u);

    frameCounter = 43;
    instance.attachments[1]->visible = 1;
    // Selector 1 sends the parent to view 3. The first attachment follows it there, but the one
    // attached with /fx keeps view 6 from its own flags.
    rig->Draw(nullptr, matIdentity(), &instance, 1u << 20);
    drawn = partsOf(closeFrame(), painted);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].view, 3) << "the parent's flags";
    EXPECT_EQ(drawn[1].view, 6) << "its own effect-mesh flags";
    EXPECT_EQ(drawn[1].materialPlace(), 0);
    EXPECT_EQ(instance.attachments[1]->lastRenderedFrame, 43u);
}

// Compares two ways of facing the camera from the same node: zAxis turns about the vertical alone,
// and allAxis also tilts with the view.
TEST_F(MeshDraw, UprightFacingAttachmentsFollowTheCameraYaw) {
    CModel* rig = getModel("rig.amf");
    CModelInstance instance(rig, 0, nullptr);
    ASSERT_EQ(instance.AttachModelCmd("painted.amf mat_A< Hand zAxis", ""), 1);
    ASSERT_EQ(instance.AttachModelCmd("painted.amf mat_A< Hand allAxis", ""), 2);
    struct SYaw {
        const char* name;
        Vec3        eye;
    };
    const SYaw yaws[] = {
        {"looking along +y, from above", {0.0f, -10.0f, 5.0f}},
        {"looking along -x", {10.0f, 0.0f, 3.0f}},
        {"looking along +x +y", {-7.0f, -7.0f, 8.0f}},
    };
    for (const SYaw& y : yaws) {
        SCOPED_TRACE(y.name);
        buildView(35.0f, 16.0f / 9.0f, y.eye, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
        const CViewInfo& view = getView();
        // ComputeTransform reads the current view, so it has to run after buildView for each case.
        const Matrix4 upright = instance.attachments[0]->ComputeTransform(instance, matIdentity());
        const Vec3 flat = view.forward[kCameraBasis];
        const float flatLength = std::sqrt(flat.x * flat.x + flat.y * flat.y);
        // The forward direction laid flat and turned a quarter to the right. Looking along +y, (0,
        // 1) gives (1, 0); looking along -x, (-1, 0) gives (0, 1). No eye stands straight above
        // the target, so the length divided by is never 0.
        const Vec3 right = {flat.y / flatLength, -flat.x / flatLength, 0.0f};
        EXPECT_NEAR(upright.m[0], right.x, 1e-5f);
        EXPECT_NEAR(upright.m[1], right.y, 1e-5f);
        EXPECT_EQ(upright.m[2], 0.0f);
        EXPECT_EQ(upright.m[8], 0.0f) << "upright";
        EXPECT_EQ(upright.m[9], 0.0f);
        EXPECT_FLOAT_EQ(upright.m[10], 1.0f);
        EXPECT_FLOAT_EQ(upright.m[12], 1.0f) << "at the Hand node";
        EXPECT_FLOAT_EQ(upright.m[14], 2.0f);

        const Matrix4 facing = instance.attachments[1]->ComputeTransform(instance, matIdentity());
        // Elements 4 to 6 are the Y axis, which takes the camera's forward direction whole,
        // downward part included. For the upright one the Z axis in elements 8 to 10 stayed at (0,
        // 0, 1).
        EXPECT_NEAR(facing.m[4], view.forward[kCameraBasis].x, 1e-6f);
        EXPECT_NEAR(facing.m[6], view.forward[kCameraBasis].z, 1e-6f) << "tilted with the camera";
    }
}

}  // namespace
