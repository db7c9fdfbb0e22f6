#pragma once
// The common layer of the computer-player behaviours and the steps they
// share.
//
// `CAIBehavior` sits between the engine's `CBehavior` and the eight
// behaviours of aiBehaviors.h. It keeps what every behaviour has: the
// owning controller, the aim offset (the jitter added to aimed shots), the
// commitment in seconds (how long the selector keeps the behaviour against
// behaviours that cannot interrupt; `Enter` sets it, every `Act` counts it
// down to 0), the form timer (0.5 s: how often a form change is asked for)
// and the retask cooldown (set on `Exit` by the behaviours that have a
// "_BehaviorRetaskDelay" tunable and counted down while idle; nothing
// decides by it).
//
// The behaviours act only by issuing player commands into the player's own
// queue (`CPlayer::SubmitCommand` appends a computer player's commands) and
// by queueing "build" console lines. Every random number comes from the
// lockstep generator, every square root, sine and cosine from the engine's
// maths library, and time from the simulation tick, so every client runs
// the same minds.
//
// Command types used (game/match/playerCommand.h): 1 move toward a point
// while farther than a threshold, 2 aim toward a point, 3 fire, 4 secondary
// attack, 5 special ability, 6 drop, 7 cargo operation (pick up), 8
// transform, 9 cancel every queued build.
//
// Cargo without a unit record: a craft can hold something that has no unit
// record (an abducted unit or a carry count without a carried unit). It
// counts as carrying (the drop step drops it, the carry tests see it), but
// it has no order, so no desire treats it as "a carried unit ordered to
// ..." — those exemptions need a real carried unit. AttackEnemyFortress
// delivers such cargo to the enemy fortress; the outpost behaviours drop it
// at their target outpost.
//
// Main thread only (inside the game tick).

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"
#include "game/ai/aiBehavior.h"

class CAIController;
class COutpost;
class CFortress;
class CPlayer;
class CUnit;
class CVarnAIInfo;
class CVarnTitan;
struct CBuildEntry;

constexpr float kAIFormTimerStart   = 0.5f;
constexpr float kAIPickupRadius     = 3.0f;    // collect: cargo operation within this (horizontal)
constexpr float kAIPickupThreshold  = 2.5f;    // collect: move threshold when farther
constexpr float kAIPreGameUnitRange = 51.0f;   // pickup point: only own units this near the fortress count
constexpr float kAICircleRate       = 0.4f;    // radians per second of the circling after failed drops
constexpr float kAITwoPi            = 6.2831855f;

// Which weight of the unit types a behaviour orders by (the candidate list
// of unitTypeInfo.h it draws from).
enum EAIWeightKind : int {
    kAIWeightCapture = 0,
    kAIWeightAssault = 1,
    kAIWeightSecure  = 2,
};

// The drop-and-order tunables of one behaviour.
struct SAIDropTunables {
    float dropTimer     = 0.0f;   // UnitDropAttemptTimer
    float dropTimerRand = 0.0f;   // UnitDropAttemptTimerRand
    float radiusClosest = 0.0f;   // MoveToOutpostRadiusClosest
    float minDistance   = 0.0f;   // MoveToOutpostMinDistance
};

class CAIBehavior : public CBehavior {
public:
    CAIController* controller     = nullptr;   // the owner; not owned
    Vec3           aimOffset      = {0.0f, 0.0f, 0.0f};
    float          commitment     = 0.0f;
    float          formTimer      = kAIFormTimerStart;
    float          retaskCooldown = 0.0f;

    explicit            CAIBehavior(CAIController& owner) : controller(&owner) {}
    float               Commitment() override                { return commitment; }

    // The player, its tunables and its craft (null when missing).
    CPlayer*            Player() const;
    const CVarnAIInfo*  Info() const;
    CVarnTitan*         Craft() const;
    // The player, the tunables and the craft are all there.
    bool                Ready() const;

