#pragma once
// Decals: marks laid on the ground (scorch marks, dents, dust) by debris,
// projectiles and effects.
//
// A decal is asked for by its type, the name hash of a decal type of
// "data/gameScripts/gfx/decals.txt", at a point in the world:
//
//   spawnDecal(position, type)               the type's own orientation
//   spawnDecalTimed(position, type, angle)   turned to the angle (degrees)
//                                            about the vertical axis
//
// Decals are only seen: no simulation reads them, so spawning one never
// changes the lockstep state. Nothing happens while the application is
// suspended (session flags 0x04 "no drawing" or 0x20 "frames being
// skipped", world/tavoSession.h) or while decals are switched off, and a
// type of 0 asks for nothing.
//
// The level clear removes every decal (`clearDecals`, the rendering side's
// step, tavoGfxServices.h): the decals of one map never show on the next.
//
// This is the decal layer's stand-in until the renderer is built: no decal
// is drawn. Each accepted request is counted, and the decals lying in the
// world are kept in `decalLog` (at most `kDecalLogLimit`; the oldest gives
// way) so that tests and headless runs can see what was asked for.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr int kDecalLogLimit = 1024;

void spawnDecal(const Vec3& position, uint32_t typeHash);
void spawnDecalTimed(const Vec3& position, uint32_t typeHash, float angleDegrees);

void setDecalsEnabled(bool on);             // on at start
bool decalsEnabled();
void clearDecals();                         // every decal gone; the count stays

struct DecalRequest {
    Vec3     position = {0.0f, 0.0f, 0.0f};
    uint32_t type     = 0;
    float    angle    = 0.0f;               // degrees; 0 for the untimed form
    bool     timed    = false;
};
struct CDecalLog {
    long                      spawned = 0;  // every accepted request
    std::vector<DecalRequest> latest;       // the decals in the world, oldest first
};
const CDecalLog& decalLog();
void             decalLogResetForTest();    // empty log, decals on
