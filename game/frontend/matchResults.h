#pragma once
// The local player's results at the end of a match: the end-of-match stat
// counters, the match report, and the rewards screen's bars.
//
// `CPlayer::OnMatchEnd` (won) (declared with the player, game/player/
// player.h) runs on the local player once per match, in the tick whose
// match-state update decides the end (matchHud.h):
//   1. a replay that plays or was opened for playback, or a spectating
//      client, is a view: the debug log says "(*** Replay Session ***)";
//   2. the reward symbols "MR_Kudos*" and "MR_Exp*" show "...";
//   3. "_LocalInd" (the slot) and "_OtherInd" (1 for an even slot, 0 for
//      an odd one: the other side's parity);
//   4. "_PLevelProgStartTotal" = the account's level progress x 700, the
//      five "_PLevelProgNew*" bars 0;
//   5. "P_Level_now" and "P_Level_end" from "P_Level" and "P_LevelNext";
//      the experience to the next level and the level's span are kept for
//      the experience bar;
//   6. game seconds (rounded) and milliseconds (truncated) of the match
//      clock;
//   7. every existing player's `CountMatchEnd` (won: on the local
//      player's team) and its "EG_StatBuilt<i>" ("built/lost crafts") and
//      "EG_StatKilled<i>" ("kills/craft kills");
//   8. the match report (game/online/wallet.h `MatchReport`), with the
//      quests completed in this match and the names of humans who left
//      (reported only by the lowest human slot still present);
//   9. outside a view: the report goes to the backend, the experience
//      symbols are refreshed and the map's result goes to the statistics;
//      a view only queues "sym set _EgFinishOk_ 1".
// A new match end forgets any rewards not yet shown. When no answer can
// come (no backend, or not logged in) the rewards are taken as empty at
// once, so the results screen finishes.
//
// `CPlayer::CountMatchEnd` (won, s, ms) counts a player's end-of-match
// stats: the match length, wins and losses, the craft flown, skins, the
// player-side rules (playerStatRules.h), MVPs and cakes online, the mode,
// the standing fortresses, fast and buzzer wins. `CountChallengeStars`
// gives an offline won challenge its stars (`SChallengeInfo`, matchState.h)
// and raises the challenge's star symbol ("CSCap1" .. "CSWin3", 15 in
// all); `CountSurvivalWave` keeps the best survival wave.
//
// The rewards (`resultsSnapshotRewards`, fed by the backend's
// "gameCompleted" answer through `readMatchRewards`) wait in one snapshot
// until the results screen runs "varn pushFetchedGameResults"
// (`resultsPushFetched`): before they arrive it queues itself again every
// 0.25 s as a level-bound line, so clearing the map or loading the next
// match ends the wait; once they are there it shows the reward found and
// queues the kudos bars (700 units for 600 kudos, from 1.5 s over 2.5 s)
// and the experience bars (from 5.0 s over 2.5 s) as timed symbol lines.
//
// Main thread only, inside the simulation tick (OnMatchEnd) or the console
// (resultsPushFetched).

#include "game/online/wallet.h"

constexpr int   kResultsBarUnits      = 700;    // a full bar
constexpr int   kResultsBarKudos      = 600;    // kudos that fill it
constexpr float kResultsPollSeconds   = 0.25f;
constexpr float kResultsKudosStart    = 1.5f;
constexpr float kResultsExpStart      = 5.0f;
constexpr float kResultsBarSeconds    = 2.5f;
constexpr int   kChallengeStarSymbols = 15;

// The challenge star symbols, in table order.
extern const char* const kChallengeStarSymbolNames[kChallengeStarSymbols];

struct CMatchResultsLog {
    int  matchEnds  = 0;       // OnMatchEnd calls
    bool lastWon    = false;
    bool lastWasView = false;  // the last call was a replay or spectator view
    int  rewardSnapshots = 0;  // resultsSnapshotRewards calls
    MatchRewards lastRewards;
    bool rewardsReady = false; // a snapshot waits for the results screen
    int  expToNextLevel = 0;   // kept by the last OnMatchEnd
    float levelSpan = 0.0f;
};

// The match's rewards as the backend answered them: kept, and marked ready
// for the results screen.
void resultsSnapshotRewards(const MatchRewards& rewards);
// "varn pushFetchedGameResults" (see above).
void resultsPushFetched();
// A bar's length for a value: min(value, 600) x 700 / 600, truncated.
int  resultsBarLength(long long value);

const CMatchResultsLog& matchResultsLog();
void matchResultsResetForTest();
