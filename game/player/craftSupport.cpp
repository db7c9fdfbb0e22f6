// The player's craft support operations: small tests, the respawn reset,
// fire points, stick helpers, carry damping, the fortress leash and push,
// guardian repair and the computer player's seed.

#include "game/player/craftSupport.h"

#include <cmath>
#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"

namespace {

// Length of stasis in ticks, counted from `stasisFrame`.
constexpr int      kStasisTicks         = 240;
// Distance from the own fortress at which the leash starts to pull; the force then grows by
// `kLeashStrength` for each unit beyond it.
constexpr float    kLeashRadius         = 55.0f;
constexpr float    kLeashStrength       = 2.0f;
// Floor for the push before scaling, so a craft just inside the range still gets a force of 0.5 *
// 0.125 = 0.0625.
constexpr float    kPushLeast           = 0.5f;
constexpr float    kPushStrength        = 0.125f;
constexpr int      kPushEffectPeriod    = 4;
constexpr float    kRecycleCooldown     = 0.1f;
constexpr float    kGuardianDeathDamage = 100000.0f;
constexpr int      kSelfDestructDamage  = 15;
constexpr int      kRepairGuardian      = 2;
constexpr int      kHealingChannel      = 3;
constexpr float    kStickScale          = 32767.0f;

// One stick axis in its int16 range, truncated toward zero: beyond
// +-32767 it stops there, and a value that is not a number is 0.
int16_t stickAxis(float v) {
    // Must come first: a NaN fails both range tests below and would reach the integer cast, whose
    // result is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= kStickScale)
        return static_cast<int16_t>(kStickScale);
    if (v <= -kStickScale)
        return static_cast<int16_t>(-kStickScale);
    return static_cast<int16_t>(v);
}

// The current tick as the second craft sees it: a second craft runs the
// commands a command delay ahead.
int32_t tickFor(const CPlayer& player, const CVarnTitan* craft) {
    int32_t tick = static_cast<int32_t>(stepCounter);
    if (craft != nullptr && craft == player.secondCraft)
        tick += netCommandDelay();
    return tick;
}

void placePushEffect(const CVarnTitan& craft, const CPlayer& player, const Vec3& dir) {
    // Limits the effect to every fourth tick, so a craft held in the push zone does not start an
    // emitter each tick.
    if ((stepCounter % kPushEffectPeriod) != 0 || !craft.IsShown())
        return;
    CParticleEmitter* emitter = createParticleEmitter(player.def.EnemyFortPushPfx);
    if (emitter == nullptr)
        return;
    // The effect sits 1.5 units from the craft against the push, on the side the force comes from,
    // and is raised by the smoothed flight height.
    Vec3 at = craft.Position() - dir * 1.5f;
    if (craft.control != nullptr)
        at.z += craft.control->smoothedFho;
    emitter->position = at;
    emitter->SetOwner(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Small tests

bool gameTimeRunning() {
    const CGameAppBase* app = getGameApp();
    // Without an application object time counts as running; a speed of 0 means it stands still.
    return app == nullptr || app->speed > 0.0f;
}

// Signed shortest turn from b to a, in whatever unit makes `half` a half turn. With half 180, a
// 350 and b 10, the raw difference 340 is over 180 and becomes -20. Each input is wrapped only
// once, so both must lie within one full period outside 0..2 * half for the result to stay within
// +-half.
float angleDelta(float a, float b, float half) {
    const float period = 2.0f * half;
    if (a < 0.0f) a += period; else if (a > period) a -= period;
    if (b < 0.0f) b += period; else if (b > period) b -= period;
    float d = a - b;
    if (d < -half) d += period; else if (d > half) d -= period;
    return d;
}

bool CPlayer::HasNoRespawn() const {
    return totalStats.hardcore > 0.0f;
}

float CPlayer::RespawnSeconds() const {
    return def.RespawnTimer * totalStats.respawnTimeBonus;
}

bool CPlayer::InStasis(const CVarnTitan* craft) const {
    // Frame 0 means no stasis was set.
    if (stasisFrame == 0)
        return false;
    int32_t now = static_cast<int32_t>(stepCounter);
    const bool second = craft != nullptr && craft->control != nullptr && craft->control->isSecondCraft;
    // The primary craft is compared a command delay late, because the second craft runs that far
    // ahead. With a stasis frame of 1000 and a delay of 10, the second craft is free at step 1240
    // and the primary at 1250. A null craft is treated as the primary.
    if (!second)
        now -= netCommandDelay();
    return now < stasisFrame + kStasisTicks;
}

bool CPlayer::CanCloak(const CVarnTitan* craft) const {
    if (craft == nullptr || craft->control == nullptr)
        return false;
    const int32_t now = static_cast<int32_t>(stepCounter);
    // Three independent waits must all be over: seconds since the last hull damage, ticks since
    // `specialTiming`, and ticks since `activatedStartFrame`. Each is met on the exact tick or
    // second it ends.
    return def.CloakDecloakTime <= craft->control->autoRepairTimer &&
           now >= craft->control->specialTiming + craft->cloakDecloakTicks &&
           now >= craft->activatedStartFrame + craft->empDecloakTicks;
}

// Tells only whether the craft's state and definition allow a forced landing; the energy itself is
// not looked at here, so the caller has to test it. Anything carried, reserved or being abducted
// prevents it, as does a definition that leaves some air movement without fuel.
bool CPlayer::MustLandWithoutEnergy(const CVarnTitan* craft) const {
    return craft != nullptr && craft->flying && !craft->transforming && craft->carriedHead == nullptr &&
           craft->reservedPickups == 0 && craft->carriedLoad <= 0.0f && craft->abductTargetId == 0 &&
           def.AirMoveForceMultWhenNoFuel == 0.0f;
}

bool CPlayer::ArmySlotOfType(int type, int& slotOut) const {
    slotOut = 0;
    // Computer and remote players get true with slot 0 without a search. Only a local human player
    // can be told false, and then `slotOut` is 0 too, so the return value must be checked.
    if (aiController != nullptr || !IsLocal())
        return true;
    for (int i = 0; i < kArmySlots; ++i) {
        if (armySlotTypes[i] == type) {
            slotOut = i;
            return true;
        }
    }
    return false;
}

void CPlayer::SetLastHitSide(float value) {
    if (craft != nullptr)
        craft->lastHitSide = value;
    if (secondCraft != nullptr)
        secondCraft->lastHitSide = value;
}

void CPlayer::SetDead(bool value) {
    dead = value;
    // The symbol is the inverse of the flag: "1" while alive, "0" when dead.
    symSetIndexed("QVA%d", index, value ? "0" : "1");
}

// ---------------------------------------------------------------------------
// Respawn reset

void CCraftControl::Reset() {
    // Saved before the whole block is overwritten. Assigning a fresh block means a new field is
    // reset to its initializer by itself; one that must survive a respawn has to be saved and
    // restored here.
    const float   keepPreRespawn = preRespawnDelay;
    const float   keepCountdown  = respawnCountdown;
    const uint8_t keepSecond     = isSecondCraft;
    const uint8_t keepHasSecond  = hasSecondCraft;
    *this = CCraftControl();
    preRespawnDelay  = keepPreRespawn;
    respawnCountdown = keepCountdown;
    isSecondCraft    = keepSecond;
    hasSecondCraft   = keepHasSecond;
}

void CPlayer::ResetForRespawn(CVarnTitan* target, bool keepCamera) {
    dead = false;
    if (target != nullptr && target->control != nullptr) {
        target->control->Reset();
        // Has to follow the reset, which sets the energy to 0.
        target->control->energy = def.Fuel_OnStart;
    }
    // The smoothed offsets jump straight to the definition's values, so the camera does not glide
    // over from where it was before the respawn.
    if (!keepCamera) {
        smoothedGroundOffset = def.GndCameraOffset;
        smoothedAirOffset = def.AirCameraOffset;
    }
    // Hull points belong to the player, not the craft, so they are refilled even when `target` is
    // null.
    hullPoints = MaxHull();
}

// ---------------------------------------------------------------------------
// Fire points

void CPlayer::GetFirePoint(const CVarnTitan* from, int side, Vec3& point, Vec3& direction, int kind) const {
    GetFirePoint(from, side, point, direction, nullptr, kind);
}

// Finds where a shot starts and where it goes; `from` must not be null. Odd and even sides pick
// different mounts, and the numbering differs by form: an odd side uses point 1 in the air but
// bone 2 on foot. `kind` matters only on foot.
void CPlayer::GetFirePoint(const CVarnTitan* from, int side, Vec3& point, Vec3& direction, Vec3* point2,
                           int kind) const {
    const Matrix4& w = from->worldMatrix;
    const bool odd = (side & 1) != 0;
    if (from->flying) {
        const Vec3& offset = odd ? def.AirProjFirePoint1 : def.AirProjFirePoint2;
        point = vec3TransformPoint(offset, w);
        // Elements 4 to 6 are the matrix's Y axis, the craft's forward direction. With free aiming
        // the facing direction replaces it.
        direction = {w.m[4], w.m[5], w.m[6]};
        if (def.Aiming360)
            direction = vec3Normalized(from->facingDirection);
        // The second point uses the tilted matrix, so it follows the banking, while `point` stays
        // on the untilted craft.
        if (point2 != nullptr)
            *point2 = vec3TransformPoint(offset, from->TiltedMatrix(w));
        return;
    }
    // The craft's position is the fallback: it stays the fire point when there is no ground model,
    // the bone id is 0 or the node is not found.
    point = from->Position();
    uint32_t bone = 0;
    const Vec3* boneOffset = nullptr;
    switch (kind) {
    case kFirePointGun:
        bone = odd ? def.GndProjFireBone2 : def.GndProjFireBone1;
        boneOffset = odd ? &def.GndProjFireOffset2 : &def.GndProjFireOffset1;
        break;
    case kFirePointMissile:
        bone = odd ? def.MissileProjFireBone2 : def.MissileProjFireBone1;
        break;
    default:
        bone = odd ? def.HealBeamPointBone2 : def.HealBeamPointBone1;
        break;
    }
    const ModelNode* node = from->groundInstance != nullptr && bone != 0 ? from->groundInstance->FindNode(bone)
                                                                         : nullptr;
    if (node != nullptr) {
        // Node positions are relative to the model. The gun's offset is first turned by the node,
        // then the sum is turned by the craft's matrix as a vector, without translation, because
        // `point` already holds the craft's position.
        Vec3 local = {node->world.m[12], node->world.m[13], node->world.m[14]};
        if (boneOffset != nullptr)
            local += vec3TransformVector(*boneOffset, node->world);
        point += vec3TransformVector(local, w);
    }
    direction = from->control != nullptr ? vec3Normalized(from->control->viewDirection) : Vec3{0.0f, 1.0f, 0.0f};
    if (point2 != nullptr)
        *point2 = point;
}

void jitterPoint(Vec3& point, float r) {
    // Cosmetic only: the local generator, never the lockstep one.
    const float angle = mwcRandRange(0.0f, 6.2831855f);
    // The point moves exactly r sideways in a random direction and between 0 and r upward, so it
    // never stays where it was unless r is 0.
    point.x += mCos(angle) * r;
    point.y += mSin(angle) * r;
    point.z += mwcRandRange(0.0f, r);
}

// ---------------------------------------------------------------------------
// Sticks

bool CPlayer::StickTowardPoint(const CVarnTitan* from, CPlayerInput& target, const Vec3& to, float deadZone,
                               float scale, Vec3* out) const {
    Vec3 d = to - from->Position();
    // Sticks are read relative to the camera, so on a level with a turned camera the world
    // direction is rotated back first. Height is dropped only after that.
    const float yaw = levelCameraYaw(index);
    if (yaw != 0.0f) {
        d = vec3TransformVector(d, levelCameraInverseRotation(index));
    }
    d.z = 0.0f;
    const float len = mSqrt(d.x * d.x + d.y * d.y);
    // Guards the division when the craft stands exactly on the point.
    if (len != 0.0f) {
        d.x /= len;
        d.y /= len;
    }
    // True means arrived: neither the stick nor `out` is written, so the caller must handle this
    // case itself. Written as a negation, the test also takes a NaN distance as arrived.
    if (!(len > deadZone))
        return true;
    const Vec3 stick = {d.x * scale * kStickScale, d.y * scale * kStickScale, 0.0f};
    // A caller that passes `out` gets the raw float stick, without clamping or truncation, and
    // `target` is left alone. Otherwise a scale of 0.5 straight along x gives 16383.5, stored as
    // 16383.
    if (out != nullptr)
        *out = stick;
    else
        target.SetMoveStick(stickAxis(stick.x), stickAxis(stick.y));
    return false;
}

// Three zones by magnitude: below the first threshold there is no input and the result is false;
// up to the second the stick counts as touched but gives 0; from there it rises linearly to 1 at
// the third. With 0.1, 0.2 and 0.9, a value of -0.55 gives -0.5. Past the third threshold the
// result exceeds 1, and the last two thresholds must differ.
bool stickResponse(float value, const float thresholds[3], float& out) {
    const float m = std::fabs(value);
    if (thresholds[0] > m) {
        out = 0.0f;
        return false;
    }
    if (thresholds[1] > m) {
        out = 0.0f;
    } else {
        out = (m - thresholds[1]) / (thresholds[2] - thresholds[1]);
        if (value < 0.0f)
            out = -out;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Carrying

float carryDamping(const CVarnDef& def, float carriedLoad) {
    // Blends from the base damping toward the full transport damping as the load nears the nominal
    // hit points. With base 1, full 3 and nominal 100, a load of 50 gives 2. There is no cap, so a
    // heavier load goes on past the full value. An empty craft uses its own damping instead of the
    // base.
    if (carriedLoad > 0.0f)
        return def.TransportLinearDampBase + (def.TransportLinearDamping - def.TransportLinearDampBase) *
                                                 carriedLoad / def.SafeTransportLinearDampCalcNominalHP();
    return def.ShipLinearDamping;
}

void CPlayer::ApplyCarryDamping(CVarnTitan* target) const {
    if (target != nullptr)
        physSetLinearDamping(target, carryDamping(def, target->carriedLoad));
}

void CPlayer::ResetAfterRecycle(CVarnTitan* target) {
    if (target == nullptr)
        return;
    target->Recycle();
    // The craft carries nothing after a recycle, so the damping set for its load is replaced by
    // the empty ship's.
    physSetLinearDamping(target, def.ShipLinearDamping);
    // Briefly refuses transform and drop right after the recycle.
    if (target->control != nullptr)
        target->control->actionCooldown = kRecycleCooldown;
    if (target == craft)
        patrolDrawing = 0;
}

bool CPlayer::TryPickUp(CVarnTitan* target, CPhysObj* object, bool respectCooldown) {
    // The kind test must precede the cast to `CUnit` below, which does no checking of its own.
    if (target == nullptr || object == nullptr || object->GetKind() != kUnitKind || object->IsDead())
        return false;
    if (respectCooldown && target->control != nullptr && target->control->actionCooldown > 0.0f)
        return false;
    CUnit* unit = static_cast<CUnit*>(object);
    // The craft may still refuse the unit; the player's follow-up runs only after a real pickup.
    if (!target->PickUp(unit))
        return false;
    OnUnitPickedUp(target, unit);
    return true;
}

// ---------------------------------------------------------------------------
// Fortress leash and push-back

bool fortressLeashForce(const Vec3& craftPos, const Vec3& fortressPos, Vec3& force) {
    const Vec3 d = fortressPos - craftPos;
    const float dist = vec3Length(d);
    // At exactly 55 units there is no pull yet. Being past this test also keeps the division below
    // away from 0.
    if (!(dist > kLeashRadius))
        return false;
    const Vec3 dir = d * (1.0f / dist);
    // Grows with the overshoot: at 60 units the force is 5 * 2 = 10 toward the fortress.
    force = dir * ((dist - kLeashRadius) * kLeashStrength);
    return true;
}

// Works on squared distances, so the push falls off with the square: a squared range of 100 and a
// distance of 6 give (100 - 36) * 0.125 = 8. At or beyond the range `force` is not written.
bool fortressPushForce(const Vec3& craftPos, const Vec3& point, float rangeSq, Vec3& force) {
    const Vec3 d = craftPos - point;
    const float d2 = vec3LengthSq(d);
    if (!(rangeSq > d2))
        return false;
    // Exactly on the point there is no direction to push in; the force is then zero, but the
    // result is still true.
    const Vec3 dir = d2 > 0.0f ? vec3Normalized(d) : Vec3{0.0f, 0.0f, 0.0f};
    float amount = rangeSq - d2;
    if (amount < kPushLeast)
        amount = kPushLeast;
    force = dir * (amount * kPushStrength);
    return true;
}

void CPlayer::FortressLeash(CVarnTitan* target) {
    if (target == nullptr || stepCounter < 2)
        return;
    bool pushed = false;
    const Vec3 at = target->Position();
    // The leash holds only before the match proper starts, judged by the tick this craft is
    // simulating, so the second craft is let go a command delay earlier in step count.
    if (tickFor(*this, target) < preGameTicks()) {
        const CFortress* own = fortressOfTeam(team);
        Vec3 force;
        if (own != nullptr && fortressLeashForce(at, own->Position(), force)) {
            physApplyForce(target, force);
            placePushEffect(*target, *this, vec3Normalized(own->Position() - at));
            pushed = true;
        }
    }
    // Enemy fortresses push flying craft only. Forces from several fortresses in range add up,
    // each applied on its own.
    if (target->flying) {
        for (int i = 0; i < fortressCount(); ++i) {
            const CFortress* fortress = fortressAt(i);
            if (fortress == nullptr || fortress->IsDead() || !(fortress->hitPoints > 0.0f) || fortress->team == team)
                continue;
            // The capture-the-flag core is taken with the core list; until
            // then the enemy fortress pushes in that variant too.
            const float rangeSq = ctfMode ? def.EnemyFortCorePickupRangeSq : def.EnemyFortPushRangeSq;
            Vec3 force;
            if (fortressPushForce(at, fortress->Position(), rangeSq, force)) {
                physApplyForce(target, force);
                placePushEffect(*target, *this, vec3Normalized(at - fortress->Position()));
                pushed = true;
            }
        }
    }
    // Rewritten on every full run, so the flag drops by itself once neither leash nor push acts.
    target->pushedBack = pushed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Guardians

bool CPlayer::GuardianPayEnergy(float dt, const CUnit* guardian) {
    if (craft == nullptr || craft->control == nullptr || guardian == nullptr)
        return false;
    const float amount = guardian->GuardianEnergyDrain * dt;
    // All or nothing: when the energy does not cover this tick's whole cost, nothing is drained
    // and the guardian does not repair.
    if (EnergyCost(amount) > craft->control->energy)
        return false;
    DrainEnergy(amount);
    return true;
}

void CPlayer::GuardianRepairTick(float dt) {
    bool removed = false;
    for (auto it = guardians.begin(); it != guardians.end();) {
        CUnit* guardian = *it;
        if (guardian == nullptr || guardian->IsDead()) {
            // Erasing yields the next element, so the loop must not advance here; live guardians
            // advance below, before any of the later skips.
            it = guardians.erase(it);
            removed = true;
            continue;
        }
        ++it;
        if (guardian->GuardianPower != kRepairGuardian || craft == nullptr)
            continue;
        // The hull is tested first so that a craft at full hull pays no energy. Each repair
        // guardian pays and repairs separately, and a later one stops once the hull is full.
        if (!(hullPoints < MaxHull()) || !GuardianPayEnergy(dt, guardian))
            continue;
        const float amount = dt * guardian->SupplyRepairRate;
        RepairHull(craft, amount);
        // The repair goes to the primary craft, but the beam and number are drawn at the active
        // one, which may be a different craft or none.
        CVarnTitan* shown = GetActiveCraft();
        if (shown == nullptr)
            continue;
        if (shown->WasVisibleRecently()) {
            Vec3 end = shown->Position();
            if (shown->control != nullptr)
                end.z += 1.5f * shown->control->smoothedFho;
            drawBeam(nullptr, guardian->guardianPos, end, 20, Vec4{1.0f, 1.0f, 1.0f, 0.8f}, 0.4f, 0.0f, 1.0f);
        }
        if (symIsTrue("GameShowHealingNumbers"))
            addFloatingNumber(11, kHealingChannel, shown->Position(), amount);
    }
    // The multipliers are recomputed once after the loop, and only when the list changed.
    if (removed)
        RecomputeGuardianMults();
}

void CPlayer::DestroyGuardians() {
    for (CObjectRef<CUnit>& ref : guardians) {
        CUnit* guardian = ref;
        if (guardian == nullptr)
            continue;
        // A copy, so the position handed to the damage call does not point into the guardian being
        // destroyed.
        const Vec3 at = guardian->guardianPos;
        guardian->TakeDamage(kGuardianDeathDamage, &at, nullptr, kSelfDestructDamage, nullptr, nullptr);
    }
    // Cleared only after the damage loop, and before the multipliers are recomputed, so that they
    // no longer count these guardians.
    guardians.clear();
    RecomputeGuardianMults();
}

// ---------------------------------------------------------------------------
// The computer player's seed

uint32_t CPlayer::ComputeAISeed() const {
    uint32_t seed = 0;
    if (isNetGame()) {
        // In a net game the seed is built from the slot number and the human players' names
        // instead of a local random number, so machines with the same symbols reach the same
        // value. Starting from the index sets computer players apart.
        seed = static_cast<uint32_t>(index);
        const int aiMask = symGetInt("ai_mask");
        for (int i = 0; i < kMaxPlayerSlots; ++i) {
            // Empty slots and slots flagged in the mask add nothing.
            if (!playerExists(i) || (aiMask & (1 << i)) != 0)
                continue;
            char name[32];
            std::snprintf(name, sizeof(name), "P_Name%d", i);
            const char* text = symGetPtr(name);
            if (text == nullptr)
                continue;
            // Characters as signed bytes; past the end of a short name 0.
            int32_t c[3] = {0, 0, 0};
            for (int k = 0; k < 3 && text[k] != '\0'; ++k)
                c[k] = static_cast<signed char>(text[k]);
            // The second character is weighted by the slot, so the same name counts differently
            // per slot: "Bob" adds 66 + 111 + 98 = 275 in slot 1 and 386 in slot 2. Negative sums
            // wrap in the unsigned addition.
            seed += static_cast<uint32_t>(c[0] + i * c[1] + c[2]);
        }
    } else {
        seed = static_cast<uint32_t>(mwcRand());
    }
    // Runs for both kinds of game, after the seed is complete; the offline seed is random and
    // could not be worked out again from the match state.
    replaySerializeCraftPick(seed);
    return seed;
}
