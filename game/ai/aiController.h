#pragma once
// The computer player's mind.
//
// A computer player occupies a player slot like a human and drives its craft
// only through player commands (game/match/playerCommand.h) that go straight
// into its own command queue; it orders units with the "build" console line.
// Every client runs every computer player in lockstep, so all randomness
// comes from the lockstep generator (core/tavoLockstepRandom.h) and all
// timing from the simulation tick.
//
// `CAIController` is a behaviour selector (aiBehavior.h) over eight
// behaviours (aiBehaviors.h), appended in this order, which is also the
// tie-break order: RefuelVarn, MoveToRandomOutpost, EngageEnemyVarnDirectly,
// EngageUnitDirectly, CaptureOutpost, AttackEnemyFortress, SecureOutpost,
// Fortify. Its period is the tunable "BehaviorRecheckPeriod" (aiInfo.h).
//
// Around the selection it runs fixed timers: bonus credits every second, a
// random re-roll of the engage flag, one ability point spent per 64 ticks
// (on the tick whose low six bits equal its phase, the slot index), and a
// short memory of where its team lost units (notices), which the Fortify
// behaviour works from.
//
// The player owns its controller; it is made when a slot becomes a computer
// player and lives as long as the player. `Update` does nothing at all once
// the player's team fortress is gone (or has no hit points left): no
// selection, no timers, no commands.
//
// No-drop zones come from the level's game locations named exactly
// "nodrop" (radius squared). They are collected when the controller is made
// and once more at its first update, since a level may list its locations
// after the line that makes the computer player.
//
// Main thread only (inside the game tick).

#include <cfloat>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "game/ai/aiBehavior.h"

class CPlayer;
class CVarnAIInfo;

// A remembered loss (or a placement the level asks for).
struct SAINotice {
    Vec3  position    = {0.0f, 0.0f, 0.0f};
    int   unitType    = -1;
    int   order       = 0;          // 0..3
    float secondsLeft = 0.0f;
    float weight      = 0.0f;
};

// A zone where the craft must not drop units: every game location named
// exactly "nodrop".
struct SNoDropZone {
    Vec3  position      = {0.0f, 0.0f, 0.0f};
    float radiusSquared = 0.0f;
};

class CAIController : public CBehaviorSelector {
public:
    // Fields.
    CPlayer*                player          = nullptr;   // not owned
    const CVarnAIInfo*      info            = nullptr;   // the player's tunables; not owned
    std::vector<SAINotice>  notices;
    std::vector<int>        army;                        // unit type indices it may build
    std::vector<SNoDropZone> noDropZones;
    float                   creditTimer     = 1.0f;
    float                   engageTimer     = 1.0f;
    float                   nearestEnemyUnitDistSq    = FLT_MAX;   // horizontal, squared
    float                   nearestAntiAirUnitDistSq  = FLT_MAX;   // ... of units that hit flyers
    int                     failedDrops     = 0;
    int                     phase           = 0;         // the slot index
    bool                    engage          = false;

    // Builds the selector (timer from the lockstep generator), the eight
    // behaviours in order, the army list and the no-drop zones.
                            CAIController(CPlayer* owner, const CVarnAIInfo* tunables);
                            ~CAIController() override;
    void                    Update(float dt) override;               // 1
    float                   GetPeriod() const override;              // 3

    // A unit of the team was lost here (or the level places one).
    void                    NoteUnitAt(const Vec3& position, int unitType, int order);
    // The drop step found no drop spot for a requested drop.
    void                    NoteFailedDrop()                          { ++failedDrops; }
    // The player's team fortress stands (has hit points left): the
    // controller runs.
    bool                    IsActive() const;

private:
    void                    ControllerTick(float dt, CBehavior* before);
    void                    CollectNoDropZones();

    bool                    zonesRefreshed_ = false;
};
