#pragma once
// The front-end's per-tick match and lobby state, and the menu states the
// match enters.
//
//   matchStateUpdate  (dt) -> over, once per tick, run first by the
//                     players' update (game/player/playerMatch.h). Only
//                     while in game and in a real match; otherwise it only
//                     clears `matchOver` and answers false. In order: the
//                     pre-game countdown (while `preGameSeconds` is above
//                     0 it goes down by dt, reduced in double precision and
//                     kept as a float; when it drops below 0, "clearmenu
//                     hudPreGame.txt" runs, "ArmySale0" to "ArmySale7"
//                     become "0" and "GameStart" fires; otherwise
//                     "_PreGameTimer" shows the whole seconds left, rounded
//                     half up); nothing more once the match is over; the
//                     in-progress statistics from 90 s; the credits income
//                     at every 60th tick (tick % 60 == 59) to the players
//                     of slots 0-5; overtime from 1500 s with a game-server
//                     connection or in the replay of a network game
//                     ("_InOvertime" "1"); "_CTime_"; the overtime damage;
//                     the end rules of the mode. A decided end fires
//                     "GameWon"/"GameLost" and the mode's own trigger
//                     ("TutorialCompleted" in the Tutorial), runs the local
//                     player's results step (`CPlayer::OnMatchEnd`,
//                     matchResults.h) and sets `matchOver`, the winner slot
//                     and team; in that tick message 22 goes to the game
//                     server (not from a spectator) and a spectator queues
//                     "menuCmd OnSpectatorGameComplete".
//                     End rules by mode: Survival is won while someone
//                     stands and the survival-won flag is set, lost when
//                     nobody stands (winner -1, "_WinnerWatch" -1); the
//                     Tutorial ends when "TRComplete" reads exactly "1";
//                     Capture is won when player 0's team holds every
//                     outpost (none at all included) and lost when player 0
//                     is dead without respawn, player 1's team holds every
//                     outpost or the lose time has come; Destroy is won
//                     when "S_DCount" reaches "S_DLimit" (0 >= 0 with
//                     neither set), Move and Build when "MatchOver" is
//                     true, and lost as Capture without player 1 (Move and
//                     Build: dead with or without respawn); every other
//                     mode (Free-For-All, Challenge: Win and any unknown
//                     number) follows the last-standing rule, whose winner
//                     is the last standing slot and its team (slot 0 when
//                     nobody stands). A standing player exists and is
//                     active in the match (`CPlayer::IsActiveInMatch`).
//                     The rules themselves: game/match/matchClock.h.
//   (the lobby's frame and the menu state: lobbyFrame.h)
//
// The match rules run in full; the results step is matchResults.h.
//
// Main thread only.

#include <string>

bool matchStateUpdate(float dt);   // true: the match is over
