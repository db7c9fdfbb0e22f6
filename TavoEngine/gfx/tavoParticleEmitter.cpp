/*
 * Simulates particle emitters and owns them through one global list. updateParticleEmitters drives
 * each frame: Update ages the emitter, moves it, emits and integrates, then the draw list is
 * collected, visibility tested and the geometry drawn; an emitter that Update or ShouldStay turns
 * down is deleted there. Killing or stopping one only sets a flag that this loop acts on later.
 * Emitters hold plain pointers to an owner, a followed object and a model instance, and rely on
 * release notifications to clear them. lastVisibleFrame links the two halves, as IsVisible writes
 * it and Update and ShouldStay read it.
 */
#include "TavoEngine/gfx/tavoParticleEmitter.h"

#include <algorithm>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleDraw.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

// Emit loads this into the timer after each trail point, so a trail grows by one point per update
// at most as long as the emission period is not negative.
constexpr float kTrailStep   = kEngineTickLength;
constexpr char  kDefaultMaterial[] = "mat_particleDefault";

// The live list owns its emitters: they are deleted when dropped by updateParticleEmitters or
// clearParticleEmitters, and pointers held elsewhere are borrowed.
struct SystemState {
    std::vector<CParticleEmitter*> live;
    bool                           enabled = true;
};

// A function-local static is built on the first call, so the list is ready even if another static
// initialiser creates an emitter.
SystemState& sys() {
    static SystemState s;
    return s;
}

// The second argument is a width, not an upper bound: rnd(-2, 4) spans -2 to 2.
float rnd(float lo, float range) {
    return lehmerRandRange(lo, range);
}

// Clears only the alive bit and the colour. liveCount and highWater are left for Integrate, or for
// the caller, to bring up to date.
void killSlot(Particle& p) {
    p.state &= ~kParticleAlive;
    p.color = 0;
}

// Alpha is the low byte and is clamped first, so an overshoot cannot spill into blue: 0x11223344
// with alpha 300 gives 0x112233FF.
uint32_t withAlpha(uint32_t color, int alpha) {
    alpha = std::max(0, std::min(255, alpha));
    return (color & 0xFFFFFF00u) | static_cast<uint32_t>(alpha);
}

CPhysObj* physOf(CBaseObject* object) {
    return object != nullptr ? object->AsPhysObj() : nullptr;
}

// Runs when a model instance goes away. The comparison ignores a notice from an instance the
// emitter no longer uses; otherwise the node pointer goes too, since it belongs to that instance.
void onInstanceReleased(CLinkSet* subscriber, void* instance) {
    auto* e = static_cast<CParticleEmitter*>(subscriber);
    if (e->nodeInstance == instance) {
        e->nodeInstance = nullptr;
        e->node         = nullptr;
    }
}

bool suspendedBySession() {
    return sessionDrawsNothing();
}

}  // namespace

// ---------------------------------------------------------------- construction

CParticleEmitter::CParticleEmitter() {
    // A new emitter counts as just seen, which gives it two frames before the off-screen tests in
    // Update and ShouldStay can apply.
    lastVisibleFrame = frameCounter;
}

CParticleEmitter::~CParticleEmitter() {
    particles.clear();
    if (owner != nullptr) {
        // The owner is unwatched and cleared before it is told, so a call back into this emitter
        // from OnEmitterDestroyed finds no owner.
        CBaseObject* told = owner;
        Unwatch(owner);
        owner = nullptr;
        told->OnEmitterDestroyed(this);
    }
    if (followObject != nullptr) Unwatch(followObject);
    followObject = nullptr;
    if (nodeInstance != nullptr) nodeInstance->destroyNotifier.Unsubscribe(this);
    nodeInstance = nullptr;
    drawIndices.clear();
}

void CParticleEmitter::ApplyDefinition(const CParticleEmitterDef* d) {
    // The definition is kept by pointer and read on every update, so it must outlive the emitter.
    // The fields copied below are those that change per emitter, through setters or as time
    // passes.
    def            = d;
    flags          = d->flags;
    emitCountLeft  = d->emitCount;
    lifespanTotal  = d->emitterLifespan;
    lifespanLeft   = d->emitterLifespan;
    color          = d->colorStart;
    startDelay     = d->emissionStartOffset;
    ringRadius     = d->emitRingRadius;
    emissionDir    = d->emissionDir;
    hasEmissionDir = d->hasEmissionDir;
    sizeXBase      = d->sizeXBase;
    sizeYBase      = d->sizeYBase;
    material       = d->materialName.empty() ? nullptr : getMaterial(d->materialName.c_str());
    if (material == nullptr) material = getMaterial(kDefaultMaterial);
    // The pool is sized once. Applying another definition later keeps the existing slots, capacity
    // and live particles, whatever its maxParticles says.
    if (particles.empty()) {
        particles.assign(d->maxParticles, Particle());
        capacity = d->maxParticles;
        drawIndices.reserve(capacity);
    }
}

