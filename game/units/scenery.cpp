/*
 * Builds destructible props from records, wears them down by touch and by hits, and plays their
 * end. The constructor reads the record into the members, and the damage code then works from
 * those alone. Touches and outside hits meet in TakeDamage, which either fires wear triggers or
 * hands over to PlayDestruction, whose last step marks the prop dead so that later hits are turned
 * away. The active variant keeps all of this and adds a tick update that turns the model nodes
 * found by readZSpinDefs.
 */
#include "game/units/scenery.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

constexpr uint32_t kSignalDestroyed  = 1;
constexpr int      kDestructionSlots = 10;   // "DestructionEffects_1" .. "_10"
constexpr int      kPlayerCraftKind  = 5;
constexpr int      kUnitObjectKind   = 4;

// The damage triggers by the hit-point share they fall below, in firing order.
struct SDamageTrigger {
    float       threshold;
    const char* name;
};
// Highest share first, since TakeDamage walks the table from the front and one heavy hit can cross
// several thresholds.
constexpr SDamageTrigger kDamageTriggers[] = {{0.66f, "D66"}, {0.50f, "D50"}, {0.33f, "D33"}};

// Lets the constructor keep a default for an absent key and still honour a key present with empty
// text. A null record has no keys.
bool hasKey(const CRecord* record, const char* key) {
    return record != nullptr && record->FindProperty(nameHash(key)) != nullptr;
}

