/*
 * Checks a player's craft by filling in the player's definition, building a CVarnTitan from that
 * player and reading back its fields. The fixture mounts small text models, animations and
 * materials and makes one fresh player per test. Models, materials and ability names have to be in
 * the definition before the craft is built, while the slot numbers behind the ability levels are
 * looked up when a level is asked for. Later tests pair two crafts of one player, follow the craft
 * list through deferred deletion and rebuild the sync hash piece by piece.
 */
#include "game/player/varnTitan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// A flying model with wing, weapon, wingtip, latch and spinner nodes, a
// walking model with an action animation carrying one named (sim) and one
// sound (vis) event, and a carried-load frame.
class VarnTitan : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The caches are emptied before the scripts are mounted, so that a model comes from the
        // files below and not from an earlier test that used the same name.
        reset();
        script_test::mountScripts({
            {"data/meshes/air.amf", model_test::amf("node Root\nnode Wing1 Root 1 0 0\nnode GunL Root -1 0 0\n"
                                                    "node Tip1 Root 2 0 0\nnode Latch Root 0 0 -1\n"
                                                    "node Turbine Root 0 1 0\nbox Root 1 1 1\n")},
            {"data/meshes/gnd.amf", model_test::amf("node Root\nnode Arm Root 1 0 1\nbox Root 1 1 1\n")},
            {"data/meshes/frame.amf", model_test::amf("node Root\nnode ThrustL Root -1 0 0\nbox Root 1 1 1\n")},
            {"data/meshes/gun.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/animation/swing.aaf", model_test::aaf("track Arm\nkey 0 0 0 1\nkey 2 0 0 2\n")},
            {"data/animation/swing.txt", "hit 0.1 queueCmdSim melee\nwhoosh 0.1 queueCmdVis sound\n"},
            {"data/materials/mat_Hull.mtl", "new $fn\n"},
            {"data/materials/mat_HullRed.mtl", "new $fn\n"},
            {"data/materials/mat_Frame.mtl", "new $fn\n"},
        });
        // Players left by another test go first. The definition, index and team are then set by
        // hand, so each test starts from the same values and states just what it changes.
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        player->index = 0;
        player->team = 0;
    }
    void TearDown() override {
        // Crafts waiting for deletion go while their player still exists, and the model caches are
        // emptied last, after the instances made from them.
        deleteAllPending();
        destroyAllPlayers();
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }
    // Has to run before the craft is built, because the constructor makes the instances and finds
    // the nodes from these entries. A test that wants one entry different overwrites it after this
    // call.
    void useModels() {
        CVarnDef& def = player->def;
        def.AirMesh = "air.amf";
        def.GndMesh = "gnd.amf";
        def.TransportMesh = "frame.amf";
        def.WingBone1 = nameHash("Wing1");
        def.WingtipPointBone1 = nameHash("Tip1");
        def.CTFCoreCarryBoneLatch = nameHash("Latch");
        def.TransportThrusterBoneLeft = nameHash("ThrustL");
        def.WeaponAttachmentModel_1 = "gun.amf";
        def.WeaponAttachmentMaterial = "mat_Hull";
        def.WeaponAttachmentBone_1 = "GunL";
        def.ZSpinDef_1 = "Turbine 720";
        def.ZSpinDef_2 = "Turbine";                 // one word: ignored
        def.GndMeleeAnimation = "swing.aaf";
    }

    CPlayer* player = nullptr;
};

