// The craft's data: the state controller its definition names and the
// generated models of its forms carry every node the definition looks up.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/util/tavoConsoleLog.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchCommands.h"
#include "game/player/varnDef.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

class CraftData : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        stateControllerCacheClear();
    }
    void TearDown() override {
        stateControllerCacheClear();
        ScriptTest::TearDown();
    }
    static CVarnDef LoadFighter() {
        script_test::mountScripts(
            {{"data/gameScripts/Varns/FighterA.txt", test_packs::sourceText("data/gameScripts/Varns/FighterA.txt")},
             {"data/gameScripts/Varns/Shared/FighterSounds.txt",
              test_packs::sourceText("data/gameScripts/Varns/Shared/FighterSounds.txt")},
             {"data/stateControllers/Fighter.txt", test_packs::sourceText("data/stateControllers/Fighter.txt")}});
        CVarnDef def;
        EXPECT_TRUE(def.Load("Varns/FighterA.txt"));
        return def;
    }
};

TEST_F(CraftData, TheFighterStateControllerAnswersTheCraftsTriggers) {
    const CVarnDef def = LoadFighter();
    CStateController* controller = createStateController(def.VarnStateController.c_str());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_TRUE(controller->SetState("initial"));
    const char* const triggers[] = {"VarnDestroyed", "VarnRespawn", "VarnDestroyed_Me", "VarnRespawn_Me",
                                    "VarnDmg_Me", "LowHealth_Me", "HealthOk_Me", "LowEnergy_Me",
                                    "OutOfEnergy_Me", "EnergyOk_Me", "FullyRecharged_Me", "LevelUp_Me",
                                    "FortRepairing_Me", "UnitPickup"};
    for (const char* trigger : triggers)
        EXPECT_NE(controller->FindState(nameHash(trigger)), nullptr) << trigger;
    EXPECT_TRUE(controller->Trigger("VarnDestroyed_Me", nullptr, nullptr));
    EXPECT_EQ(script_test::sym("craftEvent"), "destroyed");
    releaseStateController(controller);
}

// Every node the definition names for a form is a node of that form's
// generated model.
TEST_F(CraftData, TheFormModelsCarryTheNodesTheDefinitionNames) {
    const CVarnDef def = LoadFighter();
    auto hashes = [](std::initializer_list<std::string> names) {
        std::vector<uint32_t> out;
        for (const std::string& name : names)
            out.push_back(nameHash(name.c_str()));
        return out;
    };
    struct Case {
        std::string           description;   // under data/modelSrc/meshes
        std::string           modelKey;      // the definition's model name
        std::vector<uint32_t> nodes;
    };
    std::vector<Case> cases = {
        {"QuorvelFighterShip", def.AirMesh,
         {def.ZFixedBone, def.WingBone1, def.WingBone2, def.WingBone3, def.WingtipPointBone1,
          def.WingtipPointBone2, def.Engine1ThrustPosByBone, def.Engine2ThrustPosByBone,
          def.MissileProjFireBone1, def.MissileProjFireBone2, def.CTFCoreCarryBoneLatch,
          4207009659u, 4206957705u}},   // the two booster mounts the craft looks up
        {"QuorvelFighterRobot", def.GndMesh,
         {def.GndProjFireBone1, def.GndProjFireBone2, def.HealBeamPointBone1, def.HealBeamPointBone2,
          def.HatBone, def.HatBoneScaled, def.Bone_lmelee, def.Bone_rmelee, def.Bone_smelee,
          def.HeadLookBone, def.UpperBodyAimBone, def.RightShoulderTargetingBone,
          def.LeftShoulderTargetingBone}},
        {"QuorvelFighterRespawn", def.RespawnMesh, def.RespawnFXBones},
        {"QuorvelTransport", def.TransportMesh,
         {def.TransportBoneLatch, def.TransportBoneThrusterLeft, def.TransportBoneThrusterRight}},
    };
    for (const uint32_t hash : hashes({def.WeaponAttachmentBone_1, def.WeaponAttachmentBone_2,
                                       def.SwordAttachBone, def.ShieldAttachBone}))
        cases[1].nodes.push_back(hash);
    for (const uint32_t hash : def.RechargeBones)
        cases[1].nodes.push_back(hash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.modelKey, c.description + ".amf");
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string text = test_packs::sourceText("data/modelSrc/meshes/" + c.description + ".amfdesc");
        ASSERT_TRUE(amfWriteFromText(text, bytes, error)) << error;
        CModel model;
        ASSERT_TRUE(amfRead(bytes.data(), bytes.size(), model, error)) << error;
        EXPECT_FALSE(model.meshes.empty());
        for (const uint32_t node : c.nodes) {
            EXPECT_NE(node, 0u);
            EXPECT_NE(model.FindNode(node), nullptr) << node;
        }
    }
}

// A "_Me" trigger fires on one client only (the one whose local or watched
// player owns the craft), so nothing it runs may change the match: no line
// of such a state of any craft's state controller runs a match-changing
// command.
TEST_F(CraftData, NoMeTriggerOfACraftControllerChangesTheMatch) {
    namespace fs = std::filesystem;
    test_packs::Members members;
    std::vector<std::string> crafts;
    const fs::path root(QUORVEL_SOURCE_DIR);
    for (const char* folder : {"data/gameScripts/Varns", "data/stateControllers"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".txt")
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            members.push_back({relative, test_packs::sourceText(relative)});
            if (entry.path().parent_path() == root / "data/gameScripts/Varns")
                crafts.push_back(entry.path().filename().string());
        }
    }
    script_test::mountScripts(members);
    ASSERT_FALSE(crafts.empty());
    for (const std::string& craft : crafts) {
        CVarnDef def;
        ASSERT_TRUE(def.Load(("Varns/" + craft).c_str())) << craft;
        const auto controller = getStateControllerDef(def.VarnStateController.c_str());
        ASSERT_NE(controller, nullptr) << craft;
        int meStates = 0;
        for (const auto& entry : controller->states) {
            const GameStateBlock& state = *entry.second;
            const std::string& name = state.name;
            if (name.size() < 3 || name.compare(name.size() - 3, 3, "_Me") != 0)
                continue;
            ++meStates;
            for (const auto* list : {&state.inSequence, &state.outSequence, &state.doList}) {
                for (const CStateCommand& command : *list)
                    EXPECT_FALSE(lineMayChangeMatch(command.text.c_str())) << craft << ": " << name << ": " << command.text;
            }
        }
        EXPECT_GT(meStates, 0) << craft << ": the check saw the controller's \"_Me\" states";
    }
}

}  // namespace
