// Player operations that other work fills; each body stands in until then.

#include "game/player/player.h"

// The player record's team colour name fills this.
void CPlayer::TeamColor(std::string& out) const {
    out.clear();
}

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

// The guardian multipliers of the player record fill this.
void CPlayer::RecomputeGuardianMults() {}

// The pick-up order fills this.
void CPlayer::OnUnitPickedUp(CVarnTitan*, CUnit*) {}
