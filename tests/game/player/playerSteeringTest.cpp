// Craft steering: the thrust curve and its factors, the force, torque and
// tilt one stick gives in a tick, and the idle step.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/game/player/craftPhysicsFixture.h"

namespace {

using craft_physics::CraftPhysicsTest;

// One tick at 60 per second. In the expected forces kDt * 60 is 1, so they come down to thrust
// times kPhysForceScale.
constexpr float kDt = 1.0f / 60.0f;

TEST(ThrustCurve, LowSpeedThenTheLineThenHighSpeed) {
    // The four components are t0, t1, s0 and s1: thrust 40 up to speed 4, 18 from speed 24, and a
    // straight line between. Speed 14 is halfway along it, giving 29.
    const Color curve = {40.0f, 18.0f, 4.0f, 24.0f};
    const struct {
        float speed;
        float thrust;
    } cases[] = {
        {0.0f, 40.0f},  {3.99f, 40.0f}, {4.0f, 40.0f},   // exactly s0: the line, at t0
        {14.0f, 29.0f}, {24.0f, 18.0f},                  // exactly s1: t1
        {100.0f, 18.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(thrustCurveValue(curve, c.speed), c.thrust) << c.speed;
}

TEST(ThrustCurve, EqualSpeedsNeverDivide) {
    // Two numbers in the file leave all four 0; equal speeds elsewhere
    // jump from t0 to t1.
    for (const float speed : {0.0f, 1.0f})
        EXPECT_EQ(thrustCurveValue({0.0f, 0.0f, 0.0f, 0.0f}, speed), 0.0f) << speed;
    // With s0 and s1 both 5 the line would divide by zero. Below 5 the value is t0 = 30, and from
    // exactly 5 on it is t1 = 10.
    EXPECT_EQ(thrustCurveValue({30.0f, 10.0f, 5.0f, 5.0f}, 4.9f), 30.0f);
    EXPECT_EQ(thrustCurveValue({30.0f, 10.0f, 5.0f, 5.0f}, 5.0f), 10.0f);
}

// A flying craft at rest with full energy, and thrust curves whose t0 is 40 for flying and 30 for
// walking. At speed 0 a test therefore reads its factor straight off those two numbers.
class Steering : public CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the lines below could use a player or craft that was never made.
        if (HasFatalFailure())
            return;
        CVarnDef& def = player->def;
        def.ShipForwardThrustSettings = {40.0f, 18.0f, 4.0f, 24.0f};
        def.RobotForwardThrustSettings = {30.0f, 20.0f, 2.0f, 8.0f};
        def.ShipMaxRotTorque = 200.0f;
        def.RobotMaxRotTorque = 120.0f;
        def.RobotMaxRotTorqueTurnOnlyMode = 160.0f;
        def.AimMaxTilt = 25.0f;
        // This is why the SpinUp rows below write their level to abilities.level[2].
        def.AbilityPassiveSlot = 2;
        physClearVelocities(craft);
        control().energy = 100.0f;
    }
    CCraftControl& control() { return *craft->control; }
    // Also drops the force and torque applied so far. These add up over SteerCraft calls, so a
    // test that expects a single call's share clears first. It leaves the control's own fields,
    // such as fuelDemand, alone.
    void clear() { physClearVelocities(craft); }
};

TEST_F(Steering, TheThrustTakesTheItemAndFireFactorsOfTheForm) {
    struct Case {
        const char* name;
        // Changes only what the row is about, on top of the defaults that the loop restores.
        std::function<void(CPlayer&, CVarnTitan&)> setUp;
        float thrust;
    };
    const Case cases[] = {
        {"flying", [](CPlayer&, CVarnTitan&) {}, 40.0f},
        {"air speed item", [](CPlayer& p, CVarnTitan&) { p.totalStats.airSpeedBonus = 0.5f; }, 60.0f},
        {"empty, factor 0 raised to 0.1", [](CPlayer&, CVarnTitan& c) { c.control->energy = 0.0f; }, 4.0f},
        {"empty, factor 0.5",
         [](CPlayer& p, CVarnTitan& c) {
             // AirMoveForceMultWhenNoFuel is left at 0 in the row above and raised to 0.1 there,
             // giving 40 * 0.1 = 4. Here 0.5 is above that floor and is used as it is: 20.
             c.control->energy = 0.0f;
             p.def.AirMoveForceMultWhenNoFuel = 0.5f;
         },
         20.0f},
        {"firing while flying",
         [](CPlayer& p, CVarnTitan& c) {
             c.control->fireHeld = 1;
             p.def.AirThrustMultWhenFiring = 0.5f;
             // Without the SpinUp passive this bonus must not count: the result is 40 * 0.5 = 20.
             p.def.AirThrustMultWhenFiringAbilityBonus = 0.1f;
         },
         20.0f},
        {"firing while flying with SpinUp 2",
         [](CPlayer& p, CVarnTitan& c) {
             c.control->fireHeld = 1;
             c.passiveKind = kPassiveSpinUp;
             // The bonus is added once per level: 0.5 + 2 * 0.1 = 0.7, and 40 * 0.7 = 28.
             p.abilities.level[2] = 2;
             p.def.AirThrustMultWhenFiring = 0.5f;
             p.def.AirThrustMultWhenFiringAbilityBonus = 0.1f;
             // A large value for the other form, so that a mix-up of the two bonuses would be
             // plain to see.
             p.def.GndThrustMultWhenFiringAbilityBonus = 5.0f;
         },
         28.0f},
        {"walking",
         [](CPlayer& p, CVarnTitan& c) {
             c.flying = 0;
             p.totalStats.groundSpeedBonus = 0.5f;
             // The air bonus is the decoy here. Only the ground bonus counts: 30 * 1.5 = 45.
             p.totalStats.airSpeedBonus = 3.0f;
         },
         45.0f},
        {"empty walking craft keeps its thrust", [](CPlayer&, CVarnTitan& c) {
             c.flying = 0;
             c.control->energy = 0.0f;
         },
         30.0f},
        {"firing while walking with SpinUp 2",
         [](CPlayer& p, CVarnTitan& c) {
             c.flying = 0;
             c.control->fireHeld = 1;
             c.passiveKind = kPassiveSpinUp;
             p.abilities.level[2] = 2;
             // 0.6 + 2 * 0.2 = 1.0, so two levels of SpinUp make up for the whole loss from firing
             // and the thrust is back at 30.
             p.def.GndThrustMultWhenFiring = 0.6f;
             p.def.GndThrustMultWhenFiringAbilityBonus = 0.2f;
             p.def.AirThrustMultWhenFiringAbilityBonus = 5.0f;
         },
         30.0f},
        {"walking in stasis",
         [](CPlayer& p, CVarnTitan& c) {
             c.flying = 0;
             // A player counts as in stasis when stasisFrame is the current step, so the factor
             // applies now: 30 * 0.2 = 6.
             p.stasisFrame = static_cast<int>(stepCounter);
             p.def.GndMoveForceMultWhenStasis = 0.2f;
         },
         6.0f},
        {"firing while walking in stasis",
         [](CPlayer& p, CVarnTitan& c) {
             c.flying = 0;
             c.control->fireHeld = 1;
             p.stasisFrame = static_cast<int>(stepCounter);
             // The firing and stasis factors multiply: 30 * 0.6 * 0.2 = 3.6.
             p.def.GndThrustMultWhenFiring = 0.6f;
             p.def.GndMoveForceMultWhenStasis = 0.2f;
         },
         3.6f},
    };
    // Taken before any row has run. Rows write into def, and without the copy one row's factors
    // would stay in force for the next.
    const CVarnDef base = player->def;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->def = base;
        player->totalStats = CItemStatBlock();
        player->abilities.Clear();
        player->stasisFrame = 0;
        craft->flying = 1;
        craft->passiveKind = kPassiveNone;
        control().fireHeld = 0;
        control().energy = 100.0f;
        c.setUp(*player, *craft);
        EXPECT_NEAR(player->ThrustForSpeed(craft), c.thrust, 1e-4f);
    }
}

