/*
 * Runs the end of a match for the local player and feeds the results screen that follows.
 * CPlayer::OnMatchEnd resets the screen's symbols, has CountMatchEnd update the counters of the
 * players present, then evaluates quests and builds the report from those counters, so the
 * counting must come first. Outside a replay or spectated match it also writes the report. Rewards
 * come in separately through resultsSnapshotRewards; resultsPushFetched re-queues itself until
 * they are there, then turns them into timed console lines that animate the kudos and XP bars. The
 * two halves meet in g_log, which holds the level figures taken at match end and the latest
 * rewards.
 */
#include "game/frontend/matchResults.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/progression.h"
#include "game/frontend/quests.h"
#include "game/match/gameValidation.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/backendConnection.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/playerStatRules.h"
#include "game/units/fortress.h"
#include "game/units/unlockCatalogue.h"

// The symbols whose values CountChallengeStars adds up for "max_ChalStars". The array size is
// fixed by kChallengeStarSymbols: a list shorter than that would compile but leave null pointers
// at the end, and the sum would hand them to symGetInt.
const char* const kChallengeStarSymbolNames[kChallengeStarSymbols] = {
    "CSDes1", "CSDes2", "CSDes3", "CSDes4", "CSCap1", "CSCap2", "CSCap3", "CSCap4",
    "CSMov1", "CSMov2", "CSBld1", "CSBld2", "CSWin1", "CSWin2", "CSWin3",
};

namespace {

// Carries state from OnMatchEnd to the rewards screen: `rewardsReady` is the handshake between
// resultsSnapshotRewards and resultsPushFetched, and `expToNextLevel` and `levelSpan` scale the
// level bar in queueExpBars.
CMatchResultsLog g_log;

// A counter by its name (every name used here is one of the record's).
int stat(const char* name) { return statCounterByName(name); }

void countStat(CPlayer& player, const char* name) { player.record.CountStat(stat(name)); }
void countStatN(CPlayer& player, const char* name, int n) { player.record.CountStatN(stat(name), n); }

// A range test on the mode numbers, so it holds only while the challenge modes are numbered
// without gaps from Capture to Build; one numbered outside that range would be counted as an
// ordinary match.
bool isChallengeMode(int mode) { return mode >= kGameModeChallengeCapture && mode <= kGameModeChallengeBuild; }

// The match was found by match-making and is played on a game server.
bool matchIsMatchmade() { return netIsConnected() && isMatchmakingConnecting(); }

// Tries `part` at each position where it still fits, ignoring case, so "FighterA" is found in
// "my_fightera_red".
bool containsNoCase(const std::string& text, const char* part) {
    const size_t n = std::strlen(part);
    // Leaves at once when `part` is longer than the text.
    if (n > text.size()) return false;
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, part, n) == 0) return true;
    return false;
}

// A symbol line with a number, queued with its delay.
void queueNumber(const char* symbol, long long value, float delay) {
    // The number is written into the line now, so a queued step keeps its value even if the
    // rewards in g_log change before the line runs.
    char line[128];
    std::snprintf(line, sizeof(line), "sym set %s %lld", symbol, value);
    consoleQueue(line, delay);
}

void setNumber(const char* symbol, long long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    symSet(symbol, text);
}

// A player's "a/b" summary of two counters.
void setPairSymbol(const char* format, int slot, const CPlayer& player, int first, int second) {
    // `format` must hold exactly one %d for the slot. `first` and `second` index the counters
    // directly, with no range check, so callers have to pass valid counter numbers.
    char name[32];
    char value[32];
    std::snprintf(name, sizeof(name), format, slot);
    std::snprintf(value, sizeof(value), "%d/%d", player.record.counters[first], player.record.counters[second]);
    symSet(name, value);
}

