// Flight height, attitude and the echo correction of a second craft.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/player/craftPhysicsFixture.h"
#include "tests/support/testGameApp.h"

namespace {

using craft_physics::CraftPhysicsTest;

constexpr float kDt = 1.0f / 60.0f;

// Runs CPlayer::UpdateFlight on one craft with round tuning values, so that the expected results
// can be worked out by hand. The tests place the craft, seed its control block, call the update
// and read back position, velocity and attitude.
class Flight : public CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on to use a player or craft that may not be set.
        if (HasFatalFailure())
            return;
        CVarnDef& def = player->def;
        // Two pairs of speed and kept share: up to speed 2 half of the height above the target is
        // kept per update, from speed 12 on a tenth.
        def.VarnAirFallControl = {2.0f, 0.5f, 12.0f, 0.1f};
        // This is the share of the gap left after an update, so a craft 10 below its target climbs
        // 7.5. The banking slews below are the share that is closed instead.
        def.VarnAirRiseSlew = 0.25f;
        def.VarnPitchScalar = 0.1f;
        def.VarnPitchToTargetSlew = 0.5f;
        def.VarnPitchTargetDecaySlew = 1.0f;
        def.VarnPitchAngleClipAbsMax = 20.0f;
        def.ShipBankingAngleSlewUp = 0.5f;
        def.ShipBankingAngleSlewDown = 0.25f;
        def.ShipBankingAngleClipAbsMax = 30.0f;
        def.FuelRegenOnGround = 6.0f;
        def.FuelRegenOnGroundNoMoveOrFire = 12.0f;
        physClearVelocities(craft);
        place(craft, {0.0f, 0.0f, 10.0f});
    }
    CCraftControl& control() { return *craft->control; }
};

TEST_F(Flight, AFlyingCraftAboveItsTargetFallsByItsSpeed) {
    // Between the two pairs the share runs in a straight line: speed 7 lies halfway from 2 to 12,
    // which gives 0.5 - 0.4 x 0.5 = 0.3. Outside them it stays at the nearer end.
    const struct {
        float speed;
        float kept;   // the part of the height above the target kept
    } cases[] = {
        {0.0f, 0.5f}, {2.0f, 0.5f}, {7.0f, 0.3f}, {12.0f, 0.1f}, {20.0f, 0.1f},
    };
    for (const auto& c : cases) {
        place(craft, {0.0f, 0.0f, 10.0f});
        physSetLinearVelocity(craft, {c.speed, 0.0f, 0.0f});
        player->UpdateFlight(kDt, craft, false);
        EXPECT_NEAR(craft->Position().z, 10.0f * c.kept, 1e-5f) << c.speed;
    }

    // Equal speeds in the fall control jump without dividing.
    player->def.VarnAirFallControl = {5.0f, 0.5f, 5.0f, 0.1f};
    // Both ends of the curve now lie at speed 5, where interpolating would divide by 5 - 5. Speed
    // 5 still keeps half, 10 to 5, and speed 6 already keeps a tenth, 10 to 1.
    for (const float speed : {5.0f, 6.0f}) {
        place(craft, {0.0f, 0.0f, 10.0f});
        physSetLinearVelocity(craft, {speed, 0.0f, 0.0f});
        player->UpdateFlight(kDt, craft, false);
        EXPECT_NEAR(craft->Position().z, speed == 5.0f ? 5.0f : 1.0f, 1e-5f) << speed;
    }
}

TEST_F(Flight, AFlyingCraftBelowItsTargetRisesAndTheClimbPitchesIt) {
    place(craft, {0.0f, 0.0f, 0.0f});
    craft->supportProbeHeight = 10.0f;
    craft->moveDirection = {0.0f, 1.0f, 0.0f};   // straight ahead
    // A quarter of the gap of 10 remains, which gives height 7.5. The climb feeds the tilt along
    // the direction of movement, and the pitch closes half of the way from 0 to 0.75 within the
    // same update.
    player->UpdateFlight(kDt, craft, false);
    EXPECT_FLOAT_EQ(craft->Position().z, 7.5f);
    EXPECT_FLOAT_EQ(control().tiltPitch, 0.75f) << "the climb of 7.5 x VarnPitchScalar";
    EXPECT_FLOAT_EQ(control().tiltRoll, 0.0f);
    EXPECT_FLOAT_EQ(control().pitch, 0.375f);

    // Climbing while moving left rolls the body instead.
    place(craft, {0.0f, 0.0f, 0.0f});
    // Clears the tilt of the first half, which could otherwise still show in tiltPitch and hide
    // that a sideways climb adds nothing to it.
    control() = CCraftControl();
    craft->moveDirection = {-1.0f, 0.0f, 0.0f};
    player->UpdateFlight(kDt, craft, false);
    EXPECT_NEAR(control().tiltPitch, 0.0f, 1e-6f);
    EXPECT_NEAR(control().tiltRoll, 0.75f, 1e-6f);
}

