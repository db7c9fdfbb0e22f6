#include "TavoEngine/gfx/tavoDecals.h"

#include "TavoEngine/world/tavoSession.h"

namespace {

struct DecalState {
    bool      enabled = true;
    CDecalLog log;
};

DecalState& decals() {
    static DecalState s;
    return s;
}

bool suspended() {
    return (getSessionFlags() & (kSessionNoDraw | kSessionSkipping)) != 0;
}

void record(const Vec3& position, uint32_t type, float angle, bool timed) {
    DecalState& s = decals();
    if (!s.enabled || type == 0 || suspended()) return;
    ++s.log.spawned;
    if (static_cast<int>(s.log.latest.size()) >= kDecalLogLimit) s.log.latest.erase(s.log.latest.begin());
    s.log.latest.push_back({position, type, angle, timed});
}

}  // namespace

void spawnDecal(const Vec3& position, uint32_t typeHash) {
    record(position, typeHash, 0.0f, false);
}

void spawnDecalTimed(const Vec3& position, uint32_t typeHash, float angleDegrees) {
    record(position, typeHash, angleDegrees, true);
}

void setDecalsEnabled(bool on) {
    decals().enabled = on;
}

bool decalsEnabled() {
    return decals().enabled;
}

void clearDecals() {
    decals().log.latest.clear();
}

const CDecalLog& decalLog() {
    return decals().log;
}

void decalLogResetForTest() {
    decals() = DecalState();
}
