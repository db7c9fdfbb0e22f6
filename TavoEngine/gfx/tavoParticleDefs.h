#pragma once
// Particle emitter definitions.
//
// Every particle effect (smoke, fire, sparks, trails, dust under units) is
// one record of type "ParticleEmitter" in a record database of its own,
// filled once by "exec rdb_particleData.txt" (`loadParticleDefinitions`)
// and indexed by the exact name hash of its "Name". A definition
// (`CParticleEmitterDef`) is built from a record the first time an emitter
// asks for it and is then shared, unchanged, by every emitter of that
// name for the rest of the run: a record edited later does not reach a
// definition already built.
//
// Filling a definition, in this order: every key present in the record is
// read over the defaults (the record's template supplies its declared
// defaults); a non-zero Y growth sets the height flag; each boolean key sets
// or clears its flag bit; a non-zero emission direction is marked; sprite
// frames (a cycle time with fewer than two frames, or with a frame count
// below 1 across, is no animation); and, unless the height flag was set,
// the X size and growth values are copied into the Y ones. So the Y values
// of a record count only when one of its Y growth values is non-zero.
//
// Two limits keep a definition sound: `MaxParticles` is held to 1..16384,
// so that one emitter's quads fit 16-bit indices and a trail's ring always
// has a slot; sprite-sheet columns or rows below 1 leave the effect
// unanimated instead of dividing by a frame count of 0.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CRecord;

constexpr uint32_t kParticleMaxCapacity = 16384;

// Flag bits of a definition (set by the boolean keys) and of a live
// emitter (which adds its own run-time bits).
enum : uint32_t {
    kPfxUpdateOffscreen       = 0x00000001u,
    kPfxClearOffscreen        = 0x00000002u,
    kPfxFlatOnGround          = 0x00000004u,
    kPfxAttachToCamera        = 0x00000008u,
    kPfxEmitHorizontal        = 0x00000010u,
    kPfxUprightBillboard      = 0x00000020u,
    kPfxTrail                 = 0x00000040u,
    kPfxHeightSet             = 0x00000080u,   // derived: the Y values are final
    kPfxSeparateSizeY         = 0x00000100u,
    kPfxLockParticles         = 0x00000200u,   // list position setters move live particles
    kPfxNoFollowOwner         = 0x00000400u,   // run time: stays where it is put
    kPfxEmitSpherical         = 0x00000800u,
    kPfxUpdateBeforeEmit      = 0x00001000u,
    kPfxVelocityAligned       = 0x00002000u,
    kPfxCameraOffsets         = 0x00004000u,   // run time: camera offsets set
    kPfxClearedOffscreen      = 0x00008000u,   // run time: particles cleared while frozen
    kPfxParticlesFollowCamera = 0x00010000u,
    kPfxRandomStartFrame      = 0x00020000u,
    kPfxGroundBounce          = 0x00040000u,
    kPfxSpreadSignOnly        = 0x00080000u,
    kPfxSpawnFrame            = 0x00100000u,   // run time: spawn frame set
    kPfxFinishOnExpire        = 0x00200000u,
    kPfxFlatTurned            = 0x00400000u,   // run time: flat quads turned 45 degrees
};

struct CParticleEmitterDef {
    std::string name;
    uint32_t    maxParticles        = 64;
    std::string materialName;
    float       emissionStartOffset = 0.0f;
    float       emitPeriodBase      = 0.1f;
    float       emitPeriodVar       = 0.05f;
    float       emitVelocityBase    = 10.0f;
    float       emitVelocityVar     = 1.0f;
    Vec3        emitVelocityScale   = {1.0f, 1.0f, 1.0f};
    int32_t     emitVelocityWiggle  = 200;
    Vec3        emissionDir         = {0.0f, 0.0f, 0.0f};
    float       emitPositionVarX    = 0.0f;
    float       emitPositionVarY    = 0.0f;
    float       emitPositionVarZ    = 0.0f;
    float       emitHeightOffset    = 0.0f;
    float       emitRingRadius      = 0.0f;
    float       emitRingRadiusGrowth = 0.0f;
    float       emitDiscRadius      = 0.0f;
    float       lifespanBase        = 2.1f;
    float       lifespanVar         = 0.3f;
    float       sizeXBase           = 0.3f;
    float       sizeXVar            = 0.1f;
    float       growthXBase         = 0.0f;
    float       growthXVar          = 0.0f;
    float       sizeYBase           = 0.3f;
    float       sizeYVar            = 0.1f;
    float       growthYBase         = 0.0f;
    float       growthYVar          = 0.0f;
    Vec3        sizeTimeModifier    = {0.0f, 0.0f, 0.0f};   // rate, minimum, maximum
    uint32_t    flags               = 0;
    uint32_t    colorStart          = 0xFFFFFFFFu;          // red in the high byte, alpha in the low
    uint32_t    colorEnd            = 0xFFFFFFFFu;
    float       gravityScalar       = 1.0f;
    Vec3        gravityDirection    = {0.0f, 1.0f, 0.0f};
    float       drag                = 0.0f;
    float       initialRotationMin  = 0.0f;                 // degrees
    float       initialRotationMax  = 0.0f;
    float       spinBase            = 0.0f;                 // degrees per second
    float       spinVar             = 0.0f;
    float       emitterLifespan     = 0.0f;                 // 0: until stopped
    int32_t     emitCount           = 0;                    // 0: unlimited
    float       alphaMax            = 1.0f;
    int32_t     alphaMode           = 0;
    float       alphaFadePoint      = 0.5f;
    int32_t     colorMode           = 0;
    int32_t     emitDirectionAxis   = 4;
    float       cameraOffsetForward = 5.0f;
    float       cameraOffsetUp      = 10.0f;
    float       cameraOffsetRight   = 0.0f;
    float       cullRadius          = 4.0f;
    float       trailTexLength      = 3.0f;
    int32_t     framesX             = 1;
    int32_t     framesY             = 1;
    float       frameCycleTime      = 0.0f;
    int32_t     frameCount          = 1;
    float       frameCountF         = 1.0f;
    float       invFramesX          = 1.0f;
    float       invFramesY          = 1.0f;
    bool        hasEmissionDir      = false;
};

// The record's values over the defaults, in the filling order above.
void fillParticleDefinition(CParticleEmitterDef& def, const CRecord& record);

// Runs "exec rdb_particleData.txt" into a database of its own and indexes
// its "ParticleEmitter" records by "Name"; a second call does nothing.
void loadParticleDefinitions();
// The same from record-script lines given here instead of the file (tools,
// tests); also nothing once a database exists.
void loadParticleDefinitionsFromLines(const std::vector<std::string>& lines);
bool particleDefinitionsLoaded();

// The definition of the record with that exact name hash, built on first
// use; null when no record has it (nothing is cached then) or when no
// database was loaded.
const CParticleEmitterDef* findParticleDefinition(uint32_t nameHash);
int  particleDefinitionCount();                     // definitions built so far

// Tests: forgets the database and every definition.
void particleDefinitionsResetForTest();
