#pragma once
// Units: the ground and air units that players build and order.
//
// A unit is a placed object of kind 4 with a unit type (an index into the
// unit-type catalogue, unitCatalogue.h) and an owning team.
//
// This is the units module's stand-in until units are built: a unit is a
// placed object with its type; it neither moves nor fights.
//
// Main thread only.

#include "TavoEngine/world/tavoPhysObj.h"

constexpr int kUnitKind = 4;

class CUnit : public CPhysObj {
public:
    int         unitType = -1;

                CUnit(int type, int unitTeam);

    int         GetKind() const override       { return kUnitKind; }
    const char* GetTypeName() const override   { return "Unit"; }
};
