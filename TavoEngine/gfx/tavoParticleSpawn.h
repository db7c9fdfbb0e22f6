#pragma once
// Particle emitters made from texts of record names.
//
// Records name their effects as a text of "ParticleEmitter" record names
// ("Particles" of a world object, "PARTICLES" lines of a level, debris
// effects). `spawnParticleEmitters` splits the text as a console line is
// split (blanks and commas separate, double quotes group), skips names
// shorter than 2 characters, and appends one live emitter per name that has
// a record (the suffix, when given, appended to the name) to the caller's
// list (tavoParticleEmitter.h `createParticleEmitterByName`); with an owner
// each emitter rides and finishes with the owner. Flag 0x2 makes the
// emitters stay where they are put instead of following the owner (emitter
// flag 0x400). `spawnParticleEmittersByHash` does the same from record name
// hashes. The particle system owns and frees every emitter: the caller
// stops its list (`stopParticleEmitters`) and never deletes them.
//
// `removeParticleEffectsByName` kills the live emitters of that record name
// that the object owns.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"

constexpr int kSpawnEmittersStayPut = 0x2;

void        removeParticleEffectsByName(CBaseObject* object, const char* name);
void        spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int flags,
                                  const char* suffix);
void        spawnParticleEmittersByHash(CEmitterList& list, const std::vector<uint32_t>& nameHashes,
                                        CBaseObject* owner, int flags);
std::string particleEmitterName(const CParticleEmitter* emitter);   // its record's name; "" for none
int         liveSpawnedEmitters();                                  // emitters on the live list
const std::vector<CParticleEmitter*>& spawnedEmitters();            // the live list, in creation order
