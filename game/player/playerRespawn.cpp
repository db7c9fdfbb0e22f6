// The respawn tick of each craft and putting a craft back at its spawn
// point.
//
// `RespawnTick` runs once a tick for each of the player's crafts, the
// primary first, from the player's tick (before that tick's control
// events, so the fuel a human's steering asked for in one tick is charged
// by the next tick's respawn tick). Alive, it repairs the hull once the
// auto-repair delay has passed, blends walk and camera between the forms,
// advances the transform timers, burns the fuel the tick's steering and
// booster asked for, and counts the energy warnings, the walking form's
// lock and the recharge ticks down. Demand made while the energy is empty
// is not dropped: it keeps adding up and is charged in full as soon as
// there is energy again.
//
// Dead, it runs the respawn: nothing happens while the team's fortress is
// down (a challenge still respawns while the match is not over); the wreck
// waits out `preRespawnDelay`, then glides toward 5.5 units above its
// spawn point (the team's fortress, else the slot's start) while
// `respawnCountdown` runs (both twice as fast while rewards are doubled).
// When the countdown runs out the primary craft pays `RespawnCreditsCost`;
// without the credits it stays at 0.0001 and tries again every tick. A
// second craft follows only within 45 ticks of that payment. Paid, the
// craft is put at its spawn point and its reconstruction effect starts;
// the player stays dead (and active in the match) until the craft reports
// the reconstruction done. Then the primary craft's player comes back
// alive with its spawn protection, "VarnRespawn" (and "VarnRespawn_Me" for
// the watched player, whose respawn wait then goes) fire, and each craft
// gets its flying bodies back. A
// `hardcore` player, and every player of the Tutorial, is never rebuilt:
// the craft only stays at its spawn point.
//
// `RespawnCraft` puts a craft at its spawn point: a computer player's
// start position, or a human slot's start when the map set one (else where
// the craft stands), lifted 5.5 units, in its flying form, stopped, facing
// the map's centre in the ground plane when it is more than 10 units from
// the origin (else keeping its heading, levelled); then the player's
// respawn reset runs, and during the match's first 10 ticks the pets are
// placed there too.
//
// Everything here is lockstep state: the same on every client.

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/match/matchState.h"
#include "game/match/spectatorCamera.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/playerServices.h"
#include "game/units/fortress.h"

