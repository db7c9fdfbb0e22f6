#pragma once
// Pads: the spots of the map where one unit stands latched. The landing
// pads around a fortress ("Pad", kind 0), the capture-the-flag core pads
// ("PadCore", kind 1) and the pads of outposts ("PadOutpost", kind 2); the
// factory builds each with its kind.
//
// Owner. A pad has an owning player slot (`iTeamID`) and a side
// (`alliedTeamID`), both -1 until something gives them: a ". team N" line,
// or its link. Whenever the owner slot changes, the owner update runs: the
// side becomes the team of that slot's player when the player exists, and
// the power shield takes the slot's colour (none outside 0..7).
//
// Link. On its first update (or the first free-pad search that reaches
// it) a pad links itself to the nearest structure: to the nearest fortress
// when the nearest outpost is farther (squared 3-D distances, first of
// equals), taking the fortress's owner and side at once and latching a
// unit that stands on it; otherwise to the nearest outpost, whose owner and
// side it then follows every tick. The link is kept.
//
// Latching. A pad holds at most one unit (`mLatchedUnit`), at its latch
// point 0.2 above it. The unit's `latchMode` says whether it stands on a
// pad of its own side (2) or another (1); `latchPadKind` is the pad's kind.
// A craft drops a unit on a pad with `Latch` and picks it up after
// `Unlatch`; a dead, carried or leaving unit is let go by the pad's update.
// The latched unit is followed through its destroy notifier: a unit
// deleted while latched is forgotten at once, never read afterwards.
//
// Each tick a friendly unit on a pad (any unit on a fortress pad, infantry
// on an outpost pad) is repaired at `SupplyRepairRate` times its owner's
// pad-repair factor. A core pad scores an enemy core brought to it (its
// fortress takes 4000 damage) while its own side's core is at home, sends
// its own side's core home, and asks its state controller to "Open" while
// a friendly craft carrying a core is within 8 units (and "Close" after):
// `mOpen` changes only when the controller accepts the trigger.
//
// Every pad joins the pad list when it is built and leaves it in its
// destructor; the list is kept in building order and owns nothing (the
// world's object lists own the pads). Walks over pads go in list order.
//
// A pad's part of the sync checksum (`AddToSyncHash`): its owner slot, its
// side and the object id of its latched unit (0 for none), each as 32 bits.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoObjectRef.h"
#include "TavoEngine/world/tavoWorldObject.h"

class CConsoleArgs;
class CFortress;
class COutpost;
class CRecord;
class CUnit;

constexpr int   kPadKind             = 7;       // the object kind
constexpr int   kPadKindPad          = 0;       // "Pad"
constexpr int   kPadKindCore         = 1;       // "PadCore"
constexpr int   kPadKindOutpost      = 2;       // "PadOutpost"
constexpr float kPadLatchHeight      = 0.2f;    // the latch point above the pad
constexpr float kPadSearchRangeSq    = 8.0f;    // a free pad this close (squared, 3-D) is found
constexpr float kPadStandingRangeSq  = 2.0f;    // a unit this close stands on the pad
constexpr float kPadCoreScoreDamage  = 4000.0f; // a scored core's damage to its fortress

class CPad : public CWorldObject {
public:
    // Fields, in order.
    int         iTeamID           = -1;         // owning player slot
    int         alliedTeamID      = -1;         // side
    CUnit*      mLatchedUnit      = nullptr;    // followed through its destroy notifier
    CObjectRef<CFortress> mLinkedFortress;     // found by the link step
    CObjectRef<COutpost>  mLinkedOutpost;
    float       SupplyRepairRate  = 10.0f;      // hit points a second on a friendly unit
    int         mPadKind          = kPadKindPad;
    bool        mOpen             = false;      // a core pad is open

    // Built from the record (may be null: every key keeps its default),
    // the object scale, the configuration lines (may be null) and the kind.
                CPad(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines,
                     int kind);
                // A pad of a kind without a record, owned by `ownerSlot`
                // (-1: none); tests place such pads themselves.
                CPad(int kind, int ownerSlot);
                ~CPad() override;

    // Slots overridden.
    int         GetKind() const override       { return kPadKind; }                               //  3
    void        RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;      //  7
    int         GetTeam() override             { return iTeamID; }                                // 16
    int         GetAlliedTeam() override       { return alliedTeamID; }                           // 17
    bool        Render(const Matrix4* transform) override;                                        // 26
    void        Update(float dt) override;                                                        // 45
    // Pads take no damage.
    bool        TakeDamage(float, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        return false;
    }                                                                                              // 51
    bool        ApplyConfigCommand(CConsoleArgs* args) override;                                  // 53

    // The point a latched unit stands at: the pad's position raised by 0.2.
    Vec3        LatchPoint() const;
    // The latch point (`point`); with `queryOnly` only that (true).
    // Otherwise false when the pad is taken (or no unit is given); else the
    // unit is latched, standing on a pad of its side when `side` is the
    // pad's, and the pad fires "InfLatched" (infantry on an outpost pad) or
    // "UnitLatched".
    bool        Latch(CUnit* unit, Vec3& point, int side, bool queryOnly);
    // Lets the latched unit go ("InfUnlatched" or "UnitUnlatched") unless
    // `keep` is set or the pad is empty.
    void        Unlatch(bool keep);
    void        AddToSyncHash(uint32_t& state, bool& parity) const;

    bool        IsLinked() const;
    // The link step (see above); nothing once the pad is linked.
    void        Link();
    // Latches the first unit of the per-player ground lists that may stand
    // on this kind of pad, is free and stands within squared distance 2;
    // nothing while the pad holds a unit. True when one was latched.
    bool        LatchStandingUnit();
    // Sets the owner slot and runs the owner update.
    void        SetOwner(int slot);

private:
    void        OwnerUpdate();
    void        Hold(CUnit* unit);               // follows the unit, or lets go (null)
    void        Release();                       // frees the latched unit
    void        FireLatchTrigger(bool latched);
    // The core pad's step with a latched core.
    void        CoreStep(CUnit* core);
    void        RepairStep(CUnit* unit, float dt);
    void        OpenStep();
    bool        AnimationSettled() const;
    static void OnLatchedUnitGone(CLinkSet* subscriber, void* unit);
};

int   padCount();
CPad* padAt(int index);                    // list order; null out of range

// The nearest free pad of `kind` (0 pad, 1 core pad, 2 outpost pad) within
// squared distance 8 (3-D) of `point` that passes the kind's rule for
// `side` (`slot`: a player slot or -1; `unit`: the unit to drop, may be
// null). Pads of the kind that are not linked yet link first. Rules: a
// core pad must be of that side and, when `slot` is 0 or more and differs
// from `side`, linked to a fortress; an outpost pad must be of that side
// and, for an infantry unit and a pad linked to an outpost, that outpost
// must be owned and held by allies of the unit's owner; a plain pad with an
// owner must be of that side. On success `handle` gets the pad's object id
// and `point` its latch point; the first of equally near pads wins.
bool  findNearestFreePad(uint16_t& handle, Vec3& point, int side, int kind, int slot, const CUnit* unit);
