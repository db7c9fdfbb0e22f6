#pragma once
// The player's transforming craft.
//
// A placed object of kind 5 owned by the world's object lists, not by the
// player; the player holds it through an object reference.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoPhysObj.h"

constexpr int kCraftKind = 5;

// Ability kinds of a craft's forms.
enum EAbilityKind : int {
    kAbilitySword      = 0,
    kAbilityMissiles   = 1,
    kAbilityAirToAir   = 2,
    kAbilityEMP        = 3,
    kAbilityBomb       = 4,
    kAbilityCapture    = 5,
    kAbilityCloak      = 6,
    kAbilityShield     = 7,
    kAbilityChargeShot = 8,
    kAbilityHealArea   = 9,
    kAbilityHealBeam   = 10,
    kAbilityBlink      = 11,
    kAbilityGunSpray   = 12,
};

// The player's transforming craft.
class CVarnTitan : public CPhysObj {
public:
    int        ownerSlot       = -1;
    CPhysObj*  carriedUnit     = nullptr;   // the unit it holds, if any
    bool       abductedUnit    = false;     // it holds an abducted unit
    int        carryCount      = 0;
    bool       inactive        = false;
    // Screen positions as the craft's drawing keeps them: the projected
    // position (slot 62) and the marker and pin position (HUD anchors).
    float      screenPos[2]    = {0.0f, 0.0f};
    uint8_t    onScreen        = 0;
    uint32_t   lastDrawnFrame  = 0;         // the drawn-frame counter when it was last drawn
    bool       drawn           = false;     // drawn at least once
    float      markerPos[2]    = {0.0f, 0.0f};
    bool       markerOnScreen  = false;
    bool       pinOnScreen     = false;
    int        frameUpdates    = 0;         // FrameUpdate calls
    // What computer players read of the craft (plain fields until the craft
    // is built; the craft code and tests write them): its form (flying or
    // walking, and whether it is changing form), fuel, facing (a unit
    // vector), the ability kinds of each form and of the activated ability,
    // hull, the tick it was last hit and the tick a homing missile last
    // locked on it (-1: never), whether a boundary pushes it back, the
    // craft definition's "GndMeleeAnimation" and the units it holds.
    bool       flying          = false;
    bool       changingForm    = false;
    float      fuel            = 0.0f;
    float      maxFuel         = 0.0f;
    Vec3       facing          = {0.0f, 1.0f, 0.0f};
    int        airAbility      = 0;         // EAbilityKind of the flying form
    int        groundAbility   = 0;         // EAbilityKind of the walking form
    int        activatedAbility = 0;        // EAbilityKind of the activated ability
    bool       abilityActive   = false;
    float      hull            = 0.0f;
    float      maxHull         = 0.0f;
    int64_t    lastHitTick     = -1;
    int64_t    homingLockTick  = -1;
    bool       pushedBack      = false;     // a boundary pushes it back
    std::string gndMeleeAnimation;          // "GndMeleeAnimation"; empty: none
    int        unitsHeld       = 0;

    explicit            CVarnTitan(int slot, bool secondary = false);

    int                 GetKind() const override       { return kCraftKind; }
    const char*         GetTypeName() const override   { return "VarnTitan"; }
    bool                IsPlayerCraft() override       { return true; }
    bool                IsInactive() override          { return inactive; }

    // Holds a carried or abducted unit, or carries a positive count.
    bool                IsCarrying() const             { return carriedUnit != nullptr || abductedUnit || carryCount > 0; }
    // The ability kind of the form it is in.
    int                 FormAbility() const            { return flying ? airAbility : groundAbility; }
    // Its form's ability is active and is Cloak.
    bool                IsCloaked() const              { return abilityActive && FormAbility() == kAbilityCloak; }
    // The per-rendered-frame work (effects, abilities' visuals).
    void                FrameUpdate(float dt);
};
