// Operations of units that other work fills in; each is a stand-in until
// then, keeping what the game relies on today.

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unit.h"

// Per-kind unit behaviours fill this.
bool CUnit::StackOn(CUnit*) {
    return false;
}

// Unit targeting fills this; until then it only keeps the pointer.
void CUnit::SetTarget(CPhysObj* object) {
    target = object;
}

// Unit targeting fills this; until then it only keeps the pointer.
void CUnit::SetLinkTarget(CUnit* unit) {
    linkTarget = unit;
}

// --- Steps the per-kind behaviours run ---------------------------------------

// Unit targeting fills this.
void CUnit::Engage(float, bool) {}

// Unit targeting fills this.
void CUnit::EngageMissiles(float) {}

// Unit targeting fills this.
void CUnit::HoldScan(float) {}

// The supply work fills this: no unit supplies until then.
bool CUnit::SupplyStep(float) {
    return false;
}

// The link recruiting fills this.
void CUnit::LinkStep(bool) {}
