/*
 * Checks the small calculations behind a player's craft, from angle differences and stick shaping
 * to fire points, guardian repair, stasis and the computer players' seed. The first tests call
 * free functions with plain numbers and need no world. The rest run on a fixture that builds one
 * player and, on demand, a craft tied to that player's first control block; they call player,
 * craft or block methods and read the outcome back from those objects. Tests that depend on time
 * set the global step counter, which the fixture puts back.
 */
#include "game/player/craftSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/particleFixtures.h"

namespace {

// The result is a minus b taken the short way round a period of 2 x half. For 350 and 10 the plain
// difference is 340, more than half of 360, so a full turn comes off and -20 remains. The last row
// is the same rule in radians: 0.1 - 6.2 + 2 pi is about 0.183.
TEST(CraftSupport, AngleDeltaWrapsIntoHalfAPeriod) {
    struct Case {
        const char* name;
        float       a, b, half, expected;
    } cases[] = {
        {"plain difference", 30.0f, 10.0f, 180.0f, 20.0f},
        {"across zero", 350.0f, 10.0f, 180.0f, -20.0f},
        {"negative input is brought up first", -10.0f, 10.0f, 180.0f, -20.0f},
        {"above the period is brought down first", 370.0f, 350.0f, 180.0f, 20.0f},
        {"radians", 0.1f, 6.2f, 3.14159265f, 0.1f + 6.2831853f - 6.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(angleDelta(c.a, c.b, c.half), c.expected, 1e-4f) << c.name;
}

TEST(CraftSupport, StickResponseHasADeadZoneAndARamp) {
    // The edge of the dead zone, the start of the ramp and its end. A value of 0.6 gives (0.6 -
    // 0.2) / (1.0 - 0.2) = 0.5, while 0.15 counts as input but still yields 0.
    const float thresholds[3] = {0.1f, 0.2f, 1.0f};
    struct Case {
        const char* name;
        float       value;
        bool        result;
        float       out;
    } cases[] = {
        {"inside the dead zone", 0.05f, false, 0.0f},
        {"between the thresholds", 0.15f, true, 0.0f},
        {"on the ramp", 0.6f, true, 0.5f},
        {"negative keeps its sign", -0.6f, true, -0.5f},
        {"full", 1.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that returns false without writing the
        // output is caught too.
        float out = 99.0f;
        EXPECT_EQ(stickResponse(c.value, thresholds, out), c.result) << c.name;
        EXPECT_NEAR(out, c.out, 1e-6f) << c.name;
    }
}

TEST(CraftSupport, ThePreGameLeashPullsBeyondFiftyFiveUnits) {
    Vec3 force = {7.0f, 7.0f, 7.0f};
    EXPECT_TRUE(fortressLeashForce({0.0f, 60.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, force));
    EXPECT_FLOAT_EQ(force.x, 0.0f);
    EXPECT_FLOAT_EQ(force.y, -10.0f) << "(60 - 55) x 2 toward the fortress";
    // The limit itself is still free; the pull starts past 55. The next check sits at (30, 40), a
    // distance of 50 although its axes add up to 70.
    EXPECT_FALSE(fortressLeashForce({0.0f, 55.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, force));
    EXPECT_FALSE(fortressLeashForce({30.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, force)) << "50 away";
    EXPECT_TRUE(fortressLeashForce({0.0f, 0.0f, 60.0f}, {0.0f, 0.0f, 0.0f}, force)) << "measured in 3-D";
    EXPECT_FLOAT_EQ(force.z, -10.0f);
}

TEST(CraftSupport, AnEnemyFortressPushesWithinItsRange) {
    Vec3 force;
    // The third argument is the range squared, 225 for 15 units. At distance 10 the force is (225
    // - 100) x 0.125 = 15.625, pointing away from the fortress.
    EXPECT_TRUE(fortressPushForce({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 225.0f, force));
    EXPECT_FLOAT_EQ(force.x, (225.0f - 100.0f) * 0.125f);
    // 14.99 squared leaves about 0.3 of the 225, which is raised to 0.5 before the factor applies;
    // at exactly 15 there is no push.
    EXPECT_TRUE(fortressPushForce({0.0f, 14.99f, 0.0f}, {0.0f, 0.0f, 0.0f}, 225.0f, force));
    EXPECT_FLOAT_EQ(force.y, 0.5f * 0.125f) << "at least 0.5 just inside the range";
    EXPECT_FALSE(fortressPushForce({0.0f, 15.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 225.0f, force));
}

class CraftSupportPlayer : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        useTestParticleRecords();
        modelCacheResetForTest();
        script_test::mountScripts({
            {"data/meshes/gnd.amf", model_test::amf("node Root\nnode Muzzle Root 1 0 2\nbox Root 1 1 1\n")},
        });
        destroyAllPlayers();
        player = createPlayer();
        player->def = CVarnDef();
        player->index = 0;
        player->team = 0;
        savedStep = stepCounter;
    }
    void TearDown() override {
        stepCounter = savedStep;
        // The crafts go before the players, because each one keeps a pointer into its player's
        // control blocks.
        for (CVarnTitan* craft : crafts)
            destroyPlacedObject(craft);
        deleteAllPending();
        destroyAllPlayers();
        useTestParticleRecords();
        modelCacheResetForTest();
        ScriptTest::TearDown();
    }
    CVarnTitan* makeCraft() {
        CVarnTitan* craft = new CVarnTitan(player);   // the world's lists own it
        player->craft = craft;
        craft->control = &player->control[0];
        crafts.push_back(craft);
        return craft;
    }

    std::vector<CVarnTitan*> crafts;

    CPlayer* player = nullptr;
    uint32_t savedStep = 0;
};

// On foot, side 1 takes the second bone and side 0 the first. A bone that is unnamed or not in the
// mesh does not fail the call: the craft's own position is used instead.
TEST_F(CraftSupportPlayer, AWalkingCraftWithoutTheFireBoneFiresFromItsPosition) {
    player->def.GndMesh = "gnd.amf";
    player->def.GndProjFireBone1 = nameHash("Muzzle");
    player->def.GndProjFireBone2 = nameHash("NoSuchBone");
    player->def.GndProjFireOffset1 = {0.0f, 1.0f, 0.0f};
    CVarnTitan* craft = makeCraft();
    craft->flying = 0;
    craft->SetPosition({10.0f, 20.0f, 30.0f});
    player->control[0].viewDirection = {0.0f, 0.0f, 2.0f};
    Vec3 point, direction, point2;
    player->GetFirePoint(craft, 1, point, direction, &point2, kFirePointGun);
    EXPECT_EQ(point.x, 10.0f);
    EXPECT_EQ(point.y, 20.0f);
    EXPECT_EQ(point.z, 30.0f);
    EXPECT_EQ(direction.z, 1.0f) << "the aim vector, normalised";
    EXPECT_EQ(point2.x, point.x);
    player->GetFirePoint(craft, 0, point, direction, kFirePointGun);
    EXPECT_FLOAT_EQ(point.x, 11.0f) << "the bone's translation plus its offset";
    EXPECT_FLOAT_EQ(point.y, 21.0f);
    EXPECT_FLOAT_EQ(point.z, 32.0f);
    player->GetFirePoint(craft, 0, point, direction, kFirePointMissile);
    EXPECT_EQ(point.x, 10.0f) << "no missile bone named";
}

// In the air the sides map the other way from the walking bones: odd takes the first point, even
// the second. Without Aiming360 the shot leaves along +y, whatever facingDirection holds; with it
// the facing is normalised, (3, 4) / 5 = (0.6, 0.8).
TEST_F(CraftSupportPlayer, Aiming360ShootsAlongTheFacing) {
    player->def.AirProjFirePoint1 = {1.0f, 0.0f, 0.0f};
    player->def.AirProjFirePoint2 = {-1.0f, 0.0f, 0.0f};
    CVarnTitan* craft = makeCraft();
    craft->SetPosition({5.0f, 0.0f, 0.0f});
    craft->facingDirection = {3.0f, 4.0f, 0.0f};
    Vec3 point, direction;
    player->GetFirePoint(craft, 1, point, direction, kFirePointGun);
    EXPECT_EQ(point.x, 6.0f) << "odd side: the first point";
    EXPECT_EQ(direction.y, 1.0f) << "the nose";
    player->def.Aiming360 = true;
    player->GetFirePoint(craft, 2, point, direction, kFirePointGun);
    EXPECT_EQ(point.x, 4.0f);
    EXPECT_FLOAT_EQ(direction.x, 0.6f);
    EXPECT_FLOAT_EQ(direction.y, 0.8f);
}

// The rates are per second, so in a sixtieth of one a repair costs 60 / 60 = 1 energy and gives
// 120 / 60 = 2 hull. With 0.5 energy there is no partial repair, and the energy is not drained
// either.
TEST_F(CraftSupportPlayer, ARepairGuardianIdlesBelowItsEnergyCost) {
    player->def.HullMaxStrength = 200.0f;
    player->totalStats.energyCapacityBonus = 1.0f;
    CVarnTitan* craft = makeCraft();
    CUnit guardian(0, 0);
    guardian.GuardianPower = 2;
    guardian.GuardianEnergyDrain = 60.0f;     // 1 energy per tick
    guardian.SupplyRepairRate = 120.0f;       // 2 hull per tick
    player->guardians.emplace_back(&guardian);
    player->hullPoints = 100.0f;
    player->control[0].energy = 0.5f;
    player->GuardianRepairTick(1.0f / 60.0f);
    EXPECT_EQ(player->hullPoints, 100.0f);
    EXPECT_EQ(player->control[0].energy, 0.5f);

    player->control[0].energy = 3.0f;
    player->GuardianRepairTick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(player->hullPoints, 102.0f);
    EXPECT_FLOAT_EQ(player->control[0].energy, 2.0f);
    EXPECT_EQ(player->guardians.size(), 1u);
    // The guardian is a local of this test, so the player's list must let go of it before it goes
    // out of scope; the player itself lives on until TearDown.
    player->guardians.clear();
    (void)craft;
}

TEST_F(CraftSupportPlayer, TheControlBlockResetKeepsTheRespawnWaitsAndThePairing) {
    CCraftControl& block = player->control[0];
    block.energy = 40.0f;
    block.transformProgress = 0.25f;
    block.cameraBlend = 0.5f;
    block.viewDirection = {1.0f, 0.0f, 0.0f};
    block.actionCooldown = 2.0f;
    block.preRespawnDelay = 1.5f;
    block.respawnCountdown = 3.0f;
    block.isSecondCraft = 1;
    block.hasSecondCraft = 1;
    block.Reset();
    EXPECT_EQ(block.energy, 0.0f);
    EXPECT_EQ(block.actionCooldown, 0.0f);
    // These two rest at 1, not 0, and the view direction rests on +y, so filling the whole block
    // with zeros would not be a reset.
    EXPECT_EQ(block.transformProgress, 1.0f);
    EXPECT_EQ(block.cameraBlend, 1.0f);
    EXPECT_EQ(block.viewDirection.y, 1.0f);
    EXPECT_EQ(block.viewDirection.x, 0.0f);
    EXPECT_EQ(block.preRespawnDelay, 1.5f);
    EXPECT_EQ(block.respawnCountdown, 3.0f);
    EXPECT_EQ(block.isSecondCraft, 1);
    EXPECT_EQ(block.hasSecondCraft, 1);
}

TEST_F(CraftSupportPlayer, SmallTests) {
    player->def.TransportHPCapacity = 1200.0f;
    player->def.TransportMaxUnitCount = 3;
    player->totalStats.unitsCarryMassBonus = 1.0f;   // no carry items fitted
    CVarnTitan* craft = makeCraft();
    EXPECT_FALSE(player->HasNoRespawn());
    player->totalStats.hardcore = 1.0f;
    EXPECT_TRUE(player->HasNoRespawn());

    EXPECT_TRUE(player->MustLandWithoutEnergy(craft));
    // Either a load or a force factor above 0 lifts the duty to land. The load goes back to 0 so
    // that the last check depends on the factor alone.
    craft->carriedLoad = 1.0f;
    EXPECT_FALSE(player->MustLandWithoutEnergy(craft)) << "carrying";
    craft->carriedLoad = 0.0f;
    player->def.AirMoveForceMultWhenNoFuel = 0.5f;
    EXPECT_FALSE(player->MustLandWithoutEnergy(craft)) << "it can still fly on";

    player->SetDead(true);
    EXPECT_STREQ(symGetPtr("QVA0"), "0");
    player->SetDead(false);
    EXPECT_STREQ(symGetPtr("QVA0"), "1");

    player->SetLastHitSide(-2.0f);
    EXPECT_EQ(craft->lastHitSide, -2.0f);

    EXPECT_FALSE(craft->IsCarryFull(0.0f)) << "nothing carried";
    craft->carriedCount = 1;
    // Load plus extra mass has to meet the capacity: 1000 + 199 stays below 1200, 1000 + 200
    // equals it. The unit count is a separate limit, so three units fill the craft with no extra
    // mass.
    craft->carriedLoad = 1000.0f;
    EXPECT_FALSE(craft->IsCarryFull(199.0f));
    EXPECT_TRUE(craft->IsCarryFull(200.0f)) << "the capacity of 1200 is reached";
    craft->carriedCount = 3;
    EXPECT_TRUE(craft->IsCarryFull(0.0f)) << "the count is reached";
}

// The stick toward a point is the direction times the scale times 32767,
// each axis kept within the stick: a speed factor from a damaged record
// (huge, or not a number) can never wrap the int16 stick.
TEST_F(CraftSupportPlayer, TheStickTowardAPointStaysWithinTheStick) {
    CVarnTitan* craft = makeCraft();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Half speed is 0.5 x 32767 = 16383.5, cut to 16383. The limits are symmetric, so the negative
    // edge is -32767, not -32768. In the endless row the x axis is 0 times infinity, which is not
    // a number and must come out as 0.
    const struct {
        const char* name;
        Vec3        to;
        float       scale;
        int16_t     x, y;
    } cases[] = {
        {"half speed east", {10.0f, 0.0f, 0.0f}, 0.5f, 16383, 0},
        {"full speed south", {0.0f, -10.0f, 0.0f}, 1.0f, 0, -32767},
        {"a huge factor stops at the edge", {10.0f, 0.0f, 0.0f}, 98271.8f, 32767, 0},
        {"a huge factor backwards", {-10.0f, 0.0f, 0.0f}, 98271.8f, -32767, 0},
        {"an endless factor", {0.0f, 10.0f, 0.0f}, inf, 0, 32767},
        {"a factor that is not a number", {10.0f, 0.0f, 0.0f}, nan, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerInput input;
        EXPECT_FALSE(player->StickTowardPoint(craft, input, c.to, 2.0f, c.scale, nullptr)) << "not arrived";
        EXPECT_EQ(input.moveStick.x, c.x);
        EXPECT_EQ(input.moveStick.y, c.y);
    }
}

TEST_F(CraftSupportPlayer, StasisLastsTwoHundredFortyTicks) {
    CVarnTitan* craft = makeCraft();
    EXPECT_FALSE(player->InStasis(craft)) << "never in stasis";
    player->stasisFrame = 100;
    // 339 is 239 ticks after the start and 340 the full 240; the network command delay shifts both
    // moments alike.
    stepCounter = 339 + static_cast<uint32_t>(netCommandDelay());
    EXPECT_TRUE(player->InStasis(craft));
    stepCounter = 340 + static_cast<uint32_t>(netCommandDelay());
    EXPECT_FALSE(player->InStasis(craft));
}

}  // namespace

namespace {

// In a network game every client derives the same seed from the names: the
// slot plus, per existing slot outside "ai_mask", name[0] + slot x name[1] +
// name[2] with the characters as signed bytes (missing ones 0).
TEST_F(CraftSupportPlayer, TheComputerPlayersSeedSumsTheNamesAsSignedBytes) {
    CPlayer* second = createPlayer();
    second->index = 1;
    CPlayer* third = createPlayer();
    third->index = 2;
    player->SetExists(true);
    second->SetExists(true);
    third->SetExists(true);
    symSet("P_Name0", "\xC3\xA9t");     // -61, -87, 't'
    symSet("P_Name1", "Ab");            // 'A', 'b', 0
    symSet("P_Name2", "Zed");
    symSet("ai_mask", "4");             // slot 2 is left out
    setSessionFlags(0x01);
    // This comes to 2 + 55 + 163 = 220. Slot 0 multiplies its second byte by 0, so the -87 has no
    // effect. Reading bytes as unsigned would make the first one 195 and give a different seed.
    const int32_t expected = 2 + (-61 + 0 * -87 + 't') + ('A' + 1 * 'b' + 0);
    EXPECT_EQ(third->ComputeAISeed(), static_cast<uint32_t>(expected));
    setSessionFlags(0);
}

}  // namespace
