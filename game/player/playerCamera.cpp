// The player's follow camera (see player.h, `UpdateCamera`).
//
// Runs once per drawn frame, outside the tick. It writes only the player's
// three smoothed offsets, its sight-line lift and the spectator camera's
// smoothed command offset and look-at point: nothing the sync checksum
// reads. Its ray queries only read the physics world. Every smoothing
// factor applies once per call, so the camera settles in the same number of
// frames however long the frames take.

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "game/player/player.h"

namespace {

constexpr float kCameraOffsetSmoothing  = 0.08f;   // the form offsets, per frame
constexpr float kCommandOffsetSmoothing = 0.01f;   // the "camera offset" and close-zoom target, per frame
constexpr float kFreeCameraLookDistance = 40.0f;
constexpr float kHandOverJumpDistanceSq = 0.5f;    // the look-at point jumps beyond sqrt(0.5)
constexpr float kAllyPullRange          = 32.0f;
constexpr float kAllyPullDivisor        = 96.0f;
constexpr float kAllyPullMax            = 0.5f;

// The sight-line lift: what the named query mask "cameraSeg" holds (the
// level's structures and scenery) must not stand between the eye and the
// look-at point (the craft's middle). The sight line ends short of it, so
// what the craft stands on does not count. The eye rises in steps up to the
// highest lift; it rises quickly and comes down slowly, and 0.6 of the lift
// goes to the look-at point too, so the view tilts down much less than the
// sight line: the field ahead stays in the frame, the craft below the
// middle of the screen.
constexpr float kLiftSightShort  = 1.0f;
constexpr float kLiftStep        = 0.5f;
constexpr float kLiftMax         = 24.0f;
constexpr float kLiftRise        = 0.3f;    // per frame, toward a higher lift
constexpr float kLiftFall        = 0.05f;   // per frame, toward a lower one
constexpr float kLiftTargetShare = 0.6f;

float clampAxis(float v, float lo, float hi) {
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// Per axis into the level's camera bounds (the session record's current
// extents).
Vec3 clampToCameraBounds(const Vec3& v) {
    const CSessionRecord& session = sessionRecord();
    return {clampAxis(v.x, session.currentMin.x, session.currentMax.x),
            clampAxis(v.y, session.currentMin.y, session.currentMax.y),
            clampAxis(v.z, session.currentMin.z, session.currentMax.z)};
}

// Keeps the view inside the bounds. Without a level camera yaw the eye is
// clamped and the target keeps its offset from it. With one the target is
// clamped (in the level camera's frame when the first force box turns with
// it, else in world axes) and the eye's offset is turned by the level
// camera.
void clampView(int slot, Vec3& eye, Vec3& target) {
    const Vec3 d = eye - target;
    if (levelCameraYaw(slot) == 0.0f) {
        eye    = clampToCameraBounds(eye);
        target = eye - d;
        return;
    }
    if (levelForceBoxRotates()) {
        const Vec3 turned = clampToCameraBounds(vec3TransformVector(target, levelCameraRotation(slot)));
        target = vec3TransformVector(turned, levelCameraInverseRotation(slot));
    } else {
        target = clampToCameraBounds(target);
    }
    eye = target + vec3TransformVector(d, levelCameraRotation(slot));
}

// The lowest rise of the eye (a multiple of the step) over which the sight
// line from it to the look-at point is clear; 0 when it is clear already,
// when no rise up to the highest clears it (the look-at point inside or
// under something) or when the physics world or the data's mask is missing.
float sightLineLift(const Vec3& eye, const Vec3& target) {
    if (!physIsReady())
        return 0.0f;
    // An undefined mask answers all groups: crafts and units would block.
    const uint32_t mask = physGroupMaskByName("cameraSeg");
    if (mask == kPhysAllGroups || mask == 0)
        return 0.0f;
    for (float lift = 0.0f; lift <= kLiftMax; lift += kLiftStep) {
        const Vec3 from = {eye.x, eye.y, eye.z + lift};
        const Vec3 line = target - from;
        const float length = vec3Length(line);
        if (length <= kLiftSightShort)
            return 0.0f;
        const Vec3 to = from + line * ((length - kLiftSightShort) / length);
        if (!physRayTest(from, to, mask, nullptr, nullptr))
            return lift;
    }
    return 0.0f;
}

// The normal follow of the player's active craft (false without one): the
// form offsets smoothed toward the definition's (with the close zoom's
// added), blended by the craft's camera blend, then the command offset and
// the form position offset, each smoothed.
bool followCamera(CPlayer& player, Vec3& eye, Vec3& target) {
    const CVarnTitan* active = player.GetActiveCraft();
    if (active == nullptr)
        return false;
    const Vec3 p = player.dead && player.input.IsHeld(kActDeathCam) ? player.deathPosition : active->Position();

    Vec3 ground = player.def.GndCameraOffset;
    Vec3 air    = player.def.AirCameraOffset;
    Vec3 extraTarget = {0.0f, 0.0f, 0.0f};
    SSpectatorCamera& spectator = spectatorCamera;
    if (player.closeZoom || spectator.closeView) {
        ground      += player.def.CloseZoomOffset;
        air         += player.def.CloseZoomOffset;
        extraTarget = player.def.CloseZoomTgtOffset;
    }
    player.smoothedGroundOffset += (ground - player.smoothedGroundOffset) * kCameraOffsetSmoothing;
    player.smoothedAirOffset    += (air - player.smoothedAirOffset) * kCameraOffsetSmoothing;

    const CCraftControl& block =
        active->control != nullptr ? *active->control : player.control[active == player.secondCraft ? 1 : 0];
    const float blend = block.cameraBlend;
    eye    = p + player.smoothedGroundOffset + (player.smoothedAirOffset - player.smoothedGroundOffset) * blend;
    target = p;

    spectator.smoothedOffset += ((extraTarget + spectator.offset) - spectator.smoothedOffset) * kCommandOffsetSmoothing;
    eye    += spectator.smoothedOffset;
    target += spectator.smoothedOffset;

    const Vec3& form = active->IsFlying() ? player.def.VarnCameraPosOffsetAir : player.def.VarnCameraPosOffsetRobot;
    player.smoothedFormOffset += (form - player.smoothedFormOffset) * player.def.VarnCameraPosOffsetSlew;
    eye    += player.smoothedFormOffset;
    target += player.smoothedFormOffset;
    return true;
}

}  // namespace

Vec3 CPlayer::CameraFocusWithAllies() const {
    const CVarnTitan* own = GetActiveCraft();
    const Vec3 p = own != nullptr ? own->Position() : deathPosition;
    int allies[kPlayingSlots];
    const int count = GetAllies(allies);
    Vec3 focus = p;
    if (count <= 1)
        return focus;
    for (int i = 0; i < count; ++i) {
        const int slot = allies[i];
        if (slot == index || !playerExists(slot))
            continue;
        const CVarnTitan* ally = playerAt(slot)->GetActiveCraft();
        if (ally == nullptr)
            continue;
        const Vec3 toAlly = ally->Position() - p;
        const float distance = vec3Length(toAlly);
        if (distance >= kAllyPullRange)
            continue;
        focus += toAlly * clampAxis((kAllyPullRange - distance) / kAllyPullDivisor, 0.0f, kAllyPullMax);
    }
    return focus;
}

bool CPlayer::UpdateCamera(CGameCameraPose& pose) {
    pose.up = {0.0f, 0.0f, 1.0f};
    if (isFreeCam()) {
        pose.position  = freeCameraPosition();
        pose.direction = freeCameraDirection();
        pose.lookAt    = pose.position + pose.direction * kFreeCameraLookDistance;
        return true;
    }

    const SSpectatorCamera& spectator = spectatorCamera;
    const bool spectating = netIsSpectating() || replayIsPlaying();
    Vec3 eye;
    Vec3 target;
    if (spectating && spectator.manualCamera) {
        target = spectator.manualPoint;
        eye    = target + def.AirCameraOffset;
    } else if (spectating && spectator.teamCamera && GetActiveCraft() != nullptr) {
        target = CameraFocusWithAllies();
        eye    = target + def.AirCameraOffset;
    } else if (!followCamera(*this, eye, target)) {
        return false;
    }

    clampView(index, eye, target);

    // The spectator's look-at point takes the view's; it jumps there when
    // the view left it (a clamp, the team view, another player).
    if (spectating)
        cameraSmoothFollow(target, vec3LengthSq(target - spectator.manualPoint) > kHandOverJumpDistanceSq);

    // After the hand-over: the spectator's point stays on the ground.
    const float lift = sightLineLift(eye, target);
    cameraLift += (lift - cameraLift) * (lift > cameraLift ? kLiftRise : kLiftFall);
    eye.z    += cameraLift;
    target.z += cameraLift * kLiftTargetShare;

    pose.position = eye;
    pose.lookAt   = target;
    const Vec3 forward = target - eye;
    if (!vec3IsZero(forward))
        pose.direction = vec3Normalized(forward);
    return true;
}
