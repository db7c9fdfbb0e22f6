#pragma once
// EndGame: the reset that clears a match before the next map and when the
// map is cleared.
//
// `endGame` (reset map name, send presence, keep journal), in order:
//   1. `endingGame` set; the match state back to its defaults (game mode 0,
//      challenge info, kill plane -6, creep limit 20, modifiers 0, transform
//      plane -10 without zones; matchState.h);
//   2. the spectator camera without a target or blend, the level-camera
//      blend back to none (spectatorCamera.h); the fortress effect variant
//      of "varn setFortPfx45" off; the highest command tick received from
//      the network back to 0 (game/player/playerNet.h);
//   3. shot effects freed, the replay command counters cleared, the event
//      feed cleared, the fog grids cleared, the chat log laid out again, the
//      tutorial reset, the level experience multiplier 1, the engine's
//      per-match frame skips cleared (`ClearFrameSkips`), the menu event
//      "EndGame"; every player's crafts destroyed and the match deactivated,
//      and the match clock's overtime and survival-won flags cleared with it
//      (game/match/matchClock.h);
//   4. "waveProgress" 1, and for each slot i of 0-7 "pBase<i>" 1 and
//      "P_Player<i>Exists" "0";
//   5. "alienfx on", the HUD widgets reset (the spectator's kept keys,
//      game/frontend/hudServices.h), the ping readouts' vote-kick
//      counters cleared, "gfx set uniform filterargs 0 1
//      1 1 1", "gfx set uniform shadowcolor 0 0 0 100" and "menucmd
//      clearFreecam" (the free camera never outlives its map), each executed
//      at once;
//   6. the level cleared (world/tavoLevel.h; with the first flag the current
//      map name becomes "newmap.lvl");
//   7. the global light reset (world/tavoGlobalLight.h), the player follow
//      camera's offsets zero, the level state controller released, the
//      engine's pause counter 0, the world texts reset, the selection state
//      cleared, every unit's selection marks cleared, the ground-support
//      probe range reset;
//   8. "_inNetGame_" "0", "MatchOver" "0", "_CTime_" "00:00.00"; when a
//      replay header is pending and the third flag is clear, the symbol
//      values the replay's journal overwrote are put back
//      (`symRestoreJournal`); the pending flag is cleared either way;
//   9. `endingGame` cleared;
//  10. with the second flag, the presence state 1 (game over) is sent.
// The map loader calls it with (false, false, true); the game object's
// `ClearMap` with (flag, true, false).
//
// Main thread only.

void endGame(bool resetMapName, bool sendPresence, bool keepJournal);
