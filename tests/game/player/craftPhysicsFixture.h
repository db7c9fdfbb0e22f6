#pragma once
// A player with a spawned craft whose body lives in the physics world:
// what the steering and flight tests act on. The craft stands near the
// origin facing +y, with the game's collision groups and materials.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "tests/support/testPacks.h"

namespace craft_physics {

class CraftPhysicsTest : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        savedStep = stepCounter;
        stepCounter = 1000;
        setVisLatency(true);   // the secondary world exists for a second craft
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        physInit(nullptr, nullptr);
        ensurePlayerCount(0);
        player = playerAt(0);
        player->team = 0;
        player->SetExists(true);
        CVarnDef& def = player->def;
        def.AirCollisionDef = {"Box 1 1 0.5"};
        def.VehicleScale = {1.0f, 1.0f, 1.0f};
        def.ShipLinearDamping = 0.0f;
        def.ShipAngularDamping = 0.0f;
        def.FuelCapacity = 100.0f;
        def.Fuel_OnStart = 100.0f;
        DefineCraft(def);
        craft = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, false);
        ASSERT_NE(craft, nullptr);
        ASSERT_NE(craft->control, nullptr);
    }
    void TearDown() override {
        stepCounter = savedStep;
        Reset();
    }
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
        setSpLatency(false);
    }

    // A fixture's own additions to the definition the craft spawns with.
    virtual void DefineCraft(CVarnDef& /*def*/) {}

    // What has been applied to the body since the last clear (forces as the
    // physics layer scaled them).
    static Vec3 appliedForce(CVarnTitan* target) {
        const btVector3 f = target->bodies[target->IsSecondary() ? kPhysWorldSecondary : kPhysWorldPrimary]
                                ->getTotalForce();
        return {f.x(), f.y(), f.z()};
    }
    static Vec3 appliedTorque(CVarnTitan* target) {
        const btVector3 t = target->bodies[target->IsSecondary() ? kPhysWorldSecondary : kPhysWorldPrimary]
                                ->getTotalTorque();
        return {t.x(), t.y(), t.z()};
    }
    // The force the physics layer makes of a force given to it.
    static Vec3 scaled(const Vec3& force) {
        return force * (60.0f * kPhysForceScale);
    }
    // The level camera of a level's "LEVELCAMERA_..." line.
    static void readLevelCamera(const std::string& line) {
        CScriptFile file;
        file.OpenBuffer(line.data(), static_cast<int>(line.size()));
        ASSERT_TRUE(file.NextLine());
        ASSERT_TRUE(readLevelCameraSettings(file));
    }
    // Moves the craft to a point, keeping it upright facing +y.
    static void place(CVarnTitan* target, const Vec3& p) {
        Matrix4 m = matIdentity();
        m.m[12] = p.x;
        m.m[13] = p.y;
        m.m[14] = p.z;
        target->SetTransform(m);
    }

    CPlayer*    player   = nullptr;
    CVarnTitan* craft    = nullptr;
    uint32_t    savedStep = 0;
};

}  // namespace craft_physics
