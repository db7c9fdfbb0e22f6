#pragma once
// The pre-game countdown start.
//
// `startPreGame` (seconds s), run by the map loader once the level is read:
//   1. `preGameSeconds` := s; the pre-game ticks := 60 s, truncated (the
//      craft rules compare tick counts with it);
//   2. s above 0: "_PreGameTimer" := whole seconds of s + 0.5 (rounded half
//      up), "loadmenu hudPreGame.txt" runs at once, and when the local slot
//      exists "ArmySale0" to "ArmySale7" say whether the unit type in that
//      army slot of the local player is on sale ("1") or not ("0");
//   3. s of 0 or less: "ArmySale0" to "ArmySale7" := "0";
//   4. either way, when the local slot exists, "SlotBuildRest0" to
//      "SlotBuildRest7" := "Q<n>" with the first quarter the army slot's unit
//      type may be built in when that is above 0, else "0" (an empty army
//      slot gives "0").
// The countdown itself runs in the match-state update
// (game/frontend/matchHud.h).
//
// Main thread only.

#include <cstdint>

void    startPreGame(float seconds);
int32_t preGameTicks();