// The names of the humans who left (their computer players carry on), as
// the lowest human slot still present reports them; the others report none.
std::vector<std::string> quitterNames(int localSlot) {
    // Every client runs this, and the lowest-human rule keeps one departure from being reported
    // several times. With slot 0 taken over by the computer and humans in slots 1 and 2, only the
    // client in slot 1 returns the name from slot 0.
    std::vector<std::string> names;
    if (!netIsConnected()) return names;
    int lowestHuman = -1;
    for (int i = 0; i < playerCount(); ++i) {
        const CPlayer* player = playerAt(i);
        if (player == nullptr || !player->exists) continue;
        if (player->aiController == nullptr && lowestHuman < 0) lowestHuman = i;
        // A computer player alone is not a quitter; `switchedToAI` separates a slot a human gave
        // up from one the computer held from the start.
        if (player->aiController != nullptr && player->switchedToAI) {
            char symbol[32];
            std::snprintf(symbol, sizeof(symbol), "P_Name%d", i);
            std::string name;
            symGet(symbol, name);
            // The displayed name is cut at its first '*', so the report gets only what stands
            // before it.
            const size_t star = name.find('*');
            if (star != std::string::npos) name.erase(star);
            names.push_back(name);
        }
    }
    // Can only be decided after the loop, since a quitter's slot may come before that of the
    // lowest human.
    if (lowestHuman != localSlot) names.clear();
    return names;
}

// Reads the counters as they stand, so it has to run after CountMatchEnd has been through all
// players; called earlier, the report would lack this match's results.
MatchReport gatherReport(const CPlayer& local, bool won, int seconds, const std::vector<std::string>& quests) {
    MatchReport report;
    report.gameSeconds     = seconds;
    report.pilotBonusXp    = static_cast<int32_t>(local.totalStats.experienceBonus);
    report.pilotBonusKudos = static_cast<int32_t>(local.totalStats.kudosBonus);
    report.wasWin          = won;
    report.wasMatchmade    = matchIsMatchmade();
    report.againstHumans   = netIsConnected();
    report.mode            = gameModeName();
    report.map             = currentMapName();
    // Only Survival has progress within the map; in other modes both fields keep their defaults.
    if (GameMode == kGameModeSurvival) {
        report.mapProgress    = survivalWave();
        report.mapProgressMax = symGetInt("WaveMax");
    }
    local.record.ToJson(report.stats);
    for (int i = 0; i < kMatchPlayerSlots; ++i) {
        const CPlayer* other = playerAt(i);
        // `otherStats` is indexed by slot, not packed: the entries of the local player, of empty
        // slots and of computer players are left as they were.
        if (i == local.index || other == nullptr || !other->exists || other->aiController != nullptr) continue;
        other->record.ToJson(report.otherStats[i]);
    }
    report.quests = quests;
    countBoostedPlayers(report.kudosBoosts, report.xpBoosts);
    report.quitters = quitterNames(local.index);
    // No custom item means a null `unlock`, and `itemUsed` then stays at its default.
    if (local.customItemStats.unlock != nullptr) report.itemUsed = local.customItemStats.unlock->name;
    report.varUsed = local.craftNamesText;
    report.eUsed   = local.unitNamesText;
    return report;
}

// "EG_QuestsCompleted": the quests completed in the match for the results
// screen, joined by ", " within 256 characters ("none" without any).
void publishQuestsCompleted(const std::vector<std::string>& quests) {
    // The limit leaves room for the terminating zero in 256 bytes.
    constexpr size_t kLimit = 255;
    std::string text;
    for (const std::string& quest : quests) {
        const std::string next = (text.empty() ? "" : ", ") + quest;
        // Stops at the first quest that does not fit, so no name is cut in half, but a shorter one
        // further on is not tried either. With 250 characters in place, a four-letter name needs 6
        // more with its separator, makes 256 and ends the list.
        if (text.size() + next.size() > kLimit) break;
        text += next;
    }
    symSet("EG_QuestsCompleted", text.empty() ? "none" : text.c_str());
}

// No answer to the report can come: offline, or no account logged in.
bool rewardsCannotArrive() { return backendIsOffline() || backendAuthState() != kBackendAuthAuthorized; }

// The challenge's counters by its name: time counters, the 3-star counter
// and the star symbol, for challenge numbers 0 .. last.
struct SChallengeRow {
    // Compared exactly, case included, with `challengeInfo.name`.
    const char* name;
    // Inclusive: 3 admits the numbers 0, 1, 2 and 3.
    int         last;
    const char* timeCounter;   // "%d": the number
    const char* msCounter;
    const char* threeStars;
    // Star symbols count from 1 while the counters count from 0, so capture challenge 2 uses
    // "min_CapT2" but "CSCap3".
    const char* starSymbol;    // "%d": the number + 1
};
// One row for each kind of challenge. The formats expand to counter names that are looked up in
// the record, so a changed format needs counters of the matching names there.
const SChallengeRow kChallengeRows[] = {
    {"capture", 3, "min_CapT%d", "min_CapT%dm", "CapC%d", "CSCap%d"},
    {"destroy", 5, "min_DesT%d", "min_DesT%dm", "DesC%d", "CSDes%d"},
    {"win", 3, "min_WinT%d", "min_WinT%dm", "WinC%d", "CSWin%d"},
    {"move", 3, "min_MovT%d", "min_MovT%dm", "MovC%d", "CSMov%d"},
    {"build", 3, "min_BldT%d", "min_BldT%dm", "BldC%d", "CSBld%d"},
};

