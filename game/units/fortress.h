#pragma once
// Fortresses: each team's base. A match is lost when the team's fortress
// falls; a team without one is never beaten that way.
//
// `CFortress` (kind 3) is the world object the factory builds for a
// "WorldObject" record whose `SpecialType` is "VarnFort" or "VarnFortCTF".
// Its record keys are read through the server's game-data overrides of the
// structures table first (tavoGameData.h), then the record, then the
// built-in default below. The configuration line ". team N" makes player
// slot N the owner (`ownerIndex`, what `GetTeam` answers); the fortress's
// team (the placed object's `team`, what `GetAlliedTeam` answers) is the
// owner's team when that player exists at construction, else 0.
//
// The fortress list. Every fortress joins it when it is built and leaves it
// in its destructor; the list keeps building order and owns nothing (the
// level owns what it placed). `fortressOfTeam` is the first fortress of the
// list with that team. Every construction links each listed fortress to the
// first listed fortress of the other team (1 for team 0, 0 for any other),
// so the link holds whatever order the two were built in. A fallen
// fortress (hit points 0) stays listed: `IsAlive` is false, damage is
// ignored and its update only keeps its shield effect.
//
// Damage (`TakeDamage`, slot 51), in this order: nothing once fallen or
// once the match is over; the hit timer restarts at 3 s; the shield takes
// what it can (an EMP hit, kind 16, stops there); the weapon class of the
// source player's craft or of the source unit (whose `FortDamageScalar`
// scales the hit), else Medium, against `ArmorType` (unitCombat.h); the
// source player's damage stats; capture the flag ignores hits below 4000;
// the Tutorial multiplies a hit on the enemy fortress (team above 0) by 8,
// at most 400. A hit that gets through lowers the hit points and publishes
// them. Falling plays a destroy sound, fires signal 1, runs the console
// script "baseDestructionTest", counts the enemy players' base kill and
// fires "Destroyed"; otherwise every damage trigger "D96", "D92" ... "D04"
// whose threshold (0.96 down to 0.04 in steps of 0.04) the hit point ratio
// crossed fires, highest first. These triggers only show things: the state
// controller's data gives them sounds and effects.
//
// The update (slot 45), while the owner slot exists: the shield effect
// follows the shield; while standing, the trigger "TickStanding" (on every
// client: the state controller recharges the crafts nearby from it, through
// their "titan recharge"), one step of a heal over time, one
// payment of pending credits (a 30th of what is pending, at least 13, at
// most what is left) to the player whose slot is the team number, the hit
// timer, the owner's income of `creditsEarned` every second, the platform
// spin, the charger parts turning toward their aim, and the platform
// opening while the local player's craft is near.
//
// Float symbols (`PublishHealth`): "pBase<owner>" the hit point ratio and
// "pBaseS<owner>" the part of the shield that is gone (kept inside 1/255 ..
// 254/255), copied for the other existing players of slots 0..5 of the
// team; a fallen fortress names its symbol in "BaseDestruction".
//
// Everything here is lockstep state except the effects, sounds, flashes,
// floating numbers, the platform, the charger aim and the build animations,
// which only show it. The sync checksum reads each fortress's simulated
// state in list order (`fortressesAddToSyncChecksum`).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/units/partTurn.h"

struct ModelNode;

constexpr float kFortressHitPoints   = 10000.0f;   // without a record
constexpr int   kFortressKind        = 3;
constexpr int   kFortressParts       = 4;          // the aiming charger parts
constexpr int   kDamageKindOvertime  = 17;         // the match clock's overtime damage
constexpr float kFortressShieldShare = 0.05f;      // of the hit points
constexpr float kFortressHitSeconds  = 3.0f;
constexpr float kFortressCtfMinHit   = 4000.0f;
constexpr float kFortressNearSq      = 110.25f;    // 10.5 units: the local craft opens the platform

