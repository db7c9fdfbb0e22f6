/*
 * Runs projectiles from construction through flight to a strike or the end of their life. The
 * constructor enters a shot in one of two pools: simulated shots go into the pool that feeds the
 * sync checksum, local-only shots into the other. Update steers a missile and counts its life
 * down, with expiry ending in Terminate; contacts lead to HandleHit, which plays the impact, deals
 * the damage and destroys the shot. Simulated shots draw from the lockstep generator and
 * local-only ones from the local generator, so a local-only shot does not shift the lockstep
 * sequence.
 */
#include "game/units/projectile.h"

#include "game/units/projectiles.h"

#include <algorithm>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/splashDamage.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int kProjectilePoolSize       = 128;
constexpr int kLocalProjectilePoolSize  = 32;

uint16_t* projectileHandle(void* member) {
    return &static_cast<CProjectile*>(member)->poolHandle;
}

// Used by both constructor and destructor, so IsLocalOnly must give the same answer throughout a
// shot's life; otherwise Remove would go to a pool that does not hold it.
CHandlePool& poolOf(const CProjectile& projectile) {
    return projectile.IsLocalOnly() ? localProjectilePool : projectilePool;
}

}  // namespace

CHandlePool                      projectilePool(kProjectilePoolSize, kProjectilePoolSize, &projectileHandle);
CHandlePool                      localProjectilePool(kLocalProjectilePoolSize, kLocalProjectilePoolSize,
                                                     &projectileHandle);
// Does not own its missiles: their constructor adds them and their destructor erases them.
std::vector<CProjectileMissile*> missileList;

CProjectile* projectileAt(int index) {
    if (index < 0 || index >= projectilePool.Count()) return nullptr;
    return static_cast<CProjectile*>(projectilePool.At(index));
}

int projectileCount() {
    return projectilePool.Count();
}

// The count goes in first, then the positions in pool order, so two machines agree when their
// pools hold the same shots in the same order. Local-only shots sit in the other pool and stay
// out.
void projectilesAddToSyncChecksum(uint32_t& state, bool& parity) {
    const int count = projectilePool.Count();
    nameHashAppendU32(static_cast<uint32_t>(count), state, parity);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = static_cast<const CProjectile*>(projectilePool.At(i))->Position();
        nameHashAppendFloat3(at.x, at.y, at.z, state, parity);
    }
}

// ---------------------------------------------------------------- construction

CProjectile::CProjectile(float lifeSeconds, CPlayer* owner, const std::vector<std::string>* particles,
                         const Vec3& position, bool localOnly)
    : CWorldObject(nullptr, {1.0f, 1.0f, 1.0f}, nullptr, false, localOnly),
      startPos(position), ownerPlayer(owner), life(lifeSeconds) {
    poolOf(*this).Add(poolHandle, this);
    JoinUpdateList(false);
    if (particles != nullptr) AttachEmittersByName(*particles, position);
    Matrix4 m = matIdentity();
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    ResetTransform(&m);
    flags |= kObjPassiveContact;
}

CProjectile::~CProjectile() {
    poolOf(*this).Remove(poolHandle, this);
}

CProjectileMissile::CProjectileMissile(float lifeSeconds, CPlayer* owner, const std::vector<std::string>* particles,
                                       const Vec3& position, bool localOnly)
    : CProjectile(lifeSeconds, owner, particles, position, localOnly) {
    hitSideMin = 40.0f;
    hitSideMax = 50.0f;
    missileList.push_back(this);
}

CProjectileMissile::~CProjectileMissile() {
    const auto it = std::find(missileList.begin(), missileList.end(), this);
    if (it != missileList.end()) missileList.erase(it);
    trailParticles.clear();
}

void CProjectile::SetShooter(CPhysObj* object) {
    shooter = object;
}

void CProjectileMissile::SetTarget(CPhysObj* object) {
    target = object;
}