TEST_F(Steering, TheThrustFollowsTheCraftsSpeed) {
    physSetLinearVelocity(craft, {0.0f, 14.0f, 0.0f});
    EXPECT_FLOAT_EQ(player->ThrustForSpeed(craft), 29.0f);
    // The z part alone puts the speed at 30, past s1 = 24, so the thrust is t1 = 18.
    physSetLinearVelocity(craft, {0.0f, 0.0f, -30.0f});
    EXPECT_FLOAT_EQ(player->ThrustForSpeed(craft), 18.0f) << "the whole velocity counts";
}

TEST_F(Steering, ADiagonalStickThrustsLikeAFullOne) {
    // The stick (1, 1) is about 1.41 long and is cut to length 1, so each axis gets 0.7071 and the
    // fuel demand is 1.0, not 1.41.
    player->SteerCraft(craft, 1.0f, 1.0f, false, false);
    const Vec3 diagonal = appliedForce(craft);
    const float full = 40.0f * kDt * 60.0f * kPhysForceScale;
    EXPECT_NEAR(vec3Length(diagonal), full, 1e-3f);
    EXPECT_NEAR(diagonal.x, diagonal.y, 1e-4f);
    EXPECT_FLOAT_EQ(control().fuelDemand, 1.0f);
    EXPECT_EQ(control().lastInputFrame, static_cast<int32_t>(stepCounter));
    EXPECT_NEAR(craft->moveDirection.x, 0.70710677f, 1e-6f);

    clear();
    player->SteerCraft(craft, 0.0f, 0.5f, false, false);
    EXPECT_NEAR(appliedForce(craft).y, full * 0.5f, 1e-3f) << "half a stick, half the thrust";
    // The demand adds up over calls, 1.0 + 0.5, because clear() resets only the physics side.
    EXPECT_FLOAT_EQ(control().fuelDemand, 1.5f);
}