namespace {

constexpr float    kRespawnLift         = 5.5f;
constexpr float    kFaceCentreDistance2 = 100.0f;   // beyond 10 units the craft faces the centre
constexpr int32_t  kStillInputTicks     = 60;       // no steering for longer: the craft stands still
constexpr float    kBlendRate           = 2.0f;     // walk blend per second
constexpr float    kRetryCountdown      = 0.0001f;  // crosses zero again next tick
constexpr uint32_t kSecondCraftWindow   = 45;       // ticks after the payment a second craft may follow
constexpr float    kGlideRate           = 22.0f;
constexpr uint32_t kPetPlacementTicks   = 10;

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A capture-the-flag core is in the craft's carried chain.
bool carriesCore(const CVarnTitan& craft) {
    const int link = craft.control != nullptr && craft.control->isSecondCraft ? 1 : 0;
    for (const CUnit* unit = craft.carriedHead; unit != nullptr; unit = unit->carryNext[link]) {
        if ((unit->unitFlags & kUnitFlagCore) != 0)
            return true;
    }
    return false;
}

// The flying form's collision bodies, built again from `AirCollisionDef`
// in both worlds, as a change to the flying form builds them; at the
// craft's `VehicleScale`, as the craft spawn built them first.
void rebuildFlyingBodies(CVarnTitan& craft, const CPlayer& player) {
    player.RebuildFormBodies(&craft, false, player.def.VehicleScale);
}

// The respawn of a dead player's craft, each tick.
void respawnWait(CPlayer& player, float dt, CVarnTitan* target) {
    const CVarnDef& def = player.def;
    CCraftControl& c = *target->control;
    c.fuelDemand = 0.0f;

    // The fortress rule.
    CFortress* fortress = player.GetFortress();
    const bool fortressStands = fortress != nullptr && fortress->hitPoints > 0.0f;
    if (!fortressStands && !(!matchOver && isChallengeMode()))
        return;

    Vec3 spawn = target->Position();
    if (fortress != nullptr) {
        spawn = fortress->Position();
    } else if (playerStart(player.index).set) {
        spawn = playerStart(player.index).position;
    }
    const Vec3 above = {spawn.x, spawn.y, spawn.z + kRespawnLift};
    const float step = doubleRewards() ? 2.0f * dt : dt;

    if (c.preRespawnDelay > 0.0f) {
        player.PublishRespawnHud(target, false);
        c.preRespawnDelay -= step;
        return;
    }

    const float before = c.respawnCountdown;
    c.respawnCountdown = before - step;
    if (c.respawnCountdown >= 0.0f) {
        // The wreck glides toward its spawn point: the pull grows over the
        // first half of the countdown, eases off, and grows again until
        // the wreck arrives.
        player.PublishRespawnHud(target, false);
        const float total = def.RespawnTimer * player.totalStats.respawnTimeBonus;
        float v = total > 0.0f ? (total - c.respawnCountdown) / total : 1.0f;
        if (v > 0.8f)
            v = (v - 0.8f) * 4.0f + 0.2f;
        else if (v > 0.5f)
            v = 1.0f - v;
        float a = v * v * dt * kGlideRate;
        if (a > 1.0f)
            a = 1.0f;
        const Vec3 at = target->Position();
        target->SetPosition({at.x + (above.x - at.x) * a, at.y + (above.y - at.y) * a, at.z + (above.z - at.z) * a});
        return;
    }

    player.PublishRespawnHud(target, true);
    const bool second = c.isSecondCraft != 0;
    if (!player.HasNoRespawn() && GameMode != kGameModeTutorial) {
        // The countdown ran out this tick (it may have stood at exactly 0
        // after the last gliding tick).
        bool waiting = false;
        if (before >= 0.0f) {
            if (second) {
                if (stepCounter > static_cast<uint32_t>(player.respawnPaidFrame) + kSecondCraftWindow) {
                    c.respawnCountdown = kRetryCountdown;
                    waiting = true;
                }
            } else {
                const int cost = static_cast<int>(static_cast<float>(def.RespawnCreditsCost) *
                                                  player.totalStats.respawnCostBonus);
                if (player.SpendCredits(cost)) {
                    player.respawnPaidFrame = static_cast<int>(stepCounter);
                } else {
                    c.respawnCountdown = kRetryCountdown;
                    player.PublishRespawnHud(target, false);
                    waiting = true;
                }
            }
            if (!waiting) {
                float rate = def.SafeRespawnAnimSpeed() / def.SafeLvlRespawnTimeMult(player.record.level);
                if (doubleRewards())
                    rate *= 2.0f;
                target->SetReconstructEffect(true, rate,
                                             player.pilotStats.respawnTimeBonus +
                                                 player.customItemStats.respawnTimeBonus);
                // The respawn reset brings the hull and energy back; the
                // player stays dead until the reconstruction is done.
                const bool keepDead = player.dead;
                player.RespawnCraft(target, true);
                player.dead = keepDead;
            }
        }
        if (!waiting && target->IsReconstructionDone()) {
            target->SetReconstructEffect(false, 0.0f, 0.0f);
            if (!second) {
                player.invincibleTime = def.InvincibleTimer;
                player.SetDead(false);
                target->TriggerForPlayer("VarnRespawn", player.index, nullptr);
                if (player.index == watchedPlayer) {
                    target->Trigger("VarnRespawn_Me", nullptr);
                    respawnWaitFollow(player.index);
                }
            }
            rebuildFlyingBodies(*target, player);
        }
    }
    target->SetPosition(above);
}

}  // namespace

// ---------------------------------------------------------------------------
// The respawn tick

