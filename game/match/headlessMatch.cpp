#include "game/match/headlessMatch.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/mapLoad.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"

namespace {

SHeadlessMatch g_match;

// The map name becomes part of a console line, so only plain file names
// are accepted: the rule of replay names (letters, digits, '_', '-', '.',
// no "..").
bool isPlainMapName(const char* name) {
    return replayIsSafeName(name) && std::strlen(name) < kMapNameBufferSize;
}

void headlessMatchCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2)) {
        debugPrintf("headlessMatch <map> [seconds]");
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

}  // namespace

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

void headlessMatchAfterTick() {
    if (!g_match.requested || g_match.reported || !inGame || !inRealMatch || loadingMap)
        return;
    if (!matchOver && matchTime < g_match.limit)
        return;
    char clock[32];
    formatMatchClock(matchTime, clock, sizeof(clock));
    char line[160];
    if (matchOver) {
        const SMatchClockState& result = matchClockState();
        std::snprintf(line, sizeof(line), "match over: slot %d (team %d) won after %s", result.winnerSlot,
                      result.winnerTeam, clock);
    } else {
        std::snprintf(line, sizeof(line), "match stopped after %s: no winner within the time limit", clock);
    }
    g_match.resultLine = line;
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
    g_match.resultLine += counts;
    const std::string& file = replayFilePath();
    std::error_code error;
    const std::filesystem::path absolute = file.empty() ? std::filesystem::path()
                                                        : std::filesystem::weakly_canonical(file, error);
    g_match.replayLine = "replay: " + (file.empty() ? std::string("none")
                                                    : (error ? file : absolute.string()));
    g_match.reported = true;
    std::printf("%s\n%s\n", g_match.resultLine.c_str(), g_match.replayLine.c_str());
    std::fflush(stdout);
    consoleQueue("exit");
}

const SHeadlessMatch& headlessMatchState() {
    return g_match;
}

void headlessMatchResetForTest() {
    g_match = SHeadlessMatch();
}