TEST_F(VarnTitan, AFreshCraftFliesWithTheBaseCarryValuesAndNoAbilities) {
    // A craft can be built without a player; it then keeps its built-in values, and GetTeam
    // answers 0 instead of reading an owner.
    CVarnTitan bare(nullptr);
    EXPECT_EQ(bare.flying, 1);
    EXPECT_EQ(bare.carryMaxCount, 3) << "before any set-up";
    EXPECT_EQ(bare.transportCapacity, 1200.0f);
    EXPECT_EQ(bare.boosterCapacityAdd, 800.0f);
    EXPECT_EQ(bare.GetTeam(), 0) << "no owner";
    EXPECT_EQ(bare.GetKind(), kCraftKind);
    EXPECT_STREQ(bare.GetTypeName(), "VarnTitan");
    EXPECT_EQ(bare.bodyFacingForward, 1);
    for (int kind : {bare.airSpecialKind, bare.groundSpecialKind, bare.activatedKind, bare.passiveKind,
                     bare.passive2Kind})
        EXPECT_EQ(kind, kAbilityNone);

    // SetUp left the player's team at 0, so the 3 expected from GetTeam shows that it answers with
    // the player's index.
    player->index = 3;
    player->def.TransportMaxUnitCount = 5;
    player->def.TransportHPCapacity = 900.0f;
    player->def.CloakDecloakTime = 1.99f;
    // Slots count from 0 in this list: 0 is Cloak, 1 is Sword and 2 is Lifter, so a passive slot
    // of 2 picks the Lifter.
    player->def.Abilities = {"Cloak", "Sword", "Lifter"};
    CVarnTitan owned(player);
    EXPECT_EQ(owned.GetTeam(), 3);
    EXPECT_EQ(owned.carryMaxCount, 5);
    EXPECT_EQ(owned.transportCapacity, 900.0f);
    EXPECT_EQ(owned.cloakDecloakTicks, 119) << "1.99 s x 60, truncated";
    EXPECT_EQ(owned.airSpecialKind, kAbilityNone) << "the definition names no special";
    EXPECT_EQ(owned.passiveKind, kPassiveLifter) << "the name at the passive slot (2 by default)";
    EXPECT_EQ(owned.supportMask, -1) << "no \"varnSupportSeg\" group";
    // The +y axis is forward, so a new craft moves and aims along its own nose.
    EXPECT_EQ(owned.moveDirection.y, 1.0f);
    EXPECT_EQ(owned.aimDirection.y, 1.0f);
}

