#pragma once
// The front-end's per-tick match and lobby state, and the menu states the
// match enters.
//
//   matchStateUpdate  (dt) once per tick, run first by the players' update
//                     (game/player/playerMatch.h). Only while in game and in
//                     a real match; otherwise it only clears `matchOver`.
//                     The pre-game countdown: while `preGameSeconds` is
//                     above 0 it goes down by dt; when it drops below 0,
//                     "clearmenu hudPreGame.txt" runs, "ArmySale0" to
//                     "ArmySale7" become "0" and the trigger "GameStart"
//                     fires; otherwise "_PreGameTimer" shows the whole
//                     seconds left (rounded half up).
//   lobbyFrameUpdate  (dt) once per tick: the lobby and menu state of the
//                     frame
//   menuEntered       (name) the menu state the game entered ("_inGame_"
//                     once a map is loaded)
//
// This is the front-end's stand-in until the HUD is built: of the match
// rules only the countdown runs (the clock text, income, overtime and the
// end rules come with the match clock); the lobby has no state yet, and the
// menu state is only recorded. `matchHudLog` counts the calls.
//
// Main thread only.

#include <string>

void matchStateUpdate(float dt);
void lobbyFrameUpdate(float dt);
void menuEntered(const char* name);

struct CMatchHudLog {
    int         matchStateUpdates = 0;
    int         lobbyUpdates      = 0;
    std::string lastMenuEntered;
};
const CMatchHudLog& matchHudLog();
void matchHudResetForTest();