// Rolls the dodge numbers once for the shot, so a unit touched again gets the same answer instead
// of a new chance. For a value of zero or less nothing is drawn, and HandleHit then does not look
// at the rolls.
void CProjectile::SetDodgeable(float value) {
    dodgeable = value;
    if (value <= 0.0f) return;
    for (float& roll : dodgeRolls)
        roll = IsLocalOnly() ? mwcRandRange(0.0f, 1.0f) : lockstepRandomRange(0.0f, 1.0f);
}

void CProjectile::AttachEmittersByName(const std::vector<std::string>& names, const Vec3& position) {
    for (const std::string& name : names) {
        CParticleEmitter* emitter = createParticleEmitterByName(name.c_str());
        if (emitter == nullptr) continue;
        emitter->SetOwner(this);
        emitter->SetPosition(position);
        AttachEmitter(emitter);
    }
}

void CProjectile::AttachEmittersByHash(const std::vector<uint32_t>& hashes, int first, int count,
                                       const Vec3& position) {
    for (int i = first; i < first + count; ++i) {
        if (i < 0 || i >= static_cast<int>(hashes.size())) continue;
        CParticleEmitter* emitter = createParticleEmitter(hashes[static_cast<std::size_t>(i)]);
        if (emitter == nullptr) continue;
        emitter->SetOwner(this);
        emitter->SetPosition(position);
        AttachEmitter(emitter);
    }
}

// ---------------------------------------------------------------- report names

void CProjectile::WriteReportName(char* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return;
    const int team = const_cast<CProjectile*>(this)->GetTeam();
    CPhysObj* by = shooter.Get();
    if (by != nullptr) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "%d.%s", team, by->GetTypeName());
    } else {
        static const char* const kKindNames[] = {
            nullptr,        "UnitMissile", "UnitRocket", "UnitArtillery", "Missile",     "MissileA2A",
            "Rocket",       "Bomb",        "UnitBomb",   "QuorvelShot",   nullptr,       "PowerSword",
            "BomberMelee",  "Mine",        "Kama",       "SelfDestruct",  "EMP",
        };
        const char* kindName = nullptr;
        if (shotKind >= 0 && shotKind < static_cast<int>(sizeof(kKindNames) / sizeof(kKindNames[0])))
            kindName = kKindNames[shotKind];
        std::snprintf(buffer, static_cast<std::size_t>(size), "%d.%s", team,
                      kindName != nullptr ? kindName : "unknown");
    }
    buffer[size - 1] = '\0';
}

void CProjectile::GetDisplayName(char* buffer, int size) const {
    WriteReportName(buffer, size);
}

// ---------------------------------------------------------------- update

void CProjectile::Update(float dt) {
    life -= dt;
    if (life <= 0.0f) {
        Terminate(Position());
        Destroy();
        return;
    }
    spinAngle += SpinRate() * dt;
}

void CProjectileMissile::Update(float dt) {
    // 1. Ground hugging: rockets and shots of no missile kind keep above
    // the ground.
    const bool hugs = shotKind == kDamageKindUnitRocket || shotKind == kDamageKindRocket ||
                      shotKind < kDamageKindUnitMissile || shotKind > kDamageKindUnitBomb;
    if (hugs) {
        Vec3 at = Position();
        float ground = 0.0f;
        if (probeSupportSeg(at, &ground) && ground + kGroundHugHeight > at.z) {
            at.z = ground + kGroundHugHeight;
            SetPosition(at);
        }
    }
    // 2. Target search, while the timer runs and nothing is targeted.
    if (retargetTimer > 0.0f && target.Get() == nullptr) {
        // A search that finds a unit leaves the timer at zero or below, so it does not start again
        // when that target is lost, unless the timer is set anew. A search that finds nothing
        // restarts the timer.
        retargetTimer -= dt;
        if (retargetTimer <= 0.0f) {
            CPhysObj* found = FindNearestEnemyUnit();
            if (found != nullptr)
                SetTarget(found);
            else
                retargetTimer = kMissileRetargetSeconds;
        }
    }
    // 3. Steering; 4. life, expiry and spin.
    Steer(dt);
    CProjectile::Update(dt);
}

