// The craft spawn: the player's craft and its body from the craft
// definition, and the player's links to its crafts.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "tests/support/testPacks.h"

namespace {

// Runs spawnPlayerCraft against a live physics world and checks the craft, body, pose and player
// links it leaves behind. SetUp mounts the collision files, starts physics and gives two players a
// team and a definition, from which a spawn in their slot takes its body. A player can hold a
// primary and a second craft, each with its own world and control block. Players, crafts and
// physics are global state, so Reset runs before and after each test; the last test walks through
// the teardown of players and crafts step by step.
class CraftSpawn : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        setVisLatency(true);   // the secondary world exists
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        // Comes after the mounts, so that the collision groups and materials are there to be read
        // when physics starts.
        physInit(nullptr, nullptr);
        // Slot 2 is usable after this call too; the last test turns it into a player without a
        // craft.
        ensurePlayerCount(2);
        for (int slot = 0; slot < 2; ++slot) {
            playerAt(slot)->team = slot;
            playerAt(slot)->SetExists(true);
            CVarnDef& def = playerAt(slot)->def;
            // Two shapes, so that the body test can show they end up in one body. The sphere lies
            // within the box's extent along x and z, so it does not disturb the sizes measured
            // there.
            def.AirCollisionDef = {"Box 1 2 0.5", "at 0 -1 0 Sphere 0.5"};
            def.VehicleScale = {2.0f, 2.0f, 2.0f};
            def.ShipAngularDamping = 0.7f;
            def.ShipLinearDamping = 0.2f;
        }
    }
    void TearDown() override { Reset(); }
    // The order matters. Destroyed crafts only wait for the delete pass, and they read their owner
    // until freed, so the passes run before the players go, and the bodies go before the physics
    // that holds them. The limit of 8 passes allows for deletions that queue further ones without
    // risking an endless loop.
    static void Reset() {
        playersDestroyCrafts();
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
        destroyAllPlayers();
        physShutdown();
        resetLevelCameraRotation();
        physResetCollisionGroups();
        physClearMaterials();
        unmountAllPacks();
        setVisLatency(false);
    }
};

TEST_F(CraftSpawn, TheCraftObjectNameFollowsTheTeamsParity) {
    const struct {
        int         team;
        const char* name;
    } cases[] = {{0, "0QV"}, {1, "1QV"}, {2, "0QV"}, {5, "1QV"}};
    // Only odd or even counts: team 2 gives "0QV" like team 0, and team 5 gives "1QV" like team 1.
    // The same strings name the collision groups that the body tests below look up.
    for (const auto& c : cases) {
        playerAt(0)->team = c.team;
        EXPECT_STREQ(playerAt(0)->CraftObjectName(), c.name) << c.team;
    }
}

TEST_F(CraftSpawn, APrimaryCraftGetsItsBodyFromTheDefinition) {
    CVarnTitan* craft = spawnPlayerCraft({3.0f, 4.0f, 5.0f}, 1, false);
    ASSERT_NE(craft, nullptr);
    EXPECT_EQ(playerAt(1)->craft, craft);
    EXPECT_EQ(craft->bodies[kPhysWorldSecondary], nullptr) << "the primary craft lives in the primary world";
    const CPhysBody* body = craft->bodies[kPhysWorldPrimary];
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->next, nullptr) << "one dynamic body for both shapes";
    EXPECT_EQ(body->group, physGroupIndexByName("1QV"));
    // Bullet keeps the inverse of the mass, so it is turned back to compare with a mass of 20.
    EXPECT_FLOAT_EQ(1.0f / body->getInvMass(), 20.0f);
    EXPECT_FLOAT_EQ(body->getAngularDamping(), 0.7f);
    EXPECT_FLOAT_EQ(body->getLinearDamping(), 0.2f);
    // The box of half extents (1, 2, 0.5) at the definition's scale 2.
    btVector3 low, high;
    // Half extent 1 at scale 2 reaches 2 to either side, 4 across in x; 0.5 becomes 1 to either
    // side, 2 across in z. The tolerance leaves room for a collision margin.
    body->getCollisionShape()->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.x() - low.x(), 4.0f, 0.1f);
    EXPECT_NEAR(high.z() - low.z(), 2.0f, 0.1f);
    EXPECT_FLOAT_EQ(craft->Position().x, 3.0f);
    EXPECT_FLOAT_EQ(craft->Position().z, 10.5f) << "the respawn lifts it 5.5 above its spawn point";
    EXPECT_NE(craft->listHandles[kHandlePhysicsSync], kNoListHandle) << "it follows its body";
}

