#pragma once
// Particle emitters made from record names.
//
// Records name their effects as a text of "ParticleEmitter" record names
// ("Particles" of a world object, "PARTICLES" lines of a level).
// `spawnParticleEmitters` splits the text as a console line is split
// (blanks and commas separate, double quotes group), skips names shorter
// than 2 characters, and appends one live emitter per name (the suffix,
// when given, appended to the name) to the caller's list; with an owner
// each emitter follows the owner's release (tavoParticleEmitter.h). While
// the session draws nothing or skips frames (session flags 0x04, 0x20) no
// emitter is made at all. The particle system owns the emitters it makes:
// the caller stops its list (`stopParticleEmitters`) and never deletes them.
//
// The level clear deletes every free-standing emitter made here (one
// without an owner object: the level's "PARTICLES" emitters, debris
// effects, the effects of world objects' records), finished or not
// (`deleteFreeStandingParticleEmitters`, the rendering side's step,
// tavoGfxServices.h); every list still holding one is told.
//
// This is the particle system's stand-in until particles are built: an
// emitter keeps the name it was made from, nothing is emitted, and an
// emitter that was told to finish has no particles left, so it is freed at
// the next spawn (or by `freeFinishedParticleEmitters`).
//
// Main thread only.

#include <string>

#include "TavoEngine/gfx/tavoParticleEmitter.h"

void        spawnParticleEmitters(CEmitterList& list, const char* names, CBaseObject* owner, int flags,
                                  const char* suffix);
std::string particleEmitterName(const CParticleEmitter* emitter);   // "" for one not made here
int         liveSpawnedEmitters();                                  // made here and not yet freed
void        freeFinishedParticleEmitters();
void        deleteFreeStandingParticleEmitters();
void        particleSpawnResetForTest();                            // frees every emitter made here
