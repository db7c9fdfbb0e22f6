// Unit turning and aiming: the body's turn toward a heading, the turret's
// aim bones and vertical-aim animation, the idle wander, the directional
// fire animations, fire and beam points, artillery drift and the aim bones'
// reset.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/fog.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// A turret on a hull: the yaw bone carries the pitch bone, which carries
// the muzzle; two steered wheels and a spin node on the hull.
const char* const kTurretModel =
    "node Root\n"
    "node Yaw Root 0 0 1\n"
    "node Pitch Yaw 0 0 0.5\n"
    "node Muzzle Pitch 0 1.5 0\n"
    "node WheelL Root -1 1 0\n"
    "node WheelR Root 1 1 0\n"
    "node SpinP Root 0 -1 0\n"
    "box Root 1 1 1\n";

// A two-second animation of the yaw bone (the vertical aim is scrubbed).
const char* const kAimAnim = "track Yaw\nkey 0 0 0 1\nkey 2 0 0 2\n";

// One tick of a sixtieth of a second, so a rate of 60 degrees a second turns exactly one degree
// per call.
constexpr float kDt = 1.0f / 60.0f;

// The unit's transform: facing the heading (degrees), at the point.
Matrix4 facing(float heading, const Vec3& at = {0.0f, 0.0f, 0.0f}) {
    // Elements 12 to 14 hold the translation. Positive headings turn to the left: at 90 the
    // forward axis +Y points along -x, which the fire point tests rely on.
    Matrix4 m = matRotationZ(heading);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

// Reads the forward axis from elements 4 to 6 of the world matrix and folds headings above 180
// into the negative half, so that 359 comes back as -1 and can be compared with a signed angle.
float headingOf(const CUnit& unit) {
    float h = vec3HeadingDegrees({unit.worldMatrix.m[4], unit.worldMatrix.m[5], unit.worldMatrix.m[6]});
    return h > 180.0f ? h - 360.0f : h;
}

// A direction of the heading (degrees) in the ground plane.
Vec3 direction(float heading) {
    // vec3FromHeading takes radians, whereas the tests state their headings in degrees.
    return vec3FromHeading(heading * kDegToRad);
}

// Compares element by element with a small tolerance and names the element that differs, so a
// failure tells a wrong turn from a wrong offset.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << what << " element " << i;
}

// The local matrix a bone should have after code has turned it. The turn is combined with the rest
// pose and not with the previous local matrix, so the angles are absolute and do not pile up from
// call to call.
Matrix4 turnedRest(const Matrix4& rotation, const ModelNode& node) {
    Matrix4 m;
    matMultiply(m, rotation, node.rest);
    return m;
}

// Tells whether code, and not the animation, holds the node at the moment. TurretAim and
// ResetAimBones are tested on this bit.
bool controlled(const ModelNode* node) {
    return (node->flags & kNodeCodeControlled) != 0;
}

