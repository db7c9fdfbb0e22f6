/*
 * Checks how a world object gets and loses attachments, how the "wo" console commands reach it,
 * and how its main model and sub-models are replaced. Attachments hang on nodes of a model
 * instance, so they need a skinned model such as the walker; the crate serves as the rigid
 * counterpart. Material names may take a suffix from the symbol of the object's team, here TC1 for
 * team 1, unless the name ends in '<'. Most checks compare readable "node material" texts or the
 * log of procedures, and the table tests run one row after another.
 */
#include "TavoEngine/world/tavoAttachment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "worldObjectTestUtil.h"

namespace {

using wo_test::materialName;
using Names = std::vector<std::string>;

class Attachments : public wo_test::WorldObjectTest {
protected:
    // Skeletons keep only the hashes of node names: the fixture walkers' names.
    static std::string nodeName(uint32_t hash) {
        // These 21 names must match the node names of the fixture models, because a hash cannot be
        // turned back into text and is looked up by hashing each candidate.
        std::vector<std::string> names = {"Root", "Barrel"};
        for (int i = 3; i <= 21; ++i) names.push_back("Bone" + std::to_string(i));
        for (const std::string& n : names)
            if (nameHash(n.c_str()) == hash) return n;
        // A node outside the list shows up as "?" in the compared texts, so the test fails
        // visibly.
        return "?";
    }

    // The attachments of an object as "node material" texts.
    static Names attached(CWorldObject& object) {
        // The order of the instance's own list is kept, so the expected texts depend on the order
        // of attaching. No instance gives an empty list, and an attachment without materials is
        // passed on as null.
        Names out;
        CModelInstance* instance = object.GetModelInstance();
        if (instance == nullptr) return out;
        for (const CSIAttachment* a : instance->attachments) {
            const std::string node = nodeName(instance->skeleton.hashes[static_cast<size_t>(a->node)]);
            out.push_back(node + " " + materialName(a->materials.empty() ? nullptr : a->materials[0]));
        }
        return out;
    }