// The challenge's number is taken from `par`, dropping any fraction. It becomes part of counter
// and symbol names, which is why both callers check its range before using it.
int challengeNumber() { return static_cast<int>(challengeInfo.par); }

// `format` takes a single %d: "min_CapT%d" with 2 looks up "min_CapT2". The expanded name must fit
// in 31 characters, or it is cut and the lookup gets a different name.
void countIndexed(CPlayer& player, const char* format, int number, int n) {
    char name[32];
    std::snprintf(name, sizeof(name), format, number);
    player.record.CountStatN(stat(name), n);
}

}  // namespace

// ---------------------------------------------------------------------------
// The end of the match

void CPlayer::OnMatchEnd(bool won) {
    // Called on the local player when the end rules have decided the match. The numbered steps
    // depend on their order: the level figures are read before updateXp, and the counters are
    // complete before quests and report use them.
    ++g_log.matchEnds;
    g_log.lastWon = won;
    g_log.rewardsReady = false;   // rewards of an earlier match are not this one's

    // 1.
    const bool view = replayIsPlaying() || replayIsReading() || netIsSpectating();
    // A replay or spectated match still fills the symbols and counters for the screen, but leaves
    // before anything is reported or XP is updated.
    g_log.lastWasView = view;
    if (view) consoleDebugLog("(*** Replay Session ***)");

    // 2.
    static const char* const kRewardSymbols[] = {
        "MR_KudosBase",       "MR_KudosFWOD",     "MR_KudosPilotBonus", "MR_KudosVipBonus", "MR_KudosBoostBonus",
        "MR_KudosTotal",      "MR_ExpBase",       "MR_ExpFWOD",         "MR_ExpPilotBonus", "MR_ExpTotal",
    };
    // Placeholders that stay on screen until queueKudosBars and queueExpBars write the real
    // numbers.
    for (const char* name : kRewardSymbols) symSet(name, "...");

    // 3. "_OtherInd" is the other side's parity: slots alternate between
    // the two teams.
    symSetInt("_LocalInd", index);
    // Inverting the bits and keeping the lowest gives 1 for even slots and 0 for odd ones: slot 2
    // yields 1, slot 5 yields 0.
    symSetInt("_OtherInd", ~index & 1);

    // 4.
    symSetInt("_PLevelProgStartTotal", static_cast<int>(levelProgress() * static_cast<float>(kResultsBarUnits)));
    static const char* const kNewBars[] = {"_PLevelProgNewTotal", "_PLevelProgNewBase", "_PLevelProgNewFWOD",
                                           "_PLevelProgNewGear", "_PLevelProgNewBoost"};
    // Clears the parts of the level bar, which would otherwise show the growth of the previous
    // match until the new animation starts.
    for (const char* name : kNewBars) symSetInt(name, 0);

    // 5.
    consoleExecute("sym set P_Level_now $P_Level");
    consoleExecute("sym set P_Level_end $P_LevelNext");
    // Taken now, before updateXp, so that queueExpBars later measures the gain from the level the
    // player had when the match ended.
    g_log.expToNextLevel = xpToNextLevel();
    g_log.levelSpan      = levelXpSpan();

    // 6.
    const int seconds      = static_cast<int>(mFloor(matchTime + 0.5f));
    // Seconds are rounded to the nearest whole, milliseconds are cut off, so the two can disagree:
    // 89.5 s gives 90 seconds but 89500 milliseconds.
    const int milliseconds = static_cast<int>(matchTime * 1000.0f);

    // 7.
    for (int i = 0; i < playerCount(); ++i) {
        CPlayer* player = playerAt(i);
        if (player == nullptr || !player->exists) continue;
        // Only players on the local player's team can be counted as winners here; for the rest
        // `won` is passed as false.
        player->CountMatchEnd(player->team == team ? won : false, seconds, milliseconds);
        setPairSymbol("EG_StatBuilt%d", i, *player, kStatBuiltAnyUnit, kStatLostVarn);
        setPairSymbol("EG_StatKilled%d", i, *player, kStatVarnDestroyedAnyUnit, stat("VarnDestroyedEnemyVarn"));
    }

    // 8.
    std::string              questsJson;
    std::vector<std::string> quests;
    if (!view) questsEvaluateMatch(record.counters, kStatCount, questsJson, &quests);   // a replay completes none
    const MatchReport report = gatherReport(*this, won, seconds, quests);
    publishQuestsCompleted(quests);

    // 9.
    if (view) {
        // No rewards are awaited in a replay, so the screen is released here instead of at the end
        // of resultsPushFetched.
        consoleQueue("sym set _EgFinishOk_ 1");
        return;
    }
    writeMatchReport(report);
    updateXp();
    sendMapResultStats(won);
    // Without an answer to wait for, default rewards are stored at once; otherwise
    // resultsPushFetched would keep polling and the screen would never finish.
    if (rewardsCannotArrive()) resultsSnapshotRewards(MatchRewards());
}