// Fixture for turning and aiming. addUnit gives a bare unit and addTurret one with a model and aim
// bones; the tests then write rates and angles directly and call a single method. It mounts its
// own small meshes and animations, and it restores the global state that the methods read: the
// step counter, the fog, the caches and the mounted packs.
class UnitAiming : public testing::Test {
protected:
    void SetUp() override {
        // Both caches are emptied first, so that a model or animation left by an earlier test is
        // not served under the same name as one mounted here.
        modelCacheResetForTest();
        animationCacheResetForTest();
        test_units::loadCatalogueText(test_units::typeBlock("Turret", kUnitCategoryCombat, "isTurret 1\n"));
        // A fatal failure inside a helper only leaves that helper. This wrapper makes SetUp stop
        // as well, so no test runs without its files. The animations share one content, so tests
        // tell them apart by pointer.
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
            {"data/meshes/turret.amf", model_test::amf(kTurretModel)},
            {"data/animation/aimUp.aaf", model_test::aaf(kAimAnim)},
            {"data/animation/fwd.aaf", model_test::aaf(kAimAnim)},
            {"data/animation/left.aaf", model_test::aaf(kAimAnim)},
            {"data/animation/right.aaf", model_test::aaf(kAimAnim)},
            {"data/animation/back.aaf", model_test::aaf(kAimAnim)},
            {"data/animation/extra.aaf", model_test::aaf(kAimAnim)},
        }, "models"));
        savedStep = stepCounter;
        // The generator is shared and keeps its state between tests; seeding it here makes what a
        // test draws independent of the tests that ran before it.
        lockstepRandomReseed();
        fogClearAll();
    }
    void TearDown() override {
        // The units go first, as they point into the cached models and animations. The caches are
        // emptied after that, and the packs are unmounted last.
        units.clear();
        deleteAllPending();
        stepCounter = savedStep;
        fogClearAll();
        modelCacheResetForTest();
        animationCacheResetForTest();
        unmountAllPacks();
    }

    // A unit of the turret type that can aim, facing +Y at the origin.
    CUnit* addUnit() {
        // The vector keeps the unit alive until TearDown. The raw pointer handed out stays good
        // when further units are added, because only the unique_ptr moves.
        units.push_back(std::make_unique<CUnit>(test_units::typeId("Turret"), 0));
        CUnit* unit = units.back().get();
        unit->alliedTeamID = 0;
        unit->SetTransform(facing(0.0f));
        return unit;
    }
    // The same with the turret model and its aim bones.
    CUnit* addTurret() {
        CUnit* unit = addUnit();
        unit->modelInstance = new CModelInstance(getModel("turret.amf"), 0, unit);
        CModelInstance* instance = unit->modelInstance;
        // The two aim bones are fetched as controlled nodes because aiming writes their local
        // matrices. The muzzle is merely read for its position, so a plain lookup is enough.
        unit->boneAimHorizontal = instance->GetControlledNode("Yaw");
        unit->boneAimVertical   = instance->GetControlledNode("Pitch");
        unit->boneFirePoint     = findModelNode(instance, "Muzzle");
        EXPECT_NE(unit->boneAimHorizontal, nullptr);
        EXPECT_NE(unit->boneAimVertical, nullptr);
        return unit;
    }
    // Fetches an animation by name and records a failure if it is missing, so a wrong file name
    // shows up here and not as a puzzling null further on.
    CAnimation* anim(const char* name) {
        CAnimation* a = getAnimation(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    std::vector<std::unique_ptr<CUnit>> units;
    uint32_t                            savedStep = 0;
};

// ---------------------------------------------------------------- turning the body

TEST_F(UnitAiming, TurnTowardTurnsByTheRateAndAnswersWhenFacing) {
    // faced is the answer expected from TurnToward and after the heading the unit ends up with.
    // The two are independent: the unit can be faced without having moved, or turn and still not
    // be faced.
    struct Case {
        const char* name;
        bool        canAim;
        float       rate;
        float       from;
        float       to;
        bool        faced;
        float       after;
    };
    // Half a degree is the threshold: 0.49 counts as faced and leaves the heading alone, while 0.5
    // is still turned. From 170 to -170 the short way is 20 degrees across 180, so one step gives
    // 171. At 120 degrees a second a step is 2, more than the 1.5 left, so the turn stops at 11.5
    // and does not overshoot.
    const Case cases[] = {
        {"rate 0 faces at once without turning", true, 0.0f, 0.0f, 30.0f, true, 0.0f},
        {"without CanAimToward never faces", false, 60.0f, 0.0f, 30.0f, false, 0.0f},
        {"0.5 degrees still turns", true, 60.0f, 0.0f, 0.5f, true, 0.5f},
        {"0.49 degrees counts as faced", true, 60.0f, 0.0f, 0.49f, true, 0.0f},
        {"a step of the rate to the left", true, 60.0f, 0.0f, 30.0f, false, 1.0f},
        {"a step of the rate to the right", true, 60.0f, 0.0f, -30.0f, false, -1.0f},
        {"the short way across 180", true, 60.0f, 170.0f, -170.0f, false, 171.0f},
        {"the last part of a step", true, 120.0f, 10.0f, 11.5f, true, 11.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit();
        // The position is not the origin, so that the exact comparisons below catch a turn that
        // rebuilds the matrix and loses or rotates the translation.
        unit->SetTransform(facing(c.from, {3.0f, 4.0f, 5.0f}));
        unit->UnitTurnRate = c.rate;
        if (!c.canAim)
            unit->unitFlags &= ~kUnitFlagCanAimToward;
        EXPECT_EQ(unit->TurnToward(c.to, kDt), c.faced);
        EXPECT_NEAR(headingOf(*unit), c.after, 1e-3f);
        EXPECT_EQ(unit->worldMatrix.m[12], 3.0f);
        EXPECT_EQ(unit->worldMatrix.m[13], 4.0f);
        EXPECT_EQ(unit->worldMatrix.m[14], 5.0f);
    }
}

// Walks through the phases in turnState: 0 is ordinary turning, 1 the first forward part and 2 the
// backing up. The times passed in are far longer than a tick, so that a few calls cross the limits
// of 0.9 and 1.1 seconds.
TEST_F(UnitAiming, AMovingUnitTurnsRoundInThreePoints) {
    CUnit* unit = addUnit();
    unit->ThreePointTurn = 1.0f;
    unit->UnitTurnRate = 0.001f;             // keeps the difference while the phases run
    EXPECT_FALSE(unit->TurnToward(120.0f, 0.1f));
    EXPECT_EQ(unit->turnState, 0) << "a standing unit turns on the spot";

    // Nothing but this flag changes between the call before and the one after, so being on a path
    // is what starts the manoeuvre.
    unit->unitFlags |= kUnitFlagOnPath;
    unit->TurnToward(120.0f, 0.1f);
    EXPECT_EQ(unit->turnState, 1);
    unit->TurnToward(120.0f, 0.5f);
    // The limit of 0.9 has not been passed yet, so the phase goes on.
    EXPECT_EQ(unit->turnState, 1);
    unit->TurnToward(120.0f, 0.5f);          // 1.0 > 0.9: backing up
    EXPECT_EQ(unit->turnState, 2);
    // The timer starts again at zero with the new phase, which is why the backing up is measured
    // from here.
    EXPECT_EQ(unit->turnTimer, 0.0f);
    unit->TurnToward(120.0f, 1.0f);
    EXPECT_EQ(unit->turnState, 2);
    unit->TurnToward(120.0f, 0.2f);          // 1.2 > 1.1: forward again
    EXPECT_EQ(unit->turnState, 0);

    // The difference is still close to 120 degrees, so a finished manoeuvre starts over on the
    // very next call.
    unit->TurnToward(120.0f, 0.1f);
    EXPECT_EQ(unit->turnState, 1);
    unit->TurnToward(40.0f, 0.1f);           // within 40 degrees: done
    // Phase 1 is broken off long before its 0.9 seconds, and the timer is cleared with it, so that
    // the next manoeuvre does not begin with leftover time.
    EXPECT_EQ(unit->turnState, 0);
    EXPECT_EQ(unit->turnTimer, 0.0f);
}

// The wheels do not jump to their angle. steerAngle moves a thirtieth of the remaining way at a
// time, and the wheel bones are posed from the eased value.
TEST_F(UnitAiming, SteerWheelsEaseTowardTheDifferenceAndReverseWhenBackingUp) {
    CUnit* unit = addTurret();
    unit->steerWheel1 = unit->modelInstance->GetControlledNode("WheelL");
    unit->steerWheel2 = unit->modelInstance->GetControlledNode("WheelR");
    // Turns the heading difference into a wheel angle: 30 degrees give 9.
    unit->SteerWheelAngConv = 0.3f;
    unit->UnitTurnRate = 1.0f;

    unit->TurnToward(30.0f, kDt);            // a = 9, eased twice by 1/30
    // In numbers: the first easing gives 0.3, and the second adds a thirtieth of the remaining
    // 8.7, which makes 0.59.
    const float once = 9.0f / 30.0f;
    const float twice = once + (9.0f - once) / 30.0f;
    EXPECT_NEAR(unit->steerAngle, twice, 1e-5f);
    expectMatrixNear(unit->steerWheel2->local, turnedRest(matRotationZ(unit->steerAngle), *unit->steerWheel2),
                     "second wheel");

    unit->steerAngle = 0.0f;
    // Taken as it stands, -300 would steer the other way. A positive angle shows that the
    // difference is wrapped into the short way before it is scaled.
    unit->TurnToward(-300.0f, kDt);          // 60 degrees the short way: a = 18
    EXPECT_GT(unit->steerAngle, 0.0f);
    unit->steerAngle = 0.0f;
    // Puts the unit straight into the backing-up phase, in which the wheels steer to the opposite
    // side.
    unit->turnState = 2;
    unit->ThreePointTurn = 1.0f;
    unit->SteerWheelAngConv = 1.0f;
    unit->TurnToward(100.0f, kDt);           // 100 clamped to 55, negated when reversing
    // A single call eases only a small part of the way toward -55, so the sign and the bound are
    // checked and not an exact angle.
    EXPECT_LT(unit->steerAngle, 0.0f);
    EXPECT_GE(unit->steerAngle, -55.0f);
}

// ---------------------------------------------------------------- aim angles

TEST_F(UnitAiming, AimAnglesGiveYawAndThePitchOfBoneOrAnimation) {
    // verticalBone and verticalAnim choose the source of the pitch: a bone gives the geometric
    // angle, an animation an angle that depends on the distance, and with neither the pitch stays
    // 0.
    struct Case {
        const char* name;
        bool        verticalBone;
        bool        verticalAnim;
        Vec3        direction;
        float       distance;
        float       yaw;
        float       pitch;
    };
    // Yaw is positive to the left, and a bone's pitch is negative when aiming up. For a range of
    // 100 the animation's pitch runs from 65 at distance 45 to 35 at 100. Halfway, at 72.5, it is
    // 50, and nearer than 45 it is held at 65.
    const Case cases[] = {
        {"straight ahead", false, false, {0.0f, 1.0f, 0.0f}, 10.0f, 0.0f, 0.0f},
        {"to the right (+x)", false, false, {1.0f, 0.0f, 0.0f}, 10.0f, -90.0f, 0.0f},
        {"to the left (-x)", false, false, {-1.0f, 0.0f, 0.0f}, 10.0f, 90.0f, 0.0f},
        {"a bone's pitch up 45", true, false, {0.0f, 1.0f, 1.0f}, 10.0f, 0.0f, -45.0f},
        {"animation at range", false, true, {0.0f, 1.0f, 0.0f}, 100.0f, 0.0f, 35.0f},
        {"animation between near and range", false, true, {0.0f, 1.0f, 0.0f}, 72.5f, 0.0f, 50.0f},
        {"animation at near", false, true, {0.0f, 1.0f, 0.0f}, 45.0f, 0.0f, 65.0f},
        {"animation close in", false, true, {0.0f, 1.0f, 0.0f}, 10.0f, 0.0f, 65.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addTurret();
        unit->Range = 100.0f;
        // addTurret sets the vertical bone for every turret, so the cases without one have to take
        // it away again.
        if (!c.verticalBone)
            unit->boneAimVertical = nullptr;
        if (c.verticalAnim)
            unit->AimVerticalAnim = anim("aimUp.aaf");
        // Both start at a value no case expects, so an output that AimAngles leaves unwritten
        // fails the check.
        float yaw = 99.0f;
        float pitch = 99.0f;
        unit->AimAngles(c.direction, c.distance, yaw, pitch);
        EXPECT_NEAR(yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(pitch, c.pitch, 1e-3f);
    }
}

// ---------------------------------------------------------------- the turret

TEST_F(UnitAiming, ATurretNearlyOnTargetIsAimedWithoutMovingAndReleasedOnRequest) {
    // An error of 0.2 degrees counts as on target. The angles must come back exactly as they were,
    // although a whole second is passed and the turret could have closed the gap.
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "kept");
        CUnit* unit = addTurret();
        unit->aimYaw = 0.2f;
        unit->aimPitch = -0.2f;
        EXPECT_TRUE(unit->TurretAim(0.0f, 0.0f, 1.0f, release));
        EXPECT_EQ(unit->aimYaw, 0.2f);
        EXPECT_EQ(unit->aimPitch, -0.2f);
        // Releasing hands both bones back to the animation by clearing their control bit, even
        // though the turret is still reported as aimed.
        EXPECT_EQ(controlled(unit->boneAimHorizontal), !release);
        EXPECT_EQ(controlled(unit->boneAimVertical), !release);
    }
}

TEST_F(UnitAiming, TurretAimStepsByTheRatesAndPosesTheBones) {
    CUnit* unit = addTurret();
    // In one tick these rates allow 1 degree of yaw and 0.5 of pitch. The first call therefore
    // gets to 1 and -0.5 on its way to 10 and -10, and answers false.
    unit->AimTurnRate = 60.0f;
    unit->AimTurnRateVertical = 30.0f;
    unit->aimZSpinP = unit->modelInstance->GetControlledNode("SpinP");
    // The spin node turns by a multiple of the yaw reached, not of the yaw asked for: after the
    // first call it stands at 2 degrees.
    unit->AimZSpinRatio = 2.0f;

    EXPECT_FALSE(unit->TurretAim(10.0f, -10.0f, kDt, false));
    EXPECT_NEAR(unit->aimYaw, 1.0f, 1e-5f);
    EXPECT_NEAR(unit->aimPitch, -0.5f, 1e-5f);
    expectMatrixNear(unit->boneAimHorizontal->local, turnedRest(matRotationZ(unit->aimYaw), *unit->boneAimHorizontal),
                     "yaw bone");
    expectMatrixNear(unit->boneAimVertical->local, turnedRest(matRotationY(unit->aimPitch), *unit->boneAimVertical),
                     "pitch bone");
    expectMatrixNear(unit->aimZSpinP->local, turnedRest(matRotationZ(2.0f * unit->aimYaw), *unit->aimZSpinP),
                     "spin node");

    // What is left, 0.5 of yaw and 0.4 of pitch, is less than one step on either axis. Both arrive
    // within this call, so the answer is already true.
    EXPECT_TRUE(unit->TurretAim(unit->aimYaw + 0.5f, unit->aimPitch - 0.4f, kDt, false));   // within one step
    EXPECT_NEAR(unit->aimYaw, 1.5f, 1e-5f);
}

// Without a yaw bone, or without the CanAimToward flag, there is nothing to wait for: the answer
// is true at once and the angles keep their 0. TurnToward answers false when the same flag is
// missing.
TEST_F(UnitAiming, TurretAimAnswersAtOnceWithoutBoneOrWithoutCanAimToward) {
    CUnit* boneless = addUnit();
    EXPECT_TRUE(boneless->TurretAim(90.0f, 10.0f, 1.0f, false));
    EXPECT_EQ(boneless->aimYaw, 0.0f);

    CUnit* fixed = addTurret();
    fixed->unitFlags &= ~kUnitFlagCanAimToward;
    EXPECT_TRUE(fixed->TurretAim(90.0f, 10.0f, 1.0f, false));
    EXPECT_EQ(fixed->aimYaw, 0.0f);
    EXPECT_EQ(fixed->aimPitch, 0.0f);
}

// RangeArc is the limit to either side of straight ahead, so 60 allows yaws from -60 to 60.
TEST_F(UnitAiming, RangeArcIsNeverExceeded) {
    CUnit* unit = addTurret();
    unit->RangeArc = 60.0f;
    unit->AimTurnRate = 50.0f;
    // The same turret goes through all the targets, starting each one where the last left it. It
    // thus has to cross from one limit to the other, and 359 and -179 test the wrapping on the
    // way.
    for (const float target : {180.0f, -179.0f, 90.0f, -120.0f, 359.0f, 61.0f}) {
        // Twenty calls of one second at 50 degrees a second are more than enough to run into a
        // limit, and the bound is checked after every call, not just at the end.
        for (int i = 0; i < 20; ++i) {
            unit->TurretAim(target, 0.0f, 1.0f, false);
            ASSERT_LE(std::fabs(unit->aimYaw), 60.0f) << "aiming at " << target;
        }
        // The bone shows the clamped angle.
        expectMatrixNear(unit->boneAimHorizontal->local,
                         turnedRest(matRotationZ(unit->aimYaw), *unit->boneAimHorizontal), "yaw bone");
    }
}

// The animation is not played. Its time is set from the pitch, so a given pitch gives the same
// pose however the turret got there.
TEST_F(UnitAiming, TheVerticalAimAnimationIsScrubbedByPitch) {
    struct Case {
        const char* name;
        Vec3        angles;     // time 0, neutral, time 1
        float       pitch;
        float       time;       // of the two-second animation
    };
    // The time follows the pitch's place between the first and the third angle: 20 between -10 and
    // 30 is three quarters, hence 1.5 of 2 seconds. The middle angle takes no part in it. Pitches
    // outside are held at the ends, and equal angles, which would mean dividing by zero, give 0.
    const Case cases[] = {
        {"halfway", {65.0f, 50.0f, 35.0f}, 50.0f, 1.0f},
        {"beyond the first angle", {65.0f, 50.0f, 35.0f}, 80.0f, 0.0f},
        {"beyond the last angle", {65.0f, 50.0f, 35.0f}, 20.0f, 2.0f},
        {"rising angles", {-10.0f, 0.0f, 30.0f}, 20.0f, 1.5f},
        {"equal angles (the record's default)", {0.0f, 0.0f, 0.0f}, 40.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addTurret();
        unit->boneAimVertical = nullptr;
        unit->AimVerticalAnim = anim("aimUp.aaf");
        unit->aimUpSpin = unit->modelInstance->GetControlledNode("SpinP");
        unit->AimZSpinRatio = 0.5f;
        // Fast enough to reach any of the pitches in the single call below, so aimPitch can be
        // compared exactly.
        unit->AimTurnRateVertical = 1000.0f;
        // A local record that the unit merely points to. The pointer is taken back at the end of
        // the pass, because the unit lives on until TearDown and the record does not.
        CUnitSharedDef def(nullptr);
        def.AimVerticalAnimPos = c.angles;
        unit->sharedDef = &def;

        unit->TurretAim(0.0f, c.pitch, 1.0f, false);
        EXPECT_EQ(unit->aimPitch, c.pitch);
        // Channel 5 carries the vertical aim, apart from the channels 0 to 2 that the fire
        // animations use.
        const AnimChannel& channel = unit->modelInstance->channels[5];
        EXPECT_EQ(channel.animation, unit->AimVerticalAnim);
        // A speed of zero keeps the model's own update from moving the time on between two aims.
        EXPECT_EQ(channel.speed, 0.0f);
        EXPECT_TRUE(std::isfinite(channel.time));
        EXPECT_NEAR(channel.time, c.time, 1e-5f);
        expectMatrixNear(unit->aimUpSpin->local, turnedRest(matRotationZ(0.5f * c.pitch), *unit->aimUpSpin),
                         "up spin");

        // The per-tick animation update holds the time the aim set.
        unit->modelInstance->Update(kDt);
        EXPECT_NEAR(unit->modelInstance->channels[5].time, c.time, 1e-5f);
        unit->sharedDef = nullptr;
    }
}

TEST_F(UnitAiming, ResetAimBonesPutsTheBonesAtRest) {
    CUnit* unit = addTurret();
    unit->AimUpDefault = 5.0f;
    unit->aimYaw = 30.0f;
    unit->aimPitch = 12.0f;
    // Takes the control away first, so the last check proves that the reset claims the bone again
    // and does not simply find it claimed.
    clearNodeControlled(unit->boneAimHorizontal);
    unit->ResetAimBones();
    EXPECT_EQ(unit->aimYaw, 0.0f);
    // The pitch returns to AimUpDefault and not to zero, and the pitch bone is posed to match.
    EXPECT_EQ(unit->aimPitch, 5.0f);
    expectMatrixNear(unit->boneAimHorizontal->local, unit->boneAimHorizontal->rest, "yaw bone");
    expectMatrixNear(unit->boneAimVertical->local, turnedRest(matRotationY(5.0f), *unit->boneAimVertical),
                     "pitch bone");
    EXPECT_TRUE(controlled(unit->boneAimHorizontal));

    unit->AimVerticalAnim = anim("aimUp.aaf");     // the animation keeps its pitch
    unit->aimPitch = 12.0f;
    unit->ResetAimBones();
    EXPECT_EQ(unit->aimPitch, 12.0f);
}

// ---------------------------------------------------------------- idle wander

TEST_F(UnitAiming, IdleWanderDrawsItsNextGoalFromTheLockstepGenerator) {
    // yawDrawn tells whether a second number is drawn after the period. A moving unit skips that
    // draw and gets yaw 0, which also changes how far the shared generator advances.
    struct Case {
        const char* name;
        bool        aegis;
        bool        moving;
        bool        yawDrawn;
    };
    const Case cases[] = {
        {"a standing unit", false, false, true},
        {"a moving unit looks ahead", false, true, false},
        {"the Aegis always draws", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit();           // no aim bone: always aimed
        unit->RotationWanderPeriod = 4.0f;
        unit->RotationWanderMaxArc = 30.0f;
        if (c.moving)
            unit->unitFlags |= kUnitFlagOnPath;

        // Half of this second is used up by the first call, so the unit is still waiting and must
        // not touch the generator.
        unit->rotationResetTimer = 1.0f;
        const LockstepLanes before = lockstepRandomLanes();
        c.aegis ? unit->IdleWanderAegis(0.5f) : unit->IdleWander(0.5f);
        EXPECT_EQ(unit->rotationResetTimer, 0.5f);
        EXPECT_EQ(lockstepRandomLanes().z, before.z) << "nothing drawn while waiting";

        // The test draws the expected values itself, in the order the method has to use: the
        // period first, then the yaw. The arguments are a start and a width, so the yaw falls
        // between -30 and 30. Swapping the two draws would change both results.
        const float period = lockstepRandomRange(4.0f, 1.0f);
        const float yaw = c.yawDrawn ? lockstepRandomRange(-30.0f, 60.0f) : 0.0f;
        const LockstepLanes after = lockstepRandomLanes();
        // Winds the generator back, so the unit draws the same numbers the test has just seen.
        lockstepRandomSetLanes(before);
        c.aegis ? unit->IdleWanderAegis(0.5f) : unit->IdleWander(0.5f);
        EXPECT_EQ(unit->rotationResetTimer, period);
        EXPECT_EQ(unit->wanderYaw, yaw);
        // Equal lanes mean that as many numbers were drawn as expected. One draw more or less
        // would shift every later result of a generator that has to run in step.
        EXPECT_EQ(lockstepRandomLanes().z, after.z);
        EXPECT_EQ(lockstepRandomLanes().w, after.w);
    }
}

// ---------------------------------------------------------------- fire animations

TEST_F(UnitAiming, FireAnimationListsOfOtherThanFourPlayTheirFirstOnChannelZero) {
    const char* const names[] = {"fwd.aaf", "left.aaf", "right.aaf", "back.aaf", "extra.aaf"};
    // Four is left out because it is the size that blends by direction; the next test covers it.
    for (const size_t size : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(size);
        CUnit* unit = addTurret();
        unit->FireAnimSpeed = 1.5f;
        std::vector<CAnimation*> list;
        for (size_t i = 0; i < size; ++i)
            list.push_back(anim(names[i]));
        // The target lies straight behind, so a choice by direction would have picked another
        // entry than the first.
        unit->PlayFireAnimation(list, direction(180.0f));
        const AnimChannel* channels = unit->modelInstance->channels;
        EXPECT_EQ(channels[0].animation, list[0]);
        EXPECT_EQ(channels[0].playMode, kPlayOnce);
        EXPECT_EQ(channels[0].speed, 1.5f);
        EXPECT_EQ(channels[1].animation, nullptr);
        EXPECT_EQ(channels[2].animation, nullptr);
    }
}

// With four entries, channel 1 gets the back entry or a side one and channel 2 gets the rest, with
// weights that add up to 1. Channel 0 stays unused.
TEST_F(UnitAiming, FourFireAnimationsBlendByTheTargetsDirection) {
    struct Case {
        const char* name;
        float       heading;     // of the target, the unit facing 0
        int         first;       // entry on channel 1
        float       weight;      // its weight
        int         second;      // entry on channel 2 (the rest)
    };
    // At -45 entry 1 and entry 0 share equally, and at -135 entries 3 and 1 do. Straight ahead,
    // entry 1 still sits on channel 1 but with weight 0, so entry 0 on channel 2 is all that
    // shows. Straight behind, entry 3 has the full weight.
    const Case cases[] = {
        {"straight behind", 180.0f, 3, 1.0f, 2},
        {"45 to the negative side", -45.0f, 1, 0.5f, 0},
        {"45 to the positive side", 45.0f, 2, 0.5f, 0},
        {"135 to the negative side", -135.0f, 3, 0.5f, 1},
        {"straight ahead", 0.0f, 1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addTurret();
        unit->FireAnimSpeed = 2.0f;
        const std::vector<CAnimation*> list = {anim("fwd.aaf"), anim("left.aaf"), anim("right.aaf"),
                                               anim("back.aaf")};
        unit->PlayFireAnimation(list, direction(c.heading));
        const AnimChannel* channels = unit->modelInstance->channels;
        EXPECT_EQ(channels[0].animation, nullptr);
        EXPECT_EQ(channels[1].animation, list[static_cast<size_t>(c.first)]);
        EXPECT_EQ(channels[2].animation, list[static_cast<size_t>(c.second)]);
        const float targets[2] = {c.weight, 1.0f - c.weight};
        for (int k = 0; k < 2; ++k) {
            const AnimChannel& ch = channels[1 + k];
            EXPECT_EQ(ch.playMode, kPlayStopAndHold);
            EXPECT_EQ(ch.speed, 2.0f);
            // The weights are eased in, so the value right after the call is not yet the target.
            // Value plus rate times remaining time gives where the easing will end.
            const float reached = ch.weight.value + ch.weight.rate * ch.weight.remaining;
            EXPECT_NEAR(reached, targets[k], 1e-4f) << "channel " << 1 + k;
            // A channel that already has its target weight needs no easing, so the 0.1 seconds are
            // checked just where there is a way to go.
            if (ch.weight.value != targets[k]) {
                EXPECT_EQ(ch.weight.remaining, 0.1f);
            }
        }
    }
}

TEST_F(UnitAiming, NoFireAnimationForLobbedMissilesOrAnEmptyList) {
    CUnit* unit = addTurret();
    unit->PlayFireAnimation({}, direction(0.0f));
    EXPECT_EQ(unit->modelInstance->channels[0].animation, nullptr);
    // The flag and MissileLobFire together hold the animation back. Clearing MissileLobFire alone,
    // further down, lets it play again while the flag is still set.
    unit->unitFlags |= kUnitFlagMissileTarget;
    unit->MissileLobFire = 1.0f;
    unit->PlayFireAnimation({anim("fwd.aaf")}, direction(0.0f));
    EXPECT_EQ(unit->modelInstance->channels[0].animation, nullptr);
    unit->MissileLobFire = 0.0f;
    unit->PlayFireAnimation({anim("fwd.aaf")}, direction(0.0f));
    EXPECT_NE(unit->modelInstance->channels[0].animation, nullptr);
}

// ---------------------------------------------------------------- fire and beam points

TEST_F(UnitAiming, FirePointsFollowTheUnitsAxes) {
    // Without a model the point lies 0.9 above the unit's position, whichever way it faces.
    CUnit* plain = addUnit();
    plain->SetTransform(facing(90.0f, {10.0f, 0.0f, 2.0f}));
    Vec3 out;
    plain->FirePoint(out, nullptr);
    EXPECT_NEAR(out.x, 10.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 2.9f, 1e-5f);

    CUnit* turret = addTurret();                   // muzzle at (0, 1.5, 1.5) in the model
    turret->SetTransform(facing(90.0f, {10.0f, 0.0f, 2.0f}));
    // With no node given, the unit's own boneFirePoint is used. The point is turned with the unit
    // and raised by 0.05: 10 - 1.5 = 8.5 along x, and 2 + 1.5 + 0.05 = 3.55 in height.
    turret->FirePoint(out, nullptr);
    EXPECT_NEAR(out.x, 8.5f, 1e-5f);               // forward is -x
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 3.55f, 1e-5f);
    turret->FirePoint(out, findModelNode(turret->modelInstance, "WheelR"));   // (1, 1, 0): a given node
    // The node's forward 1 becomes -x and its 1 to the right becomes +y, so the result is (9, 1)
    // with the same 0.05 on top of the height of 2.
    EXPECT_NEAR(out.x, 9.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 2.05f, 1e-5f);
}

TEST_F(UnitAiming, BeamSourcePointNeedsANamedBoneOnASkeleton) {
    CUnit* plain = addUnit();
    plain->SetTransform(facing(0.0f, {1.0f, 2.0f, 3.0f}));
    Vec3 out;
    // A unit without a skeleton has no bone to look for and gets the default point, (0.3, 1, 1.1)
    // from its position, whatever index is asked for.
    EXPECT_TRUE(plain->BeamSourcePoint(out, 0));
    EXPECT_NEAR(out.x, 1.3f, 1e-5f);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    EXPECT_NEAR(out.z, 4.1f, 1e-5f);

    CUnit* skinned = addTurret();                  // no state controller names a bone
    // With a skeleton but no controller to name the bone, the call refuses and does not fall back
    // on the default point.
    EXPECT_FALSE(skinned->BeamSourcePoint(out, 1));

    // The bone for each index is named by the controller's supplyBone data. Index 1 names a bone
    // that the model does not have, to reach the fallback checked at the end.
    test_packs::mountMembers({{"data/stateControllers/Supplier.txt",
                               "StateController Supplier {\n"
                               "    Data hash supplyBone0 Muzzle\n"
                               "    Data hash supplyBone1 Missing\n"
                               "    State initial {\n    }\n}\n"}},
                             "controllers");
    CUnit* supplier = addTurret();
    ASSERT_TRUE(supplier->InitStateController("Supplier"));
    supplier->SetTransform(facing(0.0f, {1.0f, 2.0f, 3.0f}));
    const Vec3 twice = {2.0f, 2.0f, 2.0f};
    supplier->SetRenderScale(&twice);
    EXPECT_TRUE(supplier->BeamSourcePoint(out, 0));  // the muzzle (0, 1.5, 1.5), scaled by 2
    // The render scale applies to the bone's offset and not to the unit's position: (0, 3, 3)
    // added to (1, 2, 3) gives (1, 5, 6). Unlike a fire point, it gets no extra height.
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.y, 5.0f, 1e-5f);
    EXPECT_NEAR(out.z, 6.0f, 1e-5f);
    EXPECT_TRUE(supplier->BeamSourcePoint(out, 1));  // a bone the skeleton lacks: the default point
    // The default offset is not scaled: the result equals that of the plain unit above although
    // this one is drawn at twice the size.
    EXPECT_NEAR(out.x, 1.3f, 1e-5f);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    EXPECT_NEAR(out.z, 4.1f, 1e-5f);
}

// ---------------------------------------------------------------- artillery drift

TEST_F(UnitAiming, ArtilleryDriftsOnlyIntoFogAndToAlternatingSides) {
    CUnit* unit = addUnit();
    unit->Range = 100.0f;
    // The third value is the length of the drift, which the loop below measures as 7.
    unit->FiringConfig = {0.0f, 0.0f, 7.0f, 0.0f};
    const Vec3 target = {0.0f, 100.0f, 0.0f};

    unit->alliedTeamID = 3;                        // this side sees everything
    const LockstepLanes before = lockstepRandomLanes();
    // Starts away from zero, so the checks show that the method writes the zero itself when there
    // is no drift.
    Vec3 drift = {1.0f, 1.0f, 1.0f};
    unit->ArtilleryDrift(target, drift);
    EXPECT_EQ(drift.x, 0.0f);
    EXPECT_EQ(drift.y, 0.0f);
    EXPECT_EQ(drift.z, 0.0f);
    // A shot that does not drift must not draw a number either, or the shared generator would move
    // on.
    EXPECT_EQ(lockstepRandomLanes().z, before.z);

    unit->alliedTeamID = 0;                        // a cleared grid: nothing seen
    // Forty ticks in a row cover both parities twenty times each and many random draws, so the
    // bounds on the angle are tested on more than a lucky value.
    for (uint32_t tick = 100; tick < 140; ++tick) {
        stepCounter = tick;
        unit->ArtilleryDrift(target, drift);
        SCOPED_TRACE(tick);
        EXPECT_NEAR(vec3Length(drift), 7.0f, 1e-4f);
        EXPECT_EQ(drift.z, 0.0f);
        // The angle between the drift and the line of fire, in degrees. The target lies along +Y,
        // so y is the part along the shot, and taking the size of x folds both sides together; the
        // side is checked separately below.
        const float off = std::atan2(std::fabs(drift.x), drift.y) * 57.29578f;
        EXPECT_GE(off, 26.5f);
        EXPECT_LE(off, 56.4f);
        EXPECT_EQ(drift.x > 0.0f, tick % 2 == 0) << "the side follows the tick's parity";
    }
}

}  // namespace