// ---------------------------------------------------------------- watching

void CParticleEmitter::Watch(CBaseObject* object) {
    object->BeginEdit();
    object->releaseNotifier.Subscribe(this, &CParticleEmitter::OnWatchedReleased);
    object->EndEdit();
}

void CParticleEmitter::Unwatch(CBaseObject* object) {
    object->releaseNotifier.Unsubscribe(this);
}

// Serves the owner and the followed object alike. The two tests are independent, so an object that
// is both makes the emitter finish and die.
void CParticleEmitter::OnWatchedReleased(CLinkSet* subscriber, void* object) {
    auto* e            = static_cast<CParticleEmitter*>(subscriber);
    auto* gone         = static_cast<CBaseObject*>(object);
    if (gone == e->owner) {
        // The owner goes: the emitter finishes on its own and never tells it.
        e->owner = nullptr;
        e->node  = nullptr;
        if (e->nodeInstance != nullptr) e->nodeInstance->destroyNotifier.Unsubscribe(e);
        e->nodeInstance = nullptr;
        e->finishing    = true;
    }
    if (gone == e->followObject) {
        // Particles that sat on a freed object have nowhere to go.
        e->followObject = nullptr;
        e->killNow      = true;
    }
}

// The node is dropped with the old owner, so SetNode has to be called after SetOwner. Passing null
// ends emission, and setting a new owner later does not clear finishing.
void CParticleEmitter::SetOwner(CBaseObject* newOwner) {
    if (newOwner == owner) return;
    if (owner != nullptr) Unwatch(owner);
    if (nodeInstance != nullptr) nodeInstance->destroyNotifier.Unsubscribe(this);
    nodeInstance = nullptr;
    node         = nullptr;
    owner        = newOwner;
    if (owner != nullptr)
        Watch(owner);
    else
        finishing = true;
}

void CParticleEmitter::SetNode(ModelNode* newNode, CModelInstance* instance, const Vec3& offset) {
    // The old subscription goes first, so setting a node again on the same instance does not
    // subscribe twice. A node given without an instance gets no release notice, and its pointer
    // stays until a later SetNode, SetOwner or owner release clears it.
    if (nodeInstance != nullptr) nodeInstance->destroyNotifier.Unsubscribe(this);
    nodeInstance = nullptr;
    node         = newNode;
    nodeOffset   = offset;
    if (node != nullptr && instance != nullptr) {
        nodeInstance = instance;
        instance->destroyNotifier.Subscribe(this, onInstanceReleased);
    }
}

void CParticleEmitter::SetFollowObject(CBaseObject* object) {
    // Returning early here avoids a second subscription to the same object. Passing null merely
    // stops the following, whereas the release of the followed object kills the emitter.
    if (object == followObject) return;
    if (followObject != nullptr) Unwatch(followObject);
    followObject = object;
    if (followObject != nullptr) Watch(followObject);
}

// ---------------------------------------------------------------- setters

bool CParticleEmitter::SetOffset(const Vec3& dir) {
    // Overrides the emission direction rather than any position. A zero vector switches the
    // override off, so Emit falls back to the definition's axis, and the result is true in that
    // case.
    emissionDir    = dir;
    hasEmissionDir = !vec3IsZero(dir);
    return !hasEmissionDir;
}

// True pauses and false resumes. Pausing stops emission only: live particles go on moving, and
// emitTimer stands still, so no backlog builds up. Resuming refreshes lastVisibleFrame so that the
// off-screen skip in Update does not apply at once.
void CParticleEmitter::SetEnabled(bool suspend) {
    paused = suspend;
    if (!suspend) lastVisibleFrame = frameCounter;
}

// Affects particles emitted from now on, as each takes its size from these bases at birth.
void CParticleEmitter::ScaleSize(float sx, float sy) {
    sizeXBase *= sx;
    sizeYBase *= sy;
}

void CParticleEmitter::TranslateParticles(const Vec3& d) {
    const uint32_t n = std::min(highWater, capacity);
    for (uint32_t i = 0; i < n; ++i)
        if (particles[i].Alive()) particles[i].pos += d;
}

void CParticleEmitter::TranslateParticlesByAge(const Vec3& d, float k) {
    const uint32_t n = std::min(highWater, capacity);
    for (uint32_t i = 0; i < n; ++i) {
        Particle& p = particles[i];
        if (!p.Alive()) continue;
        // The shift fades with age and stops at zero: with k = 0.5 a particle 0.5 s old moves by
        // 0.75 of d, and one aged 2 s or more stays put.
        const float f = 1.0f - (p.lifespan - p.lifeLeft) * k;
        if (f > 0.0f) p.pos += d * f;
    }
}

