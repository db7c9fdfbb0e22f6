#include "game/frontend/matchHud.h"

#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"

namespace {

CMatchHudLog g_log;

constexpr float kProgressStatsSeconds = 90.0f;
constexpr uint32_t kTwoSidesFlag = 0x08u;

void fireTrigger(const char* trigger) {
    if (CGameAppBase* app = getGameApp())
        app->FireTrigger(trigger);
}

void countdownStep(float dt) {
    if (preGameSeconds <= 0.0f)
        return;
    preGameSeconds -= dt;
    if (preGameSeconds < 0.0f) {
        consoleExecute("clearmenu hudPreGame.txt");
        clearArmySaleSymbols();
        fireTrigger("GameStart");
    } else {
        publishPreGameTimer();
    }
}

void setStatus(int count, int total) {
    char text[48];
    std::snprintf(text, sizeof(text), ": %d/%d", count, total);
    symSet("_CStatus_", text);
}

// Outposts held by a team, and the total.
int outpostsHeldBy(int team, int& total) {
    total = outpostCount();
    int held = 0;
    for (int i = 0; i < total; ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == team)
            ++held;
    }
    return held;
}

bool loseTimeReached() {
    return challengeInfo.loseTime > 0.0f && matchTime >= challengeInfo.loseTime;
}

// A player the end rules count: it exists and is still in the match.
bool activeInMatch(int slot) {
    return playerExists(slot) && playerAt(slot)->IsActiveInMatch();
}

bool playerEliminated(int slot) {
    return playerExists(slot) && playerAt(slot)->dead;
}

struct SEnd {
    bool        ended = false;
    bool        won   = false;
    int         slot  = 0;
    int         team  = 0;
};

// A challenge's verdict: won / lost, winner slot and team 0 or -1.
SEnd challengeEnd(bool won, bool lost) {
    SEnd end;
    if (won || lost) {
        end.ended = true;
        end.won = won;
        end.slot = end.team = won ? 0 : -1;
    }
    return end;
}

SEnd decideEnd(const char*& modeTrigger) {
    const int local = netLocalPlayerIndex();
    switch (GameMode) {
    case kGameModeSurvival: {
        bool anyActive = false;
        for (int i = 0; i < playerCount(); ++i)
            anyActive = anyActive || activeInMatch(i);
        const SEnd end = challengeEnd(anyActive && matchClockState().survivalWon, !anyActive);
        if (end.ended && !end.won)
            symSetInt("_WinnerWatch", -1);
        modeTrigger = "_PVE";
        return end;
    }
    case kGameModeTutorial: {
        std::string complete;
        symGet("TRComplete", complete);
        SEnd end;
        end.ended = end.won = complete == "1";
        modeTrigger = nullptr;
        return end;
    }
    case kGameModeChallengeCapture: {
        int total = 0;
        const int team0 = playerExists(0) ? playerAt(0)->team : 0;
        const int held = outpostsHeldBy(team0, total);
        setStatus(held, total);
        bool lost = (!challengeInfo.respawnAllowed && playerEliminated(0)) || loseTimeReached();
        if (playerExists(1)) {
            int total1 = 0;
            const int held1 = outpostsHeldBy(playerAt(1)->team, total1);
            lost = lost || (total1 > 0 && held1 == total1);
        }
        modeTrigger = "_CCap";
        return challengeEnd(total > 0 && held == total, lost);
    }
    case kGameModeChallengeDestroy: {
        const int count = symGetInt("S_DCount");
        const int limit = symGetInt("S_DLimit");
        setStatus(count, limit);
        modeTrigger = "_CDes";
        return challengeEnd(count >= limit,
                            (!challengeInfo.respawnAllowed && playerEliminated(0)) || loseTimeReached());
    }
    case kGameModeChallengeMove:
    case kGameModeChallengeBuild: {
        setStatus(symGetInt("S_DCount"), symGetInt("S_DLimit"));
        modeTrigger = GameMode == kGameModeChallengeMove ? "_CMov" : "_CBld";
        return challengeEnd(symIsTrue("MatchOver"), playerEliminated(0) || loseTimeReached());
    }
    case kGameModeFreeForAll:
    case kGameModeChallengeWin: {
        uint32_t mask = 0;
        int last = 0;
        for (int i = 0; i < playerCount() && i < 32; ++i) {
            if (activeInMatch(i)) {
                mask |= 1u << i;
                last = i;
            }
        }
        const SLastStanding verdict =
            decideLastStanding(mask, last, (getSessionFlags() & kTwoSidesFlag) != 0, local);
        SEnd end;
        end.ended = verdict.ended;
        end.won = verdict.won;
        if (!end.ended)
            return end;
        if (!end.won)
            symSetInt("_WinnerWatch", verdict.winner);
        modeTrigger = GameMode == kGameModeChallengeWin ? "_CWin" : "_PVP";
        if (GameMode == kGameModeChallengeWin) {
            end.slot = end.team = end.won ? 0 : -1;
        } else {
            end.slot = verdict.winner;
            end.team = playerExists(verdict.winner) ? playerAt(verdict.winner)->team : 0;
        }
        return end;
    }
    default:
        return SEnd();
    }
}

