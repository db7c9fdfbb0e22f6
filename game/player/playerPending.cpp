// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"


// The match report's unit and craft name lists.
void CPlayer::BuildReportNameLists() {}


