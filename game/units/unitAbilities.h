#pragma once
// The work a unit's type ability adds to the common behaviour
// (unitAbilities.cpp): kamikaze and FF2000 runs, the money, power and
// experience generators, the creep spawner, the fort-repair unit, the
// guardian's stealth look, the capture-the-flag core's update, a craft's
// or a flier's abduction, the maintenance rule of power, command points and
// the unit-prop display of a unit placed on a showcase. The steps are
// members of `CUnit` (unit.h); the per-kind update callbacks call them.
//
// Triggers that change the match. A money maker pays, an experience maker
// awards and a creep spawner spawns when its state controller accepts the
// trigger "Tick"; the script paces the payments with the state's time block
// (game time) and holds what a payment is worth ("Earn"). A kamikaze fires
// "Kamikazee" while it runs and its script detonates it ("kill kamikazee");
// a mine that is set off fires "MineTriggered" and its script runs
// "kill mine". These triggers fire from the tick on every client and are
// accepted or refused by game-time cooldowns only, never by the local or
// the watched player or by drawing; the lines they queue run at the end of
// the tick through the pending queue. So the unit state scripts
// (data/stateControllers/) keep "ifVisible" and local-player conditions to
// what only shows or sounds.
//
// State-controller data keys read here: "Earn" (int: credits, default 100,
// or experience, default 10, per accepted "Tick") and "RepairRate" (float:
// fortress shield points a second of a fort-repair unit, default 0).
//
// Main thread only; everything but the draw callbacks is lockstep state.

#include <cstdint>

// The sum of the unit types' command point values over every unit in the
// slot's ground list (0 for a slot out of range).
int         commandPointsOfSlot(int slot);
// The name of the unit type with that id; "" when there is no such type.
const char* unitTypeNameById(int typeId);
