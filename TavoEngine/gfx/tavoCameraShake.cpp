#include "TavoEngine/gfx/tavoCameraShake.h"

namespace {

struct ShakeState {
    bool                      effectsOn = true;
    std::vector<CCameraShake> shakes;
    std::vector<CRumble>      rumbles;
};

ShakeState& state() {
    static ShakeState s;
    return s;
}

}  // namespace

bool addCameraShake(const Vec3& position, float radius, float strength, float duration) {
    if (!state().effectsOn || !(duration > 0.0f))
        return false;
    state().shakes.push_back({position, radius, strength, duration, duration});
    return true;
}

void addRumble(float low, float high, float duration) {
    state().rumbles.push_back({low, high, duration, duration});
}

void updateCameraShakes(float dt) {
    std::vector<CCameraShake> kept;
    for (CCameraShake shake : state().shakes) {
        shake.timeLeft -= dt;
        if (shake.timeLeft > 0.0f) kept.push_back(shake);
    }
    state().shakes.swap(kept);
}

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

void setCameraEffectsEnabled(bool on) {
    state().effectsOn = on;
}

bool cameraEffectsEnabled() {
    return state().effectsOn;
}