TEST_F(Flight, AWalkingCraftStandsOnItsSupportWithoutTilt) {
    craft->flying = 0;
    craft->supportProbeHeight = 2.0f;
    craft->lastHitSide = 3.0f;
    CCraftControl& c = control();
    c.tiltRoll = c.tiltPitch = c.bank = c.pitch = 5.0f;
    // At this speed the fall curve would keep a tenth of the 8 above the support and end at 2.8.
    // Reaching exactly 2 in one update shows that a walking craft is set onto its support
    // directly.
    physSetLinearVelocity(craft, {30.0f, 0.0f, 0.0f});
    player->UpdateFlight(kDt, craft, false);
    EXPECT_EQ(craft->Position().z, 2.0f) << "no fall curve on foot";
    EXPECT_EQ(c.tiltRoll, 0.0f);
    EXPECT_EQ(c.tiltPitch, 0.0f);
    EXPECT_EQ(c.bank, 0.0f);
    EXPECT_EQ(c.pitch, 0.0f);
    EXPECT_EQ(craft->lastHitSide, 0.0f);

    // A transforming flying craft has no tilt either.
    craft->flying = 1;
    craft->transforming = 1;
    c.tiltRoll = 4.0f;
    player->UpdateFlight(kDt, craft, false);
    EXPECT_EQ(c.bank, 0.0f);
}

TEST_F(Flight, OnTheGroundTheEnergyComesBack) {
    craft->flying = 0;
    // The higher rate needs more than 60 ticks without steering, no fire and no special. Per tick
    // the rates come to 6 / 60 = 0.1 and 12 / 60 = 0.2, so a start of 99.9 would pass 100 and is
    // cut there.
    const struct {
        const char* name;
        int         inputAge;   // ticks since the last steering input
        uint8_t     fire;
        uint8_t     special;
        bool        dead;
        float       start;
        float       expected;
    } cases[] = {
        {"moving", 10, 0, 0, false, 50.0f, 50.0f + 6.0f * kDt},
        {"still for 60 ticks", 60, 0, 0, false, 50.0f, 50.0f + 6.0f * kDt},
        {"still for 61 ticks", 61, 0, 0, false, 50.0f, 50.0f + 12.0f * kDt},
        {"still but firing", 200, 1, 0, false, 50.0f, 50.0f + 6.0f * kDt},
        {"still with the special on", 200, 0, 1, false, 50.0f, 50.0f + 6.0f * kDt},
        {"capped at the maximum", 200, 0, 0, false, 99.9f, 100.0f},
        {"dead", 200, 0, 0, true, 50.0f, 50.0f},
    };
    for (const auto& c : cases) {
        // The cast keeps the subtraction signed, so an age larger than the step count gives a
        // negative frame instead of wrapping round to a huge one.
        control().lastInputFrame = static_cast<int32_t>(stepCounter) - c.inputAge;
        control().fireHeld = c.fire;
        craft->specialActive = c.special;
        control().energy = c.start;
        player->UpdateFlight(kDt, craft, c.dead);
        EXPECT_FLOAT_EQ(control().energy, c.expected) << c.name;
    }
    EXPECT_EQ(player->fuelRestoreCounter, 0.0f) << "not counted as restored fuel";
    craft->flying = 1;
    control().energy = 50.0f;
    control().lastInputFrame = 0;
    player->UpdateFlight(kDt, craft, false);
    EXPECT_EQ(control().energy, 50.0f) << "no regeneration in the air";
}

TEST_F(Flight, TheHeightOffsetFadesWhileItsSmoothedValueFollows) {
    CCraftControl& c = control();
    place(craft, {0.0f, 0.0f, 0.0f});
    c.fho = 5.0f;
    float fho = 5.0f;
    float smoothed = 0.0f;
    float highest = 0.0f;
    for (int tick = 0; tick < 300; ++tick) {
        // The smoothed value follows the offset from before this tick's fade, so the order
        // matters: the first tick gives 5 x 0.18 = 0.9, while fading first would give 4.85 x 0.18
        // = 0.873.
        smoothed += (fho - smoothed) * 0.18f;
        fho *= 0.97f;
        player->UpdateFlight(kDt, craft, false);
        ASSERT_FLOAT_EQ(c.smoothedFho, smoothed) << tick;
        ASSERT_FLOAT_EQ(c.fho, fho) << tick;
        highest = std::max(highest, craft->Position().z);
    }
    EXPECT_GT(highest, 2.5f) << "the offset lifted the craft";
    EXPECT_LT(c.fho, 0.001f);
    EXPECT_LT(craft->Position().z, 0.01f) << "and it came back down by itself";

    // A dead craft keeps its offset.
    c.fho = 5.0f;
    player->UpdateFlight(kDt, craft, true);
    EXPECT_EQ(c.fho, 5.0f);
}

