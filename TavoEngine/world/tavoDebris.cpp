/*
 * Runs a thrown piece of debris from construction to deletion, and makes the particle emitters
 * that debris uses. Update counts the lifetime down, watches the speed for the rest decal and
 * works out how far the piece has sunk; Render then draws it lowered by that amount. StepReclaim
 * is driven by harvesters, not by Update, and ends a piece by shortening its lifetime, which
 * leaves the killing to Update. Constructor and destructor keep the program-wide reclaimable list
 * in step with the living pieces.
 */
#include "TavoEngine/world/tavoDebris.h"

#include <algorithm>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/core/tavoTick.h"

namespace {

constexpr float kReclaimStepSeconds = kEngineTickLength * 4.0f;   // one reclaim step: every fourth tick
// At this rate the reclaim time runs as fast as the clock; a rate of 70 empties a piece in half
// the time.
constexpr float kReclaimBaseRate    = 35.0f;
// About three quarters of the value is earned step by step; the rest comes with the final step.
constexpr float kReclaimShare       = 0.75f;
constexpr float kMinReclaimIncrease = 1.0f;

std::vector<CPhysObjSimple*>& reclaimable() {
    static std::vector<CPhysObjSimple*> list;
    return list;
}

}  // namespace

CParticleEmitter* createDebrisEmitter(const std::string& name) {
    if (name.size() < 2) return nullptr;
    // One quoted name, so blanks or commas in it never split it in two.
    CEmitterList made;
    const std::string quoted = "\"" + name + "\"";
    spawnParticleEmitters(made, quoted.c_str(), nullptr, 0, nullptr);
    return made.empty() ? nullptr : made.front();
}

const std::vector<CPhysObjSimple*>& reclaimableObjects() {
    return reclaimable();
}

// ---------------------------------------------------------------- lifetime

CPhysObjSimple::CPhysObjSimple(float scaleValue, float lifetimeSeconds, bool secondary, float reclaim)
    : CPhysObj(secondary),
      scale{scaleValue, scaleValue, scaleValue},
      lifetime(lifetimeSeconds),
      reclaimValue(secondary ? 0.0f : reclaim) {
    // Both contact switches: the contact callbacks never reach a piece (see
    // the header), so OnContactBegin below stays unused.
    flags |= kDebrisContactSwitches;
    JoinUpdateList(false);
    // The destructor tests the same condition, so reclaimValue must not cross zero after
    // construction, or a deleted piece would stay in the list.
    if (reclaimValue > 0.0f) reclaimable().push_back(this);
}

CPhysObjSimple::~CPhysObjSimple() {
    delete modelInstance;
    modelInstance = nullptr;
    if (reclaimValue > 0.0f) {
        std::vector<CPhysObjSimple*>& list = reclaimable();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void CPhysObjSimple::SetModel(CModel* newModel) {
    model = newModel;
    delete modelInstance;
    modelInstance = nullptr;
    if (model != nullptr && model->HasSkeleton()) modelInstance = new CModelInstance(model, 0, nullptr);
}

// ---------------------------------------------------------------- slots

void CPhysObjSimple::Update(float dt) {
    CPhysObj::Update(dt);

    if (HasLifetime()) {
        lifetime -= dt;
        // A killed piece exists until its deferred deletion, so the test keeps it from being
        // queued twice.
        if (lifetime <= 0.0f && !IsDead()) destroyPlacedObject(this);
    }

    if (restDecalType != 0) {
        if (vec3LengthSq(GetVelocity()) > kRestSpeedSquared) {
            restTimer        = 0.0f;
            restDecalSpawned = false;
        } else {
            restTimer += dt;
            if (restTimer >= kRestDecalDelay && !restDecalSpawned) {
                spawnDecal(restDecalType, Position());
                restDecalSpawned = true;
            }
        }
    }

    // With a sinkTime of 2 and a sinkDistance of 1, half a second of remaining life gives (1 -
    // 0.25) * 1 = 0.75.
    if (sinkTime > 0.0f && sinkDistance > 0.0f && lifetime < sinkTime)
        currentSink = (1.0f - lifetime / sinkTime) * sinkDistance;
}

bool CPhysObjSimple::Render(const Matrix4* transform) {
    ++drawCounter;
    // The counter starts at -1, so the first call brings it to 0 and draws nothing.
    if (drawCounter <= 0 || model == nullptr || material == nullptr || transform == nullptr) return true;

    Matrix4 m = *transform;
    const float axis[3] = {scale.x * secondScale.x, scale.y * secondScale.y, scale.z * secondScale.z};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) m.m[4 * row + col] *= axis[row];
    // Lowered after the scaling, which leaves the translation row alone, so sinkDistance does not
    // depend on the size of the piece.
    m.m[14] -= currentSink;
    model->Draw(material, m, modelInstance, 0);
    return true;
}

// Never called while the contact switches are set (see the header).
bool CPhysObjSimple::OnContactBegin(CPhysObj* other, const PhysBodyExtra*, const PhysContactRecord*) {
    if (other == nullptr || (other->flags & kObjTerrain) == 0) return false;
    if (dieOnTerrainContact) lifetime = 0.0f;
    if (terrainDecalChance <= 0) return false;
    if (terrainDecalChance < 100 && mwcRand() % 100 > terrainDecalChance) return false;
    const Vec3 velocity = GetVelocity();
    if (vec3Length(velocity) >= kTerrainDecalMinSpeed || dieOnTerrainContact)
        spawnDecalTimed(terrainDecalType, Position(), vec3HeadingDegrees(velocity));
    return false;
}

float CPhysObjSimple::GetBoundingRadius() {
    return model != nullptr ? model->radius : 3.0f;
}

// ---------------------------------------------------------------- reclaim

ReclaimStep CPhysObjSimple::StepReclaim(float rate, float* carry) {
    ReclaimStep result;
    // A finished piece returns an empty result, so the finished flag is reported by one step only.
    if (reclaimFinished || stepCounter % 4 != 0) return result;

    if (WasVisibleRecently() && stepCounter % 16 == 0) {
        // A one-shot effect: it finishes at once and lives out its particles.
        if (CParticleEmitter* dots = createDebrisEmitter("ReclaimDots")) {
            CEmitterList list = {dots};
            setParticleEmittersPos(list, Position());
            stopParticleEmitters(list);
        }
    }

    float heldCarry = 0.0f;
    // Without a carry from the caller, what this step does not pay out is lost.
    if (carry == nullptr) carry = &heldCarry;

    const float b = kReclaimStepSeconds * (rate / kReclaimBaseRate);
    reclaimTimeLeft -= b;

    // Tested before the division by reclaimDuration below, so a piece whose duration and time left
    // are both 0 finishes here.
    if (reclaimTimeLeft <= 0.0f) {
        reclaimFinished = true;
        if (lifetime > sinkTime) lifetime = sinkTime;
        result.amount   = std::max(reclaimValue - reclaimed, kMinReclaimIncrease) + *carry;
        *carry          = 0.0f;
        result.finished = true;
        return result;
    }

    // At rate 35 with a value of 100 and a duration of 2, b is 1/15 and the total grows by 2.5.
    // The minimum of 1 goes to the carry only, not to this total.
    const float now = reclaimed + b / reclaimDuration * reclaimValue * kReclaimShare;
    *carry += std::max(now - reclaimed, kMinReclaimIncrease);
    reclaimed = now;
    if (*carry > kReclaimPayout) {
        result.amount = kReclaimPayout;
        *carry -= kReclaimPayout;
    }
    return result;
}
