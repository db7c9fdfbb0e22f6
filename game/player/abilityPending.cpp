// Craft ability operations that the ability work fills; each body stands in
// until then and does nothing (every switch refuses).

#include "game/player/varnTitan.h"

// The dispatch is in craftAbilities.cpp.