void readFloat(const CRecord* record, const char* key, float& out) {
    gameDataRecordFloat(out, nameHash(key), kGameDataStructures, record, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- CScenery

CScenery::CScenery(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines)
    : CWorldObject(record, scale, configLines, true, false) {
    for (int i = 1; i <= kDestructionSlots; ++i) {
        char key[32];
        // Each slot is tried on its own, so a gap does not end the list: with _1 and _3 filled,
        // both are kept. The longest key, ending in _10, needs 22 bytes with its terminator.
        std::snprintf(key, sizeof key, "DestructionEffects_%d", i);
        const std::string effect = recordText(record, key);
        if (!effect.empty())
            mDestructionEffects.push_back(effect);
    }
    ReadStringListProperty(record, nameHash("DestructionEffects"), mDestructionEffects);
    if (hasKey(record, "DestroySounds"))
        DestroySounds = recordText(record, "DestroySounds");
    // An absent key selects the default decal, while a key present with empty text gives hash 0,
    // which PlayDestruction takes as no decal.
    const std::string decal = hasKey(record, "DestroyDecal") ? recordText(record, "DestroyDecal") : "unitDestruction";
    mDestroyDecal = decal.empty() ? 0 : nameHashNoCase(decal.c_str());
    // The cast yields null for a missing property and for one of another type, so both keep the
    // default shake.
    if (record != nullptr)
        if (const auto* shake = dynamic_cast<const CVector3Type*>(record->FindProperty(nameHash("CameraShakeOnDestroyed"))))
            CameraShakeOnDestroyed = shake->value;
    readFloat(record, "HitPoints", HitPoints);
    readFloat(record, "GeneralDmgScalar", GeneralDmgScalar);

    const std::string controller = recordText(record, "StateController");
    if (!controller.empty())
        InitStateController(controller.c_str());
    // Must follow the reading of HitPoints, so that the share TakeDamage compares starts at 1.
    mMaxHitPoints = HitPoints;
    if (modelInstance != nullptr) {
        const std::string idle = recordText(record, "IdleAnimation");
        if (!idle.empty())
            modelInstance->PlayAnim(getAnimation(idle.c_str()), kPlayLooping, 0);
    }
}

bool CScenery::OnContactBegin(CPhysObj* other, const PhysBodyExtra* /*otherBody*/,
                              const PhysContactRecord* /*contact*/) {
    if (other == nullptr || other->IsProjectile())
        return false;
    const int kind = other->GetKind();
    // The crush amounts are still scaled in TakeDamage: with 150 hit points and a scalar of 1, the
    // thirtieth craft touch destroys the prop.
    if (kind == kPlayerCraftKind)
        TakeDamage(kSceneryCraftCrush, nullptr, nullptr, -1, nullptr, nullptr);
    else if (kind == kUnitObjectKind)
        TakeDamage(kSceneryUnitCrush, nullptr, nullptr, -1, nullptr, nullptr);
    return false;
}

bool CScenery::TakeDamage(float amount, const Vec3* /*at*/, const CDamageInfo* /*info*/, int /*kind*/,
                          CPhysObj* /*source*/, CPhysObj* /*secondSource*/) {
    // A prop already destroyed (by an earlier hit of this tick) is out of
    // play: it is neither destroyed nor queued again.
    if (IsDead())
        return false;
    // Taken before the subtraction, so a prop that already stood at 0 is destroyed by the hit but
    // reported as false.
    const bool  wasAlive    = HitPoints > 0.0f;
    const float ratioBefore = HitPoints / mMaxHitPoints;
    HitPoints -= GeneralDmgScalar * amount;
    // Returns before the trigger loop, so the destroying hit fires no wear trigger.
    if (HitPoints <= 0.0f) {
        PlayDestruction();
        return wasAlive;
    }
    const float ratioAfter = HitPoints / mMaxHitPoints;
    // Fires on the crossing, not on the level, so a further hit below a threshold stays silent.
    // With 150 at most, a hit of 60 at 100 points takes the share from 0.667 to 0.267 and fires
    // all three.
    for (const SDamageTrigger& trigger : kDamageTriggers)
        if (ratioBefore >= trigger.threshold && ratioAfter < trigger.threshold)
            Trigger(trigger.name, nullptr);
    return false;
}

void CScenery::PlayDestruction() {
    const Vec3 at = Position();
    // Filled once and reused for the whole list; only the text changes from one spawn to the next.
    CDestructionEffect effect;
    effect.transform     = worldMatrix;
    effect.modelInstance = GetModelInstance();
    GetRenderScale(&effect.scale);
    effect.team            = -1;
    effect.referenceNumber = -1;
    effect.sourceVisible   = WasVisibleRecently() ? 1 : 0;
    for (const std::string& text : mDestructionEffects) {
        effect.effectText = text;
        CDestructionEffect::Spawn(effect);
    }
    if (const SoundRef* sound = getRandomSound(DestroySounds.c_str()))
        playSound3D(sound, at);
    FireSignal(kSignalDestroyed, this, true);
    if (mDestroyDecal != 0)
        spawnDecal(mDestroyDecal, at);
    addCameraShake(at, CameraShakeOnDestroyed.x, CameraShakeOnDestroyed.y, CameraShakeOnDestroyed.z);
    // Comes last because the steps above still read the prop's transform, model and signal links.
    Destroy();
}

// ---------------------------------------------------------------- CSceneryActive

std::vector<CZSpinDef> readZSpinDefs(const CRecord* record, CModelInstance* instance) {
    std::vector<CZSpinDef> defs;
    std::vector<std::string> lines;
    CWorldObject::ReadStringListProperty(record, nameHash("ZSpinDefs"), lines);
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string token; in >> token;)
            tokens.push_back(token);
        if (tokens.size() != 2 || instance == nullptr)
            continue;
        CZSpinDef def;
        def.node = instance->GetControlledNode(tokens[0].c_str());
        if (def.node == nullptr)
            continue;
        // Text that is not a number reads as 0, which leaves the node listed but still.
        def.speed = std::strtof(tokens[1].c_str(), nullptr);
        defs.push_back(def);
    }
    return defs;
}

CSceneryActive::CSceneryActive(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines)
    : CScenery(record, scale, configLines) {
    // Update turns the nodes only if the prop is on the update list, which plain scenery does not
    // join.
    JoinUpdateList(false);
    // Without a model instance this list stays empty, so the loop in Update never reaches the null
    // pointer.
    for (const CZSpinDef& def : readZSpinDefs(record, modelInstance)) {
        CScenerySpin spin;
        spin.node  = def.node;
        spin.speed = def.speed;
        mZSpins.push_back(spin);
    }
}

void CSceneryActive::Update(float dt) {
    CScenery::Update(dt);
    for (CScenerySpin& spin : mZSpins) {
        spin.angle += spin.speed * dt;
        // One correction is enough while a tick turns the node by less than 360 degrees. At 300
        // degrees a second and a tick of 0.04, 355 becomes 367 and wraps to 7.
        if (spin.angle > 360.0f)
            spin.angle -= 360.0f;
        else if (spin.angle < 0.0f)
            spin.angle += 360.0f;
        // Rebuilt from the rest pose and the summed angle each tick, so rounding errors do not
        // pile up in the matrix.
        Matrix4 local;
        matMultiply(local, matRotationZ(spin.angle), spin.node->rest);
        modelInstance->SetNodeTransform(spin.node, local);
    }
}
