/*
 * Turns particle emitter records into ready-to-use definitions and shares them by name hash. One
 * of the two load functions first fills and indexes a private record database; a lookup then finds
 * the record, runs it through the fill function and caches the result, so later lookups of that
 * hash return the same object. The typed readers at the top do the per-key work and, except for
 * booleans, leave a default alone when its key is absent. The database and the cache live in one
 * shared state object that takes no lock.
 */
#include "TavoEngine/gfx/tavoParticleDefs.h"

#include <map>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"

namespace {

// The cache owns each definition through its own heap allocation, so the raw pointers given to
// callers stay valid while the map grows. They die only when the cache is cleared.
struct DefState {
    std::unique_ptr<CRecord>                                     database;
    std::map<uint32_t, std::unique_ptr<CParticleEmitterDef>>    cache;
};

// A function-local static is built on the first call, so code running during static initialisation
// can use it too.
DefState& state() {
    static DefState s;
    return s;
}

// The readers treat a null result as "key absent". Those without an explicit check rely on
// dynamic_cast turning a null pointer into null.
const CBaseType* field(const CRecord& record, const char* key) {
    return record.FindProperty(nameHash(key));
}

// Numeric fields are read whatever numeric type the template gave them.
void readFloat(const CRecord& record, const char* key, float& out) {
    const CBaseType* f = field(record, key);
    // Returning without touching the output is what keeps the default from the definition struct.
    if (f == nullptr) return;
    if (auto* v = dynamic_cast<const CFloatType*>(f))
        out = v->value;
    else if (auto* i = dynamic_cast<const CIntType*>(f))
        out = static_cast<float>(i->value);
    else if (auto* u = dynamic_cast<const CUintType*>(f))
        out = static_cast<float>(u->value);
}

// A float field is cut toward zero, so 2.9 reads as 2 and -2.9 as -2.
void readInt(const CRecord& record, const char* key, int32_t& out) {
    const CBaseType* f = field(record, key);
    if (f == nullptr) return;
    if (auto* i = dynamic_cast<const CIntType*>(f))
        out = i->value;
    else if (auto* u = dynamic_cast<const CUintType*>(f))
        out = static_cast<int32_t>(u->value);
    else if (auto* v = dynamic_cast<const CFloatType*>(f))
        out = static_cast<int32_t>(v->value);
}

// A signed field keeps its bit pattern: -1 becomes 0xFFFFFFFF, which lets a packed colour survive
// being stored as a signed integer.
void readUint(const CRecord& record, const char* key, uint32_t& out) {
    const CBaseType* f = field(record, key);
    if (f == nullptr) return;
    if (auto* u = dynamic_cast<const CUintType*>(f))
        out = u->value;
    else if (auto* i = dynamic_cast<const CIntType*>(f))
        out = static_cast<uint32_t>(i->value);
}

void readVec3(const CRecord& record, const char* key, Vec3& out) {
    if (auto* v = dynamic_cast<const CVector3Type*>(field(record, key))) out = v->value;
}

void readString(const CRecord& record, const char* key, std::string& out) {
    if (auto* s = dynamic_cast<const CStringType*>(field(record, key))) out = s->value;
}

// Unlike the value readers, this one writes even when the key is absent: the bit is then cleared.
// Other bits in the word are left as they are.
void readBool(const CRecord& record, const char* key, uint32_t bit, uint32_t& flags) {
    bool on = false;
    const CBaseType* f = field(record, key);
    if (auto* b = dynamic_cast<const CBoolType*>(f))
        on = b->value != 0;
    else if (auto* i = dynamic_cast<const CIntType*>(f))
        on = i->value != 0;
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

}  // namespace

// Expects a freshly constructed definition. The height flag is left set at the end, so a second
// fill of the same object would skip the copy from X to Y in step 6.
void fillParticleDefinition(CParticleEmitterDef& d, const CRecord& r) {
    // 1. Every value present in the record.
    readString(r, "Name", d.name);
    readUint(r, "MaxParticles", d.maxParticles);
    readString(r, "Material", d.materialName);
    readFloat(r, "EmissionStartOffset", d.emissionStartOffset);
    readFloat(r, "EmitPeriodBase", d.emitPeriodBase);
    readFloat(r, "EmitPeriodVar", d.emitPeriodVar);
    readFloat(r, "EmitVelocityBase", d.emitVelocityBase);
    readFloat(r, "EmitVelocityVar", d.emitVelocityVar);
    readVec3(r, "EmitVelocityScale", d.emitVelocityScale);
    readInt(r, "EmitVelocityWiggle", d.emitVelocityWiggle);
    readVec3(r, "ParticleEmissionDir", d.emissionDir);
    readFloat(r, "EmitPositionVarX", d.emitPositionVarX);
    readFloat(r, "EmitPositionVarY", d.emitPositionVarY);
    readFloat(r, "EmitPositionVarZ", d.emitPositionVarZ);
    readFloat(r, "EmitHeightOffset", d.emitHeightOffset);
    readFloat(r, "EmitRingRadius", d.emitRingRadius);
    readFloat(r, "EmitRingRadiusGrowth", d.emitRingRadiusGrowth);
    readFloat(r, "EmitDiscRadius", d.emitDiscRadius);
    readFloat(r, "ParticleLifespanBase", d.lifespanBase);
    readFloat(r, "ParticleLifespanVar", d.lifespanVar);
    readFloat(r, "ParticleSizeXBase", d.sizeXBase);
    readFloat(r, "ParticleSizeXVar", d.sizeXVar);
    readFloat(r, "ParticleGrowthXBase", d.growthXBase);
    readFloat(r, "ParticleGrowthXVar", d.growthXVar);
    readFloat(r, "ParticleSizeYBase", d.sizeYBase);
    readFloat(r, "ParticleSizeYVar", d.sizeYVar);
    readFloat(r, "ParticleGrowthYBase", d.growthYBase);
    readFloat(r, "ParticleGrowthYVar", d.growthYVar);
    readVec3(r, "ParticleSizeTimeModifier", d.sizeTimeModifier);
    readUint(r, "ParticleColor", d.colorStart);
    readUint(r, "ParticleColorEnd", d.colorEnd);
    readFloat(r, "GravityScalar", d.gravityScalar);
    readVec3(r, "GravityDirection", d.gravityDirection);
    readFloat(r, "ParticleDrag", d.drag);
    readFloat(r, "InitialRotationMin", d.initialRotationMin);
    readFloat(r, "InitialRotationMax", d.initialRotationMax);
    readFloat(r, "ParticleSpinBase", d.spinBase);
    readFloat(r, "ParticleSpinVar", d.spinVar);
    readFloat(r, "EmitterLifespan", d.emitterLifespan);
    readInt(r, "EmitCount", d.emitCount);
    readFloat(r, "AlphaMax", d.alphaMax);
    readInt(r, "AlphaMode", d.alphaMode);
    readFloat(r, "AlphaFadePoint", d.alphaFadePoint);
    readInt(r, "ColorMode", d.colorMode);
    readInt(r, "EmitDirectionAxis", d.emitDirectionAxis);
    readFloat(r, "CameraOffsetForward", d.cameraOffsetForward);
    readFloat(r, "CameraOffsetUp", d.cameraOffsetUp);
    readFloat(r, "CameraOffsetRight", d.cameraOffsetRight);
    readFloat(r, "CullRadius", d.cullRadius);
    readFloat(r, "TrailTexLength", d.trailTexLength);
    readInt(r, "FramesX", d.framesX);
    readInt(r, "FramesY", d.framesY);
    readFloat(r, "FrameCycleTime", d.frameCycleTime);

    // One emitter's quads must fit 16-bit indices, and a trail's ring needs
    // at least one slot.
    if (d.maxParticles < 1) d.maxParticles = 1;
    // A quad has four vertices, so 16384 particles use 65536 of them and the highest index is
    // 65535, the last that fits 16 bits. A record value of -1 wraps to a huge unsigned number and
    // ends up here as 16384.
    if (d.maxParticles > kParticleMaxCapacity) d.maxParticles = kParticleMaxCapacity;

    // 2. Height rule.
    if (d.growthYBase != 0.0f || d.growthYVar != 0.0f) d.flags |= kPfxHeightSet;

    // 3. Boolean keys.
    static const struct { const char* key; uint32_t bit; } kBooleans[] = {
        {"UpdateOffscreen", kPfxUpdateOffscreen},
        {"ClearOffscreen", kPfxClearOffscreen},
        {"FlatOnGround", kPfxFlatOnGround},
        {"AttachToCamera", kPfxAttachToCamera},
        {"EmitHorizontal", kPfxEmitHorizontal},
        {"UprightBillboard", kPfxUprightBillboard},
        {"Trail", kPfxTrail},
        {"SeparateSizeY", kPfxSeparateSizeY},
        {"LockParticlesToEmitter", kPfxLockParticles},
        {"EmitSpherical", kPfxEmitSpherical},
        {"UpdateBeforeEmit", kPfxUpdateBeforeEmit},
        {"VelocityAligned", kPfxVelocityAligned},
        {"ParticlesFollowCamera", kPfxParticlesFollowCamera},
        {"RandomStartFrame", kPfxRandomStartFrame},
        {"GroundBounce", kPfxGroundBounce},
        {"SpreadSignOnly", kPfxSpreadSignOnly},
        {"FinishOnExpire", kPfxFinishOnExpire},
    };
    // The height flag is not in the table, so the result of step 2 survives this loop.
    for (const auto& b : kBooleans) readBool(r, b.key, b.bit, d.flags);

    // 4. Emission direction.
    d.hasEmissionDir = !vec3IsZero(d.emissionDir);

    // 5. Sprite frames. A sheet with fewer than one column or row has no
    // frames to cycle through: it stays on its one picture.
    if (d.framesX < 1 || d.framesY < 1 || (d.framesX == 1 && d.framesY == 1)) d.frameCycleTime = 0.0f;
    // Both counts are at least 1 here, so the divisions are sound. A sheet of 4 by 2 gives 0.25,
    // 0.5 and 8 frames; without a cycle time these fields keep their defaults of 1.
    if (d.frameCycleTime != 0.0f) {
        d.invFramesX  = 1.0f / static_cast<float>(d.framesX);
        d.invFramesY  = 1.0f / static_cast<float>(d.framesY);
        d.frameCount  = d.framesX * d.framesY;
        d.frameCountF = static_cast<float>(d.frameCount);
    }

    // 6. Y values from X unless the record's own count.
    if ((d.flags & kPfxHeightSet) == 0) {
        // With X size 0.5, Y size 2 and no Y growth, Y size becomes 0.5. A Y growth of 0.1, or of
        // -0.1, would have kept the 2.
        d.sizeYBase   = d.sizeXBase;
        d.sizeYVar    = d.sizeXVar;
        d.growthYBase = d.growthXBase;
        d.growthYVar  = d.growthXVar;
        d.flags |= kPfxHeightSet;
    }
}

namespace {

// Needs an existing database and runs after the records are in, since the hash lookup depends on
// this index.
void indexDatabase() {
    state().database->BuildQuickRecordLookup("ParticleEmitter", "Name");
}

}  // namespace

void loadParticleDefinitions() {
    DefState& s = state();
    // The database pointer doubles as the "already loaded" mark, shared with the line-based
    // loader: whichever runs first wins.
    if (s.database) return;
    s.database = std::make_unique<CRecord>();
    s.database->ExecLine("exec rdb_particleData.txt");
    indexDatabase();
}

void loadParticleDefinitionsFromLines(const std::vector<std::string>& lines) {
    DefState& s = state();
    if (s.database) return;
    s.database = std::make_unique<CRecord>();
    for (const std::string& line : lines) s.database->ExecLine(line.c_str());
    indexDatabase();
}

bool particleDefinitionsLoaded() {
    return state().database != nullptr;
}

const CParticleEmitterDef* findParticleDefinition(uint32_t hash) {
    DefState& s = state();
    // The cache is asked before the database, so a known hash never reaches the record again.
    auto hit = s.cache.find(hash);
    if (hit != s.cache.end()) return hit->second.get();
    if (!s.database) return nullptr;
    const CRecord* record = s.database->QuickLookup(hash);
    if (record == nullptr) return nullptr;
    auto def = std::make_unique<CParticleEmitterDef>();
    fillParticleDefinition(*def, *record);
    // Taken before the move, which leaves the local pointer empty; the object itself stays at the
    // same address.
    const CParticleEmitterDef* made = def.get();
    s.cache.emplace(hash, std::move(def));
    return made;
}

int particleDefinitionCount() {
    return static_cast<int>(state().cache.size());
}

// Destroys every definition, so pointers obtained earlier must not be used afterwards. With the
// database gone, either loader works again.
void particleDefinitionsResetForTest() {
    state().cache.clear();
    state().database.reset();
}
