#pragma once
// Drawing of the bases: the fortress's and the outposts' own overlays and
// the charger parts' tips that the craft's recharge lines start from.
//
// `CFortress::Render` and `COutpost::Render` (slot 26) draw the world object
// first (its model and sub-models), then, while the local player builds
// (`buildProgress` / `mBuildProgress` not 0), the build-progress square:
// "square1m.amf" facing the player's level camera, 4 units above the
// structure, its material's alpha reference 1 - progress so that it fills
// as the build goes on; 5 units wide on a fortress, 3.5 on an outpost,
// shrinking by 0.82 every drawn frame once the build is done and the
// platform stands open. An outpost takes the material "mat_BuildProgress"
// in its owner's colour and looks it up again when the owner changes. In
// colour-blind mode an outpost also marks each bulb held by the local
// player's side with a "v" on the screen (while that player's input is not
// paused).
//
// `structurePartTip` gives the tip (node "bone_tip") of charger part
// `part` (the structure's sub-model of that index) in the structure's own
// space: the node through the part's placement. The caller places it in
// the world (the craft's recharge lines scale the world matrix's axes by
// the render scale). False for a missing part, instance or tip.
//
// Presentation only: nothing here changes what the tick computes.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

class CWorldObject;

constexpr float kFortressBuildIconSize = 5.0f;
constexpr float kOutpostBuildIconSize  = 3.5f;
constexpr float kBuildIconShrink       = 0.82f;
constexpr float kBuildIconRaise        = 4.0f;

bool structurePartTip(const CWorldObject& structure, int part, Vec3& out);
