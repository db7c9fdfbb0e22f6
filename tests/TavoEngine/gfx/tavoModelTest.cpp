#include "TavoEngine/gfx/tavoModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoMeshBuffers.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

const char* const kWalker =
    "node Root - 0 0 1\n"
    "node Arm Root 1 0 0\n"
    "node Hand Arm 0 2 0\n"
    "node Stray Nowhere 5 0 0   # its parent is not in the file: a root\n"
    "box Root 1 1 1 sphere 0 0 1 2\n"
    "box Hand 0.2 0.2 0.2 radius 0.5 sphere 0 0 1 2 bones Root Hand\n";

// A model of one object and one mesh whose chunks the caller writes; with
// a skeleton of "Root" and "Bone".
std::string oneMesh(const std::function<void(CByteWriter&)>& chunks, bool skeleton = false) {
    const std::vector<uint8_t> bytes = model_test::oneMeshModel(chunks, skeleton ? 2 : 0);
    return std::string(bytes.begin(), bytes.end());
}

CModel readModel(const std::string& bytes, bool expectOk = true) {
    CModel model;
    std::string error;
    const bool ok = amfRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model, error);
    EXPECT_EQ(ok, expectOk) << error;
    return model;
}

class ModelServices : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        modelCacheResetForTest();
        clearMaterialCache();
        meshBuffersResetForTest();
        script_test::mountScripts({
            {"data/obj/units/walker.amf", model_test::amf(kWalker)},
            {"data/obj/Dir/Big.AMF", model_test::amf("box - 1 1 1\n")},
            {"data/meshes/rock.amf", model_test::amf("box - 1 1 1 radius 2.5 sphere 0 0 0 -1\n")},
            {"data/meshes/empty.amf", model_test::amf("")},
            {"data/obj/units/flag.amf", model_test::amf("node Pole\nbox Pole 0.1 0.1 1\n")},
            {"data/materials/mat_Flag.mtl", "new $fn\n"},
            {"data/materials/mat_FlagRed.mtl", "new $fn\n"},
            {"data/materials/teams.mtl", "new mat_Team\ndiffuse 1 0 0\n# a comment\nnew teamsBlue\n"},
        });
    }
    void TearDown() override {
        modelCacheResetForTest();
        clearMaterialCache();
        ScriptTest::TearDown();
    }
};

// ---------------------------------------------------------------- files and the cache

