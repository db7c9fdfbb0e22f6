#pragma once
// Craft abilities: the kind tables and the dispatch.
//
// A craft definition names three special abilities by kind name: the
// flying form's (`AirSpecialMode`), the walking form's (`GndSpecialMode`)
// and the activated one (`ActivatedAbility`); and up to two passive
// abilities by the names of its ability slots (`Abilities` at
// `AbilityPassiveSlot` and `AbilityPassive2Slot`). The craft's set-up turns
// the names into kinds through the two tables below (varnTitan.h lists the
// kinds); a name that a table does not hold, in any other case or empty,
// is no ability (-1).
//
// Dispatch (craftAbilities.cpp). The current form's special is switched by
// `CVarnTitan::SetAbilityActive`, run every tick by `CVarnTitan::AbilityTick`
// and fired by `CVarnTitan::AbilityFire`; each goes by the kind of the form
// the craft is in to the kind's own switch, tick or fire operation
// (abilityOffense.cpp, abilitySupport.cpp). The rules every kind shares
// live here:
//   - switching is refused, silently, when the special is already in the
//     asked state, while transforming, and while the ability cooldown or a
//     wait (leave or enter) runs; a slot level of 0, or an on for a craft
//     whose owner is dead, leaves the special off; "Capture" and unknown
//     kinds never switch; the kind's switch operation may refuse too (the
//     sword in the air, blink on foot, ...), and then nothing changes;
//   - an accepted switch plays the form's on or off animation on channel 7;
//   - every kind's tick starts with the wait countdown (the leave wait,
//     then the enter wait); kinds without a tick of their own run only that;
//   - the other form's special keeps its HUD cooldown up in the background
//     (the cloak's decloak wait, the air-to-air reload on slot 0);
//   - HUD symbols and the heal kinds' effects are the primary craft's: the
//     second craft (the local echo) skips them.
//
// Everything here is lockstep simulation on the main thread.

#include <string>
#include <vector>

// "Sword" 0 ... "GunSpray" 12 (exact case); -1 for any other text, empty
// or null.
int abilityKindByName(const char* name);
// "Lifter" 0 ... "GndSpeed" 6 (exact case); -1 for any other text.
int passiveKindByName(const char* name);
// The kind's name, or "" for one outside the table.
const char* abilityKindName(int kind);

// The passive kind of ability slot `slot` of a definition's slot names:
// -1 when the slot is negative or past the list.
int passiveKindAtSlot(const std::vector<std::string>& slotNames, int slot);

// The air-to-air reload the HUD shows on slot 0, in ticks.
constexpr int kAirToAirReloadTicks = 480;
// The animation channel of the special's on and off animations.
constexpr int kSpecialSwitchChannel = 7;
// The weight an on or off animation plays at.
constexpr float kSpecialSwitchWeight = 1000.0f;