TEST_F(Steering, ThrustGivenDuringAPhysicsStepActsInTheNextStep) {
    // The step stays in progress until physSyncTransforms(), which is the window this test needs.
    physStep(physFixedStep());
    ASSERT_TRUE(physStepInProgress());
    player->SteerCraft(craft, 0.0f, 1.0f, false, false);
    EXPECT_TRUE(vec3IsZero(appliedForce(craft))) << "held back while the step runs";
    physSyncTransforms();
    EXPECT_NEAR(appliedForce(craft).y, 40.0f * kDt * 60.0f * kPhysForceScale, 1e-3f);
    // The sync has released the held force but the finished step did not use it, so the craft is
    // still at rest.
    EXPECT_EQ(physGetLinearVelocity(craft).y, 0.0f);
    physStep(physFixedStep());
    physSyncTransforms();
    EXPECT_GT(physGetLinearVelocity(craft).y, 0.0f) << "the next step moves the craft";
}

TEST_F(Steering, AZeroStickStoresTheZeroDirectionAndDoesNothingElse) {
    // Both directions start out non-zero, so the zeros below show that the call stored them. The
    // first flag of SteerCraft selects the stick: false is the move stick, true the aim stick.
    craft->moveDirection = {0.0f, 1.0f, 0.0f};
    craft->aimDirection = {1.0f, 0.0f, 0.0f};
    player->SteerCraft(craft, 0.0f, 0.0f, false, false);
    player->SteerCraft(craft, 0.0f, 0.0f, true, false);
    EXPECT_TRUE(vec3IsZero(craft->moveDirection));
    EXPECT_TRUE(vec3IsZero(craft->aimDirection));
    EXPECT_TRUE(vec3IsZero(appliedForce(craft)));
    EXPECT_TRUE(vec3IsZero(appliedTorque(craft))) << "a resting stick has no heading to turn to";
    EXPECT_EQ(control().fuelDemand, 0.0f);
}

TEST_F(Steering, TheTorqueFollowsTheWrappedHeadingDifference) {
    // The craft faces +y (heading 0).
    const struct {
        float x, y;
        float c;   // heading difference / pi
    } cases[] = {
        {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.5f}, {1.0f, 0.0f, -0.5f},   // +x is 3/2 pi: wrapped to -pi/2
        {-1.0f, -1.0f, 0.75f}, {1.0f, -1.0f, -0.75f},
    };
    for (const auto& c : cases) {
        clear();
        player->SteerCraft(craft, c.x, c.y, true, false);
        // Torque is the form's maximum times the heading difference as a share of pi, times the
        // tick. Left is a quarter turn, c = 0.5, so 200 * 0.5 * kDt. Back-right is 5/4 pi and
        // wraps to -3/4 pi, so the craft turns the shorter way round.
        EXPECT_NEAR(appliedTorque(craft).z, 200.0f * c.c * kDt, 1e-4f) << c.x << ", " << c.y;
        EXPECT_EQ(appliedTorque(craft).x, 0.0f);
    }
}