void CPlayer::RespawnTick(float dt, CVarnTitan* target, bool wasDead) {
    if (target == nullptr || target->control == nullptr)
        return;
    CCraftControl& c = *target->control;
    const int32_t now = static_cast<int32_t>(stepCounter);

    // 1. Auto-repair.
    if (wasDead) {
        c.autoRepairTimer = 0.0f;
        target->StampCarryChange();
    } else {
        const bool still = c.fireHeld == 0 && target->specialActive == 0 && c.lastInputFrame + kStillInputTicks < now;
        const Vec3& repair = still ? def.VarnAutoRepairStill : def.VarnAutoRepair;
        if (c.autoRepairTimer >= repair.x)
            RepairHull(target, (target->flying != 0 ? repair.y : repair.z) * dt);
        c.autoRepairTimer += dt;
    }

    // 2. Walk and camera blends.
    if (target->flying != 0 || target->transforming != 0) {
        c.walkBlend = c.walkBlend - kBlendRate * dt > 0.0f ? c.walkBlend - kBlendRate * dt : 0.0f;
        c.cameraBlend += dt / def.SafeCameraTransitionTimeToAir();
    } else {
        c.walkBlend = c.walkBlend + kBlendRate * dt < 1.0f ? c.walkBlend + kBlendRate * dt : 1.0f;
        c.cameraBlend -= dt / def.SafeCameraTransitionTimeToGnd();
    }
    c.cameraBlend = clamp01(c.cameraBlend);

    // 3. Flight height and attitude.
    UpdateFlight(dt, target, wasDead);

    if (wasDead) {
        respawnWait(*this, dt, target);
        return;
    }

    // 4. Transform timers.
    c.transformTimer = c.transformTimer - dt > 0.0f ? c.transformTimer - dt : 0.0f;
    if (c.transformTimer > 0.0f && c.transformStart > 0.0f) {
        const float done = 1.0f - c.transformTimer / c.transformStart;
        c.transformProgress = done * done;
    } else {
        c.transformProgress = 1.0f;
    }
    c.actionCooldown = c.actionCooldown - dt > 0.0f ? c.actionCooldown - dt : 0.0f;
    target->SetTransforming(c.transformTimer > 0.0f);

    // Fuel for the steering and the booster.
    if (target->booster != nullptr)
        c.fuelDemand += def.BoosterFuelBurn;
    if (c.fuelDemand > 0.0f && c.energy > 0.0f) {
        float used = def.FuelConsumption * c.fuelDemand * dt;
        if (carriesCore(*target))
            used *= def.FuelConsumptionCTFCarryScalar;
        used = totalStats.coreCarryFuelBonus * used;
        float cost = energyUseMult * used * totalStats.energyCapacityBonus;
        if (target->flying == 0)
            cost *= def.FuelConsumptionRobotScalar;
        c.energy -= cost;
        c.fuelDemand = 0.0f;
        if (c.energy < 0.0f)
            c.energy = 0.0f;
        PublishFuel(target);
        CountUsedFuel(cost);
    }
    UpdateEnergyWarnings(target);

    if (target->flying == 0 && target->transforming != 0 && c.transformLock > 0)
        Transform(target, true);
    if (c.transformLock > 0)
        --c.transformLock;
    if (c.rechargeTicks > 0)
        --c.rechargeTicks;
}

// ---------------------------------------------------------------------------
// Respawn placement

void CPlayer::RespawnCraft(CVarnTitan* target, bool reset) {
    if (target == nullptr)
        return;
    Vec3 p = target->Position();
    if (computerPlayer) {
        p = aiStartPosition;
    } else {
        const CPlayerStart& start = playerStart(index);
        if (start.set)
            p = start.position;
    }
    if (target->flying == 0) {
        Transform(target, true);
        physSetLinearDamping(target, def.ShipLinearDamping);
    }
    p.z += kRespawnLift;
    physSetLinearVelocity(target, {0.0f, 0.0f, 0.0f});
    physSetAngularVelocity(target, {0.0f, 0.0f, 0.0f});

    const Vec3 up = {0.0f, 0.0f, 1.0f};
    Vec3 forward;
    if (p.x * p.x + p.y * p.y + p.z * p.z > kFaceCentreDistance2) {
        forward = {-p.x, -p.y, 0.0f};
    } else {
        const Matrix4& w = target->worldMatrix;
        forward = {w.m[4], w.m[5], 0.0f};
    }
    if (forward.x == 0.0f && forward.y == 0.0f)
        forward = {0.0f, 1.0f, 0.0f};
    forward = vec3Normalized(forward);
    const Vec3 right = vec3Cross(forward, up);
    Matrix4 m = matIdentity();
    m.m[0] = right.x;    m.m[1] = right.y;    m.m[2] = right.z;
    m.m[4] = forward.x;  m.m[5] = forward.y;  m.m[6] = forward.z;
    m.m[8] = up.x;       m.m[9] = up.y;       m.m[10] = up.z;
    m.m[12] = p.x;       m.m[13] = p.y;       m.m[14] = p.z;
    target->SetTransform(m);

    ResetForRespawn(target, reset);

    if (stepCounter < kPetPlacementTicks) {
        for (const std::unique_ptr<CFollower>& pet : followers) {
            if (pet != nullptr)
                pet->position = p;
        }
    }
}