TEST_F(Flight, ADeadCraftIsStoppedAndNoCraftKeepsAVerticalVelocity) {
    craft->supportProbeHeight = 10.0f;   // no height change
    physSetLinearVelocity(craft, {3.0f, 4.0f, 5.0f});
    player->UpdateFlight(kDt, craft, false);
    // The update writes the height straight into the position. A vertical velocity left in the
    // body would move the craft a second time when the physics steps.
    const Vec3 v = physGetLinearVelocity(craft);
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.y, 4.0f);
    EXPECT_EQ(v.z, 0.0f);

    player->UpdateFlight(kDt, craft, true);
    EXPECT_TRUE(vec3IsZero(physGetLinearVelocity(craft)));
    EXPECT_EQ(craft->Position().z, 10.0f) << "a dead craft does not fall here";
}

TEST_F(Flight, BankAndPitchEaseTowardTheTiltAndAreClamped) {
    CCraftControl& c = control();
    craft->supportProbeHeight = 10.0f;   // no height change
    c.tiltRoll = 20.0f;
    // The bank closes half of the gap on its way up, 0 to 10 of 20, and a quarter of it on the way
    // back, 10 to 7.5.
    player->UpdateFlight(kDt, craft, false);
    EXPECT_FLOAT_EQ(c.bank, 10.0f) << "rising at the up rate";
    c.tiltRoll = 0.0f;
    player->UpdateFlight(kDt, craft, false);
    EXPECT_FLOAT_EQ(c.bank, 7.5f) << "falling at the down rate";

    c.tiltRoll = 100.0f;
    c.tiltPitch = 100.0f;
    c.bank = 0.0f;
    // Half of the way to 100 would be 50 for both angles, so each stops at its own limit, 30 for
    // the bank and 20 for the pitch.
    player->UpdateFlight(kDt, craft, false);
    EXPECT_EQ(c.bank, 30.0f);
    EXPECT_EQ(c.pitch, 20.0f);

    // A hit rolls the body and its roll decays.
    c = CCraftControl();
    craft->lastHitSide = -4.0f;
    // The hit goes into the bank in full, without the easing the tilt gets, and is read before it
    // fades: the bank shows -4 while lastHitSide is already down to -2.48.
    player->UpdateFlight(kDt, craft, false);
    EXPECT_FLOAT_EQ(c.bank, -4.0f);
    EXPECT_FLOAT_EQ(craft->lastHitSide, -4.0f * 0.62f);
}

