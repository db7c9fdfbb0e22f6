// Camera shake and rumble: the strength of a shake over distance and age,
// the tilt drawn from the cosmetic generator, the blur-zoom driven only by
// a shake on the screen, the switch, the free camera, the rumble records
// that never reach a pad, the commands, and the camera set-up turned by
// the shake.
#include <gtest/gtest.h>

#include <cmath>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// The camera at the origin looking along +y.
CGameCameraPose cameraAlongY() {
    CGameCameraPose record;
    record.position  = {0.0f, 0.0f, 0.0f};
    record.direction = {0.0f, 1.0f, 0.0f};
    record.lookAt    = {0.0f, 1.0f, 0.0f};
    record.fov       = 35.0f;
    record.fromFov   = 0.0f;
    record.toFov     = 0.0f;
    return record;
}

class CameraShake : public testing::Test {
protected:
    void SetUp() override {
        reset();
        setupCameraFromRecord(cameraAlongY());
    }
    void TearDown() override { reset(); }
    static void reset() {
        cameraShakeResetForTest();
        viewResetForTest();
        freeCameraResetForTest();
        setBlurZoomStrength(0.0f);
        setBlurCenter(0.5f, 0.5f);
        resetLocalRandomForTest();
    }
    // The tilt the next update draws for shakes of these strengths, in
    // order (the generator is put back afterwards).
    static Vec3 expectedTilt(std::initializer_list<float> strengths) {
        resetLocalRandomForTest();
        Vec3 tilt = {0.0f, 0.0f, 0.0f};
        for (float a : strengths) {
            tilt.x += lehmerRandRange(-a, 2.0f * a);
            tilt.z += lehmerRandRange(-a, 2.0f * a);
        }
        resetLocalRandomForTest();
        return tilt;
    }
    struct Point {
        float x, y;
    };
    static Point blurCenter() {
        float x = 0.0f, y = 0.0f;
        getBlurCenter(x, y);
        return {x / getRenderScale(), y / getRenderScale()};
    }
};

struct CPlaced : public CPhysObj {
    CPlaced() : CPhysObj(false) {}
};

// Radius 50, strength 0.7, duration 0.7, 25 units ahead: 0.35 at its
// start, 0.175 halfway, gone at the end. It lies on the screen, so it
// drives the blur-zoom with a fifth of its strength, toward the centre.
TEST_F(CameraShake, StrengthFallsWithDistanceAndAge) {
    ASSERT_TRUE(addCameraShake({0.0f, 25.0f, 0.0f}, 50.0f, 0.7f, 0.7f));
    const float strengths[] = {0.35f, 0.175f};
    for (float a : strengths) {
        SCOPED_TRACE(a);
        const Vec3 tilt = expectedTilt({a});
        updateCameraShake(0.35f);
        EXPECT_NEAR(cameraShakeTilt().x, tilt.x, 1e-6f);
        EXPECT_NEAR(cameraShakeTilt().z, tilt.z, 1e-6f);
        EXPECT_GE(cameraShakeTilt().x, -a);
        EXPECT_LT(cameraShakeTilt().x, a);
        EXPECT_EQ(cameraShakeTilt().y, 0.0f);
        EXPECT_NEAR(getBlurZoomStrength(), a * 0.2f, 1e-6f);
        EXPECT_NEAR(blurCenter().x, 0.5f, 1e-4f);
        EXPECT_NEAR(blurCenter().y, 0.5f, 1e-4f);
        Matrix4 turned = matIdentity();
        matrixRotateEulerXZY(turned, tilt.x, 0.0f, tilt.z);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(getCameraShakeMatrix()->m[i], turned.m[i], 1e-6f) << i;
    }
    EXPECT_TRUE(cameraShakes().empty()) << "spent after 0.7 s";
    updateCameraShake(0.35f);
    EXPECT_EQ(cameraShakeTilt().x, 0.0f);
    EXPECT_EQ(getBlurZoomStrength(), 0.0f) << "both lists empty";
    for (int i = 0; i < 16; ++i) EXPECT_EQ(getCameraShakeMatrix()->m[i], matIdentity().m[i]);
}

