#include "TavoEngine/gfx/tavoModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

class ModelServices : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        modelCacheResetForTest();
        materialCacheResetForTest();
        script_test::mountScripts({
            {"data/obj/units/walker.amf.meta",
             "radius 0\n"
             "sphere 0 0 1 2\n"
             "node Root - 0 0 1\n"
             "node Arm Root 1 0 0\n"
             "node Hand Arm 0 2 0\n"
             "node Stray Nowhere 5 0 0\n"},
            {"data/meshes/rock.amf.meta", "radius 2.5\n"},
            {"data/materials/mat_Flag.mtl", "new $fn\n"},
            {"data/materials/teams.mtl", "new mat_Team\ndiffuse 1 0 0\n# a comment\nnew teamsBlue\n"},
        });
    }
    void TearDown() override {
        modelCacheResetForTest();
        materialCacheResetForTest();
        ScriptTest::TearDown();
    }
};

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
        {"x", false},
        {"units/none.amf", false},
        {"../units/walker.amf", false},
    };
    for (const Case& c : cases) EXPECT_EQ(getModel(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(getModel("units/walker.amf"), getModel("UNITS/Walker.AMF"));
}

TEST_F(ModelServices, Description) {
    const CModel* walker = getModel("units/walker.amf");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->radius, 3.0f);                        // 0 means none given
    EXPECT_EQ(walker->boundingSphere.w, 2.0f);
    ASSERT_EQ(walker->NodeCount(), 4);
    EXPECT_EQ(walker->skeleton[2].parent, 1);
    EXPECT_EQ(walker->skeleton[3].parent, -1);             // an unknown parent makes a root
    const ModelNode* hand = walker->FindNode(nameHash("Hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->world.m[12], 1.0f);                     // its parents' translations add up
    EXPECT_EQ(hand->world.m[13], 2.0f);
    EXPECT_EQ(hand->world.m[14], 1.0f);
    EXPECT_FALSE(getModel("rock.amf")->HasSkeleton());
    EXPECT_EQ(getModel("rock.amf")->boundingSphere.w, kNoSphereRadius);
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
        {"rock.amf mat_Flag< Hand zAxis", "Red", 2, "mat_Flag", 2, 0, {0, 0, 0}, {1, 1, 1}},
        {"rock.amf mat_Flag< Root /fx 1 2 3 4 5 6", "", 3, "mat_Flag", 0, kDrawEffectMesh, {1, 2, 3}, {4, 5, 6}},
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
    EXPECT_EQ(instance.RemoveAttachments("Hand"), 1);
    EXPECT_TRUE(instance.RemoveAttachment(2));             // the third moved down
    EXPECT_EQ(instance.attachments.size(), 1u);
    EXPECT_FALSE(instance.RemoveAttachment(2));
}

TEST_F(ModelServices, InstancesAndTheRegistry) {
    CModel* walker = getModel("units/walker.amf");
    const int before = modelInstancesRegistered();
    auto* a = new CModelInstance(walker, 0, nullptr);
    auto* b = new CModelInstance(walker, 0, nullptr);
    a->RequestUpdate();
    a->RequestUpdate();
    b->RequestUpdate();
    EXPECT_EQ(modelInstancesRegistered(), before + 2);
    delete a;                                               // b moves into a's place
    EXPECT_EQ(modelInstancesRegistered(), before + 1);
    EXPECT_EQ(b->updateHandle, before);
    delete b;
    EXPECT_EQ(modelInstancesRegistered(), before);
    EXPECT_EQ(findModelNode(nullptr, "Root"), nullptr);
}

}  // namespace
