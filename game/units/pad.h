#pragma once
// Pads: the drop spots of the map where a craft sets down a unit (a pad
// latches the unit dropped on it until the unit leaves). A pad belongs to a
// team and may be shared with an allied team.
//
// Every pad joins the pad list when it is built and leaves it in its
// destructor; the list is kept in building order and owns nothing (the
// world's object lists own the pads). Walks over pads go in list order.
//
// A pad's part of the sync checksum (`AddToSyncHash`): its team, its allied
// team and the object id of its latched unit (0 for none), each as 32 bits.
//
// This is the units module's stand-in until pads are built: a pad is a
// placed object with those fields; nothing latches a unit yet.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/world/tavoPhysObj.h"

class CUnit;

constexpr int kPadKind = 7;

class CPad : public CPhysObj {
public:
    int         alliedTeam   = -1;
    CUnit*      latchedUnit  = nullptr;   // not owned

    explicit    CPad(int padTeam);
                ~CPad() override;

    int         GetKind() const override       { return kPadKind; }
    const char* GetTypeName() const override   { return "Pad"; }
    int         GetAlliedTeam() override       { return alliedTeam; }

    void        AddToSyncHash(uint32_t& state, bool& parity) const;

    // The latch point for the unit (`point`); with `queryOnly` only the
    // point (true). Otherwise false when the pad is taken, else the unit is
    // latched for side `side`. `Unlatch` lets the unit go unless `keep`.
    bool        Latch(CUnit* unit, Vec3& point, int side, bool queryOnly);
    void        Unlatch(bool keep);
};

int   padCount();
CPad* padAt(int index);                    // list order; null out of range

// The nearest free pad of `kind` (0 pad, 1 core pad, 2 outpost pad) within
// squared distance 8 of `point` that passes the kind's rule for `side`
// (`slot`: a player slot or -1; `unit`: the unit to drop, may be null). On
// success `handle` gets the pad's object id and `point` its latch point.
bool  findNearestFreePad(uint16_t& handle, Vec3& point, int side, int kind, int slot, const CUnit* unit);