// Runs for every player present, not just the local one, so whatever it calls must not write
// shared symbols without checking IsLocal, as CountChallengeStars does.
void CPlayer::CountMatchEnd(bool won, int seconds, int milliseconds) {
    const bool connected = netIsConnected();
    const int  mode      = GameMode;

    // 1.
    countStatN(*this, "GameLength", seconds);

    // 2.
    if (!isChallengeMode(mode) && mode != kGameModeTutorial) {
        if (matchIsMatchmade()) {
            countStat(*this, "MMPlay");
            if (won) countStat(*this, "MMWon");
        }
        countStat(*this, won ? "MatchWon" : "MatchLost");
        countStat(*this, connected ? "OnlineMatch" : "OfflineMatch");
        // An online win goes to different counters than an offline one, and only the online win
        // also feeds "seq_OnlineWin".
        if (won && connected) {
            countStat(*this, "OnlineMatchWon");
            countStat(*this, "seq_OnlineWin");
        } else if (won) {
            countStat(*this, "OfflineMatchWon");
        }
        countStatN(*this, "PlayerHandicap", EnemyMinusAllyCount());
        if (matchClockState().inOvertime) countStat(*this, "OTMatch");
        countStatN(*this, "max_PLvl", localPlayerLevel());
    }

    // 3.
    const int minutes = std::max(1, seconds / 60);
    // `definition` picks the text to search: the name of the player's definition when true, the
    // skin name when false.
    static const struct { const char* part; const char* counter; bool definition; } kCrafts[] = {
        {"FighterA", "UseFighterA", false},     {"Chopper", "UseChopper", false}, {"Saucer", "UseSaucer", false},
        {"FighterNeo", "UseFighterNeo", false}, {"Stealth", "UseStealth", false}, {"Osprey", "UseOsprey", true},
        {"Warthog", "UseWarthog", true},
    };
    // Use is counted in whole minutes, at least one: 30 s and 119 s both count 1, 600 s counts 10.
    // The break credits a single craft, so the order of the table decides when a name contains two
    // of the parts.
    for (const auto& craftRow : kCrafts) {
        if (containsNoCase(craftRow.definition ? def.Name() : skinName, craftRow.part)) {
            countStatN(*this, craftRow.counter, minutes);
            break;
        }
    }

    // 4.
    if (won && skinName.find('_') != std::string::npos) countStat(*this, "Skin");

    // 5.
    CountSkinStats(won);
    CountVal3Stat(won);
    CountChallengeStars(won, seconds, milliseconds);
    CountSurvivalWave(won);
    CountTeamBoostStats(won);
    CountSocialiteStat();
    CountBotNameStats(won);

    // 6.
    if (connected) {
        int allies[kMatchPlayerSlots];
        const int n = GetAllies(allies);
        // Stays true unless an ally has a strictly higher score, so players tied at the top all
        // count as best.
        bool best = true;
        for (int i = 0; i < n; ++i) {
            const CPlayer* ally = playerAt(allies[i]);
            if (ally != nullptr && ally != this && ally->record.score > record.score) best = false;
        }
        // The size of the team is part of the condition: the best score counts only with at least
        // three entries from GetAllies, or four in Survival below.
        if (best && mode == kGameModeFreeForAll && n >= 3)
            countStat(*this, ctfMode ? "MVPCtf3" : coopMode ? "MVPCoop3" : "MVPPvp3");
        if (best && mode == kGameModeSurvival && n >= 4) countStat(*this, "MVPSurv4");

        // The player must hold the cake stat himself, and at least two holders must be present.
        // The count includes him, so with three holders each of them adds 3.
        if (matchIsMatchmade() && totalStats.YummyCake > 0.0f) {
            int cakes = 0;
            for (int i = 0; i < playerCount(); ++i) {
                const CPlayer* player = playerAt(i);
                if (player != nullptr && player->exists && player->totalStats.YummyCake > 0.0f) ++cakes;
            }
            if (cakes >= 2) countStatN(*this, "Cakes", cakes);
        }
    }

    // 7.
    switch (mode) {
    case kGameModeFreeForAll:
        if (connected) countStat(*this, coopMode ? "PlayCoop" : ctfMode ? "PlayCTF" : "PlayPvP");
        break;
    case kGameModeSurvival: countStat(*this, "PlaySurvival"); break;
    case kGameModeTutorial: countStat(*this, "PlayTutorial"); break;
    case kGameModeChallengeCapture: countStat(*this, "PlayCapC"); countStat(*this, "PlayAnyC"); break;
    case kGameModeChallengeDestroy: countStat(*this, "PlayDesC"); countStat(*this, "PlayAnyC"); break;
    case kGameModeChallengeMove:    countStat(*this, "PlayMovC"); countStat(*this, "PlayAnyC"); break;
    case kGameModeChallengeWin:     countStat(*this, "PlayWinC"); break;
    case kGameModeChallengeBuild:   countStat(*this, "PlayBldC"); countStat(*this, "PlayAnyC"); break;
    default: break;
    }

    // 8.
    for (int i = 0; i < fortressCount(); ++i) {
        const CFortress* fortress = fortressAt(i);
        // Written as a negated comparison so that a hit point value that is not a number is
        // skipped together with zero and below.
        if (fortress == nullptr || !(fortress->hitPoints > 0.0f)) continue;
        if (won && mode == kGameModeFreeForAll && fortress->hitPoints >= fortress->maxHitPoints)
            countStat(*this, "WnrNoFD");
        if (won && fortress->opposingFortress != nullptr && fortress->opposingFortress->mCriticalHitFrame == 0)
            countStat(*this, connected ? "OnWonBD" : "OffWonBD");
        if (won && fortress->opposingStronger) countStat(*this, connected ? "OnWonCB" : "OffWonCB");
    }

    // 9.
    if (won) countStat(*this, "FastDestroy");

    // 10.
    if (won && milliseconds >= 1190 * 1000 && milliseconds <= 1200 * 1000) countStat(*this, "BuzzerWin");
}