// Which shakes tilt the camera and which one moves the blur-zoom.
TEST_F(CameraShake, OnlyAShakeInRangeAndOnTheScreenMovesTheBlur) {
    const struct {
        const char* name;
        Vec3        at;
        float       radius;
        bool        tilts;
        bool        blurs;
    } kCases[] = {
        {"ahead, in range", {0.0f, 25.0f, 0.0f}, 50.0f, true, true},
        {"exactly at its radius", {0.0f, 50.0f, 0.0f}, 50.0f, false, false},
        {"out of range", {0.0f, 60.0f, 0.0f}, 50.0f, false, false},
        {"behind the camera", {0.0f, -25.0f, 0.0f}, 50.0f, true, false},
        {"far to the side", {200.0f, 10.0f, 0.0f}, 500.0f, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        reset();
        setupCameraFromRecord(cameraAlongY());
        setBlurZoomStrength(0.01f);
        setBlurCenter(0.2f, 0.3f);
        ASSERT_TRUE(addCameraShake(c.at, c.radius, 1.0f, 1.0f));
        updateCameraShake(0.1f);
        EXPECT_EQ(cameraShakeTilt().x != 0.0f || cameraShakeTilt().z != 0.0f, c.tilts);
        EXPECT_EQ(getBlurZoomStrength() != 0.01f, c.blurs);
        EXPECT_EQ(std::fabs(blurCenter().x - 0.2f) > 1e-4f, c.blurs) << "the blur keeps its centre";
        EXPECT_EQ(cameraShakes().size(), 1u) << "it ages either way";
        EXPECT_NEAR(cameraShakes()[0].timeLeft, 0.9f, 1e-6f);
    }
}

// The stronger of two on-screen shakes sets the blur, whatever the order.
TEST_F(CameraShake, TheStrongestOnScreenShakeWins) {
    ASSERT_TRUE(addCameraShake({-3.0f, 20.0f, 0.0f}, 50.0f, 0.5f, 1.0f));
    ASSERT_TRUE(addCameraShake({3.0f, 20.0f, 0.0f}, 50.0f, 2.0f, 1.0f));
    ASSERT_TRUE(addCameraShake({0.0f, 40.0f, 0.0f}, 50.0f, 1.0f, 1.0f));
    updateCameraShake(0.1f);
    const float strongest = (1.0f - std::sqrt(409.0f) / 50.0f) * 2.0f;
    EXPECT_NEAR(getBlurZoomStrength(), strongest * 0.2f, 1e-5f);
    EXPECT_GT(blurCenter().x, 0.5f) << "the right-hand one";
}

TEST_F(CameraShake, SwitchedOffOrWithoutTimeNothingIsAdded) {
    EXPECT_FALSE(addCameraShake({0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, 0.0f));
    EXPECT_FALSE(addCameraShake({0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, -1.0f));
    setCameraEffectsEnabled(false);
    EXPECT_FALSE(addCameraShake({0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, 1.0f));
    consoleExecute("camShake 10 1 1");
    EXPECT_TRUE(cameraShakes().empty());
    setCameraEffectsEnabled(true);
    consoleExecute("camShake 10 1");
    EXPECT_TRUE(cameraShakes().empty()) << "three values needed";
}

TEST_F(CameraShake, TheCommandShakesFromItsTargetOrTheEye) {
    CGameCameraPose record = cameraAlongY();
    record.position = {1.0f, 2.0f, 3.0f};
    setupCameraFromRecord(record);
    CPlaced placed;
    placed.SetWorldMatrix(matTranslation({7.0f, 8.0f, 9.0f}));
    consoleExecute("camShake 30 0.5 2", &placed);
    consoleExecute("camShake 30 0.5 2");
    ASSERT_EQ(cameraShakes().size(), 2u);
    EXPECT_EQ(cameraShakes()[0].position.x, 7.0f);
    EXPECT_EQ(cameraShakes()[0].radius, 30.0f);
    EXPECT_EQ(cameraShakes()[0].strength, 0.5f);
    EXPECT_EQ(cameraShakes()[0].timeLeft, 2.0f);
    EXPECT_EQ(cameraShakes()[1].position.z, 3.0f);
}

// With the free camera on nothing shakes and nothing ages.
TEST_F(CameraShake, TheFreeCameraStopsShaking) {
    ASSERT_TRUE(addCameraShake({0.0f, 25.0f, 0.0f}, 50.0f, 1.0f, 1.0f));
    setBlurZoomStrength(0.1f);
    setFreeCam(true);
    updateCameraShake(0.1f);
    EXPECT_EQ(getBlurZoomStrength(), 0.0f);
    EXPECT_EQ(cameraShakeTilt().x, 0.0f);
    EXPECT_EQ(cameraShakes()[0].timeLeft, 1.0f);
}

// Rumble records age and go, "rumble stop" empties them, and no pad is
// ever driven.
TEST_F(CameraShake, RumblesOnlyAge) {
    const struct {
        const char* line;
        size_t      records;
    } kLines[] = {
        {"rumble 0.5 1 0.2", 1},
        {"rumble 1 0.5", 1},           // too few
        {"rumble 0.2 0.2 1", 2},
        {"rumble STOP", 0},
        {"rumble stop now", 0},
    };
    for (const auto& c : kLines) {
        consoleExecute(c.line);
        EXPECT_EQ(rumbles().size(), c.records) << c.line;
    }
    consoleExecute("rumble 0.5 1 0.2");
    consoleExecute("rumble 0.2 0.2 1");
    consoleExecute("rumble stop now");
    EXPECT_EQ(rumbles().size(), 2u) << "stop takes exactly one word";

    updateCameraShake(0.2f);
    ASSERT_EQ(rumbles().size(), 2u);
    EXPECT_NEAR(rumbles()[0].timeLeft, 0.0f, 1e-6f);
    updateCameraShake(0.2f);
    ASSERT_EQ(rumbles().size(), 1u) << "gone at the update after it ran out";
    EXPECT_NEAR(rumbles()[0].timeLeft, 0.6f, 1e-6f);
    EXPECT_FALSE(rumbleMotorsOn());
    EXPECT_EQ(cameraShakeTilt().x, 0.0f) << "rumbles alone tilt nothing";
}

// The camera set-up turns the look direction by the frame's shake.
TEST_F(CameraShake, TheCameraLooksAlongTheShakenDirection) {
    ASSERT_TRUE(addCameraShake({0.0f, 10.0f, 0.0f}, 50.0f, 5.0f, 1.0f));
    updateCameraShake(0.1f);
    setupCameraFromRecord(cameraAlongY());
    const Vec3 turned = vec3TransformVector({0.0f, 1.0f, 0.0f}, *getCameraShakeMatrix());
    EXPECT_NEAR(getView().look.x, turned.x, 1e-6f);
    EXPECT_NEAR(getView().look.z, turned.z, 1e-6f);
    EXPECT_NE(getView().look.z, 0.0f);
}

}  // namespace
