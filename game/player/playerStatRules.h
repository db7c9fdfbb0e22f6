#pragma once
// The stat rules that are not a player's own: they look at every slot.
//
//   countBoostedPlayers  (kdCount, xpCount) over the existing human players
//                        of slots 0..5: those whose "P_BoostKd<slot>" and
//                        "P_BoostXp<slot>" hold a non-zero number (the
//                        results screen shows them); both start at 0
//   countAllDeadStats    after a craft kill in a match-made game, when
//                        every existing player is human and on team 0 or 1
//                        and there are four or six of them: a whole team
//                        dead at once gives the other team PPlay2v2m /
//                        PPlay3v3m, both teams dead at once gives everyone
//                        AllDead2v2m / AllDead3v3m (team awards at each
//                        player's craft)
//   raiseUnlockCounter   (value, symbol) a challenge result: nothing when
//                        the integer symbol already holds value or more;
//                        else it becomes value, a counter that held 0
//                        raises "CUnlock" by one (kept within 1 ..
//                        "CUnlockMax"), and "backend save" is queued so the
//                        account keeps it
//
// The player's own rules (`CPlayer::CountVal3Stat` and the others) are
// declared with the player (player.h).
//
// Main thread only.

void countBoostedPlayers(int& kdCount, int& xpCount);
void countAllDeadStats();
void raiseUnlockCounter(int value, const char* symbol);
