#include "game/match/simBench.h"

#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/match/gameApp.h"
#include "game/match/headlessMatch.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"

namespace {

// Loads the map (or the replay) and places the computer players; false,
// with the reason, when it did not load as `expectedMap`.
bool loadForRun(CGameApp& app, const SSimBenchConfig& config, const std::string& expectedMap, std::string& error) {
    const std::string line = "loadmap \"" + config.mapName + "\" " + config.loadOptions;
    consoleExecute(line.c_str());
    app.UpdatePendingMapLoad();
    if (!inGame || getCurrentMapName() != expectedMap) {
        error = "the map " + config.mapName + " did not load";
        return false;
    }
    for (int slot = 0; slot < config.computerPlayers && slot < playerCount(); ++slot) {
        if (playerExists(slot))
            app.MakePlayerAI(slot, playerAt(slot)->aiStartPosition);
    }
    if (config.afterLoad)
        config.afterLoad();
    return true;
}

// A frame whose network pump ran out of its time budget runs no tick, and
// the next frame drains the backlog and runs it: a busy machine that takes
// the process off the processor inside the pump does that now and then.
// More frames than this without a tick mean the driver is stuck.
constexpr int kFramesPerTickLimit = 8;

bool runTicks(CGameApp& app, int ticks, bool untilMatchOver, std::vector<uint32_t>& checksums, std::string& error) {
    checksums.reserve(ticks > 0 ? static_cast<size_t>(ticks) : 0);
    for (int tick = 0; tick < ticks; ++tick) {
        const uint32_t before = stepCounter;
        for (int frames = 0; stepCounter == before && frames < kFramesPerTickLimit; ++frames)
            app.Frame();
        if (stepCounter == before) {
            char text[64];
            std::snprintf(text, sizeof(text), "tick %d did not run in %d frames", tick + 1, kFramesPerTickLimit);
            error = text;
            return false;
        }
        checksums.push_back(frameDriverState().sendValue);
        if (untilMatchOver && matchOver)
            break;
    }
    return true;
}

// The recording's name as a map name: its file name without ".replay".
std::string replayMapName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string extension = ".replay";
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.resize(name.size() - extension.size());
    return name;
}

}  // namespace

bool simBenchPrepare(CGameApp& app, CGameSettings& settings, const std::string& dataFolder,
                     std::string& error) {
    settings.SetBaseFolder(dataFolder);
    if (!settings.Load()) {
        error = "cannot read the engine configuration from " + settings.BasePackPath();
        return false;
    }
    app.options.soundEnabled = false;
    app.GetVersionString();
    // The action table comes from the base pack and the players' action
    // bits from it, as at start-up: without them every action would share
    // one bit, and a computer player's drop would read as a transform too.
    loadKeyBindings();
    initPlayerInputActions();
    app.LoadData();
    if (gameDataRoot() == nullptr) {
        error = "the game data did not load";
        return false;
    }
    return true;
}

bool simBenchRun(CGameApp& app, const SSimBenchConfig& config, std::vector<uint32_t>& checksums,
                 std::string& error) {
    checksums.clear();
    if (!loadForRun(app, config, config.mapName, error))
        return false;
    return runTicks(app, config.ticks, config.untilMatchOver, checksums, error);
}

SSimBenchConfig arenaBenchConfig(int ticks) {
    SSimBenchConfig config;
    config.mapName        = kArenaBenchMap;
    config.ticks          = ticks > 0 ? ticks : kArenaBenchTickLimit;
    config.untilMatchOver = true;
    return config;
}

int simBenchFirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<int>(i) + 1;
    return a.size() == b.size() ? 0 : static_cast<int>(n) + 1;
}

bool matchBenchRun(CGameApp& app, const SSimBenchConfig& config, SMatchBenchResult& result, std::string& error) {
    result = SMatchBenchResult();
    if (!simBenchRun(app, config, result.first, error))
        return false;
    result.matchOver  = matchOver;
    result.resultLine = matchResultText();
    result.replayPath = replayFilePath();
    if (result.replayPath.empty()) {
        error = "the first run recorded no replay file";
        return false;
    }
    if (!simBenchRun(app, config, result.second, error))
        return false;
    result.runsPart = simBenchFirstDifference(result.first, result.second);

    // Replays are set up as the runs were and run as many ticks as the
    // first run had, whatever decided it.
    SSimBenchConfig replay = config;
    replay.ticks          = static_cast<int>(result.first.size());
    replay.untilMatchOver = false;
    replay.mapName        = "replay999_last__";
    if (!loadForRun(app, replay, config.mapName, error) ||
        !runTicks(app, replay.ticks, false, result.fromMemory, error))
        return false;
    replay.mapName = replayMapName(result.replayPath);
    if (!loadForRun(app, replay, config.mapName, error) ||
        !runTicks(app, replay.ticks, false, result.fromFile, error))
        return false;
    result.filePart   = simBenchFirstDifference(result.first, result.fromFile);
    result.memoryPart = simBenchFirstDifference(result.first, result.fromMemory);
    return true;
}

bool simBenchWriteChecksums(const std::string& path, const std::vector<uint32_t>& checksums) {
    std::vector<uint8_t> text;
    text.reserve(checksums.size() * 9);
    for (const uint32_t value : checksums) {
        char line[16];
        const int n = std::snprintf(line, sizeof(line), "%08x\n", static_cast<unsigned>(value));
        text.insert(text.end(), line, line + n);
    }
    return writeDiskFileAtomic(path, text);
}

std::string simBenchDefaultOutput() {
    const std::string replay = replayFilePath();
    const std::string extension = ".replay";
    if (replay.size() > extension.size() &&
        replay.compare(replay.size() - extension.size(), extension.size(), extension) == 0)
        return replay.substr(0, replay.size() - extension.size()) + ".simBench.txt";
    osMakeFolders(replayFolder().c_str());
    return replayFolder() + "simBench.txt";
}
