#include "TavoEngine/core/tavoLockstepRandom.h"

namespace {

// The lanes: the session record's once the session has bound them, these
// until then.
LockstepLanes g_ownLanes = {kLockstepSeedZ, kLockstepSeedW};
uint32_t*     g_laneZ    = &g_ownLanes.z;
uint32_t*     g_laneW    = &g_ownLanes.w;

// One step on the session record's lanes.
uint32_t stepSessionLanes() {
    LockstepLanes lanes = {*g_laneZ, *g_laneW};
    const uint32_t value = lockstepLanesStep(lanes);
    *g_laneZ = lanes.z;
    *g_laneW = lanes.w;
    return value;
}

}  // namespace

uint32_t lockstepLanesStep(LockstepLanes& lanes) {
    lanes.z = 36969u * (lanes.z & 0xFFFFu) + (lanes.z >> 16);
    lanes.w = 18000u * (lanes.w & 0xFFFFu) + (lanes.w >> 16);
    return (lanes.z << 16) + lanes.w;
}

float lockstepRangeFromValue(uint32_t value, float base, float span) {
    // value * 2^-32 is exact in double; the narrowing to float is the one
    // rounding of the fraction (values near 2^32 round up to exactly 1).
    const float fraction = static_cast<float>(static_cast<double>(value) * (1.0 / 4294967296.0));
    return static_cast<float>(static_cast<double>(base) +
                              static_cast<double>(span) * static_cast<double>(fraction));
}

int32_t lockstepRandom() {
    return static_cast<int32_t>(stepSessionLanes() & 0x7FFFFFFFu);
}

float lockstepRandomRange(float base, float span) {
    return lockstepRangeFromValue(stepSessionLanes(), base, span);
}

void lockstepRandomReseed() {
    lockstepRandomSetLanes({kLockstepSeedZ, kLockstepSeedW});
}

LockstepLanes lockstepRandomLanes() {
    return {*g_laneZ, *g_laneW};
}

void lockstepRandomSetLanes(const LockstepLanes& lanes) {
    *g_laneZ = lanes.z;
    *g_laneW = lanes.w;
}

void lockstepRandomBindLanes(uint32_t* laneZ, uint32_t* laneW) {
    if (laneZ == nullptr || laneW == nullptr) return;
    g_laneZ = laneZ;
    g_laneW = laneW;
}
