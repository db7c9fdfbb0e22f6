// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"


// The pet followers' step (followers).
void CPlayer::UpdateFollowers(float) {}

// The pet followers fill this (the worn mark).
void CPlayer::CycleActivePet() {}

// The match report's unit and craft name lists.
void CPlayer::BuildReportNameLists() {}


// The ability dispatch fills this: the current form's special, every tick.
void CVarnTitan::AbilityTick(float) {}

// The EMP behaviour fills this.
void CVarnTitan::FireEMP() {}

// The ability dispatch fills this: the form's special fires or is let go.
void CVarnTitan::AbilityFire(bool) {}

// The charged-shot behaviour fills this ("sfire" releases it).
void CVarnTitan::ReleaseChargeShot() {}


// The ability dispatch fills this.
void CVarnTitan::SetAbilityActive(bool) {}