// Emit takes only the three axis rows from this matrix, not its translation, and prefers them to
// the stored node frame.
void CParticleEmitter::SetSpawnFrame(const Matrix4& m) {
    spawnFrame = m;
    flags |= kPfxSpawnFrame;
}

// Zero means no time limit, because Update counts down only when the total is positive.
void CParticleEmitter::SetLifespan(float seconds) {
    lifespanTotal = seconds;
    lifespanLeft  = seconds;
}

void CParticleEmitter::MoveTo(const Vec3& p) {
    // The difference needs the old position, so the particles move before it is overwritten.
    if ((flags & kPfxLockParticles) != 0) TranslateParticles(p - position);
    position = p;
}

// ---------------------------------------------------------------- frames

Matrix4 CParticleEmitter::ComputeFrame(bool store) {
    // The returned matrix holds the translation alone. The full frame with its rotation is kept in
    // localFrame, and only when store is true, so callers that need the axes must pass true and
    // read it there.
    CPhysObj* phys     = physOf(owner);
    const Matrix4 base = phys != nullptr ? phys->renderMatrix : matIdentity();
    Matrix4 frame      = base;
    if (node != nullptr) {
        Matrix4 local = node->world;
        // The offset runs along the node's own axes, so it turns with the node: (0, 0, 2) moves
        // two row-2 lengths from the node's origin.
        const Vec3 t  = matTranslationOf(local) + matRow(local, 0) * nodeOffset.x + matRow(local, 1) * nodeOffset.y +
                       matRow(local, 2) * nodeOffset.z;
        matSetTranslation(local, t);
        matMultiply(frame, local, base);
    }
    if ((flags & kPfxCameraOffsets) != 0) {
        const CViewInfo& view = getView();
        Vec3 t = matTranslationOf(frame);
        t += view.right[kCameraBasis] * cameraOffsets[0] + view.forward[kCameraBasis] * cameraOffsets[1] +
             view.up[kCameraBasis] * cameraOffsets[2];
        // The fourth offset slides the point along the line from the eye, away from the camera
        // when positive and nearer when negative.
        if (cameraOffsets[3] != 0.0f) t += vec3Normalized(t - view.eye) * cameraOffsets[3];
        matSetTranslation(frame, t);
    }
    if (store) {
        localFrame    = frame;
        hasLocalFrame = true;
    }
    return matTranslation(matTranslationOf(frame));
}

// ---------------------------------------------------------------- update

bool CParticleEmitter::Update(float dt) {
    // False asks updateParticleEmitters to delete the emitter; true keeps it, even where nothing
    // was simulated.
    if (killNow) return false;
    if (followObject != nullptr && followObject->IsDead()) return false;
    if (particles.empty()) return true;
    // Neither lifespan nor emission advances during the delay, and the update that uses it up
    // still returns here, so work starts with the next one.
    if (startDelay > 0.0f) {
        startDelay -= dt;
        return true;
    }
    if (lifespanTotal > 0.0f) {
        lifespanLeft -= dt;
        if (lifespanLeft <= 0.0f) {
            // Without the flag, expiry removes the emitter together with its live particles. With
            // it, a count of 1 lets Emit release one last particle and set finishing, after which
            // the rest die out. The non-zero count also keeps the emitter out of the off-screen
            // skip below.
            if ((flags & kPfxFinishOnExpire) == 0) return false;
            lifespanLeft  = 0.0f;
            emitCountLeft = 1;
        }
    }
    // A node in world space moves the emitter itself. A node that is not in world space leaves
    // position alone, and IsVisible puts its frame into drawTransform instead.
    if (node != nullptr && owner != nullptr && nodeWorldSpace)
        position = matTranslationOf(ComputeFrame(true));
    else if ((flags & kPfxNoFollowOwner) == 0 && owner != nullptr && node == nullptr)
        position = matTranslationOf(ComputeFrame(false));

    // Simulation stops once more than two frames have passed unseen: last visible in frame 10, it
    // is skipped from frame 13. Emitters with a count still to emit and trails are exempt.
    if ((flags & kPfxUpdateOffscreen) == 0 && lastVisibleFrame + 2u < frameCounter && emitCountLeft == 0 &&
        (flags & kPfxTrail) == 0) {
        // The flag makes the clearing happen once per off-screen spell; the line after this block
        // resets it when simulation resumes.
        if ((flags & kPfxClearOffscreen) != 0 && (flags & kPfxClearedOffscreen) == 0) {
            for (Particle& p : particles) killSlot(p);
            flags |= kPfxClearedOffscreen;
            highWater = 0;
            liveCount = 0;
        }
        return true;
    }
    flags &= ~kPfxClearedOffscreen;

    if ((flags & kPfxAttachToCamera) != 0) {
        const CViewInfo& view = getView();
        const Vec3 p = view.eye + view.forward[kCameraBasis] * def->cameraOffsetForward +
                       view.right[kCameraBasis] * def->cameraOffsetRight + view.up[kCameraBasis] * def->cameraOffsetUp;
        if ((flags & kPfxParticlesFollowCamera) != 0) TranslateParticles(p - position);
        position = p;
    }

    // Integrate recounts the live particles, but returns early when highWater is 0, so the reset
    // has to happen here.
    liveCount = 0;
    // Emitting first means that new particles already move and age by dt in this update;
    // integrating first leaves them at their spawn state until the next.
    if ((flags & kPfxUpdateBeforeEmit) != 0) {
        Integrate(dt);
        Emit(dt);
    } else {
        Emit(dt);
        Integrate(dt);
    }

    // This comes after Integrate, so it overrides the motion just computed and gathers the live
    // particles on the object.
    if (followObject != nullptr) {
        if (CPhysObj* phys = physOf(followObject)) {
            position = phys->Position();
            const uint32_t n = std::min(highWater, capacity);
            for (uint32_t i = 0; i < n; ++i)
                if (particles[i].Alive()) particles[i].pos = position;
        }
    }
    return true;
}