// The amount of damage plays no part: life goes to zero and the next Update runs Terminate.
// Changing the effect index here makes Terminate play the shot-down effect, one for a source with
// a player and another for a source without.
bool CProjectileMissile::TakeDamage(float, const Vec3*, const CDamageInfo*, int, CPhysObj* source, CPhysObj*) {
    effectIndex = damageSourcePlayer(source) != nullptr ? kProjEffectShotDownMissile : kProjEffectAegisShotDownMissile;
    life = 0.0f;
    return true;
}

namespace {

// The steering jitter: the lockstep generator for simulated shots, the
// local one for local-only shots.
void jitter(const CProjectile& projectile, Vec3& v, int wiggle) {
    if (projectile.IsLocalOnly())
        vec3JitterLocal(v, wiggle);
    else
        vec3JitterSynced(v, wiggle);
}

}  // namespace

void CProjectileMissile::Steer(float dt) {
    if (dt <= 0.0f) return;
    // While lobTime is set, the shot is placed on a vertical line above startPos instead of being
    // steered. The fourth root makes it rise fast and then slow down: at a sixteenth of lobTime, x
    // is 0.0625 and its root 0.5, so half of lobHeight is already reached.
    if (lobTime > 0.0f) {
        lobElapsed += dt;
        const float x = std::min(lobElapsed / lobTime, 1.0f);
        const Vec3 at = {startPos.x, startPos.y, startPos.z + mPow(x, 0.25f) * lobHeight};
        SetPosition(at);
        Vec3 velocity = {10.0f, 1.0f, 10.0f};
        // End of the lob. Clearing lobTime hands the next call to the steering below, and clearing
        // the trail names makes them attach once. The upward velocity matters beyond this step:
        // steering keeps the speed it finds, so missileSpeed becomes the flight speed.
        if (x >= 1.0f) {
            lobTime = 0.0f;
            AttachEmittersByName(trailParticles, at);
            trailParticles.clear();
            velocity = {0.0f, 0.0f, missileSpeed};
        } else if (CPhysObj* aim = target.Get()) {
            const Vec3 to = aim->Position();
            velocity = vec3Normalized({to.x - at.x, to.y - at.y, to.z - at.z});
            velocity.z += 4.0f;
        }
        physSetLinearVelocity(this, velocity);
        return;
    }
    CPhysObj* aim = target.Get();
    if (aim == nullptr) {
        FlyStraight(dt);
        return;
    }
    // Dropping the target takes up this step: the velocity stays as it is, and FlyStraight takes
    // over from the next call if no new target was set.
    if (aim->IsInactive()) {
        target = nullptr;
        return;
    }
    if (aim->IsPlayerCraft()) {
        CVarnTitan* craft = static_cast<CVarnTitan*>(aim);
        // A cloaked craft stays the target, so homing resumes once the cloak ends; until then the
        // lock frame is not refreshed.
        if (craft->IsCloaked()) {
            FlyStraight(dt);
            return;
        }
        // The lock alert of the craft and the computer players read ticks.
        if (!IsLocalOnly()) craft->missileLockFrame = static_cast<int32_t>(stepCounter);
    }
    const Vec3 from = Position();
    Vec3 to = aim->Position();
    to.z += aim->GetAimHeight();
    Vec3 desired = vec3Normalized({to.x - from.x, to.y - from.y, to.z - from.z});
    jitter(*this, desired, wiggle);
    Vec3 current = physGetLinearVelocity(this);
    // Splits the velocity into direction and speed. The new heading is the current direction plus
    // kMissileSteerBlend times the wanted one, and the old speed is put back after normalizing.
    // The blend is applied per call and not scaled by dt, so a different step rate changes how
    // sharply missiles turn.
    const float speed = vec3NormalizeLen(current);
    Vec3 heading = {current.x + kMissileSteerBlend * desired.x, current.y + kMissileSteerBlend * desired.y,
                    current.z + kMissileSteerBlend * desired.z};
    vec3Normalize(heading);
    physSetLinearVelocity(this, {heading.x * speed, heading.y * speed, heading.z * speed});
}