TEST_F(Steering, BothSticksTurnAWalkingCraftButOnlyTheAimStickAFlyingOne) {
    // The move stick points left (c = 0.5), the aim stick back-left
    // (c = 0.75).
    player->SteerCraft(craft, -1.0f, 0.0f, false, true);
    // The last flag says that the aim stick is in use too. A flying craft then leaves turning to
    // the aim stick.
    EXPECT_EQ(appliedTorque(craft).z, 0.0f) << "flying: the move stick does not turn";
    player->SteerCraft(craft, -1.0f, -1.0f, true, false);
    EXPECT_NEAR(appliedTorque(craft).z, 200.0f * 0.75f * kDt, 1e-4f);

    clear();
    craft->flying = 0;
    player->SteerCraft(craft, -1.0f, 0.0f, false, true);
    EXPECT_NEAR(appliedTorque(craft).z, 120.0f * 0.5f * kDt, 1e-4f);
    player->SteerCraft(craft, -1.0f, -1.0f, true, false);
    // There is no clear() between the two calls, so the torques add up. The move stick uses
    // RobotMaxRotTorque and gives 120 * 0.5 = 60, the aim stick uses RobotMaxRotTorqueTurnOnlyMode
    // and gives 160 * 0.75 = 120: 180 * kDt together.
    EXPECT_NEAR(appliedTorque(craft).z, (120.0f * 0.5f + 160.0f * 0.75f) * kDt, 1e-4f);

    clear();
    craft->flying = 1;
    player->SteerCraft(craft, -1.0f, 0.0f, false, false);
    EXPECT_NEAR(appliedTorque(craft).z, 200.0f * 0.5f * kDt, 1e-4f) << "the move stick alone turns";
}

TEST_F(Steering, AJustStartedTransformTurnsAndTiltsWithoutThrust) {
    // Progress 0 is what holds the thrust back. Turning, tilting and the input stamp still work in
    // this state.
    control().transformProgress = 0.0f;
    player->SteerCraft(craft, -1.0f, 0.0f, false, false);
    EXPECT_TRUE(vec3IsZero(appliedForce(craft)));
    EXPECT_NE(appliedTorque(craft).z, 0.0f);
    EXPECT_FLOAT_EQ(control().tiltRoll, -25.0f);
    EXPECT_EQ(control().lastInputFrame, static_cast<int32_t>(stepCounter));
}

TEST_F(Steering, ADeadPlayersSticksChangeNothing) {
    player->dead = true;
    // Everything a stick could write gets a non-zero start value, so that an overwrite, an easing
    // or a countdown would show.
    craft->moveDirection = {0.0f, 1.0f, 0.0f};
    craft->aimDirection = {0.0f, 1.0f, 0.0f};
    control().tiltRoll = 3.0f;
    control().blinkCooldown = 4;
    player->SteerCraft(craft, 1.0f, 0.0f, false, false);
    player->SteerCraft(craft, 1.0f, 0.0f, true, false);
    EXPECT_TRUE(vec3IsZero(appliedForce(craft)));
    EXPECT_TRUE(vec3IsZero(appliedTorque(craft)));
    EXPECT_EQ(craft->moveDirection.y, 1.0f);
    EXPECT_EQ(craft->aimDirection.y, 1.0f);
    EXPECT_EQ(control().fuelDemand, 0.0f);
    EXPECT_EQ(control().lastInputFrame, 0);
    EXPECT_EQ(control().tiltRoll, 3.0f);
    // Even the countdown rests: with a living player the move stick would have taken it from 4 to
    // 3.
    EXPECT_EQ(control().blinkCooldown, 4);
}