    // Shared steps.
    void                CountDownCommitment(float dt);
    void                CountDownRetask(float dt);
    void                Issue(uint32_t type);
    void                IssueAt(uint32_t type, const Vec3& position);
    void                MoveToward(const Vec3& position, float threshold);   // type 1
    void                EnsureAirForm(float dt);
    void                EnsureGroundForm(float dt);
    // On ticks that are a multiple of 60 draws a new aim offset within radius.
    void                AimJitter(float radius);
    // Type 6 when carrying and outside every no-drop zone; true when issued.
    bool                Drop();
    // The team fortress, or the nearest own unit within kAIPreGameUnitRange
    // of it when nearer to the craft (units out in the field are doing
    // their job and are not collected again). False without a fortress.
    bool                PickupPoint(Vec3& point) const;
    // Where the craft recharges: its team's fortress, or an outpost allied
    // with the player when one is nearer (3-D distance to the craft).
    // False without a fortress.
    bool                RechargePoint(Vec3& point) const;
    // Squared 3-D distance from the craft plus 8 x "isoRange" squared.
    float               OutpostScore(const COutpost& outpost) const;
    // Moves to the target outpost and drops there (see the behaviours).
    void                ApproachAndDrop(const COutpost& target, float dt, float& dropTimer,
                                        const SAIDropTunables& tunables);
    // Goes to the pickup point and picks up; false without a pickup point.
    bool                CollectFromBuildQueue(float dt, float& pickupTimer, float pickupPeriod);
    // Orders one unit of the army by the weights of `weightKind`
    // (EAIWeightKind) with `order` (EUnitOrder, named by `orderName`); false
    // when no type can be ordered.
    bool                OrderByWeight(int weightKind, int order);
    // Snap fire, dropping a useless infantry queue, cloak and EMP.
    void                OpportunisticActions();
};

// Helpers the behaviours share.
// lo + (sin(2 pi t / period) + 1) x (hi - lo) / 2; the middle value for a
// period of 0 or less.
float               aiSineWave(float t, float period, float lo, float hi);
// Simulation time in seconds since the session start.
float               aiSimTime();
// The carried unit's record, or null (nothing carried, or cargo without one).
CUnit*              aiCarriedUnit(const CVarnTitan& craft);
// The craft's energy as a share of its definition's `FuelCapacity` (0 without
// a control block or a capacity).
float               aiFuelFraction(const CVarnTitan& craft);
// The first queued build, or null.
const CBuildEntry* aiFirstBuild(const CPlayer& player);
// The first queued build exists and is an infantry type.
bool                aiFirstBuildIsInfantry(const CPlayer& player);
bool                aiUnitTypeIsInfantry(int unitType);
// The team owns every outpost that can be captured (true with none).
bool                aiTeamHoldsEveryCapturable(int team);
// The fortress with hit points of another team, nearest horizontally to
// `from`; null when none.
CFortress*          aiNearestEnemyFortress(int team, const Vec3& from);
// The squared 3-D distance from `from` to the nearest outpost or fortress
// of `team`; false when the team has none.
bool                aiNearestOwnBase(int team, const Vec3& from, float& distSq);
// The gun range squared of the craft's form.
float               aiGunRangeSq(const CVarnAIInfo& info, const CVarnTitan& craft);
// The craft of slot `s` when it is a duel candidate for `player` flying
// `craft`: another existing slot, not dead, of another team, in the
// same form, not cloaked and within the squared 3-D range; else null.
const CVarnTitan*   aiEnemyCraftInRange(const CPlayer& player, const CVarnTitan& craft, int s, float rangeSq);
// Live units of the player's unit list with `order` (infantry only, or
// others only, or all).
enum EAIInfantryFilter : int { kAIAnyUnit = 0, kAIInfantryOnly = 1, kAINonInfantryOnly = 2 };
int                 aiCountOwnUnits(const CPlayer& player, int order, int filter);
// Whether the unit is one EngageUnitDirectly looks at from this player.
bool                aiIsEngageableUnit(const CPlayer& player, int listSlot, const CUnit& unit);
