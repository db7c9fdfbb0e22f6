// Craft ability operations that the ability work fills; each body stands in
// until then and does nothing (every switch refuses).

#include "game/player/varnTitan.h"

// The dispatch is in craftAbilities.cpp.

// Offensive kinds.
bool CVarnTitan::SetSwordActive(bool) { return false; }
bool CVarnTitan::SetWeaponSpecialActive(bool) { return false; }
bool CVarnTitan::SetChargeShotActive(bool) { return false; }
void CVarnTitan::SwordTick(float) {}
void CVarnTitan::SwordAttack() {}
void CVarnTitan::MissilesTick(float) {}
void CVarnTitan::AirToAirTick(float) {}
void CVarnTitan::EMPTick(float) {}
void CVarnTitan::BombTick(float) {}
void CVarnTitan::ChargeShotTick(float) {}
void CVarnTitan::GunSprayTick(float) {}
void CVarnTitan::FireChargeShot() {}
void CVarnTitan::FireEMP() {}
void CVarnTitan::ReleaseChargeShot() {}