TEST_F(CraftSpawn, TheLevelsCameraAngleTurnsTheCraftAboutTheVerticalAxis) {
    const std::string text = "LEVELCAMERA_ZROT 90\n";
    CScriptFile file;
    file.OpenBuffer(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(file.NextLine());
    // The level's angle has to be read before the spawn, which takes the craft's heading from it.
    ASSERT_TRUE(readLevelCameraSettings(file));
    // Near the map's centre the respawn keeps the craft's heading.
    CVarnTitan* craft = spawnPlayerCraft({1.0f, 2.0f, 0.0f}, 0, false);
    ASSERT_NE(craft, nullptr);
    const Matrix4& rotation = levelCameraRotation(0);
    // Elements 0 to 11 hold the three axes; the position starts at 12 and is checked separately.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(craft->worldMatrix.m[i], rotation.m[i], 1e-6f) << i;
    // The comparison above would also pass if both matrices were unrotated, so the quarter turn is
    // checked by value: the cosine of 90 degrees is 0.
    EXPECT_NEAR(craft->worldMatrix.m[0], 0.0f, 1e-6f) << "a quarter turn";
    EXPECT_FLOAT_EQ(craft->Position().y, 2.0f);
    Matrix4 body;
    // The body keeps its own transform, so it could miss a turn the craft's matrix shows. The
    // tolerance is looser than for the matrix itself.
    ASSERT_TRUE(physGetBodyTransform(craft, body));
    EXPECT_NEAR(body.m[0], rotation.m[0], 1e-5f);
    EXPECT_NEAR(body.m[1], rotation.m[1], 1e-5f);
}

TEST_F(CraftSpawn, TheSpawnRespawnsTheCraftFacingTheCentreWithHullAndEnergy) {
    CPlayer& player = *playerAt(1);
    player.def.Fuel_OnStart = 70.0f;
    // Set beforehand so that finding it false afterwards shows the respawn cleared it.
    player.dead = true;
    CVarnTitan* craft = spawnPlayerCraft({30.0f, 40.0f, 2.0f}, 1, false);
    ASSERT_NE(craft, nullptr);
    EXPECT_FLOAT_EQ(craft->Position().x, 30.0f);
    EXPECT_FLOAT_EQ(craft->Position().y, 40.0f);
    EXPECT_FLOAT_EQ(craft->Position().z, 7.5f);
    // Elements 4 to 6 are the craft's forward axis. From (30, 40) the centre lies 50 away, so the
    // direction is (-30 / 50, -40 / 50) = (-0.6, -0.8). Height plays no part, which leaves the z
    // component at 0.
    EXPECT_NEAR(craft->worldMatrix.m[4], -0.6f, 1e-6f) << "it faces the map's centre";
    EXPECT_NEAR(craft->worldMatrix.m[5], -0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(craft->worldMatrix.m[6], 0.0f);
    EXPECT_FLOAT_EQ(craft->worldMatrix.m[10], 1.0f) << "upright";
    EXPECT_FALSE(player.dead);
    EXPECT_FLOAT_EQ(player.hullPoints, player.MaxHull());
    EXPECT_FLOAT_EQ(player.control[0].energy, 70.0f);
}

TEST_F(CraftSpawn, ASecondCraftLivesInTheSecondaryWorldOnly) {
    CVarnTitan* primary = spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, false);
    // The same point as the primary: the two bodies are in different worlds, so they do not meet.
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, true);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(playerAt(0)->secondCraft, second);
    EXPECT_EQ(second->bodies[kPhysWorldPrimary], nullptr);
    ASSERT_NE(second->bodies[kPhysWorldSecondary], nullptr);
    EXPECT_EQ(second->bodies[kPhysWorldSecondary]->group, physGroupIndexByName("0QV"));
    // Each craft steers by its own control block of the player.
    EXPECT_EQ(primary->control, &playerAt(0)->control[0]);
    EXPECT_EQ(second->control, &playerAt(0)->control[1]);
    EXPECT_TRUE(second->control->isSecondCraft);
    // The primary's block is marked as well, though that craft was spawned first, so spawning the
    // second has to update both blocks.
    EXPECT_TRUE(primary->control->hasSecondCraft);
}

