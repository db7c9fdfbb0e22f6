// Player operations that other work fills; each body stands in until then.

#include "game/frontend/varnFrontEndServices.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/splashDamage.h"

// The hull of the match record's level table fills this.
float CPlayer::MaxHull() const {
    return def.HullMaxStrength;
}

// The hull and energy code fills this.
void CPlayer::RepairHull(CVarnTitan*, float amount) {
    const float most = MaxHull();
    hullPoints = hullPoints + amount < most ? hullPoints + amount : most;
}

// The stat counting fills this.
void CPlayer::CountUsedFuel(float) {}

// The pick-up order fills this.
void CPlayer::OnUnitPickedUp(CVarnTitan*, CUnit*) {}

// The fortress heal and credits event's per-tick share (economy).
void fortHealAndCreditsTick(float) {}

// Area damage around a point (splash damage).
int applySplashDamage(const Vec3&, float, float, float, int, bool, int, CPlayer*, CPhysObj*, float, int) {
    return 0;
}

// Order-level commands of a human player's queue (command execution).
void CPlayer::ExecuteCommands(float, CPlayerCommandQueue&, CVarnTitan*) {}

// Control events of a queue and the craft's drive for the tick; the number
// executed (command execution).
int CPlayer::ProcessInputEvents(float, CPlayerCommandQueue&, CVarnTitan*) {
    return 0;
}

// Local input to control events (command intake).
void CPlayer::LocalInputToCommands(float, bool) {}

// Unit counts of the phase step (economy).
void CPlayer::PublishUnitCounts() {}

// "Income%d" from the owned outposts (economy).
void CPlayer::PublishIncome(int, int) {}

// The team power block (economy).
void CPlayer::UpdateTeamPower() {}

// The credits symbols (economy).
void CPlayer::PublishCredits() {}

// The power symbols (economy).
void CPlayer::PublishPower() {}

// The recycle refund (economy).
void CPlayer::RefundRecycle(int) {}

// Hull damage to the player's craft (hull and craft loss).
void CPlayer::ApplyHullDamage(float) {}

// The respawn step of one craft (respawn).
void CPlayer::RespawnTick(float, CVarnTitan*, bool) {}

// The pet followers' step (followers).
void CPlayer::UpdateFollowers(float) {}

// The first-carry notice of the local player (HUD services).
void CPlayer::UnitCarryNotice(float) {}

// The build queue's timer step (build queue).
void CPlayer::UpdateBuildQueue(float) {}

// Dead units out of the carried chain; false when any was removed (carry).
bool CVarnTitan::PruneCarried() {
    return true;
}

// "SelfDestructStart" / "SelfDestructStop" for the owner (carry).
void CVarnTitan::SetSelfDestructEvent(bool) {}

// "R<index>_MaxGuardians" (HUD symbols).
void CPlayer::PublishMaxGuardians() {}

// The match report's unit and craft name lists.
void CPlayer::BuildReportNameLists() {}

// A stat counted at the primary craft's position (stat awards).
void CPlayer::AwardStatAtCraft(int, int, int) {}