void CParticleEmitter::Emit(float dt) {
    const CParticleEmitterDef& d = *def;
    // Age and ring growth advance even while paused or finishing, since both come before the
    // return.
    age += dt;
    if (d.emitRingRadiusGrowth > 0.0f) ringRadius += d.emitRingRadiusGrowth * dt;
    if (finishing || paused) return;

    const bool trail = (flags & kPfxTrail) != 0;
    // The timer counts down to the next emission and is overdue below zero. With a period of 0.1,
    // a timer of 0.05 and dt = 0.3 it drops to -0.25, so three particles follow (-0.15, -0.05,
    // 0.05), unless the limit per update or the pool stops them.
    emitTimer -= dt;
    float spent = 0.0f;
    // Each new particle takes the lowest free slot. No particle dies while
    // this pass emits, so the search goes on from the slot the last one
    // took instead of starting again at slot 0: one pass looks at each
    // slot at most once.
    uint32_t nextFree = 0;
    uint32_t emitted  = 0;
    while (emitTimer < 0.0f) {
        // The update's share is emitted: the rest of the overdue time goes.
        if (emitted == kParticleEmitsPerUpdate) {
            emitTimer = 0.0f;
            break;
        }

        // a. The slot.
        uint32_t slot = capacity;
        if (!trail) {
            while (nextFree < capacity && particles[nextFree].Alive()) ++nextFree;
            // Reaches capacity when no slot is free, which the check below takes as a full pool.
            slot = nextFree;
        } else if (ringIndex < capacity && !particles[ringIndex].Alive()) {
            // A trail uses its slots strictly in turn. If the oldest point is still alive, nothing
            // is emitted, because skipping ahead would break the oldest-first order that drawing
            // relies on.
            slot      = ringIndex;
            ringIndex = static_cast<uint16_t>((ringIndex + 1u) % capacity);
            emitTimer = kTrailStep;
        }
        if (slot >= capacity) {
            // With the pool full the backlog is dropped, so a slot that frees up later does not
            // set off a burst.
            emitTimer = 0.0f;
            break;
        }
        ++emitted;
        // One past the highest slot in use, which bounds the loops over particles. Integrate
        // lowers it again.
        highWater = std::max(highWater, slot + 1);

        // b. The trail's newest points.
        trailSlots[3] = trailSlots[2];
        // Index 0 is the newest point. Integrate uses the first two to fade the trail's head once
        // emission has ended.
        trailSlots[2] = trailSlots[1];
        trailSlots[1] = trailSlots[0];
        trailSlots[0] = static_cast<uint16_t>(slot);

        // c. Axes.
        Vec3 ax = {1.0f, 0.0f, 0.0f}, ay = {0.0f, 1.0f, 0.0f}, az = {0.0f, 0.0f, 1.0f};
        if ((flags & kPfxSpawnFrame) != 0) {
            ax = matRow(spawnFrame, 0);
            ay = matRow(spawnFrame, 1);
            az = matRow(spawnFrame, 2);
        } else if (hasLocalFrame) {
            ax = matRow(localFrame, 0);
            ay = matRow(localFrame, 1);
            az = matRow(localFrame, 2);
        }

        // d. Alive, with its start frame.
        Particle& p = particles[slot];
        // The slot may hold a dead particle, so it is reset whole and fields set only under some
        // flags do not keep old values.
        p       = Particle();
        // The start frame sits in the top eight bits of state, above the alive bit, so only frames
        // 0 to 255 fit. frameCount must not be 0.
        p.state = kParticleAlive | ((static_cast<uint32_t>(mwcRand()) % static_cast<uint32_t>(d.frameCount)) << 24);
        p.pos   = position;

        // e. Ring or disc.
        if (ringRadius > 0.0f) {
            const float a = rnd(0.0f, kTwoPi);
            p.pos.x += mCos(a) * ringRadius;
            p.pos.y += mSin(a) * ringRadius;
        } else if (d.emitDiscRadius > 0.0f) {
            const float a = rnd(0.0f, kTwoPi);
            // The radius fraction is uniform, so particles crowd towards the centre: half of them
            // fall within half the radius, a quarter of the area.
            const float f = rnd(0.0f, 1.0f);
            p.pos.x += mCos(a) * d.emitDiscRadius * f;
            p.pos.y += mSin(a) * d.emitDiscRadius * f;
        }

        // f. Spread, in the order Y, X, Z.
        const struct { float v; const Vec3* axis; } spreads[] = {
            {d.emitPositionVarY, &ay}, {d.emitPositionVarX, &ax}, {d.emitPositionVarZ, &az}};
        for (const auto& s : spreads) {
            // A zero spread draws no random number, so setting one changes the sequence that the
            // later steps see.
            if (s.v == 0.0f) continue;
            float off = 0.0f;
            if ((flags & kPfxSpreadSignOnly) != 0)
                off = (lehmerRand() & 1) != 0 ? s.v : -s.v;
            else
                off = rnd(-s.v, 2.0f * s.v);
            p.pos += *s.axis * off;
        }

        // g. Height.
        p.pos.z += d.emitHeightOffset;
        // The ground height is read once at birth, so a later change does not reach particles
        // already alive. Integrate bounces them at this level, slightly above the ground.
        if (groundHeight != nullptr) p.groundZ = *groundHeight + 0.05f;

        // h. Direction.
        Vec3 dir;
        if ((flags & kPfxEmitSpherical) != 0) {
            const float a = rnd(0.0f, kTwoPi);
            const float b = rnd(0.0f, kPi);
            dir = vec3Normalized({mCos(a), mSin(a), mSin(b)});
        } else if ((flags & kPfxEmitHorizontal) != 0) {
            const float a = rnd(0.0f, kTwoPi);
            dir = {mCos(a), mSin(a), 0.0f};
        } else {
            // An explicit direction beats the definition's axis, and axis values outside 0 to 5
            // act like 4, along az. The wiggle applies to this branch only.
            if (hasEmissionDir) {
                dir = emissionDir;
            } else {
                switch (d.emitDirectionAxis) {
                case 0: dir = ax; break;
                case 1: dir = -ax; break;
                case 2: dir = ay; break;
                case 3: dir = -ay; break;
                case 5: dir = -az; break;
                default: dir = az; break;
                }
            }
            vec3JitterLocal(dir, d.emitVelocityWiggle);
        }

        // i. Velocity.
        p.vel = dir * rnd(d.emitVelocityBase, d.emitVelocityVar);
        // The scale works per world component, not along the spawn axes.
        p.vel = {p.vel.x * d.emitVelocityScale.x, p.vel.y * d.emitVelocityScale.y, p.vel.z * d.emitVelocityScale.z};

        // j. Overdue particles start where they would be by now.
        if (spent > 0.0f) {
            CPhysObj* phys = physOf(owner);
            const Vec3 v   = phys != nullptr ? phys->GetVelocity() : p.vel;
            p.pos -= v * spent;
        }

        // k. Life and size.
        p.lifespan = p.lifeLeft = rnd(d.lifespanBase, d.lifespanVar);
        float w       = rnd(sizeXBase, d.sizeXVar);
        const float g = rnd(d.growthXBase, d.growthXVar);
        const Vec3& tm = d.sizeTimeModifier;
        // Changes the birth size with the emitter's age, bounded by y when shrinking and by z when
        // growing. With x = -2, y = 1 and w = 5, age 1.5 gives 2, while age 3 would give -1 and is
        // held at 1.
        if (tm.x != 0.0f) {
            const float w2 = tm.x * age + w;
            if (w2 < tm.y && tm.x < 0.0f)
                w = tm.y;
            else if (w2 > tm.z && tm.x > 0.0f)
                w = tm.z;
            else
                w = w2;
        }
        p.sizeX = p.sizeY = w;
        p.growthX = p.growthY = g;
        // The Y size is drawn on its own and takes no part in the age change above.
        if ((flags & kPfxSeparateSizeY) != 0) {
            p.sizeY   = rnd(sizeYBase, d.sizeYVar);
            p.growthY = rnd(d.growthYBase, d.growthYVar);
        }

        // l. Rotation.
        if (!trail) {
            p.rotation = rnd(d.initialRotationMin, d.initialRotationMax - d.initialRotationMin) * kDegToRad;
            p.spin     = rnd(d.spinBase, d.spinVar) * kDegToRad;
        }

        // m. Colour.
        p.color = color;

        // n. A trail's start-up ramp and texture coordinate.
        if (trail) {
            if (trailRamp < 255) {
                // Starting from 0, four points get alpha 64, 128, 192 and 255. Their remaining
                // life is cut in the same proportion, since alpha mode 0 recomputes alpha from
                // lifeLeft / lifespan and would otherwise undo the ramp.
                trailRamp += 64;
                p.color    = withAlpha(p.color, std::min(trailRamp, 255));
                p.lifeLeft = static_cast<float>(trailRamp) / 255.0f * p.lifespan;
            }
            if (!trailStarted) {
                p.spin       = 0.0f;
                trailLastPos = p.pos;
                trailTexV    = rnd(0.0f, 1.0f);
                trailStarted = true;
            } else {
                // V advances with the distance covered, so the texture keeps its scale at any
                // speed: with a length of 2, moving 3 units adds 1.5.
                if (d.trailTexLength > 0.0f) trailTexV += vec3Length(p.pos - trailLastPos) / d.trailTexLength;
                trailLastPos = p.pos;
                p.spin       = trailTexV;
            }
        }

        // o. The next period.
        const float r = rnd(d.emitPeriodBase, d.emitPeriodVar);
        emitTimer += r;
        spent += r;

        // p. The count.
        if (emitCountLeft != 0) {
            // A count that starts at 0 means endless emission, so only a count that runs down to 0
            // here ends it.
            --emitCountLeft;
            if (emitCountLeft == 0) {
                finishing = true;
                // Without a time limit of its own, the emitter gets the longest life its last
                // particle can draw, and Update then expires it.
                if (lifespanTotal == 0.0f) lifespanTotal = lifespanLeft = d.lifespanBase + d.lifespanVar;
                break;
            }
        }
    }
}

