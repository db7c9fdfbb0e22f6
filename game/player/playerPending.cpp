// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"


// The pet followers' step (followers).
void CPlayer::UpdateFollowers(float) {}

// The pet followers fill this (the worn mark).
void CPlayer::CycleActivePet() {}



