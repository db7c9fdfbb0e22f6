// Operations of units that other work fills in; each is a stand-in until
// then, keeping what the game relies on today.

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unit.h"

// Unit targeting fills this; until then it only keeps the pointer.
void CUnit::SetTarget(CPhysObj* object) {
    target = object;
}

// Unit targeting fills this; until then it only keeps the pointer.
void CUnit::SetLinkTarget(CUnit* unit) {
    linkTarget = unit;
}
