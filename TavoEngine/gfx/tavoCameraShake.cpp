/*
 * Turns a shared list of point shakes into one random camera tilt per update, plus settings for
 * the blur-zoom filter. Direct calls and the console commands append records; updateCameraShake
 * reads the view's eye, sums the shakes in range, stores the matrix and tilt, and then ages the
 * lists. The getters hand out that same static state, so what they show holds until the next
 * update or clear.
 */
#include "TavoEngine/gfx/tavoCameraShake.h"

#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

struct ShakeState {
    bool                      effectsOn = true;
    bool                      motorsOn  = false;
    std::vector<CCameraShake> shakes;
    std::vector<CRumble>      rumbles;
    Matrix4                   matrix    = matIdentity();
    Vec3                      tilt      = {0.0f, 0.0f, 0.0f};
};

ShakeState& state() {
    static ShakeState s;
    return s;
}

// Ages the rumble list. The motor values it works out would go to the pad,
// which is never driven.
void ageRumbles(float dt) {
    std::vector<CRumble>& list = state().rumbles;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        CRumble r = list[i];
        // Expiry is tested before the subtraction, so a record can stay one call at a negative
        // time: 0.1 left with a dt of 0.2 is stored as -0.1 and goes on the next call.
        if (r.timeLeft <= 0.0f) continue;
        r.timeLeft -= dt;
        list[kept++] = r;
    }
    list.resize(kept);
}

// "camShake radius strength duration".
class CCamShakeCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (!args.HasArgs(4)) return;
        CPhysObj* placed = context != nullptr ? context->AsPhysObj() : nullptr;
        const Vec3 at = placed != nullptr ? placed->Position() : getView().eye;
        addCameraShake(at, args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3));
    }
};

// "rumble stop" or "rumble low high duration". Rumble applies to every
// object the line may run for.
class CRumbleCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (args.NumArgsIs(2) && args.ArgIs(1, "stop")) {
            clearRumbles();
            return;
        }
        if (args.HasArgs(4)) addRumble(args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3));
    }
};

// Each command object is declared before its registrar because objects in one source file are
// built in order and the registrar takes a reference to the command.
CCamShakeCommand  g_camShake;
CConsoleRegistrar g_camShakeReg(g_camShake, "camShake",
                                "camShake radius strength duration: shakes the camera from the target");
CRumbleCommand    g_rumble;
CConsoleRegistrar g_rumbleReg(g_rumble, "rumble",
                              "rumble stop | rumble low high duration: a rumble record (pads are not driven)");

}  // namespace

bool addCameraShake(const Vec3& position, float radius, float strength, float duration) {
    // Written as a negated comparison so that NaN is refused too; updateCameraShake divides by the
    // duration.
    if (!state().effectsOn || !(duration > 0.0f))
        return false;
    state().shakes.push_back({position, radius, strength, duration, duration});
    return true;
}

void addRumble(float low, float high, float duration) {
    state().rumbles.push_back({low, high, duration, duration});
}

void updateCameraShake(float dt) {
    ShakeState& s = state();
    s.matrix = matIdentity();
    s.tilt = {0.0f, 0.0f, 0.0f};

    // Nothing ages on this path, so under the free camera the shakes keep their time left and
    // resume from there afterwards.
    if ((s.shakes.empty() && s.rumbles.empty()) || isFreeCam()) {
        s.motorsOn = false;
        setBlurZoomStrength(0.0f);
        return;
    }

    if (!s.shakes.empty()) {
        const Vec3 eye = getView().eye;
        const CScreenSize& screen = getScreenSizeRecord();
        Vec3 offset = {0.0f, 0.0f, 0.0f};
        float best = 0.0f;
        for (const CCameraShake& shake : s.shakes) {
            const float d = vec3Length(shake.position - eye);
            if (!(d <= shake.radius)) continue;
            // With radius 100, strength 4, distance 25 and half the time left, a is 0.75 x 4 x 0.5
            // = 1.5.
            const float a = (1.0f - d / shake.radius) * shake.strength * (shake.timeLeft / shake.duration);
            offset.x += lehmerRandRange(-a, 2.0f * a);
            offset.z += lehmerRandRange(-a, 2.0f * a);
            // best rises only for a shake that is on the screen, so a stronger one outside it does
            // not keep a weaker visible one from driving the blur.
            if (!(a > best)) continue;
            float x = 0.0f, y = 0.0f;
            worldToScreen(shake.position, x, y);
            x /= screen.width;
            y /= screen.height;
            if (x > 0.0f && x < 1.0f && y > 0.0f && y < 1.0f) {
                best = a;
                setBlurZoomStrength(a * kShakeBlurZoomScale);
                setBlurCenter(x, y);
            }
        }
        matrixRotateEulerXZY(s.matrix, offset.x, 0.0f, offset.z);
        s.tilt = offset;

        size_t kept = 0;
        for (size_t i = 0; i < s.shakes.size(); ++i) {
            CCameraShake shake = s.shakes[i];
            // Ageing follows the tilt, so even a shake shorter than one frame counts once at its
            // full time factor.
            shake.timeLeft -= dt;
            if (shake.timeLeft > 0.0f) s.shakes[kept++] = shake;
        }
        s.shakes.resize(kept);
    }

    ageRumbles(dt);
}

const Matrix4* getCameraShakeMatrix() {
    return &state().matrix;
}

// The matrix and tilt of the last update stay until the next one resets them.
void clearCameraShakes() {
    state().shakes.clear();
}

void clearRumbles() {
    state().rumbles.clear();
}

const std::vector<CCameraShake>& cameraShakes() {
    return state().shakes;
}

const std::vector<CRumble>& rumbles() {
    return state().rumbles;
}

Vec3 cameraShakeTilt() {
    return state().tilt;
}

bool rumbleMotorsOn() {
    return state().motorsOn;
}

// Switching off only stops new shakes from being added; those already listed run out normally.
void setCameraEffectsEnabled(bool on) {
    state().effectsOn = on;
}

bool cameraEffectsEnabled() {
    return state().effectsOn;
}

void cameraShakeResetForTest() {
    state() = ShakeState();
}