void CParticleEmitter::Integrate(float dt) {
    if (highWater == 0) return;
    const CParticleEmitterDef& d = *def;

    // Gravity is scaled by dt once here, so the loop adds it to the velocity as it stands.
    Vec3 g = d.gravityDirection * (d.gravityScalar * dt);
    if (levelCameraYaw(0) != 0.0f) g = vec3TransformVector(g, levelCameraRotation(0));
    float k = 1.0f;
    // The clamp keeps strong drag from reversing motion: drag 5 at dt = 0.3 would give -0.5 and
    // becomes 0.
    if (d.drag != 0.0f) k = std::max(0.0f, 1.0f - d.drag * dt);

    Color start{}, end{};
    if (d.colorMode != 0) {
        // The blend starts from the emitter's current colour, so changing it also recolours
        // particles already alive when a blend mode is on.
        start = colorFromPackedRGBA(color);
        end   = colorFromPackedRGBA(d.colorEnd);
    }
    const bool  trail = (flags & kPfxTrail) != 0;
    const int   a     = static_cast<int>(d.alphaMax * 255.0f);
    const float fp    = d.alphaFadePoint;

    bool metLive = false;
    // Walking down from the top lets dead slots at the end lower highWater until the first live
    // one. With highWater 5 and slots 0 and 2 alive, slots 4 and 3 drop off and it ends at 3; the
    // dead slot 1 stays inside the range.
    for (uint32_t i = std::min(capacity, highWater); i-- > 0;) {
        Particle& p = particles[i];
        if (p.Alive()) {
            p.lifeLeft -= dt;
            if (p.lifeLeft <= 0.0f) {
                killSlot(p);
            } else {
                const float t = p.lifeLeft / p.lifespan;
                const float u = 1.0f - t;
                p.vel = (p.vel + g) * k;
                // The position uses the velocity just updated, so gravity and drag already act in
                // this step.
                p.pos += p.vel * dt;
                // A bounce turns a fall of -4 into a rise of 2 and takes a fifth off the
                // horizontal speed.
                if ((flags & kPfxGroundBounce) != 0 && p.pos.z <= p.groundZ) {
                    p.pos.z = p.groundZ;
                    p.vel.z *= -0.5f;
                    p.vel.x *= 0.8f;
                    p.vel.y *= 0.8f;
                }
                // Trails are left out because their spin is a texture coordinate and must not turn
                // into rotation.
                if (!trail) {
                    if (p.growthX != 0.0f) {
                        p.sizeX += p.growthX * dt;
                        // A particle that shrinks to nothing dies early, before a negative size
                        // could flip its quad.
                        if (p.sizeX <= 0.0f) killSlot(p);
                    }
                    if (p.Alive() && p.growthY != 0.0f) {
                        p.sizeY += p.growthY * dt;
                        if (p.sizeY <= 0.0f) killSlot(p);
                    }
                    if (p.spin != 0.0f) p.rotation += p.spin * dt;
                }
                if (p.Alive()) {
                    // Mode 0 fades over the whole life, 1 holds 255 up to the fade point and then
                    // fades, 2 also fades in, 3 stays opaque, and other values keep the alpha. In
                    // mode 2 with alphaMax 1 and a fade point of 0.25, u = 0.125 gives 127 on the
                    // way in and u = 0.625 gives 127 on the way out.
                    switch (d.alphaMode) {
                    case 0: p.color = withAlpha(p.color, static_cast<int>(static_cast<float>(a) * t)); break;
                    case 1:
                    case 2:
                        if (u >= fp) {
                            const float span = 1.0f - fp;
                            // The span is 0 when the fade point is 1, so the test avoids dividing
                            // by zero.
                            const float f    = span > 0.0f ? 1.0f - (u - fp) / span : 0.0f;
                            p.color = withAlpha(p.color, static_cast<int>(static_cast<float>(a) * f));
                        } else if (d.alphaMode == 1) {
                            p.color = withAlpha(p.color, 255);
                        } else {
                            p.color = withAlpha(p.color, static_cast<int>(static_cast<float>(a) * u / fp));
                        }
                        break;
                    case 3: p.color = withAlpha(p.color, 255); break;
                    default: break;
                    }
                    if (d.colorMode == 1 || d.colorMode == 2) {
                        const Color c = d.colorMode == 1 ? colorBlend(start, end, t, u) : colorBlendHSV(start, end, t, u);
                        // The blend's own alpha is masked off, and the value set by the alpha mode
                        // is put back below.
                        const uint32_t rgb = colorToPackedRGBA({c.r, c.g, c.b, 0.0f}) & 0xFFFFFF00u;
                        p.color = rgb | (p.color & 0xFFu);
                    }
                }
            }
        }
        // Tested again because the steps above may have killed the particle in this pass.
        if (p.Alive()) {
            ++liveCount;
            metLive = true;
        } else if (!metLive) {
            --highWater;
        }
    }

    // Runs after the loop because the alpha modes would overwrite it. The newest point turns
    // transparent and the next one gets half its alpha, so the ribbon has a soft end; the range
    // checks skip entries never filled.
    if (trail && finishing) {
        if (trailSlots[0] != kTrailSlotNone && trailSlots[0] < capacity)
            particles[trailSlots[0]].color &= 0xFFFFFF00u;
        if (trailSlots[1] != kTrailSlotNone && trailSlots[1] < capacity) {
            Particle& q = particles[trailSlots[1]];
            q.color = (q.color & 0xFFFFFF00u) | ((q.color & 0xFFu) >> 1);
        }
    }
}