TEST_F(CraftSpawn, NoCraftForAMissingPlayerOrASlotThatHasOne) {
    CVarnTitan* first = spawnPlayerCraft({1.0f, 0.0f, 2.0f}, 0, false);
    ASSERT_NE(first, nullptr);
    // Taken before the refused spawns, so that an object built and then left behind would show in
    // the count.
    const int objects = objectList(kListAllObjects).Count();
    struct Case {
        const char* label;
        int         slot;
        bool        second;
    };
    playerAt(1)->SetExists(false);
    const Case cases[] = {
        {"the slot already has its primary craft", 0, false},
        {"a player that does not take part", 1, false},
        {"a slot past the players", 2, false},
        {"a negative slot", -1, false},
        {"a second craft for a missing player", 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spawnPlayerCraft({9.0f, 9.0f, 9.0f}, c.slot, c.second), nullptr) << c.label;
    }
    EXPECT_EQ(objectList(kListAllObjects).Count(), objects) << "nothing was built";
    EXPECT_EQ(playerAt(0)->craft, first);
    EXPECT_FLOAT_EQ(first->Position().x, 1.0f) << "the craft it has is left alone";

    // The refusals above must not block a valid request: slot 0 can still receive its second
    // craft, and only a repeat of that is turned down.
    ASSERT_NE(spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, true), nullptr);
    const CVarnTitan* second = playerAt(0)->secondCraft;
    EXPECT_EQ(spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, true), nullptr) << "the slot already has its second craft";
    EXPECT_EQ(playerAt(0)->secondCraft, second);
}

// Taking the players off the list leaves their crafts waiting for the
// delete pass, and a craft reads its owner until it is freed: the owner
// goes with the last of its crafts (a player without one at once).
TEST_F(CraftSpawn, PlayersOutliveTheirCrafts) {
    CVarnTitan* primary = spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, false);
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 2.0f}, 0, true);
    CVarnTitan* lost = spawnPlayerCraft({5.0f, 0.0f, 2.0f}, 1, false);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(lost, nullptr);
    playerAt(2)->SetExists(true);   // a player without a craft
    destroyPlacedObject(lost);      // lost before the match ends, still waiting
    // With the player's link cut, only the waiting craft still points to its owner. Slot 1 must
    // therefore be kept on account of that craft, not because of what the player's own pointer
    // says.
    playerAt(1)->craft = nullptr;
    ASSERT_EQ(secondCraftCount(), 1);

    destroyAllPlayers();
    EXPECT_EQ(playerCount(), 0);
    EXPECT_EQ(retiredPlayerCount(), 2) << "slots 0 and 1 wait for their crafts; slot 2 is gone";
    // All three are still listed, including the one destroyed early, because being dead and being
    // freed are separate steps.
    ASSERT_EQ(craftList().size(), 3u);
    EXPECT_TRUE(primary->IsDead() && second->IsDead());
    EXPECT_EQ(primary->GetTeam(), 0) << "the owner is still there to read";
    EXPECT_EQ(lost->GetTeam(), 1);
    // The control block is part of the player, so reading it through the craft works only while
    // the retired owner is kept.
    EXPECT_TRUE(second->control->isSecondCraft);

    // One pass frees all three crafts, and each owner has to last until its final craft is gone;
    // slot 0 has two to wait for.
    deleteAllPending();
    EXPECT_TRUE(craftList().empty());
    EXPECT_EQ(retiredPlayerCount(), 0) << "each owner went with its last craft";
    EXPECT_EQ(secondCraftCount(), 0) << "the second craft was counted off through its owner's block";
}

}  // namespace
