/*
 * Turns "camera" command lines, minimap points, scrolls and drags into changes of the shared
 * `watchedPlayer` and `spectatorCamera`, then builds the frame's view from that state. The command
 * handler checks its tokens first and passes good values to the watching and manual-camera
 * functions, which set state and draw nothing. `updateGameCamera` later reads that state: it takes
 * the watched player's pose, mixes in the previously watched player's pose while a switch blend
 * runs, and hands the result to `applyCameraBlend`. That order matters, because the level-camera
 * blend uses the finished game view for an end that has no level camera.
 */
#include "game/match/spectatorCamera.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/minimap.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"

namespace {

bool spectatingOrReplaying() {
    return netIsSpectating() || replayIsPlaying();
}

// The symbol holds a copy of the slot, so every change of `watchedPlayer` here is followed by this
// call; without it, readers of the symbol would keep the old slot.
void publishWatched() {
    symSetInt(kWatchSymbol, watchedPlayer);
}

// Null stands for both an empty slot and a player without a craft, so callers need only one test
// before using a position.
const CVarnTitan* craftOf(int slot) {
    return playerExists(slot) ? playerAt(slot)->GetActiveCraft() : nullptr;
}

// Token i as a finite number; reports and answers false otherwise.
bool argNumber(const CConsoleArgs& args, int i, float& out) {
    const char* text = args.Arg(i);
    char* end = nullptr;
    const float value = text != nullptr ? std::strtof(text, &end) : 0.0f;
    // `end` must have moved and reached the terminator, so "" and "12abc" are refused. The finite
    // test refuses "nan", "inf" and values too large for a float. `out` is written only on
    // success.
    if (text == nullptr || end == text || *end != '\0' || !std::isfinite(value)) {
        args.UnknownArg(i, "expecting a number");
        return false;
    }
    out = value;
    return true;
}

// Token i as a slot number (digits only, within the int range).
bool argSlot(const CConsoleArgs& args, int i, int& out) {
    const char* text = args.Arg(i);
    bool digits = text != nullptr && text[0] != '\0';
    for (const char* p = text; digits && *p != '\0'; ++p)
        digits = *p >= '0' && *p <= '9';
    errno = 0;
    const long value = digits ? std::strtol(text, nullptr, 10) : -1;
    // Where long is 64 bits the INT_MAX comparison catches large values; where it is 32 bits
    // strtol reports them through errno, which is why errno is cleared first. A sign is not a
    // digit, so "-1" and "+1" are refused. There is no upper slot limit here: `cameraWatchSlot`
    // turns slots past the last into 0.
    if (!digits || errno != 0 || value > INT_MAX) {
        args.UnknownArg(i, "expecting a player slot");
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

void watchCommand(const CConsoleArgs& args) {
    int slot = 0;
    const bool named = args.ArgIs(2, "next") || args.ArgIs(2, "nearestAlly") || args.ArgIs(2, "nearestEnemy") ||
                       args.ArgIs(2, "nextAlly");
    // The slot is parsed before any flag is cleared, so a bad token leaves the manual and team
    // camera as they were.
    if (args.HasArgs(3) && !named && !argSlot(args, 2, slot))
        return;
    spectatorCamera.manualCamera = false;
    spectatorCamera.teamCamera   = false;
    if (!args.HasArgs(3))
        cameraWatchLocal();
    else if (args.ArgIs(2, "next"))
        cameraWatchSlot(watchedPlayer + 1);
    else if (args.ArgIs(2, "nearestAlly"))
        cameraWatchSlot(cameraNearestSlot(true));
    else if (args.ArgIs(2, "nearestEnemy"))
        cameraWatchSlot(cameraNearestSlot(false));
    else if (args.ArgIs(2, "nextAlly"))
        cameraWatchSlot(cameraNextAllySlot());
    else
        cameraWatchSlot(slot);
}

void cameraCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2))
        return;
    if (args.ArgIs(1, "watch")) {
        watchCommand(args);
    } else if (args.ArgIs(1, "offset")) {
        // Parsed into a local first, so "offset 1 2 x" does not leave a half-changed offset
        // behind.
        Vec3 offset;
        if (args.HasArgs(5) && argNumber(args, 2, offset.x) && argNumber(args, 3, offset.y) &&
            argNumber(args, 4, offset.z))
            spectatorCamera.offset = offset;
    } else if (args.ArgIs(1, "specPos")) {
        float u = 0.0f;
        float v = 0.0f;
        if (args.HasArgs(4) && argNumber(args, 2, u) && argNumber(args, 3, v))
            cameraSpecPos(u, v);
    } else if (args.ArgIs(1, "specScroll")) {
        float dx = 0.0f;
        float dy = 0.0f;
        if (args.HasArgs(4) && argNumber(args, 2, dx) && argNumber(args, 3, dy))
            cameraSpecScroll(dx, dy);
    } else if (args.ArgIs(1, "teamMode")) {
        int slot = 0;
        if (!args.HasArgs(3) || !argSlot(args, 2, slot))
            return;
        // Only the lowest bit counts: with slot 2 watched, "teamMode 0" keeps slot 2, while
        // "teamMode 1" moves to slot 1 or the next occupied one.
        if ((slot & 1) != (watchedPlayer & 1))
            cameraWatchSlot(slot);
        spectatorCamera.teamCamera = true;
    } else if (args.ArgIs(1, "to")) {
        float rate = 1.0f;
        // A rate that is given but unreadable cancels the blend; a missing one leaves 1, at which
        // the phase takes 90 frames to reach pi.
        if (!args.HasArgs(3) || (args.HasArgs(4) && !argNumber(args, 3, rate)))
            return;
        gameCameraBlend().BlendTo(args.Arg(2), rate);
    } else if (args.ArgIs(1, "update")) {
        if (args.HasArgs(3) && !updateLevelCamera(args.Arg(2), args, 3))
            args.UnknownArg(2, "no level camera of that name");
    }
}