bool CParticleEmitter::IsVisible() {
    bool visible = false;
    // A recently visible owner makes the emitter visible without a frustum test. A node not in
    // world space has its frame computed here, so the draw uses the current pose.
    if (owner != nullptr && owner->IsAlive() && !owner->IsDead() && owner->WasVisibleRecently()) {
        visible = true;
        if (node != nullptr && !nodeWorldSpace) {
            ComputeFrame(true);
            drawTransform = localFrame;
        }
    } else if (def->cullRadius > 0.0f) {
        Vec3 centre = position;
        // Particles in node space are not placed around position, so the sphere is centred on the
        // node's frame.
        if (node != nullptr && owner != nullptr && !nodeWorldSpace) centre = matTranslationOf(ComputeFrame(false));
        visible = getView().frustum.TestSphere(centre, def->cullRadius);
    } else {
        visible = true;
    }
    // Besides answering the question, the call stamps the frame, which keeps the emitter simulated
    // and, when finishing, alive.
    if (visible) lastVisibleFrame = frameCounter;
    return visible;
}

bool CParticleEmitter::ShouldStay() const {
    // A finishing emitter stays while particles live and it was seen within the last two frames,
    // so one that goes out of view is removed with its particles still alive.
    return !finishing || (liveCount > 0 && frameCounter <= lastVisibleFrame + 2u);
}