void endRules() {
    const char* suffix = nullptr;
    const SEnd end = decideEnd(suffix);
    if (!end.ended)
        return;
    matchOver = true;
    SMatchClockState& clock = matchClockState();
    clock.winnerSlot = end.slot;
    clock.winnerTeam = end.team;
    // What the end-of-match screen shows (symbols only: nothing the tick reads).
    symSetInt("_WinnerSlot", end.slot);
    symSetInt("_WinnerTeam", end.team);
    if (GameMode == kGameModeTutorial) {
        fireTrigger("TutorialCompleted");
    } else {
        fireTrigger(end.won ? "GameWon" : "GameLost");
        char trigger[32];
        std::snprintf(trigger, sizeof(trigger), "%s%s", end.won ? "GameWon" : "GameLost",
                      suffix != nullptr ? suffix : "");
        fireTrigger(trigger);
    }
    // The local player's results step.
    const int local = netLocalPlayerIndex();
    if (CPlayer* player = local >= 0 && local < playerCount() ? playerAt(local) : nullptr)
        player->OnMatchEnd(end.won);
    sendMatchEndMessage(stepCounter, clock.winnerTeam);
    if (netIsSpectating())
        consoleQueue("menuCmd OnSpectatorGameComplete");
}

}  // namespace

void matchStateUpdate(float dt) {
    ++g_log.matchStateUpdates;
    if (!inGame || !inRealMatch) {
        matchOver = false;
        return;
    }
    countdownStep(dt);
    if (matchOver)
        return;
    if (matchTime >= kProgressStatsSeconds)
        sendMapProgressStats();
    if (creditsIncomeMod != 0 && stepCounter % 60 == 59) {
        for (int i = 0; i < kMatchPlayerSlots; ++i) {
            if (playerExists(i))
                playerAt(i)->AddCredits(creditsIncomeMod, true);
        }
    }
    SMatchClockState& clock = matchClockState();
    if (!clock.inOvertime &&
        overtimeDue(matchTime, GameMode, netIsConnected() || isNetGame(), coopMode)) {
        clock.inOvertime = true;
        symSet("_InOvertime", "1");
        clock.overtimeAccumulator = 0.0f;
    }
    char text[32];
    formatMatchClock(matchTime, text, sizeof(text));
    symSet("_CTime_", text);
    overtimeStep(dt);
    endRules();
}

void lobbyFrameUpdate(float) {
    ++g_log.lobbyUpdates;
}

void menuEntered(const char* name) {
    g_log.lastMenuEntered = name != nullptr ? name : "";
}

const CMatchHudLog& matchHudLog() {
    return g_log;
}

void matchHudResetForTest() {
    g_log = CMatchHudLog();
}
