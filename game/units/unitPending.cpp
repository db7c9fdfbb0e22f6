// Operations of units that other work fills in; each is a stand-in until
// then, keeping what the game relies on today.

#include "TavoEngine/world/tavoBaseObject.h"
#include "game/units/unit.h"