TEST_F(Steering, TheMoveStickTiltsTheBodyTowardItsDirection) {
    // Two different factors keep pitch and roll apart: full ahead gives -25 * 2 = -50 pitch, full
    // right gives 25 * 0.5 = 12.5 roll.
    player->def.AimPitchMult = 2.0f;
    player->def.AimRollMult = 0.5f;
    const struct {
        const char* name;
        float x, y;
        // Ahead is negative pitch and right is positive roll. A diagonal splits the 25 degrees
        // into 12.5 and 12.5 instead of giving each axis its full tilt.
        float pitch, roll;   // before the factors
    } cases[] = {
        {"ahead", 0.0f, 1.0f, -25.0f, 0.0f},        {"back", 0.0f, -1.0f, 25.0f, 0.0f},
        {"left", -1.0f, 0.0f, 0.0f, -25.0f},        {"right", 1.0f, 0.0f, 0.0f, 25.0f},
        {"ahead-left", -1.0f, 1.0f, -12.5f, -12.5f}, {"back-right", 1.0f, -1.0f, 12.5f, 12.5f},
    };
    for (const auto& c : cases) {
        player->SteerCraft(craft, c.x, c.y, false, false);
        EXPECT_NEAR(control().tiltPitch, c.pitch * 2.0f, 1e-4f) << c.name;
        EXPECT_NEAR(control().tiltRoll, c.roll * 0.5f, 1e-4f) << c.name;
    }

    // Gun spray adds its pitch; the aim stick eases the roll.
    craft->specialActive = 1;
    craft->airSpecialKind = kAbilityGunSpray;
    player->def.GunSprayPitch = 10.0f;
    player->SteerCraft(craft, 1.0f, 0.0f, false, false);
    // A stick to the right has no pitch of its own, so the 10 is all from the spray. It is added
    // after AimPitchMult, which would otherwise have made it 20.
    EXPECT_NEAR(control().tiltPitch, 10.0f, 1e-4f);
    player->SteerCraft(craft, 1.0f, 0.0f, true, false);
    // The move stick set the roll to 25 * 0.5 = 12.5 and the aim stick takes a tenth off, leaving
    // 11.25. The pitch is not eased.
    EXPECT_NEAR(control().tiltRoll, 12.5f * 0.9f, 1e-4f);
    EXPECT_EQ(control().tiltPitch, 10.0f);

    // A transforming craft keeps its targets.
    craft->transforming = 1;
    // 7 is neither what the move stick would set (-12.5) nor what the aim stick would ease it to
    // (6.3).
    control().tiltRoll = 7.0f;
    player->SteerCraft(craft, -1.0f, 0.0f, false, false);
    player->SteerCraft(craft, -1.0f, 0.0f, true, false);
    EXPECT_EQ(control().tiltRoll, 7.0f);
}