void CProjectileMissile::FlyStraight(float dt) {
    Vec3 velocity = physGetLinearVelocity(this);
    if (shotKind == kDamageKindUnitArtillery) {
        velocity.x += acceleration.x * dt;
        velocity.y += acceleration.y * dt;
        velocity.z += acceleration.z * dt - kArtilleryGravity * dt;
        physSetLinearVelocity(this, velocity);
        return;
    }
    Vec3 direction = velocity;
    const float speed = vec3NormalizeLen(direction);
    Vec3 jittered = direction;
    jitter(*this, jittered, wiggle);
    Vec3 heading = {direction.x + kMissileSteerBlend * jittered.x, direction.y + kMissileSteerBlend * jittered.y,
                    direction.z + kMissileSteerBlend * jittered.z};
    vec3Normalize(heading);   // a zero vector stays as it is
    velocity = {heading.x * speed, heading.y * speed, heading.z * speed};
    // Added after the speed is restored, so the drop counts in the speed measured on the next
    // call. Put before the normalizing, it would turn the bomb without making it faster.
    if (shotKind == kDamageKindBomb || shotKind == kDamageKindUnitBomb) velocity.z -= kBombDropPerSecond * dt;
    physSetLinearVelocity(this, velocity);
}

CPhysObj* CProjectileMissile::FindNearestEnemyUnit() {
    const int team = GetTeam();
    const Vec3 from = Position();
    CUnit* best = nullptr;
    // Starting from the squared lock range makes that range the outer limit. The strict comparison
    // below keeps the first of two equally near units, so list order decides ties.
    float bestDistSq = kMissileLockRangeSq;
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        if (slot == team) continue;
        // Skips players whose mask holds this team's bit: for team 2 the bit is 4. The range test
        // keeps the shift within 32 bits; a team outside 0 to 31 has no allies here.
        if (team >= 0 && team < 32 && playerExists(slot) && (playerAt(slot)->allianceMask & (1u << team)) != 0)
            continue;
        const int size = unitListSize(slot);
        for (int i = 0; i < size; ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || unit->Category() == kUnitCategoryMine) continue;
            const Vec3 at = unit->Position();
            const Vec3 d = {at.x - from.x, at.y - from.y, at.z - from.z};
            const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
            if (distSq < bestDistSq) {
                bestDistSq = distSq;
                best = unit;
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------- hits

bool CProjectile::OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody, const PhysContactRecord*) {
    return HandleHit(other, otherBody != nullptr ? otherBody->damageMultiplier : 1.0f);
}

bool CProjectile::OnContact(CPhysObj* other, const PhysBodyExtra* otherBody, const PhysContactRecord* contact,
                            uint32_t) {
    // A lasting contact counts as a hit just for a unit whose heldUnit is set; other objects are
    // dealt with when the contact begins.
    if (other == nullptr || other->GetKind() != kUnitKind) return false;
    if (static_cast<CUnit*>(other)->heldUnit.Get() == nullptr) return false;
    return OnContactBegin(other, otherBody, contact);
}

bool CProjectile::HandleHit(CPhysObj* other, float shapeMult) {
    if (other == nullptr || IsDead()) return false;
    const int kind = other->GetKind();

    // Dodged, or not a target of an anti-air shot: the shot flies on.
    if (kind == kUnitKind) {
        CUnit* unit = static_cast<CUnit*>(other);
        if (dodgeable > 0.0f && unit->sharedDef != nullptr) {
            const float f = unit->sharedDef->ShotDodge;
            // The low two bits of the object id pick the roll, so a unit meets the same one at
            // each contact with this shot. With dodgeable 0.5 and ShotDodge 0.6 the limit is 0.3:
            // a roll of 0.2 dodges, one of 0.4 does not.
            if (f > 0.0f && dodgeable * f > dodgeRolls[other->objectId & 3u]) return false;
        }
        if (aaOnly != 0 && unit->Category() != kUnitCategoryFlier) return false;
    }

    const Vec3 at = Position();
    // Comes before the direct damage, so the splash of a simulated shot lands first.
    ImpactEffects(at, kind);

    // A local-only shot never changes the match.
    if (!IsLocalOnly()) {
        float mult = ctfMode ? 1.0f : shapeMult;
        bool doDamage = true;
        bool decalAllowed = true;
        if (kind == kFortressKind) {
            doDamage = other->GetTeam() != alliedTeamID && canDamageFort != 0;
            // Marked before kFortReducedMult is applied, so the reduction cannot hide a critical
            // hit. In ctfMode mult starts at 1 and the mark is not set.
            if (doDamage && mult > 1.0f) static_cast<CFortress*>(other)->mCriticalHitFrame = stepCounter;
            if (fortReduced != 0) mult *= kFortReducedMult;
            decalAllowed = false;
        } else if (kind == kCraftKind) {
            if (static_cast<CVarnTitan*>(other)->IsFlying()) mult *= flyingCraftMult;
        } else if (kind == kOutpostKind) {
            const COutpost* outpost = static_cast<const COutpost*>(other);
            if (other->GetTeam() == alliedTeamID || outpost->IsOccupiedByTeam(alliedTeamID)) doDamage = false;
            CPhysObj* by = shooter.Get();
            // Applies while the unit that fired still exists; once it is gone, its multiplier is
            // left out.
            if (by != nullptr && by->GetKind() == kUnitKind) mult *= static_cast<CUnit*>(by)->OutpostMultDmg;
        }

        Vec3 direction = physGetLinearVelocity(this);
        const float speed = vec3NormalizeLen(direction);
        float amount = damage;
        // A slow shot loses part of its damage. With damage 100, slowDamageLoss 0.4 and
        // fullDamageSpeed 50, a speed of 25 takes off 0.5 * 0.4 * 100 = 20 and leaves 80. A speed
        // is not negative, so passing the test means fullDamageSpeed is above zero and the
        // division is defined.
        if (slowDamageLoss > 0.0f && speed < fullDamageSpeed)
            amount -= (fullDamageSpeed - speed) / fullDamageSpeed * slowDamageLoss * damage;
        amount *= mult;

        if (doDamage) {
            CDamageInfo info;
            info.vector = direction;
            other->TakeDamage(amount, &at, &info, shotKind, damageSourceOf(ownerPlayer), shooter.Get());
        }

        if (kind == kCraftKind && amount > 0.0f && (hitSideMin != 0.0f || hitSideMax != 0.0f)) {
            // Drawn before the owner is looked at, so the lockstep sequence advances the same with
            // or without one. A missile's 40 and 50 are passed as 40 and 10, the start and the
            // width; the sign turns negative when the shot flies against the craft's first axis.
            float side = lockstepRandomRange(hitSideMin, hitSideMax - hitSideMin);
            const Matrix4& m = other->worldMatrix;
            const Vec3 firstAxis = {m.m[0], m.m[1], m.m[2]};
            if (vec3Dot(physGetLinearVelocity(this), firstAxis) < 0.0f) side = -side;
            CPlayer* owner = static_cast<CVarnTitan*>(other)->owner;
            if (owner != nullptr) owner->SetLastHitSide(side);
        } else if (kind < 2 && decalAllowed && decalOnGround != 0) {
            spawnDecal(decalType, at);
        }
    }

    SetEmittersActive(true);
    // Zero life makes Render skip the shot from here on. The impact effects have been played, so
    // Terminate is not called here.
    life = 0.0f;
    Destroy();
    return false;
}

bool CProjectile::Render(const Matrix4*) {
    if (life <= 0.0f) return true;
    if (model == nullptr || material == nullptr) return true;
    // The frame is built from the velocity, with the flight direction as its second axis, so the
    // object's own rotation plays no part. For flight along +y the cross products give (1, 0, 0)
    // as first and (0, 0, 1) as third axis, the identity rotation.
    Vec3 direction = GetVelocity();
    vec3Normalize(direction);
    Vec3 first = vec3Cross(direction, {0.0f, 0.0f, 1.0f});
    vec3Normalize(first);
    const Vec3 third = vec3Cross(first, direction);
    Matrix4 frame = matIdentity();
    frame.m[0] = first.x;      frame.m[1] = first.y;      frame.m[2] = first.z;
    frame.m[4] = direction.x;  frame.m[5] = direction.y;  frame.m[6] = direction.z;
    frame.m[8] = third.x;      frame.m[9] = third.y;      frame.m[10] = third.z;
    frame.m[12] = renderMatrix.m[12];
    frame.m[13] = renderMatrix.m[13];
    frame.m[14] = renderMatrix.m[14];
    if (spinAngle != 0.0f) frame.RotateAboutAxis(spinAngle, direction);
    model->Draw(material, frame, nullptr, 0);
    return true;
}

// ---------------------------------------------------------------- projectile effects
// The projectile's entry of the effect table (projEffects.h) at a strike and
// at the end of its life. Destruction effects draw lockstep numbers for
// their pieces and the blast deals damage: a local-only projectile runs
// neither.

void CProjectile::ImpactEffects(const Vec3& at, int struckKind) {
    const CProjEffectDef& def = projEffectAt(effectIndex);
    for (const std::string& name : def.impactParticles) {
        CParticleEmitter* emitter = createParticleEmitterByName(name.c_str());
        if (emitter != nullptr) emitter->SetPosition(at);
    }
    const bool simulated = !IsLocalOnly();
    if (simulated && !def.impactSpawn.empty()) {
        CDestructionEffect request;
        request.transform     = matTranslation(at);
        request.team          = GetTeam();
        request.sourceVisible = WasVisibleRecently() ? 1 : 0;
        for (const std::string& text : def.impactSpawn) {
            request.effectText = text;
            CDestructionEffect::Spawn(request);
        }
    }

    // The sound by what was struck; a bomb on an outpost neither sounds nor
    // blasts.
    const char* soundName = nullptr;
    // soundName stays null for an outpost, so a shot that is not a bomb still blasts there, but
    // without a sound.
    bool blast = true;
    if (struckKind == kOutpostKind)
        blast = shotKind != kDamageKindBomb;
    else if (struckKind == kUnitKind || struckKind == kCraftKind)
        soundName = def.targetImpactSound.c_str();
    else
        soundName = def.envImpactSound.c_str();
    if (blast) {
        if (simulated && splashRadius > 0.0f && splashDamage > 0.0f)
            applySplashDamage(at, splashDamage, 0.2f * splashRadius, splashRadius, alliedTeamID, false, shotKind,
                              ownerPlayer, shooter.Get(), 0.0f, 0);
        const SoundRef* sound = soundName != nullptr ? getSound(soundName) : nullptr;
        if (sound != nullptr) playSound3D(sound, Position());
    }
    addCameraShake(Position(), shakeRadius, shakeMagnitude, shakeDuration);
}

// Expiry deals no damage, direct or splash, and spawns no destruction effects, so it runs the same
// for simulated and local-only shots.
void CProjectile::Terminate(const Vec3& at) {
    const CProjEffectDef& def = projEffectAt(effectIndex);
    CEmitterList emitters;
    spawnParticleEmitters(emitters, def.terminationParticles.c_str(), nullptr, 0, nullptr);
    if (!emitters.empty()) setParticleEmittersPos(emitters, at);
    const SoundRef* sound = getSound(def.targetImpactSound.c_str());
    if (sound != nullptr) playSound3D(sound, at);
    addCameraShake(Position(), shakeRadius, shakeMagnitude, shakeDuration);
}

float CProjectile::SpinRate() const {
    // Looked up anew on each call, so the spin follows a change of effectIndex.
    return projEffectAt(effectIndex).spin;
}

// ---------------------------------------------------------------- end of the projectile effects' block
