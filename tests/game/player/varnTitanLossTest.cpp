// The craft's loss reset and its carry display, without physics: what the
// reset does to the craft's own state and to its walking form.

#include <gtest/gtest.h>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// Builds one player and its craft from a small mounted mesh and animation, then checks what
// PublishCarry writes to the script symbols and what OnLost leaves behind. The two meet in the
// carry state, since OnLost empties the load and the display must follow. The player's definition
// has to be filled in before the craft is constructed, because the walking form is expected to
// exist from then on. Particle, model, animation and material state is reset both before and after
// each test.
class VarnTitanLoss : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Reset();
        script_test::mountScripts({
            {"data/meshes/gnd.amf", model_test::amf("node Root\nnode Arm Root 1 0 1\nbox Root 1 1 1\n")},
            {"data/animation/swing.aaf", model_test::aaf("track Arm\nkey 0 0 0 1\nkey 2 0 0 2\n")},
        });
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        player->def.GndMesh = "gnd.amf";
        player->def.PreRespawnTimer = 0.75f;
        player->def.RespawnTimer = 3.0f;
        // Bonuses of 1 are neutral, so the waits can be compared with the definition's plain
        // numbers.
        player->totalStats.respawnTimeBonus = 1.0f;
        player->totalStats.unitsCarryMassBonus = 1.0f;
        // The index becomes the suffix of the published symbols, as in CarryO2 and CarryW2.
        player->index = 2;
        craft = new CVarnTitan(player);   // the world's lists own it
        craft->control = &player->control[0];
    }
    void TearDown() override {
        // The craft goes before the players because its control pointer leads into the player's
        // own control block.
        destroyPlacedObject(craft);
        deleteAllPending();
        destroyAllPlayers();
        Reset();
        ScriptTest::TearDown();
    }
    static void Reset() {
        useTestParticleRecords();
        modelCacheResetForTest();
        animationCacheResetForTest();
        clearMaterialCache();
    }

    CPlayer*    player = nullptr;
    CVarnTitan* craft  = nullptr;
};

// The width is the load's share of 75 and the offset is what remains. Half of 1200 gives 37.5 for
// both, and each is published as 37, so the two need not add up to 75. Above capacity the share
// stops at the full bar.
TEST_F(VarnTitanLoss, TheCarryDisplayShowsTheLoadsShareOnABarOfSeventyFive) {
    struct Case {
        const char* name;
        float       load;
        const char* full;
        const char* offset;
        const char* width;
    } cases[] = {
        {"empty", 0.0f, "0", "0 75", "0"},
        {"half", 600.0f, "0", "0 37", "37"},
        {"exactly full", 1200.0f, "1", "0 0", "75"},
        {"overloaded", 1800.0f, "1", "0 0", "75"},
    };
    craft->transportCapacity = 1200.0f;
    for (const Case& c : cases) {
        craft->carriedLoad = c.load;
        craft->PublishCarry();
        EXPECT_EQ(script_test::sym("CarryO2"), c.full) << c.name;
        EXPECT_EQ(script_test::sym("CarryOffset2"), c.offset) << c.name;
        EXPECT_EQ(script_test::sym("CarryW2"), c.width) << c.name;
    }
    // A primary hidden behind its echo shows nothing.
    player->control[0].hasSecondCraft = 1;
    // An empty load would publish a width of 0. The 75 left by the overloaded row must still
    // stand, which proves that the call wrote nothing.
    craft->carriedLoad = 0.0f;
    craft->PublishCarry();
    EXPECT_EQ(script_test::sym("CarryW2"), "75");
}

TEST_F(VarnTitanLoss, TheLossStopsTheWalkingFormsChannelsButTheActionChannelAndTheLast) {
    CModelInstance* walking = craft->groundInstance;
    ASSERT_NE(walking, nullptr);
    CAnimation* swing = getAnimation("swing.aaf");
    ASSERT_NE(swing, nullptr);
    // Every channel is started first, so one found empty after the loss was stopped by OnLost and
    // had not merely been idle.
    for (int channel = 0; channel < kAnimChannels; ++channel)
        walking->PlayAnim(swing, 0, channel);
    craft->OnLost();
    for (int channel = 0; channel < kAnimChannels; ++channel) {
        const bool kept = channel == kCraftActionChannel || channel == 9;
        EXPECT_EQ(walking->GetChannelAnim(channel) != nullptr, kept) << channel;
    }
}

// All the state is made non-zero beforehand, so each zero checked afterwards is the work of
// OnLost.
TEST_F(VarnTitanLoss, TheLossSetsTheRespawnWaitsAndEmptiesTheCarry) {
    craft->carriedLoad = 250.0f;
    craft->carriedCount = 2;
    craft->reservedPickups = 1;
    craft->specialActive = 1;
    craft->abilityCooldown = 1.0f;
    player->control[0].fireHeld = 1;
    player->control[0].fireHeldPrev = 1;
    craft->OnLost();
    EXPECT_FLOAT_EQ(player->control[0].preRespawnDelay, 0.75f);
    EXPECT_FLOAT_EQ(player->control[0].respawnCountdown, 3.0f);
    EXPECT_EQ(craft->carriedLoad, 0.0f);
    EXPECT_EQ(craft->carriedCount, 0);
    EXPECT_EQ(craft->reservedPickups, 0);
    // Nothing in this test calls PublishCarry directly, so the empty bar shows that OnLost
    // publishes the cleared load itself.
    EXPECT_EQ(script_test::sym("CarryOffset2"), "0 75");
    EXPECT_EQ(craft->specialActive, 0);
    EXPECT_EQ(craft->abilityCooldown, 0.0f);
    EXPECT_EQ(player->control[0].fireHeld, 0);
    EXPECT_EQ(player->control[0].fireHeldPrev, 0);
    // The control block's reset at the respawn keeps the waits it counts down.
    player->control[0].Reset();
    EXPECT_FLOAT_EQ(player->control[0].respawnCountdown, 3.0f);
}

}  // namespace
