#pragma once
// Particle emitters made from texts of record names, and emitters owned by
// placed objects.
//
// Records and scripts name their effects as a text of "ParticleEmitter"
// record names ("Particles" of a world object, "PARTICLES" lines of a level,
// debris effects, "pfx" lines). `spawnParticleEmitters` splits the text as a
// console line is split (blanks and commas separate, double quotes group),
// skips names shorter than 2 characters, and appends one live emitter per
// name that has a record (the suffix, when given, appended to the name) to
// the caller's list (tavoParticleEmitter.h `createParticleEmitterByName`;
// nothing is made while the session is moved, sized or skipping frames).
// Each new emitter gets the owner (`SetOwner`): with one it rides and
// finishes with the owner; without one it stands free where it is put.
// Option 0x2 makes the emitters stay where they are put instead of
// following the owner (emitter flag 0x400).
// `spawnParticleEmittersByHash` does the same from record name hashes.
// The particle system owns and frees every emitter: the caller stops its
// list (`stopParticleEmitters`) or just drops it, and never deletes them.
//
// Attaching (`attachParticleEmittersToNode`) puts a list's emitters on one
// skeleton node of the owner's model instance: in world space (the emitter
// moves to the node and its particles stay behind as the node moves) or in
// the node's space (the particles are drawn where the node is now). Camera
// offsets, when given, push the emitter along the view's right, forward and
// up axes and away from the eye (emitter flag 0x4000).
//
// Detaching takes an emitter from its owner: the owner is forgotten, the
// node too, the emitter finishes (no new particles; it goes once the live
// ones die), and the former owner hears of it through `DetachEmitter`.
// `detachParticleEmittersMatching` does so only for the owner's emitters
// whose record name matches the pattern (`wildcardMatch`: "Smoke*" starts
// with "Smoke"; null, "" and "*" match every name).
//
// The console command "pfx" (tavoPfxCommand.cpp) drives all of this from
// scripts; `spawnBoneEmitters` and `spawnBoneSpawnEmitters` are its node
// sub-commands, here so that game code can run them on a parsed line.
//
// Everything here is presentation: nothing the simulation reads changes.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"

class CConsoleArgs;
class CPhysObj;
struct ModelNode;

constexpr int kSpawnEmittersStayPut = 0x2;

void        spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int options,
                                  const char* suffix);
void        spawnParticleEmittersByHash(CEmitterList& list, const std::vector<uint32_t>& nameHashes,
                                        CBaseObject* owner, int options);
// Every entry: owner as by `SetOwner`, then node (of the owner's model
// instance, or none), offset along the node's axes, the space; cameraOffsets
// (right, forward, up, push-away) when not null.
void        attachParticleEmittersToNode(CEmitterList& list, CBaseObject* owner, ModelNode* node,
                                         const Vec3& offset, bool worldSpace, const float* cameraOffsets);
void        detachParticleEmitter(CParticleEmitter* emitter);                        // null-safe
// A null owner names no emitter (free-standing emitters are nobody's to
// detach).
void        detachParticleEmitters(CBaseObject* owner);                              // all it owns
void        detachParticleEmittersMatching(CBaseObject* owner, const char* pattern); // by record name

// The node sub-commands of "pfx" on a tokenised line ("pfx bone names node
// [x y z [right forward up push]]", "pfx bonespawn names node [x y z]").
// True when emitters were asked for (the node was found, for the first).
bool        spawnBoneEmitters(const CConsoleArgs& args, CPhysObj* target, bool worldSpace);
bool        spawnBoneSpawnEmitters(const CConsoleArgs& args, CPhysObj* target);

std::string particleEmitterName(const CParticleEmitter* emitter);   // its record's name; "" for none
int         liveSpawnedEmitters();                                  // emitters on the live list
const std::vector<CParticleEmitter*>& spawnedEmitters();            // the live list, in creation order
