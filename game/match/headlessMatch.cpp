#include "game/match/headlessMatch.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/autoLogin.h"
#include "game/online/backendConnection.h"
#include "game/player/player.h"

namespace {

SHeadlessMatch g_match;
int            g_noMatchLooks = 0;   // "headlessNoMatch" checks made so far

// The map name becomes part of a console line, so only plain file names
// are accepted: the rule of replay names (letters, digits, '_', '-', '.',
// no "..").
bool isPlainMapName(const char* name) {
    return replayIsSafeName(name) && std::strlen(name) < kMapNameBufferSize;
}

// The full path of a file, or the text as it is when it cannot be resolved.
std::string fullPath(const std::string& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(file, error);
    return error ? file : absolute.string();
}

void printResult() {
    // A replay that ends whole without a winner shows a match that was
    // stopped; only a live run's own limit is "the time limit".
    g_match.resultLine = matchResultText(g_match.replay ? EMatchStop::replayEnd : EMatchStop::timeLimit);
    const std::string file = g_match.replay ? g_match.playedFile : replayFilePath();
    g_match.replayLine = "replay: " + (file.empty() ? std::string("none") : fullPath(file));
    g_match.reported = true;
    std::printf("%s\n%s\n", g_match.resultLine.c_str(), g_match.replayLine.c_str());
    std::fflush(stdout);
    consoleQueue("exit");
}

// The run fails: its one line on the error stream, after what standard
// output holds, and the program ends with the code.
[[noreturn]] void endWithFailure(const std::string& line, int code) {
    g_match.failureLine = line;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", g_match.failureLine.c_str());
    std::fflush(stderr);
    quitWithCode(code);
}

void reportReplayFailure(const std::string& line) {
    g_match.reported = true;
    endWithFailure(line, kHeadlessReplayExitCode);
}

// On the null window nobody can see or hear the match once it runs: its
// frames are not drawn (the match ticks exactly as a drawn one; nothing is
// recorded). What comes before it (the start screen, the loading) is drawn
// as ever.
void noteUnseen() {
    if (gameWindowIsHeadless())
        setFramesUnseen(true);
}

void failReplay(const std::string& why) {
    reportReplayFailure("replay " + g_match.givenName + " cannot be played: " + why);
}

// The replay stopped (or would not start) because its data is cut short or
// not what was recorded.
void damagedReplay() {
    reportReplayFailure("replay " + g_match.givenName + " is damaged: " + replayFailure() + " at tick " +
                        std::to_string(replayTicks()));
}

void failOrDamaged(const char* otherwise) {
    if (replayDamaged())
        damagedReplay();
    else
        failReplay(replayFailed() ? replayFailure() : otherwise);
}

void headlessMatchCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2)) {
        debugPrintf("headlessMatch <map> [seconds]");
        return;
    }
    // A replay named on the command line is played instead of the map.
    CGameAppBase* app = getGameApp();
    if (app != nullptr && !app->options.replayFile.empty()) {
        const std::string name = app->options.replayFile;
        app->options.replayFile.clear();
        headlessReplayRequest(name.c_str());
        return;
    }
    const float seconds = args.HasArgs(3) ? args.ArgFloat(2) : kHeadlessMatchSeconds;
    if (!headlessMatchRequest(args.Arg(1), seconds))
        debugPrintf("headlessMatch: '%s' is not a map file name", args.Arg(1));
}

CConsoleRegistrar g_headlessMatchReg("headlessMatch", headlessMatchCommand, false,
                                     "headlessMatch <map> [seconds]: plays the map with computer players "
                                     "and prints the result",
                                     ConsoleGate::localOnly);

// The run has no match about a second after the start: see the header.
void headlessNoMatchCommand(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_match.requested)
        return;
    const SHeadlessNoMatch verdict =
        headlessNoMatchVerdict(backendIsOffline(), backendAuthState(), autoLoginGiven(), g_noMatchLooks);
    if (verdict.action == EHeadlessNoMatch::lookAgain) {
        ++g_noMatchLooks;
        consoleQueue("headlessNoMatch", 1.0f);
        return;
    }
    if (verdict.action == EHeadlessNoMatch::noGameData)
        endWithFailure("no match: " + verdict.reason, kHeadlessNoDataExitCode);
    endWithFailure("sign-in failed: " + verdict.reason, kHeadlessSignInExitCode);
}

CConsoleRegistrar g_headlessNoMatchReg("headlessNoMatch", headlessNoMatchCommand, false,
                                       "headlessNoMatch: ends a headless run that has no match; a failed "
                                       "sign-in with its reason and a failure exit code",
                                       ConsoleGate::localOnly);

}  // namespace