CConsoleRegistrar g_cameraReg("camera", cameraCommand, false,
                              "camera watch [next|nearestAlly|nearestEnemy|nextAlly|<slot>] | offset x y z | "
                              "specPos u v | specScroll dx dy | teamMode n | to <camera> [rate] | "
                              "update <camera> options");

}  // namespace

// ---------------------------------------------------------------------------
// Watching

void cameraWatchSlot(int slot) {
    int s = slot < 0 ? 0 : slot;
    if (s != 0) {
        // With players in slots 0, 1 and 4, asking for 2 gives 4, and asking for 5 runs past the
        // end and gives 0. This is what makes "watch next" wrap around.
        while (s < kWatchableSlots && !playerExists(s))
            ++s;
        if (s >= kWatchableSlots)
            s = 0;
    }
    // Leaving here also keeps a running switch blend going and queues no menu command.
    if (s == watchedPlayer)
        return;

    // The old slot is kept because `watchedPlayer` is overwritten below, while the blend and the
    // HUD still need it.
    const int old = watchedPlayer;
    const CVarnTitan* from = craftOf(old);
    const CVarnTitan* to   = craftOf(s);
    // Squared lengths avoid a root: crafts 30 units apart give 900 and blend, 40 apart give 1600
    // and cut. If either craft is missing there is no distance to measure, so the view cuts.
    if (from != nullptr && to != nullptr && vec3LengthSq(from->Position() - to->Position()) < kCameraCutDistanceSq) {
        spectatorCamera.previousWatched = old;
        spectatorCamera.switchBlend     = 0.0f;
    } else {
        // A cut: no blend may carry the view across the distance.
        spectatorCamera.previousWatched = -1;
        spectatorCamera.switchBlend     = 0.0f;
    }

    watchedPlayer = s;
    publishWatched();
    if (inGame) {
        hudSelectForPlayer(s);
        hudShowBuildTabs(s, old);
    }

    respawnWaitFollow(s);
}

// When an eliminated player is watched while spectating, in a replay or after the match, neither
// command is queued, so this call leaves the menu as it is.
void respawnWaitFollow(int slot) {
    if (!playerExists(slot) || !playerAt(slot)->dead) {
        consoleQueue("clearmenu RespawnInfo.txt");
    } else if (!spectatingOrReplaying() && !matchOver) {
        consoleQueue("loadmenu Singleton RespawnInfo.txt");   // watching another eliminated player keeps one
    }
}

// Unlike `cameraWatchSlot`, this does not look for an occupied slot; `updateGameCamera` falls back
// to slot 0 if nobody is there.
void cameraWatchLocal() {
    watchedPlayer = netLocalPlayerIndex();
    publishWatched();
}

int cameraNextAllySlot() {
    const int watched = watchedPlayer;
    const int local   = netLocalPlayerIndex();
    if (!playerExists(watched) || !playerExists(local))
        return watched;
    const int team = playerAt(watched)->team;
    // From a player of another team, the first step goes back to the local player; later calls
    // then walk through that team.
    if (playerAt(local)->team != team)
        return local;
    const int count = playerCount();
    for (int s = watched + 1; s < count; ++s)
        if (playerExists(s) && playerAt(s)->team == team)
            return s;
    // Wraps to the slots below the watched one: with allies in 1 and 3 and slot 3 watched, the
    // first loop finds nothing and this one gives 1.
    for (int s = 0; s < watched; ++s)
        if (playerExists(s) && playerAt(s)->team == team)
            return s;
    return watched;
}

