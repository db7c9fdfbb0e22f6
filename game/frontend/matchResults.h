#pragma once
// The local player's results step at the end of a match.
//
// `CPlayer::OnMatchEnd` (won) (declared with the player, game/player/
// player.h) runs on the local player once per match, in the tick whose
// match-state update decides the end (matchHud.h). It first asks whether
// this client only watches: a replay plays or was opened for playback, or
// the client spectates. Then it is a replay or spectator view: the debug
// log says "(*** Replay Session ***)" and "sym set _EgFinishOk_ 1" is
// queued (the end-game screen waits for it); otherwise the played map's
// result goes to the backend's statistics ("map:play:<map>:victory" or
// "...:loss", `sendMapResultStats`).
//
// This is the results step's stand-in until the results screen is built:
// it does only that test and its two answers; the stat counters, the
// end-game summary and the match report are not counted or sent yet.
// `matchResultsLog` records the calls.
//
// Main thread only, inside the simulation tick.

#include "game/online/wallet.h"

struct CMatchResultsLog {
    int  matchEnds  = 0;       // OnMatchEnd calls
    bool lastWon    = false;
    bool lastWasView = false;  // the last call was a replay or spectator view
    int  rewardSnapshots = 0;  // resultsSnapshotRewards calls
    MatchRewards lastRewards;
};
// The match's rewards as the backend answered them, for the results
// screen to show; the stand-in only records them.
void resultsSnapshotRewards(const MatchRewards& rewards);
const CMatchResultsLog& matchResultsLog();
void matchResultsResetForTest();
