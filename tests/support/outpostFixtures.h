#pragma once
// Outposts made by code for tests: no record, no model, placed at the
// origin. `CTestOutpost (side)` is held whole by `side`: owner slot `side`
// and all four markers held by that slot; -1 (or a slot past the claim
// table) leaves it neutral with no markers. Tests of other modules use it
// where only "which side owns this outpost" matters.

#include "game/units/outpost.h"

inline void holdOutpostWhole(COutpost& outpost, int side) {
    const bool held = side >= 0 && side < kOutpostClaimSlots;
    outpost.mOwnerIndex = held ? side : -1;
    outpost.team        = held ? side : -1;
    for (int i = 0; i < kOutpostMarkers; ++i) {
        outpost.mMarkerHeld[i]  = held;
        outpost.mMarkerOwner[i] = held ? side : -1;
    }
}

class CTestOutpost : public COutpost {
public:
    explicit CTestOutpost(int side) : COutpost(nullptr, {1.0f, 1.0f, 1.0f}, nullptr) {
        holdOutpostWhole(*this, side);
    }
};
