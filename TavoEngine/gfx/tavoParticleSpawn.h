#pragma once
// Particle emitters made from record names.
//
// Single emitters:
//   createParticleEmitterByName(name)   null for a null name, a name shorter
//                            than 2 characters or while the session draws
//                            nothing or skips frames (session flags 0x04,
//                            0x20); else createParticleEmitter of the exact
//                            name hash of the name
//   createParticleEmitter(hash)   null for hash 0 and under the same flags;
//                            else a live emitter without owner
//   removeParticleEffectsByName(object, name)   kills the emitters of that
//                            record name that the object owns
//
// Records name their effects as a text of "ParticleEmitter" record names
// ("Particles" of a world object, "PARTICLES" lines of a level).
// `spawnParticleEmitters` splits the text as a console line is split
// (blanks and commas separate, double quotes group), skips names shorter
// than 2 characters, and appends one live emitter per name (the suffix,
// when given, appended to the name) to the caller's list; with an owner
// each emitter follows the owner's release (tavoParticleEmitter.h). While
// the session draws nothing or skips frames (session flags 0x04, 0x20) no
// emitter is made at all. Flag 0x2 makes the emitters stay where they are
// put instead of following the owner (emitter flag 0x400).
// `spawnParticleEmittersByHash` does the same from record name hashes. The
// particle system owns the emitters it makes: the caller stops its list
// (`stopParticleEmitters`) and never deletes them.
//
// The level clear deletes every free-standing emitter made here (one
// without an owner object: the level's "PARTICLES" emitters, debris
// effects, the effects of world objects' records), finished or not
// (`deleteFreeStandingParticleEmitters`, the rendering side's step,
// tavoGfxServices.h); every list still holding one is told.
//
// This is the particle system's stand-in until particles are built: there
// are no particle records yet, so every name and non-zero hash makes an
// emitter; an emitter keeps the name it was made from (empty when made from
// a hash), nothing is emitted, and an emitter that was told to finish or
// was killed has no particles left, so it is freed at the next creation
// (or by `freeFinishedParticleEmitters`).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"

constexpr int kSpawnEmittersStayPut = 0x2;

CParticleEmitter* createParticleEmitter(uint32_t nameHash);
CParticleEmitter* createParticleEmitterByName(const char* name);
void        removeParticleEffectsByName(CBaseObject* object, const char* name);
void        spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int flags,
                                  const char* suffix);
void        spawnParticleEmittersByHash(CEmitterList& list, const std::vector<uint32_t>& nameHashes,
                                        CBaseObject* owner, int flags);
std::string particleEmitterName(const CParticleEmitter* emitter);   // "" for one not made here
int         liveSpawnedEmitters();                                  // made here and not yet freed
const std::vector<CParticleEmitter*>& spawnedEmitters();            // those, in creation order
void        freeFinishedParticleEmitters();
void        deleteFreeStandingParticleEmitters();
void        particleSpawnResetForTest();                            // frees every emitter made here
