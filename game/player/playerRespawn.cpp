// Putting a player's craft back at its spawn point.
//
// The spawn point is a computer player's start position, or a human slot's
// start when the map set one (else where the craft stands). The craft is
// lifted 5.5 units above it, stopped, turned to face the map's centre in
// the ground plane (when it is more than 10 units from the origin; else it
// keeps its heading, levelled) and its player's respawn reset runs. Forcing
// a walking craft back into the flying form comes with the transform code,
// and placing the pets with the followers.

#include <cmath>

#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/player/player.h"

namespace {

constexpr float kRespawnLift         = 5.5f;
constexpr float kFaceCentreDistance2 = 100.0f;   // beyond 10 units the craft faces the centre

}  // namespace

void CPlayer::RespawnCraft(CVarnTitan* target, bool reset) {
    if (target == nullptr)
        return;
    Vec3 p = target->Position();
    if (computerPlayer) {
        p = aiStartPosition;
    } else {
        const CPlayerStart& start = playerStart(index);
        if (start.set)
            p = start.position;
    }
    p.z += kRespawnLift;
    physSetLinearVelocity(target, {0.0f, 0.0f, 0.0f});
    physSetAngularVelocity(target, {0.0f, 0.0f, 0.0f});

    const Vec3 up = {0.0f, 0.0f, 1.0f};
    Vec3 forward;
    if (p.x * p.x + p.y * p.y + p.z * p.z > kFaceCentreDistance2) {
        forward = {-p.x, -p.y, 0.0f};
    } else {
        const Matrix4& w = target->worldMatrix;
        forward = {w.m[4], w.m[5], 0.0f};
    }
    if (forward.x == 0.0f && forward.y == 0.0f)
        forward = {0.0f, 1.0f, 0.0f};
    forward = vec3Normalized(forward);
    const Vec3 right = vec3Cross(forward, up);
    Matrix4 m = matIdentity();
    m.m[0] = right.x;    m.m[1] = right.y;    m.m[2] = right.z;
    m.m[4] = forward.x;  m.m[5] = forward.y;  m.m[6] = forward.z;
    m.m[8] = up.x;       m.m[9] = up.y;       m.m[10] = up.z;
    m.m[12] = p.x;       m.m[13] = p.y;       m.m[14] = p.z;
    target->SetTransform(m);

    ResetForRespawn(target, reset);
}
