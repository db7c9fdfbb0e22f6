// The flying shot effects (tracers) of shotSpawners.h.

#include "game/units/shotSpawners.h"

#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/core/tavoLinkSet.h"
#include "TavoEngine/world/tavoPhysQueries.h"

namespace {

// The one pool that spawning, updating, freeing and the watcher share. Adding or erasing a record
// can move the others, so references into it must not be kept across either.
std::vector<CShotEffect>& records() {
    static std::vector<CShotEffect> effects;
    return effects;
}

// The trail emitters belong to the particle system, which may free them
// (the level clear frees every free-standing emitter): the pool watches
// each one it holds and forgets it when it goes.
class CTrailWatcher : public CLinkSet {
public:
    // Null is accepted, so the spawner can pass both trail slots without checking them.
    void Watch(CParticleEmitter* emitter) {
        if (emitter != nullptr)
            emitter->ownerNotifier.Subscribe(this, &CTrailWatcher::OnReleased);
    }
    void Finish(CParticleEmitter*& emitter) {
        if (emitter == nullptr)
            return;
        // Unsubscribed first, because the pool drops its pointer below and needs no word of the
        // emitter's later release. The reference parameter clears the record's own field.
        emitter->ownerNotifier.Unsubscribe(this);
        emitter->SetEnabled(true);
        emitter->finishing = true;
        emitter            = nullptr;
    }

private:
    // The callback receives only the released object, not the record holding it, so both slots of
    // every record are compared.
    static void OnReleased(CLinkSet*, void* object) {
        for (CShotEffect& effect : records()) {
            if (isReleasedObject(effect.trailA, object)) effect.trailA = nullptr;
            if (isReleasedObject(effect.trailB, object)) effect.trailB = nullptr;
        }
    }
};

CTrailWatcher& watcher() {
    static CTrailWatcher trails;
    return trails;
}

void finishTrails(CShotEffect& effect) {
    watcher().Finish(effect.trailA);
    watcher().Finish(effect.trailB);
}

void showImpact(const CShotEffect& effect) {
    float ground = 0.0f;
    // The mark is left only if the shot ended below the supporting surface: with ground at 2.0, an
    // end height of 1.8 leaves one, while 5.0 counts as still in the air.
    if (probeSupportSeg(effect.position, &ground) && ground > effect.position.z)
        spawnDecal(effect.decalType, effect.position);
    // A zero impact point means that none was given, and the particles then appear where the
    // flight ended. The decal and the sound use the flight's end in either case.
    const bool atEnd = vec3IsZero(effect.impactPoint);
    for (uint32_t hash : effect.impactParticles) {
        CParticleEmitter* emitter = createParticleEmitter(hash);
        if (emitter != nullptr)
            emitter->SetPosition(atEnd ? effect.position : effect.impactPoint);
    }
    if (!effect.impactSounds.empty())
        playSound3D(getRandomSound(effect.impactSounds.c_str()), effect.position);
}

}  // namespace

void spawnShotEffect(const Vec3& start, const Vec3& direction, float speed, const CShotSpec& spec) {
    CShotEffect effect;
    effect.life        = spec.life;
    effect.position    = start;
    effect.velocity    = direction * speed;
    effect.impactPoint = spec.impactPoint;
    CParticleEmitter* trails[2] = {nullptr, nullptr};
    // A record has two trail slots, so further names are ignored; a null name list gives no
    // trails.
    const int trailCount = spec.trailNames == nullptr ? 0 : (spec.trailCount < 2 ? spec.trailCount : 2);
    for (int i = 0; i < trailCount; ++i) {
        trails[i] = createParticleEmitterByName(spec.trailNames[i].c_str());
        if (trails[i] != nullptr)
            trails[i]->SetPosition(start);
    }
    effect.trailA = trails[0];
    effect.trailB = trails[1];
    // Bursts are not stored in the record: they get the shot's lifespan here and are not moved or
    // finished by the pool afterwards.
    for (int i = 0; spec.burstHashes != nullptr && i < spec.burstCount; ++i) {
        CParticleEmitter* burst = createParticleEmitter(spec.burstHashes[i]);
        if (burst == nullptr)
            continue;
        burst->SetPosition(start);
        burst->SetOffset(direction);
        burst->SetLifespan(spec.life);
        if (spec.burstScale != nullptr) burst->ScaleSize(spec.burstScale[0], spec.burstScale[1]);
    }
    if (spec.decalType != 0)
        effect.decalType = spec.decalType;
    if (spec.impactSounds != nullptr)
        effect.impactSounds = spec.impactSounds;
    // Copied into the record, so the caller's list need not outlive this call.
    if (spec.impactParticles != nullptr)
        effect.impactParticles = *spec.impactParticles;
    // Watched only once the record is in the pool, where the watcher looks.
    records().push_back(std::move(effect));
    // Uses the local pointers because the effect itself has been moved from.
    watcher().Watch(trails[0]);
    watcher().Watch(trails[1]);
}

void shotEffectsUpdate(float dt) {
    std::vector<CShotEffect>& effects = records();
    size_t i = 0;
    while (i < effects.size()) {
        CShotEffect& effect = effects[i];
        // Moves before the life check, so the impact is shown at the position after the last full
        // step. With a life of 0.05 and ticks of 0.02, the shot flies three steps, 0.06 seconds in
        // all.
        effect.position += effect.velocity * dt;
        if (effect.trailA != nullptr) effect.trailA->SetPosition(effect.position);
        if (effect.trailB != nullptr) effect.trailB->SetPosition(effect.position);
        effect.life -= dt;
        if (effect.life > 0.0f) {
            ++i;
            continue;
        }
        showImpact(effect);
        // Has to precede the erase, which would drop the pointers needed to unsubscribe and finish
        // the trails.
        finishTrails(effect);
        // The next record slides into this index, so i is not advanced; the rest keep their order.
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Ends the flights without impact effects, but still finishes the trails before their records go.
void shotEffectsFree() {
    for (CShotEffect& effect : records())
        finishTrails(effect);
    records().clear();
}

// Refers to the live pool, so it shows later changes, and its elements may move at the next spawn
// or update.
const std::vector<CShotEffect>& shotEffects() {
    return records();
}