// ---------------------------------------------------------------- creation

CParticleEmitter* createParticleEmitter(uint32_t nameHash) {
    // Null is an ordinary result, for example while emitters are switched off, so callers have to
    // check for it.
    if (!particleDefinitionsLoaded() || nameHash == 0 || suspendedBySession() || !sys().enabled) return nullptr;
    const CParticleEmitterDef* d = findParticleDefinition(nameHash);
    if (d == nullptr) return nullptr;
    auto* e = new CParticleEmitter();
    e->ApplyDefinition(d);
    sys().live.push_back(e);
    return e;
}

CParticleEmitter* createParticleEmitterByName(const char* name) {
    if (name == nullptr || std::strlen(name) < 2 || suspendedBySession()) return nullptr;
    return createParticleEmitter(nameHash(name));
}

void killParticleEmitter(CParticleEmitter* e) {
    // Only a flag: the object stays valid until the next updateParticleEmitters deletes it.
    if (e != nullptr) e->killNow = true;
}

void stopParticleEmitter(CParticleEmitter* e) {
    // Ends emission but lets live particles play out, unlike killParticleEmitter.
    if (e != nullptr) e->finishing = true;
}

// ---------------------------------------------------------------- lists

void enableParticleEmitters(CEmitterList& list, bool on) {
    // The argument is inverted because SetEnabled takes true to mean pause.
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->SetEnabled(!on);
}

