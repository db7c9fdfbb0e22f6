// The craft's data: the state controller its definition names, the
// generated models of its forms carry every node the definition looks up,
// and both forms have collision shapes.

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchCommands.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/craftControllerChecks.h"
#include "tests/support/testPacks.h"

namespace {

// Feeds the fighter's own definition, controller, mesh, animation and collision text through the
// engine's loaders and checks that the names used in one source exist in another. Tests that need
// the definition call LoadFighter, which mounts the scripts and returns a parsed CVarnDef, whose
// strings, hashes and lists then pick the model, shape or walk cycle to examine. Mesh and
// animation descriptions are written to binary bytes and read back, so the writer and the reader
// are both exercised. The state controller cache is shared between tests, so the fixture empties
// it on both sides of each one. The plain TEST cases need neither the fixture nor mounted scripts.
class CraftData : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Clearing here as well as in TearDown keeps a controller cached before this fixture ran
        // from answering for the scripts this test mounts.
        stateControllerCacheClear();
    }
    void TearDown() override {
        stateControllerCacheClear();
        ScriptTest::TearDown();
    }
    // Mounts the definition together with the shared sounds and the controller text, then loads it
    // by a path relative to data/gameScripts. A gtest ASSERT needs a function returning void, so a
    // failed load is only an EXPECT here: the caller carries on with whatever the definition holds
    // by then.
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
    // Counted before a state is set, so a report seen here comes from loading the definition or
    // the controller and not from running a state.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_TRUE(controller->SetState("initial"));
    const char* const triggers[] = {"VarnDestroyed", "VarnRespawn", "VarnDestroyed_Me", "VarnRespawn_Me",
                                    "VarnDmg_Me", "LowHealth_Me", "HealthOk_Me", "LowEnergy_Me",
                                    "OutOfEnergy_Me", "EnergyOk_Me", "FullyRecharged_Me", "LevelUp_Me",
                                    "FortRepairing_Me", "UnitPickup", "AirFiringStart", "AirFiringStop",
                                    "GroundFiringStart", "GroundFiringStop", "AlertMissileLockStart",
                                    "AlertMissileLockStop", "ReconstructStart", "ReconstructDone",
                                    "RobotBodyTurn90Deg", "RobotBodyTurn150Deg", "RobotBodyTurnOver5Deg",
                                    "RobotBodyTurnOver15Deg", "RobotBodyTurnOver25Deg"};
    // States are looked up by the hash of their name. EXPECT lets the loop go on, so one run lists
    // every trigger that has no state.
    for (const char* trigger : triggers)
        EXPECT_NE(controller->FindState(nameHash(trigger)), nullptr) << trigger;
    // Finding a state does not show that its lines run, so one trigger is fired for real and the
    // script symbol it sets is read back.
    EXPECT_TRUE(controller->Trigger("VarnDestroyed_Me", nullptr, nullptr));
    EXPECT_EQ(script_test::sym("craftEvent"), "destroyed");
    // The key is known here by its hash alone; CraftHashNames below ties that constant to its
    // readable name. The null check has to stop the test, because the string is compared next.
    const char* repair = controller->GetDataStringPtr(kRepairSoundKeyHash);
    ASSERT_NE(repair, nullptr) << "the repair sound's key";
    EXPECT_STREQ(repair, "Fighter_Repair");
    releaseStateController(controller);
}

