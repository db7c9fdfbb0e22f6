#pragma once
// The front-end's per-tick match and lobby state, and the menu states the
// match enters.
//
//   matchStateUpdate  (dt) once per tick, run first by the players' update
//                     (game/player/playerMatch.h). Only while in game and in
//                     a real match; otherwise it only clears `matchOver`.
//                     In order: the pre-game countdown (while
//                     `preGameSeconds` is above 0 it goes down by dt; when
//                     it drops below 0, "clearmenu hudPreGame.txt" runs,
//                     "ArmySale0" to "ArmySale7" become "0" and "GameStart"
//                     fires; otherwise "_PreGameTimer" shows the whole
//                     seconds left, rounded half up); nothing more once the
//                     match is over; the in-progress statistics from 90 s;
//                     the credits income at every 60th tick (tick % 60 ==
//                     59) to the players of slots 0-5; overtime from 1500 s
//                     ("_InOvertime" "1"); "_CTime_"; the overtime damage;
//                     the end rules of the mode, which set `matchOver`, the
//                     winner, fire "GameWon"/"GameLost" with the mode's
//                     own trigger ("TutorialCompleted" in Tutorial), run
//                     the local player's results step (`CPlayer::
//                     OnMatchEnd`, matchResults.h), send message 22, and queue
//                     "menuCmd OnSpectatorGameComplete" for a spectator.
//                     The rules themselves: game/match/matchClock.h.
//   lobbyFrameUpdate  (dt) once per tick: the lobby and menu state of the
//                     frame
//   menuEntered       (name) the menu state the game entered ("_inGame_"
//                     once a map is loaded)
//
// This is the front-end's stand-in until the HUD is built: the match rules
// run in full, but the results step is a stand-in (matchResults.h); the
// lobby has no state yet, and the menu state is only recorded. `matchHudLog` counts the calls.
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