TEST_F(ModelServices, ModelLookups) {
    struct Case {
        const char* name;
        bool        found;
    };
    const Case cases[] = {
        {"units/walker.amf", true},
        {"UNITS/Walker.AMF", true},        // another case: the same model
        {"rock.amf", true},                // no folder: data/meshes/
        {"units/walker", false},           // not a model file name
        {"x", false},                      // one character
        {"units/none.amf", false},
        {"../units/walker.amf", false},
    };
    for (const Case& c : cases) EXPECT_EQ(getModel(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(getModel("units/walker.amf"), getModel("UNITS/Walker.AMF"));
}

TEST_F(ModelServices, AFolderNameInUpperCaseIsLoadedOnceThenFoundInLowerCase) {
    CModel* big = getModel("Dir/Big.AMF");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->name, "Dir/Big.AMF");
    const int cached = modelCacheSize();
    unmountAllPacks();                                      // no file to read any more
    EXPECT_EQ(getModel("dir/big.amf"), big);
    EXPECT_EQ(modelCacheSize(), cached);
}

TEST_F(ModelServices, ReadingTheGeneratedWalker) {
    const CModel* walker = getModel("units/walker.amf");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->radius, 1.7320508f);                  // the larger mesh radius
    EXPECT_EQ(walker->boundingSphere.w, 2.0f);              // the last mesh's sphere
    ASSERT_EQ(walker->NodeCount(), 4);
    ASSERT_EQ(walker->meshes.size(), 2u);
    const CSkeleton& s = *walker->skeleton;
    EXPECT_EQ(s.nodes[2].parent, 1);                        // Hand under Arm
    EXPECT_EQ(s.nodes[3].parent, -1);                       // an orphan child becomes a root
    EXPECT_EQ(s.hashes[3], nameHash("Stray"));
    const ModelNode* hand = walker->FindNode(nameHash("Hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->world.m[12], 1.0f);                     // its parents' translations add up
    EXPECT_EQ(hand->world.m[13], 2.0f);
    EXPECT_EQ(hand->world.m[14], 1.0f);
    const CMesh& arm = *walker->meshes[1];
    EXPECT_EQ(arm.nodeHash, nameHash("Hand"));
    ASSERT_EQ(arm.boneRefCount, 2);
    EXPECT_EQ(arm.boneRefs[1], 2);
    ASSERT_EQ(arm.subsets.size(), 1u);
    EXPECT_EQ(arm.subsets[0].indexCount, 36u);
    EXPECT_EQ(arm.vertexCount, 24u);
    EXPECT_EQ(meshBufferLog().vertexBuffers, 2);            // vertex and index data reach the buffers
    EXPECT_EQ(meshBufferLog().vertexBytes, 24u * 36u + 24u * 40u);   // the arm's vertices carry bone indices
    EXPECT_EQ(meshBufferLog().indexBuffers, 2);
    EXPECT_FALSE(getModel("rock.amf")->HasSkeleton());
    EXPECT_EQ(getModel("rock.amf")->boundingSphere.w, kNoSphereRadius);
    EXPECT_EQ(getModel("rock.amf")->radius, 2.5f);
    EXPECT_EQ(getModel("empty.amf")->radius, 3.0f);         // no meshes
}

TEST_F(ModelServices, MeshChunks) {
    // A mesh without "BSPHERE" has radius 1.
    EXPECT_EQ(readModel(oneMesh([](CByteWriter&) {})).meshes[0]->radius, 1.0f);
    EXPECT_EQ(readModel(oneMesh([](CByteWriter&) {})).radius, 1.0f);

    // An unknown tag between two known chunks has no payload.
    const CModel unknown = readModel(oneMesh([](CByteWriter& w) {
        w.Str("BSPHERE");
        w.F32(4.0f);
        w.Str("SOMETHING_NEW");
        w.Str("MESHFRAME");
        w.Str("Root");
    }));
    EXPECT_EQ(unknown.meshes[0]->radius, 4.0f);
    EXPECT_EQ(unknown.meshes[0]->nodeHash, nameHash("Root"));

    // "FACES" of 0 triangles after a material adds no subset.
    const CModel empty = readModel(oneMesh([](CByteWriter& w) {
        w.Str("FACEGROUPS");
        w.I32(1);
        w.Str("MATERIAL");
        w.Str("mat_Flag");
        w.Str("FACES");
        w.I32(0);
    }));
    EXPECT_TRUE(empty.meshes[0]->subsets.empty());

    // The mesh transform counts when the translation or the diagonal is not the identity's.
    struct Case {
        const char* name;
        Matrix4     m;
        bool        has;
    };
    Matrix4 quarter = matRotationZ(90.0f);
    quarter.m[0] = 0.0f;
    quarter.m[5] = 0.0f;                                    // exactly 0 on the diagonal
    Matrix4 skewed = matIdentity();
    skewed.m[1] = 0.5f;
    skewed.m[4] = -0.5f;
    const Case cases[] = {
        {"quarter turn", quarter, true},
        {"identity diagonal, off-diagonal terms", skewed, false},
        {"translation", matTranslation({0.0f, 0.0f, 1.0f}), true},
        {"identity", matIdentity(), false},
    };
    for (const Case& c : cases) {
        const CModel m = readModel(oneMesh([&](CByteWriter& w) {
            w.Str("MESHTRANSFORM");
            w.Mat(c.m);
        }));
        EXPECT_EQ(m.meshes[0]->hasTransform, c.has) << c.name;
    }
}

TEST_F(ModelServices, VertexLayouts) {
    struct Case {
        uint32_t flags;
        uint32_t stride;
    };
    const Case cases[] = {{0x0F, 36}, {0x1, 12}, {0x801, 16}, {0x7FF, 128}, {0xFFF, 132}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(amfVertexStride(c.flags), c.stride) << c.flags;
}

// While the render layer runs, a loaded model's meshes are the layer's static
// buffers, each vertex laid out as its attribute flags say.
TEST_F(ModelServices, MeshesBecomeTheRenderLayersStaticBuffers) {
    ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
    const CModel* walker = getModel("units/walker.amf");
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->meshes.size(), 2u);
    for (const auto& mesh : walker->meshes) {
        renderer::CBufferInfo info;
        ASSERT_TRUE(renderer::vertexBufferInfo(renderer::VertexBufferHandle{mesh->vertexBuffer}, info));
        EXPECT_EQ(info.count, mesh->vertexCount);
        EXPECT_EQ(info.stride, mesh->boneRefCount > 0 ? 40u : 36u);
        ASSERT_EQ(mesh->subsets.size(), 1u);
        ASSERT_TRUE(renderer::indexBufferInfo(renderer::IndexBufferHandle{mesh->subsets[0].indexBuffer}, info));
        EXPECT_EQ(info.count, mesh->subsets[0].indexCount);
    }
    // Every flag combination's layout has the stride the reader steps by.
    for (uint32_t flags : {0x0Fu, 0x1u, 0x801u, 0x7FFu, 0xFFFu}) {
        renderer::CVertexLayout layout;
        ASSERT_TRUE(meshVertexLayout(flags, layout)) << flags;
        EXPECT_EQ(layout.Stride(), amfVertexStride(flags)) << flags;
    }
    renderer::CVertexLayout none;
    EXPECT_FALSE(meshVertexLayout(0, none));
    renderer::shutdown();
}

TEST_F(ModelServices, Materials) {
    EXPECT_EQ(getMaterial("mat_Flag")->name, "mat_Flag");   // "$fn" is the requested name
    EXPECT_EQ(getMaterial("MAT_FLAG"), getMaterial("mat_Flag"));
    EXPECT_EQ(getMaterial("mat_Team"), nullptr);           // its own file does not exist
    EXPECT_TRUE(loadMaterialFile("teams", false));
    ASSERT_NE(findMaterial("mat_Team"), nullptr);
    EXPECT_EQ(findMaterial("mat_Team")->diffuse.y, 0.0f);
    EXPECT_NE(findMaterial("teamsBlue"), nullptr);
    EXPECT_FALSE(loadMaterialFile("missing", false));
}

// ---------------------------------------------------------------- skeletons and mesh instances

TEST_F(ModelServices, ACopiedSkeletonIsNotCodeControlled) {
    CSkeleton original;
    original.AddRoot("Root", matTranslation({0.0f, 0.0f, 1.0f}));
    original.AddChild("Arm", "Root", matTranslation({1.0f, 0.0f, 0.0f}));
    original.AddChild("Arm", "Root", matTranslation({9.0f, 0.0f, 0.0f}));   // a second "Arm"
    original.UpdateWorld();
    for (ModelNode& n : original.nodes) setNodeControlled(&n);
    const CSkeleton copy(original);
    for (const ModelNode& n : copy.nodes) EXPECT_EQ(n.flags & kNodeCodeControlled, 0u);
    EXPECT_EQ(copy.nodes[1].parent, 0);
    EXPECT_EQ(copy.nodes[1].world.m[14], 1.0f);
    EXPECT_EQ(copy.FindNodeByHash(nameHash("Arm"))->local.m[12], 1.0f);   // the first of two
    EXPECT_EQ(clearNodeControlled(&original.nodes[0])->flags & kNodeCodeControlled, 0u);
}

TEST_F(ModelServices, NodeTransformsMoveOnlyCodeControlledNodes) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    ModelNode* arm = const_cast<ModelNode*>(findModelNode(&instance, "Arm"));
    ASSERT_NE(arm, nullptr);
    instance.SetNodeTransform(arm, matTranslation({3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(arm->local.m[12], 1.0f);                      // not marked: unchanged
    EXPECT_FALSE(instance.IsRegistered());
    EXPECT_EQ(instance.GetControlledNode("Arm"), arm);
    EXPECT_EQ(instance.GetControlledNode(""), nullptr);
    instance.SetNodeTransform(arm, matTranslation({3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(arm->local.m[12], 3.0f);
    EXPECT_EQ(instance.FindNode(nameHash("Hand"))->world.m[12], 3.0f);   // the child follows
    EXPECT_FALSE(instance.IsRegistered());                  // nothing for its update to do
    EXPECT_TRUE(instance.skinningDirty);
    EXPECT_EQ(instance.FindNodeByHash(0), nullptr);
    EXPECT_EQ(findModelNode(nullptr, "Root"), nullptr);
}

// A pose registers the instance only when its update has work. An instance
// with a channel playing or an attachment with a lifespan that is not
// registered (the fields written directly) must join on a pose, or its
// animation and lifetimes stand still; any other one would only be let go
// again by the next update.
TEST_F(ModelServices, APoseRegistersAnInstanceWhoseUpdateHasWork) {
    struct Case {
        const char* name;
        bool        playing;
        float       lifespan;   // of an attachment; < 0: none
        bool        registered;
    };
    const Case cases[] = {
        {"nothing", false, -1.0f, false},
        {"an attachment without a lifespan", false, 0.0f, false},
        {"a channel playing", true, -1.0f, true},
        {"an attachment with a lifespan", false, 2.0f, true},
    };
    CAnimation clip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
        if (c.lifespan >= 0.0f) {
            ASSERT_EQ(instance.AttachModel("rock.amf", CMaterialList{}, nameHash("Hand"), {0, 0, 0}, {1, 1, 1},
                                           {0, 0, 0}, 0.0f, 0),
                      1);
            instance.attachments[0]->lifespan = c.lifespan;
        }
        if (c.playing)
            instance.channels[0].animation = &clip;
        ASSERT_FALSE(instance.IsRegistered());
        ModelNode* arm = instance.GetControlledNode("Arm");
        ASSERT_NE(arm, nullptr);
        instance.SetNodeTransform(arm, matTranslation({2.0f, 0.0f, 0.0f}));
        EXPECT_EQ(instance.IsRegistered(), c.registered);
        instance.channels[0].animation = nullptr;
    }
}

// Every node's world transform, bit for bit, against those of a skeleton
// of as many nodes that ran the whole pass.
void expectWorldsOf(const CSkeleton& skeleton, const CSkeleton& whole) {
    for (size_t i = 0; i < whole.nodes.size(); ++i)
        EXPECT_EQ(std::memcmp(skeleton.nodes[i].world.m, whole.nodes[i].world.m, sizeof(Matrix4)), 0) << "node " << i;
}

// Posing one node computes the world transforms again only below it; every
// node must still come out as a whole-skeleton pass gives it, bit for bit:
// nodes after the posed one that hang elsewhere, deeper descendants, and a
// node whose parent index is not lower (a root). A skeleton with a node
// added since its last pass is computed whole.
TEST(SkeletonWorld, PosingOneNodeGivesTheWholePassesTransforms) {
    struct Case {
        const char* posed;
        bool        addAfterPass;
    };
    const Case cases[] = {{"Root", false}, {"Arm", false}, {"Hand", false}, {"Leg", false},
                          {"Finger", false}, {"Arm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posed);
        CSkeleton skeleton;
        skeleton.AddRoot("Root", matRotationZ(10.0f));
        skeleton.AddChild("Arm", "Root", matTranslation({1.0f, 0.0f, 0.0f}));
        skeleton.AddChild("Leg", "Root", matRotationX(30.0f));
        skeleton.AddChild("Hand", "Arm", matRotationZ(-20.0f));
        skeleton.AddChild("Foot", "Leg", matTranslation({0.0f, 0.5f, -1.0f}));
        skeleton.AddChild("Finger", "Hand", matTranslation({0.3f, 0.1f, 0.0f}));
        skeleton.nodes.back().parent = 7;   // not lower than its own index: a root
        skeleton.AddChild("Toe", "Foot", matRotationX(5.0f));
        skeleton.UpdateWorld();
        if (c.addAfterPass)
            skeleton.AddChild("Ring", "Finger", matTranslation({0.0f, 0.0f, 0.2f}));

        ModelNode* node = skeleton.FindNodeByHash(nameHash(c.posed));
        ASSERT_NE(node, nullptr);
        matMultiply(node->local, matRotationZ(33.0f), node->rest);
        CSkeleton whole = skeleton;   // the copy runs the whole pass
        skeleton.UpdateWorldBelow(*node);
        EXPECT_TRUE(skeleton.WorldIsCurrent());
        ASSERT_EQ(skeleton.nodes.size(), whole.nodes.size());
        expectWorldsOf(skeleton, whole);
    }
}

// One skeleton posed again and again keeps the marks of its earlier poses:
// a node below an earlier posed node but not below this one, and nodes
// added since (the marks grow with the skeleton), must still come out as
// the whole pass gives them.
TEST(SkeletonWorld, PosingNodeAfterNodeOfAGrowingSkeletonGivesTheWholePassesTransforms) {
    CSkeleton skeleton;
    skeleton.AddRoot("Root", matRotationZ(10.0f));
    skeleton.AddChild("Arm", "Root", matTranslation({1.0f, 0.0f, 0.0f}));
    skeleton.AddChild("Hand", "Arm", matRotationZ(-20.0f));
    skeleton.UpdateWorld();
    const struct {
        const char* posed;
        const char* grow;      // a node added (under the posed one) before posing
    } steps[] = {{"Hand", nullptr}, {"Arm", nullptr}, {"Root", nullptr}, {"Hand", "Finger"},
                 {"Finger", "Nail"}, {"Arm", nullptr}, {"Nail", nullptr}, {"Root", "Leg"}};
    float angle = 5.0f;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.posed);
        if (step.grow != nullptr) {
            skeleton.AddChild(step.grow, step.posed, matTranslation({0.3f, 0.1f, 0.2f}));
            skeleton.UpdateWorld();
        }
        ModelNode* node = skeleton.FindNodeByHash(nameHash(step.posed));
        ASSERT_NE(node, nullptr);
        angle += 7.0f;
        matMultiply(node->local, matRotationZ(angle), node->rest);
        CSkeleton whole = skeleton;
        skeleton.UpdateWorldBelow(*node);
        ASSERT_EQ(skeleton.nodes.size(), whole.nodes.size());
        expectWorldsOf(skeleton, whole);
    }
}

// A pose with the bits a node's world was made from is not computed again.
// Whatever came before, every world transform must still be the one a whole
// pass gives: a node posed with its own bits after its parent moved, a node
// posed back to an earlier pose, a node moved without turning, and a node
// posed with its own bits after its parent alone was computed (its world
// then still hangs on the parent's old one).
TEST(SkeletonWorld, PosingANodeWithTheBitsItHasKeepsEveryTransformAsTheWholePassGivesIt) {
    CSkeleton skeleton;
    skeleton.AddRoot("Root", matRotationZ(10.0f));
    skeleton.AddChild("Arm", "Root", matTranslation({1.0f, 0.0f, 0.0f}));
    skeleton.AddChild("Leg", "Root", matRotationX(30.0f));
    skeleton.AddChild("Hand", "Arm", matRotationZ(-20.0f));
    skeleton.AddChild("Finger", "Hand", matTranslation({0.3f, 0.1f, 0.0f}));
    skeleton.UpdateWorld();

    enum What { kTurn, kOwnBits, kShift, kParentAloneFirst };
    const struct {
        const char* node;
        What        what;
        float       angle;   // degrees (a shift for kShift)
    } steps[] = {{"Arm", kTurn, 20.0f},     {"Arm", kOwnBits, 0.0f},  {"Root", kTurn, 15.0f},
                 {"Arm", kOwnBits, 0.0f},   {"Arm", kTurn, 35.0f},    {"Arm", kTurn, 20.0f},
                 {"Hand", kShift, 0.25f}, {"Finger", kOwnBits, 0.0f}, {"Arm", kParentAloneFirst, 50.0f},
                 {"Hand", kParentAloneFirst, 5.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.node) + " " + std::to_string(static_cast<int>(step.what)));
        ModelNode* node = skeleton.FindNodeByHash(nameHash(step.node));
        ASSERT_NE(node, nullptr);
        Matrix4 local = node->local;
        switch (step.what) {
            case kTurn:
                matMultiply(local, matRotationZ(step.angle), node->rest);
                break;
            case kOwnBits:
                break;
            case kShift:   // the translation row alone
                local.m[13] += step.angle;
                break;
            case kParentAloneFirst: {
                ModelNode& parent = skeleton.nodes[static_cast<size_t>(node->parent)];
                matMultiply(parent.local, matRotationZ(step.angle), parent.rest);
                skeleton.UpdateNodeWorld(parent);
                break;
            }
        }
        node->local = local;
        skeleton.UpdateWorldBelow(*node);
        EXPECT_TRUE(skeleton.WorldIsCurrent());
        const CSkeleton whole = skeleton;   // the copy runs the whole pass
        expectWorldsOf(skeleton, whole);
    }
}

TEST_F(ModelServices, BoneMatrices) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    ASSERT_EQ(instance.meshInstances.size(), 2u);
    MeshInstance& arm = *instance.meshInstances[1];
    EXPECT_FALSE(arm.IsSkinned());
    ASSERT_EQ(arm.GetBoneMatrixCount(), 2);
    instance.skeleton.FindNodeByHash(nameHash("Hand"))->boneScale = 0.5f;
    instance.skinningDirty = true;
    instance.UpdateSkinning();
    const Matrix4& hand = arm.GetBoneMatrices()[1];
    EXPECT_EQ(hand.m[0], 0.5f);                             // 3x3 part halved
    EXPECT_EQ(hand.m[5], 0.5f);
    EXPECT_EQ(hand.m[10], 0.5f);
    EXPECT_EQ(hand.m[12], 1.0f);                            // translation kept
    EXPECT_EQ(hand.m[13], 2.0f);
    EXPECT_EQ(arm.GetBoneMatrices()[0].m[0], 1.0f);

    // A skinned mesh: a group naming a missing bone keeps the identity.
    const CModel skinned = readModel(oneMesh(
        [](CByteWriter& w) {
            w.Str("SKINWEIGHTGROUPS");
            w.I32(2);
            for (const char* bone : {"Bone", "Missing"}) {
                w.Str(bone);
                w.I32(1);
                w.U16(0);
                w.I32(255);
                w.Mat(matIdentity());
            }
        },
        true));
    CSkeleton skeleton(*skinned.skeleton);
    MeshInstance mi;
    mi.Init(skinned.meshes[0].get(), &skeleton);
    EXPECT_TRUE(mi.IsSkinned());
    ASSERT_EQ(mi.GetBoneMatrixCount(), 2);
    EXPECT_EQ(mi.GetBoneMatrices()[0].m[11], 2.0f);
    const Matrix4 identity = matIdentity();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mi.GetBoneMatrices()[1].m[i], identity.m[i]) << i;
}

// ---------------------------------------------------------------- instances and attachments

TEST_F(ModelServices, AttachmentLines) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    struct Case {
        const char* line;
        const char* suffix;
        int         index;
        const char* material;
        int         axisMode;
        uint32_t    drawFlags;
        Vec3        offset;
        Vec3        scale;
    };
    const Case cases[] = {
        {"rock.amf mat_ Arm", "Flag", 1, "mat_Flag", 0, 0, {0, 0, 0}, {1, 1, 1}},
        {"rock.amf mat_Flag< Hand zAxis", "Red", 2, "mat_Flag", 2, 0, {0, 0, 0}, {1, 1, 1}},   // no suffix
        {"rock.amf mat_Flag Hand allAxis", "Red", 3, "mat_FlagRed", 1, 0, {0, 0, 0}, {1, 1, 1}},
        {"rock.amf mat_Flag< Root /fx 1 2 3 4 5 6", "", 4, "mat_Flag", 0, kDrawEffectMesh, {1, 2, 3}, {4, 5, 6}},
        {"rock.amf mat_Flag", "", 0, "", 0, 0, {0, 0, 0}, {1, 1, 1}},           // too few tokens
        {"rock.amf mat_Flag Tail", "", 0, "", 0, 0, {0, 0, 0}, {1, 1, 1}},      // no such node
        {"none.amf mat_Flag Root", "", 0, "", 0, 0, {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const int index = instance.AttachModelCmd(c.line, c.suffix);
        EXPECT_EQ(index, c.index) << c.line;
        if (index == 0) continue;
        const CSIAttachment* a = instance.attachments[static_cast<size_t>(index - 1)];
        EXPECT_EQ(a->materials[0] != nullptr ? a->materials[0]->name : "<null>", c.material) << c.line;
        EXPECT_EQ(a->axisMode, c.axisMode) << c.line;
        EXPECT_EQ(a->drawFlags, c.drawFlags) << c.line;
        EXPECT_EQ(a->offset.z, c.offset.z) << c.line;
        EXPECT_EQ(a->scale.x, c.scale.x) << c.line;
    }
    EXPECT_EQ(instance.RemoveAttachments("Hand"), 2);
    EXPECT_EQ(instance.RemoveAttachments("Hand"), 0);
    EXPECT_EQ(modelPoolLive("freelist.CSIAttachment"), 2u);
}

TEST_F(ModelServices, RemovingAnAttachmentMovesTheLaterOnesDown) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    const uint32_t nodes[] = {nameHash("Root"), nameHash("Arm"), nameHash("Hand")};
    for (uint32_t node : nodes)
        ASSERT_NE(instance.AttachModel("rock.amf", {nullptr}, node, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0.0f, 0), 0);
    EXPECT_TRUE(instance.RemoveAttachment(2));
    ASSERT_EQ(instance.attachments.size(), 2u);
    EXPECT_EQ(instance.attachments[1]->nodeHash, nameHash("Hand"));   // the third is index 2 now
    EXPECT_FALSE(instance.RemoveAttachment(3));
    EXPECT_FALSE(instance.RemoveAttachment(0));
    instance.RemoveAllAttachments();
    EXPECT_TRUE(instance.attachments.empty());
    EXPECT_EQ(modelPoolLive("freelist.CSIAttachment"), 0u);
}

TEST_F(ModelServices, ATimedAttachmentKeepsItsInstanceRegisteredForItsLifespan) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    ASSERT_EQ(instance.AttachModel("units/flag.amf", {nullptr}, nameHash("Hand"), {0, 0, 0}, {1, 1, 1},
                                   {0, 0, 0}, 2.0f, 0),
              1);
    ASSERT_NE(instance.AttachmentInstance(1), nullptr);      // the flag has a skeleton
    EXPECT_EQ(instance.AttachmentInstance(2), nullptr);
    EXPECT_TRUE(instance.IsRegistered());
    const int liveWithFlag = modelInstancesLive();
    for (int tick = 1; tick <= 3; ++tick) {
        updateModelInstances(0.5f);
        EXPECT_EQ(instance.attachments.size(), 1u) << tick;
        EXPECT_TRUE(instance.IsRegistered()) << tick;
    }
    updateModelInstances(0.5f);                             // the lifespan reaches 0: destroyed
    EXPECT_TRUE(instance.attachments.empty());
    EXPECT_EQ(modelInstancesLive(), liveWithFlag - 1);
    EXPECT_TRUE(instance.IsRegistered());
    updateModelInstances(0.5f);                             // nothing left: leaves the registry
    EXPECT_FALSE(instance.IsRegistered());
}

TEST_F(ModelServices, AttachmentTransforms) {
    CModelInstance instance(getModel("units/walker.amf"), 0, nullptr);
    ASSERT_EQ(instance.AttachModel("rock.amf", {nullptr}, nameHash("Hand"), {0.0f, 0.0f, 1.0f}, {2.0f, 2.0f, 2.0f},
                                   {0.0f, 0.0f, 90.0f}, 0.0f, 0),
              1);
    CSIAttachment& a = *instance.attachments[0];
    const Matrix4 x = a.ComputeTransform(instance, matTranslation({10.0f, 0.0f, 0.0f}));
    // Hand at (1, 2, 1) in the model, the model at x = 10; an offset of 1 along the
    // attachment's own z row (scaled by 2).
    EXPECT_FLOAT_EQ(x.m[12], 11.0f);
    EXPECT_FLOAT_EQ(x.m[13], 2.0f);
    EXPECT_FLOAT_EQ(x.m[14], 3.0f);
    EXPECT_NEAR(x.m[1], 2.0f, 1e-6f);                       // X turned onto Y, scaled by 2
    EXPECT_FLOAT_EQ(a.meanParentScale, 1.0f);

    instance.SetAttachmentsVisible(false);
    EXPECT_EQ(a.visible, 0);
    instance.SetAttachmentsVisible(true);
    EXPECT_EQ(a.visible, 1);
}

TEST_F(ModelServices, TheUpdateRegistry) {
    CModel* walker = getModel("units/walker.amf");
    const int before = modelInstancesRegistered();
    auto* a = new CModelInstance(walker, 0, nullptr);
    auto* b = new CModelInstance(walker, 0, nullptr);
    auto* c = new CModelInstance(walker, 0, nullptr);
    a->RequestUpdate();
    a->RequestUpdate();
    b->RequestUpdate();
    c->RequestUpdate();
    EXPECT_EQ(modelInstancesRegistered(), before + 3);
    delete a;                                               // the last moves into a's place
    EXPECT_EQ(modelInstancesRegistered(), before + 2);
    EXPECT_EQ(c->updateHandle, before);
    EXPECT_EQ(b->updateHandle, before + 1);
    delete b;
    delete c;
    EXPECT_EQ(modelInstancesRegistered(), before);
    EXPECT_EQ(modelPoolLive("freelist.MeshInstance"), 0u);
}

TEST(HandlePool, AddGrowRemove) {
    struct Member {
        uint16_t handle = kHandleNone;
    };
    CHandlePool pool(2, 3, [](void* m) { return &static_cast<Member*>(m)->handle; });
    Member m[6];
    for (Member& x : m) EXPECT_TRUE(pool.Add(x.handle, &x));
    EXPECT_FALSE(pool.Add(m[0].handle, &m[0]));             // once only
    EXPECT_EQ(pool.Capacity(), 8);                          // 2, grown by 3 twice
    EXPECT_TRUE(pool.Remove(m[1].handle, &m[1]));
    EXPECT_EQ(m[1].handle, kHandleNone);
    EXPECT_EQ(m[5].handle, 1);                              // the last swapped in
    EXPECT_EQ(pool.At(1), &m[5]);
    EXPECT_FALSE(pool.Remove(m[1].handle, &m[1]));
    EXPECT_TRUE(pool.Remove(m[5].handle, &m[5]));
    EXPECT_EQ(pool.Count(), 4);
}

TEST(Matrices, RotateEulerXZY) {
    Matrix4 m = matIdentity();
    matrixRotateEulerXZY(m, 90.0f, 0.0f, 90.0f);            // X first, then Z
    Matrix4 expected = matIdentity();
    matMultiplyInPlace(expected, matRotationX(90.0f));
    matMultiplyInPlace(expected, matRotationZ(90.0f));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected.m[i]) << i;
    Matrix4 tiny = matIdentity();
    matrixRotateEulerXZY(tiny, 1e-8f, -1e-8f, 0.0f);        // below the threshold: untouched
    EXPECT_EQ(tiny.m[5], 1.0f);
}

}  // namespace
