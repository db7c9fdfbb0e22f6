// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

// The pick-up order fills this.
void CPlayer::OnUnitPickedUp(CVarnTitan*, CUnit*) {}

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

// The transform order fills this.
void CPlayer::Transform(CVarnTitan*, bool) {}

// The ability dispatch fills this: the current form's special, every tick.
void CVarnTitan::AbilityTick(float) {}

// The craft's automatic target choice (target acquisition) fills this.
CPhysObj* CVarnTitan::FindAutoTarget() {
    return nullptr;
}

// The EMP behaviour fills this.
void CVarnTitan::FireEMP() {}

// The ability dispatch fills this: the form's special fires or is let go.
void CVarnTitan::AbilityFire(bool) {}

// The charged-shot behaviour fills this ("sfire" releases it).
void CVarnTitan::ReleaseChargeShot() {}


// The drop order fills this.
void CPlayer::DropCarriedUnit(CVarnTitan*, const Vec3*, const Matrix4*) {}

// The build queue fills these four.
bool CPlayer::StartBuild(int, int, int) {
    return false;
}

void CPlayer::CancelLastBuild() {}

void CPlayer::CancelAllBuilds() {}

void CPlayer::DeliverBuild(CVarnTitan*) {}

// The carry code fills this: where the first carried unit would be put down.
bool CVarnTitan::DropPoint(Vec3&, CPad*&) {
    return false;
}

// The carry code fills this: the pick-up search and the abduct beam.
bool CVarnTitan::AbductTick(float) {
    return false;
}

// The carry code fills this.
float CVarnTitan::UnitWeight(const CUnit*) const {
    return 0.0f;
}

// The ability dispatch fills this.
void CVarnTitan::SetAbilityActive(bool) {}