    // A walker built without the record's attachments.
    std::unique_ptr<CWorldObject> BareWalker() {
        // Loading the model directly gives an instance with an empty attachment list, so a test
        // can set the team first or count from zero.
        auto walker = std::make_unique<CWorldObject>(Record("Walker"), Vec3{1, 1, 1}, nullptr, false, false);
        walker->LoadModel(true);
        return walker;
    }
};

// A placed object that logs the procedures it is asked to run.
class CProcChild : public world_test::CTestObj {
public:
    using CTestObj::CTestObj;
    // The tag comes first, so the shared log shows which child ran the procedure as well as its
    // text.
    void DoProc(const char* text) override { world_test::note(tag + " " + text); }
};

// ---------------------------------------------------------------- attachments

TEST_F(Attachments, FromTheRecordWithTeamSuffix) {
    symSet("TC1", "Red");
    auto walker = Make("Walker");                        // no team: no suffix
    EXPECT_EQ(attached(*walker), (Names{"Barrel mat_Flag", "Root mat_Flag"}));

    auto red = BareWalker();
    // The team has to be set before the attachments are added, since the suffix goes into the
    // material name at that moment: mat_Flag with TC1 = Red becomes mat_FlagRed.
    red->team = 1;
    red->AddAttachmentsFromRecord(red->definition);
    EXPECT_EQ(attached(*red), (Names{"Barrel mat_FlagRed", "Root mat_Flag"}));   // '<': no suffix

    // A current value of two characters adds nothing, not even the earlier one.
    EXPECT_TRUE(attached(*Make("ShortAttachments")).empty());
}

// The text names model, material and node, with an optional axis word. An unknown node or model is
// refused, and the zAxis attachment sitting at index 0 shows that the two refused calls added
// nothing.
TEST_F(Attachments, NeedAModelInstance) {
    auto crate = Make("Crate");
    EXPECT_FALSE(crate->AddAttachment("props/flag.amf mat_Flag Root"));
    auto walker = BareWalker();
    EXPECT_FALSE(walker->AddAttachment("props/flag.amf mat_Flag NoSuchNode"));
    EXPECT_FALSE(walker->AddAttachment("props/nothing.amf mat_Flag Root"));
    EXPECT_TRUE(walker->AddAttachment("props/flag.amf mat_Flag Root zAxis"));
    EXPECT_EQ(walker->modelInstance->attachments[0]->axisMode, 2);
}

// ---------------------------------------------------------------- the wo command

TEST_F(Attachments, WoSubCommands) {
    auto walker = BareWalker();
    consoleExecute("wo addAttachments", walker.get());
    EXPECT_EQ(attached(*walker).size(), 2u);
    // The quotes keep the three words together as one argument. Barrel now carries two
    // attachments, the record's and this one, and clearing that bone takes both, leaving one of
    // three.
    consoleExecute("wo addAttachment \"props/flag.amf mat_Flag Barrel\"", walker.get());
    EXPECT_EQ(attached(*walker).size(), 3u);
    consoleExecute("wo clearAttachmentsOnBone Barrel", walker.get());
    EXPECT_EQ(attached(*walker), (Names{"Root mat_Flag"}));
    consoleExecute("wo CLEARALLATTACHMENTS", walker.get());          // any case
    EXPECT_TRUE(attached(*walker).empty());

    auto parts = Make("Parts");
    consoleExecute("wo clearAllSubmodels", parts.get());
    EXPECT_TRUE(parts->subModels.empty());
}

TEST_F(Attachments, WoVisibility) {
    auto crate = Make("Crate");
    world_test::CTestObj plain("plain");
    struct Step {
        const char* line;
        CPhysObj*   target;
        bool        hiddenAfter;
    };
    // The crate keeps its state from row to row, so a row that must do nothing expects the result
    // of the row before. After "wo vis false" the crate stays hidden through the last three rows.
    const Step steps[] = {
        {"wo vis 0", crate.get(), true},
        {"wo vis", crate.get(), true},            // too few tokens: nothing
        {"wo vis 1", crate.get(), false},
        {"wo vis false", crate.get(), true},
        {"wo vis true", nullptr, true},           // no target: nothing
        {"wo vis 1", &plain, true},               // not a world object: nothing
        {"wo unknown 1", crate.get(), true},
    };
    for (const Step& s : steps) {
        consoleExecute(s.line, s.target);
        EXPECT_EQ((crate->flags & kObjHidden) != 0, s.hiddenAfter) << s.line;
    }
    EXPECT_EQ(plain.flags & kObjHidden, 0u);
}

TEST_F(Attachments, WoProcedures) {
    auto crate = Make("Crate");
    // Declared after the crate, so they are destroyed before it and leave its child list while it
    // still exists.
    CProcChild a("a"), b("b");
    crate->AddChild(&a);
    crate->AddChild(&b);

    consoleExecute("wo doProcChildren open", crate.get());
    // Child numbers count from 0, so 1 is b. With two children, 2 is already out of range, and a
    // bad number files a report and runs nothing.
    consoleExecute("wo doProcChild 1 shut", crate.get());
    EXPECT_EQ(world_test::log().events, (Names{"a open", "b open", "b shut"}));
    EXPECT_EQ(consoleReportCount(), 0);

    consoleExecute("wo doProcChild 2 open", crate.get());
    consoleExecute("wo doProcChild -1 open", crate.get());
    EXPECT_EQ(world_test::log().events.size(), 3u);
    EXPECT_EQ(consoleReportCount(), 2);
    EXPECT_NE(lastConsoleReport().find("Parser Error: doProcChild - bad index"), std::string::npos)
        << lastConsoleReport();

    consoleExecute("wo doproc", crate.get());                      // no class has a procedure
    EXPECT_EQ(world_test::log().events.size(), 3u);
}

// ---------------------------------------------------------------- model replacement

TEST_F(Attachments, SetModel) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool        rebuild;
        bool        result;
        const char* modelAfter;
    };
    // Without a rebuild the existing instance has to fit the new model, so a change of node count
    // or from skinned to rigid is refused. A refused call, also one for an unknown model, leaves
    // the old model in place.
    const Case cases[] = {
        {"skinned 20 -> 21 nodes, no rebuild", "units/walker20.amf", "units/walker21.amf", false, false,
         "units/walker20.amf"},
        {"skinned 20 -> 21 nodes, rebuild", "units/walker20.amf", "units/walker21.amf", true, true,
         "units/walker21.amf"},
        {"skinned -> rigid, no rebuild", "units/walker20.amf", "props/crate.amf", false, false, "units/walker20.amf"},
        {"rigid -> rigid", "props/crate.amf", "props/flag.amf", false, true, "props/flag.amf"},
        {"unknown model", "props/crate.amf", "props/none.amf", true, false, "props/crate.amf"},
    };
    for (const Case& c : cases) {
        auto object = Make("Crate");
        ASSERT_TRUE(object->SetModel(c.from, true)) << c.name;
        // Taken after the first SetModel, so it is the instance that the replacement must either
        // keep or renew.
        CModelInstance* before = object->modelInstance;
        EXPECT_EQ(object->SetModel(c.to, c.rebuild), c.result) << c.name;
        EXPECT_EQ(object->model, getModel(c.modelAfter)) << c.name;
        // Just the row that rebuilds to walker21 comes here, which is why 21 nodes can be expected
        // outright.
        if (c.result && c.rebuild && object->model->HasSkeleton()) {
            EXPECT_NE(object->modelInstance, nullptr) << c.name;
            EXPECT_TRUE(object->modelInstance->IsRegistered()) << c.name;
            EXPECT_EQ(object->modelInstance->owner, object.get()) << c.name;
            EXPECT_EQ(object->modelInstance->skeleton.nodes.size(), 21u) << c.name;
        } else {
            // Refused rows and the rigid swap must leave the pointer as it was, whether null or
            // not.
            EXPECT_EQ(object->modelInstance, before) << c.name;
        }
    }
}