int cameraNearestSlot(bool ally) {
    // An empty watched slot is repaired here, so this query can change `watchedPlayer`.
    if (!playerExists(watchedPlayer)) {
        watchedPlayer = 0;
        publishWatched();
    }
    const int watched = watchedPlayer;
    const CVarnTitan* own = craftOf(watched);
    if (own == nullptr)
        return watched;
    const int team = playerAt(watched)->team;
    int   best       = watched;
    float bestDistSq = 0.0f;
    const int count = playerCount();
    for (int s = 0; s < count; ++s) {
        const CVarnTitan* craft = s != watched ? craftOf(s) : nullptr;
        // Skips the watched slot, slots without a craft, and players on the wrong side for `ally`.
        if (craft == nullptr || (playerAt(s)->team == team) != ally)
            continue;
        const float distSq = vec3LengthSq(craft->Position() - own->Position());
        // `best == watched` means no candidate yet, since the watched slot is never one; the first
        // candidate is therefore taken without comparing against the initial 0. If none is found,
        // the watched slot is returned and watching it changes nothing.
        if (best == watched || distSq < bestDistSq) {
            best       = s;
            bestDistSq = distSq;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// The manual camera

void cameraSpecPos(float u, float v) {
    if (!spectatingOrReplaying())
        return;
    Vec3 point = {0.0f, 0.0f, 0.0f};
    minimapMapToWorld(u, v, point.x, point.y);
    float height = 0.0f;
    if (sampleMapHeightAt(point, height))
        point.z = height;

    SSpectatorCamera& camera = spectatorCamera;
    // The frame is stored on every call, jump or not, so calls at frames 100, 103 and 106 are each
    // 3 frames apart and keep gliding. `specPosSeen` covers the first call, when no earlier frame
    // exists to compare with.
    const bool waited = !camera.specPosSeen || frameCounter - camera.specPosFrame > kSpecPosJumpFrames;
    if (waited && vec3LengthSq(point - camera.manualPoint) >= kSpecPosJumpDistanceSq)
        camera.manualPoint = point;
    camera.manualTarget = point;
    camera.specPosFrame = frameCounter;
    camera.specPosSeen  = true;
    camera.manualCamera = true;
    camera.teamCamera   = false;
}

void cameraSpecScroll(float dx, float dy) {
    Vec3 step = {dx, dy, 0.0f};
    const int slot = netLocalPlayerIndex();
    if (levelCameraYaw(slot) != 0.0f)
        step = vec3TransformVector(step, levelCameraRotation(slot));
    SSpectatorCamera& camera = spectatorCamera;
    // Point and target move by the same step, so a glide in progress keeps its remaining distance.
    camera.manualPoint  += step;
    camera.manualTarget += step;
    camera.manualCamera = true;
    camera.teamCamera   = false;
}

void cameraSmoothFollow(const Vec3& target, bool reset) {
    SSpectatorCamera& camera = spectatorCamera;
    // Following the player's look-at point while the manual camera is off means that switching it
    // on by a scroll or drag starts from the current view.
    if (!camera.manualCamera || reset) {
        camera.manualPoint  = target;
        camera.manualTarget = target;
        return;
    }
    const Vec3 toTarget = camera.manualTarget - camera.manualPoint;
    const float distance = vec3Length(toTarget);
    // Landing exactly on the target prevents overshoot and also a division by zero when the
    // distance is 0. Over flat ground, a target 10 units away takes three steps of 2.67 and lands
    // on the fourth call.
    if (distance <= kManualCameraSpeed)
        camera.manualPoint = camera.manualTarget;
    else
        camera.manualPoint += toTarget * (kManualCameraSpeed / distance);
    float height = 0.0f;
    if (sampleMapHeightAt(camera.manualPoint, height))
        camera.manualPoint.z = height;
}

void cameraDrag(const Vec3& before, const Vec3& after) {
    SSpectatorCamera& camera = spectatorCamera;
    // The point moves against the pointer: ground x going from 10 to 12 shifts it by -2, so the
    // ground appears to stick to the pointer.
    camera.manualPoint.x += before.x - after.x;
    camera.manualPoint.y += before.y - after.y;
    // Drops any glide still under way, which would otherwise pull the view back toward the old
    // target.
    camera.manualTarget = camera.manualPoint;
    camera.manualCamera = true;
}

// ---------------------------------------------------------------------------
// The game camera

void applyCameraBlend(CCameraBlend& blend, CGameCameraPose& pose) {
    const int cameraCount = static_cast<int>(levelCameras().size());
    const bool fromValid = blend.from >= 0 && blend.from < cameraCount;
    const bool toValid   = blend.to >= 0 && blend.to < cameraCount;
    // With neither end valid the pose stays untouched and the phase does not advance.
    if (!fromValid && !toValid)
        return;

    // Copied before the "to" camera overwrites `pose`, so a missing "from" end still has the game
    // view to start from.
    CGameCameraPose from = pose;
    if (fromValid) {
        const CLevelCamera& camera = levelCameraAt(blend.from);
        from.position = camera.position;
        from.lookAt   = camera.lookAt;
        from.fov      = camera.fov;
        pose.fromFov  = camera.fov;
    }
    if (toValid) {
        const CLevelCamera& camera = levelCameraAt(blend.to);
        pose.position  = camera.position;
        pose.lookAt    = camera.lookAt;
        pose.direction = camera.direction;
        pose.up        = camera.up;
        pose.fov       = camera.fov;
        pose.toFov     = camera.fov;
    }

    // Phase 0 gives w = 1, all "from"; pi/2 gives an even mix; pi gives 0, all "to".
    const float w = (mCos(blend.phase) + 1.0f) * 0.5f;
    pose.position = pose.position + (from.position - pose.position) * w;
    pose.lookAt   = pose.lookAt + (from.lookAt - pose.lookAt) * w;
    pose.fov      = pose.fov + (from.fov - pose.fov) * w;
    // Recomputed from the mixed points so that the view really faces the mixed look-at point.
    pose.direction = vec3Normalized(pose.lookAt - pose.position);
    pose.blend     = 1.0f - w;
    // An up vector parallel to the view direction cannot define the camera's sideways axis, so one
    // lying flat is used.
    if (mAbs(pose.direction.z) >= kCameraUpLimit)
        pose.up = {1.0f, 0.0f, 0.0f};

    // Advanced after use, so the first frame shows phase 0. The clamps hold the view at the end it
    // reached, and a negative rate runs the blend back to "from".
    blend.phase += blend.rate * kLevelCameraBlendStep;
    if (blend.phase > kPi)
        blend.phase = kPi;
    if (blend.phase < 0.0f)
        blend.phase = 0.0f;
}

bool updateGameCamera(CGameCameraPose& pose) {
    const int count = playerCount();
    if (count == 0)
        return false;
    const int before = watchedPlayer;
    if (!playerExists(watchedPlayer))
        watchedPlayer = 0;
    watchedPlayer %= count;
    if (watchedPlayer != before)
        publishWatched();
    // Checked again because slot 0, or the slot left by the modulo, may be empty too.
    if (!playerExists(watchedPlayer))
        return false;
    playerAt(watchedPlayer)->UpdateCamera(pose);

    SSpectatorCamera& camera = spectatorCamera;
    if (camera.previousWatched >= 0) {
        CGameCameraPose previous;
        previous.fov = 45.0f;
        // A previous player that is gone, or has no camera left (its craft
        // is gone), ends the blend: there is no view to come from.
        if (!playerExists(camera.previousWatched) || !playerAt(camera.previousWatched)->UpdateCamera(previous)) {
            camera.previousWatched = -1;
            camera.switchBlend     = 0.0f;
        } else {
            // Only position and look-at point are mixed; the field of view stays the watched
            // player's. At 0.035 a frame the blend ends after 90 frames.
            const float w = (mCos(camera.switchBlend) + 1.0f) * 0.5f;
            pose.position = pose.position + (previous.position - pose.position) * w;
            pose.lookAt   = pose.lookAt + (previous.lookAt - pose.lookAt) * w;
            camera.switchBlend += kSwitchBlendStep;
            if (camera.switchBlend >= kPi) {
                camera.previousWatched = -1;
                camera.switchBlend     = 0.0f;
            }
        }
    }

    applyCameraBlend(gameCameraBlend(), pose);
    return true;
}

void cameraFollowReset() {
    spectatorCamera.offset         = {0.0f, 0.0f, 0.0f};
    spectatorCamera.smoothedOffset = {0.0f, 0.0f, 0.0f};
}

void spectatorCameraEndGameReset() {
    SSpectatorCamera& camera = spectatorCamera;
    camera.previousWatched = -1;
    camera.switchBlend     = 0.0f;
    camera.manualCamera    = false;
    camera.teamCamera      = false;
    // Lets the next "specPos" jump however recently the last one came.
    camera.specPosSeen     = false;
    camera.closeView       = false;
    gameCameraBlend().Reset();
}