void CPlayer::CountChallengeStars(bool won, int seconds, int milliseconds) {
    // 1.
    if (!won || !isChallengeMode(GameMode)) {
        // Resets the symbol so the stars of an earlier challenge don't show up after a loss or
        // another mode. Only the local player may do it, as this runs once for each player
        // present.
        if (IsLocal()) symSetInt("ChallengeStars", 0);
        return;
    }
    // 2.
    if (netIsConnected() || !IsLocal()) return;

    // 3.
    const int number = challengeNumber();
    // An unknown name or a number beyond the row's `last` records nothing for this challenge, yet
    // the star total below is still brought up to date.
    for (const SChallengeRow& row : kChallengeRows) {
        if (challengeInfo.name != row.name) continue;
        if (number < 0 || number > row.last) break;
        countIndexed(*this, row.timeCounter, number, seconds);
        countIndexed(*this, row.msCounter, number, milliseconds);
        const int stars = challengeInfo.StarsForTime(milliseconds);
        if (stars == 3) {
            countIndexed(*this, row.threeStars, number, 1);
        } else {
            // With fewer than three stars, the screen is told to show the time that would have
            // earned the next one.
            symSet("_ShowNextStarTime_", "1");
            symSetInt("_NextStarAt_", static_cast<int>(challengeInfo.NextStarTime(milliseconds)));
        }
        symSetInt("ChallengeStars", stars);
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), row.starSymbol, number + 1);
        raiseUnlockCounter(stars, symbol);
        break;
    }

    // 4.
    int sum = 0;
    for (const char* name : kChallengeStarSymbolNames) sum += symGetInt(name);
    // Summed after raiseUnlockCounter, so whatever that call has stored in these symbols for the
    // present challenge is part of the total.
    countStatN(*this, "max_ChalStars", sum);
}