class CFortress : public CWorldObject {
public:
    // Fields, in order (after the world object's). Record keys keep their
    // names; `team` (the placed object's) is the fortress's team.
    CFortress*      opposingFortress   = nullptr;
    float           PointSize          = 2.0f;
    float           hitPoints          = kFortressHitPoints;   // "HitPoints"
    float           maxHitPoints       = kFortressHitPoints;
    float           shield             = 0.0f;
    float           maxShield          = kFortressShieldShare * kFortressHitPoints;
    float           hitTimer           = 0.0f;                 // seconds, counted down
    int32_t         ArmorType          = 0;
    std::string     DestroySounds;
    int             ownerIndex         = 0;                    // the player slot whose base it is
    int             creditsEarned      = 1;                    // "CreditsEarned", a second to the owner
    float           incomeTimer        = 0.0f;
    float           buildProgress      = 0.0f;                 // the local player's build, 0..1
    float           buildIconSize      = 0.0f;
    ModelNode*      platformNode       = nullptr;              // "bone_platform"
    float           platformAngle      = 0.0f;                 // degrees
    std::string     shownUnitName;
    SoundVoice      buildSound         = 0;
    int             partAimHold[kFortressParts]     = {};      // ticks
    float           partTargetYaw[kFortressParts]   = {};      // radians
    float           partYaw[kFortressParts]         = {};
    float           partTargetPitch[kFortressParts] = {-kHalfPi, -kHalfPi, -kHalfPi, -kHalfPi};
    float           partPitch[kFortressParts]       = {};
    CPartTurn       partTurns[kFortressParts];                 // the parts' last turned matrices
    std::string     buildProgressMaterial;                     // "mat_BuildProgress" + owner colour
    std::string     buildProgressModel = "square1m.amf";
    uint32_t        lastHitFrame       = 0;                    // tick of the last hit that got through
    uint32_t        mCriticalHitFrame  = 0;                    // tick of the last projectile hit above x1
    float           powerGen           = 0.0f;                 // "PowerGen", "PowerGenPerQ"
    float           powerGenPerQ       = 0.0f;
    float           buildAnimSpeed     = 1.0f;
    float           healPerStep        = 0.0f;
    int             healSteps          = 0;
    int             pendingCredits     = 0;
    int             creditSteps        = 0;
    CEmitterList    shieldEffect;
    bool            platformOpen       = false;
    bool            platformClosing    = false;
    bool            platformOpening    = false;
    bool            buildAnimsRunning  = false;
    bool            opposingStronger   = false;
    bool            levelPlaced        = false;                // built by the factory: cleared with its level

    // From a record (null: the built-in defaults), the object scale and the
    // spawn's configuration lines (may be null).
                    CFortress(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines);
    // Without a record, owned by slot `fortressTeam` and on that team.
    explicit        CFortress(int fortressTeam);
                    ~CFortress() override;

    // Slots overridden.
    int             GetKind() const override           { return kFortressKind; }               //  3
    int             GetTeam() override                 { return ownerIndex; }                  // 16
    int             GetAlliedTeam() override           { return team; }                        // 17
    bool            IsModelObject() override           { return levelPlaced; }                 // 22
    float           GetBoundingRadius() override       { return CWorldObject::GetBoundingRadius() + 5.0f; }   // 32
    float           GetAimHeight() override            { return 2.0f; }                        // 34
    void            Update(float dt) override;                                                  // 45
    bool            TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                               CPhysObj* source, CPhysObj* secondSource) override;             // 51
    bool            ApplyConfigCommand(CConsoleArgs* args) override;                            // 53

    bool            IsAlive() const                    { return hitPoints > 0.0f; }
    // Heals `amount` over `steps` ticks, on top of what is still to heal.
    void            AddHealOverTime(float amount, int steps);
    // Pays `amount` more credits to the team's player, one payment a tick;
    // `steps` ticks at least.
    void            AddPendingCredits(int amount, int steps);
    void            PlayRechargeEffect();
    bool            CanRechargeShield() const;
    void            AddShield(float amount);
    // The charger part's aim (world yaw in radians, pitch) for its drawing.
    void            SetPartTargetYaw(int part, float worldYaw, float pitch);
    // The owner's build: animations and the platform showing the unit.
    bool            StartBuildAnims(float speed);
    void            SetBuildAnimSpeed(float speed);
    void            StopBuildAnims();
    void            OpenBase(const char* unitName, bool show);
    void            CloseBase(bool force);
    // Publishes the hit point and shield symbols; answers the hit point
    // ratio (0..1).
    float           PublishHealth();

    // The fortress's part of the sync checksum.
    void            AddToSyncHash(uint32_t& state, bool& parity) const;

    // Drawing (structureDraw.cpp): the model, then the build-progress square.
    bool            Render(const Matrix4* transform) override;                                  // 26

private:
    void            Init(const CRecord* record, const std::vector<std::string>* configLines);
    void            FlashSegments(const Vec3* at, int kind, bool shieldMode);
    void            FireDamageTriggers(float ratioBefore, float ratioAfter);
    void            Fall(CPhysObj* source);
    bool            LocalCraftNear() const;
    void            PlayPartAnim(const char* modelKey, const char* animation, int playMode, float speed);
    bool            PlatformAnimDone();
};

CFortress* fortressOfTeam(int team);       // null when the team has none
int        fortressCount();
CFortress* fortressAt(int index);          // list order; null out of range

// Every fortress's simulated state, in list order, into the sync checksum.
void       fortressesAddToSyncChecksum(uint32_t& state, bool& parity);
