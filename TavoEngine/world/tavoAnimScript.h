#pragma once
// Animation scripts on placed objects: the object side.
//
// Animation scripts (gfx/tavoAnimation.h) key values over time; any placed
// object can run them: a pulsing scale, a bobbing offset, a slow rotation.
// Each object keeps its running scripts in start order (`animScripts`,
// owned), advances them once per game tick from its `Update` with the
// tick's step, and turns their outputs into its transform and scale:
//
//   "offset"  (vector)  summed over the scripts, turned into world space by
//                       the object's axes; the object moves by the change
//                       from the offset applied so far
//   "rot"     (vector)  summed over the scripts, degrees; applied (X, then Z,
//                       then Y, about the object's origin, axes made
//                       orthonormal again) only when some component differs
//                       from the rotation applied so far by more than 1.0,
//                       so a slow turn moves in steps
//   "scale"   (vector)  the render scale; the scale in force before the first
//                       scaling is saved once
//
// The applied offset and rotation are absolute: a script that outputs a
// constant offset moves the object once, and a script that ends leaves the
// object where it was last put. An offset of (almost) zero is not applied.
//
// Scripts read the object through six variables, resolved when the script
// is loaded: ".cRotX", ".cRotY", ".cRotZ" (the applied rotation) and
// ".cOffsetX", ".cOffsetY", ".cOffsetZ" (the applied offset).
//
// Everything here runs inside the game tick with the tick's step and the
// engine's maths, so every client moves its objects identically, with or
// without a renderer. For the same reason an object's scripts draw their
// random variables from the lockstep generator when started inside the tick
// or the map load, and loop with the session's simulation time
// (gfx/tavoAnimation.h).
//
// Main thread only.

#include "TavoEngine/world/tavoPhysObj.h"

// The per-tick update of an object's scripts (run from `CPhysObj::Update`
// before the state controller).
void physObjUpdateAnimScripts(CPhysObj& object, float dt);
// Deletes every running script whose name equals the name exactly, or every
// script for "*"; the rest keep their order. Returns how many went.
int  physObjStopAnimScripts(CPhysObj& object, const char* name);
// Deletes every running script (the object's destructor).
void physObjDestroyAnimScripts(CPhysObj& object);

// The value of one of the six variables of the object; false for any other
// name.
bool physObjAnimVariable(const CPhysObj& object, const char* name, float& out);