void CPlayer::CountSurvivalWave(bool /*won*/) {
    // The wave reached counts whether the match was won or lost. Numbers outside 0 to 3 and names
    // other than the two below are ignored.
    if (GameMode != kGameModeSurvival) return;
    const int number = challengeNumber();
    if (number < 0 || number > 3) return;
    if (challengeInfo.name == "survival")
        countIndexed(*this, "max_Wave%d", number, survivalWave());
    else if (challengeInfo.name == "survivalInf")
        countIndexed(*this, "max_InfWave%d", number, survivalWave());
}

// ---------------------------------------------------------------------------
// The rewards screen

void resultsSnapshotRewards(const MatchRewards& rewards) {
    ++g_log.rewardSnapshots;
    g_log.lastRewards  = rewards;
    // Set last, once the rewards are in place: this flag is what resultsPushFetched polls, and it
    // stays up until the screen has taken the rewards or the next match ends.
    g_log.rewardsReady = true;
}

// Converts an amount to bar units, capped at kResultsBarKudos and rounded down: half of
// kResultsBarKudos gives half of kResultsBarUnits, and larger amounts don't lengthen the bar. XP
// uses the same scale as kudos.
int resultsBarLength(long long value) {
    const double capped = static_cast<double>(std::min<long long>(value, kResultsBarKudos));
    return static_cast<int>(capped * kResultsBarUnits / kResultsBarKudos);
}