TEST_F(Attachments, SetSubModel) {
    symSet("TC1", "Red");
    struct Case {
        const char* record;
        int         index;
        bool        result;
    };
    // Index 0 is the main model and sub-models count from 1, so Parts accepts 2 and refuses 3. An
    // object without sub-models takes 1 as its main model but refuses 2.
    const Case cases[] = {
        {"Parts", -1, false}, {"Parts", 2, true}, {"Parts", 3, false},          // two parts
        {"TwoModelsOneRotation", 3, false}, {"TwoModelsOneRotation", 2, false}, // one part
        {"TwoModelsOneRotation", 1, true},  {"Crate", 2, false}, {"Crate", 1, true},
    };
    for (const Case& c : cases) {
        auto object = Make(c.record);
        EXPECT_EQ(object->SetSubModel(c.index, "props/flag.amf", "mat_A<"), c.result)
            << c.record << " index " << c.index;
    }

    auto parts = Make("Parts");
    parts->team = 1;
    ASSERT_TRUE(parts->SetSubModel(2, "units/walker21.amf", "mat_A"));
    // Index 2 is stored at position 1. The team suffix applies here as well, turning mat_A into
    // mat_ARed, while the instance of a sub-model has no owner and is not registered.
    const WorldSubModel& second = parts->subModels[1];
    EXPECT_EQ(second.model, getModel("units/walker21.amf"));
    EXPECT_EQ(materialName(second.materials.at(0)), "mat_ARed");
    ASSERT_NE(second.instance, nullptr);
    EXPECT_EQ(second.instance->owner, nullptr);
    EXPECT_FALSE(second.instance->IsRegistered());

    // Index 0 replaces the main model with a registered instance of the object.
    ASSERT_TRUE(parts->SetSubModel(0, "units/walker20.amf", "mat_B<"));
    EXPECT_EQ(parts->model, getModel("units/walker20.amf"));
    // The '<' is removed from the name and keeps the suffix off, although the object still has
    // team 1.
    EXPECT_EQ(wo_test::materialNames(parts->materials), (Names{"mat_B"}));
    ASSERT_NE(parts->modelInstance, nullptr);
    EXPECT_EQ(parts->modelInstance->owner, parts.get());
    EXPECT_TRUE(parts->modelInstance->IsRegistered());

    // Index 1 without sub-models: the main model, with an instance of no owner.
    auto crate = Make("Crate");
    ASSERT_TRUE(crate->SetSubModel(1, "units/walker20.amf", ""));
    EXPECT_EQ(crate->model, getModel("units/walker20.amf"));
    ASSERT_NE(crate->modelInstance, nullptr);
    EXPECT_EQ(crate->modelInstance->owner, nullptr);
    EXPECT_EQ(wo_test::materialNames(crate->materials), (Names{"mat_A", "mat_B"}));   // none passed
}

}  // namespace
