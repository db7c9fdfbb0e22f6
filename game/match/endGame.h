#pragma once
// EndGame: the reset that clears a match before the next map and when the
// map is cleared.
//
// `endGame` (reset map name, send presence, keep journal):
//   1. `endingGame` set; the match state back to its defaults (game mode 0,
//      challenge info, kill plane -6, creep limit 20, modifiers 0, transform
//      plane -10 without zones; matchState.h);
//   2. the spectator camera without a target or blend, the level-camera
//      blend back to none (spectatorCamera.h); the fortress effect variant
//      of "varn setFortPfx45" off;
//   3. shot effects freed, the replay command counters and the fog grids
//      cleared, the tutorial reset; every player's crafts destroyed and the
//      match deactivated, and the match clock's overtime and survival-won
//      flags cleared with it (game/match/matchClock.h);
//   4. "waveProgress" 1, and for each slot i of 0-7 "pBase<i>" 1 and
//      "P_Player<i>Exists" "0";
//   5. the level cleared (world/tavoLevel.h; with the first flag the current
//      map name becomes "newmap.lvl");
//   6. the global light reset (world/tavoGlobalLight.h), the level state
//      controller released, the engine's pause counter 0,
//      the selection state cleared, the ground-support probe range reset;
//   7. "_inNetGame_" "0", "MatchOver" "0", "_CTime_" "00:00.00";
//   8. `endingGame` cleared;
//   9. with the second flag, the presence state 1 (game over) is sent.
// The map loader calls it with (false, false, true); the game object's
// `ClearMap` with (flag, true, false).
//
// The steps that belong to modules not built yet (the
// event feed, the chat log layout, HUD widgets and screen uniforms, the
// follow camera, world texts, unit selection marks, the replay's symbol
// journal) are left out.
//
// Main thread only.

void endGame(bool resetMapName, bool sendPresence, bool keepJournal);
