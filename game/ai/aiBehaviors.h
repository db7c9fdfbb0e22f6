#pragma once
// The eight computer-player behaviours.
//
// `aiAddBehaviors` appends, to a controller, its behaviours in the fixed
// order that is also the selector's tie-break order: RefuelVarn,
// MoveToRandomOutpost, EngageEnemyVarnDirectly, EngageUnitDirectly,
// CaptureOutpost, AttackEnemyFortress, SecureOutpost, Fortify. The three
// behaviours that drop units (CaptureOutpost, AttackEnemyFortress,
// SecureOutpost) draw their first drop-timer fraction from the lockstep
// generator while being built, in that same order, so every client builds
// identical minds.
//
// What each one wants:
//   RefuelVarn               fly home when the tank runs low
//   MoveToRandomOutpost      wander to an outpost while nothing else calls
//   EngageEnemyVarnDirectly  duel an enemy craft near the fortress or in range
//   EngageUnitDirectly       fight enemy units, above all those hurting forts
//   CaptureOutpost           order infantry and drop it at enemy outposts
//   AttackEnemyFortress      order assault units and drop them on the enemy fort
//   SecureOutpost            order heavier units to hold unsupported outposts
//   Fortify                  rebuild where the team lost units (the notices)
// A behaviour's `Act` returns false (done) whenever a lookup it needs finds
// nothing: no craft, no pickup point, no target outpost, no enemy fortress,
// no unit type to order, a target that is gone.
//
// EngageUnitDirectly remembers its target by object id (a unit without one
// is given one when it becomes the target); a target that is dead or no
// longer an enemy is not found again.
//
// The common layer and the shared steps are in aiBehaviorSteps.h.
//
// Main thread only (inside the game tick).

#include <cstdint>

#include "game/ai/aiBehaviorSteps.h"

class CAIController;

// Appends the eight behaviours (owned by the controller's selector).
void aiAddBehaviors(CAIController& controller);

// Index of each behaviour in the controller's list.
enum EAIBehaviorIndex : int {
    kAIRefuelVarn              = 0,
    kAIMoveToRandomOutpost     = 1,
    kAIEngageEnemyVarnDirectly = 2,
    kAIEngageUnitDirectly      = 3,
    kAICaptureOutpost          = 4,
    kAIAttackEnemyFortress     = 5,
    kAISecureOutpost           = 6,
    kAIFortify                 = 7,
    kAIBehaviorCount           = 8,
};

class CBehaviorRefuelVarn : public CAIBehavior {
public:
    explicit    CBehaviorRefuelVarn(CAIController& owner) : CAIBehavior(owner) {}
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    const char* Name() const override          { return "RefuelVarn"; }
};

class CBehaviorMoveToRandomOutpost : public CAIBehavior {
public:
    COutpost*   target             = nullptr;   // not owned; checked against the outpost list
    float       secondsNotEngaged  = 0.0f;

    explicit    CBehaviorMoveToRandomOutpost(CAIController& owner) : CAIBehavior(owner) {}
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    void        Enter() override;
    const char* Name() const override          { return "MoveToRandomOutpost"; }
};

class CBehaviorEngageEnemyVarnDirectly : public CAIBehavior {
public:
    int         targetSlot  = -1;
    bool        strafing    = false;
    float       strafeTimer = 0.0f;

    explicit    CBehaviorEngageEnemyVarnDirectly(CAIController& owner) : CAIBehavior(owner) {}
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    const char* Name() const override          { return "EngageEnemyVarnDirectly"; }
};

class CBehaviorEngageUnitDirectly : public CAIBehavior {
public:
    uint16_t    targetUnitId   = 0;     // object id; 0 for none
    bool        flyingApproach = false;

    explicit    CBehaviorEngageUnitDirectly(CAIController& owner) : CAIBehavior(owner) {}
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    const char* Name() const override          { return "EngageUnitDirectly"; }
};

class CBehaviorCaptureOutpost : public CAIBehavior {
public:
    float       dropTimer   = 0.0f;
    float       pickupTimer = 0.0f;
    float       orderTimer  = 0.0f;
    float       lossBonus   = 0.0f;

    explicit    CBehaviorCaptureOutpost(CAIController& owner);   // draws a lockstep fraction
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    void        OnNotice(const Vec3& position, int unitType, int order) override;
    const char* Name() const override          { return "CaptureOutpost"; }
};

class CBehaviorAttackEnemyFortress : public CAIBehavior {
public:
    float       dropTimer         = 0.0f;
    float       pickupTimer       = 0.0f;
    float       orderTimer        = 0.0f;
    float       secondsNotCurrent = 0.0f;

    explicit    CBehaviorAttackEnemyFortress(CAIController& owner);   // draws a lockstep fraction
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    const char* Name() const override          { return "AttackEnemyFortress"; }
};

class CBehaviorSecureOutpost : public CAIBehavior {
public:
    float       dropTimer   = 0.0f;
    float       pickupTimer = 0.0f;
    float       orderTimer  = 0.0f;
    float       lossBonus   = 0.0f;

    explicit    CBehaviorSecureOutpost(CAIController& owner);   // draws a lockstep fraction
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    void        OnNotice(const Vec3& position, int unitType, int order) override;
    const char* Name() const override          { return "SecureOutpost"; }
};

class CBehaviorFortify : public CAIBehavior {
public:
    float       pickupTimer          = 0.0f;
    float       orderTimer           = 0.0f;
    int         unitsOrderedNotPlaced = 0;
    Vec3        placementPoint       = {0.0f, 0.0f, 0.0f};

    explicit    CBehaviorFortify(CAIController& owner);
    float       Desire() override;
    bool        Act(float dt) override;
    void        IdleTick(float dt) override;
    bool        CanInterrupt() override;
    void        Enter() override;
    void        Exit() override;
    const char* Name() const override          { return "Fortify"; }
};