TEST_F(Steering, BlinkShieldBoosterAndGroundSpeedScaleTheThrust) {
    struct Case {
        const char* name;
        std::function<void(CPlayer&, CVarnTitan&)> setUp;
        // Relative to the plain flying thrust of 40, also in the walking row, hence its 30 / 40.
        float factor;
        int cooldown;   // blinkCooldown after the tick (it starts at 5)
    };
    const Case cases[] = {
        {"none", [](CPlayer&, CVarnTitan&) {}, 1.0f, 4},
        {"blink window, special level 1",
         [](CPlayer& p, CVarnTitan& c) {
             // The window is open while blinkEndFrame is greater than the current step; the next
             // row sets them equal and gets no boost. Inside it the thrust takes BlinkForceMult
             // times the scalar of the special's level, 4.0 * 1.1, and the cooldown is set to
             // BlinkTickCooldown instead of counting down from 5 to 4.
             c.control->blinkEndFrame = static_cast<int32_t>(stepCounter) + 1;
             p.abilities.level[0] = 1;
         },
         4.0f * 1.1f, 30},
        {"blink window over",
         [](CPlayer&, CVarnTitan& c) { c.control->blinkEndFrame = static_cast<int32_t>(stepCounter); }, 1.0f, 4},
        {"shield on",
         [](CPlayer&, CVarnTitan& c) {
             c.specialActive = 1;
             c.airSpecialKind = kAbilityShield;
         },
         0.8f, 4},
        {"shield of the other form",
         [](CPlayer&, CVarnTitan& c) {
             c.specialActive = 1;
             // The craft is flying, so an active shield in the ground slot must not slow it.
             c.groundSpecialKind = kAbilityShield;
         },
         1.0f, 4},
        {"booster", [](CPlayer&, CVarnTitan& c) { c.boosterAttachments[1] = 2; }, 1.3f, 4},
        {"walking with GndSpeed 3",
         [](CPlayer& p, CVarnTitan& c) {
             c.flying = 0;
             c.passive2Kind = kPassiveGndSpeed;
             // Level 3 picks entry 3 of AbilityGndSpeedScalars, 1.3. The flying row has the same
             // passive and level and must ignore both.
             p.abilities.level[3] = 3;
         },
         1.3f * 30.0f / 40.0f, 4},
        {"flying with GndSpeed",
         [](CPlayer& p, CVarnTitan& c) {
             c.passive2Kind = kPassiveGndSpeed;
             p.abilities.level[3] = 3;
         },
         1.0f, 4},
    };
    CVarnDef& def = player->def;
    def.BlinkForceMult = 4.0f;
    def.BlinkTickCooldown = 30;
    def.AbilityBlinkScalars = {1.0f, 1.1f, 1.2f};
    // The slots here match the rows: level[0] for the air special and level[3] for the second
    // passive.
    def.AbilityAirSpecialSlot = 0;
    def.AbilityPassive2Slot = 3;
    def.ShieldThrustMod = 0.8f;
    def.BoosterThrustMod = 1.3f;
    def.AbilityGndSpeedScalars = {1.0f, 1.1f, 1.2f, 1.3f};
    const float plain = 40.0f * kDt * 60.0f * kPhysForceScale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        player->abilities.Clear();
        *craft->control = CCraftControl();
        // The line above replaced the whole control, including the energy from SetUp. It is filled
        // again so that no row depends on the factor for an empty craft.
        control().energy = 100.0f;
        control().blinkCooldown = 5;
        craft->flying = 1;
        craft->specialActive = 0;
        craft->airSpecialKind = kAbilityNone;
        craft->groundSpecialKind = kAbilityNone;
        craft->passive2Kind = kPassiveNone;
        craft->boosterAttachments[0] = craft->boosterAttachments[1] = 0;
        c.setUp(*player, *craft);
        player->SteerCraft(craft, 0.0f, 1.0f, false, false);
        EXPECT_NEAR(appliedForce(craft).y, plain * c.factor, 1e-2f);
        EXPECT_EQ(control().blinkCooldown, c.cooldown);
    }
}

TEST_F(Steering, TheLevelCameraTurnsTheStick) {
    ASSERT_NO_FATAL_FAILURE(readLevelCamera("LEVELCAMERA_ZROT 90\n"));
    player->SteerCraft(craft, 0.0f, 1.0f, false, false);
    // The stored direction has length 1, so the rotated stick is normalised before the two are
    // compared.
    const Vec3 expected = vec3Normalized(vec3TransformVector({0.0f, 1.0f, 0.0f}, levelCameraRotation(0)));
    EXPECT_NEAR(craft->moveDirection.x, expected.x, 1e-6f);
    EXPECT_NEAR(craft->moveDirection.y, expected.y, 1e-6f);
    // The size alone is checked here; which way the stick turns is settled by the comparison with
    // the camera's matrix above.
    EXPECT_NEAR(std::fabs(craft->moveDirection.x), 1.0f, 1e-6f) << "a quarter turn";
}

TEST_F(Steering, TheIdleStepEasesTheTiltAndRunsTheCooldownDown) {
    control().tiltRoll = 10.0f;
    control().tiltPitch = -5.0f;
    control().blinkCooldown = 2;
    // The return value is the cooldown after this tick: 2 gives 1, then 0, and it never goes below
    // that.
    EXPECT_EQ(player->SteerIdle(craft), 1);
    // The roll loses a tenth, 10 to 9, while the pitch drops from -5 to 0 at once.
    EXPECT_FLOAT_EQ(control().tiltRoll, 9.0f);
    EXPECT_EQ(control().tiltPitch, 0.0f);
    EXPECT_EQ(player->SteerIdle(craft), 0);
    EXPECT_EQ(player->SteerIdle(craft), 0) << "it stops at 0";

    craft->specialActive = 1;
    craft->airSpecialKind = kAbilityGunSpray;
    player->def.GunSprayPitch = 10.0f;
    player->SteerIdle(craft);
    // With gun spray active the idle pitch target is GunSprayPitch instead of 0, and idling still
    // gives no thrust.
    EXPECT_EQ(control().tiltPitch, 10.0f);
    EXPECT_TRUE(vec3IsZero(appliedForce(craft)));
}

}  // namespace