SHeadlessNoMatch headlessNoMatchVerdict(bool offline, int authState, bool loginGiven, int looks) {
    SHeadlessNoMatch verdict;
    if (offline) {
        if (looks >= kHeadlessDataWaitSeconds) {
            verdict.action = EHeadlessNoMatch::noGameData;
            verdict.reason = "the game data did not load or started no match";
        }
        return verdict;
    }
    const std::string waited = std::to_string(kHeadlessSignInWaitSeconds) + " seconds";
    verdict.action = EHeadlessNoMatch::signInFailed;
    switch (authState) {
    case kBackendAuthNotAvailable:
        verdict.reason = "the backend cannot be reached";
        return verdict;
    case kBackendAuthNotAuthorized:
        verdict.reason = loginGiven ? "the backend refused the e-mail or password given with /login"
                                    : "not signed in; start with /login <e-mail> <password>";
        return verdict;
    case kBackendAuthAuthorized:
        verdict.reason = "signed in, but the game data did not load within " + waited;
        break;
    default:
        verdict.reason = "the backend did not answer the log-in within " + waited;
        break;
    }
    if (looks < kHeadlessSignInWaitSeconds) {
        verdict.action = EHeadlessNoMatch::lookAgain;
        verdict.reason.clear();
    }
    return verdict;
}

std::string matchResultText(EMatchStop stop) {
    char clock[32];
    formatMatchClock(matchTime, clock, sizeof(clock));
    char line[160];
    if (matchOver) {
        const SMatchClockState& result = matchClockState();
        std::snprintf(line, sizeof(line), "match over: slot %d (team %d) won after %s", result.winnerSlot,
                      result.winnerTeam, clock);
    } else {
        std::snprintf(line, sizeof(line), "match stopped after %s: %s", clock,
                      stop == EMatchStop::replayEnd ? "the replay ends without a winner"
                                                    : "no winner within the time limit");
    }
    std::string text = line;
    int computerPlayers = 0;
    int commands = 0;
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer* player = playerAt(slot);
        if (player->exists && player->aiController != nullptr) {
            ++computerPlayers;
            commands += player->aiCommandsTaken;
        }
    }
    char counts[96];
    std::snprintf(counts, sizeof(counts), " (%d computer player%s gave %d commands)", computerPlayers,
                  computerPlayers == 1 ? "" : "s", commands);
    return text + counts;
}

bool headlessMatchRequest(const char* mapName, float seconds) {
    if (!isPlainMapName(mapName))
        return false;
    if (!(seconds > 0.0f))
        seconds = kHeadlessMatchSeconds;
    if (seconds > kHeadlessMatchMaxSeconds)
        seconds = kHeadlessMatchMaxSeconds;
    g_match = SHeadlessMatch();
    g_match.requested = true;
    g_match.mapName = mapName;
    g_match.limit = seconds;
    symSetInt("SYS_HeadlessMatch", 1);
    consoleQueue(("loadmap " + g_match.mapName + " nowait").c_str());
    return true;
}

bool headlessReplayRequest(const char* replayName) {
    g_match = SHeadlessMatch();
    g_match.requested = true;
    g_match.replay = true;
    g_match.givenName = replayName != nullptr ? replayName : "";
    g_match.limit = kHeadlessMatchMaxSeconds;
    symSetInt("SYS_HeadlessMatch", 1);
    std::string why;
    if (!replayResolveGiven(g_match.givenName, g_match.mapName, why)) {
        failReplay(why + " (give a replay of " + replayFolder() + " such as replay001, or a replay file's path)");
        return false;
    }
    consoleQueue(("loadmap " + g_match.mapName + " nowait").c_str());
    return true;
}

void headlessMatchAfterLoad() {
    if (!g_match.requested || !g_match.replay || g_match.reported || g_match.loaded)
        return;
    g_match.loaded = true;
    if (!replayIsReading()) {
        failOrDamaged("it did not load");
        return;
    }
    g_match.playedFile = replayFilePath();
}

void headlessMatchAfterTick() {
    if (!g_match.requested || g_match.reported || !inGame || !inRealMatch || loadingMap)
        return;
    noteUnseen();
    // A replay runs to its end; only a decided match reports earlier.
    if (!matchOver && (g_match.replay || matchTime < g_match.limit))
        return;
    printResult();
}

void headlessMatchReplayEnded() {
    if (!g_match.requested || !g_match.replay || g_match.reported || !g_match.loaded)
        return;
    if (replayFailed())
        failOrDamaged("it did not load");
    else
        printResult();
}

const SHeadlessMatch& headlessMatchState() {
    return g_match;
}

void headlessMatchResetForTest() {
    g_match = SHeadlessMatch();
    g_noMatchLooks = 0;
    setFramesUnseen(false);
}
