#pragma once
// Fortresses: each team's base. A match is won by destroying the enemy
// fortress; a team without one is never beaten that way.
//
// Every fortress joins the fortress list when it is built and leaves it in
// its destructor; the list is kept in building order and owns nothing (the
// world's object lists own the fortresses). `fortressOfTeam` is the first
// fortress of the list with that team.
//
// This is the units module's stand-in until fortresses are built: a
// fortress is a placed object with a team and hit points (1000 at
// construction, also its maximum). Damage takes hit points away (not below
// 0); a heal over time and pending credits are only added up (what the
// fortress's update will pay out over 60 ticks), and the recharge effect is
// only counted. No signal or effect logic runs yet.
//
// Main thread only.

#include "TavoEngine/world/tavoPhysObj.h"

constexpr float kFortressHitPoints = 1000.0f;
constexpr int   kFortressKind      = 3;

class CFortress : public CPhysObj {
public:
    float       hitPoints    = kFortressHitPoints;
    float       maxHitPoints = kFortressHitPoints;
    bool        inactive     = false;      // out of play (a map may keep a spare one)
    float       hitTimer     = 0.0f;       // seconds of the last hit's cool-down left
    float       pendingHeal    = 0.0f;     // hit points still to be healed over time
    int         pendingCredits = 0;        // credits still to be paid over time
    int         rechargeEffects = 0;       // recharge effects played
    int         creditsEarned  = 0;        // credits it pays its team each second
    float       powerGen       = 0.0f;     // power generation, and its growth per match quarter
    float       powerGenPerQ   = 0.0f;
    uint32_t    mCriticalHitFrame = 0;     // tick of the last hit on a critical (multiplier above 1) shape

    explicit    CFortress(int fortressTeam);
                ~CFortress() override;

    bool        levelPlaced = false;  // placed by a level: cleared with it
    // A structure the level placed is one of the level's model objects, so
    // clearing the level destroys it; one made by code belongs to its maker.
    bool        IsModelObject() override       { return levelPlaced; }

    int         GetKind() const override       { return kFortressKind; }
    const char* GetTypeName() const override   { return "VarnFort"; }
    bool        IsInactive() override          { return inactive; }
    bool        TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                           CPhysObj* source, CPhysObj* secondSource) override;

    // Heals `amount` hit points spread over 60 ticks; pays `credits` to the
    // team's player over 60 ticks; plays the recharge effect.
    void        HealOverTime(float amount)     { pendingHeal += amount; }
    void        AddPendingCredits(int credits) { pendingCredits += credits; }
    void        PlayRechargeEffect()           { ++rechargeEffects; }
};

CFortress* fortressOfTeam(int team);       // null when the team has none
int        fortressCount();
CFortress* fortressAt(int index);          // list order; null out of range
