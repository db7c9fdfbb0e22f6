#include "game/frontend/matchHud.h"

#include <cstdio>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"

namespace {

constexpr float kProgressStatsSeconds = 90.0f;

void fireTrigger(const char* trigger) {
    if (CGameAppBase* app = getGameApp())
        app->FireTrigger(trigger);
}

void countdownStep(float dt) {
    if (preGameSeconds <= 0.0f)
        return;
    // Reduced in double precision and kept as a float.
    preGameSeconds = static_cast<float>(static_cast<double>(preGameSeconds) - static_cast<double>(dt));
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

// A standing player: it exists and is still in the match.
bool standing(int slot) {
    return playerExists(slot) && playerAt(slot)->IsActiveInMatch();
}

bool playerEliminated(int slot) {
    return playerExists(slot) && playerAt(slot)->dead;
}

int teamOf(int slot) {
    const CPlayer* player = playerAt(slot);
    return player != nullptr ? player->team : 0;
}

// A decided end. The triggers fire before the match is marked over, except
// when nobody stands at all (then it is over at once); the results step
// runs after the mark for Survival and the challenges, before it for the
// Tutorial and the last-standing rule.
struct SEnd {
    bool        ended            = false;
    bool        won              = false;
    int         slot             = 0;
    int         team             = 0;
    const char* suffix           = nullptr;   // the mode's own trigger; none in the Tutorial
    bool        watch            = false;     // "_WinnerWatch" is set (lost)
    int         watchSlot        = 0;
    bool        resultsFirst     = false;     // the results step before the mark
};

// A challenge's (or Survival's) verdict: won / lost, winner slot and team 0
// or -1.
SEnd challengeEnd(bool won, bool lost, const char* suffix) {
    SEnd end;
    end.suffix = suffix;
    if (won || lost) {
        end.ended = true;
        end.won = won;
        end.slot = end.team = won ? 0 : -1;
    }
    return end;
}

// Free-For-All, Challenge: Win and every mode without rules of its own.
SEnd lastStandingEnd() {
    uint32_t mask = 0;
    int last = 0;
    for (int i = 0; i < playerCount() && i < 32; ++i) {
        if (standing(i)) {
            mask |= 1u << i;
            last = i;
        }
    }
    if (mask == 0) {
        // Nobody stands: over at once, slot 0 and team 0 for now.
        matchOver = true;
        matchClockState().winnerSlot = 0;
        matchClockState().winnerTeam = 0;
    }
    // Two sides (even and odd slots) or every player for itself.
    const bool twoSides = (getSessionFlags() & kSessionCoop) != 0;
    const SLastStanding verdict = decideLastStanding(mask, last, twoSides, netLocalPlayerIndex());
    SEnd end;
    if (!verdict.ended)
        return end;
    end.ended = true;
    end.won = verdict.won;
    end.slot = verdict.winner;
    end.team = teamOf(verdict.winner);
    end.suffix = GameMode == kGameModeChallengeWin ? "_CWin" : "_PVP";
    end.watch = !end.won;
    end.watchSlot = verdict.winner;
    end.resultsFirst = true;
    return end;
}

SEnd decideEnd() {
    switch (GameMode) {
    case kGameModeSurvival: {
        bool anyStanding = false;
        for (int i = 0; i < playerCount(); ++i)
            anyStanding = anyStanding || standing(i);
        SEnd end = challengeEnd(anyStanding && matchClockState().survivalWon, !anyStanding, "_PVE");
        end.watch = end.ended && !end.won;
        end.watchSlot = -1;
        return end;
    }
    case kGameModeTutorial: {
        std::string complete;   // a missing symbol reads empty
        symGet("TRComplete", complete);
        SEnd end;
        end.ended = end.won = complete == "1";
        end.resultsFirst = true;
        return end;
    }
    case kGameModeChallengeCapture: {
        int total = 0;
        const int held = outpostsHeldBy(teamOf(0), total);
        setStatus(held, total);
        bool lost = (!challengeInfo.respawnAllowed && playerEliminated(0)) || loseTimeReached();
        if (playerCount() >= 2) {
            int all = 0;
            lost = lost || outpostsHeldBy(teamOf(1), all) >= total;
        }
        return challengeEnd(held >= total, lost, "_CCap");
    }
    case kGameModeChallengeDestroy: {
        const int count = symGetInt("S_DCount");
        const int limit = symGetInt("S_DLimit");
        setStatus(count, limit);
        return challengeEnd(count >= limit,
                            (!challengeInfo.respawnAllowed && playerEliminated(0)) || loseTimeReached(), "_CDes");
    }
    case kGameModeChallengeMove:
    case kGameModeChallengeBuild:
        setStatus(symGetInt("S_DCount"), symGetInt("S_DLimit"));
        return challengeEnd(symIsTrue("MatchOver"), playerEliminated(0) || loseTimeReached(),
                            GameMode == kGameModeChallengeMove ? "_CMov" : "_CBld");
    default:
        return lastStandingEnd();
    }
}

// The local player's results step (once per match: the end is decided once).
void localPlayerMatchEnd(bool won) {
    const int local = netLocalPlayerIndex();
    if (CPlayer* player = local >= 0 && local < playerCount() ? playerAt(local) : nullptr)
        player->OnMatchEnd(won);
}

// The end rules of the mode; true when they ended the match in this call.
bool endRules() {
    const SEnd end = decideEnd();
    if (!end.ended)
        return false;
    // What the end-of-match screen shows (symbols only: nothing the tick
    // reads), set before the triggers: the screen they load takes these
    // values in as it is built.
    symSetInt("_WinnerSlot", end.slot);
    symSetInt("_WinnerTeam", end.team);
    if (end.watch)
        symSetInt("_WinnerWatch", end.watchSlot);
    if (GameMode == kGameModeTutorial) {
        fireTrigger("TutorialCompleted");
    } else {
        const char* outcome = end.won ? "GameWon" : "GameLost";
        fireTrigger(outcome);
        char trigger[32];
        std::snprintf(trigger, sizeof(trigger), "%s%s", outcome, end.suffix != nullptr ? end.suffix : "");
        fireTrigger(trigger);
    }
    if (end.resultsFirst)
        localPlayerMatchEnd(end.won);
    matchOver = true;
    SMatchClockState& clock = matchClockState();
    clock.winnerSlot = end.slot;
    clock.winnerTeam = end.team;
    if (!end.resultsFirst)
        localPlayerMatchEnd(end.won);
    return true;
}

}  // namespace

bool matchStateUpdate(float dt) {
    if (!inGame || !inRealMatch) {
        matchOver = false;
        return false;
    }
    countdownStep(dt);
    if (matchOver)
        return true;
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
        overtimeDue(matchTime, GameMode, netGetConnection() != nullptr || replayIsPlayingNetGame(), coopMode)) {
        clock.inOvertime = true;
        symSet("_InOvertime", "1");
        clock.overtimeAccumulator = 0.0f;
    }
    char text[32];
    formatMatchClock(matchTime, text, sizeof(text));
    symSet("_CTime_", text);
    overtimeStep(dt);
    if (endRules()) {
        sendMatchEndMessage(stepCounter, clock.winnerTeam);
        if (netIsSpectating())
            consoleQueue("menuCmd OnSpectatorGameComplete");
    }
    return matchOver;
}