namespace {

// `lastAdd` takes precedence over `item`; with both empty nothing is written, and the symbols keep
// the cleared values resultsPushFetched gave them.
void showFoundReward(const MatchRewards& rewards) {
    std::string lastAdd = rewards.lastAdd;
    // Removes a single trailing '_', because the name is built into the tip and icon paths: "Abc_"
    // becomes "MF_CustomTip_Abc". A name that was only "_" ends up empty and falls through to the
    // item.
    if (!lastAdd.empty() && lastAdd.back() == '_') lastAdd.pop_back();
    char text[128];
    if (!lastAdd.empty()) {
        std::string color;
        teamColorFor(color, netLocalPlayerIndex(), false);
        symSet("_FoundReward_", "1");
        std::snprintf(text, 64, "%s", lastAdd.c_str());
        symSet("_FoundRewardName_", text);   // the screen names what was found
        std::snprintf(text, 64, "MF_CustomTip_%s", lastAdd.c_str());
        symSet("_FoundRewardTT_", text);
        std::snprintf(text, sizeof(text), "units/%s/Icons%s", lastAdd.c_str(), color.c_str());
        symSet("_FoundRewardIcon_", text);
        std::snprintf(text, sizeof(text), "units/%s/IconUnique", lastAdd.c_str());
        symSet("_FoundRewardIconAlt_", text);
    } else if (!rewards.item.empty()) {
        symSet("_FoundReward_", "1");
        std::snprintf(text, 64, "%s", rewards.item.c_str());
        symSet("_FoundRewardName_", text);
        std::snprintf(text, 64, "%sDesc", rewards.item.c_str());
        symSet("_FoundRewardTT_", text);
        std::snprintf(text, sizeof(text), "items/%sIcon", rewards.item.c_str());
        symSet("_FoundRewardIcon_", text);
        std::snprintf(text, sizeof(text), "items/%sOpen", rewards.item.c_str());
        symSet("_FoundRewardIconAlt_", text);
    }
}

// Reward parts in the record's order: base, pilot, boost, bonus, VIP.
enum : int { kPartBase = 0, kPartPilot = 1, kPartBoost = 2, kPartBonus = 3, kPartVip = 4 };

// One bar's animation: `steps` steps from `start` over 2.5 s; in step k
// the optional lead symbol gets lead x (k + 1) / steps, the four part
// symbols fill one after the other (part i: min(its length, k - the
// lengths before it), never below 0), the filter refreshes and the total
// counts up to `total`.
struct SBarAnimation {
    // Left null when the bar has no lead symbol, as for kudos.
    const char* lead      = nullptr;
    long long   leadValue = 0;
    // Paired with `lengths` by index, and filled in this order, so the order here is the order of
    // the segments on screen.
    const char* parts[4]  = {};
    int         lengths[4] = {};
    const char* refresh   = nullptr;
    const char* totalSymbol = nullptr;
    long long   total     = 0;
    // Also the number of batches queued: each step adds six console lines, or seven with a lead
    // symbol.
    int         steps     = 0;
    float       start     = 0.0f;
};

void queueBarSteps(const SBarAnimation& bar) {
    char refresh[64];
    std::snprintf(refresh, sizeof(refresh), "gameui refreshFilterName %s", bar.refresh);
    for (int k = 0; k < bar.steps; ++k) {
        // Steps are spread evenly over the bar's duration, so a longer bar moves in finer steps,
        // not for a longer time. With 50 steps in 2.5 s, step 10 comes 0.5 s after `start`.
        const float delay = static_cast<float>(k) * kResultsBarSeconds / static_cast<float>(bar.steps) + bar.start;
        if (bar.lead != nullptr) queueNumber(bar.lead, bar.leadValue * (k + 1) / bar.steps, delay);
        int before = 0;
        for (int i = 0; i < 4; ++i) {
            // With lengths 3 and 2, step 4 shows the first part full at 3, the second at min(2, 4
            // - 3) = 1 and the later ones at 0.
            queueNumber(bar.parts[i], std::min(bar.lengths[i], std::max(k - before, 0)), delay);
            before += bar.lengths[i];
        }
        consoleQueue(refresh, delay);
        // Multiplying before dividing makes the last step land exactly on the total: 100 over four
        // steps shows 25, 50, 75, 100.
        queueNumber(bar.totalSymbol, bar.total * (k + 1) / bar.steps, delay);
    }
}

void queueKudosBars(const MatchRewards& r) {
    const long long base = r.kudos[kPartBase], pilot = r.kudos[kPartPilot], boost = r.kudos[kPartBoost];
    const long long bonus = r.kudos[kPartBonus], vip = r.kudos[kPartVip];
    setNumber("MR_KudosBase", base);
    setNumber("MR_KudosFWOD", bonus);
    setNumber("MR_KudosPilotBonus", pilot);
    setNumber("MR_KudosVipBonus", vip);
    setNumber("MR_KudosBoostBonus", boost);
    // The bonus shares the first segment with the base, and VIP comes before boost, unlike in the
    // record's order. The start symbols below have to follow the same order.
    SBarAnimation bar = {nullptr, 0, {"_KudosBaseTotal", "_KudosPilotTotal", "_KudosVIPTotal", "_KudosBoostTotal"},
                         {resultsBarLength(base + bonus), resultsBarLength(pilot), resultsBarLength(vip),
                          resultsBarLength(boost)},
                         "EGKudosUpdate", "MR_KudosTotal", base + bonus + pilot + vip + boost, 0,
                         kResultsKudosStart};
    // Set after the initializer because it depends on `total`, which is capped to the bar's full
    // length here.
    bar.steps = resultsBarLength(bar.total);
    // Each segment starts where the ones before it end: lengths 10, 5 and 3 put pilot at 10, VIP
    // at 15 and boost at 18.
    symSetInt("_KudosPilotStart", bar.lengths[0]);
    symSetInt("_KudosVIPStart", bar.lengths[0] + bar.lengths[1]);
    symSetInt("_KudosBoostStart", bar.lengths[0] + bar.lengths[1] + bar.lengths[2]);
    if (bar.steps <= 0) {
        setNumber("MR_KudosTotal", bar.steps);
        return;
    }
    queueBarSteps(bar);
}

void queueExpBars(const MatchRewards& r) {
    const long long base = r.xp[kPartBase], pilot = r.xp[kPartPilot], boost = r.xp[kPartBoost];
    const long long bonus = r.xp[kPartBonus], vip = r.xp[kPartVip];
    setNumber("MR_ExpBase", base);
    setNumber("MR_ExpFWOD", bonus);
    setNumber("MR_ExpPilotBonus", pilot);
    setNumber("MR_ExpBoostBonus", boost);
    setNumber("MR_ExpVipBonus", vip);
    const long long total = base + bonus + pilot + boost + vip;
    // The level bar's growth; a level without a span (the last one) does
    // not grow.
    long long fill = 0;
    if (g_log.levelSpan > 0.0f) {
        // The gain is capped at what was missing to the next level, so the bar stops at its end.
        // With a span of 1000, 400 missing and 600 earned, 400 counts and the bar grows by 40% of
        // its units. The 1.0e9 cap keeps the conversion to an integer in range.
        const double gained = static_cast<double>(std::min<long long>(total, g_log.expToNextLevel));
        fill = static_cast<long long>(std::min(gained * kResultsBarUnits / g_log.levelSpan, 1.0e9));
    }
    // Here the lead symbol is the level bar itself, which grows in step with the four XP segments.
    // VIP and boost share the last one.
    SBarAnimation bar = {"_PLevelProgNewTotal", fill,
                         {"_PLevelProgNewBase", "_PLevelProgNewFWOD", "_PLevelProgNewGear", "_PLevelProgNewBoost"},
                         {resultsBarLength(base), resultsBarLength(bonus), resultsBarLength(pilot),
                          resultsBarLength(vip + boost)},
                         "EGXPUpdate", "MR_ExpTotal", total, resultsBarLength(total), kResultsExpStart};
    symSetInt("_PLevelProgStartFWOD", bar.lengths[0]);
    symSetInt("_PLevelProgStartGear", bar.lengths[0] + bar.lengths[1]);
    symSetInt("_PLevelProgStartBoost", bar.lengths[0] + bar.lengths[1] + bar.lengths[2]);
    // A total too small for a single step is shown directly, as there would be no queued step to
    // write it.
    if (total < 1 || bar.steps <= 0) {
        setNumber("MR_ExpTotal", total);
        return;
    }
    queueBarSteps(bar);
}

}  // namespace