TEST_F(VarnTitan, MaterialNamesTakeTheTeamColourUnlessMarked) {
    // The marker counts as the last character alone. "mat_Hull<" loses it and gets no colour,
    // "mat_<Hull" ends in a letter and becomes "mat_<HullRed", and a lone "<" leaves an empty name
    // to which no colour is added either.
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a marked name is used alone", "mat_Hull<", "mat_Hull"},
        {"any other text gets the colour", "mat_Hull", "mat_HullRed"},
        {"only a last '<' marks", "mat_<Hull", "mat_<HullRed"},
        {"a lone marker names nothing", "<", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(craftMaterialName(c.text, "Red"), c.expected) << c.name;

    // Both texts are marked, so the names looked up do not depend on the team's colour. The
    // materials are compared by pointer, which holds when the craft's lookup and the test's give
    // the same object.
    player->def.VehicleMaterial = "mat_Hull<";
    player->def.TransportMaterial = "mat_Frame<";
    CVarnTitan craft(player);
    EXPECT_EQ(craft.vehicleMaterial, getMaterial("mat_Hull"));
    EXPECT_EQ(craft.transportMaterial, getMaterial("mat_Frame"));
    EXPECT_EQ(craft.groundAltMaterial, nullptr) << "no alternative text: not looked up";
}

TEST_F(VarnTitan, SetUpBuildsTheFormsFromTheDefinition) {
    useModels();
    CVarnTitan craft(player);
    ASSERT_NE(craft.airInstance, nullptr);
    ASSERT_NE(craft.groundInstance, nullptr);
    ASSERT_NE(craft.transportInstance, nullptr);
    EXPECT_EQ(craft.respawnInstance, nullptr) << "no reconstruction model";
    // A new craft is flying, so the instance it shows is the air form, although the walking form
    // and the frame exist as well.
    EXPECT_EQ(craft.GetModelInstance(), craft.airInstance);
    EXPECT_NE(craft.wingNodes[0], nullptr);
    // Just the first wing bone is named in the definition, and an unnamed one leaves its place
    // null. Code that walks the wing nodes has to expect such gaps.
    EXPECT_EQ(craft.wingNodes[1], nullptr);
    EXPECT_NE(craft.wingtipTrails[0].node, nullptr);
    EXPECT_NE(craft.coreLatchNode, nullptr);
    EXPECT_NE(craft.transportThrusterBoneLeft, nullptr);
    EXPECT_EQ(craft.airInstance->attachments.size(), 1u) << "the first weapon";
    EXPECT_NE(craft.spinNodes[0], nullptr);
    EXPECT_EQ(craft.spinSpeeds[0], 720.0f);
    EXPECT_EQ(craft.spinNodes[1], nullptr) << "a one-word spinner line is ignored";
    EXPECT_NE(craft.anims[kAnimGndMelee], nullptr);

    // Rebuild runs the set-up on a craft that already has its forms, where a weapon added to the
    // old attachments would give a count of 2.
    craft.Rebuild();
    EXPECT_NE(craft.airInstance, nullptr);
    EXPECT_EQ(craft.airInstance->attachments.size(), 1u) << "made again, not added twice";
}

TEST_F(VarnTitan, ATransportFrameWithoutAModelMakesNoInstance) {
    useModels();
    // No file of this name is mounted. The line follows useModels, which would otherwise put the
    // working frame back.
    player->def.TransportMesh = "missing.amf";
    CVarnTitan craft(player);
    EXPECT_EQ(craft.transportModel, nullptr);
    EXPECT_EQ(craft.transportInstance, nullptr);
    EXPECT_EQ(craft.transportThrusterBoneLeft, nullptr);
    EXPECT_NE(craft.airInstance, nullptr) << "the other forms are still made";
}

TEST_F(VarnTitan, PassiveLevelsComeFromTheirSlots) {
    player->def.AbilityPassiveSlot = 2;
    player->def.AbilityPassive2Slot = 4;
    player->abilities.level[2] = 3;
    player->abilities.level[4] = 7;
    // The slots are read from the definition and the levels from the player. The kinds are written
    // by hand after the build, since the constructor sets them from ability names.
    CVarnTitan craft(player);
    craft.passiveKind = 1;
    craft.passive2Kind = 5;
    int level = -9;
    EXPECT_FALSE(craft.PassiveAbilityLevel(6, level));
    EXPECT_EQ(level, -9) << "left untouched";
    // Kind 5 matches the second passive, whose slot is 4, and level 4 in the player's table is 7.
    EXPECT_TRUE(craft.PassiveAbilityLevel(5, level));
    EXPECT_EQ(level, 7);
    craft.passive2Kind = 1;
    EXPECT_TRUE(craft.PassiveAbilityLevel(1, level));
    EXPECT_EQ(level, 3) << "with both kinds equal the first slot wins";

    // These slots change after the craft was built, and the answers follow them: flying reads slot
    // 4 and gives 7, walking reads slot 2 and gives 3.
    player->def.AbilityAirSpecialSlot = 4;
    player->def.AbilityGndSpecialSlot = 2;
    EXPECT_EQ(craft.SpecialAbilityLevel(), 7);
    craft.flying = 0;
    EXPECT_EQ(craft.SpecialAbilityLevel(), 3);
}

TEST_F(VarnTitan, AFuelReserveNeedsMoreThanItsShare) {
    player->def.FuelCapacity = 200.0f;
    CVarnTitan craft(player);
    // The energy is read through the control block, so the craft must be linked to one before it
    // is asked about its reserve.
    craft.control = &player->control[0];
    struct Case {
        const char* name;
        float       energy;
        bool        carrying;
        bool        expected;
    } cases[] = {
        {"exactly 0.6 while carrying", 120.0f, true, false},
        {"above 0.6 while carrying", 122.0f, true, true},
        {"exactly 0.3 while empty", 60.0f, false, false},
        {"above 0.3 while empty", 62.0f, false, true},
        {"0.5 while carrying", 100.0f, true, false},
    };
    for (const Case& c : cases) {
        player->control[0].energy = c.energy;
        // Any load above zero would do here; the test uses 10 to select the carrying share.
        craft.carriedLoad = c.carrying ? 10.0f : 0.0f;
        EXPECT_EQ(craft.HasFuelReserve(), c.expected) << c.name;
    }
}

TEST_F(VarnTitan, HealingIsReducedAfterHits) {
    player->def.HealReduceOnSelfDmgTime = 60;
    player->def.HealReduceOnSelfDmgMult = 0.5f;
    player->def.HealReduceOnTgtDmgTime = 30;
    player->def.HealReduceOnTgtDmgMult = 0.25f;
    CVarnTitan craft(player);
    // The step counter is shared by the whole program, so its value is put back at the end for the
    // tests that follow.
    const uint32_t saved = stepCounter;
    stepCounter = 1000;
    // The craft's own hit is 50 ticks old, inside its window of 60. The argument is the tick of
    // the target's last hit: 0 is long past, while 980 is 20 ticks old and inside the window of
    // 30, so both factors apply, 0.5 x 0.25 = 0.125.
    craft.lastHitFrame = 950;
    EXPECT_EQ(craft.HealMultiplier(0), 1.0f) << "a flying healer is not slowed by its own hits";
    craft.flying = 0;
    EXPECT_EQ(craft.HealMultiplier(0), 0.5f);
    EXPECT_EQ(craft.HealMultiplier(980), 0.125f);
    // Now the hits are exactly 60 and 30 ticks old. A hit as old as its window no longer counts,
    // so the healing is whole again.
    craft.lastHitFrame = 940;
    EXPECT_EQ(craft.HealMultiplier(970), 1.0f) << "both windows over";
    stepCounter = saved;
}

TEST_F(VarnTitan, ASecondCraftSilencesThePrimaryWhileItsNamedEventsStillArrive) {
    useModels();
    // Both crafts are made with new because the world deletes them: destroyPlacedObject marks one,
    // and deleteAllPending removes it.
    CVarnTitan* primary = new CVarnTitan(player);
    CVarnTitan* second = new CVarnTitan(player);
    primary->control = &player->control[0];
    second->control = &player->control[1];
    primary->PairAsPrimary();
    EXPECT_TRUE(primary->groundInstance->visEvents);
    EXPECT_TRUE(primary->groundInstance->simEvents);

    const int before = secondCraftCount();
    // The flags in the control blocks are set before the matching pairing calls, the second
    // craft's first and then the primary's.
    player->control[1].isSecondCraft = 1;
    second->PairAsSecond();
    player->control[0].hasSecondCraft = 1;
    primary->PairAsHiddenPrimary();
    EXPECT_EQ(secondCraftCount(), before + 1);
    EXPECT_FALSE(primary->IsShown());
    EXPECT_TRUE(second->IsShown());

    for (CVarnTitan* craft : {primary, second}) {
        // Both crafts play the same animation, whose event list holds one sim and one vis entry at
        // the same point, so a difference in what they queue comes from the pairing alone.
        craft->groundInstance->PlayAnim(craft->anims[kAnimGndMelee], kPlayOnce, kCraftActionChannel);
        craft->groundInstance->RequestUpdate();
    }
    EXPECT_FALSE(primary->IsActionChannelFree());
    // Twelve steps of 1/60 s make 0.2 s, which carries both animations past their two events.
    for (int i = 0; i < 12; ++i)
        updateModelInstances(1.0f / 60.0f);
    auto words = [](const CModelInstance* instance) {
        std::vector<std::string> out;
        for (const CASQueueCmd* cmd : instance->queuedCommands)
            out.push_back(cmd->text);
        return out;
    };
    EXPECT_EQ(words(primary->groundInstance), std::vector<std::string>{"melee"}) << "no sound, the hit arrives";
    EXPECT_EQ(words(second->groundInstance), std::vector<std::string>{"sound"}) << "the sound, no hit";

    destroyPlacedObject(second);
    deleteAllPending();
    EXPECT_EQ(secondCraftCount(), before);
    destroyPlacedObject(primary);
    deleteAllPending();
}

TEST_F(VarnTitan, TheCraftListKeepsCreationOrder) {
    // The comparisons below name the whole list, so a craft left over from another test would make
    // them fail for the wrong reason.
    ASSERT_TRUE(craftList().empty());
    CVarnTitan* a = new CVarnTitan(player);
    CVarnTitan* b = new CVarnTitan(player);
    CVarnTitan* c = new CVarnTitan(player);
    EXPECT_EQ(craftList(), (std::vector<CVarnTitan*>{a, b, c}));
    EXPECT_TRUE(objectList(kListUpdate).Contains(a));
    EXPECT_TRUE(objectList(kListAttachments).Contains(a)) << "walked once per tick by the world update";
    // A craft leaves the list by the time the delete pass has run, and those behind it move up
    // without changing their order.
    destroyPlacedObject(a);
    deleteAllPending();
    EXPECT_EQ(craftList(), (std::vector<CVarnTitan*>{b, c}));
    destroyPlacedObject(b);
    destroyPlacedObject(c);
    deleteAllPending();
    EXPECT_TRUE(craftList().empty());
}

// The carry state in the order the checksum takes it: capacity, the
// booster byte, the booster's capacity, load, count, maximum count, the
// last carry change and the activated ability's start, each a 32-bit
// little-endian word but the booster byte.
TEST_F(VarnTitan, TheSyncBytesFollowTheCarryState) {
    CVarnTitan craft(player);
    craft.transportCapacity = 1500.0f;          // 0x44BB8000
    // The place holds 2, yet the byte expected in the hash is 0x01 and not the stored value.
    craft.boosterAttachments[1] = 2;
    craft.boosterCapacityAdd = 800.0f;          // 0x44480000
    craft.carriedLoad = 2.5f;                   // 0x40200000
    craft.carriedCount = 2;
    craft.carryMaxCount = 3;
    craft.lastCarryChangeFrame = 0x01020304;
    // As a signed 32-bit number, -1 is four bytes of 0xFF.
    craft.activatedStartFrame = -1;
    const std::vector<std::vector<uint8_t>> pieces = {
        {0x00, 0x80, 0xBB, 0x44},
        {0x01},
        {0x00, 0x00, 0x48, 0x44},
        {0x00, 0x00, 0x20, 0x40},
        {0x02, 0x00, 0x00, 0x00},
        {0x03, 0x00, 0x00, 0x00},
        {0x04, 0x03, 0x02, 0x01},
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    uint32_t expected = kNameHashStart;
    bool expectedParity = true;
    // State and parity both run on from piece to piece over 29 bytes in all. The order matters,
    // since a hash over the same bytes in another order would not agree.
    for (const std::vector<uint8_t>& piece : pieces)
        nameHashAppend(piece.data(), piece.size(), expected, expectedParity);

    uint32_t state = kNameHashStart;
    bool parity = true;
    craft.AddToSyncHash(state, parity);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(parity, expectedParity);
}

TEST_F(VarnTitan, PropDisplayFacesTheCamera) {
    CVarnTitan craft(player);
    craft.SetPosition({1.0f, 2.0f, 3.0f});
    craft.ShowAsProp();
    EXPECT_EQ(craft.propDisplay, 1);
    EXPECT_EQ(craft.Position().x, 1.0f);
    // The direction (3, -10, 0) has the length sqrt(109), about 10.44, which gives 3 / 10.44 =
    // 0.287 and -10 / 10.44 = -0.958. Elements 4 to 6 of the matrix hold the forward axis.
    EXPECT_NEAR(craft.worldMatrix.m[4], 0.2873f, 1e-3f) << "forward along (3, -10, 0)";
    EXPECT_NEAR(craft.worldMatrix.m[5], -0.9578f, 1e-3f);
}

}  // namespace
