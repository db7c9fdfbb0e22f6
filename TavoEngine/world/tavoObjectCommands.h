#pragma once
// Per-object commands, configuration lines and signal links.
//
// Placed objects are steered from scripts in three ways.
//
// Configuration lines. A level or prefab may give an object lines of the
// form ". key values..."; `CWorldObject::ApplyConfigLines` tokenises each
// and offers it to the object's `ApplyConfigCommand`, in order, ignoring the
// lines nobody knows. The base keys (token 1, any case) are "levelSC"
// (accepted, nothing changes), "mtmm" with exactly 3 tokens (the render
// mode, flag bits 0-3 = token 2) and "nsc" (configuration flag 0x1: drawn
// without casting a shadow); the game classes test their own keys first.
//
// Signal links. A level object may bind a named signal of itself to a
// console line run on another object: {signal name hash, target, target id,
// line}. Links are read with the target's object id, resolved once every
// object exists (`physObjResolveSignalTargets`: the link keeps the object
// and its id becomes 0; an id without an object stays as it is), remapped
// when a prefab is instanced, and lose their entry when the target is
// released (the holder follows the target's `releaseNotifier`). Firing a
// signal runs the line of every link with that hash at once, in link order,
// with a target: preferring the link's own target (else the other object),
// or preferring the other object (else the link's target).
//
// The console commands, each acting on the target object of its line:
//   state ...      fires triggers and state changes on an object's state
//                  controller. With a target: "state <sub> ..." (b = 0);
//                  without one: "state <.name | id> <sub> ..." (b = 1) with
//                  the object found by name (`findWorldObject`) or object id
//                  (nothing happens for an unknown one or one that is not
//                  placed). Sub-commands (any case), tested in order:
//                    do T [args...]        args into "_Arg1_", "_Arg2_"...,
//                                          then trigger T
//                    doOnChild i T         trigger T on child i
//                    goto S                change to state S
//                    dolater T secs        trigger T after secs seconds
//                    doOnNearby pat r T    trigger T on every live placed
//                                          object whose type name matches pat
//                                          and lies nearer than r (strictly)
//                  Anything else, and a sub-command with too few tokens, is
//                  reported as an unknown argument.
//   pausegame on   exactly 2 tokens; nothing while connected to a game
//                  server; else the game object's `RequestPause` (true
//                  pushes a pause, false pops one; the game object decides
//                  whether it may)
//   terminate      destroys the line's target object
//
// Main thread only.

#include <cstdint>
#include <map>

#include "TavoEngine/world/tavoPhysObj.h"

// The signal-link operations of a placed object.
void physObjAddSignalLink(CPhysObj& object, const SignalLink& link);
void physObjResolveSignalTargets(CPhysObj& object);
// Replaces every non-zero target id that has a mapping; false when at least
// one non-zero id had none (it stays as it is).
bool physObjRemapSignalTargets(CPhysObj& object, const std::map<uint16_t, uint16_t>& newIds);
void physObjDropSignalTarget(CPhysObj& object, const CBaseObject* released);   // every link to it
void physObjFireSignal(CPhysObj& object, uint32_t signalHash, CPhysObj* other, bool preferLinkTarget);
