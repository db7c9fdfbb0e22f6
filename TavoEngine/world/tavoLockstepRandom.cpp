#include "TavoEngine/world/tavoLockstepRandom.h"

#include "TavoEngine/world/tavoSession.h"

namespace {

// One step on the session record's lanes.
uint32_t stepSessionLanes() {
    CSessionRecord& s = sessionRecord();
    LockstepLanes lanes = {s.laneZ, s.laneW};
    const uint32_t value = lockstepLanesStep(lanes);
    s.laneZ = lanes.z;
    s.laneW = lanes.w;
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
    const CSessionRecord& s = sessionRecord();
    return {s.laneZ, s.laneW};
}

void lockstepRandomSetLanes(const LockstepLanes& lanes) {
    CSessionRecord& s = sessionRecord();
    s.laneZ = lanes.z;
    s.laneW = lanes.w;
}
