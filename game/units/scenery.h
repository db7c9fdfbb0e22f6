#pragma once
// Scenery: destructible props (barrels, crates, small buildings, level
// props) with hit points.
//
// `CScenery` (kind 6) is crushed by touching it: a craft's touch deals 5, a
// unit's 2, a projectile's nothing (its own hit handling may damage the prop
// through `TakeDamage`). Every amount is multiplied by `GeneralDmgScalar`
// (0 makes the prop indestructible). A hit that takes the hit-point share
// below 66, 50 or 33 per cent fires "D66", "D50" and "D33" in that order, so
// the state controller can show wear; the triggers change nothing else.
//
// At 0 hit points or below the prop is destroyed: its destruction effects
// in record order, one of its destroy sounds, signal 1 of its signal links,
// its decal, a camera shake, then the deferred deletion. The first
// destruction marks it dead; a later hit on it (another hit of the same
// tick) is ignored, so it is never destroyed or queued twice.
//
// `CSceneryActive` also spins skeleton nodes about Z every tick, by the
// record's "ZSpinDefs" values ("<node> <degrees per second>"); the angle
// stays within 0..360. Plain scenery is not on the update list.
//
// The factory builds them for the "SpecialType" values "Scenery" and
// "SceneryActive"; `createObjectByClassName` builds `CScenery`.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoWorldObject.h"

class CModelInstance;
class CRecord;
struct ModelNode;

constexpr int   kSceneryKind          = 6;
constexpr float kSceneryCraftCrush    = 5.0f;   // damage of a craft's touch
constexpr float kSceneryUnitCrush     = 2.0f;   // damage of a unit's touch

class CScenery : public CWorldObject {
public:
    // Fields, in order: record keys, with the template's defaults for a
    // record that lacks them.
    std::vector<std::string> mDestructionEffects;    // "DestructionEffects_1".."_10", then "DestructionEffects"
    std::string DestroySounds            = "DestroyDefault.wav";   // one picked at random
    uint32_t    mDestroyDecal            = 0;        // ["unitDestruction"] lower-case name hash; 0 none
    Vec3        CameraShakeOnDestroyed   = {50.0f, 0.7f, 0.7f};   // radius, magnitude, time
    float       HitPoints                = 150.0f;
    float       mMaxHitPoints            = 150.0f;
    float       GeneralDmgScalar         = 1.0f;

    // Built from the record (may be null), the object scale and the
    // configuration lines (may be null).
                CScenery(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines);
                ~CScenery() override = default;

    int         GetKind() const override       { return kSceneryKind; }                          //  3
    bool        OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody,
                               const PhysContactRecord* contact) override;                       // 27
    // True when this hit destroyed a prop that had hit points left.
    bool        TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                           CPhysObj* source, CPhysObj* secondSource) override;                   // 51

private:
    void        PlayDestruction();
};

// A spin a record's "ZSpinDefs" value names ("<node> <degrees per second>",
// for example "bone_spinA 300.0"): the node of the instance, marked
// code-controlled, and its speed. Values of another shape and nodes the
// model lacks are skipped; without an instance there are none. Units read
// their spins the same way.
struct CZSpinDef {
    ModelNode*  node  = nullptr;
    float       speed = 0.0f;
};
std::vector<CZSpinDef> readZSpinDefs(const CRecord* record, CModelInstance* instance);

// One spinning node of an active prop.
struct CScenerySpin {
    ModelNode*  node   = nullptr;
    float       speed  = 0.0f;    // degrees a second
    float       angle  = 0.0f;    // degrees, 0..360
};

class CSceneryActive : public CScenery {
public:
    std::vector<CScenerySpin> mZSpins;

                CSceneryActive(const CRecord* record, const Vec3& scale,
                               const std::vector<std::string>* configLines);
                ~CSceneryActive() override = default;

    void        Update(float dt) override;                                                       // 45
};