// While it walks the body facing is smoothed every tick; only the turning
// scheme turns the craft with it, and nothing turns while time stands still.
TEST_F(Flight, AWalkingCraftOfTheTurningSchemeFacesItsSmoothedBody) {
    struct Case {
        const char* name;
        int         scheme;
        bool        flying;
        bool        timeStopped;
        bool        bodyTurns;
        bool        craftTurns;
    };
    const Case cases[] = {
        {"turning scheme, walking", 2, false, false, true, true},
        {"four-way scheme, walking", 1, false, false, true, false},
        {"turning scheme, flying", 2, true, false, false, false},
        {"time stands still", 2, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case expects forward (0, 1) right after the first one turned the craft, so
        // the table relies on place to restore the heading as well as the position.
        place(craft, {0.0f, 0.0f, 10.0f});
        player->def.QuorvelAnimV = c.scheme;
        craft->flying = c.flying ? 1 : 0;
        craft->bodyDirection = {0.0f, 1.0f, 0.0f};
        craft->bodyFacing = {-1.0f, 0.0f, 0.0f};
        CTestGameApp app;
        app.speed = c.timeStopped ? 0.0f : 1.0f;
        player->UpdateFlight(kDt, craft, false);
        // The body closes 4 x kDt, about 0.067, of the way from (0, 1) to (-1, 0) and is then
        // normalised: (-0.067, 0.933) becomes about (-0.071, 0.997).
        const Vec3 turned = vec3Normalized({-4.0f * kDt, 1.0f - 4.0f * kDt, 0.0f});
        EXPECT_NEAR(craft->bodyDirection.x, c.bodyTurns ? turned.x : 0.0f, 1e-6f);
        EXPECT_NEAR(craft->worldMatrix.m[4], c.craftTurns ? turned.x : 0.0f, 1e-6f);
        EXPECT_NEAR(craft->worldMatrix.m[5], c.craftTurns ? turned.y : 1.0f, 1e-6f);
    }
}

TEST_F(Flight, TheTransformIsWrittenUprightEvenWithTimeStopped) {
    // Tilted: forward (0, 0.6, 0.8).
    Matrix4 m = matIdentity();
    // Elements 4 to 6 hold the forward axis, 8 to 10 the up axis and 12 to 14 the position.
    // Forward and up are tilted together so that the axes stay perpendicular.
    m.m[5] = 0.6f;  m.m[6] = 0.8f;
    m.m[9] = -0.8f; m.m[10] = 0.6f;
    m.m[12] = 1.0f; m.m[13] = 2.0f; m.m[14] = 10.0f;
    craft->SetTransform(m);
    CCraftControl& c = control();
    c.fho = 5.0f;
    c.tiltRoll = 10.0f;

    CTestGameApp app;
    app.speed = 0.0f;
    player->UpdateFlight(kDt, craft, false);
    const Matrix4& w = craft->worldMatrix;
    EXPECT_EQ(w.m[4], 0.0f);
    EXPECT_FLOAT_EQ(w.m[5], 1.0f);
    EXPECT_EQ(w.m[6], 0.0f);
    EXPECT_EQ(w.m[10], 1.0f);
    EXPECT_FLOAT_EQ(w.m[0], 1.0f);
    EXPECT_EQ(w.m[12], 1.0f);
    EXPECT_EQ(w.m[14], 10.0f) << "nothing moves while time stands still";
    EXPECT_EQ(c.fho, 5.0f);
    EXPECT_EQ(c.smoothedFho, 0.0f);
    EXPECT_EQ(c.bank, 0.0f);

    // A craft pointing straight up takes its heading from its right axis.
    Matrix4 up = matIdentity();
    // With forward at (0, 0, 1) nothing is left after flattening, so there is no direction to
    // normalise. World up crossed with the right axis (-1, 0, 0) gives (0, -1, 0), the heading
    // expected below.
    up.m[0] = -1.0f;
    up.m[4] = 0.0f; up.m[5] = 0.0f; up.m[6] = 1.0f;
    up.m[8] = 0.0f; up.m[9] = 1.0f; up.m[10] = 0.0f;
    craft->SetTransform(up);
    player->UpdateFlight(kDt, craft, false);
    EXPECT_FLOAT_EQ(craft->worldMatrix.m[5], -1.0f);
    EXPECT_EQ(craft->worldMatrix.m[10], 1.0f);
}

// The echo: a second craft next to the primary, with a command delay of
// 21 ticks (n = 20 records).
class Echo : public Flight {
protected:
    void SetUp() override {
        Flight::SetUp();
        if (HasFatalFailure())
            return;
        echo = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, true);
        ASSERT_NE(echo, nullptr);
        physClearVelocities(echo);
        craft->supportProbeHeight = 10.0f;
        echo->supportProbeHeight = 10.0f;
        place(echo, {0.0f, 0.0f, 10.0f});
        echo->control->energy = 50.0f;
        craft->control->energy = 50.0f;
    }
    // Fills the history as the echo would have, every record at the echo's
    // own state, and returns the record the next update compares.
    SEchoRecord& fullHistory() {
        player->echoHistory.assign(20, SEchoRecord());
        for (SEchoRecord& r : player->echoHistory) {
            r.position = echo->Position();
            r.energy = 50.0f;
            r.flying = 1;
        }
        // The step counter picks the record, so the history works as a ring. The reference holds
        // until the list is cleared or refilled; an update of the dead echo clears it.
        return player->echoHistory[stepCounter % 20];
    }

    CVarnTitan* echo = nullptr;
};

TEST_F(Echo, WithADelayOfOneTickTheEchoIsNeverCorrected) {
    place(craft, {3.0f, 0.0f, 10.0f});
    for (int tick = 0; tick < 30; ++tick, ++stepCounter)
        player->UpdateFlight(kDt, echo, false);
    EXPECT_EQ(echo->Position().x, 0.0f);
    EXPECT_TRUE(player->echoHistory.empty());
}

