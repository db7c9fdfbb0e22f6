#pragma once
// The spectator camera, the game camera's step and the "camera" command.
//
// The game camera normally follows one player's craft: the watched player
// (`watchedPlayer`, matchState.h), which the HUD follows too and which is
// published in the symbol "_CWatch_". A spectator (of a network game or of a
// replay) may instead place a manual camera from the minimap, scroll it or
// drag it, and may switch to the team view. Key bindings, menus and level
// scripts drive all of it through the "camera" command; the game object
// passes the spectator's mouse drag on (`cameraDrag`). The state lives in
// `spectatorCamera` (matchState.h); this module and the match reset write it.
//
// Watching a slot (`cameraWatchSlot`, slot s):
//   1. unless s is 0, s moves forward to the first slot from s on that has
//      a player; past slot 5 it becomes 0 (slot 0 is taken unchecked);
//   2. an s already watched changes nothing;
//   3. when both crafts are known and lie less than 35 units apart, the game
//      camera blends over from the old player's view (previous watched
//      player, switch angle 0); otherwise it cuts (any running switch blend
//      ends);
//   4. `watchedPlayer` = s, "_CWatch_" = s; in a match the HUD selects s
//      and shows its build tabs;
//   5. the respawn menu follows s (`respawnWaitFollow`).
//
// The respawn menu (`respawnWaitFollow`, slot s): "clearmenu
// RespawnInfo.txt" is queued when s has no player or is not eliminated; for
// an eliminated player "loadmenu Singleton RespawnInfo.txt" (one copy,
// however many eliminated players are watched in turn), unless spectating,
// playing a replay or the match is over. Besides the switch to a slot, the
// watched player's loss of its craft and its return call it, so the own
// countdown shows while the own craft is rebuilt.
//
// The manual camera has a point (where the camera is) and a target (where
// it is going). While spectating or replaying, the player camera hands its
// look-at point over every frame (`cameraSmoothFollow`, game/player/
// player.h `UpdateCamera`): while the manual camera is off, point and
// target both become it; while it is on, the player camera looks at the
// point, which glides toward the target by at most 160/60 units per frame
// and then sits on the ground of the height sample maps.
// "specPos" jumps the point straight to its new target only when more than
// 4 frames passed since the previous "specPos" and the jump is 16 units or
// more; otherwise the glide gets there.
//
// The game camera's step (`updateGameCamera`, the game object's slot 67),
// once per rendered frame:
//   1. no player slots: false. The watched player is reset to 0 when its slot
//      has no player, then taken modulo the player count; no player there:
//      false;
//   2. the watched player's camera fills the pose (`CPlayer::UpdateCamera`,
//      which also follows the manual camera and the team view);
//   3. while a switch blend runs (angle t from 0, + 0.035 per call, ends at
//      pi or when the previous player or its craft is gone), the previous
//      player's pose is mixed in: value + (previous - value) x
//      (cos t + 1) / 2 for the position and the look-at point;
//   4. the level-camera blend (`applyCameraBlend`).
//
// The level-camera blend runs from a "from" level camera to a "to" level
// camera (either may be missing: the incoming game camera stands in) over a
// phase 0..pi that grows by rate x 0.035 per frame: w = (cos phase + 1) / 2
// of the "from" view is mixed into the "to" view (position, look-at point,
// field of view), the direction is recomputed, the blend weight is 1 - w,
// and a view looking straight up or down gets the up vector (1, 0, 0).
//
// "camera" command (names ignore case; too few tokens: nothing):
//   watch                     the local player, directly (only the watched
//                             player and "_CWatch_" change)
//   watch next                slot watched + 1
//   watch nearestAlly|nearestEnemy|nextAlly
//   watch <n>                 slot n (n >= 0)
//   offset x y z              the camera offset the player camera adds
//   specPos u v               spectating or replaying only: the manual
//                             camera to minimap point (u, v), 0..1
//   specScroll dx dy          the manual point and target move by (dx, dy),
//                             turned with the level camera
//   teamMode n                slot n when its parity differs from the
//                             watched slot's; team view on
//   to name [rate]            blend the game camera to a level camera
//   update name options...    re-read a level camera's options
// "watch" clears the manual and team camera; "specPos" and "specScroll" turn
// the manual camera on and the team view off. A number that does not read
// (or a negative slot) is reported and the line changes nothing.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

struct CCameraBlend;
struct CGameCameraPose;

constexpr float       kCameraCutDistanceSq   = 1225.0f;        // 35 units: farther switches cut
constexpr float       kManualCameraSpeed     = 160.0f / 60.0f; // units per frame
constexpr float       kSpecPosJumpDistanceSq = 256.0f;         // 16 units
constexpr uint32_t    kSpecPosJumpFrames     = 4;              // more frames than this between jumps
constexpr float       kSwitchBlendStep       = 0.035f;         // switch blend angle per frame
constexpr float       kLevelCameraBlendStep  = 0.035f;         // phase per frame at rate 1
constexpr float       kCameraUpLimit         = 0.9999f;        // |direction z| from which up is +X
constexpr int         kWatchableSlots        = 6;              // slots 0-5
constexpr const char* kWatchSymbol           = "_CWatch_";
constexpr const char* kRespawnMenu           = "RespawnInfo.txt";

// Watching.
void cameraWatchSlot(int slot);
void respawnWaitFollow(int slot);        // the respawn menu for the watched slot
void cameraWatchLocal();                 // "camera watch" alone
int  cameraNextAllySlot();               // the slot "nextAlly" picks
int  cameraNearestSlot(bool ally);       // the slot "nearestAlly"/"nearestEnemy" picks

// The manual camera.
void cameraSpecPos(float u, float v);    // only while spectating or replaying
void cameraSpecScroll(float dx, float dy);
void cameraSmoothFollow(const Vec3& target, bool reset);
// The mouse drag: the ground point under the pointer moved from `before`
// to `after`, so the manual point moves by their difference (x and y), the
// target stays with it and the manual camera turns on.
void cameraDrag(const Vec3& before, const Vec3& after);

// The game camera.
bool updateGameCamera(CGameCameraPose& pose);
void applyCameraBlend(CCameraBlend& blend, CGameCameraPose& pose);

// The match reset's part: no switch blend, manual and team camera and close
// view off, no level-camera blend (phase 0, rate 1). The watched player
// stays.
void spectatorCameraEndGameReset();
// The player follow camera's six values (the camera offset and its smoothed
// copy) back to zero: the match reset's step after the level clear.
void cameraFollowReset();
