#pragma once
// Units: the ground and air units that players build and order.
//
// A unit is a placed object of kind 4 with a unit type (an index into the
// unit type table, unitTypeInfo.h) and an owning team. The units of a
// match live in the eight per-slot unit lists (unitLists.h), one per player
// slot; lists 6 and 7 hold the units of no human slot.
//
// What the rest of the game reads of a unit: its position and facing (a
// unit vector in the ground plane), the unit flags below, its radar values
// ("RadarRange", "RadarJamRange", the stored cosine of "RangeArc"), its
// "UnitSpecial" kind (2 is a sweeping radar: it sees only inside its arc),
// its order (below) and the damage it has dealt to fortresses (computer
// players read the last two; plain stand-in fields).
//
// Selection marks: the rings drawn under a unit while the craft's pick-up
// search hovers it (`pickupRingFade`, 0..1) and after another unit linked
// to it (`linkRingTimer`, seconds left). They are presentation only, never
// part of the simulated state; a match's end clears them on every listed
// unit (`resetUnitSelectionMarks`, unitLists.h).
//
// Its side (`alliedTeamID`, answered by `GetAlliedTeam`) picks its
// collision group ("%dTU", "%dTUNC" for infantry and creeps); the object
// factory (objectFactory.h) places it with `SetLocalMatrix` and lets it
// finish its set-up with `PostInit` once its bodies exist.
//
// This is the units module's stand-in until units are built: a unit is a
// placed object with its type and the fields above, which the factory, the
// map loader (and tests) fill in; it neither moves nor fights, `PostInit`
// has nothing to do yet and nothing draws its marks. A unit leaves its list
// when it is deleted.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoPhysObj.h"

constexpr int kUnitKind = 4;

// Unit flags.
constexpr uint32_t kUnitFlagCore       = 0x01u;         // a flag core
constexpr uint32_t kUnitFlagMine       = 0x20u;
constexpr uint32_t kUnitFlagCarried    = 0x40u;         // held by a craft
constexpr uint32_t kUnitFlagCanHitAir  = 0x100u;
constexpr uint32_t kUnitFlagCanHitAny  = 0x400u;        // "CanHitQuorvelAnyForm"
constexpr uint32_t kUnitFlagMissiles   = 0x800u;        // "HasMissiles"
constexpr uint32_t kUnitFlagHiddenA    = 0x40000000u;   // the two hidden states
constexpr uint32_t kUnitFlagHiddenB    = 0x80000000u;

constexpr int kUnitSpecialSweep = 2;    // "UnitSpecial" kind of a sweeping radar

constexpr float kUnitDefaultHitPoints = 100.0f;
constexpr int   kUnitLatchPad         = 2;     // latch mode: sits on a pad

// How a unit was destroyed other than by damage.
enum EUnitDeath : int {
    kUnitDeathNone     = 0,
    kUnitDeathMine     = 1,
    kUnitDeathCrushed  = 2,
    kUnitDeathKamikaze = 3,
};    // "UnitSpecial" kind of a sweeping radar

// Unit orders, and their names as the "build" command takes them.
enum EUnitOrder : int {
    kOrderCaptureOutpost = 0,
    kOrderPatrolArea     = 1,
    kOrderHoldPosition   = 2,
    kOrderActiveDefense  = 3,
    kOrderAttackEnemy    = 4,
    kOrderLinkUnit       = 5,
};
constexpr int kUnitOrderCount = 6;

// "CaptureOutpost", "PatrolArea", "HoldPosition", "ActiveDefense",
// "AttackEnemy", "LinkUnit"; "" outside 0..5.
const char* unitOrderName(int order);

// Guardian powers ("GuardianPower").
enum EGuardianPower : int {
    kGuardianPowerNone   = 0,
    kGuardianPowerRadar  = 1,
    kGuardianPowerRepair = 2,
    kGuardianPowerAttack = 3,
    kGuardianPowerEnergy = 4,
};

class CUnit : public CPhysObj {
public:
    int         unitType      = -1;
    int         listSlot      = -1;                  // the unit list it is in, or -1
    uint32_t    unitFlags     = 0;
    int         interestBank  = 0;                   // credits a recycle pays back for it
    CUnit*      carryNext[2]  = {nullptr, nullptr};  // carry chains: a primary craft's, a second craft's
    Vec3        facing        = {0.0f, 1.0f, 0.0f};
    float       radarRange    = 0.0f;                // "RadarRange"
    float       radarJamRange = 0.0f;                // "RadarJamRange"
    int         guardianPower = 0;                   // "GuardianPower", EGuardianPower
    float       rangeArcCos   = 1.0f;                // cosine of "RangeArc"
    int         unitSpecial   = 0;                   // "UnitSpecial" kind
    int         order         = 0;                   // EUnitOrder, 0..5
    float       fortDamage    = 0.0f;                // damage dealt to fortresses so far
    float       pickupRingFade = 0.0f;               // selection marks (presentation only)
    float       linkRingTimer  = 0.0f;
    // Guardians: "GuardianPower" (1 radar, 2 repair, 4 energy), the energy
    // a repair guardian costs per second ("GuardianEnergyDrain"), the hull
    // it repairs per second ("SupplyRepairRate") and where it stands.
    int         GuardianPower       = 0;
    float       GuardianEnergyDrain = 0.0f;
    float       SupplyRepairRate    = 0.0f;
    Vec3        guardianPos         = {0.0f, 0.0f, 0.0f};
    int         alliedTeamID  = -1;                  // its side
    // Hit points and the way the unit went (stand-in fields: damage takes
    // hit points away and kills the unit at 0; the three special deaths
    // kill it and note their kind).
    float       hitPoints      = kUnitDefaultHitPoints;
    int         deathKind      = kUnitDeathNone;
    // Power: what its shots and missiles took since the team's last power
    // update, and how it sits on a pad (latch mode 2 is a pad; kind 0 a
    // plain pad; only a unit at the pad point counts as sitting on it).
    float       powerSpent      = 0.0f;
    int         latchMode       = 0;
    bool        latchAtPadPoint = false;
    int         latchPadKind    = 0;

                CUnit(int type, int unitTeam);
                ~CUnit() override;

    int         GetKind() const override       { return kUnitKind; }
    const char* GetTypeName() const override   { return "Unit"; }
    int         GetAlliedTeam() override       { return alliedTeamID; }
    // Not killed (the dead flag is clear).
    bool        IsLive() const                 { return !IsDead(); }
    void        ResetSelectionMarks()          { pickupRingFade = 0.0f; linkRingTimer = 0.0f; }
    // Its type's category (EUnitCategory); -1 without a known type.
    int         Category() const;
    // Category Infantry or Creep.
    bool        IsInfantry() const;
    // Places it with the matrix (and points its turret straight ahead).
    void        SetLocalMatrix(const Matrix4& m);
    // The set-up that needs the unit's bodies; run by the factory last.
    void        PostInit();

    bool        TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind,
                           CPhysObj* source, CPhysObj* secondSource) override;
    void        DetonateMine();          // gone off as a mine
    void        DestroyCrushed();        // crushed
    void        DetonateKamikaze();      // exploded as a kamikaze unit
};