void resultsPushFetched() {
    // 1. Waiting: the line is level-bound ('|'), so a cleared map or the
    // next match's load drops it.
    if (!g_log.rewardsReady) {
        // Queues the command again and returns without touching a symbol, so the placeholders stay
        // visible between polls.
        consoleQueue("|varn pushFetchedGameResults", kResultsPollSeconds);
        return;
    }
    // 2.
    g_log.rewardsReady = false;
    // The flag is dropped before the rewards are shown, so each snapshot is displayed once;
    // another call goes back to waiting for a new one.
    const MatchRewards& rewards = g_log.lastRewards;
    // Cleared first because showFoundReward writes only when something was found; the find of an
    // earlier match would otherwise remain.
    symSet("_FoundReward_", "0");
    symSet("_FoundRewardTT_", "");
    symSet("_FoundRewardIcon_", "");
    symSet("_FoundRewardIconAlt_", "");
    symSet("_FoundRewardName_", "");
    // 3.
    showFoundReward(rewards);
    // 4.
    consoleQueue("gameui refreshFilterName RewardUpdate");
    // A challenge may be left at once; other modes wait for the line queued at the end of this
    // function, which sets the symbol when the XP animation starts.
    symSet("_EgFinishOk_", isChallengeMode(GameMode) ? "1" : "0");
    symSet("_EgRewardCountOk_", "0");
    // 5, 6.
    queueKudosBars(rewards);
    queueExpBars(rewards);
    // 7.
    long long kudos = 0, xp = 0;
    // Adds up all five parts on its own, since the totals inside the bar functions are not
    // returned.
    for (int i = 0; i < 5; ++i) {
        kudos += rewards.kudos[i];
        xp += rewards.xp[i];
    }
    char line[256];
    std::snprintf(line, sizeof(line), "gamemsg log Reward XP: <BG>%lld</> Kudos: <Gd>%lld</>", xp, kudos);
    consoleQueue(line);
    // Delayed to match the animations: the first symbol flips when the kudos bar starts, the
    // second when the XP bar does.
    consoleQueue("sym set _EgRewardCountOk_ 1", kResultsKudosStart);
    consoleQueue("sym set _EgFinishOk_ 1", kResultsExpStart);
}

const CMatchResultsLog& matchResultsLog() {
    return g_log;
}

void matchResultsResetForTest() {
    // Puts every field back to its default, including the counts and the pending rewards.
    g_log = CMatchResultsLog();
}