// Every node the definition names for a form is a node of that form's
// generated model.
TEST_F(CraftData, TheFormModelsCarryTheNodesTheDefinitionNames) {
    const CVarnDef def = LoadFighter();
    // For names the definition keeps as strings. The weapon mounts are such names, because "_tf"
    // has to be appended to the text before hashing; a hash could not be extended that way.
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
    // The order matters: the loops below append more nodes to cases[1], the walking form, so a
    // case inserted ahead of it would send the weapon and recharge nodes to the wrong model.
    std::vector<Case> cases = {
        {"QuorvelFighterShip", def.AirMesh,
         {def.ZFixedBone, def.WingBone1, def.WingBone2, def.WingBone3, def.WingtipPointBone1,
          def.WingtipPointBone2, def.Engine1ThrustPosByBone, def.Engine2ThrustPosByBone,
          def.MissileProjFireBone1, def.MissileProjFireBone2, def.CTFCoreCarryBoneLatch,
          kBoosterMountHashes[0], kBoosterMountHashes[1]}},   // the two booster mounts the craft looks up
        {"QuorvelFighterRobot", def.GndMesh,
         {def.GndProjFireBone1, def.GndProjFireBone2, def.HealBeamPointBone1, def.HealBeamPointBone2,
          def.HatBone, def.HatBoneScaled, def.Bone_lmelee, def.Bone_rmelee, def.Bone_smelee,
          def.HeadLookBone, def.UpperBodyAimBone, def.RightShoulderTargetingBone,
          def.LeftShoulderTargetingBone}},
        {"QuorvelFighterRespawn", def.RespawnMesh, def.RespawnFXBones},
        {"QuorvelTransport", def.TransportMesh,
         {def.TransportBoneLatch, def.TransportBoneThrusterLeft, def.TransportBoneThrusterRight}},
    };
    // The weapons' mounts and their transform poses, which hold them while
    // the craft takes off.
    for (const uint32_t hash : hashes({def.WeaponAttachmentBone_1, def.WeaponAttachmentBone_2,
                                       def.WeaponAttachmentBone_1 + "_tf", def.WeaponAttachmentBone_2 + "_tf",
                                       def.SwordAttachBone, def.ShieldAttachBone}))
        cases[1].nodes.push_back(hash);
    // These are hashes already, so they are added without going through the lambda.
    for (const uint32_t hash : def.RechargeBones)
        cases[1].nodes.push_back(hash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Ties the description read below to the model the definition asks for: for the first case
        // AirMesh must be exactly "QuorvelFighterShip.amf". Without this the nodes could be found
        // in a model the definition never names.
        EXPECT_EQ(c.modelKey, c.description + ".amf");
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string text = test_packs::sourceText("data/modelSrc/meshes/" + c.description + ".amfdesc");
        ASSERT_TRUE(amfWriteFromText(text, bytes, error)) << error;
        CModel model;
        ASSERT_TRUE(amfRead(bytes.data(), bytes.size(), model, error)) << error;
        EXPECT_FALSE(model.meshes.empty());
        for (const uint32_t node : c.nodes) {
            // Zero is tested apart from the lookup, so a bone field left at zero shows up as
            // itself and not merely as a node the model lacks.
            EXPECT_NE(node, 0u);
            EXPECT_NE(model.FindNode(node), nullptr) << node;
        }
    }
}

// Both forms have collision shapes, and the walking body stands upright.
TEST_F(CraftData, EachFormHasCollisionShapesAndTheWalkingBodyStands) {
    const CVarnDef def = LoadFighter();
    struct Case {
        const char*                     form;
        const std::vector<std::string>* shapes;
    };
    // Each case points at a list inside def, which outlives the loop, so nothing is copied.
    for (const Case& c : {Case{"flying", &def.AirCollisionDef}, Case{"walking", &def.RobotCollisionDef}}) {
        SCOPED_TRACE(c.form);
        // With an empty list the loop below would check nothing and the test would pass.
        EXPECT_FALSE(c.shapes->empty());
        for (const std::string& text : *c.shapes) {
            PhysShapeParams params;
            // The parsed shape is owned here and freed at the end of each pass. The scale of 1
            // leaves the sizes as the text gives them.
            std::unique_ptr<btCollisionShape> shape(physParseShape(nullptr, text.c_str(), params, {1.0f, 1.0f, 1.0f}));
            ASSERT_NE(shape, nullptr) << text;
            // Bullet numbers the axes 0, 1, 2 for x, y, z, so 2 means a capsule standing along z,
            // the vertical axis. The shape type is tested first because the cast is valid only for
            // a capsule; other shapes have no axis to check.
            if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
                EXPECT_EQ(static_cast<const btCapsuleShape&>(*shape).getUpAxis(), 2) << text;
            }
        }
    }
}

// A "_Me" trigger fires on one client only (the one whose local or watched
// player owns the craft), so nothing it runs may change the match: no line
// of such a state of any craft's state controller runs a match-changing
// command.
TEST_F(CraftData, NoMeTriggerOfACraftControllerChangesTheMatch) {
    const std::vector<std::string> crafts = craft_test::mountCraftScripts();
    ASSERT_FALSE(crafts.empty());
    for (const std::string& craft : crafts) {
        // Picks names ending in "_Me". The length test must come first, since size() is unsigned
        // and size() - 3 would wrap for a shorter name. "VarnDmg_Me" has 10 characters, so the
        // three from index 7 are compared.
        const int meStates = craft_test::checkPickedStatesChangeNothing(craft, [](const std::string& name) {
            return name.size() >= 3 && name.compare(name.size() - 3, 3, "_Me") == 0;
        });
        // Had the predicate matched no state, there would have been nothing to check and the craft
        // would pass unexamined.
        EXPECT_GT(meStates, 0) << craft << ": the check saw the controller's \"_Me\" states";
    }
}

