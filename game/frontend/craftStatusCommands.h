#pragma once
// The HUD's craft-status queries: three console commands the menu scripts
// ask before they show or offer something. Each answers through symbols and
// changes nothing else; none of them changes the match.
//
//   checkVarn <player> <query>
//       The player is "local" (this client's player), "localE" (the other
//       of slots 0 and 1) or a number; nothing for one that does not exist.
//       Queries (any case) set the float symbol "_menufloat":
//         health      hull / MaxHull
//         fuel        the primary block's energy / MaxFuel
//         recycle     recycle charge / RecycleTime, 0..1
//         sd          self-destruct charge / SelfDestructTime, 0..1
//         exp         the level progress, 0..1
//         mapcontrol  outposts of the player's team / all outposts (at
//                     least 1)
//         base        the team fortress's hit points / its maximum (0
//                     without one)
//       and two fill panels instead:
//         health_cu   "_health_cu<k>" = each carried unit's hit-point
//                     fraction, in carry order
//         carryunit   for each carry place k below TransportMaxUnitCount:
//                     "HeldUnitName<k><p>" (the type's held-name override,
//                     else its name), "HeldUnitColor<k><p>" and
//                     "HeldUnitHidden<k><p>" ("0" shown, "1" empty); place
//                     0 also sets "_menucond" and "HeldUnitOrder<p>".
//       Another query is reported as an unknown argument. A quotient whose
//       divisor is 0 or less is 0.
//   checkCreditsForUnitBuild <player> <unit type>
//       "_menucond" = "1" when the player may queue the unit type now, else
//       "0" (with a refusal sound at the shown craft): fewer than three
//       words; unknown type (reported); no such player; a full build queue
//       (min(maxBuildQueue, 5)); a price above the credits; the type's level
//       above the player's level less `unitLevelReqMod`; a later quarter;
//       the team's stored power short of the type's power; a guardian with
//       no guardian allowed; a non-infantry unit in the Tutorial before
//       vehicles are allowed; the command-point cap. The player is word 1
//       when it is a number, else the local player.
//   checkCredits <player> <amount> [<amount> ...]
//       "_menucond" = "1" when the player exists and holds at least the sum
//       of the amounts (player and sum not negative), else "0"; nothing
//       with fewer than three words. The menus know this command by its
//       name hash (0xad3be697) alone; "checkCredits" is the name that has it.
//
// Each command registers itself in craftStatusCommands.cpp.
//
// Main thread only.

#include <cstdint>

constexpr uint32_t kCheckCreditsHash = 0xad3be697u;   // folded name hash of "checkCredits"