void setParticleEmittersPos(CEmitterList& list, const Vec3& position) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->MoveTo(position);
}

void setParticleEmittersPosStepped(CEmitterList& list, const Vec3& start, const Vec3& step) {
    // Null entries do not use up a step: for A, null, B the positions are start and start + step.
    float i = 0.0f;
    for (CParticleEmitter* e : list) {
        if (e == nullptr) continue;
        e->MoveTo(start + step * i);
        i += 1.0f;
    }
}

void setParticleEmittersFlags(CEmitterList& list, uint32_t bits) {
    // Bits are only added; nothing here clears a flag.
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->flags |= bits;
}

void setParticleEmittersOffset(CEmitterList& list, const Vec3& direction) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->SetOffset(direction);
}

void setParticleEmittersColor(CEmitterList& list, uint32_t color) {
    for (CParticleEmitter* e : list)
        if (e != nullptr) e->color = color;
}

void stopParticleEmitters(CEmitterList& list) {
    // The caller's list is emptied because the system deletes these emitters later and its
    // pointers would dangle.
    CEmitterList stopping;
    stopping.swap(list);
    for (CParticleEmitter* e : stopping) stopParticleEmitter(e);
}

void finishParticleEmitters(CEmitterList& list) {
    // Unlike stopParticleEmitters, this kills: the particles vanish with their emitters at the
    // next update.
    CEmitterList finished;
    finished.swap(list);
    for (CParticleEmitter* e : finished) killParticleEmitter(e);
}

// ---------------------------------------------------------------- the system

void updateParticleEmitters(float dt) {
    std::vector<CParticleEmitter*>& live = sys().live;
    // The loop goes by index because an emitter created during it is appended and may reallocate
    // the vector.
    for (size_t i = 0; i < live.size();) {
        CParticleEmitter* e = live[i];
        if (e->Update(dt) && e->ShouldStay()) {
            // The list must be collected first, as drawParticleEmitter draws from it.
            if (collectDrawIndices(*e) && e->IsVisible()) drawParticleEmitter(*e);
            ++i;
            continue;
        }
        // The entry leaves the list before the delete, because the destructor calls the owner,
        // which could look at the live emitters. The index stays, since the next emitter has moved
        // into this place.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        delete e;
    }
}

void drawPausedParticleEmitters() {
    for (CParticleEmitter* e : sys().live) {
        // Applies the same removal conditions as the update loop, but only skips the emitter;
        // deletion waits for the next update.
        if (e->killNow || !e->ShouldStay()) continue;
        if (collectDrawIndices(*e) && e->IsVisible()) drawParticleEmitter(*e);
    }
}

void clearParticleEmitters() {
    // The swap empties the live list before any destructor runs, so owners told of a destruction
    // do not find half-deleted entries there.
    std::vector<CParticleEmitter*> all;
    all.swap(sys().live);
    for (CParticleEmitter* e : all) delete e;
}

const std::vector<CParticleEmitter*>& liveParticleEmitters() {
    return sys().live;
}

void setParticlesEnabled(bool on) {
    // Blocks only the creation of emitters; existing ones go on updating and drawing.
    sys().enabled = on;
}

bool particlesEnabled() {
    return sys().enabled;
}