// The names the project gave the keys the craft knows only by hash.
TEST(CraftHashNames, EachNameHashesToItsKey) {
    const struct {
        const char* name;
        uint32_t    hash;
    } cases[] = {
        {"RepairSound_bik9j6t", 131446954u},   // the repair sound's state-data key
        {"BoosterL_aa7_v9l0", 4207009659u},    // the first booster mount
        {"BoosterR_aa7_v9l0", 4206957705u},    // the second booster mount
    };
    // The literal hashes stand between the two halves of the test: names are checked against them
    // here and the craft's constants below, so a changed hash function and a changed constant fail
    // in different places. The constants are matched by index, so the rows must keep their order.
    for (const auto& c : cases)
        EXPECT_EQ(nameHash(c.name), c.hash) << c.name;
    EXPECT_EQ(kRepairSoundKeyHash, cases[0].hash);
    EXPECT_EQ(kBoosterMountHashes[0], cases[1].hash);
    EXPECT_EQ(kBoosterMountHashes[1], cases[2].hash);
}

// The booster model has what the craft drives on it, and its thrust
// animations move the nozzle, never the turbine the craft spins.
TEST(CraftBoosterData, TheBoosterModelAndItsThrustAnimations) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(amfWriteFromText(test_packs::sourceText("data/modelSrc/units/Booster/Booster.amfdesc"), bytes,
                                 error))
        << error;
    CModel model;
    ASSERT_TRUE(amfRead(bytes.data(), bytes.size(), model, error)) << error;
    EXPECT_NE(model.FindNode(nameHash("bone_turbine")), nullptr);
    EXPECT_NE(model.FindNode(nameHash("bone_engine")), nullptr);
    for (const char* name : {"Thrust", "ThrustIdle"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("data/modelSrc/units/Booster/") + name + ".aafdesc";
        // The byte buffer is reused for each animation; the model read from it earlier is not
        // consulted again.
        ASSERT_TRUE(aafWriteFromText(test_packs::sourceText(path), bytes, error)) << error;
        CAnimation animation;
        ASSERT_TRUE(aafRead(bytes.data(), bytes.size(), animation, error)) << error;
        EXPECT_GT(animation.duration, 0.0f);
        // A null track means the animation leaves that node alone. The nozzle check that follows
        // keeps this one from passing on an animation with no tracks at all.
        EXPECT_EQ(animation.FindTrack(nameHash("bone_turbine")), nullptr);
        EXPECT_NE(animation.FindTrack(nameHash("bone_nozzle")), nullptr);
    }
}

// Every walk cycle the fighter names exists and steps with both feet as vis
// events.
TEST_F(CraftData, TheWalkCyclesStepWithBothFeet) {
    const CVarnDef def = LoadFighter();
    const std::string cycles[] = {def.GroundMoveCycleAnim_Fwd,      def.GroundMoveCycleAnim_Back,
                                  def.GroundMoveCycleAnim_Left,     def.GroundMoveCycleAnim_Right,
                                  def.GroundMoveCycleAnim_FwdSword, def.GroundMoveCycleAnim_BackSword,
                                  def.GroundMoveCycleAnim_LeftSword, def.GroundMoveCycleAnim_RightSword};
    for (const std::string& cycle : cycles) {
        SCOPED_TRACE(cycle);
        // Drops the four-character file ending, leaving a stem shared by the animation description
        // and the text file that holds its events.
        const std::string stem = "data/modelSrc/animation/" + cycle.substr(0, cycle.size() - 4);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(aafWriteFromText(test_packs::sourceText(stem + ".aafdesc"), bytes, error)) << error;
        CAnimation animation;
        ASSERT_TRUE(aafRead(bytes.data(), bytes.size(), animation, error)) << error;
        const std::string set = test_packs::sourceText(stem + ".txt");
        // A plain text search, so the command and the footstep name must be separated by exactly
        // one space. Each foot is looked for on its own, since a cycle with one foot missing would
        // still contain the command.
        EXPECT_NE(set.find("queueCmdVis lfootstep"), std::string::npos);
        EXPECT_NE(set.find("queueCmdVis rfootstep"), std::string::npos);
        // Stricter than the footsteps alone: a queueCmdSim anywhere in the cycle's text fails the
        // test.
        EXPECT_EQ(set.find("queueCmdSim"), std::string::npos) << "footsteps change nothing in the match";
    }
}

}  // namespace
