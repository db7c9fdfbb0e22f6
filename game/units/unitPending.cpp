// Operations of units that other work fills in; each is a stand-in until
// then, keeping what the game relies on today.

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unit.h"

// Per-kind unit behaviours fill this.
bool CUnit::StackOn(CUnit*) {
    return false;
}
