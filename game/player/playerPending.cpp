// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

// The pick-up order fills this.
void CPlayer::OnUnitPickedUp(CVarnTitan*, CUnit*) {}

// Order-level commands of a human player's queue (command execution).
void CPlayer::ExecuteCommands(float, CPlayerCommandQueue&, CVarnTitan*) {}

// Control events of a queue and the craft's drive for the tick; the number
// executed (command execution).
int CPlayer::ProcessInputEvents(float, CPlayerCommandQueue&, CVarnTitan*) {
    return 0;
}

// Local input to control events (command intake).
void CPlayer::LocalInputToCommands(float, bool) {}

// The pet followers' step (followers).
void CPlayer::UpdateFollowers(float) {}

// The build queue's timer step (build queue).
void CPlayer::UpdateBuildQueue(float) {}

// Dead units out of the carried chain; false when any was removed (carry).
bool CVarnTitan::PruneCarried() {
    return true;
}

// "SelfDestructStart" / "SelfDestructStop" for the owner (carry).
void CVarnTitan::SetSelfDestructEvent(bool) {}

// The match report's unit and craft name lists.
void CPlayer::BuildReportNameLists() {}

// The craft's body animation fills this (walking cycles, body facing).
void CVarnTitan::MoveAnimation(float) {}

// The transform order fills this.
void CPlayer::Transform(CVarnTitan*, bool) {}

// The ability dispatch fills this: the current form's special, every tick.
void CVarnTitan::AbilityTick(float) {}

// The EMP behaviour fills this.
void CVarnTitan::FireEMP() {}

// The charged-shot behaviour fills this ("sfire" releases it).
void CVarnTitan::ReleaseChargeShot() {}

// The walking body's animation fills this: the head looks toward nearby
// units.
void CVarnTitan::HeadLook(float) {}