TEST_F(Echo, TheHistoryFillsFirst) {
    setSpLatency(true);
    place(craft, {3.0f, 0.0f, 10.0f});
    for (int tick = 0; tick < 20; ++tick, ++stepCounter) {
        player->UpdateFlight(kDt, echo, false);
        ASSERT_EQ(player->echoHistory.size(), static_cast<size_t>(tick + 1));
    }
    EXPECT_EQ(echo->Position().x, 0.0f) << "nothing to compare yet";
    // The first update that finds the list full compares a stored record with the primary, 3
    // apart, and moves the echo by 0.8 / 20 of that error, 0.12. The slot is then reused, so the
    // size stays at 20.
    player->UpdateFlight(kDt, echo, false);
    EXPECT_EQ(player->echoHistory.size(), 20u);
    EXPECT_NEAR(echo->Position().x, 3.0f * 0.8f / 20.0f, 1e-6f);
}

TEST_F(Echo, SmallErrorsArePulledInGradually) {
    setSpLatency(true);
    SEchoRecord& record = fullHistory();
    place(craft, {2.0f, 0.0f, 10.0f});
    player->UpdateFlight(kDt, echo, false);
    EXPECT_NEAR(echo->Position().x, 2.0f * 0.04f, 1e-6f);
    EXPECT_EQ(craft->Position().x, 2.0f) << "only the echo moves";
    EXPECT_NEAR(record.position.x, echo->Position().x, 1e-6f) << "the record holds the echo's new state";
}

TEST_F(Echo, AnEchoMoreThanFourOffJumpsAheadOfThePrimary) {
    setSpLatency(true);
    fullHistory();
    place(craft, {5.0f, 0.0f, 10.0f});
    physSetLinearVelocity(craft, {0.0f, 6.0f, 0.0f});
    player->UpdateFlight(kDt, echo, false);
    EXPECT_FLOAT_EQ(echo->Position().x, 5.0f);
    // The jump lands ahead of the primary by half of what it covers in 20 ticks: 6 per second x
    // 1/3 second x 0.5 = 1.
    EXPECT_FLOAT_EQ(echo->Position().y, 6.0f * (20.0f / 60.0f) * 0.5f);
    EXPECT_EQ(craft->Position().x, 5.0f);
}

TEST_F(Echo, FormAndEnergyAreReconciled) {
    setSpLatency(true);
    SEchoRecord& record = fullHistory();
    craft->flying = 0;   // the primary walks; the record says flying
    player->echoFormMismatch = 0.5f;
    player->UpdateFlight(kDt, echo, false);
    EXPECT_FLOAT_EQ(player->echoFormMismatch, 0.5f + kDt);

    // The last update wrote the echo's state into this slot, and the step counter has not moved
    // since, so the next update reads the same slot again.
    record.flying = 1;
    // One more tick makes about 0.607 and passes the limit of 0.6, so this single update changes
    // the form and clears the timer.
    player->echoFormMismatch = 0.59f;
    player->UpdateFlight(kDt, echo, false);
    EXPECT_EQ(player->echoFormMismatch, 0.0f) << "forced over at 0.6 s";
    EXPECT_EQ(echo->flying, 0) << "the echo walks like its primary";
    echo->flying = 1;
    echo->transforming = 0;

    craft->flying = 1;
    record.flying = 1;
    player->echoFormMismatch = 0.3f;
    player->UpdateFlight(kDt, echo, false);
    EXPECT_EQ(player->echoFormMismatch, 0.0f) << "forms agree";

    // A difference of 0.1 is let pass, one of 0.3 in either direction is not. The echo then takes
    // the primary's value outright, from 40 to 50.3, rather than adding the difference of 0.3.
    const struct {
        float recorded, primary, expected;
    } energies[] = {{50.0f, 50.1f, 40.0f}, {50.0f, 50.3f, 50.3f}, {50.0f, 49.7f, 49.7f}};
    for (const auto& e : energies) {
        record.energy = e.recorded;
        record.flying = 1;
        craft->control->energy = e.primary;
        echo->control->energy = 40.0f;
        player->UpdateFlight(kDt, echo, false);
        EXPECT_FLOAT_EQ(echo->control->energy, e.expected) << e.primary;
    }
}

TEST_F(Echo, ADeadEchoForgetsItsHistory) {
    setSpLatency(true);
    fullHistory();
    player->echoFormMismatch = 0.3f;
    // With the list empty, the echo has to collect 20 new records before it is compared with the
    // primary again.
    player->UpdateFlight(kDt, echo, true);
    EXPECT_TRUE(player->echoHistory.empty());
    EXPECT_EQ(player->echoFormMismatch, 0.0f);

    // The primary's own update never touches the echo's history.
    fullHistory();
    player->UpdateFlight(kDt, craft, true);
    EXPECT_EQ(player->echoHistory.size(), 20u);
}

}  // namespace
