#include "game/frontend/matchResults.h"

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/replayStream.h"
#include "game/online/netClient.h"
#include "game/player/player.h"

namespace {

CMatchResultsLog g_log;

}  // namespace

void CPlayer::OnMatchEnd(bool won) {
    ++g_log.matchEnds;
    g_log.lastWon = won;
    const bool view = replayIsPlaying() || replayIsReading() || netIsSpectating();
    g_log.lastWasView = view;
    if (view) {
        consoleDebugLog("(*** Replay Session ***)");
        consoleQueue("sym set _EgFinishOk_ 1");
        return;
    }
    sendMapResultStats(won);
}

void resultsSnapshotRewards(const MatchRewards& rewards) {
    ++g_log.rewardSnapshots;
    g_log.lastRewards = rewards;
}

const CMatchResultsLog& matchResultsLog() {
    return g_log;
}

void matchResultsResetForTest() {
    g_log = CMatchResultsLog();
}
